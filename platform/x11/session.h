#pragma once
// How the program hears that it should end: signals, and the session manager.

#include <signal.h>

// Every signal that would end the process by default ends the program through its
// orderly teardown (exit code 1), from the loop rather than from the handler; the
// faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) keep their default.
// SIGPIPE and SIGXFSZ are ignored: they come from the program's own write, and that
// write's error is what reports the trouble (a dead X connection, a file too big).
// A second ending signal, or the loop not answering the first within two seconds, ends
// the process at once with exit code 1.
void InstallEndingSignals();

// The signals whose disposition InstallEndingSignals changed, for a child to get back
// at their defaults.
sigset_t ChangedSignals();

// Joins the session manager named by SESSION_MANAGER, if any, once: asked from the loop
// without waiting for it, and given up on (with a line on standard error) when it does not
// answer within a second and a half. When the session is to end the main form is asked
// first; when the manager says to die the program ends as on SIGTERM.
void StartSessionClient();
void EndSessionClient();
