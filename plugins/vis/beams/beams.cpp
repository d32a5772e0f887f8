/*
 * Turns a block of 1024 audio samples into one 320 x 240 frame. Init traces a still scene into
 * picture1_, then builds a second scene that shares the plane, light and camera. Render measures
 * the sound, places light, spheres and camera from the phases and band levels, traces the middle
 * third and lays margins and bars on picture2_. The phases and smoothed levels carry over from
 * frame to frame. Until Init succeeds, and again after Free, Render returns a blank picture.
 */
#include "plugins/vis/beams/beams.h"

#include "plugins/vis/raytracer/rtmates.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

namespace {

constexpr double kPi = 3.14159265358979323846;
// Wrap periods: cos(p1), cos(0.4 p1) repeat every 10 pi; sin(p2), sin(0.2 p2), sin(0.9 p2) every 20 pi.
constexpr double kPeriod1 = 10.0 * kPi;
constexpr double kPeriod2 = 20.0 * kPi;

// Brings full level, 32768, to 0.5 before the transform.
constexpr float kTwoPow16 = 1.0f / 65536.0f;
// Full level on all 1024 samples sums to 32768 * 1024 = 2^25, so this factor makes the loudest
// block 1.0.
constexpr float kTwoPow25 = 1.0f / 33554432.0f;

// Shown before Init and after a failed one, so that the host never draws from a missing picture.
uint32_t g_negro[CBeams::kWidth * CBeams::kHeight];

// Cosines and sines of the first half turn in steps of 1/1024 turn. Half is enough because a
// butterfly's k * paso stays below 512.
struct Giros {
  float c[512], s[512];
  Giros() {
    for (int k = 0; k < 512; ++k) {
      c[k] = static_cast<float>(RTCos(2.0 * kPi * k / 1024.0));
      s[k] = static_cast<float>(RTSin(2.0 * kPi * k / 1024.0));
    }
  }
};

// Built on the first call and shared from then on by both transforms.
const Giros& TablaGiros() {
  static const Giros g;
  return g;
}

// Far above full level (32768), low enough that no sum of a frame's values overflows.
constexpr float kMaxMuestra = 1.0e6f;

// Non-finite input becomes silence and the rest is clamped to plus or minus kMaxMuestra.
float Finita(float v) {
  if (!std::isfinite(v)) return 0.0f;
  return v > kMaxMuestra ? kMaxMuestra : (v < -kMaxMuestra ? -kMaxMuestra : v);
}

// The memset clears whatever the assignments below don't set. Rows are copied without a bounds
// check, so the lists passed in must fit rampa.
void Rampa(CTexture& t, std::initializer_list<std::initializer_list<float>> entradas, float tamano) {
  std::memset(&t, 0, sizeof t);
  t.tipo = kTexRings;
  int i = 0;
  for (const auto& e : entradas) {
    int j = 0;
    for (float v : e) t.rampa[i][j++] = v;
    ++i;
  }
  t.entradas = i;
  t.tamano = tamano;
  t.frecuencia = 0.5f;
  t.amplitud = 1.6f;
  t.octavas = 6;
  t.peso[0] = 0.8025f;
}

}  // namespace

uint32_t BeamsSystemClock() {
#ifdef _WIN32
  return static_cast<uint32_t>(GetTickCount());
#else
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The product is formed in 64 bits and then cut to 32, so the counter wraps modulo 2^32 instead
  // of overflowing in between.
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
#endif
}

// Reorders the input by bit-reversed index, then merges blocks of 2, 4, 8 and so on up to n. The
// twiddle table limits n to 1024.
void ComplexFFT(float* re, float* im, int n) {
  for (int i = 1, j = 0; i < n; ++i) {
    int bit = n >> 1;
    // Adds one to j from its top bit downward, which keeps j the bit reversal of i. For n = 8, i =
    // 1, 2, 3, 4 gives j = 4, 2, 6, 1.
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    // Swapping only when i < j handles a pair once; a second swap would undo the first.
    if (i < j) {
      float t = re[i];
      re[i] = re[j];
      re[j] = t;
      t = im[i];
      im[i] = im[j];
      im[j] = t;
    }
  }
  const Giros& g = TablaGiros();
  for (int len = 2; len <= n; len <<= 1) {
    int paso = 1024 / len;  // twiddle table index step (table covers 1024 points)
    for (int i = 0; i < n; i += len) {
      for (int k = 0; k < len / 2; ++k) {
        float wr = g.c[k * paso], wi = -g.s[k * paso];
        int a = i + k, b = i + k + len / 2;
        float tr = re[b] * wr - im[b] * wi;
        float ti = re[b] * wi + im[b] * wr;
        // The b side is written first, since it still needs the old value of a.
        re[b] = re[a] - tr;
        im[b] = im[a] - ti;
        re[a] += tr;
        im[a] += ti;
      }
    }
  }
}

