/*
 * Shows the current channel's volumes and one chosen effect's parameters as horizontal bars, one
 * per pattern row, and lets the mouse draw new values into them. DrawFon paints the bars, and
 * DrawGra adds the text and registers the controls. Column callbacks turn the pointer into an
 * offset and go through EscribeVolumen or EscribeEfecto, which find the cell with CeldaEn, write
 * it and then scroll at the edges. The chosen effect, 0 to 15, lives in the edit model;
 * DameChanEdEffectIns reads it and PonElegido writes it, both clamped, so the 16-entry instrument
 * tables can be indexed with it.
 */
#include "pages/patext.h"

#include <algorithm>
#include <cstdio>

#include "engine/cancion.h"
#include "engine/instrumento.h"
#include "engine/patron.h"
#include "engine/sndplayer.h"
#include "pages/menus.h"
#include "pages/pattern.h"
#include "platform/video.h"
#include "shell/botones.h"
#include "shell/editor.h"
#include "shell/entorno.h"
#include "shell/fastfont.h"
#include "shell/gmain.h"

// Indexed by the values in the instrument's pateffects table, so the order is fixed. Entry 0 also
// serves as the fallback for a missing instrument or an index out of range.
const char* const listpateffects[kNumNombresPatEfecto] = {
    "Arpeggio  ", "Porta Up  ", "Porta Down", "PortToNote", "Vibrato   ", "TPortVSlid", "VibraVSlid",
    "Tremolo   ", "Pan       ", "Smp.Offset", "Vol. Slide", "JumpToPat ", "Volume    ", "JumpNxtPat",
    "Extended  ", "BPM/Speed ", "FX On/Off ", "Ins.Flt On", "NoteCutoff", "Note Q",
};

// Indexed by MIDI controller number, so entries can't be moved or dropped. The LSB names in the
// second block of 32 sit 32 places after their partners: 7 is MainVolume and 39 is MainVolLSB.
const char* const listcontrollers[kNumNombresControlador] = {
    "BankSelMSB", "Modulation", "BreathCtrl", "Control 3",  "Foot Ctrl",  "Porta Time", "DataEntMSB", "MainVolume",
    "Balance",    "Control 9",  "Pan",        "Expression", "Control 12", "Control 13", "Control 14", "Control 15",
    "Gen.Purp.1", "Gen.Purp.2", "Gen.Purp.3", "Gen.Purp.4", "Control 20", "Control 21", "Control 22", "Control 23",
    "Control 24", "Control 25", "Control 26", "Control 27", "Control 28", "Control 29", "Control 30", "Control 31",
    "BankSelLSB", "Modul. LSB", "BrthCt LSB", "Control 35", "FootCt LSB", "Port.T LSB", "DataEntLSB", "MainVolLSB",
    "BalanceLSB", "Control 41", "Pan LSB",    "Expr. LSB",  "Control 44", "Control 45", "Control 46", "Control 47",
    "Gen.P.1LSB", "Gen.P.2LSB", "Gen.P.3LSB", "Gen.P.4LSB", "Control 52", "Control 53", "Control 54", "Control 55",
    "Control 56", "Control 57", "Control 58", "Control 59", "Control 60", "Control 61", "Control 62", "Control 63",
    "Sustain",    "Porta. Ped", "Sostenuto",  "Soft Pedal", "Control 68", "Hold 2",     "Control 70", "HarmonicCo",
    "Rel. Time",  "AttackTime", "Brightness", "Control 75", "Control 76", "Control 77", "Control 78", "Control 79",
    "Gen.Purp.5", "Gen.Purp.6", "Gen.Purp.7", "Gen.Purp.8", "PortaCtrl",  "Control 85", "Control 86", "Control 87",
    "Control 88", "Control 89", "Control 90", "Effect1Dep", "Effect2Dep", "Effect3Dep", "Effect4Dep", "Phaser Dep",
    "Data Incr",  "Data Decr",  "NRPN LSB",   "NRPN MSB",   "RPN LSB",    "RPN MSB",    "Control102", "Control103",
    "Control104", "Control105", "Control106", "Control107", "Control108", "Control109", "Control110", "Control111",
    "Control112", "Control113", "Control114", "Control115", "Control116", "Control117", "Control118", "Control119",
    "AllSndOff",  "Reset Ctrl", "Local Ctrl", "AllNoteOff", "OmniModOff", "OmniModOn",  "MonoModOn",  "PolyModOn",
};

