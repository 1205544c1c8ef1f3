// Every fixed text that the user reads of a run, in one table: the banner,
// the message pairs of the console (an English line, then the same in
// Russian), the deletion question, the clean-up notice, and the Russian
// lines of the notes. The code names a text by its id. README.md, the
// manual page and doc/internals.md show the console's messages, and a test
// holds them against this table.
//
// Russian is written here readable, in UTF-8. Its code page bytes (866 for
// the console, 1251 for the notes) are made when the program is compiled,
// by the conversion of base/code_page_tables.h: a character that the
// code page lacks, or a text that is no UTF-8, stops the build with an error
// that names CharacterNotInCodePage866, CharacterNotInCodePage1251 or
// TextIsNotUtf8 and points at the text.
//
// A fixed name of the tool in a text is written as its constant in braces,
// "{kOutputFolder}" (fixed_names.h), and put in when the program is
// compiled; a name that is none of kFixedNames stops the build
// (UnknownFixedName). A message that tells something of the run (a listed
// entry, the compiler's exit status) has one hole, "{NAME}", in its English
// and in its Russian text alike, named as the documentation shows it; the
// run's own bytes go there unchanged. English and Russian naming different
// holes stop the build too (HoleDiffersBetweenEnglishAndRussian), and so
// does an English text beyond ASCII (EnglishTextIsNotAscii).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/code_page.h"
#include "base/code_page_tables.h"
#include "platform/console.h"
#include "product/fixed_names.h"

