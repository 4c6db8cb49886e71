#!/usr/bin/env bash
# The built program itself, as a newcomer meets it: a fresh home, a virtual
# X server with a window manager, and keys typed into the real windows. The
# set-up wizard makes a new user (id ANN), Tools > Build TzB Tables rebuilds
# the tables, the program exits and starts again, File > Open opens
# Roses.htx, the focus bar, driven by keys, chooses Vegetables and its
# topic, Show > Show Pointers in Topic shows its report, a topic typed
# into the Topic box opens on Return, and a group typed after a click from
# the Topic box into the Group box is chosen there; a line typed in the node
# editor, then File > Exit answered Yes, ends the program with the line in
# the topic file. A third start, with the
# discussion port held by another program, shows a Status box: answered OK
# it stays open, and File > Exit must still end the program within 30 s. A
# fourth start modifies the record database (View > Run DBM, two rows
# ticked): Cancel at the close box's question leaves the program running
# with its discussion port listening, and File > Exit then ends it. A fifth
# start types into a record's cell without Enter and ends with SIGTERM: the
# text is kept. A sixth, with the reference function on, types reference
# notes and ends with File > Exit answered Yes: the note is in the file.
# Checks that the report and the typed topic are on the screen with no
# click (the view's part of the screen the X server keeps), that the
# tables hold the sample's topics and the new
# user's, that the build leaves them stored (the next start asks no rebuild
# question), that the log reaches its file while a start-up box is open,
# that the log has no error event, no failed export and no refused step,
# that the new topic is linked both ways with the sample's first page, and
# that the opened topic is the one the program remembers.
#   new-user-e2e.sh <build folder>
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=$(realpath "${1:?usage: new-user-e2e.sh <build folder>}")
program=$build/bin/WinVLO
[ -x "$program" ] || { echo "no program at $program"; exit 1; }
for tool in Xvfb openbox xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
  [ -z "${ports_lock:-}" ] || rmdir "$ports_lock" 2>/dev/null || true
}
trap cleanup EXIT

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS

# Ports of this run's own for the program's servers, which listen at a base
# port and the three above it (discussion, node server, remote
# administration, maintenance): so that a running copy of the program (on
# 904 by default) or a second run of the tests on this machine does not stop
# them. The base lies below the system's ephemeral ports (from 32768), where
# no outgoing connection takes a port, and above the test programs' ports
# (20000-31999); no socket of this machine uses its ports now, and no other
# run of this script holds it (a lock folder per base, removed at the end).
claim_ports() {
  local locks=/tmp/tz-e2e-ports base port busy
  mkdir -p "$locks"
  for _ in $(seq 1 300); do
    base=$((32000 + RANDOM % 190 * 4))
    mkdir "$locks/$base" 2>/dev/null || continue
    busy=
    for port in $base $((base + 1)) $((base + 2)) $((base + 3)); do
      # Any line of the socket tables with the port, local or remote.
      grep -qF "$(printf ':%04X ' "$port")" /proc/net/tcp /proc/net/tcp6 2>/dev/null && busy=1
    done
    if [ -z "$busy" ]; then
      ports_lock=$locks/$base net_base=$base
      return 0
    fi
    rmdir "$locks/$base"
  done
  return 1
}
claim_ports || { echo "FAILED: no free ports for the program's servers"; exit 1; }
# The first start's set-up writes the network defaults (the computer's
# name, port 904) and starts the discussion server on them; whether it
# listens there or finds the port taken, that start goes on. The later
# starts listen on 127.0.0.1 at this run's ports: the profile is changed
# while the program is not running.
use_own_ports() {
  local profile="$XDG_CONFIG_HOME/Harrow Lane Software/WinVLO.ini"
  grep -q '^NetChatPort=' "$profile" || fail "the profile has no network settings"
  sed -i -e '/^\[Network\]/,/^\[/{' -e 's/^NetAddr=.*/NetAddr=127.0.0.1/' \
    -e 's/^NetChatSrvr=.*/NetChatSrvr=127.0.0.1/' -e "s/^NetChatPort=.*/NetChatPort=$net_base/" -e '}' "$profile"
  grep -qx "NetChatPort=$net_base" "$profile" || fail "the profile does not name this run's ports"
}

