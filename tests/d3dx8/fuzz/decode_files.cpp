// Decodes every file in the folders given, with no sanitizer of its own: the fuzz run
// puts this under valgrind over the corpus, for what AddressSanitizer does not see
// (reads of uninitialised memory, and the packaged libraries, which are not instrumented).
// Usage: stakko_image_decode_files FOLDER...
#include "d3dx8/image_decode.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    int files = 0, decoded = 0;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(argv[i], error)) {
            std::vector<uint8_t> bytes;
            if (!d3dx8::ReadImageFile(entry.path().c_str(), &bytes)) continue;
            d3dx8::DecodedImage image;
            decoded += d3dx8::DecodeImage(bytes.data(), bytes.size(), &image);
            ++files;
        }
    }
    std::printf("%d of %d files decoded\n", decoded, files);
    return 0;
}
