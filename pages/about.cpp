/*
 * Draws an animated page in three passes that the page's class overrides. The background pass maps
 * a lookup table through a texture into a pixel buffer, then copies that buffer to a surface and
 * draws it. The other two passes share one clock reading, kept in a global: the line pass stores
 * it and the text pass reads it. Text, line and level bars take their height from the same wave
 * function and their sideways shift from the same offset function, which keeps them moving
 * together.
 */
#include "pages/about.h"

#include <cmath>
#include <cstring>

#include "pages/instrlist.h"
#include "pages/menus.h"
#include "platform/superfile.h"
#include "platform/system.h"
#include "platform/video.h"
#include "shell/entorno.h"
#include "shell/fastfont.h"
#include "shell/gmain.h"

uint32_t g_dwScrollPos = 0;

// The big font draws '$', '*', '+' and ',' as the pattern view's marks: the text does without.
const char* const TextoScrollAbout =
    "V@xor Tracker ... 64 channels ... instruments with envelopes and filters ... effect racks and "
    "synths ... press Ctrl-H for the effect commands and the keys ... greetings to every tracker "
    "out there ... keep the patterns rolling!      ";

namespace {

constexpr int kCaracteresScroll = 19;
// Must stay equal to the literal 17 in DesplazamientoAbout, or the text would jump each time it
// moves on by one character.
constexpr int kPasoLetra = 17;
constexpr uint32_t kMsLetra = 128;
constexpr int kXScroll = 92, kYScroll = 120;
constexpr int kPiezasLinea = 18;
constexpr int kXLinea = 109, kYLinea = 162;
// The level bars: the first at y 173, then every 3 pixels up while above 165 - wave height.
constexpr int kYBarra = 173, kPasoBarra = 3, kTopeBarra = 165;
constexpr float kNivelMaximo = 500.0f;

void LineaHorizontal(CVideo* video, int x, int y, uint32_t color) {
    POINT_ p[2] = {{x, y}, {x + kPasoLetra, y}};
    video->Polyline(p, 2, color);
}

}  // namespace

// The first sine, scaled to 0..1, is the only part that moves with time; it multiplies a fixed
// ripple of -10..30, so the result stays within -10..30. At x 0 and t 0 it is 0.5 * 10 = 5.
// Callers subtract it from y, so positive values rise.
int OndaAbout(int x, uint32_t t) {
    const double fx = static_cast<double>(x);
    const double onda = std::sin(fx * 0.0098 + static_cast<double>(t) * 0.00001) * 0.5 + 0.5;
    return static_cast<int>(onda * (std::sin(fx * -0.03) * 20.0 + 10.0));
}

// Multiplies before dividing, as the integer quotient alone would be 0. For t = 300 the remainder
// is 44, and 44 * 17 / 128 gives 5 pixels.
int DesplazamientoAbout(uint32_t t) { return static_cast<int>((t % kMsLetra) * 17 / kMsLetra); }

void DrawScroll(const char* texto, uint32_t t) {
    CVideo* video = GMain::GetVideo();
    if (!texto || !video) return;
    const size_t largo = std::strlen(texto);
    if (largo == 0) return;
    const uint32_t blanco = video->DameRGB(255, 255, 255);
    const int o = DesplazamientoAbout(t);
    // Goes up by one just as the offset falls from 16 back to 0, so the scroll has no visible
    // seam.
    const size_t primera = t / kMsLetra;
    for (int i = 0; i < kCaracteresScroll; ++i) {
        const char letra[2] = {texto[(primera + static_cast<size_t>(i)) % largo], '\0'};
        const int x = kXScroll - o + kPasoLetra * i;
        GMain::FontBigger.PrintColor(x, kYScroll - OndaAbout(x, t), blanco, letra);
    }
}

void DrawScrollLines(const char*, uint32_t t) {
    CVideo* video = GMain::GetVideo();
    if (!video) return;
    const uint32_t gris = video->DameRGB(0x90, 0x90, 0x90);
    const int o = DesplazamientoAbout(t);
    const float nivelr = lastmaxr / kNivelMaximo, nivell = lastmaxl / kNivelMaximo;
    for (int k = 0; k < kPiezasLinea; ++k) {
        const int x = kXLinea - o + kPasoLetra * k;
        const int h = OndaAbout(x, t);
        LineaHorizontal(video, x, kYLinea - h, gris);
        // Column k lights when either channel exceeds (k + 1) / 19 of kNivelMaximo: a level of 250
        // gives 0.5 and lights the first nine.
        const float columna = static_cast<float>(k + 1) / 19.0f;
        if (!(columna < nivelr || columna < nivell)) continue;
        const int s = static_cast<int>(static_cast<float>(k) / 19.0f * 255.0f);
        const uint32_t color = video->DameRGB(static_cast<uint8_t>(s), static_cast<uint8_t>(s),
                                              static_cast<uint8_t>(255 - s));
        // A wave height of 0 gives three bars (173, 170, 167), 30 gives thirteen, and -10 gives
        // none.
        for (int y = kYBarra; y > kTopeBarra - h; y -= kPasoBarra) LineaHorizontal(video, x, y, color);
    }
}

void CEnvMenuAbout::DrawFon() {
    CEnvMenuFondo::DrawFon();
    if (primeravez) {
        // Zero-filled first: a missing or short file leaves a blank picture, never stray memory.
        salida.assign(static_cast<size_t>(kAnchoSalida) * kAltoSalida, 0);
        tabla.assign(kTamTabla, 0);
        textura.assign(kTamTextura / 4, 0);
        CSuperFile* pack = GMain::sfData;
        if (pack && pack->open(kFicheroTabla)) pack->read(tabla.data(), kTamTabla);
        if (pack && pack->open(kFicheroTextura)) pack->read(textura.data(), kTamTextura);
        u = v = 0;
        // Cleared whether or not the files opened, so loading is tried once per object.
        primeravez = false;
    }

    // Indices are masked to 8 bits, so any table stays inside the texture.
    const uint8_t* e = tabla.data();
    uint32_t* out = salida.data();
    for (int n = kAnchoSalida * kAltoSalida; n > 0; --n, e += 3, ++out)
        *out = textura[(((e[0] + u) >> 1) & 0xFF) + ((e[1] + v) & 0xFF) * kLadoTextura];
    // Set after the loop, so each frame uses the previous call's clock and the first uses 0. With
    // the halving in the index, the picture shifts one texture column every 64 ms.
    u = System::GetTickCount() / 32;

    CVideo* video = GMain::GetVideo();
    if (!video) return;
    const int id = static_cast<int>(GetBitmapID(kBitmapSalida, false));
    video->CopiaBuffer2Surface(id, salida.data(), kAnchoSalida, kAltoSalida, 2);
    video->DibujaBitmap(kXSalida, kYSalida, id);
}

void CEnvMenuAbout::DrawGra() {
    DrawScroll(TextoScrollAbout, g_dwScrollPos);
    botones.DrawStandard(368, 224, 6, " Exit ", Menu1About, colFont1, nullptr, xorigen, yorigen, bitmappulsado);
}

void CEnvMenuAbout::DrawTex() {
    g_dwScrollPos = System::GetTickCount();
    DrawScrollLines(TextoScrollAbout, g_dwScrollPos);
}

int Menu1About(C_ParamBotones*) { return AlternaPagina(9); }
