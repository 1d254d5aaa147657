#!/usr/bin/env bash
# Builds the Debian package with `make deb` and checks it: the binaries, man pages, desktop
# entry, icon and MIME type are in it and its dependencies are filled in. Run by hand (a
# Release build of the whole tree is too slow for every test run). Exits 0 when skipped
# for want of the packaging tools, saying so.
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in dpkg-deb cpack; do
  if ! command -v "$tool" >/dev/null; then
    echo "check-deb: skipped: $tool is not installed"
    exit 0
  fi
done

# Reuse compiled objects through ccache where it is installed.
if command -v ccache >/dev/null && [[ ! -f build/deb/CMakeCache.txt ]]; then
  cmake -S . -B build/deb -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
fi
make deb
package=$(ls -t build/deb/velmora_*.deb | head -n 1)
echo "check-deb: $package"

contents=$(dpkg-deb -c "$package" | awk '{print $6}')
status=0
for path in ./usr/bin/velmora ./usr/bin/velmora-tool ./usr/share/man/man6/velmora.6 \
    ./usr/share/man/man1/velmora-tool.1 ./usr/share/applications/velmora.desktop \
    ./usr/share/icons/hicolor/scalable/apps/velmora.svg ./usr/share/mime/packages/velmora.xml \
    ./usr/libexec/velmora/velmora-open ./usr/share/doc/velmora/tags.md; do
  if ! grep -qx -- "$path" <<<"$contents"; then
    echo "check-deb: missing $path"
    status=1
  fi
done

depends=$(dpkg-deb -f "$package" Depends)
echo "check-deb: Depends: $depends"
for library in libsdl2 liblua5.1 libavcodec fonts-ipaexfont-gothic; do
  if ! grep -q "$library" <<<"$depends"; then
    echo "check-deb: Depends lacks $library"
    status=1
  fi
done
[[ $status -eq 0 ]] && echo "check-deb: ok"
exit $status
