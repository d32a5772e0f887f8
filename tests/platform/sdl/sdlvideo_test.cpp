#include "platform/sdl/sdlvideo.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class SDLVideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ctest sets it too; a direct run of the test binary must not open a window either.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        video = std::make_unique<CSDLVideo>();
    }
    void TearDown() override {
        video.reset();
        SDL_Quit();
    }

    void Inicia(int bpp = 16) {
        ASSERT_EQ(video->Init(800, 600, bpp, nullptr, false, false), 0) << SDL_GetError();
        ASSERT_NE(video->DameScreen(), nullptr);
    }

    // A w x h surface whose pixel (x, y) holds valor(x, y).
    template <class F>
    int Superficie(int w, int h, F valor) {
        const int id = video->CreateSurface(w, h);
        EXPECT_GE(id, 0);
        LockedSurface ls;
        video->LockSurface(id, &ls);
        EXPECT_NE(ls.pixels, nullptr);
        if (ls.pixels) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) Escribe(ls, x, y, valor(x, y));
        }
        video->UnLockSurface(id);
        return id;
    }

    static void Escribe(const LockedSurface& ls, int x, int y, uint32_t v) {
        uint8_t* p = static_cast<uint8_t*>(ls.pixels) + y * ls.pitch;
        if (ls.bpp == 32) {
            std::memcpy(p + x * 4, &v, 4);
        } else {
            const uint16_t w = static_cast<uint16_t>(v);
            std::memcpy(p + x * 2, &w, 2);
        }
    }

    uint32_t Pantalla(int x, int y) {
        int pitch = 0;
        auto* p = static_cast<const uint8_t*>(video->Lock(&pitch));
        EXPECT_NE(p, nullptr);
        uint32_t v = 0;
        if (p) {
            if (video->DameScreen()->format->BytesPerPixel == 4) {
                std::memcpy(&v, p + y * pitch + x * 4, 4);
            } else {
                uint16_t w;
                std::memcpy(&w, p + y * pitch + x * 2, 2);
                v = w;
            }
        }
        video->UnLock();
        return v;
    }

    void LlenaPantalla(uint32_t v) { SDL_FillRect(video->DameScreen(), nullptr, v); }

    // Every screen pixel that differs from fondo, as "x,y=value" in row order.
    std::vector<std::string> Cambios(uint32_t fondo) {
        std::vector<std::string> r;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                const uint32_t v = Pantalla(x, y);
                if (v != fondo) r.push_back(std::to_string(x) + "," + std::to_string(y) + "=" + std::to_string(v));
            }
        return r;
    }

    std::unique_ptr<CSDLVideo> video;
};

// Pixel value of a bitmap pixel that says where it came from (never 0, never the background).
uint32_t Marca(int x, int y) { return 0x100 + y * 64 + x; }
constexpr uint32_t kFondo = 0x7777;

TEST(SDLVideoHelpers, MaskBitsAndShift) {
    struct Caso {
        uint32_t mask;
        uint16_t bits;
        int desp;
    } casos[] = {
        {0xF800, 5, 11}, {0x07E0, 6, 5}, {0x001F, 5, 0}, {0, 0, 0},
        {0x00FF0000, 8, 16}, {0xFF000000, 8, 24}, {0x80000000, 1, 31}, {0xFFFFFFFF, 32, 0},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(GetNumberOfBits(c.mask), c.bits) << std::hex << c.mask;
        EXPECT_EQ(GetDesp(c.mask), c.desp) << std::hex << c.mask;
    }
    DDSetColorKey(nullptr, 0);  // no surface: nothing to key, and no crash
}

