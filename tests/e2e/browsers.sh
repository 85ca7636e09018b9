# Chromium and Firefox ESR for real drags under Xvfb, each with a fresh profile in $work; source it
# after lib.sh (loopback_only needs nothing of it). A script that starts them runs itself through
# loopback_only first, so a browser's own calls home (updates, telemetry, safe browsing) cannot
# leave the machine.

# loopback_only SCRIPT ARGS...: runs the script (again) in a network namespace of its own whose
# only device is the loopback, with LOOPBACK_ONLY=1 set; exits 77 where no namespace can be made.
# The X server is reached through its socket file, which every namespace sees.
loopback_only() {
    local map=()
    [ "$(id -u)" -eq 0 ] || map=(--map-root-user)
    unshare --net "${map[@]}" -- true 2>/dev/null ||
        { echo "skip: no network namespace can be made here, and the browsers are not run without one"; exit 77; }
    LOOPBACK_ONLY=1 exec unshare --net "${map[@]}" -- bash -c 'ip link set lo up && exec bash "$@"' _ "$@"
}

# start_chromium URL: Chromium showing URL as an app in a 700 x 700 window at the top left; sets
# browser_pid.
start_chromium() {
    chromium --no-sandbox --test-type --disable-gpu --no-first-run --disable-background-networking \
        --disable-component-update --disable-sync --hide-crash-restore-bubble --password-store=basic \
        --no-default-browser-check --user-data-dir="$work/chromium" --window-position=0,0 \
        --window-size=700,700 --app="$1" >"$work/chromium.log" 2>&1 &
    browser_pid=$!
    pids+=("$browser_pid")
}

# start_firefox URL: Firefox ESR showing URL in kiosk mode (the whole screen); sets browser_pid.
start_firefox() {
    mkdir -p "$work/firefox"
    cat >"$work/firefox/user.js" <<'JS'
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.healthreport.uploadEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.normandy.enabled", false);
user_pref("app.update.auto", false);
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("extensions.update.enabled", false);
user_pref("browser.search.update", false);
JS
    MOZ_ENABLE_WAYLAND=0 firefox-esr --no-remote --new-instance --profile "$work/firefox" --kiosk "$1" \
        >"$work/firefox.log" 2>&1 &
    browser_pid=$!
    pids+=("$browser_pid")
}

# stop_browser: ends the browser started last and waits until it is gone.
stop_browser() {
    end_processes "$browser_pid"
    wait_gone "$browser_pid" 20 || kill -9 "$browser_pid" 2>/dev/null || true
}
