#!/usr/bin/env bash
# scripts/make_user_folders gives a new run profile the XDG user folders of a desktop user's home.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$root/scripts/make_user_folders" "$scratch/home" "$scratch/config"
for folder in Desktop Documents Downloads Music Pictures Public Templates Videos; do
  [ -d "$scratch/home/$folder" ] || fail "no $folder folder"
done
grep -qx 'XDG_PICTURES_DIR="$HOME/Pictures"' "$scratch/config/user-dirs.dirs" || fail "user-dirs.dirs names no Pictures"
[ "$(wc -l < "$scratch/config/user-dirs.dirs")" -eq 8 ] || fail "user-dirs.dirs has not eight folders"

# A user's own choice of folders is kept.
echo 'XDG_PICTURES_DIR="$HOME/Bilder"' > "$scratch/config/user-dirs.dirs"
"$root/scripts/make_user_folders" "$scratch/home" "$scratch/config"
[ "$(cat "$scratch/config/user-dirs.dirs")" = 'XDG_PICTURES_DIR="$HOME/Bilder"' ] || fail "user-dirs.dirs replaced"
