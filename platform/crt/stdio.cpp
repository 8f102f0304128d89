// fopen with the classic runtime's text mode (see platform/include/stdio.h). A text
// stream is a glibc cookie stream over the real file: glibc keeps the buffering,
// formatting and locking; the cookie only turns "\n" into CR LF on the way out and
// CR LF into "\n" on the way in.
#include <cstdio>

#include <sys/types.h>

#include <cstring>
#include <new>

// glibc's own fopen, under its own link name: the declaration in our stdio.h binds the
// plain name to the text-mode one below.
extern "C" FILE* stakko_glibc_fopen(const char* path, const char* mode) __asm__("fopen");

namespace {

struct TextFile {
    FILE* file;
};

// Writes every byte or fails: a cookie write that reports fewer bytes makes glibc retry
// with the rest, and a partial line end would be written twice.
ssize_t TextWrite(void* cookie, const char* data, size_t size) {
    TextFile* text = static_cast<TextFile*>(cookie);
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != '\n') {
            continue;
        }
        if (std::fwrite(data + start, 1, i - start, text->file) != i - start ||
            std::fwrite("\r\n", 1, 2, text->file) != 2) {
            return -1;
        }
        start = i + 1;
    }
    if (std::fwrite(data + start, 1, size - start, text->file) != size - start) {
        return -1;
    }
    // Nothing waits in the inner buffer: what the outer stream flushed is in the file.
    return std::fflush(text->file) == 0 ? static_cast<ssize_t>(size) : -1;
}

ssize_t TextRead(void* cookie, char* data, size_t size) {
    TextFile* text = static_cast<TextFile*>(cookie);
    size_t out = 0;
    while (out < size) {
        int c = std::fgetc(text->file);
        if (c == EOF) {
            break;
        }
        // A CR is held back only when the next byte shows it began a CR LF.
        if (c == '\r') {
            int next = std::fgetc(text->file);
            if (next == '\n') {
                c = '\n';
            } else if (next != EOF) {
                std::ungetc(next, text->file);
            }
        }
        data[out++] = static_cast<char>(c);
        // Hand back what a single read of the file would have given, not more than the
        // file had ready.
        if (c == '\n') {
            break;
        }
    }
    if (out == 0 && std::ferror(text->file)) {
        return -1;
    }
    return static_cast<ssize_t>(out);
}

int TextSeek(void* cookie, off64_t* offset, int whence) {
    TextFile* text = static_cast<TextFile*>(cookie);
    if (fseeko64(text->file, *offset, whence) != 0) {
        return -1;
    }
    off64_t now = ftello64(text->file);
    if (now < 0) {
        return -1;
    }
    *offset = now;
    return 0;
}

int TextClose(void* cookie) {
    TextFile* text = static_cast<TextFile*>(cookie);
    int result = std::fclose(text->file);
    delete text;
    return result;
}

}  // namespace

extern "C" FILE* stakko_crt_fopen(const char* path, const char* mode) {
    if (path == nullptr || mode == nullptr) {
        return stakko_glibc_fopen(path, mode);
    }
    if (std::strchr(mode, 'b') != nullptr) {
        return stakko_glibc_fopen(path, mode);
    }
    // The same mode with "b": glibc makes no difference, and it says so to readers.
    char binaryMode[16];
    size_t length = std::strlen(mode);
    if (length + 2 > sizeof binaryMode) {
        return stakko_glibc_fopen(path, mode);
    }
    std::memcpy(binaryMode, mode, length);
    binaryMode[length] = 'b';
    binaryMode[length + 1] = '\0';
    FILE* file = stakko_glibc_fopen(path, binaryMode);
    if (file == nullptr) {
        return nullptr;
    }
    TextFile* text = new (std::nothrow) TextFile{file};
    if (text == nullptr) {
        std::fclose(file);
        return nullptr;
    }
    cookie_io_functions_t functions{TextRead, TextWrite, TextSeek, TextClose};
    FILE* stream = fopencookie(text, mode, functions);
    if (stream == nullptr) {
        std::fclose(file);
        delete text;
    }
    return stream;
}
