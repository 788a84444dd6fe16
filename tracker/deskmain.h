#pragma once
namespace dw {
// The tracking program from start to end; returns the process exit code.
int runDeskmain();
}
