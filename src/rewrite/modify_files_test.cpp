#include "rewrite/modify_file.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/ascii.h"
#include "base/failure.h"
#include "platform/machine.h"
#include "product/output_plan.h"
#include "support/line_files.h"
#include "support/temp_folder.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;

class ModifyFilesTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    fs::create_directory(folder() / "portedlib");
  }

  // Every file below portedlib, by its path there.
  std::map<std::string, std::string> Outputs() const {
    std::map<std::string, std::string> outputs;
    for (const auto& entry : fs::recursive_directory_iterator(folder() / "portedlib"))
      if (entry.is_regular_file()) {
        const std::string name = fs::relative(entry.path(), folder()).generic_string();
        outputs[name] = ReadFile(name);
      }
    return outputs;
  }

  // ModifyFiles() over `jobs`, counting the calls of its `before_each`.
  void ModifyAll(const std::vector<FileJob>& jobs, const LineList& rename_list, int* calls = nullptr) {
    const RewriteRules rules("kol", rename_list);
    OutputFolder output = OutputFolder::Open("portedlib");
    ModifyFiles(rules, jobs, output, [&] {
      if (calls != nullptr) ++*calls;
    });
  }
  // One ModifyFile() after the other, as a plain loop does it.
  void ModifyOneByOne(const std::vector<FileJob>& jobs, const LineList& rename_list) {
    const RewriteRules rules("kol", rename_list);
    for (const FileJob& job : jobs) ModifyFile(rules, job);
  }
};

FileJob Job(const std::string& name, bool rename) { return FileJob{name, OutputName("kol", name, rename)}; }

// A source of `lines` lines, some naming the units of the rename list.
std::string Source(std::mt19937& random, int lines) {
  static const char* const kLines[] = {"unit Graphs;", "uses Windows, Graphs, Tools;", "var x: Integer;",
                                       "begin", "  Graphs.Draw(Tools.Pen);", "  x := x + 1;",
                                       "{$define asm_version}", "end.", "uses Forms;\n", "  ToolsEx.Run;\r"};
  std::string source;
  for (int i = 0; i < lines; ++i) {
    source += kLines[random() % std::size(kLines)];
    source += "\r\n";
  }
  return source;
}

// Many files, several of them in turn taken ahead by helpers, one too large
// to be, one listed three times and one in a subfolder: the same outputs,
// byte for byte, as one ModifyFile() after the other.
TEST_F(ModifyFilesTest, SameOutputsAsOneFileAfterTheOther) {
  std::mt19937 random(11);
  std::vector<FileJob> jobs;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "unit" + std::to_string(i) + ".pas";
    WriteFile(name, Source(random, 1 + static_cast<int>(random() % 400)));
    jobs.push_back(Job(name, i % 3 == 0));
  }
  WriteFile("large.pas", Source(random, 150000));  // over 2 MiB
  WriteFile("delphidef.inc", "{ x } {$DEFINE ASM_VERSION}\r\n");
  WriteFile("empty.pas", "");
  WriteFile("src/inner.pas", Source(random, 50));
  fs::create_directory(folder() / "portedlib" / "src");
  jobs.insert(jobs.begin() + 5, Job("large.pas", true));
  jobs.insert(jobs.begin() + 9, Job("delphidef.inc", false));
  jobs.insert(jobs.begin() + 12, Job("empty.pas", false));
  jobs.insert(jobs.begin() + 20, Job("src\\inner.pas", false));
  jobs.insert(jobs.begin() + 30, Job("unit7.pas", false));
  jobs.insert(jobs.begin() + 31, Job("unit7.pas", false));
  const LineList rename_list = testing::ListOf({"graphs.pas", "tools.pas", "unit7.pas"});

  ModifyOneByOne(jobs, rename_list);
  const std::map<std::string, std::string> expected = Outputs();
  ASSERT_GE(expected.size(), 44u);
  fs::remove_all(folder() / "portedlib");
  fs::create_directories(folder() / "portedlib" / "src");

  // The thread that called may use all its processors again afterwards.
  const unsigned processors = UsableProcessors();
  int calls = 0;
  ModifyAll(jobs, rename_list, &calls);
  EXPECT_EQ(calls, static_cast<int>(jobs.size()));
  EXPECT_TRUE(Outputs() == expected);
  EXPECT_EQ(UsableProcessors(), processors);
}

