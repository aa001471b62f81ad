# Shared by scripts/run and scripts/test: the Debian packages the program and its tests
# need, installed when any is missing, and one build folder.
set -euo pipefail

VARNEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VARNEL_BUILD="${VARNEL_BUILD:-$VARNEL_ROOT/build}"

VARNEL_PACKAGES=(
    build-essential cmake pkg-config qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
    libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libgstreamer-plugins-bad1.0-dev
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
    gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-x gstreamer1.0-alsa
    gstreamer1.0-pulseaudio gstreamer1.0-tools libavformat-dev libavcodec-dev libavutil-dev
    libgtest-dev libgmock-dev libbenchmark-dev ffmpeg sqlite3 libsqlite3-dev xvfb fonts-dejavu-core
    libxcb1-dev openbox x11-utils libqt6sql6-psql libpq-dev postgresql mdbtools mdbtools-dev
)

varnel_install_packages() {
    local missing=()
    for p in "${VARNEL_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

varnel_build() {
    cmake -S "$VARNEL_ROOT" -B "$VARNEL_BUILD" -DCMAKE_BUILD_TYPE="${VARNEL_BUILD_TYPE:-RelWithDebInfo}" \
        ${VARNEL_CMAKE_ARGS:-} >/dev/null
    cmake --build "$VARNEL_BUILD" -j"$(nproc)"
}
