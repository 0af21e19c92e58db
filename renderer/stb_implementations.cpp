// The one place the header-only stb libraries are compiled: TrueType glyph
// rasterising for the gauge texts and PNG writing.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
