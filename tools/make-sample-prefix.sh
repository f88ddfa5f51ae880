#!/usr/bin/env bash
# Makes a small Wine-style prefix with a sample game installation: dosdevices/c: leads to a
# drive holding Unreal/System/Unreal.exe (an empty placeholder) and Unreal/Maps with a dozen
# generated map files of every game type; with "real", also the real map of the tests
# (SCR-CityStreet, MIT, its licence beside it), whose tip shows its screenshot, title and
# author. Usage: make-sample-prefix.sh FOLDER [real]
set -euo pipefail
prefix="${1:?usage: $0 FOLDER [real]}"
rm -rf "$prefix"
mkdir -p "$prefix/dosdevices" "$prefix/drive_c/Unreal/System" "$prefix/drive_c/Unreal/Maps"
ln -s ../drive_c "$prefix/dosdevices/c:"
ln -s / "$prefix/dosdevices/z:"
: > "$prefix/drive_c/Unreal/System/Unreal.exe"

maps=(DM-Ashfall.unr DM-Brackwater.unr dm-cinderyard.unr Dm-Hollowmere.unr
      DK-Gloomwell.unr dk-nightvault.unr
      REAL-Sunspire.unr Real-Tidehold.unr real-frostgate.unr
      Briarkeep.unr EASTGATE.UNR Lantern-Run.unr)
for map in "${maps[@]}"; do
    # A recognisable little file, made here: the name and a generated body.
    { printf 'TARNWICK-SAMPLE-MAP\n%s\n' "$map"; head -c 512 /dev/zero | tr '\0' '.'; } \
        > "$prefix/drive_c/Unreal/Maps/$map"
done
if [ "${2:-}" = real ]; then
    real="$(cd "$(dirname "$0")/.." && pwd)/tests/data/maps"
    gzip -dc "$real/SCR-CityStreet.unr.gz" > "$prefix/drive_c/Unreal/Maps/SCR-CityStreet.unr"
    cp "$real/LICENSE-SCR-CityStreet" "$prefix/drive_c/Unreal/Maps/"
    maps+=(SCR-CityStreet.unr)
fi
echo "sample installation in $prefix: ${#maps[@]} maps in C:\\Unreal\\Maps"
