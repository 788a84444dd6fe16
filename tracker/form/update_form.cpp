#include "tracker/form/update_form.h"

#include "common/abortedit.h"
#include "common/actionmsg.h"
#include "common/dos_routines.h"
#include "common/globals.h"
#include "common/screen.h"
#include "platform/keys.h"

namespace dw {

UpdateForm::UpdateForm(const Layout& layout, FormFields fields, Hooks hooks)
    : window_(layout), fields_(fields), hooks_(std::move(hooks)) {}

void UpdateForm::showMessage() {
  if (fields_.messageSlot > 0) window_.showSlot(fields_.messageSlot, MESSAGE_TEXT.trimmed());
}

void UpdateForm::run() {
  struct Closing {
    const std::function<void()>& closed;
    ~Closing() {
      MESSAGE_TEXT = "";
      if (closed) closed();
    }
  } closing{hooks_.closed};

  window_.cursorOff();
  // The key that opened the form (Enter or Ctrl-Enter on a list row) must not
  // act on the anchor that completes first.
  CLRKCD();
  changes_ = false;
  openingAction_ = ACTION;
  localAction_ = ACTION;
  window_.display();
  window_.select(1);

  for (;;) {
    ACTION = static_cast<std::int16_t>(openingAction_);
    showMessage();
    window_.arm({key::CtrlEnter, key::CtrlEsc, key::Up, key::Tab, key::ShiftTab});
    for (int k : hooks_.ownKeys) window_.arm(k);
    startField_ = window_.current();
    const int field = window_.accept();
    if (window_.changed()) changes_ = true;
    const int code = screen().keycode();
    const bool onPrompt = field == fields_.deletePrompt && fields_.deletePrompt > 0;
    // Anchors complete without reading a key: what keycode() holds there is
    // an older key (or Esc, or a pass), which only the field's own step reads.
    const bool onAnchor = field == 1 || field == fields_.lastAnchor;

    if (code == key::CtrlEsc && !onAnchor) {
      if (leaveWithCtrlEsc(field) == Step::Close) return;
      continue;
    }
    if (!onPrompt && !onAnchor) {
      if ((code == key::Up || code == key::ShiftTab) && field != 1) {
        window_.update(field);
        window_.select(field - 1);
        CLRKCD();  // the key is forgotten, so the anchor it may land on does not act on it
        continue;
      }
      if (code == key::Tab && field != 1) {
        window_.update(field);
        window_.select(field + 1);
        continue;
      }
      if (code == key::CtrlEnter) {
        window_.update();
        window_.completeFromCurrent();
        continue;
      }
      bool own = false;
      for (int k : hooks_.ownKeys) own = own || k == code;
      if (own && field != 1) {
        if (hooks_.ownKey) hooks_.ownKey(*this, code);
        continue;
      }
    }
    MESSAGE_TEXT = ACTIONMSG_();
    if (byField(field, code) == Step::Close) return;
  }
}

// Ctrl-Esc, and Esc back at the first anchor: leave, asking first when
// something was changed.
UpdateForm::Step UpdateForm::leaveWithCtrlEsc(int field) {
  if (!changes_) return Step::Close;
  const std::string answer = ABORTEDITYN_();
  if (answer == "Y") return Step::Close;
  if (answer == "S") {
    window_.update();
    window_.select(field);
    window_.completeFromCurrent();
    return Step::Stay;
  }
  window_.select(field);
  return Step::Stay;
}

UpdateForm::Step UpdateForm::byField(int field, int code) {
  if (field == 1) {
    // Esc walked back here from the input where editing last started; a
    // "no" to Lose Changes? goes back there.
    if (code == key::Esc) return leaveWithCtrlEsc(startField_ > 1 ? startField_ : fields_.firstInput);
    // Adds and changes edit the inputs; anything else (delete, show, or no
    // record action at all) waits at the prompt.
    if (openingAction_ == 1 || openingAction_ == 2)
      window_.select(fields_.firstInput);
    else
      window_.select(fields_.deletePrompt > 0 ? fields_.deletePrompt : fields_.lastAnchor);
    return Step::Stay;
  }
  if (field == fields_.deletePrompt && fields_.deletePrompt > 0) {
    if (code == key::Enter || code == key::CtrlEnter) {
      window_.select(fields_.lastAnchor);
    } else {
      screen().beep();
      changes_ = true;  // a refused key counts as a change, so leaving asks first
      window_.select(fields_.deletePrompt);
    }
    return Step::Stay;
  }
  if (field == fields_.lastAnchor) {
    Written result = Written::Done;
    if (hooks_.write && localAction_ != 0) result = hooks_.write(*this);
    if (result == Written::Done) {
      ACTION = 0;
      changes_ = false;
      return Step::Close;
    }
    return Step::Stay;
  }
  return Step::Stay;
}

}  // namespace dw
