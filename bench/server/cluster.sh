#!/usr/bin/env bash
# S2 (Ludo tables) on one node and on three: starts one PostgreSQL (a scratch cluster on a memory file
# system, run as an unprivileged user, on a socket only) and one Redis, signs every account in once,
# then per round runs the ramp against one node and against three, each node pinned to a core of its
# own, the driver spread over several processes (cluster_driver and the parts it starts), and prints
# one summary line: the largest load with p99 under 5 ms on each and their ratio. See README.md.
#
#   bench/server/cluster.sh [--quick] [--rounds N] [--nodes "1 3"] [--parts-per-node N] [--threads N] [--relay] [--spread]
#                           [--steps "N1,N2,.."] [--window-ms N]
#
# --relay: a table's creator connects to the table's node, the three who join it to the next node,
# which relays them to the room (the path of players who arrive through another node).
# --spread: each table sends its presence and chat at a moment of their periods of its own, where
# S2 has every table seated in one step send them at once.
# --steps, --window-ms: measure only these tables per node, with windows of this length (to hold one
# step while profiling a node).
#
# Environment: BUILD (build folder, default <repo>/build-bench), OUT (results, default
# $BUILD/bench-cluster), NODE_CORES (one core per node, default the last three), REDIS_CORE (default
# the core before them), DRIVER_CORES (default the rest), NODE_DRIVER_CORES (each node's own share
# of the driver cores, kept in the one-node runs too: sets separated by slashes, e.g.
# "2,3,4/5,6,7/12,13,14", or "even" for DRIVER_CORES cut evenly per node; default: every driver
# process on all of them), SETTING (a label for what the nodes share, default the commit),
# LUDO_SERVER_ARGS (more flags for every node), LUDO_SERVER_BIN (another ludo-server to measure),
# NICE (as run.sh's), REALTIME (a SCHED_FIFO priority, e.g. 10, for the nodes, Redis and the driver,
# so that other work on a shared machine waits for them; needs root). Only loopback is used; every
# wait is bounded.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
BUILD="${BUILD:-$ROOT/build-bench}"
OUT="${OUT:-$BUILD/bench-cluster}"

QUICK=0
ROUNDS=""
NODE_COUNTS="1 3"
PARTS=2
THREADS=2
RELAY=()
SPREAD=()
STEPS=()
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) QUICK=1 ;;
    --rounds) ROUNDS="$2"; shift ;;
    --nodes) NODE_COUNTS="$2"; shift ;;
    --parts-per-node) PARTS="$2"; shift ;;
    --threads) THREADS="$2"; shift ;;
    --relay) RELAY=(--relay) ;;
    --spread) SPREAD=(--spread) ;;
    --steps) STEPS+=(--steps "$2"); shift ;;
    --window-ms) STEPS+=(--window-ms "$2"); shift ;;
    -h|--help) sed -n '2,27p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "cluster.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
[ -n "$ROUNDS" ] || ROUNDS=$([ "$QUICK" = 1 ] && echo 1 || echo 3)
for n in "$ROUNDS" "$PARTS" "$THREADS" $NODE_COUNTS; do
  case "$n" in ''|*[!0-9]*|0) echo "cluster.sh: counts must be positive numbers" >&2; exit 2 ;; esac
done

log() { echo "cluster.sh: $*" >&2; }
PRIORITY=()
[ -n "${NICE:-}" ] && PRIORITY=(nice -n "$NICE")
[ -n "${REALTIME:-}" ] && PRIORITY+=(chrt -f "$REALTIME")

# ---- build

log "building ludo-server, load_driver and cluster_driver (Release) in $BUILD"
cmake -G Ninja -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DLUDO_BENCH=ON -DLUDO_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target ludo-server load_driver cluster_driver >/dev/null
SERVER_BIN="${LUDO_SERVER_BIN:-$BUILD/server/ludo-server}"
DRIVER_BIN="$BUILD/bench/server/load_driver"
CLUSTER_BIN="$BUILD/bench/server/cluster_driver"
PG_BIN="$(find /usr/lib/postgresql -mindepth 2 -maxdepth 2 -name bin 2>/dev/null | sort -V | tail -n 1)"
[ -x "$PG_BIN/postgres" ] || { log "PostgreSQL is needed (scripts/install-deps installs it)"; exit 1; }
command -v redis-server >/dev/null || { log "redis-server is needed (scripts/install-deps installs it)"; exit 1; }

