#!/usr/bin/env bash
# Pictures the real window started with "-demo" under a virtual X display (Xvfb).
# Usage: take_screenshot.sh BUILD_DIR OUT.png
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$1" && pwd)"
out="$(realpath -m "$2")"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
c++ -std=c++20 -O1 -fPIC "$here/grab_screen.cpp" -o "$tmp/grab_screen" $(pkg-config --cflags --libs Qt6Gui)
cat >"$tmp/run.sh" <<INNER
#!/usr/bin/env bash
set -eu
export QT_QPA_PLATFORM=xcb
"$build/bin/corvane" -demo &
pid=\$!
sleep 3
"$tmp/grab_screen" "$out"
kill \$pid
wait \$pid 2>/dev/null || true
INNER
xvfb-run -a -s "-screen 0 800x600x24" bash "$tmp/run.sh"
