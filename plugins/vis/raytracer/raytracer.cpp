/*
 * A small ray tracer: Render asks the camera for a pixel, collects the hits of its ray in a list
 * ordered by distance, and has the nearest object describe its surface for Shade. Shade adds
 * light, shadows and highlights and may call TraceSecondary, which shades the next hit with one
 * level less depth. The contour camera traces a coarse grid, interpolates it, then retraces the
 * cells where object ids change. A camera needs Set, SetUp and Clear before Render. Worlds only
 * borrow their objects and lights.
 */
#include "plugins/vis/raytracer/raytracer.h"

#include "plugins/vis/raytracer/rtmates.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Shorter than this a vector has no usable direction.
constexpr float kMinLength = 1.0e-12f;

// Period and scale passed to the texture lookup; blobs use the sphere pair.
constexpr float kSpherePeriod = 12.0f, kSphereScale = 0.075f;
constexpr float kPlanePeriod = 5.0f, kPlaneScale = 0.2f;

// Blob surfaces are found by stepping; bounded so that far-apart components cannot stall a frame.
constexpr float kBlobStep = 0.05f;
// At 0.05 per step this covers at most 1000 units along a ray.
constexpr int kBlobMaxSteps = 20000;

// Null is copied as an empty text. The result belongs to the caller, who frees it, and is null
// when memory runs out.
char* Copia(const char* s) {
  if (!s) s = "";
  std::size_t n = std::strlen(s) + 1;
  char* c = static_cast<char*>(std::malloc(n));
  if (c) std::memcpy(c, s, n);
  return c;
}

// The negated test also sends NaN to 0. Large values are cut before lrintf, whose result could
// otherwise exceed a long.
int Redondea(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  long r = std::lrintf(v);
  return r > 255 ? 255 : static_cast<int>(r);
}

bool Finito(RTVec v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Roots of a unit ray against a sphere; how many of them exist (0 or 2), near one first.
int Raices(RTVec desdeCentro, RTVec dir, float radio2, float* r0, float* r1) {
  // Solves t*t + 2*b*t + q = 0. From 5 units in front of the centre of a sphere of radius 1, b =
  // -5 and q = 24, so the discriminant is 1 and the roots are 4 and 6.
  float b = Dot(dir, desdeCentro);
  float q = Dot(desdeCentro, desdeCentro) - radio2;
  float disc = b * b - q;
  // A ray that only touches the sphere counts as a miss, and so does a NaN.
  if (!(disc > 0.0f)) return 0;
  float s = std::sqrt(disc);
  *r0 = -b - s;
  *r1 = -b + s;
  return 2;
}

}  // namespace

float Length(RTVec a) { return std::sqrt(Dot(a, a)); }

// A vector too short to have a direction comes back unchanged, so callers can't assume unit length
// for such input.
RTVec Normalize(RTVec a) {
  float l = Length(a);
  if (!(l > kMinLength)) return a;
  return a * (1.0f / l);
}

CMaterial RTMaterialDefaults() {
  CMaterial m;
  std::memset(&m, 0, sizeof m);
  m.word11 = 1.0f;
  m.word12 = 1.0f;
  m.word14 = 8.0f;
  m.texture = nullptr;
  return m;
}

// ---------------------------------------------------------------------------------------------

CRTObject::CRTObject(const char* nombre) : name_(Copia(nombre)) {}
CRTObject::~CRTObject() { std::free(name_); }

CObject3D::CObject3D(const char* nombre) : CRTObject(nombre), material(RTMaterialDefaults()) {}

// Object colours run from 0 to 255, whereas CLightPoint stores 0 to 1.
void CObject3D::SetColor(uint8_t r, uint8_t g, uint8_t b) {
  material.color[0] = r;
  material.color[1] = g;
  material.color[2] = b;
}

// Works on a copy, so the object's own material is never altered. With a texture, the looked-up
// values replace the colour, and the fourth also sets how much shows through.
void CObject3D::Textured(RTVec local, float periodo, float escala, CMaterial* m) const {
  *m = material;
  if (!material.texture) return;
  float v[4];
  RTTextureAt(*material.texture, local.x, local.y, local.z, periodo, escala, v);
  m->color[0] = v[0];
  m->color[1] = v[1];
  m->color[2] = v[2];
  m->color4 = v[3];
  m->transmix = v[3];
}

