#include "plugins/fx/efectosfx.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

// All time constants assume 44100 Hz stereo: the interleaved stream is one stream of 88200
// values a second, and the rate handed to Init and Reset is not used. Real read positions are
// truncated toward zero; the arithmetic stays in float so that every build takes the same
// indices.

namespace {

const FilaParamFX kFilasFlanger[] = {
    {"LFO Type", "shp", 1.0f, 0.0f},  {"LFO Freq.", "hz", 0.02f, 10.0f}, {"LFO Depth", "%", 0.8f, 100.0f},
    {"Feedback", "%", 0.5f, 100.0f}, {"Delay", "ms", 0.5f, 4.0f},
};
const FilaParamFX kFilasChorus[] = {
    {"LFO Type", "shp", 1.0f, 0.0f}, {"LFO Freq.", "hz", 0.02f, 10.0f}, {"LFO Depth", "%", 0.5f, 100.0f},
    {"Wet", "%", 1.0f, 100.0f},      {"Delay", "ms", 1.0f, 4.0f},
};
const FilaParamFX kFilasEcho[] = {
    {"Delay 1", "ms", 0.1f, 1486.0f}, {"Delay 2", "ms", 0.2f, 1486.0f}, {"Wet", "%", 0.5f, 100.0f},
};
const FilaParamFX kFilasDelay[] = {
    {"Delay", "ms", 1.0f, 250.0f}, {"Wet", "%", 0.75f, 100.0f},
};

const char* const kNombreFlanger = "V@xor Simple Flanger";
const char* const kNombreChorus = "V@xor Simple Chorus";
// The echo and the delay carry the same name.
const char* const kNombreDelay = "V@xor Simple Delay";

template <int N>
constexpr int Filas(const FilaParamFX (&)[N]) { return N; }

// Read position of the flanger and the chorus: W - 2d + depth x lfo, wrapped into the line.
inline int IndiceModulado(int w, float d, float depth, float lfo) {
    return static_cast<int>(static_cast<float>(w) - 2.0f * d + depth * lfo) & 0xFFFF;
}

// Flanger and chorus share their shape: a 65536-value line, a write index and the LFO.
class CFXModulado : public CFXBase {
protected:
    using CFXBase::CFXBase;

    int Reset(int*) override {
        std::memset(linea, 0, sizeof linea);
        w = 0;
        lfo.Reset();
        return 0;
    }

    // d and depth of one call, in values; the LFO takes its frequency and shape.
    void PreparaLlamada(float* d, float* depth) {
        *d = Lee(4) * 352.8f + 1.0f;
        *depth = *d * Lee(2);
        lfo.Prepara(Lee(1), Lee(0));
    }

    static constexpr int kLargo = 65536;
    float linea[kLargo];
    int w = 0;
    CLfoFX lfo;
};

class CFXFlanger final : public CFXModulado {
public:
    CFXFlanger() : CFXModulado(kFxFlanger, kNombreFlanger, kFilasFlanger, Filas(kFilasFlanger)) {}

    void Process(const float* in, float* out, int frames) override {
        float d, depth;
        PreparaLlamada(&d, &depth);
        const float feedback = Lee(3);
        for (int n = 0; n < 2 * frames; n++) {
            const int k = IndiceModulado(w, d, depth, lfo.Valor());
            const float y = FlushFX(linea[k]) * feedback + in[n];
            linea[w] = y;
            out[n] = y;
            lfo.Avanza();
            w = (w + 1) & 0xFFFF;
        }
    }
};

class CFXChorus final : public CFXModulado {
public:
    CFXChorus() : CFXModulado(kFxChorus, kNombreChorus, kFilasChorus, Filas(kFilasChorus)) {}

    void Process(const float* in, float* out, int frames) override {
        float d, depth;
        PreparaLlamada(&d, &depth);
        const float wet = Lee(3);
        for (int n = 0; n < 2 * frames; n++) {
            const float x = in[n];
            // Written before the read: a read index equal to W takes this value.
            linea[w] = wet * x;
            const int k = IndiceModulado(w, d, depth, lfo.Valor());
            out[n] = linea[k] + x;
            lfo.Avanza();
            w = (w + 1) & 0xFFFF;
        }
    }
};

class CFXEcho final : public CFXBase {
public:
    CFXEcho() : CFXBase(kFxEcho, kNombreDelay, kFilasEcho, Filas(kFilasEcho)) {}

    int Reset(int*) override {
        std::memset(linea, 0, sizeof linea);
        w = 0;
        return 0;
    }

    // No feedback: both taps read the dry input. Delay 1 = 0 gives a tap of -1, the oldest
    // value in the line.
    void Process(const float* in, float* out, int frames) override {
        const int t1 = static_cast<int>(Lee(0) * 131072.0f - 1.0f);
        const int t2 = static_cast<int>(Lee(1) * 131072.0f - 1.0f);
        const float wet = Lee(2);
        const float wet2 = wet * wet;
        for (int n = 0; n < 2 * frames; n++) {
            linea[w] = in[n];
            out[n] = (wet * linea[(w - t1) & 0x1FFFF] + wet2 * linea[(w - t2) & 0x1FFFF]) + linea[w];
            w = (w + 1) & 0x1FFFF;
        }
    }

private:
    static constexpr int kLargo = 131072;
    float linea[kLargo];
    int w = 0;
};

class CFXDelay final : public CFXBase {
public:
    CFXDelay() : CFXBase(kFxDelay, kNombreDelay, kFilasDelay, Filas(kFilasDelay)) {}

    int Reset(int*) override {
        std::memset(linea, 0, sizeof linea);
        w = 0;
        return 0;
    }

