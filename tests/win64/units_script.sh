#!/usr/bin/env bash
# Checks scripts/fpc-win64-units: its usage errors, its refusals, a first
# build, the quick second run that leaves the folder alone, the rebuild of a
# damaged folder, and the fpc.cfg it prints or writes. Builds the units once
# (several seconds) into a scratch folder.
#
# Usage: units_script.sh
# Prints one line per case and a closing "N passed, N failed" line; exit
# status 0 only when every case passed.

set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd -P)
script=$here/../../scripts/fpc-win64-units
scratch=$(mktemp -d "${TMPDIR:-/tmp}/units_script.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# shellcheck source=script_checks.sh
source "$here/script_checks.sh"
Listing() { find "$1" -printf '%P %s %T@\n' | LC_ALL=C sort; }

# A home of our own, so that only the settings files a case lays are found.
export HOME=$scratch/home
mkdir -p "$HOME"
unset PPC_CONFIG_PATH

units=$scratch/units
# The lines written with the system's settings file $1 (none: "").
CfgFor() {
  printf '%s\n' "# Written by fpc-win64-units: Free Pascal settings for Win64 units and programs" \
    "-Twin64" "-Px86_64"
  if [[ -n $1 ]]; then printf '#INCLUDE %s\n' "$1"; else printf '%s\n' "-viwn"; fi
  printf '%s\n' "-Fu$units"
}
system_cfg=""
[[ -f /etc/fpc.cfg ]] && system_cfg=/etc/fpc.cfg
expected_cfg=$(CfgFor "$system_cfg")

CaseUsage() {
  Run 2 --bogus && ErrSays "unknown argument: --bogus" &&
    Run 2 --units-dir && ErrSays "needs a folder" &&
    Run 0 --help && grep -q -- '--write-cfg DIR' "$scratch/out"
}
Check "usage errors exit 2, --help describes the options" CaseUsage

CaseNoCompiler() {
  FPC=$scratch/no-such-fpc Run 1 -o "$units" && ErrSays "not found: $scratch/no-such-fpc" &&
    [[ ! -e $units ]]
}
Check "a compiler named in FPC that does not exist fails before any work" CaseNoCompiler

CaseNoSources() {
  # A compiler whose version has no sources installed, with installing barred.
  cat >"$scratch/fpc" <<'EOF'
#!/bin/sh
for a; do [ "$a" = -iV ] && { echo 0.0.1; exit 0; }; done
exec fpc "$@"
EOF
  chmod +x "$scratch/fpc"
  FPC=$scratch/fpc Run 1 --no-install -o "$units" && ErrSays "fpc-source-0.0.1" &&
    [[ ! -e $units ]]
}
Check "missing sources with --no-install name the Debian package and fail" CaseNoSources

CaseForeignFolder() {
  mkdir -p "$scratch/foreign" && echo keep >"$scratch/foreign/mine.txt" &&
    Run 1 -o "$scratch/foreign" && ErrSays "was not made by this script" &&
    [[ $(ls -A "$scratch/foreign") == mine.txt ]]
}
Check "a non-empty folder that the script did not make is refused and left alone" CaseForeignFolder

CaseFirstBuild() {
  Run 0 -o "$units" && ErrSays "built" && [[ $(<"$scratch/out") == "$expected_cfg" ]] &&
    for u in system objpas windows messages sysutils classes commctrl shellapi commdlg \
             richedit activex variants; do
      [[ -f $units/$u.ppu && -f $units/$u.o ]] || { echo "missing unit $u" >>"$scratch/err"; return 1; }
    done
}
Check "a first build fills the folder with the Win64 units and prints the fpc.cfg lines" CaseFirstBuild

CaseSecondRun() {
  local before
  before=$(Listing "$units")
  Run 0 -o "$units" && ErrSays "up to date" && ! ErrSays "built" &&
    [[ $(<"$scratch/out") == "$expected_cfg" ]] && [[ $(Listing "$units") == "$before" ]]
}
Check "a second run with the same compiler and sources changes nothing" CaseSecondRun

CaseDamaged() {
  rm -f "$units/commctrl.ppu" && Run 0 -o "$units" && ErrSays "built" &&
    [[ -f $units/commctrl.ppu ]]
}
Check "a folder that lost a unit is built again" CaseDamaged

CaseWriteCfg() {
  mkdir -p "$scratch/lib" && Run 0 -o "$units" --write-cfg "$scratch/lib" &&
    [[ ! -s $scratch/out ]] && [[ $(<"$scratch/lib/fpc.cfg") == "$expected_cfg" ]] &&
    # Its own file it replaces again; another one only with --force.
    Run 0 -o "$units" --write-cfg "$scratch/lib" &&
    echo "-O3" >"$scratch/lib/fpc.cfg" &&
    Run 1 -o "$units" --write-cfg "$scratch/lib" && ErrSays "pass --force" &&
    [[ $(<"$scratch/lib/fpc.cfg") == "-O3" ]] &&
    Run 0 -o "$units" --write-cfg "$scratch/lib" --force &&
    [[ $(<"$scratch/lib/fpc.cfg") == "$expected_cfg" ]]
}
Check "--write-cfg writes fpc.cfg, and replaces a foreign one only with --force" CaseWriteCfg

# Which settings file the written fpc.cfg takes in: the one the compiler
# would read without it, searched in the compiler's order.
CaseIncludesSystemCfg() {
  local dir=$scratch/cfg-order
  mkdir -p "$dir/ppc" "$dir/lib" && echo "-Sc" >"$dir/ppc/fpc.cfg" && echo "-Sc" >"$HOME/.fpc.cfg" &&
    PPC_CONFIG_PATH=$dir/ppc Run 0 -o "$units" --write-cfg "$dir/lib" &&
    [[ $(<"$dir/lib/fpc.cfg") == "$(CfgFor "$HOME/.fpc.cfg")" ]] &&
    rm "$HOME/.fpc.cfg" &&
    PPC_CONFIG_PATH=$dir/ppc Run 0 -o "$units" --write-cfg "$dir/lib" &&
    [[ $(<"$dir/lib/fpc.cfg") == "$(CfgFor "$dir/ppc/fpc.cfg")" ]] &&
    Run 0 -o "$units" --write-cfg "$dir/lib" &&
    [[ $(<"$dir/lib/fpc.cfg") == "$(CfgFor "$system_cfg")" ]]
}
Check "fpc.cfg includes ~/.fpc.cfg, else \$PPC_CONFIG_PATH/fpc.cfg, else /etc/fpc.cfg" CaseIncludesSystemCfg

# A program that builds only with a setting of the system's file: C-style
# operators (+=), which Debian's /etc/fpc.cfg turns on with -Sc. Built with
# the written fpc.cfg, it must still build, for Win64.
CaseKeepsSystemSettings() {
  local dir=$scratch/keeps
  if [[ -z $system_cfg ]] || ! grep -qE '^-S[a-z]*c' "$system_cfg"; then
    echo "no /etc/fpc.cfg that turns on C-style operators (-Sc), as Debian's fp-compiler has" >>"$scratch/err"
    return 1
  fi
  mkdir -p "$dir" && Run 0 -o "$units" --write-cfg "$dir" &&
    printf '%s\n' 'program needscfg;' 'var i: Integer;' 'begin' '  i := 1;' '  i += 2;' \
      '  WriteLn(i);' 'end.' >"$dir/needscfg.pas" &&
    (cd "$dir" && fpc needscfg.pas) >"$scratch/fpc.log" 2>&1 &&
    grep -q 'Target OS: Win64' "$scratch/fpc.log" && [[ -f $dir/needscfg.exe ]] ||
    { tail -n 20 "$scratch/fpc.log" >>"$scratch/err"; return 1; }
}
Check "a program that needs a setting of the system's fpc.cfg builds with the written one" CaseKeepsSystemSettings

printf 'units_script: %d passed, %d failed\n' "$passed" "$failed"
((failed == 0))
