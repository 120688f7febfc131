// Where the demos' data and its generator are, for the tests of that data.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace demodata {

inline std::string data_path(const std::string& relative) {
  return std::string(TARNEL_SOURCE_DIR) + "/demos/data/" + relative;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace demodata
