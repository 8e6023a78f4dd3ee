#!/usr/bin/env bash
# An install under a prefix other than the one the build was configured for
# (a home folder, /opt, a package unpacked for a check) must still find its
# switcher catalogues and example script in <prefix>/share/qlxbs.
#
# The installed catalogue gets brand names that exist nowhere else, so that
# their appearance in qlxbs-cli's table proves the prefix's own copy was read,
# not one next to the build's programs or under the configured prefix.
#
# Usage: relocated_install_test.sh BUILD_DIR
set -euo pipefail
build=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/elsewhere/qlxbs

cmake --install "$build" --prefix "$prefix" >/dev/null

data=$prefix/share/qlxbs
for f in Config/TallyCfg-v3-KB110.txt Config/TallyCfg-v3-KB330.txt \
         Config/TallyCfg-v3-KB440.txt examples/demo-script.txt; do
  [ -f "$data/$f" ] || { echo "not installed: $data/$f"; exit 1; }
done

# Brand name (second field) and its English note (third) of every line become
# "Relocated<index>".
catalogue=$data/Config/TallyCfg-v3-KB330.txt
# The catalogue is GBK: sed works on its bytes.
LC_ALL=C sed -i -E 's/^([0-9]+),[^,]*,[^,]*,/\1,Relocated\1,Relocated\1,/' "$catalogue"
grep -q '^0,Relocated0,' "$catalogue"

out=$work/read.txt
status=0
(cd "$work" && "$prefix/bin/qlxbs-cli" --log-dir "$work/log" --fast-link \
   read --simulate QLX-BS:2334 --wait 30 >"$out" 2>"$work/stderr.txt") || status=$?
if [ "$status" -ne 0 ]; then
  echo "installed qlxbs-cli read exited $status"; cat "$work/stderr.txt" "$out"; exit 1
fi
if ! grep -E '^switcherBrand .*Relocated[0-9]+' "$out"; then
  echo "switcherBrand shows no name from $catalogue:"; cat "$out"; exit 1
fi

# Without the prefix's catalogue the same run shows no such name: the name
# above came from the relocated data folder and nowhere else.
mv "$catalogue" "$catalogue.away"
(cd "$work" && "$prefix/bin/qlxbs-cli" --log-dir "$work/log" --fast-link \
   read --simulate QLX-BS:2334 --wait 30 >"$out" 2>"$work/stderr.txt") || true
if grep -q 'Relocated' "$out"; then
  echo "a name from the moved-away catalogue still shows:"; cat "$out"; exit 1
fi
echo "relocated install finds its data in $data"