# A loaded two-core machine runs the unoptimised program slowly: every wait
# is long, and each ends as soon as what it waits for is there.
limit=${TZ_E2E_WAIT:-240}
fail() {
  echo "FAILED: $*"
  [ -d "$HOME/KB1" ] && { echo "--- the log"; cat "$HOME"/KB1/KB*.LOG 2>/dev/null | tr -d '\r' | grep -v '^$' | tail -60; }
  exit 1
}
step() { echo "== $*"; }

# -fbdir: the server keeps its screen in "$work/Xvfb_screen0" (an XWD file).
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -fbdir "$work" 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "the virtual X server did not start"
export DISPLAY=":$(cat "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

log() { cat "$HOME"/KB1/KB*.LOG 2>/dev/null | tr -d '\r'; }
active_name() { xdotool getactivewindow getwindowname 2>/dev/null || true; }
# True while the active window is a dialog (a box, the wizard, a file dialog).
dialog_active() {
  local id
  id=$(xdotool getactivewindow 2>/dev/null) || return 1
  xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q DIALOG
}
# Waits for a shown window of that name; with "active", until it is the
# active window too (keys go to it).
wait_for_window() {  # <exact name> [active]
  local end=$((SECONDS + limit)) id
  while [ $SECONDS -lt $end ]; do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || true
    if [ -n "$id" ]; then
      [ "${2:-}" = active ] || return 0
      xdotool windowactivate --sync "$id" 2>/dev/null || true
      [ "$(active_name)" = "$1" ] && return 0
    fi
    sleep 0.5
  done
  fail "no window '$1' within $limit s (active: '$(active_name)')"
}
wait_for_log() {  # <fixed text> [how many such lines, default 1]
  local end=$((SECONDS + limit)) want=${2:-1}
  while [ $SECONDS -lt $end ]; do
    [ "$(log | grep -cF -- "$1")" -ge "$want" ] && return 0
    sleep 0.5
  done
  fail "the log has not $want lines with '$1' within $limit s"
}
# Answers every box with `key` until the main window has stayed active for
# three seconds; `answered` holds the names of the boxes, a line each.
settle() {  # <key>
  local end=$((SECONDS + limit)) calm=0
  answered=
  while [ $SECONDS -lt $end ]; do
    if dialog_active; then
      echo "   box: $(active_name) -> $1"
      answered+="$(active_name)"$'\n'
      xdotool key "$1"
      calm=0
    elif [ "$(active_name)" = "Lantern Notebook" ]; then
      calm=$((calm + 1))
      [ $calm -ge 6 ] && return 0
    fi
    sleep 0.5
  done
  fail "the main window did not settle (active: '$(active_name)')"
}
start_program() {  # <run name>
  "$program" >"$work/$1.out" 2>&1 &
  program_pid=$!
  pids+=("$program_pid")
}
exit_program() {  # [seconds to end in, default the wait limit] [name of the box answered Yes]
  local within=${1:-$limit} yes_box=${2:-} key
  step "File > Exit"
  xdotool key alt+f
  sleep 1
  xdotool key x
  # The question about saving the tables and a backup: no backup here. A
  # Status box left open is no question of the exit. `answered` holds the
  # names of the boxes, a line each.
  answered=
  local end=$((SECONDS + within))
  while kill -0 "$program_pid" 2>/dev/null && [ $SECONDS -lt $end ]; do
    if dialog_active && [ "$(active_name)" != Status ]; then
      key=alt+n
      [ -n "$yes_box" ] && [ "$(active_name)" = "$yes_box" ] && key=alt+y
      echo "   box: $(active_name) -> $key"
      answered+="$(active_name)"$'\n'
      xdotool key "$key"
    fi
    sleep 0.5
  done
  kill -0 "$program_pid" 2>/dev/null && fail "the program did not end within $within s of File > Exit"
  wait "$program_pid" || fail "the program ended with status $?"
}
count_entries() {  # <log text before the count> <text after>: the last such count
  log | sed -n "s/.*$1\([0-9][0-9]*\)$2.*/\1/p" | tail -1
}
# The knowledge base's state word ("TzBSelf.bin", 32 bits, little-endian).
state_word() { od -An -tu4 -N4 "$HOME/KB1/TzBSelf.bin" | tr -d ' '; }

