/* stb's PNG writer for stakko-snapshot in WebAssembly: Debian's libstb is built for the
   machine, so the header's own implementation is compiled here. */
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
