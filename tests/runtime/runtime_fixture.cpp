/*
 * Gives each runtime test a reset screen on its own headless backend, with no help file set, and
 * undoes all of it afterwards, also putting back the host clock. The cell readers look at the
 * screen's grid model, not at what the backend has shown. ScratchDir moves the process into a new
 * temporary directory and moves it back when the object is destroyed.
 */
#include "tests/runtime/runtime_fixture.h"

#include <fstream>
#include <random>

#include "common/help_file.h"
#include "platform/clock.h"

namespace dw::test {

void RuntimeTest::SetUp() {
  screen().reset();
  screen().setBackend(&backend);
  setHelpFile("");
}

void RuntimeTest::TearDown() {
  // The backend is detached before the reset because `backend` is a fixture member, and the screen
  // must not keep a pointer to it past this test.
  screen().setBackend(nullptr);
  screen().reset();
  setHelpFile("");
  setClockSource({});
}

std::string RuntimeTest::textAt(int row, int col, int length) {
  std::string s;
  // Reads `length` cells from `col` to the right, one character per cell. For example, textAt(3,
  // 11, 8) reads columns 11 to 18.
  for (int c = col; c < col + length; ++c) s += static_cast<char>(screen().grid().at(row, c).ch);
  return s;
}

std::uint8_t RuntimeTest::attrAt(int row, int col) { return screen().grid().at(row, col).attr; }

bool RuntimeTest::attrRun(int row, int col, int length, std::uint8_t a) {
  for (int c = col; c < col + length; ++c)
    if (attrAt(row, c) != a) return false;
  return true;
}

ScratchDir::ScratchDir() {
  previous_ = std::filesystem::current_path();
  std::random_device rd;
  // The directory name ends in a number from std::random_device.
  path_ = std::filesystem::temp_directory_path() / ("desk_runtime_" + std::to_string(rd()));
  std::filesystem::create_directories(path_);
  std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
  // The old directory is restored before the removal, so the process is never left inside a
  // removed directory. Any error from remove_all is kept in `ec`, so the destructor does not
  // throw.
  std::filesystem::current_path(previous_);
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void writeFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

}  // namespace dw::test
