#include "engine/filtros.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kRight = 12345.0f;  // marks the right channel, which no filter may touch

using Filtro = std::unique_ptr<C_FiltroCanal>;

Filtro Crea(int kind) { return Filtro(CreaFiltroCanal(kind)); }

Filtro CreaAjustado(int kind, float cutoff, float q) {
    Filtro f = Crea(kind);
    f->SetCutOff(cutoff);
    f->SetQ(q);
    f->Reset();
    return f;
}

// Interleaved stereo block: left = amplitude * sin, right = the marker.
std::vector<float> Seno(double hz, int frames, float amplitude = 10000.0f) {
    std::vector<float> b(2 * static_cast<size_t>(frames));
    for (int i = 0; i < frames; i++) {
        b[2 * i] = amplitude * static_cast<float>(std::sin(2.0 * kPi * hz * i / 44100.0));
        b[2 * i + 1] = kRight;
    }
    return b;
}

// Deterministic white noise in -32768..32767 on the left, marker on the right.
class Ruido {
public:
    explicit Ruido(uint32_t semilla = 12345) : estado(semilla) {}
    void Llena(std::vector<float>& b) {
        for (size_t i = 0; i < b.size(); i += 2) {
            estado = estado * 1664525u + 1013904223u;
            b[i] = static_cast<float>(static_cast<int32_t>(estado >> 16) - 32768);
            b[i + 1] = kRight;
        }
    }

private:
    uint32_t estado;
};

float Pico(const std::vector<float>& b) {
    float p = 0.0f;
    for (size_t i = 0; i < b.size(); i += 2) p = std::max(p, std::fabs(b[i]));
    return p;
}

// RMS of the output over the RMS of the input, measured over the second half so that the
// filter has settled.
double Ganancia(C_FiltroCanal& f, double hz) {
    const int frames = 16384;
    std::vector<float> b = Seno(hz, frames);
    const std::vector<float> entrada = b;
    f.Process(b.data(), frames);
    double sal = 0.0, ent = 0.0;
    for (int i = frames / 2; i < frames; i++) {
        sal += static_cast<double>(b[2 * i]) * b[2 * i];
        ent += static_cast<double>(entrada[2 * i]) * entrada[2 * i];
    }
    return std::sqrt(sal / ent);
}

// Output of a fixed noise block through a filter in its current state.
std::vector<float> Salida(C_FiltroCanal& f, int frames = 2048, uint32_t semilla = 99) {
    std::vector<float> b(2 * static_cast<size_t>(frames));
    Ruido(semilla).Llena(b);
    f.Process(b.data(), frames);
    return b;
}

std::string Contexto(int kind, float cutoff, float q) {
    return "kind " + std::to_string(kind) + " cut-off " + std::to_string(cutoff) + " Q " + std::to_string(q);
}

const int kTodos[] = {1, 2, 3, 4, 5, 6, 7, 8};

// ---------------------------------------------------------------------------------------------

TEST(FiltroCanal, NamesOfEveryKind) {
    struct Caso {
        int kind;
        const char* nombre;
        const char* knob1;
        const char* knob2;
    };
    const Caso casos[] = {
        {0, "", "", ""},
        {1, "LPF 2P", "Cutoff", "Q"},
        {2, "LPF", "Cutoff", "Q"},
        {3, "LPF 2", "Cutoff", "Q"},
        {4, "Bandpass", "Freq.", "Amount"},
        {5, "Notch", "Freq.", "Amount"},
        {6, "LPF 3", "None", "Amount"},
        {7, "Allpass", "Freq.", "Amount"},
        {8, "DC Removal", "None", "None"},
    };
    for (const Caso& c : casos) {
        Filtro f = Crea(c.kind);
        SCOPED_TRACE(c.kind);
        EXPECT_STREQ(f->GetName(0), c.nombre);
        EXPECT_STREQ(f->GetName(1), c.knob1);
        EXPECT_STREQ(f->GetName(2), c.knob2);
        // Any value other than 1 and 2 names the filter.
        EXPECT_STREQ(f->GetName(3), c.nombre);
        EXPECT_STREQ(f->GetName(-1), c.nombre);
    }
    C_FC_LowSelf eq;
    EXPECT_STREQ(eq.GetName(0), "EQ");
    EXPECT_STREQ(eq.GetName(1), "LOW");
    EXPECT_STREQ(eq.GetName(2), "HIGH");
}

