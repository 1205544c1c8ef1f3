#include "rewrite/pascal_scan.h"

#include <algorithm>
#include <cstring>

#include "platform/ascii.h"

namespace vandrel {

namespace {

bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsIdentByte(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

struct Token {
  enum class Kind { kWord, kSymbol, kOther, kEnd };
  Kind kind = Kind::kEnd;
  std::string_view text;  // a word as spelt; a symbol's bytes
  std::size_t at = 0;
  std::string lowered;    // of a word
  bool Is(std::string_view word) const { return kind == Kind::kWord && lowered == word; }
  bool IsSymbol(std::string_view symbol) const { return kind == Kind::kSymbol && text == symbol; }
};

}  // namespace

// The tokens of a source and the state that tells declarations from uses.
class PascalScanner {
 public:
  PascalScanner(std::string_view source, const std::function<bool(std::string_view)>& wanted, PascalScan* scan)
      : source_(source), wanted_(wanted), scan_(scan) {}

  void Run() {
    Token token = Next();
    while (token.kind != Token::Kind::kEnd) {
      Step(token);
      previous_ = token.kind == Token::Kind::kWord ? token.lowered : std::string(token.text);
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

  void Quiet(std::size_t start, std::size_t end, SourcePlace place) { scan_->quiet_.push_back({start, end, place}); }

  // The next token, with comments and string literals noted on the way.
  Token Next() {
    for (;;) {
      while (at_ < source_.size() && static_cast<unsigned char>(source_[at_]) <= ' ') ++at_;
      if (at_ >= source_.size()) return {};
      const char c = source_[at_];
      const std::size_t start = at_;
      if (c == '{') {
        const void* close = std::memchr(source_.data() + at_, '}', source_.size() - at_);
        at_ = close == nullptr ? source_.size() : static_cast<std::size_t>(static_cast<const char*>(close) - source_.data()) + 1;
        if (start + 1 >= source_.size() || source_[start + 1] != '$') Quiet(start, at_, SourcePlace::kComment);
        continue;
      }
      if (c == '(' && at_ + 1 < source_.size() && source_[at_ + 1] == '*') {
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
        token.lowered = LowerAscii(token.text);
        return token;
      }
      if ((c >= '0' && c <= '9') || c == '$' || c == '#' || c == '%') {
        ++at_;
        while (at_ < source_.size() && IsIdentByte(source_[at_])) ++at_;
        token.kind = Token::Kind::kOther;
        return token;
      }
      ++at_;
      if (at_ < source_.size() && ((c == ':' && source_[at_] == '=') || (c == '.' && source_[at_] == '.'))) ++at_;
      token.kind = Token::Kind::kSymbol;
      token.text = source_.substr(start, at_ - start);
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
      if (token.Is("end")) frames_.pop_back();
      return;
    }
    if (InCode()) {
      if (token.Is("begin") || token.Is("try") || token.Is("case")) frames_.push_back(Frame::kCode);
      else if (token.Is("asm")) frames_.push_back(Frame::kAsm);
      else if (token.Is("end")) EndFrame();
      return;
    }
    // A class or object just opened that turns out to have no body:
    // "class;", "class of T", "class(TBase);".
    if (opened_ != Opened::kNone) {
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
        opened_ = Opened::kHeritage;
      }
      return;
    }
    if (token.kind == Token::Kind::kWord && Keyword(token)) return;
    switch (mode_) {
      case Mode::kStart:
        if (token.kind == Token::Kind::kWord && section_ != Section::kNone && section_ != Section::kSkip) {
          names_.assign(1, token);
          mode_ = Mode::kNames;
        } else if (token.kind == Token::Kind::kWord && !frames_.empty()) {
          names_.assign(1, token);
          mode_ = Mode::kNames;
        } else if (!token.IsSymbol(";")) {
          mode_ = Mode::kAfter;
        }
        return;
      case Mode::kNames:
        if (token.IsSymbol(",")) return;
        if (token.kind == Token::Kind::kWord && previous_ == ",") {
          names_.push_back(token);
          return;
        }
        if (token.IsSymbol(":")) {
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
        mode_ = token.IsSymbol(";") ? Mode::kStart : Mode::kAfter;
        return;
      case Mode::kAfter:
        if (after_sign_ && token.IsSymbol("(")) {
          after_sign_ = false;
          mode_ = Mode::kEnumeration;
          return;
        }
        after_sign_ = false;
        After(token);
        return;
      case Mode::kEnumeration:
        if (token.kind == Token::Kind::kWord && (previous_ == "(" || previous_ == ","))
          Declare(token, DeclarationKind::kConstant);
        else if (token.IsSymbol(")")) mode_ = Mode::kAfter;
        return;
      case Mode::kRoutineName:
        if (token.kind == Token::Kind::kWord) {
          if (previous_ != "." && !routine_name_.text.empty()) {
            mode_ = Mode::kAfter;
            After(token);
            return;
          }
          routine_name_ = token;
          return;
        }
        if (token.IsSymbol(".")) return;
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
    if (token.IsSymbol("(") && previous_ == ":" && !frames_.empty() && depth_ == 0) {
      mode_ = Mode::kStart;
      return;
    }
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
    if (mode_ == Mode::kParameters || mode_ == Mode::kEnumeration || mode_ == Mode::kProperty) return false;
    const std::string& w = token.lowered;
    const bool after_equals = previous_ == "=" || previous_ == "packed";
    if (w == "begin" || w == "initialization" || w == "finalization") {
      frames_.push_back(Frame::kCode);
      section_ = Section::kNone;
      return true;
    }
    if (w == "asm") {
      frames_.push_back(Frame::kAsm);
      return true;
    }
    if (w == "record" || ((w == "object" || w == "class" || w == "interface" || w == "dispinterface") && after_equals)) {
      frames_.push_back(Frame::kFields);
      if (w != "record") opened_ = w == "object" ? Opened::kObject : Opened::kClass;
      mode_ = Mode::kStart;
      return true;
    }
    if (w == "end") {
      EndFrame();
      return true;
    }
    if (w == "case" && !frames_.empty()) {
      // The variant part of a record: its tag is a field, and so are the
      // names in its parentheses.
      mode_ = Mode::kStart;
      return true;
    }
    if (w == "private" || w == "protected" || w == "public" || w == "published" || w == "strict" ||
        w == "automated") {
      if (!frames_.empty()) {
        mode_ = Mode::kStart;
        return true;
      }
      return false;
    }
    if (w == "procedure" || w == "function" || w == "constructor" || w == "destructor" || w == "operator") {
      if (frames_.empty() && !after_equals && previous_ != ":") section_ = Section::kNone;
      mode_ = Mode::kRoutineName;
      routine_name_ = Token();
      depth_ = 0;
      return true;
    }
    if (w == "property") {
      mode_ = Mode::kProperty;
      return true;
    }
    if (mode_ != Mode::kStart && mode_ != Mode::kNames) return false;
    Section section = Section::kNone;
    if (w == "var" || w == "threadvar") section = Section::kVar;
    else if (w == "const" || w == "resourcestring") section = Section::kConst;
    else if (w == "type") section = Section::kType;
    else if (w == "uses" || w == "unit" || w == "program" || w == "library" || w == "exports" || w == "label")
      section = Section::kSkip;
    else if (w == "interface" || w == "implementation") section = Section::kNone;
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
  PascalScan* scan_;
  std::size_t at_ = 0;
  std::vector<Frame> frames_;
  Section section_ = Section::kNone;
  Mode mode_ = Mode::kStart;
  std::vector<Token> names_;
  Token routine_name_;
  std::string previous_;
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
  return "an identifier";
}

PascalScan::PascalScan(std::string_view source, const std::function<bool(std::string_view)>& wanted) {
  PascalScanner(source, wanted, this).Run();
}

SourcePlace PascalScan::PlaceOf(std::size_t at) const {
  const auto after = std::upper_bound(quiet_.begin(), quiet_.end(), at,
                                      [](std::size_t place, const Span& span) { return place < span.start; });
  if (after == quiet_.begin()) return SourcePlace::kCode;
  const Span& span = *(after - 1);
  return at < span.end ? span.place : SourcePlace::kCode;
}

}  // namespace vandrel
