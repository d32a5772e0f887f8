// The keyboard side of the screen environment: every key event, from the computer keyboard or a
// MIDI keyboard, ends up here. Queued keys are matched against the shortcut table in a fixed
// order and run their command; held keys repeat on the key clock; the letter rows double as a
// piano that plays (and records) notes of the current instrument.
#include <algorithm>
#include <cstdint>

#include "engine/cancion.h"
#include "engine/instrumento.h"
#include "engine/mixer.h"
#include "engine/patron.h"
#include "engine/sndplayer.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/midi.h"
#include "platform/system.h"
#include "shell/botones.h"
#include "shell/cfgtracker.h"
#include "shell/editor.h"
#include "shell/entorno.h"
#include "shell/gmain.h"
#include "shell/keyboard.h"

// Octave offset in semitones, added to each piano and MIDI note by NotaPiano. The shortcuts below
// keep it between -48 and 24 in steps of 12.
int escalaTeclado = 0;

// Table rows of the lower piano, in pitch order: the position in the list, not the row number,
// gives the note, so index 0 is note 48.
const int ShortCutsPianoDown[kNumPianoDown] = {56, 57, 58, 59, 60, 61, 62, 63, 64,
                                               65, 66, 67, 68, 69, 70, 71, 72};
// The upper piano starts an octave above the lower one, at note 60, so the two overlap from "C1"
// to "E1".
const int ShortCutsPianoUp[kNumPianoUp] = {73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83,
                                           84, 85, 86, 87, 88, 89, 90, 91, 92, 93};

// Commands that belong to the pages, held as function pointers. An entry may be null: Llama and
// Transpone then do nothing, though the shortcut still takes its key.
TComandosPaginas ComandosPaginas;

