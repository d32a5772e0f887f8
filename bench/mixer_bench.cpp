// Mixer throughput: renders whole 1024-frame blocks with C_Mixer::Mezcla through the fake
// platform (no device, no timer) and prints voice-frames per second and the real-time factor for
// a grid of voice counts, interpolation kinds, sample widths, filters and effect sends.
// Run it on a quiet machine; every figure is the median of several timed runs. The last line
// gives the slowest row of the grid.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/filtros.h"
#include "engine/sndplayer.h"
#include "plugins/host/plugin.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFramesBloque = 1024;
constexpr int kFramesSample = 65536;

// An effect that hands its input back unchanged, so sends cost what the mixer itself spends.
class CEfectoPaso : public CEffect {
public:
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override { return 0; }
    void UnInit() override {}
    const char* GetPath() override { return "paso"; }
    int Process(float*, int, int) override { return 0; }
    bool IsStereoIn() override { return true; }
    bool IsStereoOut() override { return true; }
};

struct Config {
    const char* nombre;
    int voces;         // channel voices
    int virtuales;     // virtual voices
    int interpolacion;
    int canales;       // 1 mono, 2 stereo data
    bool filtros;
    bool envios;
};

std::vector<float> datos[3];  // [1] mono, [2] stereo, with the spare values around them

float* Datos(int canales) {
    std::vector<float>& d = datos[canales];
    if (d.empty()) {
        const size_t n = static_cast<size_t>(kFramesSample) * canales;
        d.assign(n + 8, 0.0f);
        for (size_t i = 0; i < n; i++) d[i + 2] = 12000.0f * std::sin(static_cast<float>(i) * 0.031f);
    }
    return d.data() + 2;
}

// Starts one voice on a long forward-looped sine, a little detuned per voice.
void Arranca(C_Mixer* mixer, int ch, const Config& c, const float* niveles) {
    float* ini = Datos(c.canales);
    float* fin = ini + static_cast<size_t>(kFramesSample) * c.canales;
    mixer->PlayCanal(ch, ini, fin, fin, ini, 100.0f, 1, static_cast<uint8_t>(c.canales), 0,
                     c.envios ? 0xFFu : 0u, 48, 1.0f, 1.0f, 1, niveles, c.filtros ? 1 : 0, 2000.0f,
                     0.5f, 2, nullptr, nullptr, 48 + (ch % 12), static_cast<int8_t>(ch), 0, 0);
}

// Gives virtual voice i the state of channel voice ch, with its own filters.
void CopiaAVirtual(C_CanalMixer* o, C_CanalMixer* d) {
    d->inicio = o->inicio;
    d->pos = o->pos;
    d->fin = o->fin;
    d->loopini = o->loopini;
    d->loopfin = o->loopfin;
    d->volumen = o->volumen;
    d->objvolumen = o->objvolumen;
    d->pasosrampa = o->pasosrampa;
    d->pan = o->pan;
    d->activo = 1;
    d->paso = o->paso + 977;
    d->fraccion = 0;
    d->tipoloop = o->tipoloop;
    d->canales = o->canales;
    d->direccion = 0;
    d->mascaraenvios = o->mascaraenvios;
    d->gain1 = o->gain1;
    d->gain2 = o->gain2;
    d->waveout = o->waveout;
    for (int i = 0; i < kNumEnviosVoz; i++) d->nivelesenvio[i] = o->nivelesenvio[i];
    d->filtroon = o->filtroon;
    d->cutoff = o->cutoff;
    d->q = o->q;
    d->filtroizq = d->bancoizq[2];
    d->filtroder = d->bancoder[2];
    d->filtroizq->Reset();
    d->filtroder->Reset();
}

double Mide(C_SndPlayer& player, const Config& c) {
    C_Mixer* mixer = player.DameMixer();
    mixer->StopTodo();
    mixer->SetInterpolation(c.interpolacion);
    for (int e = 0; e < kNumEfectosEnvio; e++) {
        if (c.envios) {
            CEfectoPaso* fx = new CEfectoPaso;
            fx->SetOn(true);
            mixer->SetEffect(e, fx);
        } else {
            mixer->SetEffect(e, nullptr);
        }
    }
    const float niveles[kNumEnviosVoz] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    for (int ch = 0; ch < c.voces; ch++) Arranca(mixer, ch, c, niveles);
    for (int i = 0; i < c.virtuales; i++) CopiaAVirtual(mixer->DameCanal(i % std::max(1, c.voces)), mixer->DameCanalVirtual(i));
    // The replayer sets the gains and filter coefficients of the notes it starts at the end of
    // the tick it starts them in; without it the voices would stay at volume 0 (silent voices
    // skip the filters and cost far less than sounding ones).
    mixer->PreCalculos();

    for (int i = 0; i < 8; i++) mixer->Mezcla(kFramesBloque);  // warm caches and filters
    const int bloques = std::max(8, 2400 / std::max(1, c.voces + c.virtuales));
    std::vector<double> tiempos;
    for (int run = 0; run < 5; run++) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int b = 0; b < bloques; b++) mixer->Mezcla(kFramesBloque);
        const auto t1 = std::chrono::steady_clock::now();
        tiempos.push_back(std::chrono::duration<double>(t1 - t0).count() / bloques);
    }
    std::sort(tiempos.begin(), tiempos.end());
    return tiempos[tiempos.size() / 2];  // seconds per block
}

}  // namespace

int main(int argc, char** argv) {
    // "mixer_bench ROW" measures that row of the grid alone (1 = first), for a profiler.
    const int sola = argc > 1 ? std::atoi(argv[1]) : 0;
    C_SndPlayer player;
    if (player.Init(nullptr, 2, 0, nullptr, kRate) != 0) {
        std::printf("could not start the mixer\n");
        return 1;
    }
    const char* interp[] = {"", "none", "linear", "cubic"};
    std::vector<Config> configs;
    for (int voces : {1, 8, 32, 64})
        configs.push_back({"voices", voces, 64, INTERPOLACION_LINEAL, 1, false, false});
    for (int in = 1; in <= 3; in++)
        for (int canales = 1; canales <= 2; canales++)
            configs.push_back({"kernel", 1, 0, in, canales, false, false});
    for (int in = 1; in <= 3; in++)
        for (int canales = 1; canales <= 2; canales++)
            for (bool filtros : {false, true})
                for (bool envios : {false, true})
                    configs.push_back({"full", 64, 64, in, canales, filtros, envios});

    std::printf("%-7s %5s %5s %-7s %-6s %-8s %-6s %16s %12s\n", "case", "chan", "virt", "interp",
                "data", "filters", "sends", "voice-frames/s", "x real time");
    double peor = 1e300;
    int fila = 0;
    for (const Config& c : configs) {
        if (sola > 0 && ++fila != sola) continue;
        const double s = Mide(player, c);
        const int voces = c.voces + c.virtuales;
        const double rt = (kFramesBloque / static_cast<double>(kRate)) / s;
        std::printf("%-7s %5d %5d %-7s %-6s %-8s %-6s %16.0f %12.1f\n", c.nombre, c.voces, c.virtuales,
                    interp[c.interpolacion], c.canales == 2 ? "stereo" : "mono", c.filtros ? "on" : "off",
                    c.envios ? "8" : "off", voces * kFramesBloque / s, rt);
        peor = std::min(peor, rt);
    }
    player.UnInit();
    std::printf("worst case: %.1f x real time\n", peor);
    return 0;
}
