# shellcheck shell=bash disable=SC2034,SC2154
# The case helpers of the script checks, sourced by them: each sets `script`
# (the script under test) and `scratch` (a folder of its own) first, and
# ends with its closing line from `passed` and `failed`.

passed=0
failed=0
Check() {  # Check <case name> <command...>: the command must succeed
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    printf 'ok      %s\n' "$name"
  else
    failed=$((failed + 1))
    printf 'FAILED  %s\n' "$name"
    if [[ -s $scratch/err ]]; then sed 's/^/        | /' "$scratch/err"; fi
  fi
}

Run() {  # Run <expected status> <args...>: runs the script, output in out/err
  local want=$1
  shift
  local got=0
  "$script" "$@" >"$scratch/out" 2>"$scratch/err" || got=$?
  if ((got != want)); then
    printf 'exit status %d, want %d\n' "$got" "$want" >>"$scratch/err"
    return 1
  fi
}
ErrSays() { grep -qF -- "$1" "$scratch/err"; }

# UserProgram <folder>: a program that builds only when the define USERDEF
# and the unit folder <folder>/mine, which a user adds to fpc.cfg, are seen.
UserProgram() {
  mkdir -p "$1/mine" &&
    printf '%s\n' 'unit myunit;' 'interface' 'const Mine = 7;' 'implementation' 'end.' >"$1/mine/myunit.pas" &&
    printf '%s\n' 'program usermade;' 'uses myunit;' '{$ifndef USERDEF}{$fatal USERDEF not defined}{$endif}' \
      'begin' '  WriteLn(Mine);' 'end.' >"$1/usermade.pas"
}