// A present sends the display only the rows that changed since the last one: which bands.
TEST(SDLVideoHelpers, ChangedRowBands) {
    constexpr int kFilas = 40, kBytes = 6, kPitchNueva = 8;  // a pitch wider than the row
    std::vector<uint8_t> vieja(kFilas * kBytes, 7), nueva(kFilas * kPitchNueva, 7);
    auto cambia = [&](int fila, int byte) { nueva[fila * kPitchNueva + byte] = 9; };
    auto bandas = [&](int hueco) {
        std::vector<std::pair<int, int>> v;
        for (const BandaFilas& b : BandasCambiadas(nueva.data(), kPitchNueva, vieja.data(), kBytes, kBytes, kFilas, hueco))
            v.emplace_back(b.primera, b.filas);
        return v;
    };
    EXPECT_TRUE(bandas(8).empty());
    // Bytes past the row's width (the pitch's padding) are not part of the picture.
    nueva[3 * kPitchNueva + kBytes] = 1;
    EXPECT_TRUE(bandas(8).empty());
    cambia(0, 0);
    cambia(5, kBytes - 1);  // 4 rows apart: joined
    cambia(20, 2);          // 14 rows apart: a band of its own
    cambia(kFilas - 1, 3);  // the last row
    using V = std::vector<std::pair<int, int>>;
    EXPECT_EQ(bandas(8), (V{{0, 6}, {20, 1}, {39, 1}}));
    EXPECT_EQ(bandas(1), (V{{0, 1}, {5, 1}, {20, 1}, {39, 1}}));
    EXPECT_EQ(bandas(15), (V{{0, 21}, {39, 1}}));
    EXPECT_EQ(bandas(20), (V{{0, 40}}));
}

TEST(SDLVideoFactory, CreatesAnUninitialisedDevice) {
    std::unique_ptr<CVideo> v(CreateVideoDevice());
    auto* sdl = dynamic_cast<CSDLVideo*>(v.get());
    ASSERT_NE(sdl, nullptr);
    EXPECT_FALSE(sdl->DameInicializado());
    EXPECT_EQ(sdl->DameScreen(), nullptr);
}

TEST_F(SDLVideoTest, InitSetsTheModeAndTheColourFormat) {
    Inicia(16);
    SDL_Surface* s = video->DameScreen();
    EXPECT_EQ(s->w, 800);
    EXPECT_EQ(s->h, 600);
    EXPECT_EQ(s->format->BitsPerPixel, 16);
    EXPECT_TRUE(video->DameInicializado());
    EXPECT_EQ(video->DameAncho(), 800);
    EXPECT_EQ(video->DameAlto(), 600);
    EXPECT_EQ(video->DameBpp(), 16);
    // 5-6-5 screen
    EXPECT_EQ(video->DameRGB(255, 255, 255), 0xFFFFu);
    EXPECT_EQ(video->DameRGB(1, 1, 1), 0u);
    EXPECT_EQ(video->DameRGBAlpha(1, 1, 1), 0x0821u);
    EXPECT_EQ(video->DameRGB(255, 0, 0), s->format->Rmask);
    EXPECT_EQ(video->DameRGB(0, 255, 0), s->format->Gmask);
    EXPECT_EQ(video->DameRGB(0, 0, 255), s->format->Bmask);

    int pitch = 0;
    EXPECT_EQ(video->Lock(&pitch), s->pixels);
    EXPECT_EQ(pitch, s->pitch);
    video->UnLock();
    video->Flip();

    // A restart of the screen environment sets a new mode on the same device.
    video->Uninit();
    Inicia(32);
    EXPECT_EQ(video->DameScreen()->format->BitsPerPixel, 32);
    EXPECT_EQ(video->DameRGB(255, 0, 0), video->DameScreen()->format->Rmask);
    EXPECT_EQ(video->DameRGB(0, 0, 255), video->DameScreen()->format->Bmask);
    EXPECT_EQ(video->DameR(video->DameRGB(0x12, 0x34, 0x56)), 0x12u);
    EXPECT_EQ(video->DameG(video->DameRGB(0x12, 0x34, 0x56)), 0x34u);
    EXPECT_EQ(video->DameB(video->DameRGB(0x12, 0x34, 0x56)), 0x56u);
}

TEST_F(SDLVideoTest, PresentsAgainAfterAModeChange) {
    // The first present of each mode sends everything, later ones the changes: none of it may
    // read outside the screen, whatever the depth.
    for (int bpp : {16, 32, 16}) {
        SCOPED_TRACE(bpp);
        Inicia(bpp);
        video->Flip();
        video->Flip();
        int pitch = 0;
        auto* p = static_cast<uint8_t*>(video->Lock(&pitch));
        ASSERT_NE(p, nullptr);
        p[599 * pitch] ^= 0xFF;
        video->UnLock();
        video->Flip();
    }
}

