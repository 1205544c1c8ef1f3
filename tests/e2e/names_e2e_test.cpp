// End-to-end tests of the POSIX build with names written as on Windows, where
// letter case does not count, and of the Russian texts in a UTF-8 locale.
#include <locale.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/expected_texts.h"
#include "e2e/harness.h"

namespace vandrel::e2e {
namespace {

class PosixNamesTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (CurrentTarget().windows) GTEST_SKIP() << "the Windows file system ignores letter case itself";
  }

  // A library whose files differ in case from its lists, and a PortedLib
  // folder left by an earlier run with one of the copies in yet another case.
  void LayMixedCaseLibrary() {
    WriteFile("needfiles.txt", "kol.pas\r\ntools.pas\r\n");
    WriteFile("renfiles.txt", "tools.pas\r\n");
    WriteFile("KOL.pas", "unit KOL;\r\nuses Tools;\r\n");
    WriteFile("Tools.pas", "unit Tools;\r\n");
    WriteFile("PortedLib/KOL.PAS", "old\r\n");
  }
};

TEST_F(PosixNamesTest, ListsWrittenOnWindowsFindTheFilesAndReuseTheOutputFolder) {
  LayMixedCaseLibrary();
  ProcessResult result = Run();
  EXPECT_EQ(result.exit_status, 0) << Printable(result.out);
  EXPECT_EQ(result.out.substr(0, kBanner.size() + StartPair().size()), kBanner + StartPair());
  EXPECT_FALSE(Exists("portedlib"));
  // The copies get lower-case names, where the compiler looks for units;
  // the earlier copy in another case is replaced, not doubled.
  EXPECT_TRUE(SameFiles({{"PortedLib/kol.pas", CrLf({"unit KOL;", "uses " + kPrefix + "tools;"})},
                         {"PortedLib/" + kPrefix + "tools.pas", CrLf({"unit " + kPrefix + "tools;"})}},
                        SnapshotBelow("PortedLib")));
  const std::vector<StandinCall> calls = StandinCalls("fpc");
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_FALSE(calls[0].args.empty());
  EXPECT_EQ(calls[0].args.back(), "PortedLib/kol.pas");
}

// Only the main unit is a path: files named like the compiler's options, but
// for letter case, leave the options as they are.
TEST_F(PosixNamesTest, FilesNamedLikeOptionsLeaveTheCompilerOptionsAlone) {
  LayMixedCaseLibrary();
  WriteFile("-mdelphi", "");
  WriteFile("-xx", "");
  WriteFile("-sG", "");
  ProcessResult result = Run();
  EXPECT_EQ(result.exit_status, 0) << Printable(result.out);
  const std::vector<StandinCall> calls = StandinCalls("fpc");
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_FALSE(calls[0].args.empty());
  EXPECT_EQ(std::vector<std::string>(calls[0].args.begin() + 1, calls[0].args.end()),
            CompilerArgumentWords("PortedLib/kol.pas"));
}

TEST_F(PosixNamesTest, CleanUpDeletesTheCopiesWhateverTheirCase) {
  LayMixedCaseLibrary();
  RunOptions options;
  options.stdin_bytes = "Y\r\n";
  ProcessResult result = Run(options);
  EXPECT_EQ(result.exit_status, 0) << Printable(result.out);
  EXPECT_TRUE(SameFiles({}, SnapshotBelow("PortedLib")));
  EXPECT_TRUE(Exists("KOL.pas"));
  EXPECT_TRUE(Exists("Tools.pas"));
}

// Another program makes a name in the output folder while the tool fills it:
// the tool's copy of that name must not end up beside it. Whatever the tool
// knows of the folder's names must not hide the new one. (The folder's times
// do not show every change.) Under Wine, whose files ignore letter case as
// Windows does, the copy goes into the other program's file instead.
class NameMadeDuringTheRunTest : public E2eTest {};

