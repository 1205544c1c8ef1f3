# shellcheck shell=bash disable=SC2034,SC2154
# The helpers of the Win64 checks that port the example, build programs with
# Free Pascal and run them under Wine, sourced by them: their options and
# usage, the scratch folder, the steps and their failure, the target's
# names, the units script, the port with vandrel, and the files and programs
# of a Windows target. Only definitions: sourcing it runs nothing.
#
# A check sets kName (its name in messages) before it calls these; the
# variables they set and read are the check's.

kScripts=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd -P)
readonly kScripts
readonly kUnitsScript=$kScripts/fpc-win64-units

# --- Options and usage ------------------------------------------------------------

# The check's usage: its header comment from the line "# Usage:" on.
Usage() { sed -n '/^# Usage:/,/^\([^#]\|$\)/s/^# \{0,1\}//p' "$0"; }
UsageError() { printf '%s: %s\n' "$kName" "$*" >&2; Usage >&2; exit 2; }

# ParseOptions <arguments...>: the options of the checks into target
# (--target), units_args (--units-dir DIR, for the units script) and keep
# (--keep), the other words into positional; --help ends the run. A check
# with options of its own defines OwnOption, called with the arguments from
# an option on, which sets `taken` to the number of words it used (0 when the
# option is not its own).
ParseOptions() {
  target=x86_64-win64
  units_args=()
  keep=0
  positional=()
  while (($#)); do
    taken=0
    if declare -F OwnOption >/dev/null; then OwnOption "$@"; fi
    if ((taken > 0)); then
      shift "$taken"
      continue
    fi
    case $1 in
      --units-dir) (($# >= 2)) || UsageError "--units-dir needs a folder"
                   units_args=(--units-dir "$2"); shift 2 ;;
      --target) (($# >= 2)) || UsageError "--target needs a target"; target=$2; shift 2 ;;
      --keep) keep=1; shift ;;
      -h|--help) Usage; exit 0 ;;
      -*) UsageError "unknown option: $1" ;;
      *) positional+=("$1"); shift ;;
    esac
  done
}

# TargetNames <target>: the target as the compiler names it (os, cpu, its
# label and the banner line's words), the machine number of its COFF objects
# and PE programs (od's bytes, little-endian), and the options of the stock
# compiler command for it (stock).
TargetNames() {
  case $1 in
    x86_64-win64) os=win64 cpu=x86_64 label=Win64 banner="Win64 for x64" machine=6486
                  stock=(-Twin64) ;;
    i386-win32) os=win32 cpu=i386 label=Win32 banner="Win32 for i386" machine=4c01
                stock=(-Twin32 -Pi386) ;;
    *) UsageError "unknown target: $1" ;;
  esac
}

Abs() { printf '%s/%s\n' "$(cd "$(dirname "$1")" && pwd -P)" "$(basename "$1")"; }

