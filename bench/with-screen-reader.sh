#!/usr/bin/env bash
# Runs a command while a stand-in screen reader listens on the accessibility bus; run it on a
# desktop that has one (tests/e2e/desktop.sh). Usage: with-screen-reader.sh COMMAND [ARGS...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
ready="$(mktemp -u)"
/usr/bin/python3 "$here/screenreader.py" "$ready" &
listener=$!
for _ in $(seq 200); do [ -e "$ready" ] && break; sleep 0.05; done
rm -f "$ready"
status=0
"$@" || status=$?
kill -TERM "$listener"
wait "$listener" || true
exit "$status"
