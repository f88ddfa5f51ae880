#!/usr/bin/env bash
# The Debian package as a user meets it: built with CPack, its desktop entry and AppStream
# data validated, installed with apt-get, the installed program run end to end on a virtual
# desktop, then removed, leaving nothing behind. Installing needs the superuser; without it
# the check is skipped (exit 77).
# Usage: check.sh BUILD_FOLDER SOURCE_FOLDER
set -euo pipefail
build="$1"
source="$2"
app_id=example.brackenfold.Tarnwick

desktop-file-validate "$source/resources/$app_id.desktop"
# The mod installers' type: a database built from it alone knows a .umod by its name.
mime="$(mktemp -d)"
mkdir -p "$mime/packages"
cp "$source/resources/$app_id.xml" "$mime/packages/"
update-mime-database "$mime" >/dev/null
grep -q "application/x-unreal-umod:\*\.umod" "$mime/globs" || { echo "package: the .umod type is not known by its name"; exit 1; }
rm -rf "$mime"
appstreamcli validate --no-net "$source/resources/$app_id.metainfo.xml"

if [ "$(id -u)" -ne 0 ]; then
    echo "package: installing needs the superuser; skipped"
    exit 77
fi
if dpkg-query -W -f='${Status}' tarnwick 2>/dev/null | grep -q 'install ok installed'; then
    echo "package: tarnwick is installed already; not touching it"
    exit 77
fi

work="$(mktemp -d)"
remove() {
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tarnwick >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap remove EXIT

(cd "$build" && cpack -G DEB -B "$work" >/dev/null)
deb="$(ls "$work"/tarnwick_*.deb)"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "package: $(basename "$deb"), depends: $depends"
for needed in libqt6widgets6 libqt6core6 libxcb1 libyaml-cpp0.7 libglib2.0-0 libarchive13 qt6-qpa-plugins fonts-liberation; do
    grep -q "$needed" <<<"$depends" || { echo "package: no dependency on $needed"; exit 1; }
done

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
installed="$(dpkg -L tarnwick)"
for file in /usr/bin/tarnwick /usr/share/applications/$app_id.desktop /usr/share/metainfo/$app_id.metainfo.xml \
            /usr/share/icons/hicolor/256x256/apps/tarnwick.png /usr/share/man/man6/tarnwick.6.gz \
            /usr/share/mime/packages/$app_id.xml; do
    grep -qx "$file" <<<"$installed" || { echo "package: $file is not installed"; exit 1; }
done
man -l /usr/share/man/man6/tarnwick.6.gz >/dev/null
# The system's database took the type in when the package was installed.
grep -q "application/x-unreal-umod" /usr/share/mime/globs2 || { echo "package: the system does not know .umod"; exit 1; }

TARNWICK=/usr/bin/tarnwick SAMPLE_PREFIX_SCRIPT="$source/tools/make-sample-prefix.sh" PYTHONDONTWRITEBYTECODE=1 \
    bash -c "cd '$source/tests/e2e' && ./desktop.sh /usr/bin/python3 -m unittest -v test_package"

DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tarnwick >/dev/null
left=""
while read -r file; do
    [ -d "$file" ] || [ ! -e "$file" ] || left+=" $file"
done <<<"$installed"
[ -z "$left" ] || { echo "package: left behind:$left"; exit 1; }
if dpkg-query -W -f='${Status}' tarnwick 2>/dev/null | grep -qv 'not-installed'; then
    echo "package: dpkg still knows tarnwick: $(dpkg-query -W -f='${Status}' tarnwick)"
    exit 1
fi
echo "package: built, validated, installed, run, removed"
