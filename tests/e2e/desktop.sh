#!/usr/bin/env bash
# Runs a command on a private virtual desktop: Xvfb with the openbox window manager, a
# private session bus and the accessibility bus, so that tests can drive the real window.
# Usage: desktop.sh COMMAND [ARGS...]
set -euo pipefail

tmp="$(mktemp -d)"
cleanup() {
    kill "${pids[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
pids=()
trap cleanup EXIT

Xvfb -displayfd 4 -screen 0 1024x768x24 -noreset -nolisten tcp 4>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$tmp/display")"
openbox >"$tmp/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.05; done

export XDG_RUNTIME_DIR="$tmp/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export NO_AT_BRIDGE=0
unset QT_QPA_PLATFORM
status=0
dbus-run-session -- bash -c '/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    sleep 0.5
    "$@"' desktop "$@" 2> >(grep -v "Failed to set fd limit" >&2) || status=$?
exit "$status"