// Packs even samples as real and odd samples as imaginary parts, so one 512-point transform does
// the work of a 1024-point one. The loop then separates the two halves and joins them with the
// twiddles.
void RealFFT(const float* x, float* re, float* im) {
  float zr[512], zi[512];
  for (int n = 0; n < 512; ++n) {
    zr[n] = x[2 * n];
    zi[n] = x[2 * n + 1];
  }
  ComplexFFT(zr, zi, 512);
  const Giros& g = TablaGiros();
  for (int k = 0; k < 512; ++k) {
    // The mask pairs bin 0 with itself: (512 - 0) & 511 is 0, where plain 512 would read past the
    // arrays.
    int m = (512 - k) & 511;
    // Even and odd halves from Z[k] and conj(Z[512 - k]).
    float er = 0.5f * (zr[k] + zr[m]), ei = 0.5f * (zi[k] - zi[m]);
    float orr = 0.5f * (zi[k] + zi[m]), oi = -0.5f * (zr[k] - zr[m]);
    float wr = g.c[k], wi = -g.s[k];
    re[k] = er + (orr * wr - oi * wi);
    im[k] = ei + (orr * wi + oi * wr);
  }
}

// Only the column and the top edge are checked, so fila must lie inside the picture. The blend
// stops one step short of colorB: red to white over 4 pixels gives green values 0, 63, 127 and
// 191. The top byte of both colours is dropped.
void DrawGradientBar(uint32_t* picture, int columna, int fila, int longitud, int ancho, uint32_t colorA,
                     uint32_t colorB) {
  if (!picture || longitud <= 0 || columna < 0 || columna >= ancho) return;
  const float l = static_cast<float>(longitud);
  for (int k = 0; k < longitud; ++k) {
    int r = fila - k;
    if (r < 0) break;
    float f = static_cast<float>(k) / l;
    uint32_t p = 0;
    for (int sh = 0; sh < 24; sh += 8) {
      float a = static_cast<float>((colorA >> sh) & 0xFF), b = static_cast<float>((colorB >> sh) & 0xFF);
      uint32_t v = static_cast<uint32_t>(a * (1.0f - f) + b * f);
      p |= (v & 0xFF) << sh;
    }
    picture[static_cast<std::size_t>(r) * ancho + columna] = p;
  }
}

// One unit of spectrum is 150 rows, so 0.25 gives 37. Lengths above a third of the height, 80
// rows, are drawn as 60.
int CBeams::BarLength(float espectro) {
  const float tercio = kHeight / 3;
  float v = espectro * 150.0f;
  if (v > tercio) return static_cast<int>(tercio - 20);
  // The spectrum is kept finite and within 0..1; this only guards the conversion.
  if (!(v > 0.0f)) return 0;
  return static_cast<int>(v);
}

CBeams::CBeams() : clock_(BeamsSystemClock) { BuildTextures(); }

CBeams::~CBeams() {
  // What Init recorded lives in the library-wide managers: give it back with the effect.
  if (ready_) Free();
}

