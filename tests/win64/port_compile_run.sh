#!/usr/bin/env bash
# Ports a library for Win64 on Linux and proves the result works: copies an
# example library to a scratch folder, sets up the Win64 units and a local
# fpc.cfg with scripts/fpc-win64-units, runs vandrel there (answer "N", the
# viewer replaced by `true`), checks that portedlib holds Win64 unit files,
# builds a console program against portedlib, runs it under Wine and compares
# its output with the expected text.
#
# Usage: port_compile_run.sh [options] VANDREL EXAMPLE_DIR
#   --program FILE   console program to build (default: EXAMPLE_DIR/check/check.pas)
#   --expect FILE    its expected output, LF line ends (default: expected.txt
#                    beside the program)
#   --units-dir DIR  units folder handed to fpc-win64-units (default: its own)
#   --keep           keep the scratch folder also when the check passes
# Exit status: 0 when every step passes, 1 on the first failure, 2 on a usage
# error. The scratch folder of a failed run is kept and named.

set -euo pipefail

readonly kName=port_compile_run
kHere=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd -P)
readonly kHere
readonly kUnitsScript=$kHere/../../scripts/fpc-win64-units

Usage() { sed -n '9,17s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; }
UsageError() { printf '%s: %s\n' "$kName" "$*" >&2; Usage >&2; exit 2; }

program=""
expect=""
keep=0
units_args=()
positional=()
while (($#)); do
  case $1 in
    --program) (($# >= 2)) || UsageError "--program needs a file"; program=$2; shift 2 ;;
    --expect) (($# >= 2)) || UsageError "--expect needs a file"; expect=$2; shift 2 ;;
    --units-dir) (($# >= 2)) || UsageError "--units-dir needs a folder"
                 units_args=(--units-dir "$2"); shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) Usage; exit 0 ;;
    -*) UsageError "unknown option: $1" ;;
    *) positional+=("$1"); shift ;;
  esac
done
((${#positional[@]} == 2)) || UsageError "expected VANDREL and EXAMPLE_DIR"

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
[[ -n $expect ]] || expect=$(dirname "$program")/expected.txt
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

Step "building the Win64 units and writing fpc.cfg"
if ! "$kUnitsScript" "${units_args[@]}" --write-cfg "$lib" >"$scratch/units.log" 2>&1; then
  Show "$scratch/units.log"
  Fail "fpc-win64-units failed"
fi
units_dir=$(sed -n 's/^-Fu//p' "$lib/fpc.cfg" | head -n 1)
[[ -f $units_dir/system.ppu ]] || Fail "fpc.cfg names no units folder with system.ppu: ${units_dir:-none}"

Step "running vandrel in the library folder"
vandrel_status=0
(cd "$lib" && printf 'N\n' | VISUAL=true EDITOR=true timeout 600 "$vandrel") \
  >"$scratch/vandrel.log" 2>&1 || vandrel_status=$?
if ((vandrel_status != 0)); then
  Show "$scratch/vandrel.log"
  Fail "vandrel ended with exit status $vandrel_status"
fi
[[ -f $lib/portedlib/kol.pas ]] || { Show "$scratch/vandrel.log"; Fail "vandrel wrote no portedlib/kol.pas"; }
if ! grep -q 'Compiling portedlib' "$scratch/vandrel.log"; then
  Show "$scratch/vandrel.log"
  Fail "vandrel did not run the compiler on portedlib/kol.pas"
fi

Step "checking the unit files in portedlib"
# A unit file starts with "PPU", the version, the compiler word, then the
# processor and target words: they must match the Win64 runtime's system unit.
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
  [[ $got == "$want" ]] || Fail "$(basename "$f") is not a Win64 unit (processor and target $got, want $want)"
done
for f in "${objects[@]}"; do
  # COFF objects for x86-64 begin with the machine number 0x8664.
  magic=$(od -A n -t x1 -N 2 "$f" | tr -d ' \n')
  [[ $magic == 6486 ]] || Fail "$(basename "$f") is not an x86-64 COFF object (starts with $magic)"
done
printf '%s: %d unit files and %d object files for Win64\n' "$kName" "${#ppus[@]}" "${#objects[@]}"

Step "compiling $(basename "$program") against portedlib"
build=$scratch/build
mkdir "$build"
cp "$program" "$lib/fpc.cfg" "$build/"
exe=$build/$(basename "${program%.*}").exe
# In a folder of its own with the library's fpc.cfg: in the library folder
# the compiler would find the original sources before portedlib.
if ! (cd "$build" && fpc -Twin64 -Px86_64 -Fu"$lib/portedlib" "$(basename "$program")") \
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
printf '%s: PASS (%s ported, built for Win64 and run under Wine)\n' "$kName" "$(basename "$example")"
