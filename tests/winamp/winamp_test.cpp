// The input plug-in's engine side, natively: song length, the pattern a seek lands on, the
// titles, and the decode loop against a recording player.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/cancion.h"
#include "engine/patron.h"
#include "engine/sndplayer.h"
#include "tests/platform/fake/fake_platform.h"
#include "tests/winamp/cancion_winamp.h"
#include "winamp/modulo.h"
#include "winamp/tiempos.h"

namespace {

using VexorWinamp::CModuloVexor;

// A song of the given pattern lengths (0: the order entry names a missing pattern).
std::unique_ptr<C_Cancion> Cancion(int bpm, int speed, const std::vector<int>& filas) {
    auto c = std::make_unique<C_Cancion>();
    c->PonBPM(bpm);
    c->PonTempo(speed);
    int slot = 0;
    for (size_t pos = 0; pos < filas.size(); pos++) {
        if (filas[pos] == 0) {
            c->PonOrdenPatrones(static_cast<unsigned short>(pos), 200);
            continue;
        }
        auto* p = new C_Patron;
        p->PonNumLineas(filas[pos]);
        c->SetPattern(slot, p);
        c->PonOrdenPatrones(static_cast<unsigned short>(pos), static_cast<unsigned short>(slot));
        slot++;
    }
    c->PonTamOrdenPatrones(static_cast<int>(filas.size()));
    return c;
}

TEST(WinampSongLength, OrderListPlayedStraightThrough) {
    struct Caso {
        int bpm, speed;
        std::vector<int> filas;
        int ms;
    } casos[] = {
        {125, 6, {64}, 7680},            // the default song
        {125, 0, {64}, 1280},            // speed 0 timed as speed 1
        {125, 6, {64, 0, 32}, 11520},    // the missing pattern counts nothing
        {125, 6, {0}, 0},
        {125, 6, {}, 0},
        {127, 3, {64}, 3779},            // 3779.5 truncated
        {48, 3, {64}, 10000},            // a whole value that a summed row time would miss
        {255, 1, {1}, 9},
    };
    for (const Caso& c : casos) {
        auto song = Cancion(c.bpm, c.speed, c.filas);
        EXPECT_EQ(GetSongLengthMs(song.get()), c.ms) << c.bpm << " " << c.speed << " " << c.filas.size();
    }
    EXPECT_EQ(GetSongLengthMs(nullptr), 0);
    auto sinbpm = Cancion(0, 6, {64});
    EXPECT_EQ(GetSongLengthMs(sinbpm.get()), 0);
}

TEST(WinampSeekPosition, LandsOnTheStartOfThePatternHoldingTheTime) {
    // Order 0: 64 rows [0, 7680); order 1: missing; order 2: 32 rows [7680, 11520).
    auto song = Cancion(125, 6, {64, 0, 32});
    struct Caso {
        int objetivo, orden, inicio;
    } casos[] = {
        {0, 0, 0},     {5000, 0, 0},     {7679, 0, 0},    {7680, 2, 7680}, {9000, 2, 7680},
        {11519, 2, 7680}, {11520, 0, 0},  {99999, 0, 0},   {-5, 0, 0},
    };
    for (const Caso& c : casos) {
        int orden = -1, fila = -1;
        EXPECT_EQ(FindSeekPosition(song.get(), c.objetivo, &orden, &fila), c.inicio) << c.objetivo;
        EXPECT_EQ(orden, c.orden) << c.objetivo;
        EXPECT_EQ(fila, 0) << c.objetivo;
    }
    // A start that is no whole millisecond: the pattern reports its truncated start, and a seek
    // to that very time lands on it, so position and seek agree.
    auto impar = Cancion(127, 3, {64, 64});
    int orden = -1, fila = -1;
    EXPECT_EQ(FindSeekPosition(impar.get(), 3779, &orden, &fila), 3779);
    EXPECT_EQ(orden, 1);
    EXPECT_EQ(FindSeekPosition(impar.get(), 3778, &orden, &fila), 0);
    EXPECT_EQ(orden, 0);
    // Speed 0 walks rows of speed 1.
    auto rapida = Cancion(125, 0, {64, 64});
    EXPECT_EQ(FindSeekPosition(rapida.get(), 1300, &orden, &fila), 1280);
    EXPECT_EQ(orden, 1);
    EXPECT_EQ(FindSeekPosition(nullptr, 10, &orden, &fila), 0);
    EXPECT_EQ(orden, 0);
}

TEST(WinampTitles, PlaylistEntriesAndThePlayingSong) {
    using namespace VexorWinamp;
    EXPECT_EQ(TituloFichero("C:\\Music\\Songs\\tune.vqm"), "tune.vqm");
    EXPECT_EQ(TituloFichero("tune.vqm"), "tune.vqm");
    EXPECT_EQ(TituloFichero("C:\\Music\\"), "");
    EXPECT_EQ(TituloFichero(std::string(300, 'x').c_str()).size(), 255u);

    struct Caso {
        const char* nombre;
        const char* esperado;
    } casos[] = {
        {"Deep Blue", "Deep Blue (tune.vqm)"},
        {"   ", "(tune.vqm)"},  // blanks only
        {"", "(tune.vqm)"},
        {" x ", " x  (tune.vqm)"},
    };
    for (const Caso& c : casos) EXPECT_EQ(TituloSonando(c.nombre, "C:\\Music\\tune.vqm"), c.esperado) << c.nombre;
    // Song name and file name together stop at 255 characters.
    const std::string largo(250, 'n');
    const std::string t = TituloSonando(largo.c_str(), (std::string("C:\\") + std::string(200, 'f')).c_str());
    EXPECT_EQ(t.size(), 255u);
    EXPECT_EQ(t.substr(0, 252), largo + " (");

    // The player's buffer gets at most 255 characters and the end marker.
    char buffer[300];
    std::memset(buffer, '#', sizeof buffer);
    CopiaTitulo(buffer, std::string(400, 'a'));
    EXPECT_EQ(std::strlen(buffer), 255u);
    EXPECT_EQ(buffer[256], '#');
    CopiaTitulo(nullptr, "x");
}

TEST(WinampPositions, FramesAndMillisecondsAgree) {
    using namespace VexorWinamp;
    EXPECT_EQ(MsDeFrames(44100), 1000);
    EXPECT_EQ(MsDeFrames(576), 13);
    // 5 minutes of 576-frame blocks: counted in frames the position stays on time, where 13 ms a
    // block would lag by more than a second.
    const int64_t bloques = 300LL * 44100 / 576;  // 22968 blocks, 299.99 s
    EXPECT_EQ(MsDeFrames(bloques * 576), 299990);
    EXPECT_LT(bloques * 13, 298600);
    for (int64_t ms : {0LL, 1LL, 13LL, 3779LL, 7680LL, 1234567LL}) EXPECT_EQ(MsDeFrames(FramesDeMs(ms)), ms) << ms;
}

// ---------------------------------------------------------------------------------------------
// The decode loop

// The player's side: an output that takes everything and records it.
class Reproductor : public VexorWinamp::ISalidaReproductor {
public:
    int CanWrite() override {
        llamadascanwrite++;
        return libre;
    }
    int IsPlaying() override {
        if (sonandotras > 0) {
            sonandotras--;
            return 1;
        }
        return 0;
    }
    int Write(char* datos, int bytes) override {
        escrituras.push_back(bytes);
        const auto* v = reinterpret_cast<const int16_t*>(datos);
        valores.insert(valores.end(), v, v + bytes / 2);
        return 0;
    }
    void Flush(int ms) override { flushes.push_back(ms); }
    int DspActivo() override { return dsp ? 1 : 0; }
    int DspMuestras(int16_t* m, int frames) override {
        if (dspfijo) return dspfijo;
        // Plays every frame twice.
        for (int i = frames - 1; i >= 0; i--) {
            m[4 * i + 2] = m[4 * i] = m[2 * i];
            m[4 * i + 3] = m[4 * i + 1] = m[2 * i + 1];
        }
        return 2 * frames;
    }
    void AnyadeAnalisis(int16_t*, int ms) override { sellos.push_back(ms); }
    void FinFichero() override { fines++; }

