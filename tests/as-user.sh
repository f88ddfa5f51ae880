#!/bin/sh
# Runs a test as an unprivileged user when started as the superuser, who reads every folder
# whatever its permissions: tests of unreadable folders then run instead of skipping.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1; then
    exec setpriv --reuid=65534 --regid=65534 --clear-groups --reset-env -- env TMPDIR=/tmp QT_QPA_PLATFORM=offscreen "$@"
fi
exec "$@"
