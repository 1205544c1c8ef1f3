#include "lists/make_lists.h"

#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "lists/folder_files.h"
#include "lists/preprocessor.h"
#include "lists/rename_damage.h"
#include "lists/source_references.h"
#include "base/ascii.h"
#include "platform/file_system.h"
#include "product/fixed_names.h"
#include "text_files/line_list.h"
#include "rewrite/rewrite_rules.h"

namespace vandrel {

namespace {

// Each file is read once, for its references and for the damage of
// renaming; the bytes stay here until the lists are made.
class SourceBytes {
 public:
  std::string_view Read(const std::string& file) {
    auto found = read_.find(file);
    if (found == read_.end()) found = read_.emplace(file, std::string(FileBytes::Read(file).view())).first;
    return found->second;
  }

 private:
  std::map<std::string, std::string> read_;
};

struct Listed {
  std::string file;
  std::string reason;
  bool is_unit = false;
  bool needed = false;  // kol.pas needs it
  bool scan_alone = false;  // an include file not read in place
};

// needfiles.txt as it is made: the files in the order taken, each once
// (names compared ignoring letter case), and the sources that the renames
// are judged against.
struct NeedList {
  std::vector<Listed> listed;
  std::set<std::string> taken;  // lowered names
  std::vector<NamedSource> sources;

