/*
 * Shows and edits the filter settings held by the current instrument. The callbacks fetch the
 * filter through FiltroActual, bring the old value into range, change it and write it back; the
 * page keeps no copy, so the next DrawGra shows the change. Cut-off and amplitude are tied
 * together, and the callbacks that change either one finish with LimitaAmplitud. DrawFon must come
 * before DrawGra, as it sets the origin and the pressed-look picture. The envelope panels are
 * drawn by shared routines called from the matching three passes.
 */
#include "pages/instrfiltro.h"

#include <cstdio>
#include <memory>

#include "engine/filtros.h"
#include "engine/instrumento.h"
#include "engine/mixer.h"
#include "engine/sndplayer.h"
#include "pages/envolvente.h"
#include "pages/fondo.h"
#include "shell/gmain.h"

namespace {

constexpr int kFondo = 21;           // "InstrFlt"
constexpr int kFondoPulsado = 22;    // "InstrFltp"
constexpr int kXPagina = 0;
constexpr int kYPagina = 248;
constexpr int kBitmapAsaBarra = 190;  // "C1"
constexpr int kPagina = 13;

constexpr uint32_t kMascaraPaso = kBotonIzquierdo | kBotonIzquierdoMantenido | kBotonDerechoMantenido;
constexpr uint32_t kMascaraBarra = kBotonIzquierdoMantenido | kBotonDerechoMantenido | kBotonFuera;
// Leaves out kBotonIzquierdoMantenido, which the value steppers have, so holding the left button
// does not run through the filter kinds.
constexpr uint32_t kMascaraTipo = kBotonSoltado | kBotonDerechoMantenido;

// The direction is in the second word here, so these records cannot be swapped with those of pages
// that put it in the first.
bool Mas(const C_ParamBotones* p) { return p && p->palabra2 == 1; }

// The click position inside a bar, 0 to 1.
float Fraccion(const C_ParamBotones* p) {
    const float f = p ? p->fx : 0.0f;
    // Written as a negated test so that a value that is not a number ends up as 0 too.
    if (!(f >= 0.0f)) return 0.0f;
    return f > 1.0f ? 1.0f : f;
}

// A value brought into [minimo, maximo]; what a file left unreadable (not a number) becomes
// the bottom of the range, so the steppers and the texts always start from a real value.
float Acota(float v, float minimo, float maximo) {
    // Such a value fails every comparison, so the negated test is what catches it.
    if (!(v >= minimo)) return minimo;
    return v > maximo ? maximo : v;
}

// The value truncated toward zero, for the texts and the bars.
int Trunca(float v, float maximo) { return static_cast<int>(Acota(v, 0.0f, maximo)); }

C_FiltroIns* FiltroActual() {
    C_Instrumento* ins = DameInstrumentoActual();
    // Null when there is no current instrument; callers test for that before using the filter.
    return ins ? ins->DameFiltro() : nullptr;
}

// The amplitude never swings the cut-off below zero.
void LimitaAmplitud(C_FiltroIns* f) {
    // The amplitude is first made a real number in range and then cut to the cut-off: with a
    // cut-off of 300, an amplitude of 500 becomes 300. The cut is stored, so raising the cut-off
    // later does not bring the 500 back.
    f->cutoffamp = Acota(f->cutoffamp, 0.0f, kCutoffMaximo);
    if (f->cutoffamp > f->cutoff) f->cutoffamp = f->cutoff;
}

}  // namespace

const char* NombreFiltroInstr(int tipo, int cual) {
    // This test also protects the two arrays below, which are indexed by the kind.
    if (tipo < 1 || tipo > kTiposFiltro) return "None";
    C_FiltroCanal* filtro = nullptr;
    C_Mixer* mixer = m_pSndPlayer ? m_pSndPlayer->DameMixer() : nullptr;
    // The left filter bank of voice 0 is enough, since only a name is wanted.
    if (C_CanalMixer* voz = mixer ? mixer->DameCanal(0) : nullptr) filtro = voz->bancoizq[tipo];
    if (!filtro) {
        // Without voices (a mixer not set up yet) the page asks filters of its own.
        static std::unique_ptr<C_FiltroCanal> propios[kTiposFiltro + 1];
        // Made on first use, one per kind, and kept until the program ends, so the returned name
        // does not go away with a temporary filter.
        if (!propios[tipo]) propios[tipo].reset(CreaFiltroCanal(tipo));
        filtro = propios[tipo].get();
    }
    const char* nombre = filtro ? filtro->GetName(cual) : nullptr;
    // An empty string in place of null lets the callers print the answer without a test.
    return nombre ? nombre : "";
}

// ---- Callbacks -----------------------------------------------------------------------------

int Menu1InstrEdExt2(C_ParamBotones*) {
    if (m_pEntorno) m_pEntorno->ChangeMenu(kPagina);
    return 0;
}

int ActDesacFiltroInstrEdExt2(C_ParamBotones*) {
    // Clicks in a slot without an instrument change nothing; this page does not create one.
    if (C_FiltroIns* f = FiltroActual()) f->on = f->on ? 0 : 1;
    return 0;
}

