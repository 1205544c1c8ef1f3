// The OS layer (src/platform/posix, src/platform/windows) knows the system,
// not the product: the product's names reach it as arguments. These checks
// read the sources and fail on a file there that includes a header of the
// product, or that spells one of the fixed names or a text of the tool's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kSources = VANDREL_SOURCE_DIR;

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsTest(const std::filesystem::path& file) { return file.stem().string().ends_with("_test"); }

std::vector<std::filesystem::path> OsLayerFiles() {
  std::vector<std::filesystem::path> files;
  for (const char* system : {"posix", "windows"})
    for (const auto& entry : std::filesystem::directory_iterator(kSources / "src" / "platform" / system))
      if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsWordByte(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// `needle` in `text`, ignoring letter case (the fixed names are file names,
// which the tool matches that way), not as part of a longer identifier.
bool HoldsWord(const std::string& text, const std::string& needle) {
  const std::string lower = Lower(text);
  const std::string word = Lower(needle);
  for (std::size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
    const bool starts = at == 0 || !IsWordByte(lower[at - 1]) || !IsWordByte(word.front());
    const std::size_t end = at + word.size();
    const bool ends = end == lower.size() || !IsWordByte(lower[end]) || !IsWordByte(word.back());
    if (starts && ends) return true;
  }
  return false;
}

// The texts of the fixed names, as product/fixed_names.h writes them; the
// path separator alone is no name of the product.
std::vector<std::string> FixedNameTexts() {
  const std::string header = ReadText(kSources / "src" / "product" / "fixed_names.h");
  const std::regex constant(R"(constexpr std::string_view k\w+ =\s*"([^"]*)\";)");
  std::vector<std::string> texts;
  for (auto it = std::sregex_iterator(header.begin(), header.end(), constant); it != std::sregex_iterator(); ++it)
    if ((*it)[1].length() >= 3) texts.push_back((*it)[1].str());
  return texts;
}

TEST(OsLayerTest, IncludesNoHeaderOfTheProduct) {
  // The OS layer builds on the portable ground alone; its tests may also
  // use their support files, and the parts that run on top of it, but never
  // what the product decides.
  const std::regex include(R"re(#include\s+"(([^/"]+)/[^"]*)")re");
  for (const std::filesystem::path& file : OsLayerFiles()) {
    const std::string text = ReadText(file);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), include); it != std::sregex_iterator(); ++it) {
      const std::string folder = (*it)[2].str();
      const bool allowed = folder == "platform" || folder == "base" ||
                           (IsTest(file) && folder != "product" && folder != "driver" && folder != "finish");
      EXPECT_TRUE(allowed) << file.string() << " includes " << it->str();
    }
  }
}

TEST(OsLayerTest, SpellsNoFixedNameAndNoTextOfTheTool) {
  const std::vector<std::string> names = FixedNameTexts();
  // The header is read, not guessed: the list file, the output folder and
  // the viewer are among them.
  ASSERT_NE(std::find(names.begin(), names.end(), "portedlib"), names.end());
  ASSERT_NE(std::find(names.begin(), names.end(), "notepad.exe"), names.end());
  // Texts for the user carry the tool's name.
  const std::regex tool_text(R"re("[^"\n]*vandrel[^"\n]*")re", std::regex::icase);
  for (const std::filesystem::path& file : OsLayerFiles()) {
    if (IsTest(file)) continue;  // tests name the files they make
    const std::string text = ReadText(file);
    for (const std::string& name : names) EXPECT_FALSE(HoldsWord(text, name)) << file.string() << " spells " << name;
    std::smatch found;
    EXPECT_FALSE(std::regex_search(text, found, tool_text)) << file.string() << " holds the text " << found.str();
  }
}

}  // namespace
