#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the app need, only when one is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config
    juce-modules-source juce-tools
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev
    libxcursor-dev libxext-dev libxcomposite-dev libgl1-mesa-dev libglu1-mesa-dev
    # The app's JACK back end (headers only: the library is loaded when the app starts) and the
    # JACK server that the end-to-end audio test starts.
    libjack-jackd2-dev jackd2
    # A desktop's set-up, under which the tests run too: ALSA's plug-ins (its PCMs "jack" and
    # "pulse", which the app's ALSA list must take as they come) and PipeWire's JACK.
    libasound2-plugins pipewire-jack
    # Mesa's drivers: the OpenGL test draws through its software renderer under Xvfb.
    libgl1-mesa-dri
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth x11-utils
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
