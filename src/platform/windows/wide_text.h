// Shared by the Windows files: UTF-8, as the tool keeps names, to the
// UTF-16 of the system's W functions and back.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace vandrel::windows {

inline std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  const int wide_size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_size > 0 ? wide_size : 0), L'\0');
  if (wide_size > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), wide_size);
  return wide;
}

inline std::string Utf8(const wchar_t* wide, std::size_t length) {
  if (length == 0) return std::string();
  const int size = static_cast<int>(length);
  const int utf8_size = WideCharToMultiByte(CP_UTF8, 0, wide, size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(utf8_size > 0 ? utf8_size : 0), '\0');
  if (utf8_size > 0) WideCharToMultiByte(CP_UTF8, 0, wide, size, utf8.data(), utf8_size, nullptr, nullptr);
  return utf8;
}

}  // namespace vandrel::windows
