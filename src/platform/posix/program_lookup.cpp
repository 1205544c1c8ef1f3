#include "platform/posix/program_lookup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "base/ascii.h"
#include "base/command_line.h"
#include "platform/posix/native_path.h"

namespace vandrel::posix {

namespace {

// What execvp() searches when PATH is not set.
constexpr const char* kDefaultSearchPath = "/bin:/usr/bin";

bool EndsWithExe(std::string_view name) {
  return name.size() > 4 && EqualIgnoringAsciiCase(name.substr(name.size() - 4), ".exe");
}

// True for an executable regular file; `*seen` is set when the file is there
// but may not be executed.
bool IsExecutable(const std::string& file, bool* seen) {
  struct stat info;
  if (stat(file.c_str(), &info) != 0) return false;
  if (!S_ISREG(info.st_mode) || access(file.c_str(), X_OK) != 0) {
    *seen = true;
    return false;
  }
  return true;
}

bool Search(const std::string& name, const std::string& search_path, std::string* file, bool* seen) {
  if (name.empty()) return false;
  if (name.find('/') != std::string::npos) {
    if (!IsExecutable(name, seen)) return false;
    *file = name;
    return true;
  }
  std::size_t start = 0;
  for (;;) {
    std::size_t colon = search_path.find(':', start);
    std::string folder = search_path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    std::string candidate = folder.empty() ? name : folder + "/" + name;
    if (IsExecutable(candidate, seen)) {
      // A bare name would be searched again by the system; keep it a path.
      *file = folder.empty() ? "./" + name : candidate;
      return true;
    }
    if (colon == std::string::npos) return false;
    start = colon + 1;
  }
}

}  // namespace

LookupEnvironment ProcessLookupEnvironment() {
  LookupEnvironment environment;
  const char* path = std::getenv("PATH");
  environment.path = path != nullptr ? path : kDefaultSearchPath;
  return environment;
}

ResolvedProgram FindProgram(const std::string& name, const std::string& search_path) {
  ResolvedProgram result;
  bool seen = false;
  if (Search(name, search_path, &result.file, &seen)) return result;
  if (EndsWithExe(name) && Search(name.substr(0, name.size() - 4), search_path, &result.file, &seen)) return result;
  result.error = seen ? EACCES : ENOENT;
  return result;
}

ResolvedProgram ResolveProgram(const std::string& name, const LookupEnvironment& environment,
                               const std::vector<std::string>& stand_ins) {
  ResolvedProgram result = FindProgram(name, environment.path);
  if (result.error == 0) return result;
  for (const std::string& stand_in : stand_ins) {
    std::vector<std::string> words = SplitCommandLine(stand_in);
    if (words.empty()) continue;
    ResolvedProgram found = FindProgram(words.front(), environment.path);
    if (found.error != 0) continue;
    found.leading_arguments.assign(words.begin() + 1, words.end());
    return found;
  }
  return result;
}

std::vector<std::string> NativeCommandWords(const std::string& command_line) {
  std::vector<std::string> words = SplitCommandLine(command_line);
  if (words.empty()) words.emplace_back();
  words.front() = NativePath(words.front());
  // The other words name files (the compiler's main unit, the notes file)
  // and are matched ignoring case as the tool's own paths are.
  for (std::size_t i = 1; i < words.size(); ++i)
    if (words[i].empty() || words[i].front() != '-') words[i] = ResolvePath(words[i]);
  return words;
}

}  // namespace vandrel::posix
