#include "driver/write_lists.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "driver/report_options.h"
#include "platform/file_system.h"
#include "platform/fixed_names.h"
#include "platform/folder_listing.h"
#include "platform/line_list.h"
#include "platform/program_output.h"
#include "platform/text_file_writer.h"
#include "rewrite/file_rewriter.h"
#include "rewrite/line_changes.h"
#include "rewrite/rewrite_rules.h"

namespace vandrel {

namespace {

constexpr std::string_view kMainUnit = "kol.pas";
// A source that names no file of its own (no such folder), so that the
// compiler only reports its settings and then stops, writing nothing.
constexpr std::string_view kProbeArguments = "-vt vandrel-probe-none\\none.pas";
constexpr std::string_view kUnitPathLine = "Using unit path: ";

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = Lower(c);
  return lowered;
}

bool IsIdentifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsIdentifierByte(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9') || c == '.'; }

std::string Trimmed(std::string_view text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && (text[start] == ' ' || text[start] == '\t' || text[start] == '\r' || text[start] == '\n'))
    ++start;
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' || text[end - 1] == '\n'))
    --end;
  return std::string(text.substr(start, end - start));
}

// The file named by a directive's argument: quotes taken off; none for a
// switch ({$I+}) or a text the compiler fills in ({$I %DATE%}).
std::optional<std::string> IncludedFile(std::string_view argument) {
  std::string name = Trimmed(argument);
  if (name.empty() || name[0] == '+' || name[0] == '-' || name[0] == '%') return std::nullopt;
  if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') name = name.substr(1, name.size() - 2);
  if (name.empty()) return std::nullopt;
  return name;
}

// The body of a "{$...}" directive: an include directive adds its file.
void ReadDirective(std::string_view body, PascalReferences* references) {
  std::size_t i = 0;
  while (i < body.size() && IsIdentifierStart(body[i])) ++i;
  const std::string word = Lowered(body.substr(0, i));
  if (word != "i" && word != "include") return;
  if (std::optional<std::string> file = IncludedFile(body.substr(i))) references->includes.push_back(*file);
}

std::string StemOf(std::string_view file) {
  const std::size_t dot = file.rfind('.');
  return std::string(dot == std::string_view::npos ? file : file.substr(0, dot));
}

std::string ExtensionOf(std::string_view file) {
  const std::size_t dot = file.rfind('.');
  return dot == std::string_view::npos ? std::string() : Lowered(file.substr(dot));
}

// The files of the current folder by their lowered names.
class FolderFiles {
 public:
  FolderFiles() {
    for (const FolderEntry& entry : ListFolder(""))
      if (!entry.is_folder) by_lowered_.emplace(Lowered(entry.name), entry.name);
  }
  // The file of that name, ignoring letter case.
  std::optional<std::string> Find(std::string_view name) const {
    const auto found = by_lowered_.find(Lowered(name));
    if (found == by_lowered_.end()) return std::nullopt;
    return found->second;
  }
  const std::map<std::string, std::string>& all() const { return by_lowered_; }

 private:
  std::map<std::string, std::string> by_lowered_;
};

struct Listed {
  std::string file;
  std::string reason;
  bool is_unit = false;
  bool needed = false;  // kol.pas needs it
};

// How many replacements inside longer words renaming `file` alone would
// make in `sources`, and the first of them (file, line).
struct Damage {
  std::size_t count = 0;
  std::string where;
};

Damage DamageOfRenaming(const std::string& file, const std::vector<std::pair<std::string, std::string>>& sources) {
  const std::vector<std::string> entries = {file};
  const RewriteRules rules(kRenamePrefix, entries);
  const RenameNames names(kRenamePrefix, entries);
  FileRewriter rewriter(rules);
  Damage damage;
  for (const auto& [name, bytes] : sources) {
    InsideWordTally tally;
    InsideWordCounter counter(names, bytes, nullptr, &tally);
    rewriter.Rewrite(name, bytes, counter);
    counter.Finish();
    if (tally.count > 0 && damage.count == 0) damage.where = name + " line " + std::to_string(tally.line);
    damage.count += tally.count;
  }
  return damage;
}

std::string Times(std::size_t count) { return count == 1 ? "once" : std::to_string(count) + " times"; }

void SaveList(const std::string& path, const std::vector<std::string>& lines) {
  TextFileWriter writer = TextFileWriter::OpenNew(path);
  for (const std::string& line : lines) {
    writer.Write(line);
    writer.EndLine();
  }
  writer.Close();
}

}  // namespace