TEST_F(SDLVideoTest, SurfacesHoldWhatIsWrittenAndBlitToTheScreen) {
    for (int bpp : {16, 32}) {
        SCOPED_TRACE(bpp);
        Inicia(bpp);
        const int id = Superficie(4, 3, Marca);
        LockedSurface ls;
        video->LockSurface(id, &ls);
        ASSERT_NE(ls.pixels, nullptr);
        EXPECT_EQ(ls.ancho, 4);
        EXPECT_EQ(ls.bpp, bpp);
        EXPECT_GE(ls.pitch, 4 * bpp / 8);
        EXPECT_EQ(ls.rshift, video->DameBpp() == 16 ? 11 : 16);
        video->UnLockSurface(id);

        LlenaPantalla(kFondo);
        video->DibujaBitmap(10, 20, id);
        std::vector<std::string> esperado;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                esperado.push_back(std::to_string(10 + x) + "," + std::to_string(20 + y) + "=" +
                                   std::to_string(Marca(x, y)));
        EXPECT_EQ(Cambios(kFondo), esperado);
        video->UnLoadBimap(id);
    }
}

TEST_F(SDLVideoTest, ColourKeySkipsKeyPixelsOnlyWhenSet) {
    Inicia();
    // A 3 x 1 bitmap whose middle pixel is the key 0.
    const int id = Superficie(3, 1, [](int x, int) { return x == 1 ? 0u : 0x1234u; });
    LlenaPantalla(kFondo);
    video->DibujaBitmap(5, 5, id);
    EXPECT_EQ(Pantalla(6, 5), 0u) << "without a key, black is drawn";

    video->PonColorKey(id, 0);
    LlenaPantalla(kFondo);
    video->DibujaBitmap(5, 5, id);
    EXPECT_EQ(Pantalla(5, 5), 0x1234u);
    EXPECT_EQ(Pantalla(6, 5), kFondo) << "the key pixel leaves the screen as it was";
    EXPECT_EQ(Pantalla(7, 5), 0x1234u);

    // Surface to surface as well.
    const int destino = Superficie(3, 1, [](int, int) { return 0x5555u; });
    video->CopyBit2Bit(0, 0, id, destino);
    LockedSurface ls;
    video->LockSurface(destino, &ls);
    ASSERT_NE(ls.pixels, nullptr);
    const uint16_t* p = static_cast<const uint16_t*>(ls.pixels);
    EXPECT_EQ(p[0], 0x1234);
    EXPECT_EQ(p[1], 0x5555);
    EXPECT_EQ(p[2], 0x1234);
    video->UnLockSurface(destino);
}

