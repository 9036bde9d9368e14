# Sourced: picks the Wine that this machine can run. 32-bit Linux programs do
# not run on every kernel (some virtual machines lack the 32-bit mode); there
# the tests run a 64-bit build of the same sources in a 64-bit prefix.
# ARVEX_WINE32 says how the 32-bit product runs: "native", "emulated" (32-bit
# Wine under qemu-i386, inside tests/harness/i386-namespace, next to the
# 64-bit Wine of a 64-bit prefix) or "" (not at all). ARVEX_WINEARCH=win32
# asks for a 32-bit prefix (and 32-bit test builds) under emulation too;
# ARVEX_FORCE_EMULATION=1 takes the emulated road where 32-bit Wine would run
# natively, to try that mode on such a machine.
# Where the test builds are 32-bit, the shipped exe's tests run in a 64-bit
# prefix as well (as it runs on 64-bit Windows): ARVEX_PREFIX_ARCH=win64 asks
# the session for that prefix, with the 64-bit Wine that starts 32-bit
# programs through its 32-bit half.
# Where neither runs, ARVEX_WINE32_WHY says why (for scripts/test's closing
# note that the shipped exe was not tested).
arvex_harness=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ARVEX_WINE32_WHY=""
if [ -z "${ARVEX_I386_NAMESPACE:-}" ] && [ "${ARVEX_FORCE_EMULATION:-}" != 1 ] &&
   /usr/lib/wine/wineserver32 --version >/dev/null 2>&1; then
  ARVEX_WINE32=native
elif [ -n "${ARVEX_I386_NAMESPACE:-}" ] || arvex_probe=$("$arvex_harness/i386-namespace" --probe 2>&1 >/dev/null); then
  ARVEX_WINE32=emulated
else
  ARVEX_WINE32=""
  if [ ! -e /usr/lib/wine/wineserver32 ]; then
    ARVEX_WINE32_WHY="wine32 is not installed"
  elif ! command -v qemu-i386 >/dev/null 2>&1; then
    ARVEX_WINE32_WHY="this kernel does not run 32-bit programs and there is no qemu-i386"
  elif [ -n "$arvex_probe" ]; then
    ARVEX_WINE32_WHY="this kernel does not run 32-bit programs, and qemu-i386 cannot be used: ${arvex_probe//$'\n'/; }"
  else
    ARVEX_WINE32_WHY="this kernel does not run 32-bit programs, and 32-bit Wine does not start under qemu-i386"
  fi
fi
if [ "$ARVEX_WINE32" = native ] || { [ "$ARVEX_WINE32" = emulated ] && [ "${ARVEX_WINEARCH:-}" = win32 ]; }; then
  ARVEX_TEST_ARCH=i686; WINEARCH=win32
  ARVEX_WINE=/usr/lib/wine/wine; ARVEX_WINESERVER=/usr/lib/wine/wineserver32
else
  ARVEX_TEST_ARCH=x86_64; WINEARCH=win64
  ARVEX_WINE=/usr/lib/wine/wine64; ARVEX_WINESERVER=/usr/lib/wine/wineserver64
fi
ARVEX_PREFIX=wineprefix
if [ "${ARVEX_PREFIX_ARCH:-}" = win64 ] && [ "$WINEARCH" = win32 ]; then
  WINEARCH=win64; ARVEX_PREFIX=wineprefix64
  ARVEX_WINE=/usr/lib/wine/wine64; ARVEX_WINESERVER=/usr/lib/wine/wineserver64
fi
export ARVEX_PREFIX ARVEX_TEST_ARCH WINEARCH ARVEX_WINE ARVEX_WINESERVER ARVEX_WINE32 ARVEX_WINE32_WHY