// The first ramp goes on the plane, the second on the still scene's spheres, the third on the four
// moving ones. Materials point straight at these members, so they must live as long as the objects
// do.
void CBeams::BuildTextures() {
  Rampa(textures_[0],
        {{0, 255, 120, 150, 0}, {0.25f, 120, 10, 50, 1}, {0.5f, 5, 5, 5, 1}, {0.75f, 120, 10, 50, 1}, {1, 255, 120, 150, 0}},
        0.152f);
  Rampa(textures_[1],
        {{0, 255, 220, 250, 0}, {0.25f, 120, 210, 50, 1}, {0.5f, 5, 5, 5, 1}, {0.75f, 120, 210, 50, 1}, {1, 255, 220, 250, 0}},
        0.052f);
  Rampa(textures_[2], {{0, 255, 220, 250, 0}, {0.5f, 5, 5, 5, 1}, {1, 255, 220, 250, 0}}, 0.052f);
}

// Updates the wave, spectrum, loudness and band levels from one block. A null block counts as
// silence, so the levels fade rather than freeze. Before Init there are no buffers and nothing
// happens.
void CBeams::AnalyzeAudio(const float* samples) {
  if (!spectrum_ || !wave_) return;
  float x[kSamples];
  float lineal = 0.0f;
  for (int i = 0; i < kSamples; ++i) {
    // A non-finite value, or one so large that the sums overflow, would stay in the smoothed
    // spectrum and the phases for ever.
    float s = samples ? Finita(samples[i]) : 0.0f;
    x[i] = s * kTwoPow16;
    wave_[i] = x[i];
    lineal += std::fabs(std::trunc(s));
  }
  float re[512], im[512];
  RealFFT(x, re, im);
  for (int i = 0; i < 512; ++i) {
    // Uses |re| + |im| as the size of a bin, which avoids a square root. A full-level sine centred
    // on a bin reaches at least 256, or 2 after scaling, and is capped at 1.
    float m = (std::fabs(re[i]) + std::fabs(im[i])) * (1.0f / 128.0f);
    if (m > 1.0f) m = 1.0f;
    // Keeps two thirds of the old value: after silence, a steady 1 reads 0.33, then 0.56, then
    // 0.70.
    spectrum_[i] = (2.0f * spectrum_[i] + m) * 0.33333334f;
  }
  loudness_ = lineal * kTwoPow25;
  float sb = 0, sm = 0, st = 0;
  for (int i = 0; i <= 41; ++i) sb += spectrum_[i];
  for (int i = 42; i <= 84; ++i) sm += spectrum_[i];
  for (int i = 85; i <= 127; ++i) st += spectrum_[i];
  // The bands hold 42, 43 and 43 bins, so 3/128 makes each sum roughly a mean, close to 0..1.
  const float k = 3.0f / 128.0f;
  bass_ = (bass_ + sb * k) * 0.5f;
  mid_ = (sm * k + mid_) * 0.5f;
  treble_ = (st * k + treble_) * 0.5f;
  bandSum_ = treble_ + (mid_ + bass_);
}

