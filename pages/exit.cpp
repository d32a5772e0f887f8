#include "pages/exit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/cancion.h"
#include "engine/patron.h"
#include "engine/sndplayer.h"
#include "pages/fondo.h"
#include "pages/opdisk.h"
#include "platform/video.h"
#include "shell/botones.h"
#include "shell/editor.h"
#include "shell/gmain.h"

int xexit = 280, yexit = 200;
int xsave = 150, ysave = 150;

namespace {

constexpr int kBitmapGrabar = 64;
constexpr int kBitmapGrabarPulsado = 65;
constexpr int kBitmapZap = 48;
constexpr int kBitmapZapPulsado = 49;

constexpr int kFormatoMID = 3;
constexpr int kBitsRechazados = 24;
constexpr int kFrecuencias[] = {8000, 11025, 22050, 44100, 48000, 96000, 192000};
constexpr int kNumFrecuencias = static_cast<int>(sizeof kFrecuencias / sizeof kFrecuencias[0]);

// The new song of a full zap.
constexpr int kBPMNueva = 125;
constexpr int kTempoNueva = 6;
constexpr int kCanalesNueva = 10;
constexpr const char* kNombreNueva = "NEWsong";

int Palabra(const C_ParamBotones* p) { return p ? p->palabra1 : 0; }

// The save dialog: its buttons, relative to the dialog's corner.
struct BotonFormato {
    int x, y, formato;
};
constexpr BotonFormato kFormatos[] = {{5, 20, 0}, {5, 97, 4}, {5, 180, 1}, {5, 200, 2}, {5, 220, 3}};
struct BotonBits {
    int x, bits;
};
constexpr BotonBits kBits[] = {{57, 32}, {114, 24}, {171, 16}, {228, 8}};

void DibujaGrabar() {
    const int pulsado = static_cast<int>(GetBitmapID(kBitmapGrabarPulsado, false));
    // What the keys answer while this dialog is up.
    MensajeAlertaYes = GrabarCancion;
    MensajeAlertaNo = MenuExit;

    static uint32_t scroll = 0;
    const char* nombre = m_pEditor ? m_pEditor->DameNombreUltimaCancion() : "";
    GMain::FontStd.PrintScroll(xsave + 100, ysave + 3, &scroll, 24, nombre);

    C_ParamBotones p;
    for (const BotonFormato& b : kFormatos) {
        p.palabra1 = b.formato;
        if (b.formato == g_iTypeSave)
            botones.DrawStandardOn(xsave + b.x, ysave + b.y, 1, " ", PonTypeSave, colFont1, &p, xsave, ysave, pulsado);
        else
            botones.DrawStandard(xsave + b.x, ysave + b.y, 1, " ", PonTypeSave, colFont1, &p, xsave, ysave, pulsado);
    }
    for (const BotonBits& b : kBits) {
        p.palabra1 = b.bits;
        if (b.bits == m_iWAVBitsPerSamples)
            botones.DrawStandardOn(xsave + b.x, ysave + 97, 3, " ", PonWAVBitsPerSample, colFont1, &p, xsave, ysave,
                                   pulsado);
        else
            botones.DrawStandard(xsave + b.x, ysave + 97, 3, " ", PonWAVBitsPerSample, colFont1, &p, xsave, ysave,
                                 pulsado);
    }

    char frecuencia[16];
    std::snprintf(frecuencia, sizeof frecuencia, "%6i", m_iWAVSampleRate);
    GMain::FontStd.Print(xsave + 170, ysave + 122, frecuencia);
    p.palabra1 = 1;
    botones.DrawSmall(xsave + 237, ysave + 120, 1, "+", PonWAVSampleRate, colFont1, &p, xsave, ysave, pulsado, 0);
    p.palabra1 = 0;
    botones.DrawSmall(xsave + 255, ysave + 120, 1, "-", PonWAVSampleRate, colFont1, &p, xsave, ysave, pulsado, 0);

    botones.DrawStandard(xsave + 306, ysave + 227, 10, " ", MenuExit, colFont1, nullptr, xsave, ysave, pulsado);
    botones.DrawStandard(xsave + 396, ysave + 227, 10, " ", GrabarCancion, colFont1, nullptr, xsave, ysave, pulsado);
}

// A skin without the message pictures shows messages on the question's.
bool MensajeSinFondoPropio() {
    const uint32_t id = GetBitmapID(kBitmapMensaje, false);
    if (id == 0 || id == static_cast<uint32_t>(-1)) return true;
    // A picture the skin lacks is a one-pixel stand-in.
    CVideo* v = GMain::GetVideo();
    if (!v) return true;
    VSurface s;
    v->GetSurfaceInfo(static_cast<int>(id), &s);
    return s.ancho < 256 || s.alto < 100;
}

int FondoAlerta(int bitmap) {
    if (bitmap == kBitmapMensaje && MensajeSinFondoPropio()) return 25;
    if (bitmap == kBitmapMensajePulsado && MensajeSinFondoPropio()) return 26;
    return bitmap;
}

// The dialog's text inside its box: one line where it always was when it fits, otherwise
// wrapped at blanks (a word longer than a line is cut) onto at most `maxlineas` lines above the
// buttons; what does not fit is left out.
void ImprimeTextoAlerta(int x, int ydialogo, const char* texto, int maxlineas) {
    constexpr int kCaracteresLinea = 31;  // 8-pixel advance, 252 pixels with the shadow's room
    constexpr int kPrimeraLinea = 20, kPasoLinea = 12;
    const size_t largo = std::strlen(texto);
    if (largo <= kCaracteresLinea) {
        GMain::FontStd.Print(x, ydialogo + 28, texto);
        return;
    }
    size_t i = 0;
    for (int linea = 0; linea < maxlineas && i < largo; ++linea) {
        while (linea > 0 && i < largo && texto[i] == ' ') ++i;  // no blank starts a wrapped line
        size_t fin = std::min(largo, i + kCaracteresLinea);
        if (fin < largo && texto[fin] != ' ') {
            size_t corte = fin;
            while (corte > i && texto[corte - 1] != ' ') --corte;
            if (corte > i) fin = corte;
        }
        char buffer[kCaracteresLinea + 1];
        const size_t n = fin - i;
        std::memcpy(buffer, texto + i, n);
        buffer[n] = '\0';
        GMain::FontStd.Print(x, ydialogo + kPrimeraLinea + kPasoLinea * linea, buffer);
        i = fin;
    }
}

// The zap dialog's globals, as Menu1Zap sets them.
void PreparaZap() {
    PreparaAlerta(2, kBitmapZap, kBitmapZapPulsado, nullptr, nullptr, nullptr);
    MensajeAlertaGenerico = MensajeZap;
}

// The end of every zap: the dialog as it was opened, then closed.
int CierraZap() {
    PreparaZap();
    MenuExit(nullptr);
    return 0;
}

}  // namespace

