/*
 * Checks XM reading and writing without any stored sample song. The reader tests assemble files
 * byte by byte: Cabecera first, then the patterns, then the instruments, because the helpers
 * append to one byte writer and the header only declares how many parts follow. Lee passes the
 * bytes to the loader and returns the song, error and warnings together for the assertions. The
 * writer tests go the other way, building a song through the model, serialising it, and either
 * comparing raw offsets or feeding the bytes back through Lee. A few tests go through real files,
 * to cover file detection, error reporting and what a failed save leaves behind.
 */
#include "engine/xm.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/bytes.h"
#include "engine/cancion.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Building XM files byte by byte

struct SampleDef {
    // What the header claims, not a count taken from datos; tests set the two apart to imitate
    // files that promise more data than they hold.
    uint32_t longitud = 0;  // bytes
    // Loop start and length are in bytes, also for 16-bit data: 2 and 4 there mean frames 1 to 3.
    uint32_t loopini = 0;
    uint32_t looplen = 0;
    uint8_t volumen = 64;
    int8_t fine = 0;
    // The low two bits give the loop kind and 0x10 marks 16-bit data, so 0x12 is a 16-bit
    // ping-pong sample.
    uint8_t tipo = 0;
    uint8_t pan = 128;
    int8_t relnota = 0;
    const char* nombre = "";
    std::vector<uint8_t> datos;  // written after all headers, as given (already delta-coded)
};

// The size field counts from its own position at offset 60, so the default 276 puts the next part
// at 60 + 276 = 336, a figure that later tests use directly. The pattern and instrument counts are
// written as told; the caller has to append that many parts unless the mismatch is the point of
// the test.
void Cabecera(CEscritorBytes& w, uint16_t canales, uint16_t npatrones, uint16_t ninstrumentos,
              uint32_t tamcabecera = 276, const char* nombre = "test song") {
    w.Bytes("Extended Module: ", 17);
    w.Texto(nombre, 20);
    w.U8(0x1A);
    w.Texto("some tracker", 20);
    w.U16(0x0104);
    w.U32(tamcabecera);
    w.U16(3);      // order length
    w.U16(1);      // restart
    w.U16(canales);
    w.U16(npatrones);
    w.U16(ninstrumentos);
    // Flags word at offset 74; the value 1 selects linear periods.
    w.U16(1);
    w.U16(5);      // speed
    w.U16(140);    // BPM
    // Entry 1 names pattern 1 even in files that declare fewer than two patterns, and the tests
    // with such files still expect a song.
    std::vector<uint8_t> orden(256, 0);
    orden[0] = 0;
    orden[1] = 1;
    orden[2] = 0;
    w.Bytes(orden.data(), orden.size());
    // Stands for header fields the reader does not know; they come after the order list, so a
    // reader that ignores the stored size would take them for a pattern.
    if (tamcabecera > 276) w.Ceros(tamcabecera - 276);
}

// The plain header is 4 + 1 + 2 + 2 = 9 bytes. A larger tamcab adds zero bytes between the header
// and the packed data, and the stored data size does not include them.
void Patron(CEscritorBytes& w, uint16_t filas, const std::vector<uint8_t>& datos, uint32_t tamcab = 9,
            uint8_t empaquetado = 0, int tamdeclarado = -1) {
    w.U32(tamcab);
    w.U8(empaquetado);
    w.U16(filas);
    // A negative tamdeclarado stores the true size of datos; zero or more stores that figure
    // whatever the data is. The field has 16 bits, so a larger size would wrap.
    w.U16(static_cast<uint16_t>(tamdeclarado >= 0 ? tamdeclarado : datos.size()));
    if (tamcab > 9) w.Ceros(tamcab - 9);
    w.Bytes(datos.data(), datos.size());
}

// Without samples the header ends after the sample count: 4 + 22 + 1 + 2 = 29 bytes, with no
// sample header size, note map or envelopes.
void InstrumentoVacio(CEscritorBytes& w, const char* nombre, uint32_t tamcab = 29) {
    w.U32(tamcab);
    w.Texto(nombre, 22);
    w.U8(0);
    w.U16(0);
    if (tamcab > 29) w.Ceros(tamcab - 29);
}

// Lays an instrument out as its header, then the headers of all its samples, then all their data.
// The data therefore cannot be located until each sample header has been read for its length.
void Instrumento(CEscritorBytes& w, const char* nombre, const std::vector<SampleDef>& samples,
                 uint32_t tamcab = 243, uint32_t tamsample = 40) {
    // Sizes are measured from here, because the writer already holds the header and whatever came
    // before this instrument.
    const size_t inicio = w.Pos();
    w.U32(tamcab);
    w.Texto(nombre, 22);
    w.U8(0);
    w.U16(static_cast<uint16_t>(samples.size()));
    w.U32(tamsample);
    // Notes 0 to 47 play sample 0 and notes 48 to 95 sample 1, whether or not the instrument has a
    // second sample.
    for (int n = 0; n < 96; n++) w.U8(static_cast<uint8_t>(n < 48 ? 0 : 1));
    // All 12 slots are stored although 4 are in use below. Point 3 is x = 3 * 10 = 30 and y = 64 -
    // 3 * 4 = 52, which the reader test looks for.
    for (int p = 0; p < 12; p++) {  // volume envelope
        w.U16(static_cast<uint16_t>(p * 10));
        w.U16(static_cast<uint16_t>(64 - p * 4));
    }
    for (int p = 0; p < 12; p++) {  // pan envelope
        w.U16(static_cast<uint16_t>(p * 5));
        w.U16(32);
    }
    w.U8(4);   // volume points
    w.U8(2);   // pan points
    w.U8(1);   // volume sustain
    w.U8(0);   // volume loop start
    w.U8(2);   // volume loop end
    // Pan sustain point, then pan loop start and loop end.
    w.U8(0);
    w.U8(0);
    w.U8(1);
    w.U8(0x07);  // volume: on, sustain, loop
    w.U8(0x01);  // pan: on
    // The four vibrato bytes.
    w.Ceros(4);
    // The fields reach 241 bytes here, so the padding that follows adds 2 bytes for the usual 243
    // and 22 for a header of 263.
    w.U16(300);  // fade-out
    while (w.Pos() - inicio < tamcab) w.U8(0);
    for (const SampleDef& s : samples) {
        const size_t h = w.Pos();
        w.U32(s.longitud);
        w.U32(s.loopini);
        w.U32(s.looplen);
        w.U8(s.volumen);
        w.I8(s.fine);
        w.U8(s.tipo);
        w.U8(s.pan);
        w.I8(s.relnota);
        // Reserved byte at offset 17; the name fills offsets 18 to 39 and completes the standard
        // 40 bytes.
        w.U8(0);
        // Longer sample headers are padded with 0xEE rather than zero, so a reader that does not
        // step over the extra bytes gets a visibly wrong length instead of an empty sample.
        w.Texto(s.nombre, 22);
        while (w.Pos() - h < tamsample) w.U8(0xEE);
    }
    // Writes the bytes as given, not cut or extended to longitud.
    for (const SampleDef& s : samples) w.Bytes(s.datos.data(), s.datos.size());
}

