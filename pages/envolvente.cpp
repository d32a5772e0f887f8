/*
 * Draws and handles the four envelope panels of an instrument: volume, panning, cut-off and Q.
 * Three drawing passes share one geometry and register the buttons and point handles, taking the
 * functions from a table indexed by kind. Those named callbacks are thin wrappers over templates
 * that have the kind as a template argument. No instrument pointer is kept between calls: each
 * callback and each pass looks up the current instrument or its edited envelope anew and copes
 * with finding none. The selected point of each kind lives in the edit model and links clicking,
 * highlighting, adding and deleting.
 */
#include "pages/envolvente.h"

#include <cstdio>

#include "engine/cancion.h"
#include "engine/mixer.h"
#include "engine/sndplayer.h"
#include "pages/fondo.h"
#include "platform/video.h"
#include "shell/editor.h"
#include "shell/entorno.h"
#include "shell/gmain.h"

namespace {

// Guards each use of a kind as an array index, both into kCallbacks and into the instrument's
// editenv.
bool TipoValido(int tipo) { return tipo >= 0 && tipo < ENV_TIPOS; }

int Limita(int v, int minimo, int maximo) { return v < minimo ? minimo : (v > maximo ? maximo : v); }

// Where the controls of the lower panel sit relative to the upper panel's: the row of on/off,
// edit and memory buttons is 131 pixels further down, everything else 132.
constexpr int kDesplInferiorBotones = 131;
constexpr int kDesplInferior = 132;

// The callbacks of one kind, so that one drawing routine serves all four panels.
struct CallbacksEnv {
    // The rows of kCallbacks fill these fields by position, so a field moved or inserted here must
    // be moved or inserted in all four rows. Most fields share one function type, so the compiler
    // would accept two swapped names and a button would simply do the other's job.
    FuncBoton activa, edita, sustain, loop, punto;
    FuncArrastre arrastre;
    FuncBoton anyade, borra, memoria;
    FuncBoton sustainmas, sustainmenos, loopinimas, loopinimenos, loopfinmas, loopfinmenos;
};

// Indexed directly by kind, so the rows must stand in the order of the ENV_ values: volume,
// panning, cut-off, Q. The names can be used here because the header declares them; their bodies
// are generated at the end of the file.
const CallbacksEnv kCallbacks[ENV_TIPOS] = {
    {ActDesactVolEnv, CambiaVolEnvEdit, ActDesactVolSustain, ActDesactVolLoop, EditVolEnv1, EditVolEnv, AddVolPoint,
     DelVolPoint, MemoriaEnvVol, AumentaVolSustainPoint, DecrementaVolSustainPoint, AumentaVolLoopIniPoint,
     DecrementaVolLoopIniPoint, AumentaVolLoopEndPoint, DecrementaVolLoopEndPoint},
    {ActDesactPanEnv, CambiaPanEnvEdit, ActDesactPanSustain, ActDesactPanLoop, EditPanEnv1, EditPanEnv, AddPanPoint,
     DelPanPoint, MemoriaEnvPan, AumentaPanSustainPoint, DecrementaPanSustainPoint, AumentaPanLoopIniPoint,
     DecrementaPanLoopIniPoint, AumentaPanLoopEndPoint, DecrementaPanLoopEndPoint},
    {ActDesactCutoffEnv, CambiaCutOffEnvEdit, ActDesactCutoffSustain, ActDesactCutoffLoop, EditCutoffEnv1,
     EditCutoffEnv, AddCutoffPoint, DelCutoffPoint, MemoriaEnvCutOff, AumentaCutoffSustainPoint,
     DecrementaCutoffSustainPoint, AumentaCutoffLoopIniPoint, DecrementaCutoffLoopIniPoint,
     AumentaCutoffLoopEndPoint, DecrementaCutoffLoopEndPoint},
    {ActDesactQEnv, CambiaQEnvEdit, ActDesactQSustain, ActDesactQLoop, EditQEnv1, EditQEnv, AddQPoint, DelQPoint,
     MemoriaEnvQ, AumentaQSustainPoint, DecrementaQSustainPoint, AumentaQLoopIniPoint, DecrementaQLoopIniPoint,
     AumentaQLoopEndPoint, DecrementaQLoopEndPoint},
};

// ---- The callbacks, one body per action with the kind as a template argument ------------------

template <int T>
int ActivaEnv(C_ParamBotones* p) {
    // The envelope switched is the one whose button was clicked (palabra1), not the edited one, so
    // an envelope can be turned on or off without leaving the one being edited.
    C_Instrumento* ins = DameInstrumentoActual();
    if (!ins || !p) return 1;
    C_Enveloppe* env = ins->DameEnvelope(T, p->palabra1);
    if (env) env->PonActivo(env->DameActivo() ? 0 : 1);
    return 1;
}

template <int T>
int EditaEnv(C_ParamBotones* p) {
    C_Instrumento* ins = DameInstrumentoActual();
    if (!ins || !p) return 1;
    // Only one of the eight can be edited; any other index would leave the panel without one.
    if (p->palabra1 >= 0 && p->palabra1 < kEnvsPorTipo) ins->editenv[T] = p->palabra1;
    return 1;
}

template <int T>
int SustainEnv(C_ParamBotones*) {
    // The target comes from the edit state and not from the button, which is why the parameter is
    // ignored and the panel can register this button with a null one.
    if (C_Enveloppe* env = DameEnvelopeEditado(T)) env->PonSustainActivo(env->DameSustainActivo() ? 0 : 1);
    return 1;
}

template <int T>
int LoopEnv(C_ParamBotones*) {
    if (C_Enveloppe* env = DameEnvelopeEditado(T)) env->PonLoopActivo(env->DameLoopActivo() ? 0 : 1);
    return 1;
}

template <int T>
int PuntoEnvClick(C_ParamBotones* p) {
    if (!DameInstrumentoActual() || !p) return 1;
    // palabra2 is the point index that DibujaEnvolventeTex put into the handle. The selection
    // stored here is what Add and Del act on later and what the next DrawFon highlights.
    PonPuntoSeleccionadoEnv(T, p->palabra2);
    return 1;
}

template <int T>
int PuntoEnvArrastre(C_ParamBotones* p, int x, int y, C_PosBoton* pos) {
    C_Enveloppe* env = DameEnvelopeEditado(T);
    if (!env || !p) return 0;
    const int j = p->palabra2;
    // The envelope may have lost points since the handle was registered (a recall, a delete).
    if (j < 0 || j >= env->DameNumPuntos() || j >= kMaxPuntosEnv) return 0;
    // The vertical sum runs downwards: d counts levels below the top of the panel and the stored
    // level is tope - d. For volume, y = 355 gives (355 - 273) / 1.62 = 50.6, so d = 50 and the
    // level is 64 - 50 = 14.
    const int base = BaseEnvolvente(T);
    const int tope = TopeEnvolvente(T);

    // Mouse positions outside the panel are pulled to its edge. Together with the limit on d this
    // keeps both values non-negative, which the casts to uint16_t below rely on.
    int nx = Limita(x - kEnvXOrigen, 0, kEnvXMaximo);
    int d = static_cast<int>(static_cast<double>(y - base) / kEnvPixelesNivel);
    d = Limita(d, 0, tope);
    if (j == 0) {
        // The first point is pinned to tick 0; dragging it changes only its level.
        nx = 0;
    } else {
        // A point may reach its neighbours' tick but not pass it, which keeps the points sorted by
        // x. With neighbours at 20 and 40, a drag to screen x = 50 asks for tick 45 and stores 40.
        const PuntoEnv* antes = env->DamePunto(j - 1);
        if (antes && nx < antes->x) nx = antes->x;
        if (j + 1 < env->DameNumPuntos()) {
            const PuntoEnv* despues = env->DamePunto(j + 1);
            if (despues && nx > despues->x) nx = despues->x;
        }
    }
    env->PonPunto(j, static_cast<uint16_t>(nx), static_cast<uint16_t>(tope - d));
    if (pos) {
        pos->x1 = pos->x2 = nx + kEnvXOrigen;
        pos->y1 = pos->y2 = d + base;
    }
    return 0;
}

template <int T>
int AnyadeEnv(C_ParamBotones*) {
    if (C_Enveloppe* env = DameEnvelopeEditado(T)) {
        // The normal case: the edited envelope exists and takes the point itself. Only when the
        // lookup finds none does the code below consider building an instrument.
        env->AnyadePunto(DamePuntoSeleccionadoEnv(T));
        return 1;
    }
    // An empty slot: a new instrument with the point added is handed over (it takes the slot at
    // the next frame, with mixing stopped), so an instrument can be started from its envelopes.
    if (!m_pEditor || !m_pSndPlayer || !m_pSndPlayer->DameCancionActiva()) return 1;
    // The lookup also fails without an editor, a player or a song, or with a number that is no
    // slot, so these are ruled out again before anything is allocated. Instrument numbers start at
    // 1 and slots at 0: instrument 3 goes to slot 2.
    const int numero = m_pEditor->DameInstrActual();
    if (numero < 1 || numero > kMaxInstrumentos) return 1;
    auto* nuevo = new C_Instrumento;
    // The point must go in before the hand-over below, while the new instrument is still known
    // only to this function.
    if (C_Enveloppe* env = nuevo->DameEnvelope(T, nuevo->editenv[T])) env->AnyadePunto(DamePuntoSeleccionadoEnv(T));
    m_pEditor->SetInstrumentNEW(numero - 1, nuevo, "");
    return 1;
}

template <int T>
int BorraEnv(C_ParamBotones*) {
    // The stored selection is not moved here, so after a delete it refers to whichever point now
    // has that index, or to none if the last one went.
    if (C_Enveloppe* env = DameEnvelopeEditado(T)) env->BorraPunto(DamePuntoSeleccionadoEnv(T));
    return 1;
}

template <int T>
int MemoriaEnv(C_ParamBotones* p) {
    C_Enveloppe* env = DameEnvelopeEditado(T);
    if (!env || !p || !m_pEditor) return 1;
    C_Enveloppe* memoria = m_pEditor->DameMemoriaEnv(T, p->palabra1);
    if (!memoria) return 1;
    // A right-button event stores the edited envelope in the memory; any other event recalls the
    // memory over the edited envelope.
    if (p->eventoderecho) {
        // The store has to come before SaveEnvelopes, or the save would run with the memory's
        // previous content.
        m_pEditor->PonMemoriaEnv(T, p->palabra1, *env);
        GMain::SaveEnvelopes();
    } else {
        memoria->CopiaA(env);
        // The memories come repaired from the file; this keeps a bad one out of the replayer anyway.
        env->Revisar();
    }
    return 1;
}

// Which index a stepper moves.
enum IndiceEnv { IND_SUSTAIN, IND_LOOPINI, IND_LOOPFIN };

// env must not be null; the steppers and ImprimeIndice test it before calling. Any value other
// than the first two selects the loop end, here and in PonIndice alike.
uint8_t DameIndice(const C_Enveloppe* env, int cual) {
    switch (cual) {
        case IND_SUSTAIN: return env->DamePuntoSustain();
        case IND_LOOPINI: return env->DamePuntoIniLoop();
        default: return env->DamePuntoFinLoop();
    }
}

void PonIndice(C_Enveloppe* env, int cual, int v) {
    // The limit comes before the narrowing cast: stepping up from 255 asks for 256, which would
    // wrap to 0 as a uint8_t but stays at 255 this way.
    const uint8_t b = static_cast<uint8_t>(Limita(v, 0, 255));
    switch (cual) {
        case IND_SUSTAIN: env->PonPuntoSustain(b); break;
        case IND_LOOPINI: env->PonPuntoIniLoop(b); break;
        default: env->PonPuntoFinLoop(b); break;
    }
}

template <int T, int C>
int SubeIndice(C_ParamBotones*) {
    // No upper limit is tested here, as the repair does that work. With four points the last index
    // is 3, so a step up from 3 writes 4 and Revisar brings it back to 3.
    C_Enveloppe* env = DameEnvelopeEditado(T);
    if (!env) return 1;
    // The repair pulls an index past the last point back onto it.
    PonIndice(env, C, DameIndice(env, C) + 1);
    env->Revisar();
    return 1;
}

template <int T, int C>
int BajaIndice(C_ParamBotones*) {
    C_Enveloppe* env = DameEnvelopeEditado(T);
    if (!env) return 1;
    const int v = DameIndice(env, C);
    // At 0 there is nothing to lower, so the envelope is neither written nor repaired.
    if (v == 0) return 1;
    PonIndice(env, C, v - 1);
    env->Revisar();
    return 1;
}

// ---- Drawing helpers -----------------------------------------------------------------------

void Imprime(int x, int y, const char* texto) { GMain::FontStd.Print(x, y, texto); }

void ImprimeIndice(int x, int y, const C_Enveloppe* env, int cual) {
    // The eight leading blanks move the number to the right of x, in front of the + and - buttons
    // at 526 and 546. An index has at most three digits, so the text fits the buffer easily.
    // Without an envelope it shows 00.
    char texto[32];
    std::snprintf(texto, sizeof texto, "        %02i", env ? DameIndice(env, cual) : 0);
    Imprime(x, y, texto);
}

}  // namespace

