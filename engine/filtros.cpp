#include "engine/filtros.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The coefficients assume this rate whatever the mixer runs at.
constexpr float kRate = 44100.0f;
constexpr float kDosPi = 6.283f;
constexpr float kDosPiLPF = 6.2832f;
constexpr float kCorteMinimo = 1.0f;
constexpr float kCorteMaximo = 10000.0f;
constexpr float kKnobMinimo = 0.01f;

// Largest feedback of the two-pole low-pass. The feedback grows as 1 / (1 - c), without limit
// where 1 - c crosses 0 (a cut-off of about 7350 Hz); a cut-off landing there mid-note turned
// the state left from the previous cut-off into a click many orders of magnitude above full
// scale. The cap only acts within half a Hz of that point, where rounding has already eaten
// the resonance.
constexpr float kMaxRealimentacion2P = 10000.0f;

// Shelf gains past this would overflow the single-precision coefficients.
constexpr float kMaxGananciaEQ = 120.0f;

// Cut-off in 1..10000 Hz; a value that is not a number becomes the lowest.
float AcotaCorte(float f) {
    if (!(f >= kCorteMinimo)) return kCorteMinimo;
    if (f > kCorteMaximo) return kCorteMaximo;
    return f;
}

// Second knob in 0.01..maximo; a value that is not a number becomes the lowest.
float AcotaKnob(float v, float maximo) {
    if (!(v >= kKnobMinimo)) return kKnobMinimo;
    if (v > maximo) return maximo;
    return v;
}

float AcotaGananciaEQ(float g) {
    if (std::isnan(g)) return 0.0f;
    if (g > kMaxGananciaEQ) return kMaxGananciaEQ;
    if (g < -kMaxGananciaEQ) return -kMaxGananciaEQ;
    return g;
}

// A sample that is not finite (damaged sample data) would otherwise stay in the state and
// silence the voice with NaN until its next note; checked once per block.
bool Finitos(float a, float b) { return std::isfinite(a) && std::isfinite(b); }
bool Finitos(float a, float b, float c, float d) { return Finitos(a, b) && Finitos(c, d); }

// Keeps the pole pair of y = a1 y1 + a2 y2 complex (or double) with radius sqrt(-a2) < 1.
// When cos w rounds to 1 (cut-offs of a Hz or two) 2 r cos w and r * r round independently and
// at high r can split the pair into two real poles, one of them on or outside the unit circle.
float AcotaPolos(float a1, float a2) {
    float lim = 2.0f * std::sqrt(-a2);
    while (static_cast<double>(lim) * lim > -4.0 * static_cast<double>(a2)) lim = std::nextafter(lim, 0.0f);
    if (a1 > lim) return lim;
    if (a1 < -lim) return -lim;
    return a1;
}

