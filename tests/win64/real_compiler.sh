#!/usr/bin/env bash
# vandrel.exe under Wine with the real Windows compiler: for each library,
# in a scratch copy, vandrel.exe runs in a console (a pseudo-terminal) and
# finds fpc.exe, built by scripts/fpc-win64-compiler, through the system's
# search order (its folder is on Wine's PATH, not in the library folder). The
# answer is "Y". Then the notes are followed as written: the compiled library
# is copied to a folder of its own and a -Fu line for that folder goes into
# the compiler's fpc.cfg, beside fpc.exe; the Windows compiler builds the
# library's check program against it, which must print the expected text
# under Wine. With --target i386-win32 the compiler is the 32-bit fpc.exe
# (Wine runs it beside the 64-bit vandrel.exe; that needs wine32:i386).
#
# Usage: real_compiler.sh [options] WINDOWS_BUILD LIBRARY...
#   WINDOWS_BUILD    a Windows build folder of this tree (vandrel.exe, and
#                    tests/standin.exe, which stands in for Notepad only)
#   LIBRARY          a library folder with check/check.pas and
#                    check/expected.txt (LF line ends; check/expected-TARGET.txt
#                    instead where the target prints otherwise)
#   --target TARGET     x86_64-win64 (the default) or i386-win32
#   --units-dir DIR     units folder (default: that of the scripts)
#   --compiler-dir DIR  installation folder of the compiler (default: that of
#                       fpc-win64-compiler)
#   --keep              keep the scratch folder also when all passes
# Prints one line per library and "real_compiler: N passed, N failed"; exit
# status 1 when a library fails, 2 on a usage error. The scratch folder of a
# failed run is kept and named. WINEPREFIX comes from the environment.

set -uo pipefail

readonly kName=real_compiler
kHere=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd -P)
readonly kHere
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$kHere/lib.sh"
readonly kCompilerScript=$kScripts/fpc-win64-compiler
readonly kTimeout=600

