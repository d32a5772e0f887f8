#include "plugins/vis/raytracer/rtmates.h"

#include <cmath>

namespace {

// pi / 2 split so that k x the first part is exact for the arguments the effect uses.
constexpr double kPio2Hi = 1.57079632673412561417e+00;
constexpr double kPio2Lo = 6.07710050650619224932e-11;
constexpr double kDosSobrePi = 0.63661977236758134308;

// Taylor series on |r| <= pi / 4, far past double precision there.
double SinCerca(double r) {
  double r2 = r * r, t = r, s = r;
  for (int n = 1; n <= 11; ++n) {
    t = -t * r2 / ((2.0 * n) * (2.0 * n + 1.0));
    s += t;
  }
  return s;
}

double CosCerca(double r) {
  double r2 = r * r, t = 1.0, s = 1.0;
  for (int n = 1; n <= 11; ++n) {
    t = -t * r2 / ((2.0 * n - 1.0) * (2.0 * n));
    s += t;
  }
  return s;
}

// The quadrant and the remainder of x against pi / 2.
bool Reduce(double x, long long* q, double* r) {
  if (!std::isfinite(x) || std::fabs(x) > 1.0e15) return false;
  double k = std::nearbyint(x * kDosSobrePi);
  *r = (x - k * kPio2Hi) - k * kPio2Lo;
  *q = static_cast<long long>(k);
  return true;
}

}  // namespace

double RTSin(double x) {
  long long q;
  double r;
  if (!Reduce(x, &q, &r)) return std::isfinite(x) ? 0.0 : x - x;
  switch (q & 3) {
    case 0: return SinCerca(r);
    case 1: return CosCerca(r);
    case 2: return -SinCerca(r);
    default: return -CosCerca(r);
  }
}

double RTCos(double x) {
  long long q;
  double r;
  if (!Reduce(x, &q, &r)) return std::isfinite(x) ? 1.0 : x - x;
  switch (q & 3) {
    case 0: return CosCerca(r);
    case 1: return -SinCerca(r);
    case 2: return -CosCerca(r);
    default: return SinCerca(r);
  }
}

double RTTan(double x) { return RTSin(x) / RTCos(x); }

float RTPow(float b, float e) {
  if (e >= 0.0f && e <= 65536.0f && e == std::floor(e)) {
    unsigned n = static_cast<unsigned>(e);
    float r = 1.0f, p = b;
    while (n) {
      if (n & 1u) r *= p;
      p *= p;
      n >>= 1;
    }
    return r;
  }
  return std::pow(b, e);
}
