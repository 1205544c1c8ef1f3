#include "lists/make_lists.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>

#include "base/ascii.h"
#include "platform/file_system.h"
#include "product/fixed_names.h"
#include "platform/folder_listing.h"
#include "text_files/line_list.h"
#include "platform/program_output.h"
#include "text_files/text_file_writer.h"
#include "rewrite/file_rewriter.h"
#include "rewrite/line_changes.h"
#include "rewrite/line_sink.h"
#include "rewrite/pattern_scanner.h"
#include "rewrite/rewrite_rules.h"

namespace vandrel {

namespace {

// A source that names no file of its own (no such folder), so that the
// compiler only reports its settings and then stops, writing nothing.
constexpr std::string_view kProbeArguments = "-vt vandrel-probe-none\\none.pas";
constexpr std::string_view kUnitPathLine = "Using unit path: ";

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

std::string StemOf(std::string_view file) {
  const std::size_t dot = file.rfind('.');
  return std::string(dot == std::string_view::npos ? file : file.substr(0, dot));
}

std::string ExtensionOf(std::string_view file) {
  const std::size_t dot = file.rfind('.');
  return dot == std::string_view::npos ? std::string() : LowerAscii(file.substr(dot));
}

// The entries of the library's folder (the current folder) by their
// lowered names: the files that may be listed, and for the others a name
// could mean, why not. Where two names differ in letter case only, the
// first in byte order is taken.
class FolderFiles {
 public:
  FolderFiles() {
    for (const FolderEntry& entry : ListFolder("")) {
      const std::string lowered = LowerAscii(entry.name);
      if (by_lowered_.count(lowered) != 0 || refused_.count(lowered) != 0) continue;
      if (entry.is_folder) {
        refused_.emplace(lowered, Refused{entry.name, "a folder, not a file"});
      } else if (!entry.is_file) {
        refused_.emplace(lowered, Refused{entry.name, "not a plain file: a pipe, a device, a socket, a link to a "
                                                      "folder, or a link that leads nowhere or round in a loop"});
      } else if (entry.is_link && LeadsOutside("", entry.name)) {
        // A copy of it would bring a file from elsewhere into portedlib.
        refused_.emplace(lowered, Refused{entry.name, "a link that leads out of the library's folder"});
      } else {
        by_lowered_.emplace(lowered, entry.name);
      }
    }
  }
  // The file of that name, ignoring letter case; none for a name of no
  // entry, or of one that may not be listed, which is then kept for
  // left_out().
  std::optional<std::string> Find(std::string_view name) {
    const std::string lowered = LowerAscii(name);
    const auto found = by_lowered_.find(lowered);
    if (found != by_lowered_.end()) return found->second;
    if (const auto refused = refused_.find(lowered); refused != refused_.end()) met_.insert(lowered);
    return std::nullopt;
  }
  const std::map<std::string, std::string>& all() const { return by_lowered_; }
  // The entries that a name met, and the units of the folder, that may not
  // be listed, each with why.
  std::vector<std::string> left_out() const {
    std::vector<std::string> lines;
    for (const auto& [lowered, refused] : refused_) {
      const std::string extension = ExtensionOf(lowered);
      const bool unit = !refused.folder() && (extension == ".pas" || extension == ".pp");
      if (met_.count(lowered) != 0 || unit) lines.push_back(refused.name + " (" + refused.why + ")");
    }
    return lines;
  }

