/*
 * Forms the paths of the unit folders as text only, without checking that they exist.
 * SearchedUnitsFolders picks the branch by the running system: one path below HOME on POSIX, up to
 * two on Windows. An empty result comes with a reason; otherwise the caller's reason text is left
 * untouched.
 */
#include "finish/units_folders.h"

#include "base/ascii.h"
#include "platform/held_folder.h"
#include "platform/system_kind.h"
#include "product/fixed_names.h"

namespace vandrel {

namespace {

std::vector<std::string> PosixFolders(std::string_view version, std::string_view target, std::string* reason) {
  std::string path = EnvironmentText("HOME");
  if (path.empty() || path.front() != '/') {
    *reason = "HOME does not name a folder";
    return {};
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // The loop above leaves a lone slash, which would double the one appended below; cleared, a HOME
  // of / gives /.fppkg/lib/fpc and so on.
  if (path == "/") path.clear();
  return {path + "/.fppkg/lib/fpc/" + std::string(version) + "/units/" + std::string(target)};
}

// The folder that holds bin\<host>\fpc.exe as found on the search path;
// empty when there is none.
std::string CompilerFolder() {
  std::string path = FoundOnSearchPath(kCompilerProgram);
  if (path.empty()) return path;
  // Each round cuts one name off the end: C:\FPC\bin\x86_64-win64\fpc.exe loses fpc.exe, then
  // x86_64-win64, then bin, leaving C:\FPC. The last name cut must be bin, in any letter case, or
  // the compiler's place tells nothing about its units.
  for (int level = 0; level < 3; ++level) {
    const std::size_t last = path.find_last_of("\\/");
    if (last == std::string::npos) return std::string();
    if (level == 2 && !EqualIgnoringAsciiCase(path.substr(last + 1), "bin")) return std::string();
    path.resize(last);
  }
  return path;
}

std::vector<std::string> WindowsFolders(std::string_view target, std::string* reason) {
  std::vector<std::string> folders;
  // The per-user folder of the configuration that the Free Pascal
  // installer writes: -Fu$LOCAL_APPDATA\FreePascal\fppkg\units\$FPCTARGET\*.
  std::string local = EnvironmentText("LOCALAPPDATA");
  while (!local.empty() && (local.back() == '\\' || local.back() == '/')) local.pop_back();
  if (!local.empty()) folders.push_back(local + "\\FreePascal\\fppkg\\units\\" + std::string(target));
  // Its -Fu%basepath%/units/$fpctarget/* for the units that come with it.
  if (const std::string compiler = CompilerFolder(); !compiler.empty())
    folders.push_back(compiler + "\\units\\" + std::string(target));
  if (folders.empty()) *reason = "LOCALAPPDATA is not set, and " + std::string(kCompilerProgram) + " is not on PATH";
  return folders;
}

}  // namespace

std::vector<std::string> SearchedUnitsFolders(std::string_view version, std::string_view target,
                                              std::string* reason) {
  if (ThisSystem() == SystemKind::kWindows) return WindowsFolders(target, reason);
  return PosixFolders(version, target, reason);
}

}  // namespace vandrel
