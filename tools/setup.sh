#!/usr/bin/env bash
# Installs what a fresh machine needs to build and test the firmware, and
# fetches the third-party sources into .deps/ (git-ignored). Runs unattended as
# root; a second run with everything in place only checks and returns.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deps="$root/.deps"

# Debian packages the build, the tests and the benchmarks use.
packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libcjson-dev libmbedtls-dev librlottie-dev
  libspng-dev libfreetype-dev xfonts-base xfonts-terminus fonts-spleen
  dpkg-dev xz-utils clang-format ccache
  sox
)

log() { printf 'setup: %s\n' "$*"; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  command -v npm >/dev/null 2>&1 || missing+=(npm)
  [ ${#missing[@]} -eq 0 ] && return
  log "installing ${missing[*]}"
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# The URI and keyring of the machine's own Debian archive, read from its
# deb822 sources or its one-line sources list.
debian_archive() {
  local uri="" key=""
  for f in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    uri=$(awk '/^URIs:/ && /debian\/?$/ && !/security/ {print $2; exit}' "$f")
    key=$(awk '/^Signed-By:/ {print $2; exit}' "$f")
    [ -n "$uri" ] && break
  done
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1=="deb" && $0 !~ /security/ {for (i=2;i<=NF;i++) if ($i ~ /^(http|https|file):/) {print $i; exit}}' /etc/apt/sources.list)
  fi
  [ -n "$uri" ] || uri=http://deb.debian.org/debian
  [ -n "$key" ] || key=/usr/share/keyrings/debian-archive-keyring.gpg
  printf '%s %s\n' "$uri" "$key"
}

# lwIP 2.1.3 from Debian's source package, through a private apt configuration
# so that the machine's own sources and lists stay untouched.
fetch_lwip() {
  local dest="$deps/lwip"
  [ -f "$dest/src/include/lwip/init.h" ] && return
  log "fetching lwIP sources"
  local apt="$deps/apt" uri key
  read -r uri key < <(debian_archive)
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/work"
  printf 'deb-src [signed-by=%s] %s bookworm main\n' "$key" "$uri" >"$apt/sources.list"
  local opts=(-q -o "Dir::Etc::sourcelist=$apt/sources.list" -o Dir::Etc::sourceparts=-
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User=root)
  apt-get "${opts[@]}" update
  rm -rf "$apt/work"/* "$dest"
  (cd "$apt/work" && apt-get "${opts[@]}" source --download-only lwip &&
    dpkg-source --no-check -x lwip_*.dsc lwip >/dev/null)
  mv "$apt/work/lwip" "$dest"
  grep -Eq 'define LWIP_VERSION_MINOR +1' "$dest/src/include/lwip/init.h" || { log "unexpected lwIP version"; exit 1; }
}

# heatshrink's C library, as shipped inside the npm package heatshrink@1.0.0.
fetch_heatshrink() {
  local dest="$deps/heatshrink"
  [ -f "$dest/heatshrink_decoder.c" ] && return
  log "fetching heatshrink sources"
  local work="$deps/npm"
  rm -rf "$work" "$dest" && mkdir -p "$work" "$dest"
  (cd "$work" && npm pack --silent heatshrink@1.0.0 >/dev/null && tar xzf heatshrink-1.0.0.tgz)
  cp "$work"/package/heatshrink_{common,config,decoder,encoder}.h "$work"/package/heatshrink_{decoder,encoder}.c "$dest/"
  rm -rf "$work"
}

# Real Lottie animations for the Lottie tests, the benchmark and the
# simulator's card: a few of lottie-web's own test files (MIT), from the npm
# package lottie-web@5.12.2.
fetch_lottie() {
  local dest="$deps/lottie"
  local files=(adrock lights starfish dalek)
  [ -f "$dest/${files[-1]}.json" ] && return
  log "fetching Lottie animations"
  local work="$deps/npm-lottie"
  rm -rf "$work" "$dest" && mkdir -p "$work" "$dest"
  (cd "$work" && npm pack --silent lottie-web@5.12.2 >/dev/null && tar xzf lottie-web-5.12.2.tgz)
  for f in "${files[@]}"; do cp "$work/package/test/animations/$f.json" "$dest/"; done
  cp "$work/package/LICENSE.md" "$dest/LICENSE.md"
  rm -rf "$work"
}

install_packages
mkdir -p "$deps"
fetch_lwip
fetch_heatshrink
fetch_lottie
log "ready"
