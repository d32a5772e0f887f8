/*
 * Draws the page for the effect in the editor's current slot and handles its clicks. The drawing
 * helpers in rackplugin know nothing of effects: they take the object, a value reader and the
 * callbacks as arguments, and the row template is also instantiated for synths. DrawGra looks the
 * effect up, then draws either parameter rows or an Edit button, followed by the scroll bar and
 * the Delete and Exit buttons. Callbacks receive a control record and pass the change to
 * m_pEditor, which holds the current slot and the first visible row, so the page keeps no state of
 * its own.
 */
#include "pages/multifx.h"

#include <algorithm>
#include <cstdio>

#include "engine/mixer.h"
#include "engine/sndplayer.h"
#include "pages/menus.h"
#include "platform/video.h"
#include "plugins/host/plugin.h"
#include "shell/editor.h"
#include "shell/gmain.h"

namespace rackplugin {

namespace {

// Left edges of the three text columns. They leave 120 pixels for the name (21 to 141), 120 for
// the value (141 to 261) and 110 for the unit, which must end before the "-" button at 371. Moving
// one means revisiting the character limits below.
constexpr int kXNombre = 21;
constexpr int kXValor = 141;
constexpr int kXUnidad = 261;
constexpr int kYTexto = 311;
constexpr int kAltoFila = 20;
constexpr int kXMenos = 371;
constexpr int kXMas = 491;
// Buttons, bars and text start at 309, 310 and 311 so that they line up within one 20-pixel row;
// all three advance by kAltoFila.
constexpr int kYPaso = 309;
constexpr int kXBarra1 = 386, kXBarra2 = 491, kYBarra = 310, kAltoBarra = 14;
constexpr int kAsaValor = 16;
constexpr int kBitmapAsa = 190;  // "C1"

constexpr int kXScroll = 520, kYScrollMenos = 306, kYScrollMas = 577;
constexpr int kXBarraScroll1 = 521, kYBarraScroll1 = 323, kXBarraScroll2 = 535, kYBarraScroll2 = 576;

// Sliders follow the held button every frame, also outside the bar.
constexpr uint32_t kMascaraBarra = kBotonIzquierdoMantenido | kBotonDerechoMantenido | kBotonFuera;
// Edit, Delete and Exit act on release, so holding the button down does not repeat them.
constexpr uint32_t kMascaraBoton = kBotonSoltado;

// True while the toolkit is in mode 0. Lamps have no callback, so they are left out in that mode.
bool Registro() { return botones.GetMode() == 0; }

// Turns a missing text into an empty one, since formatting a null pointer with %s is undefined.
const char* Texto(const char* t) { return t ? t : ""; }

// A plug-in's texts are as long as it likes: each column prints at most what fits before the
// next one begins (the shadow's two pixels included), from a copy, as the plug-in owns them.
constexpr size_t kCaracteresNombre = 14, kCaracteresValor = 14, kCaracteresUnidad = 13;
void ImprimeColumna(int x, int y, const char* texto, size_t maximo) {
    char copia[32];
    // The precision limits how much of the source is read, not just how much is written. It is an
    // int by the rules of printf, hence the cast, and stays at 31 or less to leave room for the
    // terminator.
    std::snprintf(copia, sizeof copia, "%.*s", static_cast<int>(std::min(maximo, sizeof copia - 1)), Texto(texto));
    GMain::FontStd.PrintColor(x, y, colFont2, copia);
}

// A record for one control; the sliders clear the repeat delay of the record they are given,
// so every control starts from a fresh one.
C_ParamBotones Param(uint32_t mascara, int palabra1 = 0, int palabra2 = 0) {
    C_ParamBotones p;
    p.mascara = mascara;
    p.palabra1 = palabra1;
    p.palabra2 = palabra2;
    return p;
}

}  // namespace

// Forces a value into 0 to 1. The negated comparison also catches NaN, which fails every ordering
// test and would otherwise reach the integer conversions of the callers.
float Limita01(float v) {
    if (!(v >= 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// Draws up to kFilas rows starting at parameter primera. The type only has to offer GetNumParams,
// GetParamName, GetParamDisplay and GetParamLabel; a null object draws nothing.
template <class T>
void DibujaFilas(T* objeto, int primera, float (*valor)(int), FuncBoton pasos, FuncBoton barra,
                 uint32_t mascarapasos, const CEnvMenu& pagina) {
    if (!objeto) return;
    const int num = objeto->GetNumParams();
    const int xp = pagina.xorigen, yp = pagina.yorigen, bp = pagina.bitmappulsado;
    const uint32_t blanco = GMain::GetVideo() ? GMain::GetVideo()->DameRGB(255, 255, 255) : 0xFFFFFFu;
    // The toolkit draws the bars' handle from the skin cache without loading it.
    GetBitmapID(kBitmapAsa, false);
    for (int r = 0; r < kFilas; r++) {
        // The sum is made in 64 bits so that a huge first row cannot overflow; a negative one
        // draws no rows.
        if (primera < 0 || static_cast<long long>(primera) + r >= num) break;
        const int p = primera + r;
        const int y = kYTexto + kAltoFila * r;
        ImprimeColumna(kXNombre, y, objeto->GetParamName(p), kCaracteresNombre);
        ImprimeColumna(kXValor, y, objeto->GetParamDisplay(p), kCaracteresValor);
        ImprimeColumna(kXUnidad, y, objeto->GetParamLabel(p), kCaracteresUnidad);

        // Word 0 gives the direction (0 down, 1 up) and word 1 the absolute parameter index, not
        // the visible row, so the callback needs no scroll position.
        C_ParamBotones menos = Param(mascarapasos, 0, p);
        botones.DrawSmall(kXMenos, kYPaso + kAltoFila * r, 1, "-", pasos, colFont2, &menos, xp, yp, bp, 0);
        C_ParamBotones mas = Param(mascarapasos, 1, p);
        botones.DrawSmall(kXMas, kYPaso + kAltoFila * r, 1, "+", pasos, colFont2, &mas, xp, yp, bp, 0);

        // The value is clamped before scaling because a plug-in may report anything: 0.5 lands
        // halfway along kCuentaValor, while 1.7 is treated as 1. Without a reader the handle rests
        // at 0.
        const int posicion = static_cast<int>(Limita01(valor ? valor(p) : 0.0f) * static_cast<float>(kCuentaValor));
        C_ParamBotones b = Param(kMascaraBarra, 0, p);
        const int yb = kYBarra + kAltoFila * r;
        botones.DrawHBar(kXBarra1, yb, kXBarra2, yb + kAltoBarra, kCuentaValor, kAsaValor, posicion, barra,
                         static_cast<int>(blanco), &b, bp, xp, yp, false);
    }
}

// The template's body lives in this file, so each type used from elsewhere needs its instantiation
// here or the link fails.
template void DibujaFilas<CEffect>(CEffect*, int, float (*)(int), FuncBoton, FuncBoton, uint32_t, const CEnvMenu&);
template void DibujaFilas<CSynth>(CSynth*, int, float (*)(int), FuncBoton, FuncBoton, uint32_t, const CEnvMenu&);

void DibujaScroll(int num, int primera, FuncBoton pasos, FuncBoton barra, uint32_t mascarapasos,
                  const CEnvMenu& pagina) {
    const int xp = pagina.xorigen, yp = pagina.yorigen, bp = pagina.bitmappulsado;
    C_ParamBotones menos = Param(mascarapasos, 0);
    botones.DrawSmall(kXScroll, kYScrollMenos, 1, "-", pasos, colFont2, &menos, xp, yp, bp, 0);
    C_ParamBotones mas = Param(mascarapasos, 1);
    botones.DrawSmall(kXScroll, kYScrollMas, 1, "+", pasos, colFont2, &mas, xp, yp, bp, 0);
    // Number of possible first rows: with five parameters more than kFilas it is 6, positions 0 to
    // 5. With kFilas or fewer it is 1, so the clamp below always has a valid range.
    const int cuenta = std::max(num, kFilas) - (kFilas - 1);
    // The first row may lie past the bar's last position (the "+" button scrolls two rows
    // further, and another slot may hold fewer parameters); the handle stays inside the bar.
    const int posicion = std::clamp(primera, 0, cuenta - 1);
    C_ParamBotones b = Param(kMascaraBarra);
    botones.DrawVBar(kXBarraScroll1, kYBarraScroll1, kXBarraScroll2, kYBarraScroll2, cuenta, 0, posicion, barra, 0,
                     &b, bp, xp, yp);
}

void DibujaEditor(FuncBoton editar, const CEnvMenu& pagina) {
    const int xp = pagina.xorigen, yp = pagina.yorigen, bp = pagina.bitmappulsado;
    if (!Registro()) botones.DrawSmallOn(423, 252, 1, "", nullptr, colFont2, nullptr, xp, yp, bp, 0);
    C_ParamBotones p = Param(kMascaraBoton);
    botones.DrawStandard(444, 252, 8, " Edit ", editar, colFont2, &p, xp, yp, bp);
}

void DibujaLamparas(bool entrada, bool salida, const CEnvMenu& pagina) {
    if (Registro()) return;  // looks only
    const int xp = pagina.xorigen, yp = pagina.yorigen, bp = pagina.bitmappulsado;
    if (entrada) botones.DrawSmallOn(284, 250, 5, "", nullptr, colFont2, nullptr, xp, yp, bp, 0);
    if (salida) botones.DrawSmallOn(284, 265, 5, "", nullptr, colFont2, nullptr, xp, yp, bp, 0);
}

void DibujaDeleteExit(FuncBoton borrar, FuncBoton salir, const CEnvMenu& pagina) {
    const int xp = pagina.xorigen, yp = pagina.yorigen, bp = pagina.bitmappulsado;
    C_ParamBotones d = Param(kMascaraBoton);
    botones.DrawStandard(445, 286, 8, "Delete", borrar, colFont2, &d, xp, yp, bp);
    C_ParamBotones s = Param(kMascaraBoton);
    botones.DrawStandard(725, 575, 8, " Exit ", salir, colFont2, &s, xp, yp, bp);
}

}  // namespace rackplugin

namespace {

using namespace rackplugin;

constexpr int kMaxNombre = 48;
// Step buttons act on the left press and repeat while the left or the right button is held.
constexpr uint32_t kMascaraPasos = kBotonIzquierdo | kBotonIzquierdoMantenido | kBotonDerechoMantenido;

// Looked up afresh on each call instead of being kept, because the slot's effect can be replaced
// or deleted between a draw and a click. Callers must handle null.
CEffect* EfectoActual() {
    if (!m_pSndPlayer || !m_pEditor) return nullptr;
    C_Mixer* mixer = m_pSndPlayer->DameMixer();
    return mixer ? mixer->GetEffect(m_pEditor->DameActualEffect()) : nullptr;
}

// Matches the plain function pointer DibujaFilas expects, so it can carry no object and reaches
// the value through the global editor.
float ValorParametro(int p) { return m_pEditor ? m_pEditor->DameParamEffect(p) : 0.0f; }

}  // namespace

// Without an effect the name reads "No Effect" and the rows are skipped, but the scroll bar,
// Delete and Exit are still drawn, with a parameter count of 0. An effect with its own editor gets
// the Edit button in place of the rows.
void CEnvMenuMultiFX::DrawGra() {
    CEffect* efecto = EfectoActual();
    const int primera = m_pEditor ? m_pEditor->DameActualParamEffect() : 0;
    const char* nombre = efecto ? efecto->GetName() : "No Effect";
    GMain::FontStd.PrintClip(51, 291, kMaxNombre, nombre ? nombre : "");

    int num = 0;
    if (efecto) {
        num = efecto->GetNumParams();
        if (!efecto->HasEditor())
            DibujaFilas(efecto, primera, ValorParametro, IncDecParmEfMultiFX, PonParmEfMultiFX, kMascaraPasos, *this);
        else
            DibujaEditor(ActivaEditorEfectoMultiFX, *this);
        DibujaLamparas(efecto->IsStereoIn(), efecto->IsStereoOut(), *this);
    }
    DibujaScroll(num, primera, IncDecActualParmEfMultiFX, PonActualParmEfMultiFX, kMascaraPasos, *this);
    DibujaDeleteExit(DeleteEffect, Menu1MultiFX, *this);
}

int IncDecParmEfMultiFX(C_ParamBotones* p) {
    if (!p || !m_pEditor) return 0;
    if (p->palabra1 == 0)
        m_pEditor->DecrementaParamEffect(p->palabra2);
    else
        m_pEditor->AumentaParamEffect(p->palabra2);
    return 0;
}

// The bar reports its position as a fraction in fx. It keeps following the mouse outside its
// bounds, so the fraction is clamped before it becomes a parameter value.
int PonParmEfMultiFX(C_ParamBotones* p) {
    if (!p || !m_pEditor) return 0;
    m_pEditor->PonParamEffect(p->palabra2, Limita01(p->fx));
    return 0;
}

int IncDecActualParmEfMultiFX(C_ParamBotones* p) {
    if (!p || !m_pEditor) return 0;
    if (p->palabra1 == 0)
        m_pEditor->DecrementaActualParamEffect();
    else
        m_pEditor->AumentaActualParamEffect();
    return 0;
}

// Turns the scroll bar's fraction fy into a first row. With no effect there is nothing to scroll,
// and the first row returns to 0.
int PonActualParmEfMultiFX(C_ParamBotones* p) {
    if (!p || !m_pEditor) return 0;
    CEffect* efecto = EfectoActual();
    if (!efecto) {
        m_pEditor->PonActualParamEffect(0);
        return 0;
    }
    // Last first row that still fills the page, or 0 when everything fits. With ten parameters
    // more than kFilas the range is 10: a fraction of 0.5 gives row 5, and only 1.0 reaches row
    // 10, as the cast truncates.
    const int rango = std::max(efecto->GetNumParams(), kFilas) - kFilas;
    m_pEditor->PonActualParamEffect(static_cast<int>(static_cast<double>(Limita01(p->fy)) * rango));
    return 0;
}

int ActivaEditorEfectoMultiFX(C_ParamBotones*) {
    // The window would have nothing to show, and the tracker stops drawing while it is open.
    CEffect* efecto = EfectoActual();
    if (!m_pEditor || !efecto || !efecto->HasEditor()) return 0;
    // The kind is set before the open flag, so the flag is never raised with an earlier kind still
    // in place.
    m_pEditor->PonTipoEditorPlugin(C_Editor::kPluginEfecto);
    m_pEditor->PonEditorPluginAbierto(true);
    return 0;
}

// Empties the slot that is current at the moment of the click by giving the editor a null effect
// for it.
int DeleteEffect(C_ParamBotones*) {
    if (m_pEditor) m_pEditor->SetFXNEW(m_pEditor->DameActualEffect(), nullptr);
    return 0;
}

// The menu button that opens and closes the page.
int Menu1MultiFX(C_ParamBotones*) { return AlternaPagina(12); }
