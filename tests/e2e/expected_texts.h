// The console texts that the end-to-end tests expect, as bytes: English lines
// end in CR LF, the Russian twins are code page 866. The texts are the
// catalogue's (product/messages.h); their code page bytes are worked out here
// by the tests' own table (support/code_pages.h), not by the build's.
#pragma once

#include <filesystem>
#include <functional>
#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/harness.h"
#include "platform/code_page.h"
#include "product/fixed_names.h"
#include "product/messages.h"
#include "support/code_pages.h"

namespace vandrel::e2e {

inline std::string Line(std::string_view text) { return std::string(text) + "\r\n"; }

// Lines joined, each followed by CR LF: how the tool saves every file.
inline std::string CrLf(std::initializer_list<std::string_view> lines) {
  std::string bytes;
  for (std::string_view line : lines) bytes += Line(line);
  return bytes;
}

// How a Russian text reaches the console: code page 866 (by the tests' own
// table), or UTF-8 as written in a UTF-8 locale.
using RussianBytes = std::function<std::string(std::string_view)>;
inline std::string Cp866(std::string_view utf8) { return testing::ToCp866(utf8); }

// A text of the catalogue with `filled` in its hole, each part of it passed
// through `part`.
inline std::string Filled(std::string_view text, const std::string& filled, const RussianBytes& part) {
  const HoledText split = SplitAtHole(text);
  if (split.hole.empty()) return part(text);
  return part(split.before) + filled + part(split.after);
}

// The English line of a message, with CR LF.
inline std::string EnglishLineOf(MessageId id, const std::string& filled = "") {
  return Line(Filled(MessageText(id).english, filled, [](std::string_view ascii) { return std::string(ascii); }));
}

// A message pair as a stop writes it: the English line, then the Russian
// twin without a line end.
inline std::string PairOf(MessageId id, const std::string& filled = "", const RussianBytes& russian = Cp866) {
  return EnglishLineOf(id, filled) + Filled(MessageText(id).russian.utf8, filled, russian);
}

inline const std::string kBanner = EnglishLineOf(MessageId::kBanner);

// The pairs that end a run early: no line end after the Russian text.
inline std::string ListsMissingPair(const RussianBytes& russian = Cp866) {
  return PairOf(MessageId::kListsMissing, "", russian);
}

inline std::string SourcesMissingPair() { return PairOf(MessageId::kSourcesMissing); }

// The entry's bytes appear as listed.
inline std::string OutsideOutputPair(const std::string& entry) { return PairOf(MessageId::kOutsideOutput, entry); }

// After a compiler run that did not end with status 0; the status as the
// tool shows it.
inline std::string FailedBuildPair(const std::string& status) { return PairOf(MessageId::kBuildFailed, status); }

// A line of the target's own text (on standard error, and the answers to
// --help and --version): LF natively, CR LF for the Windows build.
inline std::string NativeLine(std::string_view text) {
  return std::string(text) + (CurrentTarget().windows ? "\r\n" : "\n");
}

// Standard error as the tool wrote it. Under Wine, lines of Wine's own (the
// set-up of a new prefix, say) may come before the tool's.
inline ::testing::AssertionResult ErrIs(const std::string& err, const std::string& expected) {
  const bool same = CurrentTarget().windows
                        ? err.size() >= expected.size() && err.compare(err.size() - expected.size(), expected.size(),
                                                                       expected) == 0
                        : err == expected;
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "standard error\n  expected: " << Printable(expected)
                                       << "\n  actual:   " << Printable(err);
}

// The hint after the failure report when the compiler is not found.
inline std::string CompilerNotFoundHint() {
  if (CurrentTarget().windows)
    return NativeLine("vandrel: the compiler fpc.exe was not found on PATH") +
           NativeLine("vandrel: the Free Pascal installer for Windows puts its folder there");
  return NativeLine("vandrel: the compiler was not found on PATH (as fpc.exe or fpc)") +
         NativeLine("vandrel: Debian's package fp-compiler has it: apt install fp-compiler");
}

// The line on standard error for an entry of needfiles.txt (line `line`)
// that names no file: "missing", or "a folder, not a file".
inline std::string NotAFileLine(int line, const std::string& what, const std::string& entry) {
  return NativeLine("vandrel: needfiles.txt:" + std::to_string(line) + ": " + what + ": " + entry);
}

// Written once all listed sources are found, before the rewriting.
inline std::string StartPair(const RussianBytes& russian = Cp866) {
  return Line(PairOf(MessageId::kStart, "", russian));
}

// The separator of the paths the tool forms on the target.
inline std::string Sep() { return std::string(1, TargetSeparator()); }

// The deletion question, after its empty line; no line end after the Russian.
inline std::string Question(const RussianBytes& russian = Cp866) {
  return Line("") + PairOf(MessageId::kDeleteQuestion, "", russian);
}

// After the answer yes.
inline std::string CleaningUp() { return EnglishLineOf(MessageId::kCleaningUp); }

// The name the tool gives a copy on the target: on POSIX with its last part
// in lower case ("A" to "Z"), as Free Pascal looks for unit files there; on
// Windows as it is.
inline std::string CopyName(std::string_view name) {
  std::string copy(name);
  if (CurrentTarget().windows) return copy;
  const std::size_t last = copy.find_last_of("\\/");
  for (std::size_t i = last == std::string::npos ? 0 : last + 1; i < copy.size(); ++i)
    if (copy[i] >= 'A' && copy[i] <= 'Z') copy[i] = static_cast<char>(copy[i] + ('a' - 'A'));
  return copy;
}

// The prefix of the renamed units, for the tests whose copies carry it
// without being about it; the worked examples spell it out, as the
// documents show them.
inline const std::string kPrefix(kRenamePrefix);

// The compiler's options as the run passes them: every test that expects
// them, as one command line or as words, takes them from here.
inline constexpr char kCompilerOptions[] = "-Mdelphi -Rintel -OG2p3 -Xs -XX -CX -Sg";

// The options one word each, followed by `main_unit` as the compiler gets it.
inline std::vector<std::string> CompilerArgumentWords(const std::string& main_unit) {
  std::vector<std::string> words;
  const std::string_view options = kCompilerOptions;
  for (std::size_t start = 0; start < options.size();) {
    const std::size_t blank = std::min(options.find(' ', start), options.size());
    words.emplace_back(options.substr(start, blank - start));
    start = blank + 1;
  }
  words.push_back(main_unit);
  return words;
}

// The command line that the tool hands the system for the compiler.
inline const std::string kCompilerCommandLine =
    std::string("\"fpc.exe\" ") + kCompilerOptions + " portedlib\\kol.pas";

// The current folder as the tool reports it on the target.
inline std::string ReportedFolder(const std::filesystem::path& folder) {
  std::string path = std::filesystem::canonical(folder).string();
  if (!CurrentTarget().windows) return path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return "Z:" + path;  // Wine shows the Unix root as drive Z:
}

// The notes after a run in the folder that the tool reports as given, their
// Russian texts passed through `text` (into the notes' encoding): on Windows
// the seven lines that tell how to add the folder to fpc.cfg; elsewhere the
// lines that give the command building a program on portedlib, for both
// Windows targets, as the stand-in compiler leaves no unit that tells one.
inline std::string NotesLines(const std::string& reported_folder, const RussianBytes& text) {
  const std::string library = reported_folder + Sep() + "portedlib";
  auto russian = [&text](NotesTextId id) { return text(NotesTextOf(id).utf8); };
  std::string middle;
  if (CurrentTarget().windows) {
    middle = Line(russian(NotesTextId::kCopyIt)) + Line(russian(NotesTextId::kEditFpcCfg)) +
             Line(russian(NotesTextId::kNoBlankAfterFu));
  } else {
    middle = Line(russian(NotesTextId::kRunInstall)) + Line(russian(NotesTextId::kOrNameTheFolder)) +
             "  fpc -Twin64 -Mdelphi -Fu" + library + " prog.dpr   (Win32: -Twin32 -Pi386)\r\n";
  }
  return russian(NotesTextId::kCompiledIn) + library + "\r\n" + " \r\n" + middle + " \r\n" +
         Line(russian(NotesTextId::kReady));
}

// The notes file of a run in the folder that the tool reports as given, in
// the harness's "C" locale: code page 1251 natively; under Wine that locale
// makes the ANSI code page 1252, so the Windows program writes UTF-8 after a
// byte-order mark (the folder has ASCII names only).
inline std::string NotesBytes(const std::string& reported_folder) {
  const bool utf8 = CurrentTarget().windows;
  return std::string(utf8 ? "\uFEFF" : "") +
         NotesLines(reported_folder,
                    [utf8](std::string_view russian) { return utf8 ? std::string(russian) : testing::ToCp1251(russian); });
}

}  // namespace vandrel::e2e