PascalReferences ScanReferences(std::string_view source) {
  PascalReferences references;
  enum class State { kStart, kUnitName, kCode, kUses, kUsesFile };
  State state = State::kStart;
  std::size_t i = 0;
  const std::size_t size = source.size();
  while (i < size) {
    const char c = source[i];
    if (c == '{') {
      const std::size_t end = source.find('}', i + 1);
      const std::size_t stop = end == std::string_view::npos ? size : end;
      if (i + 1 < size && source[i + 1] == '$') ReadDirective(source.substr(i + 2, stop - (i + 2)), &references);
      i = stop + 1;
      continue;
    }
    if (c == '(' && i + 1 < size && source[i + 1] == '*') {
      const std::size_t end = source.find("*)", i + 2);
      const std::size_t stop = end == std::string_view::npos ? size : end;
      if (i + 2 < size && source[i + 2] == '$') ReadDirective(source.substr(i + 3, stop - (i + 3)), &references);
      i = stop + 2;
      continue;
    }
    if (c == '/' && i + 1 < size && source[i + 1] == '/') {
      while (i < size && source[i] != '\n' && source[i] != '\r') ++i;
      continue;
    }
    if (c == '\'') {
      std::size_t end = source.find('\'', i + 1);
      if (state == State::kUsesFile) state = State::kUses;
      i = end == std::string_view::npos ? size : end + 1;
      continue;
    }
    if (IsIdentifierStart(c)) {
      std::size_t end = i + 1;
      while (end < size && IsIdentifierByte(source[end])) ++end;
      const std::string_view word = source.substr(i, end - i);
      const std::string lowered = Lowered(word);
      i = end;
      switch (state) {
        case State::kStart:
          state = State::kCode;
          if (lowered == "unit") {
            references.is_unit = true;
            state = State::kUnitName;
          } else if (lowered == "uses") {
            state = State::kUses;
          }
          break;
        case State::kUnitName:
          references.unit_name = std::string(word);
          state = State::kCode;
          break;
        case State::kCode:
          if (lowered == "uses") state = State::kUses;
          break;
        case State::kUses:
          if (lowered == "in") {
            state = State::kUsesFile;
          } else {
            references.units.emplace_back(word);
          }
          break;
        case State::kUsesFile:
          break;
      }
      continue;
    }
    if (c == ';' && (state == State::kUses || state == State::kUsesFile || state == State::kUnitName))
      state = State::kCode;
    if (c >= '0' && c <= '9') {
      // A number is not a name, also where it has letters in it (1E5, $FF).
      while (i < size && IsIdentifierByte(source[i])) ++i;
      continue;
    }
    ++i;
  }
  return references;
}

std::vector<std::string> UnitFoldersFromOutput(std::string_view output) {
  std::vector<std::string> folders;
  for (const std::string& line : SplitLines(output)) {
    const std::size_t at = line.find(kUnitPathLine);
    if (at == std::string::npos) continue;
    std::string folder = Trimmed(std::string_view(line).substr(at + kUnitPathLine.size()));
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    if (!folder.empty()) folders.push_back(folder);
  }
  return folders;
}