namespace vandrel {

namespace catalogue {

// A string literal as a template argument, so that its converted bytes can
// be kept in a constant of their own (kConverted below).
template <std::size_t N>
struct Literal {
  char text[N] = {};
  consteval Literal(const char (&literal)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = literal[i];
  }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// Never defined, never called in a run: a constant evaluation that reaches
// one fails, and the compiler's error names it.
void CharacterNotInCodePage866();
void CharacterNotInCodePage1251();
void TextIsNotUtf8();
void HoleDiffersBetweenEnglishAndRussian();
void UnknownFixedName();
void EnglishTextIsNotAscii();

// The fixed names that a text can name, by their constants.
struct FixedName {
  std::string_view constant;
  std::string_view text;
};
inline constexpr FixedName kFixedNames[] = {
    {"kNeedListFile", kNeedListFile},
    {"kRenameListFile", kRenameListFile},
    {"kOutputFolder", kOutputFolder},
};

// `text` with its fixed names put in, into `out` (when not null); its
// length. A hole that names no constant (no "k" first) stays as it is.
// By index throughout: with the sanitizers GCC cannot compare pointers into
// a template argument's text while it compiles the catalogue.
constexpr std::size_t PutInFixedNames(std::string_view text, char* out) {
  std::size_t size = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t close = i + 1;
    while (text[i] == '{' && close < text.size() && text[close] != '}') ++close;
    if (text[i] != '{' || close >= text.size() || text[i + 1] != 'k') {
      if (out != nullptr) out[size] = text[i];
      ++size;
      ++i;
      continue;
    }
    const std::string_view constant = text.substr(i + 1, close - i - 1);
    std::size_t k = 0;
    while (k < std::size(kFixedNames) && kFixedNames[k].constant != constant) ++k;
    if (k == std::size(kFixedNames)) UnknownFixedName();
    for (char c : kFixedNames[k].text) {
      if (out != nullptr) out[size] = c;
      ++size;
    }
    i = close + 1;
  }
  return size;
}

template <Literal text>
struct WithFixedNames {
  static constexpr std::size_t kSize = PutInFixedNames(text.view(), nullptr);
  static constexpr std::array<char, kSize> kBytes = [] {
    std::array<char, kSize> bytes = {};
    PutInFixedNames(text.view(), bytes.data());
    return bytes;
  }();
  static constexpr std::string_view view() { return {kBytes.data(), kSize}; }
};

template <std::size_t N>
struct Bytes {
  std::array<char, N> bytes = {};
  std::size_t size = 0;
};

template <CodePage page, std::size_t N>
consteval Bytes<N> ConvertOrStop(std::string_view utf8) {
  Bytes<N> out;
  switch (ToCodePage(utf8, page, out.bytes.data(), &out.size)) {
    case Conversion::kDone:
      break;
    case Conversion::kNotUtf8:
      TextIsNotUtf8();
      break;
    case Conversion::kNotInCodePage:
      if (page == CodePage::k866)
        CharacterNotInCodePage866();
      else
        CharacterNotInCodePage1251();
      break;
  }
  return out;
}

template <CodePage page, Literal text>
inline constexpr Bytes<WithFixedNames<text>::kSize> kConverted =
    ConvertOrStop<page, WithFixedNames<text>::kSize>(WithFixedNames<text>::view());

template <CodePage page, Literal text>
constexpr std::string_view ConvertedView() {
  return {kConverted<page, text>.bytes.data(), kConverted<page, text>.size};
}

}  // namespace catalogue

// A Russian text of the console: UTF-8 for a terminal that reads it, code
// page 866 for every other.
struct ConsoleRussian {
  std::string_view utf8;
  std::string_view cp866;
};

// A Russian text of the notes: UTF-8, or code page 1251 for Notepad.
struct NotesRussian {
  std::string_view utf8;
  std::string_view cp1251;
};

template <catalogue::Literal text>
consteval std::string_view English() {
  return catalogue::WithFixedNames<text>::view();
}

template <catalogue::Literal text>
consteval ConsoleRussian Console() {
  return {catalogue::WithFixedNames<text>::view(), catalogue::ConvertedView<CodePage::k866, text>()};
}

template <catalogue::Literal text>
consteval NotesRussian Notes() {
  return {catalogue::WithFixedNames<text>::view(), catalogue::ConvertedView<CodePage::k1251, text>()};
}

// A text split at its hole: `hole` is the name between "{" and "}", empty
// (and `after` too) for a text without one.
struct HoledText {
  std::string_view before;
  std::string_view hole;
  std::string_view after;
};

constexpr HoledText SplitAtHole(std::string_view text) {
  // By index, not by std::string_view::find: with the sanitizers GCC cannot
  // compare the pointer that find() gives into a template argument's text
  // while it compiles the catalogue.
  std::size_t open = 0;
  while (open < text.size() && text[open] != '{') ++open;
  std::size_t close = open;
  while (close < text.size() && text[close] != '}') ++close;
  if (close >= text.size()) return {text, {}, {}};
  return {text.substr(0, open), text.substr(open + 1, close - open - 1), text.substr(close + 1)};
}

enum class MessageId {
  kBanner,
  kListsMissing,
  kSourcesMissing,
  kOutsideOutput,
  kStart,
  kBuildFailed,
  kDeleteQuestion,
  kCleaningUp,
  kCount,
};

// One message of the console: the English line and its Russian twin, which
// the banner and the clean-up notice have not (empty texts).
struct Message {
  consteval Message(MessageId message_id, std::string_view english_text, ConsoleRussian russian_text)
      : id(message_id), english(english_text), russian(russian_text) {
    for (char c : english)
      if (static_cast<unsigned char>(c) >= 0x80) catalogue::EnglishTextIsNotAscii();
    const std::string_view hole = SplitAtHole(english).hole;
    if (!russian.utf8.empty() &&
        (SplitAtHole(russian.utf8).hole != hole || SplitAtHole(russian.cp866).hole != hole))
      catalogue::HoleDiffersBetweenEnglishAndRussian();
  }

