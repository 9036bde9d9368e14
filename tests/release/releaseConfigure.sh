#!/usr/bin/env bash
# The release configuration configures only with all seven product files of
# the maker in ARVEX_PAYLOAD_DIR, and a build from them no longer calls itself
# a build with stand-ins, in its constants or its version resource.
# usage: releaseConfigure.sh SOURCE_DIR WORK_DIR STANDIN_SETTINGS_HEADER STANDIN_EXE
set -u
src=$1 work=$2 standin_header=$3 standin_exe=$4
rm -rf "$work" && mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

files=(tolva.dll tolvaPrefs.dll Arvex.exe ArvexUninst.exe support/kerfset.shx support/arvex.lin TolvaDllDB.sqlite)
# A folder with the seven files; configuring reads no more than their names
# and sizes.
complete() {
  rm -rf "$1" && mkdir -p "$1/support"
  for f in "${files[@]}"; do printf 'product file %s\n' "$f" >"$1/$f"; done
}

# Configures the one tree again and again: the compiler checks run once.
tree=$work/tree
# CMake wraps its messages: out.txt holds the output on one line.
configure() {
  local rc=0
  cmake -S "$src" -B "$tree" -DARVEX_TESTS=OFF -DARVEX_RELEASE=ON "$@" >"$work/raw.txt" 2>&1 || rc=$?
  tr -s ' \n' '  ' <"$work/raw.txt" >"$work/out.txt"
  return $rc
}

version=$(sed -n 's/^project(arvexInst VERSION \([0-9.]*\) .*/\1/p' "$src/CMakeLists.txt")
# The version resource as windres writes it back out, from an exe or a .res.
resource() {
  local tool
  for tool in i686-w64-mingw32-windres x86_64-w64-mingw32-windres; do
    "$tool" -J "$1" -i "$2" -O rc 2>/dev/null | sed -n '/VERSIONINFO/,/^END/p' | grep . && return
  done
}
# What a version resource must say: $1 = 1 for a build with stand-ins.
expect_version_resource() {
  local standins=$1 what=$2 text=$3
  grep -qx " FILEVERSION ${version//./, }" <<<"$text" || fail "$what: FILEVERSION is not $version"
  grep -qx " PRODUCTVERSION ${version//./, }" <<<"$text" || fail "$what: PRODUCTVERSION is not $version"
  grep -q "VALUE \"ProductVersion\", \"$version\"" <<<"$text" || fail "$what: ProductVersion is not $version"
  if [ "$standins" = 1 ]; then
    grep -qx ' FILEFLAGS 0x20' <<<"$text" || fail "$what: no VS_FF_SPECIALBUILD flag"
    grep -q 'VALUE "SpecialBuild", "test build with stand-in product files' <<<"$text" || fail "$what: no SpecialBuild"
  else
    grep -q '^ FILEFLAGS ' <<<"$text" && fail "$what: file flags set (windres leaves out FILEFLAGS 0)"
    grep -q 'SpecialBuild' <<<"$text" && fail "$what: SpecialBuild in a build of the maker's files"
  fi
}

complete "$work/good"
if configure -DARVEX_PAYLOAD_DIR="$work/good"; then
  header=$tree/generated/buildSettings.h
  grep -qx '#define ARVEX_BUILD_USES_STANDINS 0' "$header" || fail "the maker's files: ARVEX_BUILD_USES_STANDINS is not 0"
  grep -qx 'constexpr bool buildUsesStandIns = false;' "$header" || fail "the maker's files: buildUsesStandIns is not false"
  grep -qx "#define ARVEX_VERSION_TEXT \"$version\"" "$header" || fail "version text is not the project's $version"
  grep -q "version=\"$version\"" "$tree/generated/arvexInst.manifest" || fail "manifest identity is not $version"
  # The release's resource script, compiled alone: building the exe costs minutes.
  i686-w64-mingw32-windres -I "$src/src/resources" -I "$tree/generated" -i "$src/src/resources/arvexInst.rc" \
    -O res -o "$work/release.res" || fail "the release's resource script does not compile"
  expect_version_resource 0 "release resource" "$(resource res "$work/release.res")"
else
  fail "a complete folder was refused:"; cat "$work/raw.txt"
fi
# The stand-in build (the test tree's own) says it carries stand-ins.
grep -qx '#define ARVEX_BUILD_USES_STANDINS 1' "$standin_header" || fail "stand-in build: ARVEX_BUILD_USES_STANDINS is not 1"
grep -qx 'constexpr bool buildUsesStandIns = true;' "$standin_header" || fail "stand-in build: buildUsesStandIns is not true"
expect_version_resource 1 "$standin_exe" "$(resource coff "$standin_exe")"
echo "ok: $standin_exe: $(resource coff "$standin_exe" | grep -E 'FILEVERSION|FILEFLAGS |SpecialBuild' | tr -s ' \n' ' ')"

# Each case: how the folder is spoiled, and the refusal expected.
cases=(
  "no folder|-|ARVEX_RELEASE: set ARVEX_PAYLOAD_DIR"
  "first file missing|rm tolva.dll|tolva.dll is missing"
  "file in the sub-folder missing|rm support/arvex.lin|support/arvex.lin is missing"
  "last file missing|rm TolvaDllDB.sqlite|TolvaDllDB.sqlite is missing"
  "whole sub-folder missing|rm -r support|support/kerfset.shx is missing"
  "a folder in a file's place|mkdir-over Arvex.exe|Arvex.exe is not a file"
  "an empty file|truncate ArvexUninst.exe|ArvexUninst.exe is empty"
  "folder does not exist|nowhere|nowhere/tolva.dll is missing"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name how expected <<<"$c"
  dir=$work/spoiled
  complete "$dir"
  set -- $how
  case $1 in
    -) dir="" ;;
    nowhere) dir=$work/nowhere ;;
    rm) (cd "$dir" && rm -rf "${@:2}") ;;
    mkdir-over) rm "$dir/$2" && mkdir "$dir/$2" ;;
    truncate) : >"$dir/$2" ;;
  esac
  if configure -DARVEX_PAYLOAD_DIR="$dir"; then
    fail "$name: configured"
  elif ! grep -qF "$expected" "$work/out.txt"; then
    fail "$name: refused without saying \"$expected\":"; cat "$work/raw.txt"
  else
    echo "ok: $name: refused, \"$expected\""
  fi
done
# The tree accepts the complete folder again after the refusals.
configure -DARVEX_PAYLOAD_DIR="$work/good" || fail "the complete folder was refused after a refusal"

[ $failures = 0 ] && rm -rf "$work"
exit $((failures > 0))
