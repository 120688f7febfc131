#!/usr/bin/env bash
# The layer check on small fixture trees: one include per case, in a file of a given folder, must
# make the check fail and name that file, or must pass.
set -uo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# file | the include line | fail or pass
cases=(
  'engine/core/scene/entity.cpp|#include "platform/gl_window.h"|fail'
  'engine/core/mesh/mesh.h|#include "engine/objects/handles.h"|fail'
  'engine/core/render/camera.cpp|#  include <platform/input.h>|fail'
  'engine/core/render/light.cpp|#include "../../../platform/clock.h"|fail'
  'engine/core/readers/b3d_reader.cpp|#include "platform/stream.h"|fail'
  'engine/core/readers/b3d_reader.h|#include "engine/objects/readers/mesh_loader.h"|fail'
  'engine/core/mesh/mesh_load.cpp|#include "engine/objects/readers/b3d_reader.h"|fail'
  'engine/core/files/file.cpp|#include "tools/b3d_writer/b3d_writer.h"|fail'
  'engine/core/readers/x_reader.cpp|#include "engine/core/../objects/scene/entity.h"|fail'
  'engine/core/readers/md2_reader.cpp|#include "md2_local.h"|fail'
  'engine/core/special/csg.cpp|#include <engine/objects/tarnel.h>|fail'
  'platform/stream.cpp|#include "engine/core/scene/entity.h"|fail'
  'platform/sub/pixmap.h|#include <engine/core/flat/flat.h>|fail'
  'engine/objects/window.cpp|#include <GLFW/glfw3.h>|fail'
  'engine/core/flat/text.cpp|#include FT_FREETYPE_H|fail'
  'engine/readers/png_reader.cpp|#include <png.h>|fail'
  'demos/viewer/main.cpp|#include <jpeglib.h>|fail'
  'demos/viewer/fonts.cpp|#include <ft2build.h>|fail'
  'engine/core/material/shader.cpp|#include "engine/core/material/shader_object.h"|pass'
  'engine/core/readers/b3d_reader.cpp|#include "engine/core/files/file.h"|pass'
  'engine/core/render/gl_state.cpp|#include <GL/glew.h>|pass'
  'engine/core/material/image_file.cpp|#include <stb/stb_image.h>|pass'
  'engine/core/scene/entity.cpp|// #include "platform/gl_window.h" was here once|pass'
  'engine/objects/readers/b3d_reader.cpp|#include "platform/stream.h"|pass'
  'engine/objects/material/stream.cpp|#include "platform/stream.h"|pass'
  'platform/font.cpp|#include FT_FREETYPE_H|pass'
  'platform/gl_window.cpp|#include <GLFW/glfw3.h>|pass'
  'demos/viewer/main.cpp|#include "platform/gl_window.h"|pass'
  'demos/viewer/main.cpp|#include "platform/pixmap_png.h"|pass'
  'tests/platform/pixmap_test.cpp|#include <png.h>|pass'
)

passed=0 failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r file line want <<<"$c"
  tree="$work/tree"
  rm -rf "$tree"
  # Every layer present and lawful around the one file of the case.
  mkdir -p "$tree/engine/core/scene" "$tree/platform" "$tree/demos/smoke"
  printf '#include "engine/core/scene/maths.h"\n' >"$tree/engine/core/scene/maths.cpp"
  printf '#include <GLFW/glfw3.h>\n#include "platform/gl_window.h"\n' >"$tree/platform/gl_window.h"
  printf '#include "platform/gl_window.h"\n' >"$tree/demos/smoke/main.cpp"
  mkdir -p "$(dirname "$tree/$file")"
  printf '// a fixture\n#include <vector>\n%s\n' "$line" >"$tree/$file"

  out=$(bash "$check" "$tree" 2>&1)
  rc=$?
  ok=0
  if [[ $want == fail ]]; then
    [[ $rc == 1 && $out == *"$file:3:"* ]] && ok=1
  else
    [[ $rc == 0 ]] && ok=1
  fi
  if ((ok)); then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $file with '$line': expected $want, exit $rc"
    echo "$out"
  fi
done

# A folder that is not there is an error, not a tree that passes.
bash "$check" "$work/none" >/dev/null 2>&1
if [[ $? == 2 ]]; then passed=$((passed + 1)); else failed=$((failed + 1)) && echo "FAILED: a missing folder"; fi

echo "$passed passed, $failed failed"
((failed == 0))
