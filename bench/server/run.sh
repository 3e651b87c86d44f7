#!/usr/bin/env bash
# The server bench: builds ludo-server and the load driver (Release), installs the reference relay
# peer's npm packages, then runs every scenario against ludo-server and against the peer, each
# server pinned to one core, alternating A/B/A/B, and prints one summary line per scenario (medians
# over the rounds). S4 and S5 run against ludo-server alone. See README.md beside this file for what
# the figures mean.
#
#   bench/server/run.sh [--quick] [--rounds N] [--scenarios "S1 S2 S3 S4"] [--servers "ludo-server peer"]
#
# Environment: BUILD (build folder, default <repo>/build-bench), OUT (results folder, default
# $BUILD/bench-server), SERVER_CORE (the servers' core, default the last), LUDO_SERVER_ARGS (more
# flags for ludo-server, e.g. "--pass-interval 0"), LUDO_SERVER_BIN (another ludo-server to measure,
# e.g. one built from an older commit), NICE (a niceness for the servers and the driver, e.g. -10 on a
# machine others share; below 0 needs root). Only 127.0.0.1 is used; every wait is bounded.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
BUILD="${BUILD:-$ROOT/build-bench}"
OUT="${OUT:-$BUILD/bench-server}"

QUICK=0
ROUNDS=""
SCENARIOS="S1 S2 S3 S4"
SERVERS="ludo-server peer"
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) QUICK=1 ;;
    --rounds) ROUNDS="$2"; shift ;;
    --scenarios) SCENARIOS="$2"; shift ;;
    --servers) SERVERS="$2"; shift ;;
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
if [ -z "$ROUNDS" ]; then
  if [ "$QUICK" = 1 ]; then ROUNDS=1; else ROUNDS=3; fi
fi
case "$ROUNDS" in ''|*[!0-9]*) echo "run.sh: --rounds needs a number" >&2; exit 2 ;; esac

log() { echo "run.sh: $*" >&2; }
PRIORITY=()
[ -n "${NICE:-}" ] && PRIORITY=(nice -n "$NICE")

# ---- build and install

log "building ludo-server and load_driver (Release) in $BUILD"
cmake -G Ninja -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DLUDO_BENCH=ON -DLUDO_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target ludo-server load_driver >/dev/null
SERVER_BIN="${LUDO_SERVER_BIN:-$BUILD/server/ludo-server}"
DRIVER_BIN="$BUILD/bench/server/load_driver"

command -v node >/dev/null || { echo "run.sh: node is needed for the reference peer" >&2; exit 1; }
log "installing the peer's npm packages"
(cd "$HERE/peer" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)

# ---- machine

ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
log "open files allowed per process: $(ulimit -n)"
CORES="$(nproc)"
if [ "$CORES" -lt 2 ]; then
  SERVER_CORE=0
  DRIVER_CORES=0
else
  SERVER_CORE="${SERVER_CORE:-$((CORES - 1))}"
  DRIVER_CORES="$(seq 0 $((CORES - 1)) | grep -vx "$SERVER_CORE" | paste -sd,)"
fi
log "$CORES cores: servers on core $SERVER_CORE, driver on $DRIVER_CORES"
LOAD="$(cut -d' ' -f1 /proc/loadavg)"
log "load average $LOAD before the runs"
if awk -v l="$LOAD" -v c="$CORES" 'BEGIN { exit !(l > c / 4) }'; then
  log "the machine is busy: other processes share the cores (also the servers' core), so figures will scatter"
fi

mkdir -p "$OUT/logs"
RUNS="$OUT/runs.jsonl"
SUMMARY="$OUT/summary.jsonl"
: >"$RUNS"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then DATA="$(mktemp -d /dev/shm/ludo-bench.XXXXXX)"; else DATA="$(mktemp -d)"; fi
SERVER_PID=""

stop_server() {
  [ -n "$SERVER_PID" ] || return 0
  kill -TERM "$SERVER_PID" 2>/dev/null || true
  for _ in $(seq 1 50); do
    kill -0 "$SERVER_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$SERVER_PID" 2>/dev/null || true
  wait "$SERVER_PID" 2>/dev/null || true
  SERVER_PID=""
}
cleanup() {
  stop_server
  rm -rf "$DATA"
}
trap cleanup EXIT

