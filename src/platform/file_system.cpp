/*
 * Joins and folds paths as plain text, without looking at the disk.
 */
#include "platform/file_system.h"

#include "base/ascii.h"

namespace vandrel {

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // Added even when the folder is empty.
  path += PathSeparator();
  path += name;
  return path;
}

std::string FoldedPath(std::string_view path) {
  std::string folded = LowerAscii(path);
  for (char& c : folded)
    if (c == '\\') c = '/';
  return folded;
}

}  // namespace vandrel
