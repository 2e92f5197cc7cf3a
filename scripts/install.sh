#!/usr/bin/env bash
# Installs Ordello for one user, or takes it out again; no root is needed for a prefix of one's own.
#   scripts/install.sh [PREFIX]                     builds the optimized program (build-release/) and installs it
#   scripts/install.sh --from BUILD_DIR [PREFIX]    installs a build that exists already
#   scripts/install.sh --uninstall [PREFIX]         removes what an install put there
# PREFIX defaults to ~/.local: the program lands in PREFIX/bin, its desktop entry, icon, file kinds, help
# pages, sounds, import scripts and scripting interfaces under PREFIX/share. The list of installed files is kept as
# PREFIX/share/ordello/install_manifest.txt, which the uninstall reads; the library and the settings are
# never touched.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  echo "usage: $0 [--from BUILD_DIR | --uninstall] [PREFIX]" >&2
  exit 2
}

mode=install
from=""
while [ $# -gt 0 ]; do
  case "$1" in
    --from)
      [ $# -ge 2 ] || usage
      from=$2
      shift 2
      ;;
    --uninstall)
      mode=uninstall
      shift
      ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -le 1 ] || usage
prefix=${1:-$HOME/.local}
[ "$mode" = uninstall ] || mkdir -p "$prefix"
if [ ! -d "$prefix" ]; then
  echo "No Ordello installed in $prefix: there is no such folder." >&2
  exit 1
fi
prefix=$(cd "$prefix" && pwd)
manifest="$prefix/share/ordello/install_manifest.txt"
applications="$prefix/share/applications"
schemes=(x-scheme-handler/ordello x-scheme-handler/x-com-vantorel-ordello-support)
# The kinds of Ordello's own files, declared in share/mime/packages/ordello.xml.
file_types=(application/x-ordello-library application/x-ordello-backup application/x-ordello-compressed-backup
  application/x-ordello-search-record)
mime="$prefix/share/mime"

refresh_desktop_database() {
  if command -v update-desktop-database >/dev/null 2>&1 && [ -d "$applications" ]; then
    update-desktop-database "$applications"
    echo "Updated the desktop entries' cache in $applications."
  fi
}

# The file kinds the desktop knows are built from the packages folder; one left empty builds nothing.
refresh_mime_database() {
  if [ ! -d "$mime/packages" ]; then
    # Nothing else declared kinds here: what is left was built from Ordello's declaration alone.
    if [ -d "$mime" ]; then rm -rf -- "$mime"; fi
  elif command -v update-mime-database >/dev/null 2>&1; then
    update-mime-database "$mime"
    echo "Updated the file kinds in $mime."
  fi
}

if [ "$mode" = uninstall ]; then
  if [ ! -f "$manifest" ]; then
    echo "No Ordello installed in $prefix: $manifest is missing." >&2
    exit 1
  fi
  removed=0
  folders=()
  # CMake ends the list without a line break: the last name counts too.
  while IFS= read -r file || [ -n "$file" ]; do
    # Only what lies inside the prefix: the list is a file anyone could have edited.
    case "$file" in "$prefix"/*) ;; *) continue ;; esac
    if [ -f "$file" ] || [ -L "$file" ]; then
      rm -f -- "$file"
      removed=$((removed + 1))
    fi
    folders+=("$(dirname "$file")")
  done <"$manifest"
  rm -f -- "$manifest"
  folders+=("$(dirname "$manifest")")
  # The folders the files leave empty, deepest first, up to the prefix itself.
  mapfile -t folders < <(printf '%s\n' "${folders[@]}" | sort -u -r)
  for folder in "${folders[@]}"; do
    while [ "$folder" != "$prefix" ] && [ "${folder#"$prefix"/}" != "$folder" ] &&
      rmdir -- "$folder" 2>/dev/null; do
      folder=$(dirname "$folder")
    done
  done
  refresh_desktop_database
  refresh_mime_database
  # A cache of no entries is all that is left of a folder only Ordello's entry was in.
  if [ "$(ls -A "$applications" 2>/dev/null)" = mimeinfo.cache ]; then
    rm -f -- "$applications/mimeinfo.cache"
    rmdir -- "$applications" "$prefix/share" 2>/dev/null || true
  fi
  echo "Removed Ordello from $prefix ($removed files); the library and the settings stay."
  exit 0
fi

if [ -z "$from" ]; then
  "$root/scripts/build.sh" release
  from="$root/build-release"
fi
if [ ! -f "$from/cmake_install.cmake" ]; then
  echo "$from holds no configured build of Ordello." >&2
  exit 1
fi
from=$(cd "$from" && pwd)
cmake --install "$from" --prefix "$prefix" >/dev/null
mkdir -p "$(dirname "$manifest")"
cp "$from/install_manifest.txt" "$manifest"
echo "Installed Ordello into $prefix ($(sort -u "$manifest" | grep -c .) files, listed in $manifest)."

# Whether the folder is one of the XDG data folders, where the desktop looks for entries and link handlers.
among_data_folders() {
  local wanted candidate
  wanted=$(cd "$1" && pwd -P)
  local folders="${XDG_DATA_HOME:-$HOME/.local/share}:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
  local IFS=:
  for candidate in $folders; do
    [ -n "$candidate" ] && [ -d "$candidate" ] || continue
    [ "$(cd "$candidate" && pwd -P)" = "$wanted" ] && return 0
  done
  return 1
}

refresh_desktop_database
refresh_mime_database
seen=""
among_data_folders "$prefix/share" && seen=yes
if command -v xdg-mime >/dev/null 2>&1; then
  # xdg-mime finds the entry through the XDG data folders: one outside them is registered all the same,
  # but opens links only once the folder is among them.
  xdg-mime default ordello.desktop "${schemes[@]}" "${file_types[@]}"
  if [ -n "$seen" ]; then
    echo "Ordello opens ordello: links, support links and its libraries and backups for $(id -un) (xdg-mime)."
  else
    echo "Ordello is registered for ordello: links, support links and its libraries and backups for $(id -un) (xdg-mime)."
  fi
else
  echo "xdg-mime is not installed: ordello: links are not registered (scripts/deps.sh installs xdg-utils)."
fi
if [ -z "$seen" ]; then
  echo "$prefix/share is not among the XDG data folders: links open Ordello, and the applications menu"
  echo "lists it, only once it is. Add this line to your session's profile (~/.profile) and log in again:"
  echo "  export XDG_DATA_DIRS=\"$prefix/share:\${XDG_DATA_DIRS:-/usr/local/share:/usr/share}\""
fi
icons="$prefix/share/icons/hicolor"
if [ -f "$icons/index.theme" ] && command -v gtk-update-icon-cache >/dev/null 2>&1; then
  gtk-update-icon-cache --quiet "$icons"
  echo "Updated the icon cache in $icons."
fi
case ":$PATH:" in
  *":$prefix/bin:"*) ;;
  *) echo "$prefix/bin is not on the PATH: add it there so that desktop entries and key bindings find ordello." ;;
esac
