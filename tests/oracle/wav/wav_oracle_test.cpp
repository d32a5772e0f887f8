// Real files nobody on the team wrote: every WAV file of six Debian packages must load with the
// values an independent decoder (sox) read from it, or be refused with a reason; the XM modules
// of three more packages give real instruments to cut out as XI files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <vector>

#include "engine/bytes.h"
#include "engine/cancion.h"
#include "engine/samplefiles.h"
#include "engine/sndplayer.h"
#include "engine/xm.h"
#include "tests/engine/xi_desde_xm.h"

#ifndef VX_WAV_ORACLE_DIR
#error "VX_WAV_ORACLE_DIR names the folder fetch.sh fills"
#endif
#ifndef VX_WAV_ORACLE_TABLE
#error "VX_WAV_ORACLE_TABLE names expected.txt"
#endif

namespace {

// Checks the WAV and XI readers against real files. A table gives the channels, rate, value count,
// hash and encoding expected of each WAV. One test loads every listed file and compares it with
// its row; the next sends each PCM file through the replayer and the sample writer, and expects
// the same hash when it is read back. The last test walks the module folders, cuts every XM
// instrument out as XI data and compares what the two readers make of it. Decoded data is compared
// by hash for WAV files and byte for byte for XI.
struct Esperado {
    std::string paquete, ruta, codificacion;
    int canales = 0;
    int rate = 0;
    uint64_t valores = 0;
    uint64_t hash = 0;
    std::string Fichero() const { return std::string(VX_WAV_ORACLE_DIR) + "/x/" + paquete + "/" + ruta; }
};

// Columns are split on whitespace, so a path or an encoding has to be a single word. A table that
// can't be opened gives an empty list, which the row count in the first test catches.
std::vector<Esperado> LeeTabla() {
    std::vector<Esperado> t;
    std::ifstream f(VX_WAV_ORACLE_TABLE);
    std::string linea;
    while (std::getline(f, linea)) {
        if (linea.empty() || linea[0] == '#') continue;
        std::istringstream l(linea);
        Esperado e;
        std::string hash;
        l >> e.paquete >> e.ruta >> e.canales >> e.rate >> e.valores >> hash >> e.codificacion;
        // The hash is written in hexadecimal; stoull throws if the column is missing or doesn't
        // start with a hex number.
        e.hash = std::stoull(hash, nullptr, 16);
        t.push_back(e);
    }
    return t;
}

// FNV-1a over the values as 16-bit integers, low byte first, so the result doesn't depend on the
// byte order of the machine. For example -2.0 becomes 0xFFFE and feeds FE, then FF. The cast drops
// any fraction. A sample with no data returns the starting constant.
uint64_t Fnv(const C_Sample* s) {
    uint64_t h = 0xcbf29ce484222325ull;
    const float* v = s->DameMuestra();
    for (uint32_t i = 0; v && i < s->DameTamMuestra(); i++) {
        const uint16_t x = static_cast<uint16_t>(static_cast<int16_t>(v[i]));
        for (uint8_t b : {static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8)}) {
            h ^= b;
            h *= 0x100000001b3ull;
        }
    }
    return h;
}

