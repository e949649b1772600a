#!/usr/bin/env bash
# ./scripts/play under Xvfb with the programs of a build folder: the window shows the start screen
# (a screenshot with the start screen's colours, kept as SCREENSHOT), and stopping the script stops
# the client and the server it started.
# Usage: play-script-test.sh BUILD_FOLDER SCREENSHOT
set -euo pipefail
build=$1
screenshot=$2
root=$(cd "$(dirname "$0")/../.." && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/runtime" "$scratch/config" "$scratch/data"
chmod 700 "$scratch/runtime"
export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/runtime XDG_CONFIG_HOME=$scratch/config
export XDG_DATA_HOME=$scratch/data BRINEFLEET_PLAY_BUILD=$build SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -euo pipefail
  "$0/scripts/play" >"$XDG_RUNTIME_DIR/play.out" 2>&1 &
  play=$!
  colours=0
  for _ in $(seq 150); do
    sleep 0.2
    import -window root "$1" 2>/dev/null || continue
    colours=$(convert "$1" -format %k info:)
    [ "$colours" -gt 20 ] && break
  done
  server=$(cat "$XDG_RUNTIME_DIR/brinefleet-play/server.pid")
  kill -TERM "$play"
  wait "$play" || true
  cat "$XDG_RUNTIME_DIR/play.out"
  if [ "$colours" -le 20 ]; then
    echo "FAIL: the screen showed $colours colours, no start screen" >&2
    exit 1
  fi
  for _ in $(seq 50); do
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$server" 2>/dev/null; then
    echo "FAIL: the server (pid $server) still runs after the script ended" >&2
    exit 1
  fi
  echo "the start screen showed ($colours colours); the server stopped with the script"
' "$root" "$screenshot"
