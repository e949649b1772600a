#!/usr/bin/env bash
# ./scripts/play's runtime folder and its test of a running server, without building or starting
# anything real: the build folder given holds no programs, so every run ends when it tries to
# start the server. Without XDG_RUNTIME_DIR the folder is made private in TMPDIR; one that is not
# a folder of this user's with mode 0700 is refused; a process named brinefleet-server that is not
# this build's server is not taken for the running server.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
sleeper=
trap '[ -z "$sleeper" ] || kill "$sleeper" 2>/dev/null; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/build" "$scratch/tmp"
export BRINEFLEET_PLAY_BUILD=$scratch/build TMPDIR=$scratch/tmp
unset XDG_RUNTIME_DIR
folder=$scratch/tmp/brinefleet-$(id -u)
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
play() {
  "$root/scripts/play" >"$scratch/out" 2>&1 || true
}

# Made private when absent.
play
[ "$(stat -c '%a %u' "$folder")" = "700 $(id -u)" ] || fail "the new folder is $(stat -c '%a %u' "$folder")"
grep -q "did not start" "$scratch/out" || fail "a private folder was not used: $(cat "$scratch/out")"

# Refused: open to others, a link to a folder of ours, owned by someone else.
refused() {
  play
  grep -q "Refusing the runtime folder" "$scratch/out" || fail "$1 was taken: $(cat "$scratch/out")"
  [ ! -e "$folder/brinefleet-play/server.log" ] || fail "$1: the script wrote into it"
}
rm -rf "$folder" && mkdir -m 777 "$folder" && chmod 777 "$folder"
refused "a folder of mode 0777"
rm -rf "$folder" && mkdir -m 700 "$scratch/elsewhere" && ln -s "$scratch/elsewhere" "$folder"
refused "a link"
if [ "$(id -u)" = 0 ]; then
  rm -rf "$folder" && mkdir -m 700 "$folder" && chown nobody "$folder"
  refused "a folder owned by nobody"
fi

# Another program named brinefleet-server, whose pid stands in server.pid, is not this build's
# server: the script starts its own instead of pointing the window at it.
rm -rf "$folder"
play
mkdir -p "$scratch/other"
cp "$(command -v sleep)" "$scratch/other/brinefleet-server"
"$scratch/other/brinefleet-server" 30 &
sleeper=$!
echo "$sleeper" >"$folder/brinefleet-play/server.pid"
echo "server.host = 127.0.0.1" >"$folder/brinefleet-play/client.conf"
play
if grep -q "Using the running server" "$scratch/out"; then
  fail "a foreign brinefleet-server was taken for the running server"
fi

[ "$failures" = 0 ] && echo "the runtime folder is private and the running server is checked by its path"
exit "$failures"
