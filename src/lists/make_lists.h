// The two lists made for the library in the current folder, with the
// reason for every choice.
//
// needfiles.txt: kol.pas; every unit and include file that it needs,
// following its uses clauses and its {$I} / {$INCLUDE} directives (and
// theirs) to the files of this folder, names matched ignoring letter case
// (source_references.h); then the other units of the folder whose unit
// header names the file itself (not programs, not copies of another unit
// such as a backup that says "unit KOL"); delphidef.inc where the folder
// has it. What may not be listed is left out with a reason
// (folder_files.h).
//
// renfiles.txt: the units of needfiles.txt (not kol.pas) that must get the
// prefix: those the compiler has a unit of the same name of (a NAME.ppu in
// one of the unit folders that it reports), and those that kol.pas needs,
// which the compiler would otherwise take unported from this folder. A unit
// only of the first kind is left out when its name would fall inside
// longer words of the sources (rename_damage.h), as nothing that kol.pas
// needs depends on it; a unit that kol.pas needs and whose rename falls
// inside longer words has the words it changes named.
#pragma once

#include <string>
#include <vector>

namespace vandrel {

// The lists for the library in the current folder, with `unit_folders`
// the folders of the compiler's units, and the reason for each choice; the
// renames are weighed with `prefix`, the one a run puts before the renamed
// units' names.
struct LibraryLists {
  bool has_main_unit = false;  // nothing else is set without kol.pas
  std::vector<std::string> need;
  std::vector<std::string> rename;
  std::vector<std::string> report;  // lines for standard output
  // Lines for standard error: what the renames that kol.pas needs change
  // of the library's own names.
  std::vector<std::string> warnings;
};
LibraryLists MakeLists(const std::vector<std::string>& unit_folders, std::string_view prefix);

}  // namespace vandrel
