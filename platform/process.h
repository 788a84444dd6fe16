#pragma once
#include <string>
#include <string_view>

// Running another program of the system and waiting for it.
namespace dw {

// The directory of the running executable, "" when the host cannot say.
std::string executableDirectory();

// The path of a program: beside the running executable first, then on PATH.
// "" when it is nowhere.
std::string findProgram(std::string_view name);

// Starts the program directly (no shell, no arguments), in the current
// directory with this process's terminal, and waits until it ends. Returns
// its exit status, or -1 when it could not be started, with the reason in
// `why`.
int runProgramAndWait(const std::string& path, std::string& why);

}  // namespace dw
