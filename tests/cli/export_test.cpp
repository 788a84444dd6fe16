// deskprnt --export: the CSV read back through a strict RFC 4180 parser
// gives every field of every record, in key order; failures leave no file
// that could pass for an export.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/date.h"
#include "platform/engine/record_file.h"
#include "records/file_layouts.h"
#include "reports/export/csv_text.h"
#include "tests/cli/cli_support.h"
#include "tests/support/temp_dir.h"

namespace dw {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

// Fails the test on any parse error and prints the whole text. The rows read before the error
// still come back.
Rows parsed(const std::string& csv) {
  std::string error;
  Rows rows = test::parseCsv(csv, error);
  EXPECT_EQ(error, "") << csv;
  return rows;
}

// Runs in dir, so the data files and a relative output name are both found there.
test::RunResult exportTo(const fs::path& dir, const std::string& file, const std::string& output) {
  return test::runCommand(DESKPRNT_PATH, {"--export", file, "--output", output}, dir);
}

// Three assignments added out of key order; the one with the awkward
// values has commas, quotes, code page 437 letters and box characters, a
// memo of several lines and trailing blanks everywhere.
void writeAssignments(const fs::path& dir) {
  TrackRecord awkward;
  awkward.LAN = 3;
  awkward.DOC_NUMBER = 12;
  awkward.DATE = dayNumber(2026, 12, 13);
  awkward.TR_CODE = 101;
  awkward.CLIENT_LN = "Smith, \"Jo\"";
  awkward.PRIORITY = 2;
  awkward.REASSIGN = "ANNA";
  awkward.DATE_FIX = dayNumber(2027, 1, 2);
  awkward.TOTAL_TIME = 1.5;
  awkward.FIXED = "YES";
  // The literal is split because a hex escape takes every hex digit after it. Written as one
  // literal, the escape before 5 would swallow the 5.
  awkward.PROBLEM = "Caf\x82 printer \x9C" "5 toner";
  awkward.PROBLEM2 = "  leading blanks stay";
  awkward.COMMENT1 = "box \xC9\xCD\xBB";
  awkward.COMMENT4 = "a,b";
  const std::string memo = "Line one,\r\nsaid \"hi\"\r\n\r\nlast line   ";

  TrackRecord plain;
  plain.DOC_NUMBER = 3;
  plain.DATE = dayNumber(1990, 1, 1);
  plain.FIXED = "NO";

  TrackRecord undated;
  undated.DOC_NUMBER = 7;
  undated.FIXED = "NO";

  // Written as awkward, plain, undated; the export lists them as undated, plain, awkward. So the
  // order the test checks is not the order in the file.
  test::writeTrackFile(dir, {{awkward, memo}, {plain, ""}, {undated, ""}});
}

// The expected rows show what the export does to text. Code page 437 bytes come out as the UTF-8
// letters shown, and trailing blanks go while leading ones stay. The memo keeps its CR LF breaks
// inside one field, and a record with no date gets an empty field.
TEST(Export, AssignmentsRoundTripWithEveryFieldInDateOrder) {
  test::TempDir dir;
  writeAssignments(dir.path());
  const test::RunResult r = exportTo(dir.path(), "track", "track.csv");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");

  const Rows rows = parsed(test::readFile(dir / "track.csv"));
  const Rows expected = {
      {"LAN", "DOC_NUMBER", "DATE", "TR_CODE", "CLIENT_LN", "PRIORITY", "REASSIGN", "DATE_FIX", "TOTAL_TIME",
       "FIXED", "PROBLEM", "PROBLEM2", "COMMENT1", "COMMENT2", "COMMENT3", "COMMENT4", "EXPAND"},
      {"0", "7", "", "0", "", "0", "", "", "0", "NO", "", "", "", "", "", "", ""},
      {"0", "3", "1990-01-01", "0", "", "0", "", "", "0", "NO", "", "", "", "", "", "", ""},
      {"3", "12", "2026-12-13", "101", "Smith, \"Jo\"", "2", "ANNA", "2027-01-02", "1.5", "YES",
       "Café printer £5 toner", "  leading blanks stay", "box ╔═╗", "", "", "a,b",
       "Line one,\r\nsaid \"hi\"\r\n\r\nlast line"},
  };
  EXPECT_EQ(rows, expected);
}

// The record with no last name comes first and Zed comes last, so rows follow the stored last
// name. QNOTE3 is exported even though no screen shows it. The codes file is compared byte for
// byte: plain fields go unquoted, and every row ends in CR LF.
TEST(Export, ClientsByLastNameAndTroubleCodesByCode) {
  test::TempDir dir;
  ClientRecord zed, blank, adams;
  zed.CLIENT_LN = "Zed";
  zed.FIRST_NAME = "Zoe";
  zed.LOCATION = "Annex";
  zed.ADDMINISTR = "YES";
  zed.QNOTE3 = "a note no screen shows";
  adams.CLIENT_LN = "Adams";
  adams.PHONE = "x4411";
  blank.FIRST_NAME = "Nameless";
  test::writeClientsFile(dir.path(), {zed, blank, adams});

  TrcodeRecord b, a;
  b.TRCODE = "B12";
  b.TRDESCRIBE = "Printer jam";
  a.TRCODE = "A01";
  a.TRDESCRIBE = "Password \x84";  // ä
  test::writeTrcodeFile(dir.path(), {b, a});

  const test::RunResult clients = exportTo(dir.path(), "clients", "clients.csv");
  ASSERT_EQ(clients.exitCode, 0) << clients.err;
  EXPECT_EQ(parsed(test::readFile(dir / "clients.csv")),
            (Rows{{"CLIENT_LN", "FIRST_NAME", "SUPERVISOR", "MAIL_STATION", "LOCATION", "ADDMINISTR", "PHONE",
                   "QNOTE1", "QNOTE2", "QNOTE3", "QNOTE4"},
                  {"", "Nameless", "", "", "", "", "", "", "", "", ""},
                  {"Adams", "", "", "", "", "", "x4411", "", "", "", ""},
                  {"Zed", "Zoe", "", "", "Annex", "YES", "", "", "", "a note no screen shows", ""}}));

  const test::RunResult codes = exportTo(dir.path(), "trcodes", "codes.csv");
  ASSERT_EQ(codes.exitCode, 0) << codes.err;
  EXPECT_EQ(test::readFile(dir / "codes.csv"),
            "TRCODE,TRDESCRIBE\r\nA01,Password ä\r\nB12,Printer jam\r\n");
}

// A dash and a missing output option both send the export to standard output, matching the file
// byte for byte, and no file named - is made. The four rows are the heading and the three
// assignments.
TEST(Export, StandardOutputUnlessAFileIsNamed) {
  test::TempDir dir;
  writeAssignments(dir.path());
  const test::RunResult toFile = exportTo(dir.path(), "track", "track.csv");
  const test::RunResult dash = exportTo(dir.path(), "track", "-");
  const test::RunResult none = test::runCommand(DESKPRNT_PATH, {"--export=track"}, dir.path());
  ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
  ASSERT_EQ(dash.exitCode, 0) << dash.err;
  ASSERT_EQ(none.exitCode, 0) << none.err;
  const std::string file = test::readFile(dir / "track.csv");
  EXPECT_EQ(parsed(file).size(), 4u);
  EXPECT_EQ(dash.out, file);
  EXPECT_EQ(none.out, file);
  EXPECT_FALSE(fs::exists(dir / "-"));
}

TEST(Export, ReadsWhileAnotherStationHoldsARecord) {
  test::TempDir dir;
  writeAssignments(dir.path());
  // A second handle opens the file as another station would, reads the first record and holds it.
  // The export must still read all three assignments before the hold is released.
  engine::RecordFile station(trackLayout(), (dir / "TRACK.DAT").string());
  ASSERT_TRUE(station.open());
  TrackRecord::Image image{};
  std::vector<std::uint8_t> memo(kTrackMemoSize);
  ASSERT_TRUE(station.setStart(0));
  ASSERT_TRUE(station.next(image, memo));
  ASSERT_TRUE(station.hold());  // a form in the middle of saving

  const test::RunResult r = exportTo(dir.path(), "track", "track.csv");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(parsed(test::readFile(dir / "track.csv")).size(), 4u);
  EXPECT_TRUE(station.release());
}

// Cells a spreadsheet would run as formulas get a "'" in front; the raw
// option writes them as stored. Every leading character of the guard, and
// the near misses that must stay as they are.
TEST(Export, FormulaLikeTextIsDefusedUnlessRawIsAsked) {
  // Each cell is stored in QNOTE1, column 7 of the clients CSV. The guard applies only when =, @,
  // + or - is the first character. A leading blank, a later =, a leading ' and an empty cell stay
  // as they are.
  struct Cell {
    const char* stored;  // code page 437, as in the record
    const char* guarded;  // the CSV field by default
  } cells[] = {
      {"=HYPERLINK(\"http://x\",\"y\")", "'=HYPERLINK(\"http://x\",\"y\")"},
      {"@SUM(1+1)", "'@SUM(1+1)"},
      {"+1+1", "'+1+1"},
      {"-2+3", "'-2+3"},
      {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
      {" =1+1", " =1+1"},  // not at the start
      {"a=b", "a=b"},
      {"'quoted", "'quoted"},
      {"", ""},
  };
  test::TempDir dir;
  std::vector<ClientRecord> clients;
  for (std::size_t i = 0; i < std::size(cells); ++i) {
    ClientRecord r;
    // c0 to c8 sort in index order only while the index has one digit. A tenth cell, c9's
    // successor c10, would sort before c2 and shift the rows.
    r.CLIENT_LN = "c" + std::to_string(i);  // the key: rows come in this order
    r.QNOTE1 = cells[i].stored;
    clients.push_back(r);
  }
  test::writeClientsFile(dir.path(), clients);
  // A memo that starts with a line break (stored tab bytes show as code
  // page 437's circle, so of the two only CR can lead a cell).
  TrackRecord a, b;
  a.DOC_NUMBER = 1;
  b.DOC_NUMBER = 2;
  a.PROBLEM = "-minus";
  test::writeTrackFile(dir.path(), {{a, "\r\nafter a blank line"}, {b, "@home"}});

  const test::RunResult guarded = exportTo(dir.path(), "clients", "guarded.csv");
  const test::RunResult raw =
      test::runCommand(DESKPRNT_PATH, {"--export", "clients", "--raw-text", "--output", "raw.csv"}, dir.path());
  ASSERT_EQ(guarded.exitCode, 0) << guarded.err;
  ASSERT_EQ(raw.exitCode, 0) << raw.err;
  const Rows guardedRows = parsed(test::readFile(dir / "guarded.csv"));
  const Rows rawRows = parsed(test::readFile(dir / "raw.csv"));
  ASSERT_EQ(guardedRows.size(), std::size(cells) + 1);
  ASSERT_EQ(rawRows.size(), std::size(cells) + 1);
  for (std::size_t i = 0; i < std::size(cells); ++i) {
    EXPECT_EQ(guardedRows[i + 1][0], "c" + std::to_string(i));
    EXPECT_EQ(guardedRows[i + 1][7], cells[i].guarded) << cells[i].stored;
    EXPECT_EQ(rawRows[i + 1][7], cells[i].stored) << cells[i].stored;
  }

  // Columns 10 and 16 are PROBLEM and the memo. A memo that leads with CR gets the guard, and so
  // does one that leads with @.
  const test::RunResult track = exportTo(dir.path(), "track", "track.csv");
  ASSERT_EQ(track.exitCode, 0) << track.err;
  const Rows rows = parsed(test::readFile(dir / "track.csv"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1][10], "'-minus");
  EXPECT_EQ(rows[1][16], "'\r\nafter a blank line");
  EXPECT_EQ(rows[2][16], "'@home");

  // The option is named where users look for it.
  const test::RunResult help = test::runCommand(DESKPRNT_PATH, {"--help"}, dir.path());
  EXPECT_NE(help.out.find("--raw-text"), std::string::npos) << help.out;
}

// Numbers are plain decimals whatever their size: a spreadsheet or script
// never meets an exponent, and the value reads back exactly.
TEST(Export, NumbersArePlainDecimals) {
  // Each text must also read back through stod to the same value. -0.0 passes as "0" because 0 and
  // -0 compare equal. Values such as 1e15 and 1.5e-7 are ones printf's %g would write with an
  // exponent.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {900000, "900000"},  {1e15, "1000000000000000"}, {123456789012, "123456789012"},
      {0.1, "0.1"},        {1.5e-7, "0.00000015"},      {-3, "-3"},
      {-0.0, "0"},         {2.25, "2.25"},              {99999999, "99999999"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(csv::numberField(c.value), c.text) << c.text;
    EXPECT_EQ(std::stod(csv::numberField(c.value)), c.value) << c.text;
  }

  test::TempDir dir;
  TrackRecord big;
  // The same holds through the whole program: a six-digit document number and a seven-digit time
  // both come out plain.
  big.DOC_NUMBER = 900000;
  big.TOTAL_TIME = 1234567;
  test::writeTrackFile(dir.path(), {{big, ""}});
  const test::RunResult r = exportTo(dir.path(), "track", "track.csv");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Rows rows = parsed(test::readFile(dir / "track.csv"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][1], "900000");
  EXPECT_EQ(rows[1][8], "1234567");
}

// One way an export can fail. setUp changes the folder after the assignments are written, args go
// to deskprnt, and untouched names a file whose bytes must not change.
struct FailureCase {
  const char* name;
  std::function<void(const fs::path&)> setUp;
  std::vector<std::string> args;
  const char* message;  // part of what stderr must say
  const char* untouched;  // a file whose bytes must not change ("" none)
};

// Lets googletest print a failing case by its name rather than as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Names each instantiated test after its case, so case names must stay letters, digits and
// underscores.
std::string describe(const testing::TestParamInfo<FailureCase>& info) { return info.param.name; }

class ExportFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ExportFailure, SaysWhyAndLeavesNoExport) {
  const FailureCase& c = GetParam();
  test::TempDir dir;
  writeAssignments(dir.path());
  c.setUp(dir.path());
  // Read before the run, so a truncated or partly rewritten file shows up as a change.
  const std::string before = *c.untouched ? test::readFile(dir / c.untouched) : "";

