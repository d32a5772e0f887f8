// The beams visual effect: an FFT of the playing audio drives a small ray-traced scene. The
// picture has three thirds: a still scene above and below (traced once at start), and in the
// middle a scene traced every frame with a moving camera and light, four spheres that follow
// the music and a spectrum of bars.
//
// This class is the effect itself, free of the visual plug-in interface; the library wraps it.
#pragma once

#include <cstdint>

#include "plugins/vis/raytracer/raytracer.h"

using BeamsClock = uint32_t (*)();

// The system's millisecond counter (time since the machine started).
uint32_t BeamsSystemClock();

// Unnormalised DFT of 1024 real values, bins 0 to 511: X[k] = sum x[n] e^(-2 pi i k n / 1024).
void RealFFT(const float* x, float* re, float* im);
// In-place radix-2 FFT of n complex values (n a power of two), forward direction.
void ComplexFFT(float* re, float* im, int n);

// Draws a bar upward from `fila` in column `columna`, fading from colour A at the base to B.
void DrawGradientBar(uint32_t* picture, int columna, int fila, int longitud, int ancho, uint32_t colorA,
                     uint32_t colorB);

class CBeams {
 public:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;
  static constexpr int kSamples = 1024;

  CBeams();
  ~CBeams();
  CBeams(const CBeams&) = delete;
  CBeams& operator=(const CBeams&) = delete;

  const char* Name() const { return "Lumora"; }
  const char* Author() const { return "The V@xor Tracker developers"; }
  int Width() const { return kWidth; }
  int Height() const { return kHeight; }

  // Builds both scenes and traces the still one; 0 when ready.
  int Init();
  void Free();
  // One frame from 512 left then 512 right samples on the mixer's scale; 320 x 240 pixels 0x00RRGGBB.
  const uint32_t* Render(int reservado, const float* samples);
  void Notify(int) {}

  // Length of the bar that shows one spectrum value.
  static int BarLength(float espectro);

  void SetClock(BeamsClock reloj) { clock_ = reloj ? reloj : BeamsSystemClock; }
  void AnalyzeAudio(const float* samples);

  // State, for the page that shows it and for tests.
  const float* Spectrum() const { return spectrum_; }
  const float* Wave() const { return wave_; }
  float Bass() const { return bass_; }
  float Mid() const { return mid_; }
  float Treble() const { return treble_; }
  float Loudness() const { return loudness_; }
  float BandSum() const { return bandSum_; }
  double Phase1() const { return phase1_; }
  double Phase2() const { return phase2_; }
  double Phase3() const { return phase3_; }
  CCameraContour* Camera() const { return camera_; }
  CLightPoint* Light() const { return light_; }
  CWorld* World1() const { return world1_; }
  CWorld* World2() const { return world2_; }
  CSphere* SphereA(int i) const { return spheresA_[i]; }
  const uint32_t* Picture1() const { return picture1_; }
  const uint32_t* Picture2() const { return picture2_; }

 private:
  void BuildTextures();

  BeamsClock clock_;
  bool ready_ = false;
  CWorld* world1_ = nullptr;
  CWorld* world2_ = nullptr;
  CCameraContour* camera_ = nullptr;
  CLightPoint* light_ = nullptr;
  CPlane* plane_ = nullptr;
  CSphere* spheresA_[16] = {};
  CSphere* spheresB_[16] = {};
  uint32_t* picture1_ = nullptr;
  uint32_t* picture2_ = nullptr;
  float* spectrum_ = nullptr;
  float* wave_ = nullptr;
  float bass_ = 0, mid_ = 0, treble_ = 0;
  float loudness_ = 0, bandSum_ = 0;
  // Kept in double and wrapped at a common period of every use: in float a long up-time makes
  // the phases so large that a frame's step no longer changes them and the animation stops.
  double phase1_ = 0, phase2_ = 0, phase3_ = 0;
  uint32_t lastTick_ = 0;
  CTexture textures_[3];
};
