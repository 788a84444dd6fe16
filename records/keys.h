#pragma once

// The three data files and their keys. A key names its file, so using a key
// of one file on another is caught (56 KEY AND FILE MISMATCH).
namespace dw {

enum class FileId { Track, Clients, Trcode };

struct Key {
  FileId file;
  int index;  // the key's number within its file, in the order below
};

// TRACK: (DATE, DOC_NUMBER): the list by date and the reports by date.
inline constexpr Key TRA_SUPER_KEY{FileId::Track, 0};
// TRACK: (DOC_NUMBER, DATE): the list by DOC number.
inline constexpr Key TRA_DOC_KEY{FileId::Track, 1};
// TRACK: (FIXED): kept up to date, read by no procedure.
inline constexpr Key TRA_FIXED_KEY{FileId::Track, 2};
// CLIENTS: (CLIENT_LN): the client list and look-ups.
inline constexpr Key CLI_NAMES2{FileId::Clients, 0};
// CLIENTS: (LOCATION, CLIENT_LN): the client report.
inline constexpr Key CLI_LOCATE_KEY{FileId::Clients, 1};
// TRCODE: (TRCODE): the trouble-code list, look-ups and report.
inline constexpr Key TRC_TRCODE_KEY{FileId::Trcode, 0};
// TRCODE: (TRDESCRIBE): look-up of a code by its description.
inline constexpr Key TRC_TRDES_KEY{FileId::Trcode, 1};

// Field numbers, in the order of the record layouts, for row filters.
enum class TraField {
  LAN, DOC_NUMBER, DATE, TR_CODE, CLIENT_LN, PRIORITY, REASSIGN, DATE_FIX,
  TOTAL_TIME, FIXED, PROBLEM, PROBLEM2, COMMENT1, COMMENT2, COMMENT3, COMMENT4,
};
enum class CliField {
  CLIENT_LN, FIRST_NAME, SUPERVISOR, MAIL_STATION, LOCATION, ADDMINISTR, PHONE,
  QNOTE1, QNOTE2, QNOTE3, QNOTE4,
};
enum class TrcField { TRCODE, TRDESCRIBE };

}  // namespace dw
