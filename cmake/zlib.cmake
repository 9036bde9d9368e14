# zlib, built here from Debian's zlib source package (scripts/deps unpacks it
# into ARVEX_ZLIB_SOURCE) instead of linking Debian's prebuilt static MinGW
# library. That one is built for speed and without function sections, so
# the program's inflate and crc32 calls pull in whole objects (inflateSync,
# inflateCopy, the gzip header code, the CRC functions that nothing calls...):
# 36 KB of the 32-bit exe. Built here with the program's -Os and sections, and
# without what the program does not read, it is about 17 KB.
set(ARVEX_ZLIB_SOURCE "/usr/local/src/arvex-deps/zlib" CACHE PATH
    "unpacked zlib source (scripts/deps puts Debian's there)")
if(NOT EXISTS "${ARVEX_ZLIB_SOURCE}/inflate.c")
  message(FATAL_ERROR "no zlib source in ${ARVEX_ZLIB_SOURCE}: run scripts/deps")
endif()

# No gz* file functions: nothing here reads or writes .gz files. deflate is
# for the tests, which make their own streams.
set(arvex_zlib_files adler32 compress crc32 deflate inffast inflate inftrees trees uncompr zutil)
list(TRANSFORM arvex_zlib_files PREPEND "${ARVEX_ZLIB_SOURCE}/")
list(TRANSFORM arvex_zlib_files APPEND ".c")
add_library(arvex_zlib STATIC ${arvex_zlib_files})
target_include_directories(arvex_zlib SYSTEM PUBLIC "${ARVEX_ZLIB_SOURCE}")
# crc32 keeps its braided tables: without them the check of each payload
# stream takes seven times as long (11 against 1.5 ms for 4.5 MB, measured
# natively). -O2 instead of -Os would not make inflate faster.
# The program reads zlib streams only: inflate without the gzip wrapper.
# deflate keeps it, so that the tests can show gzip streams being refused.
# crc32's tables (5 KB) and inflate's fixed Huffman tables (2 KB) are worked
# out at their first use instead of being stored in the exe: well under a
# millisecond, once. inflate's way of building them is not safe against a
# second thread inflating at the same moment; the program inflates on one
# thread only.
set_source_files_properties("${ARVEX_ZLIB_SOURCE}/inflate.c" PROPERTIES COMPILE_DEFINITIONS "NO_GZIP;BUILDFIXED")
set_source_files_properties("${ARVEX_ZLIB_SOURCE}/crc32.c" PROPERTIES COMPILE_DEFINITIONS DYNAMIC_CRC_TABLE)
# zlib calls back into no C++ code (default allocators), so no exception ever
# unwinds through it: no unwind tables. Its own warnings are not ours to fix.
target_compile_options(arvex_zlib PRIVATE -fno-asynchronous-unwind-tables -w)
# The name that the rest of the build links against.
add_library(ZLIB::ZLIB ALIAS arvex_zlib)
