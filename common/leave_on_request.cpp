/*
 * Keeps a program-wide list of change checks. Each UnsavedWork adds its own check while it lives.
 * leaveOnRequest asks every check before ending the program. A choice to save is remembered in a
 * flag that takeLeaveAfterSave reads and clears.
 */
#include "common/leave_on_request.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/abortedit.h"
#include "common/dos_routines.h"
#include "common/screen.h"
#include "platform/keys.h"

namespace dw {
namespace {

std::vector<const std::function<bool()>*>& openWork() {
  static std::vector<const std::function<bool()>*> work;
  return work;
}

bool g_leaveAfterSave = false;

}  // namespace

UnsavedWork::UnsavedWork(std::function<bool()> hasChanges) : hasChanges_(std::move(hasChanges)) {
  // The address of its own member is stored. Copying is deleted, so the address stays valid until
  // the destructor removes it.
  openWork().push_back(&hasChanges_);
}

UnsavedWork::~UnsavedWork() {
  auto& work = openWork();
  work.erase(std::remove(work.begin(), work.end(), &hasChanges_), work.end());
}

int leaveOnRequest() {
  const auto& work = openWork();
  const bool changes = std::any_of(work.begin(), work.end(), [](const auto* check) { return (*check)(); });
  if (changes) {
    const std::string answer = ABORTEDITYN_();
    if (answer == "S") {
      // Leaving is left to the form: it saves on Ctrl-Enter, then takeLeaveAfterSave tells it to
      // end the program.
      g_leaveAfterSave = true;
      return key::CtrlEnter;
    }
    if (answer != "Y") return key::None;
  }
  GODOS(0);
}

bool takeLeaveAfterSave() { return std::exchange(g_leaveAfterSave, false); }

void installLeaveOnRequest() { screen().setQuitStep(leaveOnRequest); }

}  // namespace dw
