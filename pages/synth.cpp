/*
 * Draws the page for the current synth and turns its buttons into calls on the edit model. The
 * drawing code looks the synth up afresh on each pass and hands the shared rack helpers the
 * callbacks defined further down. Parameter values and the first parameter shown are both read and
 * changed through m_pEditor, so a step or a drag shows up at the next drawing.
 */
#include "pages/synth.h"

#include <algorithm>

#include "engine/cancion.h"
#include "engine/sndplayer.h"
#include "pages/menus.h"
#include "pages/multifx.h"
#include "platform/video.h"
#include "plugins/host/plugin.h"
#include "shell/editor.h"
#include "shell/gmain.h"

namespace {

using namespace rackplugin;

// Step buttons act on the release over them and repeat while the right button is held.
constexpr uint32_t kMascaraPasos = kBotonSoltado | kBotonDerechoMantenido;
// The piece of the pressed look that names the page.
constexpr int kAnchoTitulo = 200, kAltoTitulo = 20;

// Synth numbers count from 1, so number 1 reads slot 0. The result is null without a player, an
// editor or an active song, and callers must test it.
CSynth* SynthActual() {
    if (!m_pSndPlayer || !m_pEditor) return nullptr;
    C_Cancion* cancion = m_pSndPlayer->DameCancionActiva();
    return cancion ? cancion->DameSynth(m_pEditor->DameSynthActual() - 1) : nullptr;
}

float ValorParametro(int p) { return m_pEditor ? m_pEditor->DameParamSynth(p) : 0.0f; }

}  // namespace

void CEnvMenuSynth::DrawFon() {
    CEnvMenuFondo::DrawFon();
    CVideo* v = GMain::GetVideo();
    // Drawn after the base background, which would otherwise cover it; a negative bitmappulsado
    // skips the title.
    if (v && bitmappulsado >= 0) v->DibujaBitmapTrozoTam(x, y, x, y, kAnchoTitulo, kAltoTitulo, bitmappulsado, 0);
}

void CEnvMenuSynth::DrawGra() {
    CSynth* synth = SynthActual();
    if (synth) {
        if (!synth->HasEditor()) {
            const int primera = m_pEditor ? m_pEditor->DameActualParamSynth() : 0;
            DibujaFilas(synth, primera, ValorParametro, IncDecParmSynthSynthEd, PonParmSynthSynthEd, kMascaraPasos,
                        *this);
            DibujaScroll(synth->GetNumParams(), primera, IncDecActualParmSynthSynthEd, PonActualParmSynthSynthEd,
                         kMascaraPasos, *this);
        } else {
            DibujaEditor(ActivaEditorSynthSynthEd, *this);
        }
        DibujaLamparas(synth->IsStereoIn(), synth->IsStereoOut(), *this);
    }
    DibujaDeleteExit(DeleteSynth, Menu2Synth, *this);
}

int IncDecParmSynthSynthEd(C_ParamBotones* p) {
    if (!p || !m_pEditor) return 0;
    if (p->palabra1 == 0)
        m_pEditor->DecrementaParamSynth(p->palabra2);
    else
        m_pEditor->AumentaParamSynth(p->palabra2);
    return 0;
}

int PonParmSynthSynthEd(C_ParamBotones* p) {
    if (!p || !m_pEditor) return 0;
    m_pEditor->PonParamSynth(p->palabra2, Limita01(p->fx));
    return 0;
}

int IncDecActualParmSynthSynthEd(C_ParamBotones* p) {
    if (!p || !m_pEditor) return 0;
    if (p->palabra1 == 0)
        m_pEditor->DecrementaActualParamSynth();
    else
        m_pEditor->AumentaActualParamSynth();
    return 0;
}

int PonActualParmSynthSynthEd(C_ParamBotones* p) {
    CSynth* synth = SynthActual();
    if (!p || !m_pEditor || !synth) return 0;
    // The max keeps the range at 0 when the synth has fewer parameters than kFilasScroll. With 10
    // parameters more than that, the range is 10 and a drag to fy 0.5 makes parameter 5 the first
    // one shown.
    const int rango = std::max(synth->GetNumParams(), kFilasScroll) - kFilasScroll;
    m_pEditor->PonActualParamSynth(static_cast<int>(static_cast<double>(Limita01(p->fy)) * rango));
    return 0;
}

int ActivaEditorSynthSynthEd(C_ParamBotones*) {
    // Without an editor of its own the window would show nothing while the tracker stops drawing.
    CSynth* synth = SynthActual();
    if (!m_pEditor || !synth || !synth->HasEditor()) return 0;
    // The kind is set before the open flag, so the window is never marked open with an earlier
    // kind.
    m_pEditor->PonTipoEditorPlugin(C_Editor::kPluginSynth);
    m_pEditor->PonEditorPluginAbierto(true);
    return 0;
}

int DeleteSynth(C_ParamBotones*) {
    if (m_pEditor) m_pEditor->SetSynthNEW(m_pEditor->DameSynthActual() - 1, nullptr);
    return 0;
}

// The menu button that opens and closes the page.
int Menu2Synth(C_ParamBotones*) { return AlternaPagina(23); }
