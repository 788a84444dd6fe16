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

}  // namespace dw
