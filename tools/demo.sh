#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up a demo board in demo/: a generated IMAIL.AR, a copy of keelswap with every output
# switched on, and one unattended run whose log lands in demo/keelswap.log. IMAIL_FORMAT=1.60
# (or 1.70) makes the demo's IMAIL.AR in IMAIL 1.60's (or 1.70's) records, with its IMAIL.CF.
set -euo pipefail
bin=${1:?usage: demo.sh BUILD_DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
demo=$root/demo
rm -rf "$demo"
mkdir -p "$demo"
cd "$demo"
if [ -n "${IMAIL_FORMAT:-}" ]; then
  "$bin/make-sample-areas" --format "$IMAIL_FORMAT" IMAIL.AR 250
  # IMAIL.CF's first bytes: IMAIL's version and the structure revision of its IMAIL.AR.
  case $IMAIL_FORMAT in
    1.60) printf '\001\074\004\000' > IMAIL.CF ;;
    *) printf '\001\113\005\000' > IMAIL.CF ;;
  esac
else
  "$bin/make-sample-areas" IMAIL.AR 250
fi
cp "$bin/keelswap" keelswap
# Every output on, each in the demo directory under its own name.
outputs=()
while read -r name option rest; do
  outputs+=("--$option" on "--$option-path" "$demo/$name")
done < <("$bin/keelswap-config" --outputs)
"$bin/keelswap-config" keelswap --configured 1 \
  --imail-ar "$demo/IMAIL.AR" \
  "${outputs[@]}" \
  --default read=10 --default write=20 --default sysop=100/255/0/0/0 --groups-from-default \
  --group S:read=50/1/0/0/0
set +e
./keelswap > keelswap.log 2> keelswap.err
code=$?
set -e
echo "keelswap ended with exit code $code; its log is demo/keelswap.log"
head -n 4 keelswap.log
echo "   ..."
tail -n 6 keelswap.log
cat keelswap.err
echo
ls -l "$demo"
