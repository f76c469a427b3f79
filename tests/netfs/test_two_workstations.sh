#!/usr/bin/env bash
# Two workstations share one database folder over a network file system
# (two sshfs mounts of it, see sshfs_rig.sh), with a third working on the
# server's own disk, and save the same profile with tavrino-cli at the same
# time, or get killed while saving. No profile may be lost: every save is
# merged with those made meanwhile and lands, and a save cut off on one
# workstation is recovered by the other, but only once it has stood for the
# abandoned age.
#   usage: test_two_workstations.sh BIN_DIR FIXTURES_DIR
#   TAVRINO_RIG_ROUNDS (20) rounds of concurrent saves, TAVRINO_RIG_KILLS (6)
#   killed saves; TAVRINO_RIG_SEALED=1 runs it all on sealed profiles;
#   TAVRINO_RIG_WORKSTATIONS ("a b c") who saves in each round: a workstation
#   with a mount of its own (RIG_MOUNTS, 2) works through it, any other on
#   the server's disk. TAVRINO_RIG=gvfs: the two mounts are GNOME's of an
#   SMB share (gvfs_rig.sh), not sshfs.
set -uo pipefail
bin=$1
fixtures=$2
rounds=${TAVRINO_RIG_ROUNDS:-20}
kills=${TAVRINO_RIG_KILLS:-6}
ext=dat
sealed=
if [ "${TAVRINO_RIG_SEALED:-0}" = 1 ]; then ext=sealed sealed=--sealed; fi
here=$(cd "$(dirname "$0")" && pwd)
# TAVRINO_RIG=gvfs: an SMB share as GNOME mounts it (gvfs_rig.sh) instead.
source "$here/${TAVRINO_RIG:-sshfs}_rig.sh"

work=$(mktemp -d /tmp/tavrino-ws.XXXXXX)
shared=$work/shared
workstations=${TAVRINO_RIG_WORKSTATIONS:-a b c}
mkdir -p "$shared"
for ws in $workstations; do mkdir -m 700 -p "$work/run-$ws"; done
watcher=
trap '[ -n "$watcher" ] && kill $watcher 2>/dev/null; rig_down; rm -rf "$work"' EXIT
rig_up "$shared" || exit $?

export TAVRINO_PAUSE_MS=${TAVRINO_PAUSE_MS:-100}
abandoned_ms=6000
export TAVRINO_ABANDONED_MS=$abandoned_ms
# Each workstation has its own runtime folder (its notes of saves seen).
on() {
  local ws=$1
  shift
  local var=MOUNT_${ws^^}
  local mount=${!var:-$shared}
  XDG_STATE_HOME=$work/run-$ws XDG_CACHE_HOME=$work/run-$ws XDG_RUNTIME_DIR=$work/run-$ws TAVRINO_SETTINGS=$work/$ws.ini \
    "$bin/tavrino-cli" "$@" --database "$mount"
}
fail() {
  echo "FAIL: $*" >&2
  ls -la "$shared" >&2
  cat "$shared/TavrinoErrors.log" "$work"/?.out >&2 2>/dev/null
  exit 1
}
csv() { # description -> a one-record CSV file
  local f=$work/$1.csv
  printf 'Category,Description,UserCode,Password,Notes,ExpiryDate,WebSite,Email\nWeb,%s,me,pw,,,,\n' "$1" >"$f"
  echo "$f"
}
# sshfs (libfuse) keeps a file that is removed right after a close under a
# ".fuse_hidden…" name now and then, whoever removes it (a C loop of
# open-close-unlink leaves one in three). Those are the mount's, not ours.
files() { (cd "$shared" && ls -A | grep -v -e '^TavrinoErrors.log' -e '^\.fuse_hidden' | tr '\n' ' '); }
# The names given, in the order files() lists them.
listed() { tr ' ' '\n' <<<"$*" | grep . | sort | tr '\n' ' '; }
descriptions() { # profile, login lines -> one description a line
  printf "$2" | on b dump "$1" | grep '"Description"' | sed 's/.*"Description": "\(.*\)",*/\1/'
}

