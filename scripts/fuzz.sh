#!/usr/bin/env bash
# Runs one reader's fuzz target: scripts/fuzz.sh NAME SECONDS (NAME: b3d_core, b3d_objects, 3ds_core,
# 3ds_objects, dds_core, png_core, md2_core, md2_objects, obj_objects, x_core, or image_FORMAT for the
# image decoders of both texture roads, FORMAT one of png, jpeg, bmp, tga, gif, psd, hdr, pic, pnm).
# Builds the clang fuzz build in build-fuzz, seeds the corpus with our writer's models, then fuzzes
# for SECONDS; crashes are kept in build-fuzz/artifacts/NAME/.
set -euo pipefail

name=${1:?usage: fuzz.sh NAME SECONDS}
seconds=${2:?usage: fuzz.sh NAME SECONDS}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz

command -v clang++ >/dev/null || bash "$root/scripts/install-deps.sh" fuzz

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTARNEL_FUZZ=ON -DTARNEL_TESTS=OFF >/dev/null
cmake --build "$build" -j3 --target "${name}_fuzz" b3d_write md2_write

corpus=$build/corpus/$name
artifacts=$build/artifacts/$name
mkdir -p "$corpus" "$artifacts"
case $name in
  b3d_core | b3d_objects)
    writer=$build/tools/b3d_writer/b3d_write
    "$writer" cube "$corpus/cube.b3d" tex.png
    "$writer" hierarchy "$corpus/hierarchy.b3d"
    "$writer" skinned "$corpus/skinned.b3d"
    ;;
  dds_core)
    # Seeds: a DXT1 file with two levels and a 24-bit cube map of one pixel a face.
    dds_header() {  # width height mips pf_flags fourcc bits caps2
      python3 -c 'import struct,sys
w,h,m,f,c,b,caps=map(int,sys.argv[1:])
hd=bytearray(128); hd[0:4]=b"DDS "
struct.pack_into("<IIIIIII",hd,4,124,0,h,w,0,0,m)
struct.pack_into("<IIIIIIII",hd,76,32,f,c,b,0xff0000,0xff00,0xff,0)
struct.pack_into("<I",hd,112,caps)
sys.stdout.buffer.write(bytes(hd))' "$@"
    }
    { dds_header 8 8 2 4 827611204 0 0; head -c 40 /dev/zero | tr '\0' '\125'; } >"$corpus/dxt1.dds"
    { dds_header 1 1 0 64 0 24 512; head -c 18 /dev/zero | tr '\0' '\377'; } >"$corpus/cube.dds"
    ;;
  png_core)
    # Seeds: small files of every colour type, bit depth 8 and 16, one interlaced, one paletted with
    # transparency.
    python3 - "$corpus" <<'PY'
import struct, sys, zlib
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
def png(name, w, h, colour, depth, channels, interlace=0, extra=b""):
    row = bytes((x * 37 + 11) & 255 for x in range(w * channels * depth // 8))
    raw = b"".join(bytes([y % 5]) + row for y in range(h))
    head = struct.pack(">IIBBBBB", w, h, depth, colour, 0, 0, interlace)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + extra + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
    open(sys.argv[1] + "/" + name, "wb").write(data)
png("grey.png", 5, 3, 0, 8, 1)
png("grey16.png", 4, 2, 0, 16, 1)
png("rgb.png", 3, 3, 2, 8, 3)
png("rgba16.png", 2, 2, 6, 16, 4)
png("greyalpha.png", 3, 2, 4, 8, 2)
png("adam7.png", 9, 9, 6, 8, 4, 1)
png("palette.png", 4, 4, 3, 8, 1, 0, chunk(b"PLTE", bytes(range(48))) + chunk(b"tRNS", b"\x00\x80"))
PY
    ;;
  md2_core | md2_objects)
    writer=$build/tools/md2_writer/md2_write
    "$writer" sample "$corpus/sample.md2"
    "$writer" grid "$corpus/grid.md2"
    ;;
  x_core)
    cp "$root"/tests/fuzz/x_seeds/*.x "$corpus/"
    ;;
  image_*)
    cmake --build "$build" -j3 --target image_seeds
    "$build/tests/fuzz/image_seeds" "${name#image_}" "$corpus"
    ;;
  obj_objects)
    printf 'v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n' >"$corpus/quad.obj"
    printf '# two\no Two\nv 0 0 0\nv 1 0 0\nv 0 1 0 1 0.5 0.25\nvt 0 0\nvt 1 1 0\nvn 0 0 1\ng a\ns off\nf 1/1/1 2/2/1 3//1\nv 0 0 1\nv 1 0 1\nv 0 1 1\nusemtl none\nf 4 5 6 -1\nf 4/1 6/2 5\n' >"$corpus/blocks.obj"
    printf 'mtllib m.mtl\nusemtl A\nV 1 2 3\nV 4 5 6\nV 7 8 9\nF 1//1 2//1 3//1\r\nvn 0 1 0\nf 3 2 1\n' >"$corpus/upper.obj"
    ;;
  3ds_core | 3ds_objects)
    cmake --build "$build" -j3 --target 3ds_write
    writer=$build/tools/3ds_writer/3ds_write
    "$writer" cube "$corpus/cube.3ds" tex.png
    "$writer" objects "$corpus/objects.3ds"
    "$writer" animated "$corpus/animated.3ds"
    ;;
  *)
    echo "fuzz.sh: no fuzz target $name" >&2
    exit 2
    ;;
esac

"$build/tests/fuzz/${name}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "$corpus"
