#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
#   ./test.sh            release build with debug information (build/)
#   ./test.sh --asan     AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/)
#   ./test.sh --tsan     ThreadSanitizer (build-tsan/)
# Further arguments go to ctest (for example -R LogWriter).
set -euo pipefail
cd "$(dirname "$0")"

preset=default
ctest_args=()
for a in "$@"; do
  case "$a" in
    --asan) preset=asan ;;
    --tsan) preset=tsan ;;
    *) ctest_args+=("$a") ;;
  esac
done

scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"

# Tests that need a display get a private Xvfb server.
source scripts/xvfb.sh
start_xvfb

jobs=$(nproc)
ctest --preset "$preset" -j "$jobs" --timeout 600 "${ctest_args[@]}"

# A few seconds of every fuzz target (skipped with a message when clang's fuzzer runtime is
# missing); scripts/fuzz.sh runs them for longer.
if [[ "$preset" == default && ${#ctest_args[@]} -eq 0 ]]; then
  scripts/fuzz.sh --smoke
fi
