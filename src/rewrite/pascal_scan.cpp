/*
 * Reduces a Pascal source to two lists, the spans of its comments and string literals and its
 * wanted declarations, in one forward pass and without a syntax tree. A tokenizer notes the quiet
 * spans as it skips them and hands each remaining token to a state machine. That machine's state
 * is a stack of open blocks, the current section, a mode, and the token before, which decides many
 * cases. Both lists grow in the order of the source, and the lookups by place depend on that,
 * since they search by bisection.
 */
#include "rewrite/pascal_scan.h"

#include <algorithm>
#include <cstring>

#include "platform/ascii.h"

namespace vandrel {

namespace {

bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsIdentByte(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The words that the scanner's state follows, sorted; every other word is
// a name.
constexpr std::string_view kKeywords[] = {
    "asm",       "automated",   "begin",     "case",          "class",     "const",     "constref",
    "constructor", "destructor", "dispinterface", "end",      "exports",   "finalization", "function",
    "implementation", "initialization", "interface", "label", "library",   "object",    "of",
    "operator",  "out",         "packed",    "private",       "procedure", "program",   "property",
    "protected", "public",      "published", "record",        "resourcestring", "strict", "threadvar",
    "try",       "type",        "unit",      "uses",          "var"};

// Sizes the table below, and IsKeyword() uses it as its bound. A longer keyword needs a larger
// value here, or the table's constructor indexes past the array.
constexpr std::size_t kLongestKeyword = 14;  // "implementation", "initialization", "resourcestring"

// The keywords by length and first letter, built once: a word is compared
// with the few of its length and letter only.
struct KeywordTable {
  KeywordTable() {
    // The index is the first letter minus 'a', so each entry of kKeywords must start with a
    // lower-case letter.
    for (std::string_view keyword : kKeywords) by_size_and_letter[keyword.size()][keyword[0] - 'a'].push_back(keyword);
  }
  std::vector<std::string_view> by_size_and_letter[kLongestKeyword + 1][26];
};

// Whether `word` (a word of letters, digits and "_") is one of kKeywords,
// in any letter case.
bool IsKeyword(std::string_view word) {
  // Built on the first call and shared by the later ones; the language makes this initialization
  // happen once even with several threads.
  static const KeywordTable table;
  // Keeps the size within the table's first index; no keyword has a single letter.
  if (word.size() < 2 || word.size() > kLongestKeyword) return false;
  const char first = LowerAscii(word[0]);
  // A word may start with "_", which lies below 'a' and would give a negative index.
  if (first < 'a' || first > 'z') return false;
  for (std::string_view keyword : table.by_size_and_letter[word.size()][first - 'a'])
    if (EqualIgnoringAsciiCase(word, keyword)) return true;
  return false;
}

// A default token is the end of the source. Literals and numbers are kOther with an empty text, so
// no comparison with a word or symbol matches them.
struct Token {
  enum class Kind { kWord, kSymbol, kOther, kEnd };
  Kind kind = Kind::kEnd;
  bool keyword = false;  // a word of kKeywords
  std::string_view text;  // a word as spelt; a symbol's bytes
  std::size_t at = 0;
  // Whether it is the word `word` (in lower case), in any letter case.
  bool Is(std::string_view word) const { return keyword && EqualIgnoringAsciiCase(text, word); }
  bool IsSymbol(std::string_view symbol) const { return kind == Kind::kSymbol && text == symbol; }
};

}  // namespace

// The tokens of a source and the state that tells declarations from uses.
class PascalScanner {
 public:
  PascalScanner(std::string_view source, const std::function<bool(std::string_view)>& wanted, PascalScan* scan)
      : source_(source), wanted_(wanted), scan_(scan) {}

  // previous_ is set only after Step(), so that Was() still sees the token before the one being
  // handled.
  void Run() {
    Token token = Next();
    while (token.kind != Token::Kind::kEnd) {
      Step(token);
      previous_ = token;
      token = Next();
    }
  }

 private:
  // What an open block holds: statements, assembler, or the members of a record, class, object or
  // interface. An empty stack means the declaration level of the unit or routine.
  enum class Frame { kCode, kAsm, kFields };
  // kNone and kSkip both keep words at the declaration level from starting a list of names; kSkip
  // is set by uses, unit, label and the like.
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

