/*
 * Checks the reading and writing of MOD music files, against bytes laid out by hand and against
 * each other. Reading tests fill a ModFichero, turn it into bytes and pass them to Lee, which
 * gathers song, error and warnings in a Carga. Writing tests build a song with Cancion and
 * SampleDe, get its bytes from Escribe, then look at fixed offsets or send the bytes back through
 * Lee. Those offsets come from the layout: a 20-byte title, 31 sample headers of 30 bytes, the
 * order length at 950, the order table at 952, the signature at 1080 and the patterns at 1084.
 */
#include "engine/mod.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/bytes.h"
#include "engine/cancion.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Building MOD files byte by byte

struct SampleMODDef {
    const char* nombre = "";
    // Length in 16-bit words, so the sample data takes twice as many bytes.
    uint16_t palabras = 0;
    uint8_t fine = 0;
    uint8_t volumen = 64;
    // Loop start and length are in words too: start 1 and length 2 mean bytes 2 to 6.
    uint16_t loopini = 0;
    uint16_t looplen = 0;
};

struct Celda {
    int canal, fila;
    uint8_t b[4];
};

class ModFichero {
public:
    // Without npatrones the pattern count is the highest order entry plus one, so {1, 0, 0, 3}
    // makes four patterns. The body reads this->orden because the parameter of the same name has
    // already been moved from.
    ModFichero(const char* firma, int canales, std::vector<uint8_t> orden, int npatrones = -1)
        : canales(canales), orden(std::move(orden)), firma(firma) {
        if (npatrones < 0) {
            npatrones = 0;
            for (uint8_t o : this->orden) npatrones = std::max(npatrones, o + 1);
        }
        patrones.assign(static_cast<size_t>(npatrones) * 64 * canales * 4, 0);
        samples.resize(31);
    }

    // Cells lie by pattern, then row, then channel, 4 bytes each. With 4 channels, row 2 of
    // channel 1 in pattern 0 starts at (2 * 4 + 1) * 4 = 36. Indexes are not checked, so they must
    // be inside the pattern data made by the constructor.
    void PonCelda(int patron, int fila, int canal, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
        const size_t p = ((static_cast<size_t>(patron) * 64 + fila) * canales + canal) * 4;
        patrones[p] = b0;
        patrones[p + 1] = b1;
        patrones[p + 2] = b2;
        patrones[p + 3] = b3;
    }

    // Numbers of two bytes go out high byte first. Changes to the public members made before this
    // call show up in the result, and orden must have at most 128 entries because it is copied
    // into a table of that size.
    std::vector<uint8_t> Bytes(const char* nombre = "mod song") const {
        CEscritorBytes w;
        w.Texto(nombre, 20);
        for (const SampleMODDef& s : samples) {
            w.Texto(s.nombre, 22);
            w.U16BE(s.palabras);
            w.U8(s.fine);
            w.U8(s.volumen);
            w.U16BE(s.loopini);
            w.U16BE(s.looplen);
        }
        w.U8(static_cast<uint8_t>(tamorden >= 0 ? tamorden : orden.size()));
        // A value that is not a plausible default, so a reader that took this byte for a restart
        // position would be noticed.
        w.U8(0x7F);
        std::vector<uint8_t> o(128, 0);
        std::copy(orden.begin(), orden.end(), o.begin());
        w.Bytes(o.data(), o.size());
        w.Bytes(firma, 4);
        w.Bytes(patrones.data(), patrones.size());
        // Each sample is a ramp that starts at its own volume and climbs by 3: volume 40 gives 40,
        // 43, 46. Samples with different volumes start differently, which shows whether the reader
        // found the right place.
        for (const SampleMODDef& s : samples)
            for (uint32_t k = 0; k < 2u * s.palabras; k++) w.U8(static_cast<uint8_t>(k * 3 + s.volumen));
        return w.Datos();
    }

    int canales;
    std::vector<uint8_t> orden;
    // Only the pointer is kept, so the text must outlive this object; Bytes takes 4 characters
    // from it.
    const char* firma;
    std::vector<uint8_t> patrones;
    std::vector<SampleMODDef> samples;
    // Order length to write in the header; a negative value means the real size of orden. Setting
    // it lower leaves entries in the table past the stated length.
    int tamorden = -1;
};

// What one load left behind. A null cancion means the load was refused and error says why; avisos
// can be filled even when there is a song.
struct Carga {
    std::unique_ptr<C_Cancion> cancion;
    std::string error;
    std::vector<std::string> avisos;
};

// Loads from memory, with no file involved. The song is taken out of the loader into a unique_ptr,
// and the error and warnings are copied, since the loader ends with this function.
Carga Lee(const std::vector<uint8_t>& datos) {
    C_LoaderMOD l;
    Carga c;
    l.LoadModule(datos.data(), datos.size());
    c.cancion.reset(l.QuitaCancion());
    c.error = l.DameError();
    c.avisos = l.DameAvisos();
    return c;
}

// A failed write marks the test as failed but does not stop it, so the caller goes on with
// whatever bytes are in d.
std::vector<uint8_t> Escribe(C_Cancion* c) {
    std::vector<uint8_t> d;
    EXPECT_TRUE(CSaverMOD::GrabaCabecera(c, d));
    return d;
}