TEST_F(SDLVideoTest, BlitsAreClippedAtTheScreenEdges) {
    Inicia();
    const int id = Superficie(4, 3, Marca);
    struct Caso {
        int x, y;
        std::vector<std::string> esperado;
    } casos[] = {
        // top-left corner: only bitmap pixels (2..3, 1..2) land, at (0..1, 0..1)
        {-2, -1,
         {"0,0=" + std::to_string(Marca(2, 1)), "1,0=" + std::to_string(Marca(3, 1)), "0,1=" + std::to_string(Marca(2, 2)),
          "1,1=" + std::to_string(Marca(3, 2))}},
        // bottom-right corner: only bitmap pixels (0..1, 0) land, at (798..799, 599)
        {798, 599, {"798,599=" + std::to_string(Marca(0, 0)), "799,599=" + std::to_string(Marca(1, 0))}},
        {800, 0, {}},
        {-4, 0, {}},
        {0, 600, {}},
        {INT_MAX, INT_MAX, {}},
        {INT_MIN, INT_MIN, {}},
        // would wrap into the screen if the position were cut to 16 bits
        {65536 + 10, 10, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        LlenaPantalla(kFondo);
        video->DibujaBitmap(c.x, c.y, id);
        EXPECT_EQ(Cambios(kFondo), c.esperado);
    }
}

TEST_F(SDLVideoTest, PartialBlitsTakeTheirSourceRectangle) {
    Inicia();
    const int id = Superficie(60, 30, Marca);

    // A piece of the bitmap: source (x - bx, y - by) = (20, 10), 20 x 10, at (100, 50).
    LlenaPantalla(kFondo);
    video->DibujaBitmapTrozoTam(100, 50, 80, 40, 20, 10, id, 0);
    std::vector<std::string> cambios = Cambios(kFondo);
    ASSERT_EQ(cambios.size(), 200u);
    EXPECT_EQ(Pantalla(100, 50), Marca(20, 10));
    EXPECT_EQ(Pantalla(119, 59), Marca(39, 19));

    // The source rectangle is clipped to the bitmap too, moving the target along.
    LlenaPantalla(kFondo);
    video->DibujaBitmapTrozoTam(100, 50, 105, 55, 10, 10, id, 0);  // source starts at (-5, -5)
    EXPECT_EQ(Cambios(kFondo).size(), 25u);
    EXPECT_EQ(Pantalla(105, 55), Marca(0, 0));

    struct Vacio {
        const char* que;
        int w, h;
    } vacios[] = {{"w 0", 0, 5}, {"h 0", 5, 0}, {"w -5", -5, 5}, {"h INT_MIN", 5, INT_MIN}};
    for (const Vacio& v : vacios) {
        SCOPED_TRACE(v.que);
        LlenaPantalla(kFondo);
        video->DibujaBitmapTrozoTam(100, 50, 80, 40, v.w, v.h, id, 0);
        video->DibujaBitmapTam(0, 0, v.w, v.h, id, 0);
        EXPECT_TRUE(Cambios(kFondo).empty());
    }

    // The top-left w x h of the bitmap; sizes beyond the bitmap stop at its edge.
    LlenaPantalla(kFondo);
    video->DibujaBitmapTam(0, 0, 3, 2, id, 0);
    EXPECT_EQ(Cambios(kFondo).size(), 6u);
    EXPECT_EQ(Pantalla(2, 1), Marca(2, 1));
    LlenaPantalla(kFondo);
    video->DibujaBitmapTam(0, 0, INT_MAX, INT_MAX, id, 0);
    EXPECT_EQ(Cambios(kFondo).size(), 60u * 30u);

    // Columns sx .. sx + w - 1 at full height.
    LlenaPantalla(kFondo);
    video->DibujaTrozo1Bitmap(300, 200, 7, 2, id);
    EXPECT_EQ(Cambios(kFondo).size(), 2u * 30u);
    EXPECT_EQ(Pantalla(300, 200), Marca(7, 0));
    EXPECT_EQ(Pantalla(301, 229), Marca(8, 29));
    LlenaPantalla(kFondo);
    video->DibujaTrozo1Bitmap(300, 200, 58, 10, id);  // only columns 58 and 59 exist
    EXPECT_EQ(Cambios(kFondo).size(), 2u * 30u);

    // Rectangles give the corner in left/top and the size in right/bottom.
    RECT_ f;
    f.left = 5;
    f.top = 6;
    f.right = 2;
    f.bottom = 3;
    RECT_ d;
    d.left = 400;
    d.top = 300;
    LlenaPantalla(kFondo);
    video->CopiaTrozoBitmap2vga(id, &f, &d);
    EXPECT_EQ(Cambios(kFondo).size(), 6u);
    EXPECT_EQ(Pantalla(400, 300), Marca(5, 6));
    EXPECT_EQ(Pantalla(401, 302), Marca(6, 8));
    video->CopiaTrozoBitmap2vga(id, nullptr, &d);
    video->CopiaTrozoBitmap2Bitmap(id, &f, nullptr);
}

TEST_F(SDLVideoTest, BufferCopiesGoThroughTheScreenFormat) {
    Inicia();
    const int id = video->CreateSurface(2, 2);
    // A larger source than the surface: only the surface's 2 x 2 is written.
    uint32_t fuente[3 * 3] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x123456, 0, 0, 0};
    video->CopiaBuffer2Surface(id, fuente, 3, 3);
    LockedSurface ls;
    video->LockSurface(id, &ls);
    ASSERT_NE(ls.pixels, nullptr);
    auto px = [&](int x, int y) {
        return *reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(ls.pixels) + y * ls.pitch + x * 2);
    };
    EXPECT_EQ(px(0, 0), 0xF800);  // mode 1: byte 2 is red
    EXPECT_EQ(px(1, 0), 0x07E0);
    EXPECT_EQ(px(0, 1), 0xFFFF);
    EXPECT_EQ(px(1, 1), 0x0000);
    video->UnLockSurface(id);
}

