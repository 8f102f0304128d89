// stakko-snapshot: the program itself (its WinMain) on an offscreen window for N frames,
// the last written as a PNG. For looking at the screen without a display, and for the
// screen tests. It works in the current directory as the program does: it reads
// ./bluewindow.bmp and writes ./log.txt.
#include <windows.h>

#include <stb_image_write.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/run_offscreen.h"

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

// Writes 0x..RRGGBB pixels as an RGB PNG; false when the file cannot be written.
bool WritePng(const char* path, const std::vector<uint32_t>& pixels, int width, int height) {
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height) {
        return false;
    }
    std::vector<unsigned char> rgb(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        rgb[i * 3 + 0] = static_cast<unsigned char>(pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<unsigned char>(pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<unsigned char>(pixels[i]);
    }
    return stbi_write_png(path, width, height, 3, rgb.data(), width * 3) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseArguments(argc, argv, &options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    // Frame N is kept as it is shown; the PNG is written once the program has ended and
    // its log is complete.
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    OffscreenRun run;
    run.seeded = options.seeded;
    run.seed = options.seed;
    run.frames = options.frames;
    run.onFrame = [&](const win32::host::Frame& frame) {
        if (static_cast<unsigned long>(frame.number) == options.frames) {
            pixels.assign(frame.pixels, frame.pixels + static_cast<size_t>(frame.width) * frame.height);
            width = frame.width;
            height = frame.height;
        }
    };
    if (RunOffscreen(run) != 0) {
        return 1;
    }
    if (pixels.empty()) {
        std::fputs("stakko-snapshot: no frame was presented\n", stderr);
        return 1;
    }
    if (!WritePng(options.out.c_str(), pixels, width, height)) {
        std::fprintf(stderr, "stakko-snapshot: cannot write %s\n", options.out.c_str());
        return 1;
    }
    return 0;
}
