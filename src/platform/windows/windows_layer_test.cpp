// What only the Windows layer does: files opened without sharing keep other
// programs out (and are kept out by them), file attributes, the standard
// handles a process is started with, and stack addresses relative to the image.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/code_page_tables.h"
#include "base/failure.h"
#include "platform/file_system.h"
#include "text_files/line_list.h"
#include "platform/machine.h"
#include "platform/os_file.h"
#include "platform/output_folder.h"
#include "platform/process_alive.h"
#include "platform/std_streams.h"
#include "text_files/text_file_writer.h"
#include "platform/windows/scoped_handle.h"
#include "support/line_files.h"
#include "support/temp_folder.h"

namespace vandrel {
namespace {

using windows::ScopedHandle;

// Another program's handle, as an editor holds a file: it lets everybody else
// read and write. (With FILE_SHARE_DELETE as well, DeleteFile would succeed
// and leave the file to vanish when that program closes it.)
HANDLE OpenShared(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                     /*dwShareMode=*/FILE_SHARE_READ | FILE_SHARE_WRITE,
                     /*lpSecurityAttributes=*/nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     /*hTemplateFile=*/nullptr);
}

// The clean-up's deletion of a file named without a folder part.
bool DeleteIn(const std::string& name) { return OutputFolder::OfFile(name).Delete(name); }

class WindowsFileTest : public testing::TempFolderTest {};

// The output folder is held from its opening on: it cannot be renamed or
// removed meanwhile (so that no other folder takes its name), and neither
// can a folder below it while a copy is written there; files in it can be
// made and replaced all the same.
TEST_F(WindowsFileTest, OutputFolderIsHeldAgainstRenames) {
  WriteFile("out/sub/old.pas", "old");
  {
    OutputFolder output = OutputFolder::Open("out");
    ASSERT_TRUE(output.is_open());
    EXPECT_FALSE(MoveFileA("out", "moved"));
    OsFileError error;
    PendingFile file = output.Create("out\\sub\\old.pas", &error);
    ASSERT_TRUE(file.is_open());
    EXPECT_FALSE(MoveFileA("out\\sub", "out\\moved"));
    ASSERT_EQ(file.Write("new", 3), OsFileError::kNone);
    Placed placed;
    EXPECT_EQ(file.Place(&placed), OsFileError::kNone);
    EXPECT_TRUE(placed.replaced_known);
  }
  EXPECT_EQ(ReadFile("out/sub/old.pas"), "new");
  EXPECT_TRUE(MoveFileA("out", "moved"));
}

TEST_F(WindowsFileTest, FileHeldByAnotherProgramCannotBeHad) {
  WriteFile("kol.pas", "unit KOL;\r\n");
  WriteFile("notes.txt", "old");
  ScopedHandle kol(OpenShared("kol.pas"));
  ScopedHandle notes(OpenShared("notes.txt"));
  ASSERT_NE(kol.get(), INVALID_HANDLE_VALUE);
  ASSERT_NE(notes.get(), INVALID_HANDLE_VALUE);

  try {
    LineList list;
    list.load("kol.pas");
    ADD_FAILURE() << "load";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), "EFOpenError");
    EXPECT_EQ(failure.message(), "Unable to open file \"kol.pas\"");
  }
  try {
    testing::SaveLines(testing::ListOf({"x"}), "kol.pas");
    ADD_FAILURE() << "save";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), "EFCreateError");
    EXPECT_EQ(failure.message(), "Unable to create file \"kol.pas\"");
  }
  try {
    // Written afresh, the notes are refused when they are to replace the
    // file held.
    TextFileWriter::OpenNew("notes.txt").Close();
    ADD_FAILURE() << "OpenNew";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), "EInOutError");
    EXPECT_EQ(failure.message(), "Access denied");
  }
  EXPECT_FALSE(DeleteIn("kol.pas"));

  // Once the other program lets go, everything works again.
  kol.Close();
  notes.Close();
  LineList list;
  list.load("kol.pas");
  EXPECT_EQ(list.lines().size(), 1u);
  testing::SaveLines(list, "kol.pas");
  TextFileWriter writer = TextFileWriter::OpenNew("notes.txt");
  writer.Close();
  EXPECT_EQ(ReadFile("notes.txt"), "");
  EXPECT_TRUE(DeleteIn("kol.pas"));
}