namespace {

using Pagina = CEnvMenuPatExt;

constexpr int kBitmapBarraCursor = 76;
constexpr int kBitmapSeparador = 81;
constexpr int kBitmapEfecto = 56;
constexpr int kBitmapEfectoLleno = 57;
constexpr int kBitmapVolumen = 58;
constexpr int kBitmapVolumenLleno = 59;
constexpr int kXBarrasVolumen = 118;
constexpr int kXBarrasEfecto = 255;
constexpr int kAltoFila = CEnvMenuPattern::kAltoFila;
constexpr int kFilasVista = CEnvMenuPattern::kFilasVista;
constexpr int kFilaCursor = CEnvMenuPattern::kFilaCursor;
constexpr int kMaxVolumen = 128;
constexpr int kMaxParametro = 255;
// Holding the button this close to the top of a column, or from this offset down, scrolls.
constexpr int kBordeArriba = 3;
constexpr int kBordeAbajo = 345;

// Steppers act on the press and repeat while held; the columns take both buttons, pressed and
// held, so a value can be drawn along the rows.
constexpr uint32_t kMascaraPequeno = kBotonIzquierdo | kBotonIzquierdoMantenido | kBotonDerechoMantenido;
// The bar follows the pointer while held, also beyond its ends.
constexpr uint32_t kMascaraBarra = kBotonIzquierdoMantenido | kBotonDerechoMantenido | kBotonFuera;
constexpr uint32_t kMascaraColumna =
    kBotonIzquierdo | kBotonDerecho | kBotonIzquierdoMantenido | kBotonDerechoMantenido;

C_Patron* PatronFrame() { return m_pEditor ? m_pEditor->DamePatronActual() : nullptr; }

C_Instrumento* InstrumentoActual() {
    C_Cancion* c = m_pSndPlayer ? m_pSndPlayer->DameCancionActiva() : nullptr;
    if (!c || !m_pEditor) return nullptr;
    // The editor's instrument number is one higher than the index the song takes.
    return c->DameInstrumento(m_pEditor->DameInstrActual() - 1);
}

// Draws the leftmost `ancho` pixels of a skin bitmap at its full height.
void DibujaParte(int x, int y, int ancho, int bitmap) {
    CVideo* v = GMain::GetVideo();
    if (v && ancho > 0) v->DibujaBitmapTam(x, y, ancho, kAltoFila, static_cast<int>(GetBitmapID(bitmap, false)), 0);
}

void Texto(int x, int y, const char* texto) { GMain::FontStd.Print(x, y, texto); }

// The row of the current channel that a column offset points at: the cursor row is the 14th
// screen row. The live cursor is used, so several calls in one frame agree with the scrolling
// they do.
C_PosTrack* CeldaEn(int y) {
    if (!m_pEditor || !m_pSndPlayer) return nullptr;
    const int linea = m_pSndPlayer->DameLineaActual() + y / kAltoFila - kFilaCursor;
    C_Patron* p = PatronFrame();
    // The range is checked before CreaPatronActualSiVacio is called, so pointing above or below
    // the pattern never reaches that call.
    if (!p || linea < 0 || linea >= p->DameNumLineas()) return nullptr;
    C_Patron* escribible = nullptr;
    m_pEditor->CreaPatronActualSiVacio(&escribible);
    // Checked again because the cell comes from the pattern handed back for writing, which need
    // not be the one tested above.
    if (!escribible || linea >= escribible->DameNumLineas()) return nullptr;
    return escribible->DamePosTrack(m_pEditor->DameCanalActual(), linea);
}

// Holding at a column's top or bottom edge moves the cursor, without wrapping round.
void DesplazaEnBorde(int y) {
    if (!m_pEditor || !m_pSndPlayer) return;
    const int linea = m_pSndPlayer->DameLineaActual();
    // Without a pattern the row count is 0, so the downward test fails and the cursor stays put.
    const int filas = m_pSndPlayer->DamePatronActual() ? m_pSndPlayer->DamePatronActual()->DameNumLineas() : 0;
    if (y < kBordeArriba) {
        if (linea > 0) m_pEditor->MueveArribaLineaInterno();
    } else if (y >= kBordeAbajo) {
        if (linea < filas - 1) m_pEditor->MueveAbajoLineaInterno();
    }
}

void EscribeVolumen(const C_ParamBotones* params, int x, int y) {
    // The horizontal offset is the volume itself: 40 pixels in writes 40, and a drag beyond either
    // end writes 0 or 128. The right button writes the empty mark instead, which differs from
    // volume 0.
    if (C_PosTrack* celda = CeldaEn(y))
        celda->volumen = params->derechopulsado ? kVolumenVacio : static_cast<uint16_t>(std::clamp(x, 0, kMaxVolumen));
    // Scrolling comes after the write, because CeldaEn works from the live cursor: moving first
    // would put the value on a neighbouring row.
    DesplazaEnBorde(y);
}

void EscribeEfecto(const C_ParamBotones* params, int x, int y) {
    if (C_PosTrack* celda = CeldaEn(y)) {
        if (params->derechopulsado) {
            // Erasing clears whatever effect the cell holds, even one other than the chosen
            // effect.
            celda->efecto = 0;
            celda->parametro = 0;
        } else {
            celda->efecto = static_cast<uint8_t>(DameChanEdEffectIns());
            // The added 1 makes the column's first pixel write 1 and offset 254 write 255. A
            // parameter of 0 needs a pointer left of the column, where x is -1 or less.
            celda->parametro = static_cast<uint8_t>(std::clamp(x + 1, 0, kMaxParametro));
        }
    }
    DesplazaEnBorde(y);
}

// A drag reaches the callback with the pointer anywhere on the screen; above or below the
// column it counts as the column's edge row, so it writes the rows it shows and scrolls.
int OffsetY(int y, const C_PosBoton* pos) { return std::clamp(y - pos->y1, 0, pos->y2 - pos->y1); }

void PonElegido(int n) {
    // The clamp makes the steppers stop at the ends rather than wrap: + at 15 stays at 15 and - at
    // 0 stays at 0.
    if (m_pEditor) m_pEditor->PonActualParamEffect(std::clamp(n, 0, Pagina::kMaxEfectoElegido));
}

}  // namespace

