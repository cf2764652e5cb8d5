#!/usr/bin/env bash
# Renders the gallery: screenshots of the real widgets in chosen states, on a light and a dark
# palette, into docs/gallery/. Runs them on a virtual X display with a window manager, so that
# windows are placed and decorated as on a desktop.
#
#     bash scripts/gallery.sh                # every scene
#     bash scripts/gallery.sh --only popover # one area (repeat --only for more)
#     bash scripts/gallery.sh --scale 2 --only settings  # on a 2x screen (1920x1080 at
#                                                      # QT_SCALE_FACTOR=2), as *-2x.png
#     bash scripts/gallery.sh --only desktops # the real desktops' panels, taken by their test
#     bash scripts/gallery.sh --language de --only popover  # in German: <name>-de-<palette>.png
#     (--language pseudo: every text 40 % longer, to look for layouts that do not survive it)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# "desktops" is not a scene of the gallery program: the desktop test takes those pictures.
all=$(($# == 0))
desktops=$all
scenes=()
scale=1
while (($#)); do
    if [ "$1" = --scale ] && [ -n "${2:-}" ]; then
        scale=$2
        shift 2
    elif [ "$1" = --only ] && [ "${2:-}" = desktops ]; then
        desktops=1
        shift 2
    elif [ "$1" = --language ]; then
        scenes+=("$1" "${2:?--language needs a language}")
        shift 2
    else
        scenes+=("$1")
        shift
    fi
done
if ((desktops)); then
    bash scripts/install-deps.sh
    cmake -S "$root" -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build/release --parallel "$(nproc)" --target tst_desktops
    mkdir -p docs/gallery
    BRISKLET_DESKTOPS_GALLERY="$root/docs/gallery" ctest --test-dir build/release -R '^desktops$' \
        --output-on-failure
    if ((!all && ${#scenes[@]} == 0)); then
        exit 0
    fi
fi

bash scripts/install-deps.sh
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build build/release --parallel "$(nproc)" --target brisklet_gallery

export LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ=UTC
# The pictures never depend on whoever runs this: a scratch home and data folder.
scratch=$(mktemp -d)
trap 'kill ${wm:-} ${xvfb:-} 2>/dev/null || true; rm -rf "$scratch"' EXIT
export HOME=$scratch XDG_DATA_HOME=$scratch/share XDG_CONFIG_HOME=$scratch/config \
    XDG_CACHE_HOME=$scratch/cache XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

display=:$((90 + RANDOM % 400))
screen=1280x800x24
suffix=()
if [ "$scale" != 1 ]; then
    # The small screen a 1080p display at twice the scale leaves: 960 x 540 to lay out in.
    screen=1920x1080x24
    suffix=(--suffix "${scale}x")
    export QT_SCALE_FACTOR=$scale
fi
Xvfb "$display" -screen 0 "$screen" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.1
done
export DISPLAY=$display QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    wm=$!
    sleep 0.5
fi
mkdir -p docs/gallery
build/release/gallery/brisklet_gallery --out "$root/docs/gallery" "${scenes[@]}" "${suffix[@]}"
