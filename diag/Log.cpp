// The run log, "log.txt" in the working directory: one line per message, CR LF after
// each, which the text-mode stream makes of the "\n" written here. The file is opened and
// closed for every line, so a line is on disk as soon as LogMessage returns and a later
// crash cannot take it away.
#include <cstdarg>
#include <cstdio>

#include "game/Game.h"

namespace {

const char kLogFileName[] = "log.txt";

}  // namespace

void Game::StartLog() {
    logEnabled = true;
    // Empties the log of an earlier run. A log that cannot be made is no reason to stop.
    std::FILE* file = std::fopen(kLogFileName, "wb");
    if (file != nullptr) {
        std::fclose(file);
    }
}

void Game::LogMessage(const char* format, ...) {
    if (!logEnabled || format == nullptr) {
        return;
    }
    std::FILE* file = std::fopen(kLogFileName, "a+");
    if (file == nullptr) {
        return;  // nobody depends on a line reaching the file
    }
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(file, format, arguments);
    va_end(arguments);
    std::fputs("\n", file);
    std::fclose(file);
}