sample_topics=$(find "$root/samples/KB1" -name '*.top' -o -name '*.htx' | wc -l)
want_topics=$((sample_topics + 1))

step "first start: the set-up wizard with a new user id"
start_program first
wait_for_window "Knowledge System Initial Setup Wizard" active
xdotool key Return
wait_for_window "Initial Setup Wizard" active
xdotool key ctrl+a
xdotool type --delay 20 "Ann Newcomer"
xdotool key Tab ctrl+a
xdotool type --delay 20 "ANN"
# Next through the other pages and Finish: one Return a page, each sent to
# the wizard while it is there, so that a key typed while a page was still
# coming is sent again rather than lost.
for _ in $(seq 1 12); do
  id=$(xdotool search --onlyvisible --name "^Initial Setup Wizard\$" 2>/dev/null | head -1) || true
  [ -n "$id" ] || break
  xdotool windowactivate --sync "$id" 2>/dev/null || true
  xdotool key Return
  sleep 1.5
done
wait_for_window "Lantern Notebook"
settle Escape
wait_for_log "TZS155 First Page = C:\\KB1\\ANN\\HTX\\ANN\\ANN.top"
[ -f "$HOME/KB1/ANN/HTX/ANN/ANN.top" ] || fail "the new user's topic was not made"
grep -q "^ -^Ann Newcomer^" "$HOME/KB1/Garden/HTX/Garden/USR.top" || fail "the sample's first page does not link to the new user"
grep -q "^;file() ANN.top" "$HOME/KB1/Garden/HTX/Garden/USR.top" || fail "the sample's first page has no pointer to ANN.top"
grep -q "^;file() USR.top" "$HOME/KB1/ANN/HTX/ANN/ANN.top" || fail "the new topic has no way back to the first page"
wait_for_log "HLS118 TzF build complete with $want_topics valid entries."

step "Tools > Build TzB Tables"
stored=$(log | grep -cF "KCS121 End CTzL StoreLinkList." || true)
xdotool key alt+t
sleep 1
xdotool key Return
wait_for_window "Build TzB Tables" active  # existing tables will be replaced: OK
xdotool key Return
wait_for_log "LJS120 BuildAllTables is Starting."
wait_for_log "KCS121 End CTzL StoreLinkList." $((stored + 1))
settle Escape  # the build's end, and no index build
built=$(count_entries "HLS118 TzF build complete with " " valid entries")
[ "$built" = "$want_topics" ] || fail "the table build kept $built topics, not $want_topics"
# Stored by the build: the tables are valid and not marked changed, so the
# exit (which answers No to saving them) leaves nothing to rebuild.
word=$(state_word)
[ $((word & 0x80001)) = 1 ] || fail "after the build the state word is $(printf 0x%x "$word"), not valid and unchanged"
exit_program
use_own_ports

step "next start and File > Open"
loads=$(log | grep -cF "HLS119 TzF: with " || true)
start_program second
wait_for_window "Lantern Notebook"
# The log does not wait for the start-up boxes: this start's load of the
# tables is on disk while the tip of the day is still open.
wait_for_window "Tip of the Day"
wait_for_log "HLS119 TzF: with " $((loads + 1))
settle Escape
# Only the tip of the day: no question about rebuilding the tables.
unexpected=$(printf '%s' "$answered" | grep -v '^Tip of the Day$' || true)
[ -z "$unexpected" ] || fail "the next start asked more than the tip of the day: $unexpected"
loaded=$(count_entries "HLS119 TzF: with " " entries is loaded")
[ "$loaded" = "$want_topics" ] || fail "the next start loaded $loaded topics, not $want_topics"
xdotool key ctrl+o
wait_for_window "Open" active
xdotool type --delay 10 "$HOME/KB1/Garden/HTX/Roses/Roses.htx"
xdotool key Return
sleep 2
settle Escape