 private:
  struct Refused {
    std::string name;
    std::string why;
    bool folder() const { return why.starts_with("a folder"); }
  };
  std::map<std::string, std::string> by_lowered_;
  std::map<std::string, Refused> refused_;
  std::set<std::string> met_;  // lowered
};

// The file of the folder that an include directive names: as written, or
// with ".inc" or ".pas" for a name without an extension.
std::optional<std::string> FindInclude(FolderFiles& folder, const std::string& name) {
  std::optional<std::string> file = folder.Find(name);
  if (!file && ExtensionOf(name).empty()) file = folder.Find(name + ".inc");
  if (!file && ExtensionOf(name).empty()) file = folder.Find(name + ".pas");
  return file;
}

// The file of a unit that a uses clause names: NAME.pas, else NAME.pp.
std::optional<std::string> FindUnit(FolderFiles& folder, const std::string& unit) {
  std::optional<std::string> file = folder.Find(unit + ".pas");
  if (!file) file = folder.Find(unit + ".pp");
  return file;
}

struct Listed {
  std::string file;
  std::string reason;
  bool is_unit = false;
  bool needed = false;  // kol.pas needs it
  bool scan_alone = false;  // an include file not read in place
};

bool IsWordByte(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

// The word of `text` around the byte at `at`.
std::string_view WordAround(std::string_view text, std::size_t at) {
  std::size_t start = std::min(at, text.size());
  std::size_t end = start;
  while (start > 0 && IsWordByte(text[start - 1])) --start;
  while (end < text.size() && IsWordByte(text[end])) ++end;
  return text.substr(start, end - start);
}

// What renaming one file alone does inside longer words of the sources:
// how many replacements, the first of them (file, line), and the words
// they change (the names of the library, its symbols), the first few of
// them as "old becomes new".
struct Damage {
  static constexpr std::size_t kWordsShown = 3;
  std::size_t count = 0;
  std::string where;
  std::set<std::string> words;     // lowered, as read
  std::vector<std::string> shown;  // "TKOLRichEdit becomes TKOLkolrichedit"
};

// A ChangeWatcher of the rewriting that adds the replacements inside longer
// words of one file to a Damage.
class DamageWatcher final : public ChangeWatcher {
 public:
  DamageWatcher(const RenameNames& names, std::string_view file, std::string_view source, Damage* damage)
      : ChangeWatcher(names, source, Told::kLinesInsideWords), file_(file), damage_(damage) {}

 private:
  void OnChanged(const ChangedLine& line) override {
    for (const Replacement& replacement : line.replacements) {
      if (!replacement.inside_word) continue;
      if (damage_->count++ == 0)
        damage_->where = std::string(file_) + " line " + std::to_string(LineNumberAt(source(), line.source_at));
      const std::string_view before = WordAround(line.before, replacement.before_at);
      if (damage_->words.insert(LowerAscii(before)).second && damage_->shown.size() < Damage::kWordsShown)
        damage_->shown.push_back(std::string(before) + " becomes " +
                                 std::string(WordAround(line.after, replacement.after_at)));
    }
  }

  std::string_view file_;
  Damage* damage_;
};

Damage DamageOfRenaming(const std::string& file, const std::vector<std::pair<std::string, std::string_view>>& sources,
                        std::string_view prefix) {
  const std::vector<std::string> entries = {file};
  const RewriteRules rules(prefix, entries);
  const RenameNames names(prefix, entries);
  FileRewriter rewriter(rules);
  Damage damage;
  for (const auto& [name, bytes] : sources) {
    DamageWatcher watcher(names, name, bytes, &damage);
    DroppedLines dropped;
    rewriter.Rewrite(name, bytes, dropped, &watcher);
  }
  return damage;
}

// The sources where renaming each of `files` alone could put the prefix
// inside a longer word, found in one pass over each source for all of
// them: those where the file's name (up to its first ".") touches a
// letter, digit or "_" before or after it. Elsewhere every replacement
// stands at the start of a word and ends with it, so only these need the
// rewriting's own look. A name that is not a word itself, or that starts
// with the prefix, is looked at in every source.
std::vector<std::vector<std::size_t>> SourcesToLookAt(
    const std::vector<std::string>& files, const std::vector<std::pair<std::string, std::string_view>>& sources,
    std::string_view prefix) {
  std::vector<std::vector<std::size_t>> look(files.size());
  PatternTrie trie;
  std::vector<std::vector<std::size_t>> files_of;  // by pattern id: two files may share a name
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string name = LowerAscii(files[i].substr(0, files[i].find('.')));
    const bool word = !name.empty() && std::all_of(name.begin(), name.end(), IsWordByte);
    if (!word || name.starts_with(LowerAscii(prefix))) {
      for (std::size_t k = 0; k < sources.size(); ++k) look[i].push_back(k);
      continue;
    }
    const auto id = static_cast<std::size_t>(trie.Add(name));
    if (id >= files_of.size()) files_of.resize(id + 1);
    files_of[id].push_back(i);
  }
  if (files_of.empty()) return look;
  const PatternAutomaton automaton(std::move(trie));
  std::vector<std::size_t> last(files.size(), sources.size());  // the last source a file got
  for (std::size_t k = 0; k < sources.size(); ++k) {
    const std::string_view bytes = sources[k].second;
    automaton.WithKind([&](const auto& kind) {
      std::uint32_t state = 0;
      for (std::size_t at = 0; at < bytes.size(); ++at) {
        state = kind.Step(state, static_cast<unsigned char>(bytes[at]));
        if (!kind.IsOutput(state)) continue;
        automaton.ForEachPatternOf(kind.OutputIndex(state), [&](int id) {
          const std::size_t start = at + 1 - automaton.pattern_length(id);
          const bool touches = (start > 0 && IsWordByte(bytes[start - 1])) ||
                               (at + 1 < bytes.size() && IsWordByte(bytes[at + 1]));
          if (!touches) return;
          for (const std::size_t file : files_of[static_cast<std::size_t>(id)]) {
            if (last[file] == k) continue;
            last[file] = k;
            look[file].push_back(k);
          }
        });
      }
    });
  }
  return look;
}

std::string Times(std::size_t count) { return count == 1 ? "once" : std::to_string(count) + " times"; }

// The words a rename changes, for its reason and the warning: "2 names:
// A becomes kolA, B becomes kolB".
std::string NamesChanged(const Damage& damage) {
  std::string text = std::to_string(damage.words.size()) + (damage.words.size() == 1 ? " name: " : " names: ");
  for (std::size_t i = 0; i < damage.shown.size(); ++i) text += (i > 0 ? ", " : "") + damage.shown[i];
  if (damage.words.size() > damage.shown.size()) text += ", ...";
  return text;
}

// Both lists are made in full under temporary names before either is put
// in its place, so that a list that cannot be written or replaced (a
// read-only renfiles.txt, a full disk) leaves both as they were.
void SaveLists(const std::vector<std::string>& need, const std::vector<std::string>& rename) {
  TextFileWriter need_writer = TextFileWriter::OpenNew(std::string(kNeedListFile));
  TextFileWriter rename_writer = TextFileWriter::OpenNew(std::string(kRenameListFile));
  for (auto [writer, lines] : {std::pair{&need_writer, &need}, std::pair{&rename_writer, &rename}}) {
    for (const std::string& line : *lines) {
      writer->Write(line);
      writer->EndLine();
    }
    writer->Flush();
  }
  need_writer.Close();
  rename_writer.Close();
}

}  // namespace

namespace {

// Symbols that depend on the target (32 or 64 bits): both branches of a
// test of one of them are followed, as the lists serve either.
constexpr std::string_view kTargetSymbols[] = {"win32", "win64", "cpu32", "cpu64", "cpu386", "cpui386",
                                               "cpux86_64", "cpuamd64", "cpux64"};
// Include files nested deeper than this are taken for a loop.
constexpr int kDeepestInclude = 16;

// The references of one source or include file, each listed once.
class Collected {
 public:
  PascalReferences& references() { return references_; }
  void AddUnit(std::string_view unit) {
    if (units_.emplace(unit).second) references_.units.emplace_back(unit);
  }
  void AddInclude(const PascalReferences::Include& include) {
    std::string key = include.file;
    key += '\0';
    key += include.by;
    key += include.read ? '1' : '0';
    if (includes_.insert(std::move(key)).second) references_.includes.push_back(include);
  }
  void AddAll(const std::vector<std::string>& units, const std::vector<PascalReferences::Include>& includes) {
    for (const std::string& unit : units) AddUnit(unit);
    for (const PascalReferences::Include& include : includes) AddInclude(include);
  }

