#pragma once
// The program's life: the main routine, the units' start-up and shut-down work,
// and the orderly teardown that every end of the process goes through.
#include <functional>

class Widgetset;

// The main routine, defined by the program (app/Flonkie.cpp).
void ProgramMain();

// Called by the backend's entry point with itself: runs ProgramMain on it, then ends
// the process through Halt with the current exit code.
[[noreturn]] void RunProgram(Widgetset& backend);

// A unit's start-up and shut-down work; units register in start-up order.
struct UnitWork {
  std::function<void()> Initialization;
  std::function<void()> Finalization;
};
void StartUnits(std::initializer_list<UnitWork> units);

// The process's exit code, 0 until something sets it.
int ExitCode();

// Ends the process: sets the exit code, runs the teardown (forms destroyed by the
// application, units finalized in reverse order) and ends. Called again while the
// teardown runs, it only sets the exit code and returns so the teardown goes on.
void Halt(int code);
void Halt();
