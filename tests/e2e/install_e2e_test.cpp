// `vandrel --install` and `--uninstall`, run natively in a library folder
// whose portedlib holds what a build leaves (compiled units with the header
// of the compiler that made them, objects, resource strings, sources), with
// HOME set to a folder of the test, so that the real home is never touched.
// Each case checks the install folder entry by entry, and that nothing
// beside it changed; each bad input, its message, its status and that
// nothing is half-installed.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/expected_texts.h"
#include "e2e/harness.h"
#include "product/messages.h"
#include "support/code_pages.h"
#include "support/mounted_volume.h"

namespace vandrel::e2e {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kX86_64 = 8, kI386 = 1, kWin64 = 37, kWin32 = 5, kLinux = 26;

// The first bytes of a .ppu: "PPU207", the version word of 3.2.2 (or
// `version`), processor and system, little-endian flags; then some body.
std::string Unit(unsigned cpu, unsigned system, unsigned version = (3u << 14) | (2u << 7) | 2u) {
  std::string bytes = "PPU207";
  for (unsigned word : {version, cpu, system}) {
    bytes += static_cast<char>(word & 0xFF);
    bytes += static_cast<char>(word >> 8);
  }
  return bytes + std::string("\x81\x10\x00\x00", 4) + std::string(64, 'u') + std::to_string(cpu * 100 + system);
}

class InstallTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (CurrentTarget().windows) GTEST_SKIP() << "the Windows build installs below LOCALAPPDATA, which Wine sets";
    home_ = outside() / "home";
    fs::create_directories(home_);
  }

  // What a Win64 (or another) build leaves in portedlib.
  void Build(unsigned cpu = kX86_64, unsigned system = kWin64) {
    WriteFile("portedlib/kol.ppu", Unit(cpu, system));
    WriteFile("portedlib/kol.o", "kol object");
    WriteFile("portedlib/kolgraphs.ppu", Unit(cpu, system));
    WriteFile("portedlib/kolgraphs.o", "graphs object");
    WriteFile("portedlib/libkol.a", "archive");
    WriteFile("portedlib/Kol.RST", "resource strings");
    WriteFile("portedlib/kol.rsj", "{}");
    WriteFile("portedlib/kol.pas", "unit kol;\r\n");
    WriteFile("portedlib/kolgraphs.pas", "unit kolgraphs;\r\n");
    WriteFile("portedlib/delphidef.inc", "{ $define asm_version}\r\n");
    // Not the compiler's and no source: stays behind.
    WriteFile("portedlib/readme.txt", "notes\r\n");
  }

  fs::path Units(const std::string& target = "x86_64-win64") const {
    return home_ / ".fppkg/lib/fpc/3.2.2/units" / target;
  }

  ProcessResult RunWith(const std::string& option, std::map<std::string, std::optional<std::string>> env = {}) {
    RunOptions options;
    options.args = {option};
    options.stdin_bytes = "";
    env.emplace("HOME", home_.string());
    options.env = env;
    return Run(options);
  }

  // The entries of a folder, names and bytes ("name/" for a folder, "->x"
  // for a link to x).
  static FolderSnapshot Entries(const fs::path& folder) {
    FolderSnapshot entries;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder, error)) {
      const std::string name = fs::relative(entry.path(), folder).string();
      if (entry.is_symlink()) entries[name] = "->" + fs::read_symlink(entry.path()).string();
      else if (entry.is_directory()) entries[name + "/"] = "";
      else entries[name] = ReadBytes(entry.path());
    }
    return entries;
  }

  static std::string ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  // What portedlib's build puts in the install folder, besides the package
  // and the list: the compiler's files in it, the sources in its folder
  // "lazarus".
  FolderSnapshot Installable() const {
    FolderSnapshot installed = {{"lazarus/", ""}};
    for (const auto& [name, bytes] : SnapshotBelow("portedlib")) {
      const std::string file = name.substr(std::string("portedlib/").size());
      const std::string extension = file.substr(file.rfind('.'));
      if (extension == ".pas" || extension == ".inc")
        installed["lazarus/" + file] = bytes;
      else if (file != "readme.txt")
        installed[file] = bytes;
    }
    return installed;
  }

  fs::path home_;
};