// A file the tool reads or writes keeps other programs out while it is open,
// and the tool's own second opening too.
TEST_F(WindowsFileTest, OpenFileKeepsOthersOut) {
  WriteFile("a.pas", "abc");
  OutputFolder here = OutputFolder::OfFile("b.pas");
  for (const char* way : {"read", "write"}) {
    const std::string name = way == std::string("read") ? "a.pas" : "b.pas";
    OsFileError error;
    OsFile read;
    PendingFile written;
    if (name == "a.pas") read = OsFile::OpenToRead(name, &error);
    else written = here.Create(name, &error);
    ASSERT_TRUE(read.is_open() || written.is_open()) << way;
    ScopedHandle other(OpenShared(name));
    EXPECT_EQ(other.get(), INVALID_HANDLE_VALUE) << way;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << way;
    EXPECT_FALSE(DeleteIn(name)) << way;
    // Our own second opening is another program's too.
    OsFileError second;
    EXPECT_FALSE(OsFile::OpenToRead(name, &second).is_open()) << way;
    EXPECT_EQ(second, OsFileError::kAccessDenied) << way;
  }
}

TEST_F(WindowsFileTest, OpenErrorsTellWhy) {
  WriteFile("a.pas", "abc");
  CreateDirectoryA("dir", nullptr);
  static const struct {
    const char* path;
    OsFileError error;
  } reads[] = {
      {"missing.pas", OsFileError::kNotFound},
      {"nofolder\\a.pas", OsFileError::kBadPath},
      {"dir", OsFileError::kAccessDenied},
  }, writes[] = {
      {"nofolder\\a.pas", OsFileError::kBadPath},
      {"dir", OsFileError::kAccessDenied},
      {"bad\"name.pas", OsFileError::kBadPath},
  };
  for (const auto& c : reads) {
    OsFileError error = OsFileError::kNone;
    EXPECT_FALSE(OsFile::OpenToRead(c.path, &error).is_open()) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
  OutputFolder here = OutputFolder::OfFile("a.pas");
  for (const auto& c : writes) {
    OsFileError error = OsFileError::kNone;
    EXPECT_FALSE(here.Create(c.path, &error).is_open()) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
}

// A read-only file is not replaced, whoever runs the tool (Wine run as root
// would let the system's own calls through), and stays as it was.
TEST_F(WindowsFileTest, ReadOnlyFilesAreNotWritten) {
  WriteFile("readonly.pas", "keep");
  ASSERT_TRUE(SetFileAttributesA("readonly.pas", FILE_ATTRIBUTE_READONLY));
  OsFileError error = OsFileError::kNone;
  EXPECT_FALSE(OutputFolder::OfFile("readonly.pas").Create("readonly.pas", &error).is_open());
  EXPECT_EQ(error, OsFileError::kAccessDenied);
  SetFileAttributesA("readonly.pas", FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadFile("readonly.pas"), "keep");
}

TEST_F(WindowsFileTest, AttributesDoNotHideFiles) {
  static const struct {
    const char* name;
    DWORD attributes;
    bool deletable;
  } cases[] = {
      {"hidden.pas", FILE_ATTRIBUTE_HIDDEN, true},
      {"system.pas", FILE_ATTRIBUTE_SYSTEM, true},
      {"readonly.pas", FILE_ATTRIBUTE_READONLY, false},
      {"all.pas", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY, false},
  };
  for (const auto& c : cases) {
    WriteFile(c.name, "x");
    ASSERT_TRUE(SetFileAttributesA(c.name, c.attributes)) << c.name;
    EXPECT_TRUE(FileExists(c.name)) << c.name;
    EXPECT_FALSE(DirectoryExists(c.name)) << c.name;
    LineList list;
    list.load(c.name);
    EXPECT_EQ(list.lines().size(), 1u) << c.name;
    EXPECT_EQ(DeleteIn(c.name), c.deletable) << c.name;
    SetFileAttributesA(c.name, FILE_ATTRIBUTE_NORMAL);
  }
}

// A process that has ended is no longer alive, this one is; the
// temporaries of the ended one go, this one's stay.
TEST_F(WindowsFileTest, TemporariesOfAnEndedProcessGo) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  char command[] = "cmd.exe /c exit 0";
  ASSERT_TRUE(CreateProcessA(/*lpApplicationName=*/nullptr, command, /*lpProcessAttributes=*/nullptr,
                             /*lpThreadAttributes=*/nullptr, /*bInheritHandles=*/FALSE, /*dwCreationFlags=*/0,
                             /*lpEnvironment=*/nullptr, /*lpCurrentDirectory=*/nullptr, &startup, &started));
  WaitForSingleObject(started.hProcess, INFINITE);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  ASSERT_FALSE(ProcessIsAlive(started.dwProcessId));
  ASSERT_TRUE(ProcessIsAlive(OwnProcessId()));
  const std::string ended = TemporaryStem(started.dwProcessId) + "0";
  const std::string own = TemporaryStem(OwnProcessId()) + "0";
  CreateDirectoryA("out", nullptr);
  WriteFile("out\\" + ended, "partial");
  WriteFile("out\\" + own, "being written");
  WriteFile("out\\kol.pas", "unit kol;");
  OutputFolder output = OutputFolder::Open("out");
  output.DeleteLeftTemporaries({"out\\kol.pas"});
  EXPECT_FALSE(Exists("out\\" + ended));
  EXPECT_TRUE(Exists("out\\" + own));
  EXPECT_TRUE(Exists("out\\kol.pas"));
}

TEST(WindowsCurrentDirTest, DriveRootKeepsItsSeparator) {
  char previous[MAX_PATH + 1];
  ASSERT_NE(GetCurrentDirectoryA(sizeof previous, previous), 0u);
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  const std::string root = CurrentDir();
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\windows"));
  const std::string below = CurrentDir();
  SetCurrentDirectoryA(previous);
  EXPECT_EQ(root, "C:\\");
  // The system's own spelling, with no separator at the end.
  EXPECT_EQ(_stricmp(below.c_str(), "C:\\windows"), 0) << below;
  EXPECT_NE(below.back(), '\\');
}

// Calls through volatile pointers keep every level a real stack frame.
std::vector<std::uint32_t> Ask();
std::vector<std::uint32_t> (*volatile ask)() = Ask;
std::vector<std::uint32_t> AskVia();
std::vector<std::uint32_t> (*volatile ask_via)() = AskVia;

[[gnu::noinline]] std::vector<std::uint32_t> Ask() { return CaptureCodeAddresses(0, 16); }
[[gnu::noinline]] std::vector<std::uint32_t> AskVia() { return ask(); }

// The start of the function that holds `offset`, from the image's unwind
// table, as an offset from the image base.
std::uint32_t FunctionStart(std::uint32_t offset) {
  const auto base = reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr));
  DWORD64 image_base = 0;
  const RUNTIME_FUNCTION* entry = RtlLookupFunctionEntry(base + offset, &image_base, nullptr);
  return entry == nullptr || image_base != base ? 0 : static_cast<std::uint32_t>(entry->BeginAddress);
}

