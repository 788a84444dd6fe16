#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/keys.h"

// Which parts of an assignment differ between two versions of it (record
// image and explanation), named as the assignment form calls them. The
// engine's history entry, the history window and the history CSV all use
// this one comparison, so they always agree on what a change touched.
namespace dw {

// One part of the assignment: a TRACK field, or the explanation (the memo).
struct TrackPart {
  int field;               // TraField number; kExplanation for the memo
  std::string_view name;   // as the form calls it: "Priority", "Solution"
  std::string_view label;  // one field of a multi-line part: "Solution line 2"
};
inline constexpr int kExplanation = -1;

// Every part, in the order the form shows them, the explanation last.
const std::vector<TrackPart>& trackParts();
const TrackPart& trackPart(int field);  // by TraField number or kExplanation

// Bytes of TRACK images (352) and memos (5535). An empty span stands for a
// blank record or memo (the before of an add, the after of a delete).
using TrackBytes = std::span<const std::uint8_t>;

// The parts whose bytes differ, in the form's order; empty: nothing changed.
std::vector<TrackPart> changedParts(TrackBytes before, TrackBytes beforeMemo, TrackBytes after, TrackBytes afterMemo);

// The names of the changed parts for the history's CHANGED field: each name
// once, apart by ", ", cut to `width` with "..." at the end when longer.
inline constexpr std::size_t kChangedWidth = 80;
std::string changedNames(const std::vector<TrackPart>& parts, std::size_t width = kChangedWidth);

}  // namespace dw