// The same edit-model value is the effect page's parameter-list scroll, which may pass 15; the
// page never indexes its 16-entry tables with more.
int DameChanEdEffectIns() {
    return m_pEditor ? std::clamp(m_pEditor->DameActualParamEffect(), 0, Pagina::kMaxEfectoElegido) : 0;
}

void CEnvMenuPatExt::DrawFon() {
    DibujaSkin(0, kYPagina, CEnvMenuPattern::kBitmapFondo);
    DibujaSkin(0, CEnvMenuPattern::kYCursor, kBitmapBarraCursor);
    CEnvMenuFondo::DrawFon();
    DibujaSkin(16, kYPagina, kBitmapSeparador);
    DibujaSkin(520, kYPagina, kBitmapSeparador);
    if (!m_pEditor) return;

    C_Patron* p = PatronFrame();
    const int canal = m_pEditor->DameCanalActual();
    const int linea = m_pEditor->DameLineaActual();
    const int filas = p ? p->DameNumLineas() : 0;
    const int elegido = DameChanEdEffectIns();
    const int primera = std::max(0, kFilaCursor - linea);
    const int fin = std::min(kFilasVista, filas - linea + kFilaCursor);
    for (int i = primera; p && i < fin; ++i) {
        const int y = kYPagina + kAltoFila * i;
        DibujaSkin(kXBarrasVolumen, y, kBitmapVolumen);
        DibujaSkin(kXBarrasEfecto, y, kBitmapEfecto);
        const C_PosTrack* c = p->DamePosTrack(canal, linea - kFilaCursor + i);
        if (!c) continue;
        // The 2 extra pixels keep a volume of 0 visible, so it can be told from an empty cell,
        // which gets no filled bar.
        if (c->volumen < kVolumenVacio) DibujaParte(kXBarrasVolumen, y, c->volumen + 2, kBitmapVolumenLleno);
        // Only cells holding the chosen effect are filled; a row with another effect looks empty
        // here though its cell is in use. With effect 0 chosen, a cleared cell matches too and
        // shows a 2-pixel bar.
        if (c->efecto == elegido) DibujaParte(kXBarrasEfecto, y, c->parametro + 2, kBitmapEfectoLleno);
    }

    // The cursor box goes where the 8-channel layout puts the first channel.
    m_pEditor->PonOchoCanales(true);
    DrawPatCursor(0);
    // The flag is switched off right after the cursor is drawn, so the eight-channel layout
    // affects nothing drawn later.
    m_pEditor->PonOchoCanales(false);
}