// ---------------------------------------------------------------------------------------------
// Sphere

CSphere::CSphere(const char* nombre) : CObject3D(nombre) {}

// Caches the terms shared by all rays from one viewpoint. They go stale when the sphere or the
// camera moves; CWorld::Render refreshes them at the start of a frame.
void CSphere::Prepare(RTVec viewpoint) {
  desdeCentro_ = viewpoint - position;
  q_ = Dot(desdeCentro_, desdeCentro_) - radius2;
}

// The texture is looked up relative to the centre, so it travels with the sphere.
void CSphere::SurfaceInfo(RTVec punto, RTVec* normal, CMaterial* m) {
  RTVec local = punto - position;
  *normal = Normalize(local);
  Textured(local, kSpherePeriod, kSphereScale, m);
}

// Relies on Prepare for the same viewpoint and on a unit direction.
void CSphere::Primary(RTVec dir, RTIntList* lista, int indice) {
  if (!(flags & kRTVisible)) return;
  float b = Dot(dir, desdeCentro_);
  float disc = b * b - q_;
  if (!(disc > 0.0f)) return;
  float s = std::sqrt(disc);
  float r0 = -b - s, r1 = -b + s;
  // From outside both roots are added; from inside only the exit lies ahead.
  if (r0 > 0.0f) RTIntListAdd(lista, r0, indice);
  if (r1 > 0.0f) RTIntListAdd(lista, r1, indice);
}

// Reflected and transmitted rays start anywhere, so the centre offset is computed per ray instead
// of taken from Prepare.
void CSphere::Secondary(RTVec origen, RTVec dir, RTIntList* lista, int indice) {
  if (!(flags & kRTVisible)) return;
  float r0, r1;
  if (!Raices(origen - position, dir, radius2, &r0, &r1)) return;
  if (r0 > 0.0f) RTIntListAdd(lista, r0, indice);
  if (r1 > 0.0f) RTIntListAdd(lista, r1, indice);
}

bool CSphere::Shadow(RTVec punto, RTVec haciaLuz, float distancia) {
  if (!(flags & kRTVisible) || !(flags & kRTCastsShadows)) return false;
  float r0, r1;
  if (!Raices(punto - position, haciaLuz, radius2, &r0, &r1)) return false;
  // The far root decides. With roots 4 and 6, a light 8 away is blocked, while one 5 away, inside
  // the sphere, is not.
  return r1 > 0.0f && r1 < distancia;
}

// ---------------------------------------------------------------------------------------------
// Plane

CPlane::CPlane(const char* nombre) : CObject3D(nombre) { position = {0, -2, 0}; }

// dVista_ is the plane's offset seen from the viewpoint, the part of the hit distance that is the
// same for every primary ray.
void CPlane::Prepare(RTVec viewpoint) {
  d_ = Dot(normal, position);
  dVista_ = d_ - Dot(normal, viewpoint);
}

void CPlane::SurfaceInfo(RTVec punto, RTVec* n, CMaterial* m) {
  *n = normal;
  Textured(punto - position, kPlanePeriod, kPlaneScale, m);
}

void CPlane::Primary(RTVec dir, RTIntList* lista, int indice) {
  if (!(flags & kRTVisible)) return;
  float e = Dot(normal, dir);
  // A ray parallel to the plane never meets it, and the division below would fail.
  if (e == 0.0f) return;
  // With normal (0, 1, 0), the plane at y = 0 and the viewpoint at y = 8.5, dVista_ is -8.5;
  // straight down e is -1, so the hit is 8.5 away.
  float t = dVista_ / e;
  if (t > 0.0f) RTIntListAdd(lista, t, indice);
}

void CPlane::Secondary(RTVec origen, RTVec dir, RTIntList* lista, int indice) {
  if (!(flags & kRTVisible)) return;
  float e = Dot(normal, dir);
  if (e == 0.0f) return;
  float t = (Dot(normal, position) - Dot(normal, origen)) / e;
  if (t > 0.0f) RTIntListAdd(lista, t, indice);
}

