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
// Only plain files of the folder are listed, and a link only when it leads
// to one inside the folder: a folder, a pipe, a device, a link that leads
// nowhere, and a link out of the folder are left out with a reason.
//
// renfiles.txt: the units of needfiles.txt (not kol.pas) that must get the
// prefix: those the compiler has a unit of the same name of (a NAME.ppu in
// one of the unit folders that it reports), and those that kol.pas needs,
// which the compiler would otherwise take unported from this folder. A unit
// only of the first kind is left out when its name would fall inside
// longer words of the sources (what `vandrel --check` shows), as nothing
// that kol.pas needs depends on it; a unit that kol.pas needs and whose
// rename falls inside longer words has the words it changes named.
//
// Both lists are written in full before either replaces the old one.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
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

// The symbols the compiler defines itself for the library (lowered): Free
// Pascal for Windows in Delphi mode.
std::set<std::string> CompilerDefines();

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

// Reads the references out of a source: comments and strings are skipped,
// and so is code in a conditional branch that the symbols rule out
// ({$IFDEF}, {$IFNDEF}, {$ELSE}, {$ENDIF}, with {$DEFINE} and {$UNDEF} on
// the way; both branches of {$IF} and {$IFOPT} and of the symbols of the
// target's word size). `*defines` starts as the symbols defined (lowered)
// and ends as the source leaves them; with `read_include`, an included
// file is read in place, at most once per state of the symbols when
// `scans` keeps what was found. Each unit name and each include (file,
// holder, read or not) is listed once, where it is first met.
PascalReferences ScanReferences(std::string_view source, std::set<std::string>* defines = nullptr,
                                const IncludeReader& read_include = {}, IncludeScans* scans = nullptr);

// The folders of the "Using unit path:" lines in the compiler's verbose
// output, in order.
std::vector<std::string> UnitFoldersFromOutput(std::string_view output);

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

// Asks the compiler for its unit folders and writes the lists in the current folder unless they exist and `overwrite`
// is false; its exit status.
int WriteLists(ConsoleOut& out, ErrorOut& err, bool overwrite);

}  // namespace vandrel
