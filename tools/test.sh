#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test headless: the fuzz targets for a
# bounded time, then through CTest the unit and widget tests on Qt's offscreen platform and
# the end-to-end tests under Xvfb with a window manager. Exits non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"

bash "$root/tools/install-deps.sh" test
bash "$root/tools/build.sh" "$build" -DTARNWICK_WARNINGS_AS_ERRORS=ON -DBUILD_TESTING=ON
bash "$root/tools/fuzz.sh"
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 300)