TEST(WindowsCodeAddressesTest, OwnImageOffsetsStartingAtTheCallersCaller) {
  const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const std::vector<std::uint32_t> addresses = ask_via();
  ASSERT_GE(addresses.size(), 2u);
  EXPECT_LE(addresses.size(), 16u);
  for (std::uint32_t address : addresses) EXPECT_LT(address, nt->OptionalHeader.SizeOfImage);
  // The asking function is not listed: the first place is in its caller,
  // then comes the test itself. A return address may sit just past the
  // call, so look up the byte before it.
  const auto own = [base](auto* function) {
    return static_cast<std::uint32_t>(reinterpret_cast<const unsigned char*>(function) - base);
  };
  EXPECT_EQ(FunctionStart(addresses[0] - 1), own(&AskVia));
  EXPECT_NE(FunctionStart(addresses[1] - 1), own(&Ask));
  EXPECT_NE(FunctionStart(addresses[1] - 1), own(&AskVia));
}

// The standard handles are taken once per process, so each case runs in a
// child: this same program, started with the handles under test. The child
// does its checks before the tests start and answers with its exit code
// (0 when every check held, else the number of the first one that failed).
constexpr char kChildCase[] = "VANDREL_STD_STREAMS_CASE";

int RunStreamsChild(const std::string& which) {
  StdOutput& out = ProcessStdOutput();
  StdInput& in = ProcessStdInput();
  char buffer[16];
  std::size_t count = 99;
  if (which == "nul-out-no-in") {
    // NUL is a character device as a console is, but it is no console.
    if (out.IsConsole()) return 1;
    if (out.Write("abc", 3) != StreamResult::kOk) return 2;
    if (in.Read(buffer, sizeof buffer, &count) != StreamResult::kBadHandle || count != 0) return 3;
    return 0;
  }
  if (which == "pipe-in-no-out") {
    if (out.Write("abc", 3) != StreamResult::kBadHandle) return 1;
    std::string got;
    for (int reads = 0; reads < 10; ++reads) {
      if (in.Read(buffer, sizeof buffer, &count) != StreamResult::kOk) return 2;
      if (count == 0) break;
      got.append(buffer, count);
    }
    // The writer has gone: the rest is end of input, again and again.
    if (got != "ab\r\n") return 3;
    if (in.Read(buffer, sizeof buffer, &count) != StreamResult::kOk || count != 0) return 4;
    return 0;
  }
  return 100;
}

