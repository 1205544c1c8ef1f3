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
kHere=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd -P)
readonly kHere
readonly kUnitsScript=$kHere/../../scripts/fpc-win64-units

Usage() { sed -n '11,20s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; }
UsageError() { printf '%s: %s\n' "$kName" "$*" >&2; Usage >&2; exit 2; }

program=""
expect=""
keep=0
target=x86_64-win64
units_args=()
positional=()
while (($#)); do
  case $1 in
    --program) (($# >= 2)) || UsageError "--program needs a file"; program=$2; shift 2 ;;
    --expect) (($# >= 2)) || UsageError "--expect needs a file"; expect=$2; shift 2 ;;
    --units-dir) (($# >= 2)) || UsageError "--units-dir needs a folder"
                 units_args=(--units-dir "$2"); shift 2 ;;
    --target) (($# >= 2)) || UsageError "--target needs a target"; target=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) Usage; exit 0 ;;
    -*) UsageError "unknown option: $1" ;;
    *) positional+=("$1"); shift ;;
  esac
done
((${#positional[@]} == 2)) || UsageError "expected VANDREL and EXAMPLE_DIR"
# The target's system and processor as the compiler names them, and the
# machine number that starts its COFF objects (od's bytes, little-endian).
case $target in
  x86_64-win64) os=win64 cpu=x86_64 label=Win64 banner="Win64 for x64" machine=6486 ;;
  i386-win32) os=win32 cpu=i386 label=Win32 banner="Win32 for i386" machine=4c01 ;;
  *) UsageError "unknown target: $target" ;;
esac

Abs() { printf '%s/%s\n' "$(cd "$(dirname "$1")" && pwd -P)" "$(basename "$1")"; }

vandrel=${positional[0]}
example=${positional[1]}
[[ -x $vandrel && -f $vandrel ]] || UsageError "not an executable program: $vandrel"
[[ -f $example/needfiles.txt ]] || UsageError "no needfiles.txt in the example folder: $example"
vandrel=$(Abs "$vandrel")
example=$(cd "$example" && pwd -P)
[[ -n $program ]] || program=$example/check/check.pas
[[ -f $program ]] || UsageError "no console program: $program"
program=$(Abs "$program")
if [[ -z $expect ]]; then
  expect=$(dirname "$program")/expected-$target.txt
  [[ -f $expect ]] || expect=$(dirname "$program")/expected.txt
fi
[[ -f $expect ]] || UsageError "no expected output: $expect"
expect=$(Abs "$expect")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/$kName.XXXXXX")
step="setting up"
Finish() {
  local status=$?
  if ((status != 0)); then
    printf '%s: FAILED while %s; scratch folder kept: %s\n' "$kName" "$step" "$scratch" >&2
  elif ((keep == 1)); then
    printf '%s: scratch folder kept: %s\n' "$kName" "$scratch"
  else
    rm -rf "$scratch"
  fi
}
trap Finish EXIT

Fail() { printf '%s: %s\n' "$kName" "$*" >&2; exit 1; }
Show() {  # Show <file>: the file, indented, on standard error
  sed 's/^/    /' "$1" >&2
}
Step() { step=$1; printf '%s: %s\n' "$kName" "$1"; }

lib=$scratch/lib
cp -R "$example" "$lib"

Step "building the $label units and writing fpc.cfg"
if ! "$kUnitsScript" --target "$target" "${units_args[@]}" --write-cfg "$lib" >"$scratch/units.log" 2>&1; then
  Show "$scratch/units.log"
  Fail "fpc-win64-units failed"
fi
units_dir=$(sed -n 's/^-Fu//p' "$lib/fpc.cfg" | head -n 1)
[[ -f $units_dir/system.ppu ]] || Fail "fpc.cfg names no units folder with system.ppu: ${units_dir:-none}"
if [[ $target == i386-win32 ]]; then
  # The fpc that runs the i386 cross compiler, as the units script says.
  grep -qF "put $units_dir/bin first on PATH" "$scratch/units.log" ||
    { Show "$scratch/units.log"; Fail "fpc-win64-units did not tell where the i386 compiler is"; }
  [[ -x $units_dir/bin/fpc ]] || Fail "no $units_dir/bin/fpc"
  export PATH=$units_dir/bin:$PATH
fi

Step "running vandrel in the library folder"
vandrel_status=0
(cd "$lib" && printf 'N\n' | VISUAL=true EDITOR=true timeout 600 "$vandrel") \
  >"$scratch/vandrel.log" 2>&1 || vandrel_status=$?
if ((vandrel_status != 0)); then
  Show "$scratch/vandrel.log"
  Fail "vandrel ended with exit status $vandrel_status"
fi
[[ -f $lib/portedlib/kol.pas ]] || { Show "$scratch/vandrel.log"; Fail "vandrel wrote no portedlib/kol.pas"; }
if ! grep -q 'Compiling portedlib' "$scratch/vandrel.log" ||
   ! grep -qF "Target OS: $banner" "$scratch/vandrel.log"; then
  Show "$scratch/vandrel.log"
  Fail "vandrel did not run the compiler for $label on portedlib/kol.pas"
fi

Step "checking the unit files in portedlib"
# A unit file starts with "PPU", the version, the compiler word, then the
# processor and target words: they must match the runtime's system unit.
Target() { od -A n -t x1 -j 8 -N 4 "$1" | tr -d ' \n'; }
want=$(Target "$units_dir/system.ppu")
shopt -s nullglob
ppus=("$lib"/portedlib/*.ppu)
objects=("$lib"/portedlib/*.o)
shopt -u nullglob
[[ -f $lib/portedlib/kol.ppu && -f $lib/portedlib/kol.o ]] || {
  Show "$scratch/vandrel.log"
  Fail "the compiler left no kol.ppu and kol.o in portedlib"
}
for f in "${ppus[@]}"; do
  [[ $(head -c 3 "$f") == PPU ]] || Fail "not a unit file: $f"
  got=$(Target "$f")
  [[ $got == "$want" ]] || Fail "$(basename "$f") is not a $label unit (processor and target $got, want $want)"
done
for f in "${objects[@]}"; do
  # COFF objects begin with the machine number: 0x8664 for x86-64, 0x14c for i386.
  magic=$(od -A n -t x1 -N 2 "$f" | tr -d ' \n')
  [[ $magic == "$machine" ]] || Fail "$(basename "$f") is not a COFF object for $cpu (starts with $magic)"
done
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
command -v wine >/dev/null 2>&1 || Fail "wine is not installed (Debian: apt-get install wine wine64)"
run_status=0
# No prompts for the Mono and Gecko add-ons when Wine sets up a new prefix.
(cd "$build" && WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=" \
   timeout 600 wine "$exe" </dev/null >"$scratch/run.out" 2>"$scratch/run.err") || run_status=$?
if ((run_status != 0)); then
  Show "$scratch/run.err"
  Fail "the program ended with exit status $run_status under Wine"
fi
tr -d '\r' <"$scratch/run.out" >"$scratch/run.txt"
if ! diff -u "$expect" "$scratch/run.txt" >"$scratch/run.diff"; then
  Show "$scratch/run.diff"
  Fail "the program's output differs from $(basename "$expect")"
fi

step="finishing"
printf '%s: PASS (%s ported, built for '"$label"' and run under Wine)\n' "$kName" "$(basename "$example")"
