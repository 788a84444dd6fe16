#pragma once
// A fresh screen on a headless backend for the runtime tests, with helpers to
// read the screen model at exact cells.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/screen.h"
#include "platform/headless_backend.h"

namespace dw::test {

// The headless backend, also keeping the grid shown at each wait for a key.
class KeyWaitBackend : public HeadlessBackend {
 public:
  int readKey(int timeoutMs) override {
    if (timeoutMs < 0) atKeyWait.push_back(shown());
    return HeadlessBackend::readKey(timeoutMs);
  }
  std::vector<Grid> atKeyWait;
};

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Characters of the screen model from row, col on.
  static std::string textAt(int row, int col, int length);
  static std::uint8_t attrAt(int row, int col);
  // True when every cell of the run has this attribute.
  static bool attrRun(int row, int col, int length, std::uint8_t attr);

  KeyWaitBackend backend;
};

// Makes a fresh directory the current one for the life of the object.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

void writeFile(const std::filesystem::path& p, const std::string& bytes);

}  // namespace dw::test