 private:
  PascalReferences references_;
  std::unordered_set<std::string> units_;
  std::unordered_set<std::string> includes_;
};

class Scanner {
 public:
  Scanner(Collected* collected, std::set<std::string>* defines, const IncludeReader& read_include,
          IncludeScans* scans)
      : collected_(collected), defines_(*defines), read_include_(read_include), scans_(scans) {}

  void Scan(std::string_view source, std::string_view by, int depth);

 private:
  enum class State { kStart, kUnitName, kCode, kUses, kUsesFile };
  struct Branch {
    bool outer_active;  // the code around the conditional is read
    bool known;         // the test could be told
    bool test;          // its result, when known
  };

  bool Active() const { return stack_.empty() || BranchActive(stack_.back()); }
  bool BranchActive(const Branch& branch) const { return branch.outer_active && (!branch.known || branch.test); }
  // How a test of `symbol` comes out; none for one that depends on the target.
  std::optional<bool> Defined(std::string_view symbol) const {
    const std::string lowered = LowerAscii(symbol);
    for (std::string_view target : kTargetSymbols)
      if (lowered == target) return std::nullopt;
    return defines_.count(lowered) != 0;
  }
  void Directive(std::string_view body, std::string_view by, int depth);
  void Include(const IncludedSource& included, int depth);
  void Word(std::string_view word);
  bool Surely() const {
    return std::all_of(stack_.begin(), stack_.end(), [](const Branch& b) { return b.known; });
  }

