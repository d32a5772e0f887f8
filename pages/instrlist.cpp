/*
 * Draws the list panel that can show instruments, synths or effects, with the sample rows, level
 * meters, transport buttons and song name, and handles clicks on them. GetInstrListType picks the
 * list kind from the visible pages, and the drawing, the choice of row callback and the mute
 * button follow it. DrawFon runs first: it takes over the requested sample scroll, closes a
 * finished plug-in name edit and draws highlights and meters; DrawGra then adds buttons, hot areas
 * and texts. Selections live in the editor, while the scroll, the name edit and the meter levels
 * live here. Adding instruments or samples to the song is done with mixing off.
 */
#include "pages/instrlist.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/cancion.h"
#include "engine/instrumento.h"
#include "engine/mixer.h"
#include "engine/sample.h"
#include "engine/sndplayer.h"
#include "pages/opdisk.h"
#include "platform/system.h"
#include "platform/video.h"
#include "plugins/host/plugin.h"
#include "shell/botones.h"
#include "shell/editor.h"
#include "shell/entorno.h"
#include "shell/gmain.h"

// Smoothed master levels, kept from one drawing to the next so the bars can fall slowly.
// BarrasMaestro feeds lastmaxr from the first value of the stereo pairs and lastmaxl from the
// second.
float lastmaxr = 0.0f, lastmaxl = 0.0f;

