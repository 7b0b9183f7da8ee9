#!/bin/sh
# Every manual page given renders without a single groff warning (-ww), on groff's
# default device and on a UTF-8 terminal. A page with a known fault must warn, so that
# a groff that stays quiet cannot pass the pages unread.
set -u
command -v groff >/dev/null || { echo "groff is not installed (scripts/setup-deps.sh)"; exit 1; }
warnings() { groff -man -ww -z -T"$2" "$1" 2>&1; }

bad=$(mktemp)
trap 'rm -f "$bad"' EXIT
printf '.TH BAD 1\n.SH NAME\nbad \\- a page with an unknown macro\n.XX\n' >"$bad"
if [ -z "$(warnings "$bad" utf8)" ]; then
    echo "groff gave no warning for an unknown macro"
    exit 1
fi

status=0
for page in "$@"; do
    for device in ps utf8; do
        out=$(warnings "$page" "$device")
        if [ -n "$out" ]; then
            printf '%s (%s):\n%s\n' "$page" "$device" "$out"
            status=1
        fi
    done
done
exit $status
