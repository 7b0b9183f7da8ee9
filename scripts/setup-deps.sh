#!/usr/bin/env bash
# Installs what the build, the tests and the benchmarks need and this machine lacks.
# Debian packages only; apt-get update runs once, and only when something is missing.
set -euo pipefail

need=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

have_cmd g++ || need+=(g++)
have_cmd cmake || need+=(cmake)
have_cmd make || need+=(make)
have_cmd pkg-config || need+=(pkg-config)
have_cmd tmux || need+=(tmux)
have_cmd xxd || need+=(xxd)
have_cmd hexdump || need+=(bsdextrautils)
have_cmd pgrep || need+=(procps)
[ -x /usr/bin/time ] || need+=(time)
# The manual pages' tests render them, and make deb computes the package's dependencies.
have_cmd groff || need+=(groff-base)
have_cmd man || need+=(man-db)
have_cmd dpkg-shlibdeps || need+=(dpkg-dev)
have_cmd file || need+=(file)
[ -x /sbin/losetup ] || [ -x /usr/sbin/losetup ] || have_cmd losetup || need+=(mount)
have_pkg libncurses-dev || need+=(libncurses-dev)
have_pkg libgtest-dev || need+=(libgtest-dev)
if [ "${QUILLMOR_FUZZ_DEPS:-0}" = 1 ]; then
    have_cmd clang++ || need+=(clang)
    have_pkg libclang-rt-dev || have_pkg libclang-rt-14-dev || need+=(libclang-rt-dev)
fi

[ ${#need[@]} -eq 0 ] && exit 0

echo "setup: installing ${need[*]}"
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif have_cmd sudo; then
    sudo=(sudo)
else
    echo "setup: missing ${need[*]}; install them as root (apt-get install ${need[*]})" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q "${need[@]}"
