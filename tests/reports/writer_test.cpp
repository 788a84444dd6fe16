// The report writer on its own: bands, pages, destinations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

#include "platform/print_job.h"
#include "records/data_file.h"
#include "reports/writer/report_writer.h"
#include "tests/reports/report_fixture.h"

namespace dw::test {
namespace {

TEST(Band, SlotsFillInPlaceThroughTheirFormats) {
  Band b;
  b.text("A").slot(4).at(10).slot(8).blanks(1).slot(5).slot(3).cr().lf().lf().cr();
  EXPECT_EQ(b.lines(), 2);
  EXPECT_EQ(b.bytes().size(), 30u);
  struct Case {
    double value;
    const char* digits;
  } cases[] = {{0, "   0"}, {42, "  42"}, {9999, "9999"}, {10000, "****"}, {-3, "  -3"}};
  for (const auto& c : cases) {
    b.fillDigits(0, c.value);
    EXPECT_EQ(b.bytes().substr(1, 4), c.digits) << c.value;
  }
  b.fillDate(1, 0);
  EXPECT_EQ(b.bytes().substr(9, 8), "  /  /  ");
  b.fillDate(1, 70000);  // day 70000 is 23 August 1992
  EXPECT_EQ(b.bytes().substr(9, 8), " 8/23/92");
  b.fillTime(2, DateTime{2025, 1, 1, 0, 0});
  EXPECT_EQ(b.bytes().substr(18, 5), "24:00");
  b.fill(3, "ABCDEF");
  EXPECT_EQ(b.bytes().substr(23, 3), "ABC");
  b.fill(3, "Z");
  EXPECT_EQ(b.bytes().substr(23, 3), "Z  ");
  EXPECT_EQ(b.bytes().substr(26), "\r\n\n\r");
  double v = -1;
  b.fillDigits(0, 75);
  ASSERT_TRUE(b.digitsValue(0, v));
  EXPECT_EQ(v, 75);
  b.fillDigits(0, 123456);
  EXPECT_FALSE(b.digitsValue(0, v));
}

// A 5-line header, a 2-line footer with the page number and 2-line details:
// 52 body lines, 26 details a page.
struct Pages {
  Band header, footer, detail, closing;
  Pages() {
    header.text("HEAD").lf().lf().lf().lf().lf().cr();
    footer.lf().cr().text("PAGE ").slot(3).cr().lf().cr().ff().cr();
    detail.text("D").slot(3).lf().cr().text("-").cr().lf().cr();
    closing.cr();
  }
  std::string write(const std::string& device, int details) {
    ReportWriter w(&header, &footer, 0);
    w.open(device);
    for (int i = 1; i <= details; ++i) {
      detail.fillDigits(0, i);
      w.print(detail);
    }
    w.print(closing);
    w.close(device);
    return readFile(device);
  }
};

int pageCount(const std::string& bytes) { return static_cast<int>(std::count(bytes.begin(), bytes.end(), '\f')); }
int lineCount(const std::string& bytes) { return static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n')); }

class WriterTest : public ReportTest {};

TEST_F(WriterTest, EveryPageIsFiftyNineLinesAndAFullPageStartsNoEmptyOne) {
  struct Case {
    int details;
    int pages;
  } cases[] = {{0, 1}, {1, 1}, {26, 1}, {27, 2}, {52, 2}, {53, 3}};
  for (const auto& c : cases) {
    Pages p;
    const std::string out = p.write("OUT.TXT", c.details);
    EXPECT_EQ(pageCount(out), c.pages) << c.details;
    EXPECT_EQ(lineCount(out), 59 * c.pages) << c.details;
    EXPECT_NE(out.find("PAGE " + std::string(c.pages < 10 ? "  " : " ") + std::to_string(c.pages)),
              std::string::npos);
  }
}

TEST_F(WriterTest, FooterFollowsFillLinesAndTheNextHeaderFollowsTheFooter) {
  Pages p;
  const std::string out = p.write("OUT.TXT", 27);
  const std::string footer1 = "\r\n\r" + std::string("PAGE   1") + "\r\n\r\f\r";
  // Page 1: header, 26 details exactly filling the body, no fill lines.
  std::string page1 = "HEAD\n\n\n\n\n\r";
  for (int i = 1; i <= 26; ++i) page1 += "D" + std::string(i < 10 ? "  " : " ") + std::to_string(i) + "\n\r-\r\n\r";
  page1 += footer1;
  ASSERT_EQ(out.substr(0, page1.size()), page1);
  // Page 2: header, one detail, the closing CR, then the footer's CR, 50
  // fill lines and the footer text.
  const std::string page2 =
      "HEAD\n\n\n\n\n\rD 27\n\r-\r\n\r" "\r" "\r" + std::string(50, '\n') + "\n\rPAGE   2\r\n\r\f\r";
  EXPECT_EQ(out.substr(page1.size()), page2);
}

TEST_F(WriterTest, AppendMarkerStarDeviceAndPrinterFallback) {
  writeFile("OLD.TXT", "before");
  Pages p;
  {
    ReportWriter w(&p.header, &p.footer, 0);
    w.open("+  OLD.TXT   ");
    w.close("+  OLD.TXT");
  }
  EXPECT_EQ(readFile("OLD.TXT").substr(0, 10), "beforeHEAD");

  // "*" in front: no footer on closing.
  {
    ReportWriter w(&p.header, &p.footer, 0);
    w.open("NEW.TXT");
    w.close("*NEW.TXT");
  }
  EXPECT_EQ(readFile("NEW.TXT"), "HEAD\n\n\n\n\n\r");

  // A name that cannot be created, a blank one, a data file the program has
  // open, a directory: all go to the standard printer's spool.
  ::mkdir("ADIR", 0700);
  for (const char* bad : {"NO/SUCH/DIR/X.TXT", "", "TRACK.DAT", "ADIR"}) {
    const std::string track = readFile("TRACK.DAT");
    ReportWriter w(&p.header, &p.footer, 0);
    w.open(bad);
    EXPECT_EQ(w.target(), printerSpool("PRN")) << bad;
    w.close(bad);
    EXPECT_EQ(readFile("TRACK.DAT"), track);
  }
  // Printer ports collect in their own spool, one open after another.
  for (int i = 0; i < 2; ++i) {
    ReportWriter w(&p.header, &p.footer, 0);
    w.open("LPT2");
    EXPECT_EQ(w.target(), printerSpool("lpt2"));
    w.close("LPT2");
  }
  EXPECT_EQ(pageCount(readFile(printerSpool("LPT2"))), 2);
  EXPECT_EQ(pageCount(readFile(printerSpool("PRN"))), 4);
  // No print system: the spools stay, nothing is lost.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", "/nonexistent", 1);
  const auto outcomes = flushPrinters();
  ::setenv("PATH", path.c_str(), 1);
  ASSERT_EQ(outcomes.size(), 2u);
  for (const auto& o : outcomes) {
    EXPECT_FALSE(o.printed) << o.printer;
    EXPECT_EQ(o.why, "no print system");
    EXPECT_GT(readFile(o.spool).size(), 0u);
  }
}

}  // namespace
}  // namespace dw::test