int IncDecFilterInstrEdExt2(C_ParamBotones* p) {
    C_FiltroIns* f = FiltroActual();
    if (!f) return 0;
    if (Mas(p)) {
        // A kind below 1 goes straight to 1 and the last kind stays. "-" stops at 1, so stepping
        // cannot return to "no kind"; a stored kind above the last one drops to the last with one
        // "-".
        if (f->tipo < kTiposFiltro) f->tipo = f->tipo < 1 ? 1 : f->tipo + 1;
    } else if (f->tipo > 1) {
        f->tipo = f->tipo > kTiposFiltro ? kTiposFiltro : f->tipo - 1;
    }
    return 0;
}

int IncDecCutoffIns(C_ParamBotones* p) {
    C_FiltroIns* f = FiltroActual();
    if (!f) return 1;
    // The step starts from the value in range, not the stored one: a stored 12000 counts as 10000,
    // so "-" gives 9999.
    const float v = Acota(f->cutoff, 0.0f, kCutoffMaximo);
    if (Mas(p))
        f->cutoff = v + 1.0f > kCutoffMaximo ? kCutoffMaximo : v + 1.0f;
    else
        f->cutoff = v - 1.0f <= 0.0f ? 0.0f : v - 1.0f;
    // Lowering the cut-off may leave the amplitude above it, so the limit is applied after the
    // change.
    LimitaAmplitud(f);
    return 1;
}

int PonCutoffIns(C_ParamBotones* p) {
    C_FiltroIns* f = FiltroActual();
    if (!f) return 1;
    // A click a quarter of the way along sets 2500.
    f->cutoff = kCutoffMaximo * Fraccion(p);
    LimitaAmplitud(f);
    return 1;
}

int IncDecCutoffAmpIns(C_ParamBotones* p) {
    C_FiltroIns* f = FiltroActual();
    if (!f) return 0;
    const float v = Acota(f->cutoffamp, 0.0f, kCutoffMaximo);
    if (Mas(p))
        f->cutoffamp = v + 1.0f > kCutoffMaximo ? kCutoffMaximo : v + 1.0f;
    else
        f->cutoffamp = v - 1.0f <= 0.0f ? 0.0f : v - 1.0f;
    // Here the limit is what stops "+": with the cut-off at 300, an amplitude of 300 rises to 301
    // and is cut back to 300.
    LimitaAmplitud(f);
    return 0;
}

int PonCutoffAmpIns(C_ParamBotones* p) {
    C_FiltroIns* f = FiltroActual();
    if (!f) return 1;
    f->cutoffamp = kCutoffMaximo * Fraccion(p);
    // The bar spans the full cut-off range, so a click beyond the present cut-off ends at the
    // cut-off.
    LimitaAmplitud(f);
    return 1;
}

int IncDecCutoffOscFreqIns(C_ParamBotones* p) {
    C_FiltroIns* f = FiltroActual();
    if (!f) return 0;
    // The bottom of this range is 1 and not 0, so an unreadable value becomes 1 as well.
    const float v = Acota(f->oscfrec, kOscFrecMinima, kOscFrecMaxima);
    if (Mas(p))
        f->oscfrec = v + 1.0f > kOscFrecMaxima ? kOscFrecMaxima : v + 1.0f;
    else
        f->oscfrec = v - 1.0f < kOscFrecMinima ? kOscFrecMinima : v - 1.0f;
    return 0;
}

int PonCutoffOscFreqIns(C_ParamBotones* p) {
    C_FiltroIns* f = FiltroActual();
    if (!f) return 1;
    // Zero notes per cycle would stop the oscillator's step from being a number.
    const float v = kOscFrecMaxima * Fraccion(p);
    // The middle of the bar gives 50; the first hundredth of it gives 1.
    f->oscfrec = v < kOscFrecMinima ? kOscFrecMinima : v;
    return 1;
}

int CambiaLFOType(C_ParamBotones* p) {
    C_FiltroIns* f = FiltroActual();
    // The shape is stored only when it lies in 0 to kFormasLFO - 1, the same numbers that the row
    // of buttons carries.
    if (!f || !p || p->palabra1 < 0 || p->palabra1 >= kFormasLFO) return 1;
    f->oscforma = p->palabra1;
    return 1;
}

// ---- The page ------------------------------------------------------------------------------

void CEnvMenuInstrEdExt2::DrawFon() {
    xorigen = kXPagina;
    yorigen = kYPagina;
    bitmappulsado = static_cast<int>(GetBitmapID(kFondoPulsado, false));
    DibujaSkin(kXPagina, kYPagina, kFondo);
    // The toolkit draws the bar handles from the skin cache without loading them; make sure the
    // handle picture is there before the bars are drawn.
    GetBitmapID(kBitmapAsaBarra, false);
    // The panels go on after the page background, which would otherwise cover them.
    DibujaEnvolventeFon(ENV_CUTOFF, true);
    DibujaEnvolventeFon(ENV_Q, true);
}

