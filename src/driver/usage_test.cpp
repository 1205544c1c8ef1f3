#include "driver/usage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/usage_system.h"

namespace vandrel {
namespace {

TEST(FindInfoRequestTest, FirstOptionDecidesAndTheRestIsIgnored) {
  static const struct {
    std::vector<std::string_view> arguments;
    InfoRequest request;
  } cases[] = {
      {{}, InfoRequest::kNone},
      {{"--help"}, InfoRequest::kHelp},
      {{"-h"}, InfoRequest::kHelp},
      {{"--version"}, InfoRequest::kVersion},
      {{"needfiles.txt", "--version"}, InfoRequest::kVersion},
      {{"x", "--help", "--version"}, InfoRequest::kHelp},
      {{"--version", "-h"}, InfoRequest::kVersion},
      // Near misses are ordinary arguments, which the run ignores.
      {{"--HELP"}, InfoRequest::kNone},
      {{"-H"}, InfoRequest::kNone},
      {{"-help"}, InfoRequest::kNone},
      {{"--help=all"}, InfoRequest::kNone},
      {{"--versions"}, InfoRequest::kNone},
      {{"-v"}, InfoRequest::kNone},
      {{"-V"}, InfoRequest::kNone},
      {{"help"}, InfoRequest::kNone},
      {{" --help"}, InfoRequest::kNone},
      {{""}, InfoRequest::kNone},
      {{"/h"}, InfoRequest::kNone},
      {{"-?"}, InfoRequest::kNone},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (std::string_view argument : c.arguments) shown += "[" + std::string(argument) + "]";
    EXPECT_EQ(FindInfoRequest(c.arguments), c.request) << shown;
  }
}

TEST(FindInfoRequestTest, SystemHelpSwitchAsksForHelpWhereThereIsOne) {
  const std::string_view system_switch = SystemHelpSwitch();
  if (system_switch.empty()) {
    EXPECT_EQ(FindInfoRequest({"/?"}), InfoRequest::kNone);
  } else {
    EXPECT_EQ(FindInfoRequest({system_switch}), InfoRequest::kHelp);
    EXPECT_EQ(FindInfoRequest({"x", system_switch, "--version"}), InfoRequest::kHelp);
  }
}

// Everything the usage text must tell: the options, the files read and
// written, the exit statuses and the manual, in lines that fit a console.
TEST(UsageLinesTest, NamesOptionsFilesStatusesAndManual) {
  const std::vector<std::string> lines = UsageLines();
  std::string text;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 79u) << line;
    EXPECT_EQ(line.find_first_of("\r\n\t"), std::string::npos) << line;
    for (unsigned char c : line) EXPECT_LT(c, 128u) << line;
    text += line + "\n";
  }
  std::vector<std::string> must_say = {"--help",         "-h",        "--version",       "needfiles.txt",
                                       "renfiles.txt",   "portedlib", "vandrelinfo.txt", "kol.pas",
                                       "library's folder", "Exit status: 0", "217",      "README.md"};
  if (!SystemHelpSwitch().empty()) must_say.emplace_back(SystemHelpSwitch());
  for (const std::string& phrase : must_say) EXPECT_NE(text.find(phrase), std::string::npos) << phrase;
  EXPECT_EQ(lines.front().rfind("Usage: vandrel", 0), 0u) << lines.front();
  // The option column lines up.
  std::size_t help_at = std::string::npos, version_at = std::string::npos;
  for (const std::string& line : lines) {
    if (line.find("show this text") != std::string::npos) help_at = line.find("show");
    if (line.find("show the version") != std::string::npos) version_at = line.find("show");
  }
  EXPECT_NE(help_at, std::string::npos);
  EXPECT_EQ(help_at, version_at);
}

TEST(VersionLineTest, NameAndDottedVersion) {
  const std::string line = VersionLine();
  ASSERT_EQ(line.rfind("vandrel ", 0), 0u) << line;
  const std::string version = line.substr(8);
  EXPECT_FALSE(version.empty());
  EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;
}

}  // namespace
}  // namespace vandrel
