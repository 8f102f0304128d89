// stakko-snapshot: the program's start-up and frames on an offscreen window, the last
// frame written as a PNG. For looking at the screen without a display, and for the
// screen tests. It works in the current directory as the program does: it reads
// ./bluewindow.bmp and writes ./log.txt.
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/offscreen_game.h"
#include "game/Game.h"

namespace {

const char kUsage[] = "usage: stakko-snapshot [--seed N] [--frames N] [--out FILE.png]\n";

bool ParseUnsigned(const char* text, unsigned long max, unsigned long* value) {
    if (text == nullptr || *text < '0' || *text > '9') {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    unsigned long parsed = std::strtoul(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed > max) {
        return false;
    }
    *value = parsed;
    return true;
}

struct Options {
    bool seeded = false;
    DWORD seed = 0;
    unsigned long frames = 2;
    std::string out = "stakko.png";
};

bool ParseArguments(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; i += 2) {
        const char* arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long number = 0;
        if (std::strcmp(arg, "--seed") == 0 && ParseUnsigned(value, UINT32_MAX, &number)) {
            options->seeded = true;
            options->seed = static_cast<DWORD>(number);
        } else if (std::strcmp(arg, "--frames") == 0 && ParseUnsigned(value, 100000000ul, &number) &&
                   number > 0) {
            options->frames = number;
        } else if (std::strcmp(arg, "--out") == 0 && value != nullptr && *value != '\0') {
            options->out = value;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseArguments(argc, argv, &options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    OffscreenGame session;
    if (!session.Start(options.seeded, options.seed)) {
        std::fputs("stakko-snapshot: start-up failed; see log.txt\n", stderr);
        return 1;
    }

    // As the message loop does: the run starts just before the first frame.
    session.game->startTime = timeGetTime();
    for (unsigned long frame = 0; frame < options.frames; ++frame) {
        session.game->Render();
    }

    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    int status = 0;
    if (!session.Frame(&pixels, &width, &height)) {
        std::fputs("stakko-snapshot: no frame was presented\n", stderr);
        status = 1;
    } else if (!WritePng(options.out.c_str(), pixels, width, height)) {
        std::fprintf(stderr, "stakko-snapshot: cannot write %s\n", options.out.c_str());
        status = 1;
    }
    session.Stop();
    return status;
}
