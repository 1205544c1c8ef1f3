// Replays the fuzz targets' corpora (seeds and the inputs kept from earlier
// findings) through the same checks, so every test run covers them without
// libFuzzer.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/fuzz_checks.h"

namespace vandrel::fuzz {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::vector<fs::path> CorpusFiles(const std::string& target) {
  std::vector<fs::path> files;
  const fs::path folder = fs::path(VANDREL_FUZZ_CORPUS_DIR) / target;
  if (!fs::is_directory(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void Replay(const std::string& target, std::string (*check)(std::string_view, Depth)) {
  const std::vector<fs::path> files = CorpusFiles(target);
  ASSERT_FALSE(files.empty()) << "no corpus in " << VANDREL_FUZZ_CORPUS_DIR << "/" << target;
  for (const fs::path& file : files) EXPECT_EQ(check(ReadBytes(file), Depth::kLargeFile), "") << file.filename().string();
}

TEST(FuzzCorpusTest, LineListInputsHold) { Replay("line_list", CheckLineList); }

TEST(FuzzCorpusTest, RewriteInputsAgreeWithTheReference) { Replay("rewrite", CheckRewrite); }

// The input format of the rewrite target, on which its seeds rely.
TEST(FuzzCorpusTest, RewriteInputsTakeApartAtTheFirstTwoZeroBytes) {
  RewriteInput input = DecodeRewriteInput("delphidef.inc\0a.pas\r\nb\nc\0x\0y\r\n"s);
  EXPECT_EQ(input.file_name, "delphidef.inc");
  EXPECT_EQ(input.rename_list, (std::vector<std::string>{"a.pas", "b", "c"}));
  EXPECT_EQ(input.source, "x\0y\r\n"s);
  EXPECT_EQ(EncodeRewriteInput(input), "delphidef.inc\0a.pas\r\nb\r\nc\r\n\0x\0y\r\n"s);

  input = DecodeRewriteInput("only a name");
  EXPECT_EQ(input.file_name, "only a name");
  EXPECT_TRUE(input.rename_list.empty());
  EXPECT_TRUE(input.source.empty());
}

}  // namespace
}  // namespace vandrel::fuzz
