// `vandrel --write-lists`: the two lists made for the library in the
// current folder, with the reason for every choice on standard output.
//
// needfiles.txt: kol.pas; every unit and include file that it needs,
// following its uses clauses and its {$I} / {$INCLUDE} directives (and
// theirs) to the files of this folder, names matched ignoring letter case;
// then the other units of the folder whose unit header names the file
// itself (not programs, not copies of another unit such as a backup that
// says "unit KOL"); delphidef.inc where the folder has it.
//
// renfiles.txt: the units of needfiles.txt (not kol.pas) that must get the
// prefix: those the compiler has a unit of the same name of (a NAME.ppu in
// one of the unit folders that it reports), and those that kol.pas needs,
// which the compiler would otherwise take unported from this folder. A unit
// only of the first kind is left out when its name would fall inside
// longer words of the sources (what `vandrel --check` shows), as nothing
// that kol.pas needs depends on it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace vandrel {

constexpr int kListsWritten = 0;
constexpr int kListsNotWritten = 1;  // lists there already, or no kol.pas

// What a Pascal source refers to, as far as the lists need it.
struct PascalReferences {
  bool is_unit = false;  // it starts with a unit header
  std::string unit_name;  // the name of that header
  std::vector<std::string> units;     // the names of its uses clauses, in order
  std::vector<std::string> includes;  // the files of its {$I} / {$INCLUDE} directives
};

// Reads the references out of a source: comments and strings are skipped,
// but for the include directives, whichever branch of a conditional they
// stand in.
PascalReferences ScanReferences(std::string_view source);

// The folders of the "Using unit path:" lines in the compiler's verbose
// output, in order.
std::vector<std::string> UnitFoldersFromOutput(std::string_view output);

// Writes the lists in the current folder unless they exist and `overwrite`
// is false; its exit status.
int WriteLists(ConsoleOut& out, bool overwrite);

}  // namespace vandrel
