// Faults and odd input, seen from outside. Each case lays a small library,
// breaks one thing (a file in the way, a file held by another program, a
// full device, a missing program, a closed standard stream) or hands the
// tool odd or large input, runs it, and checks:
// - the whole standard output: the expected texts, then either nothing more
//   or the failure report with its kind and message;
// - the exit status;
// - the output folder, entry by entry and byte for byte;
// - the notes file (written, absent, or left as it was);
// - how often the compiler and the viewer were started;
// - a fingerprint (kind, size, modification time and a hash of the bytes,
//   or a link's target) of every entry outside the output folder and the
//   notes file, taken before and after the run, which must not change:
//   whatever goes wrong, nothing else is written, changed or deleted.
//
// A fault that only the Windows build can meet (a file held open without
// sharing) is made by fault_runner.exe, which holds the file and starts the
// tool; one that only POSIX can show (a socket in place of a file, a lease)
// runs natively only. Each such case says why it skips the other platform.
// Changes made while the tool runs (a folder swapped for a link) are made
// by the stand-in compiler, so that they come at a fixed point of the run.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/expected_texts.h"
#include "e2e/harness.h"
#include "platform/code_page.h"
#include "support/mounted_volume.h"

namespace vandrel::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// ---------------------------------------------------------------------------
// Fingerprints of what the tool must leave alone.

std::uint64_t HashFile(const fs::path& path) {
  std::uint64_t hash = 14695981039346656037u;  // FNV-1a, 64 bits
  std::ifstream file(path, std::ios::binary);
  std::vector<char> block(1 << 20);
  while (file) {
    file.read(block.data(), static_cast<std::streamsize>(block.size()));
    for (std::streamsize i = 0; i < file.gcount(); ++i)
      hash = (hash ^ static_cast<unsigned char>(block[static_cast<std::size_t>(i)])) * 1099511628211u;
  }
  return hash;
}

std::uint64_t HashBytes(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037u;
  for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  return hash;
}

// One entry, described without following links (a link to /dev/full must
// not be read).
std::string Fingerprint(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (error || status.type() == fs::file_type::not_found) return "missing";
  switch (status.type()) {
    case fs::file_type::symlink:
      return "link -> " + fs::read_symlink(path).string();
    case fs::file_type::directory:
      // A folder's own time changes when the tool adds the output folder or
      // the notes beside it; what it holds is fingerprinted entry by entry.
      return "folder";
    case fs::file_type::regular: {
      struct stat info;
      ::lstat(path.c_str(), &info);
      char text[128];
      std::snprintf(text, sizeof text, "file, %lld bytes, hash %016llx, modified %lld.%09ld",
                    static_cast<long long>(info.st_size), static_cast<unsigned long long>(HashFile(path)),
                    static_cast<long long>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec);
      return text;
    }
    default: {
      struct stat info;
      ::lstat(path.c_str(), &info);
      return "special, mode " + std::to_string(info.st_mode) + ", modified " + std::to_string(info.st_mtim.tv_sec);
    }
  }
}

using Fingerprints = std::map<std::string, std::string>;