TEST_F(InstallTest, InstallsEveryUnitFileAndSourceWithAPackageWhereTheStockConfigurationLooks) {
  Build();
  std::ofstream(outside() / "secret.ppu") << "not the library's";
  fs::create_symlink(outside() / "secret.ppu", folder() / "portedlib/outside.ppu");
  const ProcessResult result = RunWith("--install");
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const fs::path kol = Units() / "kol";
  FolderSnapshot expected = Installable();
  const FolderSnapshot actual = Entries(kol);
  ASSERT_TRUE(actual.count("lazarus/kol_package.lpk")) << Printable(result.err);
  const std::string package = actual.at("lazarus/kol_package.lpk");
  expected["lazarus/kol_package.lpk"] = package;
  expected["vandrel-installed.txt"] =
      "# Installed by vandrel --install; vandrel --uninstall removes these files.\n"
      "Kol.RST\nkol.o\nkol.ppu\nkol.rsj\nkolgraphs.o\nkolgraphs.ppu\nlibkol.a\n"
      "lazarus/delphidef.inc\nlazarus/kol.pas\nlazarus/kolgraphs.pas\nlazarus/kol_package.lpk\n";
  EXPECT_TRUE(SameFiles(expected, actual));
  // A link in portedlib is not followed: said, and not installed.
  EXPECT_EQ(result.err, "vandrel: portedlib/outside.ppu is not a plain file (a link?); it is not installed\n");
  // Nothing else below HOME: no temporary folder left, no other target.
  FolderSnapshot units = Entries(home_ / ".fppkg/lib/fpc/3.2.2/units");
  for (const auto& [name, bytes] : actual) units.erase("x86_64-win64/kol/" + name);
  EXPECT_TRUE(SameFiles({{"x86_64-win64/", ""}, {"x86_64-win64/kol/", ""}}, units));
  EXPECT_NE(package.find("<Filename Value=\"kolgraphs.pas\"/>"), std::string::npos);
  EXPECT_NE(package.find("<Name Value=\"kol_package\"/>"), std::string::npos);
  EXPECT_EQ(result.out, "Installed the KOL library for x86_64-win64 into " + kol.string() + "\r\n" +
                            "Build a program with: fpc -Twin64 -Mdelphi prog.dpr\r\n" +
                            "The Lazarus package: " + (kol / "lazarus/kol_package.lpk").string() + "\r\n");
  // The notes name the install folder and the command.
  const std::string notes = ReadFile("vandrelinfo.txt");
  EXPECT_EQ(notes.substr(0, notes.find("\r\n")), testing::ToCp1251(NotesTextOf(NotesTextId::kInstalledIn).utf8) + kol.string());
  EXPECT_NE(notes.find("\r\n  fpc -Twin64 -Mdelphi prog.dpr\r\n"), std::string::npos) << Printable(notes);
  // portedlib is as it was.
  EXPECT_EQ(Entries(folder() / "portedlib").size(), 12u);
}

TEST_F(InstallTest, AnInstallFolderNamedInAnyScriptReadsRightInTheNotes) {
  // In the C locale the notes are code page 1251 while the folder's name is
  // ASCII; a name beyond it makes the whole file UTF-8, the encoding of the
  // file names, rather than one file in two encodings.
  Build();
  for (const std::string name : {"Иван", "Ελένη", "李华"}) {
    home_ = outside() / name;
    fs::create_directories(home_);
    const ProcessResult result = RunWith("--install");
    ASSERT_EQ(result.exit_status, 0) << name << ": " << result.err;
    const std::string notes = ReadFile("vandrelinfo.txt");
    EXPECT_EQ(notes.substr(0, notes.find("\r\n")),
              std::string(NotesTextOf(NotesTextId::kInstalledIn).utf8) + (Units() / "kol").string())
        << Printable(notes);
    EXPECT_NE(notes.find(Line(NotesTextOf(NotesTextId::kProgramCommand).utf8)), std::string::npos) << Printable(notes);
    EXPECT_EQ(notes.find('?'), std::string::npos) << Printable(notes);
  }
}