// A later job reads what an earlier one saves: the same file under the same
// name or another letter case, or a name that the save makes and that the
// later source, listed in another case, finds from then on. The first source
// is large, so that the second is read ahead while the first is still being
// saved; the second must nonetheless see the first one's output, rewritten
// once more.
TEST_F(ModifyFilesTest, LaterJobReadsWhatAnEarlierOneSaved) {
  std::string source;
  while (source.size() < (std::size_t{3} << 20)) source += "uses Graphs;\r\n";
  std::string twice;
  for (std::size_t i = 0; i < source.size() / 14; ++i) twice += "uses kolkolgraphs;\r\n";
  const std::string old = "uses old;\r\n";
  const LineList rename_list = testing::ListOf({"graphs.pas"});
  enum class Link { kNone, kHard, kSymbolic };
  static const struct {
    const char* existing;      // in the output folder before the run
    const char* first_output;  // the copy of the large source
    const char* second;        // the later source
    Link link;                 // `second` a link to `existing`, made before the run
    bool reads_old;            // the later source still has the old bytes
  } cases[] = {
      {"portedlib/X.pas", "portedlib/X.pas", "portedlib/X.pas", Link::kNone, false},
      {"portedlib/x.pas", "portedlib/X.pas", "portedlib/X.pas", Link::kNone, false},
      {"portedlib/X.pas", "portedlib/x.pas", "portedlib\\x.pas", Link::kNone, false},
      // Another name for the old file: the copy replaces the old file, which
      // the hard link keeps as it was, while the symbolic link leads to the
      // new copy. Only the identity of the file replaced tells.
      {"portedlib/X.pas", "portedlib/X.pas", "L.pas", Link::kHard, true},
      {"portedlib/X.pas", "portedlib/X.pas", "L.pas", Link::kSymbolic, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.existing) + " " + c.first_output + " " + c.second);
    fs::remove_all(folder() / "portedlib");
    fs::remove(folder() / "L.pas");
    fs::create_directories(folder() / "portedlib" / "portedlib");
    WriteFile("X.pas", source);
    WriteFile(c.existing, old);
    std::error_code error;
    if (c.link == Link::kHard) fs::create_hard_link(folder() / c.existing, folder() / c.second);
    if (c.link == Link::kSymbolic) {
      fs::create_symlink(c.existing, folder() / c.second, error);
      if (error) continue;  // no links where the system has none
    }
    ModifyAll({{"X.pas", c.first_output}, {c.second, "portedlib/portedlib/out.pas"}}, rename_list);
    EXPECT_TRUE(ReadFile("portedlib/portedlib/out.pas") == (c.reads_old ? old : twice));
  }
}

// A failure ends the run at its job: the outputs before it are written, none
// after it, though helpers may have rewritten those already.
TEST_F(ModifyFilesTest, FailureEndsTheRunAtItsJob) {
  std::mt19937 random(5);
  static const struct {
    const char* failing;  // the job in the middle
    const char* kind;
    std::string message;
  } cases[] = {
      {"missing.pas", "EFOpenError", "Unable to open file \"missing.pas\""},
      {"sub/a.pas", "EFCreateError", "Unable to create file \"" + OutputName("kol", "sub/a.pas", false) + "\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    fs::remove_all(folder() / "portedlib");
    fs::create_directory(folder() / "portedlib");
    WriteFile("sub/a.pas", "unit a;\r\n");
    std::vector<FileJob> jobs;
    for (int i = 0; i < 30; ++i) {
      const std::string name = "f" + std::to_string(i) + ".pas";
      WriteFile(name, Source(random, 200));
      jobs.push_back(Job(i == 10 ? c.failing : name, false));
    }
    const unsigned processors = UsableProcessors();
    try {
      ModifyAll(jobs, testing::ListOf({"graphs.pas"}));
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), c.kind);
      EXPECT_EQ(failure.message(), c.message);
    }
    EXPECT_EQ(UsableProcessors(), processors);
    for (int i = 0; i < 30; ++i)
      EXPECT_EQ(Exists("portedlib/f" + std::to_string(i) + ".pas"), i < 10) << i;
  }
}

// The same file listed many times: on Windows the helpers that read it at
// once keep each other (and the saving) out, which must not fail the run.
TEST_F(ModifyFilesTest, SameFileListedManyTimes) {
  std::mt19937 random(7);
  const std::string source = Source(random, 3000);
  WriteFile("a.pas", source);
  std::vector<FileJob> jobs(60, Job("a.pas", false));
  for (int i = 0; i < 60; i += 2) jobs[static_cast<std::size_t>(i)] = Job("a.pas", true);
  const LineList rename_list = testing::ListOf({"graphs.pas", "a.pas"});
  ModifyAll(jobs, rename_list);
  const std::string renamed = ReadFile("portedlib/kola.pas");
  const std::string plain = ReadFile("portedlib/a.pas");
  ModifyOneByOne({Job("a.pas", true), Job("a.pas", false)}, rename_list);
  EXPECT_TRUE(renamed == ReadFile("portedlib/kola.pas"));
  EXPECT_TRUE(plain == ReadFile("portedlib/a.pas"));
  EXPECT_TRUE(ReadFile("a.pas") == source);
}