// Reads a big-endian 16-bit number; p + 1 must be inside d.
uint16_t U16BEEn(const std::vector<uint8_t>& d, size_t p) { return static_cast<uint16_t>((d[p] << 8) | d[p + 1]); }

// mkdtemp overwrites the X characters in place, so the template has to be a writable array and not
// a pointer to a literal. Each call makes a new directory, so a test must keep the returned path
// to reach the same file again.
std::string TempPath(const char* nombre) {
    char plantilla[] = "/tmp/vx-mod-XXXXXX";
    const char* dir = mkdtemp(plantilla);
    return std::string(dir ? dir : "/tmp") + "/" + nombre;
}

// A song of n channels with one pattern and one instrument holding a sample.
std::unique_ptr<C_Cancion> Cancion(int canales, int npatrones = 1) {
    // The order list plays patterns 0 to npatrones - 1 once each. No instrument is added here:
    // tests that need samples attach their own.
    auto c = std::make_unique<C_Cancion>();
    c->PonNumCanales(canales);
    c->PonTamOrdenPatrones(npatrones);
    for (int i = 0; i < npatrones; i++) {
        c->PonOrdenPatrones(static_cast<unsigned short>(i), static_cast<unsigned short>(i));
        c->AnyadePatron(new C_Patron);
    }
    return c;
}

// For stereo the values are interleaved left and right, and the length handed over counts values,
// not frames: 8 values in 2 channels are 4 frames.
C_Sample* SampleDe(std::vector<float> valores, uint8_t canales = 1) {
    C_Sample* s = new C_Sample;
    float* v = new float[valores.size()];
    std::copy(valores.begin(), valores.end(), v);
    EXPECT_TRUE(s->PonMuestra(v, static_cast<uint32_t>(valores.size()), canales, true));
    return s;
}

// ---------------------------------------------------------------------------------------------
// Reading

TEST(MODReader, SignaturesGiveTheChannelCount) {
    const struct {
        const char* firma;
        int canales;  // 0: refused
    } casos[] = {
        {"M.K.", 4}, {"M!K!", 4}, {"OCTA", 8}, {"FLT4", 4}, {"TDZ6", 6}, {"CD81", 8},
        {"6CHN", 6}, {"2CHN", 2}, {"12CH", 12}, {"32CH", 32}, {"ABCD", 0}, {"FLT8", 0},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.firma);
        // A refused signature has no channel count of its own, so its file is built with 4
        // channels. It is then complete in every other way, and the signature is the reason for
        // the refusal.
        const int canales = k.canales ? k.canales : 4;
        const std::vector<uint8_t> d = ModFichero(k.firma, canales, {0}).Bytes();
        EXPECT_EQ(C_LoaderMOD::EsMOD(d.data(), d.size()), k.canales != 0);
        Carga c = Lee(d);
        if (k.canales == 0) {
            EXPECT_EQ(c.cancion, nullptr);
            EXPECT_FALSE(c.error.empty());
        } else {
            ASSERT_NE(c.cancion, nullptr) << c.error;
            EXPECT_EQ(c.cancion->DameNumCanales(), k.canales);
        }
    }
    // Claimed by the probe, but with no digit there is no channel count to read.
    const std::vector<uint8_t> d = ModFichero("xCHN", 4, {0}).Bytes();
    EXPECT_TRUE(C_LoaderMOD::EsMOD(d.data(), d.size()));
    EXPECT_EQ(Lee(d).cancion, nullptr);
    // One byte less than the 1084 of the header, so the signature is cut.
    EXPECT_FALSE(C_LoaderMOD::EsMOD(d.data(), 1083));
}

// The result is the lowest note whose period is not above the given one. 428 is the period of note
// 48, so 430 also gives 48, while 427 is already too small for it and gives 49. Period 0 means no
// note, and periods under 28 lie past the last playable note and give 96.
TEST(MODReader, PeriodsBecomeTheFirstNoteNotAboveThem) {
    const struct {
        uint16_t periodo;
        uint8_t nota;
    } casos[] = {{0, kNotaVacia}, {428, 48}, {430, 48}, {427, 49}, {1712, 24}, {3500, 0}, {4095, 0},
                 {3499, 12}, {28, 95}, {27, 96}, {1, 96}};
    for (const auto& k : casos) EXPECT_EQ(C_LoaderMOD::NotaDePeriodo(k.periodo), k.nota) << k.periodo;
}