    int libre = 1 << 20;
    int sonandotras = 0;  // IsPlaying answers 1 this many more times
    bool dsp = false;
    int dspfijo = 0;
    int llamadascanwrite = 0;
    int fines = 0;
    std::vector<int> escrituras, flushes, sellos;
    std::vector<int16_t> valores;
};

class WinampDecode : public ::testing::Test {
protected:
    void SetUp() override {
        FakePlatform::Reset();
        carpeta = ::testing::TempDir() + "vx_winamp_" + std::to_string(getpid());
        ::mkdir(carpeta.c_str(), 0700);
        ruta = carpeta + "/tune.vqm";
        ASSERT_TRUE(CancionWinamp::Guarda(ruta, "Deep Blue"));
    }
    void TearDown() override {
        modulo.reset();
        std::remove(ruta.c_str());
        ::rmdir(carpeta.c_str());
        FakePlatform::Reset();
    }
    void Inicia() {
        modulo = std::make_unique<CModuloVexor>();
        modulo->Init();
    }
    // Steps until the loop leaves or asks for a pause; how it ended.
    int HastaPausa(Reproductor& r, int maximo = 100000) {
        for (int i = 0; i < maximo; i++) {
            const int p = modulo->Paso(r);
            if (p != CModuloVexor::kSeguir) return p;
        }
        return CModuloVexor::kSeguir;
    }

