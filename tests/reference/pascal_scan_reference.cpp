#include "reference/pascal_scan_reference.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace vandrel::reference {

namespace {

// The classes of a byte, from one table: a scan step is a load, not a chain
// of comparisons.
enum ByteClass : unsigned char {
  kBlank = 1,          // a byte up to ' '
  kIdentStart = 2,     // a letter or "_"
  kIdentByte = 4,      // a letter, digit or "_"
  kNumberStart = 8,    // a digit, "$", "#" or "%"
  kCodeStop = 16,      // where a word, number, comment or string literal may start
  kLineEnd = 32,       // CR or LF
  kCommentStart = 64,  // "{", "(" or "/"
};

struct ByteClasses {
  constexpr ByteClasses() {
    for (int c = 0; c <= ' '; ++c) of[c] = kBlank;
    for (int c = 'a'; c <= 'z'; ++c) of[c] = kIdentStart | kIdentByte;
    for (int c = 'A'; c <= 'Z'; ++c) of[c] = kIdentStart | kIdentByte;
    of['_'] = kIdentStart | kIdentByte;
    for (int c = '0'; c <= '9'; ++c) of[c] = kIdentByte | kNumberStart;
    of['$'] = kNumberStart;
    of['#'] = kNumberStart;
    of['%'] = kNumberStart;
    of['{'] = kCommentStart;
    of['('] = kCommentStart;
    of['/'] = kCommentStart;
    of['\r'] |= kLineEnd;
    of['\n'] |= kLineEnd;
    for (int c = 0; c < 256; ++c)
      if ((of[c] & (kIdentStart | kNumberStart | kCommentStart)) != 0 || c == '\'') of[c] |= kCodeStop;
  }
  unsigned char of[256] = {};
};

constexpr ByteClasses kClasses;

bool Has(char c, ByteClass byte_class) { return (kClasses.of[static_cast<unsigned char>(c)] & byte_class) != 0; }
// The first byte from `at` on that lacks `byte_class` (or with `in` false,
// that has it); `size` when there is none. Four bytes a round, with one
// test of the end: most runs (blanks, words) are a few bytes long.
template <bool in>
[[gnu::always_inline]] inline std::size_t PassBytes(const char* data, std::size_t at, std::size_t size,
                                                    ByteClass byte_class) {
  const auto stops = [byte_class](char c) { return Has(c, byte_class) != in; };
  for (; at + 4 <= size; at += 4) {
    if (stops(data[at])) return at;
    if (stops(data[at + 1])) return at + 1;
    if (stops(data[at + 2])) return at + 2;
    if (stops(data[at + 3])) return at + 3;
  }
  while (at < size && !stops(data[at])) ++at;
  return at;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The words that the scanner's state follows; every other word is a name.
enum class Word : unsigned char {
  kName,  // none of them
  kAsm, kAutomated, kBegin, kCase, kClass, kConst, kConstref, kConstructor, kDestructor, kDispinterface,
  kEnd, kExports, kFinalization, kFunction, kImplementation, kInitialization, kInterface, kLabel,
  kLibrary, kObject, kOf, kOperator, kOut, kPacked, kPrivate, kProcedure, kProgram, kProperty,
  kProtected, kPublic, kPublished, kRecord, kResourcestring, kStrict, kThreadvar, kTry, kType, kUnit,
  kUses, kVar,
};

struct KeywordSpelling {
  std::string_view text;  // in lower case
  Word word;
};

constexpr KeywordSpelling kKeywords[] = {
    {"asm", Word::kAsm}, {"automated", Word::kAutomated}, {"begin", Word::kBegin}, {"case", Word::kCase},
    {"class", Word::kClass}, {"const", Word::kConst}, {"constref", Word::kConstref},
    {"constructor", Word::kConstructor}, {"destructor", Word::kDestructor},
    {"dispinterface", Word::kDispinterface}, {"end", Word::kEnd}, {"exports", Word::kExports},
    {"finalization", Word::kFinalization}, {"function", Word::kFunction},
    {"implementation", Word::kImplementation}, {"initialization", Word::kInitialization},
    {"interface", Word::kInterface}, {"label", Word::kLabel}, {"library", Word::kLibrary},
    {"object", Word::kObject}, {"of", Word::kOf}, {"operator", Word::kOperator}, {"out", Word::kOut},
    {"packed", Word::kPacked}, {"private", Word::kPrivate}, {"procedure", Word::kProcedure},
    {"program", Word::kProgram}, {"property", Word::kProperty}, {"protected", Word::kProtected},
    {"public", Word::kPublic}, {"published", Word::kPublished}, {"record", Word::kRecord},
    {"resourcestring", Word::kResourcestring}, {"strict", Word::kStrict}, {"threadvar", Word::kThreadvar},
    {"try", Word::kTry}, {"type", Word::kType}, {"unit", Word::kUnit}, {"uses", Word::kUses},
    {"var", Word::kVar}};

constexpr std::size_t kLongestKeyword = 14;  // "implementation", "initialization", "resourcestring"
constexpr std::size_t kMostOfASizeAndLetter = 4;

// The keywords by length and first letter, built by the compiler: a word is
// compared with the few of its length and letter only.
struct KeywordTable {
  constexpr KeywordTable() {
    for (std::size_t k = 0; k < std::size(kKeywords); ++k) {
      const std::string_view text = kKeywords[k].text;
      unsigned char* slot = by_size_and_letter[text.size()][text[0] - 'a'];
      std::size_t i = 0;
      while (slot[i] != 0) ++i;
      slot[i] = static_cast<unsigned char>(k + 1);
    }
  }
  // Indexes + 1 into kKeywords, 0 after the last.
  unsigned char by_size_and_letter[kLongestKeyword + 1][26][kMostOfASizeAndLetter + 1] = {};
};

constexpr KeywordTable kKeywordTable;

// Each list of the table ends in a 0 within its room (more keywords of one
// length and letter than the room holds would not compile at all).
constexpr bool EveryListEnds() {
  for (const auto& by_letter : kKeywordTable.by_size_and_letter)
    for (const auto& list : by_letter)
      if (list[kMostOfASizeAndLetter] != 0) return false;
  return true;
}
static_assert(EveryListEnds(), "kMostOfASizeAndLetter is too small");

// Which of kKeywords `word` (a word of letters, digits and "_") is, in any
// letter case. A byte of such a word with 0x20 set is a keyword's lower-case
// letter only when it is that letter in either case: digits and "_" never
// turn into letters that way.
Word KeywordOf(std::string_view word) {
  if (word.size() < 2 || word.size() > kLongestKeyword) return Word::kName;
  const unsigned first = static_cast<unsigned char>(word[0] | 0x20) - 'a';
  if (first >= 26) return Word::kName;
  for (const unsigned char* k = kKeywordTable.by_size_and_letter[word.size()][first]; *k != 0; ++k) {
    const std::string_view keyword = kKeywords[*k - 1].text;
    std::size_t i = 1;
    while (i < word.size() && static_cast<char>(word[i] | 0x20) == keyword[i]) ++i;
    if (i == word.size()) return kKeywords[*k - 1].word;
  }
  return Word::kName;
}

struct Token {
  enum class Kind { kWord, kSymbol, kOther, kEnd };
  Kind kind = Kind::kEnd;
  Word word = Word::kName;  // for a word of kKeywords, which
  std::string_view text;  // a word as spelt; a symbol's bytes
  std::size_t at = 0;
  bool keyword() const { return word != Word::kName; }
  bool Is(Word which) const { return word == which; }
  // Whether it is the symbol of one byte `symbol`.
  bool IsSymbol(char symbol) const { return kind == Kind::kSymbol && text.size() == 1 && text[0] == symbol; }
};

}  // namespace

// The tokens of a source and the state that tells declarations from uses.
class ReferenceScanner {
 public:
  ReferenceScanner(std::string_view source, const std::function<bool(std::string_view)>& wanted, ReferencePascalScan* scan)
      : source_(source), wanted_(wanted), scan_(scan) {}

