#!/usr/bin/env bash
# Installs what is missing, builds, and starts the player on a recording folder.
#   ./run.sh [folder]
# Without a folder a demo recorder folder is generated under demo/ and opened.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default

folder="${1:-}"
if [[ -z "$folder" ]]; then
  folder="$PWD/demo"
  if [[ ! -d "$folder" ]]; then
    if [[ -x build/bin/mkrec ]]; then
      build/bin/mkrec --demo "$folder"
    else
      echo "The recording writer is not built yet, so there is no demo folder to open." >&2
      exit 1
    fi
  fi
fi

if [[ ! -x build/bin/korvane ]]; then
  echo "The player program (build/bin/korvane) is not built yet: only its libraries are." >&2
  exit 1
fi
exec build/bin/korvane "$folder"
