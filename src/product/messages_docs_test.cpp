// The message tables of README.md, the manual page and doc/internals.md held
// against the catalogue: every message of the console is there as the
// catalogue writes it, and no other.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "product/messages.h"
#include "support/source_tree.h"

namespace vandrel {
namespace {

// The lines of a file of the source tree.
std::vector<std::string> SourceLines(const std::string& relative) { return testing::Lines(testing::SourceText(relative)); }


// The lines after the one that is `heading`, up to the next that begins with
// `next`.
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& heading,
                                 const std::string& next) {
  const auto start = std::find(lines.begin(), lines.end(), heading);
  EXPECT_NE(start, lines.end()) << heading;
  if (start == lines.end()) return {};
  const auto end = std::find_if(start + 1, lines.end(), [&](const std::string& line) { return line.rfind(next, 0) == 0; });
  return {start + 1, end};
}

// A text as the documentation shows it: the hole by its name, without the
// blanks at either end.
std::string Shown(std::string_view text) {
  const HoledText split = SplitAtHole(text);
  std::string shown = std::string(split.before) + std::string(split.hole) + std::string(split.after);
  shown.erase(0, shown.find_first_not_of(' '));
  shown.erase(shown.find_last_not_of(' ') + 1);
  return shown;
}

// The texts in backticks of the first cell of each row of the first
// Markdown table in `section`.
std::vector<std::vector<std::string>> FirstCells(const std::vector<std::string>& section) {
  std::vector<std::vector<std::string>> rows;
  const auto table = std::find_if(section.begin(), section.end(), [](const std::string& line) { return line.rfind("|", 0) == 0; });
  for (auto it = table; it != section.end() && it->rfind("|", 0) == 0; ++it) {
    const std::string& line = *it;
    if (line.rfind("| `", 0) != 0) continue;
    const std::string cell = line.substr(2, line.find(" | ", 2) - 2);
    std::vector<std::string> quoted;
    for (std::size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open)) {
      const std::size_t close = cell.find('`', open + 1);
      quoted.push_back(cell.substr(open + 1, close - open - 1));
      open = close + 1;
    }
    rows.push_back(quoted);
  }
  return rows;
}

// The tags of a troff list (.TP) set in bold by .B (words joined by blanks)
// or alternating by .BI (joined without), their escapes read.
std::vector<std::vector<std::string>> ManTags(const std::vector<std::string>& section) {
  std::vector<std::vector<std::string>> tags;
  for (std::size_t i = 0; i + 1 < section.size(); ++i) {
    if (section[i] != ".TP") continue;
    std::istringstream macro(section[i + 1]);
    std::string name;
    macro >> name;
    std::vector<std::string> arguments;
    for (std::string word; macro >> std::ws && !macro.eof();) {
      if (macro.peek() == '"') {
        macro.get();
        std::getline(macro, word, '"');
      } else {
        macro >> word;
      }
      arguments.push_back(word);
    }
    std::string tag;
    for (const std::string& argument : arguments) tag += (tag.empty() || name != ".B" ? "" : " ") + argument;
    for (const auto& [escape, character] : {std::pair<std::string, std::string>{"\\-", "-"}, {"\\e", "\\"}, {"\\&", ""}})
      for (std::size_t at = tag.find(escape); at != std::string::npos; at = tag.find(escape, at + character.size()))
        tag.replace(at, escape.size(), character);
    tags.push_back({tag});
  }
  return tags;
}

// Each expected row once in `rows`, and no other row.
void ExpectRows(const std::string& where, const std::vector<std::vector<std::string>>& rows,
                const std::vector<std::vector<std::string>>& expected) {
  auto text = [](const std::vector<std::string>& row) {
    std::string joined;
    for (const std::string& cell : row) joined += (joined.empty() ? "" : " / ") + cell;
    return joined;
  };
  for (const auto& row : expected)
    EXPECT_EQ(std::count(rows.begin(), rows.end(), row), 1) << where << " lacks the message: " << text(row);
  for (const auto& row : rows)
    EXPECT_TRUE(std::find(expected.begin(), expected.end(), row) != expected.end())
        << where << " shows a message that the catalogue has not: " << text(row);
}

TEST(MessageDocsTest, ReadmeShowsEachEnglishMessage) {
  std::vector<std::vector<std::string>> expected;
  for (const Message& message : kMessages) expected.push_back({Shown(message.english)});
  ExpectRows("README.md", FirstCells(Section(SourceLines("README.md"), "## Messages", "## ")), expected);
}

TEST(MessageDocsTest, ManualPageShowsEachEnglishMessage) {
  std::vector<std::vector<std::string>> expected;
  for (const Message& message : kMessages) expected.push_back({Shown(message.english)});
  ExpectRows("man/vandrel.1", ManTags(Section(SourceLines("man/vandrel.1"), ".SH DIAGNOSTICS", ".SH ")), expected);
}

TEST(MessageDocsTest, InternalsShowEachMessageWithItsRussianTwin) {
  std::vector<std::vector<std::string>> expected;
  for (const Message& message : kMessages) {
    expected.push_back({Shown(message.english)});
    if (!message.russian.utf8.empty()) expected.back().push_back(Shown(message.russian.utf8));
  }
  ExpectRows("doc/internals.md", FirstCells(Section(SourceLines("doc/internals.md"), "### Messages", "#")), expected);
}

}  // namespace
}  // namespace vandrel
