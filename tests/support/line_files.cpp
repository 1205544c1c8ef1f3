/*
 * Saves lines by putting each in order into one LineWriter, then closing it.
 */
#include "support/line_files.h"

#include "rewrite/line_sink.h"

namespace vandrel::testing {

void SaveLines(const std::vector<std::string>& lines, const std::string& path) {
  LineWriter writer(path);
  for (const std::string& line : lines) writer.Put(line);
  writer.Close();
}

}  // namespace vandrel::testing
