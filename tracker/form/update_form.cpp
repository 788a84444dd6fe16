#include "tracker/form/update_form.h"

#include "common/abortedit.h"
#include "common/actionmsg.h"
#include "common/dos_routines.h"
#include "common/globals.h"
#include "common/screen.h"
#include "platform/keys.h"
#include "tracker/form/record_write.h"

namespace dw {

UpdateForm::UpdateForm(const Layout& layout, FormFields fields, Hooks hooks, FormRecord record)
    : window_(layout), fields_(fields), hooks_(std::move(hooks)) {
  if (record.file) writer_ = std::make_unique<RecordWrite>(*record.file);
}

UpdateForm::~UpdateForm() = default;

void UpdateForm::showMessage() {
  if (fields_.messageSlot > 0) window_.showSlot(fields_.messageSlot, MESSAGE_TEXT.trimmed());
}

bool UpdateForm::run() {
  const bool completed = runSteps();
  // "Quit after Saving Changes" asked where the terminal could not show the
  // program: the form that writes the record is the one that ends it.
  if (writer_ && takeLeaveAfterSave() && completed) GODOS(0);
  return completed;
}

bool UpdateForm::runSteps() {
  struct Closing {
    const std::function<void()>& closed;
    RecordWrite* writer;
    ~Closing() {
      MESSAGE_TEXT = "";
      if (writer) writer->close();
      if (closed) closed();
    }
  } closing{hooks_.closed, writer_.get()};

  window_.cursorOff();
  // The key that opened the form (Enter or Ctrl-Enter on a list row) must not
  // act on the anchor that completes first.
  CLRKCD();
  changes_ = false;
  openingAction_ = ACTION;
  localAction_ = ACTION;
  if (writer_) writer_->open(localAction_);
  window_.display();
  window_.select(1);

  for (;;) {
    ACTION = static_cast<std::int16_t>(openingAction_);
    showMessage();
    window_.arm({key::CtrlEnter, key::CtrlEsc, key::Up, key::Tab, key::ShiftTab});
    for (int k : hooks_.ownKeys) window_.arm(k);
    const int field = window_.accept();
    if (window_.changed()) changes_ = true;
    const int code = screen().keycode();
    const bool onPrompt = field == fields_.deletePrompt && fields_.deletePrompt > 0;
    // Anchors complete without reading a key: what keycode() holds there is
    // an older key (or Esc, or a pass), which only the field's own step reads.
    const bool onAnchor = field == 1 || field == fields_.lastAnchor;

    if (code == key::CtrlEsc && !onAnchor) {
      const Step step = leaveWithCtrlEsc(field);
      if (step != Step::Stay) return step == Step::Completed;
      continue;
    }
    if (!onAnchor) {
      bool own = false;
      for (int k : hooks_.ownKeys) own = own || k == code;
      if (own && hooks_.ownKey) {
        const MessageText message = MESSAGE_TEXT;
        const bool handled = hooks_.ownKey(*this, code, field);
        MESSAGE_TEXT = message;
        if (handled) continue;
        if (!onPrompt) {
          window_.select(field);
          continue;
        }
      }
    }
    if (!onPrompt && !onAnchor) {
      if (code == key::Up || code == key::ShiftTab) {
        window_.update(field);
        window_.select(field - 1);
        CLRKCD();  // the key is forgotten, so the anchor it may land on does not act on it
        continue;
      }
      if (code == key::Tab) {
        window_.update(field);
        window_.select(field + 1);
        continue;
      }
      if (code == key::CtrlEnter) {
        window_.update();
        window_.completeFromCurrent();
        continue;
      }
    }
    MESSAGE_TEXT = ACTIONMSG_();
    const Step step = byField(field, code);
    if (step != Step::Stay) return step == Step::Completed;
  }
}

// The input Esc left from when it arrived at the first anchor: Esc walks back
// over visited inputs, so it is the earliest one the cursor has been on.
int UpdateForm::firstVisitedInput() const {
  for (int n = 2; n <= window_.fieldCount(); ++n)
    if (window_.visited(n)) return n;
  return fields_.firstInput;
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
    if (code == key::Esc) return leaveWithCtrlEsc(firstVisitedInput());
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
  if (field == fields_.lastAnchor) return writeRecord();
  return Step::Stay;
}

UpdateForm::Step UpdateForm::writeRecord() {
  if (writer_ && localAction_ != 0 &&
      writer_->write(window_, fields_.firstInput, localAction_) == RecordWrite::Result::Continue)
    return Step::Stay;
  ACTION = 0;
  changes_ = false;
  return Step::Completed;
}

}  // namespace dw
