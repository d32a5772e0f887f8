// The visual effect frame and the two small effects: exact pixels of the scope and of the fire
// smoothing, natively and through the libraries themselves (shared objects here, DLLs under wine).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "plugins/host/biblioteca.h"
#include "plugins/vis/visefectos.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

constexpr int W = kAnchoVisualFX;
constexpr int H = kAltoVisualFX;

std::string RutaLibreria(const char* nombre) {
#if defined(_WIN32)
    char exe[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string s(exe, n);
    return s.substr(0, s.find_last_of('\\')) + "\\Plugins\\" + nombre + ".dll";
#else
    return std::string(VX_FX_DIR) + "/" + nombre + ".so";
#endif
}

// A new object from the library's own export; the libraries stay loaded, as in the host.
CVisualFX* DeLibreria(const char* nombre) {
    void* lib = AbreBiblioteca(RutaLibreria(nombre).c_str());
    if (!lib) return nullptr;
    auto get = reinterpret_cast<GetVisualFXFn>(BuscaSimbolo(lib, "GetVisualFX"));
    return get ? get() : nullptr;
}

struct Senal {
    std::vector<float> v = std::vector<float>(kMuestrasVisualFX, 0.0f);
    Senal& Izquierda(float x) {
        for (int i = 0; i < 512; ++i) v[i] = x;
        return *this;
    }
    Senal& Derecha(float x) {
        for (int i = 0; i < 512; ++i) v[512 + i] = x;
        return *this;
    }
    const float* data() const { return v.data(); }
};

// Pixels of the picture that are not 0, as (row, column).
std::vector<std::pair<int, int>> Encendidos(const uint32_t* px) {
    std::vector<std::pair<int, int>> r;
    for (int i = 0; i < W * H; ++i)
        if (px[i]) r.push_back({i / W, i % W});
    return r;
}

uint32_t Fnv(const uint32_t* px) {
    uint32_t h = 2166136261u;
    for (int i = 0; i < W * H; ++i)
        for (int b = 0; b < 4; ++b) h = (h ^ ((px[i] >> (8 * b)) & 0xFF)) * 16777619u;
    return h;
}

// A fixed signal that moves from frame to frame: a left sine and a right one of another pitch,
// loud enough to reach far from the centre line.
Senal SenalFija(int frame) {
    Senal s;
    for (int i = 0; i < 512; ++i) {
        s.v[i] = std::floor(26000.0f * std::sin(0.05f * static_cast<float>(i + 7 * frame)));
        s.v[512 + i] = std::floor(14000.0f * std::cos(0.13f * static_cast<float>(i) + 0.3f * static_cast<float>(frame)));
    }
    return s;
}

// Objects are never destroyed through the interface; the tests keep them where they can be found
// to the end of the process.
std::vector<CVisualFX*>& hechos = *new std::vector<CVisualFX*>;

class Efectos : public ::testing::TestWithParam<bool> {
protected:
    // The object either made here or taken from the library (GetParam()).
    CVisualFX* Nuevo(int tipo) {
        CVisualFX* fx = GetParam() ? DeLibreria(tipo == kVisFire ? "vis_fire" : "vis_example") : CreaVisualFXPequeno(tipo);
        hechos.push_back(fx);
        return fx;
    }
};

// What crosses the library boundary has exactly the operations of its table: a virtual
// destructor would add slots in front of the caller's expectations.
static_assert(!std::has_virtual_destructor<CVisualFX>::value, "no virtual destructor");
static_assert(!std::has_virtual_destructor<CGame>::value, "no virtual destructor");
static_assert(!std::has_virtual_destructor<CGameKeys>::value, "no virtual destructor");
static_assert(sizeof(CGameKeys) == sizeof(void*), "the table pointer only");

TEST(Redondeo, TiesGoToEven) {
    const std::pair<float, int> casos[] = {{22.5f, 22}, {23.5f, 24}, {-22.5f, -22}, {0.5f, 0}, {1.5f, 2},
                                           {253.6f, 254}, {0.8f, 1}, {-0.4f, 0}};
    for (auto [x, n] : casos) EXPECT_EQ(RedondeoVisual(x), n) << x;
}

TEST(SuavizadoFuego, FormulaWithItsMasks) {
    struct Caso {
        uint32_t u, p, q, r, s, esperado;
    };
    const Caso casos[] = {
        // The green average's bits 6 and 7 survive the mask and reach red.
        {0, 0x100, 0x100, 0x100, 0, 0x60},
        // A lone yellow value below: green bit 8 is masked away.
        {0, 0, 0, 0, 0xFFFF, 0x1F7F},
        // Full yellow everywhere stays full yellow.
        {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
        // A steady green stays as it is.
        {0x100, 0x100, 0x100, 0x100, 0x100, 0x100},
        // Only the two low bytes take part.
        {0xFF000000u, 0x00FF0000u, 0, 0, 0, 0},
        {0x0000FF00u, 0, 0, 0, 0, 0x7F00},
        {0x000000FFu, 0, 0, 0, 0, 0x7F},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(SuavizaFuego(c.u, c.p, c.q, c.r, c.s), c.esperado) << std::hex << c.u << " " << c.p << " " << c.s;
}

TEST_P(Efectos, HeaderAsMadeAndAfterInit) {
    for (int tipo : {kVisFire, kVisExample}) {
        CVisualFX* fx = Nuevo(tipo);
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(fx->version, 256);
        EXPECT_EQ(fx->width, 320);
        EXPECT_EQ(fx->height, 240);
        EXPECT_EQ(fx->name, nullptr);
        EXPECT_EQ(fx->author, nullptr);
        EXPECT_EQ(fx->pixelformat, 1);
        ASSERT_EQ(fx->Init(), 0);
        EXPECT_EQ(fx->pixelformat, tipo == kVisFire ? 2 : 1);
        fx->Free();
    }
}

TEST_P(Efectos, ExampleSilenceDrawsRow118OfColumns1To318) {
    CVisualFX* fx = Nuevo(kVisExample);
    ASSERT_NE(fx, nullptr);
    ASSERT_EQ(fx->Init(), 0);
    const uint32_t* px = fx->Render(0, Senal().data());
    ASSERT_NE(px, nullptr);
    const auto on = Encendidos(px);
    ASSERT_EQ(on.size(), 318u);
    for (int k = 1; k <= 318; ++k) {
        EXPECT_EQ(on[k - 1], std::make_pair(118, k));
        EXPECT_EQ(px[118 * W + k], 0xFFFFFFFFu);
    }
    fx->Free();
}

TEST_P(Efectos, ExampleRowsOfLeftAndRightValues) {
    struct Caso {
        float izq, der;
        int filaIzq, filaDer;  // -1: not drawn
    };
    const Caso casos[] = {
        {6144.0f, 0.0f, 140, 118},        // 22.5 rows rounds to 22
        {0.0f, -6144.0f, 118, 96},        // and -22.5 to -22
        {32768.0f, -32768.0f, 238, -1},   // a full negative level lands above the picture
        {-32000.0f, 40000.0f, 1, -1},     // 146.5 rows down is past the bottom
        {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1, -1},
        {3.0e38f, -3.0e38f, -1, -1},
    };
    CVisualFX* fx = Nuevo(kVisExample);
    ASSERT_NE(fx, nullptr);
    ASSERT_EQ(fx->Init(), 0);
    for (const Caso& c : casos) {
        const uint32_t* px = fx->Render(0, Senal().Izquierda(c.izq).Derecha(c.der).data());
        for (int k = 1; k <= 318; ++k) {
            const int fila = (k % 2) ? c.filaIzq : c.filaDer;
            int encendidos = 0;
            for (int j = 0; j < H; ++j) encendidos += px[j * W + k] != 0;
            if (fila < 0) {
                EXPECT_EQ(encendidos, 0) << c.izq << " " << c.der << " column " << k;
            } else {
                EXPECT_EQ(encendidos, 1) << c.izq << " " << c.der << " column " << k;
                EXPECT_EQ(px[fila * W + k], 0xFFFFFFFFu) << c.izq << " " << c.der << " column " << k;
            }
        }
        EXPECT_EQ(Encendidos(px).size() > 0, c.filaIzq >= 0 || c.filaDer >= 0);
    }
    fx->Free();
}

TEST_P(Efectos, WhichValuesTheScopeReads) {
    // Left: value a = nearest(0.8 i) for odd column i; right: example reads 512 + b, fire
    // 512 + 2b, with b = nearest(0.8 (i + 1)).
    CVisualFX* ex = Nuevo(kVisExample);
    ASSERT_NE(ex, nullptr);
    ASSERT_EQ(ex->Init(), 0);
    Senal s;
    s.v[254] = 6144.0f;        // column 317 (253.6 -> 254)
    s.v[255] = 6144.0f;        // no column reads it
    s.v[512 + 254] = 6144.0f;  // columns 318 (254.4) of the example
    const uint32_t* px = ex->Render(0, s.data());
    EXPECT_EQ(px[140 * W + 317], 0xFFFFFFFFu);
    EXPECT_EQ(px[140 * W + 318], 0xFFFFFFFFu);
    EXPECT_EQ(px[118 * W + 317], 0u);
    int abajo = 0;
    for (int k = 0; k < W; ++k) abajo += px[140 * W + k] != 0;
    EXPECT_EQ(abajo, 2);
    ex->Free();

    CVisualFX* fuego = Nuevo(kVisFire);
    ASSERT_NE(fuego, nullptr);
    ASSERT_EQ(fuego->Init(), 0);
    Senal r;
    r.v[512 + 508] = 6144.0f;  // fire's right value of column 318
    r.v[512 + 254] = 6144.0f;  // read by the example only
    px = fuego->Render(0, r.data());
    // The lower pass runs from the top down and pulls each pixel from the one below, so the
    // point lights the two rows above it and is itself averaged with the black rows below.
    for (int j = 121; j < H; ++j) {
        const uint32_t esperado = j == 139 ? 0x7F7Fu : (j == 138 || j == 140) ? 0x1F7Fu : 0u;
        EXPECT_EQ(px[j * W + 318], esperado) << j;
    }
    for (int j = 130; j < 150; ++j) EXPECT_EQ(px[j * W + 158], 0u) << j;
    fuego->Free();
}

TEST_P(Efectos, FireFirstFrameOfSilence) {
    CVisualFX* fx = Nuevo(kVisFire);
    ASSERT_NE(fx, nullptr);
    ASSERT_EQ(fx->Init(), 0);
    const uint32_t* px = fx->Render(0, Senal().data());
    ASSERT_NE(px, nullptr);
    // Only red and green ever change.
    for (int i = 0; i < W * H; ++i) ASSERT_EQ(px[i] & 0xFFFF0000u, 0u) << i;
    // The trace on row 118 is smoothed twice (upper pass, then middle pass); what it
    // spreads to lies in rows 1..119.
    for (int j = 0; j < H; ++j) {
        for (int k = 0; k < W; ++k) {
            if (j == 0 || j > 119 || k == 0 || k == W - 1) {
                ASSERT_EQ(px[j * W + k], 0u) << j << "," << k;
            }
        }
    }
    // Column 1, worked by hand: the upper pass makes row 118 0x1F7F; the middle pass then
    // pulls (119, 1) up from it (0x136F, j + k even) and, with j + k odd at (118, 1), pulls
    // row 118 back from that value below.
    const uint32_t fila118 = SuavizaFuego(0, 0, 0, 0, 0xFFFF);
    EXPECT_EQ(fila118, 0x1F7Fu);
    const uint32_t fila119 = SuavizaFuego(fila118, 0, fila118, 0, 0);
    EXPECT_EQ(fila119, 0x136Fu);
    EXPECT_EQ(px[119 * W + 1], fila119);
    EXPECT_EQ(px[118 * W + 1], SuavizaFuego(fila119, 0, 0, 0, fila118));
    EXPECT_EQ(px[118 * W + 1], 0x0D67u);
    EXPECT_NE(px[117 * W + 1], 0u);
    fx->Free();
}

TEST_P(Efectos, FireBordersStayBlackBelowNearFullLevel) {
    CVisualFX* fx = Nuevo(kVisFire);
    ASSERT_NE(fx, nullptr);
    ASSERT_EQ(fx->Init(), 0);
    // A negative full level lands above the picture; the positive side stops just short.
    const std::pair<float, float> niveles[] = {
        {32630.0f, -32630.0f}, {-32768.0f, 32630.0f}, {20000.0f, -20000.0f}, {0.0f, 0.0f}, {32630.0f, 32630.0f}};
    for (int f = 0; f < 12; ++f) {
        const auto [izq, der] = niveles[f % 5];
        const uint32_t* px = fx->Render(0, Senal().Izquierda(izq).Derecha(der).data());
        for (int k = 0; k < W; ++k) {
            ASSERT_EQ(px[(H - 1) * W + k], 0u) << f << "," << k;
            ASSERT_EQ(px[(H - 2) * W + k], 0u) << f << "," << k;
        }
        for (int j = 0; j < H; ++j) {
            ASSERT_EQ(px[j * W], 0u);
            ASSERT_EQ(px[j * W + W - 1], 0u);
        }
    }
    // From about 32631 on the trace lands on the second-last row, after that row was cleared.
    const uint32_t* px = fx->Render(0, Senal().Izquierda(32764.0f).data());
    EXPECT_EQ(px[(H - 2) * W + 1], CVisFire::kColor);
    fx->Free();
}

TEST_P(Efectos, FireGoldenChecksumOfAFixedSignal) {
    CVisualFX* fx = Nuevo(kVisFire);
    ASSERT_NE(fx, nullptr);
    ASSERT_EQ(fx->Init(), 0);
    const uint32_t* px = nullptr;
    for (int f = 0; f < 40; ++f) px = fx->Render(0, SenalFija(f).data());
    EXPECT_EQ(Fnv(px), 0xF8889A4Fu);
    fx->Free();
    // Init starts again from black.
    ASSERT_EQ(fx->Init(), 0);
    for (int f = 0; f < 40; ++f) px = fx->Render(0, SenalFija(f).data());
    EXPECT_EQ(Fnv(px), 0xF8889A4Fu);
    fx->Free();
}

TEST_P(Efectos, RenderWithoutInitOrSamplesIsHarmless) {
    for (int tipo : {kVisFire, kVisExample}) {
        CVisualFX* fx = Nuevo(tipo);
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(fx->Render(0, Senal().data()), nullptr);
        ASSERT_EQ(fx->Init(), 0);
        // Init twice keeps one buffer.
        ASSERT_EQ(fx->Init(), 0);
        EXPECT_NE(fx->Render(0, nullptr), nullptr);
        fx->Notify(5);
        fx->Free();
        fx->Free();
        EXPECT_EQ(fx->Render(0, Senal().data()), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Frame, Efectos, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Library" : "Native"; });

}  // namespace
