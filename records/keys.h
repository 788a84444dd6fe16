#pragma once

// The data files and their keys. A key names its file, so using a key
// of one file on another is caught (56 KEY AND FILE MISMATCH).
namespace dw {

// HISTORY is read-only for programs: the engine writes it with TRACK.
enum class FileId { Track, Clients, Trcode, History };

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

// HISTORY: (DOC_NUMBER): the history of one assignment; read descending
// for newest first (the engine orders equal values by commit order).
inline constexpr Key HIS_DOC_KEY{FileId::History, 0};
// HISTORY: (STAMP): the changes by time, e.g. for pruning.
inline constexpr Key HIS_STAMP_KEY{FileId::History, 1};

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
// The leading fields of HISTORY (the B_ and A_ TRACK fields follow).
enum class HisField { STAMP, DOC_NUMBER, ACTION, USER, ROLE, HOST, CHANGED };

}  // namespace dw
