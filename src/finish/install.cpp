#include "finish/install.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "finish/lazarus_package.h"
#include "finish/notes.h"
#include "finish/unit_header.h"
#include "finish/units_folders.h"
#include "base/ascii.h"
#include "platform/file_system.h"
#include "product/fixed_names.h"
#include "platform/held_folder.h"
#include "platform/std_streams.h"

namespace vandrel {

namespace {

// What the compiler writes for a unit, and the sources that a program or
// the Lazarus package can build from again.
const std::set<std::string> kCompilerOutputs = {".ppu", ".o", ".a", ".rst", ".rsj"};
const std::set<std::string> kUnitSources = {".pas", ".pp"};
const std::set<std::string> kIncludeFiles = {".inc"};

std::string Extension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string() : LowerAscii(name.substr(dot));
}

// The compiled library as portedlib holds it.
struct Library {
  std::string version;  // of the compiler that built it
  std::string target;   // cpu-os
  std::vector<std::string> outputs;       // the compiler's files, in byte order
  std::vector<std::string> sources;       // the sources and include files
  std::vector<std::string> unit_sources;  // the sources of units
  HeldFolder folder;
};

std::string DescribedTarget(const UnitHeader& header) {
  const std::string known = KolTarget(header);
  return known.empty() ? DescribeTarget(header) : known;
}

// Reads the library from portedlib; false after saying on `err` why there
// is nothing to install from it.
bool FindLibrary(ErrorOut& err, Library* library) {
  std::string reason;
  const std::string path = FoundPath(std::string(kOutputFolder));
  library->folder = HeldFolder::Open(path, false, &reason);
  if (!library->folder.is_open()) {
    err.WriteLine("vandrel: nothing to install: no folder " + std::string(kOutputFolder) + " here (" + reason +
                  "); run vandrel in the library's folder first");
    return false;
  }
  std::vector<std::string> files;
  std::vector<std::string> others;
  if (!library->folder.List(&files, &others, &reason)) {
    err.WriteLine("vandrel: cannot read the folder " + path + ": " + reason);
    return false;
  }
  // A link or anything else that is no plain file is not copied: said, so
  // that a unit missing from the install is no surprise.
  for (const std::string& name : others) {
    const std::string extension = Extension(name);
    if (library->folder.Kind(name) != EntryKind::kFolder &&
        (kCompilerOutputs.count(extension) != 0 || kUnitSources.count(extension) != 0 ||
         kIncludeFiles.count(extension) != 0))
      err.WriteLine("vandrel: " + JoinPath(path, name) + " is not a plain file (a link?); it is not installed");
  }
  bool told = false;
  UnitHeader first;
  std::string first_name;
  for (const std::string& name : files) {
    const std::string extension = Extension(name);
    const bool output = kCompilerOutputs.count(extension) != 0;
    const bool source = kUnitSources.count(extension) != 0;
    if (!output && !source && kIncludeFiles.count(extension) == 0) continue;
    if (name.find_first_of("\r\n/") != std::string::npos) {
      err.WriteLine("vandrel: a file name in " + path + " holds a line end; it is not installed");
      continue;
    }
    (output ? library->outputs : library->sources).push_back(name);
    if (source) library->unit_sources.push_back(name);
    if (extension != ".ppu") continue;
    std::string bytes;
    UnitHeader header;
    if (!library->folder.Read(name, &bytes, &reason) || !ReadUnitHeader(bytes, &header)) {
      err.WriteLine("vandrel: " + JoinPath(path, name) + " is not a unit the compiler wrote" +
                    (reason.empty() ? std::string() : " (" + reason + ")"));
      return false;
    }
    if (first_name.empty()) {
      first = header;
      first_name = name;
    } else if ((header.version != first.version || header.cpu != first.cpu || header.system != first.system) &&
               !told) {
      err.WriteLine("vandrel: the units in " + path + " were not all built by one compiler for one target: " +
                    first_name + " by " + first.version + " for " + DescribedTarget(first) + ", " + name + " by " +
                    header.version + " for " + DescribedTarget(header) + "; run vandrel again");
      told = true;
    }
  }
  if (told) return false;
  if (first_name.empty()) {
    err.WriteLine("vandrel: nothing to install: " + path +
                  " holds no compiled unit (.ppu); run vandrel and let the build finish first");
    return false;
  }
  library->version = first.version;
  library->target = KolTarget(first);
  if (library->target.empty()) {
    err.WriteLine("vandrel: the units in " + path + " were built for " + DescribedTarget(first) +
                  ", not for Windows; KOL programs need units for x86_64-win64 or i386-win32");
    return false;
  }
  return true;
}

// The single line that makes the compiler find the library where it is.
void TellSearchLine(ErrorOut& err) {
  err.WriteLine("vandrel: nothing was installed; to use the library where it is, add this line to fpc.cfg:");
  err.WriteLine("-Fu" + JoinPath(CurrentDirText(), kOutputFolder));
}

// The names a manifest lists.
std::vector<std::string> ManifestNames(const std::string& bytes) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() != '#') names.push_back(line);
    start = end + 1;
  }
  return names;
}