TEST_F(InstallTest, Win64AndWin32AreKeptApartAndAnInstallAgainReplacesItsTargetWhole) {
  Build();
  ASSERT_EQ(RunWith("--install").exit_status, 0);
  const FolderSnapshot win64 = Entries(Units() / "kol");

  // A Win32 build beside it: its own folder, the Win64 one untouched.
  Build(kI386, kWin32);
  ProcessResult result = RunWith("--install");
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_NE(result.out.find("fpc -Twin32 -Pi386 -Mdelphi prog.dpr"), std::string::npos) << result.out;
  EXPECT_TRUE(SameFiles(win64, Entries(Units() / "kol")));
  EXPECT_EQ(Entries(Units("i386-win32") / "kol").at("kol.ppu"), Unit(kI386, kWin32));

  // A smaller Win64 build: no unit of the older one stays.
  Build();
  fs::remove(folder() / "portedlib/kolgraphs.ppu");
  fs::remove(folder() / "portedlib/kolgraphs.o");
  fs::remove(folder() / "portedlib/kolgraphs.pas");
  WriteFile("portedlib/kol.o", "a newer object");
  result = RunWith("--install");
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const FolderSnapshot now = Entries(Units() / "kol");
  EXPECT_EQ(now.count("kolgraphs.ppu"), 0u);
  EXPECT_EQ(now.count("lazarus/kolgraphs.pas"), 0u);
  EXPECT_EQ(now.at("kol.o"), "a newer object");
  EXPECT_EQ(now.at("lazarus/kol_package.lpk").find("kolgraphs"), std::string::npos);
  EXPECT_TRUE(SameFiles({{"kol/", ""}}, [&] {
    FolderSnapshot top;
    for (const auto& entry : fs::directory_iterator(Units())) top[entry.path().filename().string() + "/"] = "";
    return top;
  }()));
}

TEST_F(InstallTest, WhatLazarusBuildsOfThePackageGoesWithTheInstall) {
  Build();
  ASSERT_EQ(RunWith("--install").exit_status, 0);
  // As Lazarus leaves a built package: its unit, and its output folder, here
  // with a link to a folder outside, which is removed itself, not followed.
  const fs::path sources = Units() / "kol/lazarus";
  std::ofstream(sources / "kol_package.pas") << "unit kol_package;";
  fs::create_directories(sources / "lib/x86_64-win64");
  std::ofstream(sources / "lib/x86_64-win64/kol.ppu") << "built by Lazarus";
  fs::create_directories(home_ / "keep");
  std::ofstream(home_ / "keep/mine.txt") << "mine";
  fs::create_directory_symlink(home_ / "keep", sources / "lib/x86_64-win64/link");
  ProcessResult result = RunWith("--install");
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_FALSE(fs::exists(sources / "lib")) << "a new install starts without the old build";
  std::ofstream(sources / "kol_package.pas") << "unit kol_package;";
  fs::create_directories(sources / "lib/x86_64-win64");
  fs::create_directory_symlink(home_ / "keep", sources / "lib/x86_64-win64/link");
  result = RunWith("--uninstall");
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_FALSE(fs::exists(Units() / "kol"));
  EXPECT_TRUE(SameFiles({{"mine.txt", "mine"}}, Entries(home_ / "keep")));
}

TEST_F(InstallTest, UninstallRemovesExactlyWhatTheInstallPutThere) {
  Build();
  ASSERT_EQ(RunWith("--install").exit_status, 0);
  // The user's own package beside it stays.
  fs::create_directories(Units() / "other");
  std::ofstream(Units() / "other/mine.ppu") << "mine";
  ProcessResult result = RunWith("--uninstall");
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, "Removed the KOL library for x86_64-win64 from " + (Units() / "kol").string() + "\r\n");
  EXPECT_TRUE(SameFiles({{"other/", ""}, {"other/mine.ppu", "mine"}}, Entries(Units())));
  // Again: there is nothing to remove.
  result = RunWith("--uninstall");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.err.find("nothing to uninstall"), std::string::npos) << result.err;
  EXPECT_TRUE(SameFiles({{"other/", ""}, {"other/mine.ppu", "mine"}}, Entries(Units())));
}

// Bad input: a clear message, status 1, and nothing below HOME changed but
// what the case allows (the folders on the way, made empty).
struct BadInstall {
  const char* name;
  const char* option;
  // Lays the library folder and HOME (given) out.
  std::function<void(InstallTest&, const fs::path& home)> set_up;
  const char* message;  // a part of standard error
};

