#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/engine_choice.h"
#include "platform/engine/record_file.h"
#include "platform/engine/record_store.h"
#include "platform/error.h"
#include "records/file_layouts.h"
#include "tests/deskmove/run_program.h"
#include "tests/engine/engine_choice.h"

// Sites of random records in a directory or a database, and what a move
// left in either.
namespace dw::test {

using engine::FileLayout;
using engine::RecordFile;

// One stored record: its image and memo, as the engine hands them out.
struct Stored {
  std::vector<std::uint8_t> image, memo;
  bool operator==(const Stored&) const = default;
};

inline const std::vector<const FileLayout*>& allLayouts() {
  static const std::vector<const FileLayout*> all{&trcodeLayout(), &trackLayout(), &clientsLayout()};
  return all;
}

inline std::unique_ptr<RecordFile> onDisk(const FileLayout& l, const TempDir& dir) {
  return std::make_unique<RecordFile>(engine::makeFileStore(l, (dir / l.fileName).string()));
}
inline std::unique_ptr<RecordFile> inDatabase(const FileLayout& l, const std::string& conninfo) {
  return std::make_unique<RecordFile>(engine::makeDatabaseStore(l, conninfo));
}

// Every record of a file in the order of its positions.
inline std::vector<Stored> contents(RecordFile& f) {
  std::vector<Stored> out;
  if (!f.open()) {
    ADD_FAILURE() << f.layout().label << ": " << errorText();
    return out;
  }
  std::vector<std::pair<engine::RecPos, Stored>> byPos;
  Stored s{std::vector<std::uint8_t>(f.layout().recordSize), std::vector<std::uint8_t>(f.layout().memoSize)};
  f.setStart(0);
  while (f.next(s.image, s.memo)) byPos.emplace_back(f.position(), s);
  EXPECT_EQ(errorCode(), 33) << errorText();
  f.close();
  std::sort(byPos.begin(), byPos.end(), [](auto& a, auto& b) { return a.first < b.first; });
  for (auto& [pos, rec] : byPos) out.push_back(rec);
  return out;
}

// Random records over every byte value a string field can hold, every memo
// byte, and finite numbers of any size; some records are copies of the one
// before them with another memo (equal keys, whose order must survive), and
// some are deleted again (gaps in the positions).
inline std::vector<Stored> fill(RecordFile& f, int n, unsigned seed) {
  const FileLayout& l = f.layout();
  std::mt19937 rng(seed);
  EXPECT_TRUE(f.create() && f.open() && f.beginBatch()) << errorText();
  Stored s{std::vector<std::uint8_t>(l.recordSize), std::vector<std::uint8_t>(l.memoSize)};
  std::vector<Stored> kept;
  for (int i = 0; i < n; ++i) {
    if (i % 4 != 1 || l.memoSize == 0) {
      for (const engine::FieldDesc& fd : l.fields) {
        if (fd.kind == engine::FieldKind::Real) {
          double v = std::ldexp(static_cast<double>(rng()) - 2147483648.0, static_cast<int>(rng() % 80) - 40);
          std::memcpy(&s.image[fd.offset], &v, sizeof v);
        } else {
          for (int b = 0; b < fd.width; ++b) s.image[fd.offset + b] = static_cast<std::uint8_t>(rng());
        }
      }
    }
    for (auto& b : s.memo) b = static_cast<std::uint8_t>(rng());
    EXPECT_TRUE(f.add(s.image, s.memo)) << errorText();
    if (i % 7 == 3) {
      EXPECT_TRUE(f.remove()) << errorText();
    } else {
      kept.push_back(s);
    }
  }
  EXPECT_TRUE(f.commitBatch()) << errorText();
  f.close();
  return kept;
}

struct Site {
  std::vector<std::vector<Stored>> files;  // in the order of allLayouts()
};

inline Site fillDirectory(const TempDir& dir, int n, unsigned seed) {
  Site site;
  for (const FileLayout* l : allLayouts()) site.files.push_back(fill(*onDisk(*l, dir), n, seed++));
  return site;
}

class DeskmoveTest : public ::testing::Test {
 protected:
  void SetUp() override { ready_ = engineUsable(db); }
  bool ready_ = false;
  EngineChoice db{Engine::Database};  // a schema of its own on the test cluster
  std::string conninfo() const { return db.conninfo(); }

  Ran move(const std::vector<std::string>& args) { return runProgram(DESKMOVE_PATH, args); }

  void expectDirectoryHolds(const TempDir& dir, const Site& site) {
    for (std::size_t i = 0; i < allLayouts().size(); ++i)
      EXPECT_EQ(contents(*onDisk(*allLayouts()[i], dir)), site.files[i]) << allLayouts()[i]->label;
  }
  void expectDatabaseHolds(const Site& site) {
    for (std::size_t i = 0; i < allLayouts().size(); ++i)
      EXPECT_EQ(contents(*inDatabase(*allLayouts()[i], conninfo())), site.files[i]) << allLayouts()[i]->label;
  }
};

}  // namespace dw::test
