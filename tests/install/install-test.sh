#!/usr/bin/env bash
# Installs a build into a temporary prefix and runs what was installed: both programs' --version,
# the server from its installed configuration, the game's start screen under Xvfb (a screenshot, the
# window's icon, no placeholder art), the validators of the desktop entry, the AppStream metadata and
# the manual pages, and a copied program without its assets. Where root and given the .deb files, it
# installs them with apt-get, runs them the same way (and checks the systemd unit) and removes them.
# Usage: install-test.sh BUILD_FOLDER [DEB_FOLDER]   (or the .deb folder in BRINEFLEET_DEB_FOLDER)
set -euo pipefail
build=$1
debs=${2:-${BRINEFLEET_DEB_FOLDER:-}}

scratch=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
mkdir -p "$scratch/home" "$scratch/runtime" "$scratch/config" "$scratch/data"
chmod 700 "$scratch/runtime"
# Nobody's own configuration: the installed one is the only one there is.
export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/runtime XDG_CONFIG_HOME=$scratch/config
export XDG_DATA_HOME=$scratch/data XDG_STATE_HOME=$scratch/state SDL_AUDIODRIVER=dummy
# The sanitizer build's programs report the desktop libraries' own leaks at exit; that is not ours.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

# expect_version PROGRAM TEXT: --version prints TEXT and exits 0.
expect_version() {
  local printed
  printed=$("$1" --version) || fail "$1 --version exited $?"
  [ "$printed" = "$2" ] || fail "$1 --version printed '$printed', not '$2'"
  echo "ok: $1 --version: $printed"
}

# start_server PROGRAM CONFIG: starts the server with no configuration but its installed one (ports of
# the system's choosing) and waits for "ready"; CONFIG is the file it must say it read.
start_server() {
  local out=$scratch/server.out
  # A data folder of each start's own: the packaged server does not meet the prefix's files.
  rm -rf "$scratch/server-data"
  "$1" --account-port 0 --game-port 0 --data-dir "$scratch/server-data" \
    --client-config-file "$scratch/client.conf" >"$out" 2>&1 &
  server_pid=$!
  for _ in $(seq 600); do
    grep -q "ready" "$out" && break
    kill -0 "$server_pid" 2>/dev/null || { cat "$out"; fail "$1 ended before it was ready"; }
    sleep 0.1
  done
  grep -q "ready" "$out" || { cat "$out"; fail "$1 was not ready within 60 s"; }
  # Lines may start with their syslog level ("<6>").
  sed 's/^<[0-7]>//' "$out" | grep -qxF "brinefleet-server: configuration $2" || { cat "$out"; fail "$1 did not read $2"; }
  kill -TERM "$server_pid"
  local status=0
  wait "$server_pid" || status=$?
  server_pid=
  [ $status -eq 0 ] || { cat "$out"; fail "$1 exited $status after SIGTERM"; }
  echo "ok: $1 read $2, was ready and stopped on SIGTERM"
}

# join PROGRAM: the game opened with the server's invite link asks (on the terminal, as the dummy video
# driver has no dialogs), and on "y" adds the server as the chosen profile.
join() {
  local link out=$scratch/join.out
  link=$(cat "$scratch/server-data/invite-link")
  echo y | SDL_VIDEODRIVER=dummy script -qec "$1 '$link'" /dev/null >"$out" 2>&1 &
  local joiner=$!
  for _ in $(seq 100); do
    grep -q "Brinefleet .* on dummy" "$out" && break
    sleep 0.1
  done
  kill "$joiner" 2>/dev/null
  pkill -TERM -P "$joiner" 2>/dev/null || true
  wait "$joiner" 2>/dev/null || true
  grep -q "Certificate thumbprint:" "$out" && grep -q "as the server profile" "$out" ||
    { cat "$out"; fail "$1 did not join through the invite link"; }
  grep -qx "server.profile = .*" "$XDG_CONFIG_HOME/brinefleet/brinefleet.conf" ||
    fail "joining chose no profile in $XDG_CONFIG_HOME/brinefleet/brinefleet.conf"
  rm -rf "$XDG_CONFIG_HOME/brinefleet"
  echo "ok: $1 joined the server through its invite link after asking"
}