// ---- Geometry and lookups ------------------------------------------------------------------

int PanelDeEnvolvente(int tipo) {
    // Every value other than panning and Q, even one that is no kind, gives the upper panel, so
    // the geometry functions need no check of their own.
    return (tipo == ENV_PAN || tipo == ENV_Q) ? ENV_PANEL_INFERIOR : ENV_PANEL_SUPERIOR;
}

int BaseEnvolvente(int tipo) {
    return PanelDeEnvolvente(tipo) == ENV_PANEL_INFERIOR ? kEnvBaseInferior : kEnvBaseSuperior;
}

// Only the drag limit is lowered for panning. EnvPantallaY still measures from kEnvYMaximo, so
// panning level 63 is drawn at 405 + trunc(1.62) = 406, one pixel below the panel's base.
int TopeEnvolvente(int tipo) { return tipo == ENV_PAN ? kEnvYMaximo - 1 : kEnvYMaximo; }

int EnvPantallaX(int x) { return kEnvXOrigen + x; }

// Higher levels lie higher on screen. Level 32 gives 32 x 1.62 = 51.84, cut to 51, so it lies at
// 324 in the upper panel and at 456 in the lower one.
int EnvPantallaY(int tipo, int nivel) {
    return BaseEnvolvente(tipo) + static_cast<int>(static_cast<double>(kEnvYMaximo - nivel) * kEnvPixelesNivel);
}

