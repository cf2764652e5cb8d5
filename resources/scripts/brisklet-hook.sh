#!/bin/bash
[ -z "$BRISKLET_EVENT" ] && exit 0
PORT="${BRISKLET_PORT:-51888}"
curl -sX POST "http://127.0.0.1:${PORT}/event/${BRISKLET_EVENT}" \
  -H "X-Brisklet-Token: ${BRISKLET_TOKEN}" \
  --connect-timeout 1 --max-time 2 >/dev/null 2>&1
[ -t 0 ] || cat >/dev/null
exit 0