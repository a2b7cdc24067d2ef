#!/usr/bin/env bash
# Runs a command on an Xvfb server of its own, so test programs running side by side never
# see, cover or grab each other's windows. The server picks a free display number itself.
#   scripts/with-xvfb.sh command [arguments...]
set -u
numfile=$(mktemp)
Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp -noreset +extension GLX +extension MIT-SHM \
  5>"$numfile" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 200); do
  [[ -s "$numfile" ]] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
number=$(tr -d '[:space:]' <"$numfile")
rm -f "$numfile"
if [[ -z "$number" ]]; then
  echo "with-xvfb: the X server did not start" >&2
  kill "$xvfb" 2>/dev/null
  exit 1
fi
export DISPLAY=":$number"
"$@"
rc=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit "$rc"