  const test::RunResult r = test::runCommand(DESKPRNT_PATH, c.args, dir.path());
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(fs::exists(dir / "out.csv"));
  if (*c.untouched) {
    EXPECT_EQ(test::readFile(dir / c.untouched), before) << c.untouched;
  }
}

// Used by the cases that fail on their arguments alone. In those cases the clients file is never
// written, or the output names the data file itself or a missing folder. The last is /dev/full,
// which opens but fails every write for want of space.
const auto nothing = [](const fs::path&) {};

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportFailure,
    testing::Values(
        FailureCase{"MissingDataFile", nothing, {"--export", "clients", "--output", "out.csv"}, "CLIENTS.DAT", ""},
        FailureCase{"DamagedDataFile",
                    [](const fs::path& d) {
                      // The track file becomes plain text, and an earlier export sits at the
                      // output name. A failed export must leave that earlier file as it was.
                      fs::remove(d / "TRACK.DAT");
                      test::writeFile(d / "TRACK.DAT", "this is not a database, only some text\n");
                      test::writeFile(d / "old.csv", "an earlier export\r\n");
                    },
                    {"--export", "track", "--output", "old.csv"}, "TRACK.DAT", "old.csv"},
        FailureCase{"OutputIsADataFile", nothing, {"--export", "track", "--output", "TRACK.DAT"}, "TRACK.DAT",
                    "TRACK.DAT"},
        FailureCase{"OutputLinksToAJournal",
                    [](const fs::path& d) { fs::create_symlink(d / "TRACK.DAT-wal", d / "link.csv"); },
                    {"--export", "track", "--output", "link.csv"}, "link.csv", ""},
        FailureCase{"OutputFolderMissing", nothing, {"--export", "track", "--output", "no/such/out.csv"},
                    "no/such/out.csv", ""},
        FailureCase{"DiskFull", nothing, {"--export", "track", "--output", "/dev/full"}, "DISK FULL", ""}),
    describe);

}  // namespace
}  // namespace dw
