// Times one frame of the beams visual effect (the host asks for one per drawn frame) and prints
// the median, the fastest and the slowest of a run of frames driven by a changing test signal.
//   beams_bench [FRAMES]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "plugins/vis/beams/beams.h"

namespace {
uint32_t g_ms = 1000;
uint32_t Reloj() { return g_ms; }
}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? std::atoi(argv[1]) : 300;
  if (frames < 1) frames = 1;
  CBeams fx;
  fx.SetClock(Reloj);
  auto t0 = std::chrono::steady_clock::now();
  if (fx.Init() != 0) {
    std::fprintf(stderr, "Init failed\n");
    return 1;
  }
  double init = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::vector<float> s(1024);
  std::vector<double> ms;
  ms.reserve(frames);
  for (int f = 0; f < frames; ++f) {
    // Music-like input: a bass line, a moving tone and some noise, so the spheres and the camera move.
    for (int i = 0; i < 1024; ++i) {
      double t = (f * 1024 + i) / 44100.0;
      s[i] = static_cast<float>(14000 * std::sin(2 * M_PI * 55 * t) + 8000 * std::sin(2 * M_PI * (440 + 5 * (f % 50)) * t) +
                                2000 * std::sin(i * 12.9898 + f * 78.233));
    }
    g_ms += 20;
    auto a = std::chrono::steady_clock::now();
    fx.Render(0, s.data());
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
  }
  fx.Free();
  std::vector<double> orden = ms;
  std::sort(orden.begin(), orden.end());
  std::printf("beams Init (still scene, 320 x 240): %.2f ms\n", init);
  std::printf("beams Render over %d frames: median %.3f ms, min %.3f ms, max %.3f ms (target <= 4 ms)\n", frames,
              orden[orden.size() / 2], orden.front(), orden.back());
  return 0;
}