# start_screen PROGRAM: the game's window under an Xvfb of its own shows the start screen.
start_screen() {
  local shot=$scratch/start.png log=$scratch/client.log
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    set -u
    env -u SDL_VIDEODRIVER LANGUAGE=de "$1" >"$3" 2>&1 &
    client=$!
    colours=0
    for _ in $(seq 150); do
      sleep 0.2
      import -window root "$2" 2>/dev/null || continue
      colours=$(convert "$2" -format %k info:)
      [ "$colours" -gt 20 ] && break
    done
    window=$(xdotool search --name "^Brinefleet" | head -1)
    icon=$( [ -n "$window" ] && xprop -id "$window" _NET_WM_ICON | head -c 200)
    kill -TERM "$client"
    wait "$client"
    status=$?
    echo "colours=$colours status=$status"
    case "$icon" in *"Icon (64 x 64)"*) echo "icon=64x64" ;; esac
  ' bash "$1" "$shot" "$log" >"$scratch/screen.out" 2>&1 || true
  grep -q "icon=64x64" "$scratch/screen.out" || { cat "$scratch/screen.out" "$log"; fail "the window has no 64x64 icon"; }
  local colours
  colours=$(sed -n 's/^colours=\([0-9]*\).*/\1/p' "$scratch/screen.out")
  [ "${colours:-0}" -gt 20 ] || { cat "$scratch/screen.out" "$log"; fail "the screen showed ${colours:-0} colours, no start screen"; }
  grep -q "status=0" "$scratch/screen.out" || { cat "$scratch/screen.out" "$log"; fail "$1 did not exit 0 on SIGTERM"; }
  if grep -q "placeholder" "$log"; then
    cat "$log"
    fail "$1 drew placeholders: its assets are incomplete"
  fi
  # The same lines went to the log file in the user's state folder.
  grep -q "Brinefleet .* on x11" "$XDG_STATE_HOME/brinefleet/brinefleet.log" ||
    fail "$1 wrote no log to $XDG_STATE_HOME/brinefleet/brinefleet.log"
  # Its catalogues were found where they were installed: LANGUAGE chose German.
  grep -q "Texts in de" "$XDG_STATE_HOME/brinefleet/brinefleet.log" ||
    { cat "$log"; fail "$1 did not find its German catalogue"; }
  rm -f "$XDG_STATE_HOME/brinefleet/brinefleet.log"
  # Where the window was is remembered for the next start.
  grep -q "window.width" "$XDG_CONFIG_HOME/brinefleet/settings" ||
    fail "$1 did not remember its window's place in $XDG_CONFIG_HOME/brinefleet/settings"
  rm -rf "$XDG_CONFIG_HOME/brinefleet"
  echo "ok: $1 showed the start screen ($colours colours) with its icon, in German, logged to its file, remembered its window and stopped on SIGTERM"
}

