#!/usr/bin/env bash
# Takes a screenshot of the real window on the sample installation (as the run command makes
# it, the real map of the tests among its maps), on a private virtual desktop, into
# docs/screenshot.png (or the file given), at the screen scale given (1 by default; 2 for a
# screen of twice the density). With "tip", the shot shows the real map's tip, reached with the
# keyboard; with "dialog", the "Play with Options" dialog of the first map; with "install", the
# box that tells what a sample download installed. Needs the test packages
# (bash tools/install-deps.sh test) and a build (bash tools/build.sh).
# Usage: screenshot.sh [OUT] [SCALE] [tip|dialog|install]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/docs/screenshot.png}"
scale="${2:-1}"
tip="${3:-}"
mkdir -p "$(dirname "$out")"
MAKE_MAP="$root/build/tools/make_map" bash "$root/tools/make-sample-prefix.sh" "$root/build/sample-prefix" full \
    "$root/build/sample-downloads" >/dev/null

TIP="$tip" OUT="$out" SCALE="$scale" TARNWICK="$root/build/app/tarnwick" WINEPREFIX="$root/build/sample-prefix" \
    DOWNLOAD="$root/build/sample-downloads/DM-Saltmarsh.zip" HOME="$root/build/screenshot-home" \
    "$root/tests/e2e/desktop.sh" bash -c '
    # A calm desk behind the window, so its outline shows.
    convert -size 1024x768 gradient:"#4a5560"-"#2a3038" "$XDG_RUNTIME_DIR/desk.png"
    display -window root "$XDG_RUNTIME_DIR/desk.png" &
    sleep 1
    if [ "$TIP" = install ]; then
        QT_SCALE_FACTOR="$SCALE" "$TARNWICK" "$DOWNLOAD" >/dev/null 2>&1 &
    else
        QT_SCALE_FACTOR="$SCALE" "$TARNWICK" >/dev/null 2>&1 &
    fi
    app=$!
    # A box of its own: its window alone, in the frame the window manager draws.
    shoot_box() {
        for _ in $(seq 100); do
            box=$(xdotool search --all --onlyvisible --pid "$app" --name "$1" 2>/dev/null | head -n 1) && [ -n "$box" ] && break
            sleep 0.1
        done
        sleep 1
        import -frame -window "$box" "$OUT"
        kill "$app"
        exit 0
    }
    [ "$TIP" = install ] && shoot_box "^Install Maps"
    for _ in $(seq 100); do
        id=$(xdotool search --all --onlyvisible --pid "$app" --name "^Unreal" 2>/dev/null | head -n 1) && [ -n "$id" ] && break
        sleep 0.1
    done
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$id")"
    margin=$((20 * SCALE))
    right=0
    bottom=0
    if [ "$TIP" = dialog ]; then
        xdotool mousemove "$((X + (152 + 20) * SCALE))" "$((Y + (216 + 6) * SCALE))" click 1
        sleep 0.3
        xdotool key ctrl+Return
        shoot_box "^Play "
    fi
    if [ -n "$TIP" ]; then
        # The map list lies 152 by 216 pixels into the window: a click in it, then End, which
        # moves to the real map, the last in the list, and shows its tip.
        xdotool mousemove "$((X + (152 + 20) * SCALE))" "$((Y + (216 + 6) * SCALE))" click 1
        sleep 0.3
        xdotool key End
        sleep 1.5
        right=$((150 * SCALE))
        bottom=$((90 * SCALE))
    fi
    import -window root -crop "$((WIDTH + 2 * margin + right))x$((HEIGHT + 2 * margin + bottom))+$((X - margin))+$((Y - margin))" +repage "$OUT"
    kill "$app"'
echo "screenshot: $out"
