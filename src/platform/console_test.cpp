#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/code_page.h"
#include "base/failure.h"
#include "support/code_pages.h"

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

// Records the hand-overs of a stream that takes Russian text apart, each
// marked by the way it came: "w:" by Write, "r:" by WriteRussian.
class ApartOutput : public StdOutput {
 public:
  explicit ApartOutput(bool apart) : apart_(apart) {}
  StreamResult Write(const char* data, std::size_t size) override {
    blocks.push_back("w:" + std::string(data, size));
    return StreamResult::kOk;
  }
  StreamResult WriteRussian(const char* data, std::size_t size) override {
    blocks.push_back("r:" + std::string(data, size));
    return russian_result;
  }
  bool IsConsole() const override { return true; }
  bool TakesRussianApart() const override { return apart_; }

  std::vector<std::string> blocks;
  StreamResult russian_result = StreamResult::kOk;

 private:
  bool apart_;
};

TEST(ConsoleOutTest, RussianTextReachesAStreamThatTakesItApartByItself) {
  const std::string russian = testing::ToCp866("Ошибка! Файл ");
  const std::string tail = testing::ToCp866(" был бы записан вне каталога portedlib. ");
  ApartOutput sink(true);
  ConsoleOut out(sink);
  out.WriteLine("Error!");
  out.WriteRussian(russian);
  out.Write("..\\x.pas");
  out.WriteRussian(tail);
  out.WriteRussianLine(testing::ToCp866("Всё"));
  EXPECT_EQ(sink.blocks, (std::vector<std::string>{"w:Error!\r\n", "r:" + russian, "w:..\\x.pas", "r:" + tail,
                                                   "r:" + testing::ToCp866("Всё"), "w:\r\n"}));
}

TEST(ConsoleOutTest, RussianTextOfOtherStreamsIsBufferedWithTheRest) {
  // A file or a pipe: the same blocks of 256 bytes as for any text.
  FakeOutput file(false);
  ConsoleOut to_file(file);
  const std::string russian = testing::ToCp866(std::string(200, 'x') + "Всё хорошо");
  to_file.WriteLine("English");
  to_file.WriteRussianLine(russian);
  to_file.WriteRussian(russian);
  EXPECT_EQ(file.blocks, std::vector<std::string>{("English\r\n" + russian + "\r\n" + russian).substr(0, 256)});
  to_file.Flush();
  EXPECT_EQ(file.All(), "English\r\n" + russian + "\r\n" + russian);

  // A console that shows the bytes as they are: one hand-over per write.
  ApartOutput console(false);
  ConsoleOut to_console(console);
  to_console.WriteRussian(russian);
  to_console.WriteRussianLine(russian);
  EXPECT_EQ(console.blocks, (std::vector<std::string>{"w:" + russian, "w:" + russian + "\r\n"}));
}

TEST(ConsoleOutTest, LongRussianTextGoesApartInPiecesOfTheBufferSize) {
  ApartOutput sink(true);
  ConsoleOut out(sink);
  const std::string russian = testing::ToCp866("Вы хотите удалить измененные исходники? ");
  std::string text;
  while (text.size() < 600) text += russian;
  out.Write("pending ");
  out.WriteRussian(text);
  ASSERT_EQ(sink.blocks.size(), 4u);
  EXPECT_EQ(sink.blocks[0], "w:pending ");
  EXPECT_EQ(sink.blocks[1], "r:" + text.substr(0, 256));
  EXPECT_EQ(sink.blocks[2], "r:" + text.substr(256, 256));
  EXPECT_EQ(sink.blocks[3], "r:" + text.substr(512));
}

TEST(ConsoleOutTest, AFailedRussianWriteFails) {
  for (auto [result, message] : {std::pair{StreamResult::kIncomplete, "Disk Full"},
                                 std::pair{StreamResult::kBadHandle, "Invalid file handle"}}) {
    ApartOutput sink(true);
    sink.russian_result = result;
    ConsoleOut out(sink);
    try {
      out.WriteRussian(testing::ToCp866("Всё"));
      ADD_FAILURE() << message;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), "EInOutError");
      EXPECT_EQ(failure.message(), message);
    }
  }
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

// Both streams write into one log, as a console or a shared log file would
// show them.
class LogOutput : public StdOutput {
 public:
  LogOutput(std::string& log, bool console) : log_(log), console_(console) {}
  StreamResult Write(const char* data, std::size_t size) override {
    if (result != StreamResult::kOk) return result;
    log_.append(data, size);
    return StreamResult::kOk;
  }
  bool IsConsole() const override { return console_; }
  StreamResult result = StreamResult::kOk;

 private:
  std::string& log_;
  bool console_;
};

TEST(ErrorOutTest, LinesFollowThePendingOutputAndEndInTheSystemsLineEnd) {
  for (bool console : {false, true}) {
    std::string log;
    LogOutput standard_output(log, console);
    LogOutput standard_error(log, console);
    ConsoleOut out(standard_output);
    ErrorOut err(standard_error, out);
    out.WriteLine("a");
    out.Write("b");
    err.WriteLine("hint");
    out.WriteLine("c");
    out.Flush();
    EXPECT_EQ(log, "a\r\nbhint" + std::string(NativeLineEnd()) + "c\r\n") << console;
  }
}

TEST(ErrorOutTest, AStandardErrorThatTakesNothingChangesNothing) {
  for (StreamResult result : {StreamResult::kIncomplete, StreamResult::kBadHandle}) {
    std::string log;
    LogOutput standard_output(log, false);
    LogOutput standard_error(log, false);
    standard_error.result = result;
    ConsoleOut out(standard_output);
    ErrorOut err(standard_error, out);
    out.Write("x");
    err.WriteLine("lost");
    out.WriteLine("y");
    out.Flush();
    EXPECT_EQ(log, "xy\r\n");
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