namespace {

constexpr int kXPagina = 519;
constexpr int kYPagina = 0;
constexpr int kFilas = 8;
constexpr int kFilasSample = 5;
constexpr int kAltoFila = 15;
constexpr int kMaxPrimerSample = kMaxSamplesInstrumento - kFilasSample;  // 11

// Pages the list kind follows.
constexpr int kPaginaMultiFX = 12;
// Counts as a synth page only while the editor is in its synth mode.
constexpr int kPaginaMixer = 17;
constexpr int kPaginaSynth = 23;

constexpr int kBitmapMidiSynth = 70;
constexpr int kBitmapMidiDevice = 71;

// Trigger masks: the list follows the pointer while the left button is held (also outside it)
// and takes right presses; it also acts on the left press itself, so a plain click selects.
constexpr uint32_t kMascaraLista = kBotonIzquierdo | kBotonDerecho | kBotonIzquierdoMantenido | kBotonFuera;
// Has no kBotonIzquierdoMantenido, so the left button scrolls by one step per click.
constexpr uint32_t kMascaraDesplaza = kBotonSoltado | kBotonDerechoMantenido;
constexpr uint32_t kMascaraBarra = kBotonIzquierdoMantenido | kBotonDerechoMantenido | kBotonFuera;
// Both buttons trigger the name area, but its callback acts on the right one only.
constexpr uint32_t kMascaraNombre = kBotonIzquierdo | kBotonDerecho;

constexpr int kNumEfectosBarra = kNumEfectos;
constexpr float kEscalaPico = 32556.0f;
constexpr int kMaxAnchoEfecto = 39;
// Top of the master scale before it is divided by 10, so the longest master bar is 50 pixels.
constexpr float kMaxNivelMaestro = 500.0f;
constexpr double kFrecuenciaReferencia = 44100.0;

// The first sample row: asked for and shown.
int primersamplepedido = 0;
// Callbacks and the scroll setter write the requested row, and DrawFon copies it here. The rows on
// screen and the row a click is worked out from therefore stay the same between two drawings.
int primersample = 0;

// Effect and synth names are edited in a buffer of the panel's own: a plug-in's name need not
// live in writable memory. The text goes back to the plug-in when the edit ends.
struct EdicionPlugin {
    int tipo = -1;  // 1 synth, 2 effect; -1 none
    int slot = 0;
    // Kept for comparison only and not followed: the plug-in may have been replaced while its name
    // was being typed.
    const void* objeto = nullptr;
    char texto[C_Cancion::kMaxNombre + 2] = {};
};
// There is a single edit record, so one plug-in name at a time can be under way.
EdicionPlugin edicion;

C_Cancion* Cancion() { return m_pSndPlayer ? m_pSndPlayer->DameCancionActiva() : nullptr; }
C_Mixer* Mixer() { return m_pSndPlayer ? m_pSndPlayer->DameMixer() : nullptr; }

C_Instrumento* Instrumento(int slot) {
    C_Cancion* c = Cancion();
    return c ? c->DameInstrumento(slot) : nullptr;
}

CSynth* Synth(int slot) {
    C_Cancion* c = Cancion();
    // The range test comes before the call, so callers may pass a row that lies past the last
    // slot, or -1.
    return c && slot >= 0 && slot < kMaxSynths ? c->DameSynth(slot) : nullptr;
}

CEffect* Efecto(int slot) {
    C_Mixer* m = Mixer();
    // Answers null for rows after the last effect; the mute buttons of the second effect bank rely
    // on it.
    return m && slot >= 0 && slot < kNumEfectos ? m->GetEffect(slot) : nullptr;
}

// Takes the list kind of GetInstrListType: 1 synths, 2 effects, otherwise instruments. The three
// lists keep separate banks, and 0 is the answer while there is no editor.
int Banco(int tipo) {
    if (!m_pEditor) return 0;
    switch (tipo) {
        case 1: return m_pEditor->DameBancoSynthActual();
        case 2: return m_pEditor->DameBancoFXActual();
        default: return m_pEditor->DameBancoInstrActual();
    }
}

// The list row under the press (the area's rows are 15 pixels high), limited to the list.
int Fila(const C_ParamBotones* p, int filas) {
    // A press 50 pixels down is row 3. The limit matters because a held button keeps reporting
    // outside the area, where the quotient may be negative or past the last row.
    const int r = p ? p->yrel / kAltoFila : 0;
    return std::clamp(r, 0, filas - 1);
}

bool BotonDerecho(const C_ParamBotones* p) { return p && p->eventoderecho; }

// Replacing objects the mixing thread may be reading happens with mixing off.
struct SinMezcla {
    // Mixing stops for the life of the object and starts again on every way out of the scope. The
    // earlier state is not remembered, so guards must not be nested: the end of the inner one
    // would start mixing while the outer one still needs it off.
    SinMezcla() {
        if (m_pSndPlayer) m_pSndPlayer->SetMixerEngine(false);
    }
    ~SinMezcla() {
        if (m_pSndPlayer) m_pSndPlayer->SetMixerEngine(true);
    }
    SinMezcla(const SinMezcla&) = delete;
    SinMezcla& operator=(const SinMezcla&) = delete;
};

// The instrument in the slot, made (with one empty sample in slot 0) when the slot is empty.
C_Instrumento* AseguraInstrumento(int slot) {
    C_Cancion* c = Cancion();
    if (!c || slot < 0 || slot >= kMaxInstrumentos) return nullptr;
    // An instrument that is already there is returned without stopping the sound.
    if (C_Instrumento* ins = c->DameInstrumento(slot)) return ins;
    C_Instrumento* ins = new C_Instrumento;
    // The sample goes in before the song gets the instrument, so no reader finds it without one;
    // whatever PonSample hands back is freed.
    delete ins->PonSample(0, new C_Sample, false);
    // Placed after the building work, so mixing is off just for the insertion and the read back.
    SinMezcla guarda;
    c->PonInstrumento(static_cast<unsigned short>(slot), ins);
    return c->DameInstrumento(slot);
}

// Hands a finished plug-in name back to the plug-in it was taken from, if that one is still in
// its slot. Nothing happens while the name is still being typed.
void CierraEdicionPlugin() {
    if (edicion.tipo < 0) return;
    // The toolkit is still typing into this very buffer. The address is compared, because another
    // text may be the one being edited.
    if (botones.Editando() && botones.TextoEditado() == edicion.texto) return;
    if (edicion.tipo == 2) {
        CEffect* e = Efecto(edicion.slot);
        // The same object must still be in the slot; a plug-in loaded there meanwhile keeps its
        // own name and the typed text is dropped.
        if (e && e == edicion.objeto) {
            const char* antes = e->GetName();
            // An unchanged name is not written back, so opening and leaving the edit has no effect
            // on the plug-in.
            if (!antes || std::strcmp(antes, edicion.texto) != 0) {
                e->SetName(edicion.texto);
                // The song has its own record of effect names, which must follow the plug-in's.
                if (C_Cancion* c = Cancion()) c->SetFXName(edicion.slot, edicion.texto);
            }
        }
    } else if (edicion.tipo == 1) {
        CSynth* s = Synth(edicion.slot);
        if (s && s == edicion.objeto) {
            const char* antes = s->GetName();
            if (!antes || std::strcmp(antes, edicion.texto) != 0) s->SetName(edicion.texto);
        }
    }
    // Reached whether or not the name could be delivered, so the record is free for the next edit.
    edicion.tipo = -1;
}

void EditaNombrePlugin(C_ParamBotones* p, int tipo, int slot, const void* objeto, const char* nombre) {
    // The buffer is about to be overwritten, so an earlier edit that has ended is handed back
    // first.
    CierraEdicionPlugin();
    edicion.tipo = tipo;
    edicion.slot = slot;
    edicion.objeto = objeto;
    // The name is copied with its length limited to the buffer, and null starts as an empty text.
    std::snprintf(edicion.texto, sizeof edicion.texto, "%s", nombre ? nombre : "");
    botones.CallEditableTextFunc(p, edicion.texto);
}

// The name shown for a plug-in: the text being typed while its name is edited.
const char* NombrePlugin(int tipo, int slot, const char* nombre) {
    // All of these must hold: the record alone is not enough, as it stays filled from the end of
    // typing until CierraEdicionPlugin runs.
    if (edicion.tipo == tipo && edicion.slot == slot && botones.Editando() && botones.TextoEditado() == edicion.texto)
        return edicion.texto;
    return nombre;
}

// Draws the rectangle (x, y, w, h) of the pressed-look background over the background; the
// source lies as if the background were laid at (bx, by).
void Ilumina(int x, int y, int w, int h, int bx, int by, int bitmap) {
    CVideo* v = GMain::GetVideo();
    // A width or height of 0 draws nothing, which BarrasMaestro relies on for silence.
    if (v && bitmap >= 0 && w > 0 && h > 0) v->DibujaBitmapTrozoTam(x, y, bx, by, w, h, bitmap, 0);
}

// One of the page's lights or bars, at an offset from the page's corner.
void IluminaPagina(int dx, int dy, int w, int h, int bitmap) {
    Ilumina(kXPagina + dx, kYPagina + dy, w, h, kXPagina, kYPagina, bitmap);
}

// A list row's highlight.
void IluminaLista(int x, int y, int w, int h, int bitmap) { Ilumina(x, y, w, h, kXPagina, 1, bitmap); }

// Falls slowly, rises at once.
void Suaviza(float& guardado, float nuevo) {
    // From 100 with silence following, the level goes 95, 90.25 and so on, one step per call, so
    // the speed of the fall depends on how often the panel is drawn.
    if (guardado > nuevo)
        guardado = guardado * 0.95f + nuevo * 0.05f;
    else
        guardado = nuevo;
}

// Where value j of a buffer written at the mixer's rate lies when the meters read it as if it
// were 44.1 kHz; stereo pairs, so the result is even and a pair always fits the buffer.
int IndicePar(int frecuencia, int j) {
    // At 48000 Hz, j = 100 gives 108.8, cut to 108, so index 216; at 44100 Hz it gives 200. The
    // limit is applied to the pair number before doubling, so the second value of the pair is
    // still inside the buffer.
    double f = std::trunc(static_cast<double>(frecuencia) * j / kFrecuenciaReferencia);
    f = std::clamp(f, 0.0, static_cast<double>(kTamBus / 2 - 1));
    return static_cast<int>(f) * 2;
}

// A float to a pixel count, limited first so that no value (not even an infinite one) escapes.
int Ancho(float v, int minimo, int maximo) {
    // The negated test also sends a value that is not a number to the minimum; converting it to
    // int would be undefined.
    if (!(v >= static_cast<float>(minimo))) return minimo;
    if (v > static_cast<float>(maximo)) return maximo;
    return static_cast<int>(v);
}

void Luces(int pulsado) {
    C_Mixer* m = Mixer();
    if (!m) return;
    for (int ch = 0; ch < kNumVoces; ++ch) {
        const TNotaMIDI* n = m->DameNotaMIDI(ch);
        // One sounding, unmuted voice with a note number of 128 or more is enough to light this,
        // hence the break.
        if (n && !m->DimeCanalMute(ch) && n->sonando && n->nota >= 128) {
            IluminaPagina(228, 108, 50, 10, pulsado);
            break;
        }
    }
    const uint32_t ahora = System::GetTickCount();
    for (int d = 0; d < 16; ++d) {
        // The light stays on for 150 ticks after the last message sent, so a single short message
        // can still be seen. One light serves the 16 devices.
        if (ahora - m->GetLastSendMIDIOut(d) < 150) {
            IluminaPagina(228, 131, 50, 10, pulsado);
            break;
        }
    }
    for (int d = 0; d < 16; ++d) {
        // Same hold time for messages coming in, with a light of its own.
        if (ahora - m->GetLastGetMIDIIn(d) < 150) {
            IluminaPagina(228, 120, 50, 10, pulsado);
            break;
        }
    }
}

void BarrasEfectos(int pulsado) {
    // Levels stay between drawings. An effect that is off is skipped, so its level does not fall
    // and is the starting point when it comes back.
    static float lastmaxr2[kNumEfectosBarra] = {};
    C_Mixer* m = Mixer();
    if (!m) return;
    const int frecuencia = m->DameHz();
    for (int i = 0; i < kNumEfectosBarra; ++i) {
        CEffect* e = m->GetEffect(i);
        const float* bus = m->DameBusEfecto(i);
        if (!e || !e->on || !bus) continue;
        float pico = 0.0f;
        for (int j = 0; j < 200; ++j) {
            // IndicePar answers even indexes, so the meter follows the first value of the stereo
            // pairs. The bus is scaled by 32768 here, while the master buffer is used as it is.
            const float v = std::fabs(bus[IndicePar(frecuencia, j / 2)]) * 32768.0f;
            if (v > pico) pico = v;
        }
        Suaviza(lastmaxr2[i], pico * 50.0f / kEscalaPico);
        // At least 1 pixel shows for an effect that is on. A bus peak of 1.0 works out at about 50
        // and is cut to 39.
        const int ancho = Ancho(lastmaxr2[i], 1, kMaxAnchoEfecto);
        // Rows are 7 pixels apart with an extra gap of 3 after the eighth: effect 7 is at 193,
        // effect 8 at 203.
        const int y = 144 + 7 * i + (i >= 8 ? 3 : 0);
        IluminaPagina(230, y, 10, 7, pulsado);
        IluminaPagina(240, y, ancho, 7, pulsado);
    }
}

void BarrasMaestro(int pulsado) {
    C_Mixer* m = Mixer();
    // Without a mixer the meters still run, reading the buffer one to one.
    const int frecuencia = m ? m->DameHz() : static_cast<int>(kFrecuenciaReferencia);
    float picoizq = 0.0f, picoder = 0.0f;
    for (int j = 0; j < 400; ++j) {
        const int i = IndicePar(frecuencia, j);
        const float izq = std::fabs(BUFFER_MEZCLA[i]);
        const float der = std::fabs(BUFFER_MEZCLA[i + 1]);
        if (izq > picoizq) picoizq = izq;
        if (der > picoder) picoder = der;
    }
    Suaviza(lastmaxr, picoizq * kMaxNivelMaestro / kEscalaPico);
    Suaviza(lastmaxl, picoder * kMaxNivelMaestro / kEscalaPico);
    // A peak equal to kEscalaPico gives 500 and so 50 pixels. In silence the 1 divided by 10 is 0,
    // and nothing is drawn.
    const int anchoizq = Ancho(lastmaxr + 1.0f, 1, static_cast<int>(kMaxNivelMaestro)) / 10;
    const int anchoder = Ancho(lastmaxl + 1.0f, 1, static_cast<int>(kMaxNivelMaestro)) / 10;
    IluminaPagina(230, 221, anchoizq, 11, pulsado);
    IluminaPagina(230, 233, anchoder, 11, pulsado);
}

// The item of a list row is missing or muted: its mute button is drawn "on".
bool ItemCallado(int tipo, int item) {
    switch (tipo) {
        case 1: {
            CSynth* s = Synth(item);
            // A missing item counts as muted, so empty rows show the button lit although clicking
            // it does nothing.
            return !s || s->muted;
        }
        case 2: {
            CEffect* e = Efecto(item);
            return !e || e->mute;
        }
        default: {
            C_Instrumento* ins = Instrumento(item);
            return !ins || ins->DameMuted();
        }
    }
}

void Texto(int x, int y, const char* texto) { GMain::FontStd.Print(x, y, texto); }
void TextoHex(int x, int y, int n) {
    char t[8];
    // The mask keeps the number to two digits, whatever is passed.
    std::snprintf(t, sizeof t, "%02X", n & 0xFF);
    Texto(x, y, t);
}

void TextosLista(int tipo, int banco) {
    for (int k = 0; k < kFilas; ++k) {
        // Items count from 0 and are printed from 1: bank 1, row 2 is item 10 and reads "0B".
        const int item = banco * kFilas + k;
        const int y = 4 + kAltoFila * k;
        if (tipo == 2) {
            // Rows past the song's effect slots stay empty.
            if (item >= kNumEfectos) continue;
            TextoHex(524, y, item + 1);
            if (CEffect* e = Efecto(item)) GMain::FontStd.PrintClip(550, y, 22, NombrePlugin(2, item, e->GetName()));
        } else if (tipo == 1) {
            TextoHex(524, y, item + 1);
            if (CSynth* s = Synth(item)) GMain::FontStd.PrintClip(550, y, 22, NombrePlugin(1, item, s->GetName()));
        } else {
            TextoHex(524, y, item + 1);
            // The name is cut shorter when MIDI output is on, to leave room for the icon that
            // DrawFon puts at the end of the row.
            if (C_Instrumento* ins = Instrumento(item))
                GMain::FontStd.PrintClip(550, y, ins->midi.on ? 19 : 22, ins->DameNombre());
        }
    }
}

void TextosSamples() {
    C_Instrumento* ins = m_pEditor ? Instrumento(m_pEditor->DameInstrActual() - 1) : nullptr;
    for (int k = 0; k < kFilasSample; ++k) {
        const int s = primersample + k;
        const int y = 130 + kAltoFila * k;
        // Samples are numbered from 0 on screen, unlike the rows of the list above.
        TextoHex(524, y, s);
        if (const C_Sample* sm = ins ? ins->DameSample(s) : nullptr) GMain::FontStd.PrintClip(550, y, 24, sm->GetName());
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

int GetInstrListType() {
    C_EntornoTracker* e = m_pEntorno;
    // The disk page comes first: in modes 1 to 4 its mode alone settles the list kind, whatever
    // else is visible. Other modes fall through to the page tests.
    if (e && e->EsVisible(C_EntornoTracker::kPaginaOpDisk)) {
        switch (modoactivoopdisc) {
            case 1:
            case 2: return 0;
            case 3: return 1;
            case 4: return 2;
            default: break;
        }
    }
    if (e && m_pEditor && m_pEditor->DameModoSynth() && e->EsVisible(kPaginaMixer)) return 1;
    if (e && e->EsVisible(kPaginaSynth)) return 1;
    if (e && e->EsVisible(kPaginaMultiFX)) return 2;
    return 0;
}

int DamePrimerSampleVisible() { return primersample; }

// The request is limited here and shows from the next DrawFon on; until then
// DamePrimerSampleVisible answers the old row.
void PonPrimerSampleVisible(int n) { primersamplepedido = std::clamp(n, 0, kMaxPrimerSample); }

CEnvMenuInstrList::CEnvMenuInstrList() : CEnvMenuFondo(7, 8, kXPagina, kYPagina) {
    // The keyboard's delete and sample commands ask what the list shows.
    ComandosPaginas.GetInstrListType = GetInstrListType;
}

void CEnvMenuInstrList::DrawFon() {
    CEnvMenuFondo::DrawFon();
    // Done before anything is drawn, so highlights, texts and the scroll bar use one and the same
    // row.
    primersample = primersamplepedido;
    // Called at each drawing because nothing else reports that typing has ended.
    CierraEdicionPlugin();
    if (!m_pEditor) return;

    const int pulsado = bitmappulsado;
    const int tipo = GetInstrListType();
    const int banco = Banco(tipo);
    int actual;
    // The editor counts synths and instruments from 1 but effects from 0; all three are brought to
    // 0 to compare with the list items.
    switch (tipo) {
        case 1: actual = m_pEditor->DameSynthActual() - 1; break;
        case 2: actual = m_pEditor->DameActualEffect(); break;
        default: actual = m_pEditor->DameInstrActual() - 1; break;
    }

    for (int k = 0; k < kFilas; ++k) {
        const int item = banco * kFilas + k;
        const int y = kAltoFila * k;
        if (item == actual) IluminaLista(547, 3 + y, 184, 16, pulsado);
        // The second marker column and the MIDI icons belong to instruments alone.
        if (tipo != 0) continue;
        if (item == m_pEditor->DameInstrOrigActual() - 1) IluminaLista(523, 3 + y, 20, 16, pulsado);
        C_Instrumento* ins = Instrumento(item);
        if (ins && ins->midi.on) DibujaSkin(703, 6 + y, ins->synthdevice ? kBitmapMidiSynth : kBitmapMidiDevice);
    }
    if (tipo == 0) {
        for (int k = 0; k < kFilasSample; ++k) {
            const int s = primersample + k;
            const int y = 130 + kAltoFila * k;
            // The editor's sample numbers already start at 0, so they need no shift.
            if (s == m_pEditor->DameSampleActual()) IluminaLista(547, y, 184, 16, pulsado);
            if (s == m_pEditor->DameSampleOrigActual()) IluminaLista(523, y, 20, 16, pulsado);
        }
    }

    Luces(pulsado);
    BarrasEfectos(pulsado);
    BarrasMaestro(pulsado);
}

void CEnvMenuInstrList::DrawGra() {
    if (!m_pEditor) return;
    const int tipo = GetInstrListType();
    const int banco = Banco(tipo);
    const int xp = xorigen, yp = yorigen, pulsado = bitmappulsado;
    // Hot areas draw nothing: they are registered in the register pass only.
    const bool registro = botones.GetMode() == 0;

    C_ParamBotones p;
    for (int k = 0; k < kFilas; ++k) {
        const int item = banco * kFilas + k;
        // The mute button carries the item number with the bank included, whereas the row
        // callbacks work out their row from the pointer.
        p.palabra1 = item;
        if (ItemCallado(tipo, item))
            botones.DrawSmallOn(731, 4 + kAltoFila * k, 1, "", ActivarDesactivarMute2, collines, &p, xp, yp, pulsado, 0);
        else
            botones.DrawSmall(731, 4 + kAltoFila * k, 1, "", ActivarDesactivarMute2, collines, &p, xp, yp, pulsado, 0);
    }

    if (registro) {
        C_ParamBotones lista;
        lista.mascara = kMascaraLista;
        // The callback is fixed at registration, so it matches the list kind shown in this
        // drawing.
        const FuncBoton seleccion =
            tipo == 1 ? SeleccionaSynthList : tipo == 2 ? SeleccionaFXList : SeleccionaInstrIntrList;
        botones.DrawInvisible(550, 4, 720, 122, seleccion, nullptr, &lista);
        botones.DrawInvisible(519, 4, 545, 122, SeleccionaInstrOrigIntrList, nullptr, nullptr);
        botones.DrawInvisible(550, 130, 715, 203, SeleccionaSampleIntrList, nullptr, nullptr);
        botones.DrawInvisible(519, 130, 545, 203, SeleccionaSampleOrigIntrList, nullptr, nullptr);
    }

    C_ParamBotones desplaza;
    desplaza.mascara = kMascaraDesplaza;
    desplaza.palabra1 = 0;
    botones.DrawSmall(732, 131, 1, "-", DesplazaSampleActual, colFont1, &desplaza, xp, yp, pulsado, 0);
    desplaza.palabra1 = 1;
    botones.DrawSmall(732, 190, 1, "+", DesplazaSampleActual, colFont1, &desplaza, xp, yp, pulsado, 0);
    C_ParamBotones barra;
    barra.mascara = kMascaraBarra;
    // The first row can be 0 to 11, which makes 12 positions.
    botones.DrawVBar(732, 145, 748, 190, kMaxPrimerSample + 1, 0, primersample, ScrollSampleActual, 0, &barra,
                     pulsado, xp, yp);

    botones.DrawSmall(751, 90, 5, "WindowMode", CambiarModoVentana, colFont1, nullptr, xp, yp, pulsado, 0);
    struct Interruptor {
        int y;
        const char* texto;
        FuncBoton funcion;
        bool on;
    };
    // Built again at each drawing, so the on looks follow the present state of player and editor.
    const Interruptor interruptores[] = {
        {2, "Play", CambiaEstadoPlayInstrList, m_pSndPlayer && m_pSndPlayer->DamePlay()},
        {17, "Rec", CambiaEstadoRecInstrList, m_pEditor->DameEstadoRec() != 0},
        {32, "Solo", CambiaEstadoSoloInstrList, m_pEditor->DameSolo()},
        {47, "Solo chan", CambiaEstadoSoloChanInstrList, m_pEditor->DameSoloChan()},
    };
    for (const Interruptor& b : interruptores) {
        if (b.on)
            botones.DrawSmallOn(751, b.y, 5, b.texto, b.funcion, colFont1, nullptr, xp, yp, pulsado, 0);
        else
            botones.DrawSmall(751, b.y, 5, b.texto, b.funcion, colFont1, nullptr, xp, yp, pulsado, 0);
    }
    botones.DrawSmall(751, 65, 5, "Panic", DoPanic, colFont1, nullptr, xp, yp, pulsado, 0);

    botones.DrawSmall(524, 210, 6, " Bank", CambiarBancoInstrList, colFont1, nullptr, xp, yp, pulsado, 0);
    // Clearing the low three bits gives the first bank of the current half: bank 10 gives 8, and
    // the digits run from 8 to F.
    const int mitad = m_pEditor->DameBancoInstrActual() & ~7;
    for (int k = 0; k < kFilas; ++k) {
        const char digito[2] = {"0123456789ABCDEF"[(mitad + k) & 15], '\0'};
        // The position within the half, 0 to 7, and not the bank itself; IrABancoInstrList adds
        // the half.
        p.palabra1 = k;
        botones.DrawSmall(580 + 17 * k, 210, 1, digito, IrABancoInstrList, colFont1, &p, xp, yp, pulsado, 0);
    }

    C_Cancion* c = Cancion();
    if (registro && c) {
        // Registered only while there is a song, as the name buffer belongs to it.
        C_ParamBotones nombre;
        nombre.mascara = kMascaraNombre;
        botones.DrawInvisible(523, 228, 748, 246, CambiaNombreCancion, nullptr, &nombre);
    }

    TextosLista(tipo, banco);
    if (tipo == 0) TextosSamples();
    if (c) GMain::FontStd.PrintClip(523, 231, 28, c->DameNombre());
}

// ---------------------------------------------------------------------------------------------
// Callbacks

int SeleccionaInstrIntrList(C_ParamBotones* p) {
    if (!m_pEditor) return 0;
    const int r = Fila(p, kFilas);
    // The editor takes the row within its bank, counted from 1. A right press selects as well and
    // then edits the name.
    m_pEditor->PonSubInstrActual(r + 1);
    if (BotonDerecho(p)) {
        // Typing needs a name buffer, so an empty slot gets an instrument first. Bank 2, row 3 is
        // slot 19.
        C_Instrumento* ins = AseguraInstrumento(m_pEditor->DameBancoInstrActual() * kFilas + r);
        // The instrument's own name buffer (the song owns it and it is writable).
        if (ins) botones.CallEditableTextFunc(p, const_cast<char*>(ins->DameNombre()));
    }
    return 0;
}

int SeleccionaInstrOrigIntrList(C_ParamBotones* p) {
    if (m_pEditor) m_pEditor->PonSubInstrOrigActual(Fila(p, kFilas) + 1);
    return 0;
}

int SeleccionaSampleIntrList(C_ParamBotones* p) {
    if (!m_pEditor) return 0;
    // Uses the row on screen, not the requested one, so the click selects what the user sees.
    const int s = primersample + Fila(p, kFilasSample);
    m_pEditor->PonSampleActual(s);
    if (BotonDerecho(p)) {
        // The slot comes from the current instrument, which need not be in the bank on display.
        C_Instrumento* ins = AseguraInstrumento(m_pEditor->DameInstrActual() - 1);
        if (!ins) return 0;
        C_Sample* sm = ins->DameSample(s);
        if (!sm) {
            sm = new C_Sample;
            // The guard ends with this block, so mixing is back on before the name edit opens.
            SinMezcla guarda;
            delete ins->PonSample(static_cast<unsigned short>(s), sm, false);
        }
        // The name is edited only if the instrument really holds this sample now, as the toolkit
        // will write into its buffer.
        if (ins->DameSample(s) == sm) botones.CallEditableTextFunc(p, const_cast<char*>(sm->GetName()));
    }
    return 0;
}

int SeleccionaSampleOrigIntrList(C_ParamBotones* p) {
    if (m_pEditor) m_pEditor->PonSampleOrigActual(primersample + Fila(p, kFilasSample));
    return 0;
}

int SeleccionaFXList(C_ParamBotones* p) {
    if (!m_pEditor) return 0;
    const int r = Fila(p, kFilas);
    m_pEditor->PonSubFXActual(r + 1);
    if (BotonDerecho(p)) {
        // The slot just chosen (the effect bank's second half has two slots only).
        const int slot = std::min(m_pEditor->DameBancoFXActual() * kFilas + r, kNumEfectos - 1);
        if (CEffect* e = Efecto(slot)) EditaNombrePlugin(p, 2, slot, e, e->GetName());
    }
    return 0;
}

// The synth rows of the list: the synth page's row choice, kept here beside the instrument and
// effect rows it shares its helpers with.
int SeleccionaSynthList(C_ParamBotones* p) {
    if (!m_pEditor) return 0;
    const int r = Fila(p, kFilas);
    m_pEditor->PonSubSynthActual(r + 1);
    if (BotonDerecho(p)) {
        const int slot = m_pEditor->DameBancoSynthActual() * kFilas + r;
        // Synth checks the range, so a slot past the end or without a synth opens no edit.
        if (CSynth* s = Synth(slot)) EditaNombrePlugin(p, 1, slot, s, s->GetName());
    }
    return 0;
}

int ActivarDesactivarMute2(C_ParamBotones* p) {
    const int item = p ? p->palabra1 : -1;
    switch (GetInstrListType()) {
        case 1:
            if (CSynth* s = Synth(item)) s->muted = !s->muted;
            break;
        case 2:
            if (CEffect* e = Efecto(item)) e->mute = !e->mute;
            break;
        default:
            if (C_Instrumento* ins = Instrumento(item)) {
                // The player is told after the instrument has changed, and it gets the state read
                // back, so its channels agree with the instrument.
                ins->PonMuted(ins->DameMuted() ? 0 : 1);
                if (m_pSndPlayer) m_pSndPlayer->MutedCanalesID(static_cast<unsigned short>(item), ins->DameMuted() != 0);
            }
            break;
    }
    return 0;
}

int DesplazaSampleActual(C_ParamBotones* p) {
    if (p && p->palabra1 == 1) {
        // Counts from the row on screen, so two clicks before the next drawing move the list by
        // one row only.
        if (primersample < kMaxPrimerSample) primersamplepedido = primersample + 1;
    } else {
        if (primersample > 0) primersamplepedido = primersample - 1;
    }
    return 0;
}

int ScrollSampleActual(C_ParamBotones* p) {
    const float fy = p ? p->fy : 0.0f;
    // The product is cut to a whole number: the middle of the bar gives row 5, and row 11 is
    // reached only at the very end.
    primersamplepedido = std::clamp(static_cast<int>(fy * static_cast<float>(kMaxPrimerSample)), 0, kMaxPrimerSample);
    return 0;
}

int CambiarBancoInstrList(C_ParamBotones*) {
    // Turning over bit 3 swaps the halves and keeps the position: bank 3 goes to 11 and back to 3.
    if (m_pEditor) m_pEditor->PonBancoInstrActual(m_pEditor->DameBancoInstrActual() ^ 8);
    return 0;
}

int IrABancoInstrList(C_ParamBotones* p) {
    // In the upper half, with bank 12 current, the fourth button carries 3 and leads to bank 11.
    if (m_pEditor && p) m_pEditor->PonBancoInstrActual((m_pEditor->DameBancoInstrActual() & ~7) + p->palabra1);
    return 0;
}

int CambiaEstadoPlayInstrList(C_ParamBotones*) {
    if (!m_pSndPlayer) return 0;
    // The state is asked from the player at the moment of the click, so the button also stops a
    // song that was started elsewhere.
    if (m_pSndPlayer->DamePlay())
        m_pSndPlayer->Stop(false, 1);
    else
        m_pSndPlayer->Play(0);
    return 0;
}

int CambiaEstadoRecInstrList(C_ParamBotones*) {
    if (m_pEditor) m_pEditor->CambiaEstadoRec();
    return 0;
}

int CambiaEstadoSoloInstrList(C_ParamBotones*) {
    if (m_pEditor) m_pEditor->ActivaDesactivaSolo();
    return 0;
}

int CambiaEstadoSoloChanInstrList(C_ParamBotones*) {
    if (m_pEditor) m_pEditor->ActivaDesactivaSoloChan();
    return 0;
}

int DoPanic(C_ParamBotones*) {
    if (m_pSndPlayer) m_pSndPlayer->Panic();
    return 0;
}

int CambiarModoVentana(C_ParamBotones*) {
    if (m_pEntorno) m_pEntorno->Restart();
    return 0;
}

int CambiaNombreCancion(C_ParamBotones* p) {
    C_Cancion* c = Cancion();
    // The song's own name buffer (writable: the song owns it).
    if (c && BotonDerecho(p)) botones.CallEditableTextFunc(p, const_cast<char*>(c->DameNombre()));
    return 0;
}
