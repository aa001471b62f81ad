#!/usr/bin/env bash
# Started by the program when GStreamer elements it needs are missing: installs the
# media packages and refreshes the plugin registry. Runs detached; nobody waits for it.
set -u
pkgs="gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-x gstreamer1.0-alsa gstreamer1.0-pulseaudio"
if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $pkgs
elif command -v pkexec >/dev/null 2>&1; then
    pkexec apt-get install -y --no-install-recommends $pkgs
else
    echo "Install as administrator: apt-get install $pkgs" >&2
fi
rm -f "${XDG_CACHE_HOME:-$HOME/.cache}"/gstreamer-1.0/registry.*.bin
