#!/usr/bin/env bash
# Builds the packages with cpack and the Debian source package with
# dpkg-buildpackage, and checks what they hold:
#   check_packages.sh NATIVE_BUILD [WINDOWS_BUILD]
# NATIVE_BUILD is a configured and built Linux build folder (.deb, .tar.gz),
# WINDOWS_BUILD a MinGW-w64 one (.zip). Every package must carry the version
# of project() in CMakeLists.txt; lintian must find no error or warning in the
# .deb (nor a missing hardening flag or an unneeded section); the .deb's
# programs, unpacked on their own, must run, answer --help and --version,
# start the viewer that the manual page and the README name, and, like those
# of the .tar.gz, port the example library for Win64 by the steps of the
# README with the real compiler (and run its program under Wine when
# WINEPREFIX is set). Every folder and file of the packages has the mode it
# must have (0755, 0644, 0755 for the programs) and an unprivileged user can
# read all of them. A second build folder under umask 027 and a third under
# umask 077 must give the same .deb and .tar.gz, byte for byte, which lintian
# finds as clean. The build keeps the hardening flags it is given (a
# configure with CXXFLAGS=-D_FORTIFY_SOURCE=3 compiles with =3) and adds the
# missing ones once. The source package (3.0 (quilt), Debian revision) is
# built from the upstream tarball of scripts/orig-tarball, which a second run
# under another umask makes the same: lintian --pedantic must find nothing at
# all in its .changes, its .deb must hold the CPack .deb's files and control
# data and pass both autopkgtests of debian/tests (the second with the real
# compiler), and a second build elsewhere must give the same .debs.
# Under Wine the .zip's vandrel.exe is started too. Builds take
# CMAKE_BUILD_PARALLEL_LEVEL jobs (default: all processors). Prints each
# check, "FAILED: ..." for a failed one, and exits non-zero if there was one.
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
# Others may pass through (not list) it, to reach the unpacked packages.
chmod 0711 "$scratch"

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
# The Debian source package's version: the upstream one and a revision.
debian_version="$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version 2>/dev/null)"
if [[ "$debian_version" != "$version"-* ]]; then
  echo "FAILED: debian/changelog's version \"$debian_version\" is not $version with a Debian revision"
  exit 1
fi
echo "version in debian/changelog: $debian_version"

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

# The listing $1 of `dpkg-deb -c` or `tar -tvzf` gives every folder 0755,
# every file below bin/ 0755 and every other file 0644, all root's; the
# entries that do not are printed.
modes_fixed() {
  local wrong
  wrong="$(awk '{
      mode = $1; owner = $2; path = $NF
      if (mode ~ /^d/) want = "drwxr-xr-x"
      else if (path ~ /\/bin\/[^\/]+$/) want = "-rwxr-xr-x"
      else want = "-rw-r--r--"
      if (mode != want || owner != "root/root") print "  " mode " " owner " " path " (want " want " root/root)"
    }' <<<"$1")"
  [[ -z "$wrong" && -n "$1" ]] || { echo "$wrong"; return 1; }
}

