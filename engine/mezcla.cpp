// One block of the mix: voices with interpolation, ramps and loops, the voice filters, synths,
// sub-groups, the effect slots with their sends and routes, the master inserts and the clamp.

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "engine/cancion.h"
#include "engine/filtros.h"
#include "engine/mixer.h"
#include "engine/sndplayer.h"
#include "platform/cpuscan.h"
#include "platform/midi.h"
#include "platform/system.h"
#include "plugins/host/plugin.h"

float spline[1024][4];

namespace {

constexpr uint64_t kMascaraFraccion = (1u << kBitsFraccion) - 1;
constexpr float kEscala = 32768.0f;
constexpr float kLimite = 32764.0f;
constexpr int kNumSlotsEnvio = 8;  // slots 0..7 take sends and routes, 8 and 9 are master inserts

// Catmull-Rom weights, ready before anything can mix.
struct IniciaSpline {
    IniciaSpline() {
        for (int i = 0; i < 1024; i++) {
            const double x = i / 1024.0;
            const double x2 = x * x, x3 = x2 * x;
            spline[i][0] = static_cast<float>(-0.5 * x3 + x2 - 0.5 * x);
            spline[i][1] = static_cast<float>(1.5 * x3 - 2.5 * x2 + 1.0);
            spline[i][2] = static_cast<float>(-1.5 * x3 + 2.0 * x2 + 0.5 * x);
            spline[i][3] = static_cast<float>(0.5 * x3 - 0.5 * x2);
        }
    }
} iniciaspline;

// True when any of n values (every paso-th) is NaN or infinite: x * 0 is 0 only for finite x.
bool NoFinito(const float* p, int n, int paso) {
    // Four sums, so that the additions do not wait on each other; the order does not matter,
    // every term is 0 or NaN.
    float s[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int i = 0;
#if defined(__SSE2__)
    if (paso == 1) {
        const __m128 cero = _mm_setzero_ps();
        __m128 a = cero, b = cero, c = cero, d = cero;
        for (; i + 16 <= n; i += 16) {
            a = _mm_add_ps(a, _mm_mul_ps(_mm_loadu_ps(p + i), cero));
            b = _mm_add_ps(b, _mm_mul_ps(_mm_loadu_ps(p + i + 4), cero));
            c = _mm_add_ps(c, _mm_mul_ps(_mm_loadu_ps(p + i + 8), cero));
            d = _mm_add_ps(d, _mm_mul_ps(_mm_loadu_ps(p + i + 12), cero));
        }
        alignas(16) float t[4];
        _mm_store_ps(t, _mm_add_ps(_mm_add_ps(a, b), _mm_add_ps(c, d)));
        for (int j = 0; j < 4; j++) s[j] = t[j];
    }
#endif
    for (; i + 4 <= n; i += 4)
        for (int j = 0; j < 4; j++) s[j] += p[(i + j) * paso] * 0.0f;
    for (; i < n; i++) s[0] += p[i * paso] * 0.0f;
    const float t = (s[0] + s[1]) + (s[2] + s[3]);
    return t != t;
}

// Largest absolute value of each side of n interleaved pairs; NaN values are passed over.
void Picos(const float* b, int n, float& picoi, float& picod) {
    picoi = picod = 0.0f;
    int f = 0;
#if defined(__SSE2__)
    const __m128 sinsigno = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    // Four maxima side by side, so that each waits on its own previous value only.
    __m128 m = _mm_setzero_ps(), m1 = m, m2 = m, m3 = m;
    for (; f + 8 <= n; f += 8) {
        m = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(b + 2 * f), sinsigno), m);
        m1 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(b + 2 * f + 4), sinsigno), m1);
        m2 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(b + 2 * f + 8), sinsigno), m2);
        m3 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(b + 2 * f + 12), sinsigno), m3);
    }
    for (; f + 2 <= n; f += 2) m = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(b + 2 * f), sinsigno), m);
    m = _mm_max_ps(_mm_max_ps(m, m1), _mm_max_ps(m2, m3));
    alignas(16) float t[4];
    _mm_store_ps(t, m);
    picoi = std::max(t[0], t[2]);
    picod = std::max(t[1], t[3]);
#endif
    for (; f < n; f++) {
        picoi = std::max(picoi, std::fabs(b[2 * f]));
        picod = std::max(picod, std::fabs(b[2 * f + 1]));
    }
}

// dst[i] (+)= src[i] * g for interleaved pairs, g = fi on the left and fd on the right.
template <bool SUMA>
inline void ParesPorGanancia(float* __restrict dst, const float* __restrict src, int frames, float fi, float fd) {
    int i = 0;
#if defined(__SSE2__)
    const __m128 g = _mm_set_ps(fd, fi, fd, fi);
    for (; i + 2 <= frames; i += 2) {
        const __m128 x = _mm_mul_ps(_mm_loadu_ps(src + 2 * i), g);
        _mm_storeu_ps(dst + 2 * i, SUMA ? _mm_add_ps(_mm_loadu_ps(dst + 2 * i), x) : x);
    }
#endif
    for (; i < frames; i++) {
        if (SUMA) {
            dst[2 * i] += src[2 * i] * fi;
            dst[2 * i + 1] += src[2 * i + 1] * fd;
        } else {
            dst[2 * i] = src[2 * i] * fi;
            dst[2 * i + 1] = src[2 * i + 1] * fd;
        }
    }
}

void Ceros(float* p, int n, int paso) {
    for (int i = 0; i < n; i++) p[i * paso] = 0.0f;
}

// One sample (both sides for stereo data) at p; F values a frame; atras = moving backwards.
template <int F, int INTERP>
inline void Lee(const float* p, uint64_t fraccion, bool atras, float& l, float& r) {
    if (INTERP == INTERPOLACION_NINGUNA) {
        l = p[0];
        r = F == 2 ? p[1] : l;
    } else if (INTERP == INTERPOLACION_CUBICA) {
        const float* w = spline[fraccion >> 8];
        const int d = atras ? -F : F;
        l = w[0] * p[-d] + w[1] * p[0] + w[2] * p[d] + w[3] * p[2 * d];
        r = F == 2 ? w[0] * p[1 - d] + w[1] * p[1] + w[2] * p[1 + d] + w[3] * p[1 + 2 * d] : l;
    } else {
        const float t = ListaFlot[fraccion >> 8];
        const int d = atras ? -F : F;
        l = (1.0f - t) * p[0] + t * p[d];
        r = F == 2 ? (1.0f - t) * p[1] + t * p[1 + d] : l;
    }
}

