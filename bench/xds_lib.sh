# What the direct-save benchmarks share; source it after `set -euo pipefail`. Besides bench/lib.sh
# (a private Xvfb, the end-to-end helpers, timing), it times drops from Xarchiver against
# `xarchiver -x` of the same archive, $work/t.zip.
source "$(dirname "$0")/lib.sh"
mkdir -p "$work/home"

# What the last run wrote is on the disk and out of the caches, so no run waits for another's
# writing; the archive and the archiver's programs are then read in again, so both kinds of run
# start alike and the disk's reading speed, which varies most, is left out of both.
settle_disk() {
    sync
    if [ -w /proc/sys/vm/drop_caches ]; then echo 3 >/proc/sys/vm/drop_caches; fi
    local program
    for program in /usr/bin/xarchiver /usr/bin/unzip; do
        cat "$program" $(ldd "$program" | awk '$3 ~ /^\// { print $3 }') >/dev/null
    done
    cat "$work/t.zip" >/dev/null
}

# timed_cli_extract FOLDER: extracts the archive into FOLDER with `xarchiver -x` from a settled
# disk and prints the milliseconds it took.
timed_cli_extract() {
    local start
    settle_disk
    start=$(now)
    (HOME="$work/home" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 in_own_tmp xarchiver -x "$1" "$work/t.zip") \
        >>"$work/cli.log" 2>&1
    ms_between "$start" "$(now)"
}

# show_archiver: the window a member is dragged from, at (0, 0). `xarchiver -x` does nothing
# while another Xarchiver runs, so it is shown for each drop alone: close_archiver ends it.
show_archiver() {
    HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" GSETTINGS_BACKEND=memory GDK_BACKEND=x11 NO_AT_BRIDGE=1 \
        in_own_tmp dbus-run-session -- xarchiver "$work/t.zip" >>"$work/xarchiver.log" 2>&1 &
    archiver_session=$!
    pids+=("$archiver_session")
    archiver_window=$(find_window 40 --onlyvisible --class xarchiver)
    xdotool windowmove "$archiver_window" 0 0
    sleep 2
}
close_archiver() {
    end_processes "$archiver_session"
    wait_gone "$archiver_session" 10 || true
}

# wait_staging_gone TARGET: the staging folder lingers for late members; the next drop waits until
# it has gone.
wait_staging_gone() {
    for _ in $(seq 300); do
        compgen -G "$1/.dropbasket-staging-*" >/dev/null || break
        sleep 0.01
    done
}
