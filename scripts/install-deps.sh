#!/usr/bin/env bash
# Installs the Debian packages that Odelix needs to build, run and test.
# Usage: scripts/install-deps.sh [build|package|big-endian|test]   (default: test, which is all)
set -euo pipefail

build_packages=(
  cmake g++ make pkg-config
  libsdl2-dev libfreetype-dev  # the window and its text
  libx11-dev                   # the menus' pointer grab on X
  zlib1g-dev                   # the PNG files' compression (icons, pictures)
  fonts-wine                   # the Windows stock fonts the window draws with
  fonts-dejavu-core            # their stand-in where fonts-wine is missing
)
test_packages=(
  libgtest-dev libgmock-dev    # unit tests
  libbenchmark-dev             # bench/
  clang libclang-rt-14-dev     # the fuzz target (libFuzzer) and sanitizers
  python3 python3-mido         # the independent MIDI reader and writer
  openttd-openmsx              # real MIDI files written by other programs
  util-linux                   # setpriv, to run a test as an ordinary user
  procps                       # pgrep, to find the real window's process
  xvfb openbox icewm x11-utils # the real window on an X server with two window managers
  x11-xserver-utils            # xrdb, to give that server a DPI
  libxtst-dev                  # the test's own pointer driver and drag source
  imagemagick                  # screenshots of the real window
  sway xwayland x11-xserver-utils # the real window on a Wayland desktop (sway headless, xhost)
  python3-gi gir1.2-gtk-3.0    # a Wayland program's drag there (GTK 3)
  shellcheck                   # the shell scripts' check
  clang-format                 # the C++ files' layout check (clang-format 14)
  # The file systems of USB sticks, SD cards and Windows disks, mounted from
  # images (losetup), btrfs and xfs in the kernel, NTFS, exFAT and FAT32
  # through FUSE, whose daemons fuser waits for
  btrfs-progs xfsprogs ntfs-3g exfat-fuse exfatprogs fusefat dosfstools mount psmisc
  dbus-x11                     # dbus-launch, which would start a session bus for a window without one
)

# Building the Debian packages and checking them and what they install.
package_packages=(
  dpkg-dev file                # dpkg-buildpackage, dpkg-shlibdeps
  debhelper                    # dh, which debian/rules builds with
  lintian                      # the package's checks
  devscripts                   # hardening-check, on the packaged programs
  autopkgtest                  # debian/tests, on the installed package
  xdotool                      # that test's Alt+F4 to the window
  desktop-file-utils appstream # the desktop entry's and AppStream's checks
  man-db                       # the man page rendered with its warnings
)

# The conversion and its tests built for s390x, a big-endian machine, and
# run there under an emulator (scripts/test-big-endian.sh).
big_endian_packages=(
  g++-s390x-linux-gnu          # the cross compiler, with the C and C++ runtimes for s390x
  qemu-user-static             # qemu-s390x-static, which runs s390x programs here
  googletest                   # GoogleTest's sources, built with the cross compiler
)

packages=("${build_packages[@]}")
case "${1:-test}" in
test) packages+=("${test_packages[@]}" "${package_packages[@]}" "${big_endian_packages[@]}") ;;
package) packages+=("${package_packages[@]}") ;;
big-endian) packages+=("${big_endian_packages[@]}") ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo=()
if ((EUID != 0)); then
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q >&2
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
