#!/bin/sh
# Runs a test as an unprivileged user when started as the superuser, who reads every folder
# whatever its permissions: tests of unreadable folders then run instead of skipping. Where
# that user cannot reach the test program (a build below a private folder), the test is
# skipped (exit 77).
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1; then
    as_user="setpriv --reuid=65534 --regid=65534 --clear-groups --reset-env --"
    if ! $as_user test -x "$1"; then
        echo "as-user: user 65534 cannot run $1; skipped"
        exit 77
    fi
    exec $as_user env TMPDIR=/tmp QT_QPA_PLATFORM=offscreen "$@"
fi
exec "$@"