  // Lists `file` unless it is listed already; whether it was.
  bool Take(const std::string& file, std::string reason, bool is_unit, bool needed) {
    if (!taken.insert(LowerAscii(file)).second) return false;
    listed.push_back({file, std::move(reason), is_unit, needed, false});
    return true;
  }
};

// kol.pas and what it needs, in the order found: the units of the uses
// clauses of every unit taken, and the files of their include directives.
void TakeWhatTheMainUnitNeeds(const std::string& main_unit, FolderFiles& folder, SourceBytes& bytes_of,
                              NeedList* need) {
  const IncludeReader read_include = [&folder, &bytes_of](const std::string& name) -> std::optional<IncludedSource> {
    const std::optional<std::string> file = FindInclude(folder, name);
    if (!file) return std::nullopt;
    return IncludedSource{*file, bytes_of.Read(*file)};
  };
  // What the include files found, for all the units that include them.
  IncludeScans scans;
  need->Take(main_unit, "the main unit", true, true);
  for (std::size_t next = 0; next < need->listed.size(); ++next) {
    const Listed current = need->listed[next];
    // Include files are read where they are included, unless a branch
    // that is not read holds them; the units that such a file uses are
    // left to the other units of the folder.
    if (!current.is_unit && !current.scan_alone) continue;
    const std::string_view bytes = bytes_of.Read(current.file);
    need->sources.emplace_back(current.file, bytes);
    // Each unit starts with the compiler's own symbols.
    std::set<std::string> defines = CompilerDefines();
    const PascalReferences references = ScanReferences(bytes, &defines, read_include, &scans);
    for (const std::string& unit : current.is_unit ? references.units : std::vector<std::string>()) {
      if (const std::optional<std::string> file = FindUnit(folder, unit))
        need->Take(*file, "used by " + current.file, true, true);
    }
    for (const PascalReferences::Include& include : references.includes) {
      const std::optional<std::string> file = FindInclude(folder, include.file);
      if (!file || !need->Take(*file, "included by " + (include.by.empty() ? current.file : include.by), false, true))
        continue;
      need->sources.emplace_back(*file, bytes_of.Read(*file));
      // One that was not read in place is read on its own, for the files it
      // includes in turn.
      if (!include.read) need->listed.back().scan_alone = true;
    }
  }
}

// The other units of the library: the files of the folder named as units
// whose header names the file itself. The others are left out, each with
// why, into `*left_out`.
void TakeTheOtherUnits(FolderFiles& folder, SourceBytes& bytes_of, NeedList* need, std::vector<std::string>* left_out) {
  for (const auto& [lowered, file] : folder.all()) {
    if (need->taken.count(lowered) != 0 || !IsUnitFile(file)) continue;
    const std::string_view bytes = bytes_of.Read(file);
    const PascalReferences references = ScanReferences(bytes);
    if (!references.is_unit) {
      left_out->push_back(file + " (no unit header: a program, or a file for other files to include)");
    } else if (LowerAscii(references.unit_name) != LowerAscii(StemOf(file))) {
      left_out->push_back(file + " (its header names the unit " + references.unit_name + ", not " + StemOf(file) +
                          ": a copy of another unit)");
    } else {
      need->Take(file, "a unit of the library", true, false);
      need->sources.emplace_back(file, bytes);
    }
  }
}

// The library's switches, delphidef.inc, where the folder has it.
void TakeTheSwitches(FolderFiles& folder, SourceBytes& bytes_of, NeedList* need) {
  if (std::optional<std::string> switches = folder.Find(kAsmSwitchFile)) {
    if (need->Take(*switches, "the switches of the library", false, false))
      need->sources.emplace_back(*switches, bytes_of.Read(*switches));
  }
}

std::string Times(std::size_t count) { return count == 1 ? "once" : std::to_string(count) + " times"; }

// The words a rename changes, for its reason and the warning: "2 names:
// A becomes kolA, B becomes kolB".
std::string NamesChanged(const Damage& damage) {
  std::string text = std::to_string(damage.words.size()) + (damage.words.size() == 1 ? " name: " : " names: ");
  for (std::size_t i = 0; i < damage.shown.size(); ++i) text += (i > 0 ? ", " : "") + damage.shown[i];
  if (damage.words.size() > damage.shown.size()) text += ", ...";
  return text;
}

// The compiler's unit of the same name as `file`: NAME.ppu in the first of
// `unit_folders` that has it.
std::optional<std::string> CompilerUnitOf(const std::string& file, const std::vector<std::string>& unit_folders) {
  const std::string ppu = LowerAscii(StemOf(file)) + ".ppu";
  for (const std::string& unit_folder : unit_folders) {
    const std::string path = JoinPath(unit_folder, ppu);
    if (FileExists(path)) return path;
  }
  return std::nullopt;
}

// A unit that kol.pas needs is renamed, whatever it changes; what it
// changes of the library's names is told in its reason and warned of.
void RenameNeeded(const std::string& file, const std::optional<std::string>& clash,
                  const std::vector<NamedSource>& looked, std::string_view prefix, LibraryLists* lists) {
  std::string why = "renamed: " + file + " (" + std::string(kMainUnit) +
                    " needs it; unrenamed, the compiler could take the original from this folder";
  if (clash) why += "; the compiler also has " + *clash;
  const Damage damage = DamageOfRenaming(file, looked, prefix);
  if (damage.count > 0) {
    why += "; this puts the prefix inside longer words " + Times(damage.count) + " and so changes " +
           NamesChanged(damage) + ", first in " + damage.where + ": see vandrel --check";
    lists->warnings.push_back("vandrel: warning: renaming " + file + ", which " + std::string(kMainUnit) +
                              " needs, changes " + NamesChanged(damage) + " (" + Times(damage.count) +
                              ", first in " + damage.where +
                              "); code and compiler options that use the old names must use the new ones");
  }
  lists->report.push_back(why + ")");
  lists->rename.push_back(file);
}

// A unit that only has the name of one of the compiler's (`clash`) is
// renamed where that puts the prefix inside no longer word.
void RenameForClash(const std::string& file, const std::string& clash, const std::vector<NamedSource>& looked,
                    std::string_view prefix, LibraryLists* lists) {
  const Damage damage = DamageOfRenaming(file, looked, prefix);
  if (damage.count == 0) {
    lists->report.push_back("renamed: " + file + " (the compiler has a unit of that name, " + clash + ")");
    lists->rename.push_back(file);
  } else {
    lists->report.push_back("not renamed: " + file + " (the compiler has a unit of that name, " + clash +
                            ", but renaming it would put the prefix inside longer words " + Times(damage.count) +
                            ", first in " + damage.where + ", and " + std::string(kMainUnit) +
                            " does not need it; a program cannot use it together with the compiler's unit)");
  }
}

bool MayBeRenamed(const Listed& entry) { return entry.is_unit && LowerAscii(entry.file) != LowerAscii(kMainUnit); }

// The units of `listed` to rename, with the reason for each choice: those
// kol.pas needs, and those the compiler has a unit of (in `unit_folders`)
// whose rename puts the prefix inside no word of `sources`.
void DecideRenames(const std::vector<Listed>& listed, const std::vector<NamedSource>& sources,
                   const std::vector<std::string>& unit_folders, std::string_view prefix, LibraryLists* lists) {
  std::vector<const Listed*> candidates;
  std::vector<std::string> files;
  for (const Listed& entry : listed) {
    if (!MayBeRenamed(entry)) continue;
    candidates.push_back(&entry);
    files.push_back(entry.file);
  }
  // For each the sources where it could put the prefix inside a longer word.
  const std::vector<std::vector<std::size_t>> look = SourcesToLookAt(files, sources, prefix);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Listed& entry = *candidates[i];
    std::vector<NamedSource> looked;
    for (const std::size_t k : look[i]) looked.push_back(sources[k]);
    const std::optional<std::string> clash = CompilerUnitOf(entry.file, unit_folders);
    if (entry.needed) {
      RenameNeeded(entry.file, clash, looked, prefix, lists);
    } else if (clash) {
      RenameForClash(entry.file, *clash, looked, prefix, lists);
    } else {
      lists->report.push_back("not renamed: " + entry.file + " (" + std::string(kMainUnit) +
                              " does not need it and the compiler has no unit of that name)");
    }
  }
}

}  // namespace

LibraryLists MakeLists(const std::vector<std::string>& unit_folders, std::string_view prefix) {
  LibraryLists lists;
  FolderFiles folder;
  const std::optional<std::string> main_unit = folder.Find(kMainUnit);
  if (!main_unit) return lists;
  lists.has_main_unit = true;
  SourceBytes bytes_of;
  NeedList need;
  TakeWhatTheMainUnitNeeds(*main_unit, folder, bytes_of, &need);
  std::vector<std::string> left_out;
  TakeTheOtherUnits(folder, bytes_of, &need, &left_out);
  TakeTheSwitches(folder, bytes_of, &need);
  // What may not be listed: folders, pipes, devices, links out of the
  // folder, as far as a name above met them.
  for (const std::string& reason : folder.left_out()) left_out.push_back(reason);

  for (const Listed& entry : need.listed) {
    lists.need.push_back(entry.file);
    lists.report.push_back(std::string(kNeedListFile) + ": " + entry.file + " (" + entry.reason + ")");
  }
  for (const std::string& reason : left_out) lists.report.push_back("left out: " + reason);
  DecideRenames(need.listed, need.sources, unit_folders, prefix, &lists);
  return lists;
}

}  // namespace vandrel
