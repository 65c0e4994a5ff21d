// Rotation helpers behind Math.h.
#include "engine/Math.h"

#include <algorithm>

namespace engine {

// Builds quaternions from Euler angles, an axis or a facing direction, and turns them back into
// angles. The product applies its rightmost factor first, and eulerAngles is derived for this same
// order, so the two must change together.
Quat Quat::Euler(float ex, float ey, float ez) {
  Quat qx = AngleAxis(ex, {1, 0, 0});
  Quat qy = AngleAxis(ey, {0, 1, 0});
  Quat qz = AngleAxis(ez, {0, 0, 1});
  return qy * qx * qz;
}

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
  Vec3 a = axis.normalized();
  // Quaternions hold the half angle: 90 degrees about y gives about (0, 0.707, 0, 0.707).
  float h = degrees * kDeg2Rad * 0.5f;
  float s = std::sin(h);
  return {a.x * s, a.y * s, a.z * s, std::cos(h)};
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.normalized();
  if (f.sqrLength() == 0)
    return identity();
  Vec3 r = Cross(up, f);
  // When up is parallel to forward, as in looking straight up, the cross product vanishes and the
  // x axis replaces up.
  if (r.sqrLength() < 1e-12f)
    r = Cross(Vec3{1, 0, 0}, f);
  r = r.normalized();
  Vec3 u = Cross(f, r);
  // Columns r, u, f form the rotation matrix.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float tr = m00 + m11 + m22;
  Quat q;
  // The branch is chosen to keep the divisor s away from zero. Facing (0, 0, -1) has diagonal -1,
  // 1, -1, so the m11 branch gives s = 4 and (0, 1, 0, 0).
  if (tr > 0) {
    float s = std::sqrt(tr + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

static float Wrap360(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0)
    a += 360.0f;
  // Adding 360 to a tiny negative angle can round to exactly 360, which must become 0.
  if (a >= 360.0f)
    a -= 360.0f;
  return a;
}

Vec3 Quat::eulerAngles() const {
  // For R = Ry * Rx * Rz the matrix element m12 = -sin(x).
  Quat q = normalized();
  float sinx = -2.0f * (q.y * q.z - q.w * q.x);
  sinx = std::clamp(sinx, -1.0f, 1.0f);
  float ex, ey, ez;
  // Near x = ±90 degrees, y and z turn about the same axis, so z is set to 0 and y carries the
  // whole turn.
  if (std::fabs(sinx) > 0.9999f) {
    ex = std::copysign(90.0f, sinx);
    ey = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z)) * kRad2Deg;
    ez = 0;
  } else {
    ex = std::asin(sinx) * kRad2Deg;
    ey = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)) * kRad2Deg;
    ez = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z)) * kRad2Deg;
  }
  return {Wrap360(ex), Wrap360(ey), Wrap360(ez)};
}

float Angle(Quat a, Quat b) {
  // atan2 of the relative rotation stays accurate for tiny angles, unlike acos of a dot product.
  Quat r = a.inverse() * b;
  float s = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  // The absolute value makes q and -q, which are the same orientation, give the same angle, at
  // most 180.
  return 2.0f * std::atan2(s, std::fabs(r.w)) * kRad2Deg;
}

}  // namespace engine
