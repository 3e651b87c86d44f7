#pragma once

#include <cmath>

namespace engine {

// Plain 2D and 3D values of the scene tree: anchored positions, sizes, scales.
struct Vec2 {
  double x = 0;
  double y = 0;

  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, double k) { return {a.x * k, a.y * k}; }
  friend bool operator==(Vec2, Vec2) = default;
};

// Linear interpolation from a to b at t in [0, 1].
inline Vec2 lerp(Vec2 a, Vec2 b, double t) { return a + (b - a) * t; }

inline double distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

struct Vec3 {
  double x = 1;
  double y = 1;
  double z = 1;

  friend Vec3 operator*(Vec3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
  friend bool operator==(Vec3, Vec3) = default;
};

// An RGBA colour with components in [0, 1]; images are tinted with it.
struct Color {
  double r = 1;
  double g = 1;
  double b = 1;
  double a = 1;

  friend bool operator==(Color, Color) = default;
};

}  // namespace engine
