// Test code: the reading of a Pascal source as PascalScan did it before its
// scan was made incremental, kept unchanged as the reference that the
// differential test holds the product's scan against (the same comments
// and string literals, the same declarations). The rules it follows are
// those written in rewrite/pascal_scan.h.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "rewrite/pascal_scan.h"

namespace vandrel::reference {

class ReferencePascalScan {
 public:
  // Scans `source` once, keeping the declarations whose name `wanted`
  // accepts.
  ReferencePascalScan(std::string_view source, const std::function<bool(std::string_view)>& wanted);

  SourcePlace PlaceOf(std::size_t at) const;
  const Declaration* DeclarationAt(std::size_t at) const;
  const std::vector<Declaration>& declarations() const { return declarations_; }

  struct Span {
    std::size_t start;
    std::size_t end;  // past its last byte
    SourcePlace place;
  };
  // The comments and string literals, in order.
  const std::vector<Span>& quiet() const { return quiet_; }

 private:
  std::vector<Span> quiet_;
  std::vector<Declaration> declarations_;
  friend class ReferenceScanner;
};

}  // namespace vandrel::reference
