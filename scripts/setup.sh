#!/usr/bin/env bash
# Installs every Debian package the project needs that is not installed yet. Idempotent: when
# everything is there it only asks dpkg and returns.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-private-dev qt6-declarative-dev qt6-httpserver-dev libqt6opengl6-dev
    qt6-qpa-plugins qml6-module-qtqml qml6-module-qtquick qml6-module-qtquick-controls
    qml6-module-qtquick-templates qml6-module-qtquick-window qml6-module-qtquick-layouts
    qml6-module-qtqml-workerscript
    qcoro-qt6-dev libmpv-dev libsimdjson-dev libsodium-dev qtkeychain-qt6-dev libbenchmark-dev
    libgl-dev libgl1-mesa-dri libglx-mesa0 libegl-mesa0 fonts-dejavu-core ffmpeg xvfb xauth
    clang-format clang-tidy
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
