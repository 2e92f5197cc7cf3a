#!/usr/bin/env bash
# Installs a finished build with scripts/install.sh into a prefix of its own, as a person would into
# ~/.local, and checks what the desktop sees: the entry, the link handler, the program started from the
# prefix (its help pages and sounds found), a link opened with xdg-open reaching the running instance over
# the session bus, and an uninstall that leaves nothing of the install behind but the library.
#   install_test.sh SOURCE_DIR BUILD_DIR
# Exits 77 (skipped) when the desktop tools it needs are missing, saying which.
set -uo pipefail
source_dir=$1
build_dir=$2
hang=120

missing=()
for tool in desktop-file-validate xdg-mime xdg-open dbus-daemon gdbus; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "[  SKIPPED ] not installed: ${missing[*]} (scripts/deps.sh installs desktop-file-utils, xdg-utils, dbus)"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/ordello-install.XXXXXX")
prefix="$work/prefix"
bus_pid=""
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# Nothing of the test's own desktop: a home, data and config folders of the prefix's, a session bus of its
# own and no desktop session, so that xdg-open takes the freedesktop way that any desktop honours. A
# display name makes xdg-open look for a handler; the program itself draws offscreen.
mkdir -p "$work/home" "$work/run" && chmod 700 "$work/run"
dbus-daemon --session --nofork --print-address >"$work/bus" 2>/dev/null &
bus_pid=$!
for _ in $(seq 1 $((hang * 10))); do
  [ -s "$work/bus" ] && break
  sleep 0.1
done
environment=(PATH="$prefix/bin:$PATH" HOME="$work/home" LANG=C.UTF-8 XDG_RUNTIME_DIR="$work/run"
  XDG_DATA_HOME="$prefix/share" XDG_CONFIG_HOME="$work/config" WAYLAND_DISPLAY=ordello-test-none
  QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$work/bus")")
# The sanitizers' settings of scripts/test.sh reach the installed program too.
for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
  [ -n "${!name:-}" ] && environment+=("$name=${!name}")
done
run() {
  env -i "${environment[@]}" "$@"
}

if ! run "$source_dir/scripts/install.sh" --from "$build_dir" "$prefix" >"$work/install.out" 2>&1; then
  cat "$work/install.out"
  echo "FAILED: scripts/install.sh --from $build_dir"
  exit 1
fi
cat "$work/install.out"
grep -q "^Ordello opens ordello: links" "$work/install.out" ||
  fail "the install into a data folder does not say that links open"
grep -q "not among the XDG data folders" "$work/install.out" &&
  fail "the install says that $prefix/share, the data home, is not among the XDG data folders"
cp "$prefix/share/ordello/install_manifest.txt" "$work/manifest"

# A prefix whose share the desktop does not look in: the install says that links and the entry work only
# once it is among the data folders, and how to put it there; listed in XDG_DATA_DIRS, that links open.
elsewhere="$work/elsewhere"
for data_dirs in "" "$elsewhere/share:/usr/share"; do
  settings=()
  [ -n "$data_dirs" ] && settings=(XDG_DATA_DIRS="$data_dirs")
  if ! run env "${settings[@]}" "$source_dir/scripts/install.sh" --from "$build_dir" "$elsewhere" \
    >"$work/elsewhere.out" 2>&1; then
    fail "scripts/install.sh --from $build_dir $elsewhere: $(cat "$work/elsewhere.out")"
  elif [ -z "$data_dirs" ]; then
    grep -q "^Ordello opens ordello: links" "$work/elsewhere.out" &&
      fail "the install outside the data folders says that links open: $(cat "$work/elsewhere.out")"
    grep -qF "only once it is" "$work/elsewhere.out" &&
      grep -qF "export XDG_DATA_DIRS=\"$elsewhere/share:" "$work/elsewhere.out" ||
      fail "the install outside the data folders does not say how links will open: $(cat "$work/elsewhere.out")"
  else
    grep -q "^Ordello opens ordello: links" "$work/elsewhere.out" && ! grep -q "not among" "$work/elsewhere.out" ||
      fail "the install into a folder of XDG_DATA_DIRS does not say that links open: $(cat "$work/elsewhere.out")"
  fi
  run "$source_dir/scripts/install.sh" --uninstall "$elsewhere" >/dev/null 2>&1 ||
    fail "scripts/install.sh --uninstall $elsewhere"
