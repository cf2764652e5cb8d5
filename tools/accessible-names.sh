#!/usr/bin/env bash
# Runs a program on a virtual display with the accessibility bus on, and lists the controls it
# shows with their accessible names (see tools/accessible-names.py).
#     bash tools/accessible-names.sh <program> [arguments...]
# With --reader, another AT-SPI script takes the place of accessible-names.py and gets the rest
# of the arguments (tests/atspi_german.py does):
#     bash tools/accessible-names.sh --reader <script.py> [arguments...]
# Needs xvfb, openbox, dbus, at-spi2-core and python3-pyatspi.
set -euo pipefail
if [ -z "${BRISKLET_ACCESSIBLE_NAMES_INNER:-}" ]; then
    exec env BRISKLET_ACCESSIBLE_NAMES_INNER=1 dbus-run-session -- bash "$0" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
reader=$here/accessible-names.py
if [ "${1:-}" = "--reader" ]; then
    reader=$2
    shift 2
fi
work=$(mktemp -d)
openbox_pid=
bus=
xvfb=
trap 'kill $bus $openbox_pid $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
# A display number nobody else on the machine uses: the server picks it and says which.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
display=:$(head -n1 "$work/display")
export DISPLAY=$display QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset WAYLAND_DISPLAY
openbox >/dev/null 2>&1 &
openbox_pid=$!
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
bus=$!
sleep 1
/usr/bin/python3 "$reader" "$@"