    std::string carpeta, ruta;
    std::unique_ptr<CModuloVexor> modulo;
};

TEST_F(WinampDecode, PlaysTheEnginesOwnBlocksThenReportsTheEndOnceTheOutputIsDone) {
    Inicia();
    ASSERT_EQ(modulo->Prepara(ruta.c_str()), CModuloVexor::kPreparado);
    EXPECT_EQ(modulo->DameLongitudMs(), 960);
    Reproductor r;
    r.sonandotras = 3;
    EXPECT_EQ(HastaPausa(r), 10);  // the song ended; the output still plays
    EXPECT_EQ(r.fines, 0);
    const size_t escritas = r.escrituras.size();
    EXPECT_EQ(HastaPausa(r), 10);
    EXPECT_EQ(HastaPausa(r), 10);
    EXPECT_EQ(HastaPausa(r), CModuloVexor::kSalir);
    EXPECT_EQ(r.fines, 1);
    EXPECT_EQ(r.escrituras.size(), escritas) << "nothing is written after the end";
    for (int b : r.escrituras) EXPECT_EQ(b, 2304);
    // Stamps and position in frames.
    ASSERT_FALSE(r.sellos.empty());
    for (size_t i = 0; i < r.sellos.size(); i++) EXPECT_EQ(r.sellos[i], static_cast<int>(i * 576 * 1000 / 44100)) << i;
    EXPECT_EQ(modulo->DamePosicionFrames(), static_cast<int64_t>(576 * escritas));
    modulo.reset();

    // The same file mixed by a player of its own, 576 frames at a time.
    C_SndPlayer propio;
    ASSERT_EQ(propio.Init(nullptr, 2, 0, nullptr, 44100), 0);
    const std::vector<int16_t> referencia = CancionWinamp::MezclaPropia(&propio, ruta);
    propio.UnInit();
    ASSERT_GT(referencia.size(), 2u * 576 * 60);
    EXPECT_EQ(r.valores, referencia);
}

TEST_F(WinampDecode, TheSameFileAgainRestartsFromTheStartWithoutLoading) {
    Inicia();
    ASSERT_EQ(modulo->Prepara(ruta.c_str()), CModuloVexor::kPreparado);
    C_Cancion* cargada = modulo->DameCancion();
    Reproductor primero;
    primero.sonandotras = 0;
    EXPECT_EQ(HastaPausa(primero), CModuloVexor::kSalir);

    std::string mayusculas = ruta;
    const size_t punto = mayusculas.rfind(".vqm");
    mayusculas.replace(punto, 4, ".VQM");
    ASSERT_EQ(modulo->Prepara(mayusculas.c_str()), CModuloVexor::kPreparado);
    EXPECT_EQ(modulo->DameCancion(), cargada);
    EXPECT_TRUE(modulo->HaySeekPendiente());
    Reproductor segundo;
    EXPECT_EQ(HastaPausa(segundo), CModuloVexor::kSalir);
    EXPECT_EQ(segundo.flushes, std::vector<int>{0});
    EXPECT_EQ(segundo.sellos.front(), 0);
    EXPECT_EQ(segundo.valores, primero.valores);
}

TEST_F(WinampDecode, AFileThatDoesNotLoadKeepsWhatPlayedAndAnswersFileNotFound) {
    Inicia();
    const std::string roto = carpeta + "/broken.vqm";
    FILE* f = std::fopen(roto.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("not a module", f);
    std::fclose(f);

    // Nothing loaded yet: no song to mix, no title, no length.
    EXPECT_EQ(modulo->Prepara(roto.c_str()), CModuloVexor::kSinFichero);
    EXPECT_EQ(modulo->Prepara((carpeta + "/missing.vqm").c_str()), CModuloVexor::kSinFichero);
    EXPECT_EQ(modulo->Prepara(""), CModuloVexor::kSinFichero);
    EXPECT_EQ(modulo->DameCancion(), nullptr);
    EXPECT_EQ(modulo->DameLongitudMs(), 0);
    std::string titulo = "x";
    int ms = -1;
    modulo->InfoFichero(nullptr, titulo, ms);
    EXPECT_EQ(titulo, "");
    EXPECT_EQ(ms, 0);

    ASSERT_EQ(modulo->Prepara(ruta.c_str()), CModuloVexor::kPreparado);
    C_Cancion* buena = modulo->DameCancion();
    EXPECT_EQ(modulo->Prepara(roto.c_str()), CModuloVexor::kSinFichero);
    EXPECT_EQ(modulo->DameRutaActual(), ruta);
    EXPECT_EQ(modulo->DameCancion(), buena);
    modulo->InfoFichero("", titulo, ms);
    EXPECT_EQ(titulo, "Deep Blue (tune.vqm)");
    EXPECT_EQ(ms, 960);
    // Other files of the playlist are not opened.
    modulo->InfoFichero(roto.c_str(), titulo, ms);
    EXPECT_EQ(titulo, "broken.vqm");
    EXPECT_EQ(ms, 1000);
    std::remove(roto.c_str());
}

TEST_F(WinampDecode, ASeekRestartsThePatternHoldingTheTimeAndReportsItsStart) {
    Inicia();
    ASSERT_EQ(modulo->Prepara(ruta.c_str()), CModuloVexor::kPreparado);
    Reproductor r;
    r.libre = 2304;
    for (int i = 0; i < 5; i++) ASSERT_EQ(modulo->Paso(r), CModuloVexor::kSeguir);
    modulo->PideSeek(700);  // inside the second pattern, which starts at 480 ms
    ASSERT_EQ(modulo->Paso(r), CModuloVexor::kSeguir);
    EXPECT_EQ(r.flushes, std::vector<int>{0});
    EXPECT_EQ(modulo->DamePlayer()->DamePosActualOrdenPats(), 1);
    EXPECT_EQ(r.sellos.back(), 480);
    EXPECT_EQ(modulo->DamePosicionFrames(), VexorWinamp::FramesDeMs(480) + 576);
    EXPECT_FALSE(modulo->HaySeekPendiente());
}

TEST_F(WinampDecode, ASeekAfterTheLastBlockPlaysOnInsteadOfEnding) {
    Inicia();
    ASSERT_EQ(modulo->Prepara(ruta.c_str()), CModuloVexor::kPreparado);
    Reproductor r;
    r.sonandotras = 1000;
    ASSERT_EQ(HastaPausa(r), 10);
    const size_t antes = r.escrituras.size();
    modulo->PideSeek(0);
    r.sonandotras = 0;
    EXPECT_EQ(HastaPausa(r), CModuloVexor::kSalir);
    EXPECT_EQ(r.fines, 1);
    EXPECT_EQ(r.escrituras.size(), 2 * antes) << "the whole song once more";
}

TEST_F(WinampDecode, OnlyWholeBlocksAreAskedForAndTheDspCountIsWhatThePositionCounts) {
    Inicia();
    ASSERT_EQ(modulo->Prepara(ruta.c_str()), CModuloVexor::kPreparado);
    struct Caso {
        bool dsp;
        int libre;
        bool escribe;
    } casos[] = {{false, 2303, false}, {false, 2304, true}, {true, 4607, false}, {true, 4608, true}};
    for (const Caso& c : casos) {
        Reproductor r;
        r.dsp = c.dsp;
        r.libre = c.libre;
        const int p = modulo->Paso(r);
        EXPECT_EQ(p, c.escribe ? CModuloVexor::kSeguir : 20) << c.libre;
        EXPECT_EQ(r.escrituras.size(), c.escribe ? 1u : 0u) << c.libre;
        if (c.escribe) {
            EXPECT_EQ(r.escrituras[0], c.dsp ? 4608 : 2304);
        }
    }
    EXPECT_EQ(modulo->DamePosicionFrames(), 576 + 1152);

    // Whatever a DSP answers, no more than the block holds is written, and never less than 0.
    for (int respuesta : {100000, -7, 1}) {
        Reproductor r;
        r.dsp = true;
        r.dspfijo = respuesta;
        const int64_t antes = modulo->DamePosicionFrames();
        ASSERT_EQ(modulo->Paso(r), CModuloVexor::kSeguir);
        ASSERT_EQ(r.escrituras.size(), 1u);
        const int frames = respuesta > 1152 ? 1152 : respuesta < 0 ? 0 : respuesta;
        EXPECT_EQ(r.escrituras[0], frames * 4) << respuesta;
        EXPECT_EQ(modulo->DamePosicionFrames() - antes, frames) << respuesta;
    }
}

}  // namespace
