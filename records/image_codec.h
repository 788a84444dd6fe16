#pragma once
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/image_bytes.h"
#include "platform/engine/layout.h"
#include "records/str.h"

// The byte image of a record: REALs as 8-byte little-endian IEEE 754 doubles,
// STRINGs as their bytes, each at its documented offset. Every record type
// lists its fields once, in a visitFields() function that calls a visitor with
// (name, offset, member); the visitors below turn that one list into encoding,
// decoding, clearing and the engine's field table, so the four cannot drift
// apart.
namespace dw {

// How a record buffer is cleared: blanks and zeros, or every field at its
// lowest or highest value (used before positioning at the start or end of a
// key from the buffer).
enum class ClearTo { Blank, Low, High };

namespace image {

using engine::getReal;
using engine::putReal;

struct Writer {
  std::uint8_t* out;
  void operator()(std::string_view, std::size_t off, const double& v) const { putReal(out + off, v); }
  template <std::size_t N>
  void operator()(std::string_view, std::size_t off, const Str<N>& s) const {
    std::memcpy(out + off, s.bytes.data(), N);
  }
};

struct Reader {
  const std::uint8_t* in;
  void operator()(std::string_view, std::size_t off, double& v) const { v = getReal(in + off); }
  template <std::size_t N>
  void operator()(std::string_view, std::size_t off, Str<N>& s) const {
    std::memcpy(s.bytes.data(), in + off, N);
  }
};

struct Clearer {
  ClearTo to;
  void operator()(std::string_view, std::size_t, double& v) const {
    v = to == ClearTo::Blank ? 0.0
        : to == ClearTo::Low ? std::numeric_limits<double>::lowest()
                             : std::numeric_limits<double>::max();
  }
  template <std::size_t N>
  void operator()(std::string_view, std::size_t, Str<N>& s) const {
    s.fill(to == ClearTo::Blank ? ' ' : to == ClearTo::Low ? '\x00' : '\xFF');
  }
};

// Builds the engine's field table: column names are the field names in
// lower case (DOC_NUMBER -> doc_number), so the files read naturally in the
// sqlite3 tool.
struct FieldCollector {
  std::vector<engine::FieldDesc>* fields;
  static std::string column(std::string_view name) {
    std::string c(name);
    for (char& ch : c) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    return c;
  }
  void operator()(std::string_view name, std::size_t off, const double&) const {
    fields->push_back({column(name), engine::FieldKind::Real, static_cast<int>(off), 8});
  }
  template <std::size_t N>
  void operator()(std::string_view name, std::size_t off, const Str<N>&) const {
    fields->push_back({column(name), engine::FieldKind::String, static_cast<int>(off), static_cast<int>(N)});
  }
};

}  // namespace image
}  // namespace dw
