/*
 * Builds, multiplies, inverts and interpolates 4x4 row-vector transforms, and projects them to 2-D
 * for painting. Interpolation and the reading of single parts both go through split(), which
 * separates row lengths from a pure rotation; interpolate() then blends the rotations as
 * quaternions, while decompose() reads Euler angles that compose() turns back into a matrix. The
 * quaternion helpers work on the usual column-vector matrix, so they transpose on the way in and
 * out.
 */
#include "platform/layers/Transform3D.h"

#include <algorithm>
#include <cmath>

namespace bk {

Transform3D Transform3D::translation(double tx, double ty, double tz) {
  Transform3D t;
  t.m41 = tx;
  t.m42 = ty;
  t.m43 = tz;
  return t;
}

Transform3D Transform3D::scale(double sx, double sy, double sz) {
  Transform3D t;
  t.m11 = sx;
  t.m22 = sy;
  t.m33 = sz;
  return t;
}

Transform3D Transform3D::rotation(double angle, double x, double y, double z) {
  const double len = std::sqrt(x * x + y * y + z * z);
  // An axis without length has no direction to turn about and gives the identity.
  if (len == 0) return {};
  x /= len, y /= len, z /= len;
  const double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
  // Rodrigues' formula, transposed for row vectors.
  Transform3D t;
  // A quarter turn about z has c = 0 and s = 1, so m12 = 1 and m21 = -1: the point (1, 0) goes to
  // (0, 1).
  t.m11 = c + x * x * k, t.m12 = x * y * k + z * s, t.m13 = x * z * k - y * s;
  t.m21 = x * y * k - z * s, t.m22 = c + y * y * k, t.m23 = y * z * k + x * s;
  t.m31 = x * z * k + y * s, t.m32 = y * z * k - x * s, t.m33 = c + z * z * k;
  return t;
}

Transform3D Transform3D::perspective(double m34) {
  Transform3D t;
  t.m34 = m34;
  return t;
}

Transform3D Transform3D::fromAffine(const QTransform& q) {
  Transform3D t;
  t.m11 = q.m11(), t.m12 = q.m12();
  t.m21 = q.m21(), t.m22 = q.m22();
  t.m41 = q.dx(), t.m42 = q.dy();
  return t;
}

Transform3D Transform3D::operator*(const Transform3D& b) const {
  Transform3D r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double v = 0;
      for (int k = 0; k < 4; ++k) v += at(i, k) * b.at(k, j);
      r.at(i, j) = v;
    }
  return r;
}

bool Transform3D::isAffine() const {
  // Compared exactly, and m33 must be 1: a flattened() transform or one that scales z is not
  // affine here, even if it draws the same in the plane.
  return m13 == 0 && m14 == 0 && m23 == 0 && m24 == 0 && m31 == 0 && m32 == 0 && m33 == 1 && m34 == 0 && m43 == 0 &&
         m44 == 1;
}

Transform3D Transform3D::inverted(bool* ok) const {
  // Reads the fields as one array, row by row, so their declaration order matters. inv collects
  // the adjugate, the transposed cofactors.
  const double* m = &m11;
  double inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] -
           m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] +
           m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] -
           m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] +
            m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
            m[8] * m[2] * m[5];
  // The first row of the matrix times the first column of the adjugate is the determinant, so no
  // further minors are needed.
  const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  if (ok) *ok = det != 0;
  // A singular matrix yields the identity, so only `ok` tells it from a real inverse. Every
  // flattened() transform is singular, its third column being zero.
  if (det == 0) return {};
  Transform3D r;
  double* o = &r.m11;
  for (int i = 0; i < 16; ++i) o[i] = inv[i] / det;
  return r;
}

Transform3D Transform3D::flattened() const {
  Transform3D r = *this;
  // Clears only the column that produces z; x, y and the perspective divisor come out as before.
  r.m13 = r.m23 = r.m33 = r.m43 = 0;
  return r;
}

QTransform Transform3D::toQTransform() const {
  // A layer flat to the eye under a perspective keeps a uniform depth: divided out, the
  // painter sees the plain scale it is and draws it by its quick upright paths.
  if (m14 == 0 && m24 == 0 && m44 > 0 && m44 != 1)
    return QTransform(m11 / m44, m12 / m44, 0, m21 / m44, m22 / m44, 0, m41 / m44, m42 / m44, 1);
  return QTransform(m11, m12, m14, m21, m22, m24, m41, m42, m44);
}

QPointF Transform3D::map(QPointF p) const {
  const double x = p.x(), y = p.y();
  // The third row plays no part, the point being taken at z = 0.
  const double w = x * m14 + y * m24 + m44;
  return {(x * m11 + y * m21 + m41) / w, (x * m12 + y * m22 + m42) / w};
}

