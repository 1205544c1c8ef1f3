// What a Pascal source refers to, as far as the lists need it: whether it
// is a unit and the name its header gives, the units of its uses clauses,
// and the files of its include directives. Comments and strings are
// skipped, and so is code in a conditional branch that the symbols rule
// out (preprocessor.h); an included file is read in place, as the
// compiler reads it.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vandrel {

struct PascalReferences {
  bool is_unit = false;  // it starts with a unit header
  std::string unit_name;  // the name of that header
  std::vector<std::string> units;     // the names of its uses clauses, in order
  struct Include {
    std::string file;  // as the directive names it
    std::string by;    // the include file that holds it; empty for the source itself
    bool read = true;  // in a branch that is read (and then read in place)
  };
  std::vector<Include> includes;  // the files of its {$I} / {$INCLUDE} directives
};

// An include file as the scan gets it: its name in the folder, its bytes
// (which the reader keeps until the scan is over).
struct IncludedSource {
  std::string file;
  std::string_view bytes;
};
// The include file of a directive's name; none when there is no such file.
using IncludeReader = std::function<std::optional<IncludedSource>(const std::string& name)>;

// What the scans of include files found, kept from one scan to the next:
// an include file met again with the same symbols defined is not read
// again, its references and the symbols it leaves are taken as found the
// first time; and one met again inside itself (directly or through others)
// with the same symbols is not read there at all, as it would only repeat
// itself. So each include file is read at most once per state of the
// symbols, however often and however deep it is included.
struct IncludeScans {
  struct Found {
    std::vector<std::string> units;
    std::vector<PascalReferences::Include> includes;
    std::set<std::string> defines;  // as the file leaves them
  };
  std::map<std::string, Found> found;  // by the file and the state it was read in
  std::set<std::string> reading;       // the same, for the files being read
};

// Reads the references out of a source. `*defines` starts as the symbols
// defined (lowered; CompilerDefines() where none are given) and ends as the
// source leaves them; with `read_include`, an included file is read in
// place, at most once per state of the symbols when `scans` keeps what was
// found. Each unit name and each include (file, holder, read or not) is
// listed once, where it is first met.
PascalReferences ScanReferences(std::string_view source, std::set<std::string>* defines = nullptr,
                                const IncludeReader& read_include = {}, IncludeScans* scans = nullptr);

}  // namespace vandrel
