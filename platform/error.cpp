/*
 * Keeps the last operation's error code and text in two file-scope globals, and maps codes to
 * their standard texts. setError with a code alone takes its text from the table; with a text of
 * its own it stores that instead, though code 0 always clears the text. connectionLost and
 * serverGivenUp recognise link failures only by code 14 paired with an exact engine text.
 */
#include "platform/error.h"

namespace dw {
namespace {
// Both start as success (code 0, empty text) until the first setError.
int g_code = 0;
std::string g_text;
}  // namespace

// Any code without a case gets "UNKNOWN ERROR", including gaps such as 7 or 9.
std::string errorTextFor(int code) {
  switch (code) {
    case 0: return "";
    case 1: return "INVALID FUNCTION NUMBER";
    case 2: return "FILE NOT FOUND";
    case 3: return "PATH NOT FOUND";
    case 4: return "TOO MANY OPEN FILES";
    case 5: return "ACCESS DENIED";
    case 6: return "INVALID HANDLE";
    case 8: return "INSUFFICIENT MEMORY";
    case 12: return "INVALID ACCESS CODE";
    case 13: return "INVALID DATA";
    case 14: return "UNKNOWN DOS ERROR";
    case 15: return "INVALID DRIVE";
    case 18: return "NO MORE FILES";
    case 27: return "DATA FILE DOES NOT MATCH PROGRAM";
    case 30: return "ENTRY NOT FOUND";
    case 31: return "ENTRY NOT AVAILABLE";
    case 32: return "FILE IS ALREADY LOCKED";
    case 33: return "RECORD NOT AVAILABLE";
    case 34: return "END OF FILE";
    case 35: return "RECORD NOT FOUND";
    case 36: return "INVALID DATA FILE";
    case 37: return "FILE NOT OPEN";
    case 38: return "INVALID KEY FILE";
    case 39: return "TOO MANY KEYS";
    case 40: return "CREATES DUPLICATE KEY";
    case 43: return "RECORD IS ALREADY HELD";
    case 45: return "INVALID FILENAME";
    case 46: return "KEY FILE MUST BE REBUILT";
    case 47: return "INVALID RECORD DECLARATION";
    case 51: return "FILE ALREADY OPEN";
    case 54: return "NO CREATE ATTRIBUTE";
    case 55: return "FILE MUST BE SHARED";
    case 56: return "KEY AND FILE MISMATCH";
    case 63: return "EXCLUSIVE ACCESS REQUIRED";
    case 64: return "SHARING VIOLATION";
    case 67: return "FILE OPENED READ-ONLY";
    default: return "UNKNOWN ERROR";
  }
}

void setError(int code) { setError(code, errorTextFor(code)); }
void setError(int code, const std::string& text) {
  g_code = code;
  // Dropping the text for code 0 keeps errorText() empty whenever errorCode() is 0.
  g_text = code == 0 ? std::string() : text;
}
void clearError() { setError(0); }
int errorCode() { return g_code; }
const std::string& errorText() { return g_text; }

// setError(14) alone stores "UNKNOWN DOS ERROR", so both checks return false for it.
bool connectionLost() { return g_code == 14 && g_text == errtext::ConnectionLost; }
bool serverGivenUp() { return g_code == 14 && g_text == errtext::NotAnswering; }

namespace errtext {
std::string schemaNotFound(const std::string& schema) { return "SCHEMA " + schema + " NOT FOUND"; }
std::string noRightsOnSchema(const std::string& schema) { return "NO RIGHTS ON SCHEMA " + schema; }
}  // namespace errtext

}  // namespace dw