C_Instrumento* DameInstrumentoActual() {
    if (!m_pEditor || !m_pSndPlayer) return nullptr;
    C_Cancion* cancion = m_pSndPlayer->DameCancionActiva();
    const int numero = m_pEditor->DameInstrActual();
    // The number is checked before 1 is taken off, so the slot index passed on is always from 0 to
    // kMaxInstrumentos - 1.
    if (!cancion || numero < 1 || numero > kMaxInstrumentos) return nullptr;
    return cancion->DameInstrumento(numero - 1);
}

C_Enveloppe* DameEnvelopeEditado(int tipo) {
    // The kind must be checked before it indexes editenv. A non-null result therefore also tells
    // the caller that the kind is valid.
    if (!TipoValido(tipo)) return nullptr;
    C_Instrumento* ins = DameInstrumentoActual();
    return ins ? ins->DameEnvelope(tipo, ins->editenv[tipo]) : nullptr;
}

int DamePuntoSeleccionadoEnv(int tipo) { return m_pEditor ? m_pEditor->DamePuntoSeleccionadoEnv(tipo) : 0; }

void PonPuntoSeleccionadoEnv(int tipo, int punto) {
    if (m_pEditor) m_pEditor->PonPuntoSeleccionadoEnv(tipo, punto);
}