// Stores each value as its difference from the one before, modulo 256, starting from 0. For {0,
// 127, -128, -1} the bytes are 0, 127, 1, 127: the step from 127 to -128 is -255, which wraps to
// 1.
std::vector<uint8_t> Delta8(const std::vector<int8_t>& valores) {
    std::vector<uint8_t> r;
    int8_t previo = 0;
    for (int8_t v : valores) {
        r.push_back(static_cast<uint8_t>(v - previo));
        previo = v;
    }
    return r;
}

std::vector<uint8_t> Delta16(const std::vector<int16_t>& valores) {
    std::vector<uint8_t> r;
    int16_t previo = 0;
    for (int16_t v : valores) {
        // The subtraction is done in int and wraps in the cast: from 1000 to -32768 is -33768,
        // stored as 31768, or bytes 0x18 0x7C with the low byte first.
        const uint16_t d = static_cast<uint16_t>(v - previo);
        r.push_back(static_cast<uint8_t>(d));
        r.push_back(static_cast<uint8_t>(d >> 8));
        previo = v;
    }
    return r;
}

// Outcome of one load. A null cancion means the file was refused and error says why; avisos can be
// filled even when the song did load.
struct Carga {
    std::unique_ptr<C_Cancion> cancion;
    std::string error;
    std::vector<std::string> avisos;
};

Carga Lee(const std::vector<uint8_t>& datos) {
    C_LoaderXM l;
    Carga c;
    l.LoadModule(datos.data(), datos.size());
    // Takes the song out of the loader, which is destroyed on return; the result then owns it. The
    // return value of LoadModule is not looked at, since a null song already tells of a failure.
    c.cancion.reset(l.QuitaCancion());
    c.error = l.DameError();
    c.avisos = l.DameAvisos();
    return c;
}

// A file with one pattern whose first row holds the given raw cells (channel by channel, each
// already packed), and no instruments.
std::vector<uint8_t> ConCeldas(const std::vector<uint8_t>& celdas, uint16_t canales = 4) {
    CEscritorBytes w;
    Cabecera(w, canales, 1, 0);
    // With a single row the cells go to channels 0, 1, 2 and so on. A list shorter than the
    // channel count is allowed and leaves the remaining cells empty.
    Patron(w, 1, celdas);
    return w.Datos();
}

// Uses EXPECT, so after a failed write the test carries on with whatever bytes were produced; the
// message shows the saver's reason.
std::vector<uint8_t> Escribe(C_Cancion* c) {
    std::vector<uint8_t> datos;
    std::string error;
    EXPECT_TRUE(CSaverXM::Escribe(c, datos, &error)) << error;
    return datos;
}

// Little-endian read without a bounds check: p + 1 must lie inside d, so callers check the size
// first or read where the layout guarantees bytes.
uint16_t U16En(const std::vector<uint8_t>& d, size_t p) { return static_cast<uint16_t>(d[p] | (d[p + 1] << 8)); }
uint32_t U32En(const std::vector<uint8_t>& d, size_t p) { return U16En(d, p) | (static_cast<uint32_t>(U16En(d, p + 2)) << 16); }

std::string TempPath(const char* nombre) {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal. A new directory for each call keeps tests that run at the same time
    // from sharing a file.
    char plantilla[] = "/tmp/vx-xm-XXXXXX";
    const char* dir = mkdtemp(plantilla);
    return std::string(dir ? dir : "/tmp") + "/" + nombre;
}

// ---------------------------------------------------------------------------------------------
// Reading: cells

struct CasoCelda {
    // The first four are raw file bytes and the rest is what the model should hold. The instrument
    // is not in the table because the test uses 3 throughout.
    uint8_t nota, vol, efecto, par;
    uint8_t nota_esperada;
    uint16_t vol_esperado;
    uint8_t efecto_esperado, par_esperado;
};

TEST(XMReader, MapsEveryCellField) {
    // Notes are stored from 1 and kept from 0, so 49 becomes 48. A volume byte from 0x10 to 0x50
    // becomes twice its distance from 0x10: 0x40 gives 0x30 * 2 = 96. Bytes from 0x60 up are
    // commands, kept whole with 0x80 in the high byte. The others here, 0x00, 0x0F and 0x51, mean
    // no volume, which differs from volume 0.
    const CasoCelda casos[] = {
        {0, 0x40, 0x00, 0x00, kNotaVacia, 96, 0, 0},
        {1, 0x50, 0x01, 0x20, 0, 128, 1, 0x20},
        {96, 0x10, 0x0F, 0x7F, 95, 0, 0x0F, 0x7F},
        {97, 0x0F, 0x0A, 0x0F, kNotaKeyOff, kVolumenVacio, 0x0A, 0x0F},
        {49, 0x51, 0x0C, 0x40, 48, kVolumenVacio, 0x0C, 0x80},  // set volume doubled
        {49, 0xC8, 0x0C, 0x20, 48, 0x80C8, 0x0C, 0x40},         // volume-column command kept
        {49, 0x60, 0x0C, 0x50, 48, 0x8060, 0x0C, 0x80},         // above 64 is full volume, not 0xA0
        {49, 0xFF, 0x0C, 0xFF, 48, 0x80FF, 0x0C, 0x80},         // ... and never wraps to silence
        {50, 0x00, 0x10, 0x20, 49, kVolumenVacio, 0, 0},        // G (global volume): dropped
        {50, 0x00, 0x21, 0x33, 49, kVolumenVacio, 0, 0},        // X: dropped, not an arpeggio
        {98, 0x00, 0x00, 0x00, kNotaVacia, kVolumenVacio, 0, 0}, // past key-off: no playable note
    };
    for (const CasoCelda& k : casos) {
        SCOPED_TRACE(testing::Message() << "note " << int(k.nota) << " vol " << int(k.vol) << " fx " << int(k.efecto));
        // The notes in the table are all below 0x80, so the first byte is read as a note and not
        // as packing flags, and the cell takes five plain bytes.
        Carga c = Lee(ConCeldas({k.nota, 3, k.vol, k.efecto, k.par}, 2));
        ASSERT_NE(c.cancion, nullptr) << c.error;
        // The arguments are channel, then row.
        const C_PosTrack* t = c.cancion->DamePatron(0)->DamePosTrack(0, 0);
        EXPECT_EQ(t->nota, k.nota_esperada);
        EXPECT_EQ(t->instrumento, 3);
        EXPECT_EQ(t->volumen, k.vol_esperado);
        EXPECT_EQ(t->efecto, k.efecto_esperado);
        EXPECT_EQ(t->parametro, k.par_esperado);
    }
}

