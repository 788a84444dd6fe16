#include "tracker/list/browse_list.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/chkerr.h"
#include "common/dos_routines.h"
#include "common/globals.h"
#include "common/runtime/field_window.h"
#include "common/screen.h"
#include "platform/engine/mem_table.h"
#include "platform/error.h"
#include "records/open_files.h"
#include "tracker/list/locator_text.h"

namespace dw {
namespace {

constexpr int kFirstAnchor = 1;
constexpr int kSecondAnchor = 2;
constexpr int kRowsField = 3;
constexpr std::int16_t kLookUp = 4;
// The rows show no memo: steps read records alone. The record is read again
// with its memo before a form gets it.
constexpr DataFile::Reads kRowsOnly = DataFile::Reads::RecordOnly;

// A typed character the locator takes (and a key it treats as typing).
bool isLocatorChar(int code) { return code >= 32 && code <= 254; }

// While a page fills, its records come from one search for the page's rows
// (one round trip to a database server instead of one per row). The batch
// ends with the fill: every later key reads the file as it is then.
class PageRead {
 public:
  PageRead(DataFile& file, int rows) : file_(file), wasOn_(file.readAhead()) {
    if (!wasOn_) file_.setReadAhead(true, rows);
  }
  ~PageRead() {
    if (!wasOn_) file_.setReadAhead(false);
  }
  PageRead(const PageRead&) = delete;
  PageRead& operator=(const PageRead&) = delete;

 private:
  DataFile& file_;
  bool wasOn_;
};

// A key whose reading failed on the link to the database server (the user
// gave the wait up, or the connection was lost and is made anew by the next
// key): the key is abandoned and the list shows the page it showed before.
struct KeyAbandoned {};

void abandonOnServerTrouble() {
  if (connectionLost() || serverGivenUp()) throw KeyAbandoned{};
}

// One row of the page: where its record is and the values of its columns.
struct RowValue {
  double number = 0;
  std::string text;
};
struct PageRow {
  RecPos pos = 0;
  std::vector<RowValue> values;
};

// A value as a list shows it: numbers right-aligned, a missing date as its
// two slashes, texts cut or padded.
std::string shownText(const RowColumn& c, const RowValue& v) {
  switch (c.picture.kind) {
    case PictureKind::Text: return formatText(v.text, c.picture.width);
    case PictureKind::Date: return formatDate(v.number);
    default: return formatValue(c.picture, v.number);
  }
}

class BrowseList {
 public:
  explicit BrowseList(const ListParams& params);
  ~BrowseList();
  BrowseList(const BrowseList&) = delete;
  BrowseList& operator=(const BrowseList&) = delete;

  void run();

 private:
  enum class After { Stay, Close };

  DataFile& file() { return *p_.file; }

  // The file's sequence in the list's order: "down" is the key's order, or
  // its reverse for a descending list.
  bool stepDown() { return p_.descending ? file().previous(p_.filter, kRowsOnly) : file().next(p_.filter, kRowsOnly); }
  bool stepUp() { return p_.descending ? file().next(p_.filter, kRowsOnly) : file().previous(p_.filter, kRowsOnly); }
  void pointAtTop() { p_.descending ? file().setEnd(p_.key) : file().setStart(p_.key); }
  void pointAtBottom() { p_.descending ? file().setStart(p_.key) : file().setEnd(p_.key); }
  void pointAbove(RecPos pos) { p_.descending ? file().setAfter(p_.key, pos) : file().setBefore(p_.key, pos); }
  void pointBelow(RecPos pos) { p_.descending ? file().setBefore(p_.key, pos) : file().setAfter(p_.key, pos); }
  void pointAboveValue() { p_.descending ? file().setAfter(p_.key) : file().setBefore(p_.key); }
  void skipUp(int n) { file().skip(p_.descending ? n : -n); }
  bool ownKey(int code);
  int rows() const { return p_.rowsPerPage; }
  std::size_t count() const { return table_.count(); }

  // Rows and the buffer.
  PageRow rowFromBuffer() const;
  void rowToBuffer(const PageRow& row);
  PageRow tableRow(std::size_t n);
  void showRow(int r, const PageRow& row);
  void blankRows(int from);
  void repaintBar() { w_.setBarRow(w_.barRow()); }
  std::uint8_t rowsAttr() const {
    return static_cast<std::uint8_t>(rowsSpec_.attr < 0 ? p_.layout->attr : rowsSpec_.attr);
  }

  // Page operations.
  void endOrCheck();
  void fillForwardOne();
  void fillBackwardOne();
  void fillPageForward();
  void showPage();
  void firstPage();
  void lastPage();
  void positionOnRecord();
  void rebuildFromFirstRow();
  bool rereadHighlighted();

