// stakko_make_icons: the application icon, cut out of the program's own picture.
//   stakko_make_icons SCREEN.png LEFT TOP SIDE OUT_DIR NAME.png SIZE...
// takes the square SIDE by SIDE at (LEFT, TOP) of SCREEN.png and writes it, scaled to
// SIZE by SIZE, as OUT_DIR/SIZE/NAME.png for each SIZE.
//   stakko_make_icons --embed ICON.png OUT.cpp
// writes the pixels of one of those icons as a C++ source for the program, which puts
// them on its window:
//   extern "C" const uint32_t* stakko_window_icon(int* width, int* height);
// gives the icon's size and its pixels, 0xAARRGGBB, rows from the top.
//
// Scaling is by area: each icon pixel is the average of the screen pixels it covers,
// weighted by how much of each it covers. Shrinking, that keeps every block's colour
// in the small sizes; growing, the blocks stay flat with one blended pixel at their
// edges. The same input always gives the same bytes (no time or tool name in the PNG).
#include <stb_image.h>
#include <stb_image_write.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool ParseInt(const char* text, long max, long* value) {
    char* end = nullptr;
    errno = 0;
    long parsed = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || parsed < 0 || parsed > max) {
        return false;
    }
    *value = parsed;
    return true;
}

// Resamples the square at (left, top) of an RGB image of the given width into size by size.
std::vector<unsigned char> Scale(const unsigned char* rgb, int width, long left, long top, long side,
                                 long size) {
    std::vector<unsigned char> out(static_cast<size_t>(size * size * 3));
    const double step = static_cast<double>(side) / static_cast<double>(size);
    for (long oy = 0; oy < size; ++oy) {
        const double y0 = oy * step, y1 = y0 + step;
        for (long ox = 0; ox < size; ++ox) {
            const double x0 = ox * step, x1 = x0 + step;
            double sum[3] = {0, 0, 0}, area = 0;
            for (long sy = static_cast<long>(y0); sy < y1 && sy < side; ++sy) {
                const double h = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
                for (long sx = static_cast<long>(x0); sx < x1 && sx < side; ++sx) {
                    const double w = std::min<double>(sx + 1, x1) - std::max<double>(sx, x0);
                    const unsigned char* p = rgb + ((top + sy) * width + (left + sx)) * 3;
                    for (int c = 0; c < 3; ++c) {
                        sum[c] += p[c] * w * h;
                    }
                    area += w * h;
                }
            }
            unsigned char* q = &out[static_cast<size_t>((oy * size + ox) * 3)];
            for (int c = 0; c < 3; ++c) {
                q[c] = static_cast<unsigned char>(sum[c] / area + 0.5);
            }
        }
    }
    return out;
}

// The --embed mode.
int Embed(const char* iconPath, const char* outPath) {
    int width = 0, height = 0, channels = 0;
    unsigned char* rgba = stbi_load(iconPath, &width, &height, &channels, 4);
    if (rgba == nullptr) {
        std::fprintf(stderr, "stakko_make_icons: cannot read %s: %s\n", iconPath, stbi_failure_reason());
        return 1;
    }
    std::string text =
        "// The window's icon, written by stakko_make_icons from the installed icon of the\n"
        "// same size. Pixels 0xAARRGGBB, rows from the top.\n"
        "#include <cstdint>\n\nnamespace {\n\nconst uint32_t kPixels[] = {";
    const int count = width * height;
    for (int i = 0; i < count; ++i) {
        const unsigned char* p = rgba + i * 4;
        const uint32_t argb = static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 |
                              static_cast<uint32_t>(p[1]) << 8 | p[2];
        char word[32];
        std::snprintf(word, sizeof word, "%s0x%08x,", i % 8 == 0 ? "\n    " : " ", argb);
        text += word;
    }
    char tail[256];
    std::snprintf(tail, sizeof tail,
                  "\n};\n\n}  // namespace\n\n"
                  "extern \"C\" const uint32_t* stakko_window_icon(int* width, int* height) {\n"
                  "    *width = %d;\n    *height = %d;\n    return kPixels;\n}\n",
                  width, height);
    text += tail;
    stbi_image_free(rgba);
    std::FILE* out = std::fopen(outPath, "wb");
    bool written = out != nullptr && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (out != nullptr && std::fclose(out) != 0) {
        written = false;
    }
    if (!written) {
        std::fprintf(stderr, "stakko_make_icons: cannot write %s: %s\n", outPath, std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--embed") == 0) {
        return Embed(argv[2], argv[3]);
    }
    if (argc < 8) {
        std::fprintf(stderr,
                     "usage: stakko_make_icons SCREEN.png LEFT TOP SIDE OUT_DIR NAME.png SIZE...\n"
                     "       stakko_make_icons --embed ICON.png OUT.cpp\n");
        return 2;
    }
    int width = 0, height = 0, channels = 0;
    unsigned char* rgb = stbi_load(argv[1], &width, &height, &channels, 3);
    if (rgb == nullptr) {
        std::fprintf(stderr, "stakko_make_icons: cannot read %s: %s\n", argv[1], stbi_failure_reason());
        return 1;
    }
    long left = 0, top = 0, side = 0;
    if (!ParseInt(argv[2], width, &left) || !ParseInt(argv[3], height, &top) ||
        !ParseInt(argv[4], 4096, &side) || side == 0 || left + side > width || top + side > height) {
        std::fprintf(stderr, "stakko_make_icons: the square %s,%s side %s is not inside the %dx%d screen\n",
                     argv[2], argv[3], argv[4], width, height);
        stbi_image_free(rgb);
        return 1;
    }
    const std::string out_dir = argv[5];
    const char* name = argv[6];
    int status = 0;
    for (int i = 7; i < argc; ++i) {
        long size = 0;
        if (!ParseInt(argv[i], 1024, &size) || size == 0) {
            std::fprintf(stderr, "stakko_make_icons: bad size %s\n", argv[i]);
            status = 1;
            break;
        }
        const std::string dir = out_dir + "/" + argv[i];
        if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
            std::fprintf(stderr, "stakko_make_icons: cannot make %s: %s\n", dir.c_str(),
                         std::strerror(errno));
            status = 1;
            break;
        }
        const std::string path = dir + "/" + name;
        std::vector<unsigned char> icon = Scale(rgb, width, left, top, side, size);
        if (!stbi_write_png(path.c_str(), static_cast<int>(size), static_cast<int>(size), 3, icon.data(),
                            static_cast<int>(size * 3))) {
            std::fprintf(stderr, "stakko_make_icons: cannot write %s\n", path.c_str());
            status = 1;
            break;
        }
    }
    stbi_image_free(rgb);
    return status;
}