# ---- machine

ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
FILES="$(ulimit -n)"
CORES="$(nproc)"
MAX_NODES="$(echo "$NODE_COUNTS" | tr ' ' '\n' | sort -n | tail -n 1)"
if [ "$CORES" -lt $((MAX_NODES + 2)) ]; then log "$MAX_NODES nodes need at least $((MAX_NODES + 2)) cores"; exit 1; fi
NODE_CORES="${NODE_CORES:-$(seq $((CORES - MAX_NODES)) $((CORES - 1)) | paste -sd,)}"
read -r -a NODE_CORE <<<"$(echo "$NODE_CORES" | tr ',' ' ')"
[ "${#NODE_CORE[@]}" -ge "$MAX_NODES" ] || { log "NODE_CORES names fewer cores than nodes"; exit 1; }
REDIS_CORE="${REDIS_CORE:-$(( NODE_CORE[0] > 0 ? NODE_CORE[0] - 1 : CORES - 1 ))}"
if [ -z "${DRIVER_CORES:-}" ]; then
  TAKEN=" $REDIS_CORE ${NODE_CORE[*]:0:$MAX_NODES} "
  DRIVER_CORES="$(for c in $(seq 0 $((CORES - 1))); do [[ "$TAKEN" == *" $c "* ]] || echo "$c"; done | paste -sd,)"
