#include "rewrite/line_changes.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "text_files/line_list.h"
#include "rewrite/file_rewriter.h"
#include "rewrite/rewrite_rules.h"
#include "support/rewrite_lines.h"

namespace vandrel {
namespace {

// Replacements written out, "before_at>after_at" each, "!" for one inside
// a longer word; "?" when they were not located.
std::string Written(std::span<const Replacement> replacements, bool located) {
  if (!located) return "?";
  std::string text;
  for (const Replacement& r : replacements)
    text += std::to_string(r.before_at) + ">" + std::to_string(r.after_at) + (r.inside_word ? "! " : " ");
  return text;
}

// Collects what a ChangeWatcher reports, with the line numbers.
class Recorder final : public ChangeWatcher {
 public:
  Recorder(const RenameNames& names, std::string_view source) : ChangeWatcher(names, source, Told::kEveryLine) {}
  struct Change {
    std::size_t line;
    std::string before;
    std::string after;
    std::string replacements;  // Written()
    std::vector<Replacement> found;
    bool operator==(const Change& other) const {
      return line == other.line && before == other.before && after == other.after &&
             replacements == other.replacements;
    }
  };
  std::vector<Change> changes;

 private:
  void OnChanged(const ChangedLine& line) override {
    changes.push_back({LineNumberAt(source(), line.source_at), std::string(line.before), std::string(line.after),
                       Written(line.replacements, line.located),
                       std::vector<Replacement>(line.replacements.begin(), line.replacements.end())});
  }
};

void PrintTo(const Recorder::Change& change, std::ostream* out) {
  *out << change.line << ": \"" << change.before << "\" -> \"" << change.after << "\" [" << change.replacements << "]";
}

// The product's rewriting of `source` with a watcher between it and the
// output: the changes it reports, and the output.
std::vector<Recorder::Change> WatchRewrite(const std::vector<std::string>& entries, std::string_view file_name,
                                           const std::string& source, std::string* output) {
  const RewriteRules rules("kol", entries);
  const RenameNames names("kol", entries);
  FileRewriter rewriter(rules);
  testing::StringSink sink;
  Recorder recorder(names, source);
  rewriter.Rewrite(file_name, source, sink, &recorder);
  *output = sink.bytes;
  return recorder.changes;
}

// The changes as a plain comparison of the lines finds them, with the
// replacements read from each changed line's bytes alone.
std::vector<Recorder::Change> LineByLine(const std::vector<std::string>& entries, const std::string& source,
                                         const std::string& output) {
  const RenameNames names("kol", entries);
  const std::vector<std::string> before = SplitLines(source);
  const std::vector<std::string> after = SplitLines(output);
  std::vector<Recorder::Change> changes;
  EXPECT_EQ(before.size(), after.size());
  std::vector<Replacement> found;
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
    if (before[i] == after[i]) continue;
    const bool located = FindReplacements(names, before[i], after[i], &found);
    changes.push_back({i + 1, before[i], after[i], Written(found, located), found});
  }
  return changes;
}

TEST(ChangeWatcherTest, ReportsEveryChangedLineWithItsNumberAndReplacements) {
  static const struct {
    const char* what;
    std::string source;
  } cases[] = {
      {"CR LF", "unit Graphs;\r\ninterface\r\nuses Tools;\r\nvar X: Integer;\r\nbegin\r\n  Tools.Run;\r\nend.\r\n"},
      {"LF, CR, CR LF, no end", "uses Tools;\nconst A = 1;\rx := Tools.Y;\r\n\n\ny := Graphs.Z"},
      {"empty lines only", "\r\n\r\n\n"},
      {"empty", ""},
      {"nothing changes", "program P;\r\nbegin\r\nend.\r\n"},
  };
  const std::vector<std::string> entries = {"graphs.pas", "tools.pas"};
  for (const auto& c : cases) {
    std::string output;
    const auto changes = WatchRewrite(entries, "x.pas", c.source, &output);
    EXPECT_EQ(output, testing::RewriteBytes(RewriteRules("kol", entries), "x.pas", c.source)) << c.what;
    EXPECT_EQ(changes, LineByLine(entries, c.source, output)) << c.what;
  }
}

// Long files go the rewriting's fast ways (runs of unchanged lines handed
// on from the source, lines built from their hits, lines with the runs
// before them) and its general way (a line with many hits, a header line
// scanned alone): every changed line must be told, with the replacements
// that its bytes show, on all of them. The names include one that starts
// another ("graphs", "graphsex"), so that two prefixes go in at one place;
// one that starts with the prefix's first letter, which reads the lines
// without passing equal bytes over; and one inside another ("panel" in
// "toolpanel"), whose prefix splits the longer name after it went in.
// Where a name starts with the prefix's first letter, the bytes of such a
// line alone do not tell the replacements apart; there the replacements
// told must give the line as written.
TEST(ChangeWatcherTest, TellsEveryChangedLineOnGeneratedFiles) {
  std::mt19937 random(21);
  std::string many_hits = "  X";
  for (int i = 0; i < 80; ++i) many_hits += " + Tools.A";
  const char* pieces[] = {"uses Graphs, Tools;", "var A: Integer;", "  X := Graphs.Count;", "  Y := TGraphsItem(Z);",
                          "begin", "  { comment }", "", "  Tools.Run(Tools.Size);", "end;", "const K = 2;",
                          "  GraphsEx.Y(GraphsExItem);", "  Keys.A := Keys_B; k := XKeys.Keys;",
                          "unit Keys; interface uses Graphs;", "implementation", "uses ToolPanel, Panel;",
                          "  ToolPanel.Show(Panel.Top);", many_hits.c_str()};
  const char* ends[] = {"\r\n", "\r\n", "\r\n", "\n", "\r"};
  const std::vector<std::string> entry_sets[] = {{"graphs.pas", "tools.pas"},
                                                 {"graphs.pas", "graphsex.pas", "tools.pas"},
                                                 {"graphsex.pas", "graphs.pas", "keys.pas", "tools.pas"},
                                                 {"toolpanel.pas", "panel.pas", "graphs.pas", "keys.pas"}};
  std::size_t unreadable = 0;
  for (const std::vector<std::string>& entries : entry_sets) {
    for (int round = 0; round < 40; ++round) {
      std::string source;
      const bool crlf_only = round % 2 == 0;
      const int lines = 1 + static_cast<int>(random() % 400);
      for (int i = 0; i < lines; ++i) {
        source += pieces[random() % std::size(pieces)];
        source += crlf_only ? "\r\n" : ends[random() % std::size(ends)];
      }
      std::string output;
      const auto changes = WatchRewrite(entries, "x.pas", source, &output);
      const auto expected = LineByLine(entries, source, output);
      ASSERT_EQ(changes.size(), expected.size()) << entries[0] << ", round " << round;
      for (std::size_t i = 0; i < changes.size(); ++i) {
        const Recorder::Change& told = changes[i];
        const Recorder::Change& read = expected[i];
        EXPECT_EQ(told.line, read.line);
        EXPECT_EQ(told.before, read.before);
        EXPECT_EQ(told.after, read.after);
        if (read.replacements != "?") {
          EXPECT_EQ(told.replacements, read.replacements) << told.after;
        } else if (told.replacements != "?") {
          ++unreadable;
          const std::optional<std::string> rebuilt = testing::WithPrefixesAt(told.before, told.found);
          EXPECT_TRUE(rebuilt && EqualIgnoringAsciiCase(*rebuilt, told.after)) << told.after;
        }
      }
    }
  }
  EXPECT_GT(unreadable, 0u);  // the lines that only the places tell were met
}

// The counter of a run takes the places of the prefixes from the rewriting
// where it has them; over generated files it must count what a close look
// at every changed line, from its bytes alone, counts. The names include
// one that starts another ("graphs", "graphsex"), so that two prefixes go
// in at one place, and one that starts with the prefix's first letter,
// which reads the lines without passing equal bytes over.
TEST(InsideWordCounterTest, CountsWhatEveryChangedLineHolds) {
  std::mt19937 random(7);
  const char* pieces[] = {"uses Graphs, GraphsEx;", "var A: Integer;", "  X := Graphs.Count;", "  Y := TGraphsItem(Z);",
                          "begin", "  { graphs }", "", "  MyGraphs.Run(Graphs.Size);", "type TGraphsList = class",
                          "const K = 2;", "  Tools.X := 1;", "  GraphsEx.Y(GraphsExItem);", "  Keys.A := Keys_B;",
                          "unit Keys; interface uses Graphs;", "implementation", "  k := XKeys.Keys;"};
  const std::vector<std::string> entry_sets[] = {{"graphs.pas", "tools.pas"},
                                                 {"graphs.pas", "graphsex.pas", "tools.pas"},
                                                 {"graphsex.pas", "graphs.pas", "keys.pas"}};
  for (const std::vector<std::string>& entries : entry_sets) {
    const RewriteRules rules("kol", entries);
    const RenameNames names("kol", entries);
    for (int round = 0; round < 40; ++round) {
      std::string source;
      const int lines = 1 + static_cast<int>(random() % 300);
      for (int i = 0; i < lines; ++i) source += std::string(pieces[random() % std::size(pieces)]) + "\r\n";
      InsideWordTally tally;
      InsideWordCounter counter(names, source, &tally);
      testing::StringSink sink;
      FileRewriter(rules).Rewrite("x.pas", source, sink, &counter);
      std::size_t expected = 0;
      std::size_t first_line = 0;
      std::vector<Replacement> found;
      for (const Recorder::Change& change : LineByLine(entries, source, sink.bytes)) {
        ASSERT_TRUE(FindReplacements(names, change.before, change.after, &found)) << change.after;
        for (const Replacement& replacement : found) {
          if (!replacement.inside_word) continue;
          if (expected++ == 0) first_line = change.line;
        }
      }
      EXPECT_EQ(tally.count, expected) << entries[0] << ", round " << round;
      EXPECT_EQ(tally.line, first_line) << entries[0] << ", round " << round;
    }
  }
}

// Where the prefix went in, and which replacements fall inside longer
// words, for lines as the product's rewriting changes them.
TEST(FindReplacementsTest, LocatesEachPrefixAndTellsLongerWords) {
  static const struct {
    std::vector<std::string> entries;
    std::string lines;  // the file, with the line to look at last
    std::vector<std::size_t> before_at;
    std::vector<bool> inside;
  } cases[] = {
      {{"graphs.pas", "tools.pas"}, "uses Windows, Graphs, Tools;", {14, 22}, {false, false}},
      // The header form: a letter after the name as well as before.
      {{"graphs.pas"}, "uses GraphsEx;", {5}, {true}},
      // A longer word that ends the line, and a whole name that does.
      {{"graphs.pas"}, "uses GraphsX", {5}, {true}},
      {{"graphs.pas"}, "uses A, GraphsX", {8}, {true}},
      {{"graphs.pas"}, "uses A, Graphs", {8}, {false}},
      {{"err.pas"}, "  fREError: Integer;", {5}, {true}},
      {{"err.pas"}, "uses err_x;", {5}, {true}},
      {{"err.pas"}, "uses err, x1err;", {5, 12}, {false, true}},
      // The body form ends in "." and has only the byte before it.
      {{"objects.pas"}, "begin\r\n  FObjects.Free; Objects.Done;", {3, 17}, {true, false}},
      {{"graphs.pas"}, "begin\r\n  x := Graphs.Count + 1;", {7}, {false}},
      {{"graphs.pas"}, "begin\r\n\tif\tGraphs.X then", {4}, {false}},
      // A name that starts as the prefix does: no bytes are passed over.
      {{"kernel.pas"}, "uses kernel, mykernel;", {5, 15}, {false, true}},
      // A second prefix at the same place stands after the first.
      {{"graphs.pas", "graph.pas"}, "uses graphs;", {5, 5}, {false, true}},
  };
  for (const auto& c : cases) {
    const RewriteRules rules("kol", c.entries);
    const std::string output = testing::RewriteBytes(rules, "x.pas", c.lines);
    const std::string before = SplitLines(c.lines).back();
    const std::string after = SplitLines(output).back();
    std::vector<Replacement> found;
    ASSERT_TRUE(FindReplacements(RenameNames("kol", c.entries), before, after, &found)) << after;
    ASSERT_EQ(found.size(), c.before_at.size()) << after;
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].before_at, c.before_at[i]) << after << " #" << i;
      EXPECT_EQ(found[i].inside_word, c.inside[i]) << after << " #" << i;
      EXPECT_EQ(after.substr(found[i].after_at, 3), "kol") << after << " #" << i;
    }
  }
}

