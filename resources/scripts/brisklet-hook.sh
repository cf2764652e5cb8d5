#!/bin/sh
case "$1" in start | stop) ;; *) exit 0 ;; esac
curl -q --noproxy '*' -K "${0%/*}/hook-endpoint.conf" -sX POST \
  --connect-timeout 1 --max-time 1 "http://127.0.0.1/event/$1" >/dev/null 2>&1
[ -t 0 ] || cat >/dev/null
exit 0