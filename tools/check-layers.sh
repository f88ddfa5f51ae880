#!/usr/bin/env bash
# Fails when an include crosses a forbidden arrow between the program's rooms. Each room may
# include itself and the rooms listed for it; the room of a file or an include is its longest
# matching folder. Usage: check-layers.sh [SOURCE ROOT]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

declare -A allowed=(
    [platform]=""
    [platform/files]="platform"
    [platform/games]="platform platform/files"
    [platform/mapinfo]="platform"
    [platform/packages]="platform platform/files platform/games platform/mapinfo"
    [platform/downloads]="platform platform/files platform/games platform/mapinfo platform/packages"
    [platform/session]="platform platform/files"
    [platform/qt]="platform platform/files platform/games platform/mapinfo platform/packages"
    [core]="platform"
    [ui]="core platform platform/downloads platform/files platform/games platform/mapinfo platform/qt"
    [app]="ui core platform platform/downloads platform/files platform/games platform/mapinfo platform/packages platform/qt platform/session"
)
rooms=(platform/downloads platform/files platform/games platform/mapinfo platform/packages platform/qt platform/session platform core ui app)

room_of() {
    local path=$1 room
    for room in "${rooms[@]}"; do
        if [[ $path == "$room"/* ]]; then
            echo "$room"
            return
        fi
    done
}

status=0
while IFS= read -r file; do
    from=$(room_of "$file")
    while IFS= read -r included; do
        to=$(room_of "$included")
        [ -z "$to" ] || [ "$to" = "$from" ] && continue
        if [[ " ${allowed[$from]} " != *" $to "* ]]; then
            echo "$file: includes $included ($from -> $to is not an allowed arrow)"
            status=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find platform core ui app -name '*.cpp' -o -name '*.h' | sort)

[ "$status" -eq 0 ] && echo "layers: every include follows an allowed arrow"
exit "$status"