// One stretch of frames that needs no check: the position stays inside the part being played
// for all n frames. Frame k reads at idx -/+ F * ((fr + k * paso) >> kBitsFraccion), which is
// where stepping one frame at a time would have put it. With RAMPA the gains move by ri, rd
// before each frame, added one after another as the stepping did.
template <int F, int INTERP, bool ATRAS, bool RAMPA>
inline void Tramo(const float* base, int64_t idx, uint64_t fr, uint64_t paso, float* __restrict out, uint32_t n,
                  float& gi, float& gd, float ri, float rd) {
    const float* p0 = base + idx;
    uint64_t acc = fr;
    float li = gi, ld = gd;
    uint32_t k = 0;
#if defined(__SSE2__)
    // Pairs of floats start at any float: they are read as 64-bit integers, which may sit
    // anywhere, rather than as doubles, which must be aligned.
    auto Par = [](const float* x) { return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(x))); };
    auto DosPares = [](const float* x, const float* y) {
        return _mm_loadh_pi(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(x))),
                            reinterpret_cast<const __m64*>(y));
    };
    const __m128 uno = _mm_set1_ps(1.0f);
    if (INTERP == INTERPOLACION_LINEAL && F == 1) {
        // Four frames at a time: each frame's two neighbours in one load, the loads transposed
        // into the near and far values, then the scalar formula lane by lane.
        __m128 g = _mm_set_ps(ld, li, ld, li), g2 = g;
        for (; k + 4 <= n; k += 4) {
            if (RAMPA) {
                alignas(16) float gs[8];
                for (int j = 0; j < 4; j++) {
                    li += ri;
                    ld += rd;
                    gs[2 * j] = li;
                    gs[2 * j + 1] = ld;
                }
                g = _mm_load_ps(gs);
                g2 = _mm_load_ps(gs + 4);
            }
            alignas(16) float ts[4];
            const float* q[4];
            for (int j = 0; j < 4; j++) {
                const uint64_t a = acc + paso * j;
                const int64_t salto = static_cast<int64_t>(a >> kBitsFraccion);
                ts[j] = ListaFlot[(a & kMascaraFraccion) >> 8];
                q[j] = ATRAS ? p0 - salto - 1 : p0 + salto;  // backwards: p[-1], p[0]
            }
            const __m128 x01 = DosPares(q[0], q[1]), x23 = DosPares(q[2], q[3]);
            const __m128 pares = _mm_shuffle_ps(x01, x23, _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 impares = _mm_shuffle_ps(x01, x23, _MM_SHUFFLE(3, 1, 3, 1));
            const __m128 cerca = ATRAS ? impares : pares, lejos = ATRAS ? pares : impares;
            const __m128 t = _mm_load_ps(ts);
            const __m128 l = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(uno, t), cerca), _mm_mul_ps(t, lejos));
            _mm_storeu_ps(out + 2 * k, _mm_mul_ps(_mm_unpacklo_ps(l, l), g));
            _mm_storeu_ps(out + 2 * k + 4, _mm_mul_ps(_mm_unpackhi_ps(l, l), g2));
            acc += paso * 4;
        }
    } else if (INTERP == INTERPOLACION_LINEAL && F == 2) {
        // Two frames at a time, both sides of each in one vector.
        __m128 g2 = _mm_set_ps(ld, li, ld, li);
        for (; k + 2 <= n; k += 2) {
            const uint64_t a0 = acc, a1 = acc + paso;
            const int64_t s0 = static_cast<int64_t>(a0 >> kBitsFraccion) * 2;
            const int64_t s1 = static_cast<int64_t>(a1 >> kBitsFraccion) * 2;
            const float* q0 = ATRAS ? p0 - s0 : p0 + s0;
            const float* q1 = ATRAS ? p0 - s1 : p0 + s1;
            const int d = ATRAS ? -2 : 2;
            const __m128 cerca = DosPares(q0, q1), lejos = DosPares(q0 + d, q1 + d);
            __m128 t = _mm_unpacklo_ps(_mm_load_ss(&ListaFlot[(a0 & kMascaraFraccion) >> 8]),
                                       _mm_load_ss(&ListaFlot[(a1 & kMascaraFraccion) >> 8]));
            t = _mm_unpacklo_ps(t, t);
            const __m128 lr = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(uno, t), cerca), _mm_mul_ps(t, lejos));
            if (RAMPA) {
                alignas(16) float gs[4];
                li += ri;
                ld += rd;
                gs[0] = li;
                gs[1] = ld;
                li += ri;
                ld += rd;
                gs[2] = li;
                gs[3] = ld;
                g2 = _mm_load_ps(gs);
            }
            _mm_storeu_ps(out + 2 * k, _mm_mul_ps(lr, g2));
            acc += paso * 2;
        }
    } else if (INTERP == INTERPOLACION_CUBICA && F == 1) {
        // Four frames at a time: the four weighted values of each frame are multiplied in one
        // vector, the vectors transposed, and the columns added in the scalar order. A ramp's
        // gains are still stepped one frame after another.
        __m128 g = _mm_set_ps(ld, li, ld, li), g2 = g;
        for (; k + 4 <= n; k += 4) {
            if (RAMPA) {
                alignas(16) float gs[8];
                for (int j = 0; j < 4; j++) {
                    li += ri;
                    ld += rd;
                    gs[2 * j] = li;
                    gs[2 * j + 1] = ld;
                }
                g = _mm_load_ps(gs);
                g2 = _mm_load_ps(gs + 4);
            }
            __m128 prod[4];
            for (int j = 0; j < 4; j++) {
                const uint64_t a = acc + paso * j;
                const int64_t salto = static_cast<int64_t>(a >> kBitsFraccion);
                const float* w = spline[(a & kMascaraFraccion) >> 8];
                __m128 q;
                if (ATRAS) {
                    q = _mm_loadu_ps(p0 - salto - 2);  // p[-2], p[-1], p[0], p[1]
                    q = _mm_shuffle_ps(q, q, _MM_SHUFFLE(0, 1, 2, 3));
                } else {
                    q = _mm_loadu_ps(p0 + salto - 1);  // p[-1], p[0], p[1], p[2]
                }
                prod[j] = _mm_mul_ps(_mm_loadu_ps(w), q);
            }
            _MM_TRANSPOSE4_PS(prod[0], prod[1], prod[2], prod[3]);
            const __m128 l = _mm_add_ps(_mm_add_ps(_mm_add_ps(prod[0], prod[1]), prod[2]), prod[3]);
            _mm_storeu_ps(out + 2 * k, _mm_mul_ps(_mm_unpacklo_ps(l, l), g));
            _mm_storeu_ps(out + 2 * k + 4, _mm_mul_ps(_mm_unpackhi_ps(l, l), g2));
            acc += paso * 4;
        }
    } else if (INTERP == INTERPOLACION_CUBICA && F == 2) {
        // Both sides of two frames in one vector, each frame's weights spread over its two
        // lanes, the products added in the scalar order.
        __m128 g2 = _mm_set_ps(ld, li, ld, li);
        for (; k + 2 <= n; k += 2) {
            const uint64_t a0 = acc, a1 = acc + paso;
            const int64_t s0 = static_cast<int64_t>(a0 >> kBitsFraccion) * 2;
            const int64_t s1 = static_cast<int64_t>(a1 >> kBitsFraccion) * 2;
            const float* q0 = ATRAS ? p0 - s0 : p0 + s0;
            const float* q1 = ATRAS ? p0 - s1 : p0 + s1;
            // The eight values under a frame's four taps are two loads; each is multiplied by
            // its taps' weights (first tap in the low half), and the halves are then added in
            // the scalar order: first + second, + third, + fourth.
            const __m128 w0 = _mm_loadu_ps(spline[(a0 & kMascaraFraccion) >> 8]);
            const __m128 w1 = _mm_loadu_ps(spline[(a1 & kMascaraFraccion) >> 8]);
            __m128 c0, f0, c1, f1;  // taps 1-2 and 3-4 of each frame
            if (ATRAS) {
                c0 = _mm_loadu_ps(q0), f0 = _mm_loadu_ps(q0 - 4);
                c1 = _mm_loadu_ps(q1), f1 = _mm_loadu_ps(q1 - 4);
                c0 = _mm_shuffle_ps(c0, c0, _MM_SHUFFLE(1, 0, 3, 2));
                f0 = _mm_shuffle_ps(f0, f0, _MM_SHUFFLE(1, 0, 3, 2));
                c1 = _mm_shuffle_ps(c1, c1, _MM_SHUFFLE(1, 0, 3, 2));
                f1 = _mm_shuffle_ps(f1, f1, _MM_SHUFFLE(1, 0, 3, 2));
            } else {
                c0 = _mm_loadu_ps(q0 - 2), f0 = _mm_loadu_ps(q0 + 2);
                c1 = _mm_loadu_ps(q1 - 2), f1 = _mm_loadu_ps(q1 + 2);
            }
            const __m128 pc0 = _mm_mul_ps(c0, _mm_unpacklo_ps(w0, w0));
            const __m128 pf0 = _mm_mul_ps(f0, _mm_unpackhi_ps(w0, w0));
            const __m128 pc1 = _mm_mul_ps(c1, _mm_unpacklo_ps(w1, w1));
            const __m128 pf1 = _mm_mul_ps(f1, _mm_unpackhi_ps(w1, w1));
            __m128 lr = _mm_add_ps(_mm_movelh_ps(pc0, pc1), _mm_movehl_ps(pc1, pc0));
            lr = _mm_add_ps(lr, _mm_movelh_ps(pf0, pf1));
            lr = _mm_add_ps(lr, _mm_movehl_ps(pf1, pf0));
            if (RAMPA) {
                alignas(16) float gs[4];
                li += ri;
                ld += rd;
                gs[0] = li;
                gs[1] = ld;
                li += ri;
                ld += rd;
                gs[2] = li;
                gs[3] = ld;
                g2 = _mm_load_ps(gs);
            }
            _mm_storeu_ps(out + 2 * k, _mm_mul_ps(lr, g2));
            acc += paso * 2;
        }
        for (; k < n; k++) {
            const int64_t salto = static_cast<int64_t>(acc >> kBitsFraccion) * 2;
            const float* p = ATRAS ? p0 - salto : p0 + salto;
            const int d = ATRAS ? -2 : 2;
            const __m128 w = _mm_loadu_ps(spline[(acc & kMascaraFraccion) >> 8]);
            __m128 lr = _mm_mul_ps(_mm_shuffle_ps(w, w, _MM_SHUFFLE(0, 0, 0, 0)), Par(p - d));
            lr = _mm_add_ps(lr, _mm_mul_ps(_mm_shuffle_ps(w, w, _MM_SHUFFLE(1, 1, 1, 1)), Par(p)));
            lr = _mm_add_ps(lr, _mm_mul_ps(_mm_shuffle_ps(w, w, _MM_SHUFFLE(2, 2, 2, 2)), Par(p + d)));
            lr = _mm_add_ps(lr, _mm_mul_ps(_mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 3, 3, 3)), Par(p + 2 * d)));
            if (RAMPA) {
                li += ri;
                ld += rd;
            }
            lr = _mm_mul_ps(lr, _mm_set_ps(0.0f, 0.0f, ld, li));
            _mm_storel_pi(reinterpret_cast<__m64*>(out + 2 * k), lr);
            acc += paso;
        }
    }
