// Constructive solid geometry cost: union, difference and intersection of two overlapping spheres
// of 10,200 and of 40,000 triangles each, a box minus a sphere of 10,200 crossing it and a box
// minus a sphere of 9,996 whose equator lies in its top face, against the corefinement of the
// mesh-processing library on the same triangles in the same run; and the floor of copying the two
// meshes.
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "bench/bench_main.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "tests/core/special/csg_checks.h"

namespace bench {

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using PeerMesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace pmp = CGAL::Polygon_mesh_processing;

using csgtest::indexed_sphere;

// The mesh's world-space triangles as the peer's indexed mesh, corners at equal positions joined.
PeerMesh peer_mesh(const Mesh* m) {
  PeerMesh out;
  std::map<std::tuple<float, float, float>, PeerMesh::Vertex_index> ids;
  for (const Surface* s : m->surf_list)
    for (int t = 0; t < s->CountTriangles(); ++t) {
      PeerMesh::Vertex_index v[3];
      for (int k = 0; k < 3; ++k) {
        const int i = s->TriangleVertex(t, k);
        Entity::TFormPoint(s->VertexX(i), s->VertexY(i), s->VertexZ(i), const_cast<Mesh*>(m), nullptr);
        const auto key = std::make_tuple(Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ());
        auto it = ids.find(key);
        if (it == ids.end())
          it = ids.emplace(key, out.add_vertex({std::get<0>(key), std::get<1>(key), std::get<2>(key)})).first;
        v[k] = it->second;
      }
      out.add_face(v[0], v[1], v[2]);
    }
  // The peer wants its solids' faces turned outwards by its own hand.
  if (pmp::volume(out) < 0) pmp::reverse_face_orientations(out);
  return out;
}

struct Pair {
  Mesh* a;
  Mesh* b;
};

// The two solids of a case, placed so that their surfaces cross along a long curve.
Pair make_pair_of(const std::string& which) {
  if (which == "spheres_10k") {
    Mesh* a = indexed_sphere(102, 51);
    Mesh* b = indexed_sphere(102, 51);
    b->PositionEntity(0.7f, 0.3f, 0.2f, 0);
    return {a, b};
  }
  if (which == "spheres_40k") {
    Mesh* a = indexed_sphere(200, 101);
    Mesh* b = indexed_sphere(200, 101);
    b->PositionEntity(0.7f, 0.3f, 0.2f, 0);
    return {a, b};
  }
  Mesh* a = Mesh::CreateCube(nullptr);
  if (which == "box_sphere_touching_10k") {
    // The sphere's equator lies in the box's top face: every crossing is a touching contact.
    Mesh* b = indexed_sphere(102, 50);
    b->PositionEntity(0.2f, 1, 0.1f, 0);
    b->ScaleEntity(0.6f, 0.6f, 0.6f, 0);
    return {a, b};
  }
  Mesh* b = indexed_sphere(102, 51);
  b->PositionEntity(0.61f, 0.47f, 0.43f, 0);
  return {a, b};
}

void ours(benchmark::State& state, std::string which, int method) {
  const Pair p = make_pair_of(which);
  for (auto _ : state) {
    Mesh* r = p.a->MeshCSG(p.b, method);
    benchmark::DoNotOptimize(r);
    r->FreeEntity();
  }
  p.a->FreeEntity();
  p.b->FreeEntity();
}

// The peer corefines copies of the two meshes: its operations change their inputs.
void peer(benchmark::State& state, std::string which, int method) {
  const Pair p = make_pair_of(which);
  const PeerMesh a = peer_mesh(p.a), b = peer_mesh(p.b);
  p.a->FreeEntity();
  p.b->FreeEntity();
  for (auto _ : state) {
    state.PauseTiming();
    PeerMesh ca = a, cb = b, out;
    state.ResumeTiming();
    const bool ok = method == 0   ? pmp::corefine_and_compute_difference(ca, cb, out)
                    : method == 1 ? pmp::corefine_and_compute_union(ca, cb, out)
                                  : pmp::corefine_and_compute_intersection(ca, cb, out);
    if (!ok) state.SkipWithError("the peer refused the operation");
    benchmark::DoNotOptimize(out);
  }
}

void copy_both(benchmark::State& state) {
  const Pair p = make_pair_of("spheres_10k");
  for (auto _ : state) {
    Mesh* r = Mesh::CopyMesh(p.a, nullptr);
    Mesh* c = Mesh::CopyMesh(p.b, nullptr);
    c->AddMesh(r);
    c->FreeEntity();
    benchmark::DoNotOptimize(r);
    r->FreeEntity();
  }
  p.a->FreeEntity();
  p.b->FreeEntity();
}

const bool registered = [] {
  const char* op_names[3] = {"difference", "union", "intersection"};
  struct Case {
    const char* which;
    int method;
  };
  const Case cases[] = {{"spheres_10k", 1}, {"spheres_10k", 0}, {"spheres_10k", 2},   {"spheres_40k", 1},
                        {"spheres_40k", 0}, {"spheres_40k", 2}, {"box_sphere_10k", 0},
                        {"box_sphere_touching_10k", 0}};
  for (const Case& c : cases) {
    const std::string what = std::string("csg_") + op_names[c.method] + "_" + c.which;
    benchmark::RegisterBenchmark(SceneBenchName(what, "ours").c_str(), ours, std::string(c.which), c.method)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5);
    benchmark::RegisterBenchmark(SceneBenchName(what, "peer").c_str(), peer, std::string(c.which), c.method)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5);
  }
  benchmark::RegisterBenchmark(SceneBenchName("copy_two_10k_spheres", "raw").c_str(), copy_both)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(0.3);
  return true;
}();

}  // namespace

}  // namespace bench