# 1. A lone save through a network mount leaves no ".bak" (the history of
# what saves replace lives beside the profile).
on a create Work $sealed >/dev/null || fail "create"
printf 'QUILT\n' | on a import Work "$(csv lone)" >/dev/null || fail "lone import"
[ "$(files)" = "$(listed Work.$ext Work.history)" ] || fail "after a lone save the folder holds: $(files)"
descriptions Work 'QUILT\n' | grep -qx lone || fail "the lone save is not in the file"
echo "lone save: ok"

# 2. All three workstations save at once, round after round, while a watcher
# lists the folder: the profile is always there as Work.EXT or Work.EXT.bak,
# and every save lands (a save that meets another's is merged with it).
(
  while [ -d "$shared" ]; do
    l=$(ls -A "$shared")
    case " $(echo $l) " in *" Work.$ext "* | *" Work.$ext.bak "*) ;; *) echo "$l" >>"$work/vanished" ;; esac
  done
) &
watcher=$!
landed=0 refused=0 lost=0 ghosts=0
declare -a done_ones=()
for r in $(seq 1 "$rounds"); do
  declare -A pid=() rc=()
  for ws in $workstations; do
    printf 'QUILT\n' | on $ws import Work "$(csv "$ws$r")" >"$work/$ws.out" 2>&1 &
    pid[$ws]=$!
  done
  for ws in $workstations; do
    wait ${pid[$ws]}
    rc[$ws]=$?
  done
  [ "$(files)" = "$(listed Work.$ext Work.history)" ] || fail "round $r: the folder holds: $(files)"
  now=$(descriptions Work 'QUILT\n') || fail "round $r: the profile can not be read"
  for side in $workstations; do
    if [ "${rc[$side]}" -eq 0 ]; then
      landed=$((landed + 1))
      done_ones+=("$side$r")
    else
      refused=$((refused + 1))
      echo "round $r: the save of $side was refused: $(cat "$work/$side.out")" >&2
      grep -qx "$side$r" <<<"$now" && ghosts=$((ghosts + 1)) && echo "round $r: refused save of $side is in the file: $(cat "$work/$side.out")" >&2
    fi
  done
  for d in "${done_ones[@]}"; do
    grep -qx "$d" <<<"$now" || { lost=$((lost + 1)); echo "round $r: save $d is gone" >&2; }
  done
  [ $lost -eq 0 ] && [ $ghosts -eq 0 ] || break
done
kill $watcher 2>/dev/null
wait $watcher 2>/dev/null
watcher=
vanished=0
[ -f "$work/vanished" ] && vanished=$(wc -l <"$work/vanished")
echo "concurrent saves: $rounds rounds, $landed landed, $refused refused, $lost lost, $ghosts ghosts, profile missing from $vanished listings"
[ $lost -eq 0 ] && [ $ghosts -eq 0 ] && [ "$vanished" -eq 0 ] || fail "concurrent saves lost data"
[ $refused -eq 0 ] || fail "$refused saves were refused"

# 2b. Each workstation changes a record of its own at the same time, round
# after round: the saves meet and merge, and every version one of them
# replaced is in the history, none lost and none twice.
hrounds=${TAVRINO_RIG_HISTORY_ROUNDS:-5}
for ws in $workstations; do
  printf 'QUILT\npw\n' | on a add Work "own-$ws" "user-$ws-0" >/dev/null || fail "own-$ws could not be added"
done
for r in $(seq 1 "$hrounds"); do
  declare -A pid=()
  for ws in $workstations; do
    printf 'QUILT\n' | on $ws edit Work "own-$ws" --user "user-$ws-$r" >"$work/$ws.out" 2>&1 &
    pid[$ws]=$!
  done
  for ws in $workstations; do
    wait ${pid[$ws]} || fail "history round $r: the edit of $ws failed: $(cat "$work/$ws.out")"
  done
