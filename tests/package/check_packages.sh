#!/usr/bin/env bash
# Builds the packages with cpack and checks what they hold:
#   check_packages.sh NATIVE_BUILD [WINDOWS_BUILD]
# NATIVE_BUILD is a configured and built Linux build folder (.deb, .tar.gz),
# WINDOWS_BUILD a MinGW-w64 one (.zip). Every package must carry the version
# of project() in CMakeLists.txt; the .deb's program, unpacked on its own, must
# run. Under Wine (when WINEPREFIX is set, as scripts/test does) the .zip's
# vandrel.exe is started too. Prints each check, "FAILED: ..." for a failed
# one, and exits non-zero if there was one.
set -uo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "usage: $0 NATIVE_BUILD [WINDOWS_BUILD]" >&2
  exit 2
fi
native="$(cd "$1" && pwd)" || exit 2
windows=""
if [[ $# == 2 ]]; then windows="$(cd "$2" && pwd)" || exit 2; fi
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

scratch="$(mktemp -d /tmp/vandrel-packages.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT

passes=0
failures=0
pass() {
  echo "ok: $*"
  passes=$((passes + 1))
}
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
check() {  # check DESCRIPTION COMMAND...
  local what="$1"
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

banner="Tessmar's Vandrel for using with FPC. Vertion 0.99.5b"

version="$(sed -n -E 's/^project\(vandrel VERSION ([0-9][0-9.]*)[ )].*/\1/p' "$root/CMakeLists.txt")"
if [[ -z "$version" ]]; then
  echo "FAILED: no project(vandrel VERSION ...) line in $root/CMakeLists.txt"
  exit 1
fi
echo "version in CMakeLists.txt: $version"

# Runs cpack in build folder $1 into $2; one package of each wanted kind.
make_packages() {
  local build="$1" out="$2"
  mkdir -p "$out"
  if ! (cd "$build" && cpack -B "$out" >"$out.log" 2>&1); then
    cat "$out.log"
    return 1
  fi
}

# Sets `package` to the one file in $1 matching the glob $2; a failure when
# there is none or more than one.
package=""
only_file() {
  local folder="$1" pattern="$2" found=()
  shopt -s nullglob
  found=("$folder"/$pattern)
  shopt -u nullglob
  package="${found[0]:-}"
  if [[ ${#found[@]} != 1 ]]; then
    fail "exactly one $pattern in $folder (found ${#found[@]}: ${found[*]##*/})"
    return 1
  fi
}

lists_entry() {  # lists_entry LISTING PATH: PATH is a line of LISTING
  grep -qxF -- "$2" <<<"$1"
}

# A folder with empty lists and stand-ins for the compiler and the viewer on
# PATH, so that a run ends by itself and starts nothing of the system's.
scratch_run_folder() {
  local folder="$1"
  mkdir -p "$folder/run" "$folder/bin"
  : >"$folder/run/needfiles.txt"
  : >"$folder/run/renfiles.txt"
  printf '#!/bin/sh\necho "$0 $*" >>"%s/started"\n' "$folder" >"$folder/bin/fpc"
  cp "$folder/bin/fpc" "$folder/bin/notepad"
  chmod +x "$folder/bin/fpc" "$folder/bin/notepad"
}

# --- Linux: .deb and .tar.gz -------------------------------------------------
if make_packages "$native" "$scratch/native"; then
  pass "cpack in $native"
  if only_file "$scratch/native" "*.deb"; then
    deb="$package"
    check "the .deb's file name carries $version (${deb##*/})" grep -qF "_${version}_" <<<"${deb##*/}"
    check "the .deb's control Version is $version" test "$(dpkg-deb -f "$deb" Version)" == "$version"
    check "the .deb's Package is vandrel" test "$(dpkg-deb -f "$deb" Package)" == "vandrel"
    check "the .deb's Section is devel" test "$(dpkg-deb -f "$deb" Section)" == "devel"
    check "the .deb recommends fp-compiler" grep -qw "fp-compiler" <<<"$(dpkg-deb -f "$deb" Recommends)"
    check "the .deb names a maintainer" test -n "$(dpkg-deb -f "$deb" Maintainer)"
    check "the .deb does not depend on the compiler" \
      bash -c '! grep -qw fp-compiler <<<"$1"' _ "$(dpkg-deb -f "$deb" Depends)"
    listing="$(dpkg-deb -c "$deb" | awk '{print $NF}')"
    check "the .deb installs ./usr/bin/vandrel" lists_entry "$listing" "./usr/bin/vandrel"
    check "the .deb installs ./usr/share/doc/vandrel/README.md" \
      lists_entry "$listing" "./usr/share/doc/vandrel/README.md"

    # The unpacked program alone, in a folder with empty lists.
    unpacked="$scratch/deb-root"
    mkdir -p "$unpacked"
    if dpkg -x "$deb" "$unpacked"; then
      scratch_run_folder "$scratch/deb-run"
      status=0
      output="$(cd "$scratch/deb-run/run" &&
        printf 'N\n' | PATH="$scratch/deb-run/bin:/usr/bin:/bin" "$unpacked/usr/bin/vandrel")" || status=$?
      check "the unpacked .deb program ends with status 0 (got $status)" test "$status" == 0
      check "the unpacked .deb program writes the banner first" \
        test "$(head -n 1 <<<"$output")" == "$banner"$'\r'
      check "the unpacked .deb program ran the compiler and the viewer" \
        test "$(wc -l <"$scratch/deb-run/started" 2>/dev/null)" == 2
      check "the unpacked .deb program wrote the notes" test -s "$scratch/deb-run/run/vandrelinfo.txt"
    else
      fail "dpkg -x $deb"
    fi
  fi

  if only_file "$scratch/native" "*.tar.gz"; then
    tgz="$package"
    check "the .tar.gz's file name carries $version (${tgz##*/})" grep -qF -- "-${version}-" <<<"${tgz##*/}"
    listing="$(tar -tzf "$tgz")"
    top="${tgz##*/}"
    top="${top%.tar.gz}"
    check "the .tar.gz holds $top/bin/vandrel" lists_entry "$listing" "$top/bin/vandrel"
    check "the .tar.gz holds $top/share/doc/vandrel/README.md" \
      lists_entry "$listing" "$top/share/doc/vandrel/README.md"
  fi
else
  fail "cpack in $native"
fi

# --- Windows: .zip -------------------------------------------------------------
if [[ -n "$windows" ]]; then
  if make_packages "$windows" "$scratch/windows"; then
    pass "cpack in $windows"
    if only_file "$scratch/windows" "*.zip"; then
      zip="$package"
      check "the .zip's file name carries $version (${zip##*/})" grep -qF -- "-${version}-" <<<"${zip##*/}"
      listing="$(unzip -Z1 "$zip")"
      top="${zip##*/}"
      top="${top%.zip}"
      check "the .zip holds $top/vandrel.exe" lists_entry "$listing" "$top/vandrel.exe"
      check "the .zip holds $top/README.md" lists_entry "$listing" "$top/README.md"
      check "the .zip holds nothing else" test "$(grep -cv '/$' <<<"$listing")" == 2

      if [[ -n "${WINEPREFIX:-}" ]] && command -v wine >/dev/null; then
        # Unpacked alone: no DLL of the build folder can help it start. With no
        # lists it stops after the first message pair and the wait for Enter.
        unzip -q "$zip" -d "$scratch/zip-root"
        mkdir -p "$scratch/zip-run"
        status=0
        output="$(cd "$scratch/zip-run" &&
          WINEDEBUG=-all wine "$scratch/zip-root/$top/vandrel.exe" </dev/null 2>/dev/null)" || status=$?
        check "the unpacked vandrel.exe ends with status 0 under Wine (got $status)" test "$status" == 0
        check "the unpacked vandrel.exe writes the banner first" \
          test "$(head -n 1 <<<"$output")" == "$banner"$'\r'
      else
        echo "skipped: running the .zip's vandrel.exe (needs wine and a WINEPREFIX of its own)"
      fi
    fi
  else
    fail "cpack in $windows"
  fi
fi

echo "package checks: $passes passed, $failures failed"
((failures == 0))
