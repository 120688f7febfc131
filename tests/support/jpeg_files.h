// JPEG files for the loader tests, written with libjpeg: progressive files as an image editor's web
// export writes them, with an APP12 and an Adobe APP14 segment, and, for a grey image, every Huffman
// table in one DHT segment before the first scan (each scan of coefficients then names a table of
// its own).
#pragma once

#include <cstdio>  // jpeglib.h needs FILE and size_t first
// clang-format off
#include <jpeglib.h>
// clang-format on

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace jpegfiles {

using Bytes = std::vector<std::uint8_t>;

// The sample of channel ch at x, y of the test images.
inline std::uint8_t Sample(int x, int y, int ch) { return static_cast<std::uint8_t>(x * 4 + y * 3 + ch * 70); }

inline Bytes Write(int w, int h, bool grey) {
  jpeg_compress_struct c{};
  jpeg_error_mgr errors{};
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = grey ? 1 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_simple_progression(&c);
  c.write_Adobe_marker = TRUE;
  jpeg_start_compress(&c, TRUE);
  static const JOCTET kDucky[] = {'D', 'u', 'c', 'k', 'y', 0, 1, 0, 4, 0, 0, 0, 80, 0, 0};
  jpeg_write_marker(&c, JPEG_APP0 + 12, kDucky, sizeof(kDucky));
  std::vector<JSAMPLE> row(static_cast<std::size_t>(w) * c.input_components);
  while (c.next_scanline < c.image_height) {
    const int y = static_cast<int>(c.next_scanline);
    for (int x = 0; x < w; ++x)
      for (int ch = 0; ch < c.input_components; ++ch) row[static_cast<std::size_t>(x) * c.input_components + ch] = Sample(x, y, ch);
    JSAMPROW rows = row.data();
    jpeg_write_scanlines(&c, &rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes file(out, out + size);
  std::free(out);
  return file;
}

// The grey progressive file with its Huffman tables moved into one DHT before the first scan: each
// AC table is given a number of its own (0 to 3) and its scan names it. Empty if the file's scans
// need more tables than that.
inline Bytes TablesUpFront(const Bytes& file) {
  struct Segment {
    std::uint8_t marker;
    Bytes bytes;
  };
  std::vector<Segment> segments;
  std::size_t at = 2;
  while (at + 4 <= file.size() && file[at] == 0xFF) {
    const std::uint8_t marker = file[at + 1];
    if (marker == 0xD9) break;
    std::size_t end = at + 2 + (file[at + 2] << 8 | file[at + 3]);
    if (marker == 0xDA)  // a scan runs to the next marker that is neither a stuffed byte nor a restart
      while (end + 1 < file.size() && !(file[end] == 0xFF && file[end + 1] != 0 && (file[end + 1] & 0xF8) != 0xD0)) ++end;
    segments.push_back({marker, Bytes(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(end))});
    at = end;
  }
  Bytes tables, head, scans;
  int next_ac = 0, pending_ac = -1;
  for (Segment& s : segments) {
    if (s.marker == 0xC4) {
      for (std::size_t k = 4; k + 17 <= s.bytes.size();) {
        std::size_t n = 0;
        for (int i = 1; i <= 16; ++i) n += s.bytes[k + i];
        Bytes table(s.bytes.begin() + static_cast<long>(k), s.bytes.begin() + static_cast<long>(k + 17 + n));
        if (table[0] >> 4) {
          if (next_ac > 3) return {};
          pending_ac = next_ac++;
          table[0] = static_cast<std::uint8_t>(0x10 | pending_ac);
        }
        tables.insert(tables.end(), table.begin(), table.end());
        k += 17 + n;
      }
      continue;
    }
    if (s.marker == 0xDA && pending_ac >= 0) {
      s.bytes[6] = static_cast<std::uint8_t>((s.bytes[6] & 0xF0) | pending_ac);  // one component: its tables
      pending_ac = -1;
    }
    Bytes& to = s.marker == 0xDA || !scans.empty() ? scans : head;
    to.insert(to.end(), s.bytes.begin(), s.bytes.end());
  }
  Bytes out = {0xFF, 0xD8};
  out.insert(out.end(), head.begin(), head.end());
  const std::size_t length = tables.size() + 2;
  out.insert(out.end(), {0xFF, 0xC4, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
  out.insert(out.end(), tables.begin(), tables.end());
  out.insert(out.end(), scans.begin(), scans.end());
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

}  // namespace jpegfiles