const char* Nombre(int which, const char* filtro, const char* knob1, const char* knob2) {
    if (which == 1) return knob1;
    if (which == 2) return knob2;
    return filtro;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void C_FiltroCanal::Process(float*, int) {}
void C_FiltroCanal::SetCutOff(float) {}
void C_FiltroCanal::SetQ(float) {}
void C_FiltroCanal::Reset() {}
const char* C_FiltroCanal::GetName(int) { return ""; }

// ---------------------------------------------------------------------------------------------

C_FC_LPF2P::C_FC_LPF2P() {
    SetCutOff(500.0f);
    SetQ(0.95f);
}

void C_FC_LPF2P::SetCutOff(float f) {
    cutoff = AcotaCorte(f);
    double cd = 2.0 - 2.0 * std::cos(6.2832 * static_cast<double>(cutoff) / 44100.0);
    c = static_cast<float>(cd);
    c1 = static_cast<float>(1.0 - cd);
    // Rounded separately the two shares can add up to more than 1; at the lowest cut-offs 1 - c
    // even rounds to exactly 1 while c does not, which puts a pole outside the unit circle.
    // So the smaller share is recomputed as 1 minus the larger one, which makes them add up to
    // exactly 1 (that subtraction is exact in this range).
    if (c <= 0.5f)
        c = 1.0f - c1;
    else
        c1 = 1.0f - c;
    // A feedback left over from another cut-off can make the recursion unstable, so it follows
    // the cut-off even when no SetQ comes after.
    CalculaRealimentacion();
}

void C_FC_LPF2P::SetQ(float v) {
    q = AcotaKnob(v, kMaxResonancia);
    CalculaRealimentacion();
}

void C_FC_LPF2P::CalculaRealimentacion() {
    float fb = (1.0f + 1.0f / c1) * q;
    // A smaller feedback of the same sign only damps the filter more (and c1 = 0 gives infinity).
    if (!(fb <= kMaxRealimentacion2P)) fb = kMaxRealimentacion2P;
    if (fb < -kMaxRealimentacion2P) fb = -kMaxRealimentacion2P;
    realim = fb;
}

void C_FC_LPF2P::Process(float* data, int frames) {
    if (data == nullptr) return;
    for (float* p = data; frames > 0; frames--, p += 2) {
        float v = (y1 - y2) * realim + *p;
        y1 = c * v + c1 * y1;
        y2 = c1 * y2 + c * y1;
        *p = y2;
    }
    if (!Finitos(y1, y2)) Reset();
}

void C_FC_LPF2P::Reset() { y1 = y2 = 0.0f; }

const char* C_FC_LPF2P::GetName(int which) { return Nombre(which, "LPF 2P", "Cutoff", "Q"); }

// ---------------------------------------------------------------------------------------------

C_FC_LPF::C_FC_LPF() {
    SetCutOff(500.0f);
    SetQ(0.95f);
}

void C_FC_LPF::SetCutOff(float f) {
    cutoff = AcotaCorte(f);
    float w = cutoff * kDosPiLPF / kRate;
    c = 2.0f - 2.0f * std::cos(w);
}

void C_FC_LPF::SetQ(float v) { q = AcotaKnob(v, kMaxResonancia); }

void C_FC_LPF::Process(float* data, int frames) {
    if (data == nullptr) return;
    for (float* p = data; frames > 0; frames--, p += 2) {
        float v = (*p - s1) * c + s2;
        s2 = v * q;
        s1 = s1 + v;
        *p = s1;
    }
    if (!Finitos(s1, s2)) Reset();
}

void C_FC_LPF::Reset() { s1 = s2 = 0.0f; }

const char* C_FC_LPF::GetName(int which) { return Nombre(which, "LPF", "Cutoff", "Q"); }

// ---------------------------------------------------------------------------------------------

C_FC_LPF2::C_FC_LPF2() {
    SetCutOff(500.0f);
    SetQ(0.95f);
}

void C_FC_LPF2::SetCutOff(float f) {
    cutoff = AcotaCorte(f);
    float w = cutoff * kDosPi / kRate;
    cosw = std::cos(w);
    c = 2.0f - 2.0f * cosw;
}

void C_FC_LPF2::SetQ(float v) {
    q = v;
    float fb;
    if (!(v > 0.0f)) {
        // The formula gives minus infinity at +0, which is raised to the floor. Negative knobs
        // (which no instrument produces) go the same way instead of feeding back above 1.
        fb = kKnobMinimo;
    } else {
        float d = cosw - 1.0f;
        fb = (std::sqrt(2.0f) * std::sqrt(-(d * d * d)) + v * d) / (v * d);
        // At the lowest cut-offs cos w rounds to 1 and the quotient is 0 / 0; the feedback
        // tends to 1 there, so it takes the highest stable value.
        if (std::isnan(fb)) fb = kMaxResonancia;
    }
    if (fb < kKnobMinimo) fb = kKnobMinimo;
    if (fb > kMaxResonancia) fb = kMaxResonancia;
    realim = fb;
}

void C_FC_LPF2::Process(float* data, int frames) {
    if (data == nullptr) return;
    for (float* p = data; frames > 0; frames--, p += 2) {
        float v = (*p - s1) * c + s2;
        s2 = v * realim;
        s1 = s1 + v;
        *p = s1;
    }
    if (!Finitos(s1, s2)) Reset();
}

void C_FC_LPF2::Reset() { s1 = s2 = 0.0f; }

const char* C_FC_LPF2::GetName(int which) { return Nombre(which, "LPF 2", "Cutoff", "Q"); }

// ---------------------------------------------------------------------------------------------

C_FC_BandPass::C_FC_BandPass() {
    SetCutOff(500.0f);
    SetQ(0.95f);
}

void C_FC_BandPass::SetCutOff(float f) {
    cutoff = AcotaCorte(f);
    cosw = std::cos(cutoff * kDosPi / kRate);
}

void C_FC_BandPass::SetQ(float v) {
    // r is the pole radius: at 1 the resonator never stops ringing.
    r = AcotaKnob(v, kMaxResonancia);
    // The root is |1 - r e^(2jw)|^2, never below (1 - r)^2; near 1 Hz it is a difference of
    // nearly equal values that can round below that, even below 0.
    float k = 1.0f + (r - 4.0f * cosw * cosw + 2.0f) * r;
    float minimo = (1.0f - r) * (1.0f - r);
    if (k < minimo) k = minimo;
    b0 = (1.0f - r) * std::sqrt(k);
    a2 = -(r * r);
    a1 = AcotaPolos(2.0f * r * cosw, a2);
}

void C_FC_BandPass::Process(float* data, int frames) {
    if (data == nullptr) return;
    for (float* p = data; frames > 0; frames--, p += 2) {
        float y = b0 * *p + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        *p = y;
    }
    if (!Finitos(y1, y2)) Reset();
}

void C_FC_BandPass::Reset() { y1 = y2 = 0.0f; }

const char* C_FC_BandPass::GetName(int which) { return Nombre(which, "Bandpass", "Freq.", "Amount"); }

// ---------------------------------------------------------------------------------------------

C_FC_Notch::C_FC_Notch() {
    SetCutOff(500.0f);
    SetQ(0.95f);
}

void C_FC_Notch::SetCutOff(float f) {
    cutoff = AcotaCorte(f);
    cosw = std::cos(cutoff * kDosPi / kRate);
}

void C_FC_Notch::SetQ(float v) {
    // At r = 1 poles and zeros sit together on the unit circle and rounding rings forever.
    r = AcotaKnob(v, kMaxResonancia);
    a0 = (1.0f - r) * (1.0f - r) / (2.0f * (1.0f + std::fabs(cosw))) + r;
    b1 = -2.0f * cosw * a0;
    a2 = -(r * r);
    a1 = AcotaPolos(2.0f * r * cosw, a2);
}

void C_FC_Notch::Process(float* data, int frames) {
    if (data == nullptr) return;
    for (float* p = data; frames > 0; frames--, p += 2) {
        float x = *p;
        float y = a0 * (x + x2) + b1 * x1 + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        x2 = x1;
        x1 = x;
        *p = y;
    }
    if (!Finitos(x1, x2, y1, y2)) Reset();
}

void C_FC_Notch::Reset() { x1 = x2 = y1 = y2 = 0.0f; }

const char* C_FC_Notch::GetName(int which) { return Nombre(which, "Notch", "Freq.", "Amount"); }

// ---------------------------------------------------------------------------------------------

C_FC_LPF3::C_FC_LPF3() { SetQ(0.95f); }

void C_FC_LPF3::SetQ(float v) {
    // 1 passes the input unchanged; far above it the smoother would overshoot and grow.
    a = AcotaKnob(v, 1.0f);
}

void C_FC_LPF3::Process(float* data, int frames) {
    if (data == nullptr) return;
    for (float* p = data; frames > 0; frames--, p += 2) {
        y = y + (*p - y) * a;
        *p = y;
    }
    if (!std::isfinite(y)) Reset();
}

void C_FC_LPF3::Reset() { y = 0.0f; }

const char* C_FC_LPF3::GetName(int which) { return Nombre(which, "LPF 3", "None", "Amount"); }

// ---------------------------------------------------------------------------------------------

C_FC_Allpass::C_FC_Allpass() {
    SetCutOff(500.0f);
    SetQ(0.95f);
}

void C_FC_Allpass::SetCutOff(float f) {
    cutoff = AcotaCorte(f);
    float w = cutoff * kDosPi / kRate;
    cosw = std::cos(w);
    sinw = std::sin(w);
}

void C_FC_Allpass::SetQ(float v) {
    // r is the pole radius, as for the band-pass.
    r = AcotaKnob(v, kMaxResonancia);
    float c = cosw, s = sinw;
    b0 = r * r;
    b1 = -2.0f * r * c;
    b2 = s * s + c * c;
    a2 = -((s * r) * (s * r) + (c * r) * (c * r));
    a1 = AcotaPolos(2.0f * r * c, a2);
}

void C_FC_Allpass::Process(float* data, int frames) {
    if (data == nullptr) return;
    for (float* p = data; frames > 0; frames--, p += 2) {
        float x = *p;
        float y = b0 * x + b1 * x1 + b2 * x2 + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        x2 = x1;
        x1 = x;
        *p = y;
    }
    if (!Finitos(x1, x2, y1, y2)) Reset();
}

void C_FC_Allpass::Reset() { x1 = x2 = y1 = y2 = 0.0f; }

const char* C_FC_Allpass::GetName(int which) { return Nombre(which, "Allpass", "Freq.", "Amount"); }

// ---------------------------------------------------------------------------------------------

void C_FC_DCremoval::Process(float* data, int frames) {
    if (data == nullptr) return;
    for (float* p = data; frames > 0; frames--, p += 2) {
        float x = *p;
        float v = (x - s) * 0.000004567f + m;
        s = s + v;
        m = v * 0.96f;
        *p = x - s;
    }
    if (!Finitos(s, m)) Reset();
}

void C_FC_DCremoval::Reset() { s = m = 0.0f; }

const char* C_FC_DCremoval::GetName(int which) { return Nombre(which, "DC Removal", "None", "None"); }

// ---------------------------------------------------------------------------------------------

C_FC_LowSelf::C_FC_LowSelf() { CalculaEstantes(); }

void C_FC_LowSelf::SetCutOff(float v) {
    valorgraves = v;
    gananciagraves = AcotaGananciaEQ(v * 30.0f / 6500.0f - 15.0f);
}

void C_FC_LowSelf::SetQ(float v) {
    gananciaagudos = AcotaGananciaEQ(v * 60.0f - 30.0f);
    CalculaEstantes();
}

namespace {

struct Coefs {
    float b0, b1, b2, a0, a1, a2;
};

// Shelving biquads with shelf slope 1 (Audio EQ Cookbook).
Coefs Estante(float f0, float ganancia, bool agudos) {
    float A = std::pow(10.0f, ganancia / 40.0f);
    float w = kDosPi * f0 / kRate;
    float cs = std::cos(w);
    float sn = std::sin(w);
    const float pendiente = 1.0f;
    float alpha = sn / 2.0f * std::sqrt((A + 1.0f / A) * (1.0f / pendiente - 1.0f) + 2.0f);
    float k = 2.0f * std::sqrt(A) * alpha;
    Coefs r;
    if (agudos) {
        r.b0 = A * ((A + 1.0f) + (A - 1.0f) * cs + k);
        r.b1 = -2.0f * A * ((A - 1.0f) + (A + 1.0f) * cs);
        r.b2 = A * ((A + 1.0f) + (A - 1.0f) * cs - k);
        r.a0 = (A + 1.0f) - (A - 1.0f) * cs + k;
        r.a1 = 2.0f * ((A - 1.0f) - (A + 1.0f) * cs);
        r.a2 = (A + 1.0f) - (A - 1.0f) * cs - k;
    } else {
        r.b0 = A * ((A + 1.0f) - (A - 1.0f) * cs + k);
        r.b1 = 2.0f * A * ((A - 1.0f) - (A + 1.0f) * cs);
        r.b2 = A * ((A + 1.0f) - (A - 1.0f) * cs - k);
        r.a0 = (A + 1.0f) + (A - 1.0f) * cs + k;
        r.a1 = -2.0f * ((A - 1.0f) + (A + 1.0f) * cs);
        r.a2 = (A + 1.0f) + (A - 1.0f) * cs - k;
    }
    return r;
}

}  // namespace

void C_FC_LowSelf::CalculaEstantes() {
    Biquad* bandas[2] = {&agudos, &graves};
    const Coefs cs[2] = {Estante(12000.0f, gananciaagudos, true), Estante(160.0f, gananciagraves, false)};
    for (int i = 0; i < 2; i++) {
        bandas[i]->b0 = cs[i].b0 / cs[i].a0;
        bandas[i]->b1 = cs[i].b1 / cs[i].a0;
        bandas[i]->b2 = cs[i].b2 / cs[i].a0;
        bandas[i]->a1 = cs[i].a1 / cs[i].a0;
        bandas[i]->a2 = cs[i].a2 / cs[i].a0;
    }
}

void C_FC_LowSelf::Process(float* data, int frames) {
    if (data == nullptr) return;
    Biquad& h = agudos;
    Biquad& l = graves;
    for (float* p = data; frames > 0; frames--, p += 2) {
        float x = *p;
        float yh = h.b0 * x + h.b1 * h.x1 + h.b2 * h.x2 - h.a1 * h.y1 - h.a2 * h.y2;
        h.x2 = h.x1;
        h.x1 = x;
        h.y2 = h.y1;
        h.y1 = yh;
        float yl = l.b0 * x + l.b1 * l.x1 + l.b2 * l.x2 - l.a1 * l.y1 - l.a2 * l.y2;
        l.x2 = l.x1;
        l.x1 = x;
        l.y2 = l.y1;
        l.y1 = yl;
        *p = (yh + yl) * 0.5f;
    }
    if (!Finitos(h.x1, h.x2, h.y1, h.y2) || !Finitos(l.x1, l.x2, l.y1, l.y2)) Reset();
}

void C_FC_LowSelf::Reset() {
    agudos.x1 = agudos.x2 = agudos.y1 = agudos.y2 = 0.0f;
    graves.x1 = graves.x2 = graves.y1 = graves.y2 = 0.0f;
}

const char* C_FC_LowSelf::GetName(int which) { return Nombre(which, "EQ", "LOW", "HIGH"); }

// ---------------------------------------------------------------------------------------------

C_FiltroCanal* CreaFiltroCanal(int kind) {
    C_FiltroCanal* f;
    switch (kind) {
        case 1: f = new C_FC_LPF2P; break;
        case 2: f = new C_FC_LPF; break;
        case 3: f = new C_FC_LPF2; break;
        case 4: f = new C_FC_BandPass; break;
        case 5: f = new C_FC_Notch; break;
        case 6: f = new C_FC_LPF3; break;
        case 7: f = new C_FC_Allpass; break;
        case 8: f = new C_FC_DCremoval; break;
        default: return new C_FiltroCanal;
    }
    if (kind <= 3) {
        f->SetCutOff(500.0f);
        f->SetQ(0.95f);
    }
    f->Reset();
    return f;
}

// ---------------------------------------------------------------------------------------------
// Filters side by side: one filter per vector lane, the same operations in the same order as
// each Process, so every lane gives the values its own Process would (no contraction into
// fused multiply-adds in either). Eight filters run at once, two vectors in flight, since each
// recursion waits on its previous value.

namespace {

#if defined(__SSE2__)
struct V {
    __m128 v;
};
inline V operator+(V a, V b) { return {_mm_add_ps(a.v, b.v)}; }
inline V operator-(V a, V b) { return {_mm_sub_ps(a.v, b.v)}; }
inline V operator*(V a, V b) { return {_mm_mul_ps(a.v, b.v)}; }
inline V Carga4(const float* const* p, int f) { return {_mm_set_ps(p[3][2 * f], p[2][2 * f], p[1][2 * f], p[0][2 * f])}; }
inline void Guarda4(float* const* p, int f, V x) {
    alignas(16) float t[4];
    _mm_store_ps(t, x.v);
    p[0][2 * f] = t[0];
    p[1][2 * f] = t[1];
    p[2][2 * f] = t[2];
    p[3][2 * f] = t[3];
}
inline V Junta(const float* x) { return {_mm_set_ps(x[3], x[2], x[1], x[0])}; }
inline void Separa(V a, float* x) { _mm_storeu_ps(x, a.v); }
// Frame f of two interleaved pairs: a's left and right, then b's (each pair read as a 64-bit
// integer, which may sit at any float, not as a double, which must be aligned).
inline V CargaPares(const float* a, const float* b, int f) {
    const __m128 lo = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + 2 * f)));
    return {_mm_loadh_pi(lo, reinterpret_cast<const __m64*>(b + 2 * f))};
}
inline void GuardaPares(float* a, float* b, int f, V x) {
    _mm_storel_pi(reinterpret_cast<__m64*>(a + 2 * f), x.v);
    _mm_storeh_pi(reinterpret_cast<__m64*>(b + 2 * f), x.v);
}
#else
struct V {
    float v[4];
};
inline V operator+(V a, V b) { return {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}}; }
inline V operator-(V a, V b) { return {{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]}}; }
inline V operator*(V a, V b) { return {{a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3]}}; }
inline V Carga4(const float* const* p, int f) { return {{p[0][2 * f], p[1][2 * f], p[2][2 * f], p[3][2 * f]}}; }
inline void Guarda4(float* const* p, int f, V x) {
    for (int i = 0; i < 4; i++) p[i][2 * f] = x.v[i];
}
inline V Junta(const float* x) { return {{x[0], x[1], x[2], x[3]}}; }
inline void Separa(V a, float* x) { std::memcpy(x, a.v, sizeof a.v); }
inline V CargaPares(const float* a, const float* b, int f) { return {{a[2 * f], a[2 * f + 1], b[2 * f], b[2 * f + 1]}}; }
inline void GuardaPares(float* a, float* b, int f, V x) {
    a[2 * f] = x.v[0], a[2 * f + 1] = x.v[1], b[2 * f] = x.v[2], b[2 * f + 1] = x.v[3];
}
#endif

}  // namespace

