#!/usr/bin/env bash
# Tab completion of qlxbs-cli, driven the way bash drives it: COMP_WORDS and
# COMP_CWORD set, the completion function called, COMPREPLY read.
#
# Usage: completion_test.sh QLXBS_CLI COMPLETION_FILE
set -uo pipefail
cli=$1
source "$2"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/profiles"
touch "$work/profiles/hall-a.json" "$work/profiles/notes.txt" "$work/script-a.txt" \
  "$work/profiles/hall-a.csv"

failed=0
# expect "words typed, the last being completed" "expected COMPREPLY"
expect() {
  local -a words
  read -r -a words <<<"$1"
  [[ $1 == *" " ]] && words+=("")
  COMP_WORDS=("$cli" "${words[@]}")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _qlxbs_cli 2>/dev/null
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  local want
  want=$(printf '%s\n' $2 | sort | tr '\n' ' ')
  if [ "$got" != "$want" ]; then
    echo "qlxbs-cli $1<Tab>: got [$got], expected [$want]"
    failed=1
  fi
}

cd "$work"
expect " " "ports read write import"
expect "--log-dir $work/profiles w" "write"
expect "--l" "--log-dir"
expect "ports --" "--help --json"
expect "read --s" "--simulate"
expect "write --port ttyUSB0 --v" "--verify"
expect "write --p" "--port --profile --plan"
expect "write --ch" "--channel-from --channel-skip"
expect "write --e" "--events"
expect "write --plan profiles/" "profiles/hall-a.csv"
expect "write --plan " "- profiles"
expect "write --channel-from " ""
expect "import --simulate Q" "QLX-BS:"
expect "write returnV" "returnVolume="
expect "write channel=33 power" "powerLevel="
expect "write channel=" ""
expect "write --profile profiles/" "profiles/hall-a.json"
expect "import --port ttyUSB0 scr" "script-a.txt"
expect "read --port " "$("$cli" ports 2>/dev/null | cut -f1)"

# The names offered for NAME=VALUE are the members `read --json` prints,
# without the two that only describe the station.
names=$("$cli" --log-dir "$work/log" --fast-link read --simulate QLX-BS:2334 --wait 30 --json \
          2>/dev/null | grep -oE '"[A-Za-z]+":' | tr -d '":' | grep -vxE 'family|version' | sort)
if [ -z "$names" ]; then
  echo "read --json printed no members"
  failed=1
elif [ "$names" != "$(printf '%s\n' $_qlxbs_cli_settings | sort)" ]; then
  echo "setting names differ from read --json:"
  diff <(echo "$names") <(printf '%s\n' $_qlxbs_cli_settings | sort)
  failed=1
fi
[ "$failed" = 0 ] && echo "completion offers what qlxbs-cli takes"
exit "$failed"
