#include "finish/delete_prompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/file_system.h"
#include "product/messages.h"
#include "support/code_pages.h"
#include "support/line_files.h"
#include "support/temp_folder.h"

namespace vandrel {
namespace {

class FakeOutput : public StdOutput {
 public:
  StreamResult Write(const char* data, std::size_t size) override {
    bytes.append(data, size);
    return StreamResult::kOk;
  }
  bool IsConsole() const override { return false; }
  std::string bytes;
};

// Hands out the given input in reads of at most `chunk` bytes, then the end.
class FakeInput : public StdInput {
 public:
  explicit FakeInput(std::string bytes, std::size_t chunk = 256) : bytes_(std::move(bytes)), chunk_(chunk) {}
  StreamResult Read(char* buffer, std::size_t size, std::size_t* count) override {
    *count = std::min({size, chunk_, bytes_.size() - next_});
    bytes_.copy(buffer, *count, next_);
    next_ += *count;
    return StreamResult::kOk;
  }

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t next_ = 0;
};

TEST(ReadDeleteAnswerTest, FirstAcceptedLetterDecides) {
  // `next`: what a following ReadAnswer gives, which shows where the answer
  // loop stopped reading (26: at the end of input).
  static const struct {
    const char* input;
    bool yes;
    char next;
  } cases[] = {
      {"Y\r\nrest", true, 'r'},
      {"y\r\n", true, 26},
      {"yes\r\nrest", true, 'r'},
      {"N\r\n", false, 26},
      {"No thanks\r\nrest", false, 'r'},
      // A blank before the letter is not an answer: the next line is read.
      {" y\r\nn\r\nrest", false, 'r'},
      {" n\r\ny\r\n", true, 26},
      // Empty lines and other letters are passed over.
      {"\r\n\r\nmaybe\r\nY\r\nrest", true, 'r'},
      // LF-only input: an empty line is itself the answer (LF), and the skip
      // after it takes the next line too.
      {"\ny\nn\nrest", false, 'r'},
      {"x\ny\nrest", true, 'r'},
      // The end of input, before or after rejected lines, is a no.
      {"", false, 26},
      {"maybe\r\n \r\n", false, 26},
      {"yes", true, 26},
      // A typed Ctrl+Z counts as that end.
      {"\x1a\r\ny\r\n", false, 'y'},
  };
  for (const auto& c : cases) {
    // The answer loop must not depend on how the input arrives.
    for (std::size_t chunk : {std::size_t{256}, std::size_t{1}}) {
      FakeOutput sink;
      ConsoleOut out(sink);
      FakeInput source(c.input, chunk);
      ConsoleIn in(source, out);
      EXPECT_EQ(ReadDeleteAnswer(in), c.yes) << ::testing::PrintToString(c.input) << " chunk " << chunk;
      EXPECT_EQ(in.ReadAnswer(), c.next) << ::testing::PrintToString(c.input) << " chunk " << chunk;
    }
  }
}

class CleanUpTest : public vandrel::testing::TempFolderTest {
 protected:
  // The files below the current folder, "/" separated, sorted.
  std::set<std::string> Files() const {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder()))
      if (entry.is_regular_file()) files.insert(entry.path().lexically_relative(folder()).generic_string());
    return files;
  }
};

