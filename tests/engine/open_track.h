#pragma once
#include "platform/error.h"
#include "tests/engine/engine_choice.h"
#include "tests/engine/scratch_dir.h"
#include "tests/engine/track_io.h"

namespace dw::test {

// TRACK's keys and its FIXED field as the engine numbers them.
constexpr int kSuper = 0;  // (DATE, DOC_NUMBER)
constexpr int kDoc = 1;    // (DOC_NUMBER, DATE)
constexpr int kFixed = 2;  // (FIXED)
constexpr int kFixedField = 9;

// An engine test over a new, open TRACK file of its own.
class OpenTrackTest : public EngineTest {
 protected:
  void SetUp() override {
    if (!engineReady()) return;
    ASSERT_TRUE(t.file.create());
    ASSERT_TRUE(t.file.open()) << errorText();
  }
  ScratchDir dir;
  TrackIo t{dir.file("TRACK.DAT")};
};

}  // namespace dw::test
