#include "engine/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/bytes.h"
#include "engine/cancion.h"
#include "engine/m3loader.h"
#include "engine/mod.h"
#include "engine/sndplayer.h"
#include "engine/xm.h"
#include "tests/platform/fake/fake_platform.h"

namespace {

constexpr int kRate = 44100;

class Carpeta {
public:
    Carpeta() {
        char plantilla[] = "/tmp/vx-render-XXXXXX";
        const char* d = mkdtemp(plantilla);
        ruta = d ? d : "/tmp";
    }
    ~Carpeta() {
        if (DIR* d = opendir(ruta.c_str())) {
            while (dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                    std::remove((ruta + "/" + e->d_name).c_str());
            closedir(d);
        }
        rmdir(ruta.c_str());
    }
    std::string Ruta(const char* nombre) const { return ruta + "/" + nombre; }
    // Names of the entries, to see that a failed save left no temporary file behind.
    int Entradas() const {
        int n = 0;
        if (DIR* d = opendir(ruta.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') n++;
            closedir(d);
        }
        return n;
    }

private:
    std::string ruta;
};

std::vector<uint8_t> Lee(const std::string& p) {
    std::vector<uint8_t> d;
    LeeFicheroEntero(p.c_str(), d);
    return d;
}

bool Existe(const std::string& p) { return access(p.c_str(), F_OK) == 0; }

void Escribe(const std::string& p, const std::vector<uint8_t>& d) {
    FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!d.empty()) std::fwrite(d.data(), 1, d.size(), f);
    std::fclose(f);
}

struct CabeceraWAV {
    std::string riff, wave, fmt, data;
    uint32_t tamriff = 0, tamfmt = 0, rate = 0, byterate = 0, tamdatos = 0;
    uint16_t formato = 0, canales = 0, alineado = 0, bits = 0;
};

CabeceraWAV LeeCabecera(const std::vector<uint8_t>& f) {
    CabeceraWAV c;
    CLectorBytes r(f);
    char id[5] = {};
    r.Bytes(id, 4);
    c.riff = id;
    c.tamriff = r.U32();
    r.Bytes(id, 4);
    c.wave = id;
    r.Bytes(id, 4);
    c.fmt = id;
    c.tamfmt = r.U32();
    c.formato = r.U16();
    c.canales = r.U16();
    c.rate = r.U32();
    c.byterate = r.U32();
    c.alineado = r.U16();
    c.bits = r.U16();
    r.Bytes(id, 4);
    c.data = id;
    c.tamdatos = r.U32();
    return c;
}

// Frames a render writes when the song ends on tick t: every block is written whole.
uint64_t FramesHastaTick(int t, int spt) {
    const uint64_t f = uint64_t(t) * spt;
    return (f + 1023) / 1024 * 1024;
}

class Render : public ::testing::Test {
protected:
    void SetUp() override {
        FakePlatform::Reset();
        sp = std::make_unique<C_SndPlayer>();
        ASSERT_EQ(sp->Init(nullptr, 2, 0, nullptr, kRate), 0);
        ASSERT_EQ(m_pSndPlayer, sp.get());
        // Every render here is short: a render that fails to stop fails the test instead of
        // running on to the 4 GiB a WAV file can hold.
        CSaverSongWAV::PonLimiteDatos(uint64_t(64) << 20);
    }
    void TearDown() override {
        CSaverSongWAV::PonLimiteDatos(0);
        SimulaDiscoLlenoTrasBytes(-1);
        sp->UnInit();
        sp.reset();
        FakePlatform::Reset();
    }

    // Patterns with the given row counts, played in the given order, at BPM 125.
    C_Cancion* Cancion(const std::vector<int>& lineas, const std::vector<int>& orden, int speed = 6) {
        auto* c = new C_Cancion;
        c->PonBPM(125);
        c->PonTempo(speed);
        c->PonNumCanales(4);
        for (int n : lineas) {
            auto* p = new C_Patron;
            p->PonNumLineas(n);
            c->AnyadePatron(p);
        }
        for (size_t i = 0; i < orden.size(); i++)
            c->PonOrdenPatrones(static_cast<unsigned short>(i), static_cast<unsigned short>(orden[i]));
        c->PonTamOrdenPatrones(static_cast<int>(orden.size()));
        c->PonRestart(0);
        sp->ActivaCancion(c);
        return c;
    }