TEST(FiltroCanal, FactoryBuildsTheKindsAndTheNeutralFilterOtherwise) {
    EXPECT_NE(dynamic_cast<C_FC_LPF2P*>(Crea(1).get()), nullptr);
    EXPECT_NE(dynamic_cast<C_FC_LPF*>(Crea(2).get()), nullptr);
    EXPECT_NE(dynamic_cast<C_FC_LPF2*>(Crea(3).get()), nullptr);
    EXPECT_NE(dynamic_cast<C_FC_BandPass*>(Crea(4).get()), nullptr);
    EXPECT_NE(dynamic_cast<C_FC_Notch*>(Crea(5).get()), nullptr);
    EXPECT_NE(dynamic_cast<C_FC_LPF3*>(Crea(6).get()), nullptr);
    EXPECT_NE(dynamic_cast<C_FC_Allpass*>(Crea(7).get()), nullptr);
    EXPECT_NE(dynamic_cast<C_FC_DCremoval*>(Crea(8).get()), nullptr);

    for (int kind : {0, 9, -1, 1000}) {
        SCOPED_TRACE(kind);
        Filtro f = Crea(kind);
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(f->GetName(0), "");
        // The neutral filter leaves the data alone whatever it is told.
        f->SetCutOff(1000.0f);
        f->SetQ(0.5f);
        std::vector<float> b = Seno(440.0, 256);
        const std::vector<float> antes = b;
        f->Process(b.data(), 256);
        f->Reset();
        EXPECT_EQ(b, antes);
    }
}

TEST(FiltroCanal, FactoryPresetsTheLowPassesAs500HzAndQ095) {
    // A voice may render a low-pass before its first tick set it; it must sound as 500 Hz, 0.95.
    const Filtro referencias[] = {Filtro(new C_FC_LPF2P), Filtro(new C_FC_LPF), Filtro(new C_FC_LPF2)};
    for (int kind = 1; kind <= 3; kind++) {
        SCOPED_TRACE(kind);
        C_FiltroCanal& ref = *referencias[kind - 1];
        ref.SetCutOff(2000.0f);  // move away first so the preset has to be set again
        ref.SetQ(0.2f);
        ref.SetCutOff(500.0f);
        ref.SetQ(0.95f);
        ref.Reset();
        Filtro f = Crea(kind);
        EXPECT_EQ(Salida(*f), Salida(ref));
    }
}

// ---------------------------------------------------------------------------------------------
// Responses with sines: a frequency that passes and one that is stopped.

TEST(FiltroCanal, SineResponseOfEachKind) {
    struct Caso {
        int kind;
        float cutoff, q;
        double pasa_hz, pasa_min, pasa_max;
        double para_hz, para_max;
    };
    const Caso casos[] = {
        // The two-pole low-pass's corner lies well below its nominal cut-off.
        {1, 1000.0f, 0.5f, 100.0, 0.8, 1.5, 8000.0, 0.01},
        {1, 1000.0f, 0.95f, 20.0, 0.9, 1.2, 8000.0, 0.01},
        {2, 1000.0f, 0.5f, 100.0, 0.9, 1.05, 8000.0, 0.05},
        {2, 1000.0f, 0.95f, 100.0, 0.9, 1.1, 8000.0, 0.05},
        {3, 1000.0f, 0.5f, 100.0, 0.95, 1.05, 8000.0, 0.05},
        {3, 1000.0f, 0.95f, 100.0, 0.95, 1.05, 8000.0, 0.05},
        // The band-pass has unity gain at its centre.
        {4, 1000.0f, 0.95f, 1000.0, 0.98, 1.02, 8000.0, 0.03},
        {4, 3000.0f, 0.99f, 3000.0, 0.98, 1.02, 300.0, 0.1},
        // The notch passes far from its centre (checked further down for the centre itself).
        {5, 1000.0f, 0.95f, 8000.0, 0.97, 1.03, 1000.0, 0.01},
        {6, 0.0f, 0.1f, 100.0, 0.97, 1.01, 8000.0, 0.15},
        {8, 0.0f, 0.0f, 1000.0, 0.98, 1.02, 1000.0, 1.02},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(Contexto(c.kind, c.cutoff, c.q));
        Filtro a = CreaAjustado(c.kind, c.cutoff, c.q);
        double g = Ganancia(*a, c.pasa_hz);
        EXPECT_GE(g, c.pasa_min);
        EXPECT_LE(g, c.pasa_max);
        Filtro b = CreaAjustado(c.kind, c.cutoff, c.q);
        EXPECT_LE(Ganancia(*b, c.para_hz), c.para_max);
    }
}

