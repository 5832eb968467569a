#!/bin/sh
# Tells whether this machine can run 32-bit Windows programs under Wine.
#
#   probe-32bit.sh kernel   can the kernel run 32-bit Linux programs?
#   probe-32bit.sh wine     that, and is the 32-bit loader (wine32:i386) installed?
#
# Exits 0 when it can. Otherwise exits 1 and prints one plain line saying
# why, on standard output, for the caller to show.
set -u
what=${1:-wine}
loader32=/usr/lib32/ld-linux.so.2

if [ ! -x "$loader32" ]; then
  echo "this machine has no 32-bit C library ($loader32 is missing), so it cannot run 32-bit programs"
  exit 1
fi
if ! error=$("$loader32" --version 2>&1 >/dev/null); then
  reason=$(printf '%s\n' "$error" | sed -n 's/.*: //p' | head -n 1)
  echo "the kernel of this machine does not run 32-bit programs ($loader32 --version: ${reason:-failed})"
  exit 1
fi
if [ "$what" = wine ] && [ ! -x /usr/lib/wine/wine ]; then
  echo "32-bit Wine is not installed (/usr/lib/wine/wine, package wine32:i386; tools/install-deps.sh installs it)"
  exit 1
fi
exit 0