// The install's own folders and files: the compiled units in the install
// folder, where the compiler's search finds them; the sources with the
// Lazarus package one level below, where it does not (Lazarus refuses a
// package whose folder holds compiled units, and builds its own into its
// output folder). The list names the files below as "lazarus/name".
constexpr std::string_view kSourceFolder = "lazarus";

std::string InSourceFolder(const std::string& name) { return std::string(kSourceFolder) + "/" + name; }

// Removes the folder `name` below `parent` with all it holds, links removed
// themselves, never followed; false when something stays.
bool RemoveTree(const HeldFolder& parent, const std::string& name, int depth = 0) {
  if (parent.Kind(name) != EntryKind::kFolder || depth > 64) return false;
  {
    std::string reason;
    const HeldFolder folder = parent.OpenBelow(name, &reason);
    std::vector<std::string> files;
    std::vector<std::string> others;
    if (!folder.is_open() || !folder.List(&files, &others, &reason)) return false;
    for (const std::string& file : files) folder.RemoveFile(file);
    for (const std::string& other : others) {
      if (folder.Kind(other) == EntryKind::kFolder)
        RemoveTree(folder, other, depth + 1);
      else
        folder.RemoveFile(other);
    }
  }
  return parent.RemoveFolder(name);
}

// Whether `folder` holds only what `allowed_files` and `allowed_folders`
// name; the first other entry in `*stranger`.
bool HoldsOnly(const HeldFolder& folder, const std::set<std::string>& allowed_files,
               const std::set<std::string>& allowed_folders, std::string* stranger, std::string* reason) {
  std::vector<std::string> files;
  std::vector<std::string> others;
  if (!folder.List(&files, &others, reason)) return false;
  for (const std::string& name : files)
    if (allowed_files.count(name) == 0) *stranger = name;
  for (const std::string& name : others)
    if (allowed_folders.count(name) == 0 || folder.Kind(name) != EntryKind::kFolder) *stranger = name;
  return true;
}

