#!/usr/bin/env bash
# Lists every #include "..." that points up or sideways across the layers
# (app -> game -> sdk -> engine; adclients sits between engine and sdk), and any include
# that climbs out of its folder with "..". Exits 1 when there is one. The build enforces the same
# through per-layer include folders; this names the file, line and rule at once.
set -euo pipefail
cd "$(dirname "$0")/.."

git ls-files -co --exclude-standard -- '*.cpp' '*.h' | grep -E '^(engine|adclients|sdk|game|app|tools|tests|bench|fuzz)/' |
  xargs grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' /dev/null |
  awk '
    function layer(path) {
      if (path ~ /^adclients\//) return "adclients"
      if (path ~ /^engine\//) return "engine"
      if (path ~ /^sdk\//) return "sdk"
      if (path ~ /^game\//) return "game"
      if (path ~ /^app\//) return "app"
      if (path ~ /^tools\/boardgen\//) return "tools/boardgen"
      if (path ~ /^tools\//) return "tools"
      if (path ~ /^tests\//) { split(path, p, "/"); return "tests/" p[2] }
      if (path ~ /^bench\//) return "bench"
      if (path ~ /^fuzz\//) return "fuzz"
      return "none"
    }
    BEGIN {
      may["engine"] = "engine"
      may["adclients"] = "engine adclients"
      may["sdk"] = "engine adclients sdk"
      may["game"] = "engine sdk game"
      may["app"] = "engine adclients sdk game app"
      may["tools"] = "engine tools"  # the config server escapes what it logs with the engine
      may["tools/boardgen"] = "engine sdk game tools/boardgen"  # writes boards with the game solver
      may["tests/support"] = "engine adclients sdk game tests/support"  # a printer header per layer
      may["tests/engine"] = "engine tests/support tests/engine"
      may["tests/adclients"] = "engine adclients tests/support tests/adclients"
      may["tests/sdk"] = "engine adclients sdk tests/support tests/sdk"
      may["tests/ads"] = "engine adclients sdk tests/support tests/ads"
      may["tests/web"] = "engine adclients sdk tools tests/support tests/ads tests/web"
      may["tests/game"] = "engine adclients sdk game tests/support tests/game"
      may["tests/app"] = "engine adclients sdk game app tools tests/support tests/ads tests/web tests/app"
      may["bench"] = "engine adclients sdk game app tools tests/support bench"
      may["fuzz"] = "engine adclients sdk game app tools tests/support fuzz"
      bad = 0
    }
    {
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2); line = rest; sub(/:.*/, "", line)
      inc = rest; sub(/^[^"]*"/, "", inc); sub(/".*/, "", inc)
      from = layer(file)
      if (inc ~ /(^|\/)\.\.\//) {
        printf "%s:%s: includes \"%s\": no \"..\" in includes (name the header from the repository root)\n", file, line, inc
        bad = 1; next
      }
      if (inc !~ /\//) next  # a header of the same folder
      to = layer(inc)
      if (to == "none" || from == "none") next  # a library header, or a file of no layer
      if (index(" " may[from] " ", " " to " ") == 0) {
        printf "%s:%s: includes \"%s\": %s may include %s only\n", file, line, inc, from, may[from]
        bad = 1
      }
    }
    END { exit bad }
  '
