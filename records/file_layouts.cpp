/*
 * Builds each file's engine layout once, on the first call, from its record type. makeLayout fills
 * in the label, file name, table and sizes, and walks visitFields to collect the columns. addKey
 * turns key field names into column numbers. TRACK also gets a filtered index, its list of
 * searched fields and a link to historyLayout(). The history layout is read-only and is stored in
 * TRACK.DAT.
 */
#include "records/file_layouts.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include "records/client_record.h"
#include "records/history_entry.h"
#include "records/history_record.h"
#include "records/keys.h"
#include "records/track_record.h"
#include "records/trcode_record.h"

namespace dw {
namespace {

int fieldNumber(const engine::FileLayout& l, std::string_view name) {
  // Field names are converted with FieldCollector::column before comparing, because the layout's
  // fields hold column names.
  const std::string column = image::FieldCollector::column(name);
  for (std::size_t i = 0; i < l.fields.size(); ++i) {
    if (l.fields[i].name == column) return static_cast<int>(i);
  }
  return -1;  // caught by the layout tests: every key names existing fields
}

template <class Rec>
engine::FileLayout makeLayout(std::string label, std::string table, int memoSize) {
  engine::FileLayout l;
  l.label = label;
  // The file name is the label plus ".DAT", so "TRACK" gives "TRACK.DAT". The default-built Rec
  // below serves only as the object visitFields walks.
  l.fileName = label + ".DAT";
  l.table = std::move(table);
  l.recordSize = static_cast<int>(Rec::kSize);
  l.memoSize = memoSize;
  const Rec probe;
  Rec::visitFields(probe, image::FieldCollector{&l.fields});
  return l;
}

void addKey(engine::FileLayout& l, std::string_view name, std::initializer_list<std::string_view> fields) {
  engine::KeyDesc k;
  // Index names are the table, an underscore and the key name, for example "track_super_key".
  // Field order is kept, so super_key orders by DATE, then DOC_NUMBER.
  k.name = l.table + "_" + std::string(name);
  for (std::string_view f : fields) k.fields.push_back(fieldNumber(l, f));
  l.keys.push_back(std::move(k));
}

}  // namespace

const engine::FileLayout& trackLayout() {
  static const engine::FileLayout layout = [] {
    auto l = makeLayout<TrackRecord>("TRACK", "track", static_cast<int>(kTrackMemoSize));
    addKey(l, "super_key", {"DATE", "DOC_NUMBER"});
    addKey(l, "doc_key", {"DOC_NUMBER", "DATE"});
    addKey(l, "fixed_key", {"FIXED"});
    // The filtered index on FIXED is tied to TRA_SUPER_KEY's index number rather than having a key
    // of its own.
    l.filteredIndexes.push_back({"track_fixed_super_key", {fieldNumber(l, "FIXED")}, TRA_SUPER_KEY.index});
    for (const char* f : {"CLIENT_LN", "REASSIGN", "PROBLEM", "PROBLEM2", "COMMENT1", "COMMENT2", "COMMENT3", "COMMENT4"})
      l.searchFields.push_back(fieldNumber(l, f));
    // A function-local static, so the pointer stored in the layout stays valid. Calling
    // historyLayout() here builds that layout first if it has not been built yet.
    static const engine::HistoryDesc history{&historyLayout(), &makeHistoryEntry};
    l.history = &history;
    return l;
  }();
  return layout;
}

const engine::FileLayout& clientsLayout() {
  static const engine::FileLayout layout = [] {
    auto l = makeLayout<ClientRecord>("CLIENTS", "clients", 0);
    addKey(l, "names2", {"CLIENT_LN"});
    addKey(l, "locate_key", {"LOCATION", "CLIENT_LN"});
    return l;
  }();
  return layout;
}

const engine::FileLayout& trcodeLayout() {
  static const engine::FileLayout layout = [] {
    auto l = makeLayout<TrcodeRecord>("TRCODE", "trcode", 0);
    addKey(l, "trcode_key", {"TRCODE"});
    addKey(l, "trdes_key", {"TRDESCRIBE"});
    return l;
  }();
  return layout;
}

const engine::FileLayout& historyLayout() {
  static const engine::FileLayout layout = [] {
    auto l = makeLayout<HistoryRecord>("HISTORY", "history", static_cast<int>(kHistoryMemoSize));
    // Set after makeLayout, replacing "HISTORY.DAT", so the history shares TRACK.DAT with its
    // owner TRACK.
    l.fileName = "TRACK.DAT";
    l.ownerLabel = "TRACK";
    l.readOnly = true;
    l.memoHalves = true;
    addKey(l, "doc_key", {"DOC_NUMBER"});
    addKey(l, "stamp_key", {"STAMP"});
    return l;
  }();
  return layout;
}

}  // namespace dw
