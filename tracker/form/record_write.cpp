#include "tracker/form/record_write.h"

#include <utility>

#include "common/chkerr.h"
#include "common/globals.h"
#include "common/screen.h"
#include "platform/error.h"

namespace dw {
namespace {

constexpr std::size_t kReference = 1;
constexpr std::size_t kEdited = 2;

}  // namespace

RecordWrite::RecordWrite(DataFile& file) : file_(file) {}

RecordWrite::~RecordWrite() { close(); }


void RecordWrite::open(int action) {
  copies_.clear();
  copies_.add(file_.copyBuffer());
  CHKERR();
  position_ = action == 1 ? 0 : file_.position();
}

void RecordWrite::close() {
  // Only a failed write can leave the record held; never keep it past the form.
  if (file_.held()) file_.release();
  copies_.clear();
}

// The hold has no time limit: while another station keeps the record, the
// engine gives up after its wait limit and we simply ask again.
void RecordWrite::holdUntilFree() {
  while (!file_.hold())
    if (errorCode() != err::RecordAlreadyHeld) break;
  screen().clearNotice();  // the wait, if there was one, is over
  CHKERR();
}

RecordWrite::Result RecordWrite::write(FieldWindow& window, int firstInput, int& localAction) {
  if (localAction == 2 || localAction == 3) {
    // The user's version waits in entry 2; the buffer goes back to the
    // reference, which is also what stands there should the read fail.
    copies_.add(file_.copyBuffer(), kEdited);
    CHKERR();
    DataFile::BufferCopy reference;
    copies_.get(kReference, reference);
    CHKERR();
    file_.restoreBuffer(reference);

    holdUntilFree();
    const bool found = file_.getByPosition(position_);
    if (!found && errorCode() != err::RecordNotFound) CHKERR();

    if (found && file_.copyBuffer() != reference) {
      // Another station wrote the record meanwhile: its version becomes the
      // reference and is shown, and the user completes again on top of it.
      copies_.put(kReference, file_.copyBuffer());
      CHKERR();
      copies_.remove(kEdited);
      CHKERR();
      file_.release();
      CHKERR();
      MESSAGE_TEXT = "Changed By Another Station!";
      window.select(firstInput);
      screen().beep();
      window.display();
      return Result::Continue;
    }

    DataFile::BufferCopy edited;
    copies_.get(kEdited, edited);
    CHKERR();
    copies_.remove(kEdited);
    CHKERR();
    file_.restoreBuffer(edited);

    if (!found) {
      // Another station deleted the record: a deletion has nothing left to
      // do, a change is kept by adding the user's record anew.
      if (localAction == 3) {
        file_.release();
        CHKERR();
        return Result::Done;
      }
      localAction = 1;
      position_ = 0;
    }
  }

  bool written = false;
  switch (localAction) {
    case 1: written = file_.add(); break;
    case 2: written = file_.put(); break;
    case 3: written = file_.remove(); break;
    default: return Result::Done;  // shown only: nothing to write
  }
  if (!written) {
    if (errorCode() == err::DuplicateKey) {
      MESSAGE_TEXT = errorText();
      window.select(firstInput);
      if (file_.held()) {
        file_.release();
        CHKERR();
      }
      return Result::Continue;
    }
    CHKERR();
  }
  if (localAction == 1) position_ = file_.position();
  if (localAction != 3) {
    copies_.put(kReference, file_.copyBuffer());
    CHKERR();
  }
  return Result::Done;
}

}  // namespace dw