    // The ring holds n + 1 values; Delay is held to 1.0, so the ring never outgrows the line.
    // Delay 0 leaves a one-value recursive filter on line[0].
    void Process(const float* in, float* out, int frames) override {
        const int n = static_cast<int>(Lee(0) * 22050.0f - 1.0f);
        const float wet = Lee(1);
        for (int i = 0; i < 2 * frames; i++) {
            const float y = FlushFX(linea[w]) * wet + in[i];
            linea[w] = y;
            out[i] = y;
            w++;
            if (w > n) w = 0;
        }
    }

private:
    static constexpr int kLargo = 22050;
    float linea[kLargo];
    int w = 0;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Frame

CFXBase::CFXBase(TipoEfectoFX tipo, const char* nombre, const FilaParamFX* tabla, int numparams)
    : tipo(tipo), nombre(nombre), tabla(tabla), numparams(numparams), texto() {
    // Defined from the start: a host may read a parameter before Init.
    for (int i = 0; i < kMaxParams; i++) valores[i] = i < numparams ? tabla[i].defecto : 0.0f;
}

int CFXBase::Init(int* rate) {
    Reset(rate);
    for (int i = 0; i < numparams; i++) valores[i] = tabla[i].defecto;
    return 0;
}

float CFXBase::GetParam(int i) { return i >= 0 && i < numparams ? valores[i] : 0.0f; }

void CFXBase::SetParam(int i, float v) {
    if (i >= 0 && i < numparams) valores[i] = v;
}

const char* CFXBase::GetParamName(int i) { return i >= 0 && i < numparams ? tabla[i].nombre : ""; }

const char* CFXBase::GetParamUnit(int i) { return i >= 0 && i < numparams ? tabla[i].unidad : ""; }

const char* CFXBase::GetParamText(int i) {
    if (i < 0 || i >= numparams) return "";
    if (tabla[i].escala == 0.0f) return valores[i] >= 0.5f ? "Triangle" : "Sine";
    // The product is taken in float: that is the text the effects have always shown
    // (0.1 x 1486 reads 148.600006).
    const float mostrado = valores[i] * tabla[i].escala;
    std::snprintf(texto, sizeof texto, "%f", static_cast<double>(mostrado));
    return texto;
}

float CFXBase::Lee(int i) const {
    const float v = valores[i];
    if (!(v > 0.0f)) return 0.0f;  // also NaN
    return v < 1.0f ? v : 1.0f;
}

// ---------------------------------------------------------------------------------------------
// LFO

void CLfoFX::Prepara(float frecuencia, float forma) {
    const float paso = frecuencia * (1.0f / 8820.0f);
    periodo = paso == 0.0f ? 0.0f : 1.0f / paso;
    if (!std::isfinite(periodo)) periodo = 0.0f;
    triangulo = forma >= 0.5f;
    if (periodo > 0.0f && fase >= periodo) fase = std::fmod(fase, static_cast<double>(periodo));
}

float CLfoFX::Valor() const {
    if (periodo <= 0.0f) return 0.0f;
    const float l = static_cast<float>(fase);
    if (!triangulo) return std::sin(l * 6.2831855f / periodo);
    const float p = l - std::trunc(l / periodo) * periodo;
    const float octavo = periodo / 8.0f;
    const float tresoctavos = 3.0f * periodo / 8.0f;
    if (p < octavo) return p / octavo;
    if (p < periodo / 2.0f) return 1.0f - (p - octavo) / tresoctavos;
    if (p < 7.0f * periodo / 8.0f) return -(p - periodo / 2.0f) / tresoctavos;
    return (p - 7.0f * periodo / 8.0f) / octavo - 1.0f;
}

void CLfoFX::Avanza() {
    fase += 1.0;
    if (periodo > 0.0f && fase >= periodo) fase -= periodo;
}

float FlushFX(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 0x7F800000u) == 0 ? 0.0f : v;
}

// ---------------------------------------------------------------------------------------------
// Objects

CFXPlugin* CreaEfectoFX(TipoEfectoFX tipo) {
    // The delay lines come with the object: nothing is allocated after this.
    switch (tipo) {
    case kFxFlanger: return new (std::nothrow) CFXFlanger;
    case kFxChorus: return new (std::nothrow) CFXChorus;
    case kFxEcho: return new (std::nothrow) CFXEcho;
    case kFxDelay: return new (std::nothrow) CFXDelay;
    }
    return nullptr;
}

void DestruyeEfectoFX(CFXPlugin* objeto) {
    if (!objeto) return;
    CFXBase* base = static_cast<CFXBase*>(objeto);
    switch (base->Tipo()) {
    case kFxFlanger: delete static_cast<CFXFlanger*>(base); break;
    case kFxChorus: delete static_cast<CFXChorus*>(base); break;
    case kFxEcho: delete static_cast<CFXEcho*>(base); break;
    case kFxDelay: delete static_cast<CFXDelay*>(base); break;
    }
}

const char* NombreEfectoFX(TipoEfectoFX tipo) {
    switch (tipo) {
    case kFxFlanger: return kNombreFlanger;
    case kFxChorus: return kNombreChorus;
    case kFxEcho:
    case kFxDelay: return kNombreDelay;
    }
    return "";
}

const FilaParamFX* TablaEfectoFX(TipoEfectoFX tipo, int* numparams) {
    switch (tipo) {
    case kFxFlanger: *numparams = Filas(kFilasFlanger); return kFilasFlanger;
    case kFxChorus: *numparams = Filas(kFilasChorus); return kFilasChorus;
    case kFxEcho: *numparams = Filas(kFilasEcho); return kFilasEcho;
    case kFxDelay: *numparams = Filas(kFilasDelay); return kFilasDelay;
    }
    *numparams = 0;
    return nullptr;
}
