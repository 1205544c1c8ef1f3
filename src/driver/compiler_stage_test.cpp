#include "driver/compiler_stage.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace vandrel {
namespace {

// What the compiler says of its settings decides the hints of a failed
// build; the lines for the Windows units are the caller's.
TEST(FailedBuildHintsTest, TellsTheUsualCausesFromTheCompilersSettings) {
  static constexpr std::string_view kUnits[] = {"units line one", "units line two"};
  static const struct {
    const char* settings;
    bool units;      // the lines of the Windows units
    const char* said;  // in the hint on PATH; none without it
  } cases[] = {
      {"Free Pascal Compiler version 3.2.2\nTarget OS: Linux for x86-64\nFatal: Cannot open file\n", true, nullptr},
      {"Target OS: linux for i386\r\n", true, nullptr},
      {"Target OS: Win64 for x64\nFatal: Cannot open file\n", false, nullptr},
      {"Target OS: Win32 for i386\n", false, nullptr},
      {"Error: Illegal parameter: -Twin32\nError: /usr/bin/ppcx64 returned an error exitcode\n", false,
       "\"Illegal parameter: -Twin32\""},
      {"Error: Illegal parameter: -Twin64", false, "\"Illegal parameter: -Twin64\""},
      {"", false, nullptr},
      {"fpc: not a compiler", false, nullptr},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> hints = FailedBuildHints(c.settings, kUnits);
    std::string all;
    for (const std::string& hint : hints) all += hint + "\n";
    EXPECT_EQ(all.find("units line one\nunits line two\n") != std::string::npos, c.units) << c.settings;
    const bool on_path = all.find("first on PATH") != std::string::npos;
    EXPECT_EQ(on_path, c.said != nullptr) << c.settings;
    if (c.said != nullptr) {
      EXPECT_NE(all.find(c.said), std::string::npos) << all;
    }
    if (!c.units && c.said == nullptr) {
      EXPECT_TRUE(hints.empty()) << all;
    }
  }
  // Where the tool runs on Windows there are no lines for the units.
  EXPECT_TRUE(FailedBuildHints("Target OS: Linux for x86-64\n", {}).empty());
}

}  // namespace
}  // namespace vandrel
