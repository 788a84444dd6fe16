#pragma once
#include <string>
#include <string_view>

#include "common/runtime/field_window.h"
#include "platform/engine/mem_table.h"
#include "records/data_file.h"

// How an update form writes its record: the same for every form and file.
//
// The form keeps two copies of the record buffer and memo in a small table:
// entry 1 is the reference copy (the record as it was when editing began, or
// as another station left it), entry 2 the edited copy while the stored
// record is read again. The record is not held while the user edits; at the
// write it is held, read again by its position and compared byte for byte
// with the reference, so a change made meanwhile by another station is shown
// to the user instead of being overwritten.
namespace dw {

class RecordWrite {
 public:
  explicit RecordWrite(DataFile& file);
  ~RecordWrite();
  RecordWrite(const RecordWrite&) = delete;
  RecordWrite& operator=(const RecordWrite&) = delete;

  // The form opens on the record buffer: it becomes the reference copy, and
  // the position of the record in the buffer is taken (none for an add).
  void open(int action);

  enum class Result {
    Done,      // written, deleted, or nothing to do: the form closes with ACTION 0
    Continue,  // another station changed the record, or the write was refused:
               // MESSAGE_TEXT says which, and editing goes on at `firstInput`
  };
  // Writes the record buffer with the form's local action (1 add, 2 change,
  // 3 delete; 4 writes nothing). `localAction` may change: a change of a
  // record that another station deleted becomes an add. A save whose
  // connection to the database server broke is made again (see the .cpp);
  // one whose wait for the server the user gave up continues with the
  // user's changes and the reason in MESSAGE_TEXT. Any other unexpected
  // engine error goes to CHKERR, which ends the program.
  Result write(FieldWindow& window, int firstInput, int& localAction);

  // The form closes: the copies are dropped (and a hold left by a failure
  // is given back).
  void close();

  RecPos position() const { return position_; }

 private:
  enum class Attempt { Done, Continue, Lost, GivenUp };
  Attempt attempt(FieldWindow& window, int firstInput, int& localAction, const DataFile::BufferCopy* again);
  Attempt failed();
  bool holdUntilFree();

  DataFile& file_;
  MemTable<DataFile::BufferCopy> copies_;
  RecPos position_ = 0;
};

}  // namespace dw