# An unprivileged user (nobody) can enter every folder and read every file
# of the unpacked tree $1; the ones it cannot are printed. Takes root, to
# become that user.
readable_by_nobody() {
  local denied
  denied="$(setpriv --reuid=nobody --regid=nogroup --clear-groups -- \
    find "$1" \( -type d \( ! -readable -o ! -executable \) -o ! -type d ! -readable \) -print 2>&1)" ||
    { echo "  $denied"; return 1; }
  [[ -z "$denied" ]] || { sed 's/^/  not readable by nobody: /' <<<"$denied"; return 1; }
  setpriv --reuid=nobody --regid=nogroup --clear-groups -- find "$1" -type f -exec cat {} + >/dev/null
}
can_become_nobody() {
  [[ $(id -u) == 0 ]] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1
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

# The files that every Linux package installs, below its prefix.
installed_files=(
  bin/vandrel
  bin/vandrel-fpc-win64-units
  share/man/man1/vandrel.1.gz
  share/man/man1/vandrel-fpc-win64-units.1.gz
  share/doc/vandrel/README.md.gz
  share/doc/vandrel/internals.md.gz
  share/doc/vandrel/copyright
  share/doc/vandrel/changelog.gz
)

# gzip as Debian wants it: the best compression, no file name, no time.
gzip_without_name_or_time() {
  local flags mtime
  flags="$(od -A n -t u1 -j 3 -N 1 "$1" | tr -d ' ')"
  mtime="$(od -A n -t u4 -j 4 -N 4 "$1" | tr -d ' ')"
  gzip -t "$1" && (((flags & 8) == 0)) && test "$mtime" == 0 &&
    test "$(od -A n -t u1 -j 8 -N 1 "$1" | tr -d ' ')" == 2  # XFL 2: slowest, best
}

# The manual page renders without a warning of man or groff.
manual_page_renders() {
  local warnings
  warnings="$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l -Tutf8 -Z "$1" 2>&1 >/dev/null)"
  [[ -z "$warnings" ]] || { echo "$warnings"; return 1; }
  zcat "$1" | grep -q '^\.SH NAME'
}

# The options that the usage text $1 lists (its lines that begin with blanks
# and a dash) all appear in the rendered manual page $2 and in the README $3,
# and the manual names the same exit statuses as the usage text.
options_documented() {
  local options page option status missing=0
  options="$(grep -E '^  -' <<<"$1" | tr -d '\r' | sed -E 's/  +[a-z].*$//' | tr ',' ' ')"
  page="$(MANWIDTH=200 man -l "$2" 2>/dev/null)"
  [[ -n "$options" && -n "$page" ]] || return 1
  for option in $options; do
    grep -qF -- "$option" <<<"$page" || { echo "  not in the manual page: $option"; missing=1; }
    zcat "$3" | grep -qF -- "\`$option\`" || { echo "  not in the README: $option"; missing=1; }
  done
  for status in 0 1 2 217; do
    grep -q "^Exit status: .*\b$status\b\|\b$status after" <<<"$1" || { echo "  not in --help: status $status"; missing=1; }
    sed -n '/^EXIT STATUS/,/^[A-Z]/p' <<<"$page" | grep -qE "^ +$status\b" ||
      { echo "  not in the manual's EXIT STATUS: $status"; missing=1; }
  done
  ((missing == 0))
}

# The Depends field $1 names the package $2 with a lowest version.
depends_with_version() {
  [[ ", $1," == *", $2 (>= "[0-9]*")",* ]]
}

# True when the words $2, $3, ... appear in the text $1 in this order.
in_order() {
  local text="$1" word
  shift
  for word in "$@"; do
    [[ "$text" == *"$word"* ]] || { echo "  missing or out of order: $word"; return 1; }
    text="${text#*"$word"}"
  done
}

# The viewer that the program starts for the notes on Linux, with nothing
# of the system's on PATH but stand-ins: notepad, then $VISUAL, then $EDITOR,
# then less, then more. Sets `fallback_less` to the command line less gets
# (its stand-in's name and options, without the notes' file), and checks
# that the rendered manual page $2 and the README $3 give the same order, and
# less with those options, in the ENVIRONMENT entry of VISUAL and EDITOR and
# in the README's paragraph on the viewer.
viewer_fallback_documented() {
  local program="$1" folder="$scratch/viewer" started page entry readme_part
  local name steps=(notepad visual editor less more) step
  local settings=("VISUAL=visual -r" "EDITOR=editor -e")
  mkdir -p "$folder/run" "$folder/bin"
  : >"$folder/run/needfiles.txt"
  : >"$folder/run/renfiles.txt"
  for name in fpc "${steps[@]}"; do
    printf '#!/bin/sh\necho "${0##*/} $*" >"%s/started-%s"\n' "$folder" "$name" >"$folder/bin/$name"
    chmod +x "$folder/bin/$name"
  done
  # Each step removes the viewer that the program took in the one before.
  for step in "${steps[@]}"; do
    rm -f "$folder"/started-*
    (cd "$folder/run" && printf 'N\n' | env -u VISUAL -u EDITOR PATH="$folder/bin" "${settings[@]}" \
      "$program" >/dev/null 2>&1)
    started="$(cat "$folder/started-$step" 2>/dev/null)"
    case "$step" in
      notepad) [[ "$started" == "notepad vandrelinfo.txt" ]] ;;
      visual) [[ "$started" == "visual -r vandrelinfo.txt" ]] ;;
      editor) [[ "$started" == "editor -e vandrelinfo.txt" ]] ;;
      less) [[ "$started" == "less "*" vandrelinfo.txt" ]] && fallback_less="${started% vandrelinfo.txt}" ;;
      more) [[ "$started" == "more vandrelinfo.txt" ]] ;;
    esac || { echo "  step $step: the program started \"$(cat "$folder"/started-* 2>/dev/null | grep -v '^fpc ')\""; return 1; }
    case "$step" in
      notepad) rm "$folder/bin/notepad" ;;
      visual) settings=("EDITOR=editor -e") ;;
      editor) settings=() ;;
      less) rm "$folder/bin/less" ;;
    esac
  done
  page="$(LC_ALL=C MANWIDTH=2000 man -l "$2" 2>/dev/null | tr -s ' \n' '  ')"
  entry="${page#* VISUAL, EDITOR }"
  entry="${entry%% LC_ALL*}"
  in_order "$entry" notepad VISUAL EDITOR "$fallback_less" more || { echo "  in the manual page"; return 1; }
  readme_part="$(zcat "$3" | sed -n '/^- The viewer:/,/^- /p' | tr -s ' \n' '  ')"
  in_order "$readme_part" '`notepad' '`$VISUAL`' '`$EDITOR`' "\`$fallback_less\`" '`more`' || { echo "  in the README"; return 1; }
}