TEST(FiltroCanal, ResonantLowPassPeaksAtItsCutOff) {
    // At Q 0.95 the resonant low-pass lifts its cut-off frequency instead of cutting it.
    Filtro f = CreaAjustado(2, 1000.0f, 0.95f);
    EXPECT_GT(Ganancia(*f, 1000.0), 2.0);
    Filtro g = CreaAjustado(2, 1000.0f, 0.5f);
    EXPECT_LT(Ganancia(*g, 1000.0), 0.5);
}

TEST(FiltroCanal, NotchRemovesItsCentreFrequency) {
    for (float r : {0.5f, 0.95f, 0.99f}) {
        for (float hz : {200.0f, 1000.0f, 5000.0f}) {
            SCOPED_TRACE(Contexto(5, hz, r));
            Filtro f = CreaAjustado(5, hz, r);
            // The zeros sit at the 6.283 rounding of 2 pi.
            EXPECT_LT(Ganancia(*f, hz * 6.283 / (2.0 * kPi)), 0.01);
        }
    }
}

TEST(FiltroCanal, AllpassKeepsTheLevelAtEveryFrequency) {
    for (float r : {0.3f, 0.9f, 0.99f}) {
        for (double hz : {50.0, 300.0, 1000.0, 4000.0, 12000.0}) {
            SCOPED_TRACE(Contexto(7, 1000.0f, r) + " at " + std::to_string(hz));
            Filtro f = CreaAjustado(7, 1000.0f, r);
            EXPECT_NEAR(Ganancia(*f, hz), 1.0, 0.01);
        }
    }
}

TEST(FiltroCanal, SmootherFollowsAStepWithoutOvershoot) {
    Filtro f = CreaAjustado(6, 0.0f, 0.1f);
    std::vector<float> b(2 * 64, 1000.0f);
    f->Process(b.data(), 64);
    EXPECT_FLOAT_EQ(b[0], 100.0f);  // y = 0 + (1000 - 0) * 0.1
    for (int i = 1; i < 64; i++) {
        EXPECT_GT(b[2 * i], b[2 * i - 2]);
        EXPECT_LE(b[2 * i], 1000.0f);
    }
    EXPECT_NEAR(b[2 * 63], 1000.0f * (1.0f - std::pow(0.9f, 64.0f)), 0.01f);
    // Amount 1 passes the input (up to the rounding of y + (x - y)).
    Filtro g = CreaAjustado(6, 0.0f, 1.0f);
    std::vector<float> s = Seno(3000.0, 128);
    const std::vector<float> antes = s;
    g->Process(s.data(), 128);
    for (int i = 0; i < 128; i++) EXPECT_NEAR(s[2 * i], antes[2 * i], 0.002f) << i;
}

