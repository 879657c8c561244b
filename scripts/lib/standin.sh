# shellcheck shell=bash disable=SC2034  # the STANDIN_ values are for the caller
# Starting and stopping the local stand-in service from a bash script:
#
#   source scripts/lib/standin.sh
#   standin_start build/tools/standin/glimmerfetch-standin build/demo/media [LOG]
#   ... "$STANDIN_PORT" "$STANDIN_ORIGIN" "$STANDIN_PID" ...
#   standin_stop
#
# standin_start starts the service on a free 127.0.0.1 port (it picks one itself and prints its address
# first) and sets STANDIN_PID, STANDIN_PORT and STANDIN_ORIGIN ("http://127.0.0.1:PORT"). It fails, with
# the service stopped, when no address came within 10 seconds. Its error output goes to LOG.

standin_start() {  # program media-folder [log]
  local program=$1 media=$2 log=${3:-/dev/null} out first="" tries
  STANDIN_PID="" STANDIN_PORT="" STANDIN_ORIGIN=""
  out=$(mktemp)
  "$program" --media "$media" >"$out" 2>>"$log" &
  STANDIN_PID=$!
  for ((tries = 0; tries < 100; tries++)); do
    first=$(head -n 1 "$out")
    [[ $first =~ ^http://127\.0\.0\.1:([0-9]+)$ ]] && break
    kill -0 "$STANDIN_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$out"
  if [[ $first =~ ^http://127\.0\.0\.1:([0-9]+)$ ]]; then
    STANDIN_PORT=${BASH_REMATCH[1]}
    STANDIN_ORIGIN=$first
    return 0
  fi
  echo "standin_start: $program did not start" >&2
  standin_stop
  return 1
}

standin_stop() {
  if [ -n "${STANDIN_PID:-}" ]; then
    kill "$STANDIN_PID" 2>/dev/null || true
    wait "$STANDIN_PID" 2>/dev/null || true
  fi
  STANDIN_PID=""
}