TEST_F(SDLVideoTest, ReleasedSurfacesAreFreedAndTheirIdsReused) {
    Inicia();
    const int a = Superficie(4, 4, [](int, int) { return 0x1111u; });
    const int b = Superficie(4, 4, [](int, int) { return 0x2222u; });
    video->UnLoadBimap(a);
    EXPECT_EQ(video->DameSDLSurface(a), nullptr);
    EXPECT_EQ(video->DameSurface(a), nullptr);
    LlenaPantalla(kFondo);
    video->DibujaBitmap(0, 0, a);
    EXPECT_TRUE(Cambios(kFondo).empty()) << "a released bitmap draws nothing";

    const int c = Superficie(2, 2, [](int, int) { return 0x3333u; });
    EXPECT_EQ(c, a);
    LlenaPantalla(kFondo);
    video->DibujaBitmap(0, 0, c);
    EXPECT_EQ(Cambios(kFondo).size(), 4u);
    EXPECT_EQ(Pantalla(1, 1), 0x3333u);
    video->DibujaBitmap(0, 0, b);
    EXPECT_EQ(Pantalla(3, 3), 0x2222u);

    // A new surface on an id that still has one replaces it instead of leaking it.
    EXPECT_EQ(video->NEWSurface(b, 8, 1), 0);
    ASSERT_NE(video->DameSDLSurface(b), nullptr);
    EXPECT_EQ(video->DameSDLSurface(b)->w, 8);
    video->DestroySurface(b);
    video->DestroySurface(b);  // twice is harmless
    EXPECT_EQ(video->DameSDLSurface(b), nullptr);
}

TEST_F(SDLVideoTest, LockedSurfaceBookkeepingStaysBalanced) {
    Inicia();
    const int id = Superficie(4, 4, [](int, int) { return 0x4444u; });
    // Unlocking what was never locked, and destroying a surface that is still locked.
    video->UnLockSurface(id);
    video->UnLock();
    LockedSurface ls;
    video->LockSurface(id, &ls);
    video->DestroySurface(id);
    LlenaPantalla(kFondo);
    video->DibujaBitmap(0, 0, id);
    EXPECT_TRUE(Cambios(kFondo).empty());
}

TEST_F(SDLVideoTest, OutOfRangeIdsAreRefused) {
    Inicia();
    for (int id : {-1, CVideo::kMaxSurfaces, INT_MAX, INT_MIN, 5}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(video->NEWSurface(id == 5 ? -7 : id, 4, 4), -1);
        LockedSurface ls;
        ls.pixels = &ls;
        video->LockSurface(id, &ls);
        EXPECT_EQ(ls.pixels, nullptr);
        video->UnLockSurface(id);
        video->DestroySurface(id);
        video->PonColorKey(id, 0);
        video->DibujaBitmap(0, 0, id);
        video->DibujaBitmapTam(0, 0, 5, 5, id, 0);
        video->DibujaTrozo1Bitmap(0, 0, 0, 5, id);
        video->DibujaBitmapTrozoTam(0, 0, 0, 0, 5, 5, id, 0);
        video->CopyBit2Bit(0, 0, id, id);
        EXPECT_EQ(video->DameSDLSurface(id), nullptr);
    }
    video->LockSurface(0, nullptr);
    // Sizes no surface can have.
    EXPECT_EQ(video->NEWSurface(0, 100000, 2), -1);
    EXPECT_EQ(video->DameSDLSurface(0), nullptr);
    EXPECT_EQ(video->NEWSurface(0, -3, -3), 0);  // an empty surface: nothing to draw, nothing to lock
    LockedSurface ls;
    video->LockSurface(0, &ls);
    EXPECT_EQ(ls.ancho, 0);
    video->UnLockSurface(0);
    video->DibujaBitmap(0, 0, 0);
}

