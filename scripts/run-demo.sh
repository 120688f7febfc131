#!/usr/bin/env bash
# Builds the engine and starts a demo: glintwork (the full shader demo, the default), glintwork_pom
# (parallax occlusion) or glintwork_minimum; without a display it runs under Xvfb.
#   run-demo.sh [PROGRAM] [ARGS...]
set -euo pipefail
# Parallel build jobs: TARNEL_JOBS, else one a CPU.
jobs=${TARNEL_JOBS:-$(nproc)}
cd "$(dirname "$0")/.."
name="${1:-glintwork}"
[[ $# -gt 0 ]] && shift
case "$name" in
  glintwork) target=Glintwork ;;
  glintwork_pom) target=Glintwork_POM ;;
  glintwork_minimum) target=Glintwork_minimum ;;
  *)
    echo "run-demo: no demo '$name' (glintwork, glintwork_pom or glintwork_minimum)" >&2
    exit 2
    ;;
esac
bash scripts/install-deps.sh demo
# A build of its own without the tests, so that a machine without the test packages runs the demos.
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNEL_TESTS=OFF
cmake --build build-demo -j "$jobs" --target "$target"
program="build-demo/demos/$name/$target"
if [[ -z "${DISPLAY:-}" ]]; then
  exec bash scripts/with-xvfb.sh "$program" "$@"
fi
exec "$program" "$@"