# validate PREFIX: the desktop entry, the metadata, the manual pages and the unit as installed.
validate() {
  desktop-file-validate "$1/share/applications/brinefleet.desktop" || fail "desktop-file-validate"
  appstreamcli validate --no-net --pedantic "$1/share/metainfo/org.brinefleet.brinefleet.metainfo.xml" \
    >"$scratch/appstream.out" 2>&1 || { cat "$scratch/appstream.out"; fail "appstreamcli validate"; }
  local page warnings
  for page in "$1/share/man/man6/brinefleet.6.gz" "$1/share/man/man1/brinefleet-server.1.gz"; do
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man $page: $warnings"
  done
  echo "ok: the desktop entry, the metadata and both manual pages validate"
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

# --- Into a temporary prefix --------------------------------------------------------------------
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
(cd "$prefix" && find . -type f | sort | grep -v '^./share/brinefleet/images/') >"$scratch/files"
for file in ./games/brinefleet ./bin/brinefleet-server ./etc/brinefleet-server/server.conf \
  ./lib/systemd/system/brinefleet-server.service ./share/applications/brinefleet.desktop \
  ./share/metainfo/org.brinefleet.brinefleet.metainfo.xml ./share/icons/hicolor/scalable/apps/brinefleet.svg \
  ./share/icons/hicolor/48x48/apps/brinefleet.png ./share/man/man6/brinefleet.6.gz \
  ./share/man/man1/brinefleet-server.1.gz ./share/brinefleet/fonts/DejaVuSans.ttf \
  ./share/brinefleet/images/app_icon.svg ./share/locale/de/LC_MESSAGES/brinefleet.mo \
  ./share/locale/es/LC_MESSAGES/brinefleet.mo; do
  [ -f "$prefix/$file" ] || { cat "$scratch/files"; fail "$file was not installed"; }
done
echo "ok: installed into a temporary prefix:"
sed 's/^/  /' "$scratch/files"

expect_version "$prefix/games/brinefleet" "Brinefleet $version"
expect_version "$prefix/bin/brinefleet-server" "brinefleet-server $version"
validate "$prefix"

# A copy of the program without its assets says so in one line and stops.
mkdir -p "$scratch/copy/bin"
cp "$prefix/games/brinefleet" "$scratch/copy/bin/"
status=0
SDL_VIDEODRIVER=dummy "$scratch/copy/bin/brinefleet" >"$scratch/copy.out" 2>&1 || status=$?
[ $status -ne 0 ] || fail "a copy without its assets exited 0"
[ "$(wc -l <"$scratch/copy.out")" -eq 1 ] && grep -q "no assets found in $scratch/copy/share/brinefleet" "$scratch/copy.out" ||
  { cat "$scratch/copy.out"; fail "a copy without its assets did not say so in one line"; }
echo "ok: a copy without its assets says: $(cat "$scratch/copy.out")"

start_server "$prefix/bin/brinefleet-server" "$prefix/etc/brinefleet-server/server.conf"
join "$prefix/games/brinefleet"
start_screen "$prefix/games/brinefleet"

# --- The Debian packages, where root ----------------------------------------------------------
if [ -z "$debs" ]; then
  echo "skipped: the .deb files (no folder given)"
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the .deb files (not root)"
  exit 0
fi
# One install at a time on a machine shared by several builds.
exec 9>/tmp/brinefleet-install-test.lock
flock -w 600 9 || fail "another install test holds /tmp/brinefleet-install-test.lock"
if dpkg-query -W -f='${Status}' brinefleet brinefleet-server 2>/dev/null | grep -q "install ok"; then
  fail "brinefleet or brinefleet-server is installed already; this test installs and removes them itself"
fi
purge() { DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq brinefleet brinefleet-server >/dev/null 2>&1 || true; }
trap 'purge; cleanup' EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "$(ls "$debs"/brinefleet_*.deb)" "$(ls "$debs"/brinefleet-server_*.deb)" >"$scratch/apt.out" 2>&1 ||
  { cat "$scratch/apt.out"; fail "apt-get install of the .deb files"; }
echo "ok: apt-get installed $(cd "$debs" && ls ./*.deb | tr '\n' ' ')"

expect_version /usr/games/brinefleet "Brinefleet $version"
expect_version /usr/bin/brinefleet-server "brinefleet-server $version"
validate /usr
verify=$(systemd-analyze verify /usr/lib/systemd/system/brinefleet-server.service 2>&1)
[ -z "$verify" ] || fail "systemd-analyze verify: $verify"
exposure=$(systemd-analyze security --offline=true /usr/lib/systemd/system/brinefleet-server.service 2>&1 | tail -1)
echo "ok: systemd-analyze verify says nothing; security: ${exposure#→ }"
start_server /usr/bin/brinefleet-server /etc/brinefleet-server/server.conf
join /usr/games/brinefleet
start_screen /usr/games/brinefleet

purge
for left in /usr/games/brinefleet /usr/bin/brinefleet-server /usr/share/brinefleet /etc/brinefleet-server \
  /usr/lib/systemd/system/brinefleet-server.service; do
  [ ! -e "$left" ] || fail "$left is still there after apt-get purge"
done
echo "ok: apt-get purge removed both packages and their files"