# The copyright file is in Debian's machine-readable format and carries the
# licence text of LICENSE.
copyright_carries_license() {
  local copyright="$1" license_text copyright_text
  test "$(head -n 1 "$copyright")" == \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" || return 1
  grep -qx "License: Expat" "$copyright" || return 1
  license_text="$(sed -n '/^Permission is hereby granted/,$p' "$root/LICENSE")"
  copyright_text="$(sed -n '/^ Permission is hereby granted/,$p' "$copyright" | sed -e 's/^ //' -e 's/^\.$//')"
  [[ -n "$license_text" && "$license_text" == "$copyright_text" ]]
}

# Runs lintian on the .deb: every tag is printed; an error or a warning fails,
# and so does any hardening tag or an unneeded section, which lintian reports
# only as information.
lintian_clean() {
  local report status=0
  report="$(lintian --pedantic --display-info --tag-display-limit 0 --fail-on error,warning "$1")" || status=$?
  [[ -z "$report" ]] || sed 's/^/  lintian: /' <<<"$report"
  ((status == 0)) &&
    ! grep -E '^(E|W): |: (hardening-[a-z-]+|binary-has-unneeded-section)( |$)' <<<"$report" >/dev/null
}

# Runs lintian on the .changes of the source package: not one tag of the
# levels that `lintian --pedantic` shows (errors, warnings, pedantic), nor
# an experimental one, nor a hardening tag or an unneeded section among the
# information, which is printed too.
lintian_silent() {
  local report status=0
  report="$(lintian --pedantic --display-info --display-experimental --tag-display-limit 0 "$1")" || status=$?
  [[ -z "$report" ]] || sed 's/^/  lintian: /' <<<"$report"
  ((status == 0)) &&
    ! grep -E '^[EWPX]: |: (hardening-[a-z-]+|binary-has-unneeded-section)( |$)' <<<"$report" >/dev/null
}

# The README's steps of "Building for Windows on Linux", with the programs
# under $1/bin and nothing of this tree: the units script writes the
# fpc.cfg into a copy of the example library, vandrel ports it with the real
# compiler, and the example's program is built on the ported library (and run
# under Wine when a Wine prefix is set). $2 names the package in the checks.
ported_with_installed() {
  local prefix="$1" what="$2" work="$scratch/port-$2"
  local lib="$work/library" program="$work/program" status
  mkdir -p "$work" "$program"
  cp -R "$root/example" "$lib"
  # The home's cache is left alone: the units go below the scratch folder.
  if ! XDG_CACHE_HOME="$work/cache" "$prefix/bin/vandrel-fpc-win64-units" --no-install \
      --write-cfg "$lib" >"$work/units.log" 2>&1; then
    fail "$what: vandrel-fpc-win64-units --write-cfg"; sed 's/^/  | /' "$work/units.log"; return
  fi
  pass "$what: vandrel-fpc-win64-units built the Win64 units and wrote fpc.cfg"
  status=0
  (cd "$lib" && printf 'N\n' | VISUAL=true EDITOR=true PATH="$prefix/bin:/usr/bin:/bin" vandrel) \
    >"$work/vandrel.log" 2>&1 || status=$?
  check "$what: vandrel ends with status 0 in the library (got $status)" test "$status" == 0
  if ! grep -q 'Target OS: Win64 for x64' "$work/vandrel.log" || [[ ! -f "$lib/portedlib/kol.ppu" ]]; then
    fail "$what: vandrel's compiler run built portedlib for Win64"; sed 's/^/  | /' "$work/vandrel.log"; return
  fi
  pass "$what: vandrel's compiler run built portedlib for Win64"
  cp "$lib/fpc.cfg" "$lib/check/check.pas" "$program/"
  if ! (cd "$program" && fpc -Mdelphi -Fu"$lib/portedlib" check.pas) >"$work/fpc.log" 2>&1; then
    fail "$what: a program on the ported library builds"; sed 's/^/  | /' "$work/fpc.log"; return
  fi
  pass "$what: a program on the ported library builds"
  if [[ -n "${WINEPREFIX:-}" ]] && command -v wine >/dev/null; then
    (cd "$program" && WINEDEBUG=-all wine ./check.exe </dev/null 2>/dev/null) | tr -d '\r' >"$work/check.out"
    check "$what: the program prints example/check/expected.txt under Wine" \
      diff -u "$lib/check/expected.txt" "$work/check.out"
  else
    echo "skipped: running the example's program (needs wine and a WINEPREFIX of its own)"
  fi
}