void CEnvMenuPatExt::DrawGra() {
    if (!m_pEditor) return;
    C_Patron* p = PatronFrame();
    const int linea = m_pEditor->DameLineaActual();
    const int filas = p ? p->DameNumLineas() : 0;
    const int primera = std::max(0, kFilaCursor - linea);
    // Keeps the range from running backwards: when the line lies more than kFilaCursor past the
    // pattern's end, the inner value is negative and fin becomes primera, an empty range.
    const int fin = std::max(primera, std::min(kFilasVista, filas - linea + kFilaCursor));
    DrawPat8Chan(linea, primera, fin, 1, m_pEditor->DameCanalActual(), false);

    const int elegido = DameChanEdEffectIns();
    char t[64];
    Texto(160, kYPagina, "Volume");
    std::snprintf(t, sizeof t, "Effect %X", elegido);
    Texto(350, kYPagina, t);
    std::snprintf(t, sizeof t, "           %X", elegido);
    Texto(575, 268, t);

    int nombre = 0;
    int controlador = C_InstrMIDI::kSinControlador;
    // The instrument decides what the chosen effect number means, so the name and controller shown
    // change with the current instrument. Without one, name 0 is shown and the controller line is
    // left out.
    if (C_Instrumento* ins = InstrumentoActual()) {
        nombre = ins->pateffects[elegido];
        if (nombre < 0 || nombre >= kNumNombresPatEfecto) nombre = 0;
        controlador = ins->midi.controladores[elegido];
    }
    Texto(645, 308, listpateffects[nombre]);
    // Only 0..127 name a controller; anything else but "none" would read past the names.
    if (controlador != C_InstrMIDI::kSinControlador && controlador < kNumNombresControlador) {
        // The number is printed in hexadecimal: controller 74 appears as "4A: Brightness".
        std::snprintf(t, sizeof t, "%02X: %s", controlador, listcontrollers[controlador]);
        Texto(645, 324, t);
    }

    // Static because the controls are given the addresses of these blocks. The two steppers share
    // one, as their callbacks take nothing from it.
    static C_ParamBotones pasos, barra, volumen, efecto, salir;
    pasos.mascara = kMascaraPequeno;
    barra.mascara = kMascaraBarra;
    botones.DrawSmall(677, 268, 1, "-", DecrementaChanEdEffectIns, colFont1, &pasos, xorigen, yorigen, bitmappulsado, 0);
    botones.DrawSmall(777, 268, 1, "+", AumentaChanEdEffectIns, colFont1, &pasos, xorigen, yorigen, bitmappulsado, 0);
    botones.DrawHBar(693, 269, 777, 283, 15, 16, elegido, PonChanEdEffectIns, 0, &barra, bitmappulsado, xorigen,
                     yorigen, false);
    volumen.mascara = kMascaraColumna;
    // Two callbacks serve each column: the first works with offsets already relative to it, the
    // second gets screen coordinates and the rectangle to convert them with.
    botones.DrawInvisible(kXVolumen1, kYPagina, kXVolumen2, kYColumna2, EscribirVolumen, EscribirVolumen2, &volumen);
    efecto.mascara = kMascaraColumna;
    botones.DrawInvisible(kXEfecto1, kYPagina, kXEfecto2, kYColumna2, EscribirEfecto, EscribirEfecto2, &efecto);
    botones.DrawStandard(725, 575, 8, " Exit ", Menu1PatExt, colFont1, &salir, xorigen, yorigen, bitmappulsado);
}

// ---------------------------------------------------------------------------------------------
// Callbacks

int AumentaChanEdEffectIns(C_ParamBotones*) {
    PonElegido(DameChanEdEffectIns() + 1);
    return 1;
}

int DecrementaChanEdEffectIns(C_ParamBotones*) {
    PonElegido(DameChanEdEffectIns() - 1);
    return 1;
}

int PonChanEdEffectIns(C_ParamBotones* params) {
    // fx is used as a fraction of the bar and the product is truncated: 0.5 gives 7.5 and selects
    // effect 7, while 15 needs the full 1.0. Dragging beyond an end is caught by the clamp in
    // PonElegido.
    if (params) PonElegido(static_cast<int>(static_cast<float>(Pagina::kMaxEfectoElegido) * params->fx));
    return 1;
}

int EscribirVolumen(C_ParamBotones* params) {
    if (params) EscribeVolumen(params, params->xrel, params->yrel);
    return 1;
}

int EscribirVolumen2(C_ParamBotones* params, int x, int y, C_PosBoton* pos) {
    // Only y is clamped here; x may be negative or too large, and EscribeVolumen limits it to
    // 0..128.
    if (params && pos) EscribeVolumen(params, x - pos->x1, OffsetY(y, pos));
    return 1;
}

int EscribirEfecto(C_ParamBotones* params) {
    if (params) EscribeEfecto(params, params->xrel, params->yrel);
    return 1;
}

int EscribirEfecto2(C_ParamBotones* params, int x, int y, C_PosBoton* pos) {
    // x stays unclamped so that dragging off the left end can still reach parameter 0.
    if (params && pos) EscribeEfecto(params, x - pos->x1, OffsetY(y, pos));
    return 1;
}

// The menu button that opens and closes the page.
int Menu1PatExt(C_ParamBotones*) { return AlternaPagina(21); }