namespace {

// Key codes the dispatcher knows by themselves.
constexpr int kTeclaN = 13;
constexpr int kTeclaY = 24;
constexpr int kTeclaEnter = 37;
constexpr int kTeclaF8 = 47;
// Left Shift, left Ctrl and Alt are in no default row; FuncionActualizaTeclas turns them into the
// shift, ctrl and alt flags that the rows are matched against.
constexpr int kTeclaShiftIzq = 54;
constexpr int kTeclaCtrlIzq = 56;
constexpr int kTeclaAlt = 67;

// After a long stall at most ten repeat ticks run in one frame, so a held key does not fire a
// burst.
constexpr int kMaxTicksPorFrame = 10;
// A MIDI device that never runs dry must not hold the frame: what is left waits for the next one.
constexpr int kMaxMensajesMidiPorFrame = 4096;
// Highest note the piano yields; NotaPiano clamps to 0 to 95, and the result also indexes
// pianovoz.
constexpr int kUltimaNotaPiano = 95;
// Marks a note without a sounding voice. It lies just above the accepted voice numbers, 0 to 255.
constexpr uint16_t kSinVoz = 256;
// The arrow rows, matched by key alone so that Alt can turn a cursor move into a selection.
constexpr int kPrimeraFilaCursor = 94, kUltimaFilaCursor = 97;
constexpr int kPosicionesBanco = 8;

enum TipoLista { kListaInstrumentos = 0, kListaSynths = 1, kListaEfectos = 2 };

CInput* Input() { return GMain::m_pInput; }

const TShortcutData* Fila(int fila) {
    if (g_pCfgTracker) return g_pCfgTracker->shortcuts.GetShortcut(fila);
    // Without a configuration (tools and tests that build no record) the defaults apply.
    static const TKeybShortcutDataList porDefecto;
    // Built on first use and then kept, so the returned row pointers stay valid.
    return porDefecto.GetShortcut(fila);
}

// Chooses between the two repeat flags: repeatRec when enGrabacion is set, repeat otherwise.
bool FilaRepite(int fila, bool enGrabacion) {
    if (g_pCfgTracker) return enGrabacion ? g_pCfgTracker->IsShortcutRepeatRec(fila) : g_pCfgTracker->IsShortcutRepeat(fila);
    const TShortcutData* f = Fila(fila);
    return f && (enGrabacion ? f->repeatRec : f->repeat) != 0;
}

// Delay before a held key starts to repeat, counted in key clock ticks rather than milliseconds.
uint32_t RetardoRepeticion() { return g_pCfgTracker ? g_pCfgTracker->ticksDelayKeyb : 7u; }

bool Grabando() { return m_pEditor && m_pEditor->DameEstadoRec(); }
bool Tocando() { return m_pSndPlayer && m_pSndPlayer->DamePlay() != 0; }

// The cursor moves on by the edit step; while the song plays the replayer moves the line itself.
void Abajo() {
    if (m_pEditor && !Tocando()) m_pEditor->MueveAbajoLineas(m_pEditor->DameSaltoEdicion());
}

// Unlike Abajo, steps even while the song plays. Used by the commands that audition or clear
// cells.
void SiempreAbajo() {
    if (m_pEditor) m_pEditor->MueveAbajoLineas(m_pEditor->DameSaltoEdicion());
}

// Until a page supplies the function, the list counts as the instrument list.
int TipoListaInstrumentos() { return ComandosPaginas.GetInstrListType ? ComandosPaginas.GetInstrListType() : 0; }

void Llama(FuncBoton f) {
    if (f) f(nullptr);
}

void Transpone(FuncBoton f, int sentido) {
    if (!f) return;
    // The direction, -1 or +1, travels in palabra1. The block lives on this stack frame, so the
    // command has to use it before returning.
    C_ParamBotones params;
    params.palabra1 = sentido;
    f(&params);
}

// The cell the edit model's writes at the cursor go to (channel under the cursor, the replayer's
// line), so that two digits typed within one frame build on each other. An empty cell when there
// is no pattern yet.
C_PosTrack CeldaCursor() {
    C_PosTrack celda;
    if (!m_pEditor || !m_pSndPlayer) return celda;
    C_Patron* patron = m_pEditor->DamePatronActual();
    const C_PosTrack* c = patron ? patron->DamePosTrack(m_pEditor->DameCanalCursor(), m_pSndPlayer->DameLineaActual())
                                 : nullptr;
    // A copy, so the caller's later writes do not alter the values it is still combining digits
    // from.
    if (c) c->CopiaA(&celda);
    return celda;
}

// The cell of the frame pattern at (channel, frame line), or null.
const C_PosTrack* CeldaFrame(int canal) {
    C_Patron* patron = m_pEditor ? m_pEditor->DamePatronActual() : nullptr;
    return patron ? patron->DamePosTrack(canal, m_pEditor->DameLineaActual()) : nullptr;
}

// Plays the note of a pattern cell in its own channel, as the replayer would.
void TocaCelda(int canal) {
    if (!m_pSndPlayer || canal < 0 || canal >= kMaxCanales) return;
    const C_PosTrack* c = CeldaFrame(canal);
    // Cells number instruments from 1, with 0 for none, while the player counts from 0: a cell
    // holding 5 plays instrument 4. The note test drops both the empty and the key-off mark.
    if (!c || c->instrumento == 0 || c->nota >= kNotaVacia) return;
    if (m_pSndPlayer->DameCanalMute(canal)) return;
    m_pSndPlayer->PlayInsEsperaInChannel(c->nota, static_cast<uint8_t>(c->instrumento - 1), canal, 255);
}

// Deletes nothing itself: si is handed to the dialog as one answer and MenuExit as the other.
void AbreAlertaBorrado(const char* texto, FuncBoton si) {
    PreparaAlerta(1, 25, 26, texto, si, MenuExit);
    MenuExit(nullptr);
}

C_Cancion* Cancion() { return m_pSndPlayer ? m_pSndPlayer->DameCancionActiva() : nullptr; }

void PideBorrado() {
    if (!m_pEditor) return;
    C_Cancion* cancion = Cancion();
    switch (TipoListaInstrumentos()) {
        case kListaInstrumentos:
            // The dialog opens only for an occupied slot. Instrument and synth numbers count from
            // 1 in the edit model, hence the - 1; the effect number below counts from 0 and is
            // passed as it is.
            if (cancion && cancion->DameInstrumento(m_pEditor->DameInstrActual() - 1))
                AbreAlertaBorrado("     Delete Instrument??", EliminaInstrumentoActual);
            break;
        case kListaSynths:
            if (cancion && cancion->DameSynth(m_pEditor->DameSynthActual() - 1))
                AbreAlertaBorrado("     Delete Synth??", EliminaSynthActual);
            break;
        case kListaEfectos:
            if (m_pSndPlayer && m_pSndPlayer->DameMixer()->GetEffect(m_pEditor->DameActualEffect()))
                AbreAlertaBorrado("     Delete FX??", EliminaEfectoActual);
            break;
        default:
            break;
    }
}

// False means nothing was asked, which lets row 49 pass its key on to later rows.
bool PideBorradoSample() {
    if (!m_pEditor || TipoListaInstrumentos() != kListaInstrumentos) return false;
    C_Cancion* cancion = Cancion();
    C_Instrumento* ins = cancion ? cancion->DameInstrumento(m_pEditor->DameInstrActual() - 1) : nullptr;
    if (!ins || !ins->DameSample(m_pEditor->DameSampleActual())) return false;
    AbreAlertaBorrado("        Delete sample??", EliminaSampleActual);
    return true;
}

// Previous (-1) or next (+1) item of the listed kind, with its bank.
void CambiaItem(int sentido) {
    if (!m_pEditor) return;
    const int tipo = TipoListaInstrumentos();
    int u;
    if (tipo == kListaInstrumentos || tipo == kListaSynths) {
        const int actual = tipo == kListaInstrumentos ? m_pEditor->DameInstrActual() : m_pEditor->DameSynthActual();
        const int maximo = tipo == kListaInstrumentos ? kMaxInstrumentos : kMaxSynths;
        // Stops at both ends instead of wrapping round. From here on u counts from 1.
        u = std::clamp(actual + sentido, 1, maximo);
    } else if (tipo == kListaEfectos) {
        const int slot = m_pEditor->DameActualEffect();
        // The effect slot counts from 0, so its own number already is the previous item counted
        // from 1, and slot + 2 is the next. Slot 3 gives 3 or 5; slot 7 going forward gives 9,
        // clamped to 8.
        u = std::clamp(sentido < 0 ? slot : slot + 2, 1, kPosicionesBanco);
    } else {
        return;
    }
    // Splits u into a bank from 0 and a position from 1: moving on from instrument 8 gives u = 9,
    // so bank 1 and position 1.
    const int banco = (u - 1) / kPosicionesBanco;
    const int posicion = u - kPosicionesBanco * banco;
    if (tipo == kListaInstrumentos) {
        m_pEditor->PonBancoInstrActual(banco);
        m_pEditor->PonSubInstrActual(posicion);
    } else if (tipo == kListaSynths) {
        m_pEditor->PonBancoSynthActual(banco);
        m_pEditor->PonSubSynthActual(posicion);
    } else {
        m_pEditor->PonBancoFXActual(banco);
        m_pEditor->PonSubFXActual(posicion);
    }
}

// Bank k (0..7) within the current group of eight banks.
int BancoEnGrupo(int banco, int k) { return (banco & ~7) + k; }

// Pages the menu rows open, from row 141 on.
constexpr int kPaginasMenu[] = {C_EntornoTracker::kPaginaAdvEdit, C_EntornoTracker::kPaginaAbout,
                                C_EntornoTracker::kPaginaConfig,  C_EntornoTracker::kPaginaOpDisk,
                                16,                               C_EntornoTracker::kPaginaInstrEd,
                                11,                               C_EntornoTracker::kPaginaPattern,
                                C_EntornoTracker::kPaginaSampleEd};

// Runs the command of a matched row on a key press; false when the row's condition does not
// hold, so that the next row may take the key.
bool EjecutaFila(C_EntornoTracker& entorno, int fila) {
    // With no edit model each row declines, so the key still reaches the modifier handling.
    C_Editor* ed = m_pEditor;
    if (!ed) return false;
    // Column under the cursor: 0 note, 1 and 2 instrument digits, 3 and 4 volume digits, 5 effect,
    // 6 and 7 parameter digits.
    const int columna = ed->DameColumnaCanalActual();
    switch (fila) {
        case 0: ed->PlayCancion(); return true;
        case 1: ed->PlayPatron(); return true;
        case 2: ed->StopOrRecCancion(); return true;
        case 3: ed->MueveArribaLineasClip(16); return true;
        case 4: ed->MueveAbajoLineasClip(16); return true;
        case 5: ed->MuevePatALinea(0); return true;
        case 6: ed->MuevePatALinea(256); return true;
        case 7: ed->MueveDerechaCanal(); return true;
        case 8: ed->MueveIzquierdaCanal(true); return true;
        // Clears what the cursor stands on. In the effect columns nothing is erased here, though
        // the cursor still steps; rows 135 to 137 clear effects.
        case 9: {
            if (!Grabando()) return false;
            if (columna == 0) {
                int linea = 0;
                ed->GrabaNotaActInsPosActual(kNotaVacia, false, linea, false);
            } else if (columna == 1 || columna == 2) {
                ed->GrabaInstrPosActual(0);
            } else if (columna == 3 || columna == 4) {
                ed->GrabaVolPosActual(kVolumenVacio, -1, -1);
            }
            Abajo();
            return true;
        }
        case 10:
            if (!Grabando()) return false;
            ed->CorreCanalLineaAbajo();
            return true;
        case 11:
            if (!Grabando()) return false;
            ed->CorreCanalLineaArriba();
            return true;
        case 12: ed->CortaPistaActual(); return true;
        case 13: ed->CopiaPistaActual(); return true;
        case 14: ed->PegaPistaActual(); return true;
        case 15: ed->CortaPatronActual(); return true;
        case 16: ed->CopiaPatronActual(); return true;
        case 17: ed->PegaPatronActual(); return true;
        case 18: ed->CortaSeleccionActual(); return true;
        case 19: ed->CopiaSeleccionActual(); return true;
        case 20: ed->PegaSeleccionActual(); return true;
        case 28: Llama(ComandosPaginas.AumentaAdd); return true;
        case 29: Llama(ComandosPaginas.DecrementaAdd); return true;
        case 30: {
            if (!Grabando()) return false;
            int linea = 0;
            ed->GrabaNotaActInsPosActual(kNotaKeyOff, true, linea, false);
            Abajo();
            return true;
        }
        case 31: Llama(ComandosPaginas.AvanzaSigOrdenPatron); return true;
        case 32: Llama(ComandosPaginas.RetrocedeAntOrdenPatron); return true;
        case 33: Llama(ComandosPaginas.AvanzaSigPatron); return true;
        case 34: Llama(ComandosPaginas.RetrocedeAntPatron); return true;
        case 48: PideBorrado(); return true;
        case 49: return PideBorradoSample();
        case 50: CambiaItem(-1); return true;
        case 51: CambiaItem(+1); return true;
        case 52: ed->ActivaDesactivaSolo(); return true;
        case 114: ed->ActivaDesactivaSoloChan(); return true;
        case 53: ed->PlayCancionFromPos(); return true;
        case 54:
            // Outside the note column the row declines and the search goes on.
            if (columna != 0) return false;
            TocaCelda(ed->DameCanalActual());
            SiempreAbajo();
            return true;
        case 55:
            // Auditions the whole line; TocaCelda skips empty cells and muted channels by itself.
            for (int canal = 0; canal < kMaxCanales; ++canal) TocaCelda(canal);
            SiempreAbajo();
            return true;
        case 94:
        case 95:
        case 96:
        case 97: {
            const bool alt = entorno.DameAlt();
            // Called before the move, so the start of a selection is requested while the cursor
            // still stands on the old cell.
            entorno.CursorMovido(alt);
            if (fila == 94) alt ? ed->AnyadeLineasArriba(1) : ed->MueveArribaLineaInterno();
            if (fila == 95) alt ? ed->AnyadeLineasAbajo(1) : ed->MueveAbajoLineaInterno();
            if (fila == 96) alt ? ed->MueveIzquierdaCanal(true) : ed->MueveIzquierdaCursor();
            if (fila == 97) alt ? ed->MueveDerechaCanal() : ed->MueveDerechaCursor();
            return true;
        }
        case 135:
        case 136:
        case 137: {
            if (!Grabando()) return false;
            // The three rows nest: 135 clears note, instrument, volume and effect, 136 drops the
            // first two from that, and 137 clears just the effect with its parameter.
            if (fila == 135) {
                int linea = 0;
                ed->GrabaNotaActInsPosActual(kNotaVacia, false, linea, false);
                ed->GrabaInstrPosActual(0);
            }
            if (fila != 137) ed->GrabaVolPosActual(kVolumenVacio, -1, -1);
            ed->GrabaEfectoPosActual(0);
            ed->GrabaParmEfPosActual(0);
            SiempreAbajo();
            return true;
        }
        case 138:
            if (!Grabando()) return false;
            ed->CorreTodosCanalesLineaAbajo();
            return true;
        case 139:
            if (!Grabando()) return false;
            ed->CorreTodosCanalesArriba();
            return true;
        case 140: ed->RecPatron(); return true;
        case 150:
            // Row 150 activates two pages, so it cannot sit in kPaginasMenu, which holds one page
            // per row.
            entorno.ActivaMenu(C_EntornoTracker::kPaginaPattern);
            entorno.ActivaMenu(C_EntornoTracker::kPaginaMenu1);
            return true;
        // Odd rows go down and even rows up from here to 182, the order in which the default table
        // is written.
        case 171: Transpone(ComandosPaginas.TransposePistaInstrActual, -1); return true;
        case 172: Transpone(ComandosPaginas.TransposePistaInstrActual, +1); return true;
        case 173: Transpone(ComandosPaginas.TransposePatronInstrActual, -1); return true;
        case 174: Transpone(ComandosPaginas.TransposePatronInstrActual, +1); return true;
        case 175: Transpone(ComandosPaginas.TransposeBloqueInstrActual, -1); return true;
        case 176: Transpone(ComandosPaginas.TransposeBloqueInstrActual, +1); return true;
        case 177: Transpone(ComandosPaginas.TransposePistaAllInstr, -1); return true;
        case 178: Transpone(ComandosPaginas.TransposePistaAllInstr, +1); return true;
        case 179: Transpone(ComandosPaginas.TransposePatronAllInstr, -1); return true;
        case 180: Transpone(ComandosPaginas.TransposePatronAllInstr, +1); return true;
        case 181: Transpone(ComandosPaginas.TransposeBloqueAllInstr, -1); return true;
        case 182: Transpone(ComandosPaginas.TransposeBloqueAllInstr, +1); return true;
        case 183: Llama(ComandosPaginas.SeleccionTodo); return true;
        case 186: Llama(ComandosPaginas.CutSeleccion); return true;
        case 187: Llama(ComandosPaginas.CopySeleccion); return true;
        case 188: Llama(ComandosPaginas.PasteSeleccion); return true;
        case 189: Llama(ComandosPaginas.CropSeleccion); return true;
        case 193:
            if (escalaTeclado > -48) escalaTeclado -= 12;
            return true;
        case 194:
            if (escalaTeclado < 24) escalaTeclado += 12;
            return true;
        case 195: ed->PlayPatronFromPos(); return true;
        // Flipping bit 3 swaps the two groups of eight banks and keeps the place within the group:
        // bank 3 becomes 11, and 11 becomes 3 again.
        case 200: ed->PonBancoInstrActual(ed->DameBancoInstrActual() ^ 8); return true;
        default: break;
    }
    if (fila >= 21 && fila <= 27) {
        // Row 21 gives -48, row 25 gives 4 * 12 - 48 = 0, the start-up value, and row 27 gives 24.
        escalaTeclado = (fila - 21) * 12 - 48;
        return true;
    }
    if (fila >= 35 && fila <= 38) {
        // k is 0 to 3, the lower half of the group; rows 196 to 199 reach the upper half. With the
        // effect list showing, the key is taken without any change.
        const int k = fila - 35;
        const int tipo = TipoListaInstrumentos();
        if (tipo == kListaInstrumentos) ed->PonBancoInstrActual(BancoEnGrupo(ed->DameBancoInstrActual(), k));
        if (tipo == kListaSynths) ed->PonBancoSynthActual(BancoEnGrupo(ed->DameBancoSynthActual(), k));
        return true;
    }
    if (fila >= 40 && fila <= 47) {
        // Positions count from 1: row 40 selects 1 and row 47 selects 8.
        const int posicion = fila - 39;
        switch (TipoListaInstrumentos()) {
            case kListaInstrumentos: ed->PonSubInstrActual(posicion); break;
            case kListaSynths: ed->PonSubSynthActual(posicion); break;
            case kListaEfectos: ed->PonSubFXActual(posicion); break;
            default: break;
        }
        return true;
    }
    // TeclaParametro answers 1 in the note column; the row then declines and the key is left for
    // the piano.
    if (fila >= 98 && fila <= 113) return TeclaParametro(static_cast<unsigned short>(fila - 98)) == 0;
    if (fila >= 115 && fila <= 118) {
        ed->MuevePatALinea((fila - 115) * 16);
        return true;
    }
    if (fila >= 119 && fila <= 134) {
        ed->PonCanalActual(fila - 119);
        return true;
    }
    if (fila >= 141 && fila <= 149) {
        entorno.ActivaMenu(kPaginasMenu[fila - 141]);
        return true;
    }
    if (fila >= 151 && fila <= 160) {
        if (!Grabando()) return false;
        entorno.WriteCmdVol(fila - 151);
        return true;
    }
    if (fila >= 161 && fila <= 170) {
        entorno.ReadCmdVol(fila - 161);
        return true;
    }
    if (fila >= 196 && fila <= 199) {
        // Row 196 gives k = 4, so these four rows pick the fifth to eighth bank of the group.
        ed->PonBancoInstrActual(BancoEnGrupo(ed->DameBancoInstrActual(), fila - 192));
        return true;
    }
    // 184, 185 and 190 to 192 take their key and do nothing.
    return true;
}

// The chain: rows are tried in this order; the sample editor's rows only while it shows.
struct Tramo {
    // Both ends are inclusive.
    int desde, hasta;
    bool soloEditorSamples;
};
// The order settles which row wins a shared key. Piano rows 56 to 93 are absent because
// ActualizaTecladoMIDIpc looks them up itself once the chain is done.
constexpr Tramo kCadena[] = {
    {0, 38, false},    {40, 52, false},   {114, 114, false}, {53, 55, false},   {94, 97, false},
    {98, 113, false},  {115, 182, false}, {183, 189, true},  {190, 200, false},
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Per frame

void C_EntornoTracker::ActualizaTeclas() {
    const uint32_t porSegundo = g_pCfgTracker ? g_pCfgTracker->ticksPerSecKeyb : 25u;
    // 25 ticks a second give 40 ms. Rates of 0 and 1 both give 1000 ms, which avoids a division by
    // zero, and a rate above 1000 would round to 0, hence the floor of 1 below.
    uint32_t periodo = porSegundo >= 2 ? 1000u / porSegundo : 1000u;
    if (periodo == 0) periodo = 1;
    const uint32_t ahora = System::GetTickCount();
    // The unspent part of a period is carried over: 95 ms at a period of 40 gives 2 ticks and
    // leaves 15 for the next frame. Unsigned subtraction stays right when the tick counter wraps.
    const uint32_t transcurrido = ahora - ultimoticktecla + restotecla;
    uint32_t ticks = transcurrido / periodo;
    restotecla = transcurrido - ticks * periodo;
    ultimoticktecla = ahora;
    // Capped after the remainder is taken, so surplus ticks are dropped rather than saved for
    // later frames.
    ticks = std::min<uint32_t>(ticks, kMaxTicksPorFrame);

    CInput* input = Input();
    if (input) {
        input->GetKeyboard();
        const int cuantas = input->numteclas;
        for (int i = 0; i < cuantas; ++i) {
            CInputKey tecla;
            input->GetKeyDown(i, &tecla);
            // Real key events pass arm = true so that they start the repeat counters.
            FuncionActualizaTeclas(tecla.key, tecla.pressed, true);
        }
    }

    if (m_pEditor && m_pSndPlayer) {
        if (CDrvMidiIn* midi = m_pSndPlayer->DameMixer()->GetMidiInDrv(m_pEditor->DameMidiInDevice())) {
            uint32_t mensaje = 0;
            for (int n = 0; n < kMaxMensajesMidiPorFrame && midi->GetMsg(&mensaje) != 0; ++n) {
                // The status is in the low byte and its upper half is the event; the channel half
                // is ignored. Message 0x643C90 reads as event 9, note 60, velocity 100.
                const int estado = (mensaje >> 4) & 0x0F;
                // A data byte holds 7 bits: a stray eighth bit would make a note the empty or
                // key-off mark (128, 129) or a name past the note table, and a velocity "the
                // sample's own volume" (255) or a value no volume cell holds.
                const int nota = (mensaje >> 8) & 0x7F;
                const int velocidad = (mensaje >> 16) & 0x7F;
                // In MIDI a note-on with velocity 0 is a note-off, so it falls through to the
                // branch that ends the note.
                if (estado == 9 && velocidad > 0)
                    PlayTecladoNota(nota, true, static_cast<unsigned char>(velocidad));
                else if (estado == 8 || estado == 9)
                    StopTecladoNota(nota);
            }
        }
    }

    if (input) input->BufferTecladoOjeado();

    // Repeats run after the new events, when the keys released in this frame have already been
    // through BorraBufRepTeclado.
    for (uint32_t i = 0; i < ticks; ++i) ActualizaTeclasXTiempo();

    // Left to the end so that the field still counts as being edited while this frame's keys and
    // repeats pass, and the key that closed it does not also run a shortcut.
    if (finediciontexto) {
        botones.TerminaEdicion();
        finediciontexto = false;
    }
}

void C_EntornoTracker::ActualizaTeclasXTiempo() {
    CInput* input = Input();
    if (!input) return;
    // Taken once for both passes. Counters are kept per modifier state, so those armed under
    // another combination stand still meanwhile.
    const int m = DameEstadoModificadores();
    auto pasada = [&](bool enGrabacion) {
        for (int tecla = 0; tecla < CInput::kTeclas; ++tecla) {
            for (int fila = 0; fila < kNumShortcuts; ++fila) {
                // A counter that starts at 7 is counted down on seven ticks and fires on the
                // eighth, then on each further tick. It fires by key, not by row, so the chain
                // decides afresh, and with arm = false the delay does not start over.
                uint32_t& cuenta = input->repeticion[m][tecla][fila];
                if (cuenta == CInput::kRepeticionLibre || !FilaRepite(fila, enGrabacion)) continue;
                if (cuenta > 0)
                    --cuenta;
                else
                    FuncionActualizaTeclas(tecla, true, false);
            }
        }
    };
    // A row with both flags set would be counted in both passes of one tick while recording; the
    // default rows set at most one.
    pasada(false);
    if (Grabando() && !Tocando()) pasada(true);
}

// ---------------------------------------------------------------------------------------------
// One key

bool C_EntornoTracker::IsKeybCfgTecla(int key, int fila, bool conModificadores) const {
    if (fila < 0 || fila >= kNumShortcuts || key < 0) return false;
    const TShortcutData* f = Fila(fila);
    if (!f || f->key != static_cast<uint32_t>(key)) return false;
    if (!conModificadores) return true;
    // The match is exact, including modifiers that must be up: Shift+Delete fits row 135 but not
    // row 9, which wants all three released.
    return (f->ctrl != 0) == ctrl && (f->alt != 0) == alt && (f->shift != 0) == shift;
}

// Takes one key event through the stages in turn: text field, open alert, game page, shortcut
// chain, modifier flags, piano. The early stages swallow the event by returning. arm is true for
// real events and false for repeats.
void C_EntornoTracker::FuncionActualizaTeclas(int key, bool pressed, bool arm) {
    // Keys go to the text field being typed into.
    if (botones.Editando()) return;
    // Only codes the repeat counters can hold are keys at all.
    if (key < 0 || key >= CInput::kTeclas) return;

    if (m_pEditor && m_pEditor->DameAlertaAbierta() && EsVisible(kPaginaExit)) {
        // Only a press answers: the release of the key that answered the save dialog would
        // otherwise answer the overwrite question it opened, unasked.
        if (!pressed) return;
        FuncBoton respuesta = nullptr;
        if (key == kTeclaY || key == kTeclaEnter)
            respuesta = MensajeAlertaYes;
        else if (key == kTeclaN)
            respuesta = MensajeAlertaNo;
        else
            return;
        // A dialog without yes and no (the zap dialog) is answered by its own buttons only:
        // clearing its globals here would leave it open with dead buttons.
        if (!MensajeAlertaYes && !MensajeAlertaNo) return;
        const unsigned abiertas = alertasabiertas;
        if (respuesta) respuesta(nullptr);
        // The answer opened the next dialog (the overwrite question after a save, the next
        // loader message): its globals are its own.
        if (alertasabiertas != abiertas) return;
        MensajeAlertaYes = nullptr;
        MensajeAlertaNo = nullptr;
        MensajeAlertaGenerico = nullptr;
        m_pEditor->PonAlertaAbierta(0);
        return;
    }
    PonVisible(kPaginaExit, false);

    // The game page has the keyboard to itself.
    if (m_pEditor && m_pEditor->DameMarcaJuego()) return;

    // Row that took the key, or -1. Releases skip the chain, so they reach the modifier switch
    // below with -1.
    int manejada = -1;
    if (pressed) {
        const bool editorSamples = EsVisible(kPaginaSampleEd);
        for (const Tramo& t : kCadena) {
            if (t.soloEditorSamples && !editorSamples) continue;
            for (int fila = t.desde; fila <= t.hasta && manejada < 0; ++fila) {
                // The arrows match whatever modifiers are down; the command then looks at Alt
                // itself.
                const bool cursor = fila >= kPrimeraFilaCursor && fila <= kUltimaFilaCursor;
                // A matching row can still decline by returning false, and the search then goes on
                // with the next row.
                if (IsKeybCfgTecla(key, fila, !cursor) && EjecutaFila(*this, fila)) manejada = fila;
            }
            if (manejada >= 0) break;
        }
    }

    CInput* input = Input();
    if (manejada < 0) {
        // Reached when no row took the key. A row bound to one of these codes would consume the
        // press and leave its flag unchanged.
        switch (key) {
            case kTeclaCtrlIzq: ctrl = pressed; break;
            case kTeclaF8:
                if (pressed) dibujalineas = !dibujalineas;
                break;
            case kTeclaShiftIzq:
                shift = pressed;
                Log.print(pressed ? "ShiftIz Pulsado\n" : "ShiftIz Suelto\n");
                break;
            case kTeclaAlt:
                // A new press of Alt makes the next arrow move start a fresh selection instead of
                // extending the old one.
                if (pressed) primermovimiento = true;
                alt = pressed;
                break;
            default: break;
        }
    } else if (arm && input) {
        input->AnyadeBufRepTeclado(key, DameEstadoModificadores(), manejada, RetardoRepeticion());
    }

    // Runs whether or not a row took the key, and on releases too, since that is how a held note
    // ends.
    const int piano = ActualizaTecladoMIDIpc(static_cast<unsigned long>(key), pressed);
    if (piano != -1 && arm && input) input->AnyadeBufRepTeclado(key, DameEstadoModificadores(), piano, RetardoRepeticion());

    if (!pressed && key != kTeclaShiftIzq && key != kTeclaCtrlIzq && key != kTeclaAlt && input)
        input->BorraBufRepTeclado(key);
}

// ---------------------------------------------------------------------------------------------
// Keyboard piano

int C_EntornoTracker::ActualizaTecladoMIDIpc(unsigned long key, bool pressed) {
    // Returns the table row of the note played, for the repeat counters, or -1 when nothing was
    // played.
    if (key >= static_cast<unsigned long>(CInput::kTeclas)) return -1;
    const int tecla = static_cast<int>(key);
    const bool columnaNota = m_pEditor && m_pEditor->DameColumnaCanalActual() == 0;
    // One piano row: plays the first matching key's note, or ends the notes of the keys that match.
    auto fila = [&](const int* filas, int n, auto notaDe) {
        for (int i = 0; i < n; ++i) {
            if (!IsKeybCfgTecla(tecla, filas[i], true)) continue;
            const int nota = notaDe(i);
            // Notes start only in the note column; elsewhere the key may be typing a digit, and a
            // matching press just ends its note.
            if (pressed && columnaNota) {
                PlayTecladoNota(nota, false, 255);
                return filas[i];
            }
            // No return here: the loop goes on so that other rows bound to the same key end their
            // notes as well.
            StopTecladoNota(nota);
        }
        return -1;
    };
    const int abajo = fila(ShortCutsPianoDown, kNumPianoDown, [](int i) { return 48 + i; });
    // A release yields -1, so the upper row is searched too.
    if (abajo != -1) return abajo;
    // The upper row's last key ("A2") skips a note.
    return fila(ShortCutsPianoUp, kNumPianoUp,
                [](int i) { return std::min(i == kNumPianoUp - 1 ? 81 : 60 + i, kUltimaNotaPiano); });
}

namespace {

// Note plus octave offset, within the notes the piano can play.
int NotaPiano(int nota) {
    // The sum is made in 64 bits so that it cannot overflow before the clamp. Note 81 with offset
    // 24 is 105 and becomes 95; note 48 with offset -48 becomes 0.
    return static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(escalaTeclado) + nota, 0, kUltimaNotaPiano));
}

}  // namespace

