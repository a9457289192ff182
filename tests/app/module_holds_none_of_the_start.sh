#!/bin/bash
# The program module must not carry a second copy of the start library's code: its globals
# would be built and destroyed twice (a double free at the end). Fails with the names found in
# both.   module_holds_none_of_the_start.sh START_LIBRARY MODULE
set -euo pipefail
strong() { nm -D --defined-only "$1" | awk '$2 ~ /^[TDBR]$/ && $3 !~ /^(__bss_start|_edata|_end)$/ {print $3}' | sort -u; }
both=$(comm -12 <(strong "$1") <(strong "$2"))
if [ -n "$both" ]; then
  echo "defined in both the start library and the module:"
  echo "$both" | c++filt | head -20
  exit 1
fi
echo "no code of the start library in the module"
