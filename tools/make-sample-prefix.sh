#!/usr/bin/env bash
# Makes a small Wine-style prefix with a sample game installation: dosdevices/c: leads to a
# drive holding Unreal/System/Unreal.exe (an empty placeholder) and Unreal/Maps with a dozen
# map files of every game type, placeholders that tell nothing; with "real", also the real map
# of the tests (SCR-CityStreet, MIT, its licence beside it), whose tip shows its screenshot,
# title and author. With "full", as the run command makes it: the real map, and a prefix as
# Wine leaves it (system.reg naming the game), the game's settings with its stock search paths,
# text files listing the stock game types and two mutators of the sample's own, small packages
# holding the game types' classes, and the dozen maps written as maps, with titles, authors,
# players and game types, one of them needing a package the sample lacks; and, in DOWNLOADS, a
# zip and a .umod to drop on the window. The maps and packages are written by make_map
# ($MAKE_MAP, else build/tools/make_map).
# Usage: make-sample-prefix.sh FOLDER [real|full [DOWNLOADS]]
set -euo pipefail
prefix="${1:?usage: $0 FOLDER [real|full [DOWNLOADS]]}"
mode="${2:-}"
root="$(cd "$(dirname "$0")/.." && pwd)"
game="$prefix/drive_c/Unreal"
rm -rf "$prefix"
mkdir -p "$prefix/dosdevices" "$game/System" "$game/Maps"
ln -s ../drive_c "$prefix/dosdevices/c:"
ln -s / "$prefix/dosdevices/z:"
: > "$game/System/Unreal.exe"

maps=(DM-Ashfall.unr DM-Brackwater.unr dm-cinderyard.unr Dm-Hollowmere.unr
      DK-Gloomwell.unr dk-nightvault.unr
      REAL-Sunspire.unr Real-Tidehold.unr real-frostgate.unr
      Briarkeep.unr EASTGATE.UNR Lantern-Run.unr)
for map in "${maps[@]}"; do
    # A recognisable little file, made here: the name and a generated body.
    { printf 'TARNWICK-SAMPLE-MAP\n%s\n' "$map"; head -c 512 /dev/zero | tr '\0' '.'; } > "$game/Maps/$map"
done
if [ -n "$mode" ]; then
    real="$root/tests/data/maps"
    gzip -dc "$real/SCR-CityStreet.unr.gz" > "$game/Maps/SCR-CityStreet.unr"
    cp "$real/LICENSE-SCR-CityStreet" "$game/Maps/"
    maps+=(SCR-CityStreet.unr)
fi

if [ "$mode" = full ]; then
    make_map="${MAKE_MAP:-$root/build/tools/make_map}"
    printf 'WINE REGISTRY Version 2\n\n[Software\\\\Unreal Technology\\\\Installed Apps\\\\Unreal] 1\n"Folder"="C:\\\\Unreal"\n' \
        > "$prefix/system.reg"
    mkdir -p "$game/Textures" "$game/Sounds" "$game/Music"
    printf '%s\r\n' '[Core.System]' 'Paths[0]=..\System\*.u' 'Paths[1]=..\Maps\*.unr' 'Paths[2]=..\Textures\*.utx' \
        'Paths[3]=..\Sounds\*.uax' 'Paths[4]=..\Music\*.umx' '' '[UnrealShare.DeathMatchGame]' 'InitialBots=4' \
        > "$game/System/Unreal.ini"
    printf '%s\r\n' '[Public]' \
        'Object=(Name=UnrealShare.DeathMatchGame,Class=Class,MetaClass=Engine.GameInfo)' \
        'Object=(Name=UnrealShare.TeamGame,Class=Class,MetaClass=Engine.GameInfo)' \
        'Object=(Name=UnrealShare.CoopGame,Class=Class,MetaClass=Engine.GameInfo)' \
        '[DeathMatchGame]' 'GameName="DeathMatch"' '[TeamGame]' 'GameName="Team Game"' '[CoopGame]' 'GameName="Coop Game"' \
        > "$game/System/UnrealShare.int"
    printf '%s\r\n' '[Public]' \
        'Object=(Name=UnrealI.DarkMatch,Class=Class,MetaClass=Engine.GameInfo)' \
        'Object=(Name=UnrealI.KingOfTheHill,Class=Class,MetaClass=Engine.GameInfo)' \
        '[DarkMatch]' 'GameName="DarkMatch"' '[KingOfTheHill]' 'GameName="King of the Hill"' \
        > "$game/System/UnrealI.int"
    printf '%s\r\n' '[Public]' \
        'Object=(Name=Sample.Featherfall,Class=Class,MetaClass=Engine.Mutator,Description="Featherfall,Everyone falls as slowly as a feather.")' \
        'Object=(Name=Sample.LanternLight,Class=Class,MetaClass=Engine.Mutator,Description="Lantern Light,Only the lanterns light the level.")' \
        > "$game/System/Sample.int"
    "$make_map" --package "$game/System/UnrealShare.u" DeathMatchGame TeamGame CoopGame
    "$make_map" --package "$game/System/UnrealI.u" DarkMatch KingOfTheHill
    "$make_map" --package "$game/System/Sample.u" Featherfall LanternLight
    # The sample's maps: made-up titles and authors; Sunspire needs a mod the sample lacks.
    while IFS='|' read -r map title author players type; do
        "$make_map" "$game/Maps/$map" "$title" "$author" "$players" $type
    done <<'MAPS'