# --- Linux: .deb and .tar.gz -------------------------------------------------
if make_packages "$native" "$scratch/native"; then
  pass "cpack in $native"
  if only_file "$scratch/native" "*.deb"; then
    deb="$package"
    # Named like the .tar.gz, not as Debian names its packages
    # (name_version-revision_architecture.deb).
    check "the .deb's file name carries $version and no Debian revision (${deb##*/})" \
      test "${deb##*/}" == "vandrel-$version-linux-$(uname -m).deb"
    check "the .deb's control Version is $version" test "$(dpkg-deb -f "$deb" Version)" == "$version"
    check "the .deb's Package is vandrel" test "$(dpkg-deb -f "$deb" Package)" == "vandrel"
    check "the .deb's Section is devel" test "$(dpkg-deb -f "$deb" Section)" == "devel"
    check "the .deb recommends fp-compiler" grep -qw "fp-compiler" <<<"$(dpkg-deb -f "$deb" Recommends)"
    maintainer="$(dpkg-deb -f "$deb" Maintainer)"
    check "the .deb names a maintainer, no placeholder ($maintainer)" \
      bash -c '[[ "$1" =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\>$ && ! "$1" =~ example\.(org|com|net)|localhost ]]' _ "$maintainer"
    suggests="$(dpkg-deb -f "$deb" Suggests)"
    check "the .deb suggests fpc-source of any compiler version and wine ($suggests)" \
      bash -c '[[ ", $1," == *", fpc-source-3.2.2 | fpc-source,"* && ", $1," == *", wine,"* ]]' _ "$suggests"
    check "the .deb's folders are 0755, its programs 0755 and its other files 0644" \
      modes_fixed "$(dpkg-deb -c "$deb")"
    check "lintian finds no error, warning, missing hardening or unneeded section" lintian_clean "$deb"
    depends="$(dpkg-deb -f "$deb" Depends)"
    check "the .deb does not depend on the compiler" \
      bash -c '! grep -qw fp-compiler <<<"$1"' _ "$depends"
    # The program is linked against the shared C++ runtime, and
    # dpkg-shlibdeps names its packages with their versions.
    for library in libc6 libstdc++6 libgcc-s1; do
      check "the .deb depends on $library with a version ($depends)" \
        depends_with_version "$depends" "$library"
    done
    listing="$(dpkg-deb -c "$deb" | awk '{print $NF}')"
    for file in "${installed_files[@]}"; do
      check "the .deb installs ./usr/$file" lists_entry "$listing" "./usr/$file"
    done

    # The unpacked program alone, in a folder with empty lists.
    unpacked="$scratch/deb-root"
    mkdir -p "$unpacked"
    chmod 0755 "$unpacked"
    if dpkg -x "$deb" "$unpacked"; then
      if can_become_nobody; then
        check "an unprivileged user can read every file the .deb installs" readable_by_nobody "$unpacked/usr"
      else
        echo "skipped: reading the unpacked .deb as nobody (needs root and setpriv)"
      fi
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

      # --help and --version: their texts, status 0, and nothing started or
      # written in a folder that a run would change.
      scratch_run_folder "$scratch/deb-info"
      for option in --help --version; do
        status=0
        output="$(cd "$scratch/deb-info/run" &&
          PATH="$scratch/deb-info/bin:/usr/bin:/bin" "$unpacked/usr/bin/vandrel" "$option" </dev/null)" || status=$?
        check "vandrel $option ends with status 0 (got $status)" test "$status" == 0
        case "$option" in
          --help) check "vandrel --help begins with its usage line" \
                    test "$(head -n 1 <<<"$output")" == "Usage: vandrel [OPTION]"
                  help_text="$output" ;;
          --version) check "vandrel --version begins with vandrel $version" \
                       test "$(head -n 1 <<<"$output")" == "vandrel $version" ;;
        esac
      done
      check "vandrel --help and --version started nothing and wrote nothing" \
        test "$(ls -A "$scratch/deb-info/run" | tr '\n' ' ')" == "needfiles.txt renfiles.txt " -a \
          ! -e "$scratch/deb-info/started"
      check "vandrel-fpc-win64-units --help works as installed" \
        bash -c '"$1" --help | grep -q -- --write-cfg' _ "$unpacked/usr/bin/vandrel-fpc-win64-units"

      # lintian has no tag for the stack protector: the checking code calls
      # __stack_chk_fail when it finds a damaged stack.
      check "the .deb's program is built with stack protection" \
        bash -c 'readelf --dyn-syms -W "$1" | grep -qw "__stack_chk_fail"' _ "$unpacked/usr/bin/vandrel"
      check "the .deb's program uses the shared libstdc++ and libgcc" \
        bash -c 'needed="$(readelf -d -W "$1")" && grep -qF "[libstdc++.so.6]" <<<"$needed" &&
          grep -qF "[libgcc_s.so.1]" <<<"$needed"' _ "$unpacked/usr/bin/vandrel"
      doc="$unpacked/usr/share/doc/vandrel"
      check "every option of --help is in the manual page and the README" \
        options_documented "$help_text" "$unpacked/usr/share/man/man1/vandrel.1.gz" "$doc/README.md.gz"
      check "the viewer of the notes is the one that the manual page and the README name, in their order" \
        viewer_fallback_documented "$unpacked/usr/bin/vandrel" "$unpacked/usr/share/man/man1/vandrel.1.gz" "$doc/README.md.gz"
      check "README.md.gz is gzipped at -9 without name or time" gzip_without_name_or_time "$doc/README.md.gz"
      check "internals.md.gz is gzipped at -9 without name or time" gzip_without_name_or_time "$doc/internals.md.gz"
      check "the copyright file is machine-readable and carries LICENSE" copyright_carries_license "$doc/copyright"
      check "changelog.gz is gzipped at -9 without name or time" gzip_without_name_or_time "$doc/changelog.gz"
      check "changelog.gz's newest entry is version $debian_version, of upstream version $version" \
        test "$(zcat "$doc/changelog.gz" | dpkg-parsechangelog -l - -S Version 2>/dev/null)" == "$debian_version"
      for page in vandrel vandrel-fpc-win64-units; do
        file="$unpacked/usr/share/man/man1/$page.1.gz"
        check "$page.1.gz is gzipped at -9 without name or time" gzip_without_name_or_time "$file"
        check "$page.1.gz renders without warnings" manual_page_renders "$file"
        check "$page.1.gz names version $version in its title line" \
          bash -c 'zcat "$1" | grep -m 1 "^\.TH " | grep -qF "\"vandrel $2\""' _ "$file" "$version"
      done
      ported_with_installed "$unpacked/usr" deb
    else
      fail "dpkg -x $deb"
    fi
  fi

  if only_file "$scratch/native" "*.tar.gz"; then
    tgz="$package"
    check "the .tar.gz's file name carries $version (${tgz##*/})" grep -qF -- "-${version}-" <<<"${tgz##*/}"
    check "the .tar.gz's folders are 0755, its programs 0755 and its other files 0644" \
      modes_fixed "$(tar -tvzf "$tgz")"
    listing="$(tar -tzf "$tgz")"
    top="${tgz##*/}"
    top="${top%.tar.gz}"
    for file in "${installed_files[@]}"; do
      check "the .tar.gz holds $top/$file" lists_entry "$listing" "$top/$file"
    done
    mkdir -p "$scratch/tgz-root"
    if tar -xzf "$tgz" -C "$scratch/tgz-root"; then
      ported_with_installed "$scratch/tgz-root/$top" tgz
    else
      fail "tar -xzf $tgz"
    fi
  fi