// Any failure releases what was built so far and returns 1, leaving the object ready for another
// try.
int CBeams::Init() {
  if (ready_) Free();
  const int w = kWidth, h = kHeight;
  RTSetup(false, 0);
  world1_ = static_cast<CWorld*>(CreateRTObject(kRTWorld, "World  1"));
  world2_ = static_cast<CWorld*>(CreateRTObject(kRTWorld, "World  2"));
  camera_ = static_cast<CCameraContour*>(CreateRTObject(kRTCameraContour, "Camera 1"));
  light_ = static_cast<CLightPoint*>(CreateRTObject(kRTLightPoint, "Llum 1"));
  plane_ = static_cast<CPlane*>(CreateRTObject(kRTPlane, "Plane 1"));
  if (!world1_ || !world2_ || !camera_ || !light_ || !plane_) {
    Free();
    return 1;
  }
  world1_->SetFlags(kRTWorldShadows | kRTWorldReflections);

  CCameraSettings cs{{0, 8.5f, 0.2f}, {0, 0, 0}, {0, 1, 0}, 256, 70, w, h, 1, 1};
  camera_->Set(cs);

  light_->SetPosition(120, 220, 220);
  world1_->AddLight(light_);

  plane_->ClearFlags(kRTCastsShadows);
  plane_->SetPosition(0, 0, 0);
  CMaterial mp = RTMaterialDefaults();
  mp.color[0] = 215;
  mp.color[1] = 155;
  mp.color[2] = 22;
  mp.reflectivity = 0.5f;
  plane_->SetMaterial(mp);
  plane_->SetFlags(kRTReflective);
  world1_->AddObject(plane_);
  plane_->material.texture = &textures_[0];

  CMaterial ms = RTMaterialDefaults();
  ms.color[0] = 255;
  ms.reflectivity = 0.5f;
  ms.specular = 1.0f;
  ms.specexp = 100.0f;
  ms.transmix = 0.0f;
  ms.texture = &textures_[1];
  // Two rows of 16 touching spheres: centres 1 apart from x = -8 to 7, radius 0.5, at z = 3 and z
  // = -3.
  for (int i = 0; i < 16; ++i) {
    CSphere* s[2] = {static_cast<CSphere*>(CreateRTObject(kRTSphere, "Sphere 2")),
                     static_cast<CSphere*>(CreateRTObject(kRTSphere, "Sphere 2"))};
    if (!s[0] || !s[1]) {
      Free();
      return 1;
    }
    s[0]->SetPosition(static_cast<float>(i - 8), 0, 3);
    s[1]->SetPosition(static_cast<float>(i - 8), 0, -3);
    for (CSphere* e : s) {
      e->SetMaterial(ms);
      e->SetRadius(0.5f);
      e->SetFlags(kRTReflective);
      world1_->AddObject(e);
    }
    spheresA_[i] = s[0];
    spheresB_[i] = s[1];
  }

  picture1_ = static_cast<uint32_t*>(RTAlloc(sizeof(uint32_t) * w * h, "Buffer1"));
  picture2_ = static_cast<uint32_t*>(RTAlloc(sizeof(uint32_t) * w * h, "Buffer2"));
  // 4096 bytes hold 1024 floats; the spectrum fills the first 512 and the rest stay zero.
  spectrum_ = static_cast<float*>(RTAlloc(4096, "Buffer Freq"));
  wave_ = static_cast<float*>(RTAlloc(4096, "Buffer Wave"));
  if (!picture1_ || !picture2_ || !spectrum_ || !wave_ || !camera_->photo || !camera_->idPhoto) {
    Free();
    return 1;
  }
  std::memset(spectrum_, 0, 4096);
  std::memset(wave_, 0, 4096);

  camera_->SetUp(w, h);
  camera_->Clear();
  world1_->Render(camera_);
  std::memcpy(picture1_, camera_->photo, sizeof(uint32_t) * w * h);
  // Blanks rows 80 to 159, which Render fills with the moving scene.
  std::memset(picture1_ + (h / 3) * w, 0, sizeof(uint32_t) * w * (2 * h / 3 - h / 3));

  // From here the camera traces 320 x 100 on a grid of 4 x 4 cells. Set replaces the picture
  // buffers, so they are checked again.
  cs.height = 100;
  cs.stepX = 4;
  cs.stepY = 4;
  camera_->Set(cs);
  if (!camera_->photo || !camera_->idPhoto) {
    Free();
    return 1;
  }

  // The plane belongs to both worlds. Changing it is harmless to the still scene, which is already
  // traced and copied.
  plane_->material.texture = nullptr;
  plane_->ClearFlags(kRTReflective);
  plane_->SetFlags(kRTUnlit);
  world2_->AddObject(plane_);

  ms.texture = &textures_[2];
  for (int i = 0; i < 4; ++i) {
    CSphere* s = static_cast<CSphere*>(CreateRTObject(kRTSphere, "Sphere 2"));
    if (!s) {
      Free();
      return 1;
    }
    float a = static_cast<float>(i) * 1.57075f;
    s->SetPosition(3.0f * static_cast<float>(RTSin(a)), 0, 3.0f * static_cast<float>(RTCos(a)));
    s->SetMaterial(ms);
    s->SetRadius(0.5f);
    s->SetFlags(kRTReflective);
    world2_->AddObject(s);
    // Takes over the first four slots, so Render moves these spheres; world1_ keeps its own
    // pointers to the earlier ones.
    spheresA_[i] = s;
  }
  world2_->AddLight(light_);
  world2_->SetFlags(kRTWorldShadows | kRTWorldReflections);
  world2_->SetReflectionDepth(1);

  bass_ = mid_ = treble_ = loudness_ = bandSum_ = 0;
  phase1_ = phase2_ = phase3_ = 0;
  // The first frame therefore sees the whole clock value as elapsed time, which fmod folds back
  // into range.
  lastTick_ = 0;
  ready_ = true;
  return 0;
}

