#!/usr/bin/env bash
# Sidrel: build, test and demo entry point.
#   ./run.sh demo    build, then sign sample documents through the libraries
#   ./run.sh test    build, then run every test through CTest
#   ./run.sh build   build only
#   ./run.sh bench   build, then run the benchmarks
# On a fresh Debian 12 machine run as root: missing packages are installed.
set -euo pipefail
cd "$(dirname "$0")"

BUILD_DIR=${SIDREL_BUILD_DIR:-build}
JOBS=${SIDREL_JOBS:-$(nproc)}

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libssl-dev openssl nlohmann-json3-dev
  libxml2-dev libxmlsec1-dev xmlsec1
  libqpdf-dev qpdf poppler-utils fonts-liberation2 libnss3-tools
  libcurl4-openssl-dev libcpp-httplib-dev
  libpcre2-dev libpng-dev libjpeg62-turbo-dev libstb-dev
  libicu-dev libsqlite3-dev libboost-stacktrace-dev
  libp11-dev softhsm2 opensc gnutls-bin p11-kit
  qt6-base-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  locales xauth xvfb
)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    if [[ $(id -u) -ne 0 ]]; then
      echo "Missing Debian packages (run as root to install): ${missing[*]}" >&2
      exit 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
  # Locales the tests of culture-dependent texts ask for.
  if ! locale -a 2>/dev/null | grep -qi '^pl_PL.utf8$' && [[ $(id -u) -eq 0 ]]; then
    sed -i -e 's/^# *\(pl_PL.UTF-8\)/\1/' -e 's/^# *\(en_US.UTF-8\)/\1/' /etc/locale.gen
    locale-gen >/dev/null
  fi
}

configure_and_build() {
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIDREL_WERROR=ON >/dev/null
  cmake --build "$BUILD_DIR" -j "$JOBS"
}

case "${1:-}" in
  build)
    install_packages
    configure_and_build
    ;;
  test)
    install_packages
    configure_and_build
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 600
    ;;
  demo)
    install_packages
    configure_and_build
    "$BUILD_DIR/bin/sidrel_demo" "${@:2}"
    ;;
  bench)
    install_packages
    configure_and_build
    for b in "$BUILD_DIR"/bin/bench_*; do echo "== $(basename "$b")"; "$b"; done
    ;;
  *)
    sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
