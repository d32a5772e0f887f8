// The beams effect through its own library, as the host meets it: the export, the header, and
// Init, Render and Free through the object's table (a shared object here, a DLL under wine).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/host/biblioteca.h"
#include "plugins/vis/visualfx.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// On Windows the path starts from the folder of the running executable, so C:\t\a.exe gives
// C:\t\Plugins\vis_beams.dll whatever the working directory; elsewhere the build must define
// VX_FX_DIR.
std::string RutaBeams() {
#if defined(_WIN32)
    char exe[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string s(exe, n);
    return s.substr(0, s.find_last_of('\\')) + "\\Plugins\\vis_beams.dll";
#else
    return std::string(VX_FX_DIR) + "/vis_beams.so";
#endif
}

TEST(VisBeamsLibrary, HeaderInitRenderAndFreeThroughTheExport) {
    void* lib = AbreBiblioteca(RutaBeams().c_str());
    ASSERT_NE(lib, nullptr) << RutaBeams();
    auto get = reinterpret_cast<GetVisualFXFn>(BuscaSimbolo(lib, "GetVisualFX"));
    ASSERT_NE(get, nullptr);
    CVisualFX* fx = get();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->version, 256);
    EXPECT_EQ(fx->width, 320);
    EXPECT_EQ(fx->height, 240);
    // Name and author stay null until Init fills them in.
    EXPECT_EQ(fx->name, nullptr);
    EXPECT_EQ(fx->author, nullptr);
    EXPECT_EQ(fx->pixelformat, kFormatoVisualRGB);

    // The second round runs on the same object, so Init must work again after Free.
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        ASSERT_EQ(fx->Init(), 0);
        ASSERT_NE(fx->name, nullptr);
        EXPECT_STREQ(fx->name, "Lumora");
        ASSERT_NE(fx->author, nullptr);
        EXPECT_GT(std::string(fx->author).size(), 0u);
        EXPECT_EQ(fx->pixelformat, kFormatoVisualRGB);
        std::vector<float> s(kMuestrasVisualFX);
        const uint32_t* p = nullptr;
        for (int f = 0; f < 5; ++f) {
            // Each frame starts 300 samples further on, a phase step of 0.05 * 300 = 15 radians,
            // so successive frames get different input.
            for (int i = 0; i < kMuestrasVisualFX; ++i)
                s[i] = static_cast<float>(20000 * std::sin(0.05 * (i + 300 * f)));
            p = fx->Render(0, s.data());
            ASSERT_NE(p, nullptr);
        }
        // Only the fifth frame is counted, since p is replaced on each pass.
        int still = 0, live = 0, bars = 0;
        for (int i = 0; i < 80 * 320; ++i) still += p[i] != 0;
        for (int r = 80; r < 158; ++r)
            for (int c = 10; c < 310; ++c) live += p[r * 320 + c] != 0;
        // Both conditions together match exactly 0x00FF0000, pure red with a zero top byte, on row
        // 157.
        for (int c = 1; c < 319; ++c) bars += (p[157 * 320 + c] & 0xFFFF) == 0 && (p[157 * 320 + c] >> 16) == 0xFF;
        EXPECT_GT(still, 80 * 320 / 2);
        EXPECT_GT(live, 300 * 78 / 2);
        EXPECT_GT(bars, 0);
        // The live area must leave its first and last columns black, here down to row 159.
        for (int r = 80; r < 160; ++r) {
            EXPECT_EQ(p[r * 320], 0u);
            EXPECT_EQ(p[r * 320 + 319], 0u);
        }
        fx->Free();
    }
}

}  // namespace
