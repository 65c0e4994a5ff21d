// Exact geometry on world-space boxes, spheres and capsules: placement from a collider's pose,
// bounds, containment, ray entry and pairwise overlap.
#include "engine/detail/ShapeMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/Transform.h"

namespace engine::detail {

namespace {

// Turns a collider's parameters and pose into a WorldShape, then answers geometric questions about
// that shape. ReadParams takes the snapshot and MakeWorldShape places it, setting a valid flag
// that containment, ray casts, exits and overlaps check first. Box tests move points into the
// box's own frame, where the box is axis-aligned; sphere and capsule tests compare squared
// distances to a point or inner segment with a squared radius. Touching counts as contact
// throughout, and a ray starting inside or on a shape reports no hit. Nothing here keeps state
// between calls.
bool Finite(Vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Vec3 Abs(Vec3 v) {
  return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// The point in the box's frame (coordinates along its axes, from its centre).
Vec3 ToBoxLocal(const WorldShape& b, Vec3 p) {
  // The axes are unit length and square to each other, so three dot products undo the rotation and
  // lengths stay the same.
  Vec3 r = p - b.center;
  return {Dot(r, b.axis[0]), Dot(r, b.axis[1]), Dot(r, b.axis[2])};
}

// Adds no centre, so it suits directions such as normals, not points.
Vec3 BoxToWorldDir(const WorldShape& b, Vec3 v) {
  return b.axis[0] * v.x + b.axis[1] * v.y + b.axis[2] * v.z;
}

// Relies on axis[0] being the capsule's long axis, as MakeWorldShape sets it.
Vec3 SegmentA(const WorldShape& c) {
  return c.center - c.axis[0] * c.halfSegment;
}
Vec3 SegmentB(const WorldShape& c) {
  return c.center + c.axis[0] * c.halfSegment;
}

// Squared distance from p to the segment [a, b].
float PointSegmentSq(Vec3 p, Vec3 a, Vec3 b) {
  Vec3 ab = b - a;
  float len2 = ab.sqrLength();
  // Clamping keeps the closest point on the segment, and a zero-length segment counts as the point
  // a. For a = (0,0,0), b = (10,0,0), p = (12,3,0), t is 1.2 clamped to 1 and the result is 4 + 9
  // = 13.
  float t = len2 > 0 ? std::clamp(Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return (p - (a + ab * t)).sqrLength();
}

// Squared distance between segments [p1, q1] and [p2, q2] (closest points of two segments).
float SegmentSegmentSq(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2) {
  constexpr float kEps = 1e-12f;
  Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  float a = d1.sqrLength(), e = d2.sqrLength(), f = Dot(d2, r);
  float s = 0, t = 0;
  if (a <= kEps && e <= kEps)
    return r.sqrLength();
  // The first segment is a point, so s stays 0 and p1 is projected onto the second.
  if (a <= kEps) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    float c = Dot(d1, r);
    // The second segment is a point, so t stays 0 and p2 is projected onto the first.
    if (e <= kEps) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      float b = Dot(d1, d2);
      float denom = a * e - b * b;
      // The denominator shrinks to zero as the segments become parallel. Any s is then a fair
      // start, so 0 is taken and t is worked out from it.
      s = denom > kEps ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      // When t leaves its range it is pinned to that end, and s must be solved again for that end
      // point. Segments (0,0,0)-(4,0,0) and (6,1,0)-(6,5,0) give s = 1 and t = -0.25; t becomes 0,
      // s stays 1, and the result is 4 + 1 = 5.
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  return ((p1 + d1 * s) - (p2 + d2 * t)).sqrLength();
}

// Squared distance from a point given in box coordinates to the box.
float LocalPointBoxSq(Vec3 p, Vec3 h) {
  // Each axis contributes only its overshoot past the face, zero between the faces. For p =
  // (3,-5,0) and h = (1,2,1) that is 2, 3 and 0, giving 13.
  float dx = std::max(std::fabs(p.x) - h.x, 0.0f);
  float dy = std::max(std::fabs(p.y) - h.y, 0.0f);
  float dz = std::max(std::fabs(p.z) - h.z, 0.0f);
  return dx * dx + dy * dy + dz * dz;
}

// Squared distance from a segment given in box coordinates to the box. The distance along the
// segment is piecewise quadratic between the parameters where it crosses a face plane; the
// minimum lies at a crossing, an end, or the vertex of one of the pieces.
float LocalSegmentBoxSq(Vec3 p0, Vec3 p1, Vec3 h) {
  Vec3 d = p1 - p0;
  // Room for the two ends plus two face crossings on each of three axes.
  std::array<float, 8> ts{};
  int n = 0;
  ts[n++] = 0;
  ts[n++] = 1;
  for (int i = 0; i < 3; ++i) {
    // An axis along which the segment does not move has no crossing, and would divide by zero.
    float di = AxisValue(d, i);
    if (di == 0)
      continue;
    for (float bound : {-AxisValue(h, i), AxisValue(h, i)}) {
      float t = (bound - AxisValue(p0, i)) / di;
      // Strict limits leave out the ends, which are already in the list.
      if (t > 0 && t < 1)
        ts[n++] = t;
    }
  }
  for (int i = 1; i < n; ++i)  // insertion sort: at most eight values
    for (int j = i; j > 0 && ts[j - 1] > ts[j]; --j)
      std::swap(ts[j - 1], ts[j]);
  auto at = [&](float t) { return LocalPointBoxSq(p0 + d * t, h); };
  float best = std::min(at(0), at(1));
  for (int k = 0; k + 1 < n; ++k) {
    float ta = ts[k], tb = ts[k + 1];
    // No face plane is crossed inside a piece, so its midpoint tells which faces the whole piece
    // lies beyond.
    float tm = 0.5f * (ta + tb);
    float num = 0, den = 0;
    for (int i = 0; i < 3; ++i) {
      float pi = AxisValue(p0, i) + AxisValue(d, i) * tm, hi = AxisValue(h, i);
      if (pi > hi || pi < -hi) {
        float bound = pi > hi ? hi : -hi;
        // Setting the derivative of the summed squared overshoots to zero gives t = num / den.
        // With h = (1,1,1) and a segment from (3,0,0) to (0,3,0), the middle piece has num = 6 + 3
        // and den = 18, so t = 0.5 and the squared distance is 0.5.
        num += AxisValue(d, i) * (bound - AxisValue(p0, i));
        den += AxisValue(d, i) * AxisValue(d, i);
      }
    }
    // A zero den means the distance does not change over this piece, so its midpoint serves. The
    // clamp needs ta <= tb, which the sort provides.
    float t = den > 0 ? std::clamp(num / den, ta, tb) : tm;
    best = std::min({best, at(t), at(tb)});
  }
  return best;
}

// Solves for the nearer root of the ray-sphere quadratic, writing t and normal only on a hit. The
// direction must be unit length, as the formula has no division by its square.
bool RaySphere(Vec3 o, Vec3 d, Vec3 c, float r, float maxDistance, float& t, Vec3& normal) {
  Vec3 m = o - c;
  float cc = m.sqrLength() - r * r;
  if (cc <= 0)
    return false;  // starts inside or on the sphere
  float b = Dot(m, d);
  if (b >= 0)
    return false;  // moving away
  // Discriminant from the closest approach of the line, which keeps precision for far origins.
  Vec3 l = m - d * b;
  float disc = r * r - l.sqrLength();
  if (disc < 0)
    return false;
  float q = -b + std::sqrt(disc);
  // The two roots multiply to cc and q is the farther one, so dividing gives the entry without
  // subtracting nearly equal numbers. A ray aimed at the centre of a unit sphere 5 away has cc =
  // 24 and q = 5 + 1, so it enters at 4.
  float hitT = cc / q;
  // Written as a negated test so that a NaN distance is also refused.
  if (!(hitT <= maxDistance))
    return false;
  t = hitT;
  Vec3 n = o + d * hitT - c;
  // With a zero radius the hit is the centre itself and has no outward direction, so the normal
  // faces back along the ray.
  normal = n.sqrLength() > 0 ? n.normalized() : -d;
  return true;
}

// Clips the ray against the three pairs of faces in the box's frame. The latest entry among them
// is where it gets into the box, provided that comes before the earliest exit; distances need no
// conversion back because the frame change is a rotation and shift.
bool RayBox(const WorldShape& b, Vec3 ow, Vec3 dw, float maxDistance, float& t, Vec3& normal) {
  Vec3 o = ToBoxLocal(b, ow);
  Vec3 d = {Dot(dw, b.axis[0]), Dot(dw, b.axis[1]), Dot(dw, b.axis[2])};
  constexpr float kInf = std::numeric_limits<float>::infinity();
  float tmin = -kInf, tmax = kInf;
  int axis = -1;
  // Stays true only if the origin is within or on the faces of every axis, in which case there is
  // no hit.
  bool inside = true;
  for (int i = 0; i < 3; ++i) {
    float oi = AxisValue(o, i), di = AxisValue(d, i), hi = AxisValue(b.half, i);
    if (oi > hi || oi < -hi)
      inside = false;
    // A ray parallel to these faces either misses outright or is not limited by them, so the
    // division is avoided.
    if (std::fabs(di) < 1e-12f) {
      if (oi > hi || oi < -hi)
        return false;
      continue;
    }
    float inv = 1.0f / di;
    float t1 = (-hi - oi) * inv, t2 = (hi - oi) * inv;
    if (t1 > t2)
      std::swap(t1, t2);
    // Remembers which axis set the entry, since that face supplies the normal. With half size 1,
    // origin (-5,0,0) and direction (1,0,0), the x axis gives 4 and 6: entry at 4 through the -x
    // face.
    if (t1 > tmin) {
      tmin = t1;
      axis = i;
    }
    tmax = std::min(tmax, t2);
    if (tmin > tmax)
      return false;
  }
  if (inside || axis < 0 || !(tmin > 0) || !(tmin <= maxDistance))
    return false;
  Vec3 ln{};
  // The entered face looks against the ray's motion along that axis.
  float s = AxisValue(d, axis) > 0 ? -1.0f : 1.0f;
  (axis == 0 ? ln.x : axis == 1 ? ln.y : ln.z) = s;
  t = tmin;
  normal = BoxToWorldDir(b, ln);
  return true;
}

bool RayCapsule(const WorldShape& c, Vec3 o, Vec3 d, float maxDistance, float& t, Vec3& normal) {
  Vec3 a = SegmentA(c), b = SegmentB(c);
  float r = c.radius;
  if (PointSegmentSq(o, a, b) <= r * r)
    return false;  // starts inside or on the capsule
  // The capsule is the union of its side cylinder and two end spheres; with the origin outside
  // all three, the first entry into the union is the first entry into any of them.
  bool found = false;
  // Doubles as the distance limit: a hit on the side shortens the range passed to the sphere
  // tests.
  float best = maxDistance;
  Vec3 bestN{};
  Vec3 u = c.axis[0];
  Vec3 m = o - c.center;
  float mu = Dot(m, u), du = Dot(d, u);
  // Taking out the parts along the axis leaves a flat ray-against-circle problem for the side
  // cylinder.
  Vec3 mp = m - u * mu, dp = d - u * du;
  float qa = dp.sqrLength();
  // A ray almost parallel to the axis can come in only through an end sphere.
  if (qa > 1e-12f && c.halfSegment > 0) {
    float qb = Dot(mp, dp), qc = mp.sqrLength() - r * r;
    float disc = qb * qb - qa * qc;
    // The origin must be outside the endless cylinder and heading towards its axis. An origin
    // within that cylinder but outside the capsule is beyond an end, which the spheres handle.
    if (qc > 0 && qb < 0 && disc >= 0) {
      float tc = (-qb - std::sqrt(disc)) / qa;
      float y = mu + tc * du;
      // Keeps only hits on the side between the segment's ends; past them the surface belongs to
      // the end spheres.
      if (tc > 0 && tc <= best && std::fabs(y) <= c.halfSegment) {
        Vec3 n = mp + dp * tc;
        found = true;
        best = tc;
        bestN = n.sqrLength() > 0 ? n.normalized() : -d;
      }
    }
  }
  for (Vec3 end : {a, b}) {
    float ts;
    Vec3 ns;
    if (RaySphere(o, d, end, r, best, ts, ns) && (!found || ts < best)) {
      found = true;
      best = ts;
      bestN = ns;
    }
  }
  if (!found)
    return false;
  t = best;
  normal = bestN;
  return true;
}

// Separating-axis test of two oriented boxes (face axes of both and the nine edge cross products).
bool BoxBox(const WorldShape& a, const WorldShape& b) {
  constexpr float kEps = 1e-6f;
  float R[3][3], AbsR[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      R[i][j] = Dot(a.axis[i], b.axis[j]);
      // When edges are nearly parallel their cross product is close to zero and rounding could
      // report a false gap. The small padding tips such cases towards overlap.
      AbsR[i][j] = std::fabs(R[i][j]) + kEps;
    }
  Vec3 tw = b.center - a.center;
  // The offset between centres expressed along a's axes; the later tests reuse it with R instead
  // of going back to world space.
  float tv[3] = {Dot(tw, a.axis[0]), Dot(tw, a.axis[1]), Dot(tw, a.axis[2])};
  float ah[3] = {a.half.x, a.half.y, a.half.z};
  float bh[3] = {b.half.x, b.half.y, b.half.z};
  // On each axis the boxes are apart if the centre distance exceeds the sum of their projected
  // half sizes. For aligned boxes of half size 1, an offset of 2.5 along x separates them, while 2
  // counts as touching.
  for (int i = 0; i < 3; ++i) {
    float ra = ah[i];
    float rb = bh[0] * AbsR[i][0] + bh[1] * AbsR[i][1] + bh[2] * AbsR[i][2];
    if (std::fabs(tv[i]) > ra + rb)
      return false;
  }
  for (int j = 0; j < 3; ++j) {
    float ra = ah[0] * AbsR[0][j] + ah[1] * AbsR[1][j] + ah[2] * AbsR[2][j];
    float rb = bh[j];
    if (std::fabs(tv[0] * R[0][j] + tv[1] * R[1][j] + tv[2] * R[2][j]) > ra + rb)
      return false;
  }
  // The cross products are not normalised: both the distance and the radii carry the same length
  // factor, so the comparison still holds.
  for (int i = 0; i < 3; ++i) {
    int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      float ra = ah[i1] * AbsR[i2][j] + ah[i2] * AbsR[i1][j];
      float rb = bh[j1] * AbsR[i][j2] + bh[j2] * AbsR[i][j1];
      float dist = std::fabs(tv[i2] * R[i1][j] - tv[i1] * R[i2][j]);
      if (dist > ra + rb)
        return false;
    }
  }
  return true;
}

// Squared distance from the segment [p, q] to the box.
float SegmentBoxSq(const WorldShape& box, Vec3 p, Vec3 q) {
  return LocalSegmentBoxSq(ToBoxLocal(box, p), ToBoxLocal(box, q), box.half);
}

}  // namespace

// The casts are unchecked, so kind must match the collider's real type. Fields a kind does not use
// keep their defaults, so stale values cannot make two snapshots differ.
ShapeParams ReadParams(const Collider& c, ColliderShape kind) {
  ShapeParams p;
  p.kind = static_cast<int32_t>(kind);
  switch (kind) {
    case ColliderShape::Box: {
      const auto& b = static_cast<const BoxCollider&>(c);
      p.center = b.center;
      p.size = b.size;
      break;
    }
    case ColliderShape::Sphere: {
      const auto& s = static_cast<const SphereCollider&>(c);
      p.center = s.center;
      p.radius = s.radius;
      break;
    }
    case ColliderShape::Capsule: {
      const auto& k = static_cast<const CapsuleCollider&>(c);
      p.center = k.center;
      p.radius = k.radius;
      p.height = k.height;
      p.direction = k.direction;
      break;
    }
  }
  return p;
}

// Combines the local parameters with the world pose. Negative sizes and mirrored scales end up as
// non-negative extents, while the centre uses the signed scale so that it moves to the mirrored
// side.
WorldShape MakeWorldShape(const ShapeParams& p, const Transform& t) {
  WorldShape s;
  s.kind = static_cast<ColliderShape>(p.kind);
  Vec3 pos = t.position();
  Quat rot = t.rotation();
  Vec3 scale = t.lossyScale();
  Vec3 as = Abs(scale);
  // The order matters: the offset is scaled in the object's own axes, then rotated, then moved to
  // the position.
  s.center = pos + rot * Scale(scale, p.center);
  s.axis[0] = rot * Vec3{1, 0, 0};
  s.axis[1] = rot * Vec3{0, 1, 0};
  s.axis[2] = rot * Vec3{0, 0, 1};
  switch (s.kind) {
    case ColliderShape::Box:
      s.half = Scale(as, Abs(p.size)) * 0.5f;
      break;
    case ColliderShape::Sphere:
      // A sphere stays a sphere under uneven scale by taking the largest factor. A negative radius
      // becomes 0, but a NaN passes through std::max in this argument order and clears valid
      // below.
      s.radius = std::max(p.radius, 0.0f) * std::max({as.x, as.y, as.z});
      break;
    case ColliderShape::Capsule: {
      // A direction other than 0, 1 or 2 is treated as y.
      int dir = p.direction >= 0 && p.direction <= 2 ? p.direction : 1;
      float along = AxisValue(as, dir);
      // Length follows the scale along the axis, radius the larger of the other two. Direction 1,
      // height 4, radius 1 and scale (3,2,1) give radius 3, half height 4 and half segment 1.
      float across = std::max(AxisValue(as, (dir + 1) % 3), AxisValue(as, (dir + 2) % 3));
      s.radius = std::max(p.radius, 0.0f) * across;
      float halfHeight = std::max(p.height, 0.0f) * along * 0.5f;
      // The height includes both round ends, so a capsule no taller than its diameter shrinks to a
      // sphere.
      s.halfSegment = std::max(halfHeight - s.radius, 0.0f);
      // Replaces the x axis with the long axis, so a capsule's three axes no longer form a frame
      // and only axis[0] should be read.
      s.axis[0] = rot * Vec3{dir == 0 ? 1.0f : 0.0f, dir == 1 ? 1.0f : 0.0f, dir == 2 ? 1.0f : 0.0f};
      break;
    }
  }
  s.valid = Finite(s.center) && Finite(s.half) && std::isfinite(s.radius) && std::isfinite(s.halfSegment) &&
            Finite(s.axis[0]) && Finite(s.axis[1]) && Finite(s.axis[2]);
  return s;
}

// Does not look at valid, so a shape with non-finite values can give non-finite bounds.
Bounds ShapeBounds(const WorldShape& s) {
  Vec3 e{};
  switch (s.kind) {
    case ColliderShape::Box:
      // Each world axis gets the sum of the box axes' absolute shares. A box of half size 1 turned
      // 45 degrees about z reaches about 1.414 along x and y.
      e = Abs(s.axis[0]) * s.half.x + Abs(s.axis[1]) * s.half.y + Abs(s.axis[2]) * s.half.z;
      break;
    case ColliderShape::Sphere:
      e = {s.radius, s.radius, s.radius};
      break;
    case ColliderShape::Capsule:
      e = Abs(s.axis[0]) * s.halfSegment + Vec3{s.radius, s.radius, s.radius};
      break;
  }
  return {s.center - e, s.center + e};
}

bool ShapeContains(const WorldShape& s, Vec3 p) {
  if (!s.valid)
    return false;
  switch (s.kind) {
    case ColliderShape::Box: {
      Vec3 l = ToBoxLocal(s, p);
      return std::fabs(l.x) <= s.half.x && std::fabs(l.y) <= s.half.y && std::fabs(l.z) <= s.half.z;
    }
    case ColliderShape::Sphere:
      return (p - s.center).sqrLength() <= s.radius * s.radius;
    case ColliderShape::Capsule:
      return PointSegmentSq(p, SegmentA(s), SegmentB(s)) <= s.radius * s.radius;
  }
  return false;
}

namespace {

// Way out of a round shape around `c`: straight away from it, square to `up`.
bool RoundExit(Vec3 p, Vec3 c, float radius, Vec3 up, float& depth, Vec3& normal) {
  Vec3 r = p - c;
  // Expects up to be unit length or zero, as ShapeExit prepares it.
  float across = radius;
  if (up.sqrLength() > 0) {
    const float h = Dot(r, up);
    r = r - up * h;
    // Moving square to up stays in a flat slice of the sphere, a circle smaller than the sphere
    // itself. With radius 5 and a height of 3 above the centre the slice has radius 4, so a point
    // 1 from its middle has 3 to go.
    across = std::sqrt(std::max(0.0f, radius * radius - h * h));
  }
  const float len = r.length();
  if (len > 1e-6f) {
    normal = r * (1.0f / len);
  } else {  // at the middle: any way square to `up` is as short
    // Crossing with x, or with y when up is close to x, keeps the product from vanishing before it
    // is normalised.
    Vec3 side = up.sqrLength() > 0 ? Cross(up, std::fabs(up.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0})
                                   : Vec3{1, 0, 0};
    normal = side.normalized();
  }
  depth = std::max(0.0f, across - len);
  return true;
}

}  // namespace

// Returns false and leaves depth and normal untouched when the point is outside or the shape is
// invalid.
bool ShapeExit(const WorldShape& s, Vec3 p, Vec3 up, float& depth, Vec3& normal) {
  if (!ShapeContains(s, p))
    return false;
  // The 0.7 limit below and the projection in RoundExit both need a unit vector; a zero up is kept
  // as it is.
  const float upLen = up.length();
  if (upLen > 0)
    up = up * (1.0f / upLen);
  switch (s.kind) {
    case ColliderShape::Box: {
      const Vec3 l = ToBoxLocal(s, p);
      bool found = false;
      for (int pass = 0; pass < 2 && !found; ++pass)
        for (int a = 0; a < 3; ++a) {
          // Faces whose normal runs along `up` would lift the point off its plane: skipped while
          // a face square to it exists.
          if (pass == 0 && upLen > 0 && std::fabs(Dot(s.axis[a], up)) > 0.7f)
            continue;
          const float c = AxisValue(l, a);
          // Distance to the nearer of the two faces on this axis: half size 2 and coordinate -1.5
          // give 0.5, with the normal pointing to the negative side.
          const float d = AxisValue(s.half, a) - std::fabs(c);
          // The found test comes first because depth holds nothing meaningful until a face has
          // been taken.
          if (!found || d < depth) {
            found = true;
            depth = std::max(0.0f, d);
            normal = c < 0 ? s.axis[a] * -1.0f : s.axis[a];
          }
        }
      return found;
    }
    case ColliderShape::Sphere:
      return RoundExit(p, s.center, s.radius, up, depth, normal);
    case ColliderShape::Capsule: {
      const Vec3 a = SegmentA(s), b = SegmentB(s);
      const Vec3 ab = b - a;
      const float len2 = ab.sqrLength();
      // Same projection as in PointSegmentSq, repeated because the closest point itself is needed
      // here, not its distance.
      const float t = len2 > 0 ? std::clamp(Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
      return RoundExit(p, a + ab * t, s.radius, up, depth, normal);
    }
  }
  return false;
}

// The direction must be unit length, and t and normal are written only when the result is true.
bool ShapeRaycast(const WorldShape& s, Vec3 o, Vec3 d, float maxDistance, float& t, Vec3& normal) {
  if (!s.valid)
    return false;
  switch (s.kind) {
    case ColliderShape::Box:
      return RayBox(s, o, d, maxDistance, t, normal);
    case ColliderShape::Sphere:
      return RaySphere(o, d, s.center, s.radius, maxDistance, t, normal);
    case ColliderShape::Capsule:
      return RayCapsule(s, o, d, maxDistance, t, normal);
  }
  return false;
}

bool ShapesOverlap(const WorldShape& a, const WorldShape& b) {
  if (!a.valid || !b.valid)
    return false;
  // Sorting the pair leaves six combinations to handle instead of nine. The swapped call passes
  // this test, so it recurses at most once; the enum's values must keep this order.
  if (static_cast<int>(a.kind) > static_cast<int>(b.kind))
    return ShapesOverlap(b, a);  // Box < Sphere < Capsule from here on
  auto sq = [](float v) { return v * v; };
  switch (a.kind) {
    case ColliderShape::Box:
      switch (b.kind) {
        case ColliderShape::Box:
          return BoxBox(a, b);
        case ColliderShape::Sphere:
          return LocalPointBoxSq(ToBoxLocal(a, b.center), a.half) <= sq(b.radius);
        case ColliderShape::Capsule:
          // A capsule is the set of points within its radius of the inner segment, so overlap
          // comes down to that segment's distance from the box.
          return SegmentBoxSq(a, SegmentA(b), SegmentB(b)) <= sq(b.radius);
      }
      break;
    case ColliderShape::Sphere:
      if (b.kind == ColliderShape::Sphere)
        return (a.center - b.center).sqrLength() <= sq(a.radius + b.radius);
      return PointSegmentSq(a.center, SegmentA(b), SegmentB(b)) <= sq(a.radius + b.radius);
    case ColliderShape::Capsule:
      // Two capsules of radius 1 whose segments are 2 apart give 4 <= 4 and count as touching.
      return SegmentSegmentSq(SegmentA(a), SegmentB(a), SegmentA(b), SegmentB(b)) <= sq(a.radius + b.radius);
  }
  return false;
}

}  // namespace engine::detail
