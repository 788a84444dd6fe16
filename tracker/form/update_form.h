#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/leave_on_request.h"
#include "common/runtime/field_window.h"
#include "common/runtime/layout.h"

// The behaviour every update form shares: the action that drives it, the
// invisible anchors, the keys, the Lose Changes? prompt, the message line, the
// delete prompt and the write with its check for changes made by another
// station. A form is its layout, these field numbers, the file it writes and
// its own keys; the loop is the same for all of them.
//
//   UpdateForm form(layout, fields, hooks, {&TRCODE_FILE, "UPD_TRCODE"});
//   form.run();   // ACTION is 0 afterwards when the record was written
namespace dw {

class DataFile;
class RecordWrite;

struct FormFields {
  int firstInput = 2;    // where editing starts for an add or a change
  int lastAnchor = 0;    // reaching it writes the record
  int deletePrompt = 0;  // where a delete (or a show) waits for Enter
  int messageSlot = 0;   // display slot of the message line (0: none)
};

// The record a form writes when it completes: the file's record buffer (and
// memo), with the action the form opened with. No file: the form writes
// nothing and only closes.
struct FormRecord {
  DataFile* file = nullptr;
};

class UpdateForm {
 public:
  struct Hooks {
    // The form's own keys, armed besides the common ones. The hook runs with
    // the field the key was pressed on (an input or the delete prompt; never
    // an anchor) and selects where editing goes on. It returns false when
    // the key means nothing on that field: on the delete prompt it is then
    // refused like any other key, on an input the cursor stays.
    // MESSAGE_TEXT is kept across the hook, so forms and look-ups opened
    // from it leave the message line as it was.
    std::function<bool(UpdateForm&, int key, int field)> ownKey;
    std::vector<int> ownKeys;
    // Run on every way out, after the window is gone.
    std::function<void()> closed;
  };

  UpdateForm(const Layout& layout, FormFields fields, Hooks hooks, FormRecord record = {});
  ~UpdateForm();
  UpdateForm(const UpdateForm&) = delete;
  UpdateForm& operator=(const UpdateForm&) = delete;

  // Runs the form until it closes. True when it completed (the record
  // written, deleted, or only shown; ACTION is then 0), false when the user
  // left it.
  bool run();

  FieldWindow& window() { return window_; }
  int localAction() const { return localAction_; }
  bool changes() const { return changes_; }
  void setChanges() { changes_ = true; }
  const FormFields& fields() const { return fields_; }
  // Shows MESSAGE_TEXT centred on the message line.
  void showMessage();

 private:
  enum class Step { Stay, Close, Completed };
  bool runSteps();
  Step leaveWithCtrlEsc(int field);
  Step byField(int field, int code);
  Step writeRecord();
  int firstVisitedInput() const;

  FieldWindow window_;
  FormFields fields_;
  Hooks hooks_;
  std::unique_ptr<RecordWrite> writer_;
  int openingAction_ = 0;
  int localAction_ = 0;
  bool changes_ = false;
  // Declared last: checked while the form runs, so it goes first.
  UnsavedWork unsaved_{[this] { return changes_ || window_.changed(); }};
};

}  // namespace dw