void C_EntornoTracker::PlayTecladoNota(int nota, bool desdeMIDI, unsigned char velocidad) {
    const int n = NotaPiano(nota);
    if (!m_pSndPlayer) return;
    // One voice is remembered per note, so a repeat cuts the earlier voice before its number is
    // overwritten.
    if (pianovoz[n] != kSinVoz) m_pSndPlayer->CortaNota(pianovoz[n], 0);
    const int instrumento = m_pEditor ? m_pEditor->DameInstrActual() - 1 : 0;
    const int voz = m_pSndPlayer->PlayInsEspera(static_cast<uint8_t>(n), static_cast<uint8_t>(instrumento), velocidad);
    // A full preview queue gives no voice: nothing to end later.
    pianovoz[n] = voz >= 0 && voz < kSinVoz ? static_cast<uint16_t>(voz) : kSinVoz;

    if (Grabando()) {
        int linea = 0;
        // Records the shifted and clamped note, the one that was heard. The channel returned is
        // passed on below so that the velocity joins the note.
        const int canal = m_pEditor->GrabaNotaActInsPosActual(n, true, linea, desdeMIDI);
        const uint32_t flags = g_pCfgTracker ? g_pCfgTracker->flags : 0;
        // The computer keyboard has no velocity and passes 255, so only MIDI notes write a volume.
        if (desdeMIDI && (flags & CFG_RECORD_VELOCITY)) m_pEditor->GrabaVolPosActual(velocidad, canal, linea);
        Abajo();
    }
}

