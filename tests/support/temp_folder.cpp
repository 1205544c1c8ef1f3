/*
 * Gives each test its own folder under the system's temporary one and makes it the current folder.
 * SetUp remembers the previous folder, and TearDown returns there before deleting. The current
 * folder belongs to the whole process, so tests using this fixture cannot run in parallel threads.
 */
#include "support/temp_folder.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

namespace vandrel::testing {

void TempFolderTest::SetUp() {
  std::random_device random;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::ostringstream name;
  name << "vandrel-" << info->name() << "-" << random();
  std::string safe = name.str();
  // Parameterized test names contain a slash, which would otherwise split the name into nested
  // folders.
  for (char& c : safe)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
  folder_ = std::filesystem::temp_directory_path() / safe;
  std::filesystem::create_directories(folder_);
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(folder_);
}

void TempFolderTest::TearDown() {
  // Leave the folder first, as some systems refuse to remove a current folder.
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  // Tests may leave read-only files; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(folder_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(folder_, ignored);
}

void TempFolderTest::WriteFile(const std::string& name, const std::string& bytes) {
  std::filesystem::path path = folder_ / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed ASSERT returns only from this function; the calling test goes on.
  ASSERT_TRUE(file.good()) << name;
}

std::string TempFolderTest::ReadFile(const std::string& name) const {
  std::ifstream file(folder_ / name, std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool TempFolderTest::Exists(const std::string& name) const { return std::filesystem::exists(folder_ / name); }

}  // namespace vandrel::testing
