#include "product/messages.h"

namespace vandrel {

namespace {

std::string_view ForConsole(std::string_view utf8, std::string_view cp866) { return TextIsUtf8() ? utf8 : cp866; }

}  // namespace

std::string EnglishLine(MessageId id, std::string_view filled) {
  const HoledText english = SplitAtHole(MessageText(id).english);
  if (english.hole.empty()) return std::string(english.before);
  return std::string(english.before) + std::string(filled) + std::string(english.after);
}

void WriteRussianTwin(ConsoleOut& out, MessageId id, std::string_view filled) {
  const ConsoleRussian& russian = MessageText(id).russian;
  const HoledText utf8 = SplitAtHole(russian.utf8);
  const HoledText cp866 = SplitAtHole(russian.cp866);
  out.WriteRussian(ForConsole(utf8.before, cp866.before));
  if (utf8.hole.empty()) return;
  // The filling is the run's own bytes (a listed entry, say): written as
  // they are, not as Russian text, which the Windows console layer would
  // read as code page 866.
  out.Write(filled);
  out.WriteRussian(ForConsole(utf8.after, cp866.after));
}

void WritePairLines(ConsoleOut& out, MessageId id) {
  const Message& message = MessageText(id);
  out.WriteLine(message.english);
  out.WriteRussianLine(ForConsole(message.russian.utf8, message.russian.cp866));
}

std::string_view InNotesEncoding(NotesTextId id, NotesEncoding encoding) {
  const NotesRussian& russian = NotesTextOf(id);
  return encoding == NotesEncoding::kCp1251 ? russian.cp1251 : russian.utf8;
}

}  // namespace vandrel
