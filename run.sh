#!/usr/bin/env bash
# Pelmora: set up, build and start the game, or run every test.
#   ./run.sh [game options]   installs what is missing, builds (Release) and starts the game
#   ./run.sh test             the same set-up, then builds and runs every test (and the sanitizer build)
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  libssl-dev libcurl4-openssl-dev nlohmann-json3-dev libglm-dev libcairo2-dev zlib1g-dev
  fonts-nanum fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  xvfb xauth libgl1-mesa-dri clang-format
)

setup() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
  else
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
}

JOBS=${JOBS:-$(nproc 2>/dev/null || echo 4)}

build() { # build <dir> <build type> [cmake options...]
  local dir=$1 type=$2; shift 2
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

setup
case "${1:-}" in
  test)
    build build/release Release
    (cd build/release && ctest --output-on-failure -j "$JOBS" --timeout 600)
    build build/asan Debug -DPELMORA_SANITIZE=ON -DPELMORA_BENCH=OFF -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"
    (cd build/asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
       ctest --output-on-failure -j "$JOBS" --timeout 900)
    ;;
  *)
    build build/release Release
    exec build/release/pelmora "$@"
    ;;
esac
