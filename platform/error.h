#pragma once
#include <string>

// The last error of a file, key, record or table operation: its code and text.
// Every operation sets it (0 = success); CHKERR reads it.
namespace dw {

void setError(int code);                            // text from the table
void setError(int code, const std::string& text);   // a message of its own
void clearError();
int errorCode();
const std::string& errorText();
// The standard text for a code: "" for 0, "UNKNOWN ERROR" above 72.
std::string errorTextFor(int code);

namespace err {
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int TooManyOpenFiles = 4;
constexpr int AccessDenied = 5;
constexpr int InsufficientMemory = 8;
constexpr int InvalidData = 13;
constexpr int DataFileMismatch = 27;
constexpr int EntryNotFound = 30;
constexpr int RecordNotAvailable = 33;
constexpr int EndOfFile = 34;
constexpr int RecordNotFound = 35;
constexpr int InvalidDataFile = 36;
constexpr int FileNotOpen = 37;
constexpr int DuplicateKey = 40;
constexpr int RecordAlreadyHeld = 43;
constexpr int InvalidFilename = 45;
constexpr int KeysMustBeRebuilt = 46;
constexpr int FileAlreadyOpen = 51;
constexpr int SharingViolation = 64;
}  // namespace err

// Texts of the database engine's own, beside the table's: each goes with a
// code of the table whose meaning is nearest (the error log keeps the code).
namespace errtext {
inline constexpr const char* ServerNotReached = "DATABASE SERVER NOT REACHED";       // 3
inline constexpr const char* DatabaseNotFound = "DATABASE NOT FOUND";                // 3
inline constexpr const char* InvalidSetting = "INVALID DESK_DATABASE SETTING";      // 3
inline constexpr const char* NoSsl = "SERVER OFFERS NO SSL";                         // 3
inline constexpr const char* NoPassword = "NO PASSWORD IN .PGPASS";                  // 5
inline constexpr const char* NoPasswordInFile = "NO PASSWORD IN PGPASSFILE";         // 5
inline constexpr const char* PasswordFileOpen = ".PGPASS IGNORED: NOT MODE 0600";    // 5
inline constexpr const char* ReadOnly = "DATABASE IS READ-ONLY";                     // 5
inline constexpr const char* ConnectionLost = "DATABASE CONNECTION LOST";            // 14
inline constexpr const char* NotAnswering = "DATABASE SERVER NOT ANSWERING";         // 14
// "SCHEMA <name> NOT FOUND" (3) and "NO RIGHTS ON SCHEMA <name>" (5).
std::string schemaNotFound(const std::string& schema);
std::string noRightsOnSchema(const std::string& schema);
}  // namespace errtext

// The last operation failed on the link to the database server and nothing
// of it stays: the connection was lost (the next operation connects anew)
// or the wait for the server's answer was given up. A program can go on.
bool connectionLost();
bool serverGivenUp();

}  // namespace dw
