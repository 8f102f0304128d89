#!/usr/bin/env bash
# Makes a Debian sysroot for cross-building: the target's libraries, headers and fonts,
# downloaded from Debian's archive and unpacked into a folder.
#
#   scripts/make-sysroot.sh SYSROOT [ARCH]      (ARCH: a Debian architecture, default arm64)
#
# The machine's own packages are not touched. Installing ARCH development packages through
# multiarch (dpkg --add-architecture) would make apt move the machine's amd64 packages,
# libc6 among them, to the versions the target's packages need. Here apt works in a state
# of its own beside the sysroot (its lists, its cache, an empty dpkg status), only
# downloads, and every package is unpacked with dpkg -x; nothing is configured or run.
#
# A second run with the same package list and the same sources is a no-op: the sysroot
# is a cache.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 SYSROOT [ARCH]" >&2
  exit 2
fi
sysroot=$1
arch=${2:-arm64}

# What the build, the tests and the package check link against, and what the program
# reads at run time under the emulator (qemu -L SYSROOT): the C and C++ runtimes, the
# libraries and the fonts with fontconfig's configuration. apt adds what they depend on.
packages=(
  libc6-dev libstdc++6
  libsdl2-dev libfreetype-dev libfontconfig-dev libstb-dev libpng-dev libjpeg62-turbo-dev
  libx11-dev libwayland-dev
  libgtest-dev libgmock-dev libbenchmark-dev libglm-dev
  fontconfig-config fonts-dejavu-core fonts-dejavu-extra
)

# The machine's own Debian release from the machine's own Debian mirrors (the archive and
# its security updates, as apt knows them), with Debian's keyring.
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
sources=$(apt-get indextargets --format '$(TARGET_OF) $(LABEL) $(REPO_URI) $(RELEASE) $(COMPONENT)' |
  awk -v arch="$arch" -v keyring="$keyring" '$1 == "deb" && ($2 == "Debian" || $2 == "Debian-Security") {
      print "deb [arch=" arch " signed-by=" keyring "] " $3 " " $4 " " $5 }' | sort -u)
if [ -z "$sources" ]; then
  . /etc/os-release
  suite=${VERSION_CODENAME:?/etc/os-release names no Debian release}
  sources="deb [arch=$arch signed-by=$keyring] http://deb.debian.org/debian $suite main
deb [arch=$arch signed-by=$keyring] http://deb.debian.org/debian-security $suite-security main"
fi

sysroot=$(realpath -m "$sysroot")
stamp="$sysroot/.stakko-sysroot"
wanted="$arch $sysroot ${packages[*]} $(echo $sources)"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
  exit 0
fi

for tool in apt-get dpkg-deb; do
  if ! command -v "$tool" >/dev/null; then
    echo "make-sysroot: $tool is missing (Debian's apt and dpkg)" >&2
    exit 1
  fi
done
if [ ! -r "$keyring" ]; then
  echo "make-sysroot: $keyring is missing (the package debian-archive-keyring)" >&2
  exit 1
fi

echo "make-sysroot: Debian's $arch packages into $sysroot"
rm -rf "$sysroot"
state="$sysroot.apt"
# The packages of an earlier list would be unpacked with the new ones: none is kept.
rm -rf "$state/cache"
mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/dpkg" "$state/etc/sources.list.d" \
         "$state/etc/preferences.d" "$state/etc/apt.conf.d"
: >"$state/dpkg/status"
echo "$sources" >"$state/etc/sources.list"

# Every path apt reads or writes is the private state's (its dpkg lock is the one in
# state/dpkg, not the machine's), and the only architecture it knows is the target's.
apt=(apt-get -q
  -o APT::Architecture="$arch" -o APT::Architectures::="$arch"
  -o Dir::Etc="$state/etc" -o Dir::Etc::SourceList="$state/etc/sources.list"
  -o Dir::Etc::SourceParts="$state/etc/sources.list.d" -o Dir::Etc::Parts="$state/etc/apt.conf.d"
  -o Dir::Etc::PreferencesParts="$state/etc/preferences.d"
  -o Dir::State="$state" -o Dir::State::Lists="$state/lists"
  -o Dir::State::status="$state/dpkg/status" -o Dir::Cache="$state/cache"
  -o Acquire::Languages=none -o APT::Install-Recommends=false)
# As root, apt downloads as _apt, who may not be let into the build tree.
if [ "$(id -u)" -eq 0 ]; then
  apt+=(-o APT::Sandbox::User=root)
fi
log="$state/apt.log"
if ! { "${apt[@]}" update && "${apt[@]}" install -y -d "${packages[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "make-sysroot: apt-get failed; see the messages above" >&2
  exit 1
fi

# Each package unpacked, and recorded in a dpkg database of the sysroot's own
# (var/lib/dpkg: its status, file lists, symbols and shlibs files) where the files are,
# under the sysroot's path: dpkg-shlibdeps, given that database (DPKG_ADMINDIR) and the
# sysroot's library folders, finds which package holds each library the program needs
# and the versions its symbols ask for, as it would on an arm64 machine.
admin="$sysroot/var/lib/dpkg"
mkdir -p "$admin/info" "$admin/updates"
# The layout of a multiarch database: a Multi-Arch: same package's files are named pkg:arch.
echo 1 >"$admin/info/format"
printf '%s\n' "$(dpkg --print-architecture)" "$arch" | sort -u >"$admin/arch"
: >"$admin/status"
control="$state/control"
field() { sed -n "s/^$1: //p" "$control/control"; }
count=0
for deb in "$state"/cache/archives/*.deb; do
  rm -rf "$control"
  dpkg-deb -e "$deb" "$control"
  name=$(field Package)
  if [ "$(field Multi-Arch)" = same ]; then
    name="$name:$(field Architecture)"
  fi
  # dpkg -x, listing what it unpacks.
  dpkg-deb -X "$deb" "$sysroot" | sed -e 's|^\./|/|' -e 's|/$||' -e "s|^|$sysroot|" >"$admin/info/$name.list"
  sed '1a Status: install ok installed' "$control/control" >>"$admin/status"
  echo >>"$admin/status"
  for file in symbols shlibs; do
    if [ -f "$control/$file" ]; then
      cp "$control/$file" "$admin/info/$name.$file"
    fi
  done
  count=$((count + 1))
done
rm -rf "$control" "$state/cache"

# A library's development link points at the runtime library by its absolute path
# (/lib/aarch64-linux-gnu/libz.so.1...), which on this machine is the machine's own:
# every absolute link becomes relative, inside the sysroot.
while IFS= read -r -d '' link; do
  target=$(readlink "$link")
  case $target in
    /*)
      relative=$(realpath -m --relative-to="$(dirname "$link")" "$sysroot$target")
      ln -sfn "$relative" "$link"
      ;;
  esac
done < <(find "$sysroot" -type l -print0)

# fontconfig's cache folder, as a configured system has it.
mkdir -p "$sysroot/var/cache/fontconfig"

echo "$wanted" >"$stamp"
echo "make-sysroot: $count packages unpacked, $(du -sh "$sysroot" | cut -f1)"