// ---- The three passes ----------------------------------------------------------------------

void DibujaEnvolventeFon(int tipo, bool sustainprimero) {
    const C_Enveloppe* env = DameEnvelopeEditado(tipo);
    if (!env) return;
    const int marca = PanelDeEnvolvente(tipo) == ENV_PANEL_INFERIOR ? kEnvMarcaInferior : kEnvMarcaSuperior;
    // An index for which DamePunto gives null puts its marker at tick 0 instead of failing.
    auto XDe = [env](int indice) {
        const PuntoEnv* pt = env->DamePunto(indice);
        return pt ? pt->x : 0;
    };
    auto Sustain = [&] {
        if (env->DameSustainActivo()) DibujaSkin(XDe(env->DamePuntoSustain()) + 1, marca, kBitmapEnvSustain);
    };
    auto Loop = [&] {
        if (!env->DameLoopActivo()) return;
        DibujaSkin(XDe(env->DamePuntoIniLoop()) + 1, marca, kBitmapEnvLoopIni);
        DibujaSkin(XDe(env->DamePuntoFinLoop()) + 1, marca, kBitmapEnvLoopFin);
    };
    // When sustain and loop markers share a tick, the pair drawn later covers the earlier one, so
    // this order decides which stays visible.
    if (sustainprimero) {
        Sustain();
        Loop();
    } else {
        Loop();
        Sustain();
    }

    // The selection is kept apart from the envelope and can be past its last point, for example
    // after switching to a shorter envelope; then no point is highlighted.
    const int seleccionado = DamePuntoSeleccionadoEnv(tipo);
    const int n = Limita(env->DameNumPuntos(), 0, kMaxPuntosEnv);
    for (int j = 0; j < n; ++j) {
        const PuntoEnv* pt = env->DamePunto(j);
        const int sx = EnvPantallaX(pt->x);
        const int sy = EnvPantallaY(tipo, pt->y);
        if (j == seleccionado)
            DibujaSkin(sx - 4, sy - 4, kBitmapEnvPuntoSel);
        else
            DibujaSkin(sx - 3, sy - 3, kBitmapEnvPunto);
    }
}

