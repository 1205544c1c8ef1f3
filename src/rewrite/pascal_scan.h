// A small reading of a Pascal source for the reports of what the rewriting
// does: which bytes lie in comments and string literals, and which
// identifiers the source declares. It does not parse Pascal. It follows the
// tokens with just enough state to tell a declaration from a use:
// - comments are "{...}", "(*...*)" and "//" to the end of the line; "{$"
//   and "(*$" start compiler directives, which count as code; a string
//   literal runs from "'" to the next lone "'" ("''" is a quote inside it)
//   or to the end of its line;
// - declared are: the names of the lists before ":" in var, threadvar and
//   const sections, in the fields of records, classes, objects and
//   interfaces (their variant parts included) and in the parameter lists
//   of routine headings (and of procedural types); the name before "=" in
//   const and type sections; the values of an enumeration type; the name
//   after "property"; and the name of a routine, the last part of a dotted
//   one ("TForm.Paint" declares Paint);
// - nothing between begin, try, case, asm or initialization and its end
//   is a declaration, nor is anything in uses clauses and unit headings.
// Letter case does not count, as in Pascal. A source that is no Pascal
// (an include of assembler, say) gives what its tokens give, and never
// more than one pass of the scan over its bytes (a scan read as asked
// looks over the rest it leaves unread once more, by runs of letters).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vandrel {

enum class SourcePlace { kCode, kComment, kString };

enum class DeclarationKind { kParameter, kVariable, kField, kConstant, kType, kProperty, kRoutine };

// "a parameter", "a variable", ...: for the reports.
std::string_view DeclarationKindText(DeclarationKind kind);

struct Declaration {
  std::string name;  // as spelt in the source
  std::size_t at;    // where it starts in the source's bytes
  DeclarationKind kind;
};

class PascalScanner;

// For a quick no to most words that a scan looks at: bit k of entry c is
// set when a wanted name of k < 64 bytes may start with the byte c
// (lowered), bit 0 when a longer one may.
using WantedSizes = std::array<std::uint64_t, 256>;

class PascalScan {
 public:
  // How much of the source the constructor reads: all of it, or nothing
  // yet, reading on only as far as the questions below need.
  enum class Reading { kWhole, kAsAsked };

  // A scan that reads as asked reads so many bytes past the place asked
  // at once: its loop runs longest undisturbed by the work of the one who
  // asks, and a file of modest size is read in one go.
  static constexpr std::size_t kReadAhead = std::size_t{64} << 10;

  // Scans `source` (whose bytes must outlive the scan). Only the
  // declarations whose name `wanted` accepts (asked with the name as
  // spelt) are kept, in the order of the source; `sizes`, when given (it
  // must outlive the scan), holds the bit of every name `wanted` accepts.
  PascalScan(std::string_view source, std::function<bool(std::string_view)> wanted,
             Reading reading = Reading::kWhole, const WantedSizes* sizes = nullptr,
             std::size_t read_ahead = kReadAhead);
  PascalScan(PascalScan&&) noexcept;
  PascalScan& operator=(PascalScan&&) noexcept;
  ~PascalScan();

  // Where byte `at` of the source lies. Questions asked in the order of
  // the source cost a step each; one further back a binary search.
  SourcePlace PlaceOf(std::size_t at) const;
  // The kept declaration whose name starts at byte `at`; none when there
  // is none. Of a scan that reads as asked, it holds until the next
  // question (reading on may move the list).
  const Declaration* DeclarationAt(std::size_t at) const;
  // Every kept declaration of the source. A scan that reads as asked
  // reads on first, only as far as the rest can declare a wanted name: up
  // to the last word of the rest that is one, and not at all when none is,
  // or when the scan stands where only a keyword can start a declaration
  // and no word before that last one is such a keyword.
  const std::vector<Declaration>& declarations() const;

 private:
  struct Span {
    std::size_t start;
    std::size_t end;  // past its last byte
    SourcePlace place;
  };
  // Reads on until byte `at` and every declaration that can start there
  // are known.
  void ReadTo(std::size_t at) const;
  void ReadRest() const;

  // The scan is read on by const questions: what they answer for a place
  // never changes once it is read.
  mutable std::unique_ptr<PascalScanner> scanner_;  // none once all is read
  mutable std::vector<Span> quiet_;  // the comments and string literals, in order
  mutable std::vector<Declaration> declarations_;  // in the order of the source
  mutable std::size_t next_quiet_ = 0;  // the first span that may hold a later place
  mutable std::size_t next_declaration_ = 0;
  mutable bool declarations_known_ = false;  // all of them noted, though the rest be unread
  std::size_t read_ahead_;
  friend class PascalScanner;

// For a quick no to most words that a scan looks at: bit k of entry c is
// set when a wanted name of k < 64 bytes may start with the byte c
// (lowered), bit 0 when a longer one may.
using WantedSizes = std::array<std::uint64_t, 256>;
};

}  // namespace vandrel
