#!/usr/bin/env bash
# Builds Tarnwick if needed and starts it. Without a game installation in the user's Wine
# prefix, it starts on the bundled sample installation instead.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Tarnwick is a desktop program and needs a display, but none is set (DISPLAY is empty)." >&2
    echo "Run it from a desktop session, or under a virtual display (apt-get install xvfb):  xvfb-run -a bash tools/run.sh" >&2
    exit 1
fi

bash "$root/tools/install-deps.sh" run
bash "$root/tools/build.sh" "$build" -DBUILD_TESTING=OFF

prefix="${WINEPREFIX:-$HOME/.wine}"
if ! ls "$prefix"/dosdevices/c:/[Uu][Nn][Rr][Ee][Aa][Ll]/[Ss][Yy][Ss][Tt][Ee][Mm]/[Uu][Nn][Rr][Ee][Aa][Ll].[Ee][Xx][Ee] >/dev/null 2>&1 \
    && [ -z "$("$build/app/tarnwick" --installations)" ]; then
    sample="$build/sample-prefix"
    MAKE_MAP="$build/tools/make_map" bash "$root/tools/make-sample-prefix.sh" "$sample" full "$build/sample-downloads" >/dev/null
    echo "No Unreal installation found (in $prefix, nor Lutris, Bottles, Heroic, Steam or a native build): starting on the sample installation in $sample."
    echo "To try installing, drop a sample download from $build/sample-downloads on the window (DM-Saltmarsh.zip, DK-Lowlight.umod)."
    export WINEPREFIX="$sample"
fi
exec "$build/app/tarnwick"