done
for file in bin/ordello share/applications/ordello.desktop share/icons/hicolor/scalable/apps/ordello.svg \
  share/ordello/help/index.html "share/ordello/Import Scripts/Default" \
  share/dbus-1/interfaces/com.vantorel.Ordello.Application.xml share/mime/packages/ordello.xml; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
  grep -qxF "$prefix/$file" "$work/manifest" || fail "not in the install's list: $file"
done

desktop-file-validate "$prefix/share/applications/ordello.desktop" || fail "the desktop entry does not validate"
handler=$(run xdg-mime query default x-scheme-handler/ordello)
[ "$handler" = ordello.desktop ] || fail "ordello: links go to '$handler', not ordello.desktop"
# A file manager hands Ordello's libraries, backups and search records to it: the entry names their kinds,
# the kinds are known by their names, and Ordello is their handler.
for kind in library:odllibrary backup:odlbackup compressed-backup:odlbackup.gz search-record:odl-metadata; do
  type="application/x-ordello-${kind%%:*}"
  grep -q "^MimeType=.*$type;" "$prefix/share/applications/ordello.desktop" || fail "the entry does not name $type"
  handler=$(run xdg-mime query default "$type")
  [ "$handler" = ordello.desktop ] || fail "$type goes to '$handler', not ordello.desktop"
  if command -v update-mime-database >/dev/null 2>&1; then
    grep -qxF "$type:*.${kind#*:}" "$prefix/share/mime/globs" || fail "*.${kind#*:} is not known as $type"
  fi
done

# The installed program, as the desktop starts it: it makes a new library and waits.
# Not through run(): a function in the background is a shell of its own, and the signal would end it.
env -i "${environment[@]}" ordello >"$work/program.out" 2>&1 &
program_pid=$!
logs="$prefix/share/Ordello/Logs"
log() { cat "$logs"/Ordello* 2>/dev/null; }
for _ in $(seq 1 $((hang * 10))); do
  log | grep -q "Launching the app took" && break
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
log | grep -q "Launching the app took" || fail "the installed Ordello did not finish launching: $(tail -n 20 "$work/program.out")"
log | grep -q "Creating new library at '$prefix/share/Ordello/Ordello Library.odllibrary'" ||
  fail "no new library was made"
if log | grep -E "Sound effects are off|help pages are not installed"; then
  fail "the installed Ordello misses its sounds or help pages"
fi

# A link, opened as a browser or a script opens it: the desktop entry's handler hands it to the running one.
run xdg-open 'ordello:///inbox/tasks?method=POST&title=Call+Ann' >"$work/open.out" 2>&1 ||
  fail "xdg-open failed: $(cat "$work/open.out")"
bus() {
  run gdbus call --session --dest com.vantorel.Ordello "$@" 2>&1
}
inbox=$(bus --object-path /com/vantorel/Ordello --method org.freedesktop.DBus.Properties.Get \
  com.vantorel.Ordello.Application Inbox | sed -n "s/.*'\(\/[^']*\)'.*/\1/p")
found=""
for _ in $(seq 1 $((hang * 10))); do
  [ -n "$inbox" ] || break
  bus --object-path "$inbox" --method com.vantorel.Ordello.Group.TaskProperties "['Title']" |
    grep -q "'Call Ann'" && found=yes && break
  sleep 0.1
done
[ -n "$found" ] || fail "the link added no \"Call Ann\" to the Inbox (Inbox object: '$inbox')"

kill -TERM "$program_pid"
wait "$program_pid"
status=$?
program_pid=""
[ "$status" -eq 0 ] || fail "Ordello ended with status $status on TERM: $(tail -n 30 "$work/program.out")"

if ! run "$source_dir/scripts/install.sh" --uninstall "$prefix" >"$work/uninstall.out" 2>&1; then
  fail "scripts/install.sh --uninstall: $(cat "$work/uninstall.out")"
fi
cat "$work/uninstall.out"
while IFS= read -r file || [ -n "$file" ]; do
  [ -e "$file" ] && fail "left behind: $file"
done <"$work/manifest"
for folder in bin share/ordello share/applications share/icons share/dbus-1 share/mime; do
  [ -e "$prefix/$folder" ] && fail "left behind: $folder"
done
[ -f "$prefix/share/Ordello/Ordello Library.odllibrary/library.sqlite3" ] || fail "the uninstall took the library"

[ "$failures" -eq 0 ] || exit 1
echo "install_test: passed"
