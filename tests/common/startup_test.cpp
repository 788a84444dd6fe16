// Start-up of both programs on the headless screen: what is set up, the
// order in which the data files are opened, and the normal end closing them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/extrakeys.h"
#include "common/help_file.h"
#include "common/shutdown.h"
#include "platform/engine/settings.h"
#include "platform/keys.h"
#include "records/data_file.h"
#include "records/open_files.h"
#include "reports/deskprnt.h"
#include "tests/common/common_fixture.h"
#include "tracker/deskmain.h"

namespace dw {
namespace {

struct Program {
  const char* name;
  void (*mainProcedure)();
  std::vector<std::string> openOrder;
};
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

class StartUpHeadless : public test::ScreenTest, public ::testing::WithParamInterface<Program> {
 protected:
  void TearDown() override {
    runShutdown();
    closeDataFiles();
    engine::setWaitLimit(std::chrono::seconds(15));
    setOpenOrder(OpenOrder::Tracking);
    test::ScreenTest::TearDown();
  }
  test::ScratchDir dir;
};

TEST_P(StartUpHeadless, SetsUpOpensInOrderAndLeavesABlankScreen) {
  engine::setWaitLimit(std::chrono::milliseconds(0));
  setHelpFile("");
  screen().setColors(14, 1);
  screen().fill(1, 1, kRows, kCols, '#', 0x1E);
  backend.recordFrames(true);
  backend.pushKey(key::Esc);  // leaves the first screen, which ends the program

  GetParam().mainProcedure();
  EXPECT_EQ(backend.pendingKeys(), 0u);

  // Each file's "Sharing File:" line, as shown on line 25 while it opened.
  std::vector<std::string> shown;
  for (const Grid& g : backend.frames()) {
    std::string line;
    for (int c = 1; c <= kCols; ++c) line += static_cast<char>(g.at(25, c).ch);
    auto start = line.find("Sharing File: ");
    if (start == std::string::npos) continue;
    std::string label = line.substr(start + 14, line.find(' ', start + 14) - start - 14);
    if (shown.empty() || shown.back() != label) shown.push_back(label);
  }
  EXPECT_EQ(shown, GetParam().openOrder);
  for (const char* file : {"TRCODE.DAT", "TRACK.DAT", "CLIENTS.DAT"})
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
  EXPECT_TRUE(TRCODE_FILE.isOpen() && TRACK_FILE.isOpen() && CLIENTS_FILE.isOpen());

  // Afterwards: the whole screen blank in light grey on black, the help file
  // named, the wait limit set and the three key aliases in force.
  for (const Cell& c : screen().grid().cells) ASSERT_EQ(c, (Cell{' ', 0x07}));
  EXPECT_EQ(screen().colors(), 0x07);
  EXPECT_EQ(helpFile(), "DESK.HLP");
  EXPECT_EQ(engine::waitLimit(), std::chrono::seconds(15));
  EXPECT_EQ(screen().substitute(key::F10), key::CtrlEnter);
  EXPECT_EQ(screen().substitute(key::F2), key::CtrlEsc);
  EXPECT_EQ(screen().substitute(key::KeypadStar), key::Esc);

  // The normal end closes the files.
  runShutdown();
  EXPECT_FALSE(TRCODE_FILE.isOpen() || TRACK_FILE.isOpen() || CLIENTS_FILE.isOpen());
}

INSTANTIATE_TEST_SUITE_P(
    BothPrograms, StartUpHeadless,
    ::testing::Values(Program{"deskmain", DESKMAIN, {"TRCODE", "TRACK", "CLIENTS"}},
                      Program{"deskprnt", DESKPRNT, {"TRCODE", "CLIENTS", "TRACK"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dw
