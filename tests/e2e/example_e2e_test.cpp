// The bundled example library: the tool ports it, and the port builds for
// Win64 with the real Free Pascal compiler (when it is installed), through
// the units that scripts/fpc-win64-units builds and the fpc.cfg it writes;
// the example's console program links against portedlib and, where Wine is
// installed, runs under it with the expected output.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "e2e/expected_texts.h"
#include "e2e/harness.h"

namespace vandrel::e2e {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The source's lines with CR LF after each, as the tool saves them.
std::string WithCrLf(const std::string& text) {
  std::string bytes;
  for (char c : text) {
    if (c == '\n') bytes += "\r\n";
    else bytes += c;
  }
  return bytes;
}

std::string WithoutCr(const std::string& text) {
  std::string bytes;
  for (char c : text)
    if (c != '\r') bytes += c;
  return bytes;
}

// The folder for the Win64 units: VANDREL_WIN64_UNITS_DIR when set (so that
// several build trees share one), else the one in this build tree.
std::string Win64UnitsDir() {
  const char* dir = std::getenv("VANDREL_WIN64_UNITS_DIR");
  return dir != nullptr && *dir != '\0' ? std::string(dir) : std::string(VANDREL_WIN64_UNITS_DIR);
}

class ExampleTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    for (const auto& entry : fs::directory_iterator(VANDREL_EXAMPLE_DIR))
      fs::copy(entry.path(), folder() / entry.path().filename(), fs::copy_options::recursive);
  }

  // The units script, as the README tells a user to run it: it sets up the
  // Win64 units (quickly when they are up to date) and writes the fpc.cfg
  // next to the lists.
  ProcessResult WriteWin64Cfg() {
    ProcessOptions units;
    units.argv = {VANDREL_UNITS_SCRIPT, "--no-install", "--quiet", "--units-dir", Win64UnitsDir(), "--write-cfg",
                  folder().string()};
    units.cwd = folder();
    units.input = Input::kNull;
    units.timeout = std::chrono::minutes(5);
    return RunProcess(units);
  }

  static ProcessResult Compile(const std::vector<std::string>& args, const fs::path& cwd) {
    ProcessOptions process;
    process.argv = {"fpc"};
    std::istringstream options(kCompilerOptions);
    for (std::string option; options >> option;) process.argv.push_back(option);
    process.argv.insert(process.argv.end(), args.begin(), args.end());
    process.cwd = cwd;
    process.input = Input::kNull;
    process.timeout = std::chrono::minutes(2);
    return RunProcess(process);
  }
};

