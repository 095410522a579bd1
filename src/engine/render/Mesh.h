#pragma once
// Triangle meshes: positions, normals, texture coordinates, vertex colours and indices, in the
// object's local space (x right, y up, z forward). The primitives have the sizes content is made
// for: box 1 x 1 x 1, plane 10 x 10 in x and z facing up, square 1 x 1 facing up (a flat icon:
// one face, so a see-through picture on it is not doubled by a back face), cylinder of radius 0.5 and height 2
// along y, sphere of radius 0.5, all centred on the origin.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct Vertex {
  Vec3 position{0, 0, 0};
  Vec3 normal{0, 1, 0};
  Vec2 uv{0, 0};
  Vec4 color{1, 1, 1, 1};
};

class Mesh {
 public:
  Mesh();
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;  ///< three per triangle
  // A closed surface (no holes, no loose sheets) whose triangles all wind counter-clockwise seen
  // from outside: its back faces never show from outside, so the renderer skips them. The
  // box, cylinder, sphere and a convex prism are closed; a batch is closed when all its parts are.
  bool closed = false;
  // The same shape with fewer vertices, drawn instead where it covers few pixels (the round
  // primitives have one, and it has one of its own again); null = none.
  std::shared_ptr<const Mesh> coarser;
  // Levels of detail: 0 is the mesh itself, each further level its coarser copy's (the last one
  // there is, for levels beyond it). The level for a mesh whose bounding sphere covers `pixels`
  // of radius on screen: 1 below kCoarserPixels, 2 below kCoarsestPixels. A round primitive's
  // circles stray from true ones by half a pixel or less at each level's largest size.
  static constexpr float kCoarserPixels = 15, kCoarsestPixels = 4;
  static int levelForPixels(float pixels) { return pixels < kCoarsestPixels ? 2 : pixels < kCoarserPixels ? 1 : 0; }
  const Mesh& level(int n) const {
    const Mesh* m = this;
    for (; n > 0 && m->coarser; --n) m = m->coarser.get();
    return *m;
  }

  uint64_t id() const { return id_; }
  uint64_t version() const { return version_; }
  // Call after changing the data so a window's renderer uploads it again.
  void changed() { ++version_; }
  void clear() {
    vertices.clear();
    indices.clear();
    changed();
  }
  // Adds `part` moved by `model` (its normals by the model's normal matrix, made unit length when
  // `unitNormals`), its vertex colours multiplied by `colour`: how several meshes become one. A
  // mirroring `model` (negative determinant) has its triangles' order turned, so they keep
  // winding counter-clockwise seen from outside.
  void append(const Mesh& part, const Mat4& model, const Vec4& colour, bool unitNormals);
  // Adds a quad from four corners in order around it (two triangles, wound as the corners go).
  void addQuad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d);
  // The smallest box holding every vertex (min, max); zeros for an empty mesh. Kept from the last
  // call until changed() (or a new vertex count): the renderer asks for it several times a frame.
  std::pair<Vec3, Vec3> bounds() const;

  static std::shared_ptr<Mesh> box();
  static std::shared_ptr<Mesh> plane(float size = 10);  ///< m along x and z
  static std::shared_ptr<Mesh> cylinder(int segments = 24);
  static std::shared_ptr<Mesh> sphere(int rings = 16, int segments = 24);
  // A prism made from a side outline: `outline` is a convex polygon of (z, y) points (either
  // winding) extruded across x, `width` wide at the outline's lowest point and `topWidth` at its
  // highest (in between, in proportion to the height), so a car's cabin can lean inwards. Faces
  // are flat, each with its own outward normal.
  static std::shared_ptr<Mesh> prism(const std::vector<Vec2>& outline, float width, float topWidth);
  // A primitive by its content name ("box", "cube", "plane", "square", "cylinder", "sphere"), the
  // round ones with two coarser levels; null otherwise.
  static std::shared_ptr<Mesh> primitive(const std::string& name);

 private:
  uint64_t id_;
  uint64_t version_ = 1;
  mutable uint64_t boundsVersion_ = 0;  ///< the version the kept bounds belong to (0 = none)
  mutable size_t boundsCount_ = 0;      ///< the vertex count they were taken from
  mutable std::pair<Vec3, Vec3> bounds_;
};

}  // namespace engine
