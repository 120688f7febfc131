// Letter case of strings (UTF-8): every letter that has another case is converted, not only ASCII.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string Upper(std::string_view text);
std::string Lower(std::string_view text);

}  // namespace platform
