#!/usr/bin/env bash
# Checks scripts/fpc-win64-units: its usage errors, its refusals, that it
# never installs packages, a first build, the quick second run that leaves the
# folder alone, the rebuild of a damaged folder, and the fpc.cfg it prints or
# writes, which keeps the lines the user added; and the i386-win32 target,
# its cross compiler and units beside the Win64 ones in the cache. Builds the
# units a few times (several seconds each) into a scratch folder.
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
readonly kBegin="# >>> fpc-win64-units: the settings of the Windows target (rewritten on each run)"
readonly kEnd="# <<< fpc-win64-units: lines below and above this block are kept"
# The lines written with the system's settings file $1 (none: "").
CfgFor() {
  printf '%s\n' "$kBegin" "-Twin64" "-Px86_64"
  if [[ -n $1 ]]; then printf '#INCLUDE %s\n' "$1"; else printf '%s\n' "-viwn"; fi
  printf '%s\n' "-Fu$units" "$kEnd"
}
system_cfg=""
[[ -f /etc/fpc.cfg ]] && system_cfg=/etc/fpc.cfg
expected_cfg=$(CfgFor "$system_cfg")

CaseUsage() {
  Run 2 --bogus && ErrSays "unknown argument: --bogus" &&
    Run 2 --units-dir && ErrSays "needs a folder" &&
    Run 2 --target i386-linux && ErrSays "unknown target: i386-linux" &&
    Run 0 --help && grep -q -- '--write-cfg DIR' "$scratch/out" &&
    # Its lines fit a console also under the installed, longer name.
    ln -sf "$script" "$scratch/vandrel-fpc-win64-units" && "$scratch/vandrel-fpc-win64-units" --help >"$scratch/out" &&
    grep -q 'vandrel-fpc-win64-units > fpc.cfg' "$scratch/out" &&
    ! awk 'length > 79 { print "a line of " length " columns: " $0; bad = 1 } END { exit !bad }' "$scratch/out" >>"$scratch/err"
}
Check "usage errors exit 2, --help describes the options in lines of at most 79 columns" CaseUsage

CaseNoCompiler() {
  FPC=$scratch/no-such-fpc Run 1 -o "$units" && ErrSays "not found: $scratch/no-such-fpc" &&
    [[ ! -e $units ]]
}
Check "a compiler named in FPC that does not exist fails before any work" CaseNoCompiler

# A compiler whose version has no sources installed. The script must name the
# package and fail, and never call apt-get, also as root; the apt-get on PATH
# only notes that it was called.
CaseNoSources() {
  cat >"$scratch/fpc" <<'EOF'
#!/bin/sh
for a; do [ "$a" = -iV ] && { echo 0.0.1; exit 0; }; done
exec fpc "$@"
EOF
  mkdir -p "$scratch/apt" &&
    printf '#!/bin/sh\necho "$@" >>"%s"\nexit 0\n' "$scratch/apt-called" >"$scratch/apt/apt-get" &&
    chmod +x "$scratch/fpc" "$scratch/apt/apt-get" &&
    PATH=$scratch/apt:$PATH FPC=$scratch/fpc Run 1 -o "$units" &&
    ErrSays "missing Debian package(s): fpc-source-0.0.1" && ErrSays "apt-get install fpc-source-0.0.1" &&
    [[ ! -e $units && ! -e $scratch/apt-called ]] &&
    PATH=$scratch/apt:$PATH FPC=$scratch/fpc Run 1 --no-install -o "$units" &&
    ErrSays "fpc-source-0.0.1" && [[ ! -e $scratch/apt-called ]]
}
Check "missing sources: the Debian package is named, nothing installed, exit 1" CaseNoSources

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
    # Its own file it writes again; one without its block only with --force,
    # which puts the block on top and keeps the file's lines.
    Run 0 -o "$units" --write-cfg "$scratch/lib" &&
    [[ $(<"$scratch/lib/fpc.cfg") == "$expected_cfg" ]] &&
    echo "-O3" >"$scratch/lib/fpc.cfg" &&
    Run 1 -o "$units" --write-cfg "$scratch/lib" && ErrSays "pass --force" &&
    [[ $(<"$scratch/lib/fpc.cfg") == "-O3" ]] &&
    Run 0 -o "$units" --write-cfg "$scratch/lib" --force &&
    [[ $(<"$scratch/lib/fpc.cfg") == "$(printf '%s\n' "$expected_cfg" -O3)" ]]
}
Check "--write-cfg writes fpc.cfg; to a foreign one it adds its block only with --force" CaseWriteCfg