// Per kind: coefficient and state counts, how a filter's values are taken and put back, and
// one step of the recursion as Process writes it.
struct Lote1 {
    static constexpr int NC = 3, NE = 2;
    static void Toma(C_FiltroCanal* b, float* c, float* e) {
        auto* f = static_cast<C_FC_LPF2P*>(b);
        c[0] = f->realim, c[1] = f->c, c[2] = f->c1;
        e[0] = f->y1, e[1] = f->y2;
    }
    static void Pon(C_FiltroCanal* b, const float* e) {
        auto* f = static_cast<C_FC_LPF2P*>(b);
        f->y1 = e[0], f->y2 = e[1];
        if (!Finitos(f->y1, f->y2)) f->Reset();
    }
    static V Paso(V x, const V* c, V* e) {
        V v = (e[0] - e[1]) * c[0] + x;
        e[0] = c[1] * v + c[2] * e[0];
        e[1] = c[2] * e[1] + c[1] * e[0];
        return e[1];
    }
};

struct Lote2 {
    static constexpr int NC = 2, NE = 2;
    static void Toma(C_FiltroCanal* b, float* c, float* e) {
        auto* f = static_cast<C_FC_LPF*>(b);
        c[0] = f->c, c[1] = f->q;
        e[0] = f->s1, e[1] = f->s2;
    }
    static void Pon(C_FiltroCanal* b, const float* e) {
        auto* f = static_cast<C_FC_LPF*>(b);
        f->s1 = e[0], f->s2 = e[1];
        if (!Finitos(f->s1, f->s2)) f->Reset();
    }
    static V Paso(V x, const V* c, V* e) {
        V v = (x - e[0]) * c[0] + e[1];
        e[1] = v * c[1];
        e[0] = e[0] + v;
        return e[0];
    }
};

