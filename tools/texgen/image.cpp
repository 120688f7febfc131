// The in-memory image and its TGA writer.
#include "tools/texgen/image.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace texgen {

namespace {

std::uint8_t to_byte(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Low byte first: 512 goes out as 0x00, 0x02. Only the low 16 bits are kept, so image sides must
// not exceed 65535.
void put_u16_le(std::vector<char>& out, int v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>((v >> 8) & 0xff));
}

}  // namespace

// The bytes start at zero, so a pixel that is never set stays black, and transparent when there
// are four channels.
Image::Image(int width, int height, int channels)
    : width_(width), height_(height), channels_(channels),
      rgba_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(channels)) {}

void Image::Set(int x, int y, const Rgb& c, float alpha) {
  // Nothing checks the range, so x and y must lie inside the image. With width 512 and 3 channels,
  // pixel (2, 1) starts at byte (512 + 2) * 3 = 1542.
  std::uint8_t* p = &rgba_[(static_cast<std::size_t>(y) * width_ + x) * channels_];
  p[0] = to_byte(c.r);
  p[1] = to_byte(c.g);
  p[2] = to_byte(c.b);
  if (channels_ == 4) p[3] = to_byte(alpha);
}

std::uint8_t Image::At(int x, int y, int channel) const {
  return rgba_[(static_cast<std::size_t>(y) * width_ + x) * channels_ + channel];
}

bool Image::WriteTga(const std::string& path) const {
  std::vector<char> out;
  out.reserve(18 + rgba_.size());
  out.push_back(0);  // no image id
  out.push_back(0);  // no colour map
  out.push_back(2);  // uncompressed true colour
  for (int i = 0; i < 5; ++i) out.push_back(0);
  put_u16_le(out, 0);
  put_u16_le(out, 0);
  put_u16_le(out, width_);
  put_u16_le(out, height_);
  out.push_back(static_cast<char>(channels_ * 8));
  // The low bits give the number of alpha bits, so this is 0x28 for four channels and 0x20 for
  // three.
  out.push_back(static_cast<char>(0x20 | (channels_ == 4 ? 8 : 0)));
  // TGA keeps blue, green, red (, alpha).
  for (std::size_t i = 0; i < rgba_.size(); i += static_cast<std::size_t>(channels_)) {
    out.push_back(static_cast<char>(rgba_[i + 2]));
    out.push_back(static_cast<char>(rgba_[i + 1]));
    out.push_back(static_cast<char>(rgba_[i]));
    if (channels_ == 4) out.push_back(static_cast<char>(rgba_[i + 3]));
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  // A failed open leaves the stream in a failed state, so it also comes out as false here.
  return static_cast<bool>(file);
}

}  // namespace texgen