// A name that the prefix holds: each replacement makes the next occurrence,
// inside the prefix just put in, until the occurrence count stops at 255.
TEST(FindReplacementsTest, ANameInsideThePrefixIsCountedUpToTheCap) {
  const std::vector<std::string> entries = {"ol.pas"};
  const std::string after = SplitLines(testing::RewriteBytes(RewriteRules("kol", entries), "x.pas", "uses ol;"))[0];
  std::vector<Replacement> found;
  ASSERT_TRUE(FindReplacements(RenameNames("kol", entries), "uses ol;", after, &found));
  ASSERT_EQ(found.size(), 255u);
  EXPECT_FALSE(found[0].inside_word);
  for (std::size_t i = 1; i < found.size(); ++i) EXPECT_TRUE(found[i].inside_word) << i;
}

TEST(FindReplacementsTest, TheAssemblerSwitchIsNoReplacementAndOtherChangesAreNotRead) {
  const RenameNames names("kol", {"graphs.pas"});
  std::vector<Replacement> found;
  EXPECT_TRUE(FindReplacements(names, "{$define asm_version}", "{.$define asm_version}", &found));
  EXPECT_TRUE(found.empty());
  // Not a line the rewriting can have made: nothing is claimed.
  EXPECT_FALSE(FindReplacements(names, "uses graphs;", "uses kolgraphs; x", &found));
  EXPECT_TRUE(found.empty());
  EXPECT_FALSE(FindReplacements(names, "uses graphs;", "uses kolother;", &found));
}