namespace {

struct Quat {
  double x, y, z, w;
};

Quat toQuat(const double r[3][3]) {
  // r is a rotation in row-vector form; treat its transpose as the usual matrix.
  const double m00 = r[0][0], m01 = r[1][0], m02 = r[2][0];
  const double m10 = r[0][1], m11 = r[1][1], m12 = r[2][1];
  const double m20 = r[0][2], m21 = r[1][2], m22 = r[2][2];
  const double tr = m00 + m11 + m22;
  Quat q;
  // Each branch derives s from the largest component, so no division is by a value near zero. The
  // identity has trace 3, s = 4 and w = 1; a half turn about x has trace -1 and takes the next
  // branch, with s = 4, x = 1 and w = 0.
  if (tr > 0) {
    const double s = std::sqrt(tr + 1.0) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25 * s};
  } else if (m00 > m11 && m00 > m22) {
    const double s = std::sqrt(1.0 + m00 - m11 - m22) * 2;
    q = {0.25 * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const double s = std::sqrt(1.0 + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25 * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const double s = std::sqrt(1.0 + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25 * s, (m10 - m01) / s};
  }
  return q;
}

void fromQuat(Quat q, double r[3][3]) {
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  const double m[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                          {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                          {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  // Transposed back to the row-vector form that toQuat() takes.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[j][i];
}

Quat slerp(Quat a, Quat b, double t) {
  double d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // q and -q are the same rotation; flipping one takes the shorter way round.
  if (d < 0) b = {-b.x, -b.y, -b.z, -b.w}, d = -d;
  double wa, wb;
  // For nearly equal rotations sin(th) approaches zero, so plain weights replace the quotient; the
  // normalising below restores unit length.
  if (d > 0.9995) {
    wa = 1 - t, wb = t;
  } else {
    const double th = std::acos(std::min(1.0, d));
    wa = std::sin((1 - t) * th) / std::sin(th);
    wb = std::sin(t * th) / std::sin(th);
  }
  Quat q{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
  const double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return {q.x / n, q.y / n, q.z / n, q.w / n};
}

// Splits the linear part into scale (per row) and a rotation; a mirror goes into x.
void split(const Transform3D& t, double s[3], double r[3][3]) {
  for (int i = 0; i < 3; ++i) {
    s[i] = std::sqrt(t.at(i, 0) * t.at(i, 0) + t.at(i, 1) * t.at(i, 1) + t.at(i, 2) * t.at(i, 2));
  }
  const double det = t.m11 * (t.m22 * t.m33 - t.m23 * t.m32) - t.m12 * (t.m21 * t.m33 - t.m23 * t.m31) +
                     t.m13 * (t.m21 * t.m32 - t.m22 * t.m31);
  // Negating one scale makes the divided rows a proper rotation, which a quaternion needs. A
  // mirror in y thus reads as x scale -1, y scale 1 and a half turn about z.
  if (det < 0) s[0] = -s[0];
  // A row scaled to zero has lost its direction and takes the identity's row instead of dividing
  // by zero.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = s[i] != 0 ? t.at(i, j) / s[i] : (i == j ? 1 : 0);
}

}  // namespace

Transform3D::Parts Transform3D::decompose() const {
  Parts p;
  p.tx = m41, p.ty = m42, p.tz = m43;
  double s[3], r[3][3];
  split(*this, s, r);
  p.sx = s[0], p.sy = s[1], p.sz = s[2];
  // For x, then y, then z, the first row is (cos ry cos rz, cos ry sin rz, -sin ry). The clamp
  // keeps rounding from pushing asin out of its domain. ry stays within a quarter turn either way:
  // 120 degrees about y reads as 60, with half turns in rx and rz.
  p.ry = std::asin(std::clamp(-r[0][2], -1.0, 1.0));
  p.rx = std::atan2(r[1][2], r[2][2]);
  p.rz = std::atan2(r[0][1], r[0][0]);
  return p;
}

Transform3D Transform3D::compose(const Parts& p) {
  Transform3D t = scale(p.sx, p.sy, p.sz);
  if (p.rx != 0) t = t * rotation(p.rx, 1, 0, 0);
  if (p.ry != 0) t = t * rotation(p.ry, 0, 1, 0);
  if (p.rz != 0) t = t * rotation(p.rz, 0, 0, 1);
  // Set last, so the translation is neither scaled nor turned. Parts hold no perspective, so a
  // round trip through decompose() drops it.
  t.m41 = p.tx, t.m42 = p.ty, t.m43 = p.tz;
  return t;
}

Transform3D Transform3D::interpolate(const Transform3D& a, const Transform3D& b, double t) {
  double sa[3], ra[3][3], sb[3], rb[3][3];
  split(a, sa, ra);
  split(b, sb, rb);
  // A mirror on one side only cannot turn into the other by rotation: go through
  // the scale instead (x passes through zero).
  double r[3][3];
  // Halfway from no turn to a quarter turn this gives 45 degrees with rows of length 1; blending
  // the entries would shrink them to about 0.71.
  fromQuat(slerp(toQuat(ra), toQuat(rb), t), r);
  Transform3D out;
  for (int i = 0; i < 3; ++i) {
    const double s = sa[i] + (sb[i] - sa[i]) * t;
    for (int j = 0; j < 3; ++j) out.at(i, j) = r[i][j] * s;
  }
  // The translation row and the perspective column have no rotation to follow and blend linearly.
  for (int j = 0; j < 4; ++j) out.at(3, j) = a.at(3, j) + (b.at(3, j) - a.at(3, j)) * t;
  for (int i = 0; i < 3; ++i) out.at(i, 3) = a.at(i, 3) + (b.at(i, 3) - a.at(i, 3)) * t;
  return out;
}

}  // namespace bk