// The install folder of an earlier install, checked to be vandrel's own:
// its list, and nothing in it but what the list names and what Lazarus
// makes of the package (its unit and its output folder). False after
// saying why it is left alone.
bool OwnInstall(ErrorOut& err, const HeldFolder& units, std::vector<std::string>* names) {
  const std::string path = JoinPath(units.path(), kInstallFolder);
  std::string reason;
  const HeldFolder install = units.OpenBelow(std::string(kInstallFolder), &reason);
  std::string manifest;
  if (!install.is_open()) {
    err.WriteLine("vandrel: cannot open the folder " + path + ": " + reason);
    return false;
  }
  if (install.Kind(std::string(kInstallManifest)) != EntryKind::kFile ||
      !install.Read(std::string(kInstallManifest), &manifest, &reason)) {
    err.WriteLine("vandrel: the folder " + path + " was not installed by vandrel (it has no " +
                  std::string(kInstallManifest) + "); it is left alone");
    return false;
  }
  *names = ManifestNames(manifest);
  std::set<std::string> top = {std::string(kInstallManifest)};
  std::set<std::string> below = {std::string(kLazarusPackageUnit)};
  for (const std::string& name : *names) {
    if (name.rfind(InSourceFolder(""), 0) == 0)
      below.insert(name.substr(InSourceFolder("").size()));
    else
      top.insert(name);
  }
  std::string stranger;
  bool read = HoldsOnly(install, top, {std::string(kSourceFolder)}, &stranger, &reason);
  if (read && stranger.empty() && install.Kind(std::string(kSourceFolder)) == EntryKind::kFolder) {
    const HeldFolder sources = install.OpenBelow(std::string(kSourceFolder), &reason);
    read = sources.is_open() && HoldsOnly(sources, below, {std::string(kLazarusOutputFolder)}, &stranger, &reason);
    if (!stranger.empty()) stranger = InSourceFolder(stranger);
  }
  if (!read) {
    err.WriteLine("vandrel: cannot read the folder " + path + ": " + reason);
    return false;
  }
  if (!stranger.empty()) {
    err.WriteLine("vandrel: the folder " + path + " holds what vandrel did not put there (" + stranger +
                  "); it is left alone");
    return false;
  }
  return true;
}

// Removes the folder `name` below `units` with the files `names`, the list,
// and what Lazarus made of the package; false when something stays.
bool RemoveInstall(const HeldFolder& units, const std::string& name, const std::vector<std::string>& names) {
  {
    // Each folder let go of before it is removed: Windows holds it against that.
    std::string reason;
    const HeldFolder install = units.OpenBelow(name, &reason);
    if (!install.is_open()) return false;
    if (install.Kind(std::string(kSourceFolder)) == EntryKind::kFolder) {
      {
        const HeldFolder sources = install.OpenBelow(std::string(kSourceFolder), &reason);
        for (const std::string& file : names)
          if (file.rfind(InSourceFolder(""), 0) == 0) sources.RemoveFile(file.substr(InSourceFolder("").size()));
        sources.RemoveFile(std::string(kLazarusPackageUnit));
        RemoveTree(sources, std::string(kLazarusOutputFolder));
      }
      install.RemoveFolder(std::string(kSourceFolder));
    }
    for (const std::string& file : names) install.RemoveFile(file);
    install.RemoveFile(std::string(kInstallManifest));
  }
  return units.RemoveFolder(name);
}

// Every name an install of `library` puts in its folder besides the list.
std::vector<std::string> InstalledNames(const Library& library) {
  std::vector<std::string> names = library.outputs;
  for (const std::string& source : library.sources) names.push_back(InSourceFolder(source));
  names.push_back(InSourceFolder(std::string(kLazarusPackageFile)));
  return names;
}

// A name beside the install folder that nothing holds yet.
std::string FreeName(const HeldFolder& units, const std::string& stem) {
  std::string name = "." + std::string(kInstallFolder) + "-" + stem + "-" + std::to_string(ProcessNumber());
  for (int i = 1; units.Kind(name) != EntryKind::kNone; ++i) name += "-" + std::to_string(i);
  return name;
}

// Copies `files` of the library into `folder`, naming each in `*written`
// with `prefix`; false after saying why.
bool CopyFiles(ErrorOut& err, const Library& library, const std::vector<std::string>& files,
               const HeldFolder& folder, const std::string& prefix, std::vector<std::string>* written) {
  std::string reason;
  bool disk_full = false;
  for (const std::string& file : files) {
    std::string bytes;
    if (!library.folder.Read(file, &bytes, &reason)) {
      err.WriteLine("vandrel: cannot read " + JoinPath(library.folder.path(), file) + ": " + reason);
      return false;
    }
    if (!folder.WriteNew(file, bytes, &reason, &disk_full)) {
      err.WriteLine("vandrel: cannot write " + JoinPath(folder.path(), file) + ": " + reason);
      if (disk_full) err.WriteLine("vandrel: the volume of " + folder.path() + " is full");
      return false;
    }
    written->push_back(prefix + file);
  }
  return true;
}

