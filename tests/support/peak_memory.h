// The process's peak resident memory since a reset (Linux: /proc/self/clear_refs and VmHWM), for
// tests that a refused load makes no large block on its way to the refusal.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace peak_memory {

inline long long status_kb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stoll(line.substr(line.find(':') + 1));
  return -1;
}

// Starts a measurement; false where the peak cannot be reset (the caller skips).
class Growth {
 public:
  Growth() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    ok_ = !clear.fail();
    start_kb_ = status_kb("VmHWM");
    ok_ = ok_ && start_kb_ >= 0;
  }
  bool ok() const { return ok_; }
  // How far the peak rose above the memory held at the start, in megabytes.
  double Mb() const { return double(status_kb("VmHWM") - start_kb_) / 1024.0; }

 private:
  bool ok_ = false;
  long long start_kb_ = 0;
};

}  // namespace peak_memory