#endif
    for (; k < n; k++) {
        const int64_t salto = static_cast<int64_t>(acc >> kBitsFraccion) * F;
        const float* p = ATRAS ? p0 - salto : p0 + salto;
        const uint64_t f = acc & kMascaraFraccion;
        if (RAMPA) {
            li += ri;
            ld += rd;
        }
        float l, r;
        Lee<F, INTERP>(p, f, ATRAS, l, r);
        out[2 * k] = l * li;
        out[2 * k + 1] = r * ld;
        acc += paso;
    }
    gi = li;
    gd = ld;
}

// Renders frames of voice v into out (interleaved pairs). Sets *rampa when the voice fades out
// while inactive in this call. Positions are handled as offsets from the sample start, every
// limit clamped into the data, so nothing outside the spare values is ever read. The frames
// are mixed in stretches between the loop and sample ends and the ends of the volume ramp, so
// that the per-frame work has no decision left in it.
template <int F, int INTERP>
void RenderizaVoz(C_CanalMixer* v, float* out, uint32_t frames, bool* rampa) {
    *rampa = false;
    if (!v->activo && v->rampasalida <= 0) {
        v->rampasalida = 0;
        return;
    }
    const float* base = v->inicio;
    if (!base || !v->pos) {
        v->activo = 0;
        v->rampasalida = 0;
        return;
    }

    int64_t fin = v->fin ? std::max<int64_t>(0, v->fin - base) : 0;
    fin -= fin % F;
    int64_t li = v->loopini ? std::clamp<int64_t>(v->loopini - base, 0, fin) : 0;
    li -= li % F;
    int64_t lf = v->loopfin ? std::clamp<int64_t>(v->loopfin - base, li, fin) : li;
    lf -= lf % F;
    const int64_t largo = lf - li;
    const int tipo = (v->tipoloop == 1 || v->tipoloop == 2) && largo >= F ? v->tipoloop : 0;
    int64_t idx = std::clamp<int64_t>(v->pos - base, 0, fin);
    idx -= idx % F;
    bool atras = tipo == 2 && v->direccion;
    uint64_t fr = v->fraccion & kMascaraFraccion;
    const uint64_t paso = v->paso;
    float gi = v->gainizq, gd = v->gainder;
    bool activo = v->activo != 0;
    uint32_t pasosrampa = v->pasosrampa;
    const float rampai = v->rampaizq, rampad = v->rampader;

    // Brings the position back into the part being played; false at the end of an unlooped
    // sample. A step longer than the loop wraps by the remainder instead of going round.
    auto Normaliza = [&]() -> bool {
        if (!atras) {
            const int64_t limite = tipo ? lf : fin;
            if (idx < limite) return true;
            if (tipo == 0) return false;
            if (tipo == 1) {
                idx = li + (idx - lf) % largo;
                return true;
            }
            idx = lf - F;
            atras = true;
            if (idx > li) return true;
        } else if (idx > li) {
            return true;
        }
        idx = li;
        atras = false;
        return true;
    };
    auto Avanza = [&]() {
        fr += paso;
        const int64_t n = static_cast<int64_t>(fr >> kBitsFraccion) * F;
        fr &= kMascaraFraccion;
        idx += atras ? -n : n;
    };

    uint32_t n = 0;
    while (n < frames && activo) {
        if (!Normaliza()) {
            // End of the data: fade out from where the gains are instead of cutting.
            activo = false;
            pasosrampa = 0;
            v->rampasalida = kMuestrasRampaSalida;
            v->rampasalidaizq = -gi / kMuestrasRampaSalida;
            v->rampasalidader = -gd / kMuestrasRampaSalida;
            break;
        }
        // Whole frames left before the limit in the direction of travel (at least one), and
        // how many steps stay short of it.
        const uint64_t quedan = static_cast<uint64_t>(atras ? idx - li : (tipo ? lf : fin) - idx) / F;
        const uint64_t tope = quedan << kBitsFraccion;
        uint64_t cuenta = paso ? (tope - fr + paso - 1) / paso : frames;
        cuenta = std::min<uint64_t>(cuenta, frames - n);
        const bool conrampa = pasosrampa != 0;
        if (conrampa) cuenta = std::min<uint64_t>(cuenta, pasosrampa);
        const uint32_t c = static_cast<uint32_t>(cuenta);
        float* o = out + 2 * n;
        if (atras) {
            if (conrampa)
                Tramo<F, INTERP, true, true>(base, idx, fr, paso, o, c, gi, gd, rampai, rampad);
            else
                Tramo<F, INTERP, true, false>(base, idx, fr, paso, o, c, gi, gd, rampai, rampad);
        } else {
            if (conrampa)
                Tramo<F, INTERP, false, true>(base, idx, fr, paso, o, c, gi, gd, rampai, rampad);
            else
                Tramo<F, INTERP, false, false>(base, idx, fr, paso, o, c, gi, gd, rampai, rampad);
        }
        if (conrampa) pasosrampa -= c;
        const uint64_t acc = fr + paso * cuenta;
        const int64_t salto = static_cast<int64_t>(acc >> kBitsFraccion) * F;
        fr = acc & kMascaraFraccion;
        idx += atras ? -salto : salto;
        n += c;
    }
    if (activo) Normaliza();
    v->activo = activo ? 1 : 0;
    v->pasosrampa = static_cast<uint8_t>(pasosrampa);

    if (n < frames && !activo) {
        if (v->rampasalida > 0) *rampa = true;
        while (n < frames && v->rampasalida > 0) {
            // Fading: the position moves but never loops; it rests on the limit.
            if (!atras) {
                const int64_t limite = tipo ? lf : fin;
                if (idx > limite) idx = limite;
            } else if (idx <= li) {
                idx = li;
                atras = false;
            }
            gi += v->rampasalidaizq;
            gd += v->rampasalidader;
            v->rampasalida--;
            float l, r;
            Lee<F, INTERP>(base + idx, fr, atras, l, r);
            out[2 * n] = l * gi;
            out[2 * n + 1] = r * gd;
            n++;
            Avanza();
        }
        if (n > 0 || *rampa)
            for (; n < frames; n++) out[2 * n] = out[2 * n + 1] = 0.0f;
    }

    v->pos = v->inicio + std::clamp<int64_t>(idx, 0, fin);
    v->fraccion = static_cast<uint32_t>(fr);
    v->direccion = atras ? 1 : 0;
    v->gainizq = gi;
    v->gainder = gd;
}