const uint32_t* CBeams::Render(int, const float* samples) {
  if (!ready_) return g_negro;
  const int w = kWidth, h = kHeight, tercio = h / 3;
  uint32_t now = clock_();
  // Unsigned difference: the counter wraps after 49 days.
  double dt = static_cast<double>(static_cast<uint32_t>(now - lastTick_)) * 0.0005;
  lastTick_ = now;

  AnalyzeAudio(samples);

  // Placement uses the phases left by the previous frame and the band levels just measured; the
  // phases advance afterwards.
  light_->SetPosition(static_cast<float>(RTCos(phase1_ * 0.4) * 25.0), static_cast<float>(RTSin(phase2_ * 0.2) * 2.0 + 3.0),
                      static_cast<float>(RTSin(phase2_ * 0.9) * 25.0));
  spheresA_[0]->position.y = treble_ * 20.0f;
  spheresA_[1]->position.y = mid_ * 20.0f;
  spheresA_[2]->position.y = bandSum_ * 5.0f;
  spheresA_[3]->position.y = bass_ * 20.0f;
  camera_->position = {static_cast<float>(RTSin(phase2_) * 10.0), static_cast<float>(RTSin(phase3_) + 2.0),
                       static_cast<float>(RTCos(phase1_) * 10.0)};

  phase1_ = loudness_ * 0.125 + dt + phase1_;
  phase2_ = (bandSum_ * 0.6666667 + phase2_) + dt;
  // Bass above 0.05 speeds up the first phase: 0.25 adds 0.2 * 1.3 = 0.26 in a frame.
  if (bass_ > 0.05f) phase1_ += (bass_ - 0.05f) * 1.3;
  if (treble_ > 0.05f) phase2_ += (treble_ - 0.05f) * 1.3;
  // Assigned rather than accumulated, so it needs no wrapping.
  phase3_ = mid_;
  phase1_ = std::fmod(phase1_, kPeriod1);
  phase2_ = std::fmod(phase2_, kPeriod2);

  // The camera has moved, so its ray directions must be rebuilt before tracing.
  camera_->SetUp(camera_->width, camera_->height);
  camera_->Clear();
  world2_->Render(camera_);

  // Only the first 80 of the 100 traced rows fit the middle third.
  int filas = tercio < camera_->height ? tercio : camera_->height;
  std::memcpy(picture1_ + tercio * w, camera_->photo, sizeof(uint32_t) * w * filas);
  // Margins and bars go on a copy, so picture1_ keeps the still thirds intact for the next frame.
  std::memcpy(picture2_, picture1_, sizeof(uint32_t) * w * h);
  for (int r = tercio; r < 2 * tercio; ++r) {
    std::memset(picture2_ + r * w, 0, sizeof(uint32_t) * 10);
    std::memset(picture2_ + r * w + w - 10, 0, sizeof(uint32_t) * 10);
  }
  // Bins 0 to 317 go to columns 1 to 318, with the base on row 157.
  for (int i = 0; i <= w - 3; ++i)
    DrawGradientBar(picture2_, i + 1, 2 * tercio - 3, BarLength(spectrum_[i]), w, 0xFFFF0000u, 0xFFFFFFFFu);
  return picture2_;
}

// The release calls cover everything the library has recorded, including the objects and buffers
// behind these members, so every such pointer is cleared here. With ready_ false, Render no longer
// touches them.
void CBeams::Free() {
  RTReleaseAllObjects();
  RTReleaseAllMemory();
  RTReportObjects();
  RTReleaseAllMemory();
  RTReleaseAllObjects();
  RTReportMemory();
  RTLogClose();
  ready_ = false;
  world1_ = world2_ = nullptr;
  camera_ = nullptr;
  light_ = nullptr;
  plane_ = nullptr;
  for (int i = 0; i < 16; ++i) spheresA_[i] = spheresB_[i] = nullptr;
  picture1_ = picture2_ = nullptr;
  spectrum_ = wave_ = nullptr;
}
