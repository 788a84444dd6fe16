#pragma once
#include <functional>
#include <string>
#include <vector>

#include "common/picture.h"
#include "common/runtime/layout.h"
#include "common/runtime/var.h"
#include "platform/keys.h"
#include "records/data_file.h"

// The browse list every list of the tracking program runs: one page of rows
// from a key of a data file, the bar, the scrolling keys, the locator, the
// keys that add, change, delete and copy records through the record's form,
// and the look-up mode in which a form uses the list to pick a record.
//
// A list is this mechanism plus its parameters (tracker/lists/):
//
//   void SHO_DOC() {
//     ListParams p = assignmentsByDoc();  // file, key, filter, columns, locator, window
//     p.form = UPD_TRACK;
//     runList(p);
//   }
//
// The list works on the record buffer of its file and on ACTION: called with
// ACTION 4 it opens on the record in the buffer and Enter picks a row (the
// record is then in the buffer and ACTION is 0); any other way out leaves
// ACTION as it was on entry.
namespace dw {

// A field of the record copied into the row and shown with its picture at a
// window column. The fields of the list's key must be among the columns: the
// rows are found again in the file by them.
struct RowColumn {
  int col;          // window column
  Picture picture;  // n digits, a date (mm/dd/yy, a missing date as "  /  /  ") or n characters
  Var field;        // the record-buffer member
};

enum class LocatorConversion {
  Date,  // read as a date (see tracker/list/locator_text.h)
  Text,  // trailing blanks removed and put into the field (a number field takes the leading digits)
};

struct ListLocator {
  Var field;     // the key field the typed text goes into
  int maxChars;  // characters that can be typed
  LocatorConversion conversion;
};

// A key of the list's own beyond the common ones, with what it does on the
// highlighted row (the record is in the buffer). It returns true to close the
// list; otherwise the list shows its page again, the bar on that record.
struct ListKey {
  int code;
  std::function<bool()> run;
};

struct ListParams {
  DataFile* file = nullptr;
  Key key{};
  int rowsPerPage = 15;
  int backUp = 3;  // records stepped back before a page is filled around a record
  RowFilter filter;
  std::vector<RowColumn> columns;
  ListLocator locator{};
  // The window: fields 1 and 2 anchors, field 3 the rows (rowsPerPage lines,
  // the bar's width); display slot 1 is the locator text. The help topic is
  // the layout's.
  const Layout* layout = nullptr;
  // The update form called to add (ACTION 1), change (2) and delete (3); it
  // sets ACTION 0 when it wrote the record and leaves it in the buffer.
  // A list without a form only shows its file (a history): Ins, Del and the
  // copy and repeated-add keys beep there.
  std::function<void()> form;
  int copyKey = key::CtrlC;
  int repeatKey = key::CtrlM;
  int keyCachePercent = 25;
  // The key's order from its last record to its first: the top row is the
  // highest key value (the newest assignment first).
  bool descending = false;
  std::vector<ListKey> keys;
};

void runList(const ListParams& params);

}  // namespace dw
