#pragma once
#include <QPointF>
#include <QTransform>

namespace bk {

// A 4x4 homogeneous transform in Core Animation's convention: points are row
// vectors, p' = p * M, so a * b applies a first, then b. The translation lives in
// m41..m43 and the perspective entry (-1/eye distance) in m34.
struct Transform3D {
  double m11 = 1, m12 = 0, m13 = 0, m14 = 0;
  double m21 = 0, m22 = 1, m23 = 0, m24 = 0;
  double m31 = 0, m32 = 0, m33 = 1, m34 = 0;
  double m41 = 0, m42 = 0, m43 = 0, m44 = 1;

  static Transform3D identity() { return {}; }
  static Transform3D translation(double tx, double ty, double tz = 0);
  static Transform3D scale(double sx, double sy, double sz = 1);
  // Counter-clockwise (y up) by `angle` radians about the axis (x, y, z).
  static Transform3D rotation(double angle, double x, double y, double z);
  static Transform3D perspective(double m34);  // the identity with m34 set
  static Transform3D fromAffine(const QTransform& t);

  // Core Animation's CATransform3DTranslate/Scale/Rotate: the new step first,
  // then this transform.
  Transform3D translated(double tx, double ty, double tz = 0) const { return translation(tx, ty, tz) * *this; }
  Transform3D scaled(double sx, double sy, double sz = 1) const { return scale(sx, sy, sz) * *this; }
  Transform3D rotated(double angle, double x, double y, double z) const { return rotation(angle, x, y, z) * *this; }

  Transform3D operator*(const Transform3D& b) const;  // this first, then b
  bool operator==(const Transform3D&) const = default;

  bool isIdentity() const { return *this == Transform3D{}; }
  bool isAffine() const;
  double& at(int row, int col) { return (&m11)[row * 4 + col]; }
  double at(int row, int col) const { return (&m11)[row * 4 + col]; }
  Transform3D inverted(bool* ok = nullptr) const;
  // Drops the z the transform produces: what drawing a plane into its parent's
  // plane does to everything in it.
  Transform3D flattened() const;
  // The planar part (z = 0 in, z dropped out) as a projective 2-D transform.
  QTransform toQTransform() const;
  QPointF map(QPointF p) const;

  // Translation, scale and rotation of a transform without skew, as Core
  // Animation's "transform.translation.x" style key paths read them. Rotation is
  // given as Euler angles (x, then y, then z).
  struct Parts {
    double tx = 0, ty = 0, tz = 0;
    double sx = 1, sy = 1, sz = 1;
    double rx = 0, ry = 0, rz = 0;
  };
  Parts decompose() const;
  static Transform3D compose(const Parts& p);

  // Interpolates by decomposing into translation, rotation (as a quaternion) and
  // scale, so a turning arm swings on an arc rather than shrinking through it.
  static Transform3D interpolate(const Transform3D& a, const Transform3D& b, double t);
};

}  // namespace bk
