// TFPS: counts updates (rendered frames or logic steps) per measuring interval, with a running
// average.
#pragma once

#include <cstdint>
#include <functional>

class TFPS {
 public:
  // start_ticks: the program timer's tick count now, which the first interval counts as updates.
  explicit TFPS(int start_ticks, std::function<int()> clock = nullptr, std::function<std::int64_t()> memory = nullptr);
  void Update();

  int renders;
  int FPS = 999;
  int interval = 999;
  int averagefps = 60;
  int framedrops = 0;
  int memory = 0;
  int oldlooptime = 0;
  int looptime = 0;
  float multi = 0.0f;
  int old;
  int totalfps = 30;
  int Ticks = 0;

 private:
  std::function<int()> clock_;
  std::function<std::int64_t()> memory_in_use_;
};
