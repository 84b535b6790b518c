#!/usr/bin/env bash
# finder.exe as it ships: without debug information, with a version resource that names the
# product and its version, and without a manifest (which would change the controls' classic
# look). The resources are read as the shell reads them, under Wine.
# Usage: ReleaseExe.sh OBJDUMP FINDER_EXE RESOURCES_EXE VERSION
set -euo pipefail
objdump=$1 finder=$2 resources=$3 version=$4
: "${WINEPREFIX:?the Wine prefix must be named}"

status=0
debug=$("$objdump" -h "$finder" | awk '$2 ~ /^\.debug/ { print $2 }')
[ -z "$debug" ] || { echo "finder.exe carries debug information:" $debug; status=1; }

found=$(wine "$resources" "$(winepath -w "$finder")" | tr -d '\r')
expected="ProductName=Korvane File Finder
ProductVersion=$version
FileVersion=$version
FileDescription=Korvane File Finder
OriginalFilename=finder.exe
manifests=0"
if [ "$found" != "$expected" ]; then
  printf 'resources differ\n--- expected\n%s\n--- found\n%s\n' "$expected" "$found"
  status=1
fi
[ "$status" -eq 0 ] && echo "finder.exe ($(stat -c %s "$finder") bytes) has no debug information, names itself $version and has no manifest"
exit "$status"
