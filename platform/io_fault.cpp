/*
 * Keeps one process-wide fault hook; with none installed, every operation goes ahead with 0.
 */
#include "platform/io_fault.h"

#include <utility>

namespace dw {
namespace {
IoFaultHook& hook() {
  static IoFaultHook h;
  return h;
}
}  // namespace

void setIoFaultHook(IoFaultHook h) { hook() = std::move(h); }

int ioFault(const std::string& path, IoOp op) {
  const IoFaultHook& h = hook();
  return h ? h(path, op) : 0;
}

}  // namespace dw
