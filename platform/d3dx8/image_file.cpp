// Reads an image file whole, within a size cap, and only when it is a regular file:
// a directory or FIFO of the image's name must fail at once, never hang.
#include "d3dx8/image_decode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace d3dx8 {

bool ReadImageFile(const char* path, std::vector<uint8_t>* bytes) {
    bytes->clear();
    if (path == nullptr || path[0] == '\0') return false;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer. It has
    // no effect on reading a regular file.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0 ||
        uint64_t(status.st_size) > kMaxImageFileBytes) {
        close(fd);
        return false;
    }
    // The file may change while it is read: read no more than the cap, and take what
    // is there when it shrinks.
    const size_t expected = size_t(status.st_size);
    bytes->resize(expected);
    size_t filled = 0;
    while (filled < expected) {
        const ssize_t got = read(fd, bytes->data() + filled, expected - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            close(fd);
            bytes->clear();
            return false;
        }
        if (got == 0) break;
        filled += size_t(got);
    }
    close(fd);
    bytes->resize(filled);
    return filled > 0;
}

}  // namespace d3dx8