// Bits 0 to 4 of a flag byte announce note, instrument, volume, effect and parameter. 0x89 has
// bits 0 and 3, so 25 is the note and 0x0A the effect; 0x96 has bits 1, 2 and 4, so 9, 0x20 and
// 0x44 are instrument, volume and parameter. 37 has no high bit and starts a plain cell.
TEST(XMReader, ReadsPackedAndPlainCellsInChannelOrder) {
    // Channel 0: flags with note and effect; 1: empty; 2: plain five bytes; 3: instrument,
    // volume, parameter only.
    Carga c = Lee(ConCeldas({0x89, 25, 0x0A, 0x80, 37, 7, 0x30, 0x04, 0x11, 0x96, 9, 0x20, 0x44}));
    ASSERT_NE(c.cancion, nullptr) << c.error;
    C_Patron* p = c.cancion->DamePatron(0);
    const C_PosTrack* a = p->DamePosTrack(0, 0);
    EXPECT_EQ(a->nota, 24);
    EXPECT_EQ(a->instrumento, 0);
    // A field left out of the packed cell must read as no volume; 0 would silence the note.
    EXPECT_EQ(a->volumen, kVolumenVacio);
    EXPECT_EQ(a->efecto, 0x0A);
    EXPECT_EQ(a->parametro, 0);
    EXPECT_TRUE(p->DamePosTrack(1, 0)->EstaVacia());
    const C_PosTrack* b = p->DamePosTrack(2, 0);
    EXPECT_EQ(b->nota, 36);
    EXPECT_EQ(b->instrumento, 7);
    EXPECT_EQ(b->volumen, 64);
    EXPECT_EQ(b->efecto, 4);
    EXPECT_EQ(b->parametro, 0x11);
    const C_PosTrack* d = p->DamePosTrack(3, 0);
    EXPECT_EQ(d->nota, kNotaVacia);
    EXPECT_EQ(d->instrumento, 9);
    EXPECT_EQ(d->volumen, 32);
    EXPECT_EQ(d->efecto, 0);
    EXPECT_EQ(d->parametro, 0x44);
}

// ---------------------------------------------------------------------------------------------
// Reading: header and patterns

TEST(XMReader, ReadsTheHeaderAndNamesTheCommentsAfterTheInstruments) {
    CEscritorBytes w;
    // The name fills the 20-byte field completely, leaving no room for a terminator, and has to
    // come back whole.
    Cabecera(w, 6, 2, 2, 276, "twenty characters!!!");
    // Patterns with a packed size of 0 take no data bytes, so the next header follows at once. 256
    // rows is the largest count accepted; 257 is refused in a later test.
    Patron(w, 32, {});
    Patron(w, 256, {});
    InstrumentoVacio(w, "kick");
    InstrumentoVacio(w, "snare");
    Carga c = Lee(w.Datos());
    ASSERT_NE(c.cancion, nullptr) << c.error;
    C_Cancion* s = c.cancion.get();
    EXPECT_STREQ(s->DameNombre(), "twenty characters!!!");
    EXPECT_EQ(s->DameNumCanales(), 6);
    EXPECT_EQ(s->DameTamOrdenPatrones(), 3);
    EXPECT_EQ(s->DameRestart(), 1);
    EXPECT_EQ(s->DameTempo(), 5);
    EXPECT_EQ(s->DameBPM(), 140);
    EXPECT_EQ(s->DameOrdenPatrones(1), 1);
    EXPECT_EQ(s->DameNumPatrones(), 2);
    EXPECT_EQ(s->DamePatron(0)->DameNumLineas(), 32);
    EXPECT_EQ(s->DamePatron(1)->DameNumLineas(), 256);
    EXPECT_TRUE(s->DamePatron(1)->DamePosTrack(5, 255)->EstaVacia());
    EXPECT_EQ(s->DameNumInstrumentos(), 2);
    EXPECT_STREQ(s->DameInstrumento(1)->DameNombre(), "snare");
    EXPECT_STREQ(s->DameComments(), "kick\rsnare\r");
}

// The stored sizes say where the next part starts; files with longer headers than the
// published ones (extra fields) must not shift everything after them.
TEST(XMReader, FollowsTheStoredHeaderPatternAndPackedSizes) {
    CEscritorBytes w;
    Cabecera(w, 2, 2, 1, 300);
    // Pattern 0: two bytes of unknown header fields, and packed data followed by three bytes
    // of padding that the packed size covers.
    Patron(w, 2, {0x81, 13, 0x80, 0x80, 0x80, 0xAA, 0xBB, 0xCC}, 11);
    // Note 61 comes back as 60 only if the reader honoured both the 11-byte header and the packed
    // size of 8 of pattern 0, and did not stop where its four cells ended.
    Patron(w, 1, {0x81, 61, 0x80});
    InstrumentoVacio(w, "after", 40);
    Carga c = Lee(w.Datos());
    ASSERT_NE(c.cancion, nullptr) << c.error;
    EXPECT_EQ(c.cancion->DamePatron(0)->DamePosTrack(0, 0)->nota, 12);
    EXPECT_TRUE(c.cancion->DamePatron(0)->DamePosTrack(1, 1)->EstaVacia());
    EXPECT_EQ(c.cancion->DamePatron(1)->DamePosTrack(0, 0)->nota, 60);
    EXPECT_STREQ(c.cancion->DameInstrumento(0)->DameNombre(), "after");
}

TEST(XMReader, PackedDataShorterThanThePatternLeavesTheRestEmpty) {
    CEscritorBytes w;
    Cabecera(w, 4, 2, 0);
    Patron(w, 64, {0x81, 13, 0x83});  // the last cell is cut by the packed size
    Patron(w, 1, {0x81, 61});
    Carga c = Lee(w.Datos());
    ASSERT_NE(c.cancion, nullptr) << c.error;
    C_Patron* p = c.cancion->DamePatron(0);
    EXPECT_EQ(p->DamePosTrack(0, 0)->nota, 12);
    // 0x83 promises a note and an instrument that the three bytes do not hold. The reader must
    // leave the cell empty and not take the bytes from the header of pattern 1.
    EXPECT_TRUE(p->DamePosTrack(1, 0)->EstaVacia());
    EXPECT_EQ(c.cancion->DamePatron(1)->DamePosTrack(0, 0)->nota, 60);
}

TEST(XMReader, EmptyPatternWithoutDataAndZeroRows) {
    CEscritorBytes w;
    Cabecera(w, 4, 1, 0);
    Patron(w, 0, {});
    Carga c = Lee(w.Datos());
    ASSERT_NE(c.cancion, nullptr) << c.error;
    // A stored row count of 0 gives a pattern of 64 rows, not an empty one.
    EXPECT_EQ(c.cancion->DamePatron(0)->DameNumLineas(), 64);
}

// Case 0 has packing type 1 where 0 is the known one; case 1 has one row more than the limit of
// 256. Both must end without a song and with a reason.
TEST(XMReader, RefusesUnknownPackingAndTooManyRows) {
    for (int caso = 0; caso < 2; caso++) {
        CEscritorBytes w;
        Cabecera(w, 4, 1, 0);
        if (caso == 0)
            Patron(w, 64, {}, 9, 1);
        else
            Patron(w, 257, {});
        Carga c = Lee(w.Datos());
        EXPECT_EQ(c.cancion, nullptr);
        EXPECT_FALSE(c.error.empty());
    }
}

// Channels past the model's 64 tracks are skipped cell by cell, so the next row still lines up.
TEST(XMReader, MoreChannelsThanTheModelHoldsKeepsTheFirst64) {
    std::vector<uint8_t> datos;
    for (int fila = 0; fila < 2; fila++)
        for (int canal = 0; canal < 70; canal++) {
            datos.push_back(0x81);
            // Shifting the notes by one on each row makes a slip visible. Row 1, channel 0 stores
            // 2 and reads as 1; if the six extra channels of row 0 were not consumed, it would get
            // the cell of channel 64, which reads as 64.
            datos.push_back(static_cast<uint8_t>(1 + (canal + fila) % 90));
        }
    CEscritorBytes w;
    Cabecera(w, 70, 1, 0);
    Patron(w, 2, datos);
    Carga c = Lee(w.Datos());
    ASSERT_NE(c.cancion, nullptr) << c.error;
    EXPECT_EQ(c.cancion->DameNumCanales(), 64);
    EXPECT_EQ(c.cancion->DamePatron(0)->DamePosTrack(63, 0)->nota, 63);
    EXPECT_EQ(c.cancion->DamePatron(0)->DamePosTrack(0, 1)->nota, 1);
}