TEST(MODReader, MapsTheCellFields) {
    ModFichero f("M.K.", 4, {0});
    // The instrument number is split: 1 from the high half of the first byte and F from the high
    // half of the third make 0x1F. The period is the 12 bits 0x1AC, and the low half of the third
    // byte is the effect.
    f.PonCelda(0, 0, 0, 0x11, 0xAC, 0xFC, 0x40);  // period 428, instrument 0x1F, C40
    f.PonCelda(0, 0, 1, 0x00, 0x00, 0x3A, 0x12);  // instrument 3, effect A12, no note
    f.PonCelda(0, 1, 3, 0x00, 0xD6, 0x0C, 0x50);  // period 214, C50: full volume, not 0xA0
    f.PonCelda(0, 1, 2, 0x00, 0x1B, 0x0C, 0xFF);  // period 27: no playable note; CFF never wraps
    Carga c = Lee(f.Bytes());
    ASSERT_NE(c.cancion, nullptr) << c.error;
    C_Patron* p = c.cancion->DamePatron(0);
    // DamePosTrack takes channel then row, while PonCelda takes row then channel.
    const C_PosTrack* a = p->DamePosTrack(0, 0);
    EXPECT_EQ(a->nota, 48);
    EXPECT_EQ(a->instrumento, 31);
    EXPECT_EQ(a->efecto, 0x0C);
    // The volume parameter is doubled, from MOD's 0 to 64 to the model's 0 to 128: 0x40 becomes
    // 0x80. Larger values such as 0x50 stop at 0x80 as well.
    EXPECT_EQ(a->parametro, 0x80);
    EXPECT_EQ(a->volumen, kVolumenVacio);
    const C_PosTrack* b = p->DamePosTrack(1, 0);
    EXPECT_EQ(b->nota, kNotaVacia);
    EXPECT_EQ(b->instrumento, 3);
    EXPECT_EQ(b->efecto, 0x0A);
    EXPECT_EQ(b->parametro, 0x12);
    EXPECT_EQ(p->DamePosTrack(3, 1)->nota, 60);
    EXPECT_EQ(p->DamePosTrack(3, 1)->parametro, 0x80);
    EXPECT_EQ(p->DamePosTrack(2, 1)->nota, kNotaVacia);
    EXPECT_EQ(p->DamePosTrack(2, 1)->parametro, 0x80);
}

TEST(MODReader, ReadsTheHeaderOrderListAndPatternCount) {
    // Order length 2, but an entry past it names pattern 3: four patterns are stored.
    ModFichero f("M.K.", 4, {1, 0, 0, 3});
    f.tamorden = 2;
    f.PonCelda(3, 63, 3, 0x01, 0x40, 0x00, 0x00);
    Carga c = Lee(f.Bytes("the name"));
    ASSERT_NE(c.cancion, nullptr) << c.error;
    C_Cancion* s = c.cancion.get();
    EXPECT_STREQ(s->DameNombre(), "the name");
    EXPECT_EQ(s->DameTamOrdenPatrones(), 2);
    EXPECT_EQ(s->DameOrdenPatrones(0), 1);
    EXPECT_EQ(s->DameOrdenPatrones(3), 3);
    // The header has 0x7F in the byte after the order length, and it must not end up as the
    // restart position.
    EXPECT_EQ(s->DameRestart(), 0);
    // MOD has no header field for speed, so the song must start from these fixed values.
    EXPECT_EQ(s->DameBPM(), 125);
    EXPECT_EQ(s->DameTempo(), 6);
    ASSERT_EQ(s->DameNumPatrones(), 4);
    EXPECT_EQ(s->DamePatron(3)->DameNumLineas(), 64);
    EXPECT_EQ(s->DamePatron(3)->DamePosTrack(3, 63)->nota, 53);  // period 320
}

TEST(MODReader, SamplesBecomeOneInstrumentEach) {
    ModFichero f("M.K.", 4, {0});
    f.samples[0] = {"first", 4, 0x07, 40, 1, 2};
    f.samples[1] = {"second", 3, 0x08, 0x7F, 0, 1};  // loop of one word: none
    f.samples[2] = {"", 0, 0x0F, 0, 0, 0};
    Carga c = Lee(f.Bytes());
    ASSERT_NE(c.cancion, nullptr) << c.error;
    C_Cancion* s = c.cancion.get();
    ASSERT_EQ(s->DameNumInstrumentos(), 31);
    C_Instrumento* a = s->DameInstrumento(0);
    EXPECT_STREQ(a->DameNombre(), "first");
    ASSERT_EQ(a->DameNumSamples(), 1);
    const C_Sample* x = a->DameSample(0);
    EXPECT_STREQ(x->GetName(), "");
    ASSERT_EQ(x->DameTamMuestra(), 8u);
    // Bytes are signed 8-bit values scaled by 256 to floats.
    EXPECT_EQ(x->DameMuestra()[0], 40 * 256.0f);
    EXPECT_EQ(x->DameMuestra()[1], 43 * 256.0f);
    // The fine tune is a signed 4-bit number times 16: 7 gives 112, 8 stands for -8 and gives
    // -128, and 0x0F stands for -1 and gives -16.
    EXPECT_EQ(x->DameFineTune(), 112);
    EXPECT_EQ(x->DameVolumen(), 80);
    EXPECT_EQ(x->DameTipoLoop(), kLoopNormal);
    EXPECT_EQ(x->DameLoopIni(), 2u);
    EXPECT_EQ(x->DameLoopFin(), 6u);
    EXPECT_EQ(x->DameBitsOriginales(), 8);
    const C_Sample* y = s->DameInstrumento(1)->DameSample(0);
    EXPECT_EQ(y->DameFineTune(), -128);
    // The header says 0x7F, which is cut to 64 and then doubled to 128.
    EXPECT_EQ(y->DameVolumen(), 128);
    EXPECT_EQ(y->DameTipoLoop(), kLoopNinguno);
    // The second sample's data starts right after the first's.
    EXPECT_EQ(y->DameMuestra()[0], static_cast<float>(static_cast<int8_t>(0x7F)) * 256.0f);
    EXPECT_EQ(s->DameInstrumento(2)->DameSample(0)->DameTamMuestra(), 0u);
    EXPECT_EQ(s->DameInstrumento(2)->DameSample(0)->DameFineTune(), -16);
    // The comments text is the 31 sample names with a carriage return after each, empty names
    // included.
    std::string comentarios = "first\rsecond\r";
    for (int i = 2; i < 31; i++) comentarios += "\r";
    EXPECT_EQ(s->DameComments(), comentarios);
}