TEST_F(NameMadeDuringTheRunTest, CopyIsNotWrittenBesideIt) {
  constexpr int kFiles = 3000;
  std::string list;
  for (int i = 0; i < kFiles; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%04d.pas", i);
    list += std::string(name) + "\r\n";
    WriteFile(name, "unit f;\r\n");
  }
  WriteFile("needfiles.txt", list);
  WriteFile("renfiles.txt", "");
  MakeFolder("portedlib");
  // Made as soon as the tool has written a tenth of the copies.
  std::atomic<bool> stop{false};
  std::thread other([&] {
    const std::filesystem::path seen = folder() / "portedlib" / "f0300.pas";
    while (!stop && !std::filesystem::exists(seen)) std::this_thread::yield();
    if (!stop) WriteFile("portedlib/F2999.PAS", "theirs\r\n");
  });
  const ProcessResult result = Run();
  stop = true;
  other.join();
  EXPECT_EQ(result.exit_status, 0) << Printable(result.out);
  std::vector<std::string> twins;
  for (const auto& entry : std::filesystem::directory_iterator(folder() / "portedlib")) {
    std::string name = entry.path().filename().string();
    std::string folded = name;
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (folded == "f2999.pas") twins.push_back(name);
  }
  ASSERT_EQ(twins.size(), 1u) << ::testing::PrintToString(twins);
  EXPECT_EQ(ReadFile("portedlib/" + twins[0]), "unit f;\r\n");
}

bool Utf8LocaleInstalled() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return false;
  freelocale(locale);
  return true;
}

struct LocaleCase {
  const char* name;
  std::map<std::string, std::optional<std::string>> env;
  bool utf8;
};

void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }

class RussianTextTest : public E2eTest, public ::testing::WithParamInterface<LocaleCase> {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (CurrentTarget().windows) GTEST_SKIP() << "Windows always gets the code pages";
    if (!Utf8LocaleInstalled()) GTEST_SKIP() << "the C.UTF-8 locale is not installed";
  }
  std::string Console(std::string_view text) const {
    return GetParam().utf8 ? std::string(text) : testing::ToCp866(text);
  }
  std::string Notes(std::string_view text) const {
    return GetParam().utf8 ? std::string(text) : testing::ToCp1251(text);
  }
};

TEST_P(RussianTextTest, StopMessageFollowsTheLocale) {
  RunOptions options;
  options.env = GetParam().env;
  ProcessResult result = Run(options);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(Printable(result.out),
            Printable(kBanner + ListsMissingPair([this](std::string_view text) { return Console(text); })));
}

TEST_P(RussianTextTest, RunMessagesAndNotesFollowTheLocale) {
  WriteFile("needfiles.txt", "a.pas\r\n");
  WriteFile("renfiles.txt", "");
  WriteFile("a.pas", "unit a;\r\n");
  RunOptions options;
  options.env = GetParam().env;
  ProcessResult result = Run(options);
  EXPECT_EQ(result.exit_status, 0) << Printable(result.out);
  const std::string start = kBanner + StartPair([this](std::string_view text) { return Console(text); });
  EXPECT_EQ(Printable(result.out.substr(0, start.size())), Printable(start));
  EXPECT_NE(result.out.find(Question([this](std::string_view text) { return Console(text); })), std::string::npos)
      << Printable(result.out);

  const std::string notes = ReadFile("vandrelinfo.txt");
  EXPECT_EQ(Printable(notes), Printable(NotesLines(ReportedFolder(folder()),
                                                  [this](std::string_view text) { return Notes(text); })));
}

INSTANTIATE_TEST_SUITE_P(
    Posix, RussianTextTest,
    ::testing::Values(
        // The harness's own default: the C locale, the code pages.
        LocaleCase{"c_locale", {}, false},
        LocaleCase{"lc_all_utf8", {{"LC_ALL", "C.UTF-8"}}, true},
        LocaleCase{"lang_utf8", {{"LC_ALL", std::nullopt}, {"LC_CTYPE", std::nullopt}, {"LANG", "C.UTF-8"}}, true},
        LocaleCase{"lc_all_overrides_lang", {{"LC_ALL", "POSIX"}, {"LANG", "C.UTF-8"}}, false},
        // Installed or not, the name says UTF-8.
        LocaleCase{"lang_utf8_maybe_not_installed",
                   {{"LC_ALL", std::nullopt}, {"LC_CTYPE", ""}, {"LANG", "ru_RU.UTF-8"}},
                   true}),
    [](const ::testing::TestParamInfo<LocaleCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vandrel::e2e