// ---------------------------------------------------------------------------------------------
// Reading: instruments and samples

TEST(XMReader, ReadsInstrumentEnvelopesAndSamples) {
    SampleDef a;
    a.longitud = 4;
    a.loopini = 1;
    a.looplen = 2;
    a.volumen = 0x30;
    a.fine = -12;
    a.tipo = 0x01;
    a.pan = 200;
    a.relnota = -5;
    a.nombre = "eight";
    a.datos = Delta8({0, 127, -128, -1});
    SampleDef b;
    b.longitud = 8;
    b.loopini = 2;
    b.looplen = 4;
    b.tipo = 0x12;
    b.volumen = 0xFF;  // low 7 bits: 0x7F, above 64
    b.datos = Delta16({1000, -32768, 32767, -1});
    SampleDef c3;
    c3.tipo = 0x03;  // loop kind 3 is no loop
    CEscritorBytes w;
    Cabecera(w, 2, 0, 1);
    // Three samples in one instrument, so the data of the second is found only by adding the
    // length of the first, and the third shows that a sample without data keeps its slot.
    Instrumento(w, "multi", {a, b, c3});
    Carga c = Lee(w.Datos());
    ASSERT_NE(c.cancion, nullptr) << c.error;
    C_Instrumento* ins = c.cancion->DameInstrumento(0);
    ASSERT_NE(ins, nullptr);
    EXPECT_STREQ(ins->DameNombre(), "multi");
    EXPECT_EQ(ins->DameNumSamples(), 3);
    EXPECT_EQ(ins->mapa[47], 0);
    EXPECT_EQ(ins->mapa[48], 1);
    EXPECT_EQ(ins->DameFadeOut(), 300);
    C_Enveloppe* vol = ins->DameEnvelope(ENV_VOLUMEN, 0);
    EXPECT_EQ(vol->DameActivo(), 1);
    EXPECT_EQ(vol->DameSustainActivo(), 1);
    EXPECT_EQ(vol->DameLoopActivo(), 1);
    EXPECT_EQ(vol->DameNumPuntos(), 4);
    EXPECT_EQ(vol->DamePuntoSustain(), 1);
    EXPECT_EQ(vol->DamePuntoFinLoop(), 2);
    EXPECT_EQ(vol->DamePunto(3)->x, 30);
    EXPECT_EQ(vol->DamePunto(3)->y, 52);
    C_Enveloppe* pan = ins->DameEnvelope(ENV_PAN, 0);
    EXPECT_EQ(pan->DameActivo(), 1);
    EXPECT_EQ(pan->DameSustainActivo(), 0);
    EXPECT_EQ(pan->DameNumPuntos(), 2);
    EXPECT_EQ(pan->DamePunto(1)->x, 5);

    const C_Sample* s8 = ins->DameSample(0);
    ASSERT_EQ(s8->DameTamMuestra(), 4u);
    EXPECT_EQ(s8->DameMonoStereo(), 1);
    // 8-bit values are scaled by 256, so samples of both resolutions share the 16-bit range.
    EXPECT_EQ(s8->DameMuestra()[1], 127 * 256.0f);
    EXPECT_EQ(s8->DameMuestra()[2], -128 * 256.0f);
    EXPECT_EQ(s8->DameMuestra()[3], -256.0f);
    // Sample volumes are doubled like those of the cells: 0x30 is 48, kept as 96.
    EXPECT_EQ(s8->DameVolumen(), 96);
    EXPECT_EQ(s8->DameFineTune(), -12);
    EXPECT_EQ(s8->DameRelNota(), -5);
    EXPECT_EQ(s8->DamePan(), 200);
    EXPECT_EQ(s8->DameTipoLoop(), kLoopNormal);
    EXPECT_EQ(s8->DameLoopIni(), 1u);
    // The loop end is exclusive: start 1 plus length 2 gives 3.
    EXPECT_EQ(s8->DameLoopFin(), 3u);
    EXPECT_EQ(s8->DameBitsOriginales(), 8);
    EXPECT_STREQ(s8->GetName(), "eight");

    const C_Sample* s16 = ins->DameSample(1);
    ASSERT_EQ(s16->DameTamMuestra(), 4u);
    EXPECT_EQ(s16->DameMuestra()[0], 1000.0f);
    EXPECT_EQ(s16->DameMuestra()[1], -32768.0f);
    EXPECT_EQ(s16->DameMuestra()[2], 32767.0f);
    EXPECT_EQ(s16->DameMuestra()[3], -1.0f);
    EXPECT_EQ(s16->DameTipoLoop(), kLoopPingPong);
    EXPECT_EQ(s16->DameLoopIni(), 1u);  // bytes halved for 16-bit data
    EXPECT_EQ(s16->DameLoopFin(), 3u);
    // 0xFF keeps its low 7 bits, 127, which is limited to 64 and then doubled to 128.
    EXPECT_EQ(s16->DameVolumen(), 128);
    EXPECT_EQ(s16->DameBitsOriginales(), 16);

    EXPECT_EQ(ins->DameSample(2)->DameTipoLoop(), kLoopNinguno);
    EXPECT_EQ(ins->DameSample(2)->DameTamMuestra(), 0u);
}

TEST(XMReader, LongerInstrumentAndSampleHeadersAreSteppedOver) {
    SampleDef a;
    a.longitud = 2;
    a.datos = Delta8({10, 20});
    a.nombre = "first";
    SampleDef b = a;
    b.nombre = "second";
    b.datos = Delta8({30, 40});
    CEscritorBytes w;
    Cabecera(w, 2, 0, 2);
    // 20 extra bytes in the instrument header and 4 in each sample header. Assuming 40 bytes, the
    // reader would begin the second sample header on the 0xEE filler.
    Instrumento(w, "wide", {a, b}, 263, 44);
    InstrumentoVacio(w, "next");
    Carga c = Lee(w.Datos());
    ASSERT_NE(c.cancion, nullptr) << c.error;
    const C_Instrumento* ins = c.cancion->DameInstrumento(0);
    EXPECT_STREQ(ins->DameSample(1)->GetName(), "second");
    EXPECT_EQ(ins->DameSample(1)->DameMuestra()[0], 30 * 256.0f);
    EXPECT_STREQ(c.cancion->DameInstrumento(1)->DameNombre(), "next");
}

