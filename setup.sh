#!/usr/bin/env bash
# Set-up for a fresh Debian 12 machine (run as root, or with sudo available).
#   bash setup.sh run    install what is missing, build, start the program
#   bash setup.sh test   install what is missing, build, run every test
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  cmake ninja-build g++ pkg-config clang-format ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libqt6svg6
  libpulse-dev libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  libmp3lame-dev lame vorbis-tools ffmpeg
  libcurl4-openssl-dev zlib1g-dev libpcre2-dev libcrypt-dev libfftw3-dev
  libminiupnpc-dev libcpp-httplib-dev
  pulseaudio pulseaudio-utils icecast2 xvfb xauth x11-utils xdotool
  fonts-noto-cjk
)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

build() { # build dir, build type, target ("" for all), extra cmake args...
  local dir=$1 type=$2 target=$3
  shift 3
  # With a compiler cache a later run compiles only what changed, in every tree.
  local launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="$PWD"
  fi
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${launcher[@]}" "$@"
  cmake --build "$dir" ${target:+--target "$target"}
}

case "${1:-}" in
  run)
    install_missing
    build build Release ""
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "No display found: starting VelMaru on a virtual X server (xvfb-run)."
      exec xvfb-run -a build/bin/velmaru
    fi
    exec build/bin/velmaru
    ;;
  test)
    install_missing
    build build Release ""
    build build-asan Debug "" -DVELMARU_SANITIZE=ON
    # ThreadSanitizer: only the tests of the folders that run threads.
    build build-tsan Debug tsan_tests -DVELMARU_TSAN=ON
    status=0
    ctest --test-dir build --output-on-failure || status=1
    ctest --test-dir build-asan --output-on-failure -L unit || status=1
    ctest --test-dir build-tsan --output-on-failure || status=1
    exit $status
    ;;
  *)
    echo "usage: bash setup.sh run|test" >&2
    exit 2
    ;;
esac
