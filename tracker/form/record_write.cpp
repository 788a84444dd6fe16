#include "tracker/form/record_write.h"

#include <chrono>
#include <utility>

#include "common/chkerr.h"
#include "common/globals.h"
#include "common/screen.h"
#include "platform/engine/settings.h"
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
bool RecordWrite::holdUntilFree() {
  while (!file_.hold())
    if (errorCode() != err::RecordAlreadyHeld) break;
  screen().clearNotice();  // the wait, if there was one, is over
  return errorCode() == 0;
}

// A save on a database server can lose its connection (a restart, a
// failover, a link that went silent) part way: its transaction ends with
// the connection and nothing of it stays, unless the commit itself got
// through. It is made again from the user's version through the same hold,
// re-read and compare; a commit that did get through is found as the
// stored record being the user's own. A server that stays away past the
// wait limit ends the program as any unexpected error does.
RecordWrite::Result RecordWrite::write(FieldWindow& window, int firstInput, int& localAction) {
  const DataFile::BufferCopy users = file_.copyBuffer();
  const auto started = std::chrono::steady_clock::now();
  const DataFile::BufferCopy* again = nullptr;
  for (;;) {
    const Attempt a = attempt(window, firstInput, localAction, again);
    if (a == Attempt::Done) return Result::Done;
    if (a == Attempt::Continue) return Result::Continue;
    const std::string why = errorText();
    if (copies_.count() > kReference) copies_.remove(kEdited);
    file_.restoreBuffer(users);
    if (a == Attempt::GivenUp || std::chrono::steady_clock::now() - started > engine::waitLimit()) {
      // The user gave the wait up, or the connection keeps breaking: the
      // form stays with the user's changes and says why.
      MESSAGE_TEXT = why;
      window.select(firstInput);
      return Result::Continue;
    }
    again = &users;
  }
}

// What a failed engine call of the save means: the link to the server
// failed (another attempt, or the user gave the wait up); anything else is
// an unexpected error, which ends the program.
RecordWrite::Attempt RecordWrite::failed() {
  if (connectionLost()) return Attempt::Lost;
  if (serverGivenUp()) return Attempt::GivenUp;
  CHKERR();
  return Attempt::Lost;
}

RecordWrite::Attempt RecordWrite::attempt(FieldWindow& window, int firstInput, int& localAction,
                                          const DataFile::BufferCopy* again) {
  if (localAction == 2 || localAction == 3) {
    // The user's version waits in entry 2; the buffer goes back to the
    // reference, which is also what stands there should the read fail.
    copies_.add(file_.copyBuffer(), kEdited);
    CHKERR();
    DataFile::BufferCopy reference;
    copies_.get(kReference, reference);
    CHKERR();
    file_.restoreBuffer(reference);

    if (!holdUntilFree()) return failed();
    const bool found = file_.getByPosition(position_);
    if (!found && errorCode() != err::RecordNotFound) return failed();

    if (found && again && file_.copyBuffer() == *again) {
      // The attempt before got through before its connection broke.
      file_.release();
      if (errorCode() != 0) return failed();
      copies_.remove(kEdited);
      CHKERR();
      copies_.put(kReference, *again);
      CHKERR();
      return Attempt::Done;
    }

    if (found && file_.copyBuffer() != reference) {
      // Another station wrote the record meanwhile: its version becomes the
      // reference and is shown, and the user completes again on top of it.
      copies_.put(kReference, file_.copyBuffer());
      CHKERR();
      copies_.remove(kEdited);
      CHKERR();
      file_.release();
      if (errorCode() != 0) return failed();
      MESSAGE_TEXT = "Changed By Another Station!";
      window.select(firstInput);
      screen().beep();
      window.display();
      return Attempt::Continue;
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
        if (errorCode() != 0) return failed();
        return Attempt::Done;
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
    default: return Attempt::Done;  // shown only: nothing to write
  }
  if (!written) {
    if (errorCode() == err::DuplicateKey) {
      MESSAGE_TEXT = errorText();
      window.select(firstInput);
      if (file_.held()) {
        file_.release();
        CHKERR();
      }
      return Attempt::Continue;
    }
    // An add has no stored record to compare with: whether a lost one got
    // through cannot be told, so the user is asked to save again.
    if (localAction == 1 && connectionLost()) return Attempt::GivenUp;
    return failed();
  }
  if (localAction == 1) position_ = file_.position();
  if (localAction != 3) {
    copies_.put(kReference, file_.copyBuffer());
    CHKERR();
  }
  return Attempt::Done;
}

}  // namespace dw
