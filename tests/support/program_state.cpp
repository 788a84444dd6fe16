/*
 * Helpers that the screen, list, form and report tests use to start from a known state. One
 * creates and opens the three data files; each failure is reported to the running test with the
 * file's label and the error text. The other resets the screen with no backend attached and then
 * attaches `backend`, which may be null. It also clears shared globals, record buffers and the
 * last error, and restores the host clock.
 */
#include "tests/support/program_state.h"

#include <gtest/gtest.h>

#include "common/globals.h"
#include "common/screen.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "records/data_file.h"
#include "records/record_buffers.h"

namespace dw::test {

void createAndOpenDataFiles() {
  // Each file is created before it is opened. Failures use EXPECT, so the later files are still
  // tried.
  for (DataFile* f : {&TRACK_FILE, &CLIENTS_FILE, &TRCODE_FILE}) {
    EXPECT_TRUE(f->create()) << f->label() << " " << errorText();
    EXPECT_TRUE(f->open()) << f->label() << " " << errorText();
  }
}

void resetProgramState(Backend* backend) {
  // The backend is detached before the reset and attached again only afterwards.
  screen().setBackend(nullptr);
  screen().reset();
  screen().setBackend(backend);
  resetCommonGlobals();
  resetRecordBuffers();
  setClockSource({});
  clearError();
}

}  // namespace dw::test
