/*
 * Shows and edits the order list, tempo, speed, edit step and current pattern, and draws the CPU
 * load and the master scopes. DrawGra hands the callbacks below to the buttons; they change the
 * song through the editor or the player, and the next DrawGra reads the new values back, so the
 * page keeps no copy. Callbacks that change a pattern's row count do so under SinMezcla, with the
 * mixer stopped. The constructor also publishes six of the callbacks in ComandosPaginas, where
 * they can be called without a button.
 */
#include "pages/info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/mixer.h"
#include "engine/sndplayer.h"
#include "platform/cpuscan.h"
#include "platform/video.h"
#include "shell/editor.h"
#include "shell/entorno.h"
#include "shell/fastfont.h"
#include "shell/gmain.h"

namespace {

// Small buttons act on the press and keep acting while held; the order bar follows the mouse
// even when it leaves the bar.
constexpr uint32_t kMascaraPequeno = kBotonIzquierdo | kBotonIzquierdoMantenido | kBotonDerechoMantenido;
constexpr uint32_t kMascaraBarra = kBotonIzquierdoMantenido | kBotonDerechoMantenido | kBotonFuera;

// CPU-load bar.
constexpr int kXBarraCPU = 111, kYBarraCPU = 114, kAnchoBarraCPU = 56, kAltoBarraCPU = 12;

// The master scopes.
struct CajaScope {
    // Points fill x from izquierda up to but not including derecha; arriba and abajo are both
    // inside the box.
    int izquierda, derecha, arriba, abajo;
};
constexpr CajaScope kScopeIzq{123, 231, 1, 44};
constexpr CajaScope kScopeDer{233, 342, 1, 44};
// Size of the point array in TrazaScope; a wider box is not drawn at all.
constexpr int kMaxPuntosScope = 256;
// Beyond this a point is far outside the screen anyway; it keeps the conversion to int defined.
constexpr float kMaxDesvioScope = 1.0e6f;

C_Cancion* Cancion() { return m_pSndPlayer ? m_pSndPlayer->DameCancionActiva() : nullptr; }

// The tracks' cell arrays are replaced while this lives, so no mixing pass may read them.
struct SinMezcla {
    // Uses the player unchecked, so HayEdicion must have passed first. Guards must not be nested:
    // the inner one's end would start the mixer while the outer one still needs it stopped.
    SinMezcla() { m_pSndPlayer->SetMixerEngine(false); }
    // Runs on every return path, so an early return cannot leave the mixer stopped.
    ~SinMezcla() { m_pSndPlayer->SetMixerEngine(true); }
    // A copy would have its own destructor and start the mixer a second time, possibly too early.
    SinMezcla(const SinMezcla&) = delete;
    SinMezcla& operator=(const SinMezcla&) = delete;
};

// The current pattern, created first when its order slot is empty.
C_Patron* PatronEditable() {
    C_Patron* p = nullptr;
    // The pointer stays null if the editor sets none, so callers test the result.
    m_pEditor->CreaPatronActualSiVacio(&p);
    return p;
}

// Keeps the cursor row inside a pattern of `lineas` rows.
void CursorDentro(int lineas) {
    // After a cut from 64 to 32 rows, a cursor on row 40 moves to row 31. A count below 1 changes
    // nothing.
    if (lineas >= 1 && m_pSndPlayer->DameLineaActual() >= lineas)
        m_pSndPlayer->PonLineaActual(static_cast<unsigned short>(lineas - 1));
}

// The callbacks that go on to use the player, the editor and the song unchecked rely on this test.
bool HayEdicion() { return m_pSndPlayer && m_pEditor && Cancion(); }

int Palabra(const C_ParamBotones* p) { return p ? p->palabra1 : 0; }

// Adds up the scanner's zones in the listed ranges, both ends included, and limits the sum to 0 to
// 100 so that the bar cannot outgrow its width.
float CargaCPU() {
    CCPUScan* cpu = m_pSndPlayer ? m_pSndPlayer->DameMixer()->DameCPUScan() : nullptr;
    if (!cpu) return 0.0f;
    static const int kTramos[][2] = {{1, 7}, {8, 15}, {32, 39}, {64, 71}, {96, 96}};
    float suma = 0.0f;
    for (const auto& t : kTramos)
        for (int z = t[0]; z <= t[1]; ++z) suma += cpu->GetZoneData(z);
    // Written as a negation so that a sum that is no number also ends up as 0.
    if (!(suma > 0.0f)) return 0.0f;
    return suma > 100.0f ? 100.0f : suma;
}

// Plots one point per pixel column from the interleaved mix block; `lado` 0 takes the left values
// and 1 the right ones.
void TrazaScope(CVideo* v, const CajaScope& caja, int lado) {
    const int w = caja.derecha - caja.izquierda;
    if (w <= 0 || w > kMaxPuntosScope) return;
    // For a box from 1 to 44 the middle is 1 + 43 / 2 = 22. The scale is 22 / 32768, so a
    // full-scale value of 32768 moves the point 22 pixels, to the lower edge.
    const int m = caja.arriba + (caja.abajo - caja.arriba) / 2;
    const int paso = 425 / w;
    const float escala = static_cast<float>(m) / 32768.0f;
    const double hz = m_pSndPlayer ? static_cast<double>(m_pSndPlayer->DameMixer()->DameHz()) : 44100.0;
    POINT_ puntos[kMaxPuntosScope];
    for (int k = 0; k < w; ++k) {
        // The step is stretched with the mixing rate so the scope spans the same time at any rate.
        // In the left box (108 wide, step 3) the last column reads frame 321 at 44100 and frame
        // 698 at 96000.
        double f = static_cast<double>(k) * paso * hz / 44100.0;
        // The negated test catches a value that is no number as well as a negative one. Together
        // with the upper limit it keeps the conversion to an integer defined.
        if (!(f >= 0.0)) f = 0.0;
        if (f > kTamBus) f = kTamBus;
        // The right sample follows the left one, so the pair must start at most two from the end.
        long long indice = static_cast<long long>(f) * 2;
        if (indice > kTamBus - 2) indice = kTamBus - 2;
        float desvio = escala * BUFFER_MEZCLA[indice + lado];
        // A value that is no number would pass both limits below, and converting it to int is
        // undefined.
        if (std::isnan(desvio)) desvio = 0.0f;
        if (desvio < -kMaxDesvioScope) desvio = -kMaxDesvioScope;
        if (desvio > kMaxDesvioScope) desvio = kMaxDesvioScope;
        puntos[k].x = caja.izquierda + k;
        // A mix louder than full scale stays inside its box, on its edge.
        puntos[k].y = std::clamp(m + static_cast<int>(desvio), caja.arriba, caja.abajo);
    }
    v->Polyline(puntos, w, collines);
}

// `formato` must take exactly one int; longer results are cut to 31 characters.
void Texto(int x, int y, const char* formato, int valor) {
    char t[32];
    std::snprintf(t, sizeof t, formato, valor);
    GMain::FontStd.Print(x, y, t);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Drawing

CEnvMenuInfo::CEnvMenuInfo() : CEnvMenuFondo(1, 2, 0, 0) {
    // These six ignore their parameter, so they can be called with null as well as from a button.
    ComandosPaginas.AumentaAdd = AumentaAdd;
    ComandosPaginas.DecrementaAdd = DecrementaAdd;
    ComandosPaginas.AvanzaSigOrdenPatron = AvanzaSigOrdenPatron;
    ComandosPaginas.RetrocedeAntOrdenPatron = RetrocedeAntOrdenPatron;
    ComandosPaginas.AvanzaSigPatron = AvanzaSigPatron;
    ComandosPaginas.RetrocedeAntPatron = RetrocedeAntPatron;
}

void CEnvMenuInfo::DrawFon() {
    // Must come first: it sets the origin and pressed bitmap used for the load bar, and its
    // background would cover anything drawn earlier.
    CEnvMenuFondo::DrawFon();
    DibujaSkin(231, 0, 73);
    CVideo* v = GMain::GetVideo();
    // A load of 50 gives 28 of the 56 pixels. The bar is that much of the pressed bitmap laid over
    // the background, and a width of 0 draws nothing.
    const int ancho = static_cast<int>(CargaCPU() * kAnchoBarraCPU / 100.0f);
    if (v && ancho > 0)
        v->DibujaBitmapTrozoTam(kXBarraCPU, kYBarraCPU, xorigen, yorigen, ancho, kAltoBarraCPU, bitmappulsado, 0);
}

void CEnvMenuInfo::DrawGra() {
    // One record per button: the first word tells the shared callbacks apart.
    static C_ParamBotones barra, pequeno[18];
    barra.mascara = kMascaraBarra;
    for (C_ParamBotones& p : pequeno) p.mascara = kMascaraPequeno;
    const int xp = xorigen, yp = yorigen, bp = bitmappulsado;
    // Each index from 0 to 17 belongs to one button. Using one twice would overwrite the first
    // word of the earlier button's record.
    auto Pequeno = [&](int i, int x, int y, const char* t, FuncBoton f, int palabra) {
        pequeno[i].palabra1 = palabra;
        botones.DrawSmall(x, y, 1, t, f, colFont1, &pequeno[i], xp, yp, bp, 0);
    };

    C_Cancion* c = Cancion();
    // Without a song the length is taken as 1, so the bar still gets a usable count.
    const int largo = c ? c->DameTamOrdenPatrones() : 1;
    const int pos = m_pEditor ? m_pEditor->DamePosActualOrdenPats() : 0;

    botones.DrawVBar(65, 21, 79, 58, largo, 0, pos, PonOrdenPatron, 0, &barra, bp, xp, yp);
    Pequeno(0, 64, 4, "-", RetrocedeAntOrdenPatron, 0);
    Pequeno(1, 64, 58, "+", AvanzaSigOrdenPatron, 0);
    botones.DrawStandard(84, 7, 3, "Ins", InsertaPatron, colFont1, nullptr, xp, yp, bp);
    Pequeno(2, 84, 30, "+", CambiaOrdenPatActual, 1);
    Pequeno(3, 101, 30, "-", CambiaOrdenPatActual, 0);
    botones.DrawStandard(84, 51, 3, "Del", EliminaPatron, colFont1, nullptr, xp, yp, bp);
    Pequeno(4, 84, 74, "+", CambiaSongLen, 0);
    Pequeno(5, 101, 74, "-", CambiaSongLen, 1);
    Pequeno(6, 84, 91, "+", CambiaRestart, 1);
    Pequeno(7, 101, 91, "-", CambiaRestart, 0);
    Pequeno(8, 194, 49, "+", AumentaBPM, 0);
    Pequeno(9, 211, 49, "-", DecrementaBPM, 0);
    Pequeno(10, 194, 70, "+", AumentaSpd, 0);
    Pequeno(11, 211, 70, "-", DecrementaSpd, 0);
    Pequeno(12, 194, 90, "+", AumentaAdd, 0);
    Pequeno(13, 211, 90, "-", DecrementaAdd, 0);
    Pequeno(14, 305, 49, "+", AvanzaSigPatron, 0);
    Pequeno(15, 325, 49, "-", RetrocedeAntPatron, 0);
    Pequeno(16, 305, 69, "+", AumentaTamPatron, 0);
    Pequeno(17, 325, 69, "-", DecrementaTamPatron, 0);
    botones.DrawStandard(230, 87, 6, "Expd.", ExpandePatron, colFont1, nullptr, xp, yp, bp);
    botones.DrawStandard(286, 87, 6, "Srnk.", DesExpandePatron, colFont1, nullptr, xp, yp, bp);

    // The buttons above are drawn even without a song; the values below need both the song and the
    // editor.
    if (!c || !m_pEditor) return;
    // The order list around the current position; positions outside the list are left blank.
    for (int k = 0; k < 5; ++k) {
        // The current position is always the third row, at y 32. At position 0 the first two rows
        // would be -2 and -1 and stay blank.
        const int p = pos - 2 + k;
        if (p < 0 || p >= largo) continue;
        char t[32];
        std::snprintf(t, sizeof t, " %02X %02X ", p, c->DameOrdenPatrones(p));
        GMain::FontStd.PrintColor(4, 6 + 13 * k, k == 2 ? colFont2 : colFont3, t);
    }
    Texto(8, 77, "       %02X", largo);
    Texto(8, 93, "       %02X", c->DameRestart());
    Texto(126, 53, "    %03i", c->DameBPM());
    Texto(126, 72, "     %02i", c->DameTempo());
    Texto(126, 92, "     %02i", m_pEditor->DameSaltoEdicion());
    Texto(238, 50, "     %02X", m_pEditor->DameNumPatronActual());
    const C_Patron* patron = m_pEditor->DamePatronActual();
    // An order slot may have no pattern yet; its length is then shown as 000.
    Texto(238, 70, "    %03X", patron ? patron->DameNumLineas() : 0);
    GMain::FontStd.Print(kScopeIzq.izquierda, 4, "L0");
    GMain::FontStd.Print(kScopeDer.izquierda + 3, 4, "R0");
}

void CEnvMenuInfo::DrawTex() {
    CVideo* v = GMain::GetVideo();
    if (!v) return;
    TrazaScope(v, kScopeIzq, 0);
    TrazaScope(v, kScopeDer, 1);
}

// ---------------------------------------------------------------------------------------------
// Order list

int PonOrdenPatron(C_ParamBotones* params) {
    if (!HayEdicion() || !params) return 1;
    const int ultima = Cancion()->DameTamOrdenPatrones() - 1;
    // The fraction runs over the last index, not the length: with 10 entries, 0.5 gives position 4
    // and 1.0 gives 9.
    const int p = static_cast<int>(params->fy * static_cast<float>(ultima > 0 ? ultima : 0));
    // The bar keeps calling while held, so an unchanged position must not send the cursor back to
    // row 0.
    if (p != m_pSndPlayer->DamePosActualOrdenPats()) {
        m_pEditor->PonPatronOrden(p);
        m_pSndPlayer->PonLineaActual(0);
    }
    return 1;
}

int RetrocedeAntOrdenPatron(C_ParamBotones*) {
    if (!HayEdicion()) return 1;
    m_pEditor->PasaPatronOrdenAnterior();
    // The row goes to 0 whether or not the position moved.
    m_pSndPlayer->PonLineaActual(0);
    return 1;
}

int AvanzaSigOrdenPatron(C_ParamBotones*) {
    if (!HayEdicion()) return 1;
    m_pEditor->PasaPatronOrdenSiguiente();
    m_pSndPlayer->PonLineaActual(0);
    return 1;
}

int InsertaPatron(C_ParamBotones*) {
    if (HayEdicion()) m_pEditor->InsertaPatronPosActual();
    return 1;
}

int EliminaPatron(C_ParamBotones*) {
    if (!HayEdicion()) return 1;
    m_pEditor->EliminaPatronPosActual();
    const int largo = Cancion()->DameTamOrdenPatrones();
    // Deleting the last entry can leave the position one past the end, so it is moved to the new
    // last entry.
    if (m_pSndPlayer->DamePosActualOrdenPats() >= largo) m_pEditor->PonPosActualOrdenPats(largo - 1);
    return 1;
}

int CambiaOrdenPatActual(C_ParamBotones* params) {
    if (!HayEdicion()) return 1;
    const int numero = m_pSndPlayer->DameNumPatronActual();
    const int pos = m_pSndPlayer->DamePosActualOrdenPats();
    // Checked before the cast below, which would turn -1 into 65535.
    if (pos < 0 || pos >= kMaxOrdenes) return 1;
    // A nonzero word raises the pattern number in this order slot and 0 lowers it; at either limit
    // it stays.
    if (Palabra(params) != 0) {
        if (numero < kMaxNumPatronOrden)
            m_pSndPlayer->PonOrdenPatrones(static_cast<unsigned short>(pos), static_cast<unsigned short>(numero + 1));
    } else if (numero > 0) {
        m_pSndPlayer->PonOrdenPatrones(static_cast<unsigned short>(pos), static_cast<unsigned short>(numero - 1));
    }
    return 1;
}

int CambiaSongLen(C_ParamBotones* params) {
    if (!HayEdicion()) return 1;
    C_Cancion* c = Cancion();
    const int largo = c->DameTamOrdenPatrones();
    // The word works the other way round from CambiaOrdenPatActual and CambiaRestart: 0 lengthens
    // the list and any other value shortens it.
    if (Palabra(params) == 0) {
        if (largo < kMaxLargoOrden) m_pSndPlayer->PonTamOrdenPatrones(static_cast<unsigned short>(largo + 1));
        return 1;
    }
    // The list never goes below one entry, so the new last index used below is at least 0.
    if (largo > 1) m_pSndPlayer->PonTamOrdenPatrones(static_cast<unsigned short>(largo - 1));
    const int nuevo = c->DameTamOrdenPatrones();
    // Position and restart must stay inside the shorter list. Going from 8 entries to 7 with both
    // at 7 moves both to 6.
    if (m_pSndPlayer->DamePosActualOrdenPats() > nuevo - 1) m_pEditor->PonPosActualOrdenPats(nuevo - 1);
    if (c->DameRestart() >= nuevo) m_pSndPlayer->PonRestart(static_cast<unsigned short>(nuevo - 1));
    return 1;
}

int CambiaRestart(C_ParamBotones* params) {
    if (!HayEdicion()) return 1;
    C_Cancion* c = Cancion();
    const int restart = c->DameRestart();
    if (Palabra(params) != 0) {
        // The restart stops at the last entry: with 8 entries it goes no higher than 7.
        if (restart < c->DameTamOrdenPatrones() - 1) m_pSndPlayer->PonRestart(static_cast<unsigned short>(restart + 1));
    } else if (restart > 0) {
        m_pSndPlayer->PonRestart(static_cast<unsigned short>(restart - 1));
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Tempo, speed and edit step

int AumentaBPM(C_ParamBotones*) {
    if (!HayEdicion()) return 1;
    const int bpm = Cancion()->DameBPM();
    if (bpm < kMaxBPM) m_pSndPlayer->PonBPM(static_cast<unsigned short>(bpm + 1));
    return 1;
}

int DecrementaBPM(C_ParamBotones*) {
    if (!HayEdicion()) return 1;
    const int bpm = Cancion()->DameBPM();
    if (bpm > kMinBPM) m_pSndPlayer->PonBPM(static_cast<unsigned short>(bpm - 1));
    return 1;
}

int AumentaSpd(C_ParamBotones*) {
    if (!HayEdicion()) return 1;
    const int velocidad = Cancion()->DameTempo();
    if (velocidad < kMaxTempo) m_pSndPlayer->PonTempo(static_cast<unsigned char>(velocidad + 1));
    return 1;
}

int DecrementaSpd(C_ParamBotones*) {
    if (!HayEdicion()) return 1;
    const int velocidad = Cancion()->DameTempo();
    // Speed can go down to 0. The test keeps the cast from wrapping 0 - 1 round to 255.
    if (velocidad > 0) m_pSndPlayer->PonTempo(static_cast<unsigned char>(velocidad - 1));
    return 1;
}

int AumentaAdd(C_ParamBotones*) {
    if (!m_pEditor) return 1;
    const int salto = m_pEditor->DameSaltoEdicion();
    // The edit step wraps round: after kMaxSaltoEdicion comes 0, and DecrementaAdd goes from 0
    // back to the maximum. It is the editor's setting, so no song is needed.
    m_pEditor->PonSaltoEdicion(salto >= kMaxSaltoEdicion ? 0 : salto + 1);
    return 1;
}

int DecrementaAdd(C_ParamBotones*) {
    if (!m_pEditor) return 1;
    const int salto = m_pEditor->DameSaltoEdicion();
    m_pEditor->PonSaltoEdicion(salto <= 0 ? kMaxSaltoEdicion : salto - 1);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The current pattern

int AvanzaSigPatron(C_ParamBotones*) {
    if (m_pEditor) m_pEditor->PasaPatronSiguiente();
    return 1;
}

int RetrocedeAntPatron(C_ParamBotones*) {
    if (m_pEditor) m_pEditor->PasaPatronAnterior();
    return 1;
}

int AumentaTamPatron(C_ParamBotones*) {
    if (!HayEdicion()) return 1;
    // Taken before PatronEditable, so a pattern created for an empty slot is also put in place
    // with the mixer stopped.
    SinMezcla guarda;
    C_Patron* p = PatronEditable();
    if (p && p->DameNumLineas() < kMaxLineasPatron) p->PonNumLineas(p->DameNumLineas() + 1);
    return 1;
}

int DecrementaTamPatron(C_ParamBotones*) {
    if (!HayEdicion()) return 1;
    SinMezcla guarda;
    C_Patron* p = PatronEditable();
    if (!p) return 1;
    if (p->DameNumLineas() > 1) p->PonNumLineas(p->DameNumLineas() - 1);
    // Removing the last row may leave the cursor on it, so it is moved up.
    CursorDentro(p->DameNumLineas());
    return 1;
}

int ExpandePatron(C_ParamBotones*) {
    if (!HayEdicion()) return 1;
    SinMezcla guarda;
    C_Patron* p = PatronEditable();
    if (!p) return 1;
    const int lineas = p->DameNumLineas();
    // Refused as a whole before any channel is touched, so a pattern is never left half expanded.
    if (lineas * 2 > kMaxLineasPatron) return 1;
    // Goes through every channel the pattern can hold, skipping those that are absent, so that all
    // of them match the doubled row count: 64 rows become 128.
    for (int c = 0; c < kCanalesPatron; ++c)
        if (C_Canal* canal = p->DameCanal(c)) canal->Expande();
    p->PonNumLineas(lineas * 2);
    return 1;
}

int DesExpandePatron(C_ParamBotones*) {
    if (!HayEdicion()) return 1;
    SinMezcla guarda;
    C_Patron* p = PatronEditable();
    if (!p) return 1;
    // Rounds down, so 65 rows become 32. A single row would give 0 and is left as it is.
    const int mitad = p->DameNumLineas() / 2;
    if (mitad >= 1) {
        for (int c = 0; c < kCanalesPatron; ++c)
            if (C_Canal* canal = p->DameCanal(c)) canal->DesExpande();
        p->PonNumLineas(mitad);
    }
    // The cursor may have been in the half that is gone.
    CursorDentro(p->DameNumLineas());
    return 1;
}
