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
  for (uint32_t i : part.indices) indices.push_back(base + i);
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
    m->addQuad(vert(-1, -1), vert(1, -1), vert(1, 1), vert(-1, 1));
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
  for (int i = 0; i < segments; ++i) {
    const float a0 = 2 * kPi * i / segments, a1 = 2 * kPi * (i + 1) / segments;
    const Vec3 n0{std::sin(a0), 0, std::cos(a0)}, n1{std::sin(a1), 0, std::cos(a1)};
    auto side = [&](const Vec3& n, float y, float u) {
      Vertex v;
      v.position = n * 0.5f + Vec3(0, y, 0);
      v.normal = n;
      v.uv = {u, (y + 1) * 0.5f};
      return v;
    };
    const float u0 = static_cast<float>(i) / segments, u1 = static_cast<float>(i + 1) / segments;
    m->addQuad(side(n0, -1, u0), side(n0, 1, u0), side(n1, 1, u1), side(n1, -1, u1));
    for (float y : {1.0f, -1.0f}) {  // caps
      Vertex c, p0, p1;
      c.position = {0, y, 0};
      p0.position = n0 * 0.5f + Vec3(0, y, 0);
      p1.position = n1 * 0.5f + Vec3(0, y, 0);
      c.normal = p0.normal = p1.normal = {0, y, 0};
      c.uv = {0.5f, 0.5f};
      p0.uv = {0.5f + n0.x * 0.5f, 0.5f + n0.z * 0.5f};
      p1.uv = {0.5f + n1.x * 0.5f, 0.5f + n1.z * 0.5f};
      const auto base = static_cast<uint32_t>(m->vertices.size());
      m->vertices.insert(m->vertices.end(), {c, p0, p1});
      m->indices.insert(m->indices.end(), {base, base + 1, base + 2});
    }
  }
  return m;
}

std::shared_ptr<Mesh> Mesh::sphere(int rings, int segments) {
  auto m = std::make_shared<Mesh>();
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