struct Lote3 {
    static constexpr int NC = 2, NE = 2;
    static void Toma(C_FiltroCanal* b, float* c, float* e) {
        auto* f = static_cast<C_FC_LPF2*>(b);
        c[0] = f->c, c[1] = f->realim;
        e[0] = f->s1, e[1] = f->s2;
    }
    static void Pon(C_FiltroCanal* b, const float* e) {
        auto* f = static_cast<C_FC_LPF2*>(b);
        f->s1 = e[0], f->s2 = e[1];
        if (!Finitos(f->s1, f->s2)) f->Reset();
    }
    static V Paso(V x, const V* c, V* e) { return Lote2::Paso(x, c, e); }
};

struct Lote4 {
    static constexpr int NC = 3, NE = 2;
    static void Toma(C_FiltroCanal* b, float* c, float* e) {
        auto* f = static_cast<C_FC_BandPass*>(b);
        c[0] = f->b0, c[1] = f->a1, c[2] = f->a2;
        e[0] = f->y1, e[1] = f->y2;
    }
    static void Pon(C_FiltroCanal* b, const float* e) {
        auto* f = static_cast<C_FC_BandPass*>(b);
        f->y1 = e[0], f->y2 = e[1];
        if (!Finitos(f->y1, f->y2)) f->Reset();
    }
    static V Paso(V x, const V* c, V* e) {
        V y = c[0] * x + c[1] * e[0] + c[2] * e[1];
        e[1] = e[0];
        e[0] = y;
        return y;
    }
};