template <int F>
void RenderizaSegun(int interpolacion, C_CanalMixer* v, float* out, uint32_t frames, bool* rampa) {
    switch (interpolacion) {
        case INTERPOLACION_NINGUNA:
            RenderizaVoz<F, INTERPOLACION_NINGUNA>(v, out, frames, rampa);
            break;
        case INTERPOLACION_CUBICA:
            RenderizaVoz<F, INTERPOLACION_CUBICA>(v, out, frames, rampa);
            break;
        default:
            RenderizaVoz<F, INTERPOLACION_LINEAL>(v, out, frames, rampa);
            break;
    }
}

// Adds (or, for the first contribution, writes) interleaved pairs into an effect bus: pairs
// for a stereo-in effect, left + right as one value a frame for a mono-in one.
void AEnvio(float* bus, const float* src, int frames, float fi, float fd, bool estereo, bool& senal) {
    if (estereo) {
        if (senal)
            ParesPorGanancia<true>(bus, src, frames, fi, fd);
        else
            ParesPorGanancia<false>(bus, src, frames, fi, fd);
    } else if (senal) {
        for (int i = 0; i < frames; i++) bus[i] += (src[2 * i] + src[2 * i + 1]) * fi;
    } else {
        for (int i = 0; i < frames; i++) bus[i] = (src[2 * i] + src[2 * i + 1]) * fi;
    }
    senal = true;
}

