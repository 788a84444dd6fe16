#pragma once
#include <functional>

// Ending the program when the user asks for it where no screen can be shown
// (Ctrl-C on the terminal's request to be enlarged). Leaving goes the way
// leaving a form goes: where a form holds changes, "Lose Changes?" is asked
// first, and only the answer to lose them ends the program.
namespace dw {

// While it lives, a window with work the user could lose (a form): the
// check says whether it holds changes now.
class UnsavedWork {
 public:
  explicit UnsavedWork(std::function<bool()> hasChanges);
  ~UnsavedWork();
  UnsavedWork(const UnsavedWork&) = delete;
  UnsavedWork& operator=(const UnsavedWork&) = delete;

 private:
  std::function<bool()> hasChanges_;
};

// Without changes, ends the program with exit code 0 through its normal
// shutdown. With changes it asks "Lose Changes?": losing them ends the
// program; going on returns 0 (no key); saving returns Ctrl-Enter, the key
// that saves the form, and the program ends once a form has written its
// record (see takeLeaveAfterSave).
int leaveOnRequest();

// Whether the user chose to save and quit; the request is used up. A form
// that writes to a file asks this when it closes, and ends the program if it
// wrote its record.
bool takeLeaveAfterSave();

// Makes leaveOnRequest() the screen's answer to such a request.
void installLeaveOnRequest();

}  // namespace dw
