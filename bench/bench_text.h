#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "records/track_record.h"

// Text for assignments as a desk writes it, for measuring the search index:
// problem and solution lines made of words from a vocabulary (a few hundred
// desk words plus several thousand made-up ones, drawn with a skew so that
// some words are everywhere and most are seldom), explanations of varied
// length up to the whole memo, and in each record a reference of a rare kind.
//
// Anchors for searches:
//   kCommonWord  in about a third of the problems;
//   rareWord(k)  a reference found in exactly ten records of n (k < n / 10).
namespace dw::bench {

inline constexpr const char* kCommonWord = "printer";

// Fixed width, letters only, starting with "qz" (which no vocabulary word
// holds), so one reference is never part of another.
inline std::string rareWord(long k) {
  std::string w = "qz";
  for (int i = 0; i < 5; ++i) {
    w += static_cast<char>('a' + k % 26);
    k /= 26;
  }
  return w;
}

class DeskText {
 public:
  explicit DeskText(long n, unsigned seed = 7) : n_(n), rng_(seed) {
    static const char* const kDesk[] = {
        "network", "server", "cable", "switch", "router", "monitor", "keyboard", "mouse", "toner", "paper",
        "tray", "jam", "login", "password", "account", "locked", "email", "mailbox", "outlook", "calendar",
        "backup", "restore", "disk", "full", "slow", "crash", "freeze", "reboot", "update", "driver",
        "install", "license", "scanner", "fax", "phone", "headset", "vpn", "wifi", "laptop", "docking",
        "station", "screen", "flicker", "power", "supply", "battery", "fan", "noise", "virus", "spam",
        "share", "folder", "permission", "denied", "access", "profile", "roaming", "domain", "policy", "proxy",
        "browser", "certificate", "expired", "database", "report", "query", "timeout", "memory", "upgrade", "replaced",
        "checked", "user", "called", "back", "fixed", "cleaned", "reset", "configured", "port", "address"};
    for (const char* w : kDesk) words_.emplace_back(w);
    // Made-up words from syllables: a long tail, as real text has.
    static const char* const kSyl[] = {"ka", "lo", "mi", "ne", "ru", "ta", "vi", "so", "pe", "di",
                                       "gu", "ba", "fo", "he", "ji", "ly", "wo", "xe", "ce", "to"};
    std::uniform_int_distribution<int> syl(0, 19), len(2, 4);
    while (words_.size() < 6000) {
      std::string w;
      for (int i = len(rng_); i > 0; --i) w += kSyl[syl(rng_)];
      words_.push_back(w);
    }
  }

  // Fills the record's text fields and returns its explanation.
  std::string fill(TrackRecord& r, long i) {
    const bool printer = pick(0, 2) == 0;
    r.PROBLEM = line(printer ? std::string("Printer ") : std::string(), 44);
    r.PROBLEM2 = line("ref " + rareWord(reference(i)) + " ", 44);
    r.COMMENT1 = line("", 44);
    if (pick(0, 1)) r.COMMENT2 = line("", 44);
    if (pick(0, 3) == 0) r.COMMENT3 = line("", 44);
    std::size_t memoLength = 0;
    const int kind = pick(0, 99);
    if (kind >= 60 && kind < 90) memoLength = static_cast<std::size_t>(pick(50, 300));
    else if (kind >= 90 && kind < 99) memoLength = static_cast<std::size_t>(pick(300, 1500));
    else if (kind == 99) memoLength = static_cast<std::size_t>(pick(1500, static_cast<long>(kTrackMemoSize)));
    std::string memo;
    while (memo.size() < memoLength) {
      memo += sentence();
      memo += pick(0, 4) == 0 ? "\r\n" : " ";
    }
    memo.resize(std::min(memo.size(), memoLength));
    return memo;
  }

 private:
  long pick(long lo, long hi) { return lo + static_cast<long>(rng_() % static_cast<unsigned long>(hi - lo + 1)); }
  // Ten records for each reference, spread over the file.
  long reference(long i) const {
    const long refs = std::max(1L, n_ / 10);
    return (i * 7919) % refs;
  }
  const std::string& word() {
    // Skewed: the first words of the vocabulary come up far more often.
    const double u = std::uniform_real_distribution<double>(0, 1)(rng_);
    const auto k = static_cast<std::size_t>(static_cast<double>(words_.size()) * u * u * u);
    return words_[std::min(k, words_.size() - 1)];
  }
  std::string sentence() {
    std::string s = word();
    s[0] = static_cast<char>(s[0] - 'a' + 'A');
    for (long k = pick(3, 12); k > 0; --k) s += " " + word();
    return s + ".";
  }
  std::string line(std::string start, std::size_t width) {
    while (start.size() < width) start += word() + " ";
    start.resize(width);
    return start;
  }

  long n_;
  std::mt19937_64 rng_;
  std::vector<std::string> words_;
};

}  // namespace dw::bench