  MessageId id;
  std::string_view english;
  ConsoleRussian russian;
};

inline constexpr ConsoleRussian kEnglishOnly = {};

// In the order of MessageId.
inline constexpr std::array<Message, static_cast<std::size_t>(MessageId::kCount)> kMessages = {{
    {MessageId::kBanner, English<"Tessmar's Vandrel for using with FPC. Vertion 0.99.5b">(), kEnglishOnly},
    {MessageId::kListsMissing, English<"Error! A file {kNeedListFile} or {kRenameListFile} does not exist. ">(),
     Console<"Ошибка! Файл {kNeedListFile} или {kRenameListFile} не существует. ">()},
    {MessageId::kSourcesMissing, English<"Error! Some files does not exist. ">(),
     Console<"Ошибка! Некоторые файлы не существуют. ">()},
    {MessageId::kOutsideOutput, English<"Error! The file {NAME} would be written outside the folder {kOutputFolder}. ">(),
     Console<"Ошибка! Файл {NAME} был бы записан вне каталога {kOutputFolder}. ">()},
    {MessageId::kStart, English<" All is well , all files seem to exist . Modifying them ... ">(),
     Console<" Всё хорошо, кажется, все файлы существуют. Модифицирую их ... ">()},
    {MessageId::kBuildFailed,
     English<"Error! The compiler failed with exit status {N}. The rewritten sources stay in the folder "
             "{kOutputFolder}. ">(),
     Console<"Ошибка! Компилятор завершился с кодом выхода {N}. Измененные исходники остались в каталоге "
             "{kOutputFolder}. ">()},
    {MessageId::kDeleteQuestion, English<"Would you like to delete a modified sources? Y/N ">(),
     Console<"Вы хотите удалить измененные исходники? Y/N ">()},
    {MessageId::kCleaningUp, English<"Cleaning up...">(), kEnglishOnly},
}};

constexpr bool InIdOrder(const std::array<Message, kMessages.size()>& messages) {
  for (std::size_t i = 0; i < messages.size(); ++i)
    if (static_cast<std::size_t>(messages[i].id) != i) return false;
  return true;
}
static_assert(InIdOrder(kMessages), "kMessages must list each MessageId once, in order");

constexpr const Message& MessageText(MessageId id) { return kMessages[static_cast<std::size_t>(id)]; }

enum class NotesTextId {
  kCompiledIn,
  kInstalledIn,
  kCopyIt,
  kEditFpcCfg,
  kNoBlankAfterFu,
  kFindsUnitsItself,
  kProgramCommand,
  kRunInstall,
  kOrNameTheFolder,
  kReady,
  kCount,
};

struct NotesText {
  NotesTextId id;
  NotesRussian russian;
};

// In the order of NotesTextId. A line that the folder or a command follows
// ends in a blank.
inline constexpr std::array<NotesText, static_cast<std::size_t>(NotesTextId::kCount)> kNotesTexts = {{
    {NotesTextId::kCompiledIn, Notes<"Библиотека KOL скомпилирована в ">()},
    {NotesTextId::kInstalledIn, Notes<"Библиотека KOL установлена в ">()},
    {NotesTextId::kCopyIt, Notes<"Скопируйте ее в нужный Вам каталог,">()},
    {NotesTextId::kEditFpcCfg,
     Notes<"и отредактируйте файл настроек FPC ' fpc.cfg', добавьте в него строку -Fu(путь, где находится "
           "библиотека).">()},
    {NotesTextId::kNoBlankAfterFu, Notes<"Между FuC и путем не должно быть пробелов, примерно так: -FuC:\\mylibs.">()},
    {NotesTextId::kFindsUnitsItself,
     Notes<"Компилятор FPC сам ищет модули в этом каталоге, так что править fpc.cfg не нужно.">()},
    {NotesTextId::kProgramCommand, Notes<"Программа на KOL собирается командой:">()},
    {NotesTextId::kRunInstall,
     Notes<"Чтобы компилятор FPC находил ее сам, без правки fpc.cfg, выполните в этом каталоге vandrel --install.">()},
    {NotesTextId::kOrNameTheFolder,
     Notes<"Или укажите каталог библиотеки в команде сборки, сразу после -Fu, без пробела:">()},
    {NotesTextId::kReady, Notes<"Теперь библиотека KOL готова к использованию совместно с FPC!">()},
}};

constexpr bool InIdOrder(const std::array<NotesText, kNotesTexts.size()>& texts) {
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (static_cast<std::size_t>(texts[i].id) != i) return false;
  return true;
}
static_assert(InIdOrder(kNotesTexts), "kNotesTexts must list each NotesTextId once, in order");

constexpr const NotesRussian& NotesTextOf(NotesTextId id) {
  return kNotesTexts[static_cast<std::size_t>(id)].russian;
}

// The English line of a message with `filled` in its hole, without the line
// end.
std::string EnglishLine(MessageId id, std::string_view filled = {});

// The Russian twin of a message in the console's encoding (TextIsUtf8), with
// `filled` written unchanged in its hole; no line end.
void WriteRussianTwin(ConsoleOut& out, MessageId id, std::string_view filled = {});

// A message without a hole: its English line, then its Russian twin, each
// ended by CR LF.
void WritePairLines(ConsoleOut& out, MessageId id);

// A Russian text of the notes in `encoding`.
std::string_view InNotesEncoding(NotesTextId id, NotesEncoding encoding);

}  // namespace vandrel
