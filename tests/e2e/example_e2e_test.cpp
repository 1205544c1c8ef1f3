// The bundled example library: the tool ports it, and the port builds with
// the real Free Pascal compiler (when it is installed) and serves a program
// that also uses the compiler's own Classes.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "e2e/expected_texts.h"
#include "e2e/harness.h"

namespace vandrel::e2e {
namespace {

namespace fs = std::filesystem;

const char kCompilerOptions[] = "-Mdelphi -Rintel -OG2p3 -Xs -XX -CX -Sg";

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The source's lines with CR LF after each, as the tool saves them.
std::string WithCrLf(const std::string& text) {
  std::string bytes;
  for (char c : text) {
    if (c == '\n') bytes += "\r\n";
    else bytes += c;
  }
  return bytes;
}

class ExampleTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    for (const auto& entry : fs::directory_iterator(VANDREL_EXAMPLE_DIR))
      fs::copy(entry.path(), folder() / entry.path().filename(), fs::copy_options::recursive);
  }

  ProcessResult Compile(const std::vector<std::string>& args, const fs::path& cwd) {
    ProcessOptions process;
    process.argv = {"fpc"};
    std::istringstream options(kCompilerOptions);
    for (std::string option; options >> option;) process.argv.push_back(option);
    process.argv.insert(process.argv.end(), args.begin(), args.end());
    process.cwd = cwd;
    process.input = Input::kNull;
    process.timeout = std::chrono::minutes(2);
    return RunProcess(process);
  }
};

TEST_F(ExampleTest, PortsAndBuilds) {
  const FolderSnapshot before = Snapshot();
  ProcessResult result = Run();
  ASSERT_EQ(result.exit_status, 0) << Printable(result.out);
  EXPECT_EQ(result.out.substr(0, kBanner.size() + StartPair().size()), kBanner + StartPair());

  // The two units of the rename list are saved under the prefixed name; the
  // main unit and the switches keep theirs, the switch is turned off, and
  // every unit now refers to the prefixed names.
  const FolderSnapshot output = SnapshotBelow("portedlib");
  const std::string kol = output.count("portedlib/kol.pas") ? output.at("portedlib/kol.pas") : "";
  EXPECT_EQ(output.count("portedlib/koltypes.pas"), 1u);
  EXPECT_EQ(output.count("portedlib/koltools.pas"), 1u);
  EXPECT_EQ(output.count("portedlib/types.pas") + output.count("portedlib/tools.pas"), 0u);
  EXPECT_NE(kol.find("  SysUtils, koltypes, koltools;\r\n"), std::string::npos) << Printable(kol);
  EXPECT_NE(kol.find("koltools.Distance2("), std::string::npos);
  EXPECT_EQ(kol.find("Types."), std::string::npos);
  std::string switches_expected = WithCrLf(ReadAll(fs::path(VANDREL_EXAMPLE_DIR) / "delphidef.inc"));
  const std::size_t directive = switches_expected.find("{$define asm_version}");
  ASSERT_NE(directive, std::string::npos) << "the example's delphidef.inc lost its switch";
  switches_expected.insert(directive + 1, ".");
  EXPECT_EQ(Printable(output.count("portedlib/delphidef.inc") ? output.at("portedlib/delphidef.inc") : ""),
            Printable(switches_expected));
  for (const auto& [name, bytes] : before) {
    if (name.rfind("portedlib", 0) == 0) continue;
    EXPECT_EQ(ReadFile(name), bytes) << name;
  }

  if (FindOnPath("fpc").empty()) GTEST_SKIP() << "the Free Pascal compiler is not installed";

  // Built where the tool's own compiler stage builds it: in the library's
  // folder, beside the original sources.
  ProcessResult build = Compile({"portedlib/kol.pas"}, folder());
  ASSERT_EQ(build.exit_status, 0) << build.out << build.err;
  EXPECT_TRUE(Exists("portedlib/kol.ppu"));

  // A program elsewhere that takes the library from portedlib, as the notes
  // tell the user to set it up, and also uses the compiler's Classes.
  const fs::path program_folder = outside() / "demo";
  fs::create_directories(program_folder);
  fs::copy_file(fs::path(VANDREL_E2E_FIXTURES_DIR) / "demo.pas", program_folder / "demo.pas");
  ProcessResult demo_build = Compile({"-Fu" + (folder() / "portedlib").string(), "demo.pas"}, program_folder);
  ASSERT_EQ(demo_build.exit_status, 0) << demo_build.out << demo_build.err;
  ProcessOptions run_demo;
  run_demo.argv = {(program_folder / "demo").string()};
  run_demo.cwd = program_folder;
  run_demo.input = Input::kNull;
  ProcessResult demo = RunProcess(run_demo);
  EXPECT_EQ(demo.exit_status, 0);
  EXPECT_EQ(demo.out, "(3, 4) 25\n");
}

}  // namespace
}  // namespace vandrel::e2e
