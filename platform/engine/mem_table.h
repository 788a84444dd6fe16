#pragma once
#include <cstddef>
#include <exception>
#include <new>
#include <utility>
#include <vector>

#include "platform/error.h"

// A small in-memory table: the page table of a list, the two copies of a
// form, the page buffers of the viewer. Entries are numbered from 1. Every
// operation sets the last error like a file operation does (0 on success,
// 30 ENTRY NOT FOUND for a number outside the table, 8 INSUFFICIENT MEMORY),
// so callers can hand it to CHKERR the same way.
//
// The current entry is the one read, added or written last; put(entry) with
// no number writes back to it.
namespace dw {

template <class Entry>
class MemTable {
 public:
  // Adds `e` as entry `at` (the entries from there on move up one);
  // at = count() + 1, or 0, appends.
  bool add(const Entry& e, std::size_t at = 0) {
    if (at == 0) at = entries_.size() + 1;
    if (at > entries_.size() + 1) return notFound();
    return guard([&] {
      entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at - 1), e);
      current_ = at;
    });
  }

  // Copies entry `at` into `out`.
  bool get(std::size_t at, Entry& out) {
    if (at == 0 || at > entries_.size()) return notFound();
    return guard([&] {
      out = entries_[at - 1];
      current_ = at;
    });
  }

  // Entry `at` without copying it (nullptr, with 30, when there is none).
  const Entry* at(std::size_t at) {
    if (at == 0 || at > entries_.size()) {
      notFound();
      return nullptr;
    }
    clearError();
    return &entries_[at - 1];
  }

  // Writes `e` back as entry `at`, or as the current entry.
  bool put(std::size_t at, const Entry& e) {
    if (at == 0 || at > entries_.size()) return notFound();
    return guard([&] {
      entries_[at - 1] = e;
      current_ = at;
    });
  }
  bool put(const Entry& e) { return put(current_, e); }

  // Deletes entry `at`; the entries after it move down one.
  bool remove(std::size_t at) {
    if (at == 0 || at > entries_.size()) return notFound();
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at - 1));
    current_ = 0;
    clearError();
    return true;
  }

  std::size_t count() const { return entries_.size(); }
  std::size_t current() const { return current_; }

  // Empties the table.
  void clear() {
    entries_.clear();
    current_ = 0;
    clearError();
  }

 private:
  bool notFound() {
    setError(30);
    return false;
  }
  template <class F>
  bool guard(F&& f) {
    try {
      f();
    } catch (const std::bad_alloc&) {
      setError(8);
      return false;
    } catch (const std::exception&) {
      setError(8);
      return false;
    }
    clearError();
    return true;
  }

  std::vector<Entry> entries_;
  std::size_t current_ = 0;
};

}  // namespace dw