int WriteLists(ConsoleOut& out, bool overwrite) {
  for (std::string_view list : {kNeedListFile, kRenameListFile}) {
    if (!overwrite && FileExists(std::string(list))) {
      WriteErrorLine("vandrel: " + std::string(list) +
                     " exists already; vandrel --write-lists --force writes over both lists");
      return kListsNotWritten;
    }
  }
  const FolderFiles folder;
  const std::optional<std::string> main_unit = folder.Find(kMainUnit);
  if (!main_unit) {
    WriteErrorLine("vandrel: there is no " + std::string(kMainUnit) +
                   " in this folder: run vandrel --write-lists in the library's folder");
    return kListsNotWritten;
  }

  // What kol.pas needs, file by file, in the order found.
  std::vector<Listed> listed;
  std::set<std::string> taken;  // lowered names
  std::vector<std::pair<std::string, std::string>> sources;  // listed name, bytes
  auto take = [&](const std::string& file, std::string reason, bool is_unit, bool needed) {
    if (!taken.insert(Lowered(file)).second) return false;
    listed.push_back({file, std::move(reason), is_unit, needed});
    return true;
  };
  take(*main_unit, "the main unit", true, true);
  for (std::size_t next = 0; next < listed.size(); ++next) {
    const Listed current = listed[next];
    const FileBytes bytes = FileBytes::Read(current.file);
    sources.emplace_back(current.file, std::string(bytes.view()));
    const PascalReferences references = ScanReferences(bytes.view());
    for (const std::string& unit : references.units) {
      std::optional<std::string> file = folder.Find(unit + ".pas");
      if (!file) file = folder.Find(unit + ".pp");
      if (file) take(*file, "used by " + current.file, true, true);
    }
    for (const std::string& include : references.includes) {
      std::optional<std::string> file = folder.Find(include);
      if (!file && ExtensionOf(include).empty()) file = folder.Find(include + ".inc");
      if (!file && ExtensionOf(include).empty()) file = folder.Find(include + ".pas");
      if (file) take(*file, "included by " + current.file, false, true);
    }
  }
  // The other units of the library.
  std::vector<std::string> left_out;
  for (const auto& [lowered, file] : folder.all()) {
    const std::string extension = ExtensionOf(file);
    if (taken.count(lowered) != 0 || (extension != ".pas" && extension != ".pp")) continue;
    const FileBytes bytes = FileBytes::Read(file);
    const PascalReferences references = ScanReferences(bytes.view());
    if (!references.is_unit) {
      left_out.push_back(file + " (no unit header: a program, or a file for other files to include)");
    } else if (Lowered(references.unit_name) != Lowered(StemOf(file))) {
      left_out.push_back(file + " (its header names the unit " + references.unit_name +
                         ", not " + StemOf(file) + ": a copy of another unit)");
    } else {
      take(file, "a unit of the library", true, false);
      sources.emplace_back(file, std::string(bytes.view()));
    }
  }
  if (std::optional<std::string> defines = folder.Find(kAsmSwitchFile)) {
    if (take(*defines, "the switches of the library", false, false)) {
      const FileBytes bytes = FileBytes::Read(*defines);
      sources.emplace_back(*defines, std::string(bytes.view()));
    }
  }

  // The compiler's units.
  std::string output;
  int status = 0;
  std::vector<std::string> unit_folders;
  if (!CaptureProgramOutput(kCompilerProgram, kProbeArguments, &output, &status)) {
    WriteErrorLine("vandrel: the compiler " + std::string(kCompilerProgram) +
                   " was not found, so no unit is renamed for a clash with one of its units");
  } else {
    unit_folders = UnitFoldersFromOutput(output);
    if (unit_folders.empty())
      WriteErrorLine("vandrel: the compiler named no unit folders, so no unit is renamed for a clash with one of its units");
  }
  auto compiler_unit = [&](const std::string& file) -> std::optional<std::string> {
    const std::string ppu = Lowered(StemOf(file)) + ".ppu";
    for (const std::string& unit_folder : unit_folders) {
      const std::string path = JoinPath(unit_folder, ppu);
      if (FileExists(path)) return path;
    }
    return std::nullopt;
  };

  std::vector<std::string> need_lines;
  std::vector<std::string> rename_lines;
  for (const Listed& entry : listed) {
    need_lines.push_back(entry.file);
    out.WriteLine("needfiles.txt: " + entry.file + " (" + entry.reason + ")");
  }
  for (const std::string& reason : left_out) out.WriteLine("left out: " + reason);
  for (const Listed& entry : listed) {
    if (!entry.is_unit || Lowered(entry.file) == Lowered(kMainUnit)) continue;
    const std::optional<std::string> clash = compiler_unit(entry.file);
    if (entry.needed) {
      std::string why = "renamed: " + entry.file + " (" + std::string(kMainUnit) +
                        " needs it; unrenamed, the compiler could take the original from this folder";
      if (clash) why += "; the compiler also has " + *clash;
      const Damage damage = DamageOfRenaming(entry.file, sources);
      if (damage.count > 0)
        why += "; this puts the prefix inside longer words " + Times(damage.count) + ", first in " + damage.where + ": see vandrel --check";
      out.WriteLine(why + ")");
      rename_lines.push_back(entry.file);
    } else if (clash) {
      const Damage damage = DamageOfRenaming(entry.file, sources);
      if (damage.count == 0) {
        out.WriteLine("renamed: " + entry.file + " (the compiler has a unit of that name, " + *clash + ")");
        rename_lines.push_back(entry.file);
      } else {
        out.WriteLine("not renamed: " + entry.file + " (the compiler has a unit of that name, " + *clash +
                      ", but renaming it would put the prefix inside longer words " + Times(damage.count) +
                      ", first in " + damage.where + ", and " + std::string(kMainUnit) +
                      " does not need it; a program cannot use it together with the compiler's unit)");
      }
    } else {
      out.WriteLine("not renamed: " + entry.file + " (" + std::string(kMainUnit) +
                    " does not need it and the compiler has no unit of that name)");
    }
  }
  SaveList(std::string(kNeedListFile), need_lines);
  SaveList(std::string(kRenameListFile), rename_lines);
  out.WriteLine("Wrote " + std::string(kNeedListFile) + " (" + std::to_string(need_lines.size()) + (need_lines.size() == 1 ? " file) and " : " files) and ") +
                std::string(kRenameListFile) + " (" + std::to_string(rename_lines.size()) +
                (rename_lines.size() == 1 ? " unit)." : " units).") + " Run vandrel --check to see what the rewriting will do.");
  return kListsWritten;
}

}  // namespace vandrel