TEST(FiltroCanal, DcRemovalDecaysAConstantTowardZero) {
    Filtro f = Crea(8);
    const int frames = 8192;
    std::vector<float> b(2 * frames);
    float primero = 0.0f, anterior = 0.0f;
    for (int bloque = 0; bloque < 24; bloque++) {
        for (int i = 0; i < frames; i++) b[2 * i] = 10000.0f;
        f->Process(b.data(), frames);
        if (bloque == 0) primero = b[0];
        if (bloque > 0) {
            EXPECT_LE(std::fabs(b[0]), anterior) << bloque;
        }
        anterior = std::fabs(b[0]);
    }
    EXPECT_NEAR(primero, 10000.0f, 0.1f);
    // In single precision the correction stops once it is below half a step of the running
    // sum: a few units for this level, under 0.1 %.
    EXPECT_LT(std::fabs(b[2 * (frames - 1)]), 10.0f);
}

TEST(FiltroCanal, LowPassWithSmallestQAtTopCutOffPassesAConstant) {
    Filtro f = CreaAjustado(2, 10000.0f, 0.01f);
    std::vector<float> b(2 * 4096, 20000.0f);
    f->Process(b.data(), 4096);
    for (int i = 100; i < 4096; i++) ASSERT_NEAR(b[2 * i], 20000.0f, 0.01f) << i;
}

TEST(FiltroCanal, LowSelfShelvesTheLowAndHighBands) {
    C_FC_LowSelf flat;
    for (double hz : {50.0, 1000.0, 15000.0}) EXPECT_NEAR(Ganancia(flat, hz), 1.0, 0.002) << hz;

    // Low knob 6500 = +15 dB: the lows gain (1 + 5.6) / 2, the highs stay.
    C_FC_LowSelf graves;
    graves.SetCutOff(6500.0f);
    graves.SetQ(0.5f);
    EXPECT_NEAR(Ganancia(graves, 50.0), 3.22, 0.05);
    EXPECT_NEAR(Ganancia(graves, 15000.0), 1.0, 0.01);

    // High knob 1 = +30 dB: the highs gain about (31.6 + 1) / 2 at 20 kHz, less at 15 kHz.
    C_FC_LowSelf agudos;
    agudos.SetCutOff(3250.0f);  // 0 dB
    agudos.SetQ(1.0f);
    EXPECT_NEAR(Ganancia(agudos, 50.0), 1.0, 0.01);
    EXPECT_GT(Ganancia(agudos, 15000.0), 5.0);

    // The low knob takes effect with the next SetQ.
    C_FC_LowSelf pendiente;
    pendiente.SetCutOff(6500.0f);
    EXPECT_NEAR(Ganancia(pendiente, 50.0), 1.0, 0.002);

    // Knob values are not clamped: 13000 is +45 dB.
    C_FC_LowSelf fuerte;
    fuerte.SetCutOff(13000.0f);
    fuerte.SetQ(0.5f);
    EXPECT_GT(Ganancia(fuerte, 50.0), 40.0);
}

// ---------------------------------------------------------------------------------------------
// Common rules.

TEST(FiltroCanal, ProcessTouchesOnlyTheGivenFramesOfItsChannel) {
    std::vector<Filtro> filtros;
    for (int kind : kTodos) filtros.push_back(CreaAjustado(kind, 1000.0f, 0.5f));
    filtros.push_back(Filtro(new C_FC_LowSelf));
    filtros.back()->SetCutOff(6500.0f);
    filtros.back()->SetQ(1.0f);
    for (Filtro& f : filtros) {
        SCOPED_TRACE(f->GetName(0));
        std::vector<float> b(10);
        for (int i = 0; i < 10; i++) b[i] = 1000.0f * static_cast<float>(i + 1);
        const std::vector<float> antes = b;
        f->Process(b.data(), 4);
        for (int i : {0, 2, 4, 6}) EXPECT_NE(b[i], antes[i]) << i;
        for (int i : {1, 3, 5, 7, 8, 9}) EXPECT_EQ(b[i], antes[i]) << i;

        // No frames, negative frames or no data: nothing happens (and the state stays put).
        const std::vector<float> despues = b;
        f->Process(b.data(), 0);
        f->Process(b.data(), -5);
        f->Process(nullptr, 4);
        EXPECT_EQ(b, despues);
    }
}

