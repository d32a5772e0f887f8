// The beams effect's small ray tracer: spheres, planes and blobs lit by point lights, seen through
// a camera that traces every pixel or, in its contour form, a coarse grid refined where objects
// meet. All geometry is in 32-bit floats.
#pragma once

#include <cstdint>

#include "plugins/vis/raytracer/rtsoporte.h"

struct RTVec {
  float x, y, z;
};

inline RTVec operator+(RTVec a, RTVec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline RTVec operator-(RTVec a, RTVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline RTVec operator*(RTVec a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(RTVec a, RTVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline RTVec Cross(RTVec a, RTVec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Length(RTVec a);
// Unit vector; a vector too short to have a direction comes back unchanged.
RTVec Normalize(RTVec a);

enum RTObjectType {
  kRTSphere = 1,
  kRTPlane = 2,
  kRTBlob = 7,
  kRTCamera = 400,
  kRTCameraContour = 450,
  kRTWorld = 500,
  kRTLightPoint = 600,
};

enum RTObjectFlags {
  kRTReceivesShadows = 2,
  kRTCastsShadows = 4,
  kRTVisible = 8,
  kRTReflective = 0x10,
  kRTTransmissive = 0x20,
  kRTUnlit = 0x2000,
};

enum RTWorldFlags { kRTWorldShadows = 4, kRTWorldReflections = 8, kRTWorldTransmission = 0x10 };

constexpr int kRTNoHit = 999;
constexpr int kRTAddRefused = 6969;
constexpr int kRTMaxObjects = 800;
constexpr int kRTMaxLights = 200;
constexpr int kRTShadowLists = 11;
constexpr int kRTIntCapacity = 40;

// Sixteen words; shading reads words 0 to 9 and 15.
struct CMaterial {
  float color[3];
  float color4;       // filled by textures
  float reflectivity;
  float transmix;
  float bend;
  float word7;
  float specular;
  float specexp;
  float word10, word11, word12, word13, word14;
  CTexture* texture;
};

CMaterial RTMaterialDefaults();

// Everything the factory makes; the objects manager deletes them through this base.
class CRTObject {
 public:
  explicit CRTObject(const char* nombre);
  virtual ~CRTObject();
  const char* Name() const { return name_; }

 private:
  char* name_;
};

// Common part of spheres, planes and blobs.
class CObject3D : public CRTObject {
 public:
  explicit CObject3D(const char* nombre);
  RTVec position{0, 0, 0};
  int flags = 14;
  CMaterial material;
  // Replacements for prepare, intersection and shadow operations; nothing sets them.
  void* hooks[6] = {};

  void SetFlags(int f) { flags |= f; }
  void ClearFlags(int f) { flags &= ~f; }
  virtual void Prepare(RTVec viewpoint) = 0;
  // Normal at a hit point, and the material there (textured where the object has a texture).
  virtual void SurfaceInfo(RTVec punto, RTVec* normal, CMaterial* m) = 0;
  virtual void Primary(RTVec dir, RTIntList* lista, int indice) = 0;
  virtual void Secondary(RTVec origen, RTVec dir, RTIntList* lista, int indice) = 0;
  virtual bool Shadow(RTVec punto, RTVec haciaLuz, float distancia) = 0;
  virtual void Empty(int, int, int, int) {}
  virtual void SetPosition(float x, float y, float z) { position = {x, y, z}; }
  void SetPosition(RTVec p) { SetPosition(p.x, p.y, p.z); }
  void SetColor(uint8_t r, uint8_t g, uint8_t b);
  void SetMaterial(const CMaterial& m) { material = m; }

 protected:
  void Textured(RTVec local, float periodo, float escala, CMaterial* m) const;
};

class CSphere : public CObject3D {
 public:
  explicit CSphere(const char* nombre);
  float radius = 1, radius2 = 1;
  void SetRadius(float r) {
    radius = r;
    radius2 = r * r;
  }
  void Prepare(RTVec viewpoint) override;
  void SurfaceInfo(RTVec punto, RTVec* normal, CMaterial* m) override;
  void Primary(RTVec dir, RTIntList* lista, int indice) override;
  void Secondary(RTVec origen, RTVec dir, RTIntList* lista, int indice) override;
  bool Shadow(RTVec punto, RTVec haciaLuz, float distancia) override;

 private:
  RTVec desdeCentro_{0, 0, 0};  // viewpoint - centre
  float q_ = 0;                 // |viewpoint - centre|^2 - r^2
};

class CPlane : public CObject3D {
 public:
  explicit CPlane(const char* nombre);
  RTVec normal{0, 1, 0};
  void Prepare(RTVec viewpoint) override;
  void SurfaceInfo(RTVec punto, RTVec* normal, CMaterial* m) override;
  void Primary(RTVec dir, RTIntList* lista, int indice) override;
  void Secondary(RTVec origen, RTVec dir, RTIntList* lista, int indice) override;
  bool Shadow(RTVec punto, RTVec haciaLuz, float distancia) override;

 private:
  float d_ = 0;      // normal . position
  float dVista_ = 0; // d - normal . viewpoint
};

class CBlob : public CObject3D {
 public:
  explicit CBlob(const char* nombre);
  ~CBlob() override;
  static constexpr int kMax = 20;
  RTVec centers[kMax];
  float radii[kMax];
  float strengths[kMax];
  int count = 0;
  // Adds a component sphere; false when the blob is full.
  bool AddComponent(RTVec centro, float radio, float fuerza);
  void Prepare(RTVec viewpoint) override;
  void SurfaceInfo(RTVec punto, RTVec* normal, CMaterial* m) override;
  void Primary(RTVec dir, RTIntList* lista, int indice) override;
  void Secondary(RTVec origen, RTVec dir, RTIntList* lista, int indice) override;
  bool Shadow(RTVec punto, RTVec haciaLuz, float distancia) override;

 private:
  bool March(RTVec origen, RTVec dir, float* t);
  RTVec vista_{0, 0, 0};
  RTIntList* lista_;
};

class CLightPoint : public CRTObject {
 public:
  explicit CLightPoint(const char* nombre);
  float color[3] = {1, 1, 1};
  RTVec position{2, 2, -2};
  float Diffuse(RTVec punto, RTVec normal) const;
  float Specular(RTVec punto, RTVec dir, float coef, float exponente) const;
  void SetColor(uint8_t r, uint8_t g, uint8_t b);
  void SetPosition(float x, float y, float z) { position = {x, y, z}; }
  void SetPosition(RTVec p) { position = p; }
};

struct CCameraSettings {
  RTVec position, lookAt, up;
  float viewDistance;
  float fovDegrees;
  int width, height, stepX, stepY;
};

// Called for every pixel the world traces, with the camera's phase (the plain camera is always 0).
using RTTraceHook = void (*)(void* contexto, int x, int y, int fase);

class CCamera : public CRTObject {
 public:
  explicit CCamera(const char* nombre);
  ~CCamera() override;
  RTVec position{0, 0, -30};
  RTVec lookAt{0, 0, 0};
  RTVec up{0, 1, 0};
  float viewDistance = 256;
  float fov;  // radians
  int width = 320, height = 200;
  int stepX = 1, stepY = 1;
  float tanView;
  // View plane: first pixel's direction, and one column's and one row's change of it.
  RTVec c1{0, 0, 1}, c2{0, 0, 1}, c3{0, 0, 1};
  RTVec colStep{0, 0, 0}, rowStep{0, 0, 0};
  uint32_t* photo = nullptr;
  int32_t* idPhoto = nullptr;
  RTTraceHook hook = nullptr;
  void* hookContext = nullptr;

  void Set(const CCameraSettings& s);
  void SetUp(int w, int h);
  void Clear();
  // The walk over the pixels to trace.
  virtual void Begin();
  virtual void Next();
  bool Done() const { return done_; }
  int X() const { return x_; }
  int Y() const { return y_; }
  virtual int Phase() const { return 0; }
  RTVec Direction() const;

 protected:
  int x_ = 0, y_ = 0;
  bool done_ = false;
};

class CCameraContour : public CCamera {
 public:
  explicit CCameraContour(const char* nombre);
  void Begin() override;
  void Next() override;
  int Phase() const override { return phase_; }

 private:
  void Fill();
  bool FindCell();
  int phase_ = 0;
  int cellX_ = 0, cellY_ = 0;
  bool inCell_ = false;
};

class CWorld : public CRTObject {
 public:
  explicit CWorld(const char* nombre);
  ~CWorld() override;
  uint16_t objectCount = 0, lightCount = 0;
  CObject3D* objects[kRTMaxObjects] = {};
  CLightPoint* lights[kRTMaxLights] = {};
  float ambient[3] = {0.3f, 0.3f, 0.3f};
  int flags = 0;
  int currentShadowList = 0;
  int reflectionDepth = 1;

  int AddObject(CObject3D* o);
  int AddLight(CLightPoint* l);
  void SetFlags(int f) { flags |= f; }
  void SetReflectionDepth(int d) { reflectionDepth = d; }
  void Render(CCamera* cam);
  const uint16_t* ShadowList(int n) const { return shadow_[n]; }

  // Colour (0..255 each) seen along a ray that starts on object `desde` (excluded), with `n`
  // levels of reflection and transmission left.
  void TraceSecondary(RTVec origen, RTVec dir, int n, int desde, float salida[3]);

 private:
  // Shades a hit; answers whether the last light tested found the point in shadow.
  bool Shade(RTVec p, RTVec normal, RTVec dir, const CMaterial& m, int indice, int n, float salida[3]);
  uint16_t shadow_[kRTShadowLists][kRTMaxObjects];
  RTIntList* primary_;
  RTIntList* secondary_;
};

// Makes an object of a type and records it in the objects manager; none for an unknown type.
CRTObject* CreateRTObject(int tipo, const char* nombre);
