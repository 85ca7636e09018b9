# What the benchmarks run under a private Xvfb share; source it after `set -euo pipefail`. It runs
# the bench again under a private Xvfb (its arguments passed on, the first being the build folder,
# made absolute as $build), then brings in the end-to-end helpers (tests/e2e/lib.sh) with a
# private runtime folder, and the timing helpers.
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build}" && pwd)
if [ -z "${BENCH_UNDER_XVFB:-}" ]; then
    exec env BENCH_UNDER_XVFB=1 bash "$root/tests/e2e/with-xvfb.sh" bash "$0" "$build" "${@:2}"
fi

export E2E_DIR="$root/tests/e2e"
source "$E2E_DIR/lib.sh"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$work/runtime"

now() { date +%s.%N; }
ms_between() { echo "$1 $2" | awk '{ printf "%.0f", ($2 - $1) * 1000 }'; }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { echo "$1 $2" | awk '{ printf "%.2f", $1 / $2 }'; }
