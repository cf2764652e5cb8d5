#!/usr/bin/env bash
# Runs a program on a virtual display with the accessibility bus on, and lists the controls it
# shows with their accessible names (see tools/accessible-names.py).
#     bash tools/accessible-names.sh <program> [arguments...]
# Needs xvfb, openbox, dbus, at-spi2-core and python3-pyatspi.
set -euo pipefail
if [ -z "${BRISKLET_ACCESSIBLE_NAMES_INNER:-}" ]; then
    exec env BRISKLET_ACCESSIBLE_NAMES_INNER=1 dbus-run-session -- bash "$0" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
display=:$((500 + RANDOM % 400))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
openbox_pid=
bus=
trap 'kill $bus $openbox_pid $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.1
done
export DISPLAY=$display QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset WAYLAND_DISPLAY
openbox >/dev/null 2>&1 &
openbox_pid=$!
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
bus=$!
sleep 1
/usr/bin/python3 "$here/accessible-names.py" "$@"