TEST_F(CleanUpTest, DeletesTheRewrittenCopiesThatTheListsName) {
  static const struct {
    const char* label;
    std::vector<std::string> need;
    std::vector<std::string> rename;
    std::vector<std::string> before;  // files below portedlib
    std::vector<std::string> after;
  } cases[] = {
      {"renamed and plain units, compiler output stays",
       {"graphs.pas", "tools.pas", "kol.pas"},
       {"graphs.pas", "tools.pas"},
       {"kolgraphs.pas", "koltools.pas", "kol.pas", "kol.ppu", "kol.o"},
       {"kol.o", "kol.ppu"}},
      {"a stale unprefixed copy goes when another rename entry differs",
       {"graphs.pas"},
       {"graphs.pas", "tools.pas"},
       {"kolgraphs.pas", "graphs.pas"},
       {}},
      {"only the prefixed copy when the one rename entry is equal",
       {"graphs.pas"},
       {"graphs.pas"},
       {"kolgraphs.pas", "graphs.pas"},
       {"graphs.pas"}},
      {"exact comparison: a case variant keeps its prefixed copy",
       {"Graphs.pas"},
       {"graphs.pas"},
       {"kolGraphs.pas", "Graphs.pas"},
       {"kolGraphs.pas"}},
      {"\".txt\" keeps the copy, case-sensitively",
       {"readme.txt", "NOTES.TXT", "notes.txt.bak", "a.pas"},
       {"x.pas"},
       {"readme.txt", "NOTES.TXT", "notes.txt.bak", "a.pas"},
       {"notes.txt.bak", "readme.txt"}},
      {"an empty rename list deletes nothing", {"a.pas", "b.pas"}, {}, {"a.pas", "b.pas"}, {"a.pas", "b.pas"}},
      {"an empty need list deletes nothing", {}, {"a.pas"}, {"a.pas", "kola.pas"}, {"a.pas", "kola.pas"}},
      {"missing files and repeated entries are harmless",
       {"a.pas", "a.pas", "gone.pas"},
       {"x.pas", "y.pas"},
       {"a.pas"},
       {}},
      // The prefix goes before the whole listed name, as for the saved copy.
      {"a folder part in the name",
       {"sub\\unit.pas"},
       {"sub\\unit.pas", "z.pas"},
       {"kolsub/unit.pas", "sub/unit.pas", "sub/kolunit.pas"},
       {"sub/kolunit.pas"}},
  };
  for (const auto& c : cases) {
    // The folder is the current one: empty it, don't replace it.
    for (const auto& entry : std::filesystem::directory_iterator(folder())) std::filesystem::remove_all(entry.path());
    std::filesystem::create_directories(folder() / "portedlib");
    std::set<std::string> sources;
    // The listed sources themselves lie beside the output folder and stay.
    for (const char* name : {"graphs.pas", "a.pas", "readme.txt", "kol.pas"}) {
      WriteFile(name, "source");
      sources.insert(name);
    }
    // The copies under the names the run gives them (lower case on POSIX).
    for (const std::string& name : c.before) WriteFile("portedlib/" + LocalFileName(name), name);

    FakeOutput sink;
    ConsoleOut out(sink);
    CleanUp(out, OutputPlan("kol", testing::ListOf(c.need), testing::ListOf(c.rename)), OutputFolder::Open("portedlib"));
    out.Flush();

    std::set<std::string> expected = sources;
    for (const std::string& name : c.after) expected.insert("portedlib/" + LocalFileName(name));
    EXPECT_EQ(Files(), expected) << c.label;
    EXPECT_EQ(sink.bytes, std::string(MessageText(MessageId::kCleaningUp).english) + "\r\n") << c.label;
  }
}

TEST_F(CleanUpTest, PromptAsksOnceAndCleansUpOnlyOnYes) {
  // The catalogue's texts, the Russian in code page 866 by the tests' own
  // table.
  const Message& ask = MessageText(MessageId::kDeleteQuestion);
  const std::string question = "\r\n" + std::string(ask.english) + "\r\n" + testing::ToCp866(ask.russian.utf8);
  const std::string cleaning_up = std::string(MessageText(MessageId::kCleaningUp).english) + "\r\n";
  static const struct {
    const char* input;
    bool deleted;
  } cases[] = {
      {"maybe\r\n\r\ny\r\n", true},
      {"n\r\n", false},
      {"", false},
  };
  for (const auto& c : cases) {
    WriteFile("portedlib/a.pas", "copy");
    FakeOutput sink;
    ConsoleOut out(sink);
    FakeInput source(c.input);
    ConsoleIn in(source, out);
    RunDeletionPrompt(out, in, OutputPlan("kol", testing::ListOf({"a.pas"}), testing::ListOf({"b.pas"})),
                      OutputFolder::Open("portedlib"));
    out.Flush();
    EXPECT_EQ(sink.bytes, question + (c.deleted ? cleaning_up : "")) << c.input;
    EXPECT_EQ(Exists("portedlib/a.pas"), !c.deleted) << c.input;
  }
}

}  // namespace
}  // namespace vandrel
