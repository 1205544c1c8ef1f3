#!/usr/bin/env bash
# Ports a library for Win64 (or Win32) on Linux and proves the result works:
# copies an example library to a scratch folder, sets up the Windows units and
# a local fpc.cfg with scripts/fpc-win64-units, runs vandrel there (answer
# "N", the viewer replaced by `true`; for Win32 with the i386 cross compiler
# first on PATH, as the units script tells), checks that portedlib holds unit
# and object files of the target,
# builds a console program against portedlib, runs it under Wine and compares
# its output with the expected text.
#
# Usage: port_compile_run.sh [options] VANDREL EXAMPLE_DIR
#   --program FILE   console program to build (default: EXAMPLE_DIR/check/check.pas)
#   --expect FILE    its expected output, LF line ends (default:
#                    expected-TARGET.txt beside the program, else expected.txt)
#   --target TARGET  x86_64-win64 (the default) or i386-win32
#   --units-dir DIR  units folder handed to fpc-win64-units (default: its own)
#   --keep           keep the scratch folder also when the check passes
# Exit status: 0 when every step passes, 1 on the first failure, 2 on a usage
# error. The scratch folder of a failed run is kept and named.

set -euo pipefail

readonly kName=port_compile_run
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

program=""
expect=""
OwnOption() {
  case $1 in
    --program) (($# >= 2)) || UsageError "--program needs a file"; program=$2; taken=2 ;;
    --expect) (($# >= 2)) || UsageError "--expect needs a file"; expect=$2; taken=2 ;;
  esac
}
ParseOptions "$@"
TargetNames "$target"
TakeVandrelAndExample
[[ -n $program ]] || program=$example/check/check.pas
[[ -f $program ]] || UsageError "no console program: $program"
program=$(Abs "$program")
[[ -n $expect ]] || expect=$(ExpectedOutput "$(dirname "$program")")
[[ -f $expect ]] || UsageError "no expected output: $expect"
expect=$(Abs "$expect")

MakeScratch
lib=$scratch/lib
cp -R "$example" "$lib"

Step "building the $label units and writing fpc.cfg"
WriteUnitsCfg "$lib" --target "$target" "${units_args[@]}"
if [[ $target == i386-win32 ]]; then
  # The fpc that runs the i386 cross compiler, as the units script says.
  grep -qF "put $units_dir/bin first on PATH" "$scratch/units.log" ||
    { Show "$scratch/units.log"; Fail "fpc-win64-units did not tell where the i386 compiler is"; }
  [[ -x $units_dir/bin/fpc ]] || Fail "no $units_dir/bin/fpc"
  export PATH=$units_dir/bin:$PATH
fi

Step "running vandrel in the library folder"
Port "$lib" "$scratch/vandrel.log"
[[ -f $lib/portedlib/kol.pas ]] || { Show "$scratch/vandrel.log"; Fail "vandrel wrote no portedlib/kol.pas"; }
if ! grep -q 'Compiling portedlib' "$scratch/vandrel.log" ||
   ! grep -qF "Target OS: $banner" "$scratch/vandrel.log"; then
  Show "$scratch/vandrel.log"
  Fail "vandrel did not run the compiler for $label on portedlib/kol.pas"
fi

Step "checking the unit files in portedlib"
problems=$(PortedFilesProblems "$lib/portedlib" "$units_dir/system.ppu") || {
  Show "$scratch/vandrel.log"
  Fail "$problems"
}
shopt -s nullglob
ppus=("$lib"/portedlib/*.ppu)
objects=("$lib"/portedlib/*.o)
shopt -u nullglob
printf '%s: %d unit files and %d object files for '"$label"'\n' "$kName" "${#ppus[@]}" "${#objects[@]}"

Step "compiling $(basename "$program") against portedlib"
build=$scratch/build
mkdir "$build"
cp "$program" "$lib/fpc.cfg" "$build/"
exe=$build/$(basename "${program%.*}").exe
# In a folder of its own with the library's fpc.cfg: in the library folder
# the compiler would find the original sources before portedlib.
if ! (cd "$build" && fpc -T$os -P$cpu -Fu"$lib/portedlib" "$(basename "$program")") \
      >"$scratch/compile.log" 2>&1; then
  Show "$scratch/compile.log"
  Fail "the console program did not compile"
fi
[[ -f $exe ]] || { Show "$scratch/compile.log"; Fail "no program file: $exe"; }
# The program must link the units that vandrel's compiler run left in
# portedlib; a unit compiled anew would land here.
shopt -s nullglob
remade=("$build"/*.ppu)
shopt -u nullglob
if ((${#remade[@]} != 0)); then
  Show "$scratch/compile.log"
  Fail "the compiler remade units instead of using portedlib's: ${remade[*]##*/}"
fi

Step "running $(basename "$exe") under Wine"
RunUnderWine "$exe" "$scratch/run.out"
if ((wine_status != 0)); then
  Show "$scratch/run.out.err"
  Fail "the program ended with exit status $wine_status under Wine"
fi
CompareOutput "$expect" "$scratch/run.out"

step="finishing"
printf '%s: PASS (%s ported, built for '"$label"' and run under Wine)\n' "$kName" "$(basename "$example")"
