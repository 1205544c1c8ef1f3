// The Lazarus package file that `vandrel --install` writes beside the
// installed library's sources: a run-time package whose files are the
// library's units, built in Delphi mode with Intel assembler, as the library
// itself is, its units going to lib/$(TargetCPU)-$(TargetOS) below the
// package. A Lazarus project that requires it finds the units without any
// path of its own.
//
// The package is not named "kol": Lazarus writes a unit of the package's
// name into its folder, which would take the place of the library's kol.pas.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vandrel {

// The package's name, its file's name, and the unit Lazarus makes of it.
inline constexpr std::string_view kLazarusPackageName = "kol_package";
inline constexpr std::string_view kLazarusPackageFile = "kol_package.lpk";
inline constexpr std::string_view kLazarusPackageUnit = "kol_package.pas";
// The package's unit output folder below it, as the package names it.
inline constexpr std::string_view kLazarusOutputFolder = "lib";

// The package's XML, its lines ended by `line_end`. `unit_files` are the
// file names of the units' sources in the package's folder; with none (the
// sources deleted after the build), the package lists no files and gives
// its projects the compiled units of the folder above its own instead.
std::string LazarusPackage(const std::vector<std::string>& unit_files, std::string_view line_end);

}  // namespace vandrel