// Runs before the tests; in a child it never returns.
[[maybe_unused]] const bool kIsStreamsChild = [] {
  const char* which = std::getenv(kChildCase);
  if (which == nullptr) return false;
  ExitProcess(static_cast<UINT>(RunStreamsChild(which)));
}();

// Starts this program as a child for `which` with the given standard handles
// (made inheritable here) and returns its exit code. Codes from 10000 up are
// the starter's own trouble: 10000 + the system's error code when the start
// failed, 20000 and up when the program's name or exit code was not to be had.
DWORD RunChild(const char* which, HANDLE in, HANDLE out) {
  char self[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  if (length == 0 || length >= sizeof self) return 20000;
  for (HANDLE handle : {in, out})
    if (handle != nullptr) SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  SetEnvironmentVariableA(kChildCase, which);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = nullptr;
  PROCESS_INFORMATION process{};
  std::string command_line = std::string("\"") + self + "\"";
  const BOOL started = CreateProcessA(self, command_line.data(), /*lpProcessAttributes=*/nullptr,
                                      /*lpThreadAttributes=*/nullptr, /*bInheritHandles=*/TRUE,
                                      // No console of its own, which could
                                      // stand in for the handles under test.
                                      /*dwCreationFlags=*/DETACHED_PROCESS, /*lpEnvironment=*/nullptr,
                                      /*lpCurrentDirectory=*/nullptr, &startup, &process);
  const DWORD start_error = GetLastError();
  SetEnvironmentVariableA(kChildCase, nullptr);
  if (!started) return 10000 + start_error;
  const ScopedHandle thread(process.hThread);
  const ScopedHandle child(process.hProcess);
  WaitForSingleObject(child.get(), INFINITE);
  DWORD code = 20001;
  GetExitCodeProcess(child.get(), &code);
  return code;
}

TEST(WindowsStdStreamsTest, NulOutputIsNoConsoleAndMissingInputIsUnusable) {
  ScopedHandle nul(CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, /*lpSecurityAttributes=*/nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, /*hTemplateFile=*/nullptr));
  ASSERT_NE(nul.get(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(RunChild("nul-out-no-in", /*in=*/nullptr, nul.get()), 0u);
}

TEST(WindowsStdStreamsTest, PipeInputEndsWhenItsWriterIsGoneAndMissingOutputIsUnusable) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, /*lpPipeAttributes=*/nullptr, /*nSize=*/0));
  ScopedHandle reader(read_end);
  ScopedHandle writer(write_end);
  DWORD put = 0;
  ASSERT_TRUE(WriteFile(writer.get(), "ab\r\n", 4, &put, nullptr));
  writer.Close();
  EXPECT_EQ(RunChild("pipe-in-no-out", reader.get(), /*out=*/nullptr), 0u);
}

