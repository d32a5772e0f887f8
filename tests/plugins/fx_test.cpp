#include "plugins/fx/efectosfx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

struct Borra {
    void operator()(CFXPlugin* p) const { DestruyeEfectoFX(p); }
};
using Efecto = std::unique_ptr<CFXPlugin, Borra>;

Efecto Nuevo(TipoEfectoFX tipo) {
    Efecto e(CreaEfectoFX(tipo));
    int rate = 44100;
    if (e) e->Init(&rate);
    return e;
}

// Output for an impulse at value 0 over `valores` values, in blocks of `bloque` frames.
std::vector<float> Impulso(CFXPlugin* e, int valores, int bloque = 1024) {
    std::vector<float> in(valores + 2 * bloque, 0.0f), out(in.size(), 0.0f);
    in[0] = 1.0f;
    for (int hecho = 0; hecho < valores; hecho += 2 * bloque) e->Process(&in[hecho], &out[hecho], bloque);
    out.resize(valores);
    return out;
}

std::vector<float> Ruido(int valores, unsigned semilla) {
    std::mt19937 g(semilla);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(valores);
    for (float& x : v) x = d(g);
    return v;
}

// Non-zero values of a response, as (index, value).
std::vector<std::pair<int, float>> NoCeros(const std::vector<float>& v) {
    std::vector<std::pair<int, float>> r;
    for (size_t i = 0; i < v.size(); i++)
        if (v[i] != 0.0f) r.push_back({static_cast<int>(i), v[i]});
    return r;
}

struct FilaEsperada {
    const char* nombre;
    const char* unidad;
    float defecto;
    const char* texto;
};

struct EfectoEsperado {
    TipoEfectoFX tipo;
    const char* nombre;
    std::vector<FilaEsperada> filas;
};

const std::vector<EfectoEsperado>& Esperados() {
    static const std::vector<EfectoEsperado> e = {
        {kFxFlanger,
         "V@xor Simple Flanger",
         {{"LFO Type", "shp", 1.0f, "Triangle"},
          {"LFO Freq.", "hz", 0.02f, "0.200000"},
          {"LFO Depth", "%", 0.8f, "80.000000"},
          {"Feedback", "%", 0.5f, "50.000000"},
          {"Delay", "ms", 0.5f, "2.000000"}}},
        {kFxChorus,
         "V@xor Simple Chorus",
         {{"LFO Type", "shp", 1.0f, "Triangle"},
          {"LFO Freq.", "hz", 0.02f, "0.200000"},
          {"LFO Depth", "%", 0.5f, "50.000000"},
          {"Wet", "%", 1.0f, "100.000000"},
          {"Delay", "ms", 1.0f, "4.000000"}}},
        {kFxEcho,
         "V@xor Simple Delay",
         {{"Delay 1", "ms", 0.1f, "148.600006"}, {"Delay 2", "ms", 0.2f, "297.200012"}, {"Wet", "%", 0.5f, "50.000000"}}},
        {kFxDelay, "V@xor Simple Delay", {{"Delay", "ms", 1.0f, "250.000000"}, {"Wet", "%", 0.75f, "75.000000"}}},
    };
    return e;
}

TEST(EfectosFX, NamesAndParameterTables) {
    for (const EfectoEsperado& esp : Esperados()) {
        SCOPED_TRACE(esp.nombre);
        // The name comes before any Init, and so do defined parameter values.
        Efecto fresco(CreaEfectoFX(esp.tipo));
        ASSERT_TRUE(fresco);
        EXPECT_STREQ(fresco->GetName(), esp.nombre);
        EXPECT_STREQ(NombreEfectoFX(esp.tipo), esp.nombre);
        EXPECT_EQ(fresco->GetParam(0), esp.filas[0].defecto);

        Efecto e = Nuevo(esp.tipo);
        ASSERT_EQ(e->GetNumParams(), static_cast<int>(esp.filas.size()));
        for (size_t i = 0; i < esp.filas.size(); i++) {
            const int n = static_cast<int>(i);
            EXPECT_STREQ(e->GetParamName(n), esp.filas[i].nombre);
            EXPECT_STREQ(e->GetParamUnit(n), esp.filas[i].unidad);
            EXPECT_EQ(e->GetParam(n), esp.filas[i].defecto);
            EXPECT_STREQ(e->GetParamText(n), esp.filas[i].texto);
        }
        // Outside the table: harmless answers.
        for (int n : {-1, static_cast<int>(esp.filas.size())}) {
            EXPECT_STREQ(e->GetParamName(n), "");
            EXPECT_STREQ(e->GetParamUnit(n), "");
            EXPECT_STREQ(e->GetParamText(n), "");
            EXPECT_EQ(e->GetParam(n), 0.0f);
        }
    }
}

