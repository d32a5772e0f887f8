// Renders of real modules (the oracle cache) and of made-up songs that exercise every voice path
// (mono and stereo data, each loop kind, unlooped ends, ramps, each channel filter, the three
// interpolations), compared with fingerprints of what the mixer produced before it was
// reworked for speed (render_reference.txt). A render must be the same to the bit, or differ
// only as float rounding can: at most 1 in the 16-bit value in at most 0.1% of the values.
//
// The fingerprint of a render keeps its length, a hash of its values, and for every block of
// kValoresBloque values three sums (values, absolute values, and values weighted by position
// (i % 13) - 6). Values off by one in at most m places move those sums by at most m, m and 6 m,
// while a lost voice, a wrong filter or a shifted note moves them by far more.
//
// VX_RENDER_REFERENCE_OUT=FILE writes the fingerprints of this build to FILE instead of
// comparing (run the executable directly, not through CTest, which runs cases in parallel).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/cancion.h"
#include "engine/instrumento.h"
#include "engine/loaders.h"
#include "engine/patron.h"
#include "engine/render.h"
#include "engine/sample.h"
#include "engine/sndplayer.h"
#include "tests/platform/fake/fake_platform.h"

namespace {

constexpr int kRate = 44100;
constexpr size_t kValoresBloque = 1u << 18;
constexpr size_t kCabeceraWAV = 44;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizado = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizado = true;
#else
constexpr bool kSanitizado = false;
#endif
#else
constexpr bool kSanitizado = false;
#endif

struct Huella {
    uint64_t valores = 0;
    uint64_t hash = 0;
    std::vector<std::array<int64_t, 3>> bloques;
};

Huella CalculaHuella(const std::vector<uint8_t>& wav) {
    Huella h;
    h.hash = 1469598103934665603ull;
    if (wav.size() < kCabeceraWAV) return h;
    h.valores = (wav.size() - kCabeceraWAV) / 2;
    for (size_t i = 0; i < h.valores; i++) {
        const uint8_t lo = wav[kCabeceraWAV + 2 * i], hi = wav[kCabeceraWAV + 2 * i + 1];
        h.hash = (h.hash ^ lo) * 1099511628211ull;
        h.hash = (h.hash ^ hi) * 1099511628211ull;
        const int64_t v = static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
        if (i % kValoresBloque == 0) h.bloques.push_back({0, 0, 0});
        std::array<int64_t, 3>& b = h.bloques.back();
        b[0] += v;
        b[1] += v < 0 ? -v : v;
        b[2] += v * (static_cast<int64_t>(i % 13) - 6);
    }
    return h;
}

std::string Linea(const std::string& nombre, const Huella& h) {
    std::ostringstream o;
    o << nombre << ' ' << h.valores << ' ' << std::hex << h.hash << std::dec << ' ' << h.bloques.size();
    for (const auto& b : h.bloques) o << ' ' << b[0] << ' ' << b[1] << ' ' << b[2];
    return o.str();
}

std::map<std::string, Huella>& Referencias() {
    static std::map<std::string, Huella> tabla = [] {
        std::map<std::string, Huella> t;
        std::ifstream f(VX_RENDER_REFERENCE);
        std::string linea;
        while (std::getline(f, linea)) {
            std::istringstream in(linea);
            std::string nombre;
            Huella h;
            size_t n = 0;
            in >> nombre >> h.valores >> std::hex >> h.hash >> std::dec >> n;
            if (!in) continue;
            h.bloques.resize(n);
            for (auto& b : h.bloques) in >> b[0] >> b[1] >> b[2];
            if (in) t[nombre] = h;
        }
        return t;
    }();
    return tabla;
}

// Compares a render with its reference, or writes its fingerprint in writing mode.
void Comprueba(const std::string& nombre, const std::vector<uint8_t>& wav) {
    const Huella h = CalculaHuella(wav);
    if (const char* salida = std::getenv("VX_RENDER_REFERENCE_OUT")) {
        std::ofstream f(salida, std::ios::app);
        f << Linea(nombre, h) << '\n';
        return;
    }
    const auto it = Referencias().find(nombre);
    ASSERT_NE(it, Referencias().end()) << "no reference for " << nombre;
    const Huella& r = it->second;
    ASSERT_EQ(h.valores, r.valores) << nombre;
    ASSERT_EQ(h.bloques.size(), r.bloques.size()) << nombre;
    if (h.hash == r.hash) return;
    int fuera = 0;
    for (size_t k = 0; k < r.bloques.size(); k++) {
        const size_t enbloque = std::min(kValoresBloque, static_cast<size_t>(r.valores - k * kValoresBloque));
        const int64_t m = static_cast<int64_t>((enbloque + 999) / 1000);
        const int64_t lim[3] = {m, m, 6 * m};
        for (int j = 0; j < 3; j++) {
            const int64_t d = std::llabs(h.bloques[k][j] - r.bloques[k][j]);
            if (d > lim[j] && fuera++ < 5)
                ADD_FAILURE() << nombre << ": block " << k << " sum " << j << " differs by " << d << " (at most "
                              << lim[j] << " from rounding)";
        }
    }
    EXPECT_EQ(fuera, 0) << nombre;
    std::printf("%s: not identical, within rounding\n", nombre.c_str());
}

class ConReplayer {
public:
    ConReplayer() {
        FakePlatform::Reset();
        sp = std::make_unique<C_SndPlayer>();
        ok = sp->Init(nullptr, 2, 0, nullptr, kRate) == 0;
    }
    ~ConReplayer() {
        sp->UnInit();
        sp.reset();
        FakePlatform::Reset();
    }
    // Renders the active song at 44100 Hz, 16 bits, with the given interpolation.
    std::vector<uint8_t> Renderiza(int interpolacion) {
        sp->DameMixer()->SetInterpolation(interpolacion);
        CSaverSongWAV saver;
        CSaverSongWAV::TData d;
        d.rate = kRate;
        d.bits = 16;
        std::vector<uint8_t> wav;
        EXPECT_EQ(saver.Renderiza(nullptr, &d, wav), 0) << saver.DameError();
        return wav;
    }
    std::unique_ptr<C_SndPlayer> sp;
    bool ok = false;
};

// ---------------------------------------------------------------------------------------------
// Real modules

struct Modulo {
    std::string ruta;
    std::string nombre;
};
void PrintTo(const Modulo& m, std::ostream* os) { *os << m.ruta; }

std::vector<Modulo> Modulos() {
    std::vector<Modulo> lista;
    std::ifstream f(std::string(VX_ORACLE_SRC) + "/sha256sums.txt");
    std::string suma, ruta;
    int i = 0;
    while (f >> suma >> ruta) {
        if (ruta.rfind("x/", 0) != 0) continue;
        // Under the address sanitizer every render is many times slower: a sample of them.
        if (kSanitizado && i++ % 8 != 0) continue;
        Modulo m;
        m.ruta = ruta;
        for (char c : ruta.substr(2)) m.nombre += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        lista.push_back(m);
    }
    return lista;
}

class RenderModulo : public ::testing::TestWithParam<Modulo> {};

TEST_P(RenderModulo, CubicRenderMatchesTheReference) {
    const char* dir = std::getenv("VX_ORACLE_DIR");
    if (!dir) GTEST_SKIP() << "VX_ORACLE_DIR is not set (the oracle_fetch fixture sets it)";
    ConReplayer r;
    ASSERT_TRUE(r.ok);
    const std::string ruta = std::string(dir) + "/" + GetParam().ruta;
    bool nuevos = false;
    TLoaderModsError err;
    C_Cancion* song = r.sp->LoadSong(ruta.c_str(), nuevos, &err);
    ASSERT_NE(song, nullptr) << ruta;
    r.sp->ActivaCancion(song);
    r.sp->SetMixerEngine(false);
    Comprueba(GetParam().nombre + "@cubic", r.Renderiza(INTERPOLACION_CUBICA));
}

INSTANTIATE_TEST_SUITE_P(Oracle, RenderModulo, ::testing::ValuesIn(Modulos()),
                         [](const ::testing::TestParamInfo<Modulo>& i) { return i.param.nombre; });

// ---------------------------------------------------------------------------------------------
// Made-up songs

std::vector<float> Onda(int n, int canales, int forma) {
    std::vector<float> v(static_cast<size_t>(n) * canales);
    for (int i = 0; i < n; i++)
        for (int c = 0; c < canales; c++) {
            const float t = static_cast<float>(i) / static_cast<float>(n);
            float x;
            switch (forma) {
                case 0: x = std::sin(6.2831853f * t * (1 + c)); break;  // sines
                case 1: x = 2.0f * t - 1.0f; break;                      // saw
                case 2: x = (i / 7 % 2 ? 0.8f : -0.8f) * (1.0f - t); break;  // decaying square
                default: x = std::sin(static_cast<float>(i * i % 9973) * 0.37f + c) * (1.0f - t); break;
            }
            v[static_cast<size_t>(i) * canales + c] = 14000.0f * x;
        }
    return v;
}

// Instrument slot i: a sample of the given shape, width and loop, with a channel filter kind
// (0 = none).
void Instrumento(C_Cancion* c, int slot, int largo, int canales, int forma, uint8_t loop, int filtro) {
    std::vector<float> valores = Onda(largo, canales, forma);
    auto* s = new C_Sample;
    ASSERT_TRUE(s->PonMuestra(valores.data(), static_cast<uint32_t>(largo), static_cast<uint8_t>(canales), false));
    s->PonVolumen(100 + slot * 7);
    s->PonPan(static_cast<uint8_t>(40 + slot * 50));
    s->PonTipoLoop(loop);
    s->PonLoopIni(static_cast<uint32_t>(largo / 5));
    s->PonLoopFin(static_cast<uint32_t>(largo - largo / 7));
    s->Revisar();
    auto* ins = new C_Instrumento;
    ins->AnyadeSample(s);
    if (filtro) {
        C_FiltroIns* f = ins->DameFiltro();
        f->on = 1;
        f->tipo = filtro;
        f->cutoff = 900.0f + 400.0f * slot;
        f->q = 0.6f + 0.05f * slot;
    }
    c->PonInstrumento(static_cast<unsigned short>(slot), ins);
}

void Celda(C_Cancion* c, int patron, int canal, int linea, uint8_t nota, uint8_t instrumento, uint8_t efecto = 0,
           uint8_t parametro = 0) {
    C_PosTrack* celda = c->DamePatron(patron)->DamePosTrack(canal, linea);
    ASSERT_NE(celda, nullptr);
    celda->nota = nota;
    celda->instrumento = instrumento;
    celda->efecto = efecto;
    celda->parametro = parametro;
}

// Eight channels over two 32-row patterns: notes high and low on every instrument, re-struck
// notes (voices handed to virtual voices), volume and pan changes (ramps), note cuts.
C_Cancion* Cancion(int filtro) {
    auto* c = new C_Cancion;
    c->PonBPM(140);
    c->PonTempo(3);
    c->PonNumCanales(8);
    for (int p = 0; p < 2; p++) {
        auto* pat = new C_Patron;
        pat->PonNumLineas(32);
        c->AnyadePatron(pat);
    }
    c->PonOrdenPatrones(0, 0);
    c->PonOrdenPatrones(1, 1);
    c->PonTamOrdenPatrones(2);
    c->PonRestart(0);
    Instrumento(c, 0, 2000, 1, 0, kLoopNormal, filtro);
    Instrumento(c, 1, 1500, 2, 1, kLoopPingPong, filtro);
    Instrumento(c, 2, 9000, 1, 2, 0, filtro);
    Instrumento(c, 3, 7000, 2, 3, 0, filtro);
    Instrumento(c, 4, 777, 1, 3, kLoopPingPong, 0);
    Instrumento(c, 5, 3001, 2, 0, kLoopNormal, 0);
    for (int p = 0; p < 2; p++)
        for (int ch = 0; ch < 8; ch++)
            for (int fila = ch % 3; fila < 32; fila += 4 + ch % 3) {
                const uint8_t nota = static_cast<uint8_t>(13 + (ch * 11 + fila * 5 + p * 7) % 84);
                const uint8_t ins = static_cast<uint8_t>(1 + (ch + fila / 4) % 6);
                uint8_t efecto = 0, parametro = 0;
                switch ((fila + ch) % 5) {
                    case 1: efecto = 0x0C; parametro = static_cast<uint8_t>(8 + fila * 2); break;  // volume
                    case 2: efecto = 0x08; parametro = static_cast<uint8_t>(fila * 8); break;      // pan
                    case 3: efecto = 0x0A; parametro = 0x02; break;                                // slide
                    case 4: efecto = 0x0E; parametro = 0xC2; break;                                // cut
                    default: break;
                }
                Celda(c, p, ch, fila, nota, ins, efecto, parametro);
            }
    return c;
}

TEST(RenderSintetico, EveryVoicePathMatchesTheReference) {
    const char* interps[] = {"", "none", "linear", "cubic"};
    for (int filtro = 0; filtro <= 8; filtro++) {
        for (int in = INTERPOLACION_NINGUNA; in <= INTERPOLACION_CUBICA; in++) {
            ConReplayer r;
            ASSERT_TRUE(r.ok);
            r.sp->ActivaCancion(Cancion(filtro));
            r.sp->SetMixerEngine(false);
            Comprueba("synthetic-filter" + std::to_string(filtro) + "@" + interps[in], r.Renderiza(in));
        }
    }
}

}  // namespace
