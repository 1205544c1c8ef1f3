/*
 * Turns directive bodies into words, arguments and symbols, and tracks which branches of a source
 * are read. A caller passes each directive, in source order, from ReadDirective to
 * Conditionals::Follow, which keeps a stack of open branches and updates the caller's set of
 * lowered symbols. A test that cannot be told leaves both sides active.
 */
#include "lists/preprocessor.h"

#include <algorithm>

#include "lists/text_bytes.h"
#include "base/ascii.h"

namespace vandrel {

namespace {

// Symbols that depend on the target (32 or 64 bits): both branches of a
// test of one of them are followed, as the lists serve either.
constexpr std::string_view kTargetSymbols[] = {"win32", "win64", "cpu32", "cpu64", "cpu386", "cpui386",
                                               "cpux86_64", "cpuamd64", "cpux64"};

}  // namespace

std::set<std::string> CompilerDefines() { return {"fpc", "windows", "mswindows", "fpc_delphi"}; }

Directive ReadDirective(std::string_view body) {
  std::size_t i = 0;
  while (i < body.size() && IsIdentifierStart(body[i])) ++i;
  Directive directive{LowerAscii(body.substr(0, i)), Trimmed(body.substr(i)), {}};
  for (char c : directive.argument) {
    // The dot ends the symbol, so "sub.inc" gives "sub".
    if (!IsIdentifierByte(c) || c == '.') break;
    directive.symbol += c;
  }
  return directive;
}

bool IsInclude(const Directive& directive) { return directive.word == "i" || directive.word == "include"; }

std::optional<std::string> IncludedFile(std::string_view argument) {
  std::string name = Trimmed(argument);
  if (name.empty() || name[0] == '+' || name[0] == '-' || name[0] == '%') return std::nullopt;
  // The size check keeps a lone quote from counting as both ends.
  if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') name = name.substr(1, name.size() - 2);
  if (name.empty()) return std::nullopt;
  return name;
}

void Conditionals::Follow(const Directive& directive) {
  const std::string& word = directive.word;
  const bool active = Active();
  if (word == "ifdef" || word == "ifndef") {
    const std::optional<bool> defined = Defined(directive.symbol);
    // For an untold test the third value is a mere filler, as Active() ignores it while known is
    // false.
    stack_.push_back({active, defined.has_value(), defined.value_or(false) == (word == "ifdef")});
  } else if (word == "if" || word == "ifopt") {
    stack_.push_back({active, false, false});
  } else if (word == "elseif") {
    if (!stack_.empty()) stack_.back().known = false;
  } else if (word == "else") {
    if (!stack_.empty()) stack_.back().test = !stack_.back().test;
  } else if (word == "endif" || word == "ifend") {
    if (!stack_.empty()) stack_.pop_back();
  } else if (!active) {
    // Conditionals are handled above even in unread code, so that a nested {$ENDIF} pops its own
    // branch and not the outer one.
    return;
  } else if (word == "define") {
    if (!directive.symbol.empty()) defines_.insert(LowerAscii(directive.symbol));
  } else if (word == "undef") {
    if (Surely()) defines_.erase(LowerAscii(directive.symbol));
  }
}

bool Conditionals::Surely() const {
  return std::all_of(stack_.begin(), stack_.end(), [](const Branch& b) { return b.known; });
}

// The minimum keeps resize from adding branches when the stack is already shallower than depth.
void Conditionals::CloseTo(std::size_t depth) { stack_.resize(std::min(stack_.size(), depth)); }

std::optional<bool> Conditionals::Defined(std::string_view symbol) const {
  const std::string lowered = LowerAscii(symbol);
  for (std::string_view target : kTargetSymbols)
    if (lowered == target) return std::nullopt;
  return defines_.count(lowered) != 0;
}

}  // namespace vandrel
