#!/usr/bin/env bash
# Renders the program icon (packaging/icons/lumosms.svg) into the hicolor PNG sizes that are
# committed beside it. Run after changing the SVG; the output is the same on every run.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing: run scripts/deps.sh" >&2; exit 1; }
src=packaging/icons/lumosms.svg
for size in 16 22 24 32 48 64 128 256; do
  out=packaging/icons/hicolor/${size}x${size}/apps/lumosms.png
  mkdir -p "$(dirname "$out")"
  rsvg-convert --width "$size" --height "$size" "$src" --output "$out"
done
