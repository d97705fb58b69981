#!/usr/bin/env bash
# Checks that no folder of src/ includes a header of a folder above it, by
# the order in src/LAYERS, and that msgc/ includes only platform/ and
# formats/ of the console's folders. Every `#include "folder/..."` is read;
# one naming a folder that src/LAYERS does not know is not the console's and
# is left alone.
#
# Includes that still run upward while the folders are being sorted are
# listed in tests/upward_includes.txt, one `file -> included header` a line.
# The check accepts those, and fails on a listed line that no longer occurs,
# so the list only ever shrinks.
#
#   tests/check_layers.sh [SOURCE_DIR]          the check (a test of ctest)
#   tests/check_layers.sh --list [SOURCE_DIR]   every upward include of the
#                                               tree, in the list's form
set -euo pipefail

list_only=0
if [ "${1:-}" = "--list" ]; then
  list_only=1
  shift
fi
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"
table=src/LAYERS
allowlist=tests/upward_includes.txt

declare -A level
n=0
while read -r line; do
  line="${line%%#*}"
  [ -z "${line//[[:space:]]/}" ] && continue
  for folder in $line; do level[$folder]=$n; done
  n=$((n + 1))
done <"$table"

problems=()
for dir in src/*/; do
  folder=$(basename "$dir")
  if [ -z "${level[$folder]+set}" ]; then
    problems+=("src/$folder/ is not in $table: add it at its level")
  fi
done

# The folders of the console that msgc/ may include.
declare -A msgc_may=([platform]=1 [formats]=1)

# One line per upward include: "file:line: text", and its list form.
found=()
found_keys=()
while IFS= read -r hit; do
  file="${hit%%:*}"
  rest="${hit#*:}"
  number="${rest%%:*}"
  [[ "${rest#*:}" =~ \"([^\"]*)\" ]] || continue
  header="${BASH_REMATCH[1]}"
  to="${header%%/*}"
  [ "$to" = "$header" ] && continue
  [ -z "${level[$to]+set}" ] && continue
  from="${file#*/}"
  from="${from%%/*}"
  if [ "${file%%/*}" = msgc ]; then
    [ -n "${msgc_may[$to]+set}" ] && continue
    found+=("$file:$number: msgc/ includes $to/ (it may include only platform/ and formats/): $header")
  else
    [ "$to" = "$from" ] && continue
    [ "${level[$to]}" -lt "${level[$from]}" ] && continue
    if [ "${level[$to]}" -eq "${level[$from]}" ]; then
      found+=("$file:$number: $from/ includes $to/, which is at its own level: $header")
    else
      found+=("$file:$number: $from/ includes the higher folder $to/: $header")
    fi
  fi
  found_keys+=("$file -> $header")
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src msgc \
           --include='*.h' --include='*.cpp' --include='*.inc' | sort -t: -k1,1 -k2,2n)

if [ "$list_only" = 1 ]; then
  printf '%s\n' "${found_keys[@]}" | sort -u
  exit 0
fi

declare -A allowed=()
while IFS= read -r line; do
  line="${line%%#*}"
  line="${line%"${line##*[![:space:]]}"}"
  [ -z "$line" ] && continue
  allowed[$line]=0
done <"$allowlist"

for i in "${!found[@]}"; do
  key="${found_keys[$i]}"
  if [ -n "${allowed[$key]+set}" ]; then
    allowed[$key]=1
  else
    problems+=("${found[$i]}")
  fi
done
for key in "${!allowed[@]}"; do
  if [ "${allowed[$key]}" = 0 ]; then
    problems+=("$allowlist: '$key' no longer occurs: delete the line")
  fi
done

if [ ${#problems[@]} -gt 0 ]; then
  printf '%s\n' "${problems[@]}" | sort
  echo "${#problems[@]} problem(s) with the folder order of $table"
  exit 1
fi
echo "No include runs upward beyond the ${#allowed[@]} listed in $allowlist"
