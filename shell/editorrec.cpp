// The edit model: transport, record state and record channels, cell writes, current objects
// and their parameters, the hand-over of loaded objects, the skin change and the frame step.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/sndplayer.h"
#include "platform/superfile.h"
#include "platform/video.h"
#include "plugins/host/plugin.h"
#include "shell/cfgtracker.h"
#include "shell/editor.h"
#include "shell/entorno.h"
#include "shell/gmain.h"
#include "shell/skin.h"

namespace {

constexpr int kPosicionesBanco = 8;
constexpr int kBancosInstr = kMaxInstrumentos / kPosicionesBanco;
constexpr int kBancosSynth = kMaxSynths / kPosicionesBanco;
// Rounds up so that a last, partly filled bank still counts: with ten slots, (10 + 7) / 8 gives 2,
// where plain division would give 1.
constexpr int kBancosFX = (kNumEfectos + kPosicionesBanco - 1) / kPosicionesBanco;
// Parameters run from 0 to 1, so a full sweep takes about a thousand steps.
constexpr float kPasoParametro = 0.001f;
constexpr int kFilasListaParametros = 12;

// destino must hold kLargoNombre bytes. A longer name is cut to fit with its terminator, and a
// null origen gives an empty string.
void CopiaNombre(char* destino, const char* origen) {
    std::snprintf(destino, C_Editor::kLargoNombre, "%s", origen ? origen : "");
}

// The mixing thread never sees a half-changed song: every swap runs between these two.
struct SinMezcla {
    // The destructor turns mixing on whatever its state was before, so two of these must not be
    // nested: the end of the inner one would restart mixing in the middle of the outer swap. A
    // player must exist, which Actualiza checks before it starts the swaps.
    SinMezcla() { m_pSndPlayer->SetMixerEngine(false); }
    ~SinMezcla() { m_pSndPlayer->SetMixerEngine(true); }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Transport

void C_Editor::PlayCancion() {
    // Plain playback drops the record state. The modes passed to Play are 0 and 1 for song and
    // pattern, and 2 and 3 for their FromPos counterparts.
    estadorec = false;
    if (m_pSndPlayer) m_pSndPlayer->Play(0);
}

void C_Editor::PlayCancionFromPos() {
    estadorec = false;
    if (m_pSndPlayer) m_pSndPlayer->Play(2);
}

// Starts the player exactly as PlayCancion does; the record flag is the whole difference.
void C_Editor::RecCancion() {
    estadorec = true;
    if (m_pSndPlayer) m_pSndPlayer->Play(0);
}

void C_Editor::PlayPatron() {
    estadorec = false;
    if (m_pSndPlayer) m_pSndPlayer->Play(1);
}

void C_Editor::PlayPatronFromPos() {
    estadorec = false;
    if (m_pSndPlayer) m_pSndPlayer->Play(3);
}

void C_Editor::RecPatron() {
    estadorec = true;
    if (m_pSndPlayer) m_pSndPlayer->Play(1);
}

void C_Editor::StopCancion() {
    // With the player already stopped this leaves early and keeps estadorec, so recording armed on
    // a halted song survives a stop request. StopOrRecCancion is the call that switches it off
    // there.
    if (!m_pSndPlayer || !m_pSndPlayer->DamePlay()) return;
    m_pSndPlayer->Stop(false, 1);
    estadorec = false;
}

// One command with two roles. While playing it stops and leaves the record state; while stopped it
// flips that state. Called twice during playback, it first stops the song and then arms recording.
void C_Editor::StopOrRecCancion() {
    if (!m_pSndPlayer) return;
    if (!m_pSndPlayer->DamePlay()) {
        m_pSndPlayer->Stop(false, 1);
        estadorec = !estadorec;
    } else {
        m_pSndPlayer->Stop(false, 0);
        estadorec = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Cell writes

void C_Editor::CreaPatronActualSiVacio(C_Patron** patron) {
    // Works on numpatronframe, the pattern number of the frame snapshot, rather than asking the
    // player for its position. The early returns leave *patron as it was.
    if (!patron || !m_pSndPlayer) return;
    C_Cancion* c = m_pSndPlayer->DameCancionActiva();
    if (!c || numpatronframe < 0 || numpatronframe >= kMaxPatrones) return;
    if (!c->DamePatron(numpatronframe)) c->SetPattern(numpatronframe, new C_Patron);
    *patron = c->DamePatron(numpatronframe);
}

// The frame pattern, created when its order slot is empty; null without a replayer.
static C_Patron* PatronEscribible(C_Editor* e, C_Patron** frame) {
    e->CreaPatronActualSiVacio(frame);
    return *frame;
}

int C_Editor::GrabaNotaActInsPosActual(int nota, bool conCanalesRec, int& lineaout, bool desdeMIDI) {
    // Set before anything can fail, so the caller gets a line even when no cell is written;
    // without a player it is 0.
    lineaout = m_pSndPlayer ? m_pSndPlayer->DameLineaActual() : 0;
    C_Patron* p = m_pSndPlayer ? PatronEscribible(this, &patronframe) : nullptr;
    int destino = canal;
    bool usado = false;
    if (conCanalesRec) {
        AseguraActualRecChannel();
        const uint32_t bit = desdeMIDI ? CFG_MULTICHANNEL_RECORD : CFG_MULTICHANNEL_EDIT;
        // MIDI and keyboard entry have separate configuration bits, so either can spread over the
        // record channels while the other stays on the cursor channel. With no valid record
        // channel canalrecactual is -1 and the note also goes to the cursor channel.
        if (g_pCfgTracker && (g_pCfgTracker->flags & bit) && canalrecactual >= 0) {
            destino = canalrecactual;
            usado = true;
        }
    }
    if (p) {
        C_PosTrack* celda = p->DamePosTrack(destino, lineaout);
        if (celda) {
            celda->nota = static_cast<uint8_t>(nota);
            // Values below kNotaVacia carry the current instrument, numbered from 1. The others
            // are written with instrument 0, so no instrument is left behind in their cell.
            celda->instrumento = nota < kNotaVacia ? static_cast<uint8_t>(instractual) : 0;
        }
    }
    // Advancing after the write spreads successive notes: with channels 1 and 3 valid and 1
    // current, three notes land on 1, 3 and 1.
    if (usado) FindNEWRecChannel();
    return destino;
}

// The cell at (channel, line) of the frame pattern, or null: without a song or an order slot
// there is no pattern to write into.
static C_PosTrack* CeldaEscribible(C_Editor* e, C_Patron** frame, int ch, int linea) {
    if (!m_pSndPlayer) return nullptr;
    C_Patron* p = PatronEscribible(e, frame);
    return p ? p->DamePosTrack(ch, linea) : nullptr;
}

void C_Editor::GrabaNotaPosActual(int nota) {
    if (!m_pSndPlayer) return;
    C_PosTrack* celda = CeldaEscribible(this, &patronframe, canal, m_pSndPlayer->DameLineaActual());
    if (celda) celda->nota = static_cast<uint8_t>(nota);
}

void C_Editor::GrabaInstrPosActual(int n) {
    if (!m_pSndPlayer) return;
    C_PosTrack* celda = CeldaEscribible(this, &patronframe, canal, m_pSndPlayer->DameLineaActual());
    if (celda) celda->instrumento = static_cast<uint8_t>(n);
}

void C_Editor::GrabaEfectoPosActual(int n) {
    if (!m_pSndPlayer) return;
    C_PosTrack* celda = CeldaEscribible(this, &patronframe, canal, m_pSndPlayer->DameLineaActual());
    if (celda) celda->efecto = static_cast<uint8_t>(n);
}

void C_Editor::GrabaParmEfPosActual(int n) {
    if (!m_pSndPlayer) return;
    C_PosTrack* celda = CeldaEscribible(this, &patronframe, canal, m_pSndPlayer->DameLineaActual());
    if (celda) celda->parametro = static_cast<uint8_t>(n);
}

void C_Editor::GrabaVolPosActual(int volumen, int ch, int linea) {
    if (!m_pSndPlayer) return;
    // -1 stands for the cursor channel here and for the player's current line below; the two can
    // be given independently.
    if (ch == -1) ch = canal;
    if (linea == -1) linea = m_pSndPlayer->DameLineaActual();
    C_PosTrack* celda = CeldaEscribible(this, &patronframe, ch, linea);
    if (celda) celda->volumen = static_cast<uint16_t>(volumen);
}

// ---------------------------------------------------------------------------------------------
// Record channels

void C_Editor::SetRecChannel(int ch, bool on) {
    if (ch < 0 || ch >= kMaxCanales) return;
    canalesrec[ch] = on;
    // A channel just switched on becomes the current one, but the check below moves away from it
    // again if it is muted or beyond the song's channels. Switching off the current channel moves
    // on in the same way.
    if (on) canalrecactual = ch;
    AseguraActualRecChannel();
}

bool C_Editor::DameRecChannel(int ch) const { return ch >= 0 && ch < kMaxCanales && canalesrec[ch]; }

bool C_Editor::EsValidoCanalParaRec(int ch) const {
    if (ch < 0 || ch >= kMaxCanales || !canalesrec[ch]) return false;
    // The record flags cover kMaxCanales channels whatever the song uses, so a flag may stay set
    // on a channel the active song lacks. Such a channel is skipped without losing its flag.
    if (ch >= CanalesCancion()) return false;
    return !(m_pSndPlayer && m_pSndPlayer->DameCanalMute(ch));
}

void C_Editor::AseguraActualRecChannel() {
    // -1 means that the last search found nothing. Channel 0 is tried first, since a channel may
    // have been enabled or unmuted in the meantime.
    if (canalrecactual == -1) canalrecactual = 0;
    if (EsValidoCanalParaRec(canalrecactual)) return;
    FindNEWRecChannel();
}

int C_Editor::GetActualRecChannel() {
    AseguraActualRecChannel();
    return canalrecactual;
}

void C_Editor::FindNEWRecChannel() {
    // Searches forward from the channel after the current one, then wraps to 0. With 1 and 3
    // valid, 1 leads to 3 and 3 leads back to 1.
    for (int ch = std::max(canalrecactual + 1, 0); ch < kMaxCanales; ch++) {
        if (EsValidoCanalParaRec(ch)) {
            canalrecactual = ch;
            return;
        }
    }
    // This pass covers the current channel as well, so when it is the one valid channel it is
    // chosen again.
    for (int ch = 0; ch < kMaxCanales; ch++) {
        if (EsValidoCanalParaRec(ch)) {
            canalrecactual = ch;
            return;
        }
    }
    canalrecactual = -1;
}

// ---------------------------------------------------------------------------------------------
// Current objects and banks (positions 1..8 in banks of eight)

void C_Editor::PonSubInstrActual(int n) {
    // Positions count from 1 and banks from 0, so position 3 in bank 2 gives 3 + 2 * 8 = 19. The
    // resulting number is also one-based; the song's slot is that number minus 1.
    subinstr = std::clamp(n, 1, kPosicionesBanco);
    instractual = subinstr + bancoinstr * kPosicionesBanco;
}

void C_Editor::PonSubSynthActual(int n) {
    subsynth = std::clamp(n, 1, kPosicionesBanco);
    synthactual = subsynth + bancosynth * kPosicionesBanco;
}

// The position is kept as asked while the resulting number is capped at kNumEfectos. If that is
// ten, position 5 in bank 1 would be 13 and becomes 10, with subfx still 5.
void C_Editor::PonSubFXActual(int n) {
    subfx = std::clamp(n, 1, kPosicionesBanco);
    // The second bank has only two slots.
    efectoactual = std::min(subfx + bancofx * kPosicionesBanco, kNumEfectos);
}

void C_Editor::PonSubInstrOrigActual(int n) {
    instrorig = std::clamp(n, 1, kPosicionesBanco) + bancoinstr * kPosicionesBanco;
}

// Changing the bank leaves instractual alone; the new bank takes effect in it at the next
// PonSubInstrActual. The synth and effect banks work the same way.
void C_Editor::PonBancoInstrActual(int b) { bancoinstr = std::clamp(b, 0, kBancosInstr - 1); }

void C_Editor::PonBancoSynthActual(int b) { bancosynth = std::clamp(b, 0, kBancosSynth - 1); }

void C_Editor::PonBancoFXActual(int b) { bancofx = std::clamp(b, 0, kBancosFX - 1); }

// Samples are numbered from 0, unlike instruments, synths and effects, so no 1 is subtracted when
// one is looked up.
void C_Editor::PonSampleActual(int n) { sampleactual = std::clamp(n, 0, kMaxSamplesInstrumento - 1); }

void C_Editor::PonSampleOrigActual(int n) { sampleorig = std::clamp(n, 0, kMaxSamplesInstrumento - 1); }

// ---------------------------------------------------------------------------------------------
// Parameters of the current effect and synth

namespace {

// Takes a zero-based slot. Callers pass the one-based current number minus 1, so a number of 0
// becomes -1 and gives null instead of an access outside the table.
CEffect* EfectoActual(int slot) {
    if (!m_pSndPlayer || slot < 0 || slot >= kNumEfectos) return nullptr;
    return m_pSndPlayer->DameMixer()->GetEffect(slot);
}

CSynth* SynthActual(int slot) {
    C_Cancion* c = m_pSndPlayer ? m_pSndPlayer->DameCancionActiva() : nullptr;
    if (!c || slot < 0 || slot >= kMaxSynths) return nullptr;
    return c->DameSynth(slot);
}

// The null test comes first because the count is asked of the object itself. Callers can therefore
// pass on whatever the slot lookup returned.
template <class T>
bool ParamValido(T* objeto, int i) {
    return objeto && i >= 0 && i < objeto->GetNumParams();
}

template <class T>
void SumaParametro(T* objeto, int i, float paso) {
    if (!ParamValido(objeto, i)) return;
    // The clamp makes the last step land on the limit: 0.9995 + 0.001 gives 1.0, and stepping down
    // from 0.0004 gives 0.0.
    objeto->SetParameter(i, std::clamp(objeto->GetParameter(i) + paso, 0.0f, 1.0f));
}

}  // namespace

void C_Editor::AumentaParamEffect(int i) { SumaParametro(EfectoActual(efectoactualframe - 1), i, kPasoParametro); }

void C_Editor::DecrementaParamEffect(int i) {
    SumaParametro(EfectoActual(efectoactualframe - 1), i, -kPasoParametro);
}

void C_Editor::AumentaParamSynth(int i) { SumaParametro(SynthActual(synthactualframe - 1), i, kPasoParametro); }

void C_Editor::DecrementaParamSynth(int i) {
    SumaParametro(SynthActual(synthactualframe - 1), i, -kPasoParametro);
}

void C_Editor::PonParamEffect(int i, float v) {
    CEffect* e = EfectoActual(efectoactualframe - 1);
    if (ParamValido(e, i)) e->SetParameter(i, v);
}

void C_Editor::PonParamSynth(int i, float v) {
    CSynth* s = SynthActual(synthactualframe - 1);
    if (ParamValido(s, i)) s->SetParameter(i, v);
}

float C_Editor::DameParamEffect(int i) {
    CEffect* e = EfectoActual(efectoactualframe - 1);
    return ParamValido(e, i) ? e->GetParameter(i) : 0.0f;
}

float C_Editor::DameParamSynth(int i) {
    CSynth* s = SynthActual(synthactualframe - 1);
    // A synth may report a value outside the range; 1.2 is returned as 1.0. A missing synth or an
    // index out of range reads as 0.
    return ParamValido(s, i) ? std::clamp(s->GetParameter(i), 0.0f, 1.0f) : 0.0f;
}

void C_Editor::AumentaActualParamEffect() {
    CEffect* e = EfectoActual(efectoactualframe - 1);
    if (!e) return;
    const int n = e->GetNumParams();
    // paramefecto is the first row shown, and scrolling stops once the last twelve parameters fill
    // the list: with 20 parameters it stops at 8, showing 8 to 19. A list shorter than twelve rows
    // does not scroll past 0.
    if (n >= kFilasListaParametros ? paramefecto < n - kFilasListaParametros : paramefecto < 0) paramefecto++;
}

void C_Editor::AumentaActualParamSynth() {
    CSynth* s = SynthActual(synthactualframe - 1);
    if (!s) return;
    const int n = s->GetNumParams();
    if (n >= kFilasListaParametros ? paramsynth < n - kFilasListaParametros : paramsynth < 0) paramsynth++;
}

void C_Editor::DecrementaActualParamEffect() {
    if (paramefecto > 0) paramefecto--;
}

void C_Editor::DecrementaActualParamSynth() {
    if (paramsynth > 0) paramsynth--;
}

// ---------------------------------------------------------------------------------------------
// Hand-over of loaded objects

void C_Editor::SetSongNEW(C_Cancion* c, const char* nombre, bool nuevos) {
    // One song can wait at a time and the newest wins. The comparison keeps a song that is handed
    // over twice from being deleted while it is still pending. Ownership passes to the editor
    // until SwapPendientes activates the song.
    if (cancionpendiente && cancionpendiente != c) delete cancionpendiente;
    cancionpendiente = c;
    delete[] nombrecancionpendiente;
    nombrecancionpendiente = nullptr;
    if (nombre) {
        const size_t n = std::strlen(nombre);
        // The name is copied, terminator included, so the caller's buffer need not last until the
        // swap.
        nombrecancionpendiente = new char[n + 1];
        std::memcpy(nombrecancionpendiente, nombre, n + 1);
    }
    nuevoschunks = nuevos;
}

void C_Editor::SetInstrumentNEW(int slot, C_Instrumento* ins, const char* nombre) {
    // A refused hand-over frees only the refused object.
    if (slot < 0 || slot >= kMaxInstrumentos) {
        // The editor owns what it is handed even when it refuses it. An object that is already
        // pending stays with its earlier, valid slot and must not be freed here.
        if (ins != instrpendiente) delete ins;
        return;
    }
    if (instrpendiente && instrpendiente != ins) delete instrpendiente;
    instrpendiente = ins;
    slotinstrpendiente = slot;
    CopiaNombre(nombreinstrpendiente, nombre);
}

void C_Editor::SetSampleNEW(int slotins, int slotsam, C_Sample* s, const char* nombre) {
    if (slotins < 0 || slotins >= kMaxInstrumentos || slotsam < 0 || slotsam >= kMaxSamplesInstrumento) {
        if (s != samplependiente) delete s;
        return;
    }
    if (samplependiente && samplependiente != s) delete samplependiente;
    samplependiente = s;
    // The target slots are stored with the sample, so changing the current instrument before the
    // swap does not redirect it.
    slotinstrsample = slotins;
    slotsample = slotsam;
    CopiaNombre(nombresamplependiente, nombre);
}

void C_Editor::SetSynthNEW(int slot, CSynth* s) {
    if (slot < 0 || slot >= kMaxSynths) {
        if (s != synthpendiente) delete s;
        return;
    }
    if (synthpendiente && synthpendiente != s) delete synthpendiente;
    synthpendiente = s;
    slotsynthpendiente = slot;
    // A null synth is a request to empty the slot. The flag tells that request apart from having
    // nothing pending, since the pointer is null in both cases.
    pidequitarsynth = s == nullptr;
}

void C_Editor::SetFXNEW(int slot, CEffect* e) {
    if (slot < 0 || slot >= kNumEfectos) {
        if (e != efectopendiente) delete e;
        return;
    }
    // A pending effect was never started, so it is only destroyed.
    if (efectopendiente && efectopendiente != e) delete efectopendiente;
    // The list goes back to its top, because the new effect may have fewer parameters than the old
    // scroll position assumes.
    paramefecto = 0;
    efectopendiente = e;
    slotefectopendiente = slot;
    pidequitarefecto = e == nullptr;
}

bool C_Editor::HayObjetosPendientes() const {
    // The request flags count too: a removal has no object waiting, so the pointers alone would
    // miss it.
    return cancionpendiente || instrpendiente || samplependiente || synthpendiente || efectopendiente ||
           pidequitarsynth || pidequitarefecto || pideborrartodosfx || pideborrarinstr || pideborrarsample;
}

void C_Editor::LiberaPendientes() {
    // For objects that were handed over but not yet swapped in. Clearing each pointer after its
    // delete lets this run again without freeing anything twice.
    delete skinpendiente;
    skinpendiente = nullptr;
    delete cancionpendiente;
    cancionpendiente = nullptr;
    delete[] nombrecancionpendiente;
    nombrecancionpendiente = nullptr;
    delete instrpendiente;
    instrpendiente = nullptr;
    delete samplependiente;
    samplependiente = nullptr;
    delete synthpendiente;
    synthpendiente = nullptr;
    delete efectopendiente;
    efectopendiente = nullptr;
}

int C_Editor::LoadSkin(const char* nombre) {
    if (!nombre || !GMain::IsSkinFile(nombre)) return 0;
    // The configuration remembers the skin by name; one it could not write back is not taken.
    if (!CCfgTracker::TextoGuardable(nombre)) {
        MuestraAviso("A skin whose name holds a double quote or a line break can't be used");
        return 1;
    }
    CSuperFile* pack = new CSuperFile(nombre);
    // The pack is opened before the pending one is touched, so a file that does not open leaves an
    // earlier request in place. The return value is 0 here as well as after a successful request;
    // 1 reports the refused name above.
    if (!pack->IsOpen()) {
        delete pack;
        return 0;
    }
    // The load may run in the middle of a frame (the disk page draws while it loads): the pages
    // of this frame may still hold surface ids of the old skin, so the swap waits for the next.
    delete skinpendiente;
    skinpendiente = pack;
    std::snprintf(nombreskinpendiente, sizeof nombreskinpendiente, "%s", nombre);
    return 0;
}

void C_Editor::CambiaSkinPendiente() {
    if (!skinpendiente) return;
    CSuperFile* pack = skinpendiente;
    // The request is cleared first, and ownership of the pack passes to GMain::sfSkin. The name
    // reaches the configuration here rather than in LoadSkin, so a request replaced before the
    // swap is not remembered.
    skinpendiente = nullptr;
    if (g_pCfgTracker) std::snprintf(g_pCfgTracker->skin, kLongTextoCfg, "%s", nombreskinpendiente);
    delete GMain::sfSkin;
    GMain::sfSkin = pack;
    if (CVideo* video = GMain::GetVideo()) {
        // Surfaces made from the old skin are released and their ids set to 0, the value for no
        // surface. This precedes alCambiarSkin, which runs with the new pack already in place and
        // no old ids left.
        for (uint32_t& id : BitmapsId) {
            if (id) video->UnLoadBimap(static_cast<int>(id));
            id = 0;
        }
        video->PonSurfacesRestauradas(true);
        if (alCambiarSkin) alCambiarSkin();
    }
    return;
}

int C_Editor::ShowNextLoaderModsError(void*) {
    C_Editor* e = m_pEditor;
    if (!e) return 1;
    // Each call shows one message and advances the index. With two messages, the first two calls
    // open alerts 0 and 1, and the third closes the menu and clears alertaabierta. The second
    // bound keeps the index inside the array.
    if (e->siguientemensajeloader < e->nummensajesloader && e->siguientemensajeloader < kMaxMensajesLoader) {
        const int i = e->siguientemensajeloader++;
        if (alAbrirAlerta) alAbrirAlerta(e->mensajesloader[i]);
        return 1;
    }
    if (alCerrarMenu) alCerrarMenu();
    e->alertaabierta = 0;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The frame step

void C_Editor::SwapPendientes() {
    // Applies the waiting requests in a fixed order. The instrument goes in before the sample, so
    // a sample for the same slot lands in the new instrument. The song comes last, so whatever was
    // swapped in above it in the same frame went into the outgoing song.
    C_Cancion* c = m_pSndPlayer->DameCancionActiva();
    C_Mixer* mixer = m_pSndPlayer->DameMixer();

    // A plug-in's editor never outlives the plug-in: it closes before a swap below deletes it.
    if (editorplugin.EditaAlgo()) {
        // A new song or the clearing of the effects closes whichever editor is open. A single
        // synth or effect swap closes it just when the edited object sits in the target slot, so
        // loading into another slot leaves the editor open.
        bool muere = cancionpendiente != nullptr || pideborrartodosfx;
        if ((synthpendiente || pidequitarsynth) && c && editorplugin.Edita(c->DameSynth(slotsynthpendiente)))
            muere = true;
        if ((efectopendiente || pidequitarefecto) && editorplugin.Edita(mixer->GetEffect(slotefectopendiente)))
            muere = true;
        if (muere) CierraEditorPlugin();
    }

    if (pideborrarinstr) {
        // instractualframe counts from 1, hence the range and the subtraction. The flag is cleared
        // even when the slot is empty, so the request cannot linger and delete an instrument
        // loaded there later.
        if (c && instractualframe >= 1 && instractualframe <= kMaxInstrumentos && c->DameInstrumento(instractualframe - 1)) {
            SinMezcla guarda;
            m_pSndPlayer->Stop(true, 1);
            c->PonInstrumento(static_cast<unsigned short>(instractualframe - 1), nullptr);
        }
        pideborrarinstr = false;
    }

    if (pideborrarsample) {
        C_Instrumento* ins = (c && instractualframe >= 1) ? c->DameInstrumento(instractualframe - 1) : nullptr;
        if (ins && ins->DameSample(sampleactualframe)) {
            SinMezcla guarda;
            m_pSndPlayer->Stop(true, 1);
            // The pointer PonSample returns is freed here, while mixing is still off.
            delete ins->PonSample(static_cast<unsigned short>(sampleactualframe), nullptr, true);
        }
        pideborrarsample = false;
    }

    if (instrpendiente) {
        if (c) {
            SinMezcla guarda;
            m_pSndPlayer->Stop(true, 1);
            // The replacement takes over the slot's mix settings, so loading another instrument
            // does not change level, balance, mute, sends or subgroups. They must be read before
            // PonInstrumento puts the new one in the slot.
            if (C_Instrumento* viejo = c->DameInstrumento(slotinstrpendiente)) {
                instrpendiente->gain = viejo->gain;
                instrpendiente->balance = viejo->balance;
                instrpendiente->PonMuted(viejo->DameMuted());
                instrpendiente->PonWaveOutOn(viejo->DameWaveOutOn());
                for (int i = 0; i < kNumEfectosEnvio; i++) {
                    instrpendiente->envios[i].on = viejo->envios[i].on;
                    instrpendiente->envios[i].nivel = viejo->envios[i].nivel;
                }
                for (int g = 0; g < kNumSubGrupos; g++) instrpendiente->subgrupos[g] = viejo->subgrupos[g];
            }
            c->PonInstrumento(static_cast<unsigned short>(slotinstrpendiente), instrpendiente);
            CopiaNombre(ultimoinstrumento, nombreinstrpendiente);
        } else {
            // Without an active song the object has nowhere to go, and the editor still owns it.
            delete instrpendiente;
        }
        instrpendiente = nullptr;
    }

    if (synthpendiente || pidequitarsynth) {
        if (c) {
            SinMezcla guarda;
            m_pSndPlayer->Stop(true, 1);
            CSynth* viejo = c->DameSynth(slotsynthpendiente);
            // Settings carry over when one synth replaces another. A removal has no new synth to
            // receive them, and an empty slot has none to give.
            if (synthpendiente && viejo) {
                synthpendiente->gain = viejo->gain;
                synthpendiente->balance = viejo->balance;
                synthpendiente->muted = viejo->muted;
                synthpendiente->waveout = viejo->waveout;
                for (int i = 0; i < kNumEfectosEnvio; i++) {
                    synthpendiente->envios[i].on = viejo->envios[i].on;
                    synthpendiente->envios[i].nivel = viejo->envios[i].nivel;
                }
                for (int g = 0; g < kNumSubGrupos; g++) synthpendiente->subgrupos[g] = viejo->subgrupos[g];
            }
            c->PonSynth(static_cast<unsigned short>(slotsynthpendiente), synthpendiente);
        } else {
            delete synthpendiente;
        }
        synthpendiente = nullptr;
        pidequitarsynth = false;
    }

    if (samplependiente) {
        if (c) {
            SinMezcla guarda;
            m_pSndPlayer->Stop(true, 1);
            C_Instrumento* ins = c->DameInstrumento(slotinstrsample);
            if (!ins) {
                // A sample may be aimed at an empty slot, in which case an instrument is made to
                // hold it.
                ins = new C_Instrumento;
                c->PonInstrumento(static_cast<unsigned short>(slotinstrsample), ins);
            }
            if (slotsample == 0) {
                // The sample's name, or the file's when the loader left it empty.
                const char* origen = samplependiente->GetName()[0] ? samplependiente->GetName() : nombresamplependiente;
                // Either kind of separator may occur in a path, and the later one wins. It is
                // applied just to the file's name, so a slash inside the sample's own name is
                // kept: "kits/Kick.wav" becomes "Kick.wav".
                const char* barra = std::max(std::strrchr(origen, '/'), std::strrchr(origen, '\\'));
                if (barra && !samplependiente->GetName()[0]) origen = barra + 1;
                char nombre[kLargoNombre];
                CopiaNombre(nombre, origen);
                // Cuts from the last dot, so "Kick.01.wav" becomes "Kick.01". This applies to the
                // sample's own name as well.
                if (char* punto = std::strrchr(nombre, '.')) *punto = '\0';
                ins->PonNombre(nombre);
            }
            delete ins->PonSample(static_cast<unsigned short>(slotsample), samplependiente, false);
            CopiaNombre(ultimosample, nombresamplependiente);
        } else {
            delete samplependiente;
        }
        samplependiente = nullptr;
    }

    if (pideborrartodosfx) {
        {
            SinMezcla guarda;
            for (int i = 0; i < kNumEfectos; i++) mixer->SetEffect(i, nullptr);
        }
        pideborrartodosfx = false;
        pidequitarefecto = false;
        // An effect still waiting is dropped along with its removal flag, so the block below does
        // not put anything back into the slots just cleared.
        delete efectopendiente;
        efectopendiente = nullptr;
    }

    if (efectopendiente || pidequitarefecto) {
        {
            // The inner braces end the guard, and with it the mixing pause, before the request is
            // cleared. The effect goes to the mixer, so this works without a song; the song just
            // receives its name.
            SinMezcla guarda;
            if (efectopendiente && c) c->SetFXName(slotefectopendiente, efectopendiente->GetName());
            mixer->SetEffect(slotefectopendiente, efectopendiente);
        }
        efectopendiente = nullptr;
        pidequitarefecto = false;
    }

    if (cancionpendiente) {
        {
            SinMezcla guarda;
            m_pSndPlayer->Stop(true, 1);
            m_pSndPlayer->ActivaCancion(cancionpendiente);
            cancionpendiente = nullptr;
            delete efectopendiente;
            efectopendiente = nullptr;
            // Solo does not carry over to a new song. If a channel solo was on, AplicaSoloCanal
            // finds solochan off and solochananterior still on, and unmutes the voices in this
            // same frame.
            solo = false;
            solochan = false;
        }
        // If the player still reports playback after the change, it is restarted in the mode it
        // was in, pattern or song. This happens after the guard has ended, with mixing on again.
        if (m_pSndPlayer->DamePlay()) {
            const bool patron = m_pSndPlayer->DamePlayPatron() != 0;
            m_pSndPlayer->Stop(false, 1);
            m_pSndPlayer->Play(patron ? 1 : 0);
        }
        CopiaNombre(ultimacancion, nombrecancionpendiente);
        delete[] nombrecancionpendiente;
        nombrecancionpendiente = nullptr;
        if (nuevoschunks && alAbrirAlerta) {
            alAbrirAlerta("  NEW Chunks Found!!");
            alertaabierta = 1;
        }
        nuevoschunks = false;
    }
}

// While solo is on the mutes are rewritten every frame, so the solo follows the cursor: with
// canalframe 2, voices other than 2 are muted. When solo ends, one pass unmutes every voice,
// including those muted by hand before it. With solo off in both frames, manual mutes are left
// alone.
void C_Editor::AplicaSoloCanal() {
    if (solochan) {
        for (int ch = 0; ch < kNumVoces; ch++) m_pSndPlayer->PonCanalMute(ch, ch != canalframe);
    } else if (solochananterior) {
        for (int ch = 0; ch < kNumVoces; ch++) m_pSndPlayer->PonCanalMute(ch, false);
    }
    solochananterior = solochan;
}

// Takes the snapshot that the frame works from, so later changes to the live values do not show
// halfway through it. It must follow the swaps, or cancionframe could point to a song that was
// just replaced.
void C_Editor::CopiaAFrame() {
    cancionframe = m_pSndPlayer->DameCancionActiva();
    sampleactualframe = sampleactual;
    sampleorigframe = sampleorig;
    soloframe = solo;
    solochanframe = solochan;
    bancoinstrframe = bancoinstr;
    bancosynthframe = bancosynth;
    bancofxframe = bancofx;
    paramefectoframe = paramefecto;
    paramsynthframe = paramsynth;
    instractualframe = instractual;
    synthactualframe = synthactual;
    efectoactualframe = efectoactual;
    instrorigframe = instrorig;
    modonumlineaframe = modonumlinea;
    configstateframe = configstate;
    patternmodeframe = patternmode;
    midioutframe = midiout;
    midiinframe = midiin;
    lineaframe = m_pSndPlayer->DameLineaActual();
    marcajuego = false;
    if (patternmode == 0) PonNumCanalesVisibles(0);
}

void C_Editor::ActualizaCursorFrame() {
    const int canales = CanalesCancion();
    // A new song may have fewer channels than the old one, so a cursor left outside goes back to
    // the first channel and column.
    if (canal >= canales || canal < 0) {
        canal = 0;
        columna = 0;
        primercanal = 0;
    }
    const int visibles = std::max(ochocanales ? 8 : numcanalesvis, 1);
    // Scrolls back so no empty space shows after the last channel: with 16 channels, 8 visible and
    // a first channel of 12, the view starts at 8. With fewer channels than fit, it starts at 0.
    if (primercanal + visibles > canales) primercanal = std::max(canales - visibles, 0);
    // Columns 3 and 4 are not shown while the volume column is hidden, so the cursor steps back to
    // the column before them.
    if (!volcolvisible && (columna == 3 || columna == 4)) columna = 2;
    // The view follows the cursor rather than the cursor jumping into the view.
    if (canal < primercanal) primercanal = canal;
    // Scrolls just far enough to make the cursor's channel the last one visible: channel 11 with 8
    // visible gives 4, showing 4 to 11.
    if (canal >= primercanal + visibles) primercanal = canal - visibles + 1;
    columnaframe = columna;
    primercanalframe = primercanal;
    numcanalesvisframe = numcanalesvis;
    volcolvisibleframe = volcolvisible;
    canalframe = canal;
    estadorecframe = estadorec;

    m_pSndPlayer->DamePatronYLineaActual(patronframe, lineaframe, numpatronframe, posordenframe);
    const C_PosTrack* celda = patronframe ? patronframe->DamePosTrack(canalframe, lineaframe) : nullptr;
    // With no pattern or no cell the fields read as empty. Volume has its own empty value,
    // kVolumenVacio, while the others use 0.
    instrposactual = celda ? celda->instrumento : 0;
    volposactual = celda ? celda->volumen : kVolumenVacio;
    efectoposactual = celda ? celda->efecto : 0;
    parmefposactual = celda ? celda->parametro : 0;
}

// Called once per frame. The order matters: requests are applied first, then the snapshot is
// taken, then the cursor is fitted to the resulting song, and the selection is copied after its
// last change.
void C_Editor::Actualiza(int) {
    // First of all, before any page of this frame draws from the skin.
    CambiaSkinPendiente();
    // The skin can change without a player, but everything below uses it without a further check.
    if (!m_pSndPlayer) return;

    if (pideselinicio) {
        // Runs before the cursor snapshot is renewed, so the selection is anchored where the
        // cursor was in the previous frame. The extension further down uses the renewed cursor:
        // moving from channel 2 to 3 selects both. If both requests arrive in one frame, the start
        // wins and the extension is dropped.
        selx0 = selx1 = XCeldaCursor(canalframe);
        sely0 = sely1 = kFilaCursorY;
        selcanal0 = selcanal1 = canalframe;
        sellinea0 = sellinea1 = lineaframe;
        seleccionvalida = true;
        pideselinicio = false;
        pideselextiende = false;
    }

    SwapPendientes();
    AplicaSoloCanal();

    if (modoDiscoConMixer) {
        // The hook is optional. Modes other than 1, 2 and 3 leave modosynth as it was.
        const int modo = modoDiscoConMixer();
        if (modo == 3) modosynth = true;
        else if (modo == 1 || modo == 2) modosynth = false;
    }

    CopiaAFrame();
    // Repeated each frame after the swaps, so the song is given the mixer's present effects and
    // not a list from before a change.
    if (cancionframe) cancionframe->PonEfectosVivos(m_pSndPlayer->DameMixer()->DameEfectos());
    ActualizaCursorFrame();

    if (pideselextiende) {
        SeleccionEnd(XCeldaCursor(canalframe), kFilaCursorY, false);
        pideselinicio = false;
        pideselextiende = false;
    }

    // Line moves asked for since the last frame are counted and carried out one by one here. The
    // reset below also discards a negative count, which the loops skip.
    for (; lineasarriba > 0; lineasarriba--) MueveArribaLineaInterno();
    for (; lineasabajo > 0; lineasabajo--) MueveAbajoLineaInterno();
    lineasarriba = lineasabajo = 0;

    // Read again because the moves above may have changed the line since CopiaAFrame.
    lineaframe = m_pSndPlayer->DameLineaActual();
    selx0frame = selx0;
    sely0frame = sely0;
    selx1frame = selx1;
    sely1frame = sely1;
    selcanal0frame = selcanal0;
    sellinea0frame = sellinea0;
    selcanal1frame = selcanal1;
    sellinea1frame = sellinea1;
    seleccionvalidaframe = seleccionvalida;

    // Done last because a new song, a mute or the solo handling above may have made the current
    // record channel invalid.
    AseguraActualRecChannel();
}
