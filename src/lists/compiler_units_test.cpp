/*
 * Checks the folder parser on made-up compiler output, with no compiler run.
 */
#include "lists/compiler_units.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vandrel {
namespace {

TEST(UnitFoldersFromOutputTest, TakesTheUnitPathLines) {
  // Mixes both line ends and both slashes; the library path line in between must not be taken.
  const std::string output =
      "Free Pascal Compiler version 3.2.2\r\nUsing unit path: /usr/lib/fpc/units/rtl/\r\n"
      "Using library path: /usr/lib/\nUsing unit path: C:\\FPC\\units\\rtl-objpas\\\nFatal: Can't open file\n";
  EXPECT_EQ(UnitFoldersFromOutput(output),
            (std::vector<std::string>{"/usr/lib/fpc/units/rtl", "C:\\FPC\\units\\rtl-objpas"}));
  EXPECT_TRUE(UnitFoldersFromOutput("fpc: not a compiler").empty());
}

}  // namespace
}  // namespace vandrel
