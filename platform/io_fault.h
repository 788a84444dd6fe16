#pragma once
#include <functional>
#include <string>

// A seam for tests: failures of the host that cannot be brought about for
// real on demand (a disk error in the middle of a read, a full disk at one
// particular write). The files that consult it ask before each operation; a
// non-zero answer is taken as that errno and the operation fails as the host
// would have failed it.
namespace dw {

enum class IoOp { Create, Read, Write };

using IoFaultHook = std::function<int(const std::string& path, IoOp op)>;

// Installs `hook` (an empty function removes it).
void setIoFaultHook(IoFaultHook hook);

// The errno to fail `op` on `path` with, or 0 to go ahead.
int ioFault(const std::string& path, IoOp op);

}  // namespace dw
