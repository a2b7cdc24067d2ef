#!/usr/bin/env bash
# Installs what is missing, builds, and starts the player on a recording folder or file.
#   ./run.sh [folder or file]
# Without one, the demo recorder folder demo/ is opened; it is written by mkrec --demo, and
# written again whenever mkrec was built after it.
set -euo pipefail
cd "$(dirname "$0")"

target="${1:-}"
if [[ -n "$target" ]]; then
  if [[ ! -e "$target" ]]; then
    echo "No such folder or file: $target" >&2
    exit 1
  fi
  # The player runs in its own folder: the path is made absolute first.
  target="$(realpath -- "$target")"
fi
if [[ -z "${DISPLAY:-}" ]]; then
  echo "No X display (DISPLAY is not set): the player needs one to show its window." >&2
  exit 1
fi

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default

if [[ -z "$target" ]]; then
  target="$PWD/demo"
  stamp="$target/.written-by-mkrec"
  if [[ ! -f "$stamp" || build/bin/mkrec -nt "$stamp" ]]; then
    rm -rf -- "$target"
    build/bin/mkrec --demo "$target"
    touch "$stamp"
  fi
fi

exec build/bin/korvane "$target"
