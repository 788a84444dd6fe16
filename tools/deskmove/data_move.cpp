#include "tools/deskmove/data_move.h"

#include <algorithm>
#include <cstring>

#include "platform/error.h"

namespace dw::move {
namespace {

using engine::RecordFile;
using engine::RecPos;

// A 64-bit digest of one record and its memo (FNV-1a, then mixed): the sum
// over a file's records compares the contents of two files whatever the
// order in which they are read.
std::uint64_t recordDigest(const std::vector<std::uint8_t>& image, const std::vector<std::uint8_t>& memo) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::uint8_t b : image) h = (h ^ b) * 0x100000001b3ull;
  h = (h ^ 0xff) * 0x100000001b3ull;
  for (std::uint8_t b : memo) h = (h ^ b) * 0x100000001b3ull;
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebull;
  return h ^ (h >> 31);
}

std::string engineProblem(const std::string& what) {
  return what + ": " + errorText() + " (error " + std::to_string(errorCode()) + ")";
}

std::string sideName(const RecordFile& f) {
  return f.onDisk() ? f.path() : f.layout().label + " in the database";
}

// Opens a file that must exist.
bool openSource(RecordFile& f, std::string& problem) {
  if (f.open()) return true;
  if (errorCode() == err::KeysMustBeRebuilt)
    problem = engineProblem(sideName(f)) + "; start deskmain on it once to rebuild its keys";
  else
    problem = engineProblem(sideName(f));
  return false;
}

// Opens a destination, creating it when missing and rebuilding its keys when
// they must be.
bool openDestination(RecordFile& f, std::string& problem) {
  if (f.open()) return true;
  if (errorCode() == err::FileNotFound) {
    if (!f.create()) return problem = engineProblem("creating " + sideName(f)), false;
  } else if (errorCode() == err::KeysMustBeRebuilt) {
    if (!f.rebuildKeys()) return problem = engineProblem("rebuilding the keys of " + sideName(f)), false;
  } else {
    return problem = engineProblem(sideName(f)), false;
  }
  if (!f.open()) return problem = engineProblem(sideName(f)), false;
  return true;
}

// Walks a file in the order of its first key; `each` gets the image and memo
// of every record. False on a failure of the engine.
template <class Each>
bool walk(RecordFile& f, bool withMemo, Each each) {
  const engine::FileLayout& l = f.layout();
  std::vector<std::uint8_t> image(l.recordSize), memo(withMemo ? l.memoSize : 0);
  f.setReadAhead(true);
  bool ok = f.setStart(0);
  while (ok && f.next(image, memo)) each(image, memo);
  if (ok && errorCode() != err::RecordNotAvailable) ok = false;
  const int code = errorCode();
  const std::string text = errorText();
  f.setReadAhead(false);
  if (ok) clearError();
  else setError(code, text);
  return ok;
}

bool copyOne(FilePair& p, MoveReport& report) {
  RecordFile& src = *p.source;
  RecordFile& dst = *p.destination;
  const engine::FileLayout& l = src.layout();
  auto fail = [&](const std::string& what) {
    report.problem = engineProblem(what);
    dst.close();  // ends the unfinished transaction: nothing of this file is written
    return false;
  };

  std::vector<RecPos> positions;
  if (!walk(src, false, [&](auto&, auto&) { positions.push_back(src.position()); }))
    return fail("reading " + sideName(src));
  std::sort(positions.begin(), positions.end());

  if (!dst.beginBatch()) return fail("writing " + sideName(dst));
  if (!dst.removeAll()) return fail("emptying " + sideName(dst));

  std::vector<std::uint8_t> image(l.recordSize), memo(l.memoSize);
  std::uint64_t sourceSum = 0;
  for (RecPos pos : positions) {
    if (!src.getByPosition(pos, image, memo)) {
      if (errorCode() == err::RecordNotFound)
        setError(err::RecordNotFound, "A RECORD WAS DELETED WHILE COPYING");
      return fail("reading " + sideName(src));
    }
    sourceSum += recordDigest(image, memo);
    if (!dst.add(image, memo)) return fail("writing " + sideName(dst));
  }

  // The check, before the copy is committed: the same number of records as
  // the source had (and has), and the same bytes in them.
  const std::int64_t sourceCount = src.count();
  if (sourceCount < 0) return fail("counting " + sideName(src));
  const std::int64_t copied = dst.count();
  if (copied < 0) return fail("counting " + sideName(dst));
  if (sourceCount != static_cast<std::int64_t>(positions.size())) {
    setError(err::InvalidData, "RECORDS WERE ADDED OR DELETED WHILE COPYING");
    return fail(sideName(src));
  }
  if (copied != sourceCount) {
    setError(err::InvalidData, "THE COPY HAS " + std::to_string(copied) + " RECORDS, NOT " + std::to_string(sourceCount));
    return fail(sideName(dst));
  }
  std::uint64_t copySum = 0;
  if (!walk(dst, true, [&](auto& img, auto& m) { copySum += recordDigest(img, m); }))
    return fail("checking " + sideName(dst));
  if (copySum != sourceSum) {
    setError(err::InvalidData, "THE COPY DIFFERS FROM THE SOURCE");
    return fail(sideName(dst));
  }
  if (!dst.commitBatch()) return fail("committing " + sideName(dst));
  report.lines.push_back(p.label + ": " + std::to_string(copied) + " records copied to " + sideName(dst));
  return true;
}

}  // namespace

MoveReport moveFiles(std::vector<FilePair>& files, bool replace) {
  MoveReport report;
  auto closeAll = [&] {
    for (FilePair& p : files) {
      p.source->close();
      p.destination->close();
    }
  };
  // Everything is looked at before anything is written.
  std::vector<std::string> occupied;
  for (FilePair& p : files) {
    if (!openSource(*p.source, report.problem) || !openDestination(*p.destination, report.problem)) {
      closeAll();
      return report;
    }
    const std::int64_t n = p.destination->count();
    if (n < 0) {
      report.problem = engineProblem("counting " + sideName(*p.destination));
      closeAll();
      return report;
    }
    if (n > 0) occupied.push_back(sideName(*p.destination) + " holds " + std::to_string(n) + " records");
  }
  if (!occupied.empty() && !replace) {
    report.problem = "not copied, the destination is not empty (--replace empties it first): ";
    for (std::size_t i = 0; i < occupied.size(); ++i) report.problem += (i ? "; " : "") + occupied[i];
    closeAll();
    return report;
  }
  for (FilePair& p : files) {
    if (!copyOne(p, report)) {
      closeAll();
      return report;
    }
  }
  closeAll();
  report.ok = true;
  return report;
}

}  // namespace dw::move