  void Run() {
    Token token = Next();
    while (token.kind != Token::Kind::kEnd) {
      Step(token);
      previous_ = token;
      if (InCode() && !PassCode()) return;
      token = Next();
    }
  }

 private:
  enum class Frame { kCode, kAsm, kFields };
  enum class Section { kNone, kVar, kConst, kType, kSkip };
  // What the next tokens are read as, outside code.
  enum class Mode {
    kStart,        // a declaration may start here
    kNames,        // in a list of names that a ":" or "=" makes declarations
    kAfter,        // in a declaration's rest, up to its ";"
    kRoutineName,  // after procedure, function, ...
    kParameters,   // in a parameter list
    kEnumeration,  // in the values of an enumeration type
    kProperty,     // after property
  };

  // Whether the token before the one read is the symbol `symbol`, or the
  // keyword `word`.
  bool Was(char symbol) const { return previous_.IsSymbol(symbol); }
  bool Was(Word word) const { return previous_.Is(word); }

  void Quiet(std::size_t start, std::size_t end, SourcePlace place) { scan_->quiet_.push_back({start, end, place}); }

  // Passes over a comment that starts at at_, noting it; false when none
  // starts there.
  bool PassComment() {
    if (!Has(source_[at_], kCommentStart)) return false;
    const char c = source_[at_];
    const std::size_t start = at_;
    if (c == '{') {
      const void* close = std::memchr(source_.data() + at_, '}', source_.size() - at_);
      at_ = close == nullptr ? source_.size()
                             : static_cast<std::size_t>(static_cast<const char*>(close) - source_.data()) + 1;
      if (start + 1 >= source_.size() || source_[start + 1] != '$') Quiet(start, at_, SourcePlace::kComment);
      return true;
    }
    if (c == '(' && at_ + 1 < source_.size() && source_[at_ + 1] == '*') {
      const std::size_t close = source_.find("*)", at_ + 2);
      at_ = close == std::string_view::npos ? source_.size() : close + 2;
      if (start + 2 >= source_.size() || source_[start + 2] != '$') Quiet(start, at_, SourcePlace::kComment);
      return true;
    }
    if (c == '/' && at_ + 1 < source_.size() && source_[at_ + 1] == '/') {
      at_ = PassBytes<false>(source_.data(), at_, source_.size(), kLineEnd);
      Quiet(start, at_, SourcePlace::kComment);
      return true;
    }
    return false;
  }

