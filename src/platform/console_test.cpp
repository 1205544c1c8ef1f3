#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failure.h"

namespace vandrel {
namespace {

// Records every hand-over to the system as one block.
class FakeOutput : public StdOutput {
 public:
  explicit FakeOutput(bool console) : console_(console) {}
  StreamResult Write(const char* data, std::size_t size) override {
    if (result != StreamResult::kOk) return result;
    blocks.emplace_back(data, size);
    return StreamResult::kOk;
  }
  bool IsConsole() const override { return console_; }
  std::string All() const {
    std::string all;
    for (const auto& block : blocks) all += block;
    return all;
  }

  std::vector<std::string> blocks;
  StreamResult result = StreamResult::kOk;

 private:
  bool console_;
};

// Hands out the input in the given chunks, one per read, then end of input;
// as a terminal that ends lines in LF alone when `lf_terminal`.
class FakeInput : public StdInput {
 public:
  explicit FakeInput(std::vector<std::string> chunks, bool lf_terminal = false)
      : chunks_(std::move(chunks)), lf_terminal_(lf_terminal) {}
  bool IsLfTerminal() const override { return lf_terminal_; }
  StreamResult Read(char* buffer, std::size_t size, std::size_t* count) override {
    ++reads;
    *count = 0;
    if (next_ == chunks_.size()) return StreamResult::kOk;
    std::string& chunk = chunks_[next_];
    *count = std::min(size, chunk.size());
    chunk.copy(buffer, *count);
    chunk.erase(0, *count);
    if (chunk.empty()) ++next_;
    return StreamResult::kOk;
  }
  int reads = 0;

 private:
  std::vector<std::string> chunks_;
  std::size_t next_ = 0;
  bool lf_terminal_;
};

TEST(ConsoleOutTest, ConsoleGetsEveryWriteAtOnce) {
  FakeOutput sink(true);
  ConsoleOut out(sink);
  out.Write("Question? ");
  out.WriteLine("line");
  out.WriteLine();
  EXPECT_EQ(sink.blocks, (std::vector<std::string>{"Question? ", "line\r\n", "\r\n"}));
}

TEST(ConsoleOutTest, FileOrPipeGetsBlocksOf256) {
  FakeOutput sink(false);
  ConsoleOut out(sink);
  const std::string text(600, 'x');
  out.WriteLine(text);
  ASSERT_EQ(sink.blocks.size(), 2u);
  EXPECT_EQ(sink.blocks[0].size(), 256u);
  EXPECT_EQ(sink.blocks[1].size(), 256u);
  out.Flush();
  EXPECT_EQ(sink.All(), text + "\r\n");
}

TEST(ConsoleOutTest, FailuresOfStandardOutput) {
  for (auto [result, message] : {std::pair{StreamResult::kIncomplete, "Disk Full"},
                                 std::pair{StreamResult::kBadHandle, "Invalid file handle"}}) {
    FakeOutput sink(true);
    sink.result = result;
    ConsoleOut out(sink);
    try {
      out.WriteLine("x");
      ADD_FAILURE() << message;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), "EInOutError");
      EXPECT_EQ(failure.message(), message);
    }
  }
}

// Reads answers from `chunks` until the input ends; pending output is checked
// to be out before every read.
std::string Answers(std::vector<std::string> chunks, int count, bool lf_terminal) {
  FakeOutput sink(false);
  ConsoleOut out(sink);
  FakeInput input(std::move(chunks), lf_terminal);
  ConsoleIn in(input, out);
  std::string answers;
  for (int i = 0; i < count; ++i) answers += in.ReadAnswer();
  return answers;
}

TEST(ConsoleInTest, ReadAnswerTakesFirstByteOfEachLine) {
  static const struct {
    std::vector<std::string> chunks;
    std::string answers;
    bool lf_terminal = false;
  } cases[] = {
      {{"yes\r\n"}, "y\x1a"},
      {{"No thanks\r\nY\r\n"}, "NY\x1a"},
      {{" y\r\nn\r\n"}, " n\x1a"},
      // An empty console line gives CR; its LF is skipped with it.
      {{"\r\ny\r\n"}, "\ry\x1a"},
      // LF-only input: the empty line is itself the answer (LF), and the skip
      // that follows takes the next line as well.
      {{"\nskipped\nn\n"}, "\nn\x1a"},
      // CR alone ends a line too.
      {{"a\rb\r"}, "ab\x1a"},
      // A line split over several reads.
      {{"y", "es\r", "\nn\r\n"}, "yn\x1a"},
      // A line longer than the 256-byte buffer.
      {{std::string(700, 'q') + "\r\nz\r\n"}, "qz\x1a"},
      {{}, "\x1a\x1a"},
      // A terminal that ends a typed line in LF alone hands over one line a
      // read: Enter alone is an answer (LF) that ends its own line, so the
      // next line is the next answer.
      {{"\n", "y\n"}, "\ny\x1a", true},
      {{"\n", "\n", "maybe\n", "n\n"}, "\n\nmn\x1a", true},
      {{"yes\n", "n\n"}, "yn\x1a", true},
      {{"\r\n", "y\n"}, "\ry\x1a", true},
  };
  for (const auto& c : cases) {
    const int count = static_cast<int>(c.answers.size());
    EXPECT_EQ(Answers(c.chunks, count, c.lf_terminal), c.answers)
        << ::testing::PrintToString(c.chunks) << (c.lf_terminal ? " from a terminal" : "");
  }
}

TEST(ConsoleInTest, WaitForEnterStopsBeforeEndOfFileMark) {
  FakeOutput sink(false);
  ConsoleOut out(sink);
  FakeInput input({"abc\x1a" "def\r\nY\r\n"});
  ConsoleIn in(input, out);
  in.WaitForEnter();
  // The 26 is not consumed by the skip; the next answer is the 26 itself.
  EXPECT_EQ(in.ReadAnswer(), '\x1a');
  EXPECT_EQ(in.ReadAnswer(), 'Y');
}

TEST(ConsoleInTest, WaitForEnterAtEndOfInputReturns) {
  FakeOutput sink(false);
  ConsoleOut out(sink);
  FakeInput input({});
  ConsoleIn in(input, out);
  in.WaitForEnter();
  in.WaitForEnter();
  EXPECT_EQ(in.ReadAnswer(), '\x1a');
}

TEST(ConsoleInTest, PendingOutputLeavesBeforeWaiting) {
  FakeOutput sink(false);
  ConsoleOut out(sink);
  FakeInput input({"y\r\n"});
  ConsoleIn in(input, out);
  out.Write("Question? ");
  EXPECT_TRUE(sink.blocks.empty());
  EXPECT_EQ(in.ReadAnswer(), 'y');
  EXPECT_EQ(sink.All(), "Question? ");
}

TEST(ConsoleInTest, UnusableInputFails) {
  class BadInput : public StdInput {
    StreamResult Read(char*, std::size_t, std::size_t* count) override {
      *count = 0;
      return StreamResult::kBadHandle;
    }
  } input;
  FakeOutput sink(false);
  ConsoleOut out(sink);
  ConsoleIn in(input, out);
  try {
    in.ReadAnswer();
    ADD_FAILURE();
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.message(), "Invalid file handle");
  }
}

}  // namespace
}  // namespace vandrel
