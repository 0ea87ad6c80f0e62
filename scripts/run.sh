#!/usr/bin/env bash
# Builds both programs and starts tramont with the bundled INI file, which
# runs the freshly built orvane; tramont speaks XBoard on stdin/stdout.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" cmake make g++ >&2
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCH=OFF >&2
cmake --build "$root/build" -j"$(nproc)" --target orvane tramont >&2
cd "$root"
exec "$root/build/tramont" "$root/tramont.ini"