else
  fail "cpack in $native"
fi

# --- Linux: the same packages from builds under other umasks -----------------
# Two more build folders, configured like NATIVE_BUILD's (its build type,
# compiler and flags) but without the tests, build the program and the
# packages again, one under umask 027 and one under umask 077: they must be
# the same bytes as the first, and so carry the same modes, which lintian
# must find as clean. cpack dates every file from the last commit
# (cmake/cpack_date.cmake), the compiler records no folder of either build,
# and cmake/package_modes.cmake sets the modes.
# Two files are the same bytes; if not, what tells them apart is printed.
same_bytes() {
  cmp -s "$1" "$2" && return 0
  echo "  $1 and $2 differ"
  if command -v diffoscope >/dev/null; then
    diffoscope --text - "$1" "$2" 2>&1 | head -n 60 | sed 's/^/  | /'
  else
    cmp "$1" "$2" | sed 's/^/  | /'
  fi
  return 1
}
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}"
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$native/CMakeCache.txt"; }
# Configures, builds and packages the tree in $1 into $2 under the umask $3.
build_again() {
  local build="$1" out="$2"
  (umask "$3" &&
    cmake -S "$root" -B "$build" -DVANDREL_BUILD_TESTS=OFF \
      -DCMAKE_BUILD_TYPE="$(cache_value CMAKE_BUILD_TYPE)" \
      -DCMAKE_CXX_COMPILER="$(cache_value CMAKE_CXX_COMPILER)" \
      -DCMAKE_CXX_FLAGS="$(cache_value CMAKE_CXX_FLAGS)" >"$build.log" 2>&1 &&
    cmake --build "$build" -j "$jobs" >>"$build.log" 2>&1 &&
    make_packages "$build" "$out")
}
if [[ -n "${deb:-}" ]]; then
  for mask in 027 077; do
    again="$scratch/umask-$mask"
    if build_again "$again-build" "$again" "$mask"; then
      pass "a build folder under umask $mask built the packages again"
      for made in "$scratch/native/"*.deb "$scratch/native/"*.tar.gz; do
        check "the build under umask $mask gives the same ${made##*/}, byte for byte" \
          same_bytes "$made" "$again/${made##*/}"
      done
      check "lintian finds the .deb built under umask $mask as clean" lintian_clean "$again/${deb##*/}"
    else
      fail "a build folder under umask $mask built the packages again"
      tail -n 30 "$again-build.log" | sed 's/^/  | /'
    fi
  done
