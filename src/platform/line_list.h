// A text file held as an ordered list of lines (byte strings), indexed from 0.
// Lines stay in file order; duplicates and empty lines remain.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vandrel {

class LineList {
 public:
  LineList() = default;
  explicit LineList(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  // Replaces the content with the lines of the file. A line ends at CR, LF or
  // CR LF; bytes after the last line end form a last line only when there are
  // any. Fails with EFOpenError when the file cannot be opened, EReadError
  // when reading it fails.
  void load(const std::string& path);

  // Creates the file, or empties it, and writes every line followed by CR LF.
  // Fails with EFCreateError when it cannot be created, EInOutError
  // "Disk Full" when the system does not take all of it.
  void save(const std::string& path) const;

  int count() const { return static_cast<int>(lines_.size()); }
  // Fail with "List index (%d) out of bounds" outside 0 .. count() - 1.
  const std::string& get(int i) const;
  void put(int i, std::string line);

  const std::vector<std::string>& lines() const { return lines_; }
  std::vector<std::string>& lines() { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// Splits file bytes into lines by the rules of LineList::load.
std::vector<std::string> SplitLines(std::string_view bytes);

// Joins lines as LineList::save writes them: each followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

}  // namespace vandrel
