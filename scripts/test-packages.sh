#!/usr/bin/env bash
# The packages as a user meets them. Builds them (scripts/package.sh); the Windows zip must hold
# finder.exe and its readme in one folder. Then makes a fresh, minimal Debian 12 root
# (debootstrap, once: kept as build/fresh-root/base.tar), installs the Debian packages there with
# apt-get, opens the installed program's window under Xvfb and presses Exit, and builds and runs
# the consumer project against the installed development package (tests/packages/Installed.sh).
# Needs root (debootstrap, mount, chroot) and Debian's archive; without them it fails, saying so.
# Leaves the window's screenshot in build/packages/installed-finder.png.
set -euo pipefail
trap 'echo "FAIL: test-packages.sh stopped at line $LINENO: $BASH_COMMAND" >&2' ERR
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
  echo "test-packages.sh: making a fresh Debian root takes root (debootstrap, mount, chroot): run it as root" >&2
  exit 1
fi
scripts/deps.sh fresh
bash scripts/package.sh

packages=$PWD/build/packages
zip=$(ls "$packages"/*-win32.zip)
folder=$(basename "$zip" .zip)
listed=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
expected="$folder/README.txt $folder/finder.exe "
if [ "$listed" != "$expected" ]; then
  echo "FAIL: the zip holds $listed, not $expected" >&2
  exit 1
fi
unzip -p "$zip" '*/finder.exe' | cmp - build/win32/finder/finder.exe
echo "ok: the zip holds the finder.exe that was built, and its readme"

work=$PWD/build/fresh-root
base=$work/base.tar
mkdir -p "$work"
if [ ! -f "$base" ]; then
  mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
  rm -rf "$work/base"
  mkdir "$work/base"
  if ! debootstrap --variant=minbase bookworm "$work/base" "${mirror:-http://deb.debian.org/debian}" \
    >"$work/debootstrap.log" 2>&1; then
    echo "FAIL: debootstrap could not make a Debian 12 root; see $work/debootstrap.log:" >&2
    tail -n 5 "$work/debootstrap.log" >&2
    exit 1
  fi
  # The same archive as this machine's, security updates included.
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    cp /etc/apt/sources.list.d/debian.sources "$work/base/etc/apt/sources.list.d/"
    rm -f "$work/base/etc/apt/sources.list"
  fi
  tar -C "$work/base" -cf "$base.part" . && mv "$base.part" "$base"
  rm -rf --one-file-system "$work/base"
fi

root=$(mktemp -d "$work/root.XXXX")
# Unmounts what was mounted under the root, and removes the root only once nothing is: a removal
# that went through a mount would delete what it leads to.
cleanup() {
  for mount in tmp dev/pts dev proc; do
    if mountpoint -q "$root/$mount"; then umount "$root/$mount" || umount -l "$root/$mount"; fi
  done
  if grep -q " $root/" /proc/self/mounts; then
    echo "test-packages.sh: $root still has mounts; it is left in place" >&2
    return
  fi
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT

tar -C "$root" -xf "$base"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
mkdir -p "$root/packages"
cp "$packages"/*.deb tests/packages/*.sh "$root/packages/"
cp -r tests/consumer/project "$root/packages/consumer"

# Devices of its own rather than the host's /dev: nothing of the host's is reachable from inside.
mount -t proc proc "$root/proc"
mount -t tmpfs -o mode=755 dev "$root/dev"
for device in "null c 1 3" "zero c 1 5" "full c 1 7" "random c 1 8" "urandom c 1 9" "tty c 5 0"; do
  set -- $device
  mknod -m 666 "$root/dev/$1" "$2" "$3" "$4"
done
mkdir -p "$root/dev/pts" "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
ln -s pts/ptmx "$root/dev/ptmx"
ln -s /proc/self/fd "$root/dev/fd"
mount -t tmpfs tmp "$root/tmp"

status=0
chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  bash /packages/Installed.sh || status=$?
if [ -f "$root/packages/installed-finder.xwd" ]; then
  convert "xwd:$root/packages/installed-finder.xwd" "$packages/installed-finder.png" || true
fi
if [ "$status" -ne 0 ]; then
  echo "FAIL: the installed packages did not pass (exit code $status)" >&2
  exit 1
fi
echo "ok: every package installs on a fresh Debian 12 and works there"