void DibujaEnvolventeGra(int tipo, int xpagina, int ypagina, int bitmappulsado) {
    // Checked explicitly because this pass goes on without an instrument, so no envelope lookup
    // has vouched for the kind before the table is indexed.
    if (!TipoValido(tipo)) return;
    const CallbacksEnv& cb = kCallbacks[tipo];
    const bool inferior = PanelDeEnvolvente(tipo) == ENV_PANEL_INFERIOR;
    // Two offsets because the rows move by different amounts: the on/off row goes from y = 250 to
    // 381, while Add and Del go from 254 to 386.
    const int db = inferior ? kDesplInferiorBotones : 0;
    const int dy = inferior ? kDesplInferior : 0;
    // Either may be null. The panel is still drawn in full, with plain buttons and zero indices,
    // because Add has to stay clickable on an empty slot: AnyadeEnv creates the instrument there.
    C_Instrumento* ins = DameInstrumentoActual();
    const C_Enveloppe* editado = DameEnvelopeEditado(tipo);

    // A small button in its on look while `on` holds, else in its plain look.
    auto Pequeno = [&](int x, int y, const char* texto, FuncBoton f, C_ParamBotones* p, int estilo, bool on) {
        if (on)
            botones.DrawSmallOn(x, y, 1, texto, f, colFont1, p, xpagina, ypagina, bitmappulsado, estilo);
        else
            botones.DrawSmall(x, y, 1, texto, f, colFont1, p, xpagina, ypagina, bitmappulsado, estilo);
    };

    for (int i = 0; i < kEnvsPorTipo; ++i) {
        const C_Enveloppe* env = ins ? ins->DameEnvelope(tipo, i) : nullptr;
        const bool activo = env && env->DameActivo();
        C_ParamBotones p;
        // palabra1 carries the envelope's index, which ActivaEnv and EditaEnv read to know which
        // of the row's buttons was used.
        p.palabra1 = i;
        p.mascara = kBotonSoltado;
        Pequeno(83 + 20 * i, 250 + db, activo ? "X" : " ", cb.activa, &p, 1, activo);
        C_ParamBotones q;
        q.palabra1 = i;
        q.mascara = kBotonSoltado;
        Pequeno(83 + 20 * i, 258 + db, " ", cb.edita, &q, 2, ins && ins->editenv[tipo] == i);
    }

    // Unlike the rows above, which ask only for kBotonSoltado, the steppers also accept the held
    // states of both buttons.
    const uint32_t kPaso = kBotonIzquierdo | kBotonIzquierdoMantenido | kBotonDerechoMantenido;
    auto Pasos = [&](int y, FuncBoton mas, FuncBoton menos) {
        C_ParamBotones p;
        p.mascara = kPaso;
        Pequeno(526, y, "+", mas, &p, 0, false);
        C_ParamBotones q;
        q.mascara = kPaso;
        Pequeno(546, y, "-", menos, &q, 0, false);
    };

    const bool sustain = editado && editado->DameSustainActivo();
    Pequeno(439, 276 + dy, sustain ? "X" : " ", cb.sustain, nullptr, 0, sustain);
    ImprimeIndice(439, 296 + dy, editado, IND_SUSTAIN);
    Pasos(296 + dy, cb.sustainmas, cb.sustainmenos);

    const bool loop = editado && editado->DameLoopActivo();
    Pequeno(439, 316 + dy, loop ? "X" : " ", cb.loop, nullptr, 0, loop);
    ImprimeIndice(439, 336 + dy, editado, IND_LOOPINI);
    Pasos(336 + dy, cb.loopinimas, cb.loopinimenos);
    ImprimeIndice(439, 356 + dy, editado, IND_LOOPFIN);
    Pasos(356 + dy, cb.loopfinmas, cb.loopfinmenos);

    for (int i = 0; i < C_Editor::kMemoriasPorTipo; ++i) {
        C_ParamBotones p;
        p.palabra1 = i;
        p.mascara = kBotonSoltado;
        Pequeno(275 + 20 * i, 252 + db, "1", cb.memoria, &p, 0, false);
    }

    botones.DrawStandard(441, 254 + dy, 6, " Add ", cb.anyade, colFont1, nullptr, xpagina, ypagina, bitmappulsado);
    botones.DrawStandard(501, 254 + dy, 7, " Del ", cb.borra, colFont1, nullptr, xpagina, ypagina, bitmappulsado);
}

