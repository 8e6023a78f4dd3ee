#!/usr/bin/env bash
# Every place that names the tool's version names the project's one version:
# qlxbs-cli --version, the manual pages' headers and the software-centre
# entry. (The window's title and About box are checked by the window tests.)
#
# Usage: version_test.sh VERSION CLI METAINFO MANPAGE...
set -euo pipefail
version=$1 cli=$2 metainfo=$3
shift 3
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

got=$("$cli" --version)
[ "$got" = "$version" ] || fail "qlxbs-cli --version says '$got', the project is at $version"
grep -q "<release version=\"$version\"" "$metainfo" || fail "$metainfo names another release"
for page in "$@"; do
  grep -q "^\.TH .* \"qlxbs $version\"" "$page" || fail "$page: its .TH names another version"
done
exit $failed
