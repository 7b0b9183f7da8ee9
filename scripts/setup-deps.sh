#!/usr/bin/env bash
# Installs what the build, the tests and the benchmarks need and this machine lacks.
# Debian packages only; apt-get update runs once, and only when something is missing.
# With QUILLMOR_FUZZ_DEPS=1, clang and the runtime of its version for the fuzzers too.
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
# The benchmarks' peers: ripgrep beside the search.
have_cmd rg || need+=(ripgrep)
# The manual pages' tests render them, and make deb computes the package's dependencies.
have_cmd groff || need+=(groff-base)
have_cmd man || need+=(man-db)
have_cmd dpkg-shlibdeps || need+=(dpkg-dev)
have_cmd file || need+=(file)
# The package's test checks it with lintian, and the README's picture is checked as XML.
have_cmd lintian || need+=(lintian)
have_cmd xmllint || need+=(libxml2-utils)
[ -x /sbin/losetup ] || [ -x /usr/sbin/losetup ] || have_cmd losetup || need+=(mount)
# The range operations' tests check the bytes they leave against Python's, and the
# templates' and the checksums' tests read files that Python makes.
have_cmd python3 || need+=(python3)
have_pkg libncurses-dev || need+=(libncurses-dev)
have_pkg libgtest-dev || need+=(libgtest-dev)
# Instructions are decoded by Capstone, digests come from OpenSSL's libcrypto and zlib.
have_pkg libcapstone-dev || need+=(libcapstone-dev)
have_pkg libssl-dev || need+=(libssl-dev)
have_pkg zlib1g-dev || need+=(zlib1g-dev)
# The decoding's and the digests' tests check them against objdump, the coreutils'
# sums and Python's zlib; the templates' tests check ELF files against readelf.
{ have_cmd objdump && have_cmd readelf; } || need+=(binutils)
# The templates' .ksy files are YAML.
have_pkg libyaml-cpp-dev || need+=(libyaml-cpp-dev)
# The templates' tests read disk images and executables made by these, and by Python.
have_cmd sfdisk || need+=(fdisk)
have_cmd mkfs.fat || need+=(dosfstools)
# The completion's test loads it as bash-completion does.
have_pkg bash-completion || need+=(bash-completion)
# CI checks the sources' formatting.
have_cmd clang-format || need+=(clang-format)
fuzz=${QUILLMOR_FUZZ_DEPS:-0}
if [ "$fuzz" = 1 ]; then
    have_cmd clang++ || need+=(clang)
fi

updated=0
apt_install() {
    [ $# -eq 0 ] && return 0
    echo "setup: installing $*"
    local sudo
    if [ "$(id -u)" -eq 0 ]; then
        sudo=()
    elif have_cmd sudo; then
        sudo=(sudo)
    else
        echo "setup: missing $*; install them as root (apt-get install $*)" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    [ $updated = 1 ] || "${sudo[@]}" apt-get update -q
    updated=1
    "${sudo[@]}" apt-get install -y -q "$@"
}

apt_install "${need[@]}"

# libFuzzer and the sanitizers' runtime come in the package of the installed clang's
# major version ("Debian clang version 14.0.6" wants libclang-rt-14-dev).
if [ "$fuzz" = 1 ]; then
    major=$(clang++ --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
    if [ -z "$major" ]; then
        echo "setup: cannot tell the version of clang++ from: $(clang++ --version | head -n 1)" >&2
        exit 1
    fi
    have_pkg "libclang-rt-$major-dev" || apt_install "libclang-rt-$major-dev"
fi
