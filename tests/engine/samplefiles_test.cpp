/*
 * Tests the readers and writers of single sample and instrument files (WAV, raw, IFF, XI) and the
 * C_SndPlayer calls that choose a reader. The helpers at the top build input files byte by byte in
 * memory; a test then writes them to a private folder and loads them by path, or passes the bytes
 * to CargaDeMemoria. Sample values are compared as floats on a 16-bit scale, whatever width the
 * file had. A loader's error text and rate describe its latest load, so a test reads them before
 * using the same loader again.
 */
#include "engine/samplefiles.h"

#include <gtest/gtest.h>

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
#include "engine/instrumento.h"
#include "engine/m3saver.h"
#include "engine/sample.h"
#include "engine/sndplayer.h"
#include "engine/xm.h"
#include "tests/engine/xi_desde_xm.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Helpers

// A private folder for the files of one test, removed with everything in it.
class Carpeta {
public:
    // mkdtemp replaces the six X's in place, so the template has to be a writable array and not a
    // pointer to a literal. ruta takes its own copy because the array ends with the constructor.
    Carpeta() {
        char plantilla[] = "/tmp/vx-samples-XXXXXX";
        const char* d = mkdtemp(plantilla);
        ruta = d ? d : "/tmp";
    }
    // Clears the folder one level deep, with no descent into subfolders, because rmdir only
    // removes an empty folder. readdir also lists "." and "..", which have to be skipped.
    ~Carpeta() {
        if (DIR* d = opendir(ruta.c_str())) {
            while (dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                    std::remove((ruta + "/" + e->d_name).c_str());
            closedir(d);
        }
        rmdir(ruta.c_str());
    }
    // Writes datos under nombre in the folder and returns the full path. "wb" truncates, so a loop
    // can reuse one name for a series of files, and empty data still leaves a file of zero length.
    // The path comes back even if the file could not be opened; the loader under test then shows
    // it.
    std::string Fichero(const char* nombre, const std::vector<uint8_t>& datos) const {
        const std::string p = ruta + "/" + nombre;
        FILE* f = std::fopen(p.c_str(), "wb");
        if (f) {
            if (!datos.empty()) std::fwrite(datos.data(), 1, datos.size(), f);
            std::fclose(f);
        }
        return p;
    }
    // Joins the names and creates nothing, so it serves for output paths as well as for files that
    // have to be missing.
    std::string Ruta(const char* nombre) const { return ruta + "/" + nombre; }

private:
    std::string ruta;
};

// The result of the read is not checked here; callers compare the size or the bytes, so a failed
// read shows up there.
std::vector<uint8_t> Lee(const std::string& p) {
    std::vector<uint8_t> d;
    LeeFicheroEntero(p.c_str(), d);
    return d;
}

bool Existe(const std::string& p) { return access(p.c_str(), F_OK) == 0; }

// Copies exactly four characters and no terminator, so a shorter name carries its own padding, as
// "fmt " does.
void Id(CEscritorBytes& w, const char* id) { w.Bytes(id, 4); }

// A RIFF chunk: id, size and body, with the pad byte after an odd body unless told otherwise.
void Chunk(CEscritorBytes& w, const char* id, const std::vector<uint8_t>& cuerpo, bool pad = true) {
    Id(w, id);
    // The size counts the body alone. A 15-byte body is written with size 15 but takes 16 bytes
    // when padded, and the reader has to skip the extra byte by itself.
    w.U32(static_cast<uint32_t>(cuerpo.size()));
    w.Bytes(cuerpo.data(), cuerpo.size());
    if (pad && (cuerpo.size() & 1)) w.U8(0);
}

// Builds the body of a format chunk; extra is the number of bytes after the basic 16. The first
// two of them hold the length of the rest: extra 2 gives 18 bytes with a length of 0, extra 24
// gives 40 bytes with a length of 22. Byte rate and frame size are derived, so 44100 Hz, 2
// channels and 16 bits give 176400 and 4.
std::vector<uint8_t> Fmt(uint16_t formato, uint16_t canales, uint32_t rate, uint16_t bits, size_t extra = 0) {
    CEscritorBytes w;
    w.U16(formato);
    w.U16(canales);
    w.U32(rate);
    w.U32(rate * canales * bits / 8);
    w.U16(static_cast<uint16_t>(canales * bits / 8));
    w.U16(bits);
    if (extra >= 2) w.U16(static_cast<uint16_t>(extra - 2));
    if (extra > 2) w.Ceros(extra - 2);
    return w.Datos();
}

// Packs the values as consecutive 16-bit words; for stereo the caller interleaves left and right.
std::vector<uint8_t> Datos16(const std::vector<int16_t>& v) {
    CEscritorBytes w;
    for (int16_t x : v) w.I16(x);
    return w.Datos();
}

// RIFF header (size patched to the real size unless riff says otherwise) over the body.
std::vector<uint8_t> Riff(const CEscritorBytes& cuerpo, int64_t riff = -1) {
    CEscritorBytes w;
    Id(w, "RIFF");
    // The size covers the "WAVE" tag and the body but not the 8 bytes before them, hence the 4.
    // riff is 64 bits wide so that a test can pass the full 0xFFFFFFFF while -1 still means "work
    // it out".
    w.U32(riff >= 0 ? static_cast<uint32_t>(riff) : static_cast<uint32_t>(4 + cuerpo.Datos().size()));
    Id(w, "WAVE");
    w.Bytes(cuerpo.Datos().data(), cuerpo.Datos().size());
    return w.Datos();
}

// The smallest usual layout: 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk
// header, so the values begin at byte 44. Format tag 1 is PCM.
std::vector<uint8_t> WavSimple(uint16_t canales, uint32_t rate, uint16_t bits, const std::vector<uint8_t>& datos) {
    CEscritorBytes c;
    Chunk(c, "fmt ", Fmt(1, canales, rate, bits));
    Chunk(c, "data", datos);
    return Riff(c);
}

// One sample as ConstruyeXI is to write it. The defaults give an 8-bit sample without a loop, at
// volume 64 and with no retuning, so a test sets only the fields it is about. The loop fields and
// longitud are written as given, without being checked against valores, which lets a test build
// headers that disagree with the data.
struct SampleXI {
    std::string nombre;
    bool bits16 = false;
    std::vector<int> valores;  // the decoded values (int8 or int16 range)
    uint32_t loopini = 0;      // bytes, as the file stores them
    uint32_t looplargo = 0;
    uint8_t tipoloop = 0;
    uint8_t volumen = 64;
    int8_t finetune = 0;
    uint8_t pan = 128;
    int8_t relnota = 0;
    int64_t longitud = -1;     // bytes declared; -1 = those of the values
};

// An XI file; declarados overrides the sample count written at 296.
std::vector<uint8_t> ConstruyeXI(const std::vector<SampleXI>& samples, int declarados = -1, const char* nombre = "Piano") {
    // The fields have fixed widths, so their offsets are constant: note map at 66, envelope points
    // at 162 and 210, point counts at 258 and 259, envelope flags at 266 and 267, fade-out at 272,
    // sample count at 296, first sample header at 298. Tests patch and cut the result at these
    // offsets, so a change of any width here breaks them.
    CEscritorBytes w;
    w.Bytes("Extended Instrument: ", 21);
    w.Texto(nombre, 22);
    w.U8(0x1A);
    w.Texto("Handmade", 20);
    w.U16(0x0102);
    // Notes 0 to 47 play sample 0 and notes 48 to 95 play sample 1, even when fewer samples are
    // written.
    for (int n = 0; n < 96; n++) w.U8(static_cast<uint8_t>(n < 48 ? 0 : 1));
    // Twelve point slots are always written, whatever the point count says further on. Slot 3
    // holds x 30 and y 64 - 12 = 52, which a test checks.
    for (int i = 0; i < 12; i++) {  // volume envelope
        w.U16(static_cast<uint16_t>(i * 10));
        w.U16(static_cast<uint16_t>(64 - i * 4));
    }
    for (int i = 0; i < 12; i++) {  // pan envelope
        w.U16(static_cast<uint16_t>(i * 5));
        w.U16(32);
    }
    w.U8(6);   // volume points
    w.U8(3);   // pan points
    w.U8(2);   // volume sustain
    w.U8(1);   // volume loop start
    w.U8(4);   // volume loop end
    w.U8(0);   // pan sustain
    w.U8(0);   // pan loop start
    w.U8(2);   // pan loop end
    w.U8(1 | 2);  // volume: on, sustain
    w.U8(1 | 4);  // pan: on, loop
    w.Ceros(4);   // vibrato
    w.U16(512);   // fade-out
    w.Ceros(22);
    w.U16(static_cast<uint16_t>(declarados >= 0 ? declarados : static_cast<int>(samples.size())));
    // The file holds all the sample headers first and the data after them, so the encoded data is
    // kept aside until the last header is out.
    std::vector<std::vector<uint8_t>> datos;
    for (const SampleXI& s : samples) {
        CEscritorBytes d;
        // Values are stored as differences from the one before, starting from 0 for each sample.
        // The cast lets a difference wrap: from 127 to -128 is -255, stored as 1 in a byte, and a
        // reader adding 1 to 127 in 8 bits lands on -128 again.
        int anterior = 0;
        for (int v : s.valores) {
            if (s.bits16)
                d.I16(static_cast<int16_t>(v - anterior));
            else
                d.I8(static_cast<int8_t>(v - anterior));
            anterior = v;
        }
        datos.push_back(d.Datos());
        w.U32(s.longitud >= 0 ? static_cast<uint32_t>(s.longitud) : static_cast<uint32_t>(d.Datos().size()));
        w.U32(s.loopini);
        w.U32(s.looplargo);
        w.U8(s.volumen);
        w.I8(s.finetune);
        // The low bits give the loop kind and bit 0x10 marks 16-bit data, so both share one byte.
        w.U8(static_cast<uint8_t>(s.tipoloop | (s.bits16 ? 0x10 : 0)));
        w.U8(s.pan);
        w.I8(s.relnota);
        w.U8(0);
        w.Texto(s.nombre.c_str(), 22);
    }
    for (const auto& d : datos) w.Bytes(d.data(), d.size());
    return w.Datos();
}

// Copies the sample's values out so they can be compared as a vector. A null sample, or one
// without data, gives an empty vector rather than a crash in the test.
std::vector<float> Valores(C_Sample* s) {
    std::vector<float> v;
    if (s && s->DameMuestra()) v.assign(s->DameMuestra(), s->DameMuestra() + s->DameTamMuestra());
    return v;
}

// Where this file lives in the source tree, for the committed fuzz regressions.
std::string RaizFuentes() {
    // __FILE__ is whatever path the compiler was given. Removing the known tail leaves the source
    // root with its final slash: "/src/tests/engine/samplefiles_test.cpp" gives "/src/". A path
    // with another ending gives "", which the caller treats as a failure.
    std::string f = __FILE__;
    const std::string cola = "tests/engine/samplefiles_test.cpp";
    // The length is compared first because the subtraction is unsigned and would wrap for a path
    // shorter than the tail.
    if (f.size() >= cola.size() && f.compare(f.size() - cola.size(), cola.size(), cola) == 0) {
        // Compiled from the source root with a relative name: the tests run from there too.
        const std::string raiz = f.substr(0, f.size() - cola.size());
        return raiz.empty() ? "./" : raiz;
    }
    return "";
}

// Skipping names that begin with a dot leaves out "." and ".." as well as hidden files. A folder
// that cannot be opened gives an empty list, and the order is whatever readdir returns.
std::vector<std::string> FicherosDe(const std::string& carpeta) {
    std::vector<std::string> res;
    if (DIR* d = opendir(carpeta.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') res.push_back(carpeta + "/" + e->d_name);
        closedir(d);
    }
    return res;
}

// ---------------------------------------------------------------------------------------------
// WAV reader

TEST(WAV, SixteenBitStereoKeepsInterleavedValuesAndRate) {
    std::vector<int16_t> v;
    // Even positions (left) rise from 0 and odd ones (right) fall, so swapped, merged or shifted
    // channels cannot pass the comparison. The first frame is then replaced by the two ends of the
    // 16-bit range.
    for (int i = 0; i < 200; i++) v.push_back(static_cast<int16_t>(i % 2 ? -100 * i : 100 * i));
    v[0] = -32768;
    v[1] = 32767;
    Carpeta dir;
    const std::string p = dir.Fichero("st.wav", WavSimple(2, 22050, 16, Datos16(v)));
    C_LoaderWAV l;
    ASSERT_TRUE(l.Is(p.c_str()));
    std::unique_ptr<C_Sample> s(l.Load(p.c_str()));
    ASSERT_NE(s, nullptr) << l.DameError();
    // The length counts single values, not frames: 100 stereo frames are 200.
    EXPECT_EQ(s->DameTamMuestra(), 200u);
    EXPECT_EQ(s->DameMonoStereo(), 2);
    EXPECT_EQ(s->DameBitsOriginales(), 16);
    EXPECT_EQ(l.GetFreq(), 22050);
    EXPECT_STREQ(l.DameError(), "");
    const std::vector<float> got = Valores(s.get());
    for (int i = 0; i < 200; i++) ASSERT_EQ(got[i], static_cast<float>(v[i])) << i;
}

TEST(WAV, EightBitValuesAreUnsignedAndScaled) {
    Carpeta dir;
    // Five bytes make an odd data chunk, so a pad byte follows that must not turn up as a sixth
    // value.
    const std::string p = dir.Fichero("m8.wav", WavSimple(1, 8000, 8, {0x80, 0xFF, 0x00, 0x81, 0x7F}));
    C_LoaderWAV l;
    std::unique_ptr<C_Sample> s(l.Load(p.c_str()));
    ASSERT_NE(s, nullptr) << l.DameError();
    EXPECT_EQ(s->DameMonoStereo(), 1);
    EXPECT_EQ(s->DameBitsOriginales(), 8);
    // Each byte b becomes (b - 128) x 256: 0xFF gives 127 x 256 = 32512 and 0x00 gives -32768. The
    // top value therefore stays short of 32767.
    EXPECT_EQ(Valores(s.get()), (std::vector<float>{0.0f, 32512.0f, -32768.0f, 256.0f, -256.0f}));
    EXPECT_EQ(l.GetFreq(), 8000);
}

// The shapes real WAV files come in: each must load with the right values.
TEST(WAV, UnusualButValidLayoutsLoad) {
    const std::vector<int16_t> v = {1000, -1000, 2000, -2000, 30000, -30000};
    const std::vector<uint8_t> d16 = Datos16(v);
    // The odd length is deliberate: it makes the pad byte matter in the cases that place this
    // chunk before the data.
    const std::vector<uint8_t> lista = {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 3, 0, 0, 0, 'a', 'b', 0};  // 15 bytes
    struct Caso {
        const char* nombre;
        std::vector<uint8_t> fichero;
        size_t valores;
        bool aviso;  // loads with a note on what was wrong
    };
    std::vector<Caso> casos;
    // Wraps the chunks in a RIFF header and files the case. By default it expects the six values
    // of v and no message from the loader.
    auto caso = [&](const char* n, const CEscritorBytes& c, size_t valores = 6, int64_t riff = -1, bool aviso = false) {
        casos.push_back({n, Riff(c, riff), valores, aviso});
    };
    {
        CEscritorBytes c;  // 18-byte format chunk and a list chunk before the data
        Chunk(c, "fmt ", Fmt(1, 1, 44100, 16, 2));
        Chunk(c, "LIST", lista);
        Chunk(c, "data", d16);
        caso("fmt 18 and LIST", c);
    }
    {
        CEscritorBytes c;  // fact and PAD chunks between format and data
        Chunk(c, "fmt ", Fmt(1, 1, 44100, 16));
        Chunk(c, "fact", {6, 0, 0, 0});
        Chunk(c, "PAD ", std::vector<uint8_t>(4044, 0));
        Chunk(c, "data", d16);
        caso("fact and PAD", c);
    }
    {
        CEscritorBytes c;  // an odd chunk without its pad byte
        Chunk(c, "fmt ", Fmt(1, 1, 44100, 16));
        // Without the pad byte the "data" id starts at an odd offset, 12 + 24 + 8 + 15 = 59. A
        // reader that always rounds up to an even offset would start one byte late and miss it.
        Chunk(c, "LIST", lista, false);
        Chunk(c, "data", d16);
        caso("odd chunk, no pad", c);
    }
    {
        CEscritorBytes c;  // chunks and junk after the data
        Chunk(c, "fmt ", Fmt(1, 1, 44100, 16));
        Chunk(c, "data", d16);
        Chunk(c, "LIST", lista);
        // The literal is in two pieces because a hex escape takes in every hex digit that follows,
        // and the E of ELF is one. The eight bytes are as long as a chunk header, so read as one
        // they give an unknown id and a huge size.
        c.Bytes("\x7f" "ELF junk", 8);
        caso("chunks and junk after data", c);
    }
    {
        CEscritorBytes c;  // RIFF size far too small, and far too large
        Chunk(c, "fmt ", Fmt(1, 1, 44100, 16));
        Chunk(c, "data", d16);
        // The true size is 48. Taking 44 at its word would end the file at byte 52 and lose the
        // last two of the six values.
        caso("RIFF size too small", c, 6, 44);
        caso("RIFF size too large", c, 6, 0x7FFFFFFF);
    }
    {
        CEscritorBytes c;  // the format chunk after another chunk
        Chunk(c, "JUNK", std::vector<uint8_t>(28, 0));
        Chunk(c, "fmt ", Fmt(1, 1, 44100, 16));
        Chunk(c, "data", d16);
        caso("JUNK before fmt", c);
    }
    {
        CEscritorBytes c;  // the extensible layout naming PCM
        // The 24 extra bytes make the 40-byte extensible chunk. Its GUID starts at byte 24, after
        // the 16 basic bytes, the 2-byte length, the 2 bytes of valid bits and the 4-byte channel
        // mask.
        std::vector<uint8_t> f = Fmt(0xFFFE, 1, 44100, 16, 24);
        f[24] = 1;  // GUID starts with the PCM tag
        Chunk(c, "fmt ", f);
        Chunk(c, "data", d16);
        caso("extensible PCM", c);
    }
    {
        CEscritorBytes c;  // data declared longer than the file: what is there is kept
        Chunk(c, "fmt ", Fmt(1, 1, 44100, 16));
        Id(c, "data");
        // 1000 bytes are declared and 12 follow. The six values load, and the loader leaves a
        // message although the load succeeded.
        c.U32(1000);
        c.Bytes(d16.data(), d16.size());
        caso("data cut short", c, 6, -1, true);
    }
    {
        CEscritorBytes c;  // an odd byte count of 16-bit data: whole values only
        Chunk(c, "fmt ", Fmt(1, 1, 44100, 16));
        std::vector<uint8_t> impar = d16;
        impar.push_back(0x55);
        Chunk(c, "data", impar);
        caso("odd 16-bit data", c);
    }
    Carpeta dir;
    for (const Caso& c : casos) {
        const std::string p = dir.Fichero("x.wav", c.fichero);
        C_LoaderWAV l;
        EXPECT_TRUE(l.Is(p.c_str())) << c.nombre;
        std::unique_ptr<C_Sample> s(l.Load(p.c_str()));
        ASSERT_NE(s, nullptr) << c.nombre << ": " << l.DameError();
        EXPECT_EQ(s->DameTamMuestra(), c.valores) << c.nombre;
        EXPECT_EQ(Valores(s.get()), std::vector<float>(v.begin(), v.begin() + c.valores)) << c.nombre;
        EXPECT_EQ(l.GetFreq(), 44100) << c.nombre;
        // The message has to be empty exactly when no note is expected, so a harmless layout that
        // starts to produce one fails here too.
        EXPECT_EQ(std::string(l.DameError()).empty(), !c.aviso) << c.nombre << ": " << l.DameError();
    }
}

TEST(WAV, FilesItCannotLoadAreRefusedWithAReason) {
    const std::vector<uint8_t> d = {0, 0, 0, 0};
    struct Caso {
        const char* nombre;
        std::vector<uint8_t> fichero;
        const char* motivo;  // a word of the message
    };
    std::vector<Caso> casos;
    // Takes a list of format chunk bodies so that a case can have none at all; datos says whether
    // a data chunk follows.
    auto riff = [&](const char* n, std::vector<std::vector<uint8_t>> fmt, bool datos, const char* motivo) {
        CEscritorBytes c;
        for (auto& f : fmt) Chunk(c, "fmt ", f);
        if (datos) Chunk(c, "data", d);
        casos.push_back({n, Riff(c), motivo});
    };
    riff("IEEE float", {Fmt(3, 1, 44100, 32)}, true, "format 3");
    // Extra 34 gives a 50-byte format chunk with a length field of 32, so the refusal has to come
    // from the format tag and not from a short chunk.
    riff("ADPCM", {Fmt(2, 1, 11025, 4, 34)}, true, "format 2");
    // The outer tag is the same as in the extensible PCM case that loads. Only the tag at the
    // start of the GUID differs, which shows the reader looks there.
    riff("extensible float", {[] {
             auto f = Fmt(0xFFFE, 1, 44100, 32, 24);
             f[24] = 3;
             return f;
         }()},
         true, "format 3");
    riff("three channels", {Fmt(1, 3, 44100, 16)}, true, "channels");
    riff("no channels", {Fmt(1, 0, 44100, 16)}, true, "channels");
    riff("24 bits", {Fmt(1, 1, 44100, 24)}, true, "bits");
    riff("no data chunk", {Fmt(1, 1, 44100, 16)}, false, "data");
    riff("no format chunk", {}, true, "format chunk");
    // Four bytes hold the tag and the channel count only, short of the 16 that a format chunk
    // needs.
    riff("format chunk too short", {{1, 0, 1, 0}}, true, "truncated");
    casos.push_back({"not RIFF", {'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "RIFF"});
    casos.push_back({"not WAVE", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, "WAVE"});
    // One byte less than the 12-byte header. The reason expected is the missing RIFF header, as
    // for an empty file.
    casos.push_back({"eleven bytes", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V'}, "RIFF"});
    casos.push_back({"empty", {}, "RIFF"});
    Carpeta dir;
    for (const Caso& c : casos) {
        const std::string p = dir.Fichero("bad.wav", c.fichero);
        C_LoaderWAV l;
        std::unique_ptr<C_Sample> s(l.Load(p.c_str()));
        EXPECT_EQ(s, nullptr) << c.nombre;
        EXPECT_NE(std::string(l.DameError()).find(c.motivo), std::string::npos) << c.nombre << ": " << l.DameError();
    }
}

// One loader goes through all the steps, because the rate it keeps from one load to the next is
// what is tested. A missing file has to clear the 32000 left by the load before it.
TEST(WAV, RateIsZeroUntilAFormatChunkIsReadAndResetByEachLoad) {
    Carpeta dir;
    C_LoaderWAV l;
    EXPECT_EQ(l.GetFreq(), 0);
    const std::string bueno = dir.Fichero("a.wav", WavSimple(1, 32000, 8, {1, 2}));
    std::unique_ptr<C_Sample> s(l.Load(bueno.c_str()));
    EXPECT_EQ(l.GetFreq(), 32000);
    EXPECT_EQ(l.Load(dir.Ruta("missing.wav").c_str()), nullptr);
    EXPECT_EQ(l.GetFreq(), 0);
    // The rate of a refused file is still the file's.
    CEscritorBytes c;
    Chunk(c, "fmt ", Fmt(3, 1, 48000, 32));
    Chunk(c, "data", {0, 0, 0, 0});
    EXPECT_EQ(l.Load(dir.Fichero("f.wav", Riff(c)).c_str()), nullptr);
    EXPECT_EQ(l.GetFreq(), 48000);
}

TEST(WAV, IsLooksOnlyAtTheRiffHeader) {
    Carpeta dir;
    C_LoaderWAV l;
    // A RIFF size of 0 and no chunks at all still count as WAV here. Whether the file can really
    // be loaded is left to Load, which gives the reason if not.
    EXPECT_TRUE(l.Is(dir.Fichero("a", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}).c_str()));
    EXPECT_FALSE(l.Is(dir.Fichero("b", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}).c_str()));
    EXPECT_FALSE(l.Is(dir.Fichero("c", {'R', 'I', 'F', 'F'}).c_str()));
    EXPECT_FALSE(l.Is(dir.Ruta("missing").c_str()));
    EXPECT_FALSE(l.Is(nullptr));
}

// A hostile file never makes the reader allocate past what it holds, whatever its sizes say.
TEST(WAV, HugeDeclaredSizesAreBoundedByTheFile) {
    CEscritorBytes c;
    Chunk(c, "fmt ", Fmt(1, 2, 44100, 16));
    Id(c, "LIST");
    // Added to the chunk's position in 32 bits, this size would wrap round to a spot near the
    // start of the file. The reader has to give up and report that it found no data chunk.
    c.U32(0xFFFFFFF0u);  // a chunk that claims to run past the end
    Carpeta dir;
    C_LoaderWAV l;
    EXPECT_EQ(l.Load(dir.Fichero("a.wav", Riff(c, 0xFFFFFFFF)).c_str()), nullptr);
    EXPECT_NE(std::string(l.DameError()).find("data"), std::string::npos);

    CEscritorBytes c2;
    Chunk(c2, "fmt ", Fmt(1, 2, 44100, 16));
    Id(c2, "data");
    c2.U32(0xFFFFFFFFu);  // a writer that never came back to fill it in
    // Ten bytes are five 16-bit values, or two and a half stereo frames. The fifth value has no
    // partner and is dropped, which leaves 1 to 4. The temporary vector lives until the end of the
    // statement, so its pointer is still valid during the copy.
    c2.Bytes(Datos16({1, 2, 3, 4, 5}).data(), 10);
    std::unique_ptr<C_Sample> s(l.Load(dir.Fichero("b.wav", Riff(c2)).c_str()));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Valores(s.get()), (std::vector<float>{1, 2, 3, 4}));  // whole stereo frames
}

// ---------------------------------------------------------------------------------------------
// Raw and IFF readers

TEST(RawSample, EveryByteIsASignedValue) {
    Carpeta dir;
    // Here a byte is signed, unlike in an 8-bit WAV: 0x80 is -128 x 256 = -32768, where the WAV
    // reader gives 0 for the same byte.
    const std::string p = dir.Fichero("x.raw", {0x00, 0x7F, 0x80});
    C_LoaderSMP smp;
    EXPECT_TRUE(smp.Is(p.c_str()));
    std::unique_ptr<C_Sample> s(smp.Load(p.c_str()));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->DameMonoStereo(), 1);
    EXPECT_EQ(Valores(s.get()), (std::vector<float>{0.0f, 32512.0f, -32768.0f}));
    // Raw data carries no rate, and 0 says so.
    EXPECT_EQ(smp.GetFreq(), 0);

    // IFF claims nothing, but asked directly it reads the same raw values.
    C_LoaderIFF iff;
    EXPECT_FALSE(iff.Is(p.c_str()));
    std::unique_ptr<C_Sample> s2(iff.Load(p.c_str()));
    ASSERT_NE(s2, nullptr);
    EXPECT_EQ(Valores(s2.get()), Valores(s.get()));
    EXPECT_EQ(iff.GetFreq(), 0);

    EXPECT_FALSE(smp.Is(dir.Ruta("missing").c_str()));
    EXPECT_EQ(smp.Load(dir.Ruta("missing").c_str()), nullptr);
    EXPECT_EQ(iff.Load(dir.Ruta("missing").c_str()), nullptr);
    EXPECT_STRNE(smp.DameError(), "");
}

// An empty file gives a sample with no values, while a missing one gives null, as the test above
// checks. Callers have to tell the two apart.
TEST(RawSample, AnEmptyFileGivesAnEmptySample) {
    Carpeta dir;
    C_LoaderSMP smp;
    std::unique_ptr<C_Sample> s(smp.Load(dir.Fichero("empty", {}).c_str()));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->DameTamMuestra(), 0u);
}

// ---------------------------------------------------------------------------------------------
// XI reader

TEST(XI, EightAndSixteenBitSamplesWithHeaderFields) {
    SampleXI a;
    a.nombre = "eight";
    a.valores = {0, 10, -20, 127, -128, 5};
    // One value per byte, so the loop starts at value 1 and ends at 1 + 3 = 4. The end is the
    // first value after the loop.
    a.loopini = 1;
    a.looplargo = 3;
    a.tipoloop = 1;
    a.volumen = 40;
    a.finetune = -16;
    a.pan = 200;
    a.relnota = 12;
    SampleXI b;
    b.nombre = "sixteen";
    b.bits16 = true;
    b.valores = {0, 1000, -32768, 32767, -5};
    b.loopini = 2;  // bytes: value 1
    // The file counts bytes, so 6 bytes are 3 values and the end is (2 + 6) / 2 = 4, the same loop
    // as in the 8-bit sample.
    b.looplargo = 6;
    b.tipoloop = 2;
    b.volumen = 64;
    b.relnota = -3;
    Carpeta dir;
    const std::string p = dir.Fichero("i.xi", ConstruyeXI({a, b}));
    C_LoaderXI l;
    ASSERT_TRUE(l.Is(p.c_str()));
    std::unique_ptr<C_Instrumento> ins(l.Load(p.c_str()));
    ASSERT_NE(ins, nullptr) << l.DameError();
    EXPECT_STREQ(l.DameError(), "");
    EXPECT_STREQ(ins->DameNombre(), "Piano");
    ASSERT_EQ(ins->DameNumSamples(), 2);
    EXPECT_EQ(ins->DameSampleNum(47), 0);
    EXPECT_EQ(ins->DameSampleNum(48), 1);
    EXPECT_EQ(ins->DameFadeOut(), 512);

    C_Sample* s8 = ins->DameSample(0);
    EXPECT_STREQ(s8->GetName(), "eight");
    EXPECT_EQ(s8->DameTamMuestra(), 6u);
    EXPECT_EQ(s8->DameMonoStereo(), 1);
    EXPECT_EQ(s8->DameBitsOriginales(), 8);
    // 8-bit values are scaled by 256: 10 becomes 2560 and 127 becomes 32512. The steps -20 to 127
    // and 127 to -128 do not fit in a signed byte, so this also checks that the differences are
    // added with wrapping.
    EXPECT_EQ(Valores(s8), (std::vector<float>{0, 2560, -5120, 32512, -32768, 1280}));
    EXPECT_EQ(s8->DameLoopIni(), 1u);
    EXPECT_EQ(s8->DameLoopFin(), 4u);
    EXPECT_EQ(s8->DameTipoLoop(), kLoopNormal);
    // File volumes run to 64 and the engine's to 128, so 40 reads as 80.
    EXPECT_EQ(s8->DameVolumen(), 80);
    EXPECT_EQ(s8->DameFineTune(), -16);
    EXPECT_EQ(s8->DamePan(), 200);
    EXPECT_EQ(s8->DameRelNota(), 12);

    C_Sample* s16 = ins->DameSample(1);
    EXPECT_EQ(s16->DameTamMuestra(), 5u);
    EXPECT_EQ(s16->DameBitsOriginales(), 16);
    EXPECT_EQ(Valores(s16), (std::vector<float>{0, 1000, -32768, 32767, -5}));
    EXPECT_EQ(s16->DameLoopIni(), 1u);
    EXPECT_EQ(s16->DameLoopFin(), 4u);
    EXPECT_EQ(s16->DameTipoLoop(), kLoopPingPong);
    EXPECT_EQ(s16->DameVolumen(), 128);
    EXPECT_EQ(s16->DameRelNota(), -3);

    C_Enveloppe* vol = ins->DameEnvelope(ENV_VOLUMEN, 0);
    EXPECT_EQ(vol->DameActivo(), 1);
    EXPECT_EQ(vol->DameSustainActivo(), 1);
    EXPECT_EQ(vol->DameLoopActivo(), 0);
    EXPECT_EQ(vol->DameNumPuntos(), 6);
    EXPECT_EQ(vol->DamePuntoSustain(), 2);
    EXPECT_EQ(vol->DamePuntoIniLoop(), 1);
    EXPECT_EQ(vol->DamePuntoFinLoop(), 4);
    EXPECT_EQ(vol->DamePunto(3)->x, 30);
    EXPECT_EQ(vol->DamePunto(3)->y, 52);
    C_Enveloppe* pan = ins->DameEnvelope(ENV_PAN, 0);
    EXPECT_EQ(pan->DameActivo(), 1);
    EXPECT_EQ(pan->DameSustainActivo(), 0);
    EXPECT_EQ(pan->DameLoopActivo(), 1);
    EXPECT_EQ(pan->DameNumPuntos(), 3);
    EXPECT_EQ(pan->DamePuntoFinLoop(), 2);
    EXPECT_EQ(pan->DamePunto(2)->x, 10);
}

// Each row gives the loop kind and volume bytes of the file, then the values expected from them.
// 0x7F doubles to 254; 0xC0 keeps its low seven bits, 64, and doubles to 128.
TEST(XI, SampleByteFieldsMapLikeXM) {
    struct Caso {
        uint8_t tipo;
        uint8_t volumen;
        uint8_t tipoloop;
        uint8_t vol;
    } casos[] = {
        {0, 64, kLoopNinguno, 128}, {1, 0, kLoopNormal, 0},        {2, 0x7F, kLoopPingPong, 254},
        {3, 0xC0, kLoopNinguno, 128},  // loop kind 3 is none; only the low 7 volume bits count
    };
    for (const Caso& c : casos) {
        SampleXI s;
        s.valores = {1, 2, 3, 4};
        s.tipoloop = c.tipo;
        s.volumen = c.volumen;
        // Gives every row a loop of two values, so kLoopNinguno can only come from the kind byte
        // and not from an empty loop.
        s.looplargo = 2;
        C_LoaderXI l;
        const std::vector<uint8_t> f = ConstruyeXI({s});
        std::unique_ptr<C_Instrumento> ins(l.CargaDeMemoria(f.data(), f.size()));
        ASSERT_NE(ins, nullptr);
        EXPECT_EQ(ins->DameSample(0)->DameTipoLoop(), c.tipoloop) << int(c.tipo);
        EXPECT_EQ(ins->DameSample(0)->DameVolumen(), c.vol) << int(c.volumen);
    }
}

TEST(XI, MoreThanSixteenSamplesKeepsTheFirstSixteenWithTheirOwnData) {
    std::vector<SampleXI> samples(18);
    for (int i = 0; i < 18; i++) {
        samples[i].nombre = "s" + std::to_string(i);
        // Sample i has i + 1 values, all equal to i, so data read from the wrong place shows up in
        // the length or in the values.
        samples[i].valores = std::vector<int>(static_cast<size_t>(i + 1), i);
    }
    const std::vector<uint8_t> f = ConstruyeXI(samples);
    C_LoaderXI l;
    std::unique_ptr<C_Instrumento> ins(l.CargaDeMemoria(f.data(), f.size()));
    ASSERT_NE(ins, nullptr) << l.DameError();
    // All 18 headers have to be stepped over even though 16 are kept: the data starts at 298 + 18
    // x 40 = 1018. Starting it after 16 headers, at 938, would read header bytes as sound.
    ASSERT_EQ(ins->DameNumSamples(), 16);
    for (int i = 0; i < 16; i++) {
        C_Sample* s = ins->DameSample(i);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->GetName(), samples[i].nombre.c_str());
        EXPECT_EQ(Valores(s), std::vector<float>(static_cast<size_t>(i + 1), static_cast<float>(i * 256))) << i;
    }
    // The load succeeds, and the message names the count found in the file so the user can learn
    // that some were left out.
    EXPECT_NE(std::string(l.DameError()).find("18"), std::string::npos) << l.DameError();
    ins->Revisar();
    EXPECT_EQ(ins->DameNumSamples(), 16);
}

TEST(XI, HostileCountsAndLengthsAreRefusedOrBoundedByTheFile) {
    SampleXI s;
    s.valores = {1, 2, 3};
    C_LoaderXI l;
    // A count whose headers cannot be in the file.
    std::vector<uint8_t> f = ConstruyeXI({s}, 65535);
    EXPECT_EQ(l.CargaDeMemoria(f.data(), f.size()), nullptr);
    EXPECT_NE(std::string(l.DameError()).find("65535"), std::string::npos);

    // A length of 4 GiB with three bytes behind it: three values, no 4 GiB buffer.
    s.longitud = 0xFFFFFFFF;
    s.loopini = 0xFFFFFFF0;
    s.looplargo = 0xFFFFFFF0;  // the loop end must not wrap round to a small number
    s.tipoloop = 1;
    f = ConstruyeXI({s});
    std::unique_ptr<C_Instrumento> ins(l.CargaDeMemoria(f.data(), f.size()));
    ASSERT_NE(ins, nullptr);
    EXPECT_EQ(ins->DameSample(0)->DameTamMuestra(), 3u);
    // Start plus length is 0x1FFFFFFE0, which would be 0xFFFFFFE0 if cut to 32 bits. The reader
    // holds the end at the highest 32-bit value instead.
    EXPECT_EQ(ins->DameSample(0)->DameLoopFin(), 0xFFFFFFFFu);
    EXPECT_NE(std::string(l.DameError()).find("truncated"), std::string::npos);
    // The reader passes an impossible loop on as it stands; Revisar is the step that fits it to
    // the three values and turns it off. Code that uses CargaDeMemoria directly has to call it
    // before playing the result.
    ins->Revisar();
    EXPECT_LE(ins->DameSample(0)->DameLoopFin(), 3u);
    EXPECT_EQ(ins->DameSample(0)->DameTipoLoop(), kLoopNinguno);
}

TEST(XI, TruncatedFiles) {
    SampleXI a, b;
    a.valores = {1, 2, 3, 4, 5, 6, 7, 8};
    b.valores = {9, 9, 9, 9};
    const std::vector<uint8_t> f = ConstruyeXI({a, b});
    C_LoaderXI l;
    // Cut inside the header or the sample headers: refused.
    for (size_t corte : {size_t(0), size_t(20), size_t(297), size_t(298 + 40)}) {
        EXPECT_EQ(l.CargaDeMemoria(f.data(), corte), nullptr) << corte;
        EXPECT_NE(std::string(l.DameError()).find("truncated"), std::string::npos) << corte << l.DameError();
    }
    // Cut inside the data: what is there is kept, the rest of the sample and later ones are short.
    std::unique_ptr<C_Instrumento> ins(l.CargaDeMemoria(f.data(), 298 + 80 + 5));
    ASSERT_NE(ins, nullptr);
    EXPECT_EQ(Valores(ins->DameSample(0)), (std::vector<float>{256, 512, 768, 1024, 1280}));
    EXPECT_EQ(ins->DameSample(1)->DameTamMuestra(), 0u);
    EXPECT_NE(std::string(l.DameError()).find("truncated"), std::string::npos);
    // A null pointer is refused whatever length comes with it.
    EXPECT_EQ(l.CargaDeMemoria(nullptr, 1000), nullptr);
}

TEST(XI, IsChecksTheSignatureOnly) {
    Carpeta dir;
    C_LoaderXI l;
    EXPECT_TRUE(l.Is(dir.Fichero("a", ConstruyeXI({})).c_str()));
    // The builder writes 21 characters, the last of them a space. Twenty are enough to be
    // recognised, so the space is not part of the test.
    std::vector<uint8_t> corto(20);
    std::memcpy(corto.data(), "Extended Instrument:", 20);
    EXPECT_TRUE(l.Is(dir.Fichero("b", corto).c_str()));
    EXPECT_FALSE(l.Is(dir.Fichero("c", {'E', 'x', 't'}).c_str()));
    // Long enough to be an XI file, which leaves the text as the only reason to refuse it.
    EXPECT_FALSE(l.Is(dir.Fichero("d", std::vector<uint8_t>(300, 'E')).c_str()));
    EXPECT_FALSE(l.Is(dir.Ruta("missing").c_str()));
    EXPECT_EQ(l.Load(dir.Ruta("missing").c_str()), nullptr);
    // No samples at all is still an instrument.
    std::unique_ptr<C_Instrumento> ins(l.Load(dir.Ruta("a").c_str()));
    ASSERT_NE(ins, nullptr);
    EXPECT_EQ(ins->DameNumSamples(), 0);
}

// The XI layout is the XM instrument laid out again: an instrument cut out of an XM file must
// read the same through both readers.
TEST(XI, InstrumentsCutFromAnXMFileMatchTheXMReader) {
    // Builds a song, writes it as XM, then reads each instrument twice: through the XM reader and,
    // cut out as an XI file, through the XI reader. The two results are compared with each other
    // and not with the song, so anything the XM writer rounds off does not matter.
    auto song = std::make_unique<C_Cancion>();
    song->PonNumCanales(4);
    const uint8_t orden[256] = {};
    song->PonListaOrdenPatrones(orden);
    song->PonTamOrdenPatrones(1);
    song->AnyadePatron(new C_Patron);
    for (int i = 0; i < 2; i++) {
        auto* ins = new C_Instrumento;
        ins->PonNombre(i ? "second" : "first");
        ins->PonFadeOut(100 + i);
        for (int k = 0; k < 2; k++) {
            auto* s = new C_Sample;
            std::vector<float> v(static_cast<size_t>(50 + 10 * k));
            for (size_t j = 0; j < v.size(); j++)
                v[j] = k ? std::round(20000.0f * std::sin(0.3f * j)) : 256.0f * static_cast<float>(int(j % 50) - 25);
            s->PonMuestra(v.data(), static_cast<uint32_t>(v.size()), 1, false);
            s->PonBitsOriginales(k ? 16 : 8);
            s->PonLoopIni(4);
            s->PonLoopFin(20);
            s->PonTipoLoop(k ? kLoopPingPong : kLoopNormal);
            s->PonVolumen(static_cast<uint8_t>(100 - 10 * k));
            // Relative note, volume, pan, finetune and loop kind vary with k, and the relative
            // note with i too, so fields taken from a neighbouring sample or instrument do not
            // match by luck.
            s->PonRelNota(static_cast<int8_t>(k - i));
            s->PonFineTune(static_cast<int8_t>(8 * k));
            s->PonPan(static_cast<uint8_t>(60 + k));
            s->PonNombre(k ? "loud" : "soft");
            ins->AnyadeSample(s);
        }
        // Sends one note to the second sample; otherwise a reader that ignored the note map would
        // go unnoticed.
        ins->PonSampleNum(60, 1);
        C_Enveloppe* e = ins->DameEnvelope(ENV_VOLUMEN, 0);
        e->PonActivo(1);
        e->PonNumPuntos(3);
        e->PonPunto(1, 10, 40);
        e->PonPunto(2, 30, 0);
        song->AnyadeInstrumento(ins);
    }
    std::vector<uint8_t> xm;
    std::string motivo;
    ASSERT_TRUE(CSaverXM::Escribe(song.get(), xm, &motivo)) << motivo;
    C_LoaderXM lxm;
    // LoadModule returns 0 on success, the opposite of Escribe just above. QuitaCancion then takes
    // the song away from the loader, and the unique_ptr frees it.
    ASSERT_EQ(lxm.LoadModule(xm.data(), xm.size()), 0) << lxm.DameError();
    std::unique_ptr<C_Cancion> leida(lxm.QuitaCancion());
    const auto cortes = xi_desde_xm::Corta(xm);
    ASSERT_EQ(static_cast<int>(cortes.size()), 2);
    for (int i = 0; i < 2; i++) {
        C_LoaderXI l;
        std::unique_ptr<C_Instrumento> xi(l.CargaDeMemoria(cortes[i].data(), cortes[i].size()));
        ASSERT_NE(xi, nullptr) << l.DameError();
        // CargaDeMemoria hands fields over as the file has them, so they are put in order before
        // the comparison.
        xi->Revisar();
        C_Instrumento* ref = leida->DameInstrumento(i);
        ASSERT_NE(ref, nullptr);
        EXPECT_STREQ(xi->DameNombre(), ref->DameNombre());
        EXPECT_EQ(xi->DameFadeOut(), ref->DameFadeOut());
        for (int n = 0; n < 96; n++) EXPECT_EQ(xi->DameSampleNum(n), ref->DameSampleNum(n)) << n;
        const C_Enveloppe* ev = xi->DameEnvelope(ENV_VOLUMEN, 0);
        const C_Enveloppe* rv = ref->DameEnvelope(ENV_VOLUMEN, 0);
        EXPECT_EQ(ev->DameActivo(), rv->DameActivo());
        EXPECT_EQ(ev->DameNumPuntos(), rv->DameNumPuntos());
        // Compares the nine slots past the three used points as well, since the files store all
        // twelve.
        for (int k = 0; k < 12; k++) {
            EXPECT_EQ(ev->DamePunto(k)->x, rv->DamePunto(k)->x);
            EXPECT_EQ(ev->DamePunto(k)->y, rv->DamePunto(k)->y);
        }
        ASSERT_EQ(xi->DameNumSamples(), ref->DameNumSamples());
        for (int k = 0; k < xi->DameNumSamples(); k++) {
            C_Sample* a = xi->DameSample(k);
            C_Sample* b = ref->DameSample(k);
            EXPECT_STREQ(a->GetName(), b->GetName());
            EXPECT_EQ(Valores(a), Valores(b)) << i << "/" << k;
            EXPECT_EQ(a->DameLoopIni(), b->DameLoopIni());
            EXPECT_EQ(a->DameLoopFin(), b->DameLoopFin());
            EXPECT_EQ(a->DameTipoLoop(), b->DameTipoLoop());
            EXPECT_EQ(a->DameVolumen(), b->DameVolumen());
            EXPECT_EQ(a->DameRelNota(), b->DameRelNota());
            EXPECT_EQ(a->DameFineTune(), b->DameFineTune());
            EXPECT_EQ(a->DamePan(), b->DamePan());
            EXPECT_EQ(a->DameBitsOriginales(), b->DameBitsOriginales());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// WAV sample writer and tuning

TEST(SampleSaver, StereoSampleWritesFramesAndSizes) {
    std::vector<float> v(200);
    // Runs from -10000 to 9900, so both signs are written. 200 values are 100 stereo frames of 4
    // bytes, 400 bytes after the 44-byte header.
    for (int i = 0; i < 200; i++) v[i] = static_cast<float>(i * 100 - 10000);
    C_Sample s;
    ASSERT_TRUE(s.PonMuestra(v.data(), 200, 2, false));
    Carpeta dir;
    CSampleSaver saver;
    const std::string p = dir.Ruta("out.wav");
    ASSERT_EQ(saver.Save(p.c_str(), &s), 0u);
    const std::vector<uint8_t> f = Lee(p);
    ASSERT_EQ(f.size(), 44u + 400u);
    CLectorBytes r(f);
    // The fifth byte stays zero, so whatever four characters are read end as a proper string.
    char id[5] = {};
    r.Bytes(id, 4);
    EXPECT_STREQ(id, "RIFF");
    // The whole file less the 8 bytes of the RIFF id and size: 444 - 8 = 436. The reads that
    // follow have to keep the order of the file, since each one moves the reader on.
    EXPECT_EQ(r.U32(), 36u + 400u);
    r.Bytes(id, 4);
    EXPECT_STREQ(id, "WAVE");
    r.Bytes(id, 4);
    EXPECT_STREQ(id, "fmt ");
    EXPECT_EQ(r.U32(), 16u);
    EXPECT_EQ(r.U16(), 1);
    EXPECT_EQ(r.U16(), 2);
    EXPECT_EQ(r.U32(), 8363u);  // relative note 0, finetune 0
    EXPECT_EQ(r.U32(), 8363u * 4);
    EXPECT_EQ(r.U16(), 4);
    EXPECT_EQ(r.U16(), 16);
    r.Bytes(id, 4);
    EXPECT_STREQ(id, "data");
    EXPECT_EQ(r.U32(), 400u);
    for (int i = 0; i < 200; i++) ASSERT_EQ(r.I16(), i * 100 - 10000) << i;
}

TEST(SampleSaver, ValuesAreRoundedAndHeldToSixteenBits) {
    std::vector<float> v = {1.4f, 1.5f, -1.6f, 40000.0f, -40000.0f, 32767.4f, NAN};
    C_Sample s;
    ASSERT_TRUE(s.PonMuestra(v.data(), static_cast<uint32_t>(v.size()), 1, false));
    CSampleSaver saver;
    std::vector<uint8_t> f;
    ASSERT_TRUE(saver.Construye(&s, f));
    CLectorBytes r(f);
    // Skips the header to reach the first value.
    r.Ve(44);
    std::vector<int> got;
    for (size_t i = 0; i < v.size(); i++) got.push_back(r.I16());
    // Halves go away from zero, values past either end stop there instead of wrapping, and NaN
    // becomes 0, where a plain cast to an integer would be undefined.
    EXPECT_EQ(got, (std::vector<int>{1, 2, -2, 32767, -32768, 32767, 0}));
}

// The written rate is the one whose tuning the sample has: loading the file back with tuning
// gives the same relative note and finetune, for tunings that came from real rates.
TEST(SampleSaver, RateMatchesTheSampleTuningBothWays) {
    struct Caso {
        int8_t rel;
        int8_t ft;
        uint32_t rate;
    } casos[] = {{0, 0, 8363}, {12, 0, 16726}, {-12, 0, 4182}, {24, 0, 33452}};
    for (const Caso& c : casos) EXPECT_EQ(CSampleSaver::FrecuenciaDeAfinacion(c.rel, c.ft), c.rate) << int(c.rel);

    for (int rate : {8000, 11025, 22050, 32000, 44100, 48000, 96000}) {
        int8_t rel = 0, ft = 0;
        ASSERT_TRUE(AfinacionDeFrecuencia(rate, rel, ft));
        const uint32_t vuelta = CSampleSaver::FrecuenciaDeAfinacion(rel, ft);
        // One finetune step is 1/128 of a semitone, about 0.05 %.
        EXPECT_NEAR(static_cast<double>(vuelta), rate, rate * 0.0006) << rate;
    }
    // Every tuning whose finetune step is wider than 1 Hz reads back exactly, so saving and
    // loading again never drifts.
    for (int rel = -16; rel <= 60; rel++)
        for (int ft = -128; ft <= 127; ft++) {
            const uint32_t rate = CSampleSaver::FrecuenciaDeAfinacion(static_cast<int8_t>(rel), static_cast<int8_t>(ft));
            int8_t rel2 = 0, ft2 = 0;
            ASSERT_TRUE(AfinacionDeFrecuencia(static_cast<int>(rate), rel2, ft2));
            // The two fields are compared as one total in 1/128 semitones, because a pitch can be
            // split in two ways: note 0 with finetune 100 and note 1 with finetune -28 are both
            // 100.
            ASSERT_EQ(rel2 * 128 + ft2, rel * 128 + ft) << rel << " " << ft << " " << rate;
        }
}

TEST(SampleSaver, TuningFromRate) {
    int8_t rel = 99, ft = 99;
    ASSERT_TRUE(AfinacionDeFrecuencia(8363, rel, ft));
    EXPECT_EQ(rel, 0);
    EXPECT_EQ(ft, 0);
    ASSERT_TRUE(AfinacionDeFrecuencia(44100, rel, ft));
    // 768 x log2(44100 / 8363) = 1842.2 period units above note 48: 28 semitones (64 units
    // each) and 50.2 units, which is finetune 100 (two finetune steps a unit).
    EXPECT_EQ(rel, 28);
    EXPECT_EQ(ft, 100);
    // Just over an octave below 8363 Hz. The note goes down to -13 and a positive finetune brings
    // it back up: -13 x 128 + 29 = -1635 steps.
    ASSERT_TRUE(AfinacionDeFrecuencia(4000, rel, ft));
    EXPECT_EQ(rel, -13);
    EXPECT_EQ(ft, 29);
    // A known value shows that a refused rate leaves the outputs untouched, so a caller can keep
    // the tuning it had.
    rel = 5;
    EXPECT_FALSE(AfinacionDeFrecuencia(0, rel, ft));
    EXPECT_FALSE(AfinacionDeFrecuencia(-44100, rel, ft));
    EXPECT_EQ(rel, 5);
    // Rates no relative note reaches stop at the end of the range rather than wrapping.
    ASSERT_TRUE(AfinacionDeFrecuencia(2000000000, rel, ft));
    EXPECT_EQ(rel, 127);
    ASSERT_TRUE(AfinacionDeFrecuencia(1, rel, ft));
    EXPECT_EQ(rel, -128);
}

TEST(SampleSaver, WrittenFileLoadsBackAsTheSameSample) {
    std::vector<float> v = {0, 100, -100, 32767, -32768, 12345};
    C_Sample s;
    ASSERT_TRUE(s.PonMuestra(v.data(), 6, 1, false));
    s.PonRelNota(7);
    s.PonFineTune(-20);
    Carpeta dir;
    const std::string p = dir.Ruta("back.wav");
    CSampleSaver saver;
    ASSERT_EQ(saver.Save(p.c_str(), &s), 0u);
    C_SndPlayer sp;
    // The second argument asks for the tuning to be worked out from the file's rate. A WAV as
    // written here has no other field for it.
    std::unique_ptr<C_Sample> back(sp.LoadSample(p.c_str(), true));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Valores(back.get()), v);
    // The same pitch; finetunes past half a semitone read back on the next relative note.
    EXPECT_EQ(back->DameRelNota() * 128 + back->DameFineTune(), 7 * 128 - 20);
}

TEST(SampleSaver, NothingToWriteOrNowhereToWriteIt) {
    Carpeta dir;
    CSampleSaver saver;
    C_Sample vacio;
    const std::string p = dir.Ruta("x.wav");
    // Save returns 0 when the file was written and 1 for any failure. With nothing to write it
    // fails before creating the file, as the Existe check shows.
    EXPECT_EQ(saver.Save(p.c_str(), &vacio), 1u);
    EXPECT_EQ(saver.Save(p.c_str(), nullptr), 1u);
    EXPECT_FALSE(Existe(p));
    C_Sample s;
    float v[2] = {1, 2};
    s.PonMuestra(v, 2, 1, false);
    EXPECT_EQ(saver.Save(dir.Ruta("no/such/folder.wav").c_str(), &s), 1u);
    EXPECT_EQ(saver.Save(nullptr, &s), 1u);

    // A full disk leaves the old file as it was.
    const std::string viejo = dir.Fichero("old.wav", {1, 2, 3});
    // The WAV would take 44 + 4 = 48 bytes, so the simulated disk fills up in the middle of the
    // header. The setting outlives the call and would affect later saves, so it is undone at once;
    // EXPECT and not ASSERT is used between the two so that the reset runs even if the save gives
    // the wrong result.
    SimulaDiscoLlenoTrasBytes(20);
    EXPECT_EQ(saver.Save(viejo.c_str(), &s), 1u);
    SimulaDiscoLlenoTrasBytes(-1);
    EXPECT_EQ(Lee(viejo), (std::vector<uint8_t>{1, 2, 3}));
}

// ---------------------------------------------------------------------------------------------
// The replayer's sample and instrument load chains

TEST(LoadChains, SampleChainTriesWAVThenRawAndTunesFromTheRate) {
    Carpeta dir;
    C_SndPlayer sp;
    // 16726 is twice 8363, one octave up, so tuning from the rate gives relative note 12 and
    // finetune 0.
    const std::string wav = dir.Fichero("a.wav", WavSimple(1, 16726, 8, {0x80, 0x90}));
    std::unique_ptr<C_Sample> s(sp.LoadSample(wav.c_str(), true));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->DameRelNota(), 12);
    EXPECT_EQ(s->DameFineTune(), 0);
    std::unique_ptr<C_Sample> sinafinar(sp.LoadSample(wav.c_str(), false));
    ASSERT_NE(sinafinar, nullptr);
    // With false the rate is ignored and the sample keeps its default relative note.
    EXPECT_EQ(sinafinar->DameRelNota(), 0);

    // Neither WAV nor IFF: raw bytes.
    const std::string raw = dir.Fichero("b.smp", {1, 2, 3});
    std::unique_ptr<C_Sample> r(sp.LoadSample(raw.c_str(), true));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Valores(r.get()), (std::vector<float>{256, 512, 768}));
    EXPECT_EQ(r->DameRelNota(), 0);

    // A WAV the reader refuses is not handed to the raw reader.
    CEscritorBytes c;
    Chunk(c, "fmt ", Fmt(2, 1, 11025, 4, 34));
    Chunk(c, "data", {1, 2, 3, 4});
    // The raw reader takes any file, so falling through to it would turn the header and the
    // compressed data into noise. The chain stops at the WAV reader, and its reason is the only
    // one reported.
    TLoaderModsError err;
    EXPECT_EQ(sp.LoadSample(dir.Fichero("adpcm.wav", Riff(c)).c_str(), true, &err), nullptr);
    ASSERT_EQ(err.count, 1);
    EXPECT_NE(std::string(err.texts[0]).find("compressed"), std::string::npos) << err.texts[0];

    TLoaderModsError err2;
    EXPECT_EQ(sp.LoadSample(dir.Ruta("missing").c_str(), true, &err2), nullptr);
    ASSERT_EQ(err2.count, 1);
    // When no reader can open the file the caller gets one general message instead of one from
    // each reader.
    EXPECT_STREQ(err2.texts[0], "Sample format not supported");
    EXPECT_EQ(sp.LoadSample(nullptr, true), nullptr);
}

TEST(LoadChains, InstrumentChainTriesNativeThenXIAndRepairs) {
    Carpeta dir;
    C_SndPlayer sp;
    // A native instrument file.
    C_Instrumento ins;
    ins.PonNombre("native");
    CM3Saver m3;
    const std::string vqi = dir.Ruta("a.vqi");
    ASSERT_EQ(m3.SaveOnlyInstrument(vqi.c_str(), &ins), 0u);
    std::unique_ptr<C_Instrumento> a(sp.LoadInstrument(vqi.c_str()));
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->DameNombre(), "native");

