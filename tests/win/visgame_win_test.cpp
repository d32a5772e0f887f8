// The visual effect and game loaders on Windows: the real effect DLLs and stand-in ones, found
// through the Win32 body of the library seam.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "plugins/host/biblioteca.h"
#include "plugins/host/visgame.h"

namespace {

// Builds the path from the running executable's folder, so the working directory doesn't matter:
// for C:\t\a.exe, "vis_fire" gives C:\t\Plugins\vis_fire.dll.
std::string Ruta(const char* nombre) {
    char exe[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string s(exe, n);
    return s.substr(0, s.find_last_of('\\')) + "\\Plugins\\" + nombre + ".dll";
}

// Reads the event string through the effect DLL's own PruebaEventos export; "?" means the export
// wasn't found, so a comparison fails instead of calling a null pointer.
std::string Eventos(const char* nombre) {
    void* lib = AbreBiblioteca(Ruta(nombre).c_str());
    auto f = reinterpret_cast<const char* (*)()>(BuscaSimbolo(lib, "PruebaEventos"));
    return f ? f() : "?";
}

// Keys 1 and 20 held.
class TeclasFijas : public CGameKeys {
public:
    bool GetKey(int k) override { return k == 1 || k == 20; }
};

TEST(CargaWin, VisualEffectsLoadInOrderAndFailuresLeaveNone) {
    CVisualFX* actual = nullptr;
    ASSERT_EQ(CargaVisualFX(Ruta("vis_example").c_str(), actual), 0);
    ASSERT_NE(actual, nullptr);
    EXPECT_EQ(actual->pixelformat, 1);
    float silencio[kMuestrasVisualFX] = {};
    const uint32_t* px = actual->Render(0, silencio);
    ASSERT_NE(px, nullptr);
    // Row 118, column 1 of a 320-pixel-wide picture, index 37761.
    EXPECT_EQ(px[118 * 320 + 1], 0xFFFFFFFFu);
    ASSERT_EQ(CargaVisualFX(Ruta("vis_fire").c_str(), actual), 0);
    EXPECT_EQ(actual->pixelformat, 2);
    ASSERT_EQ(CargaVisualFX(Ruta("visprueba").c_str(), actual), 0);
    // When Init fails, the previous effect is already gone, so the pointer must end null rather
    // than keep the old one.
    EXPECT_EQ(CargaVisualFX(Ruta("visprueba_initfalla").c_str(), actual), 1);
    EXPECT_EQ(actual, nullptr);
    EXPECT_EQ(Eventos("visprueba"), "GIF");
    ASSERT_EQ(CargaVisualFX(Ruta("visprueba").c_str(), actual), 0);
    CVisualFX* antes = actual;
    // These three loads fail without disturbing the current effect, unlike the failed Init above:
    // the pointer must still equal the one saved in antes.
    EXPECT_EQ(CargaVisualFX(Ruta("visprueba_sinobjeto").c_str(), actual), 1);
    EXPECT_EQ(CargaVisualFX(Ruta("no_existe").c_str(), actual), 1);
    EXPECT_EQ(CargaVisualFX(Ruta("juegoprueba").c_str(), actual), 1);
    EXPECT_EQ(actual, antes);
}

TEST(CargaWin, AGameWithOnlyTheSecondExportLoadsAndReadsItsKeys) {
    CGame* juego = nullptr;
    ASSERT_EQ(CargaGame(Ruta("juegoprueba").c_str(), juego), 0);
    ASSERT_NE(juego, nullptr);
    EXPECT_EQ(Eventos("juegoprueba"), "GIR");
    TeclasFijas teclas;
    const uint32_t* px = juego->Render(&teclas);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px[0], 0x00ABCDEFu);
    void* lib = AbreBiblioteca(Ruta("juegoprueba").c_str());
    auto leidas = reinterpret_cast<uint32_t (*)()>(BuscaSimbolo(lib, "PruebaTeclas"));
    ASSERT_NE(leidas, nullptr);
    // One bit per key seen as held: keys 1 and 20 give 0x00100002.
    EXPECT_EQ(leidas(), (1u << 1) | (1u << 20));
    // A visual effect DLL must be refused as a game.
    EXPECT_EQ(CargaGame(Ruta("vis_fire").c_str(), juego), 1);
}

}  // namespace
