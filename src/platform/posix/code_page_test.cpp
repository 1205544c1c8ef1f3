#include "platform/posix/code_page.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <optional>
#include <string>

namespace vandrel {
namespace {

// Sets the three locale variables for one case and puts the old values back.
class LocaleEnvironment {
 public:
  LocaleEnvironment() {
    for (int i = 0; i < 3; ++i)
      if (const char* value = getenv(kNames[i])) saved_[i] = value;
  }
  ~LocaleEnvironment() {
    for (int i = 0; i < 3; ++i) Set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }
  void Use(const char* lc_all, const char* lc_ctype, const char* lang) {
    Set("LC_ALL", lc_all);
    Set("LC_CTYPE", lc_ctype);
    Set("LANG", lang);
  }

 private:
  static void Set(const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::optional<std::string> saved_[3];
};

TEST(LocaleCharsetTest, Utf8ComesFromTheVariableThatDecides) {
  static const struct {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  } cases[] = {
      {"C.UTF-8", nullptr, nullptr, true},
      {"C.utf8", nullptr, nullptr, true},
      {"C", nullptr, nullptr, false},
      {nullptr, nullptr, nullptr, false},
      {nullptr, "C.UTF-8", "C", true},
      {nullptr, nullptr, "C.UTF-8", true},
      {"C", "C.UTF-8", "C.UTF-8", false},       // LC_ALL overrides the others
      {nullptr, "POSIX", "C.UTF-8", false},     // and LC_CTYPE overrides LANG
      // Not installed: the character set is taken from the name in the
      // variable that decides, the first one that is set and not empty.
      {"xx_XX.UTF-8", nullptr, nullptr, true},
      {"xx_XX.utf8", nullptr, nullptr, true},
      {"xx_XX.UTF-8@euro", nullptr, nullptr, true},
      {"xx_XX.KOI8-R", nullptr, nullptr, false},
      {"xx_XX", nullptr, nullptr, false},
      {nullptr, nullptr, "xx_XX.UTF-8", true},
      {"", "xx_XX.UTF-8", "C", true},
      {"", "", "xx_XX.utf8", true},
      {nullptr, "xx_XX.ISO-8859-5", "C.UTF-8", false},
      {"xx_XX.KOI8-R", "xx_XX.UTF-8", "xx_XX.UTF-8", false},
      {"xx_XX.UTF-8", "C", "C", true},
  };
  LocaleEnvironment environment;
  for (const auto& c : cases) {
    environment.Use(c.lc_all, c.lc_ctype, c.lang);
    EXPECT_EQ(posix::LocaleCharsetIsUtf8(), c.utf8)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " " << (c.lang ? c.lang : "-");
  }
}

}  // namespace
}  // namespace vandrel
