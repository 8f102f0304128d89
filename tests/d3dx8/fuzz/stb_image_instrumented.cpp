// stb_image's implementation compiled into the fuzzer with its sanitizers, so that a
// read past a buffer inside stb is caught too (the packaged libstb is not instrumented).
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
