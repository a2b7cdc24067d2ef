#!/usr/bin/env bash
# Runs a command with a window manager (openbox) on the X server of $DISPLAY, for the tests
# that need what only a window manager does: minimising, maximising, frames, placement.
# Exits 77 (skipped) when no window manager can be started here.
#   scripts/with-wm.sh command [arguments...]
set -u
if ! command -v openbox >/dev/null 2>&1; then
  echo "with-wm: openbox is not installed: skipped" >&2
  exit 77
fi
config=$(mktemp -d)
# Openbox's defaults, without the user's settings; an empty file would put a syntax-error
# window in the middle of the screen.
printf '<?xml version="1.0"?>\n<openbox_config xmlns="http://openbox.org/3.4/rc"/>\n' \
  >"$config/rc.xml"
openbox --sm-disable --config-file "$config/rc.xml" >"$config/log" 2>&1 &
wm=$!
# The window manager is ready once it has put its check window on the root window.
ready=0
for _ in $(seq 1 400); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    ready=1
    break
  fi
  kill -0 "$wm" 2>/dev/null || break
  sleep 0.05
done
if [[ "$ready" != 1 ]]; then
  echo "with-wm: the window manager did not start: skipped" >&2
  cat "$config/log" >&2
  kill "$wm" 2>/dev/null
  rm -rf "$config"
  exit 77
fi
"$@"
rc=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
rm -rf "$config"
exit "$rc"
