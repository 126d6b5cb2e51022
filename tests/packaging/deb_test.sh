#!/usr/bin/env bash
# Makes the .deb from a built tree, checks it (lintian, AppStream, desktop entry, declared
# dependencies), unpacks it into a scratch root and starts the installed lumosms-cli and lumosms
# there against a fresh home: each must find the installation data of that root.
# Usage: deb_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
work="$(mktemp -d)"
prog_pid=""
cleanup() {
  [ -n "$prog_pid" ] && kill "$prog_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/out/lumosms_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single package in $work/out"
deb="${debs[0]}"

lintian --fail-on error,warning --tag-display-limit 0 "$deb" || fail "lintian reports errors or warnings"

depends="$(dpkg-deb -f "$deb" Depends)"
for need in libqt6sql6-sqlite qt6-qpa-plugins libqt6widgets6 libquazip1-qt6; do
  [[ "$depends" == *"$need"* ]] || fail "Depends lacks $need: $depends"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
appid=tr.com.lumoyazilim.lumosms
for f in usr/bin/lumosms usr/bin/lumosms-cli usr/bin/gateway-sim usr/share/lumosms/data/bag0.vtb \
         usr/share/applications/$appid.desktop usr/share/metainfo/$appid.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/lumosms.svg usr/share/icons/hicolor/48x48/apps/lumosms.png; do
  [ -e "$root/$f" ] || fail "missing /$f"
done
appstreamcli validate --no-net "$root/usr/share/metainfo/$appid.metainfo.xml" || fail "appstreamcli validate"
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
desktop-file-validate "$root/usr/share/applications/$appid.desktop" || fail "desktop-file-validate"

# A line only this root's data holds: the copy a first start makes must come from here.
marker="Paket denetimi $$"
printf '%s\r\n' "$marker" >>"$root/usr/share/lumosms/data/veriler/siniflar.mts"

# A fresh user: nothing from the caller's environment may name a program folder.
export HOME="$work/home"
mkdir -p "$HOME"
unset LUMOSMS_HOME XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
folder="$HOME/.local/share/Lumo Yazılım/sms_gonderme"

check_folder() {
  local who="$1"
  for f in bag0.vtb veriler/1/vt.db vt1.db veriler/siniflar.mts veriler/devambildirim/mektup1.hmj; do
    [ -f "$folder/$f" ] || fail "$who: $folder/$f was not created"
  done
  grep -q "$marker" "$folder/veriler/siniflar.mts" || fail "$who: installation data not taken from the package"
  cmp -s "$root/usr/share/lumosms/data/bag0.vtb" "$folder/bag0.vtb" || fail "$who: bag0.vtb differs"
}

"$root/usr/bin/lumosms-cli" settings list >"$work/cli.out" 2>&1 || { cat "$work/cli.out"; fail "lumosms-cli settings list"; }
check_folder lumosms-cli

rm -rf "$HOME" && mkdir -p "$HOME"
[ "$("$root/usr/bin/lumosms" --version)" = "Versiyon: $(dpkg-deb -f "$deb" Version)" ] || fail "lumosms --version"
QT_QPA_PLATFORM=offscreen "$root/usr/bin/lumosms" >"$work/gui.out" 2>&1 &
prog_pid=$!
for _ in $(seq 1 300); do
  [ -f "$folder/vt1.db" ] && break
  kill -0 "$prog_pid" 2>/dev/null || { cat "$work/gui.out"; fail "lumosms ended at start"; }
  sleep 0.1
done
sleep 2
kill -0 "$prog_pid" 2>/dev/null || { cat "$work/gui.out"; fail "lumosms ended at start"; }
check_folder lumosms
echo "OK: $(basename "$deb")"