bool CPlane::Shadow(RTVec punto, RTVec haciaLuz, float distancia) {
  if (!(flags & kRTVisible) || !(flags & kRTCastsShadows)) return false;
  float e = Dot(normal, haciaLuz);
  if (e == 0.0f) return false;
  float t = (Dot(normal, position) - Dot(normal, punto)) / e;
  // The direction has unit length, so t compares directly with the distance to the light.
  return t > 0.0f && t < distancia;
}

// ---------------------------------------------------------------------------------------------
// Blob

CBlob::CBlob(const char* nombre) : CObject3D(nombre), lista_(RTNewIntList(kRTIntCapacity)) {}
CBlob::~CBlob() { RTFreeIntList(lista_); }

// Centres are in world coordinates, and the object's position only shifts the texture. Returns
// false once kMax components are stored.
bool CBlob::AddComponent(RTVec centro, float radio, float fuerza) {
  if (count >= kMax) return false;
  centers[count] = centro;
  radii[count] = radio;
  strengths[count] = fuerza;
  ++count;
  return true;
}

void CBlob::Prepare(RTVec viewpoint) { vista_ = viewpoint; }

// Finds the surface by walking along the ray between the nearest and the farthest crossing of the
// component spheres. The radii only bound this walk; the strengths decide where the surface lies.
bool CBlob::March(RTVec origen, RTVec dir, float* t) {
  if (!lista_ || count == 0) return false;
  // The blob has its own list because the caller's list is being filled with scene hits at the
  // same time.
  RTIntListReset(lista_);
  for (int i = 0; i < count; ++i) {
    float r0, r1;
    if (!Raices(origen - centers[i], dir, radii[i] * radii[i], &r0, &r1)) continue;
    if (r0 > 0.0f) RTIntListAdd(lista_, r0, i);
    if (r1 > 0.0f) RTIntListAdd(lista_, r1, i);
  }
  if (!lista_->primera) return false;
  float t0 = lista_->primera->distancia, t1 = t0;
  // The list is in order of distance, so the last entry ends the walk.
  for (RTIntEntry* e = lista_->primera; e; e = e->siguiente) t1 = e->distancia;
  int pasos = 0;
  for (float s = t0; s < t1 && pasos < kBlobMaxSteps; s += kBlobStep, ++pasos) {
    RTVec p = origen + dir * s;
    float suma = 0.0f;
    for (int i = 0; i < count; ++i) {
      RTVec d = p - centers[i];
      float d2 = Dot(d, d);
      // Exactly at a centre the tiny divisor stands in for zero and gives a huge value instead of
      // a division by zero.
      suma += d2 > 0.0f ? strengths[i] / d2 : strengths[i] / kMinLength;
    }
    // The surface is where the summed strength / distance^2 exceeds the number of components. A
    // single one of strength 4 has it at distance 2, and the reported hit lies at most about one
    // step inside.
    if (suma > static_cast<float>(count)) {
      *t = s;
      return true;
    }
  }
  return false;
}

// Blends the directions away from the centres, weighted by each component's pull at the point, so
// the normal turns smoothly where components merge.
void CBlob::SurfaceInfo(RTVec punto, RTVec* normal, CMaterial* m) {
  RTVec n{0, 0, 0};
  for (int i = 0; i < count; ++i) {
    RTVec d = punto - centers[i];
    float d2 = Dot(d, d);
    if (!(d2 > 0.0f)) continue;
    n = n + Normalize(d) * (strengths[i] / d2);
  }
  *normal = Normalize(n);
  Textured(punto - position, kSpherePeriod, kSphereScale, m);
}

void CBlob::Primary(RTVec dir, RTIntList* lista, int indice) {
  if (!(flags & kRTVisible)) return;
  float t;
  if (March(vista_, dir, &t) && t > 0.0f) RTIntListAdd(lista, t, indice);
}

void CBlob::Secondary(RTVec origen, RTVec dir, RTIntList* lista, int indice) {
  if (!(flags & kRTVisible)) return;
  float t;
  if (March(origen, dir, &t) && t > 0.0f) RTIntListAdd(lista, t, indice);
}

bool CBlob::Shadow(RTVec punto, RTVec haciaLuz, float distancia) {
  if (!(flags & kRTVisible) || !(flags & kRTCastsShadows)) return false;
  float t;
  return March(punto, haciaLuz, &t) && t > 0.0f && t < distancia;
}

// ---------------------------------------------------------------------------------------------
// Light

