# Sourced by scripts/play and scripts/cluster: where this user's runtime files go.
#
# Without XDG_RUNTIME_DIR the runtime folder lives in the shared temporary folder, where another
# user could have made it first and so control the pid files and the client's configuration: it
# must be a real folder (no link), owned by this user and private, or the script stops.
private_folder() {
  local folder=$1
  mkdir -m 700 "$folder" 2>/dev/null || true
  if [ -L "$folder" ] || [ ! -d "$folder" ] || [ "$(stat -c %u "$folder")" != "$(id -u)" ] ||
    [ "$(stat -c %a "$folder")" != 700 ]; then
    echo "Refusing the runtime folder $folder: it must be a folder owned by you with mode 0700" \
      "(remove it, or set XDG_RUNTIME_DIR)." >&2
    exit 1
  fi
}

# Prints the folder under which the scripts keep their runtime folders: XDG_RUNTIME_DIR, else a
# private folder of this user's in the temporary folder (refused, and the script stopped, when it
# is not private).
runtime_base() {
  if [ -n "${XDG_RUNTIME_DIR:-}" ]; then
    echo "$XDG_RUNTIME_DIR"
  else
    private_folder "${TMPDIR:-/tmp}/brinefleet-$(id -u)"
    echo "${TMPDIR:-/tmp}/brinefleet-$(id -u)"
  fi
}
