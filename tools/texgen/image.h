// An RGB(A) image in memory, rows top first, and its writing as an uncompressed TGA file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace texgen {

struct Rgb {
  float r = 0, g = 0, b = 0;
};

class Image {
 public:
  Image(int width, int height, int channels);

  int width() const { return width_; }
  int height() const { return height_; }
  int channels() const { return channels_; }

  // Components are 0..1 and clamped when stored.
  void Set(int x, int y, const Rgb& c, float alpha = 1.0f);
  std::uint8_t At(int x, int y, int channel) const;

  // Uncompressed true-colour TGA, 24 or 32 bits, origin at the upper left (descriptor bit 5), so
  // the rows go out in the order they are held. False when the file cannot be written.
  bool WriteTga(const std::string& path) const;

 private:
  int width_, height_, channels_;
  std::vector<std::uint8_t> rgba_;  // channels_ bytes a pixel, red first
};

}  // namespace texgen
