#!/bin/bash
# A benchmark's smoke run: it must end with status 0 and print its ratio line; its figures are
# not judged.   smoke.sh BENCHMARK [ARGUMENT ...]
output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
if [ "$status" -ne 0 ]; then
  echo "ended with status $status"
  exit 1
fi
if ! grep -Eq '^ratio to floor: [0-9]+(\.[0-9]+)?$' <<<"$output"; then
  echo "no line \"ratio to floor: X\""
  exit 1
fi
