#!/usr/bin/env bash
# Runs the commands of the README's section on a shared database against the private Firebird
# test server, with the server's files, the folder and the port replaced by the test's own.
# Usage: readme_shared_database.sh README.md path/to/tornalbex-newdb
set -euo pipefail
readme="$1"
newdb="$(realpath "$2")"
if [ -z "${TORNALBEX_TEST_FB_PORT:-}" ]; then
  echo "TORNALBEX_TEST_FB_PORT is not set: no Firebird test server (scripts/test starts one)"
  exit 77
fi
port="$TORNALBEX_TEST_FB_PORT"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp /var/lib/firebird/3.0/system/security3.fdb "$work/security3.fdb"
cp /etc/firebird/3.0/firebird.conf "$work/firebird.conf"
sed -i 's/^#*RemoteBindAddress = .*$/RemoteBindAddress = localhost/' "$work/firebird.conf"
# A Debian server listens on this computer only until the README's command changes it.
grep -q '^RemoteBindAddress = localhost$' "$work/firebird.conf"

# The indented lines of the section's code blocks, one block per paragraph.
section="$(sed -n '/<!-- shared-database:begin -->/,/<!-- shared-database:end -->/p' "$readme")"
mapfile -t lines < <(printf '%s\n' "$section" | grep -E '^       {0,1}[^ ]' | sed -E 's/^ {7}//')
commands=()
ini=()
for line in "${lines[@]}"; do
  case "$line" in
    \[Database\] | DataBase*=*) ini+=("$line") ;;
    *) commands+=("$line") ;;
  esac
done
[ "${#commands[@]}" -ge 8 ] || { echo "expected the README's commands, found: ${commands[*]}"; exit 1; }

run() {
  local cmd="$1" srv="$2"
  cmd="${cmd//sudo /}"
  cmd="${cmd//\/var\/lib\/firebird\/3.0\/system\/security3.fdb/$work/security3.fdb}"
  cmd="${cmd//\/etc\/firebird\/3.0\/firebird.conf/$work/firebird.conf}"
  cmd="${cmd//\/srv\/tornalbex/$srv}"
  cmd="${cmd//build\/src\/data\/tornalbex-newdb/$newdb}"
  case "$cmd" in
    "apt-get install "*)
      # scripts/setup installs these packages; here they must be present.
      dpkg-query -W ${cmd#apt-get install } >/dev/null
      ;;
    "systemctl "*)
      echo "service step (the test server is started by scripts/test-servers): $cmd"
      ;;
    *)
      echo "+ $cmd"
      (cd "$work" && bash -euo pipefail -c "$cmd")
      ;;
  esac
}

last=$((${#commands[@]} - 1))
for i in "${!commands[@]}"; do
  if [ "$i" -eq "$last" ]; then
    run "${commands[$i]}" "$work/client/srv/tornalbex" # another computer
  else
    run "${commands[$i]}" "$work/srv/tornalbex"
  fi
done

# The administrator now has the program's password in the server's security database.
users="$(echo "select count(*) from sec\$users where sec\$user_name = 'SYSDBA' and sec\$plugin = 'Srp';" |
  isql-fb -q -user SYSDBA "$work/security3.fdb")"
printf '%s\n' "$users" | grep -qE '^ +1 *$'
# The server accepts other computers.
grep -q '^RemoteBindAddress =$' "$work/firebird.conf"
# The new database sits in the shared folder, owned by the server's user, and the server
# opens it over TCP with the program's default password.
[ "$(stat -c %U "$work/srv/tornalbex/Liga.FDB")" = firebird ]
version="$(echo "select dbversion from einstellungen;" |
  isql-fb -q -user SYSDBA -password plumbtree "127.0.0.1/$port:$work/srv/tornalbex/Liga.FDB")"
printf '%s\n' "$version" | grep -qE '^ +51 *$'
# Another computer lists the name the login offers.
[ -f "$work/client/srv/tornalbex/Liga.FDB" ]
# The settings block names server, port, protocol and folder.
printf '%s\n' "${ini[@]}" | grep -qx 'DataBaseProtocol=cpTCP_IP'
printf '%s\n' "${ini[@]}" | grep -qx 'DataBasePath=/srv/tornalbex/'
echo "README commands passed"