void DibujaEnvolventeTex(int tipo) {
    const C_Enveloppe* env = DameEnvelopeEditado(tipo);
    if (!env) return;
    // No check of the kind is needed: DameEnvelopeEditado returns null for an invalid one, and
    // this pass has already left in that case.
    const CallbacksEnv& cb = kCallbacks[tipo];
    CVideo* video = GMain::GetVideo();

    POINT_ puntos[kMaxPuntosEnv];
    // The count is limited to the size of puntos, so an envelope reporting more points cannot
    // write past the array.
    const int n = Limita(env->DameNumPuntos(), 0, kMaxPuntosEnv);
    for (int j = 0; j < n; ++j) {
        const PuntoEnv* pt = env->DamePunto(j);
        puntos[j].x = EnvPantallaX(pt->x);
        puntos[j].y = EnvPantallaY(tipo, pt->y);
    }
    if (video) video->Polyline(puntos, n, collines);

    // The handles reuse the positions of the line, so each one is centred on its corner, reaching
    // 3 pixels to every side. palabra2 carries the point index to PuntoEnvClick and
    // PuntoEnvArrastre.
    for (int j = 0; j < n; ++j) {
        C_ParamBotones p;
        p.palabra2 = j;
        p.mascara = kBotonIzquierdoMantenido;
        botones.DrawInvisible(puntos[j].x - 3, puntos[j].y - 3, puntos[j].x + 3, puntos[j].y + 3, cb.punto,
                              cb.arrastre, &p);
    }

    // This exit must stay below the handles: an envelope that is switched off shows no play
    // positions, but its points can still be dragged.
    if (!env->DameActivo() || !video || !m_pSndPlayer || !m_pEditor) return;
    C_Mixer* mixer = m_pSndPlayer->DameMixer();
    // Made zero-based to be compared with the instrument that the mixer reports for each voice.
    const int actual = m_pEditor->DameInstrActual() - 1;
    const bool inferior = PanelDeEnvolvente(tipo) == ENV_PANEL_INFERIOR;
    const int y1 = inferior ? kEnvLineaInferiorY1 : kEnvLineaSuperiorY1;
    const int y2 = inferior ? kEnvLineaInferiorY2 : kEnvLineaSuperiorY2;
    for (int v = 0; v < kNumVoces; ++v) {
        const C_CanalMixer* voz = mixer->DameCanal(v);
        if (!voz || mixer->DameInstr2Canal(v) != actual) continue;
        // Read once into a local, so both limits and the conversion work on the same value even if
        // the mixing thread changes it meanwhile. The first test is written as a negation so that
        // a NaN, which fails every comparison, also becomes 0.
        float pos = voz->envs[tipo].pos;
        // The mixing thread writes the position; keep whatever it holds inside int range.
        if (!(pos >= 0.0f)) pos = 0.0f;
        if (pos > 10000.0f) pos = 10000.0f;
        // The fraction is cut off: position 47.8 draws its line at x = 50. Voices playing the same
        // instrument each get a line of their own.
        const int x = static_cast<int>(pos) + 3;
        POINT_ linea[2];
        linea[0].x = linea[1].x = x;
        linea[0].y = y1;
        linea[1].y = y2;
        video->Polyline(linea, 2, collines);
    }
}

// ---- Named callbacks -----------------------------------------------------------------------