::testing::AssertionResult SameFingerprints(const Fingerprints& before, const Fingerprints& after) {
  std::string differences;
  for (const auto& [name, print] : before) {
    auto found = after.find(name);
    if (found == after.end()) differences += "removed: " + name + " (" + print + ")\n";
    else if (found->second != print) differences += "changed: " + name + "\n  before: " + print + "\n  after:  " + found->second + "\n";
  }
  for (const auto& [name, print] : after)
    if (before.count(name) == 0) differences += "added: " + name + " (" + print + ")\n";
  if (differences.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differences;
}

// ---------------------------------------------------------------------------
// The texts of a run.

std::string RegexEscape(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

// Long bytes are shown by size and hash only.
std::string Shown(const std::string& bytes) {
  if (bytes.size() <= 4096) return Printable(bytes);
  char text[96];
  std::snprintf(text, sizeof text, "(%zu bytes, hash %016llx)", bytes.size(),
                static_cast<unsigned long long>(HashBytes(bytes)));
  return text;
}

// ---------------------------------------------------------------------------
// The cases.

// A folder's content: "name" -> bytes, "name/" -> a folder, and in the
// output folder a link as "-> target".
using Files = std::map<std::string, std::string>;

enum class Notes {
  kAbsent,   // not written: the run ended before the notes
  kWritten,  // the seven lines, byte for byte
  kKept,     // what the case laid there stays as it was
};

struct Report {
  std::string kind;
  std::string message;
};

struct FaultRun {
  // The run folder before the run ("../name" lies beside it), links in it
  // (name -> target), Unix sockets in it, and files elsewhere (absolute
  // paths), which are removed again afterwards.
  Files files;
  std::map<std::string, std::string> links;
  std::vector<std::string> sockets;
  std::vector<std::string> fifos;
  // Hard links in it (name -> the file it shares), and files whose write
  // permission bits are all cleared.
  std::map<std::string, std::string> hard_links;
  std::vector<std::string> read_only;
  std::map<std::string, std::string> files_elsewhere;
  // Files that another program holds open without sharing while the tool
  // runs (Windows build only).
  std::vector<std::string> held;
  // Files that a helper process holds a write lease on, and gives back half
  // a second after the tool's open breaks it (native build only): the tool
  // must wait for them, as other programs do.
  std::vector<std::string> leased;
  // The output folder a link to a volume of this kind, mounted for the run;
  // the case's "portedlib/..." files are laid there.
  std::optional<testing::MountedVolume::Kind> output_volume;
  // Where the output folder is after the run when the stand-in compiler
  // moved it (VANDREL_STANDIN_SWAP_FPC): its entries are checked there,
  // and "portedlib" is then whatever the stand-in left in its place.
  std::string output_moved_to;
  // What the stand-in's swap came to: "made" or "refused" (empty: none).
  std::string swap;
  Input input = Input::kBytes;  // kClosed: no standard input at all
  std::string stdin_bytes = "n\r\n";
  std::vector<int> ignored_signals;  // the tool starts with these ignored
  Output output = Output::kPipe;  // kClosed: no standard output at all
  std::set<std::string> standins = {"fpc.exe", "notepad.exe"};
  std::map<std::string, std::optional<std::string>> env;
  std::chrono::milliseconds timeout{0};

  // Expected: the whole standard output, the report after it if any,
  // standard error, the exit status, the output folder (nullopt: there is none), the notes, and
  // the starts of the compiler and the viewer.
  std::string out;
  std::optional<Report> report;
  std::string err;  // standard error, checked natively (under Wine it has Wine's lines too)
  int status = 0;
  std::optional<Files> portedlib;
  Notes notes = Notes::kAbsent;
  int compiler_starts = 0;
  int viewer_starts = 0;
};

struct FaultCase {
  const char* name;
  FaultRun (*make)(const fs::path& folder);  // called when the test runs
  const char* native_skip = nullptr;         // why the case cannot run natively
  const char* windows_skip = nullptr;        // why it cannot run for the Windows build
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// A library of two units, one of them renamed, and its rewritten copy.
Files Library() {
  return {{"needfiles.txt", "kol.pas\r\ngraphs.pas\r\n"},
          {"renfiles.txt", "graphs.pas\r\n"},
          {"kol.pas", "unit kol;\r\nuses Graphs;\r\n"},
          {"graphs.pas", "unit Graphs;\r\n"}};
}
const Files kPorted = {{"kol.pas", "unit kol;\r\nuses " + kPrefix + "graphs;\r\n"}, {kPrefix + "graphs.pas", "unit " + kPrefix + "graphs;\r\n"}};
const Files kPortedKolOnly = {{"kol.pas", "unit kol;\r\nuses " + kPrefix + "graphs;\r\n"}};

Files With(Files files, const Files& more) {
  for (const auto& [name, bytes] : more) files[name] = bytes;
  return files;
}

// A run of the library that gets through every stage; `change` alters it.
FaultRun CompleteRun(const std::function<void(FaultRun&)>& change = {}) {
  FaultRun run;
  run.files = Library();
  run.out = kBanner + StartPair() + Question();
  run.portedlib = kPorted;
  run.notes = Notes::kWritten;
  run.compiler_starts = 1;
  run.viewer_starts = 1;
  if (change) change(run);
  return run;
}

// The hints on standard error.
const char kWriteListsHint[] =
    "vandrel: hint: vandrel --write-lists, run in the library's folder, writes needfiles.txt and renfiles.txt for it\n";
const char kLinuxTargetHint[] =
    "vandrel: hint: the compiler built for Linux, but KOL is a Windows library: the units script\n"
    "vandrel: hint: vandrel-fpc-win64-units (scripts/fpc-win64-units in vandrel's sources) builds the\n"
    "vandrel: hint: Win64 units and writes an fpc.cfg for them; see \"man vandrel-fpc-win64-units\"\n";

// A run that stops after a message pair and its wait: with status 1 when a
// list or a listed file is missing, and the way to the lists on standard
// error when a list is.
FaultRun StoppedRun(Files files, std::string pair) {
  FaultRun run;
  run.files = std::move(files);
  if (pair == ListsMissingPair()) run.err = kWriteListsHint;
  if (pair == ListsMissingPair() || pair == SourcesMissingPair()) run.status = 1;
  run.out = kBanner + pair;
  return run;
}

// A run that ends with the failure report after `out`.
FaultRun FailedRun(Files files, std::string out, std::string kind, std::string message) {
  FaultRun run;
  run.files = std::move(files);
  run.out = std::move(out);
  run.report = Report{std::move(kind), std::move(message)};
  run.status = 217;
  return run;
}

// Wine shows a Windows program no entry for a Unix special file (a pipe, a
// device), so that the run stops at the check of the sources there.
FaultRun ShownAsMissingUnderWine(FaultRun run) {
  if (!CurrentTarget().windows) return run;
  run.out = kBanner + SourcesMissingPair();
  run.report.reset();
  run.status = 1;
  run.portedlib.reset();
  return run;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

const char kNoShareModes[] = "POSIX has no share modes: another program's open does not keep the tool out";
const char kLfTerminal[] = "a POSIX terminal ends a typed line in LF alone; the Windows console ends it in CR LF";
const char kNoLinksSeen[] =
    "Wine shows a Windows program a Unix link as the entry it leads to, not as a link";
const char kNoSpecialFiles[] =
    "Wine hands a Windows program a Unix named pipe as a device that takes every write at once";
const char kLeasesNative[] =
    "the leases are taken on Linux by a native helper; under Wine the open of a Windows program's file is made by wineserver";
const char kNoSockets[] = "Wine shows a Windows program no Unix socket: the entry is missing there, not unopenable";

// The cases, in the order of a run: the lists and sources, the output
// folder, files that cannot be opened, the notes, the console, the programs,
// and then odd and large input.
const FaultCase kCases[] = {
    // --- Input checks: a message pair, a wait, nothing written. ---
    {"list_file_is_a_folder",
     [](const fs::path&) {
       return StoppedRun({{"needfiles.txt/", ""}, {"renfiles.txt", "graphs.pas\r\n"}}, ListsMissingPair());
     }},
    {"listed_entry_is_a_folder",
     [](const fs::path&) {
       FaultRun run =
           StoppedRun(With(Library(), {{"needfiles.txt", "kol.pas\r\nsub\r\n"}, {"sub/", ""}}), SourcesMissingPair());
       run.err = NotAFileLine(2, "a folder, not a file", "sub");
       return run;
     }},
    {"empty_line_in_needfiles",
     [](const fs::path&) {
       FaultRun run =
           StoppedRun(With(Library(), {{"needfiles.txt", "kol.pas\r\n\r\ngraphs.pas\r\n"}}), SourcesMissingPair());
       run.err = NotAFileLine(2, "missing", "");
       return run;
     }},
    // Entries that would write outside the output folder, each naming a file
    // that exists: refused before anything is written.
    {"entry_above_the_folder",
     [](const fs::path&) {
       return StoppedRun(With(Library(), {{"needfiles.txt", "kol.pas\r\n..\\x.pas\r\n"}, {"../x.pas", "unit x;\r\n"}}),
                         OutsideOutputPair("..\\x.pas"));
     }},
    {"entry_with_an_absolute_path",
     [](const fs::path& folder) {
       // Wine takes a path from "/" as one on the current drive, Z:, which
       // holds the Unix root: the same file either way.
       const std::string entry = (folder.parent_path() / "x.pas").string();
       return StoppedRun(With(Library(), {{"needfiles.txt", entry + "\r\n"}, {"../x.pas", "unit x;\r\n"}}),
                         OutsideOutputPair(entry));
     }},
    {"entry_on_drive_c",
     [](const fs::path&) {
       // A name of its own, so that no file of the prefix's drive is touched.
       const std::string name = "vandrel-fault-" + std::to_string(std::random_device()()) + ".pas";
       FaultRun run =
           StoppedRun(With(Library(), {{"needfiles.txt", "C:\\" + name + "\r\n"}}), OutsideOutputPair("C:\\" + name));
       if (CurrentTarget().windows) {
         // Drive C: of the Wine prefix.
         const char* prefix = std::getenv("WINEPREFIX");
         const char* home = std::getenv("HOME");
         const fs::path drive_c =
             (prefix != nullptr ? fs::path(prefix) : fs::path(home != nullptr ? home : "/root") / ".wine") / "drive_c";
         run.files_elsewhere[(drive_c / name).string()] = "unit x;\r\n";
       } else {
         // On POSIX "C:" is a folder name like any other.
         run.files["C:/" + name] = "unit x;\r\n";
       }
       return run;
     }},

    // --- The output folder and its files. ---
    {"output_folder_is_a_plain_file",
     [](const fs::path&) {
       FaultRun run = FailedRun(With(Library(), {{"portedlib", "not a folder\r\n"}}), kBanner + StartPair(),
                                "EFCreateError", "Unable to create file " + Quoted("portedlib" + Sep() + "kol.pas"));
       run.err = NativeLine("vandrel: cannot make the folder portedlib: File exists");
       return run;
     }},
    // Only the output folder itself is made, not the folders of an entry.
    {"entry_folder_missing_below_the_output_folder",
     [](const fs::path&) {
       FaultRun run = FailedRun(With(Library(), {{"needfiles.txt", "kol.pas\r\nsub\\graphs.pas\r\n"},
                                                 {"renfiles.txt", ""},
                                                 {"sub/graphs.pas", "unit Graphs;\r\n"}}),
                                kBanner + StartPair(), "EFCreateError",
                                "Unable to create file " + Quoted("portedlib" + Sep() + "sub\\graphs.pas"));
       run.portedlib = Files{{"kol.pas", "unit kol;\r\nuses Graphs;\r\n"}};
       return run;
     }},
    {"output_file_is_a_folder",
     [](const fs::path&) {
       FaultRun run = FailedRun(With(Library(), {{"portedlib/" + kPrefix + "graphs.pas/", ""}}), kBanner + StartPair(),
                                "EFCreateError", "Unable to create file " + Quoted("portedlib" + Sep() + kPrefix + "graphs.pas"));
       run.portedlib = With(kPortedKolOnly, {{kPrefix + "graphs.pas/", ""}});
       return run;
     }},
    // A device in the place of a copy, reached through an output folder
    // that is a link to a folder elsewhere (which is allowed): neither
    // written nor replaced, and nothing made beside it. Only the one entry.
    {"output_file_is_a_device",
     [](const fs::path&) {
       FaultRun run = FailedRun({{"needfiles.txt", "full\r\n"}, {"renfiles.txt", ""}, {"full", "unit full;\r\n"}},
                                kBanner + StartPair(), "EFCreateError",
                                "Unable to create file " + Quoted("portedlib" + Sep() + "full"));
       run.links["portedlib"] = "/dev";
       return run;
     }},
    // A write that the volume does not take is a full disk, and the copy it
    // was for is not left behind.
    {"output_folder_on_a_full_volume",
     [](const fs::path&) {
       FaultRun run = FailedRun(Library(), kBanner + StartPair(), "EInOutError", "Disk Full");
       run.output_volume = testing::MountedVolume::Kind::kFull;
       run.portedlib = Files{{"filler", std::string(4096, 'f')}};
       return run;
     }},
    // A link in the place of a copy or of the notes is not written through,
    // whatever it leads to (a file outside, a file not yet there, a device):
    // the place cannot be had.
    {"output_file_is_a_link_to_a_file_outside",
     [](const fs::path&) {
       FaultRun run = FailedRun(With(Library(), {{"portedlib/", ""}, {"../victim.txt", "the user's own\r\n"}}),
                                kBanner + StartPair(), "EFCreateError",
                                "Unable to create file " + Quoted("portedlib" + Sep() + "kol.pas"));
       run.links["portedlib/kol.pas"] = "../../victim.txt";
       run.portedlib = Files{{"kol.pas", "-> ../../victim.txt"}};
       return run;
     },
     nullptr, kNoLinksSeen},
    {"output_file_is_a_dangling_link",
     [](const fs::path&) {
       FaultRun run = FailedRun(With(Library(), {{"portedlib/", ""}}), kBanner + StartPair(), "EFCreateError",
                                "Unable to create file " + Quoted("portedlib" + Sep() + kPrefix + "graphs.pas"));
       run.links["portedlib/" + kPrefix + "graphs.pas"] = "../made-through-the-link.pas";
       run.portedlib = With(kPortedKolOnly, {{kPrefix + "graphs.pas", "-> ../made-through-the-link.pas"}});
       return run;
     },
     nullptr, kNoLinksSeen},
    {"output_file_is_a_link_to_a_full_device",
     [](const fs::path&) {
       FaultRun run = FailedRun(With(Library(), {{"portedlib/", ""}}), kBanner + StartPair(), "EFCreateError",
                                "Unable to create file " + Quoted("portedlib" + Sep() + kPrefix + "graphs.pas"));
       run.links["portedlib/" + kPrefix + "graphs.pas"] = "/dev/full";
       run.portedlib = With(kPortedKolOnly, {{kPrefix + "graphs.pas", "-> /dev/full"}});
       return run;
     },
     nullptr, kNoLinksSeen},
    // A named pipe in the place of a copy, with nobody reading it: the open
    // fails at once instead of waiting for a reader.
    {"output_file_is_a_named_pipe",
     [](const fs::path&) {
       FaultRun run = FailedRun(With(Library(), {{"portedlib/", ""}}), kBanner + StartPair(), "EFCreateError",
                                "Unable to create file " + Quoted("portedlib" + Sep() + kPrefix + "graphs.pas"));
       run.fifos = {"portedlib/" + kPrefix + "graphs.pas"};
       run.portedlib = With(kPortedKolOnly, {{kPrefix + "graphs.pas", "(named pipe)"}});
       run.timeout = std::chrono::seconds(20);
       return run;
     },
     nullptr, kNoSpecialFiles},
    // A copy that would be written over a listed source, through an output
    // folder that leads back to the library or a hard link left in it, is
    // refused before anything is written.
    {"output_folder_is_a_link_to_the_library",
     [](const fs::path&) {
       FaultRun run = StoppedRun(Library(), OutsideOutputPair("kol.pas"));
       run.links["portedlib"] = ".";
       return run;
     }},
    // The copy of kol.pas, portedlib\kol.pas, is src\kol.pas: the source of
    // the entry before it.
    {"output_folder_is_a_link_to_a_folder_of_sources",
     [](const fs::path&) {
       FaultRun run = StoppedRun(
           With(Library(), {{"needfiles.txt", "src\\kol.pas\r\nkol.pas\r\n"}, {"src/kol.pas", "unit kol;\r\n"}}),
           OutsideOutputPair("kol.pas"));
       run.links["portedlib"] = "src";
       return run;
     }},
    // Temporaries of a run killed while it wrote go; one of a run that
    // still writes (the test's own process) stays.
    {"temporaries_of_an_ended_run_go",
     [](const fs::path&) {
       const pid_t ended = fork();
       if (ended == 0) _exit(0);
       int status = 0;
       waitpid(ended, &status, 0);
       const std::string dead = ".vandrel-tmp-" + std::to_string(ended) + "-";
       const std::string live = ".vandrel-tmp-" + std::to_string(getpid()) + "-0";
       FaultRun run = CompleteRun();
       run.files = With(Library(), {{"portedlib/" + dead + "0", "partial"}, {"portedlib/" + dead + "1", "partial"},
                                    {"portedlib/" + live, "being written"}});
       run.portedlib = With(kPorted, {{live, "being written"}});
       return run;
     },
     nullptr, "Wine numbers its processes apart from Linux: the test's own process is no process there"},
    {"old_copy_is_a_hard_link_to_its_source",
     [](const fs::path&) {
       FaultRun run = StoppedRun(With(Library(), {{"portedlib/", ""}}), OutsideOutputPair("graphs.pas"));
       run.hard_links["portedlib/" + kPrefix + "graphs.pas"] = "graphs.pas";
       run.portedlib = Files{{kPrefix + "graphs.pas", "unit Graphs;\r\n"}};
       return run;
     }},
    // A copy is never written in place: an old copy that is a hard link to
    // a file that is not listed is replaced, and that file keeps its bytes.
    {"old_copy_is_a_hard_link_to_a_file_not_listed",
     [](const fs::path&) {
       return CompleteRun([](FaultRun& r) {
         r.files = With(Library(), {{"x.pas", "unit x;\r\n"}, {"portedlib/", ""}});
         r.hard_links["portedlib/" + kPrefix + "graphs.pas"] = "x.pas";
       });
     }},
    // A folder link below the output folder: no copy is written through it,
    // and what lies where it leads (a file of the copy's name and its case
    // twin) stays.
    {"folder_link_below_the_output_folder",
     [](const fs::path&) {
       FaultRun run = FailedRun(With(Library(), {{"needfiles.txt", "kol.pas\r\nsub\\x.pas\r\n"},
                                                 {"renfiles.txt", ""},
                                                 {"sub/x.pas", "unit x;\r\n"},
                                                 {"portedlib/", ""},
                                                 {"../elsewhere/x.pas", "the user's own\r\n"},
                                                 {"../elsewhere/X.PAS", "the user's other\r\n"}}),
                                kBanner + StartPair(), "EFCreateError",
                                "Unable to create file " + Quoted("portedlib" + Sep() + "sub\\x.pas"));
       run.links["portedlib/sub"] = "../../elsewhere";
       run.portedlib = Files{{"kol.pas", "unit kol;\r\nuses Graphs;\r\n"}, {"sub", "-> ../../elsewhere"}};
       return run;
     },
     nullptr, kNoLinksSeen},
    // The same link put there by another program once the copies are
    // written, before the question (the stand-in compiler), and then "Y":
    // the clean-up deletes nothing through it.
    {"folder_below_the_output_folder_swapped_for_a_link_then_y",
     [](const fs::path&) {
       return CompleteRun([](FaultRun& r) {
         r.files = With(Library(), {{"needfiles.txt", "kol.pas\r\ngraphs.pas\r\nsub\\x.pas\r\n"},
                                    {"sub/x.pas", "unit x;\r\n"},
                                    {"portedlib/sub/", ""},
                                    {"../elsewhere/x.pas", "the user's own\r\n"},
                                    {"../elsewhere/X.PAS", "the user's other\r\n"}});
         r.env["VANDREL_STANDIN_SWAP_FPC"] = "portedlib/sub|portedlib/sub.old|../../elsewhere";
         r.swap = "made";
         r.stdin_bytes = "y\r\n";
         r.out += CleaningUp();
         r.portedlib = Files{{"sub", "-> ../../elsewhere"}, {"sub.old/", ""}, {"sub.old/x.pas", "unit x;\r\n"}};
       });
     },
     nullptr, kNoLinksSeen},
    // The output folder moved away and replaced by a link to the library
    // before the question, then "Y": the clean-up deletes in the folder the
    // copies went to, which the tool holds, not in the library. On Windows
    // the folder, held without FILE_SHARE_DELETE, cannot be moved at all.
    {"output_folder_swapped_for_a_link_to_the_library_then_y",
     [](const fs::path&) {
       return CompleteRun([](FaultRun& r) {
         r.env["VANDREL_STANDIN_SWAP_FPC"] = "portedlib|portedlib.moved|.";
         r.stdin_bytes = "y\r\n";
         r.out += CleaningUp();
         r.portedlib = Files{};
         r.swap = CurrentTarget().windows ? "refused" : "made";
         if (!CurrentTarget().windows) r.output_moved_to = "portedlib.moved";
       });
     }},
    // Where names ignore letter case (a FAT volume), an old copy in another
    // case is the new copy's place: replaced, and not deleted afterwards as
    // a twin of it.
    {"old_copy_in_another_case_on_a_fat_volume",
     [](const fs::path&) {
       return CompleteRun([](FaultRun& r) {
         r.output_volume = testing::MountedVolume::Kind::kFat;
         r.files["portedlib/KOL.PAS"] = "an older copy\r\n";
       });
     }},
    // A plain file that no write permission bit allows is read-only, as on
    // Windows, for root as for anyone: not replaced.
    {"output_file_is_read_only",
     [](const fs::path&) {
       FaultRun run = FailedRun(With(Library(), {{"portedlib/" + kPrefix + "graphs.pas", "an older copy\r\n"}}),
                                kBanner + StartPair(), "EFCreateError",
                                "Unable to create file " + Quoted("portedlib" + Sep() + kPrefix + "graphs.pas"));
       run.read_only = {"portedlib/" + kPrefix + "graphs.pas"};
       run.portedlib = With(kPortedKolOnly, {{kPrefix + "graphs.pas", "an older copy\r\n"}});
       return run;
     }},

    // --- Files that exist but cannot be opened. ---
    {"source_held_open_by_another_program",
     [](const fs::path&) {
       FaultRun run = FailedRun(Library(), kBanner + StartPair(), "EFOpenError", "Unable to open file \"graphs.pas\"");
       run.held = {"graphs.pas"};
       run.portedlib = kPortedKolOnly;
       return run;
     },
     kNoShareModes},
    {"list_file_held_open_by_another_program",
     [](const fs::path&) {
       FaultRun run = FailedRun(Library(), kBanner, "EFOpenError", "Unable to open file \"needfiles.txt\"");
       run.held = {"needfiles.txt"};
       return run;
     },
     kNoShareModes},
    {"output_file_held_open_by_another_program",
     [](const fs::path&) {
       FaultRun run = FailedRun(With(Library(), {{"portedlib/" + kPrefix + "graphs.pas", "an older copy\r\n"}}), kBanner + StartPair(),
                                "EFCreateError", "Unable to create file " + Quoted("portedlib" + Sep() + kPrefix + "graphs.pas"));
       run.held = {"portedlib\\" + kPrefix + "graphs.pas"};
       run.portedlib = With(kPortedKolOnly, {{kPrefix + "graphs.pas", "an older copy\r\n"}});
       return run;
     },
     kNoShareModes},
    {"notes_held_open_by_another_program",
     [](const fs::path&) {
       FaultRun run = CompleteRun([](FaultRun& r) {
         r.files["vandrelinfo.txt"] = "older notes\r\n";
         r.held = {"vandrelinfo.txt"};
         r.report = Report{"EInOutError", "Access denied"};
         r.status = 217;
         r.notes = Notes::kKept;
         r.viewer_starts = 0;
       });
       return run;
     },
     kNoShareModes},
    // A lease that another program (a file server, say) holds on a list
    // file and a source: the tool's open waits until it is given back, half
    // a second later, as other programs' opens do, instead of failing.
    {"list_and_source_leased_by_another_program",
     [](const fs::path&) { return CompleteRun([](FaultRun& r) { r.leased = {"needfiles.txt", "graphs.pas"}; }); },
     nullptr, kLeasesNative},
    {"source_is_a_socket",
     [](const fs::path&) {
       FaultRun run = FailedRun(Library(), kBanner + StartPair(), "EFOpenError", "Unable to open file \"graphs.pas\"");
       run.files.erase("graphs.pas");
       run.sockets = {"graphs.pas"};
       run.portedlib = kPortedKolOnly;
       return run;
     },
     nullptr, kNoSockets},
    // Sources that are no plain files fail at once, without waiting for a
    // writer or reading for ever.
    {"source_is_a_named_pipe",
     [](const fs::path&) {
       FaultRun run = FailedRun(Library(), kBanner + StartPair(), "EFOpenError", "Unable to open file \"graphs.pas\"");
       run.files.erase("graphs.pas");
       run.fifos = {"graphs.pas"};
       run.portedlib = kPortedKolOnly;
       run.timeout = std::chrono::seconds(20);
       return ShownAsMissingUnderWine(std::move(run));
     }},
    {"source_is_a_link_to_an_endless_device",
     [](const fs::path&) {
       FaultRun run = FailedRun(Library(), kBanner + StartPair(), "EFOpenError", "Unable to open file \"graphs.pas\"");
       run.files.erase("graphs.pas");
       run.links["graphs.pas"] = "/dev/zero";
       run.portedlib = kPortedKolOnly;
       run.timeout = std::chrono::seconds(20);
       return ShownAsMissingUnderWine(std::move(run));
     }},
    {"list_file_is_a_socket",
     [](const fs::path&) {
       FaultRun run = FailedRun(Library(), kBanner, "EFOpenError", "Unable to open file \"renfiles.txt\"");
       run.files.erase("renfiles.txt");
       run.sockets = {"renfiles.txt"};
       return run;
     },
     nullptr, kNoSockets},
    // A read that fails once the file is open ends the run; no short copy
    // is written. (Reading /proc/self/mem from its start fails with EIO, also
    // through Wine.)
    {"source_whose_read_fails",
     [](const fs::path&) {
       FaultRun run = FailedRun(Library(), kBanner + StartPair(), "EReadError", "Unable to read file \"graphs.pas\"");
       run.files.erase("graphs.pas");
       run.links["graphs.pas"] = "/proc/self/mem";
       run.portedlib = kPortedKolOnly;
       return run;
     }},

    // --- The notes file. ---
    {"notes_path_taken_by_a_folder",
     [](const fs::path&) {
       return CompleteRun([](FaultRun& r) {
         r.files["vandrelinfo.txt/"] = "";
         r.report = Report{"EInOutError", "Access denied"};
         r.status = 217;
         r.notes = Notes::kKept;
         r.viewer_starts = 0;
       });
     }},
    {"notes_is_a_link_to_a_full_device",
     [](const fs::path&) {
       return CompleteRun([](FaultRun& r) {
         r.links["vandrelinfo.txt"] = "/dev/full";
         r.report = Report{"EInOutError", "Access denied"};
         r.status = 217;
         r.notes = Notes::kKept;
         r.viewer_starts = 0;
       });
     },
     nullptr, kNoLinksSeen},
    {"notes_is_a_link_to_a_file_outside",
     [](const fs::path&) {
       return CompleteRun([](FaultRun& r) {
         r.files["../victim.txt"] = "the user's own\r\n";
         r.links["vandrelinfo.txt"] = "../victim.txt";
         r.report = Report{"EInOutError", "Access denied"};
         r.status = 217;
         r.notes = Notes::kKept;
         r.viewer_starts = 0;
       });
     },
     nullptr, kNoLinksSeen},
    // Old notes that are a hard link to a file elsewhere: replaced, and that
    // file keeps its bytes.
    {"old_notes_are_a_hard_link_to_a_file_elsewhere",
     [](const fs::path&) {
       return CompleteRun([](FaultRun& r) {
         r.files["../notes-elsewhere.txt"] = "the user's own\r\n";
         r.hard_links["vandrelinfo.txt"] = "../notes-elsewhere.txt";
       });
     }},
    {"notes_is_read_only",
     [](const fs::path&) {
       return CompleteRun([](FaultRun& r) {
         r.files["vandrelinfo.txt"] = "older notes\r\n";
         r.read_only = {"vandrelinfo.txt"};
         r.report = Report{"EInOutError", "Access denied"};
         r.status = 217;
         r.notes = Notes::kKept;
         r.viewer_starts = 0;
       });
     }},

    // --- Standard output that takes nothing: the report cannot be seen
    // either, and the status alone tells. The first write to the system
    // comes at the first wait or before the compiler starts. ---
    {"stdout_full_at_the_first_wait",
     [](const fs::path&) {
       FaultRun run;
       run.output = Output::kFull;
       run.status = 217;
       return run;
     }},
    {"stdout_full_in_a_complete_run",
     [](const fs::path&) {
       return CompleteRun([](FaultRun& r) {
         r.output = Output::kFull;
         r.out = "";
         r.status = 217;
         r.notes = Notes::kAbsent;
         r.compiler_starts = 0;
         r.viewer_starts = 0;
       });
     }},
    {"stdout_closed_at_the_first_wait",
     [](const fs::path&) {
       FaultRun run;
       run.output = Output::kClosed;
       run.status = 217;
       return run;
     }},
    // No file that the tool opens may take the place of the missing stream:
    // the rewritten copies hold their lines only.
    {"stdout_closed_in_a_complete_run",
     [](const fs::path&) {
       return CompleteRun([](FaultRun& r) {
         r.output = Output::kClosed;
         r.out = "";
         r.status = 217;
         r.notes = Notes::kAbsent;
         r.compiler_starts = 0;
         r.viewer_starts = 0;
       });
     }},

    // A reader that has gone away: the run ends with the failure status, not
    // killed by a signal.
    {"stdout_reader_gone_at_the_first_wait",
     [](const fs::path&) {
       FaultRun run;
       run.output = Output::kNoReader;
       run.status = 217;
       return run;
     }},
    {"stdout_reader_gone_in_a_complete_run",
     [](const fs::path&) {
       return CompleteRun([](FaultRun& r) {
         r.output = Output::kNoReader;
         r.out = "";
         r.status = 217;
         r.notes = Notes::kAbsent;
         r.compiler_starts = 0;
         r.viewer_starts = 0;
       });
     }},

    // --- Standard input: at its end every wait returns at once and the
    // question counts as answered "N"; a closed one fails. ---
    {"end_of_input_at_the_lists_wait",
     [](const fs::path&) {
       FaultRun run = StoppedRun({}, ListsMissingPair());
       run.input = Input::kNull;
       return run;
     }},
    {"empty_input_at_the_lists_wait",
     [](const fs::path&) {
       FaultRun run = StoppedRun({}, ListsMissingPair());
       run.stdin_bytes = "";
       return run;
     }},
    {"end_of_input_at_the_sources_wait",
     [](const fs::path&) {
       FaultRun run = StoppedRun(With(Library(), {{"needfiles.txt", "kol.pas\r\nmissing.pas\r\n"}}), SourcesMissingPair());
       run.err = NotAFileLine(2, "missing", "missing.pas");
       run.input = Input::kNull;
       return run;
     }},
    {"end_of_input_at_the_outside_wait",
     [](const fs::path&) {
       FaultRun run = StoppedRun(With(Library(), {{"needfiles.txt", "../x.pas\r\n"}, {"../x.pas", "unit x;\r\n"}}),
                                 OutsideOutputPair("../x.pas"));
       run.input = Input::kNull;
       return run;
     }},
    {"end_of_input_at_the_question",
     [](const fs::path&) { return CompleteRun([](FaultRun& r) { r.input = Input::kNull; }); }},
    {"input_ends_after_answers_not_taken",
     [](const fs::path&) { return CompleteRun([](FaultRun& r) { r.stdin_bytes = "maybe\r\n\r\n yes\r\n"; }); }},
    // On a terminal Enter gives LF alone: that empty line is passed over and
    // the next line answers. Read from a pipe, the same bytes keep the rules
    // of a file: LF is the answer and the skip after it takes the "y" line.
    {"enter_then_y_on_a_terminal",
     [](const fs::path&) {
       return CompleteRun([](FaultRun& r) {
         r.input = Input::kTerminal;
         r.stdin_bytes = "\ry\rn\r";
         r.out += CleaningUp();
         r.portedlib = Files{};
       });
     },
     nullptr, kLfTerminal},
    {"lf_then_y_from_a_pipe",
     [](const fs::path&) { return CompleteRun([](FaultRun& r) { r.stdin_bytes = "\ny\nn\n"; }); }},
    {"stdin_closed_at_the_lists_wait",
     [](const fs::path&) {
       FaultRun run = FailedRun({}, kBanner + ListsMissingPair(), "EInOutError", "Invalid file handle");
       run.err = kWriteListsHint;
       run.input = Input::kClosed;
       return run;
     }},
    {"stdin_closed_at_the_sources_wait",
     [](const fs::path&) {
       FaultRun run = FailedRun(With(Library(), {{"needfiles.txt", "missing.pas\r\n"}}), kBanner + SourcesMissingPair(),
                                "EInOutError", "Invalid file handle");
       run.err = NotAFileLine(1, "missing", "missing.pas");
       run.input = Input::kClosed;
       return run;
     }},
    {"stdin_closed_at_the_question",
     [](const fs::path&) {
       return CompleteRun([](FaultRun& r) {
         r.input = Input::kClosed;
         r.report = Report{"EInOutError", "Invalid file handle"};
         r.status = 217;
         r.notes = Notes::kAbsent;
         r.viewer_starts = 0;
       });
     }},

    // --- The programs the tool starts. ---
    {"compiler_missing",
     [](const fs::path&) {
       return CompleteRun([](FaultRun& r) {
         r.standins = {"notepad.exe"};
         r.out = kBanner + StartPair();
         r.report = Report{"EOSError", "Failed to execute "s + kCompilerCommandLine + " : 2"};
         r.err = CompilerNotFoundHint();
         r.status = 217;
         r.notes = Notes::kAbsent;
         r.compiler_starts = 0;
         r.viewer_starts = 0;
       });
     }},
    // As some shells and services start programs: the programs the tool
    // starts are waited for all the same.
    {"started_with_sigchld_ignored",
     [](const fs::path&) { return CompleteRun([](FaultRun& r) { r.ignored_signals = {SIGCHLD}; }); }},
    // A failed build: its pair and a wait for Enter, then the end with status
    // 1; the "y" is taken by the wait, the sources stay, an earlier notes
    // file too.
    {"compiler_exits_non_zero",
     [](const fs::path&) {
       return CompleteRun([](FaultRun& r) {
         r.files["vandrelinfo.txt"] = "from an earlier run\r\n";
         r.env["VANDREL_STANDIN_STATUS_FPC"] = "1";
         r.stdin_bytes = "y\r\n";
         r.out = kBanner + StartPair() + FailedBuildPair("1");
         r.status = 1;
         r.notes = Notes::kKept;
         r.compiler_starts = 2;  // the build, then the question of its settings
         r.viewer_starts = 0;
       });
     }},
    // A compiler that built for Linux: the hint names the units script (the
    // stand-in prints its text, without a line end, which the Windows C
    // library would make CR LF, at the build and at the question alike).
    {"failed_build_for_linux",
     [](const fs::path&) {
       return CompleteRun([](FaultRun& r) {
         r.env["VANDREL_STANDIN_STATUS_FPC"] = "1";
         r.env["VANDREL_STANDIN_OUTPUT"] = "Target OS: Linux for x86-64 ";
         r.out = kBanner + StartPair() + "Target OS: Linux for x86-64 " + FailedBuildPair("1");
         r.err = kLinuxTargetHint;
         r.status = 1;
         r.notes = Notes::kAbsent;
         r.compiler_starts = 2;
         r.viewer_starts = 0;
       });
     }},
    // A compiler that cannot build for the target its fpc.cfg names.
    {"failed_build_for_a_target_the_compiler_lacks",
     [](const fs::path&) {
       return CompleteRun([](FaultRun& r) {
         r.env["VANDREL_STANDIN_STATUS_FPC"] = "1";
         r.env["VANDREL_STANDIN_OUTPUT"] = "Error: Illegal parameter: -Twin32";
         r.out = kBanner + StartPair() + "Error: Illegal parameter: -Twin32" + FailedBuildPair("1");
         r.err =
             "vandrel: hint: the compiler on PATH says \"Illegal parameter: -Twin32\": put the folder of the cross "
             "compiler for that target first on PATH\nvandrel: hint: (vandrel-fpc-win64-units --target i386-win32 "
             "names it: the bin folder beside the units)\n";
         r.status = 1;
         r.notes = Notes::kAbsent;
         r.compiler_starts = 2;
         r.viewer_starts = 0;
       });
     }},
    // The wait after a failed build reads standard input.
    {"stdin_closed_at_the_failed_build_wait",
     [](const fs::path&) {
       return CompleteRun([](FaultRun& r) {
         r.env["VANDREL_STANDIN_STATUS_FPC"] = "3";
         r.input = Input::kClosed;
         r.out = kBanner + StartPair() + FailedBuildPair("3");
         r.report = Report{"EInOutError", "Invalid file handle"};
         r.status = 217;
         r.compiler_starts = 2;
         r.notes = Notes::kAbsent;
         r.viewer_starts = 0;
       });
     }},
    {"viewer_missing",
     [](const fs::path&) {
       return CompleteRun([](FaultRun& r) {
         r.standins = {"fpc.exe"};
         // Wine has a notepad of its own in its system folder; kept from
         // loading, it fails to start with ERROR_MOD_NOT_FOUND.
         r.env["WINEDLLOVERRIDES"] = "notepad.exe=d";
         r.report = Report{"EOSError", "Failed to execute \"notepad.exe\" vandrelinfo.txt : "s +
                                           (CurrentTarget().windows ? "126" : "2")};
         r.status = 217;
         r.viewer_starts = 0;
       });
     }},

    // --- Odd list files. ---
    // CR, LF and CR LF line ends, LF CR (two line ends: an empty rename
    // entry, which names nothing), last lines without a line end, and the
    // bytes 0 and 26 inside a source.
    {"lists_with_every_line_end",
     [](const fs::path&) {
       return CompleteRun([](FaultRun& r) {
         r.files = {{"needfiles.txt", "kol.pas\rgraphs.pas\ntools.pas\r\nmain.pas"},
                    {"renfiles.txt", "graphs.pas\n\rtools.pas"},
                    {"kol.pas", "unit kol;\ruses Graphs, Tools;\n"},
                    {"graphs.pas", "unit Graphs;"},
                    {"tools.pas", "unit Tools;\n\ruses Graphs;"},
                    {"main.pas", "program main;\r\nbegin\r\n  Tools.Run(\0\x1a);\r\nend."s}};
         r.portedlib = Files{{"kol.pas", "unit kol;\r\nuses " + kPrefix + "graphs, " + kPrefix + "tools;\r\n"},
                             {kPrefix + "graphs.pas", "unit " + kPrefix + "graphs;\r\n"},
                             {kPrefix + "tools.pas", "unit " + kPrefix + "tools;\r\n\r\nuses " + kPrefix + "graphs;\r\n"},
                             {"main.pas", "program main;\r\nbegin\r\n  " + kPrefix + "tools.Run(\0\x1a);\r\nend.\r\n"s}};
       });
     }},
    {"lf_cr_in_needfiles_makes_an_empty_entry",
     [](const fs::path&) {
       FaultRun run = StoppedRun(With(Library(), {{"needfiles.txt", "kol.pas\n\rgraphs.pas"}}), SourcesMissingPair());
       run.err = NotAFileLine(2, "missing", "");
       return run;
     }},
    // No file name holds a byte 0, so the entry names no file, even though
    // the bytes before it name one.
    {"byte_0_in_an_entry",
     [](const fs::path&) {
       FaultRun run =
           StoppedRun(With(Library(), {{"needfiles.txt", "kol.pas\0.old\r\ngraphs.pas\r\n"s}}), SourcesMissingPair());
       run.err = NotAFileLine(1, "missing", "kol.pas\0.old"s);
       return run;
     }},
    // POSIX file names may hold a byte 26; Windows ones may not, so there the
    // entry names no file.
    {"byte_26_in_an_entry",
     [](const fs::path&) {
       if (CurrentTarget().windows)
         return StoppedRun(With(Library(), {{"needfiles.txt", "kol.pas\r\ngra\x1aphs.pas\r\n"}}), SourcesMissingPair());  // err unchecked there
       return CompleteRun([](FaultRun& r) {
         r.files["needfiles.txt"] = "kol.pas\r\ngra\x1aphs.pas\r\n";
         r.files["gra\x1aphs.pas"] = "unit Graphs;\r\n";
         r.portedlib = With(kPortedKolOnly, {{"gra\x1aphs.pas", "unit " + kPrefix + "graphs;\r\n"}});
       });
     }},

    // A name far longer than any the system takes names no file.
    {"entry_of_100_kb",
     [](const fs::path&) {
       const std::string entry = std::string(100 << 10, 'a') + ".pas";
       FaultRun run = StoppedRun(With(Library(), {{"needfiles.txt", "kol.pas\r\n" + entry + "\r\n"}}), SourcesMissingPair());
       run.err = NotAFileLine(2, "missing", entry);
       return run;
     }},

    // --- Large input. ---
    // Entries beyond any 16-bit index count: the first, one at 32768, the
    // last, and 99,997 more of the same file.
    {"need_list_of_100000_entries",
     [](const fs::path&) {
       return CompleteRun([](FaultRun& r) {
         std::string list;
         for (int i = 0; i < 100000; ++i)
           list += (i == 0 ? "first.pas" : i == 32768 ? "middle.pas" : i == 99999 ? "last.pas" : "kol.pas") + "\r\n"s;
         r.files["needfiles.txt"] = list;
         r.files["renfiles.txt"] = "last.pas\r\n";
         r.files["first.pas"] = "uses Last;\r\n";
         r.files["middle.pas"] = "uses Last;\r\n";
         r.files["last.pas"] = "unit Last;\r\n";
         r.portedlib = Files{{"first.pas", "uses " + kPrefix + "last;\r\n"},
                             {"middle.pas", "uses " + kPrefix + "last;\r\n"},
                             {kPrefix + "last.pas", "unit " + kPrefix + "last;\r\n"},
                             {"kol.pas", "unit kol;\r\nuses Graphs;\r\n"}};
         r.timeout = std::chrono::minutes(10);
       });
     }},
    // The only entry that matters comes last, at index 99,999; "Y" walks the
    // whole list for each listed file.
    {"rename_list_of_100000_entries",
     [](const fs::path&) {
       return CompleteRun([](FaultRun& r) {
         std::string list;
         for (int i = 0; i < 99999; ++i) list += "unit" + std::to_string(i) + ".pas\r\n";
         r.files["renfiles.txt"] = list + "graphs.pas\r\n";
         r.stdin_bytes = "y\r\n";
         r.out += CleaningUp();
         r.files["portedlib/" + kPrefix + "graphs.ppu"] = "compiled";
         r.portedlib = Files{{kPrefix + "graphs.ppu", "compiled"}};
         r.timeout = std::chrono::minutes(10);
       });
     }},
    {"source_of_100_mb",
     [](const fs::path&) {
       return CompleteRun([](FaultRun& r) {
         const std::string header = "unit Big;\nuses Graphs;\nimplementation\nbegin\n";
         const std::string line = "  x := Graphs.Count + Length('some text to fill the line');\n";
         const std::string ported = "  x := " + kPrefix + "graphs.Count + Length('some text to fill the line');\r\n";
         const std::size_t count = (100u << 20) / line.size() + 1;
         std::string source = header, expected = "unit Big;\r\nuses " + kPrefix + "graphs;\r\nimplementation\r\nbegin\r\n";
         source.reserve(header.size() + count * line.size());
         expected.reserve(expected.size() + count * ported.size());
         for (std::size_t i = 0; i < count; ++i) {
           source += line;
           expected += ported;
         }
         r.files["big.pas"] = std::move(source);
         r.files["needfiles.txt"] = "kol.pas\r\ngraphs.pas\r\nbig.pas\r\n";
         r.portedlib = With(kPorted, {{"big.pas", std::move(expected)}});
         r.timeout = std::chrono::minutes(10);
       });
     }},
    // A header line of 10 MB naming the unit over and over: only the first
    // 255 occurrences get the prefix. Then a body line of 10 MB whose only
    // reference lies at its end, and which has no line end.
    {"lines_of_10_mb",
     [](const fs::path&) {
       return CompleteRun([](FaultRun& r) {
         const std::size_t count = (10u << 20) / 8;
         std::string uses = "uses ", ported_uses = "uses ";
         for (std::size_t i = 0; i < count; ++i) {
           uses += "Graphs, ";
           ported_uses += i < 255 ? kPrefix + "graphs, " : "Graphs, ";
         }
         const std::string padding(10u << 20, ' ');
         r.files["long.pas"] = uses + "\r\nbegin\r\n" + padding + "Graphs.Draw;";
         r.files["needfiles.txt"] = "kol.pas\r\ngraphs.pas\r\nlong.pas\r\n";
         r.portedlib = With(kPorted, {{"long.pas", ported_uses + "\r\nbegin\r\n" + padding + kPrefix + "graphs.Draw;\r\n"}});
         r.timeout = std::chrono::minutes(10);
       });
     }},
};

// ---------------------------------------------------------------------------
// The test.

class FaultTest : public E2eTest, public ::testing::WithParamInterface<FaultCase> {
 protected:
  void TearDown() override {
    std::error_code ignored;
    for (const auto& [path, bytes] : elsewhere_) fs::remove(path, ignored);
    for (const pid_t holder : lease_holders_) {
      ::kill(holder, SIGKILL);
      ::waitpid(holder, nullptr, 0);
    }
    volume_.reset();
    E2eTest::TearDown();
  }

  // A process that takes a write lease on `name`, and once the lease is
  // broken (by an open of the file elsewhere) waits half a second before it
  // gives the lease back and ends with status 0. Returns when the lease is
  // held.
  void HoldLease(const std::string& name) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const fs::path path = folder() / name;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      sigset_t broken;
      sigemptyset(&broken);
      sigaddset(&broken, SIGIO);
      sigprocmask(SIG_BLOCK, &broken, nullptr);
      const int fd = ::open(path.c_str(), O_RDWR);
      const bool held = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
      const char answer = held ? 'y' : 'n';
      if (::write(ready[1], &answer, 1) != 1 || !held) ::_exit(2);
      const timespec limit = {60, 0};
      if (sigtimedwait(&broken, nullptr, &limit) != SIGIO) ::_exit(3);
      const timespec half = {0, 500000000};
      ::nanosleep(&half, nullptr);
      ::fcntl(fd, F_SETLEASE, F_UNLCK);
      ::_exit(0);
    }
    ::close(ready[1]);
    char answer = 0;
    const bool told = ::read(ready[0], &answer, 1) == 1;
    ::close(ready[0]);
    lease_holders_.push_back(child);
    ASSERT_TRUE(told && answer == 'y') << "no lease on " << name;
  }

  // How each lease holder ended: 0 when its lease was broken and given back.
  std::vector<int> LeaseEnds() {
    std::vector<int> ends;
    for (const pid_t holder : lease_holders_) {
      // A lease the tool never broke is not waited for.
      int status = 0;
      if (::waitpid(holder, &status, WNOHANG) == 0) {
        ::kill(holder, SIGKILL);
        ::waitpid(holder, &status, 0);
      }
      ends.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    lease_holders_.clear();
    return ends;
  }

  void Lay(const FaultRun& run) {
    if (run.output_volume) {
      volume_ = std::make_unique<testing::MountedVolume>(*run.output_volume);
      if (!volume_->mounted()) GTEST_SKIP() << volume_->why_not();
      fs::create_directory_symlink(volume_->path(), folder() / "portedlib");
    }
    for (const auto& [name, bytes] : run.files) {
      if (name.back() == '/') MakeFolder(name.substr(0, name.size() - 1));
      else WriteFile(name, bytes);
    }
    for (const auto& [name, target] : run.links) fs::create_symlink(target, folder() / name);
    for (const std::string& name : run.sockets) MakeSocket(name);
    for (const std::string& name : run.fifos) ASSERT_EQ(::mkfifo((folder() / name).c_str(), 0644), 0) << name;
    for (const auto& [name, existing] : run.hard_links) fs::create_hard_link(folder() / existing, folder() / name);
    for (const std::string& name : run.read_only)
      fs::permissions(folder() / name, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    for (const auto& [path, bytes] : run.files_elsewhere) {
      if (!fs::is_directory(fs::path(path).parent_path())) GTEST_SKIP() << "no folder for " << path;
      if (fs::exists(fs::symlink_status(path))) GTEST_SKIP() << path << " is there already";
      std::ofstream file(path, std::ios::binary);
      file << bytes;
      elsewhere_[path] = bytes;
    }
  }

  // A listening socket (bound with a relative name: the full one may be
  // longer than a socket address holds).
  void MakeSocket(const std::string& name) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name.c_str());
    const fs::path previous = fs::current_path();
    fs::current_path(folder());
    const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    fs::current_path(previous);
    ::close(fd);  // the name stays
    ASSERT_EQ(bound, 0) << name;
  }

  // Everything below the scratch root that the tool must leave alone: all
  // but the output folder's entries, the notes file when the tool is to
  // write it, the stand-ins and their records; and the files laid elsewhere.
  Fingerprints Untouchable(const FaultRun& run) const {
    const fs::path root = outside();
    const std::set<std::string> skipped = {"run/fpc.calls", "run/notepad.calls", "run/fpc.exe", "run/notepad.exe"};
    Fingerprints prints;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      const std::string name = it->path().lexically_relative(root).generic_string();
      // The output folder is the tool's when it is a folder; a plain file
      // in its place is the user's.
      bool output = (name == "run/portedlib" || name.rfind("run/portedlib/", 0) == 0) &&
                    fs::is_directory(fs::symlink_status(root / "run/portedlib"));
      if (!run.output_moved_to.empty()) {
        // The folder the copies went to, and what took its place.
        const std::string moved = "run/" + run.output_moved_to;
        output = name == "run/portedlib" || name == moved || name.rfind(moved + "/", 0) == 0;
      }
      const bool notes = name == "run/vandrelinfo.txt" && run.notes != Notes::kKept;
      if (name == "bin" || output || notes || skipped.count(name) != 0) {
        if (it->is_directory() && !it->is_symlink()) it.disable_recursion_pending();
        continue;
      }
      prints[name] = Fingerprint(it->path());
      if (it->is_symlink()) it.disable_recursion_pending();
    }
    for (const auto& [path, bytes] : run.files_elsewhere) prints[path] = Fingerprint(path);
    return prints;
  }

  // Where the copies are to be found after the run.
  fs::path OutputRoot(const FaultRun& run) const {
    if (!run.output_moved_to.empty()) return folder() / run.output_moved_to;
    if (volume_) return volume_->path();
    return folder() / "portedlib";
  }

  // The output folder's entries, links as "-> target".
  Files OutputFolder(const fs::path& root) const {
    Files files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      const std::string name = it->path().lexically_relative(root).generic_string();
      if (it->is_symlink()) {
        files[name] = "-> " + fs::read_symlink(it->path()).string();
      } else if (it->is_directory()) {
        files[name + "/"] = "";
      } else if (it->is_fifo()) {
        files[name] = "(named pipe)";  // reading it would wait for a writer
      } else {
        std::ifstream file(it->path(), std::ios::binary);
        files[name] = std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
      }
    }
    return files;
  }

  void ExpectOutputFolder(const std::optional<Files>& expected, const fs::path& root) {
    const bool is_folder = fs::is_directory(fs::symlink_status(root));
    if (!expected) {
      EXPECT_FALSE(is_folder) << "the output folder was made";
      return;
    }
    ASSERT_TRUE(is_folder) << "no output folder";
    const Files actual = OutputFolder(root);
    for (const auto& [name, bytes] : *expected) {
      auto found = actual.find(name);
      if (found == actual.end()) ADD_FAILURE() << "missing in portedlib: " << name;
      else if (found->second != bytes)
        ADD_FAILURE() << "differs in portedlib: " << name << "\n  expected: " << Shown(bytes)
                      << "\n  actual:   " << Shown(found->second);
    }
    for (const auto& [name, bytes] : actual)
      if (expected->count(name) == 0) ADD_FAILURE() << "unexpected in portedlib: " << name;
  }

  void ExpectOutput(const std::string& out, const FaultRun& run) {
    ASSERT_EQ(Shown(out.substr(0, run.out.size())), Shown(run.out)) << "whole output:\n" << Shown(out);
    const std::string rest = out.substr(run.out.size());
    if (!run.report) {
      EXPECT_EQ(Shown(rest), "") << "after the expected output";
      return;
    }
    const std::regex form("An unhandled exception occurred at \\$([0-9A-F]{8}) :\r\n" + RegexEscape(run.report->kind) +
                          " : " + RegexEscape(run.report->message) + "\r\n((  \\$[0-9A-F]{8}\r\n){1,17})\r\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(rest, match, form)) << "not the report of " << run.report->kind << " : "
                                                     << run.report->message << ":\n" << Printable(rest);
    EXPECT_EQ(match[2].str().substr(3, 8), match[1].str()) << "the first address is the failing place";
  }

  std::map<std::string, std::string> elsewhere_;
  std::vector<pid_t> lease_holders_;
  std::unique_ptr<testing::MountedVolume> volume_;
};

TEST_P(FaultTest, FinishesOrStopsWithTheRightTextAndChangesNothingElse) {
  const FaultCase& c = GetParam();
  const Target& target = CurrentTarget();
  if (!target.windows && c.native_skip != nullptr) GTEST_SKIP() << c.native_skip;
  if (target.windows && c.windows_skip != nullptr) GTEST_SKIP() << c.windows_skip;
  const FaultRun run = c.make(folder());
  Lay(run);
  if (HasFatalFailure() || IsSkipped()) return;

  RunOptions options;
  options.stdin_bytes = run.stdin_bytes;
  options.input = run.input;
  options.output = run.output;
  options.ignored_signals = run.ignored_signals;
  options.standins = run.standins;
  options.timeout = run.timeout;
  // Nothing but the stand-ins can be found: not the installed compiler, not
  // a viewer named by the environment.
  options.system_path = false;
  options.env["VISUAL"] = std::nullopt;
  options.env["EDITOR"] = std::nullopt;
  for (const auto& [name, value] : run.env) options.env[name] = value;
  if (target.windows) {
    // Faults made from inside the system: a file held without sharing, a
    // standard handle the tool does not get.
    const bool runner_needed = !run.held.empty() || run.input == Input::kClosed || run.output == Output::kClosed;
    if (runner_needed) {
      const std::string runner = (fs::path(target.standin).parent_path() / "fault_runner.exe").string();
      ASSERT_TRUE(fs::is_regular_file(runner)) << "no " << runner;
      options.wrapper = {runner};
      for (const std::string& name : run.held) options.wrapper.push_back("--hold=" + name);
      if (run.input == Input::kClosed) {
        options.wrapper.push_back("--no-stdin");
        options.input = Input::kNull;
      }
      if (run.output == Output::kClosed) {
        options.wrapper.push_back("--no-stdout");
        options.output = Output::kPipe;
      }
    }
  }

  const Fingerprints before = Untouchable(run);
  // Taken after the fingerprints, whose reading would break them.
  for (const std::string& name : run.leased) HoldLease(name);
  if (HasFatalFailure()) return;
  const ProcessResult result = Run(options);
  SCOPED_TRACE("standard error: " + result.err);

  ExpectOutput(result.out, run);
  EXPECT_EQ(result.exit_status, run.status);
  if (!target.windows) {
    EXPECT_EQ(Printable(result.err), Printable(run.err)) << "standard error";
  }
  ExpectOutputFolder(run.portedlib, OutputRoot(run));
  for (const int end : LeaseEnds()) EXPECT_EQ(end, 0) << "a lease not broken and given back";
  if (run.notes == Notes::kWritten) {
    EXPECT_EQ(Printable(ReadFile("vandrelinfo.txt")), Printable(NotesBytes(ReportedFolder(folder()))));
  } else if (run.notes == Notes::kAbsent) {
    EXPECT_FALSE(Exists("vandrelinfo.txt")) << "notes written";
  }
  EXPECT_EQ(StandinCalls("fpc").size(), static_cast<std::size_t>(run.compiler_starts)) << "compiler starts";
  if (!run.swap.empty()) {
    EXPECT_NE(ReadFile("fpc.calls").find("swap " + run.swap + "\n"), std::string::npos);
  }
  EXPECT_EQ(StandinCalls("notepad").size(), static_cast<std::size_t>(run.viewer_starts)) << "viewer starts";
  EXPECT_TRUE(SameFingerprints(before, Untouchable(run)));
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vandrel::e2e