// Writes the files of the install into `install`, naming each in
// `*written`; false after saying why.
bool WriteInstallFiles(ErrorOut& err, const Library& library, const HeldFolder& install,
                       std::vector<std::string>* written) {
  if (!CopyFiles(err, library, library.outputs, install, std::string(), written)) return false;
  std::string reason;
  const std::string sources_name = std::string(kSourceFolder);
  if (!install.MakeBelow(sources_name, &reason)) {
    err.WriteLine("vandrel: cannot make the folder " + JoinPath(install.path(), sources_name) + ": " + reason);
    return false;
  }
  {
    const HeldFolder sources = install.OpenBelow(sources_name, &reason);
    if (!sources.is_open()) {
      err.WriteLine("vandrel: cannot open the folder " + sources.path() + ": " + reason);
      return false;
    }
    if (!CopyFiles(err, library, library.sources, sources, InSourceFolder(""), written)) return false;
    bool disk_full = false;
    const std::string package = std::string(kLazarusPackageFile);
    if (!sources.WriteNew(package, LazarusPackage(library.unit_sources, NativeLineEnd()), &reason, &disk_full)) {
      err.WriteLine("vandrel: cannot write " + JoinPath(sources.path(), package) + ": " + reason);
      if (disk_full) err.WriteLine("vandrel: the volume of " + sources.path() + " is full");
      return false;
    }
    written->push_back(InSourceFolder(package));
  }
  // The list last: a folder that has it holds everything it names.
  std::string manifest = "# Installed by vandrel --install; vandrel --uninstall removes these files.\n";
  for (const std::string& file : *written) manifest += file + "\n";
  bool disk_full = false;
  if (!install.WriteNew(std::string(kInstallManifest), manifest, &reason, &disk_full)) {
    err.WriteLine("vandrel: cannot write " + JoinPath(install.path(), kInstallManifest) + ": " + reason);
    if (disk_full) err.WriteLine("vandrel: the volume of " + install.path() + " is full");
    return false;
  }
  return true;
}

// Writes the new install into the new folder `name` below `units`; false
// after saying why, with whatever was written removed again.
bool WriteInstall(ErrorOut& err, const Library& library, const HeldFolder& units, const std::string& name) {
  std::string reason;
  if (!units.MakeBelow(name, &reason)) {
    err.WriteLine("vandrel: cannot make the folder " + JoinPath(units.path(), name) + ": " + reason);
    return false;
  }
  std::vector<std::string> written;
  bool done = false;
  {
    const HeldFolder install = units.OpenBelow(name, &reason);
    if (!install.is_open())
      err.WriteLine("vandrel: cannot open the folder " + install.path() + ": " + reason);
    else
      done = WriteInstallFiles(err, library, install, &written);
  }
  if (!done) RemoveInstall(units, name, written);
  return done;
}

// The folders the compiler searches for the units of `library`, in its
// order; none after saying on `err` why they cannot be told.
std::vector<std::string> UnitsFolders(ErrorOut& err, const Library& library) {
  std::string reason;
  std::vector<std::string> choices = SearchedUnitsFolders(library.version, library.target, &reason);
  if (choices.empty()) err.WriteLine("vandrel: cannot tell where the compiler looks for units: " + reason);
  return choices;
}

}  // namespace

