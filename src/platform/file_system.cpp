#include "platform/file_system.h"

namespace vandrel {

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  path += PathSeparator();
  path += name;
  return path;
}

}  // namespace vandrel