TEST(FiltroCanal, ResetClearsTheState) {
    std::vector<Filtro> filtros;
    for (int kind : kTodos) filtros.push_back(CreaAjustado(kind, 800.0f, 0.9f));
    filtros.push_back(Filtro(new C_FC_LowSelf));
    filtros.back()->SetCutOff(5000.0f);
    filtros.back()->SetQ(0.8f);
    for (Filtro& f : filtros) {
        SCOPED_TRACE(f->GetName(0));
        const std::vector<float> limpio = Salida(*f);
        Salida(*f, 1000, 7);  // leave some state behind
        EXPECT_NE(Salida(*f), limpio);
        Salida(*f, 1000, 7);
        f->Reset();
        EXPECT_EQ(Salida(*f), limpio);
    }
}

TEST(FiltroCanal, SecondKnobBelowTheFloorBehavesAsTheFloor) {
    // Kinds that use the knob directly take 0 (and anything lower) as 0.01.
    for (int kind : {1, 2, 4, 5, 6, 7}) {
        for (float bajo : {0.0f, -0.5f}) {
            SCOPED_TRACE(Contexto(kind, 700.0f, bajo));
            Filtro a = CreaAjustado(kind, 700.0f, bajo);
            Filtro b = CreaAjustado(kind, 700.0f, 0.01f);
            EXPECT_EQ(Salida(*a), Salida(*b));
        }
    }
    // The derived-feedback low-pass raises the feedback instead: 0 gives the floor, which a
    // tiny Q also gives, and nothing above it.
    Filtro a = CreaAjustado(3, 700.0f, 0.0f);
    Filtro b = CreaAjustado(3, 700.0f, 1e-6f);
    const std::vector<float> sa = Salida(*a);
    EXPECT_EQ(sa, Salida(*b));
    for (float v : sa) ASSERT_TRUE(std::isfinite(v));
    Filtro c = CreaAjustado(3, 700.0f, -1.0f);
    EXPECT_EQ(Salida(*c), sa);
}

TEST(FiltroCanal, CutOffIsClampedTo1To10000Hz) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int kind : {1, 2, 3, 4, 5, 7}) {
        SCOPED_TRACE(kind);
        const std::vector<float> uno = Salida(*CreaAjustado(kind, 1.0f, 0.7f));
        const std::vector<float> diezmil = Salida(*CreaAjustado(kind, 10000.0f, 0.7f));
        EXPECT_EQ(Salida(*CreaAjustado(kind, 0.0f, 0.7f)), uno);
        EXPECT_EQ(Salida(*CreaAjustado(kind, -300.0f, 0.7f)), uno);
        EXPECT_EQ(Salida(*CreaAjustado(kind, nan, 0.7f)), uno);
        EXPECT_EQ(Salida(*CreaAjustado(kind, 20000.0f, 0.7f)), diezmil);
        EXPECT_NE(Salida(*CreaAjustado(kind, 5000.0f, 0.7f)), diezmil);
    }
    // The smoother and the DC blocker ignore the cut-off.
    for (int kind : {6, 8}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(Salida(*CreaAjustado(kind, 50.0f, 0.3f)), Salida(*CreaAjustado(kind, 9000.0f, 0.3f)));
    }
}

TEST(FiltroCanal, KnobsAboveTheirRangeAreCapped) {
    // Q 1 (top of the instrument's range and of the Q envelope) plays as the top of the
    // resonance effect; the smoother passes its input from amount 1 up. (The derived-feedback
    // low-pass keeps any Q: its feedback stays below 1 by itself.)
    for (int kind : {1, 2, 4, 5, 7}) {
        SCOPED_TRACE(kind);
        const std::vector<float> tope = Salida(*CreaAjustado(kind, 3000.0f, kMaxResonancia));
        EXPECT_EQ(Salida(*CreaAjustado(kind, 3000.0f, 1.0f)), tope);
        EXPECT_EQ(Salida(*CreaAjustado(kind, 3000.0f, 50.0f)), tope);
    }
    EXPECT_EQ(Salida(*CreaAjustado(6, 0.0f, 3.0f)), Salida(*CreaAjustado(6, 0.0f, 1.0f)));
}

