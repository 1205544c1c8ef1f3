#!/usr/bin/env bash
# `vandrel --install` on a real Win64 build, and its Lazarus package: ports
# the example library in a scratch copy (the units script's fpc.cfg in the
# library folder, answer "N", the viewer replaced by `true`), installs it
# with HOME set to a scratch folder, then
# - parses the package kol/lazarus/kol_package.lpk (a run-time package in
#   Delphi mode, its unit output per $(TargetCPU)-$(TargetOS), each listed
#   file in its folder) and compiles the listed units with fpc for Win64, as
#   Lazarus would build the package, into that output folder of a copy;
# - builds the example's console program in a folder without fpc.cfg, with
#   no -Fu for the library: the compiler's stock configuration finds it below
#   ~/.fppkg (the runtime units are named with -Fu until they are installed
#   there too), and runs it under Wine when Wine is there;
# - uninstalls it again, which leaves no trace below HOME but the folders on
#   the way.
#
# Usage: install_package.sh [--units-dir DIR] [--keep] VANDREL EXAMPLE_DIR
# Exit status: 0 when every step passes, 1 on the first failure, 2 on a usage
# error. The scratch folder of a failed run is kept and named.

set -euo pipefail

readonly kName=install_package
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

ParseOptions "$@"
# The package and the install are checked for Win64 alone.
[[ $target == x86_64-win64 ]] || UsageError "checks x86_64-win64 only, not $target"
TakeVandrelAndExample

MakeScratch
lib=$scratch/lib
home=$scratch/home
mkdir -p "$home"
cp -R "$example" "$lib"

Step "building the Win64 units and writing fpc.cfg"
WriteUnitsCfg "$lib" "${units_args[@]}"

Step "running vandrel in the library folder"
Port "$lib" "$scratch/run.log" HOME="$home"

Step "vandrel --install"
(cd "$lib" && HOME=$home "$vandrel" --install) >"$scratch/install.log" 2>&1 || { Show "$scratch/install.log"; Fail "--install failed"; }
version=$(fpc -iV)
kol=$home/.fppkg/lib/fpc/$version/units/x86_64-win64/kol
package=$kol/lazarus/kol_package.lpk
[[ -f $kol/kol.ppu && -f $package ]] || { Show "$scratch/install.log"; Fail "no kol.ppu and lazarus/kol_package.lpk in $kol"; }
grep -qxF "Build a program with: fpc -Twin64 -Mdelphi prog.dpr" <(tr -d '\r' <"$scratch/install.log") ||
  { Show "$scratch/install.log"; Fail "--install did not tell the command that builds a program"; }
# The stock configuration searches there.
grep -q '^-Fu~/.fppkg/lib/fpc/\$fpcversion/units/\$FPCTARGET/\*' /etc/fpc.cfg /etc/fpc-"$version".cfg 2>/dev/null ||
  Fail "the stock fpc.cfg does not search ~/.fppkg/lib/fpc/\$fpcversion/units/\$FPCTARGET/*"

Step "parsing kol_package.lpk"
units=$(python3 - "$package" <<'EOF'
import os, sys, xml.etree.ElementTree as ET
path = sys.argv[1]
root = ET.parse(path).getroot()
def value(xpath):
    node = root.find(xpath)
    if node is None: sys.exit(f"kol_package.lpk: no {xpath}")
    return node.get("Value")
assert root.tag == "CONFIG", root.tag
assert value("Package/Name") == "kol_package"
assert value("Package/Type") == "RunTimeOnly", value("Package/Type")
assert value("Package/CompilerOptions/Parsing/SyntaxOptions/SyntaxMode") == "Delphi"
assert value("Package/CompilerOptions/SearchPaths/UnitOutputDirectory") == "lib/$(TargetCPU)-$(TargetOS)"
files = root.find("Package/Files")
items = [files.find(f"Item{i}") for i in range(1, int(files.get("Count")) + 1)]
assert all(item is not None for item in items), "Files Count and items differ"
assert files.find(f"Item{len(items) + 1}") is None, "more items than Files Count"
names = [item.find("Filename").get("Value") for item in items]
assert names, "no units listed"
assert "kol_package.pas" not in names
for item, name in zip(items, names):
    assert os.path.isfile(os.path.join(os.path.dirname(path), name)), f"listed but not there: {name}"
    assert item.find("UnitName").get("Value") == os.path.splitext(name)[0]
print(" ".join(names))
EOF
) || Fail "kol_package.lpk does not parse as a run-time package of the units"
printf '%s: kol_package.lpk lists %s\n' "$kName" "$units"

Step "compiling the package's units for Win64"
pkg=$scratch/pkg
cp -R "$kol/lazarus" "$pkg"
out=$pkg/lib/x86_64-win64
mkdir -p "$out"
# As Lazarus builds a package: one unit that uses every listed unit, compiled
# in Delphi mode with Intel assembler, the units into the output folder.
uses=$(for unit in $units; do printf '%s, ' "${unit%.*}"; done)
printf 'unit kol_package;\n\ninterface\n\nuses %s;\n\nimplementation\n\nend.\n' "${uses%, }" >"$pkg/kol_package.pas"
(cd "$pkg" && fpc -Twin64 -Px86_64 -Mdelphi -Rintel -Fu"$units_dir" -FU"$out" kol_package.pas) >"$scratch/package.log" 2>&1 ||
  { Show "$scratch/package.log"; Fail "the package's units do not compile"; }
for unit in $units; do
  [[ -f $out/${unit%.*}.ppu ]] || { Show "$scratch/package.log"; Fail "no ${unit%.*}.ppu in lib/x86_64-win64"; }
done

Step "building the check program with the stock configuration"
build=$scratch/build
mkdir "$build"
cp "$example/check/check.pas" "$build/"
(cd "$build" && HOME=$home fpc -Twin64 -Mdelphi -Fu"$units_dir" check.pas) >"$scratch/compile.log" 2>&1 ||
  { Show "$scratch/compile.log"; Fail "check.pas does not build against the installed library"; }
grep -q "$kol" <(HOME=$home fpc -Twin64 -Mdelphi -Fu"$units_dir" -vt "$build/check.pas" 2>&1) ||
  Fail "the compiler did not take the library from $kol"
if command -v wine >/dev/null 2>&1; then
  RunUnderWine "$build/check.exe" "$scratch/check.out"
  ((wine_status == 0)) || { Show "$scratch/check.out.err"; Fail "check.exe failed under Wine"; }
  CompareOutput "$example/check/expected.txt" "$scratch/check.out"
fi

Step "vandrel --uninstall"
(cd "$lib" && HOME=$home "$vandrel" --uninstall) >"$scratch/uninstall.log" 2>&1 || { Show "$scratch/uninstall.log"; Fail "--uninstall failed"; }
left=$(find "$home" -mindepth 1 ! -type d)
[[ -z $left && ! -e $kol ]] || Fail "--uninstall left: ${left:-$kol}"

step="finishing"
printf '%s: PASS\n' "$kName"