// The model holds 16 samples an instrument: the rest are skipped, data included, and the
// instruments after them still load.
TEST(XMReader, MoreThan16SamplesKeepsTheFirst16AndStaysInStep) {
    std::vector<SampleDef> samples(18);
    for (int i = 0; i < 18; i++) {
        samples[i].longitud = 3;
        samples[i].datos = Delta8({static_cast<int8_t>(i), 0, 0});
    }
    SampleDef ultimo;
    ultimo.longitud = 1;
    // The first delta is taken from 0, so a single raw byte is its own sample value.
    ultimo.datos = {77};
    CEscritorBytes w;
    Cabecera(w, 2, 0, 2);
    Instrumento(w, "many", samples);
    Instrumento(w, "after", {ultimo});
    Carga c = Lee(w.Datos());
    ASSERT_NE(c.cancion, nullptr) << c.error;
    const C_Instrumento* a = c.cancion->DameInstrumento(0);
    EXPECT_EQ(a->DameNumSamples(), 16);
    EXPECT_EQ(a->DameSample(15)->DameMuestra()[0], 15 * 256.0f);
    // Reaching 77 means that the two surplus headers and their 2 * 3 data bytes were passed over.
    EXPECT_EQ(c.cancion->DameInstrumento(1)->DameSample(0)->DameMuestra()[0], 77 * 256.0f);
    // One warning covers both dropped samples.
    EXPECT_EQ(c.avisos.size(), 1u);
}

// Declared counts and lengths that the file cannot back: a clear refusal or what is there,
// never an allocation the size of the claim.
TEST(XMReader, HugeDeclaredCountsAndLengths) {
    {
        CEscritorBytes w;
        Cabecera(w, 0xFFFF, 0xFFFF, 0xFFFF);
        // One pattern present out of 65535 declared, so the reader runs out of file at the second
        // pattern header.
        Patron(w, 256, {});
        Carga c = Lee(w.Datos());
        EXPECT_EQ(c.cancion, nullptr);
        EXPECT_NE(c.error.find("cut short"), std::string::npos) << c.error;
    }
    {
        CEscritorBytes w;
        Cabecera(w, 2, 0, 1);
        SampleDef s;
        s.longitud = 0xFFFFFFF0u;
        s.looplen = 0xFFFFFFF0u;
        s.datos = Delta8({1, 2, 3});
        Instrumento(w, "big", {s});
        Carga c = Lee(w.Datos());
        ASSERT_NE(c.cancion, nullptr) << c.error;
        const C_Sample* x = c.cancion->DameInstrumento(0)->DameSample(0);
        EXPECT_EQ(x->DameTamMuestra(), 3u);
        // The loop has to shrink with the data: a loop end kept from the claimed length would make
        // playback read past the 3 frames.
        EXPECT_LE(x->DameLoopFin(), 3u);
        ASSERT_EQ(c.avisos.size(), 1u);
        EXPECT_NE(c.avisos[0].find("cut short"), std::string::npos);
    }
    {
        // 65535 sample headers declared, a few bytes present.
        CEscritorBytes w;
        Cabecera(w, 2, 0, 1);
        Instrumento(w, "lying", {SampleDef{}});
        // No patterns were written, so the instrument starts at 336, and its sample count lies
        // after the size, the name and the type byte: 4 + 22 + 1 = 27.
        w.ParcheaU16(336 + 27, 0xFFFF);
        Carga c = Lee(w.Datos());
        EXPECT_EQ(c.cancion, nullptr);
        EXPECT_FALSE(c.error.empty());
    }
    {
        // More instruments than the model holds: the first 128 load.
        CEscritorBytes w;
        Cabecera(w, 2, 0, 130);
        for (int i = 0; i < 130; i++) InstrumentoVacio(w, "i");
        Carga c = Lee(w.Datos());
        ASSERT_NE(c.cancion, nullptr) << c.error;
        EXPECT_EQ(c.cancion->DameNumInstrumentos(), kMaxInstrumentos);
    }
}

// Every prefix of a valid file: the structure cut gives no song and a reason; only the sample
// data cut gives the song with what data there is, and says so.
TEST(XMReader, EveryTruncationFailsCleanlyOrKeepsWhatIsThere) {
    SampleDef s;
    s.longitud = 40;
    s.datos = Delta8(std::vector<int8_t>(40, 5));
    CEscritorBytes w;
    Cabecera(w, 4, 2, 2);
    // Ten bytes for 4 rows of 4 channels: the cuts fall on the flag bytes, inside a plain cell and
    // inside the headers around it.
    Patron(w, 4, {0x81, 13, 0x80, 0x80, 0x80, 1, 2, 0x50, 4, 5});
    Patron(w, 2, {0x81, 20});
    InstrumentoVacio(w, "none");
    Instrumento(w, "one", {s});
    const std::vector<uint8_t> entero = w.Datos();
    // The data of the only sample ends the file, so its 40 bytes are the last 40 and everything
    // before them is structure.
    const size_t inicio_datos = entero.size() - 40;
    for (size_t n = 0; n < entero.size(); n++) {
        const std::vector<uint8_t> corto(entero.begin(), entero.begin() + n);
        Carga c = Lee(corto);
        // The limit is exact: with n equal to inicio_datos every header is present, and the song
        // loads with a sample of 0 frames and a warning.
        if (n < inicio_datos) {
            EXPECT_EQ(c.cancion, nullptr) << n;
            EXPECT_FALSE(c.error.empty()) << n;
        } else {
            ASSERT_NE(c.cancion, nullptr) << n;
            // At 8 bits a frame is one byte, so the frames kept equal the data bytes left.
            EXPECT_EQ(c.cancion->DameInstrumento(1)->DameSample(0)->DameTamMuestra(), n - inicio_datos);
            EXPECT_EQ(c.avisos.size(), 1u) << n;
        }
    }
    EXPECT_NE(Lee(entero).cancion, nullptr);
    // Both patterns have fewer packed cells than rows times channels, and that alone must not
    // raise a warning.
    EXPECT_TRUE(Lee(entero).avisos.empty());
}

TEST(XMReader, IsAndLoadGoThroughTheFile) {
    const std::string ruta = TempPath("song.xm");
    CEscritorBytes w;
    Cabecera(w, 4, 1, 0);
    Patron(w, 8, {});
    ASSERT_TRUE(GuardaFicheroSeguro(ruta.c_str(), w.Datos()));
    C_LoaderXM loader;
    EXPECT_TRUE(loader.Is(ruta.c_str()));
    TLoaderModsError errores;
    // The caller owns the song that Load returns.
    std::unique_ptr<C_Cancion> c(loader.Load(ruta.c_str(), &errores));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(errores.count, 0);
    EXPECT_EQ(c->DamePatron(0)->DameNumLineas(), 8);

    // A damaged file: no song, and the reason in the caller's record.
    std::vector<uint8_t> roto = w.Datos();
    roto[336 + 4] = 1;  // packing type
    ASSERT_TRUE(GuardaFicheroSeguro(ruta.c_str(), roto));
    EXPECT_EQ(loader.Load(ruta.c_str(), &errores), nullptr);
    EXPECT_EQ(errores.count, 1);
    // The error record is optional; a failed load without one still just returns null.
    EXPECT_EQ(loader.Load(ruta.c_str(), nullptr), nullptr);

    // The first 8 bytes of a 17-byte signature: a partial match must not count as an XM file.
    const std::vector<uint8_t> otro = {'E', 'x', 't', 'e', 'n', 'd', 'e', 'd'};
    ASSERT_TRUE(GuardaFicheroSeguro(ruta.c_str(), otro));
    EXPECT_FALSE(loader.Is(ruta.c_str()));
    std::remove(ruta.c_str());
    EXPECT_FALSE(loader.Is(ruta.c_str()));
    EXPECT_EQ(loader.Load(ruta.c_str(), nullptr), nullptr);
    EXPECT_FALSE(loader.Is(nullptr));
}