// ---------------------------------------------------------------------------------------------
// Stability over the whole range the voices can ask for.

TEST(FiltroCanal, NoKindBlowsUpAnywhereInItsRange) {
    const float cortes[] = {0.0f, 1.0f, 1.5f, 3.0f, 50.0f, 500.0f, 1000.0f, 2500.0f, 5000.0f,
                            7000.0f, 7349.5f, 7349.98291f, 8000.0f, 10000.0f};
    const float qs[] = {0.0f, 0.01f, 0.5f, 0.95f, 0.99f, 0.9999f, 1.0f};
    // Far above any resonance these filters have at their top settings (about 2 x 10^4).
    const float limite = 1e5f * 32768.0f;
    const int frames = 1024, bloques = 16;
    std::vector<float> b(2 * frames);
    for (int kind : kTodos) {
        for (float corte : cortes) {
            for (float q : qs) {
                for (int entrada = 0; entrada < 3; entrada++) {
                    Filtro f = CreaAjustado(kind, corte, q);
                    Ruido ruido;
                    double fase = 0.0;
                    const double hz = std::min(std::max(corte, 1.0f), 10000.0f);
                    bool bien = true;
                    float pico = 0.0f;
                    for (int k = 0; k < bloques && bien; k++) {
                        if (entrada == 0) {
                            ruido.Llena(b);  // white noise
                        } else {
                            for (int i = 0; i < frames; i++) {
                                // a full-scale sine at the cut-off, then bursts of a constant
                                b[2 * i] = (entrada == 2 && k % 4 >= 2) ? 32767.0f : 32767.0f * static_cast<float>(std::sin(fase));
                                fase += 2.0 * kPi * hz / 44100.0;
                            }
                        }
                        f->Process(b.data(), frames);
                        for (int i = 0; i < frames; i++) {
                            float y = b[2 * i];
                            if (!std::isfinite(y) || std::fabs(y) > limite) bien = false;
                            else pico = std::max(pico, std::fabs(y));
                        }
                    }
                    EXPECT_TRUE(bien) << Contexto(kind, corte, q) << " input " << entrada << " peak " << pico;
                }
            }
        }
    }
}

TEST(FiltroCanal, RingingDiesAwayAtFullResonance) {
    // Excited at a usual setting, then Q moves to 1 and the input stops: the ringing must fade.
    // At Q = 1 itself the recursions have no damping left (and at 1 Hz the band-pass family's
    // poles rounded onto the unit circle), so the sound would stay or grow for ever.
    struct Caso {
        int kind;
        float cutoff;
        float resto;  // largest share of the first block's level left after 327680 frames
    };
    const Caso casos[] = {
        {2, 1000.0f, 1e-3f}, {2, 10000.0f, 1e-3f}, {4, 1000.0f, 1e-3f}, {5, 1000.0f, 1e-3f},
        {7, 1000.0f, 1e-3f}, {4, 1.0f, 1e-3f},     {5, 1.0f, 1e-3f},    {7, 1.0f, 1e-3f},
        {1, 7000.0f, 1e-3f},
        // The two-pole low-pass damps by (1 - Q)(1 - (1 - c)^2): at low cut-offs it rings for
        // seconds even below Q 1, so only a clear decay is asked for.
        {1, 1000.0f, 0.7f},
    };
    const int frames = 1024;
    std::vector<float> b(2 * frames);
    for (const Caso& c : casos) {
        SCOPED_TRACE(Contexto(c.kind, c.cutoff, 1.0f));
        Filtro f = CreaAjustado(c.kind, c.cutoff, 0.95f);
        Ruido ruido;
        for (int k = 0; k < 4; k++) {
            ruido.Llena(b);
            f->Process(b.data(), frames);
        }
        f->SetCutOff(c.cutoff);
        f->SetQ(1.0f);
        float inicial = 0.0f, final = 0.0f;
        for (int k = 0; k < 320; k++) {
            for (int i = 0; i < frames; i++) b[2 * i] = 0.0f;
            f->Process(b.data(), frames);
            if (k == 0) inicial = Pico(b);
            final = Pico(b);
            ASSERT_TRUE(std::isfinite(final)) << k;
        }
        EXPECT_GT(inicial, 0.0f);
        EXPECT_LT(final, inicial * c.resto);
    }
}