TEST(EfectosFX, LfoShapeWordsAndSharedTextBuffer) {
    Efecto e = Nuevo(kFxFlanger);
    e->SetParam(0, 0.49f);
    EXPECT_STREQ(e->GetParamText(0), "Sine");
    e->SetParam(0, 0.5f);
    EXPECT_STREQ(e->GetParamText(0), "Triangle");
    // One buffer for every value text: a second call overwrites the first.
    const char* a = e->GetParamText(2);
    const char* b = e->GetParamText(3);
    EXPECT_EQ(a, b);
    EXPECT_STREQ(a, "50.000000");
}

TEST(EfectosFX, StoredValuesRoundTripUnclampedAndInitReloadsDefaults) {
    Efecto e = Nuevo(kFxDelay);
    e->SetParam(0, 1.5f);
    EXPECT_EQ(e->GetParam(0), 1.5f);
    e->SetParam(1, -3.0f);
    EXPECT_EQ(e->GetParam(1), -3.0f);
    e->SetParam(1, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(e->GetParam(1)));
    // Huge values still give a bounded text.
    e->SetParam(0, 3.4e38f);
    EXPECT_LT(std::strlen(e->GetParamText(0)), 256u);
    int rate = 44100;
    EXPECT_EQ(e->Init(&rate), 0);
    EXPECT_EQ(e->GetParam(0), 1.0f);
    EXPECT_EQ(e->GetParam(1), 0.75f);
}

TEST(EfectosFX, DelayImpulseResponse) {
    Efecto e = Nuevo(kFxDelay);
    const std::vector<std::pair<int, float>> esperado = {{0, 1.0f}, {22050, 0.75f}, {44100, 0.5625f}};
    EXPECT_EQ(NoCeros(Impulso(e.get(), 44101 + 100)), esperado);
    // The same in one call as in blocks of any size.
    Efecto f = Nuevo(kFxDelay);
    EXPECT_EQ(NoCeros(Impulso(f.get(), 44101 + 100, 7)), esperado);
}

TEST(EfectosFX, EchoImpulseResponse) {
    Efecto e = Nuevo(kFxEcho);
    const std::vector<std::pair<int, float>> esperado = {{0, 1.0f}, {13106, 0.5f}, {26213, 0.25f}};
    EXPECT_EQ(NoCeros(Impulso(e.get(), 30000)), esperado);
}

TEST(EfectosFX, EchoFirstTapAtZeroReadsTheOldestValue) {
    Efecto e = Nuevo(kFxEcho);
    e->SetParam(0, 0.0f);  // t1 = -1: W + 1
    e->SetParam(1, 0.0f);  // t2 = -1 too
    const std::vector<float> r = Impulso(e.get(), 131072 + 10);
    EXPECT_EQ(r[0], 1.0f);
    EXPECT_EQ(r[131071], 0.75f);  // 0.5 + 0.25: both taps reach the impulse one value before it is overwritten
    EXPECT_EQ(r[1], 0.0f);
}

TEST(EfectosFX, DelayRingLengths) {
    // Delay 0: a one-value recursive filter on line[0].
    Efecto cero = Nuevo(kFxDelay);
    cero->SetParam(0, 0.0f);
    const std::vector<float> r = Impulso(cero.get(), 4);
    EXPECT_EQ(r, (std::vector<float>{1.0f, 0.75f, 0.5625f, 0.421875f}));
    // Above 1.0 a stored Delay behaves as 1.0, inside the line.
    Efecto grande = Nuevo(kFxDelay);
    grande->SetParam(0, 5.0f);
    Efecto normal = Nuevo(kFxDelay);
    EXPECT_EQ(Impulso(grande.get(), 45000), Impulso(normal.get(), 45000));
}

