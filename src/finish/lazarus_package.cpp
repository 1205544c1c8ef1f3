/*
 * Builds the text of a Lazarus package as a list of XML lines and joins them at the end, so the
 * caller's line end is applied in one place. The fixed head comes first, then an item for each
 * unit source, then the usage and publish options. Nothing touches the disk here: the caller gets
 * one string to store.
 */
#include "finish/lazarus_package.h"

namespace vandrel {

namespace {

// A name as an XML attribute value.
std::string Escaped(std::string_view text) {
  // One pass over the bytes, so the ampersand an escape brings in is not escaped again. Bytes
  // outside the five cases pass unchanged.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// Cuts at the last dot only: a.b.pas gives a.b, and a name without a dot stays whole.
std::string Stem(std::string_view file) { return std::string(file.substr(0, file.rfind('.'))); }

}  // namespace

std::string LazarusPackage(const std::vector<std::string>& unit_files, std::string_view line_end) {
  // The raw strings need the delimiter x: a text such as $(TargetOS)" would end a plain raw string
  // at its parenthesis and quote.
  std::vector<std::string> lines = {
      R"x(<?xml version="1.0" encoding="UTF-8"?>)x",
      "<CONFIG>",
      R"x(  <Package Version="5">)x",
      "    <Name Value=\"" + std::string(kLazarusPackageName) + "\"/>",
      R"x(    <Type Value="RunTimeOnly"/>)x",
      "    <CompilerOptions>",
      R"x(      <Version Value="11"/>)x",
      "      <SearchPaths>",
      "        <UnitOutputDirectory Value=\"" + std::string(kLazarusOutputFolder) + R"x(/$(TargetCPU)-$(TargetOS)"/>)x",
      "      </SearchPaths>",
      "      <Parsing>",
      // 1: Intel assembler, as the library's own build (-Rintel).
      R"x(        <Style Value="1"/>)x",
      "        <SyntaxOptions>",
      R"x(          <SyntaxMode Value="Delphi"/>)x",
      "        </SyntaxOptions>",
      "      </Parsing>",
      "    </CompilerOptions>",
      R"x(    <Description Value="KOL, ported to Free Pascal by vandrel"/>)x",
      R"x(    <Files Count=")x" + std::to_string(unit_files.size()) + R"x(">)x",
  };
  for (std::size_t i = 0; i < unit_files.size(); ++i) {
    // Items count from 1, so the last number equals the Files Count above.
    const std::string item = "Item" + std::to_string(i + 1);
    lines.push_back("      <" + item + ">");
    lines.push_back(R"x(        <Filename Value=")x" + Escaped(unit_files[i]) + R"x("/>)x");
    lines.push_back(R"x(        <UnitName Value=")x" + Escaped(Stem(unit_files[i])) + R"x("/>)x");
    lines.push_back("      </" + item + ">");
  }
  lines.push_back("    </Files>");
  lines.push_back("    <UsageOptions>");
  // Built units go to the output folder; without sources, the installed
  // units in the folder above are the ones to use.
  lines.push_back(unit_files.empty() ? R"x(      <UnitPath Value="$(PkgDir)/.."/>)x"
                                     : R"x(      <UnitPath Value="$(PkgOutDir)"/>)x");
  lines.push_back("    </UsageOptions>");
  lines.push_back("    <PublishOptions>");
  lines.push_back(R"x(      <Version Value="2"/>)x");
  lines.push_back("    </PublishOptions>");
  lines.push_back("  </Package>");
  lines.push_back("</CONFIG>");
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += line_end;
  }
  return text;
}

}  // namespace vandrel
