/*
 * Works out which files of a library folder belong in the two lists, and writes them. WriteLists
 * is the entry: it refuses before anything is written, asks the compiler for its unit folders,
 * lets MakeLists decide, prints the report and saves both lists. MakeLists follows the uses
 * clauses and include directives from kol.pas through a growing queue, adds the other units of the
 * folder, and then settles file by file whether to rename. The references come from Scanner, a
 * small reader of Pascal that knows comments, strings, conditionals and uses clauses and skips
 * over the rest of the language.
 */
#include "driver/write_lists.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "platform/ascii.h"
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

// A source that names no file of its own (no such folder), so that the
// compiler only reports its settings and then stops, writing nothing.
constexpr std::string_view kProbeArguments = "-vt vandrel-probe-none\\none.pas";
constexpr std::string_view kUnitPathLine = "Using unit path: ";

bool IsIdentifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
// The dot belongs to a word, so that a dotted unit name such as System.Types is read as one name.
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
  // The first character decides before quotes are removed, so a quoted name that begins with one
  // of these signs is still taken for a file.
  if (name.empty() || name[0] == '+' || name[0] == '-' || name[0] == '%') return std::nullopt;
  // The size test keeps a single quote character from counting as both the opening and the closing
  // one.
  if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') name = name.substr(1, name.size() - 2);
  if (name.empty()) return std::nullopt;
  return name;
}

std::string StemOf(std::string_view file) {
  const std::size_t dot = file.rfind('.');
  return std::string(dot == std::string_view::npos ? file : file.substr(0, dot));
}

std::string ExtensionOf(std::string_view file) {
  // The result keeps its dot and is lowered, so "KOL.PAS" gives ".pas"; a name without a dot gives
  // an empty string, which FindInclude takes as leave to try its own extensions.
  const std::size_t dot = file.rfind('.');
  return dot == std::string_view::npos ? std::string() : LowerAscii(file.substr(dot));
}

// The files of the current folder by their lowered names.
class FolderFiles {
 public:
  FolderFiles() {
    // Where two names differ only in letter case, emplace keeps the one listed first.
    for (const FolderEntry& entry : ListFolder(""))
      if (!entry.is_folder) by_lowered_.emplace(LowerAscii(entry.name), entry.name);
  }
  // The file of that name, ignoring letter case.
  std::optional<std::string> Find(std::string_view name) const {
    const auto found = by_lowered_.find(LowerAscii(name));
    if (found == by_lowered_.end()) return std::nullopt;
    return found->second;
  }
  // The map is sorted by lowered name, so a walk over it gives the same order whatever order the
  // folder was listed in.
  const std::map<std::string, std::string>& all() const { return by_lowered_; }

 private:
  std::map<std::string, std::string> by_lowered_;
};

// The file of the folder that an include directive names: as written, or
// with ".inc" or ".pas" for a name without an extension.
std::optional<std::string> FindInclude(const FolderFiles& folder, const std::string& name) {
  std::optional<std::string> file = folder.Find(name);
  if (!file && ExtensionOf(name).empty()) file = folder.Find(name + ".inc");
  if (!file && ExtensionOf(name).empty()) file = folder.Find(name + ".pas");
  return file;
}

// One entry of the need list. The entries also form the work queue of MakeLists, so their order is
// both the order of reading and the order in needfiles.txt.
struct Listed {
  std::string file;
  std::string reason;
  bool is_unit = false;
  bool needed = false;  // kol.pas needs it
  bool scan_alone = false;  // an include file not read in place
};

// How many replacements inside longer words renaming `file` alone would
// make in `sources`, and the first of them (file, line).
struct Damage {
  std::size_t count = 0;
  std::string where;
};