fi

# --- Hardening flags -------------------------------------------------------------
# The compile and link lines of the program (compile_commands.json and the
# link command of a configured build folder): what the flags given ask for
# stands, what they lack is added once, and the checked functions end at the
# level asked for, or at least 2.
fortify_level() {  # fortify_level BUILD: _FORTIFY_SOURCE as the compiler sees it for main.cpp
  local command
  command="$(python3 -c '
import json, shlex, sys
for entry in json.load(open(sys.argv[1] + "/compile_commands.json")):
    if entry["file"].endswith("src/driver/main.cpp"):
        words = shlex.split(entry["command"])
        i = words.index("-o")
        del words[i:i + 2]
        words.remove("-c")
        print(shlex.join(words[:-1] + ["-dM", "-E", words[-1]]))
' "$1")" || return 1
  (cd "$1" && eval "$command") | sed -n 's/^#define _FORTIFY_SOURCE //p'
}
compile_line() {  # compile_line BUILD: the compile command of main.cpp
  python3 -c '
import json, sys
for entry in json.load(open(sys.argv[1] + "/compile_commands.json")):
    if entry["file"].endswith("src/driver/main.cpp"):
        print(entry["command"])
' "$1"
}
count_words() {  # count_words TEXT PATTERN: the words of TEXT that match PATTERN (grep -E, whole)
  tr ' ' '\n' <<<"$1" | grep -cxE -- "$2"
}
# Configures in $1 with the CXXFLAGS $2 and the LDFLAGS $3, then checks the
# lines: no flag twice, no _FORTIFY_SOURCE taken back, at least the level
# $4. (A compiler that turns a flag on by itself gets none added.)
flags_kept() {
  local build="$1" line link level
  CXXFLAGS="$2" LDFLAGS="$3" cmake -S "$root" -B "$build" -DVANDREL_BUILD_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$build.log" 2>&1 ||
    { tail -n 20 "$build.log"; return 1; }
  line="$(compile_line "$build")"
  link="$(cat "$build/CMakeFiles/vandrel.dir/link.txt")"
  level="$(fortify_level "$build")"
  echo "  compile: $line"
  [[ -n "$line" ]] &&
    test "$(count_words "$line" '-U_FORTIFY_SOURCE')" == 0 &&
    test "$(count_words "$line" '-D_FORTIFY_SOURCE(=[0-9]+)?')" -le 1 &&
    test "$(count_words "$line" '-fstack-protector-strong')" -le 1 &&
    test "$(grep -o -- '-z,relro' <<<"$link" | wc -l)" == 1 &&
    test "$(grep -o -- '-z,now' <<<"$link" | wc -l)" == 1 &&
    { [[ "$level" =~ ^[0-9]+$ ]] && ((level >= $4)) || { echo "  _FORTIFY_SOURCE is \"$level\", below $4"; return 1; }; }
}
check "CXXFLAGS=-D_FORTIFY_SOURCE=3: the program is compiled with level 3, the other hardening added once" \
  flags_kept "$scratch/flags-fortify-3" "-D_FORTIFY_SOURCE=3" "" 3
check "Debian's flags with level 3: none lowered, none twice" \
  flags_kept "$scratch/flags-debian" \
    "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS) -D_FORTIFY_SOURCE=3" \
    "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)" 3
check "no flags given: the build adds the hardening, _FORTIFY_SOURCE at least 2" \
  flags_kept "$scratch/flags-none" "" "" 2

