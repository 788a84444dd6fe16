#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

// A report band: a fixed block of characters, line controls included, with
// slots that are filled before the band is written. A band is declared as the
// sequence of its characters:
//
//   Band b;
//   b.text("Client:").blanks(1).slot(15).at(41).text("DOC").lf().cr();
//
// Columns count from 1 after the latest carriage return. Slots are numbered
// from 0 in the order they were declared.
namespace dw {

class Band {
 public:
  Band& text(std::string_view s);
  Band& blanks(int n);
  // Blanks up to column `col` of the current line (nothing when already there).
  Band& at(int col);
  Band& slot(int width);
  Band& cr() { return control('\r'); }
  Band& lf() { return control('\n'); }
  Band& ff() { return control('\f'); }

  // Number of line feeds: the lines the band takes on the page.
  int lines() const { return lines_; }
  const std::string& bytes() const { return bytes_; }
  int slotCount() const { return static_cast<int>(slots_.size()); }
  int slotWidth(int i) const { return slots_.at(static_cast<std::size_t>(i)).width; }

  // A string copied left-aligned, cut or blank-padded to the slot.
  void fill(int i, std::string_view text);
  // Values through their display formats, right-aligned.
  void fillDigits(int i, double value);
  void fillDate(int i, double dayNumber);
  void fillTime(int i, const DateTime& t);
  // What a digits slot holds, read back as a number: 0 for a blank slot,
  // nothing when it holds asterisks.
  bool digitsValue(int i, double& value) const;

 private:
  struct Slot {
    std::size_t offset;
    int width;
  };
  Band& control(char c);
  void put(int i, std::string_view formatted, bool rightAligned);

  std::string bytes_;
  std::vector<Slot> slots_;
  int lines_ = 0;
  int column_ = 1;
};

}  // namespace dw
