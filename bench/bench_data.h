#pragma once
// Test data for the benchmarks: N assignments with random dates over ten
// years, a given share of them open (FIXED = "NO"), and clients and trouble
// codes in proportion, written through the engine in batches. The ten years
// end on a fixed day in 2022 (the lists do not care which) or today (the
// reports select the last 14 days: about 14 in 3,650 assignments, 0.4 %, as
// at a real desk). Data sets are kept under $DESK_BENCH_DIR (default
// /tmp/deskwatch-bench), one folder per size, open share and last day, and
// reused by later runs.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/date.h"
#include "platform/engine/engine_choice.h"
#include "platform/engine/record_file.h"
#include "platform/engine/record_store.h"
#include "platform/error.h"
#include "records/client_record.h"
#include "records/file_layouts.h"
#include "records/track_record.h"
#include "records/trcode_record.h"
#include "bench/bench_text.h"

namespace dw::bench {

constexpr double kToday = 81000;  // a day in 2022; dates go back ten years from it
constexpr int kDays = 3650;

// Where the ten years of assignment dates end.
enum class Dating { Fixed, UpToToday };
inline double lastDay(Dating d) { return d == Dating::Fixed ? kToday : static_cast<double>(todayDayNumber()); }
constexpr int kBatch = 10000;

inline long envLong(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

// N for the big data set: $DESK_BENCH_N, default one million.
inline long benchN() { return envLong("DESK_BENCH_N", 1000000); }

inline std::string benchRoot() {
  const char* v = std::getenv("DESK_BENCH_DIR");
  return v && *v ? v : "/tmp/deskwatch-bench";
}

inline std::span<const std::uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Fills the three files in `dir` (created if missing). Returns false on a
// failure, with the engine's error text printed.
// With `deskText`, the assignments get text as a desk writes it (bench_text.h)
// instead of the same few lines.
inline bool generate(const std::string& dir, long n, int openPercent, unsigned seed = 1, double lastDate = kToday,
                     bool deskText = false) {
  DeskText text(n);
  std::mt19937_64 rng(seed);
  auto pick = [&](long lo, long hi) { return lo + static_cast<long>(rng() % static_cast<unsigned long>(hi - lo + 1)); };
  const long clients = std::max(10L, n / 100);
  const long codes = std::min(999L, std::max(10L, n / 1000));
  auto fail = [](const char* what) {
    std::fprintf(stderr, "generating %s failed: %d %s\n", what, errorCode(), errorText().c_str());
    return false;
  };
  const std::string noMemo(kTrackMemoSize, ' ');

  {
    engine::RecordFile f(engine::makeFileStore(trcodeLayout(), dir + "/TRCODE.DAT"));
    if (!f.create() || !f.open() || !f.beginBatch()) return fail("TRCODE");
    for (long i = 1; i <= codes; ++i) {
      TrcodeRecord r;
      char code[24];
      std::snprintf(code, sizeof code, "%03ld", i);
      r.TRCODE = code;
      r.TRDESCRIBE = "Trouble of kind " + std::to_string(i);
      auto img = r.image();
      if (!f.add(img, {})) return fail("TRCODE");
    }
    if (!f.commitBatch()) return fail("TRCODE");
  }
  std::vector<std::string> names;
  {
    engine::RecordFile f(engine::makeFileStore(clientsLayout(), dir + "/CLIENTS.DAT"));
    if (!f.create() || !f.open() || !f.beginBatch()) return fail("CLIENTS");
    static const char* const kNames[] = {"SMITH", "JONES", "BROWN", "MILLER", "DAVIS", "GARCIA", "WILSON", "MOORE"};
    for (long i = 0; i < clients; ++i) {
      ClientRecord r;
      r.CLIENT_LN = std::string(kNames[i % 8]) + std::to_string(i / 8);
      r.FIRST_NAME = "Pat";
      r.LOCATION = "Building " + std::to_string(pick(1, 40));
      r.MAIL_STATION = std::to_string(pick(100, 999));
      r.ADDMINISTR = i % 20 ? "NO" : "YES";
      names.push_back(std::string(r.CLIENT_LN.trimmedView()));
      auto img = r.image();
      if (!f.add(img, {}) || ((i + 1) % kBatch == 0 && (!f.commitBatch() || !f.beginBatch()))) return fail("CLIENTS");
    }
    if (!f.commitBatch()) return fail("CLIENTS");
  }
  {
    engine::RecordFile f(engine::makeFileStore(trackLayout(), dir + "/TRACK.DAT"));
    if (!f.create() || !f.open() || !f.beginBatch()) return fail("TRACK");
    for (long i = 0; i < n; ++i) {
      TrackRecord r;
      r.DATE = lastDate - static_cast<double>(pick(0, kDays));
      r.DOC_NUMBER = static_cast<double>(pick(1, 9999));
      r.LAN = static_cast<double>(pick(1, 20));
      r.PRIORITY = static_cast<double>(pick(1, 9));
      r.TR_CODE = static_cast<double>(pick(1, codes));
      r.CLIENT_LN = names[static_cast<std::size_t>(pick(0, clients - 1))];
      const bool open = pick(0, 99) < openPercent;
      r.FIXED = open ? "NO" : "YES";
      r.PROBLEM = "Workstation cannot reach the file server";
      r.PROBLEM2 = "after the morning logon";
      if (!open) {
        r.DATE_FIX = r.DATE + static_cast<double>(pick(0, 5));
        r.TOTAL_TIME = static_cast<double>(pick(5, 240));
        r.COMMENT1 = "Replaced the network cable";
        r.REASSIGN = "LEE";
      }
      std::string memo = noMemo;
      if (deskText) {
        const std::string written = text.fill(r, i);
        memo.replace(0, written.size(), written);
      } else if (i % 10 == 0) {
        memo.replace(0, 120, std::string(120, 'x').replace(0, 30, "Called back twice; see notes. "));
      }
      auto img = r.image();
      if (!f.add(img, bytes(memo)) || ((i + 1) % kBatch == 0 && (!f.commitBatch() || !f.beginBatch())))
        return fail("TRACK");
    }
    if (!f.commitBatch()) return fail("TRACK");
  }
  return true;
}

// A data set's folder, made once: `make` fills the folder cleared of data
// files, and only a make that succeeded marks it complete, so a run cut off
// makes it afresh the next time. A failed make ends the benchmark.
inline std::string dataSet(const std::string& dir, const char* what, const std::function<bool()>& make) {
  const std::string done = dir + "/complete";
  struct stat st {};
  if (::stat(done.c_str(), &st) == 0) return dir;
  ::mkdir(benchRoot().c_str(), 0777);
  ::mkdir(dir.c_str(), 0777);
  for (const char* f : {"/TRACK.DAT", "/CLIENTS.DAT", "/TRCODE.DAT"}) std::remove((dir + f).c_str());
  std::fprintf(stderr, "generating %s in %s ...\n", what, dir.c_str());
  const auto t0 = std::chrono::steady_clock::now();
  if (!make()) std::exit(1);
  std::fprintf(stderr, "generated in %.1f s\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  if (FILE* f = std::fopen(done.c_str(), "w")) std::fclose(f);
  return dir;
}

// The folder of a data set, generated on first use. The data sets are
// files: DESK_DATABASE is cleared, so what a benchmark opens from here is
// the data set itself (bench_engines sets it again for its database side).
inline std::string ensureData(long n, int openPercent, Dating dating = Dating::Fixed) {
  ::unsetenv(engine::kDatabaseVariable);
  const double last = lastDay(dating);
  std::string dir = benchRoot() + "/n" + std::to_string(n) + "-open" + std::to_string(openPercent);
  if (dating == Dating::UpToToday) dir += "-to" + std::to_string(static_cast<long>(last));
  const std::string what = std::to_string(n) + " assignments (" + std::to_string(openPercent) + "% open)";
  return dataSet(dir, what.c_str(), [&] { return generate(dir, n, openPercent, 1, last); });
}

}  // namespace dw::bench
