// The destination dialog, driven key by key.
#include <gtest/gtest.h>

#include "platform/keys.h"
#include "reports/device/getdevice.h"
#include "tests/reports/report_fixture.h"

namespace dw::test {
namespace {

class GetDeviceTest : public ReportTest {
 protected:
  // Runs the dialog; the screen as it stood at the last wait for a key.
  const Grid& run() {
    REPORT_STATUS = 2;
    screen().setKeycode(key::Enter);  // the menu's key that chose the report
    GETDEVICE_(toScreen);
    return backend.atKeyWait.back();
  }
  static std::string text(const Grid& g, int row, int col, int n) {
    std::string s;
    for (int c = col; c < col + n; ++c) s += static_cast<char>(g.at(row, c).ch);
    return s;
  }
  std::uint8_t toScreen = 9;
};

TEST_F(GetDeviceTest, EscAndCtrlEscLeaveWithoutStarting) {
  screen().fill(1, 1, kRows, kCols, 'x', 0x4E);
  const Grid before = screen().grid();
  for (std::initializer_list<int> keys : {std::initializer_list<int>{key::Esc},
                                          {key::F2},
                                          {key::End, key::Enter, 'x', key::CtrlEsc},
                                          {key::Home, key::Enter, key::Enter, key::F2}}) {
    backend.pushKeys(keys);
    REPORT_DEVICE = "BEFORE";
    const Grid& g = run();
    EXPECT_EQ(REPORT_STATUS, 2);
    EXPECT_EQ(backend.pendingKeys(), 0u);
    EXPECT_EQ(text(g, 9, 19, 44), " Please choose a destination for the report ");
    EXPECT_EQ(g.at(9, 19).attr, 0x30);
  }
  EXPECT_TRUE(screen().grid() == before);  // the screen beneath is back
}

TEST_F(GetDeviceTest, PrinterPortsAppearAndABlankPortIsLpt1) {
  backend.pushKeys({key::Home, key::Enter});
  backend.pushKeys({key::Tab, key::Enter});  // leave the ports without choosing
  run();
  EXPECT_EQ(REPORT_STATUS, 0);
  EXPECT_EQ(toScreen, 0);
  EXPECT_EQ(REPORT_DEVICE.trimmed(), "LPT1");
  const Grid& ports = backend.atKeyWait[2];  // the port menu, waiting for Tab
  EXPECT_EQ(text(ports, 12, 42, 19), "LPT1 LPT2 LPT3 LPT4");
  EXPECT_EQ(ports.at(12, 42).attr, 0x30);
  EXPECT_EQ(ports.at(12, 47).attr, 0x13);
  EXPECT_EQ(text(backend.atKeyWait[3], 12, 33, 4), "LPT1");
  EXPECT_EQ(text(backend.atKeyWait[3], 13, 30, 22), "Press <Enter> to begin");

  backend.pushKeys({key::Home, key::Enter, key::Right, key::Right, key::Enter, key::F10});
  run();
  EXPECT_EQ(REPORT_STATUS, 0);
  EXPECT_EQ(REPORT_DEVICE.trimmed(), "LPT3");
}

TEST_F(GetDeviceTest, ScreenShowsConAndGoesStraightToThePrompt) {
  backend.pushKeys({key::Home, key::Right, key::Enter, 'a', key::Tab, key::Enter});
  const Grid& g = run();
  EXPECT_EQ(REPORT_STATUS, 0);
  EXPECT_EQ(toScreen, 1);
  EXPECT_EQ(REPORT_DEVICE.trimmed(), "CON");
  EXPECT_EQ(text(g, 12, 33, 4), "CON ");
  EXPECT_EQ(text(g, 12, 42, 19), std::string(19, ' '));  // no port items
  EXPECT_EQ(text(g, 11, 33, 7), "Screen ");
  // 'a' and Tab on the prompt beep and wait again.
  EXPECT_EQ(backend.beepsHeard, (std::vector<Beep>{{150, 16}, {150, 16}}));
  // The destination is remembered for the next call.
  backend.pushKeys({key::Enter, key::Enter});
  run();
  EXPECT_EQ(toScreen, 1);
}

TEST_F(GetDeviceTest, DiskRefusesDatNamesInAnyCase) {
  struct Case {
    const char* name;
    bool refused;
  } cases[] = {{"CLIENTS.DAT", true}, {"report.dat", true}, {"X.DaT", true},
               {"REPORT.DATA", false}, {"REPORT.DA", false}, {"my report.txt", false}};
  for (const auto& c : cases) {
    backend.atKeyWait.clear();
    backend.beepsHeard.clear();
    backend.pushKeys({key::End, key::Enter});
    backend.pushText(c.name);
    backend.pushKey(key::Enter);
    if (c.refused) backend.pushKey(key::F2);
    else backend.pushKey(key::Enter);
    const Grid& g = run();
    EXPECT_EQ(toScreen, 0);
    if (c.refused) {
      EXPECT_EQ(REPORT_STATUS, 2) << c.name;
      EXPECT_EQ(text(g, 10, 26, 30), "   Cannot be end with \".DAT\"  ") << c.name;
      EXPECT_EQ(backend.beepsHeard.size(), 1u);
    } else {
      EXPECT_EQ(REPORT_STATUS, 0) << c.name;
      EXPECT_EQ(REPORT_DEVICE.trimmed(), c.name);
      EXPECT_TRUE(backend.beepsHeard.empty());
    }
  }
  // The message lasts until the next input ends, and the name starts blank.
  backend.pushKeys({key::End, key::Enter});
  backend.pushText("AB.DAT");
  backend.pushKeys({key::Enter, key::End, key::Backspace, key::Enter, key::Enter});
  run();
  EXPECT_EQ(REPORT_DEVICE.trimmed(), "AB.DA");
  EXPECT_EQ(text(backend.atKeyWait.back(), 10, 26, 30), std::string(30, ' '));
}

}  // namespace
}  // namespace dw::test
