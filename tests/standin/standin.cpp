// Stands in for the programs the tool starts (the compiler, the viewer) in
// the end-to-end tests. Each start appends one record to "<name>.calls" in
// the current folder, where <name> is the base name it was started under
// without ".exe", so a copy named fpc.exe or fpc writes fpc.calls:
//
//   call
//   arg <argv[0]>
//   arg <argv[1]>
//   ...
//   command-line <the raw command line>     (Windows only)
//
// The exit status comes from VANDREL_STANDIN_STATUS_<NAME> (NAME in upper
// case, e.g. VANDREL_STANDIN_STATUS_FPC), else VANDREL_STANDIN_STATUS, else
// 0. VANDREL_STANDIN_OUTPUT, when set, is written to standard output, so a
// test can see where the program's output lands among the tool's own.
// VANDREL_STANDIN_SWAP_<NAME>, "folder|moved|target", moves the folder
// `folder` to `moved` and puts a symbolic link to `target` in its place, as
// another program might while the tool runs (paths relative to the current
// folder, the target relative to the link), and adds a line "swap made" or
// "swap refused" to its record.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

std::string BaseName(std::string path) {
  std::size_t slash = path.find_last_of("/\\");
  if (slash != std::string::npos) path.erase(0, slash + 1);
  if (path.size() > 4) {
    std::string extension = path.substr(path.size() - 4);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".exe") path.erase(path.size() - 4);
  }
  return path;
}

int StatusFor(const std::string& name) {
  std::string variable = "VANDREL_STANDIN_STATUS_";
  for (char c : name) variable += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const char* value = std::getenv(variable.c_str());
  if (value == nullptr) value = std::getenv("VANDREL_STANDIN_STATUS");
  return value == nullptr ? 0 : std::atoi(value);
}

std::string UpperName(const std::string& name) {
  std::string upper;
  for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// Moves a folder away and links its name elsewhere; false when it cannot.
bool Swap(const std::string& how) {
  const std::size_t first = how.find('|');
  const std::size_t second = first == std::string::npos ? std::string::npos : how.find('|', first + 1);
  if (second == std::string::npos) return false;
  std::error_code error;
  std::filesystem::rename(how.substr(0, first), how.substr(first + 1, second - first - 1), error);
  if (error) return false;
  std::filesystem::create_directory_symlink(how.substr(second + 1), how.substr(0, first), error);
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = BaseName(argc > 0 ? argv[0] : "standin");
  std::string record = "call\n";
  for (int i = 0; i < argc; ++i) record += std::string("arg ") + argv[i] + "\n";
#ifdef _WIN32
  record += std::string("command-line ") + GetCommandLineA() + "\n";
#endif
  const std::string calls_file = name + ".calls";
  std::FILE* file = std::fopen(calls_file.c_str(), "ab");
  if (file == nullptr) return 120;
  const bool written = std::fwrite(record.data(), 1, record.size(), file) == record.size();
  if (std::fclose(file) != 0 || !written) return 121;

  if (const char* swap = std::getenv(("VANDREL_STANDIN_SWAP_" + UpperName(name)).c_str())) {
    const std::string line = Swap(swap) ? "swap made\n" : "swap refused\n";
    std::FILE* again = std::fopen(calls_file.c_str(), "ab");
    if (again == nullptr) return 120;
    const bool noted = std::fwrite(line.data(), 1, line.size(), again) == line.size();
    if (std::fclose(again) != 0 || !noted) return 121;
  }
  if (const char* output = std::getenv("VANDREL_STANDIN_OUTPUT")) {
    std::fputs(output, stdout);
    std::fflush(stdout);
  }
  return StatusFor(name);
}
