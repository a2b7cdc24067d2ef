#!/usr/bin/env bash
# Builds every fuzz target with clang and libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer on the whole tree) and runs them.
#
#   scripts/fuzz.sh [seconds] [target...]   each target for `seconds` (default 60)
#   scripts/fuzz.sh --smoke                 each target for a few seconds (./test.sh)
#   scripts/fuzz.sh --list                  the targets built
#
# At most KORVANE_FUZZ_JOBS targets (default 4) run at once. A unit (one input) that runs
# longer than KORVANE_FUZZ_TIMEOUT seconds (default 10), a process whose memory passes
# KORVANE_FUZZ_RSS_MB (default 1536) or a single allocation over KORVANE_FUZZ_MALLOC_MB
# (default 512) is a finding like a crash: the inputs are at most 128 KiB, and a reader
# bounds its work and memory by the bytes its file holds. Each target starts from the
# seeds the test recording writers make (build-fuzz-clang/seeds/<target>/) and grows its
# corpus in build-fuzz-clang/corpus/<target>/. A finding (crash, time-out, leak, undefined
# behaviour) is left in build-fuzz-clang/findings/<target>/ and the script fails; once the
# reader is fixed, the input is kept under testing/fuzz-regressions/<target>/, where the
# ctest program fuzz_regression_tests replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=60
smoke=0
list=0
only=()
for a in "$@"; do
  case "$a" in
    --smoke) smoke=1; seconds=${KORVANE_FUZZ_SMOKE_SECONDS:-5} ;;
    --list) list=1 ;;
    ''|*[!0-9]*) only+=("$a") ;;
    *) seconds=$a ;;
  esac
done
jobs=${KORVANE_FUZZ_JOBS:-4}
unit_timeout=${KORVANE_FUZZ_TIMEOUT:-10}
rss_mb=${KORVANE_FUZZ_RSS_MB:-1536}
malloc_mb=${KORVANE_FUZZ_MALLOC_MB:-512}
build=${KORVANE_FUZZ_BUILD:-$root/build-fuzz-clang}

# clang's libFuzzer runtime is a package of its own (libclang-rt-14-dev); without it there is
# nothing to run.
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
  >"$probe/probe.cpp"
if ! command -v clang++ >/dev/null ||
   ! clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" \
     >/dev/null 2>&1; then
  echo "fuzz: clang or its fuzzer runtime (libclang-rt-14-dev) is missing; fuzz run skipped"
  exit 0
fi

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_FUZZ=ON -DKORVANE_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" --target fuzzers -j "$jobs"

fuzzers=$build/fuzzers
mapfile -t targets < <(tr ';' '\n' <"$fuzzers/targets.txt" | grep -v '^$')
if ((list)); then
  printf '%s\n' "${targets[@]}"
  exit 0
fi
if ((${#only[@]})); then
  for t in "${only[@]}"; do
    [[ -x "$fuzzers/$t" ]] || { echo "fuzz: no target $t"; exit 2; }
  done
  targets=("${only[@]}")
fi

rm -rf "$build/seeds"
# The encoders the writers use keep some memory to the end of the process.
ASAN_OPTIONS=detect_leaks=0 "$fuzzers/fuzz_seeds" "$build/seeds" >/dev/null

# Inputs go to files in memory; the readers' scratch folders live and die with this run.
scratch=$(mktemp -d -p /dev/shm korvane-fuzz.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$probe" "$scratch"' EXIT
logs=$build/logs
mkdir -p "$logs"

dict_for() {
  case "$1" in
    birch_container|larch_birch_asf) echo "$root/fuzz/dict/birch.dict" ;;
    *) echo "$root/fuzz/dict/$1.dict" ;;
  esac
}
max_len_for() {
  case "$1" in
    aspen_avi|mp4|birch_container|larch_birch_asf|maple_h264) echo 131072 ;;
    *) echo 16384 ;;
  esac
}

run_one() {
  local t=$1
  local corpus=$build/corpus/$t findings=$build/findings/$t
  mkdir -p "$corpus" "$findings"
  local args=(-max_total_time="$seconds" -timeout="$unit_timeout" -rss_limit_mb="$rss_mb"
              -malloc_limit_mb="$malloc_mb"
              -max_len="$(max_len_for "$t")" -close_fd_mask=1 -print_final_stats=1
              -artifact_prefix="$findings/")
  # The smoke run in ./test.sh always takes the same random path, so a test run never fails on
  # a chance find that the next run would not make; longer runs explore freely.
  ((smoke)) && args+=(-seed=1)
  local dict
  dict=$(dict_for "$t")
  [[ -f "$dict" ]] && args+=(-dict="$dict")
  local seeds=()
  [[ -d "$build/seeds/$t" ]] && seeds=("$build/seeds/$t")
  (cd "$fuzzers" &&
   TMPDIR=$scratch ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
   UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
   ./"$t" "${args[@]}" "$corpus" "${seeds[@]}") >"$logs/$t.log" 2>&1
}

declare -A target_of=()
failed=()
report() {
  local t=$1 status=$2 log=$logs/$1.log
  local runs rate rss
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -1)
  if ((status == 0)); then
    printf 'fuzz: %-20s ok       %4ss  %10s runs  %7s/s  %5s MB peak\n' "$t" "$seconds" \
      "${runs:-?}" "${rate:-?}" "${rss:-?}"
  else
    printf 'fuzz: %-20s FINDING  see %s and %s\n' "$t" "$log" "$build/findings/$t/"
    failed+=("$t")
  fi
}
finish_one() {
  local done_pid status=0
  wait -n -p done_pid || status=$?
  report "${target_of[$done_pid]}" "$status"
  unset "target_of[$done_pid]"
}

echo "fuzz: ${#targets[@]} targets, ${seconds}s each, $jobs at a time"
for t in "${targets[@]}"; do
  while ((${#target_of[@]} >= jobs)); do
    finish_one
  done
  run_one "$t" &
  target_of[$!]=$t
done
while ((${#target_of[@]})); do
  finish_one
done

if ((${#failed[@]})); then
  echo "fuzz: findings in ${failed[*]}"
  exit 1
fi
