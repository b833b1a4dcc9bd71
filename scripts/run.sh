#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Unless ZARVO_API_ORIGIN names
# a service, the local relay stand-in (devservice/) is started on loopback first and the
# page is pointed at it, so everything works offline with the demo account.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVO_BUILD_UI=ON
cmake --build build -j"$(nproc)" --target zarvo-ai

if [[ -n "${ZARVO_API_ORIGIN:-}" ]]; then
  exec build/zarvo-ai --api-origin "$ZARVO_API_ORIGIN" "$@"
fi

port="${ZARVO_DEVSERVICE_PORT:-8787}"
log=build/devservice.log
npm --prefix devservice start -- --port "$port" --data "$PWD/build/devservice-state.json" >"$log" 2>&1 &
devservice=$!
trap 'kill "$devservice" 2>/dev/null || true' EXIT

for _ in $(seq 1 120); do
  grep -q "devservice listening on" "$log" && break
  if ! kill -0 "$devservice" 2>/dev/null; then
    echo "run: the local service did not start (see $log)" >&2
    exit 1
  fi
  sleep 0.5
done
grep -q "devservice listening on" "$log" || { echo "run: the local service did not answer in time (see $log)" >&2; exit 1; }
echo "run: local service on http://127.0.0.1:$port — sign in as demo@example.com / zarvo-demo-2026"
build/zarvo-ai --api-origin "http://127.0.0.1:$port" "$@"