TEST(FiltroCanal, TwoPoleLowPassCutOffChangeWithoutQStaysStable) {
    // Near 7350 Hz the feedback is thousands; carried over to another cut-off it made the
    // recursion grow without bound.
    Filtro f = CreaAjustado(1, 7349.5f, 0.9f);
    std::vector<float> b(2 * 1024);
    Ruido ruido;
    ruido.Llena(b);
    f->Process(b.data(), 1024);
    f->SetCutOff(5000.0f);
    float pico = 0.0f;
    for (int k = 0; k < 64; k++) {
        ruido.Llena(b);
        f->Process(b.data(), 1024);
        for (int i = 0; i < 1024; i++) ASSERT_TRUE(std::isfinite(b[2 * i])) << k;
        pico = std::max(pico, Pico(b));
    }
    EXPECT_LT(pico, 100.0f * 32768.0f);
    // Same as with the Q given again.
    Filtro g = CreaAjustado(1, 5000.0f, 0.9f);
    f->Reset();
    EXPECT_EQ(Salida(*f), Salida(*g));
}

TEST(FiltroCanal, TwoPoleLowPassLandingOnItsSingularCutOffDoesNotClick) {
    // 1 - c crosses 0 between these two cut-offs; the state left by 5000 Hz used to come out
    // multiplied by up to 10^28 when a tick landed there.
    for (float destino : {7349.98096f, 7349.98291f, 7349.98486f}) {
        SCOPED_TRACE(destino);
        Filtro f = CreaAjustado(1, 5000.0f, 0.5f);
        std::vector<float> b(2 * 1024);
        Ruido ruido;
        for (int k = 0; k < 20; k++) {
            ruido.Llena(b);
            f->Process(b.data(), 1024);
        }
        f->SetCutOff(destino);
        f->SetQ(0.5f);
        float pico = 0.0f;
        for (int k = 0; k < 20; k++) {
            ruido.Llena(b);
            f->Process(b.data(), 1024);
            pico = std::max(pico, Pico(b));
        }
        EXPECT_TRUE(std::isfinite(pico));
        EXPECT_LT(pico, 5000.0f * 32768.0f);
    }
}

TEST(FiltroCanal, TwoPoleLowPassKeepsItsResonanceAwayFromTheSingularPoint) {
    // The feedback cap must not reach the usual settings: a hair below the singular point the
    // resonance at Q 0.99 is still about 100 times, as everywhere around it.
    Filtro f = CreaAjustado(1, 7346.0f, 0.99f);
    EXPECT_GT(Ganancia(*f, 7346.0), 50.0);
}

TEST(FiltroCanal, LowestCutOffsStayQuiet) {
    // At 1 Hz cos w rounds to 1: the derived feedback was 0 / 0, the band-pass gain the root of
    // a negative number, and the two-pole low-pass's shares did not add up to 1.
    for (int kind : {1, 2, 3, 4, 5, 7}) {
        for (float corte : {0.0f, 1.0f, 1.5f}) {
            for (float q : {0.01f, 0.5f, 0.9999f, 1.0f}) {
                SCOPED_TRACE(Contexto(kind, corte, q));
                Filtro f = CreaAjustado(kind, corte, q);
                std::vector<float> b(2 * 4096);
                for (int k = 0; k < 16; k++) {
                    for (int i = 0; i < 4096; i++) b[2 * i] = 32767.0f;
                    f->Process(b.data(), 4096);
                    for (int i = 0; i < 4096; i++) {
                        ASSERT_TRUE(std::isfinite(b[2 * i]));
                        // Nothing can exceed a constant input by more than the notch's and
                        // all-pass's step overshoot.
                        ASSERT_LE(std::fabs(b[2 * i]), 3.0f * 32767.0f);
                    }
                }
            }
        }
    }
}