// Lengths of 32768 words and more use the length field's top bit: dropping it cut the sample
// and read every later sample from the wrong place.
TEST(MODReader, SampleLengthsUseAll16Bits) {
    ModFichero f("M.K.", 4, {0});
    // 0x8001 words are 65538 bytes, or 0x10002. With the top bit dropped it would be 1 word, and
    // the next sample would be read from inside this one.
    f.samples[0] = {"long", 0x8001, 0, 64, 0x8000, 1};
    f.samples[1] = {"after", 2, 0, 10, 0, 0};
    Carga c = Lee(f.Bytes());
    ASSERT_NE(c.cancion, nullptr) << c.error;
    const C_Sample* a = c.cancion->DameInstrumento(0)->DameSample(0);
    EXPECT_EQ(a->DameTamMuestra(), 0x10002u);
    EXPECT_EQ(a->DameLoopIni(), 0x10000u);
    const C_Sample* b = c.cancion->DameInstrumento(1)->DameSample(0);
    ASSERT_EQ(b->DameTamMuestra(), 4u);
    EXPECT_EQ(b->DameMuestra()[0], 10 * 256.0f);
    EXPECT_TRUE(c.avisos.empty());
}

TEST(MODReader, MoreChannelsThanTheModelHoldsKeepsTheFirst64InStep) {
    ModFichero f("99CH", 99, {0});
    f.PonCelda(0, 0, 63, 0x01, 0xAC, 0x10, 0x00);
    // Channel 98 is past the 64 that are kept, but its bytes still have to be stepped over. A row
    // takes 99 * 4 = 396 bytes; advancing by 64 cells would take channel 64 of row 0 for the start
    // of row 1, and the cell set there on the next line would not be found.
    f.PonCelda(0, 0, 98, 0x01, 0xAC, 0x20, 0x00);
    f.PonCelda(0, 1, 0, 0x00, 0xD6, 0x30, 0x00);
    Carga c = Lee(f.Bytes());
    ASSERT_NE(c.cancion, nullptr) << c.error;
    EXPECT_EQ(c.cancion->DameNumCanales(), 64);
    EXPECT_EQ(c.cancion->DamePatron(0)->DamePosTrack(63, 0)->instrumento, 1);
    EXPECT_EQ(c.cancion->DamePatron(0)->DamePosTrack(0, 1)->instrumento, 3);
    EXPECT_EQ(c.cancion->DamePatron(0)->DamePosTrack(0, 1)->nota, 60);
}

// Cut in the patterns: no song and a reason. Cut in the sample data: the song with the data
// that is there, said as a warning.
TEST(MODReader, EveryTruncationFailsCleanlyOrKeepsWhatIsThere) {
    ModFichero f("M.K.", 4, {0, 1});
    f.samples[0] = {"a", 3, 0, 64, 0, 0};
    f.samples[4] = {"b", 2, 0, 64, 0, 0};
    const std::vector<uint8_t> entero = f.Bytes();
    // Two patterns of 64 rows, 4 channels and 4 bytes are 1024 bytes each. The samples add 6 and 4
    // bytes.
    const size_t patrones = 1084 + 2 * 1024;
    ASSERT_EQ(entero.size(), patrones + 10);
    for (size_t n = 0; n < entero.size(); n++) {
        Carga c = Lee(std::vector<uint8_t>(entero.begin(), entero.begin() + n));
        if (n < patrones) {
            EXPECT_EQ(c.cancion, nullptr) << n;
            EXPECT_FALSE(c.error.empty()) << n;
            continue;
        }
        ASSERT_NE(c.cancion, nullptr) << n;
        const size_t hay = n - patrones;
        EXPECT_EQ(c.cancion->DameInstrumento(0)->DameSample(0)->DameTamMuestra(), std::min<size_t>(hay, 6));
        EXPECT_EQ(c.cancion->DameInstrumento(4)->DameSample(0)->DameTamMuestra(), hay > 6 ? hay - 6 : 0);
        // One warning for each sample that comes up short. With 3 bytes of data both samples lack
        // some, so there are two; with 8 the first has its 6 and the second gets 2 of 4, so there
        // is one.
        EXPECT_EQ(c.avisos.size(), hay < 6 ? 2u : 1u) << n;
    }
    Carga c = Lee(entero);
    ASSERT_NE(c.cancion, nullptr);
    EXPECT_TRUE(c.avisos.empty());
}

