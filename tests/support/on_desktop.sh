#!/usr/bin/env bash
# Runs a test program on an X server of its own (1366x768) with a window manager, where windows
# take and lose the focus as on a desktop. Usage: on_desktop.sh PROGRAM [ARGS...]
set -euo pipefail
if [ -z "${LUMO_ON_DESKTOP:-}" ]; then
  export LUMO_ON_DESKTOP=1
  exec xvfb-run -a -s "-screen 0 1366x768x24" "$0" "$@"
fi

# On the new display: the window manager first, then the program once it manages the screen.
work=$(mktemp -d)
mkfifo "$work/ready"
openbox --startup "sh -c 'echo > $work/ready'" >"$work/openbox.log" 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true; rm -rf "$work"' EXIT
if ! read -r -t 60 _ <>"$work/ready"; then
  echo "openbox did not start:" >&2
  cat "$work/openbox.log" >&2
  exit 1
fi
# Under the sanitizers, the X libraries' blocks are known by the whole stack: the GL driver that
# made them is unloaded before the leak check, so the short stack names no library to suppress.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0"
fi
set +e
QT_QPA_PLATFORM=xcb "$@"
rc=$?
exit $rc