step "the focus bar by keys: Vegetables as the subject, then its topic"
# A click puts the keyboard into the Group box (the node view keeps Tab);
# keys do the rest. An open list of the bar is a window of the program that
# the window manager leaves alone (override-redirect), as a menu is.
main=$(xdotool search --onlyvisible --name "^Lantern Notebook\$" | head -1)
[ -n "$main" ] || fail "no main window"
click_group_box() { xdotool mousemove --window "$main" 95 75 click 1; }
click_view() { xdotool mousemove --window "$main" 600 550 click 1; }  # where no text is
# A checksum of what the node view shows: the first lines of the text area
# of the node window, from the screen the X server keeps (an XWD file: a
# header of 32-bit big-endian numbers, the colour map, then the rows of
# pixels, 32 bits each).
xwd_number() {  # <index of the header's number>
  od -An -tu1 -j $(($1 * 4)) -N4 "$work/Xvfb_screen0" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }'
}
view_sum() {
  local place x y w=560 h=90 data bpl row
  place=$(xdotool getwindowgeometry --shell "$main")
  x=$(($(sed -n 's/^X=//p' <<<"$place") + 10))
  y=$(($(sed -n 's/^Y=//p' <<<"$place") + 95))
  bpl=$(xwd_number 12)
  data=$(($(xwd_number 0) + $(xwd_number 19) * 12))
  for ((row = y; row < y + h; row++)); do
    dd if="$work/Xvfb_screen0" iflag=skip_bytes,count_bytes skip=$((data + row * bpl + x * 4)) count=$((w * 4)) status=none
  done | md5sum | cut -d' ' -f1
}
# Waits until the view shows what it showed at that checksum ("is"), or
# something else ("not"), and then for a second more.
wait_for_view() {  # is|not <checksum> <what should show>
  local end=$((SECONDS + limit))
  while [ $SECONDS -lt $end ]; do
    if { [ "$1" = is ] && [ "$(view_sum)" = "$2" ]; } || { [ "$1" = not ] && [ "$(view_sum)" != "$2" ]; }; then
      sleep 1
      return 0
    fi
    sleep 0.5
  done
  fail "$3 is not on the screen within $limit s (active: '$(active_name)')"
}
wait_for_list() {  # open|closed
  local end=$((SECONDS + limit)) id open
  while [ $SECONDS -lt $end ]; do
    open=closed
    for id in $(xdotool search --onlyvisible --classname "^WinVLO\$" 2>/dev/null); do
      xwininfo -id "$id" 2>/dev/null | grep -q "Override Redirect State: yes" && open=open
    done
    [ "$open" = "$1" ] && return 0
    sleep 0.3
  done
  fail "the focus bar's list is not $1 within $limit s (active: '$(active_name)')"
}
tops=$(log | grep -cF "VBS522 PREV Link: Already at Top." || true)
click_group_box
xdotool key Tab alt+Down  # the subjects of Garden, at Roses
wait_for_list open
# Escape only closes the list: had the view stepped back, its box (Roses is
# at the top) would keep the list from opening again.
xdotool key Escape
wait_for_list closed
xdotool key alt+Down
wait_for_list open
xdotool key Down Return   # Vegetables
wait_for_list closed
xdotool key Tab alt+Down  # the Topic box's list: the topics of Vegetables
wait_for_list open
xdotool key Return        # the first, Tomatoes, opens one level below Roses
wait_for_list closed
# One step back is Roses, at the top: no box yet (the list opens), and the
# next step back says that it is at the top.
xdotool key Escape
click_group_box
xdotool key alt+Down
wait_for_list open
xdotool key Escape
wait_for_list closed
# Escape in the closed box puts back its text; in the view, after a click,
# it steps back.
xdotool key Escape
click_view
xdotool key Escape
wait_for_log "VBS522 PREV Link: Already at Top." $((tops + 1))
settle Escape

step "Show > Show Pointers in Topic: on the screen with no click"
# The pointer rests outside the window, so that nothing but the command
# changes what the view shows.
xdotool mousemove 0 0
sleep 1
page=$(view_sum)
xdotool key alt+s
sleep 1
xdotool key p
wait_for_view not "$page" "the report of the topic's pointers"
xdotool key Escape
wait_for_view is "$page" "Roses again after the report"