  // The keys.
  bool typedKeyWaiting();
  bool locate(int& code);
  bool search();
  void putLocatorIntoBuffer();
  void emptyList();
  After rowKey(int code);
  bool addRecord();
  void copyRecord();
  void down();
  void up();
  void callForm(std::int16_t action);

  const ListParams& p_;
  const FieldSpec& rowsSpec_;
  const SlotSpec& locatorSlot_;
  FieldWindow w_;
  MemTable<PageRow> table_;
  std::int16_t openingAction_ = 0;
  RecPos showPos_ = 0;      // the record the next page display puts the bar on
  bool found_ = false;      // the last one-record fill read a record
  bool typeahead_ = false;  // the locator is working through typed keys
  bool records_ = true;     // cleared when an empty list stays empty
  int locLen_ = 0;
  std::string locText_;
};

BrowseList::BrowseList(const ListParams& params)
    : p_(params),
      rowsSpec_(params.layout->fields[kRowsField - 1]),
      locatorSlot_(params.layout->slots[0]),
      w_(*params.layout) {}

// Closing, by every way out: the page table is emptied and the key cache let go.
BrowseList::~BrowseList() {
  table_.clear();
  file().setKeyCache(p_.key, 0);
}

// ---- Rows and the buffer ----

PageRow BrowseList::rowFromBuffer() const {
  PageRow row;
  row.pos = p_.file->position();
  row.values.reserve(p_.columns.size());
  for (const RowColumn& c : p_.columns) {
    RowValue v;
    if (c.picture.kind == PictureKind::Text) v.text = c.field.text();
    else v.number = c.field.number();
    row.values.push_back(std::move(v));
  }
  return row;
}

// The row's values back into a blank buffer: enough to find the row's record
// again by its key value and position.
void BrowseList::rowToBuffer(const PageRow& row) {
  file().clearBuffer();
  for (std::size_t i = 0; i < p_.columns.size() && i < row.values.size(); ++i) {
    Var field = p_.columns[i].field;
    if (p_.columns[i].picture.kind == PictureKind::Text) field.setText(row.values[i].text);
    else field.setNumber(row.values[i].number);
  }
}

PageRow BrowseList::tableRow(std::size_t n) {
  PageRow row;
  table_.get(n, row);
  CHKERR();
  return row;
}

void BrowseList::showRow(int r, const PageRow& row) {
  std::string line(static_cast<std::size_t>(rowsSpec_.width), ' ');
  for (std::size_t i = 0; i < p_.columns.size() && i < row.values.size(); ++i) {
    const int offset = p_.columns[i].col - rowsSpec_.col;
    if (offset < 0 || offset >= rowsSpec_.width) continue;
    const std::string t = shownText(p_.columns[i], row.values[i]);
    const std::size_t n = std::min(t.size(), static_cast<std::size_t>(rowsSpec_.width - offset));
    line.replace(static_cast<std::size_t>(offset), n, t, 0, n);
  }
  w_.show(rowsSpec_.row + r - 1, rowsSpec_.col, line, rowsAttr());
}

void BrowseList::blankRows(int from) {
  if (from > rows()) return;
  w_.blank(rowsSpec_.row + from - 1, rowsSpec_.col, rows() - from + 1, rowsSpec_.width, rowsAttr());
}

// ---- Page operations ----

// Reaching either end of the key is how a fill ends; anything else is an error.
void BrowseList::endOrCheck() {
  if (errorCode() == err::RecordNotAvailable) return;
  abandonOnServerTrouble();
  CHKERR();
}

void BrowseList::fillForwardOne() {
  found_ = false;
  if (!stepDown()) {
    endOrCheck();
    return;
  }
  table_.add(rowFromBuffer());
  CHKERR();
  if (count() > static_cast<std::size_t>(rows())) {
    table_.remove(1);
    CHKERR();
  }
  found_ = true;
}

void BrowseList::fillBackwardOne() {
  found_ = false;
  if (!stepUp()) {
    endOrCheck();
    return;
  }
  table_.add(rowFromBuffer(), 1);
  CHKERR();
  if (count() > static_cast<std::size_t>(rows())) {
    table_.remove(static_cast<std::size_t>(rows()) + 1);
    CHKERR();
  }
  found_ = true;
}

void BrowseList::fillPageForward() {
  const std::size_t before = count();
  const PageRead page(file(), rows());
  for (int i = 0; i < rows(); ++i) {
    if (typedKeyWaiting()) return;
    fillForwardOne();
    if (found_) continue;
    if (before == 0) {
      // Nothing after the point: the page ends with the key's last records.
      lastPage();
      return;
    }
    w_.setBarRow(static_cast<int>(std::min(count(), static_cast<std::size_t>(rows()))));
    break;
  }
  showPage();
}

void BrowseList::showPage() {
  const std::size_t n = count();
  w_.setFilledRows(static_cast<int>(n));
  int bar = w_.barRow();
  for (std::size_t r = 1; r <= n; ++r) {
    if (typedKeyWaiting()) return;
    const PageRow row = tableRow(r);
    showRow(static_cast<int>(r), row);
    if (showPos_ != 0 && row.pos == showPos_) bar = static_cast<int>(r);
  }
  blankRows(static_cast<int>(n) + 1);
  w_.setBarRow(bar);
  showPos_ = 0;
  file().clearBuffer();
  typeahead_ = false;
}

void BrowseList::firstPage() {
  blankRows(1);
  table_.clear();
  file().clearBuffer(ClearTo::Low);
  pointAtTop();
  const PageRead page(file(), rows());
  for (int i = 0; i < rows(); ++i) {
    fillForwardOne();
    if (!found_) break;
  }
  w_.setBarRow(1);
  showPage();
}

void BrowseList::lastPage() {
  const int bar = w_.barRow();
  blankRows(1);
  table_.clear();
  file().clearBuffer(ClearTo::High);
  pointAtBottom();
  const PageRead page(file(), rows());
  for (int i = 0; i < rows(); ++i) {
    fillBackwardOne();
    if (!found_) break;
  }
  w_.setBarRow(bar);
  showPage();
}

// The page around the record in the buffer (after a form wrote it, and for a
// look-up): up to the back-up count of records above it, the bar on it. The
// back-up steps count every record of the key, listed or not, so a record
// that no longer passes the filter leaves the page where it was.
void BrowseList::positionOnRecord() {
  if (showPos_ != 0) {
    pointAbove(showPos_);
    skipUp(p_.backUp);
  } else {
    pointAboveValue();
    if (stepDown()) {
      showPos_ = file().position();
      skipUp(p_.backUp + 1);
    } else {
      endOrCheck();
    }
  }
  abandonOnServerTrouble();
  table_.clear();
  fillPageForward();
}

void BrowseList::rebuildFromFirstRow() {
  if (count() == 0) {
    firstPage();
    return;
  }
  const PageRow first = tableRow(1);
  rowToBuffer(first);
  pointAbove(first.pos);
  table_.clear();
  fillPageForward();
}

// The highlighted record into the buffer. Another station may have deleted
// it: the list then shows its first page and the key is not carried out.
bool BrowseList::rereadHighlighted() {
  const int bar = w_.barRow();
  if (bar < 1 || static_cast<std::size_t>(bar) > count()) return false;
  const PageRow row = tableRow(static_cast<std::size_t>(bar));
  if (file().getByPosition(row.pos)) return true;
  if (errorCode() == err::RecordNotFound) {
    firstPage();
    return false;
  }
  abandonOnServerTrouble();
  CHKERR();
  return false;
}

// ---- The locator ----

// With the locator at work, a typed character or Backspace already waiting
// makes the current search pointless.
bool BrowseList::typedKeyWaiting() {
  if (!typeahead_) return false;
  const int next = screen().peekKey();
  return next == key::Backspace || isLocatorChar(next);
}

// The key field gets the converted text; the rest of the buffer is blank, so
// the other parts of the key are at their start (the first record of a date,
// of a DOC number).
void BrowseList::putLocatorIntoBuffer() {
  file().clearBuffer();
  const std::string typed = locText_.substr(0, static_cast<std::size_t>(locLen_));
  Var field = p_.locator.field;
  switch (p_.locator.conversion) {
    case LocatorConversion::Date: field.setNumber(locatorDate(typed)); break;
    case LocatorConversion::Text: {
      std::string_view t = typed;
      while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
      if (field.kind() == Var::Kind::Number) field.setNumber(locatorNumber(t));
      else field.setText(t);
      break;
    }
  }
}

// Every key the rows hand back passes here first. Returns true when the key
// goes on to the row keys; typed characters and Backspace end here.
bool BrowseList::locate(int& code) {
  bool readNext = false;
  for (;;) {
    if (readNext) code = screen().readKey();
    readNext = true;
    typeahead_ = true;

    if (isLocatorChar(code)) {
      if (locLen_ < p_.locator.maxChars) {
        locText_.resize(static_cast<std::size_t>(locLen_));
        locText_ += static_cast<char>(code);
        ++locLen_;
      }
    } else if (code == key::Backspace) {
      if (locLen_ > 0) {
        --locLen_;
        locText_.resize(static_cast<std::size_t>(locLen_));
      }
    } else {
      locLen_ = 0;
      locText_.clear();
    }

    w_.showSlot(1, locText_);
    w_.cursorAt(locatorSlot_.row, locatorSlot_.col + locLen_);
    putLocatorIntoBuffer();

    if (typedKeyWaiting()) continue;  // only the last text of a burst is searched
    if ((locLen_ > 0 || code == key::Backspace) && !search()) continue;

    typeahead_ = false;
    return !isLocatorChar(code) && code != key::Backspace;
  }
}

// The first record at or after the locator's value (the last record when
// there is none), shown at once on row 1, then the page around it. False
// when a typed key interrupted it.
bool BrowseList::search() {
  if (typedKeyWaiting()) return false;
  pointAboveValue();
  const bool forward = stepDown();
  if (!forward) {
    endOrCheck();
    pointAtBottom();
    if (!stepUp()) {
      endOrCheck();
      firstPage();  // another station emptied the list meanwhile
      return true;
    }
  }
  showPos_ = file().position();
  w_.setBarRow(1);
  showRow(1, rowFromBuffer());
  repaintBar();
  // From just before the record, back over the back-up count. With the
  // page's reading already on, a database server answers the skip and the
  // page's records in one search.
  const PageRead page(file(), rows());
  skipUp(p_.backUp + (forward ? 1 : 0));
  abandonOnServerTrouble();
  if (typedKeyWaiting()) return false;
  table_.clear();
  fillPageForward();
  return !typedKeyWaiting();
}

// ---- Calling the form ----

void BrowseList::callForm(std::int16_t action) {
  ACTION = action;
  if (p_.form) p_.form();
}

// Ins: a blank record and no current one. True when the form added it; it
// is then the record the page is shown around.
bool BrowseList::addRecord() {
  file().clearBuffer();
  file().resetPosition();
  callForm(1);
  if (ACTION != 0) return false;
  showPos_ = file().position();
  return true;
}

// The copy key: the form starts a new record from the highlighted one's
// values; its memo is copied with it.
void BrowseList::copyRecord() {
  if (!rereadHighlighted()) return;
  const DataFile::BufferCopy copy = file().copyBuffer();
  ACTION = 1;
  file().resetPosition();
  file().restoreBuffer(copy);
  callForm(1);
  if (ACTION != 0) return;
  showPos_ = file().position();
  positionOnRecord();
}

// When the rows are entered on an empty page: the form adds a first record;
// a list still empty afterwards closes.
void BrowseList::emptyList() {
  addRecord();
  firstPage();
  if (count() == 0) {
    records_ = false;
    w_.select(kFirstAnchor);
  }
}

// ---- Scrolling by one row ----

// The record after the last row scrolls in at the bottom: one read, one line.
void BrowseList::down() {
  if (count() == 0) return;
  const bool full = count() >= static_cast<std::size_t>(rows());
  const PageRow last = tableRow(count());
  rowToBuffer(last);
  pointBelow(last.pos);
  fillForwardOne();
  if (found_) {
    if (full) {
      w_.scroll(rowsSpec_.row, rowsSpec_.col, rows(), rowsSpec_.width, 1, rowsAttr());
      showRow(rows(), tableRow(count()));
    } else {
      // A record another station added after the short page: the bar goes to it.
      showRow(static_cast<int>(count()), tableRow(count()));
      w_.setBarRow(static_cast<int>(count()));
    }
    w_.setFilledRows(static_cast<int>(count()));
  }
  file().clearBuffer();
}

void BrowseList::up() {
  if (count() == 0) return;
  const PageRow first = tableRow(1);
  rowToBuffer(first);
  pointAbove(first.pos);
  fillBackwardOne();
  if (found_) {
    w_.scroll(rowsSpec_.row, rowsSpec_.col, rows(), rowsSpec_.width, -1, rowsAttr());
    showRow(1, tableRow(1));
    w_.setFilledRows(static_cast<int>(count()));
  }
  file().clearBuffer();
}

// ---- The row keys ----

// A key of the list's own, on the highlighted record; the page is shown
// again around it when the list stays. True when it closes the list.
bool BrowseList::ownKey(int code) {
  for (const ListKey& k : p_.keys) {
    if (k.code != code) continue;
    if (!rereadHighlighted()) return false;
    const RecPos shown = file().position();
    if (k.run()) return true;
    showPos_ = shown;
    rebuildFromFirstRow();
    return false;
  }
  return false;
}

BrowseList::After BrowseList::rowKey(int code) {
  for (const ListKey& k : p_.keys)
    if (k.code == code) return ownKey(code) ? After::Close : After::Stay;
  if (!p_.form && (code == key::Ins || code == key::Del || code == p_.copyKey || code == p_.repeatKey)) {
    screen().beep();
    return After::Stay;
  }
  if (code == p_.copyKey) {
    copyRecord();
    return After::Stay;
  }
  if (code == p_.repeatKey) {
    while (addRecord()) positionOnRecord();
    return After::Stay;
  }
  switch (code) {
    case key::Ins:
      if (addRecord()) positionOnRecord();
      break;
    case key::Enter:
    case key::CtrlEnter:
      if (!rereadHighlighted()) break;
      if (openingAction_ == kLookUp && code == key::Enter) {
        ACTION = 0;  // picked: the record is in the buffer
        return After::Close;
      }
      callForm(2);
      if (ACTION == 0) {
        showPos_ = file().position();
        positionOnRecord();
      }
      break;
    case key::Del:
      if (!rereadHighlighted()) break;
      callForm(3);
      if (ACTION == 0) rebuildFromFirstRow();
      break;
    case key::Down: down(); break;
    case key::Up: up(); break;
    case key::PgDn:
      if (count() == 0) break;
      {
        const PageRow last = tableRow(count());
        rowToBuffer(last);
        pointBelow(last.pos);
      }
      fillPageForward();
      break;
    case key::PgUp: {
      if (count() == 0) break;
      const PageRow first = tableRow(1);
      rowToBuffer(first);
      pointAbove(first.pos);
      const PageRead page(file(), rows());
      for (int i = 0; i < rows(); ++i) {
        fillBackwardOne();
        if (found_) continue;
        w_.setBarRow(1);
        break;
      }
      showPage();
      break;
    }
    case key::CtrlPgUp: firstPage(); break;
    case key::CtrlPgDn:
      lastPage();
      w_.setBarRow(static_cast<int>(std::max<std::size_t>(1, count())));
      break;
    default: break;
  }
  return After::Stay;
}

// ---- The main loop ----

void BrowseList::run() {
  openingAction_ = ACTION;
  w_.cursorOff();
  w_.setBarRow(1);
  CLRKCD();  // the key that opened the list is not for its anchors
  file().setKeyCache(p_.key, p_.keyCachePercent);
  CHKERR();
  try {
    if (openingAction_ == kLookUp) {
      showPos_ = file().position();
      positionOnRecord();
    } else {
      firstPage();
    }
  } catch (const KeyAbandoned&) {
    return;  // the list could not be read: it does not open
  }
  w_.select(kFirstAnchor);

  for (;;) {
    ACTION = openingAction_;
    {
      std::string_view text = MESSAGE_TEXT.view();
      while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
      MESSAGE_TEXT = centred(text, static_cast<int>(MessageText::kSize));
    }
    w_.arm({key::CtrlEsc, key::CtrlEnter, key::Tab, key::ShiftTab});
    for (int k : {p_.copyKey, p_.repeatKey})
      if (!isLocatorChar(k)) w_.arm(k);
    for (const ListKey& k : p_.keys) w_.arm(k.code);

    const int field = w_.accept();
    int code = screen().keycode();
    if (code == key::CtrlEsc) return;

    // The anchors complete without reading a key: a key code seen there is
    // the one that moved the cursor, so only Esc (which lands on field 1
    // itself) means anything.
    if (field == kFirstAnchor) {
      if (code == key::Esc || !records_) return;
      CLRKCD();
      w_.select(kSecondAnchor);
      continue;
    }
    if (field == kSecondAnchor) {
      w_.select(kRowsField);
      locLen_ = 0;
      w_.cursorAt(locatorSlot_.row, locatorSlot_.col);
      continue;
    }

    // The rows handed control back.
    if (code == key::ShiftTab) {
      w_.select(kSecondAnchor);
      CLRKCD();
      continue;
    }
    const MemTable<PageRow> page = table_;
    const int bar = w_.barRow();
    try {
      if (count() == 0) {
        emptyList();
        continue;
      }
      if (!locate(code)) continue;
      if (rowKey(code) == After::Close) return;
    } catch (const KeyAbandoned&) {
      table_ = page;
      w_.setBarRow(bar);
      showPos_ = 0;
      typeahead_ = false;
      locLen_ = 0;
      locText_.clear();
      w_.showSlot(1, locText_);
      showPage();
    }
  }
}

}  // namespace

void runList(const ListParams& params) {
  BrowseList list(params);
  list.run();
}

}  // namespace dw