  // Whether the token before the one read is `text` (a word in lower case,
  // or a symbol).
  bool Was(std::string_view text) const { return EqualIgnoringAsciiCase(previous_.text, text); }

  // The tokenizer only moves forward, so the spans arrive sorted and never overlap, as PlaceOf()
  // requires.
  void Quiet(std::size_t start, std::size_t end, SourcePlace place) { scan_->quiet_.push_back({start, end, place}); }

  // The next token, with comments and string literals noted on the way.
  Token Next() {
    // Comments and directives loop round without yielding a token. A comment between "," and a
    // name therefore leaves previous_ at the ",".
    for (;;) {
      while (at_ < source_.size() && static_cast<unsigned char>(source_[at_]) <= ' ') ++at_;
      if (at_ >= source_.size()) return {};
      const char c = source_[at_];
      const std::size_t start = at_;
      if (c == '{') {
        const void* close = std::memchr(source_.data() + at_, '}', source_.size() - at_);
        // An unclosed comment runs to the end of the source.
        at_ = close == nullptr ? source_.size() : static_cast<std::size_t>(static_cast<const char*>(close) - source_.data()) + 1;
        if (start + 1 >= source_.size() || source_[start + 1] != '$') Quiet(start, at_, SourcePlace::kComment);
        continue;
      }
      if (c == '(' && at_ + 1 < source_.size() && source_[at_ + 1] == '*') {
        // The search starts past the opening "(*", so the star in "(*)" does not also close it.
        const std::size_t close = source_.find("*)", at_ + 2);
        at_ = close == std::string_view::npos ? source_.size() : close + 2;
        if (start + 2 >= source_.size() || source_[start + 2] != '$') Quiet(start, at_, SourcePlace::kComment);
        continue;
      }
      if (c == '/' && at_ + 1 < source_.size() && source_[at_ + 1] == '/') {
        while (at_ < source_.size() && !IsLineEnd(source_[at_])) ++at_;
        Quiet(start, at_, SourcePlace::kComment);
        continue;
      }
      if (c == '\'') {
        ++at_;
        while (at_ < source_.size() && !IsLineEnd(source_[at_])) {
          if (source_[at_] == '\'') {
            // A doubled quote stays inside the literal: 'it''s' is one span of seven bytes, not
            // two literals.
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
        Token token;
        token.kind = Token::Kind::kOther;
        token.at = start;
        return token;
      }
      Token token;
      token.at = start;
      if (IsIdentStart(c)) {
        while (at_ < source_.size() && IsIdentByte(source_[at_])) ++at_;
        token.kind = Token::Kind::kWord;
        token.text = source_.substr(start, at_ - start);
        token.keyword = IsKeyword(token.text);
        return token;
      }
      if ((c >= '0' && c <= '9') || c == '$' || c == '#' || c == '%') {
        // Takes the letters along with the digits, so that "$1F" or "1E5" leaves no stray word
        // behind. It stops at ".", so "1..5" gives three tokens.
        ++at_;
        while (at_ < source_.size() && IsIdentByte(source_[at_])) ++at_;
        token.kind = Token::Kind::kOther;
        return token;
      }
      ++at_;
      // ":=" and ".." stay whole, so that an assignment is not read as the ":" of a declaration,
      // nor a range as the dot of a qualified name.
      if (at_ < source_.size() && ((c == ':' && source_[at_] == '=') || (c == '.' && source_[at_] == '.'))) ++at_;
      token.kind = Token::Kind::kSymbol;
      token.text = source_.substr(start, at_ - start);
      return token;
    }
  }

  void Declare(const Token& name, DeclarationKind kind) {
    // The filter is asked about declared names only, not about every word of the source.
    if (wanted_(name.text)) scan_->declarations_.push_back({std::string(name.text), name.at, kind});
  }

  bool InCode() const { return !frames_.empty() && frames_.back() != Frame::kFields; }

  DeclarationKind ListKind() const {
    // The innermost block outranks the section: a name in a record's body is a field even when the
    // record stands in a const section.
    if (!frames_.empty() && frames_.back() == Frame::kFields) return DeclarationKind::kField;
    return section_ == Section::kConst ? DeclarationKind::kConstant : DeclarationKind::kVariable;
  }

  // The order of the checks matters. Assembler and statements come first, since words there
  // declare nothing; then a class heading still being settled; then keywords; and only then the
  // mode.
  void Step(const Token& token) {
    if (!frames_.empty() && frames_.back() == Frame::kAsm) {
      // Pops directly instead of through EndFrame(), so mode_ and depth_ stay as they were before
      // the block.
      if (token.Is("end")) frames_.pop_back();
      return;
    }
    if (InCode()) {
      if (!token.keyword) return;
      // Each of these has its own "end". "begin case x of 1: begin end; end; end" pushes three
      // blocks and pops three.
      if (token.Is("begin") || token.Is("try") || token.Is("case")) frames_.push_back(Frame::kCode);
      else if (token.Is("asm")) frames_.push_back(Frame::kAsm);
      else if (token.Is("end")) EndFrame();
      return;
    }
    // A class or object just opened that turns out to have no body:
    // "class;", "class of T", "class(TBase);".
    if (opened_ != Opened::kNone) {
      // Decided by the one token after the heading, hence cleared at once. For "T = class;" the
      // block pushed at "class" is popped again, and the ";" goes on to After(), which ends the
      // declaration.
      const Opened opened = opened_;
      opened_ = Opened::kNone;
      if (token.IsSymbol(";") || (opened == Opened::kClass && token.Is("of"))) {
        frames_.pop_back();
        mode_ = Mode::kAfter;
      } else if (opened == Opened::kClass && token.IsSymbol("(")) {
        heritage_ = true;
        return;
      }
    }
    if (heritage_) {
      if (token.IsSymbol(")")) {
        heritage_ = false;
        // The token after the ")" decides once more: a ";" means there is no body, anything else
        // starts the members.
        opened_ = Opened::kHeritage;
      }
      return;
    }
    // A keyword that changes nothing here returns false and is then handled below like any other
    // word.
    if (token.keyword && Keyword(token)) return;
    switch (mode_) {
      case Mode::kStart:
        // In a section that declares, or among fields.
        if (token.kind == Token::Kind::kWord &&
            (!frames_.empty() || (section_ != Section::kNone && section_ != Section::kSkip))) {
          // Drops whatever an unfinished list left behind.
          names_.assign(1, token);
          mode_ = Mode::kNames;
        } else if (!token.IsSymbol(";")) {
          mode_ = Mode::kAfter;
        }
        return;
      case Mode::kNames:
        if (token.IsSymbol(",")) return;
        // A word counts only straight after a ","; two words in a row are no list and fall through
        // to kAfter.
        if (token.kind == Token::Kind::kWord && Was(",")) {
          names_.push_back(token);
          return;
        }
        if (token.IsSymbol(":")) {
          // The names wait until the ":" proves them declarations: "X, Y: Integer" gives two of
          // the same kind. A typed constant is declared here too, and its later "=" adds nothing.
          for (const Token& name : names_) Declare(name, ListKind());
          mode_ = Mode::kAfter;
          after_sign_ = true;  // "X: (a, b)"
          return;
        }
        if (token.IsSymbol("=") && names_.size() == 1 && frames_.empty() &&
            (section_ == Section::kConst || section_ == Section::kType)) {
          Declare(names_[0], section_ == Section::kType ? DeclarationKind::kType : DeclarationKind::kConstant);
          mode_ = Mode::kAfter;
          after_sign_ = section_ == Section::kType;  // "T = (a, b)"; "C = (1 + 2)" is no enumeration
          return;
        }
        // A ";" must lead to kStart directly, because kAfter would swallow the next declaration
        // while waiting for another one.
        mode_ = token.IsSymbol(";") ? Mode::kStart : Mode::kAfter;
        return;
      case Mode::kAfter:
        if (after_sign_ && token.IsSymbol("(")) {
          after_sign_ = false;
          mode_ = Mode::kEnumeration;
          return;
        }
        // Only a "(" right after the sign opens an enumeration; a later one is an ordinary
        // bracket.
        after_sign_ = false;
        After(token);
        return;
      case Mode::kEnumeration:
        // In "(a = 1, b = c)" this takes a and b but not c, which follows "=".
        if (token.kind == Token::Kind::kWord && (Was("(") || Was(",")))
          Declare(token, DeclarationKind::kConstant);
        else if (token.IsSymbol(")")) mode_ = Mode::kAfter;
        return;
      case Mode::kRoutineName:
        if (token.kind == Token::Kind::kWord) {
          // A second word without a dot means there was no name: in "procedure of object", "of" is
          // held as the name until "object" arrives, and is then not declared.
          if (!Was(".") && !routine_name_.text.empty()) {
            mode_ = Mode::kAfter;
            After(token);
            return;
          }
          // Each part replaces the one before, so for "TForm.Paint" the name left at the end is
          // Paint.
          routine_name_ = token;
          return;
        }
        if (token.IsSymbol(".")) return;
        // Empty for a procedural type such as "procedure(A: Integer)", which declares its
        // parameters but no routine.
        if (!routine_name_.text.empty()) Declare(routine_name_, DeclarationKind::kRoutine);
        routine_name_ = Token();
        if (token.IsSymbol("(")) {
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
    if (token.IsSymbol("(") && Was(":") && !frames_.empty() && depth_ == 0) {
      mode_ = Mode::kStart;
      return;
    }
    // A ";" inside brackets does not end the declaration. Closing brackets are counted only above
    // zero: the ")" that ends a variant part was never counted when it opened, and the unsigned
    // depth_ would wrap.
    if (token.IsSymbol("(") || token.IsSymbol("[")) ++depth_;
    else if ((token.IsSymbol(")") || token.IsSymbol("]")) && depth_ > 0) --depth_;
    else if (token.IsSymbol(";") && depth_ == 0) mode_ = Mode::kStart;
  }

  void Parameter(const Token& token) {
    if (token.IsSymbol(")") || token.IsSymbol(";")) {
      // Untyped parameters ("var X") end their group without a ":".
      for (const Token& name : names_) Declare(name, DeclarationKind::kParameter);
      names_.clear();
      in_type_ = false;
      if (token.IsSymbol(")")) mode_ = Mode::kAfter;
      return;
    }
    // Skips the type and any default value up to the end of the group: in "A: Integer = Max",
    // neither Integer nor Max is a parameter.
    if (in_type_) return;
    if (token.IsSymbol(":")) {
      for (const Token& name : names_) Declare(name, DeclarationKind::kParameter);
      names_.clear();
      in_type_ = true;
      return;
    }
    if (token.Is("var") || token.Is("const") || token.Is("out") || token.Is("constref")) return;
    if (token.kind == Token::Kind::kWord) names_.push_back(token);
  }

  // The words that change what follows; true when `token` was one.
  bool Keyword(const Token& token) {
    // In these modes such words are part of the list: "var" before a parameter must not open a
    // section.
    if (mode_ == Mode::kParameters || mode_ == Mode::kEnumeration || mode_ == Mode::kProperty) return false;
    const auto is = [&token](std::string_view word) { return EqualIgnoringAsciiCase(token.text, word); };
    // Tells "T = class" from "class function", and an interface type from the interface part of a
    // unit.
    const bool after_equals = Was("=") || Was("packed");
    if (is("begin") || is("initialization") || is("finalization")) {
      // "initialization" opens one block that runs to the final "end"; a "finalization" met inside
      // it is ignored as code.
      frames_.push_back(Frame::kCode);
      section_ = Section::kNone;
      return true;
    }
    if (is("asm")) {
      frames_.push_back(Frame::kAsm);
      return true;
    }
    if (is("record") || ((is("object") || is("class") || is("interface") || is("dispinterface")) && after_equals)) {
      frames_.push_back(Frame::kFields);
      // A record always has a body, so only the other kinds need the check of the next token.
      if (!is("record")) opened_ = is("object") ? Opened::kObject : Opened::kClass;
      mode_ = Mode::kStart;
      return true;
    }
    if (is("end")) {
      EndFrame();
      return true;
    }
    // Unlike a case among statements, this one pushes no block, since the "end" of the record
    // closes both.
    if (is("case") && !frames_.empty()) {
      // The variant part of a record: its tag is a field, and so are the
      // names in its parentheses.
      mode_ = Mode::kStart;
      return true;
    }
    if (is("private") || is("protected") || is("public") || is("published") || is("strict") ||
        is("automated")) {
      // Outside a type's body these words are left to be read as plain names.
      if (!frames_.empty()) {
        mode_ = Mode::kStart;
        return true;
      }
      return false;
    }
    if (is("procedure") || is("function") || is("constructor") || is("destructor") || is("operator")) {
      // A routine heading ends the section, so that a directive after it, as in "procedure P;
      // stdcall;", is not taken for a variable. A procedural type, after "=" or ":", leaves the
      // section open for the declarations that follow.
      if (frames_.empty() && !after_equals && !Was(":")) section_ = Section::kNone;
      mode_ = Mode::kRoutineName;
      routine_name_ = Token();
      depth_ = 0;
      return true;
    }
    if (is("property")) {
      mode_ = Mode::kProperty;
      return true;
    }
    // In "T = type Integer" the mode is already kAfter, so this "type" opens no section.
    if (mode_ != Mode::kStart && mode_ != Mode::kNames) return false;
    Section section = Section::kNone;
    if (is("var") || is("threadvar")) section = Section::kVar;
    else if (is("const") || is("resourcestring")) section = Section::kConst;
    else if (is("type")) section = Section::kType;
    else if (is("uses") || is("unit") || is("program") || is("library") || is("exports") || is("label"))
      section = Section::kSkip;
    else if (is("interface") || is("implementation")) section = Section::kNone;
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
    // A skipped clause is read as a declaration's rest, so "uses A, B;" passes up to its ";"
    // without a name being noted.
    mode_ = section == Section::kSkip ? Mode::kAfter : Mode::kStart;
    depth_ = 0;
    return true;
  }

  void EndFrame() {
    // A stray "end", or the one closing a unit without an initialization part, finds no block and
    // changes nothing.
    if (frames_.empty()) return;
    frames_.pop_back();
    // Whatever stands between "end" and its ";" is skipped. The section is kept, so the next type
    // after a record is still declared as one.
    mode_ = Mode::kAfter;
    depth_ = 0;
  }

  // Which heading awaits its next token. kHeritage stands for the place after the ancestors' ")",
  // where only a ";" can still mean that there is no body.
  enum class Opened { kNone, kClass, kObject, kHeritage };

  std::string_view source_;
  const std::function<bool(std::string_view)>& wanted_;
  PascalScan* scan_;
  std::size_t at_ = 0;
  std::vector<Frame> frames_;
  Section section_ = Section::kNone;
  Mode mode_ = Mode::kStart;
  // Shared by the lists before ":" and the parameter lists; each clears or replaces it before
  // collecting.
  std::vector<Token> names_;
  Token routine_name_;
  Token previous_;  // the token before the one read
  std::size_t depth_ = 0;
  bool in_type_ = false;
  bool after_sign_ = false;
  bool heritage_ = false;
  Opened opened_ = Opened::kNone;
};

std::string_view DeclarationKindText(DeclarationKind kind) {
  switch (kind) {
    case DeclarationKind::kParameter: return "a parameter";
    case DeclarationKind::kVariable: return "a variable";
    case DeclarationKind::kField: return "a field";
    case DeclarationKind::kConstant: return "a constant";
    case DeclarationKind::kType: return "a type";
    case DeclarationKind::kProperty: return "a property";
    case DeclarationKind::kRoutine: return "a routine";
  }
  // Reached only by a value that is none of the enumerators.
  return "an identifier";
}

PascalScan::PascalScan(std::string_view source, const std::function<bool(std::string_view)>& wanted) {
  PascalScanner(source, wanted, this).Run();
}

SourcePlace PascalScan::PlaceOf(std::size_t at) const {
  // Finds the first span starting after `at`; as spans do not overlap, only the one before it can
  // hold the place. With spans 5 to 9 and 20 to 30, place 8 lies in the first, while 9 is code
  // because the end is exclusive.
  const auto after = std::upper_bound(quiet_.begin(), quiet_.end(), at,
                                      [](std::size_t place, const Span& span) { return place < span.start; });
  if (after == quiet_.begin()) return SourcePlace::kCode;
  const Span& span = *(after - 1);
  return at < span.end ? span.place : SourcePlace::kCode;
}

const Declaration* PascalScan::DeclarationAt(std::size_t at) const {
  const auto found = std::lower_bound(declarations_.begin(), declarations_.end(), at,
                                      [](const Declaration& d, std::size_t place) { return d.at < place; });
  // Only the first byte of a name matches; a place inside the name gives null.
  return found != declarations_.end() && found->at == at ? &*found : nullptr;
}

}  // namespace vandrel