// ---------------------------------------------------------------------------------------------
// Writing

// A song with what XM can hold: notes, key-off, volumes, volume-column commands, effects,
// two instruments (one with two samples of either resolution), envelopes.
std::unique_ptr<C_Cancion> CancionRica() {
    auto c = std::make_unique<C_Cancion>();
    c->PonNombre("rich song");
    c->PonNumCanales(5);
    c->PonTamOrdenPatrones(4);
    c->PonRestart(2);
    c->PonBPM(150);
    c->PonTempo(4);
    const uint8_t orden[4] = {0, 1, 1, 0};
    for (int i = 0; i < 4; i++) c->PonOrdenPatrones(static_cast<unsigned short>(i), orden[i]);
    for (int p = 0; p < 2; p++) {
        C_Patron* pat = new C_Patron;
        pat->PonNumLineas(p == 0 ? 64 : 100);
        // Regular cells fall on rows that are multiples of 3, which leaves rows 1 and 2 free for
        // the special cells set after the loop.
        for (int l = 0; l < pat->DameNumLineas(); l += 3) {
            C_PosTrack* t = pat->DamePosTrack(l % 5, l);
            t->nota = static_cast<uint8_t>((l * 7) % 96);
            t->instrumento = static_cast<uint8_t>(1 + l % 2);
            // Values are even and at most 128 because the file stores half of them and an odd one
            // would not survive. Row 66 gives 132 % 130 = 2, written as 0x11 and read back as 2.
            t->volumen = static_cast<uint16_t>((l * 2) % 130 == 129 ? 128 : (l * 2) % 130);
            t->efecto = static_cast<uint8_t>(l % 16);
            // Set volume is also stored halved. Effect 0x0C falls on rows 12 and 60 here, giving
            // 24 and 120, both even. Other parameters may take any byte value.
            t->parametro = static_cast<uint8_t>(t->efecto == 0x0C ? (l * 2) % 129 : l * 5);
        }
        pat->DamePosTrack(4, 1)->nota = kNotaKeyOff;
        // 0x80 in the high byte marks a volume-column command and 0xC3 is the raw column byte.
        pat->DamePosTrack(4, 2)->volumen = 0x80C3;
        pat->DamePosTrack(4, 2)->efecto = 0x0F;
        pat->DamePosTrack(4, 2)->parametro = 0x06;
        c->AnyadePatron(pat);
    }
    for (int i = 0; i < 2; i++) {
        C_Instrumento* ins = new C_Instrumento;
        ins->PonNombre(i ? "second instrument" : "first");
        ins->PonFadeOut(1024);
        for (int n = 0; n < 96; n++) ins->mapa[n] = static_cast<uint8_t>(i && n > 50 ? 1 : 0);
        C_Enveloppe* e = ins->DameEnvelope(ENV_VOLUMEN, 0);
        e->PonActivo(1);
        e->PonLoopActivo(1);
        e->PonNumPuntos(3);
        e->PonPunto(1, 20, 40);
        e->PonPunto(2, 60, 0);
        e->PonPuntoIniLoop(1);
        e->PonPuntoFinLoop(2);
        ins->DameEnvelope(ENV_PAN, 0)->PonSustainActivo(1);
        // The first instrument gets one sample and the second gets two, which is why the round
        // trip test looks at the second.
        for (int s = 0; s <= i; s++) {
            C_Sample* m = new C_Sample;
            const uint32_t n = 300;
            float* v = new float[n];
            // Sample 0 holds multiples of 256 between -100 and 100 times 256, which fit 8 bits
            // exactly. Sample 1 is rounded to whole numbers that need 16 bits. Fractions would be
            // lost in the file and break the exact comparison after reading back.
            for (uint32_t k = 0; k < n; k++)
                v[k] = s == 0 ? 256.0f * static_cast<int>(100 * std::sin(k * 0.1))
                              : std::round(20000 * std::sin(k * 0.05));
            EXPECT_TRUE(m->PonMuestra(v, n, 1, true));
            m->PonNombre(s ? "sixteen" : "eight");
            // Even volumes, 100 and 102, since the sample header stores 50 and 51.
            m->PonVolumen(static_cast<uint8_t>(100 + 2 * s));
            m->PonFineTune(static_cast<int8_t>(-30 + s));
            m->PonRelNota(static_cast<int8_t>(12 - s));
            m->PonPan(static_cast<uint8_t>(40 + s));
            m->PonTipoLoop(static_cast<uint8_t>(1 + s));
            m->PonLoopIni(10);
            m->PonLoopFin(250);
            ins->AnyadeSample(m);
        }
        c->AnyadeInstrumento(ins);
    }
    c->Revisar();
    return c;
}

TEST(XMWriter, WritesTheHeaderItsCountsAndTheOrderList) {
    auto c = CancionRica();
    c->PonNombre("a name longer than twenty characters");
    const std::vector<uint8_t> d = Escribe(c.get());
    // An ASSERT, because the reads that follow index the header without checking its size.
    ASSERT_GE(d.size(), 336u);
    EXPECT_EQ(std::string(d.begin(), d.begin() + 17), "Extended Module: ");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d[17])), "a name longer than ");  // 19 + NUL
    EXPECT_EQ(d[37], 0x1A);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d[38])), "V@xor Tracker");
    EXPECT_EQ(U16En(d, 58), 0x0104);
    EXPECT_EQ(U32En(d, 60), 276u);
    EXPECT_EQ(U16En(d, 64), 4);    // order length
    EXPECT_EQ(U16En(d, 66), 2);    // restart
    EXPECT_EQ(U16En(d, 68), 5);    // channels
    EXPECT_EQ(U16En(d, 70), 2);    // patterns
    EXPECT_EQ(U16En(d, 72), 2);    // instruments
    EXPECT_EQ(U16En(d, 74), 1);    // linear periods
    // The model's tempo goes in the file's speed field; the beats per minute come after it.
    EXPECT_EQ(U16En(d, 76), 4);
    EXPECT_EQ(U16En(d, 78), 150);
    EXPECT_EQ(d[80 + 1], 1);
    EXPECT_EQ(d[80 + 2], 1);
    EXPECT_EQ(U32En(d, 336), 9u);  // first pattern header
}

struct CasoEscritura {
    uint8_t nota, ins;
    uint16_t vol;
    uint8_t efecto, par;
    std::vector<uint8_t> bytes;
};