// Appends the regular files below a folder, at any depth and in whatever order readdir gives. A
// folder that can't be opened adds nothing.
void Recorre(const std::string& carpeta, std::vector<std::string>& ficheros) {
    DIR* d = opendir(carpeta.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        // Besides hidden files this skips "." and "..", which would otherwise make the recursion
        // go round in circles.
        if (e->d_name[0] == '.') continue;
        const std::string p = carpeta + "/" + e->d_name;
        struct stat st;
        if (stat(p.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            Recorre(p, ficheros);
        else if (S_ISREG(st.st_mode))
            ficheros.push_back(p);
    }
    closedir(d);
}

TEST(WavOracle, EveryFileLoadsAsTheIndependentDecoderReadsItOrIsRefused) {
    const std::vector<Esperado> tabla = LeeTabla();
    ASSERT_EQ(tabla.size(), 104u);
    int cargados = 0, rechazados = 0;
    for (const Esperado& e : tabla) {
        C_LoaderWAV l;
        ASSERT_TRUE(l.Is(e.Fichero().c_str())) << e.ruta;
        std::unique_ptr<C_Sample> s(l.Load(e.Fichero().c_str()));
        // Checked before the encodings part ways: even a refused file must have had its rate read
        // from the header.
        EXPECT_EQ(l.GetFreq(), e.rate) << e.ruta;
        if (e.codificacion != "Signed_Integer_PCM" && e.codificacion != "Unsigned_Integer_PCM") {
            EXPECT_EQ(s, nullptr) << e.ruta;
            EXPECT_NE(std::string(l.DameError()).find("compressed"), std::string::npos) << e.ruta << ": " << l.DameError();
            rechazados++;
            continue;
        }
        ASSERT_NE(s, nullptr) << e.ruta << ": " << l.DameError();
        EXPECT_EQ(s->DameMonoStereo(), e.canales) << e.ruta;
        EXPECT_EQ(s->DameTamMuestra(), e.valores) << e.ruta;
        EXPECT_EQ(Fnv(s.get()), e.hash) << e.ruta;
        cargados++;
    }
    EXPECT_EQ(cargados, 103);
    EXPECT_EQ(rechazados, 1);
}

// Through the replayer's chain with tuning, then out through the sample writer and back: the
// same values, at a rate within one finetune step of the file's.
TEST(WavOracle, LoadedSamplesSaveAndLoadBackWithTheirRate) {
    C_SndPlayer sp;
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char plantilla[] = "/tmp/vx-wav-oracle-XXXXXX";
    ASSERT_NE(mkdtemp(plantilla), nullptr);
    const std::string salida = std::string(plantilla) + "/s.wav";
    for (const Esperado& e : LeeTabla()) {
        if (e.codificacion == "MS_ADPCM") continue;
        std::unique_ptr<C_Sample> s(sp.LoadSample(e.Fichero().c_str(), true));
        ASSERT_NE(s, nullptr) << e.ruta;
        CSampleSaver saver;
        // The writer receives only the path and the sample, so the rate it stores has to come from
        // the tuning that loading gave the sample.
        ASSERT_EQ(saver.Save(salida.c_str(), s.get()), 0u) << e.ruta;
        C_LoaderWAV l;
        std::unique_ptr<C_Sample> vuelta(l.Load(salida.c_str()));
        ASSERT_NE(vuelta, nullptr) << e.ruta;
        EXPECT_EQ(Fnv(vuelta.get()), e.hash) << e.ruta;
        EXPECT_EQ(vuelta->DameMonoStereo(), e.canales) << e.ruta;
        // At 44100 Hz the margin is 26.46 + 1, about 27 Hz; at 8000 Hz it is 4.8 + 1, where the
        // extra 1 counts for more.
        EXPECT_NEAR(l.GetFreq(), e.rate, e.rate * 0.0006 + 1) << e.ruta;
    }
    // rmdir removes only empty folders, so the file goes first.
    std::remove(salida.c_str());
    rmdir(plantilla);
}

TEST(XiOracle, InstrumentsCutFromRealXMFilesReadAsTheXMReaderReadsThem) {
    std::vector<std::string> ficheros;
    for (const char* p : {"ballz-data", "vor", "tecnoballz-data"}) Recorre(std::string(VX_WAV_ORACLE_DIR) + "/x/" + p, ficheros);
    int modulos = 0, instrumentos = 0, samples = 0;
    for (const std::string& f : ficheros) {
        std::vector<uint8_t> xm;
        // Detected by content: one of them is named .mod.
        if (!LeeFicheroEntero(f.c_str(), xm) || !C_LoaderXM::EsXM(xm.data(), xm.size())) continue;
        C_LoaderXM lxm;
        ASSERT_EQ(lxm.LoadModule(xm.data(), xm.size()), 0) << f << ": " << lxm.DameError();
        std::unique_ptr<C_Cancion> song(lxm.QuitaCancion());
        // Revisar runs on both sides before comparing, here for the whole song and below for each
        // XI instrument.
        song->Revisar();
        const auto cortes = xi_desde_xm::Corta(xm);
        ASSERT_FALSE(cortes.empty()) << f;
        modulos++;
        // Cut i belongs to instrument slot i of the song, counted from 0.
        for (size_t i = 0; i < cortes.size(); i++) {
            C_LoaderXI lxi;
            std::unique_ptr<C_Instrumento> xi(lxi.CargaDeMemoria(cortes[i].data(), cortes[i].size()));
            ASSERT_NE(xi, nullptr) << f << " #" << i << ": " << lxi.DameError();
            xi->Revisar();
            C_Instrumento* ref = song->DameInstrumento(static_cast<int>(i));
            // A slot the song leaves empty must still give a readable XI, with no samples in it.
            if (!ref) {
                EXPECT_EQ(xi->DameNumSamples(), 0) << f << " #" << i;
                continue;
            }
            const std::string donde = f + " #" + std::to_string(i);
            EXPECT_STREQ(xi->DameNombre(), ref->DameNombre()) << donde;
            // An XM instrument without samples stores nothing past its name to compare.
            if (ref->DameNumSamples() == 0) {
                EXPECT_EQ(xi->DameNumSamples(), 0) << donde;
                continue;
            }
            instrumentos++;
            EXPECT_EQ(xi->DameFadeOut(), ref->DameFadeOut()) << donde;
            // ASSERT stops at the first wrong note instead of reporting up to 96 of them.
            for (int n = 0; n < 96; n++) ASSERT_EQ(xi->DameSampleNum(n), ref->DameSampleNum(n)) << donde << " note " << n;
            for (int tipo : {ENV_VOLUMEN, ENV_PAN}) {
                const C_Enveloppe* a = xi->DameEnvelope(tipo, 0);
                const C_Enveloppe* b = ref->DameEnvelope(tipo, 0);
                EXPECT_EQ(a->DameActivo(), b->DameActivo()) << donde;
                EXPECT_EQ(a->DameNumPuntos(), b->DameNumPuntos()) << donde;
                EXPECT_EQ(a->DamePuntoSustain(), b->DamePuntoSustain()) << donde;
                EXPECT_EQ(a->DameLoopActivo(), b->DameLoopActivo()) << donde;
                for (int k = 0; k < a->DameNumPuntos(); k++) {
                    EXPECT_EQ(a->DamePunto(k)->x, b->DamePunto(k)->x) << donde;
                    EXPECT_EQ(a->DamePunto(k)->y, b->DamePunto(k)->y) << donde;
                }
            }
            // Fatal on a mismatch, because the loop below uses the same index on both instruments.
            ASSERT_EQ(xi->DameNumSamples(), ref->DameNumSamples()) << donde;
            for (int k = 0; k < xi->DameNumSamples(); k++) {
                C_Sample* a = xi->DameSample(k);
                C_Sample* b = ref->DameSample(k);
                ASSERT_NE(a, nullptr);
                ASSERT_NE(b, nullptr);
                // The sizes must agree before memcmp, which reads that many floats from both
                // buffers.
                ASSERT_EQ(a->DameTamMuestra(), b->DameTamMuestra()) << donde << " sample " << k;
                if (a->DameTamMuestra()) {
                    EXPECT_EQ(0, std::memcmp(a->DameMuestra(), b->DameMuestra(), sizeof(float) * a->DameTamMuestra()))
                        << donde << " sample " << k;
                }
                EXPECT_EQ(a->DameLoopIni(), b->DameLoopIni()) << donde << " sample " << k;
                EXPECT_EQ(a->DameLoopFin(), b->DameLoopFin()) << donde << " sample " << k;
                EXPECT_EQ(a->DameTipoLoop(), b->DameTipoLoop()) << donde << " sample " << k;
                EXPECT_EQ(a->DameVolumen(), b->DameVolumen()) << donde << " sample " << k;
                EXPECT_EQ(a->DameRelNota(), b->DameRelNota()) << donde << " sample " << k;
                EXPECT_EQ(a->DameFineTune(), b->DameFineTune()) << donde << " sample " << k;
                EXPECT_EQ(a->DamePan(), b->DamePan()) << donde << " sample " << k;
                samples++;
            }
        }
    }
    // Files that aren't XM and folders that can't be opened are passed over silently, so these
    // totals prove that real modules, instruments and samples were compared.
    EXPECT_EQ(modulos, 3);
    EXPECT_GT(instrumentos, 10);
    EXPECT_GT(samples, 10);
}

}  // namespace