  // Passes over the string literal that starts at at_ (at its "'"), noting it.
  void PassString() {
    const std::size_t start = at_;
    ++at_;
    while (at_ < source_.size() && !IsLineEnd(source_[at_])) {
      if (source_[at_] == '\'') {
        if (at_ + 1 < source_.size() && source_[at_ + 1] == '\'') {
          at_ += 2;
          continue;
        }
        ++at_;
        break;
      }
      ++at_;
    }
    Quiet(start, at_, SourcePlace::kString);
  }

  // In code (and in assembler) only comments, string literals and the words
  // that open and close its blocks count: the rest is passed over byte by
  // byte, with no token made of it. Each byte goes as Next() would take it:
  // a number with the letters after it ("$BEGIN" is no word), a symbol of
  // one byte or two alike, as none of two bytes starts a comment. Returns
  // when the code ends, with previous_ the word that ended it; false at the
  // end of the source.
  bool PassCode() {
    const char* const data = source_.data();
    const std::size_t size = source_.size();
    while (at_ < size) {
      at_ = PassBytes<false>(data, at_, size, kCodeStop);
      if (at_ >= size) break;
      const char c = data[at_];
      if (Has(c, kIdentStart)) {
        const std::size_t start = at_++;
        at_ = PassBytes<true>(data, at_, size, kIdentByte);
        // begin, try, case, asm and end: three to five letters, the first
        // of them a, b, c, e or t.
        if (at_ - start < 3 || at_ - start > 5) continue;
        constexpr std::uint32_t kFirstLetters = 1u << ('a' - 'a') | 1u << ('b' - 'a') | 1u << ('c' - 'a') |
                                                1u << ('e' - 'a') | 1u << ('t' - 'a');
        const unsigned first = static_cast<unsigned char>(data[start] | 0x20) - 'a';
        if (first >= 26 || ((kFirstLetters >> first) & 1u) == 0) continue;
        Token token;
        token.kind = Token::Kind::kWord;
        token.text = std::string_view(data + start, at_ - start);
        token.at = start;
        token.word = KeywordOf(token.text);
        if (!token.keyword()) continue;
        Step(token);
        if (!InCode()) {
          previous_ = token;
          return true;
        }
        continue;
      }
      if (Has(c, kNumberStart)) {
        ++at_;
        at_ = PassBytes<true>(data, at_, size, kIdentByte);
        continue;
      }
      if (c == '\'') {
        PassString();
        continue;
      }
      if (!PassComment()) ++at_;
    }
    return false;
  }

