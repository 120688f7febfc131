// Mapping a file for reading where the system has mappings (Linux); elsewhere nothing maps and the
// readers read the file as before.
#include "engine/core/mesh/large_arrays.h"

#if defined(__linux__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace large_arrays {

MappedFile::~MappedFile() {
#if defined(__linux__)
  if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
#endif
}

bool MappedFile::map_descriptor(int fd, std::size_t most) {
#if defined(__linux__)
  if (data_ || fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return false;
  const std::size_t size = std::size_t(st.st_size);
  if (size < kMapFrom || size > most) return false;
  // Filled in ahead: one call instead of a fault for every few pages as the reader goes.
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (p == MAP_FAILED) return false;
  ::madvise(p, size, MADV_SEQUENTIAL);
  data_ = static_cast<const std::uint8_t*>(p);
  size_ = size;
  return true;
#else
  (void)fd;
  (void)most;
  return false;
#endif
}

bool MappedFile::Map(std::FILE* file, std::size_t most) {
#if defined(__linux__)
  return file && map_descriptor(::fileno(file), most);
#else
  (void)file;
  (void)most;
  return false;
#endif
}

bool MappedFile::Map(const std::string& path, std::size_t most) {
#if defined(__linux__)
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool mapped = map_descriptor(fd, most);
  ::close(fd);
  return mapped;
#else
  (void)path;
  (void)most;
  return false;
#endif
}

}  // namespace large_arrays
