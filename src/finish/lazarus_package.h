// The Lazarus package file that `vandrel --install` writes beside the
// installed library: a run-time package "kol" whose files are the library's
// units, built in Delphi mode with Intel assembler, as the library itself
// is, its units going to lib/$(TargetCPU)-$(TargetOS) below the package.
// A Lazarus project that requires it finds the units without any path of
// its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vandrel {

// The package's file name in the install folder.
inline constexpr std::string_view kLazarusPackageFile = "kol.lpk";

// The package's XML, its lines ended by `line_end`. `unit_files` are the
// file names of the units' sources in the package's folder; with none (the
// sources deleted after the build), the package lists no files and gives
// its projects the compiled units of its own folder instead.
std::string LazarusPackage(const std::vector<std::string>& unit_files, std::string_view line_end);

}  // namespace vandrel
