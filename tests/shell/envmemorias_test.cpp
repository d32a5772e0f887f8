/*
 * Checks how C_Editor keeps its envelope memories and macros in Env.cfg, a file found through the
 * current directory. The fixture gives each test a fresh directory, its own CCfgTracker behind the
 * global pointer and a new editor. Tests fill the stores, save, and then either inspect the raw
 * bytes or load them back; others write crafted bytes first and look at what loading makes of
 * them. The last test goes through ConfigLoad, which also needs a running C_SndPlayer to receive
 * the settings.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/bytes.h"
#include "engine/sndplayer.h"
#include "shell/cfgtracker.h"
#include "shell/editor.h"
#include "tests/platform/fake/fake_platform.h"

namespace {

// A file that can't be opened gives an empty vector, so callers tell it from a full one by its
// size.
std::vector<uint8_t> LeeFichero(const char* path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Truncation matters when a test writes Env.cfg twice: a shorter second content must not keep the
// tail of the first.
void EscribeFichero(const char* path, const std::vector<uint8_t>& datos) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(datos.data()), static_cast<std::streamsize>(datos.size()));
}

// Low byte first: bytes 0x34, 0x12 give 0x1234. There is no bounds check, so callers assert the
// file size before reading.
uint16_t U16(const std::vector<uint8_t>& d, size_t pos) { return static_cast<uint16_t>(d[pos] | (d[pos + 1] << 8)); }

// Compares all kMaxPuntosEnv points, including those beyond the count, so leftovers in unused
// points show too. The sustain and loop indices are not compared.
bool EsPorDefecto(const C_Enveloppe& e) {
    const C_Enveloppe def;
    for (int i = 0; i < kMaxPuntosEnv; i++)
        if (e.DamePunto(i)->x != def.DamePunto(i)->x || e.DamePunto(i)->y != def.DamePunto(i)->y) return false;
    return e.DameNumPuntos() == 5 && e.DameActivo() == 0 && e.DameSustainActivo() == 0 && e.DameLoopActivo() == 0;
}

// Every test runs in its own empty directory, the start directory of the program.
class EnvMemorias : public ::testing::Test {
protected:
    void SetUp() override {
        FakePlatform::Reset();
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char plantilla[] = "/tmp/vx_envcfg_XXXXXX";
        ASSERT_NE(mkdtemp(plantilla), nullptr);
        dir = plantilla;
        char actual[4096];
        ASSERT_NE(getcwd(actual, sizeof actual), nullptr);
        previo = actual;
        ASSERT_EQ(chdir(dir.c_str()), 0);
        cfgprevio = g_pCfgTracker;
        // The global points into the fixture, so TearDown has to restore it before cfg is
        // destroyed.
        g_pCfgTracker = &cfg;
        ed = std::make_unique<C_Editor>();
    }
    void TearDown() override {
        // The editor goes first, while the player and the configuration it ran with still exist.
        ed.reset();
        if (sp) {
            sp->UnInit();
            sp.reset();
        }
        g_pCfgTracker = cfgprevio;
        // Lifted here as well because a failed ASSERT can leave a test with the limit still on.
        SimulaDiscoLlenoTrasBytes(-1);
        // rmdir removes only empty directories, so the file goes first, and the process steps out
        // of the directory before it is deleted.
        std::remove((dir + "/Env.cfg").c_str());
        ASSERT_EQ(chdir(previo.c_str()), 0);
        rmdir(dir.c_str());
    }

    std::string dir, previo;
    CCfgTracker cfg;
    CCfgTracker* cfgprevio = nullptr;
    std::unique_ptr<C_SndPlayer> sp;
    std::unique_ptr<C_Editor> ed;
};

TEST_F(EnvMemorias, WithoutTheFileEverythingKeepsItsDefaults) {
    EXPECT_FALSE(ed->CargarEnvMemorias());
    for (int tipo = 0; tipo < ENV_TIPOS; tipo++)
        for (int n = 0; n < 8; n++) EXPECT_TRUE(EsPorDefecto(*ed->DameMemoriaEnv(tipo, n))) << tipo << " " << n;
    for (int m = 0; m < 10; m++) {
        EXPECT_EQ(ed->DameMacro(m)->efecto, 0);
        EXPECT_EQ(ed->DameMacro(m)->parametro, 0);
        EXPECT_EQ(ed->DameMacro(m)->volumen, 0);
    }
}

// The size is 4 types x 8 memories x 56 bytes = 1792, plus 10 macros x 3 values x 2 bytes = 60,
// which makes 1852. A 56-byte record holds twelve points of 4 bytes (x, then y) and 8 closing
// bytes, the second of which is the point count.
TEST_F(EnvMemorias, DefaultStoresWriteTheDocumentedLayout) {
    ASSERT_TRUE(ed->SalvarEnvMemorias());
    const std::vector<uint8_t> d = LeeFichero("Env.cfg");
    ASSERT_EQ(d.size(), 1852u);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(U16(d, i * 4), i * 40);
        EXPECT_EQ(U16(d, i * 4 + 2), 32);
    }
    for (int i = 5; i < 12; i++) EXPECT_EQ(U16(d, i * 4) | U16(d, i * 4 + 2), 0);
    const uint8_t cola[] = {0, 5, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; i++) EXPECT_EQ(d[48 + i], cola[i]) << i;
    for (size_t i = 1792; i < 1852; i++) EXPECT_EQ(d[i], 0) << i;
}

TEST_F(EnvMemorias, StoringOnePanMemoryRewritesItsBytes) {
    C_Enveloppe e;
    e.PonNumPuntos(3);
    e.PonPunto(0, 0, 10);
    e.PonPunto(1, 300, 0x1234);
    e.PonPunto(2, 400, 60);
    e.PonActivo(1);
    e.PonSustainActivo(1);
    e.PonPuntoSustain(1);
    e.PonLoopActivo(1);
    e.PonPuntoIniLoop(1);
    e.PonPuntoFinLoop(2);
    ASSERT_TRUE(ed->PonMemoriaEnv(ENV_PAN, 3, e));
    ASSERT_TRUE(ed->SalvarEnvMemorias());
    const std::vector<uint8_t> d = LeeFichero("Env.cfg");
    ASSERT_EQ(d.size(), 1852u);
    // Pan is the second type, so it starts after 8 x 56 = 448 bytes; memory 3 is then at 448 + 168
    // = 616. Point 1 follows at 620, with its x there and its y at 622.
    const size_t base = 448 + 3 * 56;
    EXPECT_EQ(U16(d, base + 4), 300);
    EXPECT_EQ(U16(d, base + 6), 0x1234);
    const uint8_t cola[] = {1, 3, 1, 1, 1, 1, 2, 0};
    for (int i = 0; i < 8; i++) EXPECT_EQ(d[base + 48 + i], cola[i]) << i;
    EXPECT_EQ(d[base - 56 + 49], 5);  // neighbours untouched
    EXPECT_EQ(d[base + 56 + 49], 5);
}

TEST_F(EnvMemorias, RoundTripThroughTheFile) {
    for (int tipo = 0; tipo < ENV_TIPOS; tipo++) {
        for (int n = 0; n < 8; n++) {
            C_Enveloppe e;
            // Counts run through 1 to 12: type 1 memory 3 gets 1 + 11 = 12 and the next memory
            // starts again at 1. The last one, 31, gets 1 + 7 = 8, the value checked at the end.
            const int puntos = 1 + (tipo * 8 + n) % 12;
            e.PonNumPuntos(static_cast<uint8_t>(puntos));
            for (int i = 0; i < 12; i++) e.PonPunto(i, static_cast<uint16_t>(i * 30), static_cast<uint16_t>((i + n) % 65));
            e.PonActivo(n & 1);
            // The last point in use is the highest index that loading accepts, so it must come
            // back unchanged.
            e.PonPuntoSustain(static_cast<uint8_t>(puntos - 1));
            ed->PonMemoriaEnv(tipo, n, e);
        }
    }
    for (int m = 0; m < 10; m++) ed->PonMacro(m, static_cast<uint16_t>(m + 1), static_cast<uint16_t>(0xA0 + m), 129);
    ASSERT_TRUE(ed->SalvarEnvMemorias());

    // A second editor starts from its defaults, so whatever matches afterwards can only have come
    // through the file.
    C_Editor otro;
    ASSERT_TRUE(otro.CargarEnvMemorias());
    std::vector<uint8_t> a(C_Editor::kTamEnvCfg), b(C_Editor::kTamEnvCfg);
    ed->SerializaEnvMemorias(a.data());
    otro.SerializaEnvMemorias(b.data());
    EXPECT_EQ(a, b);
    EXPECT_EQ(otro.DameMacro(9)->parametro, 0xA9);
    EXPECT_EQ(otro.DameMacro(9)->volumen, 129);
    EXPECT_EQ(otro.DameMemoriaEnv(ENV_Q, 7)->DameNumPuntos(), 32 % 12);
}

TEST_F(EnvMemorias, AShortFileFillsTheStoresAsFarAsItReaches) {
    std::vector<uint8_t> d(1852);
    for (size_t i = 0; i < 1792; i += 56) {
        for (int p = 0; p < 12; p++) {
            d[i + p * 4] = static_cast<uint8_t>(p * 10);
            d[i + p * 4 + 2] = 7;
        }
        d[i + 49] = 12;
    }
    // Volume and pan take bytes 0 to 895 and the first cutoff memory 896 to 951. The second starts
    // at 952, so the cut at 1000 leaves exactly its 48 bytes of points and none of its closing
    // bytes.
    d.resize(1000);
    EscribeFichero("Env.cfg", d);
    ASSERT_TRUE(ed->CargarEnvMemorias());
    for (int tipo : {ENV_VOLUMEN, ENV_PAN})
        for (int n = 0; n < 8; n++) EXPECT_EQ(ed->DameMemoriaEnv(tipo, n)->DameNumPuntos(), 12);
    EXPECT_EQ(ed->DameMemoriaEnv(ENV_CUTOFF, 0)->DameNumPuntos(), 12);
    const C_Enveloppe* uno = ed->DameMemoriaEnv(ENV_CUTOFF, 1);
    EXPECT_EQ(uno->DamePunto(11)->x, 110);  // its twelve points came from the file
    EXPECT_EQ(uno->DamePunto(11)->y, 7);
    EXPECT_EQ(uno->DameNumPuntos(), 5);  // the rest kept the default
    for (int n = 2; n < 8; n++) EXPECT_TRUE(EsPorDefecto(*ed->DameMemoriaEnv(ENV_CUTOFF, n))) << n;
    for (int n = 0; n < 8; n++) EXPECT_TRUE(EsPorDefecto(*ed->DameMemoriaEnv(ENV_Q, n))) << n;
    EXPECT_EQ(ed->DameMacro(0)->efecto, 0);
}

TEST_F(EnvMemorias, HostileContentIsRepairedBeforeTheEnvelopeCodeSeesIt) {
    std::vector<uint8_t> d(1852, 0xFF);  // every count 255, every index 255, every x 65535
    // Byte 49 of the second record is its count; the repair must raise this 0 to 1.
    d[56 + 49] = 0;                      // and one memory with no points at all
    EscribeFichero("Env.cfg", d);
    ASSERT_TRUE(ed->CargarEnvMemorias());
    for (int tipo = 0; tipo < ENV_TIPOS; tipo++) {
        for (int n = 0; n < 8; n++) {
            const C_Enveloppe* e = ed->DameMemoriaEnv(tipo, n);
            const int puntos = e->DameNumPuntos();
            ASSERT_GE(puntos, 1);
            ASSERT_LE(puntos, 12);
            EXPECT_LT(e->DamePuntoSustain(), puntos);
            EXPECT_LT(e->DamePuntoIniLoop(), puntos);
            EXPECT_LT(e->DamePuntoFinLoop(), puntos);
            for (int i = 1; i < puntos; i++) EXPECT_GE(e->DamePunto(i)->x, e->DamePunto(i - 1)->x);
        }
    }
    EXPECT_EQ(ed->DameMemoriaEnv(ENV_VOLUMEN, 1)->DameNumPuntos(), 1);
    // Macros are cell values widened to 16 bits and taken as they are.
    EXPECT_EQ(ed->DameMacro(4)->volumen, 0xFFFF);

    // Decreasing x values.
    std::vector<uint8_t> e(56);
    // The x values run 100, 90, down to 50. In the file above every x was equal, so only this one
    // puts the ordering to the test. One record is enough, as a short file is accepted.
    for (int p = 0; p < 6; p++) e[p * 4] = static_cast<uint8_t>(100 - p * 10);
    e[49] = 6;
    EscribeFichero("Env.cfg", e);
    ASSERT_TRUE(ed->CargarEnvMemorias());
    const C_Enveloppe* m = ed->DameMemoriaEnv(ENV_VOLUMEN, 0);
    for (int i = 1; i < 6; i++) EXPECT_GE(m->DamePunto(i)->x, m->DamePunto(i - 1)->x);

    // An empty file and one longer than the layout.
    EscribeFichero("Env.cfg", {});
    // An empty file still counts as loaded, unlike a missing one, which returns false.
    EXPECT_TRUE(ed->CargarEnvMemorias());
    EscribeFichero("Env.cfg", std::vector<uint8_t>(5000, 3));
    EXPECT_TRUE(ed->CargarEnvMemorias());
    EXPECT_EQ(ed->DameMacro(9)->volumen, 0x0303);
}

TEST_F(EnvMemorias, NumbersOutOfRangeAreRefused) {
    C_Enveloppe e;
    e.PonActivo(1);
    // Valid types are 0 to 3 and valid memories 0 to 7; the pairs step just outside each end, and
    // one goes far beyond.
    for (auto [tipo, n] : {std::pair{-1, 0}, {4, 0}, {0, -1}, {0, 8}, {3, 100}}) {
        EXPECT_FALSE(ed->PonMemoriaEnv(tipo, n, e));
        EXPECT_EQ(ed->DameMemoriaEnv(tipo, n), nullptr);
    }
    for (int m : {-1, 10, 1000}) {
        EXPECT_FALSE(ed->PonMacro(m, 1, 2, 3));
        EXPECT_EQ(ed->DameMacro(m), nullptr);
    }
    EXPECT_TRUE(ed->PonMacro(9, 1, 2, 3));
    EXPECT_EQ(ed->DameMacro(9)->volumen, 3);
}

TEST_F(EnvMemorias, AFailedSaveKeepsTheOldFile) {
    ed->PonMacro(0, 0x0C, 0x40, 129);
    ASSERT_TRUE(ed->SalvarEnvMemorias());
    const std::vector<uint8_t> antes = LeeFichero("Env.cfg");
    // The macro changes so that a save which did get through would differ from the old bytes.
    ed->PonMacro(0, 0x0F, 0x06, 0);
    // 100 bytes is far less than the 1852 needed, so the write fails partway; overwriting the old
    // file directly would leave it cut short.
    SimulaDiscoLlenoTrasBytes(100);
    EXPECT_FALSE(ed->SalvarEnvMemorias());
    SimulaDiscoLlenoTrasBytes(-1);
    EXPECT_EQ(LeeFichero("Env.cfg"), antes);
}

TEST_F(EnvMemorias, ConfigLoadHandsTheConfigurationOverThenReadsTheFile) {
    FakePlatform::numMidiOut = 4;
    sp = std::make_unique<C_SndPlayer>();
    ASSERT_EQ(sp->Init(nullptr, 2, 0, nullptr, 44100), 0);
    ed->PonMacro(2, 5, 6, 7);
    ASSERT_TRUE(ed->SalvarEnvMemorias());
    // Cleared in memory after saving, so the 7 found at the end proves that ConfigLoad read the
    // file.
    ed->PonMacro(2, 0, 0, 0);

    struct Caso {
        uint32_t canales;
        int visibles;
        uint32_t interpolacion;
        int modo;
    } casos[] = {{0, 4, 0, 1}, {1, 8, 1, 2}, {2, 16, 2, 3}, {3, 24, 7, 2}, {4, 32, 0, 1}, {5, 0, 0, 1}, {99, 0, 0, 1}};
    cfg.amplification = 0.5f;
    cfg.latency = 150;
    cfg.midiOutDelay[3] = 40;
    for (const Caso& c : casos) {
        cfg.patternChannels = c.canales;
        cfg.interpolation = c.interpolacion;
        ed->ConfigLoad();
        ed->Actualiza(1);
        EXPECT_EQ(ed->DamePatternMode(), c.visibles) << c.canales;
        // Automatic: the default 10-channel song shows 16.
        EXPECT_EQ(ed->DameNumCanalesVisibles(), c.visibles ? c.visibles : 16) << c.canales;
        EXPECT_EQ(sp->DameMixer()->GetInterpolation(), c.modo) << c.interpolacion;
    }
    EXPECT_FLOAT_EQ(sp->DameVolumen(), 0.5f);
    EXPECT_EQ(sp->DameMixer()->GetDelayMIDI(3), 40);
    EXPECT_EQ(sp->DameMixer()->GetDelayMs(), 150u);
    EXPECT_EQ(ed->DameMacro(2)->volumen, 7);
}

}  // namespace
