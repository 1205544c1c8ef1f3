// A fresh folder for one test, made the current folder while the test runs
// and removed afterwards, for the services that work relative to it.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace vandrel::testing {

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes `bytes` to `name` below the folder ("/" separators).
  void WriteFile(const std::string& name, const std::string& bytes);
  std::string ReadFile(const std::string& name) const;
  bool Exists(const std::string& name) const;
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path previous_;
};

}  // namespace vandrel::testing
