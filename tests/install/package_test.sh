#!/usr/bin/env bash
# The Debian package, as `make package` (or `make package-arm64`) makes it:
#   package_test.sh BINARY_DIR VERSION APP_ID [ARCH]
# CPack builds stakko_VERSION_ARCH.deb (ARCH: this machine's, or a cross-build's target);
# its control fields are a game's, its Depends come from the binaries plus the fonts; it
# holds exactly what `cmake --install` installs under /usr, with the installed paths
# written as /usr ones; lintian finds no error and no warning but those kept on purpose;
# the desktop entry and the metadata validate.
set -euo pipefail

binary_dir=$(realpath "$1")
version=$2
app_id=$3
arch=${4:-$(dpkg --print-architecture)}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
done

work=$(mktemp -d /tmp/stakko-package-XXXXXX)
trap 'rm -rf "$work"' EXIT

# Into a folder of its own, so that a `make package` beside it is not disturbed.
cpack -G DEB --config "$binary_dir/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$work/out/stakko_${version}_${arch}.deb
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$work/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = stakko ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ "$(field Description | wc -l)" -gt 3 ] || fail "the description has no extended part"
depends=$(field Depends)
# From shlibdeps, the libraries the program links; and the fonts, which no binary names.
for dep in libc6 libsdl2-2.0-0 libfreetype6 libfontconfig1 libstdc++6 fonts-dejavu-core fonts-dejavu-extra; do
  [[ ", $depends," == *", $dep "* || ", $depends," == *", $dep,"* ]] || fail "Depends lacks $dep: $depends"
done

# The same files as the install rules put under /usr, no more and no fewer.
DESTDIR=$work/staged cmake --install "$binary_dir" --prefix /usr >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }
installed=$(cd "$work/staged" && find . \( -type f -o -type l \) -printf '/%P\n' | LC_ALL=C sort)
packaged=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|' | LC_ALL=C sort)
[ "$installed" = "$packaged" ] ||
  fail "the package's files differ from the installed ones:"$'\n'"$(diff <(echo "$installed") <(echo "$packaged") || true)"
grep -qx /usr/games/stakko <<<"$packaged" || fail "no /usr/games/stakko"

dpkg-deb -x "$deb" "$work/root"
root=$work/root
grep -qx "Exec=/usr/games/stakko" "$root/usr/share/applications/$app_id.desktop" ||
  fail "the packaged desktop entry runs $(grep '^Exec=' "$root/usr/share/applications/$app_id.desktop")"
zcat "$root/usr/share/man/man6/stakko.6.gz" | grep -qF '/usr/share/stakko/bluewindow.bmp' ||
  fail "the packaged stakko(6) does not name /usr/share/stakko/bluewindow.bmp"
desktop-file-validate "$root/usr/share/applications/$app_id.desktop" >"$work/validate.log" 2>&1 &&
  [ ! -s "$work/validate.log" ] || fail "desktop-file-validate: $(cat "$work/validate.log")"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" >"$work/validate.log" 2>&1 ||
  fail "appstreamcli validate: $(cat "$work/validate.log")"
# Stripped: the package is for playing, not for debugging.
for f in usr/lib/games/stakko/stakko usr/lib/games/stakko/stakko-raise usr/bin/stakko-snapshot; do
  file_info=$(readelf -S "$root/$f")
  ! grep -q '\.debug_info' <<<"$file_info" || fail "$f is not stripped"
done

# lintian: no error; of the warnings, only those kept on purpose:
#   package-section-games-but-has-usr-bin  stakko-snapshot is a tool for rendering the
#                                          screen to a file, not the game, and is a
#                                          command in its own right (in /usr/bin).
kept_warnings=(package-section-games-but-has-usr-bin)
lintian --fail-on none "$deb" >"$work/lintian.log" 2>&1 || fail "lintian could not run: $(cat "$work/lintian.log")"
cat "$work/lintian.log"
! grep -q '^E: ' "$work/lintian.log" || fail "lintian reports errors"
while read -r tag; do
  [[ " ${kept_warnings[*]} " == *" $tag "* ]] || fail "lintian warns $tag"
done < <(sed -n 's/^W: stakko[^:]*: \([^ ]*\).*/\1/p' "$work/lintian.log")
echo "package test passed: $(basename "$deb"), $(wc -l <<<"$packaged") files"