CLightPoint::CLightPoint(const char* nombre) : CRTObject(nombre) {}

// Cosine of the angle between the normal and the light, so the normal must have unit length. A
// surface facing away, or a point at the light itself, gets 0.
float CLightPoint::Diffuse(RTVec punto, RTVec normal) const {
  RTVec v = position - punto;
  float l = Length(v);
  float d = Dot(v, normal);
  if (!(d > 0.0f) || !(l > 0.0f)) return 0.0f;
  return d / l;
}

// dir is the mirrored view ray. The closer it points to the light, the nearer the power is to 1; a
// higher exponent narrows the highlight.
float CLightPoint::Specular(RTVec punto, RTVec dir, float coef, float exponente) const {
  RTVec v = position - punto;
  float l = Length(v);
  float d = Dot(v, dir);
  if (!(d > 0.0f) || !(l > 0.0f)) return 0.0f;
  return coef * RTPow(d / l, exponente);
}

void CLightPoint::SetColor(uint8_t r, uint8_t g, uint8_t b) {
  color[0] = r / 255.0f;
  color[1] = g / 255.0f;
  color[2] = b / 255.0f;
}

// ---------------------------------------------------------------------------------------------
// Cameras

CCamera::CCamera(const char* nombre) : CRTObject(nombre), fov(3.14159265f / 2.0f) {
  // Half the width of the image plane at viewDistance, used by SetUp to place the corners.
  tanView = static_cast<float>(RTTan(fov / 2.0f)) * viewDistance;
  photo = static_cast<uint32_t*>(RTAlloc(sizeof(uint32_t) * width * height, "Camera Photo"));
  idPhoto = static_cast<int32_t*>(RTAlloc(sizeof(int32_t) * width * height, "Camera IDPhoto"));
}

CCamera::~CCamera() {
  // Pictures that a release of all memory already took back are no longer recorded; RTFree
  // leaves those alone.
  if (photo) RTFree(photo);
  if (idPhoto) RTFree(idPhoto);
}

// Replaces both buffers, so earlier photo pointers become invalid and may be null afterwards. The
// ray directions are untouched until SetUp runs.
void CCamera::Set(const CCameraSettings& s) {
  position = s.position;
  lookAt = s.lookAt;
  up = s.up;
  viewDistance = s.viewDistance;
  fov = s.fovDegrees * 3.14159265f / 180.0f;
  // A picture needs at least one pixel and the walk at least a pixel per step.
  width = s.width > 0 ? s.width : 1;
  height = s.height > 0 ? s.height : 1;
  stepX = s.stepX > 0 ? s.stepX : 1;
  stepY = s.stepY > 0 ? s.stepY : 1;
  tanView = static_cast<float>(RTTan(fov / 2.0f)) * viewDistance;
  if (photo) RTFree(photo);
  if (idPhoto) RTFree(idPhoto);
  std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  photo = static_cast<uint32_t*>(RTAlloc(sizeof(uint32_t) * n, "Camera Photo"));
  idPhoto = static_cast<int32_t*>(RTAlloc(sizeof(int32_t) * n, "Camera IDPhoto"));
  RTLogNote("Photo Size: %dx%d[%dx%d]", width, height, stepX, stepY);
}

// Computes the directions of three picture corners and the steps between pixels. Members are
// written only after all checks pass, so a rejected set-up leaves the old view whole.
void CCamera::SetUp(int w, int h) {
  if (w <= 0 || h <= 0) return;
  RTVec f = lookAt - position;
  // Looking at its own position, or straight along the up vector, the camera has no basis;
  // it keeps the previous one for this frame instead of turning the picture into NaN.
  float lf = Length(f);
  if (!(lf > kMinLength) || !Finito(f)) return;
  f = f * (1.0f / lf);
  RTVec r = Cross(f, up);
  float lr = Length(r);
  if (!(lr > kMinLength) || !Finito(r)) return;
  RTVec u = Cross(r, f);
  float lu = Length(u);
  if (!(lu > kMinLength)) return;
  r = r * (1.0f / lr);
  f = f * viewDistance;
  u = u * (1.0f / lu);
  // Keeps pixels square: at 320 x 100 the vertical half extent is 0.3125 of the horizontal one.
  u = u * (static_cast<float>(h) / static_cast<float>(w));
  float t = tanView;
  RTVec n1 = Normalize((r + u) * t + f);
  RTVec n2 = Normalize((u - r) * t + f);
  RTVec n3 = Normalize((r - u) * t + f);
  if (!Finito(n1) || !Finito(n2) || !Finito(n3)) return;
  c1 = n1;
  c2 = n2;
  c3 = n3;
  float fw = static_cast<float>(w), fh = static_cast<float>(h);
  // The corners have equal length before normalising, so all three shrink by the same factor and
  // linear steps between them stay on the image plane. The results are not unit vectors; Render
  // normalises them.
  colStep = {(c2.x - c1.x) / fw, (c2.y - c1.y) / fw, (c2.z - c1.z) / fw};
  rowStep = {(c3.x - c1.x) / fh, (c3.y - c1.y) / fh, (c3.z - c1.z) / fh};
}