# Waits until the server accepts connections, at most 10 s.
wait_ready() {
  local port="$1"
  for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then return 0; fi
    kill -0 "$SERVER_PID" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# The server's account data lives on a memory file system for the whole run, so sign-ins cost no
# disk flushes and later rounds find the accounts of the first. The same private folder keeps the
# room-service tokens the driver got, so each account signs in once per bench run.
# Every simulated player signs in from 127.0.0.1, so the limits per address are lifted; the limit
# per connection stays as a deployment has it, except for S1, whose players send as fast as the
# server relays.
start_server() {
  local name="$1" port="$2" logfile="$3" scenario="$4"
  local limits=(--address-request-rate 0 --address-account-rate 0)
  [ "$scenario" = S1 ] && limits+=(--room-message-rate 0)
  case "$name" in
    ludo-server)
      # shellcheck disable=SC2086  # LUDO_SERVER_ARGS is a list of flags
      "${PRIORITY[@]}" taskset -c "$SERVER_CORE" "$SERVER_BIN" --data "$DATA" --port "$port" --room-app-id ludo-bench \
        "${limits[@]}" ${LUDO_SERVER_ARGS:-} >"$logfile" 2>&1 &
      ;;
    peer)
      "${PRIORITY[@]}" taskset -c "$SERVER_CORE" node "$HERE/peer/relay_peer.js" --port "$port" >"$logfile" 2>&1 &
      ;;
  esac
  SERVER_PID=$!
  wait_ready "$port" || { log "$name did not start on port $port (see $logfile)"; return 1; }
}

PORT=24740  # below the usual ephemeral range (32768-60999), so no client socket holds it
QUICK_FLAG=""
[ "$QUICK" = 1 ] && QUICK_FLAG="--quick"

# ---- sign-ins, before any run: a process that measures never signs anyone in

# Scenarios number their accounts from 0, so the largest one's covers all; the driver keeps 200 of
# the open files for itself.
SIGN_INS=$(( $(ulimit -n) - 200 ))
[ "$QUICK" = 1 ] && SIGN_INS=$(( SIGN_INS < 2000 ? SIGN_INS : 2000 ))
for name in $SERVERS; do
  PORT=$((PORT + 1))
  log "signing in $SIGN_INS accounts on $name"
  start_server "$name" "$PORT" "$OUT/logs/sign-in-$name.log" sign-in || exit 1
  "$DRIVER_BIN" --sign-in "$SIGN_INS" --port "$PORT" --token-cache "$DATA/tokens-$name" \
    --app-id ludo-bench >"$OUT/logs/sign-in-$name.json" || { log "sign-in on $name failed"; exit 1; }
  stop_server
done

# ---- runs: per scenario A/B/A/B..., a fresh server process and port for every run

servers_for() {
  case "$1" in
    S4|S5) echo "$SERVERS" | tr ' ' '\n' | grep -x ludo-server ;;  # the peer has no limits to flood
    *) echo "$SERVERS" ;;
  esac
}
STARTED=$SECONDS
for scenario in $SCENARIOS; do
  for round in $(seq 1 "$ROUNDS"); do
    for name in $(servers_for "$scenario"); do
      PORT=$((PORT + 1))
      logfile="$OUT/logs/$scenario-$name-$round.log"
      log "$scenario round $round: $name on port $PORT"
      start_server "$name" "$PORT" "$logfile" "$scenario" || exit 1
      "${PRIORITY[@]}" taskset -c "$DRIVER_CORES" "$DRIVER_BIN" --scenario "$scenario" --port "$PORT" \
        --server-pid "$SERVER_PID" --server-core "$SERVER_CORE" --server-name "$name" --round "$round" \
        --app-id ludo-bench --token-cache "$DATA/tokens-$name" $QUICK_FLAG >>"$RUNS" ||
        log "$scenario round $round against $name failed (its line says where)"
      stop_server
    done
  done
done
log "runs took $((SECONDS - STARTED)) s; every run line is in $RUNS"

"$DRIVER_BIN" --summarize "$RUNS" | tee "$SUMMARY"