TEST(EfectosFX, FlangerWithoutFeedbackAndChorusWithoutWetPassTheInput) {
    const std::vector<float> in = Ruido(2 * 3000, 7);
    for (TipoEfectoFX tipo : {kFxFlanger, kFxChorus}) {
        for (float forma : {0.0f, 1.0f}) {
            Efecto e = Nuevo(tipo);
            e->SetParam(0, forma);
            e->SetParam(3, 0.0f);
            std::vector<float> out(in.size());
            e->Process(in.data(), out.data(), 3000);
            EXPECT_EQ(out, in) << tipo << " " << forma;
        }
    }
}

// The flanger's read position and feedback against a model in double precision: each output is
// the input plus half the earlier output the modulated position points at (positions that fall
// within rounding of a whole value are skipped).
TEST(EfectosFX, FlangerReadsItsModulatedPosition) {
    Efecto e = Nuevo(kFxFlanger);
    e->SetParam(0, 0.0f);  // sine
    const int frames = 4096;
    const std::vector<float> in = Ruido(2 * frames, 3);
    std::vector<float> out(in.size());
    e->Process(in.data(), out.data(), frames);
    const double d = 0.5 * 352.8 + 1.0, depth = d * 0.8, periodo = 8820.0 / 0.02;
    int comprobados = 0;
    for (int n = 0; n < 2 * frames; n++) {
        const double pos = n - 2 * d + depth * std::sin(n * 6.283185307179586 / periodo);
        if (std::fabs(pos - std::round(pos)) < 1e-3) continue;
        const int k = static_cast<int>(pos) & 0xFFFF;
        const double y = (k < n ? out[k] : 0.0) * 0.5 + in[n];
        ASSERT_NEAR(out[n], y, 1e-6) << n;
        comprobados++;
    }
    EXPECT_GT(comprobados, 2 * frames - 100);
}

// The chorus against a model in double precision: each input goes into the line scaled by Wet
// before the modulated position is read, and the output is the input plus what that position
// holds (with Delay and LFO Depth inside 0..1 that position stays at least one value behind the
// write). Long enough for the write index to wrap, in calls of an uneven size; with a 10 Hz LFO
// the read sweeps its whole range. Positions within rounding of a whole value are skipped.
TEST(EfectosFX, ChorusReadsItsModulatedPosition) {
    struct Caso {
        float forma, frecuencia, profundidad, wet, delay;
    };
    const Caso casos[] = {
        {0.0f, 1.0f, 0.9f, 0.7f, 0.6f},    // sine
        {1.0f, 1.0f, 0.9f, 0.7f, 0.6f},    // triangle
        {1.0f, 0.02f, 0.5f, 1.0f, 1.0f},   // the defaults
        {1.0f, 0.3f, 1.0f, 0.25f, 0.0f},   // no delay: the read stays within the last three values
    };
    const int frames = 40000;
    const std::vector<float> in = Ruido(2 * frames, 5);
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << "shape " << c.forma << " freq " << c.frecuencia << " depth "
                                        << c.profundidad << " wet " << c.wet << " delay " << c.delay);
        Efecto e = Nuevo(kFxChorus);
        e->SetParam(0, c.forma);
        e->SetParam(1, c.frecuencia);
        e->SetParam(2, c.profundidad);
        e->SetParam(3, c.wet);
        e->SetParam(4, c.delay);
        std::vector<float> out(in.size());
        const int bloque = 997;
        for (int hecho = 0; hecho < frames; hecho += bloque)
            e->Process(&in[2 * hecho], &out[2 * hecho], std::min(bloque, frames - hecho));

        const double d = c.delay * 352.8 + 1.0, depth = d * c.profundidad;
        // The period as the effect takes it from the frequency, in single precision.
        const double periodo = 1.0f / (c.frecuencia * (1.0f / 8820.0f));
        std::vector<double> linea(65536, 0.0);
        int comprobados = 0;
        for (int n = 0; n < 2 * frames; n++) {
            const int w = n & 0xFFFF;
            linea[w] = c.wet * static_cast<double>(in[n]);
            double lfo;
            if (c.forma < 0.5f) {
                lfo = std::sin(n * 6.283185307179586 / periodo);
            } else {
                const double p = std::fmod(static_cast<double>(n), periodo), o = periodo / 8.0;
                lfo = p < o                ? p / o
                      : p < periodo / 2.0  ? 1.0 - (p - o) / (3.0 * o)
                      : p < 7.0 * o        ? -(p - periodo / 2.0) / (3.0 * o)
                                           : (p - 7.0 * o) / o - 1.0;
            }
            const double pos = w - 2.0 * d + depth * lfo;
            if (std::fabs(pos - std::round(pos)) < 1e-2) continue;
            const int k = static_cast<int>(pos) & 0xFFFF;
            ASSERT_NEAR(out[n], linea[k] + in[n], 1e-6) << n;
            comprobados++;
        }
        EXPECT_GT(comprobados, 2 * frames * 95 / 100);
        // The wet signal is there: the output is not the input.
        EXPECT_NE(out, in);
    }
}

