#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves that prefix elsewhere (so nothing can rely on
# the configured one), starts the installed game from there, and runs the validators on the
# desktop entry, the AppStream metadata and the man page.
# Usage: check-install.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/staged" >/dev/null
mv "$work/staged" "$work/moved"
prefix=$work/moved
share=$prefix/share
fail=0
check() {  # check WHAT COMMAND...: runs it, says what failed
  local what=$1; shift
  if ! out=$("$@" 2>&1); then
    echo "FAIL: $what: $*"; echo "$out"; fail=1
  fi
}
for f in bin/mirrorshot share/mirrorshot/settings.json share/applications/com.dorvask.mirrorshot.desktop \
         share/metainfo/com.dorvask.mirrorshot.metainfo.xml share/man/man6/mirrorshot.6 \
         share/bash-completion/completions/mirrorshot \
         share/icons/hicolor/scalable/apps/com.dorvask.mirrorshot.svg \
         share/icons/hicolor/48x48/apps/com.dorvask.mirrorshot.png \
         share/icons/hicolor/256x256/apps/com.dorvask.mirrorshot.png; do
  [ -e "$prefix/$f" ] || { echo "FAIL: not installed: $f"; fail=1; }
done

check "desktop entry" desktop-file-validate "$share/applications/com.dorvask.mirrorshot.desktop"
check "AppStream metadata" appstreamcli validate --pedantic --no-net "$share/metainfo/com.dorvask.mirrorshot.metainfo.xml"
manout=$(LC_ALL=C.UTF-8 groff -man -ww -z "$share/man/man6/mirrorshot.6" 2>&1 || true)
[ -z "$manout" ] || { echo "FAIL: man page warnings:"; echo "$manout"; fail=1; }

# The installed game, from the moved prefix, with a fresh home: finds its assets and plays.
export HOME=$work/home XDG_DATA_HOME=
unset DISPLAY WAYLAND_DISPLAY
check "version" "$prefix/bin/mirrorshot" --version
check "solve (finds the boards)" "$prefix/bin/mirrorshot" solve 01-first-light
out=$("$prefix/bin/mirrorshot" play --headless --autoplay --levels 1 2>&1) || { echo "FAIL: play: $out"; fail=1; }
grep -q "board 1 01-first-light.json: won" <<<"$out" || { echo "FAIL: play did not win board 1: $out"; fail=1; }
[ -d "$HOME/.local/share/mirrorshot" ] || { echo "FAIL: no data folder in \$HOME/.local/share"; fail=1; }

[ $fail -eq 0 ] && echo "installed game runs from $prefix; desktop, metainfo and man page validate"
exit $fail
