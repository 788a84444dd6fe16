#pragma once
namespace dw {
// The report program from start to end; returns the process exit code.
int runDeskprnt();
}