void CEnvMenuInstrEdExt2::DrawTex() {
    DibujaEnvolventeTex(ENV_CUTOFF);
    DibujaEnvolventeTex(ENV_Q);
}

void CEnvMenuInstrEdExt2::DrawGra() {
    // Null without an instrument: the names then read "None", the numbers are 0 and no button is
    // lit.
    const C_FiltroIns* f = FiltroActual();
    CFastFont& fuente = GMain::FontStd;
    char texto[64];
    const int tipo = f ? f->tipo : 0;

    auto Pequeno = [&](int x, int y, int caracteres, const char* etiqueta, FuncBoton fn, C_ParamBotones* p,
                       bool on) {
        if (on)
            botones.DrawSmallOn(x, y, caracteres, etiqueta, fn, colFont1, p, xorigen, yorigen, bitmappulsado, 0);
        else
            botones.DrawSmall(x, y, caracteres, etiqueta, fn, colFont1, p, xorigen, yorigen, bitmappulsado, 0);
    };
    auto Paso = [&](int x, int y, const char* etiqueta, FuncBoton fn, int direccion, uint32_t mascara) {
        C_ParamBotones p;
        // Must be the second word, as Mas reads it from there.
        p.palabra2 = direccion;
        p.mascara = mascara;
        Pequeno(x, y, 1, etiqueta, fn, &p, false);
    };
    // A value row: text, "-" and "+" steppers and a white bar.
    auto Fila = [&](int xt, int y, const char* valor, FuncBoton paso, int ybarra2, int maximo, int posicion,
                    FuncBoton barra) {
        fuente.Print(xt, y, valor);
        // The bar goes first: its end columns, which the steppers touch, belong to it, so that
        // both ends of the range can be reached with the mouse.
        C_ParamBotones pb;
        pb.mascara = kMascaraBarra;
        // The handle position comes in already cut to a whole number and limited by Trunca.
        botones.DrawHBar(693, y + 1, 777, ybarra2, maximo, 4, posicion, barra, 0x00FFFFFF, &pb);
        Paso(677, y, "-", paso, 0, kMascaraPaso);
        Paso(777, y, "+", paso, 1, kMascaraPaso);
    };

    fuente.Print(4, 252, f ? NombreFiltroInstr(tipo, 1) : "None");
    DibujaEnvolventeGra(ENV_CUTOFF, xorigen, yorigen, bitmappulsado);

    // Fractions are dropped for display only; the stored value keeps them. A cut-off of 10000
    // prints as hexadecimal 2710.
    const int cutoff = f ? Trunca(f->cutoff, kCutoffMaximo) : 0;
    const int amplitud = f ? Trunca(f->cutoffamp, kCutoffMaximo) : 0;
    // Without a filter this shows 0, a value the controls cannot set.
    const int frecuencia = f ? Trunca(f->oscfrec, kOscFrecMaxima) : 0;
    std::snprintf(texto, sizeof texto, "        %04X", cutoff);
    Fila(572, 254, texto, IncDecCutoffIns, 269, static_cast<int>(kCutoffMaximo), cutoff, PonCutoffIns);
    std::snprintf(texto, sizeof texto, "        %04X", amplitud);
    Fila(572, 272, texto, IncDecCutoffAmpIns, 287, static_cast<int>(kCutoffMaximo), amplitud, PonCutoffAmpIns);
    std::snprintf(texto, sizeof texto, "       %03i", frecuencia);
    Fila(588, 290, texto, IncDecCutoffOscFreqIns, 306, static_cast<int>(kOscFrecMaxima), frecuencia,
         PonCutoffOscFreqIns);

    for (int i = 0; i < kFormasLFO; ++i) {
        C_ParamBotones p;
        p.palabra1 = i;
        p.mascara = kBotonSoltado;
        // Buttons stand 30 pixels apart, from x 577 for shape 0 to x 727 for shape 5.
        Pequeno(577 + 30 * i, 324, 3, "+", CambiaLFOType, &p, f && f->oscforma == i);
    }

    DibujaEnvolventeGra(ENV_Q, xorigen, yorigen, bitmappulsado);
    // The labels of both envelope panels follow the chosen kind, so stepping the kind below
    // renames them at the next drawing.
    fuente.Print(4, 384, f ? NombreFiltroInstr(tipo, 2) : "None");

    C_ParamBotones pon;
    pon.mascara = kBotonSoltado;
    // The label is blank; the on look alone tells that the filter is on.
    Pequeno(3, 515, 1, " ", ActDesacFiltroInstrEdExt2, &pon, f && f->on);

    fuente.Print(67, 516, f ? NombreFiltroInstr(tipo, 0) : "None");
    Paso(149, 515, "-", IncDecFilterInstrEdExt2, 0, kMascaraTipo);
    Paso(169, 515, "+", IncDecFilterInstrEdExt2, 1, kMascaraTipo);

    botones.DrawStandard(725, 576, 8, " Exit ", Menu1InstrEdExt2, colFont1, nullptr, xorigen, yorigen, bitmappulsado);
}