# --- Debian source package -----------------------------------------------------
# The upstream tarball of scripts/orig-tarball (the files git has, as they
# are now, but debian/) in a folder of its own, and beside it the tree
# unpacked from it with the files git has in debian/, since
# dpkg-buildpackage looks for the one and writes its results beside the
# other.
# dpkg-buildpackage in that tree below $1, with more arguments $2...; its
# log is $1.log.
build_source_package() {
  local folder="$1"
  shift
  mkdir -p "$folder" &&
    "$root/scripts/orig-tarball" "$folder" >"$folder.log" 2>&1 &&
    tar -xzf "$folder/vandrel_$version.orig.tar.gz" -C "$folder" &&
    [[ ! -e "$folder/vandrel-$version/debian" ]] &&
    (cd "$root" && git ls-files -z --cached --others --exclude-standard --deduplicate -- debian |
      tar --null -T - -cf -) | tar -xf - -C "$folder/vandrel-$version" &&
    (cd "$folder/vandrel-$version" &&
      DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc "$@") \
      >>"$folder.log" 2>&1 || { tail -n 40 "$folder.log" | sed 's/^/  | /'; return 1; }
}

# The compile lines of the program's sources in the log $1 of a package
# build: each gives -fstack-protector-strong once and _FORTIFY_SOURCE once,
# never taken back with -U.
build_log_flags_once() {
  local lines bad
  lines="$(grep -E '^/usr/bin/c\+\+ .* -c [^ ]*/src/[a-z/_]+\.cpp$' "$1")"
  [[ -n "$lines" ]] || { echo "  no compile lines in $1"; return 1; }
  bad="$(awk '{
      fortify = 0; protector = 0; undefine = 0
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^-D_FORTIFY_SOURCE/) fortify++
        if ($i == "-fstack-protector-strong") protector++
        if ($i == "-U_FORTIFY_SOURCE") undefine++
      }
      if (fortify != 1 || protector != 1 || undefine != 0) print "  " $NF ": " fortify " x -D_FORTIFY_SOURCE, " protector " x -fstack-protector-strong, " undefine " x -U_FORTIFY_SOURCE"
    }' <<<"$lines")"
  [[ -z "$bad" ]] || { echo "$bad" | head -n 5; return 1; }
}

# A field of the control data of the .deb $1 and of the CPack .deb are the
# same.
same_field() {
  test "$(dpkg-deb -f "$1" "$2")" == "$(dpkg-deb -f "$deb" "$2")"
}

# Every file of the unpacked .deb $1 but the program is the same bytes as
# the CPack .deb's (the program is built with Debian's flags); both list the
# same paths, but that the changelog, changelog.gz in the CPack .deb (whose
# version has no Debian revision), is changelog.Debian.gz in Debian's.
same_files_as_cpack() {
  local root_dh="$1" root_cpack="$scratch/deb-root" file status=0
  local doc=./usr/share/doc/vandrel
  [[ -d "$root_cpack" ]] || { echo "  no unpacked CPack .deb"; return 1; }
  diff -u <(cd "$root_cpack" && find . -mindepth 1 | sed "s,^$doc/changelog.gz$,$doc/changelog.Debian.gz," | LC_ALL=C sort) \
    <(cd "$root_dh" && find . -mindepth 1 | LC_ALL=C sort) | sed 's/^/  | /' || status=1
  while IFS= read -r file; do
    [[ "$file" == ./usr/bin/vandrel ]] && continue
    cpack_file="$file"
    [[ "$file" == "$doc/changelog.Debian.gz" ]] && cpack_file="$doc/changelog.gz"
    cmp -s "$root_cpack/$cpack_file" "$root_dh/$file" || { echo "  differs from the CPack .deb's: $file"; status=1; }
  done < <(cd "$root_dh" && find . -type f)
  return "$status"
}

if ! command -v dpkg-buildpackage >/dev/null || ! dpkg-query -W -f='${Status}\n' debhelper 2>/dev/null | grep -q 'ok installed'; then
  fail "the source package builds (dpkg-buildpackage and debhelper are needed: Debian's dpkg-dev, debhelper)"
