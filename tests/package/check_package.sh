#!/usr/bin/env bash
# Builds the Debian package from a configured build folder and checks it as a user's system would
# see it: its files, its dependencies, the desktop entry and AppStream metadata through their
# validators, and the packaged command-line program run from the unpacked files.
# Usage: check_package.sh BUILD
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "$1" && pwd)"
app_id=com.corvane.Corvane
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

rm -f "$build"/packages/corvane_*.deb
bash "$source_dir/scripts/package.sh" "$build" >"$build/packages.log" 2>&1 || {
  cat "$build/packages.log" >&2
  exit 1
}
debs=("$build"/packages/corvane_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: expected one package, found: ${debs[*]}" >&2; exit 1; }
deb="${debs[0]}"
echo "package: $deb"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
expected=(
  /usr/bin/corvane
  /usr/bin/corvane-extract
  /usr/lib/corvane/corvane-unrar
  /usr/lib/corvane/libcorvane_archive.so
  /usr/lib/corvane/libcorvane_pdf.so
  /usr/lib/corvane/libcorvane_pff.so
  /usr/share/applications/$app_id.desktop
  /usr/share/metainfo/$app_id.metainfo.xml
  /usr/share/man/man1/corvane.1.gz
  /usr/share/man/man1/corvane-extract.1.gz
)
for size in 16 22 24 32 48 64 128 256 512; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
# Exactly these files: nothing from the build's tests, benchmarks or tools comes along.
printf '%s\n' "${expected[@]}" | sort >"$tmp/expected"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$' | sort >"$tmp/files"
diff -u "$tmp/expected" "$tmp/files" || fail "the package's files differ from the expected list"

depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for dep in catdoc unar libqt6core6 libqt6gui6 libqt6widgets6 libarchive13 libunarr1 libpcre2-8-0 libpoppler-cpp libpff1 zlib1g libc6; do
  [[ ", $depends," == *", $dep"* ]] || fail "Depends lacks $dep"
done
for field in Maintainer Section Description Homepage; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "no $field field"
done

root="$tmp/root"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"
grep -qx 'Exec=corvane %F' "$root/usr/share/applications/$app_id.desktop" || fail "the launcher does not hand over files"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"

# Each icon is a PNG of its folder's size (width and height are the IHDR's first two big-endian words).
for size in 16 48 512; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  read -r width height < <(od -An -tu1 -j16 -N8 "$icon" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$width $height" = "$size $size" ] || fail "icon $size is ${width}x${height}"
done
for page in corvane corvane-extract; do
  zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "^\.TH \"$page\" \"1\"" || fail "manual page $page is not a section 1 page"
done

# The unpacked programs find their libraries on the system, as they do once installed.
version="$("$root/usr/bin/corvane-extract" --version)" || fail "packaged corvane-extract --version failed"
[ "$version" = "corvane-extract 16" ] || fail "packaged corvane-extract --version said: $version"
printf 'Write to ann.lee@mailbox.org or ask bob.smith@posteo.de.\n' >"$tmp/letter.txt"
"$root/usr/bin/corvane-extract" -q -o "$tmp/out.txt" "$tmp/letter.txt" || fail "packaged corvane-extract could not extract"
[ "$(tr -d '\r' <"$tmp/out.txt" | LC_ALL=C sort | tr '\n' ' ')" = "Email ann.lee@mailbox.org bob.smith@posteo.de " ] ||
  fail "packaged corvane-extract wrote: $(cat -A "$tmp/out.txt")"
# PDF text comes from the module in the package's module folder.
"$root/usr/bin/corvane-extract" -q -o "$tmp/pdf.txt" "$build/fixtures/job/kinds/report.pdf" ||
  fail "packaged corvane-extract could not read a PDF"
tr -d '\r' <"$tmp/pdf.txt" | grep -qx 'gina.rowe@harbourview.org' || fail "packaged corvane-extract found in the PDF: $(cat -A "$tmp/pdf.txt")"
# A solid RAR 4 is read whole by the RAR helper in the package's module folder, unar or not.
PATH=/nonexistent "$root/usr/bin/corvane-extract" -o "$tmp/rar.txt" "$build/fixtures/containers/rar4-solid.rar" \
  2>"$tmp/rar.log" || fail "packaged corvane-extract could not read a solid RAR"
grep -q 'read only in part' "$tmp/rar.log" && fail "packaged corvane-extract read the solid RAR in part: $(cat "$tmp/rar.log")"

if [ "$failures" -gt 0 ]; then
  echo "$failures package checks failed" >&2
  exit 1
fi
echo "package checks passed"
