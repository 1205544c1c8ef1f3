/*
 * Checks the package text by searching it for fragments, once with three units and once with none,
 * each time with a different line end.
 */
#include "finish/lazarus_package.h"

#include <gtest/gtest.h>

#include <string>

namespace vandrel {
namespace {

TEST(LazarusPackageTest, ARunTimePackageInDelphiModeListingEachUnit) {
  // The third name tests the escaping and the .pp extension at once.
  const std::string package = LazarusPackage({"kol.pas", "kolgraphs.pas", "a&b.pp"}, "\r\n");
  for (const char* part : {
           "<Name Value=\"kol_package\"/>",
           "<Type Value=\"RunTimeOnly\"/>",
           "<SyntaxMode Value=\"Delphi\"/>",
           "<UnitOutputDirectory Value=\"lib/$(TargetCPU)-$(TargetOS)\"/>",
           "<Files Count=\"3\">",
           "<Item1>\r\n        <Filename Value=\"kol.pas\"/>\r\n        <UnitName Value=\"kol\"/>",
           "<Item2>\r\n        <Filename Value=\"kolgraphs.pas\"/>\r\n        <UnitName Value=\"kolgraphs\"/>",
           // A name is an attribute value: its "&" is escaped.
           "<Filename Value=\"a&amp;b.pp\"/>\r\n        <UnitName Value=\"a&amp;b\"/>",
           "<UnitPath Value=\"$(PkgOutDir)\"/>",
       })
    EXPECT_NE(package.find(part), std::string::npos) << part;
  EXPECT_EQ(package.find("<Item4>"), std::string::npos);
  // The first line feed must directly follow a carriage return; a bare one earlier in the text
  // would make the two positions differ.
  EXPECT_EQ(package.find('\n'), package.find("\r\n") + 1);
  // The last line is ended too: 9 characters of the closing tag and 2 of the line end make 11.
  EXPECT_EQ(package.substr(package.size() - 11), "</CONFIG>\r\n");
}

TEST(LazarusPackageTest, WithoutSourcesItsProjectsUseTheUnitsBesideIt) {
  const std::string package = LazarusPackage({}, "\n");
  EXPECT_NE(package.find("<Files Count=\"0\">"), std::string::npos);
  EXPECT_NE(package.find("<UnitPath Value=\"$(PkgDir)/..\"/>"), std::string::npos);
  EXPECT_EQ(package.find("<Item1>"), std::string::npos);
  // Shows that no line end is fixed in the text itself.
  EXPECT_EQ(package.find('\r'), std::string::npos);
}

}  // namespace
}  // namespace vandrel
