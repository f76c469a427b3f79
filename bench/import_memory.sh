#!/usr/bin/env bash
# Peak memory of a CSV import against the file's size: tavrino-cli imports
# N generated rows into an empty profile; the profile's own share is the
# peak of importing one more row into the filled profile (its open, login
# and save), so that what the import itself holds is told apart.
# Run by hand; CI times nothing.
#   usage: bench/import_memory.sh [BIN_DIR] [ROWS...]   (default 100000 1000000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/bin}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)
work=$(mktemp -d /tmp/tavrino-import.XXXXXX)
trap 'rm -rf "$work"' EXIT
export TAVRINO_SETTINGS=$work/settings.ini XDG_RUNTIME_DIR=$work XDG_CACHE_HOME=$work XDG_STATE_HOME=$work
# Peak resident memory (MiB) of one command, stdin from a file.
peak() {
  /usr/bin/python3 - "$@" <<'PY'
import resource, subprocess, sys
stdin, *cmd = sys.argv[1:]
with open(stdin) as f:
    subprocess.run(cmd, stdin=f, stdout=subprocess.DEVNULL, check=True)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024)
PY
}
printf 'QUILT\n' >"$work/login"
printf '%-10s %10s %12s %14s %16s\n' rows "file MiB" "import MiB" "profile MiB" "import/file"
for n in "${sizes[@]}"; do
  db=$work/db$n
  mkdir -p "$db"
  "$bin/tavrino-cli" init --database "$db" >/dev/null 2>&1
  /usr/bin/python3 - "$n" "$work/rows.csv" <<'PY'
import sys
n, path = int(sys.argv[1]), sys.argv[2]
with open(path, "w") as f:
    # Short rows: a million of them still make a profile a read takes back.
    f.write("name,login_uri,login_username,login_password\n")
    for i in range(n):
        f.write(f"Site {i},https://s{i}.example,user{i},Pw-{i:07d}!\n")
PY
  printf 'name,login_uri,login_username,login_password\nOne more,https://x.example,me,pw\n' >"$work/one.csv"
  file_mib=$(( $(stat -c %s "$work/rows.csv") / 1048576 ))
  import_mib=$(peak "$work/login" "$bin/tavrino-cli" import Default "$work/rows.csv" --database "$db")
  profile_mib=$(peak "$work/login" "$bin/tavrino-cli" import Default "$work/one.csv" --database "$db")
  printf '%-10s %10s %12s %14s %16s\n' "$n" "$file_mib" "$import_mib" "$profile_mib" \
    "$(awk -v a="$import_mib" -v b="$profile_mib" -v f="$file_mib" 'BEGIN { printf "%.1f", (a - b) / f }')"
done
