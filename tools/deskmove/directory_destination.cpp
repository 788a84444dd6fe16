#include "tools/deskmove/directory_destination.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/engine/engine_choice.h"
#include "platform/engine/engine_files.h"
#include "platform/engine/record_file.h"
#include "platform/engine/record_store.h"
#include "platform/engine/sqlite/site_move.h"
#include "platform/error.h"
#include "platform/io_fault.h"
#include "platform/textfile.h"
#include "tools/deskmove/record_digest.h"

namespace dw::move {
namespace {

using engine::FileLayout;
using engine::RecordFile;
using engine::sqlite::kBackupSuffix;
using engine::sqlite::kMoveMarker;
using engine::sqlite::kMovingSuffix;
using engine::sqlite::MovedFile;

// Rows between two looks at the fault seam while a file is written.
constexpr std::int64_t kRowsPerLook = 1000;

std::string engineProblem(const std::string& what) {
  return what + ": " + errorText() + " (error " + std::to_string(errorCode()) + ")";
}
std::string hostProblem(const std::string& what, int err) {
  if (err == ENOSPC || err == EDQUOT) {
    setError(14, "DISK FULL");
  } else {
    setError(codeForErrno(err));
  }
  return engineProblem(what);
}

bool exists(const std::string& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}
std::int64_t sizeOf(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

// The seam's answer for an operation, as the host's failure.
bool faulted(const std::string& path, IoOp op, int& err) {
  err = ioFault(path, op);
  return err != 0;
}

void removeDataFile(const std::string& path) {
  for (const std::string& f : engine::engineFilesOf(path)) ::unlink(f.c_str());
}

void syncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

class DirectoryDestination final : public Destination {
 public:
  explicit DirectoryDestination(std::string directory) : dir_(std::move(directory)) {}
  ~DirectoryDestination() override { abandon(); }

  std::string name(const FileLayout& l) const override { return pathOf(l); }
  std::vector<std::string> notes() const override { return notes_; }

  bool check(const std::vector<const FileLayout*>& files, bool replace, std::string& problem) override {
    struct stat st {};
    const bool found = ::stat(dir_.c_str(), &st) == 0;
    if (!found || !S_ISDIR(st.st_mode)) {
      problem = hostProblem(dir_, found ? ENOTDIR : errno);
      return false;
    }
    if (!stationsAway(problem)) return false;
    // A move into this folder that was cut off is undone first, and what an
    // ended one left behind is cleared away.
    const bool wasCut = exists(dir_ + "/" + kMoveMarker);
    if (engine::sqlite::undoInterruptedMove(dir_) != 0) {
      problem = engineProblem("undoing the interrupted move into " + dir_);
      return false;
    }
    if (wasCut) notes_.push_back("an interrupted move into " + dir_ + " was undone: it holds the site it had before");
    std::vector<std::string> occupied;
    for (const FileLayout* l : files) {
      // A companion lives in its owner's file and moves with it.
      if (!l->ownerLabel.empty()) continue;
      const std::string path = pathOf(*l);
      ::unlink((path + kMovingSuffix).c_str());
      ::unlink((path + kBackupSuffix).c_str());
      MovedFile f{l->fileName, exists(path)};
      if (f.replaced) {
        RecordFile old(engine::makeFileStore(*l, path));
        if (!old.open()) {
          if (errorCode() != err::KeysMustBeRebuilt) {
            problem = engineProblem(path);
            return false;
          }
          occupied.push_back(path + " holds records (its keys must be rebuilt)");
        } else {
          const std::int64_t n = old.count();
          if (n < 0) {
            problem = engineProblem("counting " + path);
            return false;
          }
          if (n > 0) occupied.push_back(path + " holds " + std::to_string(n) + " records");
        }
        old.close();
        // Closing the last connection folds the journal into the file; one
        // that is left has changes the file alone does not hold.
        if (sizeOf(path + "-wal") > 0) {
          setError(32);
          problem = engineProblem(path + " (its journal " + path + "-wal is still in use)");
          return false;
        }
      }
      files_.push_back(f);
    }
    if (!occupied.empty() && !replace) {
      problem = "not copied, the destination is not empty (--replace empties it first): ";
      for (std::size_t i = 0; i < occupied.size(); ++i) problem += (i ? "; " : "") + occupied[i];
      return false;
    }
    return stationsAway(problem);
  }

  bool write(const FileLayout& l, RowSource& rows, std::string& problem) override {
    const std::string temp = pathOf(l) + kMovingSuffix;
    int err = 0;
    if (faulted(temp, IoOp::Create, err)) {
      problem = hostProblem("creating " + temp, err);
      return false;
    }
    // A companion (the history) goes into its owner's copy, written just
    // before it; the site's history is carried as it is.
    const bool companion = !l.ownerLabel.empty();
    if (!companion) {
      removeDataFile(temp);
      made_.push_back(temp);
    }
    RecordFile f(engine::makeFileStore(l, temp));
    if (companion) f.allowWrites();
    auto fail = [&](const std::string& what) {
      problem = engineProblem(what);
      f.close();  // ends the unfinished transaction
      return false;
    };
    if ((!companion && !f.create()) || !f.open()) return fail("creating " + temp);
    if (!f.beginBatch()) return fail("writing " + temp);
    Row row;
    std::int64_t added = 0;
    while (rows.next(row)) {
      if (!f.add(row.image, row.memo)) return fail("writing " + temp);
      if (++added % kRowsPerLook == 0 && faulted(temp, IoOp::Write, err)) {
        problem = hostProblem("writing " + temp, err);
        f.close();
        return false;
      }
    }
    if (!rows.problem().empty()) {
      problem = rows.problem();
      f.close();
      return false;
    }
    if (!f.commitBatch()) return fail("committing " + temp);
    // The check: the same number of records as the source, the same bytes.
    const std::int64_t copied = f.count();
    if (copied < 0) return fail("counting " + temp);
    if (copied != rows.count()) {
      setError(err::InvalidData, "THE COPY HAS " + std::to_string(copied) + " RECORDS, NOT " + std::to_string(rows.count()));
      return fail(temp);
    }
    std::uint64_t sum = 0;
    Row back{std::vector<std::uint8_t>(l.recordSize), std::vector<std::uint8_t>(l.memoSize)};
    f.setReadAhead(true);
    f.setStart(0);
    while (f.next(back.image, back.memo)) sum += recordDigest(back.image, back.memo);
    if (errorCode() != err::RecordNotAvailable) return fail("checking " + temp);
    if (sum != rows.digest()) {
      setError(err::InvalidData, "THE COPY DIFFERS FROM THE SOURCE");
      return fail(temp);
    }
    f.close();
    if (exists(temp + "-wal")) {
      setError(14, "DISK I/O ERROR");
      return fail("closing " + temp);
    }
    syncFile(temp);
    return true;
  }

  bool commit(std::string& problem) override {
    // No station may start on the old site from here on, nor be on it.
    if (!lockFolder(problem)) return false;
    if (!writeMarker(problem)) {
      abandon();
      return false;
    }
    int err = 0;
    for (const MovedFile& f : files_) {
      const std::string path = dir_ + "/" + f.name;
      if (faulted(path, IoOp::Write, err) || (f.replaced && ::link(path.c_str(), (path + kBackupSuffix).c_str()) != 0)) {
        problem = hostProblem("replacing " + path, err ? err : errno);
        return undoPlacing(problem);
      }
      // The old file's empty journal and index go with it.
      ::unlink((path + "-wal").c_str());
      ::unlink((path + "-shm").c_str());
      if (::rename((path + kMovingSuffix).c_str(), path.c_str()) != 0) {
        problem = hostProblem("replacing " + path, errno);
        return undoPlacing(problem);
      }
    }
    engine::sqlite::syncFolder(dir_);
    const std::string marker = dir_ + "/" + kMoveMarker;
    if (faulted(marker, IoOp::Write, err) || ::unlink(marker.c_str()) != 0) {
      problem = hostProblem("finishing the move into " + dir_, err ? err : errno);
      return undoPlacing(problem);
    }
    // The new site has taken over.
    engine::sqlite::syncFolder(dir_);
    // A backup that cannot go now is cleared by the next move.
    for (const MovedFile& f : files_) {
      const std::string backup = dir_ + "/" + f.name + kBackupSuffix;
      if (!faulted(backup, IoOp::Write, err)) ::unlink(backup.c_str());
    }
    made_.clear();
    unlock();
    return true;
  }

  void abandon() override {
    for (const std::string& temp : made_) removeDataFile(temp);
    made_.clear();
    unlock();
  }

 private:
  std::string pathOf(const FileLayout& l) const { return dir_ + "/" + l.fileName; }

  // True when no station has a file of the folder open (a station holds
  // the folder's lock shared while it does).
  bool stationsAway(std::string& problem) {
    if (!lockFolder(problem)) return false;
    unlock();
    return true;
  }

  bool lockFolder(std::string& problem) {
    folderLock_ = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderLock_ < 0) {
      problem = hostProblem(dir_, errno);
      return false;
    }
    // A file system without such locks has no stations announced on it.
    if (::flock(folderLock_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      unlock();
      problem = "not copied, stations are using the data files in " + dir_ + " (end deskmain and deskprnt there first)";
      return false;
    }
    return true;
  }

  // The marker is written under a name of its own, locked, and linked into
  // place whole: whoever finds it finds it complete and, while this process
  // lives, locked.
  bool writeMarker(std::string& problem) {
    const std::string marker = dir_ + "/" + kMoveMarker;
    std::string temp = marker + ".XXXXXX";
    int err = 0;
    if (faulted(marker, IoOp::Create, err)) {
      problem = hostProblem("creating " + marker, err);
      return false;
    }
    markerFd_ = ::mkstemp(temp.data());
    if (markerFd_ < 0) {
      problem = hostProblem("creating " + marker, errno);
      return false;
    }
    const std::string text = engine::sqlite::markerText(files_);
    const bool ok = ::flock(markerFd_, LOCK_EX) == 0 &&
                    ::write(markerFd_, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                    ::fsync(markerFd_) == 0 && ::link(temp.c_str(), marker.c_str()) == 0;
    err = errno;
    ::unlink(temp.c_str());
    if (!ok) {
      ::close(markerFd_);
      markerFd_ = -1;
      problem = hostProblem("creating " + marker, err);
      return false;
    }
    engine::sqlite::syncFolder(dir_);
    return true;
  }

  // A failure while the new files were being put in place: the old site
  // comes back whole, as after a move cut off there.
  bool undoPlacing(std::string& problem) {
    const int code = errorCode();
    const std::string text = errorText();
    if (markerFd_ >= 0) ::close(markerFd_);
    markerFd_ = -1;
    if (engine::sqlite::undoInterruptedMove(dir_) != 0)
      problem += "; undoing it failed too, the next deskmove or deskmain in " + dir_ + " undoes it";
    setError(code, text);
    abandon();
    return false;
  }

  void unlock() {
    if (markerFd_ >= 0) ::close(markerFd_);
    markerFd_ = -1;
    if (folderLock_ >= 0) ::close(folderLock_);
    folderLock_ = -1;
  }

  std::string dir_;
  std::vector<MovedFile> files_;
  std::vector<std::string> made_;  // temporary files to remove if the move is given up
  std::vector<std::string> notes_;
  int folderLock_ = -1;
  int markerFd_ = -1;
};

}  // namespace

std::unique_ptr<Destination> makeDirectoryDestination(std::string directory) {
  return std::make_unique<DirectoryDestination>(std::move(directory));
}

}  // namespace dw::move
