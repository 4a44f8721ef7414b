#!/usr/bin/env bash
# The GL census shim against frames whose counts are known by construction
# (tests/programs/census_scene.cpp): blended fill after clipping and culling,
# lit vertices per distinct index and per light, uploads, what draws read
# from client memory, and frames ended
# by the swap and by the program's own marks.
set -euo pipefail
shim="$ZINDREL_BUILD/bench/programs/libgl_census.so"
scene="$ZINDREL_BUILD/tests/census_scene"
# shellcheck source=../../tools/lib/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/lib/harness.sh"
make_work

fail() { echo "FAIL: $*"; [ -f "$work/census.txt" ] && cat "$work/census.txt"; cat "$work/err.txt" 2>/dev/null; exit 1; }
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY: run this under xvfb-run"
[ -f "$shim" ] || fail "no $shim: the bench tools are built with Google Benchmark installed"

# ASan's runtime must come first among preloads in the sanitizer build
preload=$shim
asan=$(ldd "$scene" | awk '/libasan/ { print $3 }')
[ -z "$asan" ] || preload="$asan:$shim"
LD_PRELOAD=$preload GL_CENSUS_FILE="$work/census.txt" "$scene" >"$work/out.txt" 2>"$work/err.txt" ||
    fail "census_scene failed"

expected() {
    cat <<'END'
census frame=1 end=swap draws=12 triangles=19 lit_vertices=0 lights=0 lit_vertex_lights=0 bytes_uploaded=92 blended_fragments=1167532 client_bytes=636
census frame=2 end=swap draws=3 triangles=182 lit_vertices=130 lights=3 lit_vertex_lights=330 bytes_uploaded=10900 blended_fragments=0 client_bytes=720
census frame=4 end=marked draws=1 triangles=1 lit_vertices=0 lights=0 lit_vertex_lights=0 bytes_uploaded=0 blended_fragments=0 client_bytes=36
census frame=5 end=swap draws=0 triangles=0 lit_vertices=0 lights=0 lit_vertex_lights=0 bytes_uploaded=0 blended_fragments=0 client_bytes=0
END
}
diff <(expected) "$work/census.txt" >"$work/diff.txt" || { cat "$work/diff.txt"; fail "counts differ"; }
echo "GL census counts ok"
