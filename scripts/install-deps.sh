#!/usr/bin/env bash
# Installs, with apt, the Debian packages the build, the tests and the tools need,
# and only those that are missing, so a second run costs a few dpkg queries.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  libsdl2-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-dejavu-extra libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev libglm-dev
  xvfb xauth xdotool x11-utils x11-xkb-utils imagemagick
  clang libclang-rt-14-dev valgrind
  # Pillow reads the BMP and TGA test files a second time, independently of our decoders.
  python3-pil
  # The Debian package (dpkg-shlibdeps computes its Depends), and the install and
  # package tests' checks of it.
  dpkg-dev lintian desktop-file-utils appstream groff-base
  # The desktop backend talks to Xlib and libwayland itself; a Wayland window is decorated
  # (title bar, close box) only with libdecor's plugin; weston runs the Wayland tests.
  libx11-dev libwayland-dev libdecor-0-plugin-1-cairo weston
  # A second compositor, one that offers activation (xdg_activation_v1), which weston 10
  # does not: the test of the launcher's activation token runs sway headless.
  sway
  # A window manager for the window tests, and a client that asks it to close a window.
  openbox wmctrl
  # The texture loader's PNG and JPEG decoders.
  libpng-dev libjpeg62-turbo-dev
)
# What only some targets need, asked for by name (several may be given), so that
# make test pulls in neither Wine nor a cross compiler nor a browser:
#   windows  the Windows program's cross-build and its test under Wine (make windows,
#            make test-windows, make windows-package)
#   web      the page (make web, make test-web): Debian's emscripten builds the program
#            and, from Debian's own source packages (fetched by apt-get source, unpacked
#            by dpkg-source), the libraries it needs; Chromium and its WebDriver show the
#            page in the test
#   arm64    the Debian arm64 cross-build, its tests under qemu-user and its package
#            (make test-arm64, make package-arm64); the sysroot's packages are not
#            installed but unpacked by scripts/make-sysroot.sh
#   qemu     qemu-user alone, to run the x86-64 build as a processor without AVX2
#            (make test-noavx2)
for target in "$@"; do
  case $target in
    windows) packages+=(g++-mingw-w64-x86-64 mingw-w64-x86-64-dev wine wine64 python3) ;;
    web) packages+=(emscripten dpkg-dev xz-utils chromium chromium-driver python3) ;;
    arm64) packages+=(crossbuild-essential-arm64 qemu-user debian-archive-keyring) ;;
    qemu) packages+=(qemu-user) ;;
    *) echo "install-deps: no such target: $target (windows, web, arm64, qemu)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
# apt and dpkg talk a lot; their words are kept in a file and shown only on failure.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Through env, because sudo does not pass the caller's environment on.
# Several people may install at once: wait for another apt to finish rather than fail.
apt=($sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
if ! { "${apt[@]}" update -qq && \
       "${apt[@]}" install -y -qq --no-install-recommends -o Dpkg::Use-Pty=0 "${missing[@]}"; } \
     >"$log" 2>&1; then
  cat "$log" >&2
  echo "install-deps: apt-get failed; see the messages above" >&2
  exit 1
fi
echo "install-deps: done"
