#!/usr/bin/env bash
# Sidrel: build, test and demo entry point.
#   ./run.sh demo    build, then sign sample documents through the libraries
#   ./run.sh test    build, run every test through CTest, then each fuzz target briefly
#   ./run.sh build   build only
#   ./run.sh bench   build, then run the benchmarks
# On a fresh Debian 12 machine run as root: missing packages are installed.
set -euo pipefail
cd "$(dirname "$0")"

BUILD_DIR=${SIDREL_BUILD_DIR:-build}
JOBS=${SIDREL_JOBS:-$(nproc)}
# The libFuzzer build (clang) and how long `test` runs each fuzz target.
FUZZ_BUILD_DIR=${SIDREL_FUZZ_BUILD_DIR:-build-fuzz}
FUZZ_SECONDS=${SIDREL_FUZZ_SECONDS:-15}

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libssl-dev openssl nlohmann-json3-dev
  libxml2-dev libxmlsec1-dev xmlsec1
  libqpdf-dev qpdf poppler-utils fonts-liberation2 libnss3-tools
  libcurl4-openssl-dev libcpp-httplib-dev
  libpcre2-dev libpng-dev libjpeg62-turbo-dev libstb-dev
  libicu-dev libsqlite3-dev libboost-stacktrace-dev
  libp11-dev softhsm2 opensc gnutls-bin p11-kit
  qt6-base-dev qt6-webengine-dev libqt6webenginecore6-bin fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  locales xauth xvfb
  libacl1-dev acl dosfstools fusefat
  iso-codes xkb-data shared-mime-info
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

# Builds every tests/fuzz/fuzz_<name>.cpp with clang and runs it for
# FUZZ_SECONDS on a copy of its seed corpus plus its kept crashes. A crash
# fails the run; its input is left in $FUZZ_BUILD_DIR/fuzz-runs/<name>/ to
# be kept in tests/fuzz/regressions/<name>/ once the cause is fixed.
run_fuzzers() {
  CC=clang CXX=clang++ cmake -S . -B "$FUZZ_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSIDREL_BUILD_FUZZERS=ON -DSIDREL_BUILD_TESTS=ON -DSIDREL_BUILD_UI=OFF -DSIDREL_BUILD_BENCH=OFF >/dev/null
  cmake --build "$FUZZ_BUILD_DIR" --target fuzzers -j "$JOBS"
  local source fuzzer name run
  for source in tests/fuzz/fuzz_*.cpp; do
    name=$(basename "$source" .cpp)
    fuzzer="$FUZZ_BUILD_DIR/bin/$name"
    name=${name#fuzz_}
    run="$FUZZ_BUILD_DIR/fuzz-runs/$name"
    rm -rf "$run"
    mkdir -p "$run/corpus" "$run/crashes"
    if [[ -d tests/fuzz/corpus/$name ]]; then cp -R "tests/fuzz/corpus/$name/." "$run/corpus/"; fi
    local inputs=("$run/corpus") options=()
    if [[ -f tests/fuzz/$name.dict ]]; then options+=("-dict=tests/fuzz/$name.dict"); fi
    if [[ -d tests/fuzz/regressions/$name ]]; then inputs+=("tests/fuzz/regressions/$name"); fi
    echo "== fuzz_$name for ${FUZZ_SECONDS}s"
    if ! "$fuzzer" -max_total_time="$FUZZ_SECONDS" -timeout=60 -rss_limit_mb=2560 -print_final_stats=1 \
        -artifact_prefix="$run/crashes/" "${options[@]}" "${inputs[@]}" >"$run/log" 2>&1; then
      tail -n 60 "$run/log" >&2
      echo "fuzz_$name failed; its input is in $run/crashes/" >&2
      return 1
    fi
    grep -E '^stat::number_of_executed_units' "$run/log" || true
  done
}

case "${1:-}" in
  build)
    install_packages
    configure_and_build
    ;;
  test)
    install_packages
    configure_and_build
    # The suite runs as the users do, in the Polish locale; a test that needs
    # another sets it itself.
    LANG=pl_PL.UTF-8 LC_ALL=pl_PL.UTF-8 ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 600
    run_fuzzers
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