#define VX_CALLBACKS_ENV(T, Activa, Edita, Sustain, Loop, Punto, Arrastre, Anyade, Borra, Memoria, SusMas, \
                         SusMenos, IniMas, IniMenos, FinMas, FinMenos)                                      \
    int Activa(C_ParamBotones* p) { return ActivaEnv<T>(p); }                                              \
    int Edita(C_ParamBotones* p) { return EditaEnv<T>(p); }                                                \
    int Sustain(C_ParamBotones* p) { return SustainEnv<T>(p); }                                            \
    int Loop(C_ParamBotones* p) { return LoopEnv<T>(p); }                                                  \
    int Punto(C_ParamBotones* p) { return PuntoEnvClick<T>(p); }                                           \
    int Arrastre(C_ParamBotones* p, int x, int y, C_PosBoton* pos) { return PuntoEnvArrastre<T>(p, x, y, pos); } \
    int Anyade(C_ParamBotones* p) { return AnyadeEnv<T>(p); }                                              \
    int Borra(C_ParamBotones* p) { return BorraEnv<T>(p); }                                                \
    int Memoria(C_ParamBotones* p) { return MemoriaEnv<T>(p); }                                            \
    int SusMas(C_ParamBotones* p) { return SubeIndice<T, IND_SUSTAIN>(p); }                                \
    int SusMenos(C_ParamBotones* p) { return BajaIndice<T, IND_SUSTAIN>(p); }                              \
    int IniMas(C_ParamBotones* p) { return SubeIndice<T, IND_LOOPINI>(p); }                                \
    int IniMenos(C_ParamBotones* p) { return BajaIndice<T, IND_LOOPINI>(p); }                              \
    int FinMas(C_ParamBotones* p) { return SubeIndice<T, IND_LOOPFIN>(p); }                                \
    int FinMenos(C_ParamBotones* p) { return BajaIndice<T, IND_LOOPFIN>(p); }

// Each use defines the fifteen functions of one kind that the header declares. The names must
// follow the macro's parameter order, which is also the field order of CallbacksEnv. Two swapped
// names of the same signature would still compile and link, but their buttons would exchange
// actions.
VX_CALLBACKS_ENV(ENV_VOLUMEN, ActDesactVolEnv, CambiaVolEnvEdit, ActDesactVolSustain, ActDesactVolLoop, EditVolEnv1,
                 EditVolEnv, AddVolPoint, DelVolPoint, MemoriaEnvVol, AumentaVolSustainPoint,
                 DecrementaVolSustainPoint, AumentaVolLoopIniPoint, DecrementaVolLoopIniPoint, AumentaVolLoopEndPoint,
                 DecrementaVolLoopEndPoint)
VX_CALLBACKS_ENV(ENV_PAN, ActDesactPanEnv, CambiaPanEnvEdit, ActDesactPanSustain, ActDesactPanLoop, EditPanEnv1,
                 EditPanEnv, AddPanPoint, DelPanPoint, MemoriaEnvPan, AumentaPanSustainPoint,
                 DecrementaPanSustainPoint, AumentaPanLoopIniPoint, DecrementaPanLoopIniPoint, AumentaPanLoopEndPoint,
                 DecrementaPanLoopEndPoint)
VX_CALLBACKS_ENV(ENV_CUTOFF, ActDesactCutoffEnv, CambiaCutOffEnvEdit, ActDesactCutoffSustain, ActDesactCutoffLoop,
                 EditCutoffEnv1, EditCutoffEnv, AddCutoffPoint, DelCutoffPoint, MemoriaEnvCutOff,
                 AumentaCutoffSustainPoint, DecrementaCutoffSustainPoint, AumentaCutoffLoopIniPoint,
                 DecrementaCutoffLoopIniPoint, AumentaCutoffLoopEndPoint, DecrementaCutoffLoopEndPoint)
VX_CALLBACKS_ENV(ENV_Q, ActDesactQEnv, CambiaQEnvEdit, ActDesactQSustain, ActDesactQLoop, EditQEnv1, EditQEnv,
                 AddQPoint, DelQPoint, MemoriaEnvQ, AumentaQSustainPoint, DecrementaQSustainPoint,
                 AumentaQLoopIniPoint, DecrementaQLoopIniPoint, AumentaQLoopEndPoint, DecrementaQLoopEndPoint)

#undef VX_CALLBACKS_ENV
