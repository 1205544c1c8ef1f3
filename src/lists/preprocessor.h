// The compiler directives that decide which code of a Pascal source is
// read, as far as the lists need them: the conditional branches ({$IFDEF},
// {$IFNDEF}, {$ELSE}, {$ENDIF}, {$IF}, {$IFOPT}, {$ELSEIF}, {$IFEND}) and
// the symbols ({$DEFINE}, {$UNDEF}). A branch whose test cannot be told
// here (an {$IF} or {$IFOPT}, a test of a symbol of the target's word
// size) is read on both sides, as the lists serve either target. Symbols
// are compared lowered, as the compiler ignores their letter case.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vandrel {

// The symbols the compiler defines itself for the library (lowered): Free
// Pascal for Windows in Delphi mode.
std::set<std::string> CompilerDefines();

// A directive's body (what follows "{$" or "(*$") as its word, lowered,
// its argument without the blanks around it, and the symbol that the
// argument starts with (none for "{$I 'x.inc'}").
struct Directive {
  std::string word;
  std::string argument;
  std::string symbol;
};
Directive ReadDirective(std::string_view body);

// Whether it is {$I} or {$INCLUDE}.
bool IsInclude(const Directive& directive);

// The file named by an include directive's argument: quotes taken off;
// none for a switch ({$I+}) or a text the compiler fills in ({$I %DATE%}).
std::optional<std::string> IncludedFile(std::string_view argument);

// The conditional branches open at a point of a source and the symbols
// defined there, following the directives in the order read.
class Conditionals {
 public:
  // `*defines` holds the symbols defined (lowered) and is kept up to date.
  explicit Conditionals(std::set<std::string>* defines) : defines_(*defines) {}

  // Follows a conditional, {$DEFINE} or {$UNDEF}; any other directive is
  // left alone. A symbol is defined only where the code is read, and
  // taken back only where it is surely read.
  void Follow(const Directive& directive);

  // Whether the code at this point is read.
  bool Active() const { return stack_.empty() || stack_.back().Active(); }
  // Whether it is read however the tests that cannot be told here come out.
  bool Surely() const;

  // The branches open. An include file's branches end with it:
  // CloseTo(the depth where it was included) closes what it left open.
  std::size_t depth() const { return stack_.size(); }
  void CloseTo(std::size_t depth);

  std::set<std::string>& defines() { return defines_; }
  const std::set<std::string>& defines() const { return defines_; }

 private:
  struct Branch {
    bool outer_active;  // the code around the conditional is read
    bool known;         // the test could be told
    bool test;          // its result, when known
    bool Active() const { return outer_active && (!known || test); }
  };

  // How a test of `symbol` comes out; none for one that depends on the target.
  std::optional<bool> Defined(std::string_view symbol) const;

  std::set<std::string>& defines_;
  std::vector<Branch> stack_;
};

}  // namespace vandrel