TEST(EfectosFX, TriangleAndSineLfoBreakpoints) {
    CLfoFX lfo;
    lfo.Prepara(0.02f, 1.0f);  // period 441000 values
    struct Punto {
        int l;
        float valor;
    };
    const Punto puntos[] = {{0, 0.0f}, {55125, 1.0f}, {220500, 0.0f}, {385875, -1.0f}, {441000, 0.0f}};
    int l = 0;
    for (const Punto& p : puntos) {
        for (; l < p.l; l++) lfo.Avanza();
        EXPECT_NEAR(lfo.Valor(), p.valor, 1e-5) << p.l;
    }
    // The phase wraps at the period: one period on, the same values come back.
    for (; l < 441000 + 27562; l++) lfo.Avanza();
    EXPECT_NEAR(lfo.Valor(), 0.5f, 1e-4);

    CLfoFX seno;
    seno.Prepara(0.02f, 0.0f);
    for (int i = 0; i < 110250; i++) seno.Avanza();
    EXPECT_NEAR(seno.Valor(), 1.0f, 1e-6);

    // Frequency 0: no period, the oscillator holds 0.
    CLfoFX quieto;
    quieto.Prepara(0.0f, 1.0f);
    quieto.Avanza();
    EXPECT_EQ(quieto.Valor(), 0.0f);
}

TEST(EfectosFX, EachObjectHasItsOwnDelayLine) {
    for (TipoEfectoFX tipo : {kFxFlanger, kFxChorus, kFxEcho, kFxDelay}) {
        Efecto a = Nuevo(tipo), b = Nuevo(tipo);
        // An impulse through a leaves b's line silent, and resetting b leaves a's line alone.
        const std::vector<float> ra = Impulso(a.get(), 2048);
        int rate = 44100;
        b->Reset(&rate);
        std::vector<float> silencio(4096, 0.0f), outb(4096), outa(4096);
        b->Process(silencio.data(), outb.data(), 2048);
        EXPECT_EQ(NoCeros(outb).size(), 0u) << tipo;
        Efecto solo = Nuevo(tipo);
        const std::vector<float> rsolo = Impulso(solo.get(), 2048);
        EXPECT_EQ(ra, rsolo) << tipo;
    }
}

TEST(EfectosFX, HostileStoredValuesGiveFiniteOutput) {
    const float malos[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), 1e30f, -5.0f, 1.0e-40f, 0.0f, 1.0f};
    const std::vector<float> in = Ruido(2 * 4096, 11);
    for (const EfectoEsperado& esp : Esperados()) {
        for (size_t p = 0; p < esp.filas.size(); p++) {
            for (float malo : malos) {
                Efecto e = Nuevo(esp.tipo);
                e->SetParam(static_cast<int>(p), malo);
                // Stored as given.
                const float leido = e->GetParam(static_cast<int>(p));
                EXPECT_TRUE(leido == malo || (std::isnan(leido) && std::isnan(malo)));
                std::vector<float> out(in.size());
                for (int bloque = 0; bloque < 6; bloque++) {
                    e->Process(in.data(), out.data(), 4096);
                    for (float v : out) ASSERT_TRUE(std::isfinite(v)) << esp.nombre << " param " << p << " = " << malo;
                }
            }
        }
    }
}

TEST(EfectosFX, FlushTurnsDenormalsIntoZero) {
    EXPECT_EQ(FlushFX(1.0e-40f), 0.0f);
    EXPECT_EQ(FlushFX(-1.0e-40f), 0.0f);
    EXPECT_EQ(FlushFX(-0.0f), 0.0f);
    EXPECT_EQ(FlushFX(1.0e-37f), 1.0e-37f);
    EXPECT_EQ(FlushFX(-0.5f), -0.5f);
}

}  // namespace
