// `vandrel --install` and `vandrel --uninstall`: the compiled library of
// portedlib put where the compiler's stock configuration searches for units
// (see SearchedUnitsFolders), into a folder "kol" of the units' own target,
// with a Lazarus package for it; and that folder taken away again.
//
// The install folder is vandrel's alone: a list of what it put there
// (kInstallManifest) lies in it, and a folder "kol" without that list, or
// with anything in it that the list does not name, is never touched. A new
// install is written whole into a folder of its own beside the old one and
// renamed into place, the old one renamed aside first and removed after, so
// that the compiler finds either the old library or the new one, never part
// of one.
#pragma once

#include <string_view>

#include "platform/console.h"

namespace vandrel {

// The install folder's name below the target's folder of units.
inline constexpr std::string_view kInstallFolder = "kol";

// The list of the files an install put in its folder, one name a line.
inline constexpr std::string_view kInstallManifest = "vandrel-installed.txt";

// The exit status when nothing was installed or removed.
constexpr int kInstallFailedExitStatus = 1;

// Installs the library of portedlib below the current folder: every
// compiler output there (.ppu, .o, .a, .rst, .rsj, in any letter case) into
// the install folder; the rewritten sources and include files still there,
// with the Lazarus package kol_package.lpk, into its folder "lazarus"; then
// writes the notes anew, naming the install folder. The
// version and target come from the units' headers. Returns 0, or
// kInstallFailedExitStatus after a message on `err` when there is nothing to
// install, the units do not tell a target KOL programs are built for, or the
// install folder cannot be written (then an earlier install stays as it
// was).
int Install(ConsoleOut& out, ErrorOut& err);

// Removes the install of the target that portedlib's units were built for:
// the files its list names, the list, and the folder. Returns 0, or
// kInstallFailedExitStatus after a message on `err`.
int Uninstall(ConsoleOut& out, ErrorOut& err);

}  // namespace vandrel