step "a topic typed into the Topic box opens on Return"
# The view's own Return follows its selected link; the Topic box's Return
# opens the typed topic, not that link, and gives the view the keys again.
xdotool key Return
wait_for_view not "$page" "the selected link's node"
linked=$(view_sum)
xdotool key Escape
wait_for_view is "$page" "Roses again after the link"
click_group_box
xdotool key Tab Tab ctrl+a
xdotool type --delay 20 "Tomatoes"
xdotool key Return
xdotool mousemove 0 0
wait_for_view not "$page" "the typed topic"
[ "$(view_sum)" != "$linked" ] || fail "Return in the Topic box followed the view's link"
dialog_active && fail "a box came up for the typed topic: $(active_name)"
xdotool key Escape
wait_for_view is "$page" "Roses again after the typed topic"
settle Escape

step "a click from the Topic box into the Group box keeps the keys there"
# The keys reach the Topic box, a click takes them to the Group box: a typed
# group and Return choose that group there, and the view's selected link is
# not followed. Its first subject and topic follow in the boxes: Tab, Tab
# and Return open that topic.
click_group_box
xdotool key Tab Tab
sleep 0.5
click_group_box
xdotool key ctrl+a
xdotool type --delay 20 "Compost"
xdotool key Return
xdotool mousemove 0 0
sleep 2
dialog_active && fail "a box came up for the typed group: $(active_name)"
[ "$(view_sum)" = "$page" ] || fail "the keys typed into the Group box reached the view"
xdotool key Tab Tab Return
wait_for_view not "$page" "the first topic of the typed group"
[ "$(view_sum)" != "$linked" ] || fail "Return in the Group box followed the view's link"
xdotool key Escape
wait_for_view is "$page" "Roses again after the group's topic"
settle Escape

step "a line typed in the node editor, File > Exit, Yes: the line is in the topic"
# The node editor opens on the node shown (Roses) with Ctrl+E; File > Exit
# asks about its typed text as its own close does, and Yes saves it.
typed_line="Typed by a newcomer just before File Exit"
xdotool key ctrl+e
sleep 3
dialog_active && fail "a box came up for Edit Node: $(active_name)"
xdotool type --delay 20 "$typed_line"
xdotool key Return
# Exit is greyed in the editor's File menu: back to the node view's window
# (Ctrl+Tab steps to the next window of the main window).
xdotool key ctrl+Tab
sleep 1
exit_program "$limit" "End Node Edit"
printf '%s' "$answered" | grep -qx "End Node Edit" || fail "File > Exit did not ask about the typed text (boxes: $answered)"
grep -qF "$typed_line" "$HOME/KB1/Garden/HTX/Roses/Roses.htx" || fail "the typed line is not in Roses.htx"
# The program keeps the documents it opened in its list of recent files.
grep -rqF 'C:\KB1\Garden\HTX\Roses\Roses.htx' "$XDG_CONFIG_HOME" || fail "Roses.htx was not opened"

step "a start with the discussion port taken: File > Exit with its Status box open after OK"
# Another program holds this run's discussion port: the start shows a Status
# box, which OK leaves open (its owner decides). File > Exit still ends the
# program, with the end of the run in the log.
perl -MIO::Socket::INET -e '$| = 1; my $held = IO::Socket::INET->new(LocalAddr => "127.0.0.1",
  LocalPort => $ARGV[0], Listen => 1) or die "$!\n"; print "held\n"; sleep 600' "$net_base" >"$work/holder.out" 2>&1 &
holder_pid=$!
pids+=("$holder_pid")
for _ in $(seq 1 100); do grep -q held "$work/holder.out" && break; sleep 0.1; done
grep -q held "$work/holder.out" || fail "the discussion port $net_base could not be held: $(cat "$work/holder.out")"
ends=$(log | grep -cF "TzS998 Lantern Notebook Ended" || true)
start_program third
wait_for_window "Lantern Notebook"
end=$((SECONDS + limit))
until xdotool search --onlyvisible --name '^Status$' >/dev/null 2>&1; do
  [ $SECONDS -lt $end ] || fail "no Status box for the taken port within $limit s"
  if dialog_active; then
    echo "   box: $(active_name) -> Escape"
    xdotool key Escape
  fi
  sleep 0.5