  Collected* collected_;
  std::set<std::string>& defines_;
  const IncludeReader& read_include_;
  IncludeScans* scans_;
  std::vector<std::string> cuts_;  // the files not read again inside themselves
  std::vector<Branch> stack_;
  State state_ = State::kStart;
};

// Reads an included file in place, as the compiler reads it; its references
// go to the includer's too.
void Scanner::Include(const IncludedSource& included, int depth) {
  const State state = state_;
  state_ = State::kCode;
  const std::size_t outer = stack_.size();
  // What the file finds depends on the symbols defined and, for {$UNDEF},
  // on whether the code around it is surely read; nothing else of the
  // includer reaches into it.
  std::string key;
  if (scans_ != nullptr) {
    key = LowerAscii(included.file);
    key += Surely() ? "\0s" : "\0u";
    for (const std::string& symbol : defines_) {
      key += '\0';
      key += symbol;
    }
  }
  const IncludeScans::Found* found = nullptr;
  if (scans_ != nullptr) {
    const auto known = scans_->found.find(key);
    if (known != scans_->found.end()) found = &known->second;
  }
  if (scans_ != nullptr && scans_->reading.count(key) != 0) {
    // Round again in the same state: it would only repeat itself. What the
    // files between found lacks this file's part until it is read out.
    cuts_.push_back(key);
  } else if (found != nullptr) {
    collected_->AddAll(found->units, found->includes);
    defines_ = found->defines;
  } else {
    Collected own;
    Collected* const includer = collected_;
    collected_ = &own;
    const std::size_t cuts = cuts_.size();
    if (scans_ != nullptr) scans_->reading.insert(key);
    Scan(included.bytes, included.file, depth + 1);
    if (scans_ != nullptr) scans_->reading.erase(key);
    collected_ = includer;
    collected_->AddAll(own.references().units, own.references().includes);
    // The places where it came round to itself are made whole by its own
    // part; one that came round to a file that includes it is not whole
    // yet, and neither is a file that closed a branch of its includer's.
    const bool whole = std::all_of(cuts_.begin() + static_cast<std::ptrdiff_t>(cuts), cuts_.end(),
                                   [&key](const std::string& cut) { return cut == key; });
    if (whole) cuts_.resize(cuts);
    if (scans_ != nullptr && whole && stack_.size() >= outer)
      scans_->found.emplace(key, IncludeScans::Found{std::move(own.references().units),
                                                     std::move(own.references().includes), defines_});
  }
  stack_.resize(std::min(stack_.size(), outer));
  state_ = state == State::kStart ? State::kCode : state;
}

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
  const bool active = Active();
  if (word == "ifdef" || word == "ifndef") {
    const std::optional<bool> defined = Defined(symbol);
    stack_.push_back({active, defined.has_value(), defined.value_or(false) == (word == "ifdef")});
  } else if (word == "if" || word == "ifopt") {
    stack_.push_back({active, false, false});
  } else if (word == "elseif") {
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
    collected_->AddInclude({*file, std::string(by), active});
    if (!active || !read_include_ || depth >= kDeepestInclude) return;
    if (const std::optional<IncludedSource> included = read_include_(*file)) Include(*included, depth);
  } else if (!active) {
    return;
  } else if (word == "define") {
    if (!symbol.empty()) defines_.insert(LowerAscii(symbol));
  } else if (word == "undef") {
    // Taken back only where the code is surely read.
    if (Surely()) defines_.erase(LowerAscii(symbol));
  }
}

void Scanner::Word(std::string_view word) {
  const std::string lowered = LowerAscii(word);
  switch (state_) {
    case State::kStart:
      state_ = State::kCode;
      if (lowered == "unit") {
        collected_->references().is_unit = true;
        state_ = State::kUnitName;
      } else if (lowered == "uses") {
        state_ = State::kUses;
      }
      break;
    case State::kUnitName:
      collected_->references().unit_name = std::string(word);
      state_ = State::kCode;
      break;
    case State::kCode:
      if (lowered == "uses") state_ = State::kUses;
      break;
    case State::kUses:
      if (lowered == "in")
        state_ = State::kUsesFile;
      else
        collected_->AddUnit(word);
      break;
    case State::kUsesFile:
      break;
  }
}

void Scanner::Scan(std::string_view source, std::string_view by, int depth) {
  std::size_t i = 0;
  const std::size_t size = source.size();
  while (i < size) {
    const char c = source[i];
    if (c == '{') {
      const std::size_t end = source.find('}', i + 1);
      const std::size_t stop = end == std::string_view::npos ? size : end;
      if (i + 1 < size && source[i + 1] == '$') Directive(source.substr(i + 2, stop - (i + 2)), by, depth);
      i = stop + 1;
      continue;
    }
    if (c == '(' && i + 1 < size && source[i + 1] == '*') {
      const std::size_t end = source.find("*)", i + 2);
      const std::size_t stop = end == std::string_view::npos ? size : end;
      if (i + 2 < size && source[i + 2] == '$') Directive(source.substr(i + 3, stop - (i + 3)), by, depth);
      i = stop + 2;
      continue;
    }
    if (c == '/' && i + 1 < size && source[i + 1] == '/') {
      while (i < size && source[i] != '\n' && source[i] != '\r') ++i;
      continue;
    }
    if (!Active()) {
      ++i;
      continue;
    }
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

std::set<std::string> CompilerDefines() { return {"fpc", "windows", "mswindows", "fpc_delphi"}; }

PascalReferences ScanReferences(std::string_view source, std::set<std::string>* defines,
                                const IncludeReader& read_include, IncludeScans* scans) {
  Collected collected;
  std::set<std::string> fresh = CompilerDefines();
  Scanner scanner(&collected, defines != nullptr ? defines : &fresh, read_include, scans);
  scanner.Scan(source, "", 0);
  return std::move(collected.references());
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

namespace {

// The units of `listed` to rename, with the reason for each choice, into
// `*lists`: those kol.pas needs, and those the compiler has a unit of (in
// `unit_folders`) whose rename puts the prefix inside no word of `sources`.
void DecideRenames(const std::vector<Listed>& listed,
                   const std::vector<std::pair<std::string, std::string_view>>& sources,
                   const std::vector<std::string>& unit_folders, std::string_view prefix, LibraryLists* out) {
  LibraryLists& lists = *out;
  auto compiler_unit = [&unit_folders](const std::string& file) -> std::optional<std::string> {
    const std::string ppu = LowerAscii(StemOf(file)) + ".ppu";
    for (const std::string& unit_folder : unit_folders) {
      const std::string path = JoinPath(unit_folder, ppu);
      if (FileExists(path)) return path;
    }
    return std::nullopt;
  };

  // The renames that may be wanted, and for each the sources where it could
  // put the prefix inside a longer word.
  std::vector<std::string> candidates;
  for (const Listed& entry : listed)
    if (entry.is_unit && LowerAscii(entry.file) != LowerAscii(kMainUnit)) candidates.push_back(entry.file);
  const std::vector<std::vector<std::size_t>> look = SourcesToLookAt(candidates, sources, prefix);
  std::size_t candidate = 0;
  for (const Listed& entry : listed) {
    if (!entry.is_unit || LowerAscii(entry.file) == LowerAscii(kMainUnit)) continue;
    std::vector<std::pair<std::string, std::string_view>> looked;
    for (const std::size_t k : look[candidate++]) looked.push_back(sources[k]);
    const std::optional<std::string> clash = compiler_unit(entry.file);
    if (entry.needed) {
      std::string why = "renamed: " + entry.file + " (" + std::string(kMainUnit) +
                        " needs it; unrenamed, the compiler could take the original from this folder";
      if (clash) why += "; the compiler also has " + *clash;
      const Damage damage = looked.empty() ? Damage() : DamageOfRenaming(entry.file, looked, prefix);
      if (damage.count > 0) {
        why += "; this puts the prefix inside longer words " + Times(damage.count) + " and so changes " +
               NamesChanged(damage) + ", first in " + damage.where + ": see vandrel --check";
        lists.warnings.push_back("vandrel: warning: renaming " + entry.file + ", which " + std::string(kMainUnit) +
                                 " needs, changes " + NamesChanged(damage) + " (" + Times(damage.count) +
                                 ", first in " + damage.where +
                                 "); code and compiler options that use the old names must use the new ones");
      }
      lists.report.push_back(why + ")");
      lists.rename.push_back(entry.file);
    } else if (clash) {
      const Damage damage = looked.empty() ? Damage() : DamageOfRenaming(entry.file, looked, prefix);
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
}

}  // namespace

LibraryLists MakeLists(const std::vector<std::string>& unit_folders, std::string_view prefix) {
  LibraryLists lists;
  FolderFiles folder;
  const std::optional<std::string> main_unit = folder.Find(kMainUnit);
  if (!main_unit) return lists;
  lists.has_main_unit = true;
  // What kol.pas needs, file by file, in the order found.
  std::vector<Listed> listed;
  std::set<std::string> taken;  // lowered names
  // Each file is read once, for its references and for the damage of
  // renaming; the bytes stay in `read` until the lists are made.
  std::map<std::string, std::string> read;
  auto bytes_of = [&read](const std::string& file) -> std::string_view {
    auto found = read.find(file);
    if (found == read.end()) found = read.emplace(file, std::string(FileBytes::Read(file).view())).first;
    return found->second;
  };
  std::vector<std::pair<std::string, std::string_view>> sources;  // listed name, bytes
  auto take = [&](const std::string& file, std::string reason, bool is_unit, bool needed) {
    if (!taken.insert(LowerAscii(file)).second) return false;
    listed.push_back({file, std::move(reason), is_unit, needed, false});
    return true;
  };
  const IncludeReader read_include = [&folder, &bytes_of](const std::string& name) -> std::optional<IncludedSource> {
    const std::optional<std::string> file = FindInclude(folder, name);
    if (!file) return std::nullopt;
    return IncludedSource{*file, bytes_of(*file)};
  };
  // What the include files found, for all the units that include them.
  IncludeScans scans;
  take(*main_unit, "the main unit", true, true);
  for (std::size_t next = 0; next < listed.size(); ++next) {
    const Listed current = listed[next];
    // Include files are read where they are included, unless a branch
    // that is not read holds them; the units that such a file uses are
    // left to the other units of the folder.
    if (!current.is_unit && !current.scan_alone) continue;
    const std::string_view bytes = bytes_of(current.file);
    sources.emplace_back(current.file, bytes);
    // Each unit starts with the compiler's own symbols.
    std::set<std::string> defines = CompilerDefines();
    const PascalReferences references = ScanReferences(bytes, &defines, read_include, &scans);
    for (const std::string& unit : current.is_unit ? references.units : std::vector<std::string>()) {
      if (const std::optional<std::string> file = FindUnit(folder, unit)) take(*file, "used by " + current.file, true, true);
    }
    for (const PascalReferences::Include& include : references.includes) {
      const std::optional<std::string> file = FindInclude(folder, include.file);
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
    const PascalReferences references = ScanReferences(bytes);
    if (!references.is_unit) {
      left_out.push_back(file + " (no unit header: a program, or a file for other files to include)");
    } else if (LowerAscii(references.unit_name) != LowerAscii(StemOf(file))) {
      left_out.push_back(file + " (its header names the unit " + references.unit_name +
                         ", not " + StemOf(file) + ": a copy of another unit)");
    } else {
      take(file, "a unit of the library", true, false);
      sources.emplace_back(file, bytes);
    }
  }
  if (std::optional<std::string> defines = folder.Find(kAsmSwitchFile)) {
    if (take(*defines, "the switches of the library", false, false)) {
      sources.emplace_back(*defines, bytes_of(*defines));
    }
  }
  // What may not be listed: folders, pipes, devices, links out of the folder.
  for (const std::string& reason : folder.left_out()) left_out.push_back(reason);

  for (const Listed& entry : listed) {
    lists.need.push_back(entry.file);
    lists.report.push_back(std::string(kNeedListFile) + ": " + entry.file + " (" + entry.reason + ")");
  }
  for (const std::string& reason : left_out) lists.report.push_back("left out: " + reason);
  DecideRenames(listed, sources, unit_folders, prefix, &lists);
  return lists;
}

int WriteLists(ConsoleOut& out, ErrorOut& err, bool overwrite) {
  for (std::string_view list : {kNeedListFile, kRenameListFile}) {
    if (!overwrite && FileExists(std::string(list))) {
      err.WriteLine("vandrel: " + std::string(list) +
                     " exists already; vandrel --write-lists --force writes over both lists");
      return kListsNotWritten;
    }
  }
  if (!FolderFiles().Find(kMainUnit)) {
    err.WriteLine("vandrel: there is no " + std::string(kMainUnit) +
                   " in this folder: run vandrel --write-lists in the library's folder");
    return kListsNotWritten;
  }

  // The compiler's units.
  std::string output;
  int status = 0;
  std::vector<std::string> unit_folders;
  if (!CaptureProgramOutput(kCompilerProgram, kProbeArguments, &output, &status)) {
    err.WriteLine("vandrel: the compiler " + std::string(kCompilerProgram) +
                   " was not found, so no unit is renamed for a clash with one of its units");
  } else {
    unit_folders = UnitFoldersFromOutput(output);
    if (unit_folders.empty())
      err.WriteLine("vandrel: the compiler named no unit folders, so no unit is renamed for a clash with one of its units");
  }
  // The prefix that a run's plan gives the renamed units.
  const LibraryLists lists = MakeLists(unit_folders, kRenamePrefix);
  for (const std::string& line : lists.report) out.WriteLine(line);
  SaveLists(lists.need, lists.rename);
  out.WriteLine("Wrote " + std::string(kNeedListFile) + " (" + std::to_string(lists.need.size()) + (lists.need.size() == 1 ? " file) and " : " files) and ") +
                std::string(kRenameListFile) + " (" + std::to_string(lists.rename.size()) +
                (lists.rename.size() == 1 ? " unit)." : " units).") + " Run vandrel --check to see what the rewriting will do.");
  // A few are told in full; the reasons above tell them all.
  constexpr std::size_t kWarningsTold = 5;
  for (std::size_t i = 0; i < lists.warnings.size() && i < kWarningsTold; ++i) err.WriteLine(lists.warnings[i]);
  if (lists.warnings.size() > kWarningsTold)
    err.WriteLine("vandrel: warning: and " + std::to_string(lists.warnings.size() - kWarningsTold) +
                  " more renames change names of the library: see the reasons above");
  return kListsWritten;
}

}  // namespace vandrel
