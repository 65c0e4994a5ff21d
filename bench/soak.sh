#!/usr/bin/env bash
# Soak of headless play: builds bench_Soak (release preset) and plays 200,000 frames (or
# SOAK_FRAMES) with a level-end ad after every board, short ad timings and stray bullets that
# never find an enemy. Prints memory after 10,000 frames and at the end, and frames per second
# per block of 10,000 frames. The target is an end figure within 10% of the 10,000-frame one
# and a steady rate; this script reports, it does not judge.
set -euo pipefail
cd "$(dirname "$0")/.."

frames=${SOAK_FRAMES:-200000}
# SOAK_BOARDS=N plays until N boards are won instead (memory printed every 10,000 boards).
boards=${SOAK_BOARDS:-0}
cmake --preset release >/dev/null
cmake --build --preset release --target bench_Soak

work=$(mktemp -d "${TMPDIR:-/tmp}/mirrorshot-soak.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r assets "$work/assets"
# Ads on a short cycle: the level-end interstitial after every board from the first, no cooling;
# ads answer and close within a second or two.
python3 - "$work/assets" <<'PY'
import json, sys, pathlib
root = pathlib.Path(sys.argv[1])
gb = root / "StreamingAssets" / "gbcfg.json"
doc = json.loads(gb.read_text())
doc.update({"advertparam_levelend_it_lowerlevel": 0, "advertparam_levelend_it_levelinterval": 1,
            "advertparam_levelend_it_levelcoolingtime": 0})
gb.write_text(json.dumps(doc, indent=2))
st = root / "settings.json"
s = json.loads(st.read_text())
s.update({"ad_latency_seconds": "0.2", "ad_show_seconds": "1", "ad_banner_refresh_seconds": "5"})
st.write_text(json.dumps(s, indent=2))
PY

# Warnings and errors of the run (ads without fill, ...) go to a file; their count is printed.
/usr/bin/time -f "soak: %e s wall, %M KB peak resident" \
  build/release/bench/bench_Soak --assets "$work/assets" --data-dir "$work/data" --frames "$frames" --boards "$boards" \
  2>"$work/stderr.txt" || { tail -20 "$work/stderr.txt"; exit 1; }
tail -1 "$work/stderr.txt"
echo "soak: $(grep -c '^\[' "$work/stderr.txt" || true) warning and error lines on stderr"
echo "soak: data folder after the run: $(du -sh "$work/data" | cut -f1) (log files: $(ls "$work/data" | grep -c log || true))"
