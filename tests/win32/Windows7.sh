#!/usr/bin/env bash
# An exe runs on 32-bit Windows 7 SP1 and says so: its header names Windows 6.1 as the oldest it
# runs on, and it imports only from the system's classic libraries, none of the functions that
# came with Windows 8 or later (Windows 7 refuses to start an exe that names one it lacks).
# Usage: Windows7.sh OBJDUMP EXE
set -euo pipefail
objdump=$1 exe=$2
header=$("$objdump" -p "$exe")

status=0
for field in MajorOSystemVersion MajorSubsystemVersion; do
  grep -Eq "^$field[[:space:]]+6$" <<<"$header" || { echo "$field is not 6"; status=1; }
done
for field in MinorOSystemVersion MinorSubsystemVersion; do
  grep -Eq "^$field[[:space:]]+1$" <<<"$header" || { echo "$field is not 1"; status=1; }
done

# Each imported function as "DLL function".
imports=$(awk '/DLL Name:/ { dll = $3 } /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ { print dll, $3 }' \
          <<<"$header")
[ -n "$imports" ] || { echo "no imports read from $exe"; exit 1; }
foreign=$(awk '{ print tolower($1) }' <<<"$imports" | sort -u |
          grep -Evx 'kernel32\.dll|user32\.dll|gdi32\.dll|msvcrt\.dll' || true)
[ -z "$foreign" ] || { echo "imports from other libraries:"; echo "$foreign"; status=1; }
newer='WaitOnAddress|WakeByAddressAll|WakeByAddressSingle|GetSystemTimePreciseAsFileTime|'\
'CreateFile2|GetCurrentThreadStackLimits|SetThreadDescription|GetThreadDescription|'\
'SetThreadInformation|GetThreadInformation|SetProcessInformation|PrefetchVirtualMemory|'\
'GetOverlappedResultEx|CopyFile2|GetDpiForWindow|GetDpiForSystem|SetProcessDpiAwarenessContext|'\
'EnableNonClientDpiScaling|AdjustWindowRectExForDpi|GetSystemMetricsForDpi'
found=$(awk '{ print $2 }' <<<"$imports" | grep -Ex "$newer" || true)
[ -z "$found" ] || { echo "imports functions that Windows 7 lacks:"; echo "$found"; status=1; }

[ "$status" -eq 0 ] && echo "$(basename "$exe") names Windows 6.1 and imports $(wc -l <<<"$imports") functions that it has"
exit "$status"
