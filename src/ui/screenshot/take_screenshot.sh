#!/usr/bin/env bash
# Pictures the real window under a virtual X display (Xvfb), started with the given arguments
# ("-demo" when none are given).
# Usage: take_screenshot.sh BUILD_DIR OUT.png [ARGUMENT...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$1" && pwd)"
out="$(realpath -m "$2")"
shift 2
[ $# -gt 0 ] || set -- -demo
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
c++ -std=c++20 -O1 -fPIC "$here/grab_screen.cpp" -o "$tmp/grab_screen" $(pkg-config --cflags --libs Qt6Gui)
cat >"$tmp/run.sh" <<INNER
#!/usr/bin/env bash
set -eu
export QT_QPA_PLATFORM=xcb
"$build/bin/corvane" $(printf '%q ' "$@")&
pid=\$!
sleep 3
"$tmp/grab_screen" "$out"
kill \$pid
wait \$pid 2>/dev/null || true
INNER
xvfb-run -a -s "-screen 0 800x600x24" bash "$tmp/run.sh"