// A run's copies named by its plan and rewritten with the plan's prefix, for
// prefixes other than the tool's own too: each unit that a copy names in a
// unit header, a uses clause or a qualified name is a copy in the folder, the
// renamed ones with the prefix, and the clean-up deletes every copy written.
TEST_F(ModifyFilesTest, CopiesAndReferencesAgreeForAnyPrefix) {
  WriteFile("kol.pas",
            "unit kol;\r\ninterface\r\nuses Windows, Graphs, tools;\r\nvar x: Integer;\r\nbegin\r\n"
            "  x := Graphs.Count + TOOLS.Size;\r\nend.\r\n");
  WriteFile("graphs.pas", "unit Graphs;\r\ninterface\r\nuses Tools;\r\nbegin\r\n  Tools.Init;\r\nend.\r\n");
  WriteFile("tools.pas", "unit Tools;\r\nend.\r\n");
  const LineList need_list = testing::ListOf({"kol.pas", "graphs.pas", "tools.pas"});
  const LineList rename_list = testing::ListOf({"graphs.pas", "tools.pas"});
  // The library's units, by the names of their sources; "Windows" is none.
  const std::string_view units[] = {"kol", "graphs", "tools"};
  const std::regex unit_header(R"(^unit (\w+);)");
  const std::regex uses_clause(R"((?:^|\n)uses ([^;]*);)");
  const std::regex qualified(R"((\w+)\.\w)");
  const std::regex word(R"(\w+)");

  for (const std::string_view prefix : {"vx", "Zq", "kol"}) {
    SCOPED_TRACE(std::string(prefix));
    fs::remove_all(folder() / "portedlib");
    fs::create_directory(folder() / "portedlib");
    const OutputPlan plan(prefix, need_list, rename_list);
    const RewriteRules rules(plan.prefix(), rename_list);
    std::vector<FileJob> jobs;
    for (std::size_t i = 0; i < need_list.lines().size(); ++i)
      jobs.push_back({need_list.lines()[i], plan.outputs()[i]});
    OutputFolder output = OutputFolder::Open("portedlib");
    ModifyFiles(rules, jobs, output, [] {});

    const std::map<std::string, std::string> outputs = Outputs();
    std::set<std::string> copies;  // the units of the copies, lowered
    for (const auto& [path, text] : outputs) {
      const std::string name = LowerAscii(fs::path(path).stem().string());
      copies.insert(name);
      std::smatch header;
      ASSERT_TRUE(std::regex_search(text, header, unit_header)) << path;
      EXPECT_EQ(LowerAscii(header[1].str()), name) << path << " names itself otherwise";
    }
    const std::string lowered_prefix = LowerAscii(prefix);
    EXPECT_EQ(copies, (std::set<std::string>{"kol", lowered_prefix + "graphs", lowered_prefix + "tools"}));

    for (const auto& [path, text] : outputs) {
      std::vector<std::string> references;
      std::smatch found;
      if (std::regex_search(text, found, uses_clause)) {
        const std::string list = found[1].str();
        for (auto name = std::sregex_iterator(list.begin(), list.end(), word); name != std::sregex_iterator(); ++name)
          references.push_back(name->str());
      }
      for (auto ref = std::sregex_iterator(text.begin(), text.end(), qualified); ref != std::sregex_iterator(); ++ref)
        references.push_back((*ref)[1].str());
      for (const std::string& reference : references) {
        const std::string lowered = LowerAscii(reference);
        const bool library_unit = std::any_of(std::begin(units), std::end(units), [&](std::string_view unit) {
          return lowered.size() >= unit.size() && lowered.compare(lowered.size() - unit.size(), unit.size(), unit) == 0;
        });
        if (library_unit) {
          EXPECT_EQ(copies.count(lowered), 1u) << path << " refers to " << reference << ", which is no copy";
        }
      }
    }

    std::set<std::string> deleted;
    for (std::string path : plan.deletions()) {
      for (char& c : path)
        if (c == '\\') c = '/';
      deleted.insert(path);
    }
    for (const auto& [path, text] : outputs) EXPECT_EQ(deleted.count(path), 1u) << path << " is not deleted";
  }
}

}  // namespace
}  // namespace vandrel
