# Sourced: picks the Wine that this machine can run. 32-bit Linux programs do
# not run on every kernel (some virtual machines lack the 32-bit mode); there
# the tests run a 64-bit build of the same sources in a 64-bit prefix.
if /usr/lib/wine/wineserver32 --version >/dev/null 2>&1; then
  ARVEX_TEST_ARCH=i686; WINEARCH=win32
  ARVEX_WINE=/usr/lib/wine/wine; ARVEX_WINESERVER=/usr/lib/wine/wineserver32
else
  ARVEX_TEST_ARCH=x86_64; WINEARCH=win64
  ARVEX_WINE=/usr/lib/wine/wine64; ARVEX_WINESERVER=/usr/lib/wine/wineserver64
fi
export ARVEX_TEST_ARCH WINEARCH ARVEX_WINE ARVEX_WINESERVER