struct Lote5 {
    static constexpr int NC = 4, NE = 4;
    static void Toma(C_FiltroCanal* b, float* c, float* e) {
        auto* f = static_cast<C_FC_Notch*>(b);
        c[0] = f->a0, c[1] = f->b1, c[2] = f->a1, c[3] = f->a2;
        e[0] = f->x1, e[1] = f->x2, e[2] = f->y1, e[3] = f->y2;
    }
    static void Pon(C_FiltroCanal* b, const float* e) {
        auto* f = static_cast<C_FC_Notch*>(b);
        f->x1 = e[0], f->x2 = e[1], f->y1 = e[2], f->y2 = e[3];
        if (!Finitos(f->x1, f->x2, f->y1, f->y2)) f->Reset();
    }
    static V Paso(V x, const V* c, V* e) {
        V y = c[0] * (x + e[1]) + c[1] * e[0] + c[2] * e[2] + c[3] * e[3];
        e[3] = e[2];
        e[2] = y;
        e[1] = e[0];
        e[0] = x;
        return y;
    }
};

struct Lote6 {
    static constexpr int NC = 1, NE = 1;
    static void Toma(C_FiltroCanal* b, float* c, float* e) {
        auto* f = static_cast<C_FC_LPF3*>(b);
        c[0] = f->a;
        e[0] = f->y;
    }
    static void Pon(C_FiltroCanal* b, const float* e) {
        auto* f = static_cast<C_FC_LPF3*>(b);
        f->y = e[0];
        if (!std::isfinite(f->y)) f->Reset();
    }
    static V Paso(V x, const V* c, V* e) {
        e[0] = e[0] + (x - e[0]) * c[0];
        return e[0];
    }
};