void CCamera::Clear() {
  std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (photo) std::memset(photo, 0, n * sizeof(uint32_t));
  if (idPhoto) std::memset(idPhoto, 0, n * sizeof(int32_t));
}

RTVec CCamera::Direction() const {
  return c1 + colStep * static_cast<float>(x_) + rowStep * static_cast<float>(y_);
}

// A missing buffer ends the walk before it starts, so Render never writes through a null pointer.
void CCamera::Begin() {
  x_ = 0;
  y_ = 0;
  done_ = !photo || !idPhoto || width <= 0 || height <= 0;
}

void CCamera::Next() {
  if (done_) return;
  x_ += stepX;
  if (x_ >= width) {
    x_ = 0;
    y_ += stepY;
    if (y_ >= height) done_ = true;
  }
}

CCameraContour::CCameraContour(const char* nombre) : CCamera(nombre) {}

void CCameraContour::Begin() {
  CCamera::Begin();
  phase_ = 0;
  inCell_ = false;
  cellX_ = cellY_ = 0;
}

// Fills the coarse cells by blending their four corner colours, one byte at a time in fixed point
// with 8 fraction bits. With a step of 4, a left edge going from 100 to 140 rises 40 * 64 = 2560
// per row, giving 100, 110, 120, 130.
void CCameraContour::Fill() {
  const int w = width, h = height, sx = stepX, sy = stepY;
  const int fy = 256 / sy;
  for (int cy = 0; cy < h; cy += sy) {
    // Corners past the last row or column are read from it, as the refinement does.
    int y1 = cy + sy < h ? cy + sy : h - 1;
    for (int cx = 0; cx < w; cx += sx) {
      // An edge corner may be a pixel the coarse pass did not trace; it then holds what Clear left
      // there.
      int x1 = cx + sx < w ? cx + sx : w - 1;
      // All corners are read before the cell is written, because its own first pixel is one of
      // them.
      uint32_t e = photo[cy * w + cx], f = photo[cy * w + x1];
      uint32_t g = photo[y1 * w + cx], hh = photo[y1 * w + x1];
      for (int byte = 0; byte < 4; ++byte) {
        int sh = byte * 8;
        int be = (e >> sh) & 0xFF, bf = (f >> sh) & 0xFF, bg = (g >> sh) & 0xFF, bh = (hh >> sh) & 0xFF;
        int izq = be << 8, der = bf << 8;
        int dIzq = (bg - be) * fy, dDer = (bh - bf) * fy;
        // The second condition cuts off cells that reach past the bottom row.
        for (int j = 0; j < sy && cy + j < h; ++j) {
          int v = izq, dv = (der - izq) / sx;
          uint32_t* fila = photo + (cy + j) * w;
          for (int i = 0; i < sx && cx + i < w; ++i) {
            int b = v >> 8;
            if (b < 0) b = 0;
            if (b > 255) b = 255;
            fila[cx + i] = (fila[cx + i] & ~(0xFFu << sh)) | (static_cast<uint32_t>(b) << sh);
            v += dv;
          }
          izq += dIzq;
          der += dDer;
        }
      }
    }
  }
}