DM-Ashfall.unr|Ashfall|Corvin Ashe|4-8|UnrealShare.DeathMatchGame
DM-Brackwater.unr|Brackwater Docks|Ilse Marren|2-6|UnrealShare.DeathMatchGame
dm-cinderyard.unr|Cinder Yard|Corvin Ashe|6|UnrealShare.TeamGame
Dm-Hollowmere.unr|Hollowmere|Tam Oduya|Up to 10|
DK-Gloomwell.unr|Gloomwell|Ilse Marren|4|UnrealI.DarkMatch
dk-nightvault.unr|The Night Vault|Tam Oduya|2 to 4|UnrealI.DarkMatch
REAL-Sunspire.unr|Sunspire|Bex Calloway|8-12|Skyforge.SpireGame
Real-Tidehold.unr|Tidehold|Bex Calloway|6-10|UnrealI.KingOfTheHill
real-frostgate.unr|Frostgate|Corvin Ashe|8|
Briarkeep.unr|Briarkeep|Ilse Marren|1|UnrealShare.CoopGame
EASTGATE.UNR|Eastgate|Tam Oduya|1-4|UnrealShare.CoopGame
Lantern-Run.unr|Lantern Run|Bex Calloway|2|
MAPS
    downloads="${3:-}"
    if [ -n "$downloads" ]; then
        rm -rf "$downloads"
        mkdir -p "$downloads/parts"
        "$make_map" "$downloads/parts/DM-Saltmarsh.unr" "Saltmarsh" "Ilse Marren" "4-8" UnrealShare.DeathMatchGame
        "$make_map" --package "$downloads/parts/Saltmarsh.utx" Reeds Mud
        printf 'Saltmarsh, a death match among the reeds.\r\n' > "$downloads/parts/ReadMe.txt"
        "$make_map" --zip "$downloads/DM-Saltmarsh.zip" "DM-Saltmarsh/DM-Saltmarsh.unr=$downloads/parts/DM-Saltmarsh.unr" \
            "DM-Saltmarsh/Saltmarsh.utx=$downloads/parts/Saltmarsh.utx" "DM-Saltmarsh/ReadMe.txt=$downloads/parts/ReadMe.txt"
        "$make_map" "$downloads/parts/DK-Lowlight.unr" "Lowlight" "Tam Oduya" "2-4" UnrealI.DarkMatch
        "$make_map" --umod "$downloads/DK-Lowlight.umod" "Maps\\DK-Lowlight.unr=$downloads/parts/DK-Lowlight.unr"
        rm -rf "$downloads/parts"
        echo "sample downloads to drop on the window: $downloads/DM-Saltmarsh.zip, $downloads/DK-Lowlight.umod"
    fi
fi
echo "sample installation in $prefix: ${#maps[@]} maps in C:\\Unreal\\Maps"