TEST(MODReader, HugeOrderEntriesNeedTheirPatternsInTheFile) {
    // An order entry of 255 claims 256 patterns: refused before any is made.
    ModFichero f("32CH", 32, {0});
    std::vector<uint8_t> d = f.Bytes();
    // Entry 100 of the order table, well past the order length of 1, still counts. 256 patterns of
    // 32 channels would need 256 * 8192 bytes, about 2 MB, and the file has one pattern.
    d[952 + 100] = 255;
    Carga c = Lee(d);
    EXPECT_EQ(c.cancion, nullptr);
    EXPECT_NE(c.error.find("cut short"), std::string::npos) << c.error;
}

TEST(MODReader, IsAndLoadGoThroughTheFile) {
    const std::string ruta = TempPath("song.mod");
    ASSERT_TRUE(GuardaFicheroSeguro(ruta.c_str(), ModFichero("8CHN", 8, {0}).Bytes()));
    C_LoaderMOD loader;
    EXPECT_TRUE(loader.Is(ruta.c_str()));
    TLoaderModsError errores;
    std::unique_ptr<C_Cancion> c(loader.Load(ruta.c_str(), &errores));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->DameNumCanales(), 8);
    EXPECT_EQ(errores.count, 0);

    std::vector<uint8_t> corto = ModFichero("8CHN", 8, {0}).Bytes();
    // An 8-channel pattern takes 2048 bytes, so the file would need 3132; the cut falls inside the
    // pattern.
    corto.resize(2000);
    ASSERT_TRUE(GuardaFicheroSeguro(ruta.c_str(), corto));
    EXPECT_EQ(loader.Load(ruta.c_str(), &errores), nullptr);
    // The same errores was used for the good load and stayed at 0, so this one comes from the cut
    // file.
    EXPECT_EQ(errores.count, 1);

    ASSERT_TRUE(GuardaFicheroSeguro(ruta.c_str(), std::vector<uint8_t>(500, 0)));
    EXPECT_FALSE(loader.Is(ruta.c_str()));
    std::remove(ruta.c_str());
    EXPECT_FALSE(loader.Is(ruta.c_str()));
    // A missing file must fail even when the caller passes no place for errors.
    EXPECT_EQ(loader.Load(ruta.c_str(), nullptr), nullptr);
    EXPECT_FALSE(loader.Is(nullptr));
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST(MODWriter, SignatureFollowsTheChannelCount) {
    // Up to 9 channels the count takes one digit before CHN, from 10 on two digits before CH. Four
    // channels also use this form and not M.K. Above 32 the writer keeps the first 32 and says so
    // in the signature, so that header and pattern size agree.
    const struct {
        int canales;
        const char* firma;
    } casos[] = {{2, "2CHN"}, {4, "4CHN"}, {6, "6CHN"}, {8, "8CHN"}, {10, "10CH"}, {16, "16CH"},
                 {32, "32CH"}, {3, "3CHN"}, {11, "11CH"}, {40, "32CH"}, {64, "32CH"}};
    for (const auto& k : casos) {
        auto c = Cancion(k.canales);
        const std::vector<uint8_t> d = Escribe(c.get());
        EXPECT_EQ(std::string(d.begin() + 1080, d.begin() + 1084), k.firma) << k.canales;
        const int n = std::min(k.canales, 32);
        EXPECT_EQ(d.size(), 1084u + 64u * n * 4u);
        Carga r = Lee(d);
        ASSERT_NE(r.cancion, nullptr);
        EXPECT_EQ(r.cancion->DameNumCanales(), n);
    }
}

TEST(MODWriter, WritesSampleHeaders) {
    auto c = Cancion(4);
    for (int i = 0; i < 6; i++) c->AnyadeInstrumento(new C_Instrumento);
    // 23 characters, one more than the field holds: the plus sign is lost and no terminating zero
    // is written. The name comes from the instrument, not from its sample.
    c->DameInstrumento(0)->PonNombre("a name of exactly 22 c+");
    const struct {
        int8_t fine;
        int8_t escrito;
    } finos[] = {{-1, 0}, {-16, -1}, {112, 7}, {-128, -8}, {15, 0}};
    for (int i = 0; i < 5; i++) {
        C_Sample* s = SampleDe(std::vector<float>(100, 0.0f));
        s->PonFineTune(finos[i].fine);
        s->PonVolumen(static_cast<uint8_t>(20 * i + 1));
        c->DameInstrumento(i)->AnyadeSample(s);
    }
    C_Sample* bucle = c->DameInstrumento(1)->DameSample(0);
    // Ping-pong is written with the same two loop fields as a normal loop, since MOD has one kind.
    bucle->PonTipoLoop(kLoopPingPong);
    bucle->PonLoopIni(11);
    bucle->PonLoopFin(200);  // past the end: cut to it
    c->DameInstrumento(2)->DameSample(0)->PonLoopIni(20);  // no loop: zeros
    c->DameInstrumento(2)->DameSample(0)->PonLoopFin(40);
    const std::vector<uint8_t> d = Escribe(c.get());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d[20]), 22), "a name of exactly 22 c");
    for (int i = 0; i < 5; i++) {
        const size_t h = 20 + 30 * i;
        EXPECT_EQ(U16BEEn(d, h + 22), 50) << i;
        EXPECT_EQ(static_cast<int8_t>(d[h + 24]), finos[i].escrito) << i;
        EXPECT_EQ(d[h + 25], (20 * i + 1) / 2) << i;
    }
    // Byte 11 falls in word 5. The end is cut from 200 to 100 bytes, which is word 50, so the
    // length is 50 - 5 = 45.
    EXPECT_EQ(U16BEEn(d, 20 + 30 + 26), 5);   // loop start in words
    EXPECT_EQ(U16BEEn(d, 20 + 30 + 28), 45);  // up to the end
    EXPECT_EQ(U16BEEn(d, 20 + 60 + 26), 0);
    EXPECT_EQ(U16BEEn(d, 20 + 60 + 28), 0);
    // Slot 5 has no sample, slot 6 no instrument.
    for (int i : {5, 6}) {
        EXPECT_EQ(U16BEEn(d, 20 + 30 * i + 22), 0);
        EXPECT_EQ(d[20 + 30 * i + 25], 64);
    }
}

