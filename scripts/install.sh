#!/usr/bin/env bash
# Installs everything the build and the tests need. Safe to run again.
set -euo pipefail

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

need_update=1
apt_install() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    if [ $need_update = 1 ]; then $SUDO apt-get update -qq; need_update=0; fi
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# 32-bit Wine needs the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  need_update=1
  $SUDO apt-get update -qq
  need_update=0
fi

apt_install cmake ninja-build g++ clang libclang-rt-14-dev \
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 \
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libdeflate-dev libdeflate-tools \
  wine wine64 wine32:i386 xvfb xauth x11-utils imagemagick \
  qemu-user-static binfmt-support \
  zip unzip p7zip-full libarchive-tools python3 locales

# The kernel here cannot run 32-bit code itself: register the i386 emulator for ELF files.
register_qemu_i386() {
  local bm=/proc/sys/fs/binfmt_misc
  if [ ! -e "$bm/register" ]; then
    $SUDO mount -t binfmt_misc binfmt_misc "$bm" 2>/dev/null || true
  fi
  [ -e "$bm/register" ] || { echo "binfmt_misc is not available" >&2; return 0; }
  if [ -e "$bm/qemu-i386" ]; then
    grep -qx enabled "$bm/qemu-i386" || echo 1 | $SUDO tee "$bm/qemu-i386" >/dev/null
    return 0
  fi
  printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' \
    | $SUDO tee "$bm/register" >/dev/null || echo "could not register qemu-i386" >&2
}
register_qemu_i386
echo "install: done"