done
for ws in $workstations; do
  h=$(printf 'QUILT\n' | on b history Work "own-$ws" 2>/dev/null | grep -P '^\d+\t') ||
    fail "the history of own-$ws can not be read"
  n=$(grep -c . <<<"$h")
  [ "$n" -eq "$hrounds" ] || fail "own-$ws has $n earlier versions, not $hrounds: $h"
  for r in $(seq 0 $((hrounds - 1))); do
    grep -q "user-$ws-$r\b" <<<"$h" || fail "the version user-$ws-$r of own-$ws is not in its history: $h"
  done
done
echo "history at once: $hrounds rounds on $(wc -w <<<"$workstations") workstations, every replaced version kept"

# 3. A save killed on workstation A: B lists the profile at once, waits
# while the save could still be going on, and recovers it only after the
# abandoned age, with the old or the new content.
cp "$fixtures/Big.dat" "$shared/Big.dat"
big_login='bulk\nBig pass 1\n'
printf "$big_login" >"$work/big.login"
if [ -n "$sealed" ]; then
  on a seal Big <"$work/big.login" >/dev/null || fail "Big could not be sealed"
fi
recovered=0
for k in $(seq 1 "$kills"); do
  before=$(descriptions Big "$big_login" | wc -l)
  # A simple command, so that $! is the saver itself and not a subshell.
  f=$(csv "k$k")
  XDG_STATE_HOME=$work/run-a XDG_CACHE_HOME=$work/run-a XDG_RUNTIME_DIR=$work/run-a TAVRINO_SETTINGS=$work/a.ini \
    "$bin/tavrino-cli" import Big "$f" --database "$MOUNT_A" <"$work/big.login" >/dev/null 2>&1 &
  pid=$!
  sleep "$(printf '0.%03d' $((RANDOM % 300 + 20)))"
  kill -9 $pid 2>/dev/null
  wait $pid 2>/dev/null
  on b list | grep -qx Big || fail "kill $k: Big is not listed ($(files))"
  if [ -e "$shared/Big.$ext.bak" ]; then
    start=$(date +%s%N)
    if printf "$big_login" | on b dump Big >/dev/null 2>&1; then
      fail "kill $k: the save cut off was taken over before the abandoned age"
    fi
    [ -e "$shared/Big.$ext.bak" ] || fail "kill $k: the .bak was touched before the abandoned age"
    sleep $((abandoned_ms / 1000 + 1))
    recovered=$((recovered + 1))
  fi
  after=$(descriptions Big "$big_login") || fail "kill $k: B can not read Big ($(files))"
  n=$(wc -l <<<"$after")
  [ "$n" -eq "$before" ] || [ "$n" -eq $((before + 1)) ] || fail "kill $k: $before records became $n"
  [ "$(files)" = "$(listed Big.$ext Big.history Work.$ext Work.history)" ] ||
    [ "$(files)" = "$(listed Big.$ext Work.$ext Work.history)" ] ||
    fail "kill $k: the folder holds: $(files)"
  # The history stands as the profile does: it reads, whatever the kill cut off.
  printf "$big_login" | on b deleted Big >/dev/null 2>"$work/deleted.err" ||
    fail "kill $k: the history of Big can not be read: $(cat "$work/deleted.err")"
done
echo "killed saves: $kills, $recovered recovered by the other workstation after the abandoned age"
# 4. By hand (TAVRINO_RIG_READS=N): B opens the profile N times while A
# saves it over and over; an open meets saves in progress and must wait for
# them, not fail. Prints how many opens failed.
reads=${TAVRINO_RIG_READS:-0}
if [ "$reads" -gt 0 ]; then
  (
    while [ ! -e "$work/stop" ]; do printf 'QUILT\n' | on a import Work "$(csv busy)" >/dev/null 2>&1; done
  ) &
  saver=$!
  failed=0
  for i in $(seq 1 "$reads"); do
    printf 'QUILT\n' | on b dump Work >/dev/null 2>>"$work/read-errors" || failed=$((failed + 1))
  done
  touch "$work/stop"
  wait $saver
  echo "opens during saves: $reads, failed: $failed"
  sort "$work/read-errors" 2>/dev/null | uniq -c | head -5
fi
echo "hidden files the mounts left: $(ls -A "$shared" | grep -c '^\.fuse_hidden')"
echo "PASS"
