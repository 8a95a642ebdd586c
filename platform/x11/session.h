#pragma once
// How the program hears that it should end: signals, and the session manager.

// SIGTERM and SIGINT end the program through its orderly teardown (exit code 1),
// from the loop rather than from the handler.
void InstallEndingSignals();

// Joins the session manager named by SESSION_MANAGER, if any. When the session is to
// end the main form is asked first; when the manager says to die the program ends as
// on SIGTERM.
void StartSessionClient();
void EndSessionClient();
