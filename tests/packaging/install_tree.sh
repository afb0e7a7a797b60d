#!/usr/bin/env bash
# tests/packaging/install_tree.sh BUILD_DIR: `cmake --install` into a fresh folder puts every
# part of the package in place, and the desktop entry passes desktop-file-validate.
set -uo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }
missing=0
for f in bin/morvane bin/morvane-cli bin/morvane-cli-engine bin/morvane-extract share/applications/morvane.desktop \
         share/man/man1/morvane.1.gz share/man/man1/morvane-cli.1.gz \
         share/bash-completion/completions/morvane-cli share/zsh/vendor-completions/_morvane-cli \
         share/fish/vendor_completions.d/morvane-cli.fish lib/systemd/user/morvane-daemon.service; do
  [[ -s $prefix/$f ]] || { echo "missing: $f"; missing=1; }
done
for size in 16 22 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/morvane.png
  # A PNG of the size its folder names: the width and height fields of the IHDR chunk.
  read -r w h < <(od -An -tu1 -j16 -N8 "$icon" 2>/dev/null | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [[ ${w:-0} == "$size" && ${h:-0} == "$size" ]] || { echo "icon ${size}x${size} is ${w:-none}x${h:-none}"; missing=1; }
done
[[ $missing == 0 ]] || exit 1
desktop-file-validate "$prefix/share/applications/morvane.desktop" || { echo "desktop entry refused"; exit 1; }
grep -qx "ExecStart=.*/morvane-cli daemon" "$prefix/lib/systemd/user/morvane-daemon.service" || { echo "unit runs no daemon"; exit 1; }
zcat "$prefix/share/man/man1/morvane-cli.1.gz" | grep -q "^\.TH MORVANE-CLI 1" || { echo "man page unreadable"; exit 1; }
"$prefix/bin/morvane-cli" --version | grep -qx "Morvane [0-9.]*" || { echo "installed morvane-cli does not run"; exit 1; }
echo "install tree complete"
