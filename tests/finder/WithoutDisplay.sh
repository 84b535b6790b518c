#!/usr/bin/env bash
# The finder started where there is no display: it must say so plainly on standard error, in one
# line of its own (not the toolkit's talk of plugins and reinstalling), and exit with a small
# non-zero code, not abort. Both with no display named at all and with one named that does not
# answer. Usage: WithoutDisplay.sh path/to/finder
set -u
finder=$1
failures=0

expect_plain_failure() {
  local what=$1 pattern=$2
  shift 2
  local err rc
  err=$("$@" 2>&1 >/dev/null)
  rc=$?
  if [ "$rc" -eq 0 ] || [ "$rc" -ge 128 ]; then
    echo "FAIL ($what): exit code $rc, expected 1..127"
    failures=$((failures + 1))
  elif ! grep -qiE "$pattern" <<<"$err"; then
    echo "FAIL ($what): standard error does not say why: $err"
    failures=$((failures + 1))
  elif [ "$(wc -l <<<"$err")" -ne 1 ]; then
    echo "FAIL ($what): more than the one line that says why: $err"
    failures=$((failures + 1))
  else
    echo "ok ($what): exit code $rc: $(head -n 1 <<<"$err")"
  fi
}

expect_plain_failure "no display named" "no display" \
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$finder"

# A display number that nothing serves: no socket for it and no TCP.
unused=$((40000 + RANDOM % 20000))
while [ -e "/tmp/.X11-unix/X$unused" ]; do unused=$((unused + 1)); done
expect_plain_failure "display :$unused not answering" "could not open the display .*DISPLAY=:$unused" \
  env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$unused" "$finder"

exit $((failures > 0))
