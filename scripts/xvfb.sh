# Sourced: start_xvfb starts a private Xvfb server when none is reachable and stops it
# when the calling shell exits.
start_xvfb() {
  if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
    return 0
  fi
  local n
  for n in $(seq 91 140); do
    [[ -e /tmp/.X${n}-lock || -e /tmp/.X11-unix/X${n} ]] && continue
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp -noreset +extension GLX +extension MIT-SHM \
      >/dev/null 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":$n"
    local i
    for i in $(seq 1 50); do
      [[ -e /tmp/.X11-unix/X${n} ]] && break
      sleep 0.1
    done
    trap 'kill "$XVFB_PID" 2>/dev/null || true' EXIT
    return 0
  done
  echo "no free display number for Xvfb" >&2
  return 1
}