TEST(XMWriter, PacksEveryCellFieldByTheTable) {
    // Fields equal to zero are left out and their flag bit stays clear: 0x8F announces the first
    // four and omits the zero parameter. Volume 0 is still written, as 0x10, because it differs
    // from no volume; 64 becomes 64 / 2 + 0x10 = 0x30.
    const CasoEscritura casos[] = {
        {kNotaVacia, 0, kVolumenVacio, 0, 0, {0x80}},
        {0, 0, kVolumenVacio, 0, 0, {0x81, 1}},
        {95, 0, kVolumenVacio, 0, 0, {0x81, 96}},
        {kNotaKeyOff, 0, kVolumenVacio, 0, 0, {0x81, 97}},
        {48, 5, 128, 0x0C, 0x80, {49, 5, 0x50, 0x0C, 0x40}},  // all non-zero: plain five bytes
        {kNotaVacia, 7, 0, 0, 0, {0x86, 7, 0x10}},
        {kNotaVacia, 0, 0x80C8, 0, 0, {0x84, 0xC8}},            // volume-column command kept
        {kNotaVacia, 0, 0x0200, 0, 0, {0x80}},                 // not a volume nor a command
        {kNotaVacia, 0, kVolumenVacio, 0x00, 0x37, {0x90, 0x37}},
        {kNotaVacia, 0, kVolumenVacio, 0x11, 0x01, {0x80}},    // own effect: not an arpeggio
        {kNotaVacia, 0, kVolumenVacio, 0x13, 0x40, {0x80}},
        {30, 2, 64, 0x0F, 0, {0x8F, 31, 2, 0x30, 0x0F}},
    };
    for (const CasoEscritura& k : casos) {
        SCOPED_TRACE(testing::Message() << "note " << int(k.nota) << " vol " << k.vol << " fx " << int(k.efecto));
        C_Cancion c;
        // The second, untouched channel adds one 0x80 byte, which shows where the cell under test
        // ends.
        c.PonNumCanales(2);
        C_Patron* p = new C_Patron;
        p->PonNumLineas(1);
        C_PosTrack* t = p->DamePosTrack(0, 0);
        t->nota = k.nota;
        t->instrumento = k.ins;
        t->volumen = k.vol;
        t->efecto = k.efecto;
        t->parametro = k.par;
        c.AnyadePatron(p);
        const std::vector<uint8_t> d = Escribe(&c);
        const size_t datos = 336 + 9;
        ASSERT_EQ(U16En(d, 336 + 7), k.bytes.size() + 1);  // this cell and an empty one
        EXPECT_EQ(std::vector<uint8_t>(d.begin() + datos, d.begin() + datos + k.bytes.size()), k.bytes);
        EXPECT_EQ(d[datos + k.bytes.size()], 0x80);
    }
}

TEST(XMWriter, EmptySlotsBecomeEmptyPatternsAndInstruments) {
    C_Cancion c;
    c.PonNumCanales(2);
    c.SetPattern(0, new C_Patron);
    C_Patron* p5 = new C_Patron;
    p5->PonNumLineas(16);
    c.SetPattern(5, p5);
    c.PonInstrumento(2, new C_Instrumento);  // slots 0, 1 empty; 2 without samples
    const std::vector<uint8_t> d = Escribe(&c);
    // The counts reach the highest slot in use, 5 and 2, plus one. Dropping the gaps would
    // renumber the patterns that the order list names and the instruments that the cells name.
    EXPECT_EQ(U16En(d, 70), 6);
    EXPECT_EQ(U16En(d, 72), 3);
    Carga r = Lee(d);
    ASSERT_NE(r.cancion, nullptr) << r.error;
    EXPECT_EQ(r.cancion->DameNumPatrones(), 6);
    for (int i = 1; i <= 4; i++) {
        EXPECT_EQ(r.cancion->DamePatron(i)->DameNumLineas(), 64);
        EXPECT_TRUE(r.cancion->DamePatron(i)->DamePosTrack(1, 63)->EstaVacia());
    }
    EXPECT_EQ(r.cancion->DamePatron(5)->DameNumLineas(), 16);
    // Empty slots: 29-byte headers without samples; the sample-less instrument: one empty
    // sample header of type 0x10.
    EXPECT_EQ(r.cancion->DameInstrumento(0)->DameNumSamples(), 0);
    const C_Instrumento* ins = r.cancion->DameInstrumento(2);
    ASSERT_EQ(ins->DameNumSamples(), 1);
    EXPECT_EQ(ins->DameSample(0)->DameTamMuestra(), 0u);
    const size_t fin = d.size();
    // The sample has no data, so its 40-byte header ends the file; the type is at offset 14, after
    // three 4-byte fields, volume and fine tune. The 243-byte instrument header stands right
    // before it and begins with its own size.
    EXPECT_EQ(d[fin - 40 + 14], 0x10);
    EXPECT_EQ(U32En(d, fin - 40 - 243), 243u);
}

TEST(XMWriter, StereoIsMixedToMonoAnd8BitWhenTheValuesAllow) {
    C_Cancion c;
    c.PonNumCanales(2);
    C_Instrumento* ins = new C_Instrumento;
    C_Sample* st = new C_Sample;
    float* v = new float[2000];
    for (int i = 0; i < 1000; i++) {
        // Left 10i and right -4i average to 3i, so frame 999 reads 2997. Such values are not
        // multiples of 256, and the mixed sample needs 16 bits.
        v[2 * i] = static_cast<float>(i * 10);
        v[2 * i + 1] = static_cast<float>(-i * 4);
    }
    ASSERT_TRUE(st->PonMuestra(v, 2000, 2, true));
    st->PonTipoLoop(kLoopNormal);
    // Loop points in the model count interleaved values, so 200 and 1000 in stereo become frames
    // 100 and 500 in the mono file.
    st->PonLoopIni(200);
    st->PonLoopFin(1000);
    ins->AnyadeSample(st);
    C_Sample* ocho = new C_Sample;
    // These are 1, -128 and 127 times 256, the last two being the ends of the 8-bit range.
    float* w = new float[3]{256.0f, -32768.0f, 32512.0f};
    ASSERT_TRUE(ocho->PonMuestra(w, 3, 1, true));
    ins->AnyadeSample(ocho);
    c.AnyadeInstrumento(ins);

    Carga r = Lee(Escribe(&c));
    ASSERT_NE(r.cancion, nullptr) << r.error;
    const C_Sample* a = r.cancion->DameInstrumento(0)->DameSample(0);
    ASSERT_EQ(a->DameTamMuestra(), 1000u);
    EXPECT_EQ(a->DameMonoStereo(), 1);
    EXPECT_EQ(a->DameMuestra()[999], 999 * 3.0f);
    EXPECT_EQ(a->DameBitsOriginales(), 16);
    EXPECT_EQ(a->DameLoopIni(), 100u);
    EXPECT_EQ(a->DameLoopFin(), 500u);
    const C_Sample* b = r.cancion->DameInstrumento(0)->DameSample(1);
    EXPECT_EQ(b->DameBitsOriginales(), 8);
    ASSERT_EQ(b->DameTamMuestra(), 3u);
    EXPECT_EQ(b->DameMuestra()[1], -32768.0f);
    EXPECT_EQ(b->DameMuestra()[2], 32512.0f);
}