struct Lote7 {
    static constexpr int NC = 5, NE = 4;
    static void Toma(C_FiltroCanal* b, float* c, float* e) {
        auto* f = static_cast<C_FC_Allpass*>(b);
        c[0] = f->b0, c[1] = f->b1, c[2] = f->b2, c[3] = f->a1, c[4] = f->a2;
        e[0] = f->x1, e[1] = f->x2, e[2] = f->y1, e[3] = f->y2;
    }
    static void Pon(C_FiltroCanal* b, const float* e) {
        auto* f = static_cast<C_FC_Allpass*>(b);
        f->x1 = e[0], f->x2 = e[1], f->y1 = e[2], f->y2 = e[3];
        if (!Finitos(f->x1, f->x2, f->y1, f->y2)) f->Reset();
    }
    static V Paso(V x, const V* c, V* e) {
        V y = c[0] * x + c[1] * e[0] + c[2] * e[1] + c[3] * e[2] + c[4] * e[3];
        e[3] = e[2];
        e[2] = y;
        e[1] = e[0];
        e[0] = x;
        return y;
    }
};

struct Lote8 {
    static constexpr int NC = 2, NE = 2;
    static void Toma(C_FiltroCanal* b, float* c, float* e) {
        auto* f = static_cast<C_FC_DCremoval*>(b);
        c[0] = 0.000004567f, c[1] = 0.96f;
        e[0] = f->s, e[1] = f->m;
    }
    static void Pon(C_FiltroCanal* b, const float* e) {
        auto* f = static_cast<C_FC_DCremoval*>(b);
        f->s = e[0], f->m = e[1];
        if (!Finitos(f->s, f->m)) f->Reset();
    }
    static V Paso(V x, const V* c, V* e) {
        V v = (x - e[0]) * c[0] + e[1];
        e[0] = e[0] + v;
        e[1] = v * c[1];
        return x - e[0];
    }
};