// The process's affinity mask in `*process`, and the processors it names.
std::vector<unsigned> ProcessProcessors(DWORD_PTR* process) {
  DWORD_PTR system = 0;
  std::vector<unsigned> usable;
  if (!GetProcessAffinityMask(GetCurrentProcess(), process, &system)) return usable;
  for (unsigned c = 0; c < sizeof(DWORD_PTR) * 8; ++c)
    if ((*process >> c) & 1) usable.push_back(c);
  return usable;
}

// A thread kept on a processor: its affinity is that one processor
// (SetThreadAffinityMask answers with the mask it replaces), and the one it
// had before comes back; the processors for a step start with this one.
TEST(WindowsMachineTest, AThreadKeptOnAProcessorHasItAloneAndThenItsOwnAgain) {
  DWORD_PTR process = 0;
  const std::vector<unsigned> usable = ProcessProcessors(&process);
  ASSERT_FALSE(usable.empty());
  std::thread([&] {
    {
      const ThreadKeptOnProcessor kept(usable.front());
      EXPECT_EQ(GetCurrentProcessorNumber(), usable.front());
      EXPECT_EQ(ProcessorsFromThisOne(usable.size()), usable);
      EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR{1} << usable.front()), DWORD_PTR{1} << usable.front());
    }
    // The process's mask is back.
    EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), process), process);
    {
      // Refused: the thread keeps the mask it has.
      const ThreadKeptOnProcessor refused(sizeof(DWORD_PTR) * 8);
      EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), process), process);
    }
    EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), process), process);
  }).join();
}

// A mask set from outside while the thread is kept (another thread or
// program setting it, or the process's mask changed) stays when the thread
// is let go, rather than the one it had before.
TEST(WindowsMachineTest, AMaskSetFromOutsideMeanwhileStays) {
  DWORD_PTR process = 0;
  const std::vector<unsigned> usable = ProcessProcessors(&process);
  ASSERT_FALSE(usable.empty());
  if (usable.size() < 2) GTEST_SKIP() << "one usable processor";
  const DWORD_PTR outside = DWORD_PTR{1} << usable.front();
  std::thread([&] {
    HANDLE self = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self,
                                /*dwDesiredAccess=*/0, /*bInheritHandle=*/FALSE, DUPLICATE_SAME_ACCESS));
    const ScopedHandle thread(self);
    {
      const ThreadKeptOnProcessor kept(usable.back());
      std::thread([&] { EXPECT_EQ(SetThreadAffinityMask(thread.get(), outside), DWORD_PTR{1} << usable.back()); })
          .join();
    }
    EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), process), outside);
  }).join();
}

// The tables that the texts are converted by, held against the system's
// own code pages: every byte from 0x80 up gives the same character. The one
// byte that 1251 leaves unused, 0x98, the system reads as the control
// character of that number; the table has no character there (0).
TEST(WindowsCodePageTest, TablesAgreeWithTheSystem) {
  for (const auto& [number, upper] : {std::pair<UINT, const CodePageUpperHalf*>{866, &kCp866UpperHalf},
                                      std::pair<UINT, const CodePageUpperHalf*>{1251, &kCp1251UpperHalf}}) {
    for (std::size_t i = 0; i < upper->size(); ++i) {
      const char byte = static_cast<char>(0x80 + i);
      wchar_t character = 0;
      const int got = MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, &byte, 1, &character, 1);
      ASSERT_EQ(got, 1) << number << " byte " << 0x80 + i;
      const bool control = character >= 0x80 && character <= 0x9F;
      EXPECT_EQ(control ? u'\0' : static_cast<char16_t>(character), (*upper)[i]) << number << " byte " << 0x80 + i;
    }
  }
}

}  // namespace
}  // namespace vandrel