void C_EntornoTracker::StopTecladoNota(int nota) {
    const int n = NotaPiano(nota);
    if (pianovoz[n] != kSinVoz && m_pSndPlayer) m_pSndPlayer->CortaNota(pianovoz[n], System::GetTickCount());
    // Cleared even without a player, so a second release of the same note finds nothing to cut.
    pianovoz[n] = kSinVoz;
}

// ---------------------------------------------------------------------------------------------
// Cursor and cell commands

void C_EntornoTracker::CursorMovido(bool altPulsado) {
    if (!altPulsado || !m_pEditor) return;
    // The first arrow after Alt goes down opens the selection; the following ones extend it until
    // Alt is pressed again.
    if (primermovimiento)
        m_pEditor->PideSeleccionInicio();
    else
        m_pEditor->PideSeleccionExtiende();
    primermovimiento = false;
}

// Types one hexadecimal digit into the field under the cursor. Returns 1 in the note column, where
// the digit is not wanted, and 0 when the key is used up, even if nothing was written.
int TeclaParametro(unsigned short digito) {
    if (!m_pEditor) return 0;
    const int d = digito & 0x0F;
    const int columna = m_pEditor->DameColumnaCanalActual();
    if (columna == 0) return 1;
    if (columna < 1 || columna > 7 || !Grabando()) return 0;
    const C_PosTrack celda = CeldaCursor();
    const int instrumento = celda.instrumento;
    const int volumen = celda.volumen;
    const int parametro = celda.parametro;
    switch (columna) {
        // The digit replaces the high half and keeps the low one: instrument 37 with digit 3 gives
        // 48 + 5 = 53. Results above 128 become 128.
        case 1: m_pEditor->GrabaInstrPosActual(std::min(16 * d + instrumento % 16, 128)); break;
        case 2: m_pEditor->GrabaInstrPosActual(std::min((instrumento & ~0x0F) + d, 128)); break;
        case 3:
            // Volume ends at 128, so a high digit up to 7 keeps the low half: 74 with digit 3
            // gives 48 + 10 = 58. An empty or command volume counts as 0, digit 8 sets the full
            // 128, and higher digits write nothing.
            if (d <= 7)
                m_pEditor->GrabaVolPosActual(16 * d + (volumen > 128 ? 0 : volumen % 16), -1, -1);
            else if (d == 8)
                m_pEditor->GrabaVolPosActual(128, -1, -1);
            break;
        case 4:
            // 74 with digit 5 gives 64 + 5 = 69. A volume of exactly 128 is left alone, because a
            // low digit would push it past the limit; an empty or command volume starts from the
            // digit.
            if (volumen <= 127)
                m_pEditor->GrabaVolPosActual((volumen & ~0x0F) + d, -1, -1);
            else if (volumen > 128)
                m_pEditor->GrabaVolPosActual(d, -1, -1);
            break;
        case 5: m_pEditor->GrabaEfectoPosActual(d); break;
        // Parameter 60 with digit 10 gives 160 + 12 = 172, so both halves together cover 0 to 255.
        case 6: m_pEditor->GrabaParmEfPosActual(16 * d + parametro % 16); break;
        case 7: m_pEditor->GrabaParmEfPosActual((parametro & ~0x0F) + d); break;
        default: break;
    }
    Abajo();
    return 0;
}

