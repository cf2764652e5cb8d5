#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Brisklet need, and only
# those that are missing. Works as root or as a user with sudo.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-multimedia-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev libgl1-mesa-dev
    libicu-dev
    clang-format clang libclang-rt-14-dev
    # The translations: lupdate/lrelease, their CMake package, and Qt's own catalogues.
    qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
    curl bash dash zsh fish tcsh tzdata python3
    xvfb xauth openbox
    desktop-file-utils
    libtomlplusplus-dev
    dbus-daemon
    # What the program shows, read as a screen reader reads it (the German texts' test).
    at-spi2-core python3-pyatspi
    appstream dpkg-dev file librsvg2-bin
    libxcb1-dev libxcb-shape0-dev xdotool x11-utils xcompmgr
    # The tray: the colour emoji of the popover's texts, a tray for the XEmbed benchmark.
    fonts-noto-color-emoji trayer
    # A real notification server for the discreet nudges' test.
    dunst
    # The desktop test: each real shell Debian offers, with its panel and window manager, and a
    # headless Wayland compositor with XWayland.
    xfce4-panel xfwm4 xfconf
    lxqt-panel lxqt-themes
    plasma-desktop plasma-workspace kwin-x11 libkf5config-bin
    gnome-shell mutter gnome-shell-extension-appindicator
    weston xwayland
)
# The real-agent test installs the agents' CLIs with npm; a machine that has Node.js from
# elsewhere (with its own npm) keeps it.
if ! command -v npm >/dev/null 2>&1; then
    packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
