#include "engine/render/Mesh.h"

#include <atomic>
#include <algorithm>
#include <cmath>

namespace engine {

namespace {
std::atomic<uint64_t> nextMeshId{1};
constexpr float kPi = 3.14159265358979f;
}  // namespace

Mesh::Mesh() : id_(nextMeshId++) {}

void Mesh::append(const Mesh& part, const Mat4& model, const Vec4& colour, bool unitNormals) {
  const glm::mat3 normals = glm::transpose(glm::inverse(glm::mat3(model)));
  const auto base = static_cast<uint32_t>(vertices.size());
  vertices.reserve(vertices.size() + part.vertices.size());
  for (Vertex v : part.vertices) {
    v.position = Vec3(model * Vec4(v.position, 1));
    v.normal = normals * v.normal;
    if (unitNormals && glm::length(v.normal) > 0) v.normal = glm::normalize(v.normal);
    v.color *= colour;
    vertices.push_back(v);
  }
  indices.reserve(indices.size() + part.indices.size());
  const bool mirrored = glm::determinant(glm::mat3(model)) < 0;
  const size_t whole = part.indices.size() / 3 * 3;
  for (size_t t = 0; t < whole; t += 3) {
    const uint32_t* tri = &part.indices[t];
    indices.insert(indices.end(), {base + tri[0], base + tri[mirrored ? 2 : 1], base + tri[mirrored ? 1 : 2]});
  }
  for (size_t t = whole; t < part.indices.size(); ++t) indices.push_back(base + part.indices[t]);
}

void Mesh::addQuad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d) {
  const auto base = static_cast<uint32_t>(vertices.size());
  vertices.insert(vertices.end(), {a, b, c, d});
  indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

std::pair<Vec3, Vec3> Mesh::bounds() const {
  if (vertices.empty()) return {Vec3(0), Vec3(0)};
  if (boundsVersion_ == version_ && boundsCount_ == vertices.size()) return bounds_;
  Vec3 lo = vertices[0].position, hi = lo;
  for (const auto& v : vertices) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  bounds_ = {lo, hi};
  boundsVersion_ = version_;
  boundsCount_ = vertices.size();
  return bounds_;
}

std::shared_ptr<Mesh> Mesh::box() {
  auto m = std::make_shared<Mesh>();
  m->closed = true;
  // One face per axis direction: normal n, and two axes u, v spanning it.
  const Vec3 dirs[6][3] = {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                           {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
                           {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
  for (const auto& d : dirs) {
    const Vec3 n = d[0], u = d[1], v = d[2];
    const Vec3 c = n * 0.5f;
    auto vert = [&](float su, float sv) {
      Vertex x;
      x.position = c + u * (su * 0.5f) + v * (sv * 0.5f);
      x.normal = n;
      x.uv = {(su + 1) * 0.5f, (sv + 1) * 0.5f};
      return x;
    };
    m->addQuad(vert(-1, -1), vert(-1, 1), vert(1, 1), vert(1, -1));  // u x v points inwards
  }
  return m;
}

std::shared_ptr<Mesh> Mesh::plane(float size) {
  auto m = std::make_shared<Mesh>();
  auto vert = [size](float x, float z) {
    Vertex v;
    v.position = {x * size, 0, z * size};
    v.normal = {0, 1, 0};
    v.uv = {x + 0.5f, z + 0.5f};
    return v;
  };
  m->addQuad(vert(-0.5f, -0.5f), vert(-0.5f, 0.5f), vert(0.5f, 0.5f), vert(0.5f, -0.5f));
  return m;
}

std::shared_ptr<Mesh> Mesh::cylinder(int segments) {
  auto m = std::make_shared<Mesh>();
  m->closed = true;
  const auto n = static_cast<uint32_t>(segments);
  auto around = [&](uint32_t i) {
    const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    return Vec3(std::sin(a), 0, std::cos(a));
  };
  // The side, smooth round: a vertex at each end of every edge line (the seam's twice, for its
  // texture coordinates), shared by the quads on both sides of it.
  for (uint32_t i = 0; i <= n; ++i) {
    const Vec3 out = around(i);
    for (float y : {-1.0f, 1.0f}) {
      Vertex v;
      v.position = out * 0.5f + Vec3(0, y, 0);
      v.normal = out;
      v.uv = {static_cast<float>(i) / static_cast<float>(segments), (y + 1) * 0.5f};
      m->vertices.push_back(v);
    }
  }
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t bottom = 2 * i, top = bottom + 1, nextBottom = bottom + 2, nextTop = bottom + 3;
    m->indices.insert(m->indices.end(), {bottom, nextTop, top, bottom, nextBottom, nextTop});
  }
  // The caps, flat: a fan from the middle over a rim of its own.
  for (float y : {1.0f, -1.0f}) {
    const auto centre = static_cast<uint32_t>(m->vertices.size());
    Vertex c;
    c.position = {0, y, 0};
    c.normal = {0, y, 0};
    c.uv = {0.5f, 0.5f};
    m->vertices.push_back(c);
    for (uint32_t i = 0; i <= n; ++i) {
      const Vec3 out = around(i);
      Vertex v = c;
      v.position = out * 0.5f + Vec3(0, y, 0);
      v.uv = {0.5f + out.x * 0.5f, 0.5f + out.z * 0.5f};
      m->vertices.push_back(v);
    }
    for (uint32_t i = 1; i <= n; ++i)  // the angle grows counter-clockwise seen from above
      if (y > 0) m->indices.insert(m->indices.end(), {centre, centre + i, centre + i + 1});
      else m->indices.insert(m->indices.end(), {centre, centre + i + 1, centre + i});
  }
  return m;
}

std::shared_ptr<Mesh> Mesh::sphere(int rings, int segments) {
  auto m = std::make_shared<Mesh>();
  m->closed = true;
  for (int r = 0; r <= rings; ++r) {
    const float phi = kPi * r / rings;  // from the top
    for (int s = 0; s <= segments; ++s) {
      const float theta = 2 * kPi * s / segments;
      Vertex v;
      v.normal = {std::sin(phi) * std::sin(theta), std::cos(phi), std::sin(phi) * std::cos(theta)};
      v.position = v.normal * 0.5f;
      v.uv = {static_cast<float>(s) / segments, 1 - static_cast<float>(r) / rings};
      m->vertices.push_back(v);
    }
  }
  const auto row = static_cast<uint32_t>(segments + 1);
  for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r)
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
      const uint32_t a = r * row + s, b = a + row;
      m->indices.insert(m->indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  return m;
}

std::shared_ptr<Mesh> Mesh::prism(const std::vector<Vec2>& outline, float width, float topWidth) {
  auto m = std::make_shared<Mesh>();
  const size_t n = outline.size();
  if (n < 3) return m;
  float lo = outline[0].y, hi = outline[0].y;
  Vec2 middle{0, 0};
  for (const Vec2& p : outline) {
    lo = std::min(lo, p.y), hi = std::max(hi, p.y);
    middle += p / static_cast<float>(n);
  }
  auto halfWidth = [&](float y) {
    const float t = hi > lo ? (y - lo) / (hi - lo) : 0;
    return (width + (topWidth - width) * t) * 0.5f;
  };
  auto at = [&](size_t i, float side) {  // side +1: the +x face, -1: the -x face
    return Vec3(side * halfWidth(outline[i % n].y), outline[i % n].y, outline[i % n].x);
  };
  const Vec3 centre{0, middle.y, middle.x};
  // Each triangle faces away from the middle, which holds for every face of a convex outline
  // with some width: only then are its back faces never seen.
  bool convex = width > 0 && topWidth > 0;
  float turn = 0;
  for (size_t i = 0; i < n && convex; ++i) {
    const Vec2 e0 = outline[(i + 1) % n] - outline[i], e1 = outline[(i + 2) % n] - outline[(i + 1) % n];
    const float c = e0.x * e1.y - e0.y * e1.x;
    if (std::abs(c) < 1e-9f) continue;
    if (turn != 0 && (c > 0) != (turn > 0)) convex = false;
    turn = c;
  }
  m->closed = convex && turn != 0;
  // One flat triangle, its normal turned away from the prism's middle.
  auto triangle = [&](Vec3 a, Vec3 b, Vec3 c) {
    Vec3 normal = glm::cross(b - a, c - a);
    if (glm::length(normal) < 1e-9f) return;
    normal = glm::normalize(normal);
    if (glm::dot(normal, (a + b + c) / 3.0f - centre) < 0) {
      std::swap(b, c);
      normal = -normal;
    }
    const auto base = static_cast<uint32_t>(m->vertices.size());
    for (const Vec3& p : {a, b, c}) {
      Vertex v;
      v.position = p;
      v.normal = normal;
      v.uv = {p.z, p.y};
      m->vertices.push_back(v);
    }
    m->indices.insert(m->indices.end(), {base, base + 1, base + 2});
  };
  for (size_t i = 1; i + 1 < n; ++i)
    for (float side : {1.0f, -1.0f}) triangle(at(0, side), at(i, side), at(i + 1, side));
  for (size_t i = 0; i < n; ++i) {  // the band around the outline
    triangle(at(i, 1), at(i + 1, 1), at(i + 1, -1));
    triangle(at(i, 1), at(i + 1, -1), at(i, -1));
  }
  return m;
}

std::shared_ptr<Mesh> Mesh::primitive(const std::string& name) {
  if (name == "box" || name == "cube") return box();
  if (name == "plane") return plane();
  if (name == "square") return plane(1);
  // A circle of 12 segments strays from a true one by 3.4 % of its radius, half a pixel at 15 px;
  // one of 8 by 7.6 %, a third of a pixel at 4 px (see levelForPixels). Both keep the points on
  // the axes, so the bounds stay.
  std::shared_ptr<Mesh> m, coarse;
  if (name == "cylinder") {
    m = cylinder();
    coarse = cylinder(12);
    coarse->coarser = cylinder(8);
  } else if (name == "sphere") {
    m = sphere();
    coarse = sphere(8, 12);
    coarse->coarser = sphere(4, 8);
  }
  if (m) m->coarser = coarse;
  return m;
}

}  // namespace engine