int Install(ConsoleOut& out, ErrorOut& err) {
  Library library;
  if (!FindLibrary(err, &library)) return kInstallFailedExitStatus;
  const std::vector<std::string> choices = UnitsFolders(err, library);
  if (choices.empty()) {
    TellSearchLine(err);
    return kInstallFailedExitStatus;
  }
  std::string reason;
  // The first folder the compiler searches that can be had.
  HeldFolder units;
  for (const std::string& choice : choices) {
    units = HeldFolder::Open(choice, true, &reason);
    if (units.is_open()) break;
    err.WriteLine("vandrel: cannot make the folder " + choice + ": " + reason);
  }
  if (!units.is_open()) {
    TellSearchLine(err);
    return kInstallFailedExitStatus;
  }
  const std::string units_path = units.path();
  const std::string folder = std::string(kInstallFolder);
  const std::string install_path = JoinPath(units_path, folder);
  std::vector<std::string> old_names;
  const EntryKind old = units.Kind(folder);
  if (old == EntryKind::kLink || old == EntryKind::kFile || old == EntryKind::kOther) {
    err.WriteLine("vandrel: " + install_path + (old == EntryKind::kLink ? " is a link" : " is not a folder") +
                  "; it is left alone and nothing is installed");
    return kInstallFailedExitStatus;
  }
  if (old == EntryKind::kFolder && !OwnInstall(err, units, &old_names)) return kInstallFailedExitStatus;

  const std::string fresh = FreeName(units, "new");
  if (!WriteInstall(err, library, units, fresh)) {
    TellSearchLine(err);
    return kInstallFailedExitStatus;
  }
  std::string aside;
  if (old == EntryKind::kFolder) {
    aside = FreeName(units, "old");
    if (!units.Rename(folder, aside, &reason)) {
      err.WriteLine("vandrel: cannot move the earlier install " + install_path + " aside: " + reason);
      RemoveInstall(units, fresh, InstalledNames(library));
      return kInstallFailedExitStatus;
    }
  }
  if (!units.Rename(fresh, folder, &reason)) {
    err.WriteLine("vandrel: cannot rename " + JoinPath(units_path, fresh) + " to " + install_path + ": " + reason);
    if (!aside.empty()) units.Rename(aside, folder, &reason);
    RemoveInstall(units, fresh, InstalledNames(library));
    return kInstallFailedExitStatus;
  }
  if (!aside.empty() && !RemoveInstall(units, aside, old_names))
    err.WriteLine("vandrel: the earlier install, moved to " + JoinPath(units_path, aside) + ", could not be removed");

  out.WriteLine("Installed the KOL library for " + library.target + " into " + install_path);
  out.WriteLine("Build a program with: fpc " + TargetSwitches(library.target) + " -Mdelphi prog.dpr");
  out.WriteLine("The Lazarus package: " + JoinPath(JoinPath(install_path, kSourceFolder), kLazarusPackageFile));
  WriteNotesFile({install_path, true, library.target});
  return 0;
}

int Uninstall(ConsoleOut& out, ErrorOut& err) {
  Library library;
  if (!FindLibrary(err, &library)) return kInstallFailedExitStatus;
  const std::vector<std::string> choices = UnitsFolders(err, library);
  if (choices.empty()) return kInstallFailedExitStatus;
  std::string reason;
  // The first of the folders that holds an install.
  const std::string folder = std::string(kInstallFolder);
  HeldFolder units;
  EntryKind kind = EntryKind::kNone;
  for (const std::string& choice : choices) {
    units = HeldFolder::Open(choice, false, &reason);
    kind = units.is_open() ? units.Kind(folder) : EntryKind::kNone;
    if (kind != EntryKind::kNone) break;
  }
  const std::string units_path = kind != EntryKind::kNone ? units.path() : choices.front();
  const std::string install_path = JoinPath(units_path, folder);
  if (kind == EntryKind::kNone) {
    err.WriteLine("vandrel: nothing to uninstall: there is no " + install_path);
    return kInstallFailedExitStatus;
  }
  if (kind != EntryKind::kFolder) {
    err.WriteLine("vandrel: " + install_path + (kind == EntryKind::kLink ? " is a link" : " is not a folder") +
                  "; it is left alone");
    return kInstallFailedExitStatus;
  }
  std::vector<std::string> names;
  if (!OwnInstall(err, units, &names)) return kInstallFailedExitStatus;
  // Out of the compiler's sight at once, then emptied.
  const std::string aside = FreeName(units, "old");
  if (!units.Rename(folder, aside, &reason)) {
    err.WriteLine("vandrel: cannot remove " + install_path + ": " + reason);
    return kInstallFailedExitStatus;
  }
  if (!RemoveInstall(units, aside, names)) {
    err.WriteLine("vandrel: the install, moved to " + JoinPath(units_path, aside) + ", could not be removed whole");
    return kInstallFailedExitStatus;
  }
  out.WriteLine("Removed the KOL library for " + library.target + " from " + install_path);
  return 0;
}

}  // namespace vandrel
