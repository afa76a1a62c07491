#!/usr/bin/env bash
# Installs the Debian packages Korbelt builds, runs and tests with.
# Idempotent: packages already present are left alone; waits for the package lock.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libwxgtk3.2-dev portaudio19-dev librtmidi-dev libsndfile1-dev mpg123
  libgtest-dev libgmock-dev googletest libbenchmark-dev clang
  xvfb xauth fonts-dejavu-core jackd2 libjack-jackd2-dev lame midicsv
  openbox wmctrl
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# jackd2 asks whether to enable real-time priority; answer it ahead.
echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections
apt_opts=(-o DPkg::Lock::Timeout=600 -y -q)
$SUDO apt-get "${apt_opts[@]}" update
$SUDO apt-get "${apt_opts[@]}" install --no-install-recommends "${missing[@]}"
