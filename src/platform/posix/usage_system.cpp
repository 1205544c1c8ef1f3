#include "platform/usage_system.h"

namespace vandrel {

std::string_view SystemHelpSwitch() { return {}; }

std::vector<std::string_view> ManualLines() {
  // The packages install the page and the README below one prefix: /usr for
  // the .deb, any folder for the .tar.gz or `cmake --install`.
  return {
      "The manual: \"man vandrel\", and README.md in share/doc/vandrel below the",
      "installation's prefix (/usr/share/doc/vandrel/README.md from the .deb).",
  };
}

}  // namespace vandrel
