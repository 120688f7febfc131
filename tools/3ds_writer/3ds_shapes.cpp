// The writer's built-in models.
#include "tools/3ds_writer/3ds_shapes.h"

#include <cmath>
#include <cstdint>

namespace m3dsw {

// size is the full edge length, and centre must point to three floats. Size 2 at the origin gives
// corners at -1 and 1.
Object Cube(const std::string& name, float size, const float centre[3]) {
  Object o;
  o.name = name;
  const float h = size / 2;
  // Bits 0, 1 and 2 of i pick the side in x, y and z: corner 5 (binary 101) lies at +h, -h, +h.
  for (int i = 0; i < 8; ++i) {
    o.vertices.push_back({centre[0] + ((i & 1) ? h : -h), centre[1] + ((i & 2) ? h : -h), centre[2] + ((i & 4) ? h : -h)});
    // Only the x and y bits count, so corners 1 and 5 share (1, 0) and the texture does not vary
    // along z.
    o.uvs.push_back({(i & 1) ? 1.0f : 0.0f, (i & 2) ? 1.0f : 0.0f});
  }
  // Two triangles a side, in the order -z, +z, -y, +y, -x, +x, each wound counter-clockwise seen
  // from outside. Shape's groups refer to faces by these positions.
  o.faces = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
             {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  o.smoothing.assign(o.faces.size(), 1);
  return o;
}

namespace {

// The name must equal the "wood" group in Shape, which links faces to it by name.
Material textured(const std::string& texture) {
  Material m;
  m.name = "wood";
  m.diffuse_byte = std::array<std::uint8_t, 3>{200, 150, 100};
  m.map1 = Map{texture, std::array<float, 5>{2, 3, 0.25f, 0.5f, 30}};
  return m;
}

Material coloured() {
  Material m;
  m.name = "red";
  m.diffuse_float = std::array<float, 3>{1.0f, 0.5f, 0.0f};
  m.shininess = 50;
  return m;
}

}  // namespace

Object SmoothingStack(int faces) {
  Object o;
  o.name = "stack";
  o.vertices.assign(3, {1, 2, 3});
  for (int i = 0; i < faces; ++i) {
    o.faces.push_back({0, 1, 2});
    o.smoothing.push_back(std::uint32_t(i + 1));
  }
  return o;
}

Object SmoothingFan(int faces) {
  Object o;
  o.name = "fan";
  o.vertices.push_back({0, 0, 0});
  for (int i = 0; i <= faces; ++i) {
    // Dividing by faces + 1 keeps the last rim vertex off the first. Three faces put the rim at 0,
    // 90, 180 and 270 degrees, leaving the last quarter open.
    const float a = 6.2831853f * float(i) / float(faces + 1);
    o.vertices.push_back({std::cos(a), std::sin(a), 0});
  }
  for (int i = 0; i < faces; ++i) {
    o.faces.push_back({0, i + 1, i + 2});
    o.smoothing.push_back(std::uint32_t(i + 1));
  }
  return o;
}

bool Shape(const std::string& name, const std::string& texture, Model& out) {
  // Cleared before the name is looked at, so an unknown name leaves an empty model.
  out = Model();
  const float origin[3] = {0, 0, 0}, aside[3] = {3, 1, -2};
  if (name == "cube") {
    out.materials = {textured(texture), coloured()};
    Object o = Cube("box", 2, origin);
    o.groups = {{"wood", {0, 1, 2, 3, 4, 5}}, {"red", {6, 7, 8, 9, 10, 11}}};
    out.objects.push_back(o);
    return true;
  }
  if (name == "objects" || name == "animated") {
    out.materials = {coloured()};
    Object a = Cube("first", 2, origin);
    // Faces 4 to 11 stay in no group.
    a.groups = {{"red", {0, 1, 2, 3}}};
    a.matrix = std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    out.objects.push_back(a);
    out.objects.push_back(Cube("second", 1, aside));
    if (name == "animated") {
      out.master_scale = 2.5f;
      Node first;
      first.name = "first";
      first.pivot = std::array<float, 3>{0, 0, 0};
      first.position = {{0, {0, 0, 0, 0}}, {10, {1, 2, 3, 0}}, {20, {4, 5, 6, 0}}};
      first.rotation = {{0, {0, 0, 1, 0}}};
      first.scale = {{0, {1, 1, 1, 0}}};
      Node dummy;
      dummy.name = "$$$DUMMY";
      dummy.instance = "hand";
      dummy.parent = 0;
      dummy.position = {{0, {7, 8, 9, 0}}};
      out.nodes = {first, dummy};
    }
    return true;
  }
  return false;
}

// Must be kept in step with the names Shape compares against; the command's usage text prints this
// list.
std::vector<std::string> ShapeNames() { return {"cube", "objects", "animated"}; }

}  // namespace m3dsw
