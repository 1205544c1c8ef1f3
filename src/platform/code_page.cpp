#include "platform/code_page.h"

#include "base/code_page_tables.h"

namespace vandrel {

std::wstring Cp866ToWide(std::string_view cp866) {
  std::wstring wide;
  wide.reserve(cp866.size());
  for (char c : cp866) {
    const auto byte = static_cast<unsigned char>(c);
    wide += static_cast<wchar_t>(byte < 0x80 ? char16_t(byte) : kCp866UpperHalf[byte - 0x80]);
  }
  return wide;
}

std::string_view NotesPreamble(NotesEncoding encoding) {
  return encoding == NotesEncoding::kUtf8WithByteOrderMark ? std::string_view("\uFEFF") : std::string_view();
}

}  // namespace vandrel