Damage DamageOfRenaming(const std::string& file,
                        const std::vector<std::pair<std::string, std::string_view>>& sources) {
  // The rules hold this one file alone, so that the count tells what this rename does by itself,
  // without the effect of the others.
  const std::vector<std::string> entries = {file};
  const RewriteRules rules(kRenamePrefix, entries);
  const RenameNames names(kRenamePrefix, entries);
  FileRewriter rewriter(rules);
  Damage damage;
  for (const auto& [name, bytes] : sources) {
    // A fresh tally for each source keeps the count and the line number tied to the file being
    // rewritten. The rewritten text is not used afterwards.
    InsideWordTally tally;
    InsideWordCounter counter(names, bytes, &tally);
    DroppedLines dropped;
    rewriter.Rewrite(name, bytes, dropped, &counter);
    // This must run before the count is added: damage.count is still 0 only until the first source
    // with a hit, and that source gives `where`.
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

namespace {

// Symbols that depend on the target (32 or 64 bits): both branches of a
// test of one of them are followed, as the lists serve either.
constexpr std::string_view kTargetSymbols[] = {"win32", "win64", "cpu32", "cpu64", "cpu386", "cpui386",
                                               "cpux86_64", "cpuamd64", "cpux64"};
// Include files nested deeper than this are taken for a loop.
constexpr int kDeepestInclude = 16;

// Reads one source, and the files included in it, for the references it makes. It holds references
// to the caller's objects, which must outlive it. The state and the stack of conditionals are
// shared by the nested calls of Scan, so an included file is read under the conditions that hold
// around its directive.
class Scanner {
 public:
  Scanner(PascalReferences* references, std::set<std::string>* defines, const IncludeReader& read_include)
      : references_(*references), defines_(*defines), read_include_(read_include) {}

  // `by` is the included file being read, empty for the outermost source; `depth` is 0 there and
  // grows by one with each nested include.
  void Scan(std::string_view source, std::string_view by, int depth);

 private:
  // The first word leads from kStart to kUnitName, kUses or kCode. A uses clause lasts until its
  // semicolon; inside it, "in" leads to kUsesFile until the quoted file name has passed.
  enum class State { kStart, kUnitName, kCode, kUses, kUsesFile };
  struct Branch {
    bool outer_active;  // the code around the conditional is read
    bool known;         // the test could be told
    bool test;          // its result, when known
  };

  // The innermost branch is enough to look at, because its outer_active already sums up everything
  // around it.
  bool Active() const { return stack_.empty() || BranchActive(stack_.back()); }
  // A test that could not be told counts as read in both branches, so a reference is rather listed
  // once too often than missed.
  bool BranchActive(const Branch& branch) const { return branch.outer_active && (!branch.known || branch.test); }
  // How a test of `symbol` comes out; none for one that depends on the target.
  std::optional<bool> Defined(std::string_view symbol) const {
    const std::string lowered = LowerAscii(symbol);
    // The target symbols are looked up before the defines, so a define of one of them does not
    // settle its tests.
    for (std::string_view target : kTargetSymbols)
      if (lowered == target) return std::nullopt;
    return defines_.count(lowered) != 0;
  }
  void Directive(std::string_view body, std::string_view by, int depth);
  void Word(std::string_view word);

  PascalReferences& references_;
  std::set<std::string>& defines_;
  const IncludeReader& read_include_;
  std::vector<Branch> stack_;
  State state_ = State::kStart;
};

// `body` is the text after the dollar sign. "IFDEF ASM_VERSION" gives the word "ifdef" and the
// symbol "ASM_VERSION"; the symbol ends at the first byte that cannot belong to it, so a remark
// behind it does no harm.
void Scanner::Directive(std::string_view body, std::string_view by, int depth) {
  std::size_t i = 0;
  while (i < body.size() && IsIdentifierStart(body[i])) ++i;
  const std::string word = LowerAscii(body.substr(0, i));
  std::string argument = Trimmed(body.substr(i));
  std::string symbol;
  for (char c : argument) {
    if (!IsIdentifierByte(c) || c == '.') break;
    symbol += c;
  }
  // Taken before the stack changes, since a new branch must remember whether the code around it is
  // read. Conditionals are pushed in skipped code too, or their endif would close the wrong one.
  const bool active = Active();
  if (word == "ifdef" || word == "ifndef") {
    const std::optional<bool> defined = Defined(symbol);
    // For a defined symbol, ifdef gives true == true and is read, while ifndef gives true == false
    // and is skipped. For a target symbol `known` is false and the result does not matter.
    stack_.push_back({active, defined.has_value(), defined.value_or(false) == (word == "ifdef")});
  } else if (word == "if" || word == "ifopt") {
    // Expressions are not worked out; the branch counts as unknown, so both sides are read.
    stack_.push_back({active, false, false});
  } else if (word == "elseif") {
    // From here to the endif the conditional counts as unknown, so its remaining branches are
    // read, if the code around them is.
    if (!stack_.empty()) stack_.back().known = false;
  } else if (word == "else") {
    if (!stack_.empty()) stack_.back().test = !stack_.back().test;
  } else if (word == "endif" || word == "ifend") {
    if (!stack_.empty()) stack_.pop_back();
  } else if (word == "i" || word == "include") {
    std::optional<std::string> file = IncludedFile(argument);
    if (!file) return;
    // A file included in a branch that is not read is listed all the same:
    // another choice of the library's switches reads it.
    references_.includes.push_back({*file, std::string(by), active});
    // The directive has been recorded by now; only the reading stops here. The depth limit ends a
    // file that includes itself.
    if (!active || !read_include_ || depth >= kDeepestInclude) return;
    if (const std::optional<IncludedSource> included = read_include_(*file)) {
      // The included text is read in place, as the compiler reads it.
      const State state = state_;
      state_ = State::kCode;
      const std::size_t outer = stack_.size();
      Scan(included->bytes, included->file, depth + 1);
      // Drops conditionals that the included file left open. The minimum keeps resize from adding
      // branches when the file closed more than it opened.
      stack_.resize(std::min(stack_.size(), outer));
      // A uses clause that was open around the directive goes on after it. From kStart the scan
      // goes on in kCode, where "uses" is still recognized but "unit" is not.
      state_ = state == State::kStart ? State::kCode : state;
    }
  } else if (!active) {
    return;
  } else if (word == "define") {
    // This happens in branches of unknown outcome as well, so a symbol that may be defined counts
    // as defined.
    if (!symbol.empty()) defines_.insert(LowerAscii(symbol));
  } else if (word == "undef") {
    // Taken back only where the code is surely read.
    const bool surely = std::all_of(stack_.begin(), stack_.end(), [](const Branch& b) { return b.known; });
    // Outside of any conditional the stack is empty, all_of is true and the symbol is removed.
    if (surely) defines_.erase(LowerAscii(symbol));
  }
}

// Gets the words of code that is read, outside comments and strings. For "uses A in 'a.pas', B;"
// it records A and B: "in" switches to kUsesFile, and Scan switches back when the string has
// passed.
void Scanner::Word(std::string_view word) {
  const std::string lowered = LowerAscii(word);
  switch (state_) {
    case State::kStart:
      state_ = State::kCode;
      if (lowered == "unit") {
        references_.is_unit = true;
        state_ = State::kUnitName;
      } else if (lowered == "uses") {
        state_ = State::kUses;
      }
      break;
    case State::kUnitName:
      references_.unit_name = std::string(word);
      state_ = State::kCode;
      break;
    case State::kCode:
      // A unit can have a second uses clause in its implementation part, so the word is looked for
      // throughout the code.
      if (lowered == "uses") state_ = State::kUses;
      break;
    case State::kUses:
      if (lowered == "in")
        state_ = State::kUsesFile;
      else
        references_.units.emplace_back(word);
      break;
    case State::kUsesFile:
      break;
  }
}

// Comments are handled before the test for Active(), because directives stand inside them: an else
// or endif must be seen in skipped code, or the skipping would not end.
void Scanner::Scan(std::string_view source, std::string_view by, int depth) {
  std::size_t i = 0;
  const std::size_t size = source.size();
  while (i < size) {
    const char c = source[i];
    if (c == '{') {
      const std::size_t end = source.find('}', i + 1);
      // An unclosed comment runs to the end of the text; `i` then moves past the size, which ends
      // the loop.
      const std::size_t stop = end == std::string_view::npos ? size : end;
      if (i + 1 < size && source[i + 1] == '$') Directive(source.substr(i + 2, stop - (i + 2)), by, depth);
      i = stop + 1;
      continue;
    }
    if (c == '(' && i + 1 < size && source[i + 1] == '*') {
      // The search starts behind the opening star, so that "(*)" does not close itself.
      const std::size_t end = source.find("*)", i + 2);
      const std::size_t stop = end == std::string_view::npos ? size : end;
      if (i + 2 < size && source[i + 2] == '$') Directive(source.substr(i + 3, stop - (i + 3)), by, depth);
      i = stop + 2;
      continue;
    }
    // The rest of the line is skipped without a look for directives, so one behind two slashes is
    // switched off.
    if (c == '/' && i + 1 < size && source[i + 1] == '/') {
      while (i < size && source[i] != '\n' && source[i] != '\r') ++i;
      continue;
    }
    if (!Active()) {
      ++i;
      continue;
    }
    // A doubled quote needs no case of its own: 'it''s' is passed as two strings that touch.
    if (c == '\'') {
      const std::size_t end = source.find('\'', i + 1);
      if (state_ == State::kUsesFile) state_ = State::kUses;
      i = end == std::string_view::npos ? size : end + 1;
      continue;
    }
    if (IsIdentifierStart(c)) {
      std::size_t end = i + 1;
      while (end < size && IsIdentifierByte(source[end])) ++end;
      Word(source.substr(i, end - i));
      i = end;
      continue;
    }
    if (c >= '0' && c <= '9') {
      // A number is not a name, also where it has letters in it (1E5).
      while (i < size && IsIdentifierByte(source[i])) ++i;
      continue;
    }
    if (c == ';' && (state_ == State::kUses || state_ == State::kUsesFile || state_ == State::kUnitName))
      state_ = State::kCode;
    ++i;
  }
}

}  // namespace

// The names are in lower case because the scanner lowers a symbol before it looks it up. The set
// is returned by value, so each scan can change its own.
std::set<std::string> CompilerDefines() { return {"fpc", "windows", "mswindows", "fpc_delphi"}; }

PascalReferences ScanReferences(std::string_view source, std::set<std::string>* defines,
                                const IncludeReader& read_include) {
  PascalReferences references;
  std::set<std::string> fresh = CompilerDefines();
  // With a null `defines` the scan works on a set of its own; otherwise it reads the caller's set
  // and leaves its changes there.
  Scanner scanner(&references, defines != nullptr ? defines : &fresh, read_include);
  scanner.Scan(source, "", 0);
  return references;
}

std::vector<std::string> UnitFoldersFromOutput(std::string_view output) {
  std::vector<std::string> folders;
  for (const std::string& line : SplitLines(output)) {
    // The text is searched for anywhere in the line, so something printed in front of it does not
    // matter.
    const std::size_t at = line.find(kUnitPathLine);
    if (at == std::string::npos) continue;
    // Separators at the end are removed below, down to a last character: "/usr/units/" becomes
    // "/usr/units", but "/" stays.
    std::string folder = Trimmed(std::string_view(line).substr(at + kUnitPathLine.size()));
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    if (!folder.empty()) folders.push_back(folder);
  }
  return folders;
}

LibraryLists MakeLists(const std::vector<std::string>& unit_folders) {
  LibraryLists lists;
  const FolderFiles folder;
  const std::optional<std::string> main_unit = folder.Find(kMainUnit);
  if (!main_unit) return lists;
  lists.has_main_unit = true;
  // What kol.pas needs, file by file, in the order found.
  std::vector<Listed> listed;
  // Checked by `take`, it makes each file enter the queue at most once, which also ends the walk
  // when units use each other.
  std::set<std::string> taken;  // lowered names
  // Each file is read once, for its references and for the damage of
  // renaming; the bytes stay in `read` until the lists are made.
  std::map<std::string, std::string> read;
  // The views handed out point into strings held by the map. They stay valid while more files are
  // added, as a std::map does not move its elements.
  auto bytes_of = [&read](const std::string& file) -> std::string_view {
    auto found = read.find(file);
    if (found == read.end()) found = read.emplace(file, std::string(FileBytes::Read(file).view())).first;
    return found->second;
  };
  std::vector<std::pair<std::string, std::string_view>> sources;  // listed name, bytes
  // Returns false for a file that is listed already; the first reason and the first flags stay.
  auto take = [&](const std::string& file, std::string reason, bool is_unit, bool needed) {
    if (!taken.insert(LowerAscii(file)).second) return false;
    listed.push_back({file, std::move(reason), is_unit, needed, false});
    return true;
  };
  // Gives the file's name as the folder has it, which then appears as the including file in the
  // report. Without a file of that name the directive is recorded but nothing is read.
  const IncludeReader read_include = [&folder, &bytes_of](const std::string& name) -> std::optional<IncludedSource> {
    const std::optional<std::string> file = FindInclude(folder, name);
    if (!file) return std::nullopt;
    return IncludedSource{*file, std::string(bytes_of(*file))};
  };
  take(*main_unit, "the main unit", true, true);
  // The loop goes by index, since `take` appends to `listed` while it runs.
  for (std::size_t next = 0; next < listed.size(); ++next) {
    // A copy, because an append can move the elements and would leave a reference dangling.
    const Listed current = listed[next];
    // Include files are read where they are included, unless a branch
    // that is not read holds them; the units that such a file uses are
    // left to the other units of the folder.
    if (!current.is_unit && !current.scan_alone) continue;
    const std::string_view bytes = bytes_of(current.file);
    sources.emplace_back(current.file, bytes);
    // Each unit starts with the compiler's own symbols.
    std::set<std::string> defines = CompilerDefines();
    const PascalReferences references = ScanReferences(bytes, &defines, read_include);
    for (const std::string& unit : current.is_unit ? references.units : std::vector<std::string>()) {
      // ".pas" goes before ".pp". A unit with neither in this folder is not listed.
      std::optional<std::string> file = folder.Find(unit + ".pas");
      if (!file) file = folder.Find(unit + ".pp");
      if (file) take(*file, "used by " + current.file, true, true);
    }
    for (const PascalReferences::Include& include : references.includes) {
      const std::optional<std::string> file = FindInclude(folder, include.file);
      // `take` runs only for a file that was found. When it returns true, the new entry is the
      // last of `listed`, which the scan_alone line below relies on.
      if (!file || !take(*file, "included by " + (include.by.empty() ? current.file : include.by), false, true))
        continue;
      sources.emplace_back(*file, bytes_of(*file));
      // One that was not read in place is read on its own, for the files it
      // includes in turn.
      if (!include.read) listed.back().scan_alone = true;
    }
  }
  // The other units of the library.
  std::vector<std::string> left_out;
  for (const auto& [lowered, file] : folder.all()) {
    const std::string extension = ExtensionOf(file);
    if (taken.count(lowered) != 0 || (extension != ".pas" && extension != ".pp")) continue;
    const std::string_view bytes = bytes_of(file);
    // No reader is passed, so include directives open no files in this scan.
    const PascalReferences references = ScanReferences(bytes);
    if (!references.is_unit) {
      left_out.push_back(file + " (no unit header: a program, or a file for other files to include)");
    } else if (LowerAscii(references.unit_name) != LowerAscii(StemOf(file))) {
      // A file kol_old.pas that begins with "unit kol;" ends up here: its stem kol_old is not the
      // name kol.
      left_out.push_back(file + " (its header names the unit " + references.unit_name +
                         ", not " + StemOf(file) + ": a copy of another unit)");
    } else {
      // needed is false, so the rename of such a unit depends on a clash with the compiler and on
      // the damage it would do.
      take(file, "a unit of the library", true, false);
      sources.emplace_back(file, bytes);
    }
  }
  // When an include directive has already listed this file, `take` refuses it and its first reason
  // stays.
  if (std::optional<std::string> defines = folder.Find(kAsmSwitchFile)) {
    if (take(*defines, "the switches of the library", false, false)) {
      sources.emplace_back(*defines, bytes_of(*defines));
    }
  }

  // Looks for the compiled unit under its lowered name, so "Windows.pas" asks for "windows.ppu",
  // and returns the match from the first folder that has one. Without unit folders there is no
  // clash.
  auto compiler_unit = [&](const std::string& file) -> std::optional<std::string> {
    const std::string ppu = LowerAscii(StemOf(file)) + ".ppu";
    for (const std::string& unit_folder : unit_folders) {
      const std::string path = JoinPath(unit_folder, ppu);
      if (FileExists(path)) return path;
    }
    return std::nullopt;
  };

  for (const Listed& entry : listed) {
    lists.need.push_back(entry.file);
    lists.report.push_back("needfiles.txt: " + entry.file + " (" + entry.reason + ")");
  }
  for (const std::string& reason : left_out) lists.report.push_back("left out: " + reason);
  // Runs after all files are collected, because the damage of a rename is counted over all of
  // `sources`. A needed unit is renamed in spite of damage, which is just reported; another unit
  // is renamed only when it clashes and no damage is found. Include files and kol.pas itself are
  // passed over.
  for (const Listed& entry : listed) {
    if (!entry.is_unit || LowerAscii(entry.file) == LowerAscii(kMainUnit)) continue;
    const std::optional<std::string> clash = compiler_unit(entry.file);
    if (entry.needed) {
      std::string why = "renamed: " + entry.file + " (" + std::string(kMainUnit) +
                        " needs it; unrenamed, the compiler could take the original from this folder";
      if (clash) why += "; the compiler also has " + *clash;
      const Damage damage = DamageOfRenaming(entry.file, sources);
      if (damage.count > 0)
        why += "; this puts the prefix inside longer words " + Times(damage.count) + ", first in " + damage.where + ": see vandrel --check";
      lists.report.push_back(why + ")");
      lists.rename.push_back(entry.file);
    } else if (clash) {
      const Damage damage = DamageOfRenaming(entry.file, sources);
      if (damage.count == 0) {
        lists.report.push_back("renamed: " + entry.file + " (the compiler has a unit of that name, " + *clash + ")");
        lists.rename.push_back(entry.file);
      } else {
        lists.report.push_back("not renamed: " + entry.file + " (the compiler has a unit of that name, " + *clash +
                      ", but renaming it would put the prefix inside longer words " + Times(damage.count) +
                      ", first in " + damage.where + ", and " + std::string(kMainUnit) +
                      " does not need it; a program cannot use it together with the compiler's unit)");
      }
    } else {
      lists.report.push_back("not renamed: " + entry.file + " (" + std::string(kMainUnit) +
                    " does not need it and the compiler has no unit of that name)");
    }
  }
  return lists;
}

int WriteLists(ConsoleOut& out, ErrorOut& err, bool overwrite) {
  // Both names are checked before anything is written, so one existing list is enough to leave
  // both as they are.
  for (std::string_view list : {kNeedListFile, kRenameListFile}) {
    if (!overwrite && FileExists(std::string(list))) {
      err.WriteLine("vandrel: " + std::string(list) +
                     " exists already; vandrel --write-lists --force writes over both lists");
      return kListsNotWritten;
    }
  }
  // Comes before the compiler is started and before any list is saved: with --force in the wrong
  // folder, existing lists stay untouched.
  if (!FolderFiles().Find(kMainUnit)) {
    err.WriteLine("vandrel: there is no " + std::string(kMainUnit) +
                   " in this folder: run vandrel --write-lists in the library's folder");
    return kListsNotWritten;
  }

  // The compiler's units.
  std::string output;
  int status = 0;
  std::vector<std::string> unit_folders;
  // A missing compiler does not stop the work: the folders stay empty, no clash is found, and the
  // units that kol.pas needs are still renamed. The status is not looked at, as the probe names a
  // source that is not there.
  if (!CaptureProgramOutput(kCompilerProgram, kProbeArguments, &output, &status)) {
    err.WriteLine("vandrel: the compiler " + std::string(kCompilerProgram) +
                   " was not found, so no unit is renamed for a clash with one of its units");
  } else {
    unit_folders = UnitFoldersFromOutput(output);
    if (unit_folders.empty())
      err.WriteLine("vandrel: the compiler named no unit folders, so no unit is renamed for a clash with one of its units");
  }
  const LibraryLists lists = MakeLists(unit_folders);
  // The report is printed before the lists are saved, so the reasons are on the screen even if
  // saving fails.
  for (const std::string& line : lists.report) out.WriteLine(line);
  SaveList(std::string(kNeedListFile), lists.need);
  SaveList(std::string(kRenameListFile), lists.rename);
  out.WriteLine("Wrote " + std::string(kNeedListFile) + " (" + std::to_string(lists.need.size()) + (lists.need.size() == 1 ? " file) and " : " files) and ") +
                std::string(kRenameListFile) + " (" + std::to_string(lists.rename.size()) +
                (lists.rename.size() == 1 ? " unit)." : " units).") + " Run vandrel --check to see what the rewriting will do.");
  return kListsWritten;
}

}  // namespace vandrel
