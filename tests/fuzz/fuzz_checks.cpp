#include "fuzz/fuzz_checks.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <system_error>
#include <utility>

#include "base/ascii.h"
#include "base/failure.h"
#include "product/fixed_names.h"
#include "text_files/line_list.h"
#include "product/output_plan.h"
#include "reference/literal_rewrite.h"
#include "rewrite/file_rewriter.h"
#include "rewrite/line_changes.h"
#include "rewrite/modify_file.h"
#include "support/line_files.h"
#include "support/rewrite_lines.h"

namespace vandrel::fuzz {

namespace fs = std::filesystem;

namespace {

std::string Escaped(std::string_view bytes) {
  std::string text = "\"";
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (byte >= 32 && byte < 127) {
      text += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      text += hex;
    }
  }
  return text + "\"";
}

std::string Describe(const std::vector<std::string>& lines) {
  std::string text = "{";
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? ", " : "") + Escaped(lines[i]);
  return text + "}";
}

// A folder of its own for the whole process, made the current folder only
// while a check works in it, with an output folder inside.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device random;
    path_ = fs::temp_directory_path() / ("vandrel-fuzz-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(path_ / std::string(kOutputFolder));
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const ScratchFolder& Scratch() {
  static const ScratchFolder scratch;
  return scratch;
}

// Makes the scratch folder current for its lifetime.
class InScratch {
 public:
  InScratch() : previous_(fs::current_path()) { fs::current_path(Scratch().path()); }
  ~InScratch() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
  }
  InScratch(const InScratch&) = delete;
  InScratch& operator=(const InScratch&) = delete;

 private:
  fs::path previous_;
};

void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// Empty when every CR is followed by LF, every LF follows a CR, and the
// bytes end in CR LF unless they are empty.
std::string CheckCrLfEverywhere(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))
      return "a CR without LF at byte " + std::to_string(i);
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return "an LF without CR at byte " + std::to_string(i);
  }
  if (!bytes.empty() && (bytes.size() < 2 || bytes.substr(bytes.size() - 2) != "\r\n"))
    return "does not end in CR LF";
  return "";
}

std::string CheckLineListFiles(std::string_view bytes, const std::vector<std::string>& lines) {
  InScratch in_scratch;
  const std::string source = "list.txt";
  const std::string saved = "saved.txt";
  WriteBytes(source, bytes);
  try {
    // load replaces what the list held.
    LineList list = testing::ListOf({"left over"});
    list.load(source);
    if (list.lines() != lines) return "load gives " + Describe(list.lines()) + ", the split " + Describe(lines);
    testing::SaveLines(list, saved);
    const std::string written = ReadBytes(saved);
    if (written != literal::JoinLines(lines)) return "the writer writes " + Escaped(written);
    LineList again;
    again.load(saved);
    if (again.lines() != lines) return "loading the saved file gives " + Describe(again.lines());
  } catch (const Failure& failure) {
    return "the file services failed: " + failure.kind() + " : " + failure.message();
  }
  return "";
}

// ModifyFile scans a file ahead in pieces of 32 KiB, split in parts, which a
// fuzz input of a few KiB never fills: the source over and over, past two
// pieces, must give what RewriteLines gives line by line on the
// same lines (the literal reference is too slow for this size; RewriteLines
// has just been held against it on the source itself).
std::string CheckLargeFile(const RewriteRules& rules, const RewriteInput& input, const std::string& on_disk,
                           const std::string& output) {
  constexpr std::size_t kLargeFile = 70 << 10;
  std::string large;
  int copies = 0;
  for (; large.size() < kLargeFile; ++copies) large += input.source;
  WriteBytes(on_disk, large);
  ModifyFile(rules, FileJob{on_disk, output});
  std::vector<std::string> lines = literal::SplitLines(large);
  testing::RewriteLines(lines, "kol", input.file_name, input.rename_list);
  const std::string expected = Joined(lines);
  const std::string written = ReadBytes(output);
  if (written == expected) return "";
  std::size_t at = 0;
  while (at < written.size() && at < expected.size() && written[at] == expected[at]) ++at;
  const std::size_t from = at < 40 ? 0 : at - 40;
  return "ModifyFile on the source " + std::to_string(copies) + " times over (" + std::to_string(large.size()) +
         " bytes) writes " + std::to_string(written.size()) + " bytes, RewriteLines gives " +
         std::to_string(expected.size()) + "; from byte " + std::to_string(from) + ": " +
         Escaped(std::string_view(written).substr(from, 120)) + ", RewriteLines " +
         Escaped(std::string_view(expected).substr(from, 120));
}