  // The next token, with comments and string literals noted on the way.
  Token Next() {
    for (;;) {
      at_ = PassBytes<true>(source_.data(), at_, source_.size(), kBlank);
      if (at_ >= source_.size()) return {};
      const char c = source_[at_];
      const std::size_t start = at_;
      if (Has(c, kCommentStart) && PassComment()) continue;
      if (c == '\'') {
        PassString();
        Token token;
        token.kind = Token::Kind::kOther;
        token.at = start;
        return token;
      }
      Token token;
      token.at = start;
      if (Has(c, kIdentStart)) {
        ++at_;
        at_ = PassBytes<true>(source_.data(), at_, source_.size(), kIdentByte);
        token.kind = Token::Kind::kWord;
        token.text = std::string_view(source_.data() + start, at_ - start);
        token.word = KeywordOf(token.text);
        return token;
      }
      if (Has(c, kNumberStart)) {
        ++at_;
        at_ = PassBytes<true>(source_.data(), at_, source_.size(), kIdentByte);
        token.kind = Token::Kind::kOther;
        return token;
      }
      ++at_;
      if (at_ < source_.size() && ((c == ':' && source_[at_] == '=') || (c == '.' && source_[at_] == '.'))) ++at_;
      token.kind = Token::Kind::kSymbol;
      token.text = std::string_view(source_.data() + start, at_ - start);
      return token;
    }
  }

  void Declare(const Token& name, DeclarationKind kind) {
    if (wanted_(name.text)) scan_->declarations_.push_back({std::string(name.text), name.at, kind});
  }

  bool InCode() const { return !frames_.empty() && frames_.back() != Frame::kFields; }

  DeclarationKind ListKind() const {
    if (!frames_.empty() && frames_.back() == Frame::kFields) return DeclarationKind::kField;
    return section_ == Section::kConst ? DeclarationKind::kConstant : DeclarationKind::kVariable;
  }