// Sends of nv voices into NB stereo-in buses where every voice feeds every bus: bus b gets the
// sum, in voice order, of each voice's pairs times its level niveles[j * NB + b], added to what
// the bus holds (suma) or with the first voice written, as AEnvio voice after voice would. Two frames at a time
// with all the buses held in registers while the voices go by, so that each voice's values are
// read once instead of once a bus, and no bus goes back and forth to memory for every voice.
template <int NB>
void EnviosTodos(float* const* bus, const float* const* src, const float* niveles, int nv, int frames, bool suma) {
    int f = 0;
#if defined(__SSE2__)
    alignas(16) float g[kNumVoces + kNumVocesVirtuales][NB][4];  // each level in every lane
    for (int j = 0; j < nv; j++)
        for (int b = 0; b < NB; b++)
            for (int k = 0; k < 4; k++) g[j][b][k] = niveles[j * NB + b];
    for (; f + 2 <= frames; f += 2) {
        __m128 acc[NB];
        const __m128 x0 = _mm_loadu_ps(src[0] + 2 * f);
        for (int b = 0; b < NB; b++) {
            const __m128 y = _mm_mul_ps(x0, _mm_load_ps(g[0][b]));
            acc[b] = suma ? _mm_add_ps(_mm_loadu_ps(bus[b] + 2 * f), y) : y;
        }
        for (int j = 1; j < nv; j++) {
            const __m128 x = _mm_loadu_ps(src[j] + 2 * f);
            for (int b = 0; b < NB; b++) acc[b] = _mm_add_ps(acc[b], _mm_mul_ps(x, _mm_load_ps(g[j][b])));
        }
        for (int b = 0; b < NB; b++) _mm_storeu_ps(bus[b] + 2 * f, acc[b]);
    }
#endif
    for (; f < frames; f++)
        for (int b = 0; b < NB; b++)
            for (int k = 0; k < 2; k++) {
                float a = suma ? bus[b][2 * f + k] + src[0][2 * f + k] * niveles[b] : src[0][2 * f + k] * niveles[b];
                for (int j = 1; j < nv; j++) a = a + src[j][2 * f + k] * niveles[j * NB + b];
                bus[b][2 * f + k] = a;
            }
}

void EnviosTodosSegun(int nb, float* const* bus, const float* const* src, const float* niveles, int nv, int frames,
                      bool suma) {
    switch (nb) {
        case 1: EnviosTodos<1>(bus, src, niveles, nv, frames, suma); break;
        case 2: EnviosTodos<2>(bus, src, niveles, nv, frames, suma); break;
        case 3: EnviosTodos<3>(bus, src, niveles, nv, frames, suma); break;
        case 4: EnviosTodos<4>(bus, src, niveles, nv, frames, suma); break;
        case 5: EnviosTodos<5>(bus, src, niveles, nv, frames, suma); break;
        case 6: EnviosTodos<6>(bus, src, niveles, nv, frames, suma); break;
        case 7: EnviosTodos<7>(bus, src, niveles, nv, frames, suma); break;
        default: EnviosTodos<8>(bus, src, niveles, nv, frames, suma); break;
    }
}

// dst (+)= each of nv voices' pairs times its gains (ganancias[2 j] left, [2 j + 1] right),
// the voices added one after another in order, as APares voice after voice would. Eight frames
// at a time held in registers while the voices go by: four sums in flight instead of the
// block going back and forth to memory for every voice.
void SumaVoces(float* dst, const float* const* src, const float* ganancias, int nv, int frames) {
    if (nv <= 0) return;
    int f = 0;
#if defined(__SSE2__)
    alignas(16) float g[kNumVoces + kNumVocesVirtuales][4];
    for (int j = 0; j < nv; j++)
        for (int k = 0; k < 4; k++) g[j][k] = ganancias[2 * j + (k & 1)];
    for (; f + 8 <= frames; f += 8) {
        float* d = dst + 2 * f;
        __m128 a0 = _mm_loadu_ps(d), a1 = _mm_loadu_ps(d + 4), a2 = _mm_loadu_ps(d + 8), a3 = _mm_loadu_ps(d + 12);
        for (int j = 0; j < nv; j++) {
            const float* x = src[j] + 2 * f;
            const __m128 gj = _mm_load_ps(g[j]);
            a0 = _mm_add_ps(a0, _mm_mul_ps(_mm_loadu_ps(x), gj));
            a1 = _mm_add_ps(a1, _mm_mul_ps(_mm_loadu_ps(x + 4), gj));
            a2 = _mm_add_ps(a2, _mm_mul_ps(_mm_loadu_ps(x + 8), gj));
            a3 = _mm_add_ps(a3, _mm_mul_ps(_mm_loadu_ps(x + 12), gj));
        }
        _mm_storeu_ps(d, a0);
        _mm_storeu_ps(d + 4, a1);
        _mm_storeu_ps(d + 8, a2);
        _mm_storeu_ps(d + 12, a3);
    }
#endif
    for (; f < frames; f++)
        for (int k = 0; k < 2; k++) {
            float a = dst[2 * f + k];
            for (int j = 0; j < nv; j++) a = a + src[j][2 * f + k] * ganancias[2 * j + k];
            dst[2 * f + k] = a;
        }
}

// Adds interleaved pairs with a gain per side; the first contribution writes.
void APares(float* dst, const float* src, int frames, float fi, float fd, bool& senal) {
    if (senal)
        ParesPorGanancia<true>(dst, src, frames, fi, fd);
    else
        ParesPorGanancia<false>(dst, src, frames, fi, fd);
    senal = true;
}

}  // namespace

void C_Mixer::ActualizaCanal(float* out, C_CanalMixer* voz, uint32_t frames, bool* rampa) {
    if (voz && voz->canales == 2)
        ActualizaCanalStereo(out, voz, frames, rampa);
    else
        ActualizaCanalMono(out, voz, frames, rampa);
}

void C_Mixer::ActualizaCanalMono(float* out, C_CanalMixer* voz, uint32_t frames, bool* rampa) {
    bool nada = false;
    if (!rampa) rampa = &nada;
    *rampa = false;
    if (!voz || !out) return;
    RenderizaSegun<1>(interpolacion, voz, out, std::min<uint32_t>(frames, kTamBus / 2), rampa);
}

void C_Mixer::ActualizaCanalStereo(float* out, C_CanalMixer* voz, uint32_t frames, bool* rampa) {
    bool nada = false;
    if (!rampa) rampa = &nada;
    *rampa = false;
    if (!voz || !out) return;
    RenderizaSegun<2>(interpolacion, voz, out, std::min<uint32_t>(frames, kTamBus / 2), rampa);
}