// Searches from the current cell for one whose first corner id differs from the whole-number mean
// of the four. Ids 2, 2, 5, 5 average to 3, so that cell is refined, while four equal ids leave it
// interpolated. The position stays on the found cell, and Next must move on before searching
// again.
bool CCameraContour::FindCell() {
  const int w = width, h = height;
  while (cellY_ < h) {
    int x1 = cellX_ + stepX < w ? cellX_ + stepX : w - 1;
    int y1 = cellY_ + stepY < h ? cellY_ + stepY : h - 1;
    long e = idPhoto[cellY_ * w + cellX_], f = idPhoto[cellY_ * w + x1];
    long g = idPhoto[y1 * w + cellX_], hh = idPhoto[y1 * w + x1];
    if (e != (e + f + g + hh) / 4) {
      x_ = cellX_;
      y_ = cellY_;
      inCell_ = true;
      return true;
    }
    cellX_ += stepX;
    if (cellX_ >= w) {
      cellX_ = 0;
      cellY_ += stepY;
    }
  }
  inCell_ = false;
  return false;
}

// Runs the coarse walk first. When that ends, Fill interpolates and the walk is reopened to visit
// each pixel of the cells FindCell picks.
void CCameraContour::Next() {
  if (done_) return;
  if (phase_ == 0) {
    CCamera::Next();
    if (!done_) return;
    // Must come before the refinement, since it would overwrite pixels traced there.
    Fill();
    phase_ = 1;
    done_ = false;
    cellX_ = cellY_ = 0;
    if (!FindCell()) done_ = true;
    return;
  }
  ++x_;
  if (x_ < cellX_ + stepX && x_ < width) return;
  x_ = cellX_;
  ++y_;
  if (y_ < cellY_ + stepY && y_ < height) return;
  cellX_ += stepX;
  if (cellX_ >= width) {
    cellX_ = 0;
    cellY_ += stepY;
  }
  if (!FindCell()) done_ = true;
}

// ---------------------------------------------------------------------------------------------
// World

CWorld::CWorld(const char* nombre)
    : CRTObject(nombre), primary_(RTNewIntList(kRTIntCapacity)), secondary_(RTNewIntList(kRTIntCapacity)) {
  // Each list starts as the plain order of indices. Shade only swaps entries among the first
  // objectCount, so every object stays in it exactly once.
  for (int l = 0; l < kRTShadowLists; ++l)
    for (int i = 0; i < kRTMaxObjects; ++i) shadow_[l][i] = static_cast<uint16_t>(i);
}

CWorld::~CWorld() {
  RTFreeIntList(primary_);
  RTFreeIntList(secondary_);
}

// Returns the new count, so the first object, with index 0, yields 1. The world does not take
// ownership and the same object may be in several worlds.
int CWorld::AddObject(CObject3D* o) {
  if (!o) {
    RTLogError("Can't add Null object");
    return kRTAddRefused;
  }
  if (objectCount >= kRTMaxObjects) {
    RTLogError("Can't add object [%p]: low capacity", static_cast<void*>(o));
    return kRTAddRefused;
  }
  objects[objectCount] = o;
  RTLogNote("Adding Object [%p] width ID[%3d]", static_cast<void*>(o), objectCount);
  return ++objectCount;
}

int CWorld::AddLight(CLightPoint* l) {
  if (!l) {
    RTLogError("Can't add Null light");
    return kRTAddRefused;
  }
  if (lightCount >= kRTMaxLights) {
    RTLogError("Can't add light [%p]: low capacity", static_cast<void*>(l));
    return kRTAddRefused;
  }
  lights[lightCount] = l;
  RTLogNote("Adding light [%p] width ID[%3d]", static_cast<void*>(l), lightCount);
  return ++lightCount;
}