elif build_source_package "$scratch/source"; then
  pass "dpkg-buildpackage -us -uc builds the source and the binary package"
  built="$scratch/source"
  changes="$built/vandrel_${debian_version}_$(dpkg --print-architecture).changes"
  check "lintian --pedantic finds nothing in the .changes (source, .deb and debug symbols)" lintian_silent "$changes"
  check "the source package is 3.0 (quilt), upstream tarball and Debian part" \
    bash -c 'grep -qx "Format: 3.0 (quilt)" "$1" && test -f "$2" -a -f "$3"' _ \
      "$built/vandrel_$debian_version.dsc" "$built/vandrel_$version.orig.tar.gz" "$built/vandrel_$debian_version.debian.tar.xz"
  check "the package build ran the tests of the build folder, the end-to-end tests among them" \
    bash -c 'grep -qE "^100% tests passed, 0 tests failed out of [0-9]+" "$1" && grep -q " native\." "$1"' _ "$built.log"
  check "the package build compiles with each hardening flag once, none taken back" build_log_flags_once "$built.log"
  check "the package build's tests started no Wine (no Wine prefix in their home)" \
    bash -c 'shopt -s nullglob; homes=("$1"/obj-*/test-home); ((${#homes[@]} == 1)) && test ! -e "${homes[0]}/.wine"' _ \
      "$built/vandrel-$version"
  # The upstream tarball made again, under another umask: the same bytes.
  mkdir -p "$scratch/orig-again"
  if (umask 077 && "$root/scripts/orig-tarball" "$scratch/orig-again" >/dev/null); then
    check "scripts/orig-tarball under umask 077 makes the same vandrel_$version.orig.tar.gz" \
      same_bytes "$built/vandrel_$version.orig.tar.gz" "$scratch/orig-again/vandrel_$version.orig.tar.gz"
  else
    fail "scripts/orig-tarball under umask 077 makes the same vandrel_$version.orig.tar.gz"
  fi
  if only_file "$built" "vandrel_${debian_version}_*.deb"; then
    debian_deb="$package"
    check "the source package's .deb is version $debian_version" \
      test "$(dpkg-deb -f "$debian_deb" Version)" == "$debian_version"
    check "the source package's .deb is Multi-Arch: foreign" test "$(dpkg-deb -f "$debian_deb" Multi-Arch)" == foreign
    check "the two .debs have different file names (${debian_deb##*/}, ${deb##*/})" \
      test "${debian_deb##*/}" != "${deb##*/}"
    for field in Package Section Priority Maintainer Recommends Suggests Description; do
      check "the source package's .deb has the CPack .deb's $field" same_field "$debian_deb" "$field"
    done
    depends="$(dpkg-deb -f "$debian_deb" Depends)"
    for library in libc6 libstdc++6 libgcc-s1; do
      check "the source package's .deb depends on $library with a version ($depends)" \
        depends_with_version "$depends" "$library"
    done
    debian_root="$scratch/debian-deb-root"
    mkdir -p "$debian_root"
    if dpkg -x "$debian_deb" "$debian_root"; then
      check "the source package's .deb holds the CPack .deb's files, the same but for the program" \
        same_files_as_cpack "$debian_root"
      # The autopkgtests of debian/tests, run in the source tree with the
      # unpacked programs first on PATH instead of installed ones.
      for test_name in port-library port-example; do
        mkdir -p "$scratch/autopkgtest-$test_name"
        check "debian/tests/$test_name passes with the source package's programs" \
          bash -c 'cd "$4" && AUTOPKGTEST_TMP="$1" PATH="$2:$PATH" "debian/tests/$3" 2>&1 | sed "s/^/  /"
            exit "${PIPESTATUS[0]}"' _ \
            "$scratch/autopkgtest-$test_name" "$debian_root/usr/bin" "$test_name" "$built/vandrel-$version"
      done
    else
      fail "dpkg -x $debian_deb"
    fi
    # Built again, in another folder, for the binary package only and without
    # the tests (which leave no file in the package): the same bytes.
    if DEB_BUILD_OPTIONS=nocheck build_source_package "$scratch/elsewhere/source-again" -b -Pnocheck; then
      pass "dpkg-buildpackage -us -uc -b builds it again, in another folder, with DEB_BUILD_OPTIONS=nocheck"
      for made in "$built"/*.deb; do
        check "the second build gives the same ${made##*/}, byte for byte" \
          same_bytes "$made" "$scratch/elsewhere/source-again/${made##*/}"
      done
    else
      fail "dpkg-buildpackage -us -uc -b builds it again, in another folder, with DEB_BUILD_OPTIONS=nocheck"
    fi
  fi
else
  fail "dpkg-buildpackage -us -uc builds the source and the binary package"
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
      check "the .zip holds $top/LICENSE" lists_entry "$listing" "$top/LICENSE"
      check "the .zip holds $top/doc/internals.md" lists_entry "$listing" "$top/doc/internals.md"
      check "the .zip holds nothing else" test "$(grep -cv '/$' <<<"$listing")" == 4

      if [[ -n "${WINEPREFIX:-}" ]] && command -v wine >/dev/null; then
        # Unpacked alone: no DLL of the build folder can help it start. With no
        # lists it stops after the first message pair and the wait for Enter,
        # with status 1.
        unzip -q "$zip" -d "$scratch/zip-root"
        mkdir -p "$scratch/zip-run"
        status=0
        output="$(cd "$scratch/zip-run" &&
          WINEDEBUG=-all wine "$scratch/zip-root/$top/vandrel.exe" </dev/null 2>/dev/null)" || status=$?
        check "the unpacked vandrel.exe ends with status 1 under Wine (got $status)" test "$status" == 1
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
