// The run log, "log.txt" in the working directory: one line per message, CR LF after
// each, which the text-mode stream makes of the "\n" written here. The file is opened and
// closed for every line, so a line is on disk as soon as LogMessage returns and a later
// crash cannot take it away.
//
// A log that cannot be kept is no reason to stop, but the log is the only account a run
// gives of itself: whoever started the program is told once, on stderr, what failed and
// why, and nobody takes an old log.txt left beside it for this run's.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "game/Game.h"

namespace {

const char kLogFileName[] = "log.txt";

// Whether the trouble of the log StartLog began has been said. The log is written on the
// one thread only.
bool troubleSaid = false;

void SayTrouble(const char* what, int error) {
    if (troubleSaid) {
        return;
    }
    troubleSaid = true;
    std::fprintf(stderr, "cannot %s the run log %s: %s\n", what, kLogFileName, std::strerror(error));
}

}  // namespace

void Game::StartLog() {
    logEnabled = true;
    troubleSaid = false;
    // Empties the log of an earlier run.
    std::FILE* file = std::fopen(kLogFileName, "wb");
    if (file == nullptr) {
        SayTrouble("open", errno);
        return;
    }
    if (std::fclose(file) != 0) {
        SayTrouble("empty", errno);
    }
}

void Game::LogMessage(const char* format, ...) {
    if (!logEnabled || format == nullptr) {
        return;
    }
    std::FILE* file = std::fopen(kLogFileName, "a+");
    if (file == nullptr) {
        SayTrouble("open", errno);
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    // The stream holds the line until it is closed, so a full disk shows at the close.
    bool failed = std::vfprintf(file, format, arguments) < 0 || std::fputs("\n", file) == EOF;
    int error = errno;
    va_end(arguments);
    if (std::fclose(file) != 0 && !failed) {
        failed = true;
        error = errno;
    }
    if (failed) {
        SayTrouble("write", error);
    }
}