done
wait_for_log "SCS120 StartServer failed in "
wait_for_window Status active
xdotool key Return  # OK
sleep 1
xdotool search --onlyvisible --name '^Status$' >/dev/null 2>&1 || fail "OK closed the Status box"
wait_for_window "Lantern Notebook" active
exit_program 30
wait_for_log "TzS998 Lantern Notebook Ended" $((ends + 1))
kill "$holder_pid"

step "a start with a modified record database: the close box, Cancel, then File > Exit"
# View > Run DBM opens the record database; two rows ticked (Ctrl+M) modify
# it. The close box asks whether to save it; Cancel leaves the program as it
# was, its discussion server still listening; File > Exit then ends it.
listening() {  # the discussion port has a listening socket (state 0A)
  grep -qE "^ *[0-9]+: [0-9A-F]+:$(printf '%04X' "$net_base") [0-9A-F]+:[0-9A-F]+ 0A " /proc/net/tcp /proc/net/tcp6 2>/dev/null
}
for _ in $(seq 1 100); do listening || break; sleep 0.1; done
# The record database is a feature the defaults leave off: it is switched on
# as the feature page does (the chosen bit in FeatureMask and Features),
# while the program is not running.
profile="$XDG_CONFIG_HOME/Harrow Lane Software/WinVLO.ini"
mask=$(sed -n 's/^FeatureMask=//p' "$profile")
bits=$(sed -n 's/^Features=//p' "$profile")
if [ -n "$mask" ]; then
  sed -i -e "s/^FeatureMask=.*/FeatureMask=$((mask | 128))/" -e "s/^Features=.*/Features=$((${bits:-0} | 128))/" "$profile"
else
  sed -i 's/^\[Options\]$/&\nFeatureMask=128\nFeatures=128/' "$profile"
fi
[ $(($(sed -n 's/^Features=//p' "$profile") & 128)) = 128 ] || fail "the record database could not be switched on"
start_program fourth
wait_for_window "Lantern Notebook"
settle Escape
wait_for_log "(GDF) listening on 127.0.0.1 port $net_base" 2
listening || fail "the discussion port $net_base does not listen after the start"
stops=$(log | grep -cF "KNS122 " || true)
# "m" is the mnemonic of Run DBM and of eMail: it moves to Run DBM (the
# first), Return runs it.
xdotool key alt+v
sleep 1
xdotool key m
sleep 0.5
xdotool key Return
wait_for_window "Data Base Manager File Name" active
xdotool key Return
sleep 2
if dialog_active; then  # the offered file is made when it is not there
  echo "   box: $(active_name) -> alt+y"
  xdotool key alt+y
fi
sleep 3
dialog_active && fail "a box came up for Run DBM: $(active_name)"
xdotool key ctrl+m Down ctrl+m
sleep 1
# The main window's title names the active database now.
main=$(xdotool search --onlyvisible --name "^Lantern Notebook" | head -1) || true
[ -n "$main" ] || fail "no main window"
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key alt+F4  # the window manager's close, as the close box
end=$((SECONDS + limit))
until dialog_active; do
  [ $SECONDS -lt $end ] || fail "the close box asked nothing about the modified database"
  kill -0 "$program_pid" 2>/dev/null || fail "the close box ended the program with the database modified"
  sleep 0.5
done
echo "   box: $(active_name) -> Escape (Cancel)"
xdotool key Escape
sleep 3
kill -0 "$program_pid" 2>/dev/null || fail "Cancel at the close's question ended the program"
wait_for_log "TzS165 Close cancelled: the program goes on."
listening || fail "after Cancel the discussion port $net_base no longer listens"
[ "$(log | grep -cF "KNS122 " || true)" = "$stops" ] || fail "Cancel at the close's question stopped a server"
xdotool windowactivate --sync "$main" 2>/dev/null || true
exit_program

