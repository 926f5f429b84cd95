#!/usr/bin/env bash
# Set-up for a fresh Debian 12 machine (run as root, or with sudo available).
#   bash setup.sh run    install what is missing, build, start the program
#   bash setup.sh test   install what is missing, build, run every test
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  cmake ninja-build g++ clang lld pkg-config clang-format ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libqt6svg6
  libpulse-dev libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  libmp3lame-dev libopusenc-dev lame vorbis-tools ffmpeg
  libcurl4-openssl-dev zlib1g-dev libpcre2-dev libcrypt-dev libfftw3-dev
  libminiupnpc-dev libmicrohttpd-dev
  libxcb1-dev libx11-dev dbus mpv mpv-mpris
  pulseaudio pulseaudio-utils icecast2 xvfb xauth x11-utils xdotool
  # A real UPnP gateway for the board's port-mapping tests, run in a network namespace of their own;
  # installed without questions, the package neither enables nor starts its service.
  miniupnpd nftables
  python3-pyatspi at-spi2-core
  # Japanese text: IPA Gothic, the usual stand-in for the Windows interface's Japanese fonts, which
  # fontconfig then prefers for Japanese; Noto Sans CJK covers what it lacks. Each Noto CJK face
  # loaded costs the program about 1 MiB of private memory, an IPA face next to nothing.
  fonts-ipafont-gothic fonts-noto-cjk
  qt6-webengine-dev qt6-webchannel-dev chromium
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# libfdk-aac (the HE-AAC encoder) lives in Debian's non-free component, which many machines leave out.
# Every deb822 Debian entry that has "main" is repeated with "non-free" in a file of our own; with no
# such entry nothing changes and the AAC bridge is built on FFmpeg (AAC-LC only).
readonly non_free_sources=/etc/apt/sources.list.d/velmaru-non-free.sources

enable_non_free() {
  [ -e "$non_free_sources" ] && return 0
  if grep -Eqs '^[[:space:]]*Components:.*[[:space:]]non-free([[:space:]]|$)' /etc/apt/sources.list.d/*.sources ||
     grep -Eqs '^[[:space:]]*deb[[:space:]].*[[:space:]]non-free([[:space:]]|$)' /etc/apt/sources.list /etc/apt/sources.list.d/*.list; then
    return 0
  fi
  local entries=""
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    # A paragraph per entry; the fields that say where and how to fetch are kept (with their
    # continuation lines), the components become non-free, disabled entries are skipped.
    entries+=$(awk -v RS= '
      /(^|\n)URIs:[^\n]*debian/ && /(^|\n)Components:[^\n]*[[:space:]]main([[:space:]]|\n|$)/ &&
      !/(^|\n)Enabled:[[:space:]]*no/ {
        out = ""; keep = 0
        n = split($0, lines, "\n")
        for (i = 1; i <= n; ++i) {
          if (lines[i] ~ /^#/) continue
          if (lines[i] ~ /^[[:space:]]/) { if (keep) out = out lines[i] "\n"; continue }
          keep = lines[i] ~ /^(Types|URIs|Suites|Architectures|Signed-By):/
          if (keep) out = out lines[i] "\n"
        }
        printf "%sComponents: non-free\n\n", out
      }' "$file")$'\n\n'
  done
  if [ -z "${entries//[[:space:]]/}" ]; then
    echo "setup.sh: no deb822 Debian entry found; non-free stays off and AAC is built without HE-AAC" >&2
    return 0
  fi
  printf '%s' "$entries" | as_root tee "$non_free_sources" >/dev/null
  as_root apt-get update || true
}

# Added only when the archive offers it, so that a machine without non-free still builds.
add_optional_packages() {
  local candidate
  candidate=$(apt-cache policy libfdk-aac-dev 2>/dev/null | awk '/Candidate:/ { print $2 }')
  if [ -n "$candidate" ] && [ "$candidate" != "(none)" ]; then
    packages+=(libfdk-aac-dev)
  else
    echo "setup.sh: libfdk-aac-dev is not available; the AAC bridge is built on FFmpeg (AAC-LC only)" >&2
  fi
}

install_missing() {
  enable_non_free
  add_optional_packages
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  as_root apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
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

# A tree's tests, several at a time: they spend much of their time waiting on sound servers,
# encoders and sockets. Those that share a fixed port or the program folder hold a lock in CTest.
run_tests() { # build dir, tests at a time, extra ctest args...
  local dir=$1 jobs=$2
  shift 2
  ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" "$@" || {
    failed_trees+=("$dir")
    return 1
  }
}

# Repeats each failed test's record at the very end, where a log cut to its tail still shows it.
report_failures() {
  local dir name
  for dir in "${failed_trees[@]}"; do
    local temporary=$dir/Testing/Temporary
    [ -f "$temporary/LastTestsFailed.log" ] || continue
    while IFS= read -r name; do
      name=${name#*:}
      echo "=== failed in $dir: $name"
      awk -v name="$name" '
        $0 ~ /^[0-9]+\/[0-9]+ Testing: / && substr($0, index($0, "Testing: ") + 9) == name { inside = 1 }
        inside { print }
        inside && index($0, "\"" name "\" end time") == 1 { inside = 0 }' "$temporary/LastTest.log" | tail -n 120
    done <"$temporary/LastTestsFailed.log"
  done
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
    # AddressSanitizer and UndefinedBehaviorSanitizer: the unit tests and the whole program.
    build build-asan Debug "" -DVELMARU_SANITIZE=ON
    # ThreadSanitizer: only the tests of the folders that run threads.
    build build-tsan Debug tsan_tests -DVELMARU_TSAN=ON
    # libFuzzer: the parsers of what servers send, fuzzed briefly each round.
    build build-fuzz Debug fuzzers -DVELMARU_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
    status=0
    failed_trees=()
    jobs=$((2 * $(nproc)))
    run_tests build "$jobs" || status=1
    run_tests build-asan "$jobs" -L 'unit|program' || status=1
    run_tests build-tsan "$jobs" || status=1
    # Each harness fuzzes for a fixed time, so each keeps a processor to itself.
    run_tests build-fuzz "$(nproc)" -L fuzz || status=1
    report_failures
    exit $status
    ;;
  *)
    echo "usage: bash setup.sh run|test" >&2
    exit 2
    ;;
esac
