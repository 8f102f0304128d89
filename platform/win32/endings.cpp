// Termination signals and the lost display: see endings.h.
#include "win32/endings.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace win32 {

namespace {

volatile sig_atomic_t g_terminationPending = 0;
bool g_watching = false;
bool g_displayLost = false;

void OnTerminationSignal(int) { g_terminationPending = 1; }

// WinMain returns 0 whatever happened to the desktop; a run whose display vanished under
// it did not end as the user asked, and says so in its exit code. This runs after the
// program's own shutdown (its statistics are written by then).
void ExitAfterDisplayLost() {
    std::fflush(nullptr);
    _exit(kDisplayLostExitCode);
}

}  // namespace

void WatchTerminationSignals() {
    if (g_watching) {
        return;
    }
    g_watching = true;
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current = {};
        if (sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action = {};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        // Slow calls (a blocking open, a wait for the display) go on after the flag is set.
        action.sa_flags = SA_RESTART;
        sigaction(signalNumber, &action, nullptr);
    }
}

bool TerminationRequested() { return g_terminationPending != 0; }

void AnswerTerminationRequest() { g_terminationPending = 0; }

void ReportDisplayLost(const char* where) {
    if (g_displayLost) {
        return;
    }
    g_displayLost = true;
    std::fprintf(stderr, "the display was lost (%s); shutting down\n", where);
    std::atexit(ExitAfterDisplayLost);
}

bool DisplayLost() { return g_displayLost; }

}  // namespace win32
