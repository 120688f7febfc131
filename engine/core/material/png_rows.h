// PNG files for the core's images: the chunks checked, then the image data inflated a row at a
// time and written straight into the pixels that the load keeps.
#pragma once

// Decodes a PNG file held in memory to RGBA (components 4) or grey (1), as stb_image gives them:
// palettes expanded, transparency (tRNS) made alpha, 16-bit channels cut to their high byte, colour
// made grey as (77 r + 150 g + 29 b) / 256. Null, with nothing large allocated, when the bytes are
// no PNG it reads, a side is longer than max_side, or the compressed data is too short to hold the
// rows the header promises; null too when the data ends or breaks before the last row. The pixels
// are freed with free().
unsigned char* DecodePngBytes(const unsigned char* bytes, long long size, int max_side, int& width, int& height,
                              int components);
