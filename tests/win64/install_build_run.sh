#!/usr/bin/env bash
# A KOL program from start to end, as a user on Linux takes it: in a home
# folder of its own, the units script installs the Windows runtime units
# where Debian's /etc/fpc.cfg looks (~/.fppkg) and writes the library
# folder's fpc.cfg; vandrel writes the lists for a copy of the example
# library without its lists, checks them and ports it; the ported
# library is installed beside the runtime units; then, in a folder with no
# fpc.cfg, the stock compiler command builds the example's programs (a
# console program and a window program) and Wine runs them; and lazbuild
# builds the installed library's Lazarus package and the console program as
# a Lazarus project that requires it, which Wine runs too.
#
# Usage: install_build_run.sh [options] VANDREL EXAMPLE_DIR
#   --target TARGET  x86_64-win64 (the default) or i386-win32
#   --units-dir DIR  units folder handed to fpc-win64-units (default: its own,
#                    below the scratch home)
#   --keep           keep the scratch folder also when the check passes
# The programs are EXAMPLE_DIR/program: hello.dpr with its expected output
# (expected-TARGET.txt, else expected.txt) and its project hello.lpi, and
# window.dpr, whose exit status is its answer, 67.
# Exit status: 0 when every step passes, 1 on the first failure, 2 on a usage
# error. The scratch folder of a failed run is kept and named.

set -euo pipefail

readonly kName=install_build_run
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# The package name that example/program/hello.lpi requires.
readonly kPackage=kol_package
readonly kWindowAnswer=67

ParseOptions "$@"
TargetNames "$target"
TakeVandrelAndExample
programs=$example/program
for f in hello.dpr hello.lpi window.dpr; do
  [[ -f $programs/$f ]] || UsageError "no $programs/$f"
