/*
 * Drives the CBeams effect with synthetic frames of 1024 samples and checks what comes out, from
 * the spectrum up to finished 320 x 240 pixels. Samples enter through AnalyzeAudio or Render, and
 * the tests then read the bands, phases, scene objects and pictures they lead to. Time comes from
 * g_ahora alone, which Reloj hands to the effect, so a test moves the animation by changing that
 * variable before Render. The fixture sets the clock back to 0 and calls Init before each test and
 * Free after it; the lifecycle test makes these calls itself, and the FFT and bar tests need no
 * scene.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plugins/vis/beams/beams.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// n counts 32-bit pixels, not bytes. The pixels are hashed in memory order, so the expected values
// hold for little-endian machines.
uint32_t Crc32(const uint32_t* p, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n * 4; ++i) {
    crc ^= b[i];
    // 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A clock the test moves by hand.
uint32_t g_ahora = 0;
uint32_t Reloj() { return g_ahora; }

// The tone makes exactly bin whole cycles in the 1024 samples, so its energy falls into one
// spectrum bin and does not leak into the neighbours.
std::vector<float> Tono(int bin, float amplitud) {
  std::vector<float> s(1024);
  for (int i = 0; i < 1024; ++i) s[i] = amplitud * static_cast<float>(std::sin(2 * kPi * bin * i / 1024.0));
  return s;
}

// The fixed signal of the golden pictures: two tones and a ramp, different in each frame.
std::vector<float> Senal(int frame) {
  // The low tone moves from bin 3 up by one bin per frame, while the other stays in bin 60. The
  // ramp repeats every 64 samples and runs from -1280 to 1240.
  std::vector<float> s(1024);
  for (int i = 0; i < 1024; ++i)
    s[i] = static_cast<float>(12000 * std::sin(2 * kPi * (3 + frame) * i / 1024.0) +
                              6000 * std::sin(2 * kPi * 60 * i / 1024.0) + (i % 64) * 40 - 1280);
  return s;
}

class Beams : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ahora = 0;
    fx.SetClock(Reloj);
    // A fatal failure here makes gtest skip the test body, so no test runs on a scene that was not
    // built.
    ASSERT_EQ(fx.Init(), 0);
  }
  void TearDown() override { fx.Free(); }
  CBeams fx;
};

TEST(BeamsFFT, IsTheUnnormalisedDftOfItsInput) {
  // The seed is fixed, so the noise is the same in each run. Taking 16 bits and scaling them gives
  // values from -1 to just below 1.
  std::vector<float> x(1024);
  uint32_t r = 7;
  for (float& v : x) {
    r = r * 1103515245u + 12345u;
    v = static_cast<float>((r >> 8) & 0xFFFF) / 32768.0f - 1.0f;
  }
  x[3] = 0.9f;
  float re[512], im[512];
  RealFFT(x.data(), re, im);
  for (int k = 0; k < 512; ++k) {
    std::complex<double> s = 0;
    // The reference is the plain DFT sum in double, with a negative exponent and no division by
    // 1024. It fixes the sign of im as well as the scale.
    for (int n = 0; n < 1024; ++n) s += static_cast<double>(x[n]) * std::polar(1.0, -2 * kPi * k * n / 1024.0);
    ASSERT_NEAR(re[k], s.real(), 2e-3) << k;
    ASSERT_NEAR(im[k], s.imag(), 2e-3) << k;
  }
  // Bin 0 is a plain sum of real samples. The exact zero also rules out the packed layout in which
  // im[0] carries the bin at half the sampling rate.
  EXPECT_EQ(im[0], 0.0f);
  // One cosine of bin 5 at amplitude 1: 512 in bin 5, nothing elsewhere.
  for (int n = 0; n < 1024; ++n) x[n] = static_cast<float>(std::cos(2 * kPi * 5 * n / 1024.0));
  RealFFT(x.data(), re, im);
  // A real cosine splits evenly between bin 5 and its mirror 1019, so each gets half of 1024.
  EXPECT_NEAR(re[5], 512.0f, 1e-3);
  EXPECT_NEAR(re[6], 0.0f, 1e-3);
}

TEST_F(Beams, SceneAfterInit) {
  EXPECT_STREQ(fx.Name(), "Lumora");
  EXPECT_STREQ(fx.World1()->Name(), "World  1");
  EXPECT_STREQ(fx.World2()->Name(), "World  2");
  EXPECT_EQ(fx.World1()->objectCount, 33);
  EXPECT_EQ(fx.World2()->objectCount, 5);
  EXPECT_EQ(fx.World1()->flags, kRTWorldShadows | kRTWorldReflections);
  EXPECT_EQ(fx.World2()->flags, kRTWorldShadows | kRTWorldReflections);
  CCameraContour* c = fx.Camera();
  EXPECT_STREQ(c->Name(), "Camera 1");
  EXPECT_EQ(c->width, 320);
  EXPECT_EQ(c->height, 100);
  EXPECT_EQ(c->stepX, 4);
  EXPECT_EQ(c->stepY, 4);
  EXPECT_FLOAT_EQ(c->position.y, 8.5f);
  EXPECT_FLOAT_EQ(c->position.z, 0.2f);
  EXPECT_STREQ(fx.Light()->Name(), "Llum 1");
  EXPECT_EQ(fx.Light()->position.x, 120.0f);
  CObject3D* plano = fx.World2()->objects[0];
  EXPECT_STREQ(plano->Name(), "Plane 1");
  EXPECT_EQ(plano->flags, 2 | 8 | kRTUnlit);
  EXPECT_EQ(plano->material.texture, nullptr);
  EXPECT_EQ(plano->material.color[0], 215.0f);
  for (int i = 0; i < 4; ++i) {
    CSphere* s = fx.SphereA(i);
    // Object 0 is the plane, so sphere i sits at index i + 1.
    EXPECT_EQ(fx.World2()->objects[i + 1], s);
    EXPECT_EQ(s->radius, 0.5f);
    EXPECT_EQ(s->flags, 14 | kRTReflective);
    EXPECT_EQ(s->material.specexp, 100.0f);
    EXPECT_NE(s->material.texture, nullptr);
  }
  EXPECT_NEAR(fx.SphereA(1)->position.x, 3.0f, 1e-4f);
  EXPECT_EQ(fx.SphereA(0)->position.z, 3.0f);
  // The middle third of picture 1 is cleared for the live scene.
  const uint32_t* p1 = fx.Picture1();
  for (int i = 80 * 320; i < 160 * 320; ++i) ASSERT_EQ(p1[i], 0u);
  int pintados = 0;
  for (int i = 0; i < 80 * 320; ++i) pintados += p1[i] != 0;
  EXPECT_GT(pintados, 80 * 320 / 2);
}

TEST_F(Beams, SilenceDecaysAndAFullScaleToneSaturates) {
  std::vector<float> tono = Tono(10, 32768.0f);
  // Silence leaves two thirds of the old value per frame, as checked below. At that rate the
  // distance to the limit after 30 frames is (2/3)^30, about 5e-6, well inside the 0.999 bound.
  for (int i = 0; i < 30; ++i) fx.AnalyzeAudio(tono.data());
  EXPECT_GT(fx.Spectrum()[10], 0.999f);
  EXPECT_LE(fx.Spectrum()[10], 1.0f);
  EXPECT_LT(fx.Spectrum()[200], 1e-3f);
  EXPECT_GT(fx.Bass(), 0.0f);
  EXPECT_NEAR(fx.Wave()[256], tono[256] / 65536.0f, 1e-7f);
  float antes = fx.Spectrum()[10], bajo = fx.Bass();
  std::vector<float> silencio(1024, 0.0f);
  fx.AnalyzeAudio(silencio.data());
  EXPECT_FLOAT_EQ(fx.Spectrum()[10], 2 * antes * 0.33333334f);
  // Loudness has no memory: it falls to 0 in one silent frame, while the spectrum and the bass
  // only fade.
  EXPECT_FLOAT_EQ(fx.Loudness(), 0.0f);
  EXPECT_LT(fx.Bass(), bajo);
  for (int i = 0; i < 200; ++i) fx.AnalyzeAudio(silencio.data());
  // (2/3)^200 is about 6e-36, so the bound leaves ample room.
  EXPECT_LT(fx.Spectrum()[10], 1e-20f);
  EXPECT_LT(fx.BandSum(), 1e-20f);
  EXPECT_FLOAT_EQ(fx.BandSum(), fx.Treble() + (fx.Mid() + fx.Bass()));
}

TEST_F(Beams, LoudnessSumsTruncatedSamples) {
  std::vector<float> s(1024, 1000.7f);
  s[0] = -2000.9f;
  fx.AnalyzeAudio(s.data());
  // Each sample loses its fraction toward zero and counts by magnitude: 1000.7 gives 1000 and
  // -2000.9 gives 2000. The sum 1025000 is divided by 1024 x 32768, about 0.0305, so a frame at
  // full scale throughout would give 1.
  EXPECT_FLOAT_EQ(fx.Loudness(), (1023 * 1000.0f + 2000.0f) / 33554432.0f);
}

TEST_F(Beams, NonFiniteSamplesCountAsSilence) {
  std::vector<float> malos(1024, 0.0f);
  malos[0] = NAN;
  malos[5] = INFINITY;
  malos[700] = -INFINITY;
  for (int i = 0; i < 3; ++i) fx.AnalyzeAudio(malos.data());
  // One NaN in the input of an FFT spreads to the bins, and smoothing would then carry it into
  // later frames. All 512 bins must therefore be exactly 0.
  for (int i = 0; i < 512; ++i) ASSERT_EQ(fx.Spectrum()[i], 0.0f) << i;
  EXPECT_EQ(fx.Loudness(), 0.0f);
  EXPECT_EQ(fx.Wave()[0], 0.0f);
  // The spectrum still follows good input afterwards.
  std::vector<float> tono = Tono(20, 32768.0f);
  fx.AnalyzeAudio(tono.data());
  EXPECT_GT(fx.Spectrum()[20], 0.3f);
  g_ahora = 100;
  const uint32_t* p = fx.Render(0, malos.data());
  ASSERT_NE(p, nullptr);
  // The phases accumulate from frame to frame, so a single NaN added to them would never leave.
  EXPECT_TRUE(std::isfinite(fx.Phase1()) && std::isfinite(fx.Phase2()));
  // Finite but absurdly large values keep every sum finite.
  std::vector<float> enormes(1024, 3.0e38f);
  // The largest float is about 3.4e38, so adding two samples of equal sign, or subtracting two of
  // opposite sign, already overflows in float.
  for (int i = 0; i < 1024; i += 2) enormes[i] = -3.0e38f;
  for (int i = 0; i < 3; ++i) {
    g_ahora += 20;
    fx.Render(0, enormes.data());
  }
  for (int i = 0; i < 512; ++i) ASSERT_TRUE(std::isfinite(fx.Spectrum()[i])) << i;
  EXPECT_TRUE(std::isfinite(fx.Loudness()) && std::isfinite(fx.BandSum()));
  EXPECT_TRUE(std::isfinite(fx.Phase1()) && std::isfinite(fx.Phase2()));
}

TEST(BeamsBars, GradientBarPixels) {
  std::vector<uint32_t> pic(8 * 8, 0x12345678u);
  DrawGradientBar(pic.data(), 2, 5, 4, 8, 0xFFFF0000u, 0xFFFFFFFFu);
  // Pixel k mixes the colours by k / 4, truncated: 255 x 1/4 = 63.75 gives 0x3F. The end colour
  // itself is not reached, and the top byte is written as 0.
  const uint32_t esperado[] = {0x00FF0000u, 0x00FF3F3Fu, 0x00FF7F7Fu, 0x00FFBFBFu};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(pic[(5 - k) * 8 + 2], esperado[k]) << k;
  EXPECT_EQ(pic[1 * 8 + 2], 0x12345678u);  // above the bar
  EXPECT_EQ(pic[5 * 8 + 1], 0x12345678u);
  EXPECT_EQ(pic[6 * 8 + 2], 0x12345678u);
  std::vector<uint32_t> igual = pic;
  for (int l : {0, -3}) DrawGradientBar(pic.data(), 4, 5, l, 8, 0xFFFF0000u, 0xFFFFFFFFu);
  DrawGradientBar(pic.data(), 9, 5, 3, 8, 0xFFFF0000u, 0xFFFFFFFFu);   // outside the picture
  DrawGradientBar(pic.data(), -1, 5, 3, 8, 0xFFFF0000u, 0xFFFFFFFFu);
  EXPECT_EQ(pic, igual);
  DrawGradientBar(pic.data(), 0, 1, 10, 8, 0xFFFF0000u, 0xFFFFFFFFu);  // clipped at the top row
  // Row 0 is step 1 of 10: 255 / 10 = 25.5 gives 0x19. The gradient is spread over the requested
  // length, not over the two rows that remain visible.
  EXPECT_EQ(pic[0], 0x00FF1919u);
}

// Bars from a spectrum: v = spectrum x 150; above 80 the bar is 60 long.
TEST(BeamsBars, BarLengths) {
  const struct {
    float espectro;
    int largo;
  } casos[] = {{0.54f, 60}, {0.53f, 79}, {0.5f, 75}, {0.2f, 30}, {0.004f, 0}, {0.0f, 0}, {1.0f, 60}};
  for (const auto& c : casos) EXPECT_EQ(CBeams::BarLength(c.espectro), c.largo) << c.espectro;
}

TEST_F(Beams, BarsStandOnTheBaseRow) {
  std::vector<float> tono = Tono(10, 32768.0f);
  g_ahora = 1000;
  const uint32_t* p = nullptr;
  for (int i = 0; i < 3; ++i) p = fx.Render(0, tono.data());
  int largo = CBeams::BarLength(fx.Spectrum()[10]);
  ASSERT_GT(largo, 10);
  const int col = 11;  // bin 10 is drawn in column 11
  EXPECT_EQ(p[157 * 320 + col], 0x00FF0000u);
  for (int k = 1; k < largo; ++k) {
    uint32_t v = p[(157 - k) * 320 + col];
    EXPECT_GE(v >> 16, 0xFEu);  // 255 x (1 - f) + 255 x f may truncate to 254
    EXPECT_EQ(v & 0xFF, (v >> 8) & 0xFF);
  }
  // The top pixel is step largo - 1; for a bar of 60 that is 255 x 59 / 60 = 250.75, stored as
  // 250.
  EXPECT_EQ(p[(157 - largo + 1) * 320 + col] & 0xFF, static_cast<uint32_t>(255.0f * (largo - 1) / largo));
}

TEST_F(Beams, ClockDrivesThePhases) {
  std::vector<float> silencio(1024, 0.0f);
  g_ahora = 10000;  // first frame: the whole up-time since the last tick of 0
  fx.Render(0, silencio.data());
  // The phases advance by 0.0005 per millisecond: 10000 ms give 5.0, and the 40 ms further down
  // give 0.02.
  EXPECT_DOUBLE_EQ(fx.Phase1(), 5.0);
  EXPECT_DOUBLE_EQ(fx.Phase2(), 5.0);
  fx.Render(0, silencio.data());  // same millisecond: no movement
  EXPECT_DOUBLE_EQ(fx.Phase1(), 5.0);
  EXPECT_DOUBLE_EQ(fx.Phase2(), 5.0);
  g_ahora += 40;
  fx.Render(0, silencio.data());
  EXPECT_NEAR(fx.Phase1(), 5.02, 1e-12);
  // The camera follows the phases of the frame before.
  EXPECT_FLOAT_EQ(fx.Camera()->position.z, static_cast<float>(std::cos(5.0) * 10.0));
  EXPECT_FLOAT_EQ(fx.Camera()->position.x, static_cast<float>(std::sin(5.0) * 10.0));
  EXPECT_FLOAT_EQ(fx.Light()->position.x, static_cast<float>(std::cos(5.0 * 0.4) * 25.0));
}

TEST_F(Beams, AnimationKeepsMovingAfterALongUpTime) {
  std::vector<float> silencio(1024, 0.0f);
  g_ahora = 4000000000u;  // about 46 days
  fx.Render(0, silencio.data());
  std::vector<float> xs;
  for (int i = 0; i < 4; ++i) {
    g_ahora += 20;
    fx.Render(0, silencio.data());
    xs.push_back(fx.Camera()->position.x);
  }
  // Unwrapped, the phase would be near 2000000, where neighbouring floats lie 0.125 apart and a
  // step of 0.01 would be lost.
  for (size_t i = 1; i < xs.size(); ++i) EXPECT_NE(xs[i], xs[i - 1]) << i;
  double antes = fx.Phase2();
  g_ahora += 20;
  fx.Render(0, silencio.data());
  double paso = fx.Phase2() - antes;
  // Phase2 wraps at 20 pi and Phase1 at 10 pi. If the wrap falls within this step the difference
  // is negative, and adding one period restores it.
  if (paso < 0) paso += 20 * kPi;
  EXPECT_NEAR(paso, 0.01, 1e-9);
  // The counter wrapping past 2^32 is a step of 16 ms, not a leap backward.
  g_ahora = 4294967290u;
  fx.Render(0, silencio.data());
  antes = fx.Phase1();
  // Unsigned subtraction gives 10 - 4294967290 = 16 modulo 2^32, and 16 x 0.0005 is the 0.008
  // expected below.
  g_ahora = 10;
  fx.Render(0, silencio.data());
  paso = fx.Phase1() - antes;
  if (paso < 0) paso += 10 * kPi;
  EXPECT_NEAR(paso, 0.008, 1e-9);
}

TEST_F(Beams, SpheresFollowTheBands) {
  std::vector<float> tono = Tono(30, 20000.0f);
  g_ahora = 1;
  for (int i = 0; i < 3; ++i) {
    fx.Render(0, tono.data());
    // The heights use the bands of the same frame, unlike the camera, which lags by one. Exact
    // equality works because both sides do the same float multiplication.
    EXPECT_EQ(fx.SphereA(0)->position.y, fx.Treble() * 20.0f);
    EXPECT_EQ(fx.SphereA(1)->position.y, fx.Mid() * 20.0f);
    EXPECT_EQ(fx.SphereA(2)->position.y, fx.BandSum() * 5.0f);
    EXPECT_EQ(fx.SphereA(3)->position.y, fx.Bass() * 20.0f);
  }
  // Keeps the comparisons above from passing merely because everything is 0.
  EXPECT_GT(fx.SphereA(3)->position.y, 0.1f);
  EXPECT_EQ(fx.Phase3(), fx.Mid());
}

TEST_F(Beams, GoldenPictures) {
  // Picture 1 is checked before the first Render, as Init left it. On a mismatch the message
  // prints the actual sum in hex.
  EXPECT_EQ(Crc32(fx.Picture1(), 320 * 240), 0x0e22674fu) << std::hex << Crc32(fx.Picture1(), 320 * 240);
  const uint32_t* p = nullptr;
  for (int f = 0; f < 8; ++f) {
    g_ahora = 5000 + 20 * f;
    std::vector<float> s = Senal(f);
    p = fx.Render(0, s.data());
  }
  ASSERT_EQ(p, fx.Picture2());
  // The picture is written before its checksum is compared, so it can be viewed even when that
  // check fails.
  if (const char* ruta = std::getenv("VX_BEAMS_PPM")) {
    // A look at the picture for whoever changes the scene.
    FILE* f = std::fopen(ruta, "wb");
    std::fprintf(f, "P6 320 240 255\n");
    for (int i = 0; i < 320 * 240; ++i) std::fputc(p[i] >> 16 & 0xFF, f), std::fputc(p[i] >> 8 & 0xFF, f), std::fputc(p[i] & 0xFF, f);
    std::fclose(f);
  }
  EXPECT_EQ(Crc32(p, 320 * 240), 0x3a06a85fu) << std::hex << Crc32(p, 320 * 240);
  // Composition: the live third's side columns are black where no bar covers them (bars stand in
  // columns 1 to 318 on row 157), the still thirds come from picture 1.
  for (int r = 80; r < 160; ++r)
    for (int c : {0, 319}) ASSERT_EQ(p[r * 320 + c], 0u) << r << "," << c;
  for (int r = 158; r < 160; ++r)
    for (int c : {1, 9, 310, 318}) ASSERT_EQ(p[r * 320 + c], 0u) << r << "," << c;
  // The comparison stops short of row 80 because a tall bar leaves the live third: 79 pixels up
  // from row 157 end in row 79.
  for (int i = 0; i < 70 * 320; ++i) ASSERT_EQ(p[i], fx.Picture1()[i]);
}

TEST(BeamsLifecycle, FreeGivesEverythingBackAndInitAgainIsTheSame) {
  namespace fs = std::filesystem;
  const fs::path antes = fs::current_path();
  const fs::path dir = fs::temp_directory_path() /
                       ("vxbeams" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(dir);
  // The working directory becomes a fresh, empty one, so a log written under a relative name would
  // show up there.
  fs::current_path(dir);
  uint32_t crc[2];
  {
    CBeams fx;
    fx.SetClock(Reloj);
    std::vector<float> s(1024, 0.0f);
    EXPECT_NE(fx.Render(0, s.data()), nullptr);  // before Init: a black picture
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
      ASSERT_EQ(fx.Init(), 0);
      crc[vuelta] = Crc32(fx.Picture1(), 320 * 240);
      g_ahora = 777;
      fx.Render(0, s.data());
      fx.Free();
      // The counts are read while fx still exists, so Free itself must release everything, not the
      // destructor.
      EXPECT_EQ(RTMemoryCount(), 0);
      EXPECT_EQ(RTObjectCount(), 0);
      // Render after Free must still return a picture, and a black one, just as before Init.
      const uint32_t* negro = fx.Render(0, s.data());
      ASSERT_NE(negro, nullptr);
      EXPECT_EQ(negro[1000], 0u);
    }
  }
  EXPECT_EQ(crc[0], crc[1]);
  // The effect switches the tracer's log off: no file appears.
  EXPECT_FALSE(fs::exists(dir / "RLOG.TXT"));
  // The directory is left before it is deleted, since Windows refuses to remove the current one
  // and later tests need a valid path.
  fs::current_path(antes);
  fs::remove_all(dir);
}

}  // namespace