  void Step(const Token& token) {
    if (!frames_.empty() && frames_.back() == Frame::kAsm) {
      if (token.Is(Word::kEnd)) frames_.pop_back();
      return;
    }
    if (InCode()) {
      if (!token.keyword()) return;
      if (token.Is(Word::kBegin) || token.Is(Word::kTry) || token.Is(Word::kCase)) frames_.push_back(Frame::kCode);
      else if (token.Is(Word::kAsm)) frames_.push_back(Frame::kAsm);
      else if (token.Is(Word::kEnd)) EndFrame();
      return;
    }
    // A class or object just opened that turns out to have no body:
    // "class;", "class of T", "class(TBase);".
    if (opened_ != Opened::kNone) {
      const Opened opened = opened_;
      opened_ = Opened::kNone;
      if (token.IsSymbol(';') || (opened == Opened::kClass && token.Is(Word::kOf))) {
        frames_.pop_back();
        mode_ = Mode::kAfter;
      } else if (opened == Opened::kClass && token.IsSymbol('(')) {
        heritage_ = true;
        return;
      }
    }
    if (heritage_) {
      if (token.IsSymbol(')')) {
        heritage_ = false;
        opened_ = Opened::kHeritage;
      }
      return;
    }
    if (token.keyword() && Keyword(token)) return;
    switch (mode_) {
      case Mode::kStart:
        // In a section that declares, or among fields.
        if (token.kind == Token::Kind::kWord &&
            (!frames_.empty() || (section_ != Section::kNone && section_ != Section::kSkip))) {
          names_.assign(1, token);
          mode_ = Mode::kNames;
        } else if (!token.IsSymbol(';')) {
          mode_ = Mode::kAfter;
        }
        return;
      case Mode::kNames:
        if (token.IsSymbol(',')) return;
        if (token.kind == Token::Kind::kWord && Was(',')) {
          names_.push_back(token);
          return;
        }
        if (token.IsSymbol(':')) {
          for (const Token& name : names_) Declare(name, ListKind());
          mode_ = Mode::kAfter;
          after_sign_ = true;  // "X: (a, b)"
          return;
        }
        if (token.IsSymbol('=') && names_.size() == 1 && frames_.empty() &&
            (section_ == Section::kConst || section_ == Section::kType)) {
          Declare(names_[0], section_ == Section::kType ? DeclarationKind::kType : DeclarationKind::kConstant);
          mode_ = Mode::kAfter;
          after_sign_ = section_ == Section::kType;  // "T = (a, b)"; "C = (1 + 2)" is no enumeration
          return;
        }
        mode_ = token.IsSymbol(';') ? Mode::kStart : Mode::kAfter;
        return;
      case Mode::kAfter:
        if (after_sign_ && token.IsSymbol('(')) {
          after_sign_ = false;
          mode_ = Mode::kEnumeration;
          return;
        }
        after_sign_ = false;
        After(token);
        return;
      case Mode::kEnumeration:
        if (token.kind == Token::Kind::kWord && (Was('(') || Was(',')))
          Declare(token, DeclarationKind::kConstant);
        else if (token.IsSymbol(')')) mode_ = Mode::kAfter;
        return;
      case Mode::kRoutineName:
        if (token.kind == Token::Kind::kWord) {
          if (!Was('.') && !routine_name_.text.empty()) {
            mode_ = Mode::kAfter;
            After(token);
            return;
          }
          routine_name_ = token;
          return;
        }
        if (token.IsSymbol('.')) return;
        if (!routine_name_.text.empty()) Declare(routine_name_, DeclarationKind::kRoutine);
        routine_name_ = Token();
        if (token.IsSymbol('(')) {
          mode_ = Mode::kParameters;
          names_.clear();
          return;
        }
        mode_ = Mode::kAfter;
        After(token);
        return;
      case Mode::kParameters:
        Parameter(token);
        return;
      case Mode::kProperty:
        if (token.kind == Token::Kind::kWord) Declare(token, DeclarationKind::kProperty);
        mode_ = Mode::kAfter;
        return;
    }
  }

  // In a declaration's rest: its ";" ends it, outside brackets.
  void After(const Token& token) {
    // "1: (A, B: Integer);" in the variant part of a record.
    if (token.IsSymbol('(') && Was(':') && !frames_.empty() && depth_ == 0) {
      mode_ = Mode::kStart;
      return;
    }
    if (token.IsSymbol('(') || token.IsSymbol('[')) ++depth_;
    else if ((token.IsSymbol(')') || token.IsSymbol(']')) && depth_ > 0) --depth_;
    else if (token.IsSymbol(';') && depth_ == 0) mode_ = Mode::kStart;
  }

  void Parameter(const Token& token) {
    if (token.IsSymbol(')') || token.IsSymbol(';')) {
      // Untyped parameters ("var X") end their group without a ":".
      for (const Token& name : names_) Declare(name, DeclarationKind::kParameter);
      names_.clear();
      in_type_ = false;
      if (token.IsSymbol(')')) mode_ = Mode::kAfter;
      return;
    }
    if (in_type_) return;
    if (token.IsSymbol(':')) {
      for (const Token& name : names_) Declare(name, DeclarationKind::kParameter);
      names_.clear();
      in_type_ = true;
      return;
    }
    if (token.Is(Word::kVar) || token.Is(Word::kConst) || token.Is(Word::kOut) || token.Is(Word::kConstref)) return;
    if (token.kind == Token::Kind::kWord) names_.push_back(token);
  }