    // Instrument 1: a looped sample of the given values.
    void Instrumento(C_Cancion* c, const std::vector<float>& valores) {
        auto* s = new C_Sample;
        ASSERT_TRUE(s->PonMuestra(const_cast<float*>(valores.data()), static_cast<uint32_t>(valores.size()), 1, false));
        s->PonVolumen(128);
        s->PonTipoLoop(kLoopNormal);
        s->PonLoopIni(0);
        s->PonLoopFin(static_cast<uint32_t>(valores.size()));
        s->Revisar();
        auto* ins = new C_Instrumento;
        ins->AnyadeSample(s);
        c->PonInstrumento(0, ins);
    }

    static void Celda(C_Cancion* c, int patron, int canal, int linea, uint8_t nota, uint8_t instrumento,
                      uint8_t efecto = 0, uint8_t parametro = 0) {
        C_PosTrack* celda = c->DamePatron(patron)->DamePosTrack(canal, linea);
        ASSERT_NE(celda, nullptr);
        celda->nota = nota;
        celda->instrumento = instrumento;
        celda->efecto = efecto;
        celda->parametro = parametro;
    }

    // Renders into memory; answers the result and keeps the file and the saver.
    int Renderiza(uint32_t rate = kRate, uint32_t bits = 16) {
        CSaverSongWAV::TData d;
        d.rate = rate;
        d.bits = bits;
        return saver.Renderiza(nullptr, &d, fichero);
    }