// The lines that the rewriting tells its watcher of: their numbers and
// how they are written; and where a line's replacements are located, that
// they give the line as written (but for the letter case of the names).
class ToldLines final : public ChangeWatcher {
 public:
  ToldLines(const RenameNames& names, std::string_view source, bool switch_file)
      : ChangeWatcher(names, source, Told::kEveryLine), switch_file_(switch_file) {}

  std::vector<std::pair<std::size_t, std::string>> lines;
  std::string problem;

 private:
  void OnChanged(const ChangedLine& line) override {
    lines.emplace_back(LineNumberAt(source(), line.source_at), std::string(line.after));
    // The assembler switch's "." is no replacement.
    if (!line.located || switch_file_ || !problem.empty()) return;
    const std::optional<std::string> rebuilt = testing::WithPrefixesAt(line.before, line.replacements);
    if (!rebuilt)
      problem = "replacements out of place in " + Escaped(line.after);
    else if (!EqualIgnoringAsciiCase(*rebuilt, line.after))
      problem = "the replacements give " + Escaped(*rebuilt) + " for " + Escaped(line.after);
  }

  bool switch_file_;
};

// The watcher of the rewriting is told of every line that changes, and of
// no other, with replacements that give the line as written.
std::string CheckToldLines(const RewriteInput& input, const std::vector<std::string>& lines,
                           const std::vector<std::string>& expected) {
  const RewriteRules rules("kol", input.rename_list);
  const RenameNames names("kol", input.rename_list);
  ToldLines told(names, input.source, LowerAscii(input.file_name) == "delphidef.inc");
  DroppedLines dropped;
  FileRewriter(rules).Rewrite(input.file_name, input.source, dropped, &told);
  if (!told.problem.empty()) return "the watcher: " + told.problem;
  std::vector<std::pair<std::size_t, std::string>> changed;
  for (std::size_t i = 0; i < lines.size() && i < expected.size(); ++i)
    if (lines[i] != expected[i]) changed.emplace_back(i + 1, expected[i]);
  if (told.lines == changed) return "";
  std::string text = "the watcher is told of lines";
  for (const auto& [number, after] : told.lines) text += " " + std::to_string(number) + ":" + Escaped(after);
  return text;
}

}  // namespace

std::string CheckLineList(std::string_view bytes, Depth depth) {
  const std::vector<std::string> lines = SplitLines(bytes);
  const std::vector<std::string> reference = literal::SplitLines(bytes);
  std::string problem;
  if (lines != reference) {
    problem = "split " + Describe(lines) + ", reference " + Describe(reference);
  } else {
    for (const std::string& line : lines)
      if (line.find_first_of("\r\n") != std::string::npos) problem = "a line holds a line end: " + Escaped(line);
  }
  if (problem.empty()) {
    const std::string joined = literal::JoinLines(lines);
    if (std::string crlf = CheckCrLfEverywhere(joined); !crlf.empty()) problem = "joined: " + crlf;
    else if (SplitLines(joined) != lines) problem = "the joined form splits into " + Describe(SplitLines(joined));
  }
  if (problem.empty() && depth >= Depth::kFiles) problem = CheckLineListFiles(bytes, lines);
  return problem.empty() ? "" : "file bytes " + Escaped(bytes) + ": " + problem;
}

