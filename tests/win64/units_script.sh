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

# shellcheck source-path=SCRIPTDIR source=script_checks.sh
source "$here/script_checks.sh"
# Listing and Machine.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$here/lib.sh"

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
    grep -q -- '--install' "$scratch/out" && grep -q -- '--uninstall' "$scratch/out" &&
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

# --- --install: the units where the stock settings file looks -------------------

installed=$HOME/.fppkg/lib/fpc/$(fpc -iV)/units/x86_64-win64/rtl
# A Win64 program built in a folder without fpc.cfg, so with /etc/fpc.cfg alone.
BuildsWithStockCfg() {  # BuildsWithStockCfg <folder> <fpc options...>
  local dir=$1
  shift
  mkdir -p "$dir" && rm -f "$dir"/plain.* &&
    printf '%s\n' 'program plain;' 'uses Windows, Classes;' 'begin' \
      '  WriteLn(GetCurrentProcessId <> 0);' 'end.' >"$dir/plain.pas" &&
    [[ ! -e $dir/fpc.cfg ]] && (cd "$dir" && fpc "$@" plain.pas) >"$scratch/fpc.log" 2>&1 && [[ -f $dir/plain.exe ]] ||
    { echo "plain.pas did not build with fpc $*:" >>"$scratch/err"; tail -n 20 "$scratch/fpc.log" >>"$scratch/err"; return 1; }
}

CaseInstall() {
  local before
  BuildsWithStockCfg "$scratch/plain" -Twin64 2>/dev/null && {
    echo "a Win64 program built before the install: the test cannot tell" >>"$scratch/err"; return 1; }
  Run 0 -o "$units" --install && ErrSays "installed" && [[ $(<"$scratch/out") == "$expected_cfg" ]] &&
    for u in system sysinit windows sysutils classes commctrl; do
      [[ -f $installed/$u.ppu && -f $installed/$u.o ]] || { echo "not installed: $u" >>"$scratch/err"; return 1; }
    done &&
    [[ ! -e $installed/.fpc-win64-units.stamp ]] &&
    BuildsWithStockCfg "$scratch/plain" -Twin64 && grep -q 'Target OS: Win64' "$scratch/fpc.log" &&
    before=$(Listing "$installed") &&
    Run 0 -o "$units" --install && ErrSays "installed already: $installed" &&
    [[ $(Listing "$installed") == "$before" ]] &&
    # Nothing is left behind beside the install.
    [[ $(ls -A "$(dirname "$(dirname "$installed")")") == x86_64-win64 ]]
}
Check "--install copies the Win64 units where /etc/fpc.cfg looks: fpc -Twin64 builds without an fpc.cfg; again, it changes nothing" CaseInstall

# An install of other units (an older compiler's, say) is replaced whole: a
# unit that the new units lack does not stay.
CaseInstallReplaces() {
  echo stale >"$installed/oldunit.ppu" && echo "recipe 0" >"$installed/.fpc-win64-units.installed" &&
    Run 0 -o "$units" --install && ErrSays "installed 1" && [[ ! -e $installed/oldunit.ppu ]] &&
    [[ -f $installed/system.ppu ]] && cmp -s "$installed/.fpc-win64-units.installed" "$units/.fpc-win64-units.stamp"
}
Check "--install over an install of other units replaces it whole" CaseInstallReplaces

# What the script did not put there stays as it is, and nothing is installed.
CaseInstallRefuses() {
  local elsewhere=$scratch/elsewhere
  mv "$installed" "$installed.mine" && mkdir "$installed" && echo mine >"$installed/mine.ppu" &&
    Run 1 -o "$units" --install && ErrSays "was not installed by this script" &&
    [[ $(ls -A "$installed") == mine.ppu ]] &&
    Run 1 --uninstall && ErrSays "was not installed by this script" && [[ -f $installed/mine.ppu ]] &&
    rm -r "$installed" && mkdir -p "$elsewhere" && ln -s "$elsewhere" "$installed" &&
    Run 1 -o "$units" --install && ErrSays "is a symbolic link" && [[ -z $(ls -A "$elsewhere") ]] &&
    Run 1 --uninstall && ErrSays "is a symbolic link" && [[ -L $installed ]] &&
    rm "$installed" && mv "$installed.mine" "$installed"
}
Check "--install and --uninstall leave alone a folder they did not make, and a link" CaseInstallRefuses

