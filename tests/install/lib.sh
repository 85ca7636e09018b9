# What the install tests share; source it after `set -euo pipefail`.

failures=0

# The expected files, the multiarch folder (@MULTIARCH@) filled in for this machine.
expected_files() {
    sed "s|@MULTIARCH@|$(dpkg-architecture -qDEB_HOST_MULTIARCH)|" "$source_dir/tests/install/installed-files.txt" | LC_ALL=C sort
}
check() {  # check DESCRIPTION COMMAND...
    local what=$1; shift
    if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}

# prints TEXT COMMAND...: the command ends with status 0 and prints exactly TEXT.
prints() {
    local want=$1 out status=0; shift
    out=$("$@") || status=$?
    [ "$status" -eq 0 ] || { echo "exit status $status" >&2; return 1; }
    [ "$out" = "$want" ] || { echo "printed: $out" >&2; return 1; }
}