namespace {

// Up to eight filters of kind K. A lane without a filter of its own repeats the first one:
// it computes the same values and stores them over the same ones.
template <class K>
void Corre8(C_FiltroCanal* const* filtros, float* const* datos, int n, int frames) {
    float* d[8];
    float c[K::NC][8] = {}, e[K::NE][8] = {};
    for (int i = 0; i < 8; i++) {
        const int o = i < n ? i : 0;
        d[i] = datos[o];
        float ci[K::NC], ei[K::NE];
        K::Toma(filtros[o], ci, ei);
        for (int j = 0; j < K::NC; j++) c[j][i] = ci[j];
        for (int j = 0; j < K::NE; j++) e[j][i] = ei[j];
    }
    V ca[K::NC], cb[K::NC], ea[K::NE], eb[K::NE];
    for (int j = 0; j < K::NC; j++) ca[j] = Junta(c[j]), cb[j] = Junta(c[j] + 4);
    for (int j = 0; j < K::NE; j++) ea[j] = Junta(e[j]), eb[j] = Junta(e[j] + 4);
    if (n <= 4) {
        for (int f = 0; f < frames; f++) Guarda4(d, f, K::Paso(Carga4(d, f), ca, ea));
    } else {
        for (int f = 0; f < frames; f++) {
            const V xa = Carga4(d, f), xb = Carga4(d + 4, f);
            const V ya = K::Paso(xa, ca, ea);
            const V yb = K::Paso(xb, cb, eb);
            Guarda4(d, f, ya);
            Guarda4(d + 4, f, yb);
        }
    }
    for (int j = 0; j < K::NE; j++) Separa(ea[j], e[j]), Separa(eb[j], e[j] + 4);
    for (int i = 0; i < n; i++) {
        float ei[K::NE];
        for (int j = 0; j < K::NE; j++) ei[j] = e[j][i];
        K::Pon(filtros[i], ei);
    }
}

// Up to 2 NV voices whose two sides both run a filter of kind K: filtros[2 i] and
// filtros[2 i + 1] filter the left and right values of pares[i]. Both sides of two voices
// share a vector, so a frame of each vector is two loads and two stores instead of a gather and
// a scatter of four, and NV vectors are in flight while each recursion waits on its previous
// value. A pair without filters of its own repeats the first one; every vector is loaded
// before any is stored, so the repeat computes and stores the same values.
template <class K, int NV>
void CorrePares(C_FiltroCanal* const* filtros, float* const* pares, int np, int frames) {
    constexpr int NL = 4 * NV;
    float* d[2 * NV];
    float c[K::NC][NL] = {}, e[K::NE][NL] = {};
    for (int i = 0; i < 2 * NV; i++) {
        const int o = i < np ? i : 0;
        d[i] = pares[o];
        for (int lado = 0; lado < 2; lado++) {
            float ci[K::NC], ei[K::NE];
            K::Toma(filtros[2 * o + lado], ci, ei);
            for (int j = 0; j < K::NC; j++) c[j][2 * i + lado] = ci[j];
            for (int j = 0; j < K::NE; j++) e[j][2 * i + lado] = ei[j];
        }
    }
    V cv[NV][K::NC], ev[NV][K::NE];
    for (int v = 0; v < NV; v++) {
        for (int j = 0; j < K::NC; j++) cv[v][j] = Junta(c[j] + 4 * v);
        for (int j = 0; j < K::NE; j++) ev[v][j] = Junta(e[j] + 4 * v);
    }
    for (int f = 0; f < frames; f++) {
        V x[NV];
        for (int v = 0; v < NV; v++) x[v] = CargaPares(d[2 * v], d[2 * v + 1], f);
        for (int v = 0; v < NV; v++) x[v] = K::Paso(x[v], cv[v], ev[v]);
        for (int v = 0; v < NV; v++) GuardaPares(d[2 * v], d[2 * v + 1], f, x[v]);
    }
    for (int v = 0; v < NV; v++)
        for (int j = 0; j < K::NE; j++) Separa(ev[v][j], e[j] + 4 * v);
    for (int i = 0; i < np; i++)
        for (int lado = 0; lado < 2; lado++) {
            float ei[K::NE];
            for (int j = 0; j < K::NE; j++) ei[j] = e[j][2 * i + lado];
            K::Pon(filtros[2 * i + lado], ei);
        }
}

template <class K>
void Corre(C_FiltroCanal* const* filtros, float* const* datos, int n, int frames) {
    // Fewer vectors in flight for the kinds with more state, which would not stay in registers.
    constexpr int NV = K::NE <= 2 ? 4 : 2;
    constexpr int kTanda = 256;
    for (int base = 0; base < n; base += kTanda) {
        const int m = std::min(kTanda, n - base);
        // The two sides of a voice come one after the other: those go as pairs, the rest alone.
        C_FiltroCanal* fp[kTanda];
        float* dp[kTanda / 2];
        C_FiltroCanal* fs[kTanda];
        float* ds[kTanda];
        int np = 0, ns = 0;
        for (int i = base; i < base + m;) {
            if (i + 1 < base + m && datos[i + 1] == datos[i] + 1) {
                fp[2 * np] = filtros[i];
                fp[2 * np + 1] = filtros[i + 1];
                dp[np++] = datos[i];
                i += 2;
            } else {
                fs[ns] = filtros[i];
                ds[ns++] = datos[i];
                i++;
            }
        }
        for (int i = 0; i < np; i += 2 * NV) CorrePares<K, NV>(fp + 2 * i, dp + i, std::min(2 * NV, np - i), frames);
        for (int i = 0; i < ns; i += 8) Corre8<K>(fs + i, ds + i, std::min(8, ns - i), frames);
    }
}

}  // namespace

void ProcesaLote(C_FiltroCanal* const* filtros, float* const* datos, int n, int frames) {
    if (n <= 0 || frames <= 0 || !filtros || !datos) return;
    switch (filtros[0]->Lote()) {
        case 1: Corre<Lote1>(filtros, datos, n, frames); break;
        case 2: Corre<Lote2>(filtros, datos, n, frames); break;
        case 3: Corre<Lote3>(filtros, datos, n, frames); break;
        case 4: Corre<Lote4>(filtros, datos, n, frames); break;
        case 5: Corre<Lote5>(filtros, datos, n, frames); break;
        case 6: Corre<Lote6>(filtros, datos, n, frames); break;
        case 7: Corre<Lote7>(filtros, datos, n, frames); break;
        case 8: Corre<Lote8>(filtros, datos, n, frames); break;
        default:
            for (int i = 0; i < n; i++) filtros[i]->Process(datos[i], frames);
            break;
    }
}