TEST(MODWriter, WritesPatternsUpToTheHighestOrderEntry) {
    auto c = Cancion(4, 3);
    // The highest entry decides how many patterns are written: 10 means 11 patterns, though the
    // song has 3. The other 8 must come out as zeros, or the file would be shorter than its order
    // table claims.
    c->PonOrdenPatrones(100, 10);  // past the order length, still written
    C_PosTrack* t = c->DamePatron(0)->DamePosTrack(1, 2);
    t->nota = 48;
    t->instrumento = 0x1A;
    t->efecto = 0x0C;
    t->parametro = 0x80;
    c->DamePatron(2)->PonNumLineas(80);
    c->DamePatron(2)->DamePosTrack(0, 70)->nota = 30;  // rows past 63 are not written
    const std::vector<uint8_t> d = Escribe(c.get());
    EXPECT_EQ(d[950], 3);
    EXPECT_EQ(d.size(), 1084u + 11u * 1024u);
    const size_t p = 1084 + (2 * 4 + 1) * 4;
    // Period 428 is 0x1AC and the instrument 0x1A is split around it: 0x10 with 0x1, then 0xAC,
    // then 0xA with effect C. Parameter 0x80 is halved to 0x40.
    EXPECT_EQ(d[p], 0x11);
    EXPECT_EQ(d[p + 1], 0xAC);
    EXPECT_EQ(d[p + 2], 0xAC);
    EXPECT_EQ(d[p + 3], 0x40);
    // Row 70 of pattern 2, if written, would land in row 6 of pattern 3, inside this range.
    for (size_t k = 1084 + 3 * 1024; k < d.size(); k++) ASSERT_EQ(d[k], 0) << k;
}

// What MOD cannot hold is dropped, not passed through to mean something else.
TEST(MODWriter, DropsInstrumentsPast31AndOwnEffects) {
    auto c = Cancion(4);
    const struct {
        uint8_t ins, efecto, par;
        uint8_t b0, b2, b3;
    } casos[] = {
        {31, 0x0F, 0x06, 0x11, 0xFF, 0x06},
        {32, 0x00, 0x00, 0x01, 0x00, 0x00},   // instrument 32: none, not sample 32
        {0x80, 0x01, 0x02, 0x01, 0x01, 0x02},  // 128 would set the period's top bit
        {5, 0x10, 0x33, 0x01, 0x50, 0x00},     // own effects: not arpeggio or portamento
        {5, 0x13, 0x33, 0x01, 0x50, 0x00},
    };
    for (int i = 0; i < 5; i++) {
        C_PosTrack* t = c->DamePatron(0)->DamePosTrack(0, i);
        t->nota = 48;
        t->instrumento = casos[i].ins;
        t->efecto = casos[i].efecto;
        t->parametro = casos[i].par;
    }
    const std::vector<uint8_t> d = Escribe(c.get());
    for (int i = 0; i < 5; i++) {
        // A row is 4 channels of 4 bytes, so channel 0 of row i is 16 bytes after that of the row
        // before.
        const size_t p = 1084 + i * 16;
        EXPECT_EQ(d[p], casos[i].b0) << i;
        EXPECT_EQ(d[p + 2], casos[i].b2) << i;
        EXPECT_EQ(d[p + 3], casos[i].b3) << i;
    }
}

TEST(MODWriter, OrderListLongerThanMODHoldsIsCut) {
    auto c = Cancion(4);
    c->PonTamOrdenPatrones(200);
    const std::vector<uint8_t> d = Escribe(c.get());
    EXPECT_EQ(d[950], 128);
    Carga r = Lee(d);
    ASSERT_NE(r.cancion, nullptr);
    EXPECT_EQ(r.cancion->DameTamOrdenPatrones(), 128);
}