compiler_args=()
OwnOption() {
  if [[ $1 == --compiler-dir ]]; then
    (($# >= 2)) || UsageError "--compiler-dir needs a folder"
    compiler_args+=(--install-dir "$2")
    taken=2
  fi
}
ParseOptions "$@"
((${#positional[@]} >= 2)) || UsageError "expected WINDOWS_BUILD and at least one LIBRARY"
TargetNames "$target"
compiler_args+=("${units_args[@]}")
compiler_args+=(--target "$target")
build=$(cd "${positional[0]}" 2>/dev/null && pwd -P) || UsageError "no such folder: ${positional[0]}"
vandrel=$build/vandrel.exe
standin=$build/tests/standin.exe
[[ -f $vandrel && -f $standin ]] || UsageError "no vandrel.exe and tests/standin.exe in $build"
for library in "${positional[@]:1}"; do
  [[ -f $library/needfiles.txt && -f $library/check/check.pas && -f $library/check/expected.txt ]] ||
    UsageError "not a library with check/check.pas and check/expected.txt: $library"
done
command -v wine >/dev/null 2>&1 || { echo "$kName: wine is not installed (Debian: wine wine64)" >&2; exit 1; }
command -v python3 >/dev/null 2>&1 || { echo "$kName: python3 is not installed" >&2; exit 1; }

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A Western locale, as on most systems that are not Russian.
export LC_ALL=C.UTF-8
unset LANG LC_CTYPE LOCPATH

UnixPath() {  # a Z: path of Wine back to the Unix one
  local path=${1#[Zz]:}
  printf '%s' "${path//\\//}"
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/$kName.XXXXXX")
failed=0
passed=0
Cleanup() {
  if ((failed > 0 || keep == 1)); then
    printf '%s: scratch folder kept: %s\n' "$kName" "$scratch"
  else
    rm -rf "$scratch"
  fi
}
trap Cleanup EXIT

started=$SECONDS
if ! compiler_bin=$("$kCompilerScript" "${compiler_args[@]}" 2>"$scratch/compiler-build.log"); then
  sed 's/^/    /' "$scratch/compiler-build.log" >&2
  failed=1
  echo "$kName: FAIL the Windows compiler could not be built"
  echo "$kName: 0 passed, ${#positional[@]} failed"
  exit 1
fi
echo "$kName: the Windows compiler is ready in $((SECONDS - started)) s: $compiler_bin/fpc.exe"
units_dir=$(sed -n 's/^-FuZ:\(.*\)\r$/\1/p' "$compiler_bin/fpc.cfg" | head -n 1)
units_dir=$(UnixPath "$units_dir")

# A text of the catalogue (catalogue.py english|notes ID), and the same
# without the blanks at either end, as a console line shows it.
Text() { python3 "$kHere/catalogue.py" "$@"; }
Shown() { local text; text=$(Text "$@"); text=${text#"${text%%[! ]*}"}; printf '%s' "${text%"${text##*[! ]}"}"; }

# CheckLibrary <library> <scratch>: prints what is wrong, one line each, and
# returns 1 at the first fault that ends the check.
CheckLibrary() {
  local example=$1 work=$2
  local app=$work/app bin=$work/fpc lib=$work/lib mylibs=$work/mylibs prog=$work/prog
  mkdir -p "$app" "$bin" "$mylibs" "$prog"
  cp -R "$example" "$lib"
  rm -f "$lib/fpc.cfg" "$lib/fpc.exe"
  # The viewer stands in beside vandrel.exe, whose own folder comes before the
  # system folder with Wine's Notepad; fpc.exe is found on PATH only.
  cp "$vandrel" "$app/vandrel.exe"
  cp "$standin" "$app/notepad.exe"
  cp "$compiler_bin/fpc.exe" "$compiler_bin/fpc.cfg" "$bin/"
  export WINEPATH
  WINEPATH=$(WindowsPath "$bin")

  local status=0
  (cd "$lib" && python3 "$kHere/pty_run.py" --text --timeout "$kTimeout" --input 'Y\r' \
     "$work/console.txt" -- wine "$app/vandrel.exe") || status=$?
  if ((status != 0)); then
    echo "vandrel.exe ended with exit status $status; the console showed:"
    sed 's/^/    /' "$work/console.txt"
    return 1
  fi

  # The compiler's own lines, in the console, between the start and the question.
  local start_line question_line
  start_line=$(grep -n -F "$(Shown english kStart)" "$work/console.txt" | head -n 1 | cut -d: -f1)
  question_line=$(grep -n -F "$(Shown english kDeleteQuestion)" "$work/console.txt" | head -n 1 | cut -d: -f1)
  local line number ok=1
  for line in 'Free Pascal Compiler version 3.2.2' "Target OS: $banner" \
              'Compiling portedlib\kol.pas' 'lines compiled'; do
    number=$(grep -n -F "$line" "$work/console.txt" | head -n 1 | cut -d: -f1)
    if [[ -z $number || -z $start_line || -z $question_line ]] ||
       ((number <= start_line || number >= question_line)); then
      echo "not in the console between the start and the question: $line"
      ok=0
    fi
  done
  grep -q -x -F "$(Shown english kCleaningUp)" "$work/console.txt" || { echo "no \"$(Shown english kCleaningUp)\" after the answer Y"; ok=0; }
  if ((ok == 0)); then
    echo "the console showed:"
    sed 's/^/    /' "$work/console.txt"
    return 1
  fi

  # Unit and object files of the target; the rewritten sources gone.
  local problems
  problems=$(PortedFilesProblems "$lib/portedlib" "$units_dir/system.ppu") || { printf '%s\n' "$problems"; ok=0; }
  local entry lowered
  while IFS= read -r entry || [[ -n $entry ]]; do
    entry=${entry%$'\r'}
    [[ -n $entry ]] || continue
    lowered=$(printf '%s' "$entry" | tr 'A-Z' 'a-z')
    if grep -q -i -x -F "$entry" <(tr -d '\r' <"$lib/renfiles.txt"); then entry=kol$entry; fi
    [[ -e $lib/portedlib/$entry || -e $lib/portedlib/$lowered ]] && { echo "the answer Y left $entry in portedlib"; ok=0; }
  done <"$lib/needfiles.txt"
  ((ok == 1)) || return 1

  # The notes, followed as written: line 1 names the compiled library.
  local notes=$lib/vandrelinfo.txt first
  [[ -f $notes ]] || { echo "no notes file"; return 1; }
  if [[ $(head -c 3 "$notes" | od -A n -t x1 | tr -d ' \n') == efbbbf ]]; then
    first=$(tail -c +4 "$notes" | head -n 1 | tr -d '\r')
  else
    first=$(head -n 1 "$notes" | iconv -f CP1251 -t UTF-8 | tr -d '\r')
  fi
  local prefix
  prefix=$(Text notes kCompiledIn)
  [[ $first == "$prefix"* ]] || { echo "the notes begin otherwise: $first"; return 1; }
  local compiled
  compiled=$(UnixPath "${first#"$prefix"}")
  [[ $compiled -ef $lib/portedlib ]] || { echo "the notes name $compiled, not portedlib"; return 1; }
  cp -R "$compiled"/. "$mylibs/"
  printf -- '-Fu%s\r\n' "$(WindowsPath "$mylibs")" >>"$bin/fpc.cfg"

  # The check program, built by the Windows compiler in a folder of its own.
  cp "$example/check/check.pas" "$prog/"
  status=0
  (cd "$prog" && timeout "$kTimeout" wine fpc.exe check.pas </dev/null >"$work/compile.log" 2>&1) || status=$?
  if ((status != 0)) || [[ ! -f $prog/check.exe ]]; then
    echo "fpc.exe did not build check.exe (exit status $status):"
    sed 's/^/    /' "$work/compile.log"
    return 1
  fi
  if grep -q -E 'not found|Linking may fail' "$work/compile.log" || compgen -G "$prog/*.ppu" >/dev/null; then
    echo "the build of check.exe did not take the copied library as it is:"
    sed 's/^/    /' "$work/compile.log"
    return 1
  fi
  status=0
  (cd "$prog" && timeout "$kTimeout" wine check.exe </dev/null >"$work/run.out" 2>"$work/run.err") || status=$?
  ((status == 0)) || { echo "check.exe ended with exit status $status"; return 1; }
  local expected
  expected=$(ExpectedOutput "$example/check")
  if ! diff -u "$expected" <(tr -d '\r' <"$work/run.out") >"$work/run.diff"; then
    echo "check.exe printed otherwise than ${expected##*/}:"
    sed 's/^/    /' "$work/run.diff"
    return 1
  fi
}

index=0
for library in "${positional[@]:1}"; do
  index=$((index + 1))
  library=$(cd "$library" && pwd -P)
  work=$scratch/$index-$(basename "$library")
  mkdir -p "$work"
  started=$SECONDS
  if problems=$(CheckLibrary "$library" "$work"); then
    passed=$((passed + 1))
    echo "$kName: ok   $(basename "$library") ($((SECONDS - started)) s)"
  else
    failed=$((failed + 1))
    echo "$kName: FAIL $(basename "$library")"
    printf '%s\n' "$problems" | sed 's/^/    /'
  fi
done
echo "$kName: $passed passed, $failed failed"
((failed == 0))
