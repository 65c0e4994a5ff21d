#!/usr/bin/env bash
# Lists every #include "..." that points up or sideways across the layers of cmake/layers.txt
# (the one table of which folder may include which), and any include that climbs out of its
# folder with "..". Exits 1 when there is one. The build enforces the same through per-layer
# include folders made from that table; this names the file, line and rule at once.
set -euo pipefail
cd "$(dirname "$0")/.."

table=cmake/layers.txt
folders=$(awk '{ sub(/#.*/, "") } NF >= 4 { print $1 }' "$table" | paste -sd '|')

git ls-files -co --exclude-standard -- '*.cpp' '*.h' | grep -E "^(${folders})/" |
  xargs grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' /dev/null |
  awk '
    # The table first: folder, target, headers, then the folders it may include ("-": none).
    FNR == NR {
      sub(/#.*/, "")
      if (NF < 4) next
      may[$1] = $1
      for (i = 4; i <= NF; ++i)
        if ($i != "-") may[$1] = may[$1] " " $i
      next
    }
    # The longest folder of the table that starts `path`, or "none".
    function layer(path,    f, best) {
      best = "none"
      for (f in may)
        if (index(path, f "/") == 1 && (best == "none" || length(f) > length(best)))
          best = f
      return best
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
        printf "%s:%s: includes \"%s\": %s may include %s only (%s)\n", file, line, inc, from, may[from], "cmake/layers.txt"
        bad = 1
      }
    }
    END { exit bad }
  ' "$table" -
