#!/usr/bin/env bash
# The Debian package end to end: CPack builds it into a scratch folder, lintian checks it
# (an error fails), then it is unpacked into a scratch root and what it installed is run:
# `tolvek1s --version` and `--help`, the manual pages against each program's --help, the
# desktop entry (desktop-file-validate, its Settings action, and its Exec line started as a menu
# start would be), the icons, the changelog and the control fields. A missing tool fails the test.
#   package_test.sh BUILD_DIR VERSION
set -euo pipefail
build_dir=$1
version=$2

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for tool in cpack lintian desktop-file-validate dpkg-deb dpkg-parsechangelog man python3; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup installs it)"
done

scratch=$(mktemp -d)
program_pid=
cleanup() {
    [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# Build the package where it cannot clobber build/tolvek1s_*.deb.
cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "cpack"; }
deb=$scratch/out/tolvek1s_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$scratch/out")"

echo "== lintian"
lintian_status=0
lintian --fail-on error "$deb" >"$scratch/lintian.log" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$scratch/lintian.log" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors (exit code $lintian_status)"

echo "== control fields"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6 libc6 libmosquitto1; do
    [[ $depends == *"$library "* ]] || fail "Depends lacks $library: $depends"
done
# The running copy is raised through the OS layer's own socket, not Qt Network.
[[ $depends != *libqt6network6* ]] || fail "Depends names Qt Network: $depends"

dpkg-deb -x "$deb" "$scratch/root"
usr=$scratch/root/usr
doc=$usr/share/doc/tolvek1s

echo "== version and help of the installed programs"
[ "$("$usr/bin/tolvek1s" --version)" = "tolvek1s $version" ] ||
    fail "installed tolvek1s --version: $("$usr/bin/tolvek1s" --version)"
"$usr/bin/tolvek1s" --help >"$scratch/tolvek1s.help" || fail "installed tolvek1s --help"
"$usr/bin/tolvek1s-scale-sim" --help >"$scratch/tolvek1s-scale-sim.help" ||
    fail "installed tolvek1s-scale-sim --help"

echo "== manual pages name every option their program's --help lists"
for name in tolvek1s tolvek1s-scale-sim; do
    page=$usr/share/man/man1/$name.1.gz
    [ -f "$page" ] || fail "no manual page $page"
    MANWIDTH=200 man -E ascii --warnings -l "$page" >"$scratch/$name.man" 2>"$scratch/$name.warnings" ||
        fail "man -l $page"
    [ ! -s "$scratch/$name.warnings" ] || fail "groff warnings for $name: $(cat "$scratch/$name.warnings")"
    grep -q "^NAME" "$scratch/$name.man" || fail "$name's page has no NAME section"
    # An option line of --help: two blanks, then the option(s) up to a run of blanks.
    options=$(sed -n 's/^  \(-[^ ].*\)$/\1/p' "$scratch/$name.help" | sed 's/   .*//' |
        grep -o -- '--\?[A-Za-z][A-Za-z0-9-]*')
    [ -n "$options" ] || fail "found no options in $name --help"
    for option in $options; do
        grep -qE -- "(^|[^A-Za-z0-9-])$option([^A-Za-z0-9-]|$)" "$scratch/$name.man" ||
            fail "$name's manual page does not name $option"
    done
    echo "$name: $(echo $options)"
done

echo "== desktop entry"
entry=$usr/share/applications/tolvek1s.desktop
validation=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $validation"
[ -z "$validation" ] || fail "desktop-file-validate: $validation"
grep -qx 'Categories=Utility;' "$entry" || fail "Categories is not Utility;"
grep -qx 'Icon=tolvek1s' "$entry" || fail "Icon is not tolvek1s"
# The menu's "Settings" action: the main entry's Exec line with --settings.
main_exec=$(sed -n '/^\[Desktop Entry\]/,/^\[/s/^Exec=//p' "$entry")
grep -qx 'Actions=settings;' "$entry" || fail "Actions is not settings;"
action=$(sed -n '/^\[Desktop Action settings\]/,/^\[/p' "$entry")
grep -qx 'Name=Settings' <<<"$action" || fail "the settings action is not named Settings: $action"
grep -qxF "Exec=$main_exec --settings" <<<"$action" ||
    fail "the settings action does not run '$main_exec --settings': $action"

echo "== icons"
python3 - "$usr/share/icons/hicolor" <<'PY' || fail "icons"
import struct, sys, xml.etree.ElementTree as ElementTree
root = sys.argv[1]
ElementTree.parse(f"{root}/scalable/apps/tolvek1s.svg")  # well-formed
for size in (16, 22, 24, 32, 48, 64, 128, 256):
    with open(f"{root}/{size}x{size}/apps/tolvek1s.png", "rb") as png:
        head = png.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", f"{size}: not a PNG"
    assert struct.unpack(">II", head[16:24]) == (size, size), f"{size}: wrong size"
PY

echo "== documents"
for file in README.md PERFORMANCE.md copyright changelog.gz; do
    [ -s "$doc/$file" ] || fail "no $doc/$file"
done
[ "$(dpkg-parsechangelog -l "$doc/changelog.gz" -S Version)" = "$version" ] ||
    fail "the changelog's last entry is not $version: add one to packaging/linux/changelog_linux"
grep -q "^License: Expat" "$doc/copyright" || fail "copyright does not give the MIT (Expat) license"

echo "== a menu start: the Exec line with no options, files in the per-user folder"
read -r -a command <<<"$main_exec"
data_home=$scratch/data
PATH=$usr/bin:$PATH XDG_DATA_HOME=$data_home QT_QPA_PLATFORM=offscreen \
    "${command[@]}" >"$scratch/menu.log" 2>&1 &
program_pid=$!
config=$data_home/tolvek1s/ConfigPorta.txt
for _ in $(seq 200); do  # up to 20 s for the first tick to make the configuration file
    [ "$(od -An -c "$config" 2>/dev/null | tr -d ' ')" = '\r\n' ] && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
[ "$(od -An -c "$config" 2>/dev/null | tr -d ' ')" = '\r\n' ] ||
    fail "a menu start did not make $config: $(cat "$scratch/menu.log")"
kill -TERM "$program_pid"
status=0
wait "$program_pid" || status=$?
program_pid=
[ "$status" -eq 0 ] || fail "a menu start ended with $status after SIGTERM: $(cat "$scratch/menu.log")"
echo "PASS"
