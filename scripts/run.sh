#!/usr/bin/env bash
# Builds the program and starts it on a demo school, talking to the local gateway simulator.
# Usage: scripts/run.sh [PROGRAM_FOLDER]   (default: ~/LumoSMS-demo)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh run
# Only the programs: the tests' and benchmarks' libraries are not installed for a demo.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMO_BUILD_TESTS=OFF -DLUMO_BUILD_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target lumosms gateway-sim lumosms-cli

home="${1:-${LUMOSMS_HOME:-$HOME/LumoSMS-demo}}"
mkdir -p "$home"
sim_out="$(mktemp)"
./build/tools/gateway-sim/gateway-sim --port 0 --user demo --password demo1234 --credit 5000 \
  --delivery-delay 30 --journal "$home/gateway-sim.jsonl" >"$sim_out" 2>&1 &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; rm -f "$sim_out"' EXIT
for _ in $(seq 1 50); do
  grep -q '^PORT ' "$sim_out" && break
  sleep 0.1
done
port="$(sed -n 's/^PORT //p' "$sim_out" | head -n1)"
[ -n "$port" ] || { echo "gateway-sim did not start:"; cat "$sim_out"; exit 1; }
url="http://127.0.0.1:$port"
echo "SMS sunucusu simülatörü: $url (kullanıcı demo / demo1234)"
echo "Program klasörü: $home"

run=(./build/app/lumosms --home "$home" --demo --gateway "$url" --status-url "$url/durum.php")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Ekran yok: program xvfb-run altında başlatılıyor."
  xvfb-run -a "${run[@]}"
else
  "${run[@]}"
fi
