#!/bin/sh
# Installs with apt-get whatever the builds, tests, benchmarks and the sample
# game need and this Debian machine lacks. Safe to run again: it installs
# only what is missing.
set -eu
cd "$(dirname "$0")/.."

packages="
  cmake make g++ python3
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  libz-mingw-w64-dev zlib1g-dev googletest libbenchmark-dev
  libphysfs-dev
  clang libclang-rt-14-dev
  zip unzip pigz time
  libcli11-dev nlohmann-json3-dev libicu-dev
  python3-markdown mandoc
  llvm lld
  wine wine64 xvfb x11-utils x11-apps fonts-ipafont-gothic locales
  strace
"

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing="$missing $p"
  fi
done

sudo=""
if [ "$(id -u)" != 0 ]; then sudo=sudo; fi

if [ -n "$missing" ]; then
  echo "Installing:$missing"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  # shellcheck disable=SC2086
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

# 32-bit Wine for the shipped i686 program, only where the kernel runs
# 32-bit Linux programs: elsewhere it could not start, and nothing 32-bit is
# installed.
if cmake/wine/probe-32bit.sh kernel >/dev/null; then
  if ! dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed'; then
    echo "Installing wine32:i386 (32-bit Wine)"
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
      $sudo dpkg --add-architecture i386
    fi
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends wine32:i386 >/dev/null
  fi
fi

# Wine turns Windows file names into Unix ones in the charset of the Unix
# locale, and takes its ANSI code page from LC_ALL: without a generated
# ja_JP.UTF-8 locale, names with Japanese characters cannot be created under
# Wine. The other three give the code pages the tests also run under (936,
# 949, 1252), as on a Chinese, Korean or English Windows.
missing_locales=""
for loc in ja_JP zh_CN ko_KR en_US; do
  if ! locale -a 2>/dev/null | grep -qi "^$loc\.utf-\?8$"; then
    missing_locales="$missing_locales $loc"
  fi
done
if [ -n "$missing_locales" ]; then
  echo "Generating the locales:$missing_locales (UTF-8)"
  for loc in $missing_locales; do
    if ! grep -q "^$loc.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null; then
      echo "$loc.UTF-8 UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
    fi
  done
  $sudo locale-gen >/dev/null
fi
