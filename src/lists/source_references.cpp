#include "lists/source_references.h"

#include <algorithm>
#include <unordered_set>

#include "lists/preprocessor.h"
#include "lists/text_bytes.h"
#include "base/ascii.h"

namespace vandrel {

namespace {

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

// Reads one source, and the include files it reads in place, token by
// token: the directives go to the conditionals, and the words of the code
// that is read to the unit header and the uses clauses.
class Scanner {
 public:
  Scanner(Collected* collected, std::set<std::string>* defines, const IncludeReader& read_include,
          IncludeScans* scans)
      : collected_(collected), conditionals_(defines), read_include_(read_include), scans_(scans) {}

  void Scan(std::string_view source, std::string_view by, int depth);

 private:
  enum class State { kStart, kUnitName, kCode, kUses, kUsesFile };

  void OnDirective(std::string_view body, std::string_view by, int depth);
  void Include(const IncludedSource& included, int depth);
  void ReadInPlace(const IncludedSource& included, const std::string& key, int depth);
  void Word(std::string_view word);

  Collected* collected_;
  Conditionals conditionals_;
  const IncludeReader& read_include_;
  IncludeScans* scans_;
  std::vector<std::string> cuts_;  // the files not read again inside themselves
  State state_ = State::kStart;
};

// The state an include file is read in, as IncludeScans keys it: what the
// file finds depends on the symbols defined and, for {$UNDEF}, on whether
// the code around it is surely read; nothing else of the includer reaches
// into it.
std::string ReadingState(std::string_view file, const Conditionals& conditionals) {
  std::string key = LowerAscii(file);
  // Two characters: a literal "\0s" would end at its NUL and add nothing.
  key += '\0';
  key += conditionals.Surely() ? 's' : 'u';
  for (const std::string& symbol : conditionals.defines()) {
    key += '\0';
    key += symbol;
  }
  return key;
}

// Takes an included file in, as the compiler reads it: read in place,
// unless `scans` has what it found in this state, or it is being read in
// this state already; its references go to the includer's.
void Scanner::Include(const IncludedSource& included, int depth) {
  const State state = state_;
  state_ = State::kCode;
  const std::size_t outer = conditionals_.depth();
  const std::string key = scans_ != nullptr ? ReadingState(included.file, conditionals_) : std::string();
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
    conditionals_.defines() = found->defines;
  } else {
    ReadInPlace(included, key, depth);
  }
  conditionals_.CloseTo(outer);
  state_ = state == State::kStart ? State::kCode : state;
}

// Reads an included file where it is included, keeping what it found for
// the next time it is met in the same state (`key`) where that is whole.
void Scanner::ReadInPlace(const IncludedSource& included, const std::string& key, int depth) {
  const std::size_t outer = conditionals_.depth();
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
  if (scans_ != nullptr && whole && conditionals_.depth() >= outer)
    scans_->found.emplace(key, IncludeScans::Found{std::move(own.references().units),
                                                   std::move(own.references().includes), conditionals_.defines()});
}

void Scanner::OnDirective(std::string_view body, std::string_view by, int depth) {
  const Directive directive = ReadDirective(body);
  if (!IsInclude(directive)) {
    conditionals_.Follow(directive);
    return;
  }
  const std::optional<std::string> file = IncludedFile(directive.argument);
  if (!file) return;
  // A file included in a branch that is not read is listed all the same:
  // another choice of the library's switches reads it.
  const bool active = conditionals_.Active();
  collected_->AddInclude({*file, std::string(by), active});
  if (!active || !read_include_ || depth >= kDeepestInclude) return;
  if (const std::optional<IncludedSource> included = read_include_(*file)) Include(*included, depth);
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
      if (i + 1 < size && source[i + 1] == '$') OnDirective(source.substr(i + 2, stop - (i + 2)), by, depth);
      i = stop + 1;
      continue;
    }
    if (c == '(' && i + 1 < size && source[i + 1] == '*') {
      const std::size_t end = source.find("*)", i + 2);
      const std::size_t stop = end == std::string_view::npos ? size : end;
      if (i + 2 < size && source[i + 2] == '$') OnDirective(source.substr(i + 3, stop - (i + 3)), by, depth);
      i = stop + 2;
      continue;
    }
    if (c == '/' && i + 1 < size && source[i + 1] == '/') {
      while (i < size && source[i] != '\n' && source[i] != '\r') ++i;
      continue;
    }
    if (!conditionals_.Active()) {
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

PascalReferences ScanReferences(std::string_view source, std::set<std::string>* defines,
                                const IncludeReader& read_include, IncludeScans* scans) {
  Collected collected;
  std::set<std::string> fresh = CompilerDefines();
  Scanner scanner(&collected, defines != nullptr ? defines : &fresh, read_include, scans);
  scanner.Scan(source, "", 0);
  return std::move(collected.references());
}

}  // namespace vandrel