# TakeVandrelAndExample: the two words of positional, checked, into vandrel
# and example, made absolute.
TakeVandrelAndExample() {
  ((${#positional[@]} == 2)) || UsageError "expected VANDREL and EXAMPLE_DIR"
  vandrel=${positional[0]}
  example=${positional[1]}
  [[ -x $vandrel && -f $vandrel ]] || UsageError "not an executable program: $vandrel"
  [[ -f $example/needfiles.txt ]] || UsageError "no needfiles.txt in the example folder: $example"
  vandrel=$(Abs "$vandrel")
  example=$(cd "$example" && pwd -P)
}

# ExpectedOutput <folder>: the expected output of a program there for the
# target, expected-TARGET.txt, else expected.txt.
ExpectedOutput() {
  if [[ -f $1/expected-$target.txt ]]; then
    printf '%s\n' "$1/expected-$target.txt"
  else
    printf '%s\n' "$1/expected.txt"
  fi
}

# --- The scratch folder and the steps ---------------------------------------------

# MakeScratch: a scratch folder in $scratch, removed at the end unless the
# check failed or --keep was given; a failed check names it and the step.
MakeScratch() {
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/$kName.XXXXXX")
  step="setting up"
  trap FinishScratch EXIT
}
FinishScratch() {
  local status=$?
  if ((status != 0)); then
    printf '%s: FAILED while %s; scratch folder kept: %s\n' "$kName" "$step" "$scratch" >&2
  elif ((keep == 1)); then
    printf '%s: scratch folder kept: %s\n' "$kName" "$scratch"
  else
    rm -rf "$scratch"
  fi
}

Fail() { printf '%s: %s\n' "$kName" "$*" >&2; exit 1; }
Show() { sed 's/^/    /' "$1" >&2; }  # Show <file>: the file, indented, on standard error
# Step <what>: a new step, named, its start time in started.
Step() {
  step=$1
  started=$EPOCHREALTIME
  printf '%s: %s\n' "$kName" "$1"
}

# --- The units script and vandrel ----------------------------------------------------

# WriteUnitsCfg <library> <options of fpc-win64-units...>: the units script
# writes the library's fpc.cfg (its messages in $scratch/units.log); the
# units folder that fpc.cfg names goes into units_dir.
WriteUnitsCfg() {
  local lib=$1
  shift
  if ! "$kUnitsScript" "$@" --write-cfg "$lib" >"$scratch/units.log" 2>&1; then
    Show "$scratch/units.log"
    Fail "fpc-win64-units failed"
  fi
  units_dir=$(sed -n 's/^-Fu//p' "$lib/fpc.cfg" | head -n 1)
  [[ -f $units_dir/system.ppu ]] || Fail "fpc.cfg names no units folder with system.ppu: ${units_dir:-none}"
}

# Port <library> <log> [NAME=VALUE...]: vandrel run in the library folder
# with the environment given, answering "N", its viewer replaced by `true`;
# fails, showing the log, when vandrel does.
Port() {
  local lib=$1 log=$2 status=0
  shift 2
  (cd "$lib" && printf 'N\n' | env "$@" VISUAL=true EDITOR=true timeout 600 "$vandrel") >"$log" 2>&1 ||
    status=$?
  if ((status != 0)); then
    Show "$log"
    Fail "vandrel ended with exit status $status"
  fi
}

# --- Files and programs of a Windows target -----------------------------------------

# Names, sizes and times of everything below a folder.
Listing() { find "$1" -printf '%P %s %T@\n' | LC_ALL=C sort; }
# A PE program's machine: the two bytes after "PE\0\0" at the offset in 0x3C.
Machine() {
  local pe
  pe=$(od -A n -t u4 -j 60 -N 4 "$1" | tr -d ' ')
  od -A n -t x1 -j $((pe + 4)) -N 2 "$1" | tr -d ' \n'
}
# A unit file's processor and target words, after "PPU", the version and the
# compiler word.
UnitTarget() { od -A n -t x1 -j 8 -N 4 "$1" | tr -d ' \n'; }
WindowsPath() { printf 'Z:%s' "${1//\//\\}"; }

# PortedFilesProblems <portedlib> <system.ppu>: a line for each fault of the
# compiled library: no kol.ppu and kol.o, a unit file not for the processor
# and target of the runtime's system unit, an object file not a COFF object
# of the target's machine; status 1 when there is any.
PortedFilesProblems() {
  local dir=$1 want f got ok=1
  want=$(UnitTarget "$2")
  [[ -f $dir/kol.ppu && -f $dir/kol.o ]] || { echo "no kol.ppu and kol.o in portedlib"; return 1; }
  for f in "$dir"/*.ppu; do
    if [[ $(head -c 3 "$f") != PPU ]]; then
      echo "not a unit file: ${f##*/}"
      ok=0
    elif got=$(UnitTarget "$f") && [[ $got != "$want" ]]; then
      echo "${f##*/} is not a $target unit (processor and target $got, want $want)"
      ok=0
    fi
  done
  for f in "$dir"/*.o; do
    got=$(od -A n -t x1 -N 2 "$f" | tr -d ' \n')
    [[ $got == "$machine" ]] || { echo "${f##*/} is not a COFF object of $target (starts with $got)"; ok=0; }
  done
  ((ok == 1))
}

# RunUnderWine <exe> <output file>: the program in its folder under Wine,
# standard error to <output file>.err; its exit status in wine_status.
RunUnderWine() {
  command -v wine >/dev/null 2>&1 || Fail "wine is not installed (Debian: apt-get install wine wine64)"
  wine_status=0
  # No prompts for the Mono and Gecko add-ons when Wine sets up a new prefix.
  (cd "$(dirname "$1")" && WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=" \
     timeout 600 wine "$1" </dev/null >"$2" 2>"$2.err") || wine_status=$?
}

# CompareOutput <expected> <output under Wine>: the output, its CR LF line
# ends made LF, must be the expected text; else the difference is shown.
CompareOutput() {
  tr -d '\r' <"$2" >"$2.txt"
  diff -u "$1" "$2.txt" >"$2.diff" || { Show "$2.diff"; Fail "the output differs from $(basename "$1")"; }
}