// The header holds 16 bits of words; longer samples are cut there, and the data written
// agrees with the header, so what follows stays in place.
TEST(MODWriter, LongSamplesAreCutWhereTheHeaderEnds) {
    auto c = Cancion(4);
    C_Instrumento* a = new C_Instrumento;
    std::vector<float> largo(140000);
    // Whole multiples of 256 survive the trip through 8 bits unchanged, so the values read back
    // can be compared exactly.
    for (size_t k = 0; k < largo.size(); k++) largo[k] = static_cast<float>(static_cast<int8_t>(k)) * 256.0f;
    C_Sample* s = SampleDe(largo);
    s->PonTipoLoop(kLoopNormal);
    s->PonLoopIni(100000);
    s->PonLoopFin(139000);
    a->AnyadeSample(s);
    c->AnyadeInstrumento(a);
    C_Instrumento* b = new C_Instrumento;
    b->AnyadeSample(SampleDe({512.0f, -512.0f, 300.0f, -32768.0f, 40000.0f, 1e30f}));
    c->AnyadeInstrumento(b);
    const std::vector<uint8_t> d = Escribe(c.get());
    EXPECT_EQ(U16BEEn(d, 20 + 22), 0xFFFF);
    // The first sample is cut to 0xFFFF words, 131070 bytes, and the second adds 6.
    EXPECT_EQ(d.size(), 1084u + 1024u + 2u * 0xFFFF + 6u);
    Carga r = Lee(d);
    ASSERT_NE(r.cancion, nullptr) << r.error;
    const C_Sample* x = r.cancion->DameInstrumento(0)->DameSample(0);
    ASSERT_EQ(x->DameTamMuestra(), 2u * 0xFFFF);
    EXPECT_EQ(x->DameMuestra()[131069], largo[131069]);
    EXPECT_EQ(x->DameLoopIni(), 100000u);
    // The loop end at 139000 is past the cut, so it moves to the new end; the start at 100000 is
    // before it and stays.
    EXPECT_EQ(x->DameLoopFin(), 2u * 0xFFFF);
    const C_Sample* y = r.cancion->DameInstrumento(1)->DameSample(0);
    ASSERT_EQ(y->DameTamMuestra(), 6u);
    // Values drop to whole steps of 256, so 300 becomes 256. Anything above the largest signed
    // byte stops at 127 steps instead of wrapping to a negative value, even 1e30, which no integer
    // type could hold.
    const float esperado[] = {512.0f, -512.0f, 256.0f, -32768.0f, 127 * 256.0f, 127 * 256.0f};
    for (int k = 0; k < 6; k++) EXPECT_EQ(y->DameMuestra()[k], esperado[k]) << k;
}

TEST(MODWriter, StereoSamplesWriteTheirLeftValues) {
    auto c = Cancion(4);
    C_Instrumento* a = new C_Instrumento;
    // The left values are 256, 512, 768 and 1024: 8 values in, 4 bytes out.
    a->AnyadeSample(SampleDe({256.0f, -256.0f, 512.0f, -512.0f, 768.0f, 0.0f, 1024.0f, 0.0f}, 2));
    c->AnyadeInstrumento(a);
    Carga r = Lee(Escribe(c.get()));
    ASSERT_NE(r.cancion, nullptr);
    const C_Sample* x = r.cancion->DameInstrumento(0)->DameSample(0);
    ASSERT_EQ(x->DameTamMuestra(), 4u);
    EXPECT_EQ(x->DameMuestra()[1], 512.0f);
    EXPECT_EQ(x->DameMuestra()[3], 1024.0f);
}