TEST(InsideWordCounterTest, CountsAndKeepsTheFirst) {
  const std::vector<std::string> entries = {"objects.pas"};
  const RewriteRules rules("kol", entries);
  const RenameNames names("kol", entries);
  const std::string source = "uses objects;\r\nbegin\r\n  FObjects.Free;\r\n  Objects.X;\r\n  MyObjects.Y; AObjects.Z;\r\n";
  InsideWordTally tally;
  testing::StringSink sink;
  InsideWordCounter counter(names, source, &tally);
  FileRewriter(rules).Rewrite("x.pas", source, sink, &counter);
  EXPECT_EQ(tally.count, 3u);
  EXPECT_EQ(tally.line, 3u);
  EXPECT_EQ(tally.before, "  FObjects.Free;");
  EXPECT_EQ(tally.after, "  Fkolobjects.Free;");  // the entry's letter case
  EXPECT_EQ(sink.bytes, testing::RewriteBytes(rules, "x.pas", source));

  // Of a long line only the start is kept.
  const std::string long_source = "begin\r\n" + std::string(5000, ' ') + "FObjects.X;\r\n";
  InsideWordTally long_tally;
  InsideWordCounter long_counter(names, long_source, &long_tally);
  DroppedLines dropped;
  FileRewriter(rules).Rewrite("x.pas", long_source, dropped, &long_counter);
  EXPECT_EQ(long_tally.count, 1u);
  EXPECT_EQ(long_tally.line, 2u);
  EXPECT_EQ(long_tally.before, std::string(InsideWordTally::kMostKept, ' '));
}