bool C_Mixer::Mezcla(int frames) {
    bool fin = false;
    if (frames <= 0) return false;
    // Every bus holds one block of at most this many frames.
    frames = std::min(frames, kMaxFramesBloque);
    bytespaso = static_cast<uint32_t>(frames) * 4u;
    std::memset(BUFFER_MEZCLA, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
    ZonaFin(6);

    C_Cancion* cancion = DameCancion();
    // Samples per tick: never below one frame, whatever tempo or rate produced it.
    const float sptf = samplestick;
    const int spt = sptf >= 1.0f ? static_cast<int>(std::min(sptf, 1.0e9f)) : 1;
    int hecho = mezcladostick >= 0.0f ? static_cast<int>(std::min(mezcladostick, 1.0e9f)) : 0;
    hecho = std::min(hecho, spt);
    int desp = 0;  // float offset of the chunk in the block
    int quedan = frames;

    bool filtraizq[kNumVoces + kNumVocesVirtuales];
    bool filtrader[kNumVoces + kNumVocesVirtuales];
    // The voices that sound in this chunk, channel voices first, each side in voice order (the
    // order every sum below adds them in); k < kNumVoces is channel voice k, else virtual voice
    // k - kNumVoces.
    int suenan[kNumVoces + kNumVocesVirtuales];
    C_CanalMixer* vozde[kNumVoces + kNumVocesVirtuales];
    float* bufferde[kNumVoces + kNumVocesVirtuales];
    // The song's synths, in slot order.
    CSynth* synths[kMaxSynths];
    int numsynths = 0;

    // Denormal numbers (filter and effect states dying away) cost many times the normal ones:
    // they are flushed to zero while this block mixes; they are far below anything a 16-bit
    // (or 32-bit) output can show. The caller's setting is restored on return.
#if defined(__SSE2__) || defined(_M_X64)
    const unsigned int csr = _mm_getcsr();
    _mm_setcsr(csr | 0x8040u);  // flush-to-zero and denormals-are-zero
    struct Restaura {
        unsigned int v;
        ~Restaura() { _mm_setcsr(v); }
    } restaura{csr};
#endif

    while (quedan > 0) {
        ZonaInicio(1);
        int chunk = spt > hecho ? spt - hecho : spt;
        chunk = std::min(chunk, quedan);

        // Which effect slots take sends, and whether the voices' sends can go voice by voice.
        // When no route can feed a slot, the voices' sends are added voice by voice (each bus
        // still sums the voices in the same order) while the voice's values are in cache; a
        // route writes over a later slot's bus, so with routes they go slot by slot.
        int activos = 0;
        bool enviosjuntos = false;
        bool senalenvio[kNumSlotsEnvio] = {};
        bool ein[kNumSlotsEnvio] = {};
        {
            bool rutas = false;
            for (int e = 0; e < kNumSlotsEnvio; e++) {
                CEffect* ef = efectos[e];
                if (!ef || !ef->on) continue;
                activos |= 1 << e;
                C_RutaEfecto* ruta = cancion ? cancion->DameRuta(e) : nullptr;
                for (int j = 0; ruta && j < kNumRutas; j++) {
                    const int t = ruta->destino[j];
                    if (ruta->on[j] && t > e && t < kNumSlotsEnvio && efectos[t] && efectos[t]->on) rutas = true;
                }
            }
            enviosjuntos = activos && !rutas;
            for (int e = 0; e < kNumSlotsEnvio; e++)
                if ((activos >> e) & 1) ein[e] = efectos[e]->IsStereoIn();
        }

        // The voices that may sound, channel voices first, each in voice order.
        C_CanalMixer* candidata[kNumVoces + kNumVocesVirtuales];
        float* buffercand[kNumVoces + kNumVocesVirtuales];
        int kcand[kNumVoces + kNumVocesVirtuales];
        int ncand = 0;
        for (int i = 0; i < kNumVoces; i++) {
            C_CanalMixer* v = i < numcanales ? canales[i] : nullptr;
            if (!v) continue;
            if (!v->activo && v->rampasalida <= 0) {
                v->rampasalida = 0;  // what the voice renderer does for a silent voice
                continue;
            }
            candidata[ncand] = v;
            buffercand[ncand] = BUFFERMIXERTEMPORAL[i] + desp;
            kcand[ncand++] = i;
        }
        for (int i = 0; i < kNumVocesVirtuales; i++) {
            C_CanalMixer* v = i < numcanalesvirtuales ? canalesvirtuales[i] : nullptr;
            if (!v) continue;
            if (!v->activo && v->rampasalida <= 0) {
                v->rampasalida = 0;
                continue;
            }
            candidata[ncand] = v;
            buffercand[ncand] = BUFFERMIXERTEMPORALVIRTUAL[i] + desp;
            kcand[ncand++] = kNumVoces + i;
        }

        // When every voice that sends feeds the same slots (the usual case: an instrument's
        // sends), the stereo-in buses among them are summed together, group after group. A
        // voice that turns out silent only takes itself out; the order of the rest stays.
        uint32_t juntos = 0;
        float* busj[kNumSlotsEnvio];
        int nb = 0;
        if (enviosjuntos) {
            uint32_t comun = 0;
            bool iguales = true;
            int nenvian = 0;
            for (int c = 0; c < ncand; c++) {
                C_CanalMixer* v = candidata[c];
                const uint32_t m = v->muteinstr ? 0u : v->mascaraenvios & static_cast<uint32_t>(activos);
                if (!m) continue;
                if (nenvian++ == 0) comun = m;
                else if (m != comun) iguales = false;
            }
            if (iguales && nenvian > 0) {
                for (int e = 0; e < kNumSlotsEnvio; e++) {
                    if (!((comun >> e) & 1) || !ein[e]) continue;
                    juntos |= 1u << e;
                    busj[nb++] = buses[e] + desp / 2;
                }
            }
        }
        bool juntosescritos = false;
        ZonaFin(1);

        // The voices go in groups small enough for their values to stay in cache from the
        // render through the filters to the sends; each voice's work depends on no other voice,
        // and every sum over voices still adds them in voice order.
        constexpr int kVocesGrupo = 16;
        int nsuenan = 0, nsuenancanal = 0;
        for (int c0 = 0; c0 < ncand; c0 += kVocesGrupo) {
            const int j0 = nsuenan;
            ZonaInicio(1);
            for (int c = c0; c < std::min(ncand, c0 + kVocesGrupo); c++) {
                C_CanalMixer* v = candidata[c];
                bool rampa = false;
                ActualizaCanal(buffercand[c], v, static_cast<uint32_t>(chunk), &rampa);
                const int k = kcand[c];
                if (v->activo || rampa) {
                    vozde[nsuenan] = v;
                    bufferde[nsuenan] = buffercand[c];
                    suenan[nsuenan++] = k;
                    if (k < kNumVoces) nsuenancanal = nsuenan;
                }
            }
            ZonaFin(1);

            // Filter scan: a side whose peak stays within 1.0 is not worth filtering.
            ZonaInicio(3);
            for (int j = j0; j < nsuenan; j++) {
                const int k = suenan[j];
                filtraizq[k] = filtrader[k] = false;
                C_CanalMixer* v = vozde[j];
                if (!v->filtroon) continue;
                float picoi, picod;
                Picos(bufferde[j], chunk, picoi, picod);
                filtraizq[k] = picoi > 1.0f;
                filtrader[k] = picod > 1.0f;
            }
            ZonaFin(3);

            ZonaInicio(2);
            {
                // Every side to filter, grouped by the kind of its filter so that filters of
                // one kind run side by side; each side's filter is independent of the others.
                C_FiltroCanal* filtros[2 * kVocesGrupo];
                float* datos[2 * kVocesGrupo];
                int lotes[2 * kVocesGrupo];
                int nf = 0;
                uint32_t hay = 0;  // the kinds present
                for (int j = j0; j < nsuenan; j++) {
                    const int k = suenan[j];
                    C_CanalMixer* v = vozde[j];
                    if (filtraizq[k] && v->filtroizq) {
                        filtros[nf] = v->filtroizq;
                        lotes[nf] = filtros[nf]->Lote();
                        hay |= 1u << std::clamp(lotes[nf], 0, 31);
                        datos[nf++] = bufferde[j];
                    }
                    if (filtrader[k] && v->filtroder) {
                        filtros[nf] = v->filtroder;
                        lotes[nf] = filtros[nf]->Lote();
                        hay |= 1u << std::clamp(lotes[nf], 0, 31);
                        datos[nf++] = bufferde[j] + 1;
                    }
                }
                C_FiltroCanal* grupo[2 * kVocesGrupo];
                float* datosgrupo[2 * kVocesGrupo];
                for (int tipo = 0; tipo < kNumBancoFiltros && nf > 0; tipo++) {
                    if (!((hay >> tipo) & 1)) continue;
                    int ng = 0;
                    for (int i = 0; i < nf; i++) {
                        if (lotes[i] != tipo) continue;
                        grupo[ng] = filtros[i];
                        datosgrupo[ng++] = datos[i];
                    }
                    if (ng == 0) continue;
                    if (tipo == 0) {
                        for (int i = 0; i < ng; i++) grupo[i]->Process(datosgrupo[i], chunk);
                    } else {
                        ProcesaLote(grupo, datosgrupo, ng, chunk);
                    }
                }
                // A filter that blew up is silenced and restarted rather than heard.
                for (int i = 0; i < nf; i++) {
                    // Both sides of a voice are checked in one pass; only a failure looks at each.
                    if (i + 1 < nf && datos[i + 1] == datos[i] + 1) {
                        if (!NoFinito(datos[i], 2 * chunk, 1)) {
                            i++;
                            continue;
                        }
                    }
                    if (NoFinito(datos[i], chunk, 2)) {
                        Ceros(datos[i], chunk, 2);
                        filtros[i]->Reset();
                    }
                }
            }
            ZonaFin(2);

            if (nb > 0) {
                ZonaInicio(1);
                const float* src[kVocesGrupo];
                float niveles[kVocesGrupo * kNumSlotsEnvio];
                int nv = 0;
                for (int j = j0; j < nsuenan; j++) {
                    C_CanalMixer* v = vozde[j];
                    if (v->muteinstr || !(v->mascaraenvios & static_cast<uint32_t>(activos))) continue;
                    int b = 0;
                    for (int e = 0; e < kNumSlotsEnvio; e++)
                        if ((juntos >> e) & 1) niveles[nv * nb + b++] = v->nivelesenvio[e] / kEscala;
                    src[nv++] = bufferde[j];
                }
                if (nv > 0) {
                    EnviosTodosSegun(nb, busj, src, niveles, nv, chunk, juntosescritos);
                    juntosescritos = true;
                }
                ZonaFin(1);
            }
        }
        for (int e = 0; e < kNumSlotsEnvio; e++)
            if ((juntos >> e) & 1) senalenvio[e] = juntosescritos;
        hecho += chunk;

        // Synths render their chunk.
        ZonaInicio(2);
        numsynths = 0;
        if (cancion) {
            for (int s = 0; s < kMaxSynths; s++) {
                CSynth* sy = cancion->DameSynth(s);
                if (!sy) continue;
                synths[numsynths++] = sy;
                std::memset(sy->buffer + desp, 0, sizeof(float) * 2 * static_cast<size_t>(chunk));
                sy->SetOn(false);
                sy->Process(sy->buffer + desp, chunk, 0);
            }
        }
        ZonaFin(2);

        // Sub-groups.
        ZonaInicio(1);
        int mascarasg = 0;
        if (cancion) {
            for (int g = 0; g < 4; g++) {
                bool senal = false;
                float* bus = subgrupos[g] + desp;
                for (int j = 0; j < nsuenancanal; j++) {
                    C_CanalMixer* v = vozde[j];
                    if (v->muteinstr || !(v->mascarasubgrupos & (1u << g))) continue;
                    APares(bus, bufferde[j], chunk, v->gain1, v->gain2, senal);
                }
                for (int s = 0; s < numsynths; s++) {
                    CSynth* sy = synths[s];
                    if (sy->muted || !sy->subgrupos[g]) continue;
                    const float k = kEscala * 2.0f * sy->gain;
                    APares(bus, sy->buffer + desp, chunk, k * (1.0f - sy->balance), k * sy->balance, senal);
                }
                if (senal) mascarasg |= 1 << g;
            }
        }
        ZonaFin(1);

        // Effect slots 0..7: sends in, process, routes and output.
        int mascaraef = 0;
        if (enviosjuntos) {
            for (int j = 0; j < nsuenan; j++) {
                C_CanalMixer* v = vozde[j];
                if (v->muteinstr) continue;
                const uint32_t envios = v->mascaraenvios & static_cast<uint32_t>(activos) & ~juntos;
                for (int e = 0; envios >> e; e++) {
                    if (!((envios >> e) & 1)) continue;
                    const float f = v->nivelesenvio[e] / kEscala;
                    AEnvio(buses[e] + desp / 2, bufferde[j], chunk, f, f, ein[e], senalenvio[e]);
                }
            }
        }
        for (int e = 0; e < kNumSlotsEnvio; e++) {
            CEffect* ef = efectos[e];
            if (!ef || !ef->on) continue;
            ZonaInicio(32 + e);
            const bool ein = ef->IsStereoIn();
            const bool eout = ef->IsStereoOut();
            float* bus = buses[e] + desp / 2;
            bool senal = (mascaraef >> e) & 1;  // an earlier slot's route may have written it

            if (enviosjuntos) {
                senal = senalenvio[e];
            } else {
                for (int j = 0; j < nsuenan; j++) {
                    C_CanalMixer* v = vozde[j];
                    if (v->muteinstr || !(v->mascaraenvios & (1u << e))) continue;
                    const float f = v->nivelesenvio[e] / kEscala;
                    AEnvio(bus, bufferde[j], chunk, f, f, ein, senal);
                }
            }
            for (int s = 0; s < numsynths; s++) {
                CSynth* sy = synths[s];
                if (sy->muted || !sy->envios[e].on) continue;
                const float f = sy->envios[e].nivel;
                AEnvio(bus, sy->buffer + desp, chunk, f, f, ein, senal);
            }
            if (cancion) {
                for (int g = 0; g < 4; g++) {
                    C_SubGrupo* sg = cancion->DameSubGrupo(g);
                    if (!sg || !sg->on || !(mascarasg & (1 << g))) continue;
                    for (int j = 0; j < kNumRutas; j++) {
                        if (!sg->envioon[j] || sg->enviodestino[j] != e) continue;
                        // The bus is on the 16-bit scale; effects take the 1.0 scale.
                        const float f = sg->envionivel[j] / kEscala;
                        AEnvio(bus, subgrupos[g] + desp, chunk, f, f, ein, senal);
                    }
                }
            }
            ZonaFin(32 + e);

            ZonaInicio(8 + e);
            if (senal) {
                ef->Process(bus, chunk, 0);
            } else {
                // Silence in: give the effect a clean bus, whatever it reads.
                std::memset(bus, 0, sizeof(float) * (ein ? 2 : 1) * static_cast<size_t>(chunk));
                if (ef->Process(bus, chunk, 1) != 0) senal = true;
            }
            const int nsalida = (eout ? 2 : 1) * chunk;
            if (NoFinito(bus, nsalida, 1)) {
                // A broken effect is muted for this chunk instead of poisoning the master.
                Ceros(bus, nsalida, 1);
                senal = false;
            }
            if (senal) mascaraef |= 1 << e;
            ZonaFin(8 + e);

            ZonaInicio(64 + e);
            if (senal && !ef->mute) {
                const float gain = ef->gain, bal = ef->balance;
                if (C_RutaEfecto* ruta = cancion ? cancion->DameRuta(e) : nullptr) {
                    for (int j = 0; j < kNumRutas; j++) {
                        const int t = ruta->destino[j];
                        // Routes only feed later slots that take sends.
                        if (t <= e || t >= kNumSlotsEnvio || !ruta->on[j]) continue;
                        CEffect* dest = efectos[t];
                        if (!dest || !dest->on) continue;
                        float* bt = buses[t] + desp / 2;
                        const float k = ruta->nivel[j] * gain;
                        const bool tin = dest->IsStereoIn();
                        if (eout && tin) {
                            for (int f = 0; f < chunk; f++) {
                                bt[2 * f] = bus[2 * f] * k * (1.0f - bal);
                                bt[2 * f + 1] = bus[2 * f + 1] * k * bal;
                            }
                        } else if (eout) {
                            for (int f = 0; f < chunk; f++) bt[f] = (bus[2 * f] + bus[2 * f + 1]) * k * 0.5f;
                        } else if (tin) {
                            for (int f = 0; f < chunk; f++) {
                                bt[2 * f] = bus[f] * k * (1.0f - bal);
                                bt[2 * f + 1] = bus[f] * k * bal;
                            }
                        } else {
                            for (int f = 0; f < chunk; f++) bt[f] = bus[f] * k;
                        }
                        mascaraef |= 1 << t;
                    }
                }
                const float fi = kEscala * gain * (1.0f - bal);
                const float fd = kEscala * gain * bal;
                float* m = BUFFER_MEZCLA + desp;
                if (eout) {
                    for (int f = 0; f < chunk; f++) {
                        m[2 * f] += bus[2 * f] * fi;
                        m[2 * f + 1] += bus[2 * f + 1] * fd;
                    }
                } else {
                    for (int f = 0; f < chunk; f++) {
                        m[2 * f] += bus[f] * fi;
                        m[2 * f + 1] += bus[f] * fd;
                    }
                }
            }
            ZonaFin(64 + e);
        }

        // Output to the master.
        ZonaInicio(4);
        float* m = BUFFER_MEZCLA + desp;
        bool hay = true;  // the master block is cleared, so every contribution adds
        {
            const float* src[kNumVoces + kNumVocesVirtuales];
            float ganancias[2 * (kNumVoces + kNumVocesVirtuales)];
            int nv = 0;
            for (int j = 0; j < nsuenan; j++) {
                C_CanalMixer* v = vozde[j];
                if (!v->waveout || v->muteinstr) continue;
                src[nv] = bufferde[j];
                ganancias[2 * nv] = v->gain1;
                ganancias[2 * nv + 1] = v->gain2;
                nv++;
            }
            SumaVoces(m, src, ganancias, nv, chunk);
        }
        for (int s = 0; s < numsynths; s++) {
            CSynth* sy = synths[s];
            if (sy->muted || !sy->waveout) continue;
            const float k = kEscala * 2.0f * sy->gain;
            const float fi = k * (1.0f - sy->balance), fd = k * sy->balance;
            const float* o = sy->buffer + desp;
            if (sy->IsStereoOut()) {
                APares(m, o, chunk, fi, fd, hay);
            } else {
                for (int f = 0; f < chunk; f++) {
                    m[2 * f] += o[f] * fi;
                    m[2 * f + 1] += o[f] * fd;
                }
            }
        }
        if (cancion) {
            for (int g = 0; g < 4; g++) {
                C_SubGrupo* sg = cancion->DameSubGrupo(g);
                if (!sg || !sg->on || !(mascarasg & (1 << g))) continue;
                APares(m, subgrupos[g] + desp, chunk, sg->gain, sg->gain, hay);
            }
        }

        mascaraefectos = mascaraef;
        mascarasubgrupos = mascarasg;
        ZonaFin(4);
        ZonaInicio(7);
        desp += 2 * chunk;
        if (hecho >= spt) {
            hecho -= spt;
            // Every tick runs, also after one that ended the song.
            if (HazTick()) fin = true;
        }
        ZonaFin(7);
        quedan -= chunk;
    }
    mezcladostick = static_cast<float>(hecho);

    // Master inserts: only effects that take and give stereo run on the block itself.
    for (int e = kNumSlotsEnvio; e < 10; e++) {
        CEffect* ef = efectos[e];
        if (!ef || !ef->on) continue;
        if (ef->IsStereoIn() && ef->IsStereoOut()) {
            ef->Process(BUFFER_MEZCLA, frames, 0);
            if (NoFinito(BUFFER_MEZCLA, 2 * frames, 1)) Ceros(BUFFER_MEZCLA, 2 * frames, 1);
        }
        std::memcpy(buses[e], BUFFER_MEZCLA, sizeof(float) * static_cast<size_t>(frames));
    }

    if (nummidiout > 0) {
        const uint32_t ahora = System::GetTickCount();
        for (int d = 0; d < nummidiout; d++)
            if (midiout[d]) midiout[d]->SendTailMessages(ahora);
    }

    ZonaInicio(96);
    const float amp = amplificacion;
    for (int i = 0; i < 2 * frames; i++) {
        const float x = amp * BUFFER_MEZCLA[i];
        BUFFER_MEZCLA[i] = x > kLimite ? kLimite : (x < -kLimite ? -kLimite : (x == x ? x : 0.0f));
    }
    ZonaFin(96);
    return fin;
}
