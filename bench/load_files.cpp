// The large-file load benchmarks' temporary folders, file writing and read-the-bytes baseline.
#include "bench/load_files.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace bench {

// Supplies a load benchmark with a file to read and a time to judge it by: a model is written into
// a uniquely named folder, and plain stdio reads of it give the baseline. A failed setup step ends
// the process, while cleanup ignores its errors. The folder object must outlive the loads, as its
// destructor deletes the files.
TempFolder::TempFolder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp overwrites the X's in place, so pattern must be writable and afterwards holds the real
  // name.
  if (!mkdtemp(pattern.data())) std::abort();
  dir_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void WriteBytes(const std::string& path, const void* bytes, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  const bool written = std::fwrite(bytes, 1, size, f) == size;
  // Closing comes first in the test, so the file is closed even after a short write, and a failed
  // final flush counts too.
  if (std::fclose(f) != 0 || !written) std::abort();
}

double ReadBytesSeconds(const std::string& path) {
  using Clock = std::chrono::steady_clock;
  double best = 0;
  for (int run = 0; run < 5; ++run) {
    const Clock::time_point start = Clock::now();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) std::abort();
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    // Not zeroed first: the readers take their buffers as they come too.
    const std::size_t length = std::size_t(std::max(size, 0L));
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[length]);
    const bool read = std::fread(bytes.get(), 1, length, f) == length;
    std::fclose(f);
    if (!read) std::abort();
    benchmark::DoNotOptimize(bytes.get());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (run == 0 || seconds < best) best = seconds;
  }
  return best;
}

void RegisterLoad(const std::string& name, void (*fn)(benchmark::State&)) {
  // With manual time, fn must call SetIterationTime in each iteration, as TimedLoads does.
  benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
}

}  // namespace bench
