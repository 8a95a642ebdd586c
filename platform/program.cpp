/*
 * Runs the program from start-up to the end of the process. RunProgram sets up the globals and
 * calls ProgramMain; Halt then undoes the work in reverse, with the exit code and unit list kept
 * in one shared ProgramState.
 */
#include "platform/program.h"

#include <cstdlib>
#include <vector>

#include "platform/forms.h"
#include "platform/sysutils.h"
#include "platform/widgetset.h"

namespace {
struct ProgramState {
  int exitCode = 0;
  bool tearingDown = false;
  std::vector<UnitWork> units;
};
ProgramState& State() {
  static ProgramState state;
  return state;
}
}  // namespace

void StartUnits(std::initializer_list<UnitWork> units) {
  for (const UnitWork& unit : units) {
    // Registered first, so a Halt from inside Initialization still runs this unit's Finalization.
    State().units.push_back(unit);
    if (unit.Initialization) unit.Initialization();
  }
}

int ExitCode() { return State().exitCode; }

void RunProgram(Widgetset& backend) {
  UseWidgetset(backend);
  State() = {};
  Application = new TApplication(nullptr);
  Screen = new TScreen;
  Application->Guard([] { ProgramMain(); });
  Halt(ExitCode());  // no teardown runs yet, so this ends the process
  std::abort();
}

void Halt(int code) {
  ProgramState& state = State();
  state.exitCode = code;
  if (state.tearingDown) return;
  state.tearingDown = true;
  // Units go before Application and Screen are destroyed, so their shut-down work can still use
  // both.
  for (auto unit = state.units.rbegin(); unit != state.units.rend(); ++unit)
    if (unit->Finalization) unit->Finalization();
  if (Application) TComponent::Free(Application);
  Application = nullptr;
  delete Screen;
  Screen = nullptr;
  // Reads the stored code, not the argument: if a finalizer calls Halt(3) during Halt(0), the
  // process ends with 3.
  WS().EndProcess(state.exitCode);
}

void Halt() { Halt(0); }
