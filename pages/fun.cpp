#include "pages/fun.h"

#include <cmath>
#include <cstdint>

#include "engine/mixer.h"
#include "engine/sndplayer.h"
#include "pages/menus.h"
#include "pages/opdisk.h"
#include "platform/video.h"
#include "shell/editor.h"
#include "shell/entorno.h"
#include "shell/gmain.h"

TEnlaceFun enlaceFun;
int juegoactivo = 0;

namespace {

constexpr int kPaginaFunGame = 15;
constexpr int kPaginaFunVisual = 20;
constexpr int kModoDiscoVisual = 5;
constexpr int kModoDiscoJuego = 6;
constexpr int kRateReferencia = 44100;
// The mix block's last frame: no rate may read past it.
constexpr int64_t kUltimoFrame = kTamBus / 2 - 1;

bool HayJuego() { return enlaceFun.RenderGame != nullptr; }

// Copies a plug-in's picture into its surface and shows the surface. Formats other than 1 and 2
// would leave the surface with an older picture, so they draw nothing, like a null picture.
void MuestraImagen(const uint32_t* pixeles, int surface, int ancho, int alto, int formato, int x, int y) {
    CVideo* video = GMain::GetVideo();
    if (!video || !pixeles || surface < 0 || (formato != 1 && formato != 2)) return;
    // The copy only reads the picture.
    video->CopiaBuffer2Surface(surface, const_cast<uint32_t*>(pixeles), ancho, alto, formato);
    video->DibujaBitmap(x, y, surface);
}

}  // namespace

const char* TextoBotonJuego() { return juegoactivo ? "  Pause " : "  Play  "; }

void MuestrasVisual(const float* mezcla, int rate, float* muestras) {
    if (!mezcla || !muestras) return;
    const int n = CEnvMenuFunVisual::kMuestrasCanal;
    for (int i = 0; i < n; ++i) {
        int64_t f = static_cast<int64_t>(i) * rate / kRateReferencia;
        if (f > kUltimoFrame) f = kUltimoFrame;
        if (f < 0) f = 0;
        // A library's arithmetic may not survive a value that is no number; silence it.
        const float izq = mezcla[2 * f], der = mezcla[2 * f + 1];
        muestras[i] = std::isfinite(izq) ? izq : 0.0f;
        muestras[n + i] = std::isfinite(der) ? der : 0.0f;
    }
}

void CEnvMenuFunGame::DrawFon() {
    // The key dispatcher leaves the keyboard to the game in a frame that shows this page while a
    // game plays; with none loaded, or paused, the keys (the page switches too) stay the tracker's.
    if (m_pEditor && HayJuego() && juegoactivo) m_pEditor->PonMarcaJuego(true);
    CEnvMenuFondo::DrawFon();
    // Called whether or not the game is paused: pausing is the game's own business.
    if (!HayJuego()) return;
    const uint32_t* imagen = enlaceFun.RenderGame(m_pEditor ? m_pEditor->DameGameKeys() : nullptr);
    MuestraImagen(imagen, bitGame, kAnchoJuego, kAltoJuego, 1, kXJuego, kYJuego);
}

void CEnvMenuFunGame::DrawGra() {
    if (xorigen == -1 || yorigen == -1 || bitmappulsado == -1) return;
    const int xo = xorigen, yo = yorigen, pb = bitmappulsado;
    botones.DrawStandard(15, 198, 8, TextoBotonJuego(), juegoactivo ? PauseGame : PlayGame, colFont1, nullptr, xo, yo,
                         pb);
    botones.DrawStandard(15, 223, 8, "  Reset ", ResetGame, colFont1, nullptr, xo, yo, pb);
    botones.DrawStandard(718, 157, 8, "  Load  ", GotoDiskOpGame, colFont1, nullptr, xo, yo, pb);
    botones.DrawStandard(718, 179, 8, "  About ", nullptr, colFont1, nullptr, xo, yo, pb);
    botones.DrawStandard(718, 201, 8, "  Help  ", nullptr, colFont1, nullptr, xo, yo, pb);
    botones.DrawStandard(718, 223, 8, "  Exit  ", Menu1FunGame, colFont1, nullptr, xo, yo, pb);
}

void CEnvMenuFunVisual::DrawFon() {
    CEnvMenuFondo::DrawFon();
    if (!enlaceFun.RenderVisual) return;
    // Read while the mixing thread may be writing the block: a frame may show two blocks.
    float muestras[2 * kMuestrasCanal];
    C_Mixer* mixer = m_pSndPlayer ? m_pSndPlayer->DameMixer() : nullptr;
    MuestrasVisual(BUFFER_MEZCLA, mixer ? mixer->DameHz() : kRateReferencia, muestras);
    const uint32_t* imagen = enlaceFun.RenderVisual(0, muestras);
    const int formato = enlaceFun.FormatoVisual ? enlaceFun.FormatoVisual() : 1;
    MuestraImagen(imagen, bitVisual, kAnchoVisual, kAltoVisual, formato, kXVisual, kYVisual);
}

void CEnvMenuFunVisual::DrawGra() {
    if (xorigen == -1 || yorigen == -1 || bitmappulsado == -1) return;
    const int xo = xorigen, yo = yorigen, pb = bitmappulsado;
    botones.DrawStandard(343, 25, 9, " Load ", GotoDiskOpVisualFX, colFont1, nullptr, xo, yo, pb);
    botones.DrawStandard(356, 225, 8, " Exit ", Menu1FunVisual, colFont1, nullptr, xo, yo, pb);
}

int PlayGame(C_ParamBotones*) {
    if (HayJuego()) juegoactivo = 1;
    return 0;
}

int PauseGame(C_ParamBotones*) {
    if (HayJuego()) juegoactivo = 0;
    return 0;
}

int ResetGame(C_ParamBotones*) {
    if (HayJuego() && enlaceFun.ResetGame) enlaceFun.ResetGame();
    return 0;
}

int GotoDiskOpGame(C_ParamBotones*) {
    C_ParamBotones p;
    p.palabra1 = kModoDiscoJuego;
    CambiaModoActivoOpDisc(&p);
    if (m_pEntorno) {
        m_pEntorno->ShowSection(1);
        m_pEntorno->ShowMenu(C_EntornoTracker::kPaginaOpDisk);
    }
    return 0;
}

int GotoDiskOpVisualFX(C_ParamBotones*) {
    C_ParamBotones p;
    p.palabra1 = kModoDiscoVisual;
    CambiaModoActivoOpDisc(&p);
    if (m_pEntorno) m_pEntorno->ShowMenu(C_EntornoTracker::kPaginaOpDisk);
    return 0;
}

int Menu1FunGame(C_ParamBotones*) { return AlternaPagina(kPaginaFunGame); }
int Menu1FunVisual(C_ParamBotones*) { return AlternaPagina(kPaginaFunVisual); }
