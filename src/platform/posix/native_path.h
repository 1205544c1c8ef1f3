// Shared by the POSIX files: the tool writes paths with "\", as they are
// written on Windows; the system wants "/".
#pragma once

#include <string>

namespace vandrel::posix {

inline std::string NativePath(const std::string& path) {
  std::string native = path;
  for (char& c : native)
    if (c == '\\') c = '/';
  return native;
}

}  // namespace vandrel::posix