class BadInstallTest : public InstallTest, public ::testing::WithParamInterface<BadInstall> {
 public:
  void Lay(const std::string& name, const std::string& bytes) { WriteFile(name, bytes); }
  void BuildFor(unsigned cpu, unsigned system) { Build(cpu, system); }
  const fs::path& home() const { return home_; }
  void set_home(const fs::path& home) { home_ = home; }
};

void PrintTo(const BadInstall& c, std::ostream* os) { *os << c.name; }

fs::path Win64Units(const fs::path& home) { return home / ".fppkg/lib/fpc/3.2.2/units/x86_64-win64"; }

const BadInstall kBadInstalls[] = {
    {"no_portedlib", "--install", [](InstallTest&, const fs::path&) {}, "nothing to install: no folder portedlib"},
    {"nothing_built", "--install",
     [](InstallTest& t, const fs::path&) { static_cast<BadInstallTest&>(t).Lay("portedlib/kol.pas", "unit kol;"); },
     "holds no compiled unit (.ppu)"},
    // A compiler that reports a target the library cannot be used on.
    {"units_for_linux", "--install",
     [](InstallTest& t, const fs::path&) { static_cast<BadInstallTest&>(t).BuildFor(kX86_64, kLinux); },
     "were built for processor 8, system 26, not for Windows"},
    {"units_of_two_targets", "--install",
     [](InstallTest& t, const fs::path&) {
       auto& test = static_cast<BadInstallTest&>(t);
       test.BuildFor(kX86_64, kWin64);
       test.Lay("portedlib/kolgraphs.ppu", Unit(kI386, kWin32));
     },
     "were not all built by one compiler for one target"},
    {"unit_that_no_compiler_wrote", "--install",
     [](InstallTest& t, const fs::path&) {
       auto& test = static_cast<BadInstallTest&>(t);
       test.BuildFor(kX86_64, kWin64);
       test.Lay("portedlib/kolgraphs.ppu", "PPU");
     },
     "kolgraphs.ppu is not a unit the compiler wrote"},
    {"install_folder_is_a_link", "--install",
     [](InstallTest& t, const fs::path& home) {
       static_cast<BadInstallTest&>(t).BuildFor(kX86_64, kWin64);
       fs::create_directories(Win64Units(home));
       fs::create_directories(home / "elsewhere");
       std::ofstream(home / "elsewhere/kol.ppu") << "the user's";
       fs::create_directory_symlink(home / "elsewhere", Win64Units(home) / "kol");
     },
     "x86_64-win64/kol is a link; it is left alone"},
    {"install_folder_is_the_users_own", "--install",
     [](InstallTest& t, const fs::path& home) {
       static_cast<BadInstallTest&>(t).BuildFor(kX86_64, kWin64);
       fs::create_directories(Win64Units(home) / "kol");
       std::ofstream(Win64Units(home) / "kol/kol.ppu") << "the user's";
     },
     "was not installed by vandrel"},
    {"install_folder_holds_a_file_not_listed", "--install",
     [](InstallTest& t, const fs::path& home) {
       static_cast<BadInstallTest&>(t).BuildFor(kX86_64, kWin64);
       fs::create_directories(Win64Units(home) / "kol");
       std::ofstream(Win64Units(home) / "kol/vandrel-installed.txt") << "# list\nkol.ppu\n";
       std::ofstream(Win64Units(home) / "kol/kol.ppu") << "installed";
       std::ofstream(Win64Units(home) / "kol/added.ppu") << "the user's";
     },
     "holds what vandrel did not put there (added.ppu)"},
    {"uninstall_of_a_folder_holding_a_file_not_listed", "--uninstall",
     [](InstallTest& t, const fs::path& home) {
       static_cast<BadInstallTest&>(t).BuildFor(kX86_64, kWin64);
       fs::create_directories(Win64Units(home) / "kol");
       std::ofstream(Win64Units(home) / "kol/vandrel-installed.txt") << "# list\nkol.ppu\n";
       std::ofstream(Win64Units(home) / "kol/kol.ppu") << "installed";
       fs::create_directory_symlink(home, Win64Units(home) / "kol/home");
     },
     "holds what vandrel did not put there (home)"},
    {"package_folder_holds_a_file_not_listed", "--install",
     [](InstallTest& t, const fs::path& home) {
       static_cast<BadInstallTest&>(t).BuildFor(kX86_64, kWin64);
       fs::create_directories(Win64Units(home) / "kol/lazarus");
       std::ofstream(Win64Units(home) / "kol/vandrel-installed.txt") << "# list\nkol.ppu\nlazarus/kol.pas\n";
       std::ofstream(Win64Units(home) / "kol/kol.ppu") << "installed";
       std::ofstream(Win64Units(home) / "kol/lazarus/kol.pas") << "installed";
       std::ofstream(Win64Units(home) / "kol/lazarus/notes.txt") << "the user's";
     },
     "holds what vandrel did not put there (lazarus/notes.txt)"},
    {"uninstall_of_a_link", "--uninstall",
     [](InstallTest& t, const fs::path& home) {
       static_cast<BadInstallTest&>(t).BuildFor(kX86_64, kWin64);
       fs::create_directories(Win64Units(home));
       fs::create_directories(home / "elsewhere");
       std::ofstream(home / "elsewhere/vandrel-installed.txt") << "# list\n";
       fs::create_directory_symlink(home / "elsewhere", Win64Units(home) / "kol");
     },
     "is a link; it is left alone"},
    // The folders on the way cannot be made: a file stands where one goes.
    {"units_folder_cannot_be_made", "--install",
     [](InstallTest& t, const fs::path& home) {
       static_cast<BadInstallTest&>(t).BuildFor(kX86_64, kWin64);
       fs::create_directories(home / ".fppkg");
       std::ofstream(home / ".fppkg/lib") << "a file";
     },
     "cannot make the folder"},
};

