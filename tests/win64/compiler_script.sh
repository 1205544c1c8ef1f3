#!/usr/bin/env bash
# Checks scripts/fpc-win64-compiler: its usage errors, the refusal of a
# folder it did not make, a first build and what it lays out (a Win64 fpc.exe
# that runs under Wine, its fpc.cfg with Windows paths), the quick second run
# that leaves the folder alone, the rebuild of a damaged folder, and the lines
# the user added to fpc.cfg, which stay through every rebuild and take effect.
# Then the 32-bit compiler of --target i386-win32 and that it runs under Wine.
# Builds the compiler five times (several seconds each) into a scratch folder.
#
# Usage: compiler_script.sh [--units-dir DIR] [--win32-units-dir DIR]
#   --units-dir DIR        Win64 units folder handed to the script (default: its own)
#   --win32-units-dir DIR  the same for the i386-win32 target
# Prints one line per case and a closing "N passed, N failed" line; exit
# status 0 only when every case passed. WINEPREFIX comes from the environment.

set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd -P)
script=$here/../../scripts/fpc-win64-compiler
units_args=()
units32_args=()
while (($#)); do
  if [[ $1 == --units-dir && -n ${2:-} ]]; then
    units_args=(--units-dir "$2")
  elif [[ $1 == --win32-units-dir && -n ${2:-} ]]; then
    units32_args=(--units-dir "$2")
  else
    sed -n '10,12s/^# \{0,1\}//p' "${BASH_SOURCE[0]}" >&2
    exit 2
  fi
  shift 2
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/compiler_script.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# shellcheck source-path=SCRIPTDIR source=script_checks.sh
source "$here/script_checks.sh"
# WindowsPath.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$here/lib.sh"
Listing() { find "$1" -printf '%P %s %T@ %i\n' | LC_ALL=C sort; }
Note() { printf '%s\n' "$*" >>"$scratch/err"; }

install=$scratch/compiler

CaseUsage() {
  Run 2 --bogus && ErrSays "unknown argument: --bogus" &&
    Run 2 --install-dir && ErrSays "needs a folder" &&
    Run 0 --help && grep -q -- '--install-dir DIR' "$scratch/out"
}
Check "usage errors exit 2, --help describes the options" CaseUsage

CaseForeignFolder() {
  mkdir -p "$scratch/foreign" && echo mine >"$scratch/foreign/keep.txt" &&
    Run 1 "${units_args[@]}" --install-dir "$scratch/foreign" && ErrSays "was not made by this script" &&
    [[ $(ls -A "$scratch/foreign") == keep.txt && $(<"$scratch/foreign/keep.txt") == mine ]]
}
Check "a folder it did not make is refused and left alone" CaseForeignFolder

# The fpc.cfg it must write: the units by their Windows path, CR LF line ends.
ExpectedCfg() {
  local units=$1 label=${2:-Win64}
  printf '%s\r\n' "# >>> fpc-win64-compiler: the settings of this compiler (rewritten on each build)" \
    "# The $label units built by fpc-win64-units" "-FuZ:${units//\//\\}" \
    "# The logo, and information, warnings and notes" "-l" "-viwn" \
    "# <<< fpc-win64-compiler: lines below and above this block are kept"
}

CaseFirstBuild() {
  Run 0 "${units_args[@]}" --install-dir "$install" || return 1
  [[ $(<"$scratch/out") == "$install/bin" ]] || { Note "printed: $(<"$scratch/out")"; return 1; }
  local exe=$install/bin/fpc.exe cfg=$install/bin/fpc.cfg
  [[ -f $exe && -f $cfg ]] || { Note "no bin/fpc.exe and bin/fpc.cfg"; return 1; }
  # A PE program for x86-64: "MZ", and at the offset in 0x3C "PE\0\0" and
  # the machine number 0x8664.
  local pe
  pe=$(od -A n -t u4 -j 60 -N 4 "$exe" | tr -d ' ')
  [[ $(head -c 2 "$exe") == MZ && $(od -A n -t x1 -j "$pe" -N 6 "$exe" | tr -d ' \n') == 504500006486 ]] ||
    { Note "fpc.exe is not an x86-64 Windows program"; return 1; }
  # The units folder that fpc-win64-units reports, as the script found it.
  units=$("$here/../../scripts/fpc-win64-units" "${units_args[@]}" 2>/dev/null | sed -n 's/^-Fu//p' | head -n 1)
  [[ -f $units/system.ppu ]] || { Note "fpc-win64-units names no units folder: $units"; return 1; }
  cmp -s "$cfg" <(ExpectedCfg "$units") || { Note "fpc.cfg is:"; cat -A "$cfg" >>"$scratch/err"; return 1; }
}
Check "a first build lays out bin/fpc.exe for x86-64 and its fpc.cfg" CaseFirstBuild

CaseRunsUnderWine() {
  command -v wine >/dev/null 2>&1 || { Note "wine is not installed"; return 1; }
  local info
  info=$(cd "$scratch" && wine "$install/bin/fpc.exe" -iVTOTP 2>>"$scratch/err" | tr -d '\r')
  [[ $info == "3.2.2 win64 x86_64" ]] || { Note "fpc.exe -iVTOTP printed: $info"; return 1; }
}
Check "the compiler runs under Wine: version 3.2.2, for win64 on x86_64" CaseRunsUnderWine

CaseSecondRun() {
  local before
  before=$(Listing "$install")
  Run 0 "${units_args[@]}" --install-dir "$install" && ErrSays "fpc-win64-compiler: up to date" &&
    [[ $(<"$scratch/out") == "$install/bin" && $(Listing "$install") == "$before" ]]
}
Check "a second run only checks and leaves the folder as it is" CaseSecondRun

# The user's lines, as doc/internals.md tells to add them: a -Fu line for a folder of
# units and a define, CR LF ended, one above the block and two below it.
user=$scratch/user
UserCfg() {
  printf '%s\r\n' "-dUSERDEF"
  cat "$1"
  printf '%s\r\n' "-Fu$(WindowsPath "$user/mine")" "# mine"
}
# The Windows compiler builds a program that needs both of the user's lines.
BuildsUserProgram() {
  rm -f "$user/usermade.exe" "$user"/mine/*.ppu "$user"/mine/*.o
  (cd "$user" && timeout 600 wine "$install/bin/fpc.exe" usermade.pas </dev/null) >"$scratch/fpc.log" 2>&1 &&
    [[ -f $user/usermade.exe ]] ||
    { Note "fpc.exe did not build the program of the user's lines:"; tail -n 20 "$scratch/fpc.log" >>"$scratch/err"; return 1; }
}
CaseUserLinesStay() {
  local want
  UserProgram "$user" &&
    UserCfg "$install/bin/fpc.cfg" >"$scratch/fpc.cfg" && cp "$scratch/fpc.cfg" "$install/bin/fpc.cfg" &&
    want=$(od -c "$scratch/fpc.cfg") && BuildsUserProgram &&
    Run 0 "${units_args[@]}" --install-dir "$install" && ErrSays "fpc-win64-compiler: up to date" &&
    [[ $(od -c "$install/bin/fpc.cfg") == "$want" ]] &&
    Run 0 "${units_args[@]}" --install-dir "$install" --rebuild && ErrSays "fpc-win64-compiler: built" &&
    [[ $(od -c "$install/bin/fpc.cfg") == "$want" ]] && BuildsUserProgram ||
    { Note "fpc.cfg is now:"; cat -A "$install/bin/fpc.cfg" >>"$scratch/err"; return 1; }
}
Check "the lines the user added to fpc.cfg stay through a rerun and --rebuild, and take effect" CaseUserLinesStay

CaseDamaged() {
  local want
  want=$(od -c "$install/bin/fpc.cfg")
  rm -f "$install/bin/fpc.exe" &&
    Run 0 "${units_args[@]}" --install-dir "$install" && ErrSays "fpc-win64-compiler: built" &&
    [[ $(head -c 2 "$install/bin/fpc.exe") == MZ ]] &&
    [[ $(od -c "$install/bin/fpc.cfg") == "$want" ]] && BuildsUserProgram
}
Check "a folder that lost fpc.exe is built again, the user's lines kept" CaseDamaged

# An fpc.cfg of an earlier version, its six lines and a line the user added:
# after a build the block stands where the six lines were, the user's line stays.
CaseOldCfg() {
  printf '%s\r\n' "# Written by fpc-win64-compiler: Free Pascal for Windows x86-64 with its Win64 units" \
      "# The Win64 units built by fpc-win64-units" "-FuZ:\old" \
      "# The logo, and information, warnings and notes" "-l" "-viwn" "-dUSERDEF" >"$install/bin/fpc.cfg" &&
    Run 0 "${units_args[@]}" --install-dir "$install" --rebuild &&
    cmp -s "$install/bin/fpc.cfg" <(ExpectedCfg "$units"; printf '%s\r\n' "-dUSERDEF") ||
    { Note "fpc.cfg is:"; cat -A "$install/bin/fpc.cfg" >>"$scratch/err"; return 1; }
}
Check "an fpc.cfg of an earlier version: the block replaces its lines, the user's line stays" CaseOldCfg

# --- i386-win32 ---------------------------------------------------------------

install32=$scratch/compiler32
CaseI386() {
  Run 0 --target i386-win32 "${units32_args[@]}" --install-dir "$install32" || return 1
  [[ $(<"$scratch/out") == "$install32/bin" ]] || { Note "printed: $(<"$scratch/out")"; return 1; }
  local exe=$install32/bin/fpc.exe pe units32 info
  # A PE program for i386: "PE\0\0" and the machine number 0x14c.
  pe=$(od -A n -t u4 -j 60 -N 4 "$exe" | tr -d ' ')
  [[ $(head -c 2 "$exe") == MZ && $(od -A n -t x1 -j "$pe" -N 6 "$exe" | tr -d ' \n') == 504500004c01 ]] ||
    { Note "fpc.exe is not an i386 Windows program"; return 1; }
  units32=$("$here/../../scripts/fpc-win64-units" --target i386-win32 "${units32_args[@]}" 2>/dev/null |
    sed -n 's/^-Fu//p' | head -n 1)
  [[ -f $units32/system.ppu && -x $units32/bin/ppcross386 ]] ||
    { Note "fpc-win64-units names no i386-win32 units folder: $units32"; return 1; }
  cmp -s "$install32/bin/fpc.cfg" <(ExpectedCfg "$units32" Win32) ||
    { Note "fpc.cfg is:"; cat -A "$install32/bin/fpc.cfg" >>"$scratch/err"; return 1; }
  info=$(cd "$scratch" && wine "$exe" -iVTOTP 2>>"$scratch/err" | tr -d '\r')
  [[ $info == "3.2.2 win32 i386" ]] ||
    { Note "fpc.exe -iVTOTP printed: $info (wine32:i386 installed?)"; return 1; }
}
Check "--target i386-win32 lays out a 32-bit fpc.exe that runs under Wine: 3.2.2, win32, i386" CaseI386

printf '%d passed, %d failed\n' "$passed" "$failed"
((failed == 0))