# A program that builds only when the define and the unit folder that the
# user added to fpc.cfg are seen.
UserProgram() {
  mkdir -p "$1/mine" &&
    printf '%s\n' 'unit myunit;' 'interface' 'const Mine = 7;' 'implementation' 'end.' >"$1/mine/myunit.pas" &&
    printf '%s\n' 'program usermade;' 'uses myunit;' '{$ifndef USERDEF}{$fatal USERDEF not defined}{$endif}' \
      'begin' '  WriteLn(Mine);' 'end.' >"$1/usermade.pas"
}
BuildsUserProgram() {  # in $1, with its fpc.cfg, for Win64
  rm -f "$1/usermade.exe" "$1"/mine/*.ppu &&
    (cd "$1" && fpc usermade.pas) >"$scratch/fpc.log" 2>&1 &&
    grep -q 'Target OS: Win64' "$scratch/fpc.log" && [[ -f $1/usermade.exe ]] ||
    { echo "the program of the user's lines did not build:" >>"$scratch/err"
      tail -n 20 "$scratch/fpc.log" >>"$scratch/err"; return 1; }
}

# The user's lines above and below the block, an empty line among them, stay
# as they were through a quick run, a --rebuild and a rebuild the script
# decides on, and take effect in a compile.
CaseKeepsUserLines() {
  local dir=$scratch/user want
  mkdir -p "$dir" && UserProgram "$dir" && Run 0 -o "$units" --write-cfg "$dir" &&
    { echo "# my settings"; cat "$dir/fpc.cfg"; printf '%s\n' "-dUSERDEF" "" "-Fu$dir/mine"; } >"$dir/fpc.cfg.new" &&
    mv "$dir/fpc.cfg.new" "$dir/fpc.cfg" && want=$(cat "$dir/fpc.cfg"; echo .) &&
    BuildsUserProgram "$dir" &&
    Run 0 -o "$units" --write-cfg "$dir" && ErrSays "up to date" &&
    [[ "$(cat "$dir/fpc.cfg"; echo .)" == "$want" ]] && BuildsUserProgram "$dir" &&
    Run 0 -o "$units" --write-cfg "$dir" --rebuild && ErrSays "built" &&
    [[ "$(cat "$dir/fpc.cfg"; echo .)" == "$want" ]] && BuildsUserProgram "$dir" &&
    rm "$units/sysutils.ppu" && Run 0 -o "$units" --write-cfg "$dir" && ErrSays "built" &&
    [[ "$(cat "$dir/fpc.cfg"; echo .)" == "$want" ]] && BuildsUserProgram "$dir" ||
    { echo "fpc.cfg is now:" >>"$scratch/err"; cat "$dir/fpc.cfg" >>"$scratch/err"; return 1; }
}
Check "the lines the user added to fpc.cfg stay and take effect, with and without --rebuild" CaseKeepsUserLines

# An fpc.cfg with CR LF line ends, as an editor on Windows saves it: --force
# puts one block on top in the same line ends, a later run knows the block
# as its own and replaces it alone, the user's lines stay byte for byte, and
# the compiler reads the file.
CaseCrLfCfg() {
  local dir=$scratch/crlf
  mkdir -p "$dir" && UserProgram "$dir" &&
    printf '%s\r\n' "# my settings" "-dUSERDEF" "-Fu$dir/mine" >"$dir/fpc.cfg" &&
    { CfgFor "$system_cfg" | sed 's/$/\r/'; cat "$dir/fpc.cfg"; } >"$dir/expected" &&
    Run 1 -o "$units" --write-cfg "$dir" && ErrSays "pass --force" &&
    Run 0 -o "$units" --write-cfg "$dir" --force && cmp "$dir/expected" "$dir/fpc.cfg" &&
    Run 0 -o "$units" --write-cfg "$dir" && cmp "$dir/expected" "$dir/fpc.cfg" &&
    Run 0 -o "$units" --write-cfg "$dir" --force && cmp "$dir/expected" "$dir/fpc.cfg" &&
    BuildsUserProgram "$dir" ||
    { echo "fpc.cfg is now:" >>"$scratch/err"; cat -A "$dir/fpc.cfg" >>"$scratch/err"; return 1; }
}
Check "a CR LF fpc.cfg keeps its lines and line ends and gets one block, also when run again" CaseCrLfCfg

# The whole file of an earlier version with a line the user added below:
# its five lines become the block, the user's line stays.
CaseOldCfg() {
  local dir=$scratch/old
  mkdir -p "$dir" &&
    printf '%s\n' "# Written by fpc-win64-units: Free Pascal settings for Win64 units and programs" \
      "-Twin64" "-Px86_64" "-viwn" "-Fu/old/units" "-dUSERDEF" >"$dir/fpc.cfg" &&
    Run 0 -o "$units" --write-cfg "$dir" &&
    [[ $(<"$dir/fpc.cfg") == "$(printf '%s\n' "$expected_cfg" -dUSERDEF)" ]]
}
Check "an fpc.cfg of an earlier version: its lines are replaced, the user's line below kept" CaseOldCfg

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

# --- i386-win32 ---------------------------------------------------------------

# A PE program's machine: the two bytes after "PE\0\0" at the offset in 0x3C.
Machine() {
  local pe
  pe=$(od -A n -t u4 -j 60 -N 4 "$1" | tr -d ' ')
  od -A n -t x1 -j $((pe + 4)) -N 2 "$1" | tr -d ' \n'
}

# Both targets in the default places: the Win64 folder keeps its name, the
# Win32 one stands beside it with its cross compiler in bin/, and the written
# fpc.cfg with that bin folder first on PATH builds a 32-bit program.
CaseI386() {
  local cache=$scratch/cache dir=$scratch/win32 u32
  u32=$cache/vandrel/fpc-$(fpc -iV)-i386-win32
  mkdir -p "$dir" &&
    XDG_CACHE_HOME=$cache Run 0 --quiet && [[ -f $cache/vandrel/fpc-$(fpc -iV)-x86_64-win64/system.ppu ]] &&
    XDG_CACHE_HOME=$cache Run 0 --target i386-win32 --write-cfg "$dir" &&
    ErrSays "put $u32/bin first on PATH" &&
    [[ $(<"$dir/fpc.cfg") == "$(printf '%s\n' "$kBegin" -Twin32 -Pi386 \
         "$(sed -n 4p <<<"$expected_cfg")" "-Fu$u32" "$kEnd")" ]] &&
    [[ -x $u32/bin/ppcross386 && $("$u32/bin/fpc" -iTPTO) == "i386 linux" ]] &&
    for u in system objpas sysinitpas windows sysutils classes commctrl shellapi activex; do
      [[ -f $u32/$u.ppu ]] || { echo "missing unit $u" >>"$scratch/err"; return 1; }
    done &&
    UserProgram "$dir" && printf '%s\n' "-dUSERDEF" "-Fu$dir/mine" >>"$dir/fpc.cfg" &&
    (cd "$dir" && PATH=$u32/bin:$PATH fpc usermade.pas) >"$scratch/fpc.log" 2>&1 &&
    grep -q 'Target OS: Win32 for i386' "$scratch/fpc.log" && [[ $(Machine "$dir/usermade.exe") == 4c01 ]] &&
    # With that PATH the script still finds Debian's driver, for both targets.
    PATH=$u32/bin:$PATH XDG_CACHE_HOME=$cache Run 0 --target i386-win32 && ErrSays "up to date" &&
    PATH=$u32/bin:$PATH XDG_CACHE_HOME=$cache Run 0 && ErrSays "up to date" ||
    { tail -n 20 "$scratch/fpc.log" >>"$scratch/err" 2>/dev/null; return 1; }
}
Check "--target i386-win32: cross compiler and Win32 units beside the Win64 ones; fpc builds a 32-bit program, and the script still runs with it on PATH" CaseI386

printf 'units_script: %d passed, %d failed\n' "$passed" "$failed"
((failed == 0))