# A disk that fills up during the copy: the install that was there stays as
# it was, and no half-filled folder is left beside it. Takes a small tmpfs
# as the home (as root); where none can be mounted, the case says so and is
# left out.
CaseInstallDiskFull() {
  local small=$scratch/small-home root
  root=$small/.fppkg/lib/fpc/$(fpc -iV)/units
  mkdir -p "$root/x86_64-win64/rtl" &&
    printf 'recipe 0\n' >"$root/x86_64-win64/rtl/.fpc-win64-units.installed" &&
    echo older >"$root/x86_64-win64/rtl/system.ppu" &&
    HOME=$small Run 1 -o "$units" --install && ErrSays "cannot copy the units" &&
    [[ $(ls -A "$root") == x86_64-win64 ]] &&
    [[ $(ls -A "$root/x86_64-win64/rtl") == "$(printf '%s\n' .fpc-win64-units.installed system.ppu)" ]] &&
    [[ $(<"$root/x86_64-win64/rtl/system.ppu") == older ]]
}
if mkdir -p "$scratch/small-home" && mount -t tmpfs -o size=512k tmpfs "$scratch/small-home" 2>/dev/null; then
  Check "--install on a full disk keeps the earlier install and leaves no half-filled folder" CaseInstallDiskFull
  umount "$scratch/small-home"
else
  printf 'skipped --install on a full disk: this machine does not let the check mount a tmpfs\n'
fi

CaseUninstall() {
  Run 2 --install --uninstall && ErrSays "exclude each other" &&
    Run 0 --uninstall && ErrSays "removed $installed" && [[ ! -e $installed ]] &&
    ! BuildsWithStockCfg "$scratch/plain" -Twin64 2>/dev/null &&
    Run 0 --uninstall && ErrSays "nothing is installed in $installed"
}
Check "--uninstall removes the install, and says so when there is none" CaseUninstall

# --- i386-win32 ---------------------------------------------------------------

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

# Both targets installed side by side: the Win32 install leaves the Win64 one
# as it is; ppcross386 goes to ~/.local/bin, where "fpc -Pi386" finds it on
# PATH, and until it is on PATH the script names the -Xp form, which works.
CaseI386Install() {
  local cache=$scratch/cache u32 w64 w32 before bin=$HOME/.local/bin
  u32=$cache/vandrel/fpc-$(fpc -iV)-i386-win32
  w64=$HOME/.fppkg/lib/fpc/$(fpc -iV)/units/x86_64-win64/rtl
  w32=$HOME/.fppkg/lib/fpc/$(fpc -iV)/units/i386-win32/rtl
  XDG_CACHE_HOME=$cache Run 0 --install && before=$(Listing "$w64") &&
    XDG_CACHE_HOME=$cache Run 0 --target i386-win32 --install &&
    [[ -f $w32/system.ppu && -f $w32/sysinitpas.ppu && $(Listing "$w64") == "$before" ]] &&
    cmp -s "$u32/bin/ppcross386" "$bin/ppcross386" &&
    ErrSays "until then: fpc -Twin32 -Pi386 -Xp$bin prog.dpr" &&
    BuildsWithStockCfg "$scratch/plain32" -Twin32 -Pi386 "-Xp$bin" && [[ $(Machine "$scratch/plain32/plain.exe") == 4c01 ]] &&
    PATH=$bin:$PATH BuildsWithStockCfg "$scratch/plain32" -Twin32 -Pi386 &&
    grep -q 'Target OS: Win32 for i386' "$scratch/fpc.log" && [[ $(Machine "$scratch/plain32/plain.exe") == 4c01 ]] &&
    PATH=$bin:$PATH XDG_CACHE_HOME=$cache Run 0 --target i386-win32 --install &&
    ErrSays "fpc -Twin32 -Pi386 builds 32-bit Windows programs now" &&
    # Uninstalling Win32 takes its units and the cross compiler, not Win64's.
    Run 0 --target i386-win32 --uninstall && [[ ! -e $w32 && ! -e $bin/ppcross386 ]] &&
    [[ $(Listing "$w64") == "$before" ]]
}
Check "--target i386-win32 --install: Win32 units beside the Win64 ones, ppcross386 in ~/.local/bin; fpc -Twin32 -Pi386 builds without an fpc.cfg" CaseI386Install

# A ppcross386 in ~/.local/bin that the script did not put there is kept,
# and the install stops before it copies anything.
CaseI386ForeignCompiler() {
  local cache=$scratch/cache bin=$HOME/.local/bin w32
  w32=$HOME/.fppkg/lib/fpc/$(fpc -iV)/units/i386-win32/rtl
  mkdir -p "$bin" && printf '#!/bin/sh\necho mine\n' >"$bin/ppcross386" &&
    XDG_CACHE_HOME=$cache Run 1 --target i386-win32 --install && ErrSays "was not installed by this script" &&
    [[ $(<"$bin/ppcross386") == "$(printf '#!/bin/sh\necho mine')" && ! -e $w32 ]] &&
    rm "$bin/ppcross386"
}
Check "--install leaves alone a ppcross386 in ~/.local/bin that it did not install" CaseI386ForeignCompiler

printf 'units_script: %d passed, %d failed\n' "$passed" "$failed"
((failed == 0))