TEST(XMWriter, RoundTripKeepsEverythingXMHolds) {
    auto a = CancionRica();
    Carga r = Lee(Escribe(a.get()));
    ASSERT_NE(r.cancion, nullptr) << r.error;
    C_Cancion* b = r.cancion.get();
    EXPECT_STREQ(b->DameNombre(), "rich song");
    EXPECT_EQ(b->DameNumCanales(), 5);
    EXPECT_EQ(b->DameBPM(), 150);
    EXPECT_EQ(b->DameTempo(), 4);
    EXPECT_EQ(b->DameRestart(), 2);
    EXPECT_EQ(b->DameTamOrdenPatrones(), 4);
    ASSERT_EQ(b->DameNumPatrones(), 2);
    for (int p = 0; p < 2; p++) {
        ASSERT_EQ(b->DamePatron(p)->DameNumLineas(), a->DamePatron(p)->DameNumLineas());
        for (int ch = 0; ch < 5; ch++)
            for (int l = 0; l < a->DamePatron(p)->DameNumLineas(); l++) {
                const C_PosTrack* x = a->DamePatron(p)->DamePosTrack(ch, l);
                const C_PosTrack* y = b->DamePatron(p)->DamePosTrack(ch, l);
                ASSERT_TRUE(x->nota == y->nota && x->instrumento == y->instrumento && x->volumen == y->volumen &&
                            x->efecto == y->efecto && x->parametro == y->parametro)
                    << "pattern " << p << " channel " << ch << " row " << l;
            }
    }
    ASSERT_EQ(b->DameNumInstrumentos(), 2);
    C_Instrumento* ib = b->DameInstrumento(1);
    EXPECT_STREQ(ib->DameNombre(), "second instrument");
    EXPECT_EQ(ib->DameFadeOut(), 1024);
    EXPECT_EQ(ib->mapa[60], 1);
    C_Enveloppe* e = ib->DameEnvelope(ENV_VOLUMEN, 0);
    EXPECT_EQ(e->DameActivo(), 1);
    EXPECT_EQ(e->DameLoopActivo(), 1);
    EXPECT_EQ(e->DameNumPuntos(), 3);
    EXPECT_EQ(e->DamePunto(1)->y, 40);
    EXPECT_EQ(e->DamePuntoFinLoop(), 2);
    EXPECT_EQ(ib->DameEnvelope(ENV_PAN, 0)->DameSustainActivo(), 1);
    for (int s = 0; s < 2; s++) {
        const C_Sample* x = a->DameInstrumento(1)->DameSample(s);
        const C_Sample* y = ib->DameSample(s);
        ASSERT_EQ(x->DameTamMuestra(), y->DameTamMuestra());
        // Compared for exact equality, which holds because CancionRica uses whole values that the
        // chosen resolution can store.
        for (uint32_t k = 0; k < x->DameTamMuestra(); k++) ASSERT_EQ(x->DameMuestra()[k], y->DameMuestra()[k]) << k;
        EXPECT_EQ(y->DameBitsOriginales(), s == 0 ? 8 : 16);
        EXPECT_EQ(x->DameVolumen(), y->DameVolumen());
        EXPECT_EQ(x->DameFineTune(), y->DameFineTune());
        EXPECT_EQ(x->DameRelNota(), y->DameRelNota());
        EXPECT_EQ(x->DamePan(), y->DamePan());
        EXPECT_EQ(x->DameTipoLoop(), y->DameTipoLoop());
        EXPECT_EQ(x->DameLoopIni(), y->DameLoopIni());
        EXPECT_EQ(x->DameLoopFin(), y->DameLoopFin());
        EXPECT_STREQ(x->GetName(), y->GetName());
    }
}

// 64 channels of 256 rows where every cell needs all five bytes is 81920 bytes of packed
// data; the field holds 65535. Writing the cut size would misplace every later part.
TEST(XMWriter, RefusesAPatternTooLargeForItsSizeField) {
    C_Cancion c;
    c.PonNumCanales(64);
    C_Patron* p = new C_Patron;
    p->PonNumLineas(256);
    for (int ch = 0; ch < 64; ch++)
        for (int l = 0; l < 256; l++) {
            C_PosTrack* t = p->DamePosTrack(ch, l);
            // The five fields are all non-zero, so no cell can be packed below five bytes.
            t->nota = 40;
            t->instrumento = 1;
            t->volumen = 64;
            t->efecto = 1;
            t->parametro = 1;
        }
    c.AnyadePatron(p);
    std::vector<uint8_t> d;
    std::string error;
    EXPECT_FALSE(CSaverXM::Escribe(&c, d, &error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;

    const std::string ruta = TempPath("big.xm");
    // Gives the file earlier contents, so that the test can see a refused save leaves them
    // untouched.
    ASSERT_TRUE(GuardaFicheroSeguro(ruta.c_str(), std::vector<uint8_t>{1, 2, 3}));
    CSaverXM saver;
    EXPECT_EQ(saver.Save(ruta.c_str(), &c), 1);
    EXPECT_FALSE(saver.DameError().empty());
    std::vector<uint8_t> viejo;
    ASSERT_TRUE(LeeFicheroEntero(ruta.c_str(), viejo));
    EXPECT_EQ(viejo, (std::vector<uint8_t>{1, 2, 3}));

    // 51 channels of the same still fit.
    c.PonNumCanales(51);
    // 51 * 256 * 5 = 65280 bytes, still within 65535; one channel more would need 66560.
    EXPECT_TRUE(CSaverXM::Escribe(&c, d, &error));
    std::remove(ruta.c_str());
}

TEST(XMWriter, SaveWritesTheFileAndReportsAFullDisk) {
    auto c = CancionRica();
    const std::string ruta = TempPath("saved.xm");
    CSaverXM saver;
    ASSERT_EQ(saver.Save(ruta.c_str(), c.get()), 0);
    std::vector<uint8_t> escrito;
    ASSERT_TRUE(LeeFicheroEntero(ruta.c_str(), escrito));
    EXPECT_EQ(escrito, Escribe(c.get()));

    // Makes writing fail after 100 bytes, well inside the file; the call with -1 ends the
    // simulation before anything else is written.
    SimulaDiscoLlenoTrasBytes(100);
    // A different name makes the new bytes differ from the saved ones, so a partial or full
    // overwrite would show in the comparison.
    c->PonNombre("changed");
    EXPECT_EQ(saver.Save(ruta.c_str(), c.get()), 1);
    SimulaDiscoLlenoTrasBytes(-1);
    std::vector<uint8_t> despues;
    ASSERT_TRUE(LeeFicheroEntero(ruta.c_str(), despues));
    EXPECT_EQ(despues, escrito);
    EXPECT_EQ(saver.Save(ruta.c_str(), nullptr), 1);
    std::remove(ruta.c_str());
}

// Inputs the fuzzer once found troublesome: they load or fail, never crash.
TEST(XMReader, FuzzRegressionsLoadWithoutCrashing) {
    // The inputs are found relative to this source file's path as it was compiled, so a run
    // without the source tree skips the test.
    std::string dir = __FILE__;
    dir = dir.substr(0, dir.rfind('/')) + "/../fuzz/regressions/xm";
    DIR* d = opendir(dir.c_str());
    if (!d) GTEST_SKIP() << "no regression inputs in " << dir;
    int n = 0;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const std::string ruta = dir + "/" + e->d_name;
        C_LoaderXM loader;
        std::unique_ptr<C_Cancion> c(loader.Load(ruta.c_str(), nullptr));
        // Songs that do load are also written back, since odd contents could upset the saver too.
        // Its result is ignored: refusing is as acceptable as writing.
        if (c) {
            std::vector<uint8_t> salida;
            CSaverXM::Escribe(c.get(), salida);
        }
        n++;
    }
    closedir(d);
    // Skipping keeps an empty directory from passing as if inputs had been tried.
    if (n == 0) GTEST_SKIP() << "no regression inputs in " << dir;
}

}  // namespace
