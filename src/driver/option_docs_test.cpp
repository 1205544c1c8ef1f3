// The manual page and the README list the options of the table, and no
// others, and doc/internals.md tells each of them: a row added without its
// lines, or a line left behind by a row taken away, fails here rather than
// in the package check.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/usage.h"
#include "product/usage_system.h"
#include "support/source_tree.h"

namespace vandrel {
namespace {

using testing::Lines;
using testing::SourceText;
using testing::Unescaped;



// The lines of a manual page's section, between its .SH line and the next.
std::vector<std::string> ManSection(const std::string& page, std::string_view name) {
  std::vector<std::string> section;
  bool inside = false;
  for (const std::string& line : Lines(page)) {
    if (line.rfind(".SH ", 0) == 0) {
      inside = line.substr(4) == name;
      continue;
    }
    if (inside) section.push_back(line);
  }
  return section;
}

// The words of `text` that begin with a dash, each cut at a blank, a comma,
// a bracket or a bar.
std::set<std::string> DashWords(const std::string& text) {
  std::set<std::string> words;
  std::string word;
  for (char c : text + " ") {
    if (c == ' ' || c == ',' || c == '[' || c == ']' || c == '|') {
      if (!word.empty() && word.front() == '-') words.insert(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// The options the manual page's OPTIONS section tags (the line after each
// .TP), or that its SYNOPSIS gives.
std::set<std::string> ManTagged(const std::string& page) {
  std::set<std::string> names;
  const std::vector<std::string> section = ManSection(page, "OPTIONS");
  for (std::size_t i = 0; i + 1 < section.size(); ++i)
    if (section[i] == ".TP")
      for (const std::string& word : DashWords(Unescaped(section[i + 1]))) names.insert(word);
  return names;
}

std::set<std::string> ManSynopsis(const std::string& page) {
  std::set<std::string> names;
  for (const std::string& line : ManSection(page, "SYNOPSIS"))
    for (const std::string& word : DashWords(Unescaped(line))) names.insert(word);
  return names;
}

// The README's list of options: the first list of its section "Options",
// from its first "- " line to the blank line after it.
std::string ReadmeList(const std::string& readme) {
  std::string list;
  bool section = false;
  for (const std::string& line : Lines(readme)) {
    if (line.rfind("## ", 0) == 0) {
      if (section) break;
      section = line == "## Options";
      continue;
    }
    if (!section) continue;
    if (line.rfind("- ", 0) == 0 || (!list.empty() && !line.empty())) {
      list += line + "\n";
    } else if (!list.empty()) {
      break;
    }
  }
  return list;
}

// The level of a Markdown heading (the number of its "#"), 0 for another line.
std::size_t HeadingLevel(const std::string& line) {
  const std::size_t level = line.find_first_not_of('#');
  return level != std::string::npos && level > 0 && line[level] == ' ' ? level : 0;
}

// The lines of the Markdown section under the line `heading`, up to the next
// heading of its level or above.
std::string MarkdownSection(const std::string& markdown, const std::string& heading) {
  std::string section;
  bool inside = false;
  for (const std::string& line : Lines(markdown)) {
    if (inside && HeadingLevel(line) != 0 && HeadingLevel(line) <= HeadingLevel(heading)) break;
    if (inside) section += line + "\n";
    if (line == heading) inside = true;
  }
  return section;
}

// The words in backquotes of a piece of Markdown.
std::set<std::string> Quoted(const std::string& markdown) {
  std::set<std::string> words;
  for (std::size_t open = markdown.find('`'); open != std::string::npos;) {
    const std::size_t close = markdown.find('`', open + 1);
    if (close == std::string::npos) break;
    words.insert(markdown.substr(open + 1, close - open - 1));
    open = markdown.find('`', close + 1);
  }
  return words;
}

// The names of the table that the documents show as options: every name but
// the system's own help switch, which is told apart on each system.
std::set<std::string> TableNames() {
  std::set<std::string> names;
  for (const OptionRow& row : Options())
    for (std::string_view name : row.names)
      if (name != SystemHelpSwitch()) names.emplace(name);
  return names;
}

std::string Missing(const std::set<std::string>& wanted, const std::set<std::string>& found) {
  std::string missing;
  for (const std::string& name : wanted)
    if (found.count(name) == 0) missing += " " + name;
  return missing;
}

// The readers find an option only where the list gives it: a name that a
// paragraph mentions, with its entry gone, counts as missing.
TEST(OptionDocsTest, ReadersTakeTheListsOnly) {
  const std::string page =
      ".SH SYNOPSIS\n.B vandrel\n.BR \\-\\-write\\-lists \" [\" \\-\\-force ]\n"
      ".SH OPTIONS\nOf several options, the first decides; see\n.BR \\-\\-check .\n"
      ".TP\n.BR \\-h \", \" \\-\\-help\nPrint it, not\n.BR \\-\\-version .\n.PP\n.B \\-\\-install\n"
      ".SH EXIT STATUS\n.TP\n.B \\-\\-uninstall\n";
  EXPECT_EQ(ManTagged(page), (std::set<std::string>{"-h", "--help"}));
  EXPECT_EQ(ManSynopsis(page), (std::set<std::string>{"--write-lists", "--force"}));
  const std::string readme =
      "## Options\n\nWithout arguments, see `--check`:\n\n- `--help` or `-h`: the text;\n"
      "  `--version`: the version.\n- `--write-lists` with `kol.pas`.\n\n`--force` alone.\n- `--install`\n"
      "## More\n- `--uninstall`\n";
  EXPECT_EQ(Quoted(ReadmeList(readme)), (std::set<std::string>{"--help", "-h", "--version", "--write-lists", "kol.pas"}));
  const std::string internals =
      "## Using\n### Options\nSee `--check`.\n#### Modifiers\n`--force`\n### The lists\n`--install`\n";
  EXPECT_EQ(Quoted(MarkdownSection(internals, "### Options")), (std::set<std::string>{"--check", "--force"}));
}

TEST(OptionDocsTest, ManualPageGivesEveryOptionAndNoOther) {
  const std::string page = SourceText("man/vandrel.1");
  const std::set<std::string> table = TableNames();
  const std::set<std::string> tagged = ManTagged(page);
  const std::set<std::string> synopsis = ManSynopsis(page);
  EXPECT_EQ(Missing(table, tagged), "") << "without a .TP entry in OPTIONS";
  EXPECT_EQ(Missing(tagged, table), "") << "in OPTIONS, but no row of the table";
  EXPECT_EQ(Missing(table, synopsis), "") << "not in SYNOPSIS";
  EXPECT_EQ(Missing(synopsis, table), "") << "in SYNOPSIS, but no row of the table";
  if (!SystemHelpSwitch().empty()) {
    std::string options;
    for (const std::string& line : ManSection(page, "OPTIONS")) options += Unescaped(line) + "\n";
    EXPECT_NE(options.find(SystemHelpSwitch()), std::string::npos) << "OPTIONS does not tell " << SystemHelpSwitch();
  }
}

TEST(OptionDocsTest, ReadmeListGivesEveryOptionAndNoOther) {
  const std::string list = ReadmeList(SourceText("README.md"));
  std::set<std::string> listed;
  for (const std::string& word : Quoted(list))
    if (!word.empty() && word.front() == '-') listed.insert(word);
  EXPECT_EQ(Missing(TableNames(), listed), "") << "not in the README's list of options";
  EXPECT_EQ(Missing(listed, TableNames()), "") << "in the README's list of options, but no row of the table";
  if (!SystemHelpSwitch().empty()) {
    EXPECT_EQ(Quoted(list).count(std::string(SystemHelpSwitch())), 1u) << "the list does not tell " << SystemHelpSwitch();
  }
}

// doc/internals.md tells more of each option than the lists do, and its
// section also names arguments that are no options (near misses that are
// usage errors), so it is held to tell every option of the table.
TEST(OptionDocsTest, InternalsTellEveryOption) {
  const std::set<std::string> told = Quoted(MarkdownSection(SourceText("doc/internals.md"), "### Options"));
  EXPECT_EQ(Missing(TableNames(), told), "") << "not told in doc/internals.md's section \"Options\"";
}

}  // namespace
}  // namespace vandrel