// Each value is chosen so that MOD can hold it exactly; a value outside these limits would make
// the comparison fail although the writer is right.
TEST(MODWriter, RoundTripKeepsWhatMODHolds) {
    auto a = Cancion(6, 2);
    a->PonNombre("round trip");
    a->PonOrdenPatrones(2, 1);
    a->PonTamOrdenPatrones(3);
    for (int p = 0; p < 2; p++)
        for (int l = 0; l < 64; l += 2) {
            C_PosTrack* t = a->DamePatron(p)->DamePosTrack((l / 2) % 6, l);
            // Notes stay between 12 and 95, where each has a period of its own.
            t->nota = static_cast<uint8_t>(12 + (l + p * 7) % 84);
            t->instrumento = static_cast<uint8_t>(1 + l % 31);
            t->efecto = static_cast<uint8_t>(l % 16);
            // Volume parameters are halved on writing and doubled on reading, so they must be even
            // and at most 0x80; here they reach 120.
            t->parametro = static_cast<uint8_t>(t->efecto == 0x0C ? l * 2 : l * 3 + p);
        }
    for (int i = 0; i < 31; i++) {
        C_Instrumento* ins = new C_Instrumento;
        ins->PonNombre(("sample " + std::to_string(i)).c_str());
        // Lengths are even because the header counts words: from 4 values up to 64.
        std::vector<float> v(2 * (i + 2));
        for (size_t k = 0; k < v.size(); k++) v[k] = static_cast<float>((static_cast<int>(k * 37 + i) % 256) - 128) * 256.0f;
        C_Sample* s = SampleDe(v);
        s->PonVolumen(static_cast<uint8_t>(4 * i));
        // Multiples of 16 from -128 to 112, the 16 steps that fit in MOD's 4 bits.
        s->PonFineTune(static_cast<int8_t>(16 * ((i % 16) - 8)));
        if (i % 2) {
            s->PonTipoLoop(kLoopNormal);
            s->PonLoopIni(2);
            // The shortest looped sample has 6 values, so its loop is 4 bytes, 2 words. A loop of
            // one word would be read back as no loop.
            s->PonLoopFin(static_cast<uint32_t>(v.size()));
        }
        ins->AnyadeSample(s);
        a->AnyadeInstrumento(ins);
    }
    a->Revisar();
    Carga r = Lee(Escribe(a.get()));
    ASSERT_NE(r.cancion, nullptr) << r.error;
    C_Cancion* b = r.cancion.get();
    EXPECT_STREQ(b->DameNombre(), "round trip");
    EXPECT_EQ(b->DameNumCanales(), 6);
    EXPECT_EQ(b->DameTamOrdenPatrones(), 3);
    EXPECT_EQ(b->DameOrdenPatrones(2), 1);
    for (int p = 0; p < 2; p++)
        for (int ch = 0; ch < 6; ch++)
            for (int l = 0; l < 64; l++) {
                const C_PosTrack* x = a->DamePatron(p)->DamePosTrack(ch, l);
                const C_PosTrack* y = b->DamePatron(p)->DamePosTrack(ch, l);
                ASSERT_TRUE(x->nota == y->nota && x->instrumento == y->instrumento && x->volumen == y->volumen &&
                            x->efecto == y->efecto && x->parametro == y->parametro)
                    << p << " " << ch << " " << l;
            }
    for (int i = 0; i < 31; i++) {
        const C_Sample* x = a->DameInstrumento(i)->DameSample(0);
        const C_Sample* y = b->DameInstrumento(i)->DameSample(0);
        EXPECT_STREQ(a->DameInstrumento(i)->DameNombre(), b->DameInstrumento(i)->DameNombre());
        ASSERT_EQ(x->DameTamMuestra(), y->DameTamMuestra()) << i;
        for (uint32_t k = 0; k < x->DameTamMuestra(); k++) ASSERT_EQ(x->DameMuestra()[k], y->DameMuestra()[k]);
        EXPECT_EQ(x->DameVolumen(), y->DameVolumen()) << i;
        EXPECT_EQ(x->DameFineTune(), y->DameFineTune()) << i;
        EXPECT_EQ(x->DameTipoLoop(), y->DameTipoLoop()) << i;
        EXPECT_EQ(x->DameLoopIni(), y->DameLoopIni()) << i;
        EXPECT_EQ(x->DameLoopFin(), y->DameLoopFin()) << i;
    }
}

TEST(MODWriter, SaveWritesTheFileAndReportsAFullDisk) {
    auto c = Cancion(4);
    const std::string ruta = TempPath("saved.mod");
    CSaverMOD saver;
    ASSERT_EQ(saver.Save(ruta.c_str(), c.get()), 0);
    std::vector<uint8_t> escrito;
    ASSERT_TRUE(LeeFicheroEntero(ruta.c_str(), escrito));
    EXPECT_EQ(escrito, Escribe(c.get()));
    // From here a write is made to fail after 10 bytes. The new name lies at the very start of the
    // file, so even those few bytes would show if they had replaced the old contents.
    SimulaDiscoLlenoTrasBytes(10);
    c->PonNombre("changed");
    EXPECT_EQ(saver.Save(ruta.c_str(), c.get()), 1);
    SimulaDiscoLlenoTrasBytes(-1);
    std::vector<uint8_t> despues;
    ASSERT_TRUE(LeeFicheroEntero(ruta.c_str(), despues));
    // A failed save must leave the earlier file whole.
    EXPECT_EQ(despues, escrito);
    EXPECT_EQ(saver.Save(ruta.c_str(), nullptr), 1);
    std::remove(ruta.c_str());
}

// Inputs the fuzzer once found troublesome: they load or fail, never crash.
TEST(MODReader, FuzzRegressionsLoadWithoutCrashing) {
    std::string dir = __FILE__;
    // The inputs are found from the path of this source as given to the compiler, so the test
    // skips when that path cannot be reached at run time.
    dir = dir.substr(0, dir.rfind('/')) + "/../fuzz/regressions/mod";
    DIR* d = opendir(dir.c_str());
    if (!d) GTEST_SKIP() << "no regression inputs in " << dir;
    int n = 0;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const std::string ruta = dir + "/" + e->d_name;
        C_LoaderMOD loader;
        std::unique_ptr<C_Cancion> c(loader.Load(ruta.c_str(), nullptr));
        // A song that loads is also written, since odd values can pass the reader and trouble the
        // writer. The result is not checked: surviving both steps is the test.
        if (c) {
            std::vector<uint8_t> salida;
            CSaverMOD::GrabaCabecera(c.get(), salida);
        }
        n++;
    }
    closedir(d);
    if (n == 0) GTEST_SKIP() << "no regression inputs in " << dir;
}

}  // namespace
