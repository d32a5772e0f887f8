// What the devices really play: run with an ALSA default device that writes the stream to a file
// (VX_CAPTURA names that file, Unix path), a ring written through MandaBuffer must come out of the
// device frame for frame, in order, 16-bit stereo. Without VX_CAPTURA the tests are skipped.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/sound_win.h"

namespace {

std::string Captura() {
    const char* c = std::getenv("VX_CAPTURA");
    return c && *c ? std::string("Z:") + c : std::string();
}

std::vector<int16_t> LeeCaptura(const std::string& ruta) {
    std::vector<int16_t> v;
    FILE* f = std::fopen(ruta.c_str(), "rb");
    if (!f) return v;
    uint8_t b[2];
    while (std::fread(b, 1, 2, f) == 2) v.push_back(static_cast<int16_t>(b[0] | (b[1] << 8)));
    std::fclose(f);
    return v;
}

// Frame i of a ring of n frames: the left value tells the index, the right one differs from it.
float Izquierda(uint32_t i) { return static_cast<float>(static_cast<int>(i) - 8000) + 0.7f; }
float Derecha(uint32_t i) { return static_cast<float>(static_cast<int>((i * 7) % 20000) - 10000) - 0.7f; }

// The capture holds at least `minimo` consecutive frames of the ring, in ring order.
void BuscaRing(const std::vector<int16_t>& c, uint32_t n, uint32_t minimo) {
    size_t mejor = 0;
    for (size_t f = 0; f + 1 < c.size() / 2; f++) {
        const int idx = c[2 * f] + 8000;
        if (idx < 0 || static_cast<uint32_t>(idx) >= n) continue;
        size_t k = 0;
        while (f + k < c.size() / 2) {
            const uint32_t i = (static_cast<uint32_t>(idx) + k) % n;
            if (c[2 * (f + k)] != static_cast<int16_t>(Izquierda(i)) || c[2 * (f + k) + 1] != static_cast<int16_t>(Derecha(i)))
                break;
            k++;
        }
        if (k > mejor) mejor = k;
        if (mejor >= minimo) break;
        f += k;
    }
    EXPECT_GE(mejor, minimo) << "the device did not play the ring (" << c.size() / 2 << " frames captured)";
}

// DirectSound mixes into the device's own format (wine: 32-bit float, resampled), so there the
// check is on content: nearly every frame that sounds is a frame of the ring or lies between two
// neighbours of it.
void BuscaRingFlotante(const std::string& ruta, uint32_t n) {
    std::vector<float> c;
    FILE* f = std::fopen(ruta.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    float v = 0;
    while (std::fread(&v, sizeof v, 1, f) == 1) c.push_back(v);
    std::fclose(f);
    size_t sonando = 0, delring = 0;
    for (size_t k = 0; k + 1 < c.size(); k += 2) {
        const double l = c[k] * 32768.0, r = c[k + 1] * 32768.0;
        if (l == 0 && r == 0) continue;
        sonando++;
        const long i = std::lround(l + 8000.0);
        if (i < 0 || i >= static_cast<long>(n)) continue;
        if (std::fabs(r - Derecha(static_cast<uint32_t>(i))) <= 16.0) delring++;
    }
    EXPECT_GE(delring, n) << "less than one ring played";
    EXPECT_GE(delring * 100, sonando * 95) << delring << " of " << sonando << " frames come from the ring";
}

std::vector<float> Patron(uint32_t n) {
    std::vector<float> v(2 * n);
    for (uint32_t i = 0; i < n; i++) {
        v[2 * i] = Izquierda(i);
        v[2 * i + 1] = Derecha(i);
    }
    return v;
}

}  // namespace

TEST(CapturaWaveOut, TheDevicePlaysTheRing) {
    const std::string ruta = Captura();
    if (ruta.empty()) GTEST_SKIP() << "VX_CAPTURA not set";
    {
        C_DrvWaveOut d;
        ASSERT_TRUE(d.Init(nullptr, 0, 0, 44100, nullptr));
        d.SetMainVolume(1.0f);  // wine scales the stream by the handle's volume
        const uint32_t ring = d.DameTamBytesBuffer();
        const uint32_t n = ring / 4;
        std::vector<float> p = Patron(n);
        // Position chosen so that the block lands at the start of the ring.
        const uint32_t delay = d.GetDelayBytesMix();
        d.MandaBuffer(p.data(), static_cast<int>(n), (ring - delay % ring) % ring);
        Sleep(600);
    }
    BuscaRing(LeeCaptura(ruta), 35280 / 4, 35280 / 4);
}

TEST(CapturaDirectSound, TheSecondaryBufferIsPlayed) {
    const std::string ruta = Captura();
    if (ruta.empty()) GTEST_SKIP() << "VX_CAPTURA not set";
    {
        C_DrvDirectSound d;
        ASSERT_TRUE(d.Init(nullptr, 1, 0, 44100, nullptr));
        const uint32_t ring = d.DameTamBytesBuffer();
        const uint32_t n = ring / 4;
        std::vector<float> p = Patron(n);
        const uint32_t delay = d.GetDelayBytesMix();
        d.MandaBuffer(p.data(), static_cast<int>(n), (ring - delay % ring) % ring);
        Sleep(600);
    }
    BuscaRingFlotante(ruta, 35280 / 4);
}