// Everything the shell calls, on a device that has no screen.
void SinPantalla(CSDLVideo& v) {
    EXPECT_EQ(v.DameScreen(), nullptr);
    EXPECT_FALSE(v.DameInicializado());
    const int id = v.CreateSurface(16, 16);
    EXPECT_GE(id, 0);
    EXPECT_EQ(v.DameSDLSurface(id), nullptr);
    LockedSurface ls;
    v.LockSurface(id, &ls);
    EXPECT_EQ(ls.pixels, nullptr);
    v.UnLockSurface(id);
    uint32_t buf[4] = {1, 2, 3, 4};
    v.CopiaBuffer2Surface(id, buf, 2, 2);
    v.CopiaBuffer2Surface(id, buf, 2, 2, 2);
    const int cargado = v.LoadBitmap(nullptr, "nothing.tga", true);
    const int trans = v.LoadBitmapTrans(nullptr, "nothing.tga", 3);
    int pitch = 1234;
    EXPECT_EQ(v.Lock(&pitch), nullptr);
    EXPECT_EQ(pitch, 1234);
    v.UnLock();
    v.Clear(0);
    for (int i : {id, cargado, trans}) {
        v.PonColorKey(i, 0);
        v.DibujaBitmap(0, 0, i);
        v.DibujaBitmapTam(0, 0, 10, 10, i, 0);
        v.DibujaTrozo1Bitmap(0, 0, 0, 4, i);
        v.DibujaBitmapTrozoTam(0, 0, 0, 0, 4, 4, i, 0);
        RECT_ r;
        r.right = r.bottom = 4;
        v.CopiaTrozoBitmap2vga(i, &r, &r);
        v.CopiaTrozoBitmap2Bitmap(i, &r, &r);
    }
    v.CopyBit2Bit(0, 0, id, cargado);
    RECT_ r;
    r.right = 50;
    r.bottom = 50;
    v.DrawRect(r, 0xFFFF);
    v.Flip();
    v.MuestraPrimaria();
    v.UnLoadBimap(id);
    v.UnLoadBimap(cargado);
}

TEST_F(SDLVideoTest, EverythingIsSafeBeforeInit) { SinPantalla(*video); }

TEST_F(SDLVideoTest, ARefusedModeLeavesADeviceWithoutAScreen) {
    // No video driver at all: SDL cannot set any mode.
    SDL_Quit();
    const char* antes = std::getenv("SDL_VIDEODRIVER");
    const std::string guardado = antes ? antes : "";
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    const int r = video->Init(800, 600, 16, nullptr, false, false);
    if (antes)
        setenv("SDL_VIDEODRIVER", guardado.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    EXPECT_NE(r, 0);
    SinPantalla(*video);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
}

TEST_F(SDLVideoTest, AFailedRestartDropsTheOldScreen) {
    Inicia();
    const int id = Superficie(4, 4, Marca);
    struct Caso {
        const char* que;
        int w, h;
    } casos[] = {{"zero width", 0, 600}, {"negative height", 800, -1}, {"too large", 100000, 100000}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        EXPECT_NE(video->Init(c.w, c.h, 16, nullptr, false, false), 0);
        EXPECT_EQ(video->DameScreen(), nullptr);
        video->DibujaBitmap(0, 0, id);
        int pitch = 0;
        EXPECT_EQ(video->Lock(&pitch), nullptr);
        video->Flip();
    }
    // The bitmaps made before still exist and draw again once a mode is set.
    Inicia();
    LlenaPantalla(kFondo);
    video->DibujaBitmap(0, 0, id);
    EXPECT_EQ(Pantalla(3, 3), Marca(3, 3));
}

TEST(SDLVideoLifetime, DeviceOutlivingSDLIsDeletedSafely) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    auto v = std::make_unique<CSDLVideo>();
    ASSERT_EQ(v->Init(800, 600, 16, nullptr, false, false), 0);
    v->CreateSurface(10, 10);
    v->CreateSurface(3, 3);
    SDL_Quit();
    v.reset();
}

}  // namespace