Depth SampledDepth(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  return hash % 128 == 0 ? Depth::kLargeFile : hash % 8 == 0 ? Depth::kFiles : Depth::kMemory;
}

RewriteInput DecodeRewriteInput(std::string_view bytes) {
  RewriteInput input;
  const std::size_t first = bytes.find('\0');
  input.file_name = std::string(bytes.substr(0, first));
  if (first == std::string_view::npos) return input;
  const std::size_t second = bytes.find('\0', first + 1);
  input.rename_list = SplitLines(bytes.substr(first + 1, second == std::string_view::npos ? second : second - first - 1));
  if (second != std::string_view::npos) input.source = std::string(bytes.substr(second + 1));
  return input;
}

std::string EncodeRewriteInput(const RewriteInput& input) {
  return input.file_name + '\0' + literal::JoinLines(input.rename_list) + '\0' + input.source;
}

std::string CheckRewrite(std::string_view bytes, Depth depth) {
  const RewriteInput input = DecodeRewriteInput(bytes);
  const std::string prefix = "kol";
  const std::vector<std::string> lines = literal::SplitLines(input.source);
  std::vector<std::string> expected = lines;
  literal::RewriteLines(expected, prefix, input.file_name, input.rename_list);

  std::string problem;
  for (const bool compact : {false, true}) {
    const RewriteRules rules(prefix, input.rename_list, compact ? testing::CompactLimits() : AutomatonLimits());
    std::vector<std::string> actual = lines;
    testing::RewriteLines(rules, input.file_name, actual);
    if (actual != expected) {
      problem = std::string(compact ? "compact, " : "") + "line by line gives " + Describe(actual);
      break;
    }
  }

  if (problem.empty()) problem = CheckToldLines(input, lines, expected);

  if (problem.empty() && depth >= Depth::kFiles) {
    // Through the files: the listed name decides only the assembler switch,
    // so a name that is not "delphidef.inc" in some case is saved as any
    // other plain name. As in a run, the rules serve file after file, each
    // starting afresh: the source, then the same bytes under the name that
    // decides the switch the other way, then the source again.
    const bool switch_file = LowerAscii(input.file_name) == "delphidef.inc";
    const std::string on_disk = switch_file ? input.file_name : "source.pas";
    const std::string other = switch_file ? "source.pas" : "delphidef.inc";
    std::vector<std::string> other_expected = lines;
    literal::RewriteLines(other_expected, prefix, other, input.rename_list);
    InScratch in_scratch;
    WriteBytes(on_disk, input.source);
    WriteBytes(other, input.source);
    const std::string output = OutputName(prefix, on_disk, false);
    const std::string other_output = OutputName(prefix, other, false);
    try {
      const RewriteRules rules(prefix, input.rename_list);
      for (const std::string& name : {on_disk, other, on_disk}) {
        const std::string copy = name == on_disk ? output : other_output;
        ModifyFile(rules, FileJob{name, copy});
        const std::string written = ReadBytes(copy);
        if (written != Joined(name == on_disk ? expected : other_expected)) {
          problem = "ModifyFile writes " + Escaped(written) + " for " + Escaped(name);
          break;
        }
      }
      if (problem.empty() && depth >= Depth::kLargeFile && !input.source.empty())
        problem = CheckLargeFile(rules, input, on_disk, output);
    } catch (const Failure& failure) {
      problem = "ModifyFile failed: " + failure.kind() + " : " + failure.message();
    }
    std::error_code ignored;
    for (const std::string& name : {on_disk, other, output, other_output}) fs::remove(name, ignored);
  }
  if (problem.empty()) return "";
  return "file name " + Escaped(input.file_name) + "\nrename list " + Describe(input.rename_list) + "\nlines " +
         Describe(lines) + "\nreference " + Describe(expected) + "\n" + problem;
}

}  // namespace vandrel::fuzz
