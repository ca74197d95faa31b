#!/usr/bin/env bash
# The Debian package: it builds, holds the program, launcher, desktop entry
# and icon, and its launcher prepares a working folder in a temporary HOME
# where the program creates its register; a second start keeps edited files.
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

desktop-file-validate "$source/resources/desktop/kovira.desktop" || fail "desktop entry"

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null) ||
    fail "cpack"
deb=$(ls "$work"/out/kovira_*_amd64.deb)
listing=$(dpkg-deb -c "$deb")
for f in ./usr/bin/kovira ./usr/bin/kovira-ledger-import ./usr/bin/kovira-recheck \
         ./usr/bin/kovira-archive ./usr/share/man/man1/kovira-archive.1.gz \
         ./usr/bin/kovira-reconcile ./usr/share/man/man1/kovira-reconcile.1.gz \
         ./usr/lib/kovira/kovira ./usr/share/man/man1/kovira-recheck.1.gz \
         ./usr/share/applications/kovira.desktop \
         ./usr/share/icons/hicolor/64x64/apps/kovira.png ./usr/share/kovira/config/user.ini \
         ./usr/share/kovira/config/Version.ini \
         ./usr/share/kovira/img/title.png ./usr/share/man/man1/kovira.1.gz \
         ./usr/share/man/man1/kovira-ledger-import.1.gz ./usr/share/doc/kovira/copyright \
         ./usr/share/doc/kovira/changelog.gz ./usr/share/metainfo/io.kovira.Kovira.metainfo.xml; do
    grep -q " $f\$" <<<"$listing" || fail "$f not in the package"
done
depends=$(dpkg-deb -f "$deb" Depends)
grep -q libqt5widgets5 <<<"$depends" || fail "computed Depends: $depends"
grep -q libsqlite3 <<<"$depends" || fail "computed Depends: $depends"

# Debian's own checks: no error and no warning.
lintian_out=$(lintian "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[ -z "$lintian_out" ] || fail "lintian: $lintian_out"

root="$work/root"
dpkg-deb -x "$deb" "$root"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.kovira.Kovira.metainfo.xml" \
    >/dev/null || fail "appstreamcli validate"
zcat "$root/usr/share/man/man1/kovira-ledger-import.1.gz" | grep -q '^\.SH EXIT STATUS' ||
    fail "the manual page of kovira-ledger-import"
export HOME="$work/home" QT_QPA_PLATFORM=offscreen
unset XDG_DATA_HOME
folder="$HOME/.local/share/kovira"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$folder/config"
printf '[connect]\nhost = 127.0.0.1\nport = %s\ntimeout = 1\n[check]\nport = %s\n' \
    "$port" "$port" >"$folder/config/connect.ini"

# Starts the launcher and waits for the main window's stage, then stops it.
launch() {
    "$root/usr/bin/kovira" >"$work/out.txt" 2>&1 &
    pid=$!
    for _ in $(seq 100); do
        grep -q "News unavailable" "$work/out.txt" && break
        sleep 0.1
    done
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    grep -q "News unavailable" "$work/out.txt" || fail "program output: $(cat "$work/out.txt")"
}

launch
[ -s "$folder/DB/m.db" ] || fail "no register in $folder"
[ -f "$folder/img/title.png" ] || fail "no images"
[ -f "$folder/config/user.ini" ] || fail "no user.ini"
grep -q "port = $port" "$folder/config/connect.ini" || fail "connect.ini replaced"

echo "; edited" >>"$folder/config/user.ini"
printf '0.9.0' >"$folder/config/Version.ini" # as an older package left it
launch
grep -q "; edited" "$folder/config/user.ini" || fail "edited user.ini replaced"
grep -q "Table created" "$work/out.txt" && fail "register created twice"
cmp -s "$folder/config/Version.ini" "$root/usr/share/kovira/config/Version.ini" ||
    fail "Version.ini not the package's"
echo "package: 1 passed"
