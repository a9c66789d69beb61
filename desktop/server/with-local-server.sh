#!/usr/bin/env bash
# Runs a command (the game) with the local game server behind it:
#   desktop/server/with-local-server.sh build/desktop/debtgame [game options...]
# When no game-server address is configured (DEBTGAME_GAME_SERVER in the environment or in the game's
# settings file), this starts debtgame-server on a free 127.0.0.1 port with its file "server.db" in the
# game's save folder, points the game at it (and the cross-promotion list too, unless that is
# configured), runs the command, and stops the server when the command ends. The server's log goes to
# "server.log" beside its file. A scripted run's clock is shared with the server (DEBTGAME_SCRIPT_CLOCK,
# the server's --clock-file). With an address configured, the command simply runs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
server_bin="${DEBTGAME_SERVER_BIN:-$root/build/desktop/server/debtgame-server}"
data="${APP_WRITABLE_PATH:-${XDG_DATA_HOME:-$HOME/.local/share}/debtgame}"
config="${DEBTGAME_CONFIG:-$data/config.ini}"

# The value of a setting in the settings file ("" when absent; the last line wins).
from_file() {
  [ -f "$config" ] || return 0
  sed -n "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*\(.*[^[:space:]]\)[[:space:]]*\$/\1/p" "$config" | tail -n 1
}
configured() { [ -n "${!1:-}" ] || [ -n "$(from_file "$1")" ]; }

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi
if configured DEBTGAME_GAME_SERVER; then
  exec "$@"
fi
if [ ! -x "$server_bin" ]; then
  echo "no local game server at $server_bin (build it first)" >&2
  exit 1
fi
mkdir -p "$data"

# Both sides need the same cross-promotion key: a configured one, else one made for this run.
if [ -z "${DEBTGAME_PROMO_KEY:-}" ]; then
  DEBTGAME_PROMO_KEY="$(from_file DEBTGAME_PROMO_KEY)"
  if [ -z "$DEBTGAME_PROMO_KEY" ]; then
    digits="$(od -An -N8 -tu1 /dev/urandom | awk '{for (i = 1; i <= NF; i++) printf "%d", $i % 10}')"
    letters="$(od -An -N3 -tu1 /dev/urandom | awk '{for (i = 1; i <= NF; i++) printf "%c", 97 + $i % 26}')"
    DEBTGAME_PROMO_KEY="$digits$letters"
  fi
fi
export DEBTGAME_PROMO_KEY   # passed in the environment, never on a command line

# Both sides sign and check with the same 16-character signing constant: a configured one, else one made
# for this run. It too goes through the environment only.
if [ -z "${DEBTGAME_SIGNING_KEY:-}" ]; then
  DEBTGAME_SIGNING_KEY="$(from_file DEBTGAME_SIGNING_KEY)"
  if [ -z "$DEBTGAME_SIGNING_KEY" ]; then
    DEBTGAME_SIGNING_KEY="$(od -An -N16 -tu1 /dev/urandom | awk '{for (i = 1; i <= NF; i++) printf "%c", 97 + $i % 26}')"
  fi
fi
export DEBTGAME_SIGNING_KEY

# A scripted run shares its clock with the server through a file in a folder of our own (the server
# keeps the system time while the file is empty, as in the window), so that a script's "pass" moves
# the server's time too.
port_file="$(mktemp)"
clock_dir="$(mktemp -d)"
: >"$clock_dir/clock"
"$server_bin" --db "$data/server.db" --port 0 --clock-file "$clock_dir/clock" >"$port_file" 2>>"$data/server.log" &
server_pid=$!
stop_server() {
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  rm -f "$port_file"
  rm -rf "$clock_dir"
}
trap stop_server EXIT

port=""
for _ in $(seq 1000); do
  port="$(sed -n 's/^listening on \([0-9][0-9]*\)$/\1/p' "$port_file")"
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.01
done
if [ -z "$port" ]; then
  echo "the local game server did not start (see $data/server.log)" >&2
  exit 1
fi

export DEBTGAME_GAME_SERVER="http://127.0.0.1:$port"
export DEBTGAME_SCRIPT_CLOCK="$clock_dir/clock"
configured DEBTGAME_PROMO_SERVER || export DEBTGAME_PROMO_SERVER="http://127.0.0.1:$port"
echo "local game server on $DEBTGAME_GAME_SERVER (file $data/server.db)" >&2
status=0
"$@" || status=$?
exit "$status"
