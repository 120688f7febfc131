// Large arrays for the model readers: a whole file's bytes mapped for reading in place, where the
// system allows it and the file is large enough for a mapping to pay, instead of a copy of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace large_arrays {

class MappedFile {
 public:
  // Files smaller than this are read as they always were: mapping one costs more than a copy.
  static constexpr std::size_t kMapFrom = std::size_t(1) << 20;

  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps the whole regular file open as file (or named path) for reading, its pages filled in
  // ahead; false, holding nothing, when the system cannot map it or it is smaller than kMapFrom or
  // larger than most bytes.
  bool Map(std::FILE* file, std::size_t most);
  bool Map(const std::string& path, std::size_t most);

  const std::uint8_t* Data() const { return data_; }
  std::size_t Size() const { return size_; }

 private:
  bool map_descriptor(int fd, std::size_t most);
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace large_arrays
