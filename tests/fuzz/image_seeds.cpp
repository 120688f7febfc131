// Seeds of the image fuzz targets: small real files of one format, written into a folder.
// Usage: image_seeds FORMAT FOLDER (FORMAT: png, jpeg, bmp, tga, gif, psd, hdr, pic or pnm).
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "tests/support/image_headers.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/jpeg_files.h"
#include "tests/support/png_files.h"

namespace {

using imagefiles::Bytes;
using imagefiles::Kind;

// A small PSD of w x h, RGB with 8-bit planes, raw (compression 0) or PackBits runs (1).
Bytes psd(int w, int h, bool packed) {
  Bytes b = imagefiles::PsdHeader(w, h);
  b.back() = packed ? 1 : 0;
  if (!packed) {
    for (int i = 0; i < 3 * w * h; ++i) b.push_back(static_cast<std::uint8_t>(i * 29));
    return b;
  }
  for (int row = 0; row < 3 * h; ++row) b.insert(b.end(), {0, 2});  // each row's packed bytes
  for (int row = 0; row < 3 * h; ++row) b.insert(b.end(), {static_cast<std::uint8_t>(257 - w), static_cast<std::uint8_t>(row * 40)});
  return b;
}

// A small PIC of w x h: rows of mixed runs, one literal run of the row's pixels each.
Bytes pic(int w, int h) {
  Bytes b = imagefiles::PicHeader(w, h);
  for (int y = 0; y < h; ++y) {
    b.push_back(static_cast<std::uint8_t>(w - 1));
    for (int i = 0; i < 3 * w; ++i) b.push_back(static_cast<std::uint8_t>(y * 50 + i * 7));
  }
  return b;
}

Bytes pnm(bool colour, int w, int h) {
  Bytes b = imagefiles::Text(std::string(colour ? "P6" : "P5") + "\n# seed\n" + std::to_string(w) + " " +
                              std::to_string(h) + "\n255\n");
  for (int i = 0; i < w * h * (colour ? 3 : 1); ++i) b.push_back(static_cast<std::uint8_t>(i * 13));
  return b;
}


}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: image_seeds FORMAT FOLDER\n");
    return 2;
  }
  const std::string format = argv[1], folder = argv[2];
  std::vector<std::pair<std::string, Bytes>> seeds;
  if (format == "png") {
    seeds = {{"rgba.png", imagefiles::Real(Kind::kPng, 7, 5)}};
    // Grey of 16 bits, interlaced; a palette of 2 bits with transparency.
    pngfiles::Spec grey;
    grey.width = 9, grey.height = 9, grey.depth = 16, grey.interlaced = true;
    pngfiles::Spec palette;
    palette.width = 5, palette.height = 3, palette.depth = 2, palette.color = 3;
    palette.palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    palette.trns = {0, 128};
    seeds.push_back({"grey16.png", pngfiles::Make(grey)});
    seeds.push_back({"palette.png", pngfiles::Make(palette)});
  } else if (format == "jpeg") {
    const Bytes grey = jpegfiles::Write(24, 16, true);
    seeds = {{"base.jpg", imagefiles::Real(Kind::kJpeg, 9, 7)},
             {"progressive.jpg", jpegfiles::Write(20, 12, false)},
             {"tables.jpg", jpegfiles::TablesUpFront(grey)}};
  } else if (format == "bmp") {
    seeds = {{"rgb.bmp", imagefiles::Real(Kind::kBmp, 5, 3)}};
  } else if (format == "tga") {
    seeds = {{"raw.tga", imagefiles::Real(Kind::kTga, 5, 3)}, {"rle.tga", imagefiles::Real(Kind::kTgaRle, 9, 4)}};
  } else if (format == "gif") {
    seeds = {{"canvas.gif", imagefiles::GifCanvas(3, 2)}};
  } else if (format == "psd") {
    seeds = {{"raw.psd", psd(3, 2, false)}, {"packed.psd", psd(4, 2, true)},
             {"alpha.psd", imagefiles::PsdWithAlpha(0x80102030u, 0xFFFFFFFFu)}};
  } else if (format == "hdr") {
    seeds = {{"flat.hdr", imagefiles::RealHdr(4, 3)}, {"runs.hdr", imagefiles::RealHdr(20, 3)}};
  } else if (format == "pic") {
    seeds = {{"mixed.pic", pic(3, 2)}};
  } else if (format == "pnm") {
    seeds = {{"colour.ppm", pnm(true, 3, 2)}, {"grey.pgm", pnm(false, 4, 3)}};
    for (const auto& c : imagefiles::ExactCases())
      if (c.file[0] == 'P') seeds.push_back({c.name, c.file});
  } else {
    std::fprintf(stderr, "image_seeds: no format %s\n", format.c_str());
    return 2;
  }
  for (const auto& [name, bytes] : seeds)
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return 0;
}