TEST(FiltroCanal, DamagedSamplesDoNotSilenceTheVoiceForGood) {
    // Sample data is copied from files bit for bit and may hold NaN or infinity; the filter may
    // pass it on in that block but must come back for the next.
    const float malos[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()};
    std::vector<Filtro> filtros;
    for (int kind : kTodos) filtros.push_back(CreaAjustado(kind, 1000.0f, 0.5f));
    filtros.push_back(Filtro(new C_FC_LowSelf));
    for (Filtro& f : filtros) {
        for (float malo : malos) {
            SCOPED_TRACE(std::string(f->GetName(0)) + " " + std::to_string(malo));
            f->Reset();
            std::vector<float> b = Seno(440.0, 256);
            b[2 * 100] = malo;
            f->Process(b.data(), 256);
            std::vector<float> c = Seno(440.0, 256);
            f->Process(c.data(), 256);
            for (int i = 0; i < 256; i++) ASSERT_TRUE(std::isfinite(c[2 * i])) << i;
        }
    }
}

TEST(FiltroCanal, LowSelfSurvivesAbsurdKnobs) {
    for (float v : {1e9f, -1e9f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(v);
        C_FC_LowSelf eq;
        eq.SetCutOff(v);
        eq.SetQ(v);
        std::vector<float> b = Seno(100.0, 2048);
        eq.Process(b.data(), 2048);
        for (int i = 0; i < 2048; i++) ASSERT_TRUE(std::isfinite(b[2 * i])) << i;
    }
}

}  // namespace

namespace {

// Filters of every kind run side by side give, bit for bit, what each one's Process gives:
// outputs, the state carried into the next block, the reset of a state that stopped being
// finite, and the values between the filtered ones left alone. Counts around the vector width.
TEST(FiltroCanal, SideBySideEqualsEachFilterAlone) {
    for (int kind = 1; kind <= 8; kind++) {
        for (int n : {1, 3, 4, 5, 8, 9, 17}) {
            std::vector<Filtro> solos, lote;
            std::vector<std::vector<float>> a, b;
            for (int i = 0; i < n; i++) {
                const float cutoff = 200.0f + 700.0f * static_cast<float>(i);
                const float q = 0.3f + 0.06f * static_cast<float>(i % 11);
                solos.push_back(CreaAjustado(kind, cutoff, q));
                lote.push_back(CreaAjustado(kind, cutoff, q));
                std::vector<float> d(2 * 1500);
                for (size_t k = 0; k < d.size(); k++)
                    d[k] = k % 2 ? kRight : 9000.0f * std::sin(0.01f * static_cast<float>(k * (i + 1)) + i);
                // One filter gets an infinite value: its state must end reset in both runs.
                if (i == 2) d[2 * 700] = std::numeric_limits<float>::infinity();
                a.push_back(d);
                b.push_back(d);
            }
            for (int bloque = 0; bloque < 2; bloque++) {
                std::vector<C_FiltroCanal*> fs;
                std::vector<float*> ds;
                for (int i = 0; i < n; i++) {
                    solos[i]->Process(a[i].data() + bloque * 1400, bloque ? 100 : 1400);
                    fs.push_back(lote[i].get());
                    ds.push_back(b[i].data() + bloque * 1400);
                }
                ASSERT_EQ(fs[0]->Lote(), kind);
                ProcesaLote(fs.data(), ds.data(), n, bloque ? 100 : 1400);
            }
            for (int i = 0; i < n; i++)
                for (size_t k = 0; k < a[i].size(); k++) {
                    const bool igual = a[i][k] == b[i][k] || (std::isnan(a[i][k]) && std::isnan(b[i][k]));
                    ASSERT_TRUE(igual) << "kind " << kind << " n " << n << " filter " << i << " value " << k;
                }
        }
    }
    EXPECT_EQ(Crea(0)->Lote(), 0);
}

}  // namespace