fi
# With NODE_DRIVER_CORES, node n's driver processes keep to the n-th set, in the one-node runs too, so
# that a node of three has the same driver beside it as a node alone.
NODE_DRIVER_CORES="${NODE_DRIVER_CORES:-}"
if [ "$NODE_DRIVER_CORES" = even ]; then
  read -r -a DRIVER_CORE <<<"$(echo "$DRIVER_CORES" | tr ',' ' ')"
  SHARE=$(( ${#DRIVER_CORE[@]} / MAX_NODES ))
  [ "$SHARE" -ge 1 ] || { log "DRIVER_CORES names fewer cores than nodes"; exit 1; }
  NODE_DRIVER_CORES="$(for n in $(seq 0 $((MAX_NODES - 1))); do echo "${DRIVER_CORE[*]:$((n * SHARE)):$SHARE}" | tr ' ' ','; done | paste -sd/)"
fi
DRIVER_SPLIT=()
[ -z "$NODE_DRIVER_CORES" ] || DRIVER_SPLIT=(--driver-cores-by-node "$NODE_DRIVER_CORES")
SETTING="${SETTING:-$(git -C "$ROOT" rev-parse --short HEAD)}${RELAY:+, joiners relayed}${SPREAD:+, presence and chat spread}${REALTIME:+, real-time priority}"
log "$CORES cores: nodes on ${NODE_CORE[*]:0:$MAX_NODES}, Redis on $REDIS_CORE, driver on $DRIVER_CORES${NODE_DRIVER_CORES:+ (by node: $NODE_DRIVER_CORES)}; $FILES open files per process"
log "load average $(cut -d' ' -f1 /proc/loadavg) before the runs; priority: ${PRIORITY[*]:-none}"

# A node takes one open file per client and keeps 64 for itself; a driver process keeps 200.
NODE_CAP=$(( FILES - 200 ))
PART_SIGN_INS=$(( NODE_CAP / PARTS + 200 ))
[ "$QUICK" = 1 ] && PART_SIGN_INS=$(( PART_SIGN_INS < 1200 ? PART_SIGN_INS : 1200 ))

mkdir -p "$OUT/logs"
RUNS="$OUT/runs.jsonl"
: >"$RUNS"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then DATA="$(mktemp -d /dev/shm/ludo-cluster.XXXXXX)"; else DATA="$(mktemp -d)"; fi
PIDS=()       # the running nodes
PG_PID=""
PG_DIR=""
REDIS_PID=""

stop_pid() {
  local pid="$1"
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
stop_nodes() {
  for pid in "${PIDS[@]}"; do stop_pid "$pid"; done
  PIDS=()
}
cleanup() {
  stop_nodes
  [ -n "$REDIS_PID" ] && stop_pid "$REDIS_PID"
  [ -n "$PG_PID" ] && { kill -INT "$PG_PID" 2>/dev/null || true; wait "$PG_PID" 2>/dev/null || true; }
  rm -rf "$DATA" "${PG_DIR:-}"
}
trap cleanup EXIT

# Waits until something accepts on 127.0.0.1:port while pid lives, at most 20 s.
wait_port() {
  local port="$1" pid="$2"
  for _ in $(seq 1 200); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then return 0; fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# ---- PostgreSQL and Redis

# PostgreSQL refuses to run as root: as root, it runs as the postgres user (or nobody). It keeps its
# data on the memory file system with fsync on, as deployed; it listens on a socket in its private
# folder only. Sign-ins are its only work: S2's windows send nothing to the backend.
PG_DIR="$(mktemp -d "$(dirname "$DATA")/ludo-cluster-pg.XXXXXX")"
AS_PG=()
if [ "$(id -u)" = 0 ]; then
  PG_USER="$(id -u postgres >/dev/null 2>&1 && echo postgres || echo nobody)"
  chown "$PG_USER": "$PG_DIR"
  AS_PG=(setpriv --reuid="$PG_USER" --regid="$(id -g "$PG_USER")" --clear-groups)  # execs: signals reach postgres
fi
"${AS_PG[@]}" "$PG_BIN/initdb" -D "$PG_DIR/data" -U ludo -A trust -E UTF8 --locale=C.UTF-8 --no-sync --no-instructions \
  >"$OUT/logs/initdb.log" 2>&1 || { log "initdb failed (see $OUT/logs/initdb.log)"; exit 1; }
taskset -c "$DRIVER_CORES" "${AS_PG[@]}" "$PG_BIN/postgres" -D "$PG_DIR/data" -k "$PG_DIR" -p 5432 \
  -c listen_addresses= -c max_connections=100 >"$OUT/logs/postgres.log" 2>&1 &
PG_PID=$!
for _ in $(seq 1 200); do
  "$PG_BIN/pg_isready" -q -h "$PG_DIR" -p 5432 && break
  kill -0 "$PG_PID" 2>/dev/null || { log "postgres exited (see $OUT/logs/postgres.log)"; exit 1; }
  sleep 0.1
done
"$PG_BIN/createdb" -h "$PG_DIR" -p 5432 -U ludo ludo || { log "createdb failed"; exit 1; }
STORAGE="postgresql:///ludo?host=$PG_DIR&port=5432&user=ludo"

REDIS_PORT=24699
mkdir -m 0700 "$DATA/redis"
"${PRIORITY[@]}" taskset -c "$REDIS_CORE" redis-server --port "$REDIS_PORT" --bind 127.0.0.1 --save "" \
  --appendonly no --dir "$DATA/redis" --daemonize no >"$OUT/logs/redis.log" 2>&1 &
REDIS_PID=$!
wait_port "$REDIS_PORT" "$REDIS_PID" || { log "redis-server did not start (see $OUT/logs/redis.log)"; exit 1; }

# Every node signs with the same secret, generated for this bench run and kept in each node's
# server.conf (mode 0600), never on a command line.
SECRET="$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n')"

# ---- nodes

PORT=24800  # below the usual ephemeral range (32768-60999), so no client socket holds it
NODE_PORTS=()
# Starts `count` nodes, node i pinned to NODE_CORE[i], each with a data folder and port of its own.
start_nodes() {
  local count="$1" label="$2"
  NODE_PORTS=()
  for i in $(seq 0 $((count - 1))); do
    PORT=$((PORT + 1))
    local dir="$DATA/node-$label-$i"
    mkdir -m 0700 "$dir"
    (umask 077; echo "token-secret = $SECRET" >"$dir/server.conf")
    # shellcheck disable=SC2086  # LUDO_SERVER_ARGS is a list of flags
    "${PRIORITY[@]}" taskset -c "${NODE_CORE[$i]}" "$SERVER_BIN" --data "$dir" --port "$PORT" \
      --room-app-id ludo-bench --address-request-rate 0 --address-account-rate 0 \
      --storage "$STORAGE" --redis "redis://127.0.0.1:$REDIS_PORT" --node-id "bench-$label-$i" \
      ${LUDO_SERVER_ARGS:-} >"$OUT/logs/node-$label-$i.log" 2>&1 &
    PIDS+=($!)
    NODE_PORTS+=("$PORT")
  done
  for i in $(seq 0 $((count - 1))); do
    wait_port "${NODE_PORTS[$i]}" "${PIDS[$i]}" || { log "node $i did not start (see $OUT/logs/node-$label-$i.log)"; return 1; }
  done
}

# ---- sign-ins, before any run: part k of node n signs in through node n (the storage is shared)

log "signing in $((MAX_NODES * PARTS)) x $PART_SIGN_INS accounts"
STARTED=$SECONDS
start_nodes "$MAX_NODES" sign-in || exit 1
SIGNING=()
for n in $(seq 0 $((MAX_NODES - 1))); do
  for k in $(seq 0 $((PARTS - 1))); do
    "$DRIVER_BIN" --sign-in "$PART_SIGN_INS" --port "${NODE_PORTS[$n]}" --user-prefix "bench-n${n}p${k}-" \
      --token-cache "$DATA/tokens-n${n}p${k}" --app-id ludo-bench >"$OUT/logs/sign-in-n${n}p${k}.json" &
    SIGNING+=($!)
  done
done
for pid in "${SIGNING[@]}"; do wait "$pid" || { log "a sign-in failed (see $OUT/logs/sign-in-*.json)"; exit 1; }; done
stop_nodes
log "sign-ins took $((SECONDS - STARTED)) s"

# ---- runs: per round, one node then three, fresh nodes on fresh ports every run

QUICK_FLAG=()
[ "$QUICK" = 1 ] && QUICK_FLAG=(--quick)
STARTED=$SECONDS
for round in $(seq 1 "$ROUNDS"); do
  for count in $NODE_COUNTS; do
    label="r$round-x$count"
    log "round $round: $count node(s), load average $(cut -d' ' -f1 /proc/loadavg)"
    start_nodes "$count" "$label" || exit 1
    "${PRIORITY[@]}" taskset -c "$DRIVER_CORES" "$CLUSTER_BIN" \
      --ports "$(IFS=,; echo "${NODE_PORTS[*]}")" --server-pids "$(IFS=,; echo "${PIDS[*]}")" \
      --server-cores "$(IFS=,; echo "${NODE_CORE[*]:0:$count}")" --redis-pid "$REDIS_PID" \
      --parts-per-node "$PARTS" --threads "$THREADS" --max-clients-per-node "$NODE_CAP" \
      --token-dir "$DATA" --setting "$SETTING" --round "$round" "${QUICK_FLAG[@]}" "${RELAY[@]}" "${SPREAD[@]}" "${STEPS[@]}" "${DRIVER_SPLIT[@]}" >>"$RUNS" ||
      log "round $round on $count node(s) failed (its line says where)"
    # Each node's own view of the run (its loop passes' times among them), beside its log.
    for i in $(seq 0 $((count - 1))); do
      curl -s --max-time 5 "http://127.0.0.1:${NODE_PORTS[$i]}/metrics" >"$OUT/logs/node-$label-$i.metrics" || true
    done
    stop_nodes
  done
done
log "runs took $((SECONDS - STARTED)) s; every run line is in $RUNS"

"$CLUSTER_BIN" --summarize "$RUNS" | tee "$OUT/summary.jsonl"
