#!/usr/bin/env bash
# Runs a command (a Windows build's workflow, say) with Wine ready for it:
#   tools/wine_session.sh cmake --workflow --preset windows-x64
# Wine gets a prefix of its own (WINEPREFIX, default build/wine-prefix), made
# quietly on first use; a persistent wineserver is started with its streams
# detached and the prefix booted before the command runs, and the server is
# stopped afterwards. Without the server started this way, Wine's service
# processes inherit the output pipe of whoever started the first Windows
# program (CTest, a build step), and every test waits seconds for them or
# CTest never sees the pipe close.
set -euo pipefail
# The command runs where it was started; only the default prefix lives in
# the tree.
root="$(cd "$(dirname "$0")/.." && pwd)"

export WINEDEBUG=-all
# No installer for Wine's .NET and HTML engines: the tests need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="${WINEPREFIX:-$root/build/wine-prefix}"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  started=$SECONDS
  wineboot --init </dev/null >/dev/null 2>&1
  # Temporary files in Z:\tmp (/tmp) rather than deep inside the prefix: a
  # Windows path of 4000 characters below the temporary folder must still
  # fit Linux's 4095-byte limit on the path Wine hands to the kernel.
  for variable in TEMP TMP; do
    wine reg add 'HKCU\Environment' /v "$variable" /t REG_EXPAND_SZ /d 'Z:\tmp' /f \
      </dev/null >/dev/null 2>&1
  done
  wineserver --wait </dev/null >/dev/null 2>&1 || true
  echo "wine_session: made the prefix $WINEPREFIX in $((SECONDS - started)) s"
fi

# A console window (the tests that start a program as Explorer does, or read
# a console back) needs an X display: a virtual one when Xvfb is installed,
# named to those tests alone in QUARVEL_TEST_DISPLAY (with a display, every
# program other tests start would get a console window). The tests that
# need it skip without it.
xvfb_pid=
if [ -z "${QUARVEL_TEST_DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  display_file=$(mktemp)
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$display_file" </dev/null >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    sleep 0.1
  done
  if [ -s "$display_file" ]; then
    export QUARVEL_TEST_DISPLAY=":$(head -n1 "$display_file")"
  fi
  rm -f "$display_file"
fi

wineserver --persistent </dev/null >/dev/null 2>&1
trap 'wineserver --kill </dev/null >/dev/null 2>&1 || true; [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true' EXIT
wine wineboot </dev/null >/dev/null 2>&1

"$@"
