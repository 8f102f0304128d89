// How a run ends when the desktop, not the program, ends it: a termination signal, or
// the display going away. Either way the program is asked to close in order, so that its
// statistics are written. Internal to platform/win32.
#pragma once

namespace win32 {

// Takes over SIGINT, SIGTERM and SIGHUP for the rest of the process, except those
// inherited as ignored (a background job's SIGINT), which stay ignored. Idempotent.
// From here on such a signal only sets a flag: the window layer turns it into a close of
// the main window when it next pumps, however early or late in the run it came.
void WatchTerminationSignals();

// A termination signal came and has not been answered yet; AnswerTerminationRequest
// says it has been turned into a close.
bool TerminationRequested();
void AnswerTerminationRequest();

// The display is gone (X server or compositor). The first call says so in one line on
// stderr and makes the process exit with a non-zero code once the program has shut down;
// later calls do nothing.
void ReportDisplayLost(const char* where);
bool DisplayLost();

// The exit code of a run that lost its display.
const int kDisplayLostExitCode = 1;

}  // namespace win32