    // An XI file whose envelope counts and fade-out are out of range comes back repaired.
    SampleXI s;
    s.valores = {1, 2};
    std::vector<uint8_t> xi = ConstruyeXI({s});
    // 40 points where the file has 12 slots. The offsets are those of the fields that ConstruyeXI
    // writes.
    xi[258] = 40;               // volume points
    xi[272] = 0xFF;             // fade-out 0xFFFF
    xi[273] = 0xFF;
    for (int n = 0; n < 96; n++) xi[66 + n] = 200;  // note map past the 16 slots
    TLoaderModsError err;
    std::unique_ptr<C_Instrumento> b(sp.LoadInstrument(dir.Fichero("b.xi", xi).c_str(), &err));
    ASSERT_NE(b, nullptr);
    // Repairs are made silently: the caller gets an instrument with its values in range and no
    // message. This is the difference from calling C_LoaderXI directly, where Revisar is a
    // separate step.
    EXPECT_EQ(err.count, 0);
    EXPECT_LE(b->DameEnvelope(ENV_VOLUMEN, 0)->DameNumPuntos(), 12);
    EXPECT_LE(b->DameFadeOut(), 4095);
    EXPECT_LT(b->DameSampleNum(10), 16);

    TLoaderModsError err2;
    EXPECT_EQ(sp.LoadInstrument(dir.Fichero("c.bin", {1, 2, 3}).c_str(), &err2), nullptr);
    ASSERT_EQ(err2.count, 1);
    EXPECT_STREQ(err2.texts[0], "Instrument format not supported");

