// The names that the tool works with, fixed in the program: it reads no
// settings, and no argument changes them. Kept here, in the layer that
// every part of the tool builds on, so that the run, the rewriting and the
// finishing stages share one copy of them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace vandrel {

namespace fixed_names {

// The parts joined into one constant at compile time, so that a name that
// stands in a longer fixed text is still written once.
template <const std::string_view&... kParts>
struct Joined {
  static constexpr std::array<char, (kParts.size() + ... + 0)> kBytes = [] {
    std::array<char, (kParts.size() + ... + 0)> bytes{};
    std::size_t at = 0;
    ((std::copy(kParts.begin(), kParts.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at)), at += kParts.size()),
     ...);
    return bytes;
  }();
  static constexpr std::string_view kText{kBytes.data(), kBytes.size()};
};

}  // namespace fixed_names

// The two lists, in the current folder.
inline constexpr std::string_view kNeedListFile = "needfiles.txt";
inline constexpr std::string_view kRenameListFile = "renfiles.txt";

// What the units named in the rename list get before their names.
inline constexpr std::string_view kRenamePrefix = "kol";

// The folder below the current one that receives the rewritten copies.
inline constexpr std::string_view kOutputFolder = "portedlib";

// How the name of a copy being written starts, until it is renamed over
// the copy's own name: the process's id and a count follow.
inline constexpr std::string_view kTemporaryStem = ".vandrel-tmp-";

// The compiler and its command line: its options, then the adapted main
// unit in the output folder, as a Windows path.
inline constexpr std::string_view kCompilerProgram = "fpc.exe";
inline constexpr std::string_view kCompilerOptions = "-Mdelphi -Rintel -OG2p3 -Xs -XX -CX -Sg ";
inline constexpr std::string_view kPathSeparator = "\\";
inline constexpr std::string_view kMainUnit = "kol.pas";
inline constexpr std::string_view kCompilerArguments =
    fixed_names::Joined<kCompilerOptions, kOutputFolder, kPathSeparator, kMainUnit>::kText;

// The notes, in the current folder, and the viewer they are shown in.
inline constexpr std::string_view kNotesFile = "vandrelinfo.txt";
inline constexpr std::string_view kViewerProgram = "notepad.exe";

}  // namespace vandrel
