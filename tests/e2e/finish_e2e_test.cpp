// The finishing stages seen from outside: the compiler run, the deletion
// question with its clean-up, and the notes with the viewer. The compiler and
// the viewer are the suite's stand-in, which records how it was started.
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/expected_texts.h"
#include "e2e/harness.h"
#include "platform/code_page.h"

namespace vandrel::e2e {
namespace {

namespace fs = std::filesystem;

// What a stand-in writes to standard output when VANDREL_STANDIN_OUTPUT is
// set: shows where the programs' output lands among the tool's own.
constexpr char kStandinOutput[] = "<standin>";

// The compiler's arguments as the program receives them: split at the
// blanks, and on POSIX with the local separator in the path.
std::vector<std::string> CompilerArguments() {
  return CompilerArgumentWords("portedlib" + Sep() + "kol.pas");
}

// Checks the report's form and returns its "KIND : MESSAGE" line.
std::string ReportedFailure(const std::string& report) {
  static const std::regex form(
      "An unhandled exception occurred at \\$([0-9A-F]{8}) :\r\n"
      "([^\r\n]*)\r\n"
      "  \\$([0-9A-F]{8})\r\n"
      "(  \\$[0-9A-F]{8}\r\n){0,16}"
      "\r\n");
  std::smatch match;
  if (!std::regex_match(report, match, form)) {
    ADD_FAILURE() << "not a failure report:\n" << Printable(report);
    return "";
  }
  EXPECT_EQ(match[1], match[3]) << "the first address is the failing place";
  return match[2];
}

class FinishTest : public E2eTest {
 protected:
  // A small library: the main unit, two renamed units and a text file, all
  // listed; the rewritten copies are kol.pas, kolgraphs.pas, koltools.pas and
  // readme.txt.
  void SetUp() override {
    E2eTest::SetUp();
    if (HasFatalFailure()) return;
    WriteFile("needfiles.txt", CrLf({"kol.pas", "graphs.pas", "tools.pas", "readme.txt"}));
    WriteFile("renfiles.txt", CrLf({"graphs.pas", "tools.pas"}));
    WriteFile("kol.pas", CrLf({"unit kol;", "interface", "uses Graphs, Tools;", "implementation", "end."}));
    WriteFile("graphs.pas", CrLf({"unit Graphs;", "interface", "implementation", "end."}));
    WriteFile("tools.pas", CrLf({"unit Tools;", "interface", "implementation", "end."}));
    WriteFile("readme.txt", CrLf({"read me"}));
    sources_ = Snapshot();
  }

  // The listed sources are never changed by a run.
  void ExpectSourcesUnchanged() {
    FolderSnapshot now = Snapshot();
    for (const auto& [name, bytes] : sources_) EXPECT_EQ(now[name], bytes) << name;
  }

  // The names below portedlib, without the folder itself.
  std::set<std::string> OutputNames() const {
    std::set<std::string> names;
    for (const auto& [name, bytes] : SnapshotBelow("portedlib")) names.insert(name);
    return names;
  }

  void ExpectCompilerCall(const StandinCall& call) {
    ASSERT_FALSE(call.args.empty());
    std::vector<std::string> rest(call.args.begin() + 1, call.args.end());
    EXPECT_EQ(rest, CompilerArguments());
    if (CurrentTarget().windows) {
      EXPECT_EQ(call.args[0], "fpc.exe");
      EXPECT_EQ(call.command_line.value_or("(none)"), kCompilerCommandLine);
    } else {
      // Found on PATH as named: the harness's folder holds fpc.exe and fpc.
      EXPECT_EQ(fs::path(call.args[0]).filename(), "fpc.exe") << call.args[0];
    }
  }