    // A broken XI says why.
    TLoaderModsError err3;
    // The signature is intact and the cut falls inside the note map, so the XI reader claims the
    // file and its own reason is reported instead of the general one.
    xi.resize(100);
    EXPECT_EQ(sp.LoadInstrument(dir.Fichero("d.xi", xi).c_str(), &err3), nullptr);
    ASSERT_GE(err3.count, 1);
    EXPECT_NE(std::string(err3.texts[0]).find("truncated"), std::string::npos) << err3.texts[0];
}

// ---------------------------------------------------------------------------------------------
// Inputs that once crashed a fuzzed reader

TEST(FuzzRegressions, EveryKeptInputLoadsOrIsRefused) {
    const std::string raiz = RaizFuentes();
    ASSERT_FALSE(raiz.empty());
    int vistos = 0;
    // raiz ends in a slash, or is "./", so the folder name can be added to it directly.
    for (const std::string& f : FicherosDe(raiz + "tests/fuzz/regressions/xi")) {
        C_LoaderXI l;
        std::unique_ptr<C_Instrumento> ins(l.Load(f.c_str()));
        if (ins) ins->Revisar();
        vistos++;
    }
    for (const std::string& f : FicherosDe(raiz + "tests/fuzz/regressions/samples")) {
        C_LoaderWAV w;
        std::unique_ptr<C_Sample> a(w.Load(f.c_str()));
        if (a) a->Revisar();
        // The same inputs go through the raw reader too, which accepts any bytes and so reads
        // files that the WAV reader refuses.
        C_LoaderSMP smp;
        std::unique_ptr<C_Sample> b(smp.Load(f.c_str()));
        vistos++;
    }
    SUCCEED() << vistos << " inputs";
}

}  // namespace