TEST_F(ExampleTest, PortsAndBuildsForWin64) {
  const FolderSnapshot before = Snapshot();
  ProcessResult result = Run();
  ASSERT_EQ(result.exit_status, 0) << Printable(result.out);
  EXPECT_EQ(result.out.substr(0, kBanner.size() + StartPair().size()), kBanner + StartPair());

  // The units of the rename list are saved under the prefixed name; the main
  // unit and the switches keep theirs, the switch is turned off, and every
  // unit now refers to the prefixed names.
  const FolderSnapshot output = SnapshotBelow("portedlib");
  auto output_file = [&output](const std::string& name) {
    return output.count(name) ? output.at(name) : std::string();
  };
  const std::string kol = output_file("portedlib/kol.pas");
  const std::string winbits = output_file("portedlib/kolwinbits.pas");
  for (const char* name : {"portedlib/koltypes.pas", "portedlib/koltools.pas", "portedlib/kolwinbits.pas"})
    EXPECT_EQ(output.count(name), 1u) << name;
  for (const char* name : {"portedlib/types.pas", "portedlib/tools.pas", "portedlib/winbits.pas"})
    EXPECT_EQ(output.count(name), 0u) << name;
  EXPECT_NE(kol.find("  Windows, SysUtils, koltypes, koltools, kolwinbits;\r\n"), std::string::npos)
      << Printable(kol);
  EXPECT_NE(kol.find("koltools.Distance2("), std::string::npos);
  EXPECT_NE(kol.find("kolwinbits.ThirdOf("), std::string::npos);
  EXPECT_EQ(kol.find("Types."), std::string::npos);
  EXPECT_NE(winbits.find("unit kolwinbits;\r\n"), std::string::npos) << Printable(winbits);
  EXPECT_NE(winbits.find("uses Windows, koltypes;\r\n"), std::string::npos) << Printable(winbits);
  std::string switches_expected = WithCrLf(ReadAll(fs::path(VANDREL_EXAMPLE_DIR) / "delphidef.inc"));
  const std::size_t directive = switches_expected.find("{$define asm_version}");
  ASSERT_NE(directive, std::string::npos) << "the example's delphidef.inc lost its switch";
  switches_expected.insert(directive + 1, ".");
  EXPECT_EQ(Printable(output_file("portedlib/delphidef.inc")), Printable(switches_expected));
  for (const auto& [name, bytes] : before) {
    if (name.rfind("portedlib", 0) == 0 || name.back() == '/') continue;
    EXPECT_EQ(ReadFile(name), bytes) << name;
  }

  if (FindOnPath("fpc").empty()) GTEST_SKIP() << "the Free Pascal compiler is not installed";

  // The library uses the Windows unit, so on Linux it builds only for Win64.
  ProcessResult units_result = WriteWin64Cfg();
  ASSERT_EQ(units_result.exit_status, 0)
      << "fpc-win64-units failed (Debian: apt-get install fpc-source-3.2.2):\n" << units_result.err;
  ASSERT_TRUE(Exists("fpc.cfg"));

  // Built where the tool's own compiler stage builds it: in the library's
  // folder, beside the original sources, with the tool's options.
  ProcessResult build = Compile({"portedlib/kol.pas"}, folder());
  ASSERT_EQ(build.exit_status, 0) << build.out << build.err;
  EXPECT_NE(build.out.find("Target OS: Win64 for x64"), std::string::npos) << build.out;
  for (const char* name : {"portedlib/kol.ppu", "portedlib/koltypes.ppu", "portedlib/koltools.ppu",
                           "portedlib/kolwinbits.ppu"})
    EXPECT_TRUE(Exists(name)) << name;
  // Nothing compiled from the original sources beside the lists.
  for (const char* name : {"types.ppu", "tools.ppu", "winbits.ppu", "kol.ppu"}) EXPECT_FALSE(Exists(name)) << name;

  // The example's console program, in a folder of its own with the same
  // fpc.cfg, takes the library from portedlib as the notes tell the user to
  // set it up; it also uses the compiler's Classes.
  const fs::path program_folder = outside() / "check";
  fs::create_directories(program_folder);
  fs::copy_file(fs::path(VANDREL_EXAMPLE_DIR) / "check" / "check.pas", program_folder / "check.pas");
  fs::copy_file(folder() / "fpc.cfg", program_folder / "fpc.cfg");
  ProcessResult check_build = Compile({"-Fu" + (folder() / "portedlib").string(), "check.pas"}, program_folder);
  ASSERT_EQ(check_build.exit_status, 0) << check_build.out << check_build.err;
  const fs::path exe = program_folder / "check.exe";
  ASSERT_TRUE(fs::exists(exe)) << check_build.out;
  // Linked from portedlib's units, none compiled anew.
  for (const auto& entry : fs::directory_iterator(program_folder))
    EXPECT_NE(entry.path().extension(), ".ppu") << entry.path();

  if (FindOnPath("wine").empty()) GTEST_SKIP() << "Wine is not installed: check.exe built but not run";
  // The package build runs the suite without Wine even where it is installed.
  if (std::getenv("VANDREL_E2E_NO_WINE") != nullptr) GTEST_SKIP() << "VANDREL_E2E_NO_WINE: check.exe built but not run";
  ProcessOptions run_check;
  run_check.argv = {"wine", exe.string()};
  run_check.cwd = program_folder;
  run_check.env["WINEDEBUG"] = "-all";
  run_check.env["WINEDLLOVERRIDES"] = "mscoree,mshtml=";
  run_check.input = Input::kNull;
  run_check.timeout = std::chrono::minutes(3);
  ProcessResult check = RunProcess(run_check);
  EXPECT_EQ(check.exit_status, 0) << check.err;
  EXPECT_EQ(WithoutCr(check.out), ReadAll(fs::path(VANDREL_EXAMPLE_DIR) / "check" / "expected.txt"));
}

// A unit listed in mixed case (WinBits.pas): its copy gets the name the
// compiler looks for on Linux, so that a program finds it from its sources
// whichever way its uses clause spells it, before anything is compiled.
TEST_F(ExampleTest, ProgramFindsAMixedCaseUnitSpelledAnyWay) {
  if (CurrentTarget().windows) GTEST_SKIP() << "the Windows build keeps the listed case: Windows ignores it";
  fs::rename(folder() / "winbits.pas", folder() / "WinBits.pas");
  for (const char* list : {"needfiles.txt", "renfiles.txt"}) {
    std::string text = ReadFile(list);
    text.replace(text.find("winbits.pas"), 11, "WinBits.pas");
    WriteFile(list, text);
  }
  ProcessResult result = Run();
  ASSERT_EQ(result.exit_status, 0) << Printable(result.out);
  EXPECT_TRUE(Exists("portedlib/kolwinbits.pas"));
  EXPECT_FALSE(Exists("portedlib/kolWinBits.pas"));
  if (FindOnPath("fpc").empty()) GTEST_SKIP() << "the Free Pascal compiler is not installed";

  ASSERT_EQ(WriteWin64Cfg().exit_status, 0) << "fpc-win64-units failed";
  for (const char* spelling : {"kolwinbits", "kolWinBits", "KOLWINBITS"}) {
    SCOPED_TRACE(spelling);
    const fs::path program_folder = outside() / (std::string("uses-") + spelling);
    fs::create_directories(program_folder);
    fs::copy_file(folder() / "fpc.cfg", program_folder / "fpc.cfg");
    std::ofstream(program_folder / "lower.pas", std::ios::binary)
        << "program lower;\r\nuses " << spelling << ";\r\nbegin\r\n  WriteLn(ThirdOf(200));\r\nend.\r\n";
    // The units are compiled from the sources in portedlib, into the
    // program's folder.
    const std::string ported = (folder() / "portedlib").string();
    ProcessResult build = Compile({"-Fu" + ported, "-Fi" + ported, "-FU" + program_folder.string(), "lower.pas"},
                                  program_folder);
    EXPECT_EQ(build.exit_status, 0) << build.out << build.err;
    EXPECT_TRUE(fs::exists(program_folder / "lower.exe")) << build.out;
  }
}

}  // namespace
}  // namespace vandrel::e2e
