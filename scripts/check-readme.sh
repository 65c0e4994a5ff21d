#!/usr/bin/env bash
# Runs every command line of README.md as written (the indented code blocks), from the repository
# root, so the README cannot rot. Needs the dev and release builds (CI runs it after them).
# - HOME and XDG_DATA_HOME point into a temporary folder, and DISPLAY/WAYLAND_DISPLAY are unset
#   (xvfb-run lines bring their own display): nothing of the developer's own data is touched.
# - Lines whose first word is no command (folder sketches, `mirrorshot ...` synopses) are listed
#   as skipped; `bash scripts/test.sh` is skipped because CI has just run it (and it would run
#   this check again).
# - The steps the README describes in words are done here: the try/googleplay folder with the
#   shipped documents, and the ca_bundle entry after `cp -r assets /tmp/try-assets`.
# - config-server lines run in the background until the end; the file and folders the README
#   makes (shot.bmp, try/, /tmp/try-data, /tmp/try-assets, /tmp/mirrorshot-prefix) are removed, and
#   the collector of /tmp/try-collector is stopped and removed.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
work=$(mktemp -d)
servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  [ -d /tmp/try-collector ] && bash tools/collector/collector.sh stop /tmp/try-collector >/dev/null 2>&1
  rm -rf /tmp/try-collector
  rm -rf "$work" try shot.bmp /tmp/try-data /tmp/try-assets /tmp/mirrorshot-prefix
}
trap cleanup EXIT
[ -e try ] && { echo "check-readme: try/ exists already; move it away first"; exit 2; }
[ -d /tmp/try-collector ] && bash tools/collector/collector.sh stop /tmp/try-collector >/dev/null 2>&1
rm -rf /tmp/try-data /tmp/try-assets /tmp/mirrorshot-prefix /tmp/try-collector
export HOME=$work/home XDG_DATA_HOME=$work/xdg
mkdir -p "$HOME"
unset DISPLAY WAYLAND_DISPLAY

mkdir -p try/googleplay
cp assets/StreamingAssets/gbcfg.json assets/StreamingAssets/adcfg.json try/googleplay/

# The command lines: indented by four spaces, backslash continuations joined, comments dropped.
mapfile -t lines < <(awk '
  /^    / && !inblock { }
  /^    / { line = substr($0, 5); if (cont != "") { line = cont " " line; cont = "" }
            if (line ~ /\\$/) { cont = substr(line, 1, length(line) - 1); next }
            print line; next }
  { cont = "" }' README.md)

failed=0 ran=0
for raw in "${lines[@]}"; do
  cmd=$(sed -E 's/[[:space:]]+#.*$//; s/^[[:space:]]+//' <<<"$raw")
  [ -z "$cmd" ] && continue
  first=${cmd%% *}
  if [ "$cmd" = "bash scripts/test.sh" ]; then
    echo "-- skipped (CI runs it itself): $cmd"; continue
  fi
  [[ $cmd == \#* ]] && continue  # sample output
  if ! { [[ -f $first && -x $first ]] || [[ $first == ./build/* || $first == /tmp/* ]] ||
         { [[ $first != */* ]] && command -v "$first" >/dev/null; }; }; then
    echo "-- skipped (no command): $cmd"; continue
  fi
  ran=$((ran + 1))
  if [[ $cmd == *tools/config-server* ]]; then
    echo "== (background) $cmd"
    log=$work/server$ran.log
    bash -c "exec $cmd" >"$log" 2>&1 &
    servers+=($!)
    for _ in $(seq 100); do grep -q "serving" "$log" && break; sleep 0.1; done
    grep -q "serving" "$log" || { echo "FAIL: server did not start: $cmd"; cat "$log"; failed=1; }
    continue
  fi
  echo "== $cmd"
  timeout 600 bash -c "$cmd" >"$work/out" 2>&1
  rc=$?
  if [ $rc -ne 0 ]; then
    echo "FAIL (exit $rc): $cmd"; tail -n 20 "$work/out"; failed=1
  else
    tail -n 3 "$work/out"
  fi
  if [[ $cmd == "cp -r assets /tmp/try-assets"* ]]; then
    # The README's "then add ca_bundle ..." step.
    sed -i "0,/{/s||{\n  \"ca_bundle\": \"$root/try/cert.pem\",|" /tmp/try-assets/settings.json
  fi
done
echo "check-readme: $ran command lines run, $([ $failed -eq 0 ] && echo "all worked" || echo "some FAILED")"
exit $failed
