#pragma once
#include <functional>
#include <initializer_list>
#include <vector>

#include "common/runtime/field_window.h"
#include "common/runtime/layout.h"

// The behaviour every update form shares: the action that drives it, the
// invisible anchors, the keys, the Lose Changes? prompt, the message line, the
// delete prompt and the write. A form is its layout, these field numbers and
// its hooks; the loop is the same for all of them.
namespace dw {

struct FormFields {
  int firstInput = 2;    // where editing starts for an add or a change
  int lastAnchor = 0;    // reaching it writes the record
  int deletePrompt = 0;  // where a delete (or a show) waits for Enter
  int messageSlot = 0;   // display slot of the message line (0: none)
};

class UpdateForm {
 public:
  // What the write hook did.
  enum class Written {
    Done,      // written (or nothing to write): the form closes with ACTION 0
    Continue,  // refused or changed by another station: editing goes on
  };

  struct Hooks {
    // Step 9: write the record with the form's local action. The hook may
    // show a message, select a field and return Continue.
    std::function<Written(UpdateForm&)> write;
    // The form's own keys (armed besides the common ones). Returns nothing;
    // the hook selects where editing goes on.
    std::function<void(UpdateForm&, int key)> ownKey;
    std::vector<int> ownKeys;
    // Run on every way out, after the window is gone.
    std::function<void()> closed;
  };

  UpdateForm(const Layout& layout, FormFields fields, Hooks hooks);

  // Runs the form until it closes.
  void run();

  FieldWindow& window() { return window_; }
  int localAction() const { return localAction_; }
  void setLocalAction(int action) { localAction_ = action; }
  bool changes() const { return changes_; }
  void setChanges() { changes_ = true; }
  const FormFields& fields() const { return fields_; }
  // Shows MESSAGE_TEXT centred on the message line.
  void showMessage();

 private:
  enum class Step { Stay, Close };
  Step leaveWithCtrlEsc(int field);
  Step byField(int field, int code);

  FieldWindow window_;
  FormFields fields_;
  Hooks hooks_;
  int openingAction_ = 0;
  int localAction_ = 0;
  int startField_ = 1;
  bool changes_ = false;
};

}  // namespace dw