void Dibuja_ExitFonBlock() {
    if (mensajealertatipo == 3)
        DibujaSkin(xsave, ysave, kBitmapGrabar);
    else
        DibujaSkin(xexit, yexit, FondoAlerta(mensajealertabitmap));
}

void Dibuja_ExitGraBlock() {
    if (mensajealertastr)
        ImprimeTextoAlerta(xexit + 4, yexit, mensajealertastr, mensajealertatipo == kAlertaMensaje ? 4 : 3);
    if (mensajealertatipo == 3) {
        DibujaGrabar();
        return;
    }
    const int pulsado = static_cast<int>(GetBitmapID(FondoAlerta(mensajealertabitmapp), false));
    if (mensajealertatipo == kAlertaMensaje) {
        if (MensajeSinFondoPropio())
            botones.DrawStandard(xexit + 48, yexit + 61, 7, " Yes ", MensajeAlertaYes, colFont1, nullptr, xexit,
                                 yexit, pulsado);
        else
            botones.DrawStandard(xexit + 95, yexit + 73, 7, " OK ", MensajeAlertaYes, colFont1, nullptr, xexit, yexit,
                                 pulsado);
    } else if (mensajealertatipo == 1) {
        botones.DrawStandard(xexit + 48, yexit + 61, 7, " Yes ", MensajeAlertaYes, colFont1, nullptr, xexit, yexit,
                             pulsado);
        botones.DrawStandard(xexit + 145, yexit + 61, 7, " No  ", MensajeAlertaNo, colFont1, nullptr, xexit, yexit,
                             pulsado);
    } else if (mensajealertatipo == 2) {
        // The zap dialog: one callback, told apart by the first word.
        const int pos[5][2] = {{11, 50}, {94, 50}, {11, 73}, {94, 73}, {176, 62}};
        C_ParamBotones p;
        for (int i = 0; i < 5; ++i) {
            p.palabra1 = i;
            botones.DrawStandard(xexit + pos[i][0], yexit + pos[i][1], 8, " ", MensajeAlertaGenerico, colFont1, &p,
                                 xexit, yexit, pulsado);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The song save dialog

int PonTypeSave(C_ParamBotones* p) {
    const int formato = Palabra(p);
    // MIDI export writes nothing yet, so it cannot be chosen.
    if (formato != kFormatoMID) g_iTypeSave = formato;
    return 0;
}

int PonWAVBitsPerSample(C_ParamBotones* p) {
    const int bits = Palabra(p);
    if (bits != kBitsRechazados) m_iWAVBitsPerSamples = bits;
    return 0;
}

int PonWAVSampleRate(C_ParamBotones* p) {
    const bool sube = Palabra(p) == 1;
    for (int i = 0; i < kNumFrecuencias; ++i) {
        if (kFrecuencias[i] != m_iWAVSampleRate) continue;
        if (sube && i + 1 < kNumFrecuencias) m_iWAVSampleRate = kFrecuencias[i + 1];
        if (!sube && i > 0) m_iWAVSampleRate = kFrecuencias[i - 1];
        break;
    }
    return 0;
}

int GrabarCancion(C_ParamBotones* p) {
    // An existing file turns the dialog into the overwrite question: GrabaCancion then shows it
    // through MenuExit, and the MenuExit here brings it back up.
    GrabaCancion(p);
    MenuExit(nullptr);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Zap

int Menu1Zap(C_ParamBotones*) {
    PreparaZap();
    MenuExit(nullptr);
    return 0;
}

int MensajeZap(C_ParamBotones* p) {
    switch (Palabra(p)) {
        case 0: return ZapAll(p);
        case 1: return ZapPatterns(p);
        case 2: return ZapInstruments(p);
        case 3: return ZapEffects(p);
        case 4: MenuExit(nullptr); return 0;
        default: return 0;
    }
}

int ZapAll(C_ParamBotones*) {
    if (m_pSndPlayer && m_pEditor) {
        m_pSndPlayer->SetMixerEngine(false);
        m_pSndPlayer->Stop(false, 1);
        C_Cancion* nueva = new C_Cancion;
        nueva->PonBPM(kBPMNueva);
        nueva->PonTempo(kTempoNueva);
        nueva->PonNumCanales(kCanalesNueva);
        const uint8_t ceros[kMaxOrdenes] = {};
        nueva->PonListaOrdenPatrones(ceros);
        nueva->PonTamOrdenPatrones(1);
        nueva->PonRestart(0);
        C_Patron* patron = new C_Patron;
        patron->PonNumLineas(64);
        nueva->AnyadePatron(patron);
        m_pEditor->SetSongNEW(nueva, kNombreNueva, false);
        m_pSndPlayer->SetMixerEngine(true);
    }
    return CierraZap();
}

int ZapPatterns(C_ParamBotones*) {
    C_Cancion* c = m_pSndPlayer ? m_pSndPlayer->DameCancionActiva() : nullptr;
    if (c) {
        m_pSndPlayer->SetMixerEngine(false);
        m_pSndPlayer->Stop(false, 1);
        for (int i = 0; i < kMaxPatrones; ++i) c->SetPattern(i, nullptr);
        // The count goes too, or the next pattern added would land behind empty slots.
        c->SetNumPatterns(0);
        for (int i = 0; i < kMaxOrdenes; ++i) c->PonOrdenPatrones(static_cast<unsigned short>(i), 0);
        c->PonRestart(0);
        c->PonTamOrdenPatrones(1);
        if (m_pEditor) m_pEditor->PonPosActualOrdenPats(0);
        m_pSndPlayer->PonLineaActual(0);
        // Also lets the replayer drop its hold on the pattern it was on.
        m_pSndPlayer->PonPatronOrden(0);
        m_pSndPlayer->SetMixerEngine(true);
    }
    return CierraZap();
}

int ZapInstruments(C_ParamBotones*) {
    C_Cancion* c = m_pSndPlayer ? m_pSndPlayer->DameCancionActiva() : nullptr;
    if (c) {
        m_pSndPlayer->SetMixerEngine(false);
        m_pSndPlayer->Stop(true, 1);
        for (int i = 0; i < kMaxInstrumentos; ++i)
            if (c->DameInstrumento(i)) c->PonInstrumento(static_cast<unsigned short>(i), nullptr);
        m_pSndPlayer->SetMixerEngine(true);
    }
    return CierraZap();
}

int ZapEffects(C_ParamBotones*) {
    if (m_pEditor) m_pEditor->DeleteAllFX();
    return CierraZap();
}
