# Sourced: picks the Wine that this machine can run. 32-bit Linux programs do
# not run on every kernel (some virtual machines lack the 32-bit mode); there
# the tests run a 64-bit build of the same sources in a 64-bit prefix.
# ARVEX_WINE32 says how the 32-bit product runs: "native", "emulated" (32-bit
# Wine under qemu-i386, inside tests/harness/i386-namespace, next to the
# 64-bit Wine of a 64-bit prefix) or "" (not at all). ARVEX_WINEARCH=win32
# asks for a 32-bit prefix (and 32-bit test builds) under emulation too.
arvex_harness=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ -z "${ARVEX_I386_NAMESPACE:-}" ] && /usr/lib/wine/wineserver32 --version >/dev/null 2>&1; then
  ARVEX_WINE32=native
elif [ -n "${ARVEX_I386_NAMESPACE:-}" ] || "$arvex_harness/i386-namespace" --probe 2>/dev/null; then
  ARVEX_WINE32=emulated
else
  ARVEX_WINE32=""
fi
if [ "$ARVEX_WINE32" = native ] || { [ "$ARVEX_WINE32" = emulated ] && [ "${ARVEX_WINEARCH:-}" = win32 ]; }; then
  ARVEX_TEST_ARCH=i686; WINEARCH=win32
  ARVEX_WINE=/usr/lib/wine/wine; ARVEX_WINESERVER=/usr/lib/wine/wineserver32
else
  ARVEX_TEST_ARCH=x86_64; WINEARCH=win64
  ARVEX_WINE=/usr/lib/wine/wine64; ARVEX_WINESERVER=/usr/lib/wine/wineserver64
fi
export ARVEX_TEST_ARCH WINEARCH ARVEX_WINE ARVEX_WINESERVER ARVEX_WINE32