  void ExpectViewerCall(const StandinCall& call) {
    ASSERT_FALSE(call.args.empty());
    EXPECT_EQ(std::vector<std::string>(call.args.begin() + 1, call.args.end()),
              std::vector<std::string>{"vandrelinfo.txt"});
    if (CurrentTarget().windows) {
      EXPECT_EQ(call.args[0], "notepad.exe");
      EXPECT_EQ(call.command_line.value_or("(none)"), "\"notepad.exe\" vandrelinfo.txt");
    } else {
      EXPECT_EQ(fs::path(call.args[0]).filename(), "notepad.exe") << call.args[0];
    }
  }

  // Native runs without the system folders on PATH, so that nothing but the
  // stand-ins can be found (not the installed compiler, not less).
  RunOptions Isolated(const std::string& input) const {
    RunOptions options;
    options.stdin_bytes = input;
    options.system_path = false;
    options.env["VISUAL"] = std::nullopt;
    options.env["EDITOR"] = std::nullopt;
    // The code-page texts: a UTF-8 locale would have them in UTF-8.
    options.env["LC_ALL"] = "C";
    return options;
  }

  FolderSnapshot sources_;
};

TEST_F(FinishTest, StagesRunInOrderWithTheFixedCommandLines) {
  RunOptions options = Isolated("n\r\n");
  options.env["VANDREL_STANDIN_OUTPUT"] = kStandinOutput;
  ProcessResult result = Run(options);
  EXPECT_EQ(result.exit_status, 0);
  // The tool's pending output leaves before each program starts, and the
  // question comes between the compiler and the viewer.
  EXPECT_EQ(Printable(result.out),
            Printable(kBanner + StartPair() + kStandinOutput + Question() + kStandinOutput));

  std::vector<StandinCall> compiler = StandinCalls("fpc");
  ASSERT_EQ(compiler.size(), 1u);
  ExpectCompilerCall(compiler[0]);
  std::vector<StandinCall> viewer = StandinCalls("notepad");
  ASSERT_EQ(viewer.size(), 1u);
  ExpectViewerCall(viewer[0]);
  ExpectSourcesUnchanged();
}

TEST_F(FinishTest, YesDeletesTheRewrittenSourcesAndNothingElse) {
  // What the compiler leaves, and a stale unprefixed copy of a renamed unit
  // from an earlier run: the clean-up removes the latter only.
  WriteFile("portedlib/kol.ppu", "unit");
  for (const char* input : {"y\r\n", "yes\r\n", "maybe\r\n y\r\nY\r\n", "\ny\n"}) {
    SCOPED_TRACE(Printable(input));
    std::error_code ignored;
    for (const char* name : {"vandrelinfo.txt", "fpc.calls", "notepad.calls"}) fs::remove(folder() / name, ignored);
    WriteFile("portedlib/graphs.pas", "stale");
    ProcessResult result = Run(Isolated(input));
    EXPECT_EQ(result.exit_status, 0);
    if (std::string(input) == "\ny\n") {
      // LF-only input: the empty line is the answer (passed over) and the skip
      // after it takes the "y" line too; the end of input then says no.
      EXPECT_EQ(Printable(result.out), Printable(kBanner + StartPair() + Question()));
      EXPECT_EQ(OutputNames(), (std::set<std::string>{"portedlib/graphs.pas", "portedlib/kol.pas", "portedlib/kol.ppu",
                                                      "portedlib/" + kPrefix + "graphs.pas",
                                                      "portedlib/" + kPrefix + "tools.pas", "portedlib/readme.txt"}));
    } else {
      EXPECT_EQ(Printable(result.out), Printable(kBanner + StartPair() + Question() + CleaningUp()));
      // ".txt" copies stay.
      EXPECT_EQ(OutputNames(), (std::set<std::string>{"portedlib/kol.ppu", "portedlib/readme.txt"}));
    }
    EXPECT_EQ(StandinCalls("notepad").size(), 1u);
    EXPECT_EQ(ReadFile("vandrelinfo.txt"), NotesBytes(ReportedFolder(folder())));
    ExpectSourcesUnchanged();
  }
}

TEST_F(FinishTest, NoAndEndOfInputKeepEverything) {
  struct Case {
    const char* label;
    Input input;
    const char* bytes;
  };
  for (const Case& c : {Case{"N", Input::kBytes, "N\r\n"}, Case{"No thanks", Input::kBytes, "No thanks\r\n"},
                        Case{"end of input", Input::kBytes, "what?\r\n"}, Case{"/dev/null", Input::kNull, ""},
                        Case{"Ctrl+Z", Input::kBytes, "\x1a\r\ny\r\n"}}) {
    SCOPED_TRACE(c.label);
    std::error_code ignored;
    fs::remove_all(folder() / "portedlib", ignored);
    fs::remove(folder() / "notepad.calls", ignored);
    RunOptions options = Isolated(c.bytes);
    options.input = c.input;
    ProcessResult result = Run(options);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(Printable(result.out), Printable(kBanner + StartPair() + Question()));
    EXPECT_EQ(OutputNames(), (std::set<std::string>{"portedlib/kol.pas", "portedlib/" + kPrefix + "graphs.pas",
                                                    "portedlib/" + kPrefix + "tools.pas", "portedlib/readme.txt"}));
    // The notes follow in either case.
    EXPECT_EQ(StandinCalls("notepad").size(), 1u);
    ExpectSourcesUnchanged();
  }
}

// A failed build ends the run after the compiler's output with its pair and
// a wait for Enter: no question (a "y" typed ahead is taken by the wait and
// deletes nothing), no notes (an earlier file stays as it was), no viewer,
// and the rewritten sources stay. A successful build goes on as ever.
TEST_F(FinishTest, FailedBuildEndsTheRunWithItsPairAndStatus1) {
  const std::string old_notes = "notes of an earlier run\r\n";
  struct Case {
    const char* status;
    Input input;
  };
  for (const Case& c : {Case{"1", Input::kBytes}, Case{"217", Input::kBytes}, Case{"2", Input::kNull}}) {
    SCOPED_TRACE(c.status);
    std::error_code ignored;
    fs::remove_all(folder() / "portedlib", ignored);
    for (const char* name : {"fpc.calls", "notepad.calls"}) fs::remove(folder() / name, ignored);
    WriteFile("vandrelinfo.txt", old_notes);
    RunOptions options = Isolated("y\r\ny\r\n");
    options.input = c.input;
    options.env["VANDREL_STANDIN_STATUS_FPC"] = c.status;
    options.env["VANDREL_STANDIN_OUTPUT"] = kStandinOutput;
    ProcessResult result = Run(options);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(Printable(result.out), Printable(kBanner + StartPair() + kStandinOutput + FailedBuildPair(c.status)));
    EXPECT_TRUE(ErrIs(result.err, ""));
    EXPECT_EQ(OutputNames(), (std::set<std::string>{"portedlib/kol.pas", "portedlib/" + kPrefix + "graphs.pas",
                                                    "portedlib/" + kPrefix + "tools.pas", "portedlib/readme.txt"}));
    EXPECT_EQ(StandinCalls("fpc").size(), 2u) << "the build, then the question of its settings for the hints";
    EXPECT_FALSE(Exists("notepad.calls"));
    EXPECT_EQ(ReadFile("vandrelinfo.txt"), old_notes);
    ExpectSourcesUnchanged();
  }
}

TEST_F(FinishTest, NotesReplaceAnEarlierFile) {
  WriteFile("vandrelinfo.txt", std::string(3000, 'x') + "\r\nold notes\r\n");
  ProcessResult result = Run(Isolated("n\r\n"));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(Printable(ReadFile("vandrelinfo.txt")), Printable(NotesBytes(ReportedFolder(folder()))));
}

TEST_F(FinishTest, MissingCompilerEndsTheRunBeforeTheQuestion) {
  RunOptions options = Isolated("y\r\n");
  options.standins = {"notepad.exe"};
  ProcessResult result = Run(options);
  EXPECT_EQ(result.exit_status, 217);
  const std::string head = kBanner + StartPair();
  ASSERT_EQ(Printable(result.out.substr(0, head.size())), Printable(head));
  EXPECT_EQ(ReportedFailure(result.out.substr(head.size())),
            std::string("EOSError : Failed to execute ") + kCompilerCommandLine + " : 2");
  // After the report, on standard error: what was looked for, and where it
  // comes from.
  EXPECT_TRUE(ErrIs(result.err, CompilerNotFoundHint()));
  // No question, no notes, and the rewritten sources stay.
  EXPECT_EQ(OutputNames(), (std::set<std::string>{"portedlib/kol.pas", "portedlib/" + kPrefix + "graphs.pas",
                                                  "portedlib/" + kPrefix + "tools.pas", "portedlib/readme.txt"}));
  EXPECT_FALSE(Exists("vandrelinfo.txt"));
  EXPECT_FALSE(Exists("notepad.calls"));
  ExpectSourcesUnchanged();
}

TEST_F(FinishTest, MissingViewerEndsTheRunAfterTheNotes) {
  RunOptions options = Isolated("y\r\n");
  options.standins = {"fpc.exe"};
  if (CurrentTarget().windows) {
    // Wine has a notepad of its own in its system folder; keep it from
    // starting.
    options.env["WINEDLLOVERRIDES"] = "notepad.exe=d";
  }
  ProcessResult result = Run(options);
  EXPECT_EQ(result.exit_status, 217);
  const std::string head = kBanner + StartPair() + Question() + CleaningUp();
  ASSERT_EQ(Printable(result.out.substr(0, head.size())), Printable(head));
  const std::string failure = ReportedFailure(result.out.substr(head.size()));
  EXPECT_EQ(failure.rfind("EOSError : Failed to execute \"notepad.exe\" vandrelinfo.txt : ", 0), 0u) << failure;
  if (!CurrentTarget().windows) {
    EXPECT_EQ(failure, "EOSError : Failed to execute \"notepad.exe\" vandrelinfo.txt : 2");
  }
  EXPECT_EQ(ReadFile("vandrelinfo.txt"), NotesBytes(ReportedFolder(folder())));
  EXPECT_EQ(StandinCalls("fpc").size(), 1u);
}

TEST_F(FinishTest, WithoutNotepadThePosixViewerComesFromVisualOrEditor) {
  if (CurrentTarget().windows) GTEST_SKIP() << "Windows runs its own notepad.exe";
  struct Case {
    const char* visual;
    const char* editor;
    std::vector<std::string> arguments;  // after argv[0]
  };
  for (const Case& c : {Case{"viewer -x", "editor", {"-x", "vandrelinfo.txt"}},
                        Case{"", "editor --wait", {"--wait", "vandrelinfo.txt"}},
                        Case{"missing", "editor", {"vandrelinfo.txt"}}}) {
    SCOPED_TRACE(c.visual);
    std::error_code ignored;
    for (const char* name : {"viewer.calls", "editor.calls"}) fs::remove(folder() / name, ignored);
    RunOptions options = Isolated("n\r\n");
    options.standins = {"fpc.exe", "viewer", "editor"};
    options.env["VISUAL"] = c.visual;
    options.env["EDITOR"] = c.editor;
    ProcessResult result = Run(options);
    EXPECT_EQ(result.exit_status, 0) << Printable(result.out);
    const std::string used = std::string(c.visual).rfind("viewer", 0) == 0 ? "viewer" : "editor";
    std::vector<StandinCall> calls = StandinCalls(used);
    ASSERT_EQ(calls.size(), 1u) << used;
    EXPECT_EQ(std::vector<std::string>(calls[0].args.begin() + 1, calls[0].args.end()), c.arguments);
    EXPECT_EQ(StandinCalls(used == "viewer" ? "editor" : "viewer").size(), 0u);
  }
}

}  // namespace
}  // namespace vandrel::e2e
