#!/usr/bin/env bash
# Builds, with Debian's emscripten, the libraries the page links: zlib, libpng,
# libjpeg-turbo and FreeType, from Debian's own source packages, into DIR/prefix
# (usage: build-web-deps.sh DIR; make web passes build-web/deps). Each library is built
# once; a second run only checks its stamp. The sources are fetched with apt-get source
# through a private apt configuration under DIR/apt, made from the deb lines the machine
# already has, so the machine's own apt setup is never changed. Emscripten's ports would
# download from elsewhere, and are not used.
set -euo pipefail

dir=$(realpath -m "${1:?usage: build-web-deps.sh DIR}")
jobs=${JOBS:-4}
prefix=$dir/prefix
mkdir -p "$dir" "$prefix"
# emcc's optimising link runs JavaScript tools that need Debian's node modules (acorn),
# which a node from elsewhere does not look for.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# The same version as the native build links, when it is installed, so that both builds
# draw with the same code; otherwise the release's own.
source_version() {
  dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || true
}

# A private apt: the machine's Debian repositories as deb-src lines, its keyring, and
# lists and caches of its own.
apt_private() {
  local apt=$dir/apt
  if [ ! -f "$apt/updated" ]; then
    mkdir -p "$apt/etc/apt.conf.d" "$apt/etc/preferences.d" "$apt/etc/sources.list.d" \
      "$apt/state/lists/partial" "$apt/cache/archives/partial"
    # The archive proper (label Debian): the security archive keeps no sources here.
    apt-get indextargets --format '$(REPO_URI) $(CODENAME) $(COMPONENT) $(LABEL)' |
      awk '$4 == "Debian" { print "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] " $1 " " $2 " " $3 }' |
      sort -u >"$apt/etc/sources.list"
    if [ ! -s "$apt/etc/sources.list" ]; then
      echo "build-web-deps: the machine's apt has no Debian repository to take sources from" >&2
      exit 1
    fi
    apt_get update -qq
    touch "$apt/updated"
  fi
}

apt_get() {
  local apt=$dir/apt
  local sandbox=()
  # As root, apt downloads as _apt, who cannot write into a build tree.
  if [ "$(id -u)" -eq 0 ]; then sandbox=(-o APT::Sandbox::User=root); fi
  apt-get -o Dir::Etc="$apt/etc" -o Dir::Etc::SourceList="$apt/etc/sources.list" \
    -o Dir::Etc::SourceParts="$apt/etc/sources.list.d" -o Dir::Etc::Parts="$apt/etc/apt.conf.d" \
    -o Dir::Etc::PreferencesParts="$apt/etc/preferences.d" -o Dir::Etc::TrustedParts=/etc/apt/trusted.gpg.d \
    -o Dir::State="$apt/state" -o Dir::State::Status=/var/lib/dpkg/status -o Dir::Cache="$apt/cache" \
    -o Debug::NoLocking=1 "${sandbox[@]}" "$@"
}

# fetch SOURCE BINARY: unpacks the source package (its Debian patches applied) into
# DIR/src/SOURCE, the folder left in $src.
fetch() {
  local source=$1 binary=$2 version
  local into=$dir/src/$source
  if [ ! -f "$into/.unpacked" ]; then
    apt_private
    version=$(source_version "$binary")
    rm -rf "$into" "$dir/src/$source.download"
    mkdir -p "$dir/src/$source.download"
    (cd "$dir/src/$source.download" &&
      { { [ -n "$version" ] && apt_get source -qq "$source=$version" >../"$source.log" 2>&1; } ||
        apt_get source -qq "$source" >>../"$source.log" 2>&1 ||
        { cat ../"$source.log" >&2; exit 1; }; })
    local tree
    tree=$(find "$dir/src/$source.download" -mindepth 1 -maxdepth 1 -type d | head -n 1)
    mv "$tree" "$into"
    rm -rf "$dir/src/$source.download"
    touch "$into/.unpacked"
  fi
  src=$into
}

# CMake for emscripten, finding only what was built here.
emcmake_build() {
  local src=$1 build=$2
  mkdir -p "$(dirname "$build")"
  shift 2
  emcmake cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_POLICY_DEFAULT_CMP0074=NEW "$@" >"$build.log" 2>&1 ||
    { cat "$build.log" >&2; exit 1; }
  cmake --build "$build" --parallel "$jobs" >>"$build.log" 2>&1 || { tail -50 "$build.log" >&2; exit 1; }
  cmake --install "$build" >>"$build.log" 2>&1 || { tail -50 "$build.log" >&2; exit 1; }
}

built() { [ -f "$dir/stamps/$1" ]; }
stamp() { mkdir -p "$dir/stamps"; touch "$dir/stamps/$1"; }

if ! built zlib; then
  fetch zlib zlib1g
  echo "build-web-deps: zlib"
  (cd "$src" && make distclean >/dev/null 2>&1 || true
   cd "$src" && CHOST=wasm32 emconfigure ./configure --static --prefix="$prefix" >"$dir/zlib.log" 2>&1 &&
     emmake make -j"$jobs" libz.a >>"$dir/zlib.log" 2>&1 && emmake make install >>"$dir/zlib.log" 2>&1) ||
    { tail -50 "$dir/zlib.log" >&2; exit 1; }
  stamp zlib
fi

if ! built libpng; then
  fetch libpng1.6 libpng16-16
  echo "build-web-deps: libpng"
  emcmake_build "$src" "$dir/build/libpng" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DZLIB_INCLUDE_DIR="$prefix/include" -DSKIP_INSTALL_EXECUTABLES=ON
  stamp libpng
fi

if ! built libjpeg-turbo; then
  fetch libjpeg-turbo libjpeg62-turbo
  echo "build-web-deps: libjpeg-turbo"
  # Its SIMD is x86 and Arm assembly; the C paths decode the same pixels. The size of
  # size_t is given: CMake's try-compile reads it wrongly from a wasm object.
  emcmake_build "$src" "$dir/build/libjpeg-turbo" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
    -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF -DSIZE_T=4 -DHAVE_SIZE_T=TRUE -DUNSIGNED_LONG=4 -DHAVE_UNSIGNED_LONG=TRUE
  stamp libjpeg-turbo
fi

# (The stamp names the recipe: a FreeType built before it flattened curves as below is
# built again.)
if ! built freetype-dda; then
  fetch freetype libfreetype6
  echo "build-web-deps: freetype"
  # The smooth rasteriser flattens curves one of two ways, chosen by processor: by
  # forward differences (x86-64, arm64) or by halving (the rest, wasm32 among them).
  # The two differ by a step of coverage here and there, so the page's text would not
  # be the native text; its forward differences are plain 64-bit integer arithmetic
  # (SSE2 only speeds them up), and the page uses them too.
  rasteriser=$src/src/smooth/ftgrays.c
  if ! grep -q "defined( __wasm__ )" "$rasteriser"; then
    [ "$(grep -c '^    defined( __aarch64__ ) || \\$' "$rasteriser")" = 1 ] ||
      { echo "build-web-deps: FreeType's choice of curve flattening is not where it was" >&2; exit 1; }
    sed -i 's/^    defined( __aarch64__ ) || \\$/    defined( __wasm__ )    || \\\n&/' "$rasteriser"
  fi
  emcmake_build "$src" "$dir/build/freetype" -DFT_REQUIRE_ZLIB=ON -DFT_REQUIRE_PNG=ON \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
    -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" \
    -DPNG_LIBRARY="$prefix/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$prefix/include"
  stamp freetype-dda
fi