done
expect=$(ExpectedOutput "$programs")
[[ -f $expect ]] || UsageError "no expected output: $expect"
if [[ ${#units_args[@]} == 2 ]]; then
  mkdir -p "$(dirname "${units_args[1]}")"
  units_args[1]=$(Abs "${units_args[1]}")
fi

MakeScratch
started=$EPOCHREALTIME
Took() {  # the seconds since the step began, to a tenth
  local now=$EPOCHREALTIME tenths
  tenths=$(( (10#${now//[.,]/} - 10#${started//[.,]/}) / 100000 ))
  printf '%s: %s took %d.%d s\n' "$kName" "$1" $((tenths / 10)) $((tenths % 10))
}

# The user's home is the scratch folder's: nothing of the real one is read
# or written. A login shell on Debian puts ~/.local/bin on PATH when it
# exists, which is where the units script installs the i386 compiler.
export HOME=$scratch/home
mkdir -p "$HOME/.local/bin"
export PATH=$HOME/.local/bin:$PATH
unset PPC_CONFIG_PATH XDG_CACHE_HOME
command -v fpc >/dev/null 2>&1 || Fail "fpc is not installed (Debian: fp-compiler)"
version=$(fpc -iV)
units_root=$HOME/.fppkg/lib/fpc/$version/units/$target

lib=$scratch/lib
cp -R "$example" "$lib"
rm -rf "$lib/program" "$lib/check"

Step "installing the $label runtime units where the stock fpc.cfg looks, and the library's fpc.cfg"
WriteUnitsCfg "$lib" --target "$target" "${units_args[@]}" --install
[[ -f $units_root/rtl/system.ppu ]] || { Show "$scratch/units.log"; Fail "no $units_root/rtl/system.ppu"; }
if [[ $target == i386-win32 ]]; then
  grep -qF "fpc -Twin32 -Pi386 builds 32-bit Windows programs now" "$scratch/units.log" ||
    { Show "$scratch/units.log"; Fail "the units script did not find its i386 compiler on PATH"; }
fi

# vandrel's own compiler command is fixed, so the port takes the library
# folder's fpc.cfg, and for Win32 the cross compiler's "fpc" first on PATH;
# so do --write-lists, which asks the compiler for its units, and the
# install, which asks it for the target.
port_path=$PATH
[[ $target != i386-win32 ]] || port_path=$units_dir/bin:$PATH

Step "writing the lists with vandrel --write-lists, and vandrel --check"
# A KOL tree comes without them.
rm "$lib/needfiles.txt" "$lib/renfiles.txt"
(cd "$lib" && PATH=$port_path timeout 600 "$vandrel" --write-lists) >"$scratch/lists.log" 2>&1 ||
  { Show "$scratch/lists.log"; Fail "vandrel --write-lists failed"; }
[[ -s $lib/needfiles.txt && -s $lib/renfiles.txt ]] || { Show "$scratch/lists.log"; Fail "no lists written"; }
(cd "$lib" && timeout 600 "$vandrel" --check) >"$scratch/check.log" 2>&1 ||
  { Show "$scratch/check.log"; Fail "vandrel --check found replacements inside longer words, or failed"; }

Step "porting the example library with vandrel"
Port "$lib" "$scratch/vandrel.log" PATH="$port_path"
grep -qF "Target OS: $banner" "$scratch/vandrel.log" && [[ -f $lib/portedlib/kol.ppu ]] ||
  { Show "$scratch/vandrel.log"; Fail "vandrel built no $label kol.ppu"; }

Step "installing the ported library"
# A user installs some time after the port. The compiler compiles a unit
# again when its source's time is not the one it was compiled from, so an
# install that did not keep the files' times would show below, when the
# programs are built; at once after the port, those times could still agree.
sleep 2
# In the library folder, with the PATH of the port.
(cd "$lib" && PATH=$port_path "$vandrel" --install) >"$scratch/install.log" 2>&1 ||
  { Show "$scratch/install.log"; Fail "the install failed"; }
[[ -f $units_root/kol/kol.ppu ]] || { Show "$scratch/install.log"; Fail "no $units_root/kol/kol.ppu"; }

# --- The stock compiler command ----------------------------------------------

program=$scratch/program
mkdir "$program"
cp "$programs/hello.dpr" "$programs/window.dpr" "$program/"
before=$(Listing "$HOME/.fppkg")
for name in hello window; do
  Step "building $name.dpr with: fpc ${stock[*]} -Mdelphi $name.dpr (no fpc.cfg in its folder)"
  [[ ! -e $program/fpc.cfg ]] || Fail "the program's folder has an fpc.cfg"
  (cd "$program" && fpc "${stock[@]}" -Mdelphi "$name.dpr") >"$scratch/$name.log" 2>&1 ||
    { Show "$scratch/$name.log"; Fail "$name.dpr did not build"; }
  grep -qF "Target OS: $banner" "$scratch/$name.log" && [[ -f $program/$name.exe ]] ||
    { Show "$scratch/$name.log"; Fail "no $label program $name.exe"; }
  [[ $(Machine "$program/$name.exe") == "$machine" ]] ||
    Fail "$name.exe is not a $label program (machine $(Machine "$program/$name.exe"))"
  Took "the build"
done
# The programs link the installed units: none is compiled anew, neither
# beside the programs nor in the install.
step="checking that the programs linked the installed units"
shopt -s nullglob
remade=("$program"/*.ppu)
shopt -u nullglob
((${#remade[@]} == 0)) || Fail "units compiled anew beside the programs: ${remade[*]##*/}"
[[ $(Listing "$HOME/.fppkg") == "$before" ]] || Fail "building the programs changed the install"

Step "running hello.exe under Wine"
RunUnderWine "$program/hello.exe" "$scratch/hello.out"
((wine_status == 0)) || { Show "$scratch/hello.out.err"; Fail "hello.exe ended with exit status $wine_status"; }
CompareOutput "$expect" "$scratch/hello.out"
Took "the run"

Step "running window.exe under Wine"
RunUnderWine "$program/window.exe" "$scratch/window.out"
((wine_status == kWindowAnswer)) ||
  { Show "$scratch/window.out.err"; Fail "window.exe ended with exit status $wine_status, not $kWindowAnswer"; }
Took "the run"

# --- Lazarus -------------------------------------------------------------------

command -v lazbuild >/dev/null 2>&1 ||
  Fail "lazbuild is not installed (Debian: lcl-utils-2.2 and lazarus-src-2.2)"
# lazbuild keeps its settings (the package links among them) in a folder
# of its own.
lazarus_config=$scratch/lazarus-config
lazbuild_options=(--pcp="$lazarus_config" "--os=$os" "--cpu=$cpu")

mapfile -t packages < <(find "$units_root/kol" -name '*.lpk')
((${#packages[@]} == 1)) || Fail "not one Lazarus package below $units_root/kol: ${packages[*]:-none}"
package=${packages[0]}
name=$(sed -n 's/.*<Name Value="\([^"]*\)".*/\1/p' "$package" | head -n 1)
[[ $name == "$kPackage" ]] || Fail "the installed package is named \"$name\"; hello.lpi requires $kPackage"

Step "building the package $(basename "$package") with: lazbuild ${lazbuild_options[*]:1}"
# Lazarus writes a unit named after the package beside it: it must not take
# the place of a source of the library.
mapfile -t sources < <(cd "$(dirname "$package")" && ls -- *.pas *.inc 2>/dev/null)
((${#sources[@]} > 0)) || Fail "no sources beside the package $package"
Sums() { (cd "$(dirname "$package")" && sha256sum -- "${sources[@]}"); }
sources_before=$(Sums)
timeout 600 lazbuild "${lazbuild_options[@]}" "$package" >"$scratch/lazbuild-package.log" 2>&1 ||
  { Show "$scratch/lazbuild-package.log"; Fail "lazbuild did not build the package"; }
grep -qF "Target OS: $banner" "$scratch/lazbuild-package.log" ||
  { Show "$scratch/lazbuild-package.log"; Fail "lazbuild did not build the package for $label"; }
[[ -f $(dirname "$package")/lib/$cpu-$os/kol.ppu ]] ||
  Fail "no kol.ppu in the package's unit output folder lib/$cpu-$os"
[[ $(Sums) == "$sources_before" ]] ||
  Fail "lazbuild changed a source of the library beside the package"
Took "lazbuild of the package"

Step "building hello.lpi with: lazbuild ${lazbuild_options[*]:1}"
project=$scratch/lazarus-project
mkdir "$project"
cp "$programs/hello.dpr" "$programs/hello.lpi" "$project/"
timeout 600 lazbuild "${lazbuild_options[@]}" "$project/hello.lpi" >"$scratch/lazbuild-project.log" 2>&1 ||
  { Show "$scratch/lazbuild-project.log"; Fail "lazbuild did not build hello.lpi"; }
[[ -f $project/hello.exe && $(Machine "$project/hello.exe") == "$machine" ]] ||
  { Show "$scratch/lazbuild-project.log"; Fail "lazbuild made no $label hello.exe"; }
Took "lazbuild of the project"

Step "running the Lazarus-built hello.exe under Wine"
RunUnderWine "$project/hello.exe" "$scratch/lazarus-hello.out"
((wine_status == 0)) || { Show "$scratch/lazarus-hello.out.err"; Fail "hello.exe ended with exit status $wine_status"; }
CompareOutput "$expect" "$scratch/lazarus-hello.out"

step="finishing"
printf '%s: PASS (the example installed for %s; hello and window built with the stock command, hello with lazbuild, all run under Wine)\n' \
  "$kName" "$label"