step "a cell typed without Enter in the record database, then SIGTERM: the text is kept"
# Options > Edit row opens the cell editor on the selected row's first
# cell; the text typed there, without Enter, is taken into its record at
# the signal's close and the database saved (the close's question answered
# Yes, nobody being there to answer).
cell_text="CellTypedBeforeSigterm"
start_program fifth
wait_for_window "Lantern Notebook"
settle Escape
xdotool key alt+v
sleep 1
xdotool key m
sleep 0.5
xdotool key Return
wait_for_window "Data Base Manager File Name" active
xdotool key Return
sleep 3
dialog_active && fail "a box came up for Run DBM: $(active_name)"
xdotool key alt+o
sleep 1
xdotool key e
sleep 1
xdotool key ctrl+a
xdotool type --delay 20 "$cell_text"
sleep 1
kill -TERM "$program_pid"
end=$((SECONDS + limit))
while kill -0 "$program_pid" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.5; done
kill -0 "$program_pid" 2>/dev/null && fail "the program did not end within $limit s of SIGTERM"
wait "$program_pid" || fail "the program ended with status $? after SIGTERM"
if ! grep -rlF --exclude='*.LOG' --exclude='*.out' "$cell_text" "$HOME" >/dev/null 2>&1 &&
  ! log | grep -F "$cell_text" >/dev/null; then
  fail "the cell typed without Enter was lost at SIGTERM without a word"
fi
log | grep -F "TzS164 Nobody to answer at the program's end: saved as Yes: DFS147 " >/dev/null ||
  fail "SIGTERM did not save the record database with the typed cell"

step "reference notes typed, File > Exit, Yes: the note is in the reference file"
# The reference function is switched on as the feature page does; View >
# Open Reference shows the table, the context menu's Edit Reference Notes
# (a right-click on a row, then its second item) opens the notes of that
# reference, and File > Exit asks about the typed note: Yes stores it.
bits=$(sed -n 's/^Features=//p' "$profile")
mask=$(sed -n 's/^FeatureMask=//p' "$profile")
sed -i -e "s/^FeatureMask=.*/FeatureMask=$((mask | 0x8000000))/" -e "s/^Features=.*/Features=$((bits | 0x8000000))/" "$profile"
note_text="Note typed by a newcomer before File Exit"
start_program sixth
wait_for_window "Lantern Notebook"
settle Escape
xdotool key alt+v
sleep 1
xdotool key r  # "r" marks TzB Tree too: it moves to Open Reference, Return runs it
sleep 0.5
xdotool key Return
sleep 3
dialog_active && fail "a box came up for Open Reference: $(active_name)"
# The table opens tiled beside the first page's view, on the left: a
# right-click on its first row (the current reference, 101) opens its
# context menu.
main=$(xdotool search --onlyvisible --name "^Lantern Notebook" | head -1) || true
[ -n "$main" ] || fail "no main window"
xdotool mousemove --window "$main" 250 150 click 3
sleep 1
xdotool key Down Down Return
sleep 2
dialog_active && fail "a box came up for Edit Reference Notes: $(active_name)"
xdotool type --delay 20 "$note_text"
sleep 1
# Back to the table's window, whose File menu has Exit.
xdotool key ctrl+Tab
sleep 1
exit_program "$limit" "End Field Edit"
printf '%s' "$answered" | grep -qx "End Field Edit" || fail "File > Exit did not ask about the typed note (boxes: $answered)"
grep -qF "$note_text" "$HOME/KB1/RefFile.flr" || fail "the typed note is not in the reference file"

step "the log"
if log | grep -E "return code = -|LBS13[78] |TZE|DIX123"; then fail "the log has the failures above"; fi
# grep reads the whole log: under pipefail, grep -q ending at the first match
# can make the log's writer fail on its broken pipe.
log | grep -F "(GDF) listening on 127.0.0.1 port $net_base" >/dev/null || fail "the discussion server did not listen on port $net_base"
runs=$(log | grep -c "KKS997 Log events" || true)
clean=$(log | grep -c "KKS997 Log events = .*, errors = 0\." || true)
[ "$runs" = 6 ] && [ "$clean" = 6 ] || fail "the six runs did not end with no error event ($(log | grep KKS997))"
echo "== the program passed the newcomer's steps: $want_topics topics in the tables, Roses.htx opened"