// Computes the colour at a hit as three whole numbers from 0 to 255. prof is the number of further
// bounces allowed. The result tells whether the last light was blocked, which Render records for
// edge finding.
bool CWorld::Shade(RTVec p, RTVec n, RTVec d, const CMaterial& m, int indice, int prof, float salida[3]) {
  CObject3D* obj = objects[indice];
  float L[3] = {ambient[0], ambient[1], ambient[2]};
  float S[3] = {0, 0, 0};
  bool sombraUltima = false;
  bool reflejoHecho = false;
  RTVec refl{0, 0, 0};
  const bool unlit = (obj->flags & kRTUnlit) != 0;
  for (int li = 0; li < lightCount; ++li) {
    const CLightPoint* luz = lights[li];
    RTVec v = luz->position - p;
    float dist = Length(v);
    v = Normalize(v);
    bool sombra = false;
    if ((flags & kRTWorldShadows) && (obj->flags & kRTReceivesShadows)) {
      // The first shadow test of a pixel uses the first list, the second the next, and so on;
      // surplus tests share the last list.
      int nl = currentShadowList < kRTShadowLists - 1 ? currentShadowList : kRTShadowLists - 1;
      uint16_t* lista = shadow_[nl];
      for (int i = 0; i < objectCount; ++i) {
        int o = lista[i];
        // An object never shadows itself, which also keeps rounding at the hit point from
        // darkening it.
        if (o == indice || !objects[o]->Shadow(p, v, dist)) continue;
        // The occluder moves to the front: the neighbouring pixels are usually shadowed by it too.
        lista[i] = lista[0];
        lista[0] = static_cast<uint16_t>(o);
        sombra = true;
        break;
      }
      ++currentShadowList;
    }
    sombraUltima = sombra;
    if (sombra) continue;
    if (unlit) {
      // An unlit surface shows its full colour if at least one light reaches it, and only the
      // ambient share when every light is blocked.
      L[0] = L[1] = L[2] = 1.0f;
      continue;
    }
    float dif = luz->Diffuse(p, n);
    // Light fills only what ambient leaves open: ambient 0.25 with a half-facing white light gives
    // 0.25 + 0.5 * 0.75 = 0.625.
    for (int c = 0; c < 3; ++c) L[c] += dif * luz->color[c] * (1.0f - ambient[c]);
    if (m.specular > 0.0f && dif > 0.0f) {
      // The mirrored ray is the same for every light, so it is worked out once, and only if a
      // highlight needs it.
      if (!reflejoHecho) {
        refl = Normalize(d - n * (2.0f * Dot(n, d)));
        reflejoHecho = true;
      }
      float sp = luz->Specular(p, refl, m.specular, m.specexp);
      for (int c = 0; c < 3; ++c) S[c] += sp * luz->color[c];
    }
  }
  float T[3], X[3] = {0, 0, 0};
  for (int c = 0; c < 3; ++c) {
    if (L[c] > 1.0f) L[c] = 1.0f;
    if (S[c] > 1.0f) S[c] = 1.0f;
    T[c] = L[c] * m.color[c];
  }
  if ((obj->flags & kRTTransmissive) && (flags & kRTWorldTransmission) && prof > 0) {
    float tr[3];
    // bend tilts the ray along the normal, and 0 lets it pass straight. The object is skipped by
    // its own secondary ray.
    TraceSecondary(p, Normalize(d + n * (m.bend * Dot(d, n))), prof - 1, indice, tr);
    // A blend: own colour 200, 100 behind and transmix 0.25 give 175.
    for (int c = 0; c < 3; ++c) T[c] += (tr[c] - T[c]) * m.transmix;
  }
  if ((obj->flags & kRTReflective) && (flags & kRTWorldReflections) && prof > 0) {
    float tr[3];
    TraceSecondary(p, Normalize(d - n * (2.0f * Dot(d, n))), prof - 1, indice, tr);
    // Reflection is added on top of the surface colour instead of blended, so bright sums are cut
    // at 255 below.
    for (int c = 0; c < 3; ++c) X[c] = tr[c] * m.reflectivity;
  }
  for (int c = 0; c < 3; ++c) {
    float v = T[c] + X[c];
    if (S[c] != 0.0f) v += S[c] * 255.0f;
    salida[c] = static_cast<float>(Redondea(v));
  }
  return sombraUltima;
}

// Shades the nearest object along a secondary ray, leaving out the one it starts from. A ray that
// meets nothing returns black.
void CWorld::TraceSecondary(RTVec origen, RTVec dir, int n, int desde, float salida[3]) {
  salida[0] = salida[1] = salida[2] = 0.0f;
  if (!secondary_) return;
  RTIntListReset(secondary_);
  for (int i = 0; i < objectCount; ++i)
    if (i != desde) objects[i]->Secondary(origen, dir, secondary_, i);
  if (!secondary_->primera) return;
  // Index and distance are copied out first, because Shade may trace further rays that reset this
  // same list.
  int k = secondary_->primera->indice;
  float t = secondary_->primera->distancia;
  RTVec p = origen + dir * t;
  RTVec normal;
  CMaterial m;
  objects[k]->SurfaceInfo(p, &normal, &m);
  Shade(p, normal, dir, m, k, n, salida);
}