  // The words that change what follows; true when `token` was one.
  bool Keyword(const Token& token) {
    if (mode_ == Mode::kParameters || mode_ == Mode::kEnumeration || mode_ == Mode::kProperty) return false;
    const auto is = [&token](Word word) { return token.word == word; };
    const bool after_equals = Was('=') || Was(Word::kPacked);
    if (is(Word::kBegin) || is(Word::kInitialization) || is(Word::kFinalization)) {
      frames_.push_back(Frame::kCode);
      section_ = Section::kNone;
      return true;
    }
    if (is(Word::kAsm)) {
      frames_.push_back(Frame::kAsm);
      return true;
    }
    if (is(Word::kRecord) ||
        ((is(Word::kObject) || is(Word::kClass) || is(Word::kInterface) || is(Word::kDispinterface)) && after_equals)) {
      frames_.push_back(Frame::kFields);
      if (!is(Word::kRecord)) opened_ = is(Word::kObject) ? Opened::kObject : Opened::kClass;
      mode_ = Mode::kStart;
      return true;
    }
    if (is(Word::kEnd)) {
      EndFrame();
      return true;
    }
    if (is(Word::kCase) && !frames_.empty()) {
      // The variant part of a record: its tag is a field, and so are the
      // names in its parentheses.
      mode_ = Mode::kStart;
      return true;
    }
    if (is(Word::kPrivate) || is(Word::kProtected) || is(Word::kPublic) || is(Word::kPublished) || is(Word::kStrict) ||
        is(Word::kAutomated)) {
      if (!frames_.empty()) {
        mode_ = Mode::kStart;
        return true;
      }
      return false;
    }
    if (is(Word::kProcedure) || is(Word::kFunction) || is(Word::kConstructor) || is(Word::kDestructor) ||
        is(Word::kOperator)) {
      if (frames_.empty() && !after_equals && !Was(':')) section_ = Section::kNone;
      mode_ = Mode::kRoutineName;
      routine_name_ = Token();
      depth_ = 0;
      return true;
    }
    if (is(Word::kProperty)) {
      mode_ = Mode::kProperty;
      return true;
    }
    if (mode_ != Mode::kStart && mode_ != Mode::kNames) return false;
    Section section = Section::kNone;
    if (is(Word::kVar) || is(Word::kThreadvar)) section = Section::kVar;
    else if (is(Word::kConst) || is(Word::kResourcestring)) section = Section::kConst;
    else if (is(Word::kType)) section = Section::kType;
    else if (is(Word::kUses) || is(Word::kUnit) || is(Word::kProgram) || is(Word::kLibrary) || is(Word::kExports) ||
             is(Word::kLabel))
      section = Section::kSkip;
    else if (is(Word::kInterface) || is(Word::kImplementation)) section = Section::kNone;
    else return false;
    if (!frames_.empty()) {
      // "class var", "var" sections of a class: fields all the same.
      if (section == Section::kVar || section == Section::kConst || section == Section::kType) {
        mode_ = Mode::kStart;
        return true;
      }
      return false;
    }
    section_ = section;
    mode_ = section == Section::kSkip ? Mode::kAfter : Mode::kStart;
    depth_ = 0;
    return true;
  }

  void EndFrame() {
    if (frames_.empty()) return;
    frames_.pop_back();
    mode_ = Mode::kAfter;
    depth_ = 0;
  }

  enum class Opened { kNone, kClass, kObject, kHeritage };

  std::string_view source_;
  const std::function<bool(std::string_view)>& wanted_;
  ReferencePascalScan* scan_;
  std::size_t at_ = 0;
  std::vector<Frame> frames_;
  Section section_ = Section::kNone;
  Mode mode_ = Mode::kStart;
  std::vector<Token> names_;
  Token routine_name_;
  Token previous_;  // the token before the one read
  std::size_t depth_ = 0;
  bool in_type_ = false;
  bool after_sign_ = false;
  bool heritage_ = false;
  Opened opened_ = Opened::kNone;
};

ReferencePascalScan::ReferencePascalScan(std::string_view source, const std::function<bool(std::string_view)>& wanted) {
  ReferenceScanner(source, wanted, this).Run();
}

SourcePlace ReferencePascalScan::PlaceOf(std::size_t at) const {
  const auto after = std::upper_bound(quiet_.begin(), quiet_.end(), at,
                                      [](std::size_t place, const Span& span) { return place < span.start; });
  if (after == quiet_.begin()) return SourcePlace::kCode;
  const Span& span = *(after - 1);
  return at < span.end ? span.place : SourcePlace::kCode;
}

const Declaration* ReferencePascalScan::DeclarationAt(std::size_t at) const {
  const auto found = std::lower_bound(declarations_.begin(), declarations_.end(), at,
                                      [](const Declaration& d, std::size_t place) { return d.at < place; });
  return found != declarations_.end() && found->at == at ? &*found : nullptr;
}

}  // namespace vandrel::reference
