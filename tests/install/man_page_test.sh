#!/usr/bin/env bash
# The manual page names the same commands and options as the program's
# --help, command by command, and every exit status --help mentions. Both
# sides are read as they stand, so a new option shows up here until the page
# describes it.
#
# Usage: man_page_test.sh PROGRAM MANPAGE
#
# --help: option lines start with blanks and a dash; the option names stand
# before the first gap of two blanks (CLI11's "Excludes: ..." note cut off).
# A "Subcommands:" block lists commands, each asked for its own --help. An
# "Exit status:" line names statuses as "N text; N text".
#
# Manual page (man(7) source): the tag line after each .TP names options;
# options under "OPTIONS" belong to the program, those under ".SS NAME" in
# "COMMANDS" to that command; .TP tags under "EXIT STATUS" are statuses.
set -euo pipefail
program=$1
page=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

options_of_help() { # scope < help text
  sed -nE 's/^ +(-.*)$/\1/p' |
    sed -E 's/ (Excludes|Needs):.*//; s/  .*//' |
    grep -oE '(^|[ ,])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[ ,]//' |
    sed "s/^/$1 /"
}

"$program" --help >"$work/help.txt"
options_of_help global <"$work/help.txt" >"$work/help-options.txt"
sed -nE '/^Subcommands:/,/^$/ s/^ +([a-z][a-z0-9-]*) .*/\1/p' "$work/help.txt" \
  >"$work/help-commands.txt"
while read -r command; do
  "$program" "$command" --help | options_of_help "$command" >>"$work/help-options.txt"
done <"$work/help-commands.txt"
grep -E '^Exit status:' "$work/help.txt" | grep -oE '(: |; )[0-9]+ ' | grep -oE '[0-9]+' \
  >"$work/help-status.txt" || true

# De-escaped manual page: "\-" is "-", font changes and quotes go.
sed -E 's/\\-/-/g; s/\\f[BIRP]//g; s/\\&//g; s/"//g' "$page" | awk '
  /^\.SH / { section = substr($0, 5); scope = "global"; next }
  /^\.SS / { if (section == "COMMANDS") { scope = $2; print "command " scope }; next }
  /^\.TP/  { tag = 1; next }
  tag {
    tag = 0
    if (section == "EXIT STATUS") { print "status " $2; next }
    if (section != "OPTIONS" && section != "COMMANDS") next
    for (i = 1; i <= NF; i++) {
      word = $i; sub(/,$/, "", word)
      if (word ~ /^--?[A-Za-z][A-Za-z0-9-]*$/) print "option " scope " " word
    }
  }' >"$work/man.txt"
sed -n 's/^option //p' "$work/man.txt" >"$work/man-options.txt"
sed -n 's/^command //p' "$work/man.txt" >"$work/man-commands.txt"
sed -n 's/^status //p' "$work/man.txt" >"$work/man-status.txt"

failed=0
compare() { # what help-file man-file
  if ! diff <(sort -u "$2") <(sort -u "$3") >"$work/diff.txt"; then
    echo "$1 differ between --help (<) and $page (>):"
    cat "$work/diff.txt"
    failed=1
  fi
}
compare options "$work/help-options.txt" "$work/man-options.txt"
compare commands "$work/help-commands.txt" "$work/man-commands.txt"
missing=$(comm -23 <(sort -u "$work/help-status.txt") <(sort -u "$work/man-status.txt"))
if [ -n "$missing" ]; then
  echo "exit statuses in --help but not under EXIT STATUS in $page:" $missing
  failed=1
fi
[ -s "$work/help-options.txt" ] || { echo "no options read from --help"; failed=1; }

if [ "$failed" = 0 ]; then
  echo "$page names the $(sort -u "$work/help-options.txt" | wc -l) options," \
    "$(wc -l <"$work/help-commands.txt") commands and" \
    "$(wc -l <"$work/help-status.txt") exit statuses of --help"
fi
exit "$failed"