void C_EntornoTracker::WriteCmdVol(int n) {
    if (!m_pEditor) return;
    const TMacroCmdVol* macro = m_pEditor->DameMacro(n);
    if (!macro) return;
    const int columna = m_pEditor->DameColumnaCanalActual();
    // The volume columns take the macro's volume; any other column, the note column included,
    // takes its effect and parameter.
    if (columna == 3 || columna == 4) {
        // Likewise the volume: 0 to 128, the empty 129, or a volume-column command (bit 15 with
        // one command byte); anything else is written as no volume.
        const uint16_t v = macro->volumen;
        // 0x8012 passes as a command, while 200 is neither a volume nor a command and is written
        // as empty.
        const bool volvalido = v <= kVolumenVacio || ((v & 0x8000) != 0 && v <= 0x80FF);
        m_pEditor->GrabaVolPosActual(volvalido ? v : kVolumenVacio, -1, -1);
    } else {
        // A macro read from a hand-edited "Env.cfg" may name an effect that does not exist; it is
        // written the way a loaded pattern would be repaired.
        const bool valido = macro->efecto <= kEfectoMaximo;
        // Effect and parameter stand or fall together, so a rejected effect leaves no stray
        // parameter behind.
        m_pEditor->GrabaEfectoPosActual(valido ? macro->efecto : 0);
        m_pEditor->GrabaParmEfPosActual(valido ? macro->parametro : 0);
    }
    Abajo();
}

void C_EntornoTracker::ReadCmdVol(int n) {
    if (!m_pEditor) return;
    const TMacroCmdVol* macro = m_pEditor->DameMacro(n);
    if (!macro) return;
    // Replaces just the half of the macro that matches the column and passes the other half back
    // unchanged, so a volume and an effect can be picked up separately. It works without
    // recording, as the pattern is only read.
    const C_PosTrack celda = CeldaCursor();
    const int columna = m_pEditor->DameColumnaCanalActual();
    if (columna == 3 || columna == 4)
        m_pEditor->PonMacro(n, macro->efecto, macro->parametro, celda.volumen);
    else
        m_pEditor->PonMacro(n, celda.efecto, celda.parametro, macro->volumen);
    // Written to disk at once, so the macro does not wait for shutdown.
    GMain::SaveEnvelopes();
}