    std::unique_ptr<C_SndPlayer> sp;
    CSaverSongWAV saver;
    std::vector<uint8_t> fichero;
};

// A sine that sounds for the whole song.
std::vector<float> Seno(int n, float amplitud) {
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) v[i] = amplitud * std::sin(6.2831853f * static_cast<float>(i) / static_cast<float>(n));
    return v;
}

// ---------------------------------------------------------------------------------------------
// The file

TEST_F(Render, HeaderAt22050HzEightBits) {
    Cancion({4}, {0});
    ASSERT_EQ(Renderiza(22050, 8), 0) << saver.DameError();
    const CabeceraWAV h = LeeCabecera(fichero);
    EXPECT_EQ(h.riff, "RIFF");
    EXPECT_EQ(h.wave, "WAVE");
    EXPECT_EQ(h.fmt, "fmt ");
    EXPECT_EQ(h.data, "data");
    EXPECT_EQ(h.tamfmt, 16u);
    EXPECT_EQ(h.formato, 1);
    EXPECT_EQ(h.canales, 2);
    EXPECT_EQ(h.rate, 22050u);
    EXPECT_EQ(h.alineado, 2);
    EXPECT_EQ(h.byterate, 44100u);
    EXPECT_EQ(h.bits, 8);
    EXPECT_EQ(h.tamdatos, fichero.size() - 44);
    EXPECT_EQ(h.tamriff, 36 + h.tamdatos);
    EXPECT_EQ(h.tamdatos, saver.DameFrames() * 2);
}

TEST_F(Render, HeaderForEachWidth) {
    struct Caso {
        uint32_t bits;
        uint16_t alineado;
    } casos[] = {{8, 2}, {16, 4}, {32, 8}};
    for (const Caso& c : casos) {
        Cancion({2}, {0});
        ASSERT_EQ(Renderiza(48000, c.bits), 0) << c.bits;
        const CabeceraWAV h = LeeCabecera(fichero);
        EXPECT_EQ(h.bits, c.bits);
        EXPECT_EQ(h.alineado, c.alineado);
        EXPECT_EQ(h.byterate, 48000u * c.alineado);
        EXPECT_EQ(h.tamdatos, saver.DameFrames() * c.alineado);
        EXPECT_EQ(fichero.size(), 44 + h.tamdatos);
    }
}

// ---------------------------------------------------------------------------------------------
// How long a render runs

// The first row is read on the speed-th tick after the start and every row lasts speed ticks;
// the order list wraps on the tick after the last row, and that block is the last one.
TEST_F(Render, LengthFollowsTheSongInWholeBlocks) {
    struct Caso {
        std::vector<int> lineas;
        std::vector<int> orden;
        int speed;
        uint32_t rate;
        int spt;  // frames per tick at BPM 125
    } casos[] = {
        {{4}, {0}, 6, 44100, 882},
        {{1}, {0}, 1, 44100, 882},  // one row at speed 1 still gives whole blocks
        {{8, 3}, {0, 1, 0}, 3, 44100, 882},
        {{16}, {0}, 2, 22050, 441},
        {{5}, {0}, 4, 8000, 160},
    };
    for (const Caso& c : casos) {
        Cancion(c.lineas, c.orden, c.speed);
        ASSERT_EQ(Renderiza(c.rate), 0);
        int filas = 0;
        for (int o : c.orden) filas += c.lineas[o];
        EXPECT_EQ(saver.DameFrames(), FramesHastaTick(c.speed * (filas + 1), c.spt)) << filas << " rows";
        EXPECT_GE(saver.DameFrames(), 1024u);
        EXPECT_FALSE(saver.AcaboPorRepeticion());
    }
}

// A jump back in the order list would play forever: the render stops where the song comes back
// to a row it has played, which here is where the song without the jump ends.
TEST_F(Render, JumpBackwardsStopsWhereTheSongRepeats) {
    struct Caso {
        const char* nombre;
        int patron, linea;
        uint8_t efecto, parametro;
        int filas;    // rows read before the repeat or the end
        bool repite;  // a jump from the last row of the list is the list's own end
    } casos[] = {
        {"B00 at the end", 1, 7, 0x0B, 0x00, 16, false},
        {"B01 on the last row", 1, 7, 0x0B, 0x01, 16, false},
        {"B01 before the last row", 1, 6, 0x0B, 0x01, 15, true},
        {"B00 in the first pattern", 0, 7, 0x0B, 0x00, 8, true},
        {"B00 halfway through", 0, 3, 0x0B, 0x00, 4, true},
    };
    for (const Caso& k : casos) {
        C_Cancion* c = Cancion({8, 8}, {0, 1}, 2);
        Celda(c, k.patron, 0, k.linea, kNotaVacia, 0, k.efecto, k.parametro);
        ASSERT_EQ(Renderiza(), 0) << k.nombre;
        EXPECT_EQ(saver.AcaboPorRepeticion(), k.repite) << k.nombre;
        EXPECT_EQ(saver.DameFrames(), FramesHastaTick(2 * (k.filas + 1), 882)) << k.nombre;
    }
    // A jump forward past rows is no repeat: the song still ends at its order list's end.
    C_Cancion* c = Cancion({8, 8, 8}, {0, 1, 2}, 1);
    Celda(c, 0, 0, 3, kNotaVacia, 0, 0x0B, 0x02);
    ASSERT_EQ(Renderiza(), 0);
    EXPECT_FALSE(saver.AcaboPorRepeticion());
    EXPECT_EQ(saver.DameFrames(), FramesHastaTick(4 + 8 + 1, 882));
}

TEST_F(Render, PatternLoopsAndDelaysAreNotMistakenForRepeats) {
    // Rows 0-3 three times (E60 ... E62), then 4-7.
    C_Cancion* c = Cancion({8}, {0}, 1);
    Celda(c, 0, 0, 0, kNotaVacia, 0, 0x0E, 0x60);
    Celda(c, 0, 0, 3, kNotaVacia, 0, 0x0E, 0x62);
    ASSERT_EQ(Renderiza(), 0);
    EXPECT_FALSE(saver.AcaboPorRepeticion());
    EXPECT_EQ(saver.DameFrames(), FramesHastaTick(12 + 4 + 1, 882));

    // Row 1 held three more rows' time (EE3).
    c = Cancion({4}, {0}, 2);
    Celda(c, 0, 1, 1, kNotaVacia, 0, 0x0E, 0xE3);
    ASSERT_EQ(Renderiza(), 0);
    EXPECT_FALSE(saver.AcaboPorRepeticion());
    EXPECT_EQ(saver.DameFrames(), FramesHastaTick(2 * (4 + 3 + 1), 882));

    // A loop that is left and then jumped back to repeats in the same state: the end.
    c = Cancion({8}, {0}, 1);
    Celda(c, 0, 0, 0, kNotaVacia, 0, 0x0E, 0x60);
    Celda(c, 0, 0, 3, kNotaVacia, 0, 0x0E, 0x61);
    Celda(c, 0, 1, 6, kNotaVacia, 0, 0x0B, 0x00);
    ASSERT_EQ(Renderiza(), 0);
    EXPECT_TRUE(saver.AcaboPorRepeticion());
    EXPECT_EQ(saver.DameFrames(), FramesHastaTick(4 + 4 + 3 + 1, 882));
}

TEST_F(Render, SongsThatStopOrNeverMoveEnd) {
    // Speed 0 from a cell ends the song on that row.
    C_Cancion* c = Cancion({8}, {0}, 3);
    Celda(c, 0, 0, 2, kNotaVacia, 0, 0x0F, 0x00);
    ASSERT_EQ(Renderiza(), 0);
    EXPECT_EQ(saver.DameFrames(), FramesHastaTick(3 * 3, 882));

    // A song whose speed is 0 never reads a row: the render still ends.
    c = Cancion({8}, {0}, 6);
    c->PonTempo(0);
    ASSERT_EQ(Renderiza(), 0);
    EXPECT_LE(saver.DameFrames(), FramesHastaTick(4097, 882));

    // Jump and break together back to a row already played (order 0, row 2), forever.
    c = Cancion({8}, {0, 0}, 1);
    Celda(c, 0, 0, 5, kNotaVacia, 0, 0x0B, 0x00);
    Celda(c, 0, 1, 5, kNotaVacia, 0, 0x0D, 0x02);
    ASSERT_EQ(Renderiza(), 0);
    EXPECT_TRUE(saver.AcaboPorRepeticion());
    EXPECT_EQ(saver.DameFrames(), FramesHastaTick(6 + 1, 882));
}

// ---------------------------------------------------------------------------------------------
// The values

TEST_F(Render, TheMixerIsHeardAndTheWidthsAgree) {
    C_Cancion* c = Cancion({16}, {0}, 2);
    Instrumento(c, Seno(64, 20000.0f));
    Celda(c, 0, 0, 0, 48, 1);
    ASSERT_EQ(Renderiza(kRate, 16), 0);
    const std::vector<uint8_t> f16 = fichero;
    ASSERT_EQ(Renderiza(kRate, 16), 0);
    EXPECT_EQ(fichero, f16);  // the render is deterministic
    ASSERT_EQ(Renderiza(kRate, 8), 0);
    const std::vector<uint8_t> f8 = fichero;
    ASSERT_EQ(Renderiza(kRate, 32), 0);
    const std::vector<uint8_t> f32 = fichero;
    const size_t valores = (f16.size() - 44) / 2;
    ASSERT_EQ(f8.size() - 44, valores);
    ASSERT_EQ(f32.size() - 44, valores * 4);

    CLectorBytes r16(f16), r8(f8), r32(f32);
    r16.Ve(44);
    r8.Ve(44);
    r32.Ve(44);
    int pico = 0;
    for (size_t i = 0; i < valores; i++) {
        const int v16 = r16.I16();
        const int v8 = r8.U8();
        const int64_t v32 = r32.I32();
        pico = std::max(pico, std::abs(v16));
        ASSERT_NEAR(v8, v16 / 256.0 + 128.0, 1.0) << i;
        ASSERT_NEAR(static_cast<double>(v32), v16 * 65536.0, 65536.0) << i;
    }
    EXPECT_GT(pico, 2000);  // the note sounds
}

// Peaks at full scale: an 8-bit value of v / 256 + 128 rounds to 256 there and must not wrap
// round to 0.
TEST_F(Render, LoudPeaksAreHeldAtTheEndsOfEachWidth) {
    C_Cancion* c = Cancion({8}, {0}, 2);
    Instrumento(c, std::vector<float>(256, 32767.0f));
    Celda(c, 0, 0, 0, 48, 1);
    Celda(c, 0, 1, 0, 48, 1);
    sp->PonAmplificacion(8.0f);
    ASSERT_EQ(Renderiza(kRate, 8), 0);
    const std::vector<uint8_t> d(fichero.begin() + 44, fichero.end());
    EXPECT_GT(std::count(d.begin(), d.end(), 255), 1000);
    EXPECT_EQ(std::count_if(d.begin(), d.end(), [](uint8_t b) { return b < 128; }), 0);

    ASSERT_EQ(Renderiza(kRate, 32), 0);
    CLectorBytes r(fichero);
    r.Ve(44);
    int32_t maximo = 0, minimo = 0;
    while (!r.Fin()) {
        const int32_t v = r.I32();
        maximo = std::max(maximo, v);
        minimo = std::min(minimo, v);
    }
    EXPECT_GT(maximo, 32000 * 65536);
    EXPECT_GE(minimo, 0);
}

// ---------------------------------------------------------------------------------------------
// Settings it refuses and what a render leaves behind

TEST_F(Render, MissingOrOutOfRangeSettingsAreRefusedAndChangeNothing) {
    Cancion({4}, {0});
    sp->PonLineaActual(3);
    Carpeta dir;
    const std::string p = dir.Ruta("x.wav");
    struct Caso {
        bool nulo;
        uint32_t rate, bits;
    } casos[] = {{true, 0, 0},        {false, 0, 16},     {false, 999, 16}, {false, 768001, 16},
                 {false, 0xFFFFFFFF, 16}, {false, 44100, 0}, {false, 44100, 24}, {false, 44100, 12}};
    for (const Caso& c : casos) {
        CSaverSongWAV::TData d;
        d.rate = c.rate;
        d.bits = c.bits;
        CSaverSongWAV s;
        EXPECT_EQ(s.Save(p.c_str(), nullptr, c.nulo ? nullptr : &d), 1) << c.rate << " " << c.bits;
        EXPECT_STRNE(s.DameError(), "");
        EXPECT_FALSE(Existe(p));
        EXPECT_EQ(sp->DameMixer()->DameHz(), kRate);
        EXPECT_EQ(sp->DameLineaActual(), 3);
    }
    // The same through the dispatch.
    C_SaverMods m;
    EXPECT_EQ(m.Save(p.c_str(), GRABA_WAV, sp->DameCancionActiva(), nullptr), 1);
    EXPECT_FALSE(Existe(p));
}

TEST_F(Render, OnlyTheActiveSongIsRendered) {
    Cancion({4}, {0});
    C_Cancion otra;
    CSaverSongWAV::TData d;
    EXPECT_EQ(saver.Renderiza(&otra, &d, fichero), 1);
    EXPECT_TRUE(fichero.empty());
    EXPECT_EQ(saver.Renderiza(sp->DameCancionActiva(), &d, fichero), 0);
}

TEST_F(Render, LeavesTheReplayerStoppedAtItsOldRate) {
    Cancion({4}, {0});
    const float spt = sp->DameMixer()->DameSamplesTick();
    ASSERT_EQ(Renderiza(22050), 0);
    EXPECT_EQ(sp->DamePlay(), 0);
    EXPECT_EQ(sp->DameMixer()->DameHz(), kRate);
    EXPECT_EQ(sp->DameMixer()->DameSamplesTick(), spt);
    // The end is not held any more: a new play runs rows again.
    sp->Play(0);
    for (int i = 0; i < 12; i++) ::HazTick();
    EXPECT_EQ(sp->DameLineaActual(), 1);
}

// The sizes of a WAV file are 32-bit: a song that would need more is refused, not wrapped.
TEST_F(Render, ARenderLargerThanAWAVCanHoldIsRefusedCleanly) {
    EXPECT_EQ(CSaverSongWAV::kMaxDatosWAV + 36, 0xFFFFFFFFull);
    Cancion({64, 64}, {0, 1}, 2);
    Carpeta dir;
    const std::string p = dir.Ruta("big.wav");
    Escribe(p, {1, 2, 3});
    CSaverSongWAV::PonLimiteDatos(100000);
    CSaverSongWAV::TData d;
    EXPECT_EQ(saver.Save(p.c_str(), nullptr, &d), 1);
    EXPECT_NE(std::string(saver.DameError()).find("4 GiB"), std::string::npos);
    EXPECT_EQ(Lee(p), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(dir.Entradas(), 1);
    EXPECT_EQ(sp->DamePlay(), 0);
    EXPECT_EQ(sp->DameMixer()->DameHz(), kRate);
    // Just enough room: the same song renders.
    CSaverSongWAV::PonLimiteDatos(uint64_t(64) << 20);
    ASSERT_EQ(saver.Save(p.c_str(), nullptr, &d), 0);
    const uint64_t datos = saver.DameFrames() * 4;
    CSaverSongWAV::PonLimiteDatos(datos);
    EXPECT_EQ(saver.Save(p.c_str(), nullptr, &d), 0);
    CSaverSongWAV::PonLimiteDatos(datos - 1);
    EXPECT_EQ(saver.Save(p.c_str(), nullptr, &d), 1);
}

TEST_F(Render, TheFileWrittenAsItMixesEqualsTheRenderInMemory) {
    C_Cancion* c = Cancion({16, 8}, {0, 1, 0}, 3);
    Instrumento(c, Seno(64, 20000.0f));
    for (int ch = 0; ch < 4; ch++)
        for (int fila = ch; fila < 16; fila += 5) Celda(c, 0, ch, fila, static_cast<uint8_t>(30 + 7 * ch + fila), 1);
    Carpeta dir;
    const std::string p = dir.Ruta("song.wav");
    for (uint32_t bits : {8u, 16u, 32u}) {
        Escribe(p, {1, 2, 3});
        ASSERT_EQ(Renderiza(kRate, bits), 0) << saver.DameError();
        const uint64_t enmemoria = saver.DameFrames();
        CSaverSongWAV::TData d;
        d.bits = bits;
        ASSERT_EQ(saver.Save(p.c_str(), nullptr, &d), 0) << saver.DameError();
        EXPECT_EQ(saver.DameFrames(), enmemoria) << bits;
        EXPECT_GT(enmemoria, 8192u) << bits;
        EXPECT_EQ(Lee(p), fichero) << bits;
        EXPECT_EQ(dir.Entradas(), 1) << bits;
    }
    // A disk that fills up in the middle of the data keeps the last complete file.
    const std::vector<uint8_t> anterior = Lee(p);
    SimulaDiscoLlenoTrasBytes(50000);
    CSaverSongWAV::TData d;
    EXPECT_EQ(saver.Save(p.c_str(), nullptr, &d), 1);
    SimulaDiscoLlenoTrasBytes(-1);
    EXPECT_EQ(Lee(p), anterior);
    EXPECT_EQ(dir.Entradas(), 1);
    EXPECT_EQ(sp->DamePlay(), 0);
}

TEST_F(Render, AFullDiskKeepsTheOldFile) {
    Cancion({4}, {0});
    Carpeta dir;
    const std::string p = dir.Ruta("song.wav");
    Escribe(p, {9, 9});
    SimulaDiscoLlenoTrasBytes(100);
    CSaverSongWAV::TData d;
    EXPECT_EQ(saver.Save(p.c_str(), nullptr, &d), 1);
    SimulaDiscoLlenoTrasBytes(-1);
    EXPECT_EQ(Lee(p), (std::vector<uint8_t>{9, 9}));
    EXPECT_EQ(dir.Entradas(), 1);
}

// ---------------------------------------------------------------------------------------------
// The save dispatch and the song load chain

TEST_F(Render, DispatchPicksTheWriterByFormat) {
    C_Cancion* c = Cancion({4}, {0});
    c->PonNombre("dispatch");
    Instrumento(c, Seno(32, 10000.0f));
    Carpeta dir;
    C_SaverMods m;

    const std::string vqm = dir.Ruta("a.vqm");
    ASSERT_EQ(m.Save(vqm.c_str(), GRABA_M3, c, nullptr), 0);
    C_LoaderM3 m3;
    EXPECT_TRUE(m3.Is(vqm.c_str()));

    const std::string xm = dir.Ruta("a.xm");
    ASSERT_EQ(m.Save(xm.c_str(), GRABA_XM, c, nullptr), 0);
    C_LoaderXM lxm;
    EXPECT_TRUE(lxm.Is(xm.c_str()));

    const std::string mod = dir.Ruta("a.mod");
    ASSERT_EQ(m.Save(mod.c_str(), GRABA_MOD, c, nullptr), 0);
    C_LoaderMOD lmod;
    EXPECT_TRUE(lmod.Is(mod.c_str()));

    const std::string mid = dir.Ruta("a.mid");
    ASSERT_EQ(m.Save(mid.c_str(), GRABA_MIDI, c, nullptr), 0);
    ASSERT_TRUE(Existe(mid));
    EXPECT_TRUE(Lee(mid).empty());

    CSaverSongWAV::TData d;
    d.rate = 11025;
    d.bits = 8;
    const std::string wav = dir.Ruta("a.wav");
    ASSERT_EQ(m.Save(wav.c_str(), GRABA_WAV, c, &d), 0);
    const CabeceraWAV h = LeeCabecera(Lee(wav));
    EXPECT_EQ(h.rate, 11025u);
    EXPECT_EQ(h.bits, 8);

    // The stored path, song and setting serve the single-format calls.
    std::remove(wav.c_str());
    EXPECT_EQ(m.SaveAsWAV(), 0);
    EXPECT_TRUE(Existe(wav));
    EXPECT_EQ(m.SaveAsM3(), 0);
    EXPECT_TRUE(m3.Is(wav.c_str()));
    EXPECT_EQ(dir.Entradas(), 5);
}

TEST_F(Render, DispatchFailsForUnknownFormatsAndUnwritablePaths) {
    C_Cancion* c = Cancion({4}, {0});
    Carpeta dir;
    C_SaverMods m;
    for (int formato : {0, 1, 7, 8, 255}) {
        EXPECT_EQ(m.Save(dir.Ruta("x").c_str(), static_cast<unsigned char>(formato), c, nullptr), 1) << formato;
        EXPECT_EQ(dir.Entradas(), 0) << formato;
    }
    CSaverSongWAV::TData d;
    for (int formato = 2; formato <= 6; formato++) {
        EXPECT_EQ(m.Save(dir.Ruta("no/such/folder").c_str(), static_cast<unsigned char>(formato), c, &d), 1) << formato;
        EXPECT_EQ(m.Save(nullptr, static_cast<unsigned char>(formato), c, &d), 1) << formato;
    }
    EXPECT_EQ(dir.Entradas(), 0);
}

TEST_F(Render, SaveSongAndLoadSongGoThroughTheChains) {
    C_Cancion* c = Cancion({4, 8}, {1, 0});
    c->PonNombre("round");
    Instrumento(c, Seno(32, 10000.0f));
    Carpeta dir;
    struct Caso {
        const char* nombre;
        unsigned char formato;
    } casos[] = {{"a.vqm", GRABA_M3}, {"a.xm", GRABA_XM}, {"a.mod", GRABA_MOD}};
    for (const Caso& k : casos) {
        const std::string p = dir.Ruta(k.nombre);
        ASSERT_EQ(sp->SaveSong(p.c_str(), k.formato, nullptr), 0) << k.nombre;
        bool nuevos = true;
        TLoaderModsError err;
        std::unique_ptr<C_Cancion> leida(sp->LoadSong(p.c_str(), nuevos, &err));
        ASSERT_NE(leida, nullptr) << k.nombre << " " << (err.count ? err.texts[0] : "");
        EXPECT_EQ(leida->DameTamOrdenPatrones(), 2) << k.nombre;
        EXPECT_EQ(leida->DameOrdenPatrones(0), 1) << k.nombre;
        EXPECT_FALSE(nuevos) << k.nombre;
    }

    // Nothing knows this file.
    const std::string raro = dir.Ruta("x.bin");
    Escribe(raro, std::vector<uint8_t>(2000, 7));
    bool nuevos = false;
    TLoaderModsError err;
    EXPECT_EQ(sp->LoadSong(raro.c_str(), nuevos, &err), nullptr);
    ASSERT_EQ(err.count, 1);
    EXPECT_STREQ(err.texts[0], "Song format not supported");

    // The XM reader knows this one and fails on it: no other reader gets it, and it says why.
    std::vector<uint8_t> xm = Lee(dir.Ruta("a.xm"));
    xm.resize(70);
    Escribe(raro, xm);
    TLoaderModsError err2;
    EXPECT_EQ(sp->LoadSong(raro.c_str(), nuevos, &err2), nullptr);
    EXPECT_GE(err2.count, 1);
    EXPECT_EQ(sp->LoadSong(nullptr, nuevos, nullptr), nullptr);
}

}  // namespace