TEST_P(BadInstallTest, SaysWhyAndInstallsNothing) {
  const BadInstall& c = GetParam();
  c.set_up(*this, home());
  const FolderSnapshot before = Entries(home());
  const FolderSnapshot library = Snapshot();
  const ProcessResult result = RunWith(c.option);
  EXPECT_EQ(result.exit_status, 1) << result.out << result.err;
  EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
  // Below HOME nothing changed but the empty folders on the way.
  FolderSnapshot after = Entries(home());
  const std::string units = Win64Units(home()).string();
  for (auto it = after.begin(); it != after.end();) {
    // A new folder ("a/b/") that the units folder lies in, or is.
    const std::string made = (home() / it->first).parent_path().string();
    const bool on_the_way = it->first.back() == '/' && units.compare(0, made.size(), made) == 0;
    it = before.count(it->first) == 0 && on_the_way ? after.erase(it) : std::next(it);
  }
  EXPECT_TRUE(SameFiles(before, after));
  EXPECT_TRUE(SameFiles(library, Snapshot()));
}

INSTANTIATE_TEST_SUITE_P(Install, BadInstallTest, ::testing::ValuesIn(kBadInstalls),
                         [](const ::testing::TestParamInfo<BadInstall>& info) { return std::string(info.param.name); });

TEST_F(InstallTest, WithoutHomeNothingIsGuessed) {
  Build();
  const ProcessResult result = RunWith("--install", {{"HOME", std::nullopt}});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.err.find("HOME does not name a folder"), std::string::npos) << result.err;
  // The one line that makes the library usable where it is.
  EXPECT_NE(result.err.find("\n-Fu" + fs::canonical(folder()).string() + "/portedlib\n"), std::string::npos)
      << result.err;
}

TEST_F(InstallTest, AFullVolumeLeavesNothingHalfInstalled) {
  testing::MountedVolume volume(testing::MountedVolume::Kind::kFull);
  if (!volume.mounted()) GTEST_SKIP() << volume.why_not();
  Build();
  // Bigger than the volume could ever take.
  WriteFile("portedlib/kol.o", std::string(1 << 20, 'o'));
  home_ = volume.path();
  const FolderSnapshot before = Entries(volume.path());
  const ProcessResult result = RunWith("--install");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.err.find("nothing was installed"), std::string::npos) << result.err;
  // Folders on the way may have been made; no file, no install folder.
  for (const auto& [name, bytes] : Entries(volume.path())) {
    if (before.count(name) != 0 && before.at(name) == bytes) continue;
    EXPECT_EQ(name.back(), '/') << name;
    EXPECT_EQ(name.find("kol"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace vandrel::e2e