// The camera decides which pixel comes next and when to stop, so one loop serves both the plain
// and the contour walk.
void CWorld::Render(CCamera* cam) {
  if (!cam || !primary_) return;
  cam->Begin();
  const RTVec o = cam->position;
  for (int i = 0; i < objectCount; ++i) objects[i]->Prepare(o);
  for (int l = 0; l < kRTShadowLists; ++l)
    for (int i = 0; i < objectCount; ++i) shadow_[l][i] = static_cast<uint16_t>(i);
  const int w = cam->width;
  while (!cam->Done()) {
    const int x = cam->X(), y = cam->Y();
    RTVec d = Normalize(cam->Direction());
    RTIntListReset(primary_);
    // Restarting the count per pixel lets neighbouring pixels use the same list for the same test,
    // where the last occluder is already in front.
    currentShadowList = 0;
    for (int i = 0; i < objectCount; ++i) objects[i]->Primary(d, primary_, i);
    std::size_t idx = static_cast<std::size_t>(y) * w + x;
    if (!primary_->primera) {
      cam->photo[idx] = 0;
      cam->idPhoto[idx] = kRTNoHit;
    } else {
      int k = primary_->primera->indice;
      float t = primary_->primera->distancia;
      RTVec p = o + d * t;
      RTVec normal;
      CMaterial m;
      objects[k]->SurfaceInfo(p, &normal, &m);
      float c[3];
      bool sombra = Shade(p, normal, d, m, k, reflectionDepth, c);
      cam->photo[idx] = (static_cast<uint32_t>(c[0]) << 16) | (static_cast<uint32_t>(c[1]) << 8) |
                        static_cast<uint32_t>(c[2]);
      // Shadowed hits get a separate id range: with 5 objects, object 4 is stored as 4 when lit
      // and 9 in shadow. The contour camera thus refines shadow edges as well as outlines.
      cam->idPhoto[idx] = k + (sombra ? objectCount : 0);
    }
    // Called after the pixel is written and before the camera moves on, so the hook can read the
    // finished value.
    if (cam->hook) cam->hook(cam->hookContext, x, y, cam->Phase());
    cam->Next();
  }
}

// ---------------------------------------------------------------------------------------------
// Factory

namespace {

// The pointer was stored as a T*, so it must be cast back to T* before it is converted to the base
// class.
template <class T>
void Borra(void* p) {
  delete static_cast<CRTObject*>(static_cast<T*>(p));
}

// Registers the new object with its matching deleter, so a library-wide release can destroy it.
// Returns null without registering when memory runs out.
template <class T>
CRTObject* Nuevo(const char* nombre) {
  T* o = new (std::nothrow) T(nombre);
  if (o) RTRegisterObject(o, nombre, Borra<T>);
  return o;
}

}  // namespace

// Callers cast the result to the class that matches tipo and must check for null, which is also
// the answer to an unknown type.
CRTObject* CreateRTObject(int tipo, const char* nombre) {
  const char* n = nombre ? nombre : "";
  switch (tipo) {
    case kRTSphere:
      RTLogInfo(50, "New Sphere [%s] Created", n);
      return Nuevo<CSphere>(n);
    case kRTPlane:
      RTLogInfo(50, "New Plane [%s] Created", n);
      return Nuevo<CPlane>(n);
    case kRTBlob:
      RTLogInfo(50, "New Blob [%s] Created", n);
      return Nuevo<CBlob>(n);
    case kRTCamera:
      RTLogInfo(50, "New Camera [%s] Created", n);
      return Nuevo<CCamera>(n);
    case kRTCameraContour:
      RTLogInfo(50, "New Camera Contour[%s] Created", n);
      return Nuevo<CCameraContour>(n);
    case kRTWorld:
      RTLogInfo(50, "New Camera [%s] Created", n);
      return Nuevo<CWorld>(n);
    case kRTLightPoint:
      RTLogInfo(50, "New Light Point [%s] Created", n);
      return Nuevo<CLightPoint>(n);
    default:
      return nullptr;
  }
}
