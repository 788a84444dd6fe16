/*
 * Keeps a process-wide list of shutdown steps, each with its own id. onShutdown appends,
 * cancelShutdown removes by id, and runShutdown takes steps from the back, running the newest
 * first, and then restores the terminal.
 */
#include "common/shutdown.h"

#include <utility>
#include <vector>

#include "common/screen.h"

namespace dw {
namespace {

struct Step {
  ShutdownId id;
  std::function<void()> run;
};

struct Registry {
  std::vector<Step> steps;
  ShutdownId next = 1;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

ShutdownId onShutdown(std::function<void()> step) {
  Registry& r = registry();
  // Ids start at 1 and only grow, so an id that has been cancelled or run is never handed out
  // again.
  ShutdownId id = r.next++;
  r.steps.push_back(Step{id, std::move(step)});
  return id;
}

void cancelShutdown(ShutdownId id) {
  auto& steps = registry().steps;
  for (auto it = steps.begin(); it != steps.end(); ++it)
    if (it->id == id) {
      steps.erase(it);
      return;
    }
}

void runShutdown() {
  auto& steps = registry().steps;
  while (!steps.empty()) {
    // Off the list before it runs: a step that ends the program re-enters here.
    std::function<void()> run = std::move(steps.back().run);
    steps.pop_back();
    if (run) run();
  }
  // Runs even when no step was registered, and after a step re-entered runShutdown, so the
  // terminal is put back every time.
  screen().shutdown();
}

int pendingShutdownSteps() { return static_cast<int>(registry().steps.size()); }

void clearShutdownSteps() { registry().steps.clear(); }

}  // namespace dw