// A name inside a longer one splits it when its prefix goes in after the
// longer one's. With a name that starts with the prefix's first letter
// ("keys"), the bytes of such a line alone do not tell the replacements
// apart; the places the rewriting kept do.
TEST(InsideWordCounterTest, CountsANameThatSplitsALongerOne) {
  static const struct {
    std::vector<std::string> entries;
    std::string source;
    std::size_t count;
    std::string after;  // the first such line as written
  } cases[] = {
      {{"toolpanel.pas", "panel.pas", "keys.pas"}, "uses ToolPanel;\r\n", 1, "uses koltoolkolpanel;"},
      {{"toolpanel.pas", "panel.pas", "keys.pas"}, "begin\r\n  ToolPanel.Show(Panel.Top);\r\n", 1,
       "  koltoolkolpanel.Show(kolpanel.Top);"},
      {{"panel.pas", "toolpanel.pas", "keys.pas"}, "uses ToolPanel;\r\n", 1, "uses Toolkolpanel;"},
      {{"toolpanel.pas", "panel.pas", "keys.pas"}, "uses Panel, Keys;\r\n", 0, ""},
  };
  for (const auto& c : cases) {
    const RewriteRules rules("kol", c.entries);
    const RenameNames names("kol", c.entries);
    InsideWordTally tally;
    InsideWordCounter counter(names, c.source, &tally);
    DroppedLines dropped;
    FileRewriter(rules).Rewrite("x.pas", c.source, dropped, &counter);
    EXPECT_EQ(tally.count, c.count) << c.source;
    EXPECT_EQ(tally.after, c.after) << c.source;
  }
}

}  // namespace
}  // namespace vandrel
