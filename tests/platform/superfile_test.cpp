// Packs: what the generator writes reads back byte for byte, and a pack whose directory does
// not fit its file is refused instead of read out of bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "assets/gen/contenido.h"
#include "assets/gen/packwriter.h"
#include "engine/bytes.h"
#include "platform/superfile.h"
#include "platform/tga.h"
#include "tests/platform/pruebas_ficheros.h"

namespace {

// Takes the characters without a terminating NUL, so sizes equal the text length.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Every byte value, so a reader that stops at a NUL or a line feed shows.
std::vector<uint8_t> TodosLosBytes(size_t n) {
    std::vector<uint8_t> v(n);
    // 7 is odd, so i * 7 + 3 runs through all 256 byte values before repeating: 3, 10, ... 255 at
    // i = 36, then 6. Only a length of at least 256 covers them all; 77 bytes give 77 different
    // ones.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3);
    return v;
}

// A pack written by hand, for directories the generator would never make.
struct Registro {
    std::string nombre;
    uint32_t offset;
    uint32_t tam;
};
// Writes the count, 38 bytes per record (30 for the name, 4 for the offset, 4 for the size) and
// then the filler. Nothing is checked or adjusted: cuenta may disagree with the number of records,
// and offsets count from the start of the file.
std::vector<uint8_t> PackAMano(uint32_t cuenta, const std::vector<Registro>& registros, size_t relleno) {
    CEscritorBytes w;
    w.U32(cuenta);
    for (const Registro& r : registros) {
        w.Texto(r.nombre.c_str(), 30);
        w.U32(r.offset);
        w.U32(r.tam);
    }
    w.Ceros(relleno);
    return w.Datos();
}

// A missing entry, a refused read and an entry of no bytes all give an empty vector. Tests that
// must tell them apart call open themselves first. The entry stays open afterwards with its cursor
// at the end.
std::vector<uint8_t> LeeEntrada(CSuperFile& sf, const char* nombre) {
    std::vector<uint8_t> v;
    if (!sf.open(nombre)) return v;
    v.resize(sf.filesize());
    if (sf.read(v.data(), static_cast<uint32_t>(v.size())) != 1) v.clear();
    return v;
}

}  // namespace

TEST(PackWriter, EveryEntryReadsBackByteForByte) {
    const std::string nombre30 = "skin\\BGrounds\\abcdefghijk.tga";  // 29
    // Differs from the 29-character name only in its last character and is stored before it. A
    // reader that compared just the shorter length would return these 77 bytes for the twin.
    const std::string lleno = nombre30 + "x";                         // exactly 30: no terminator
    ASSERT_EQ(lleno.size(), 30u);
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> entradas = {
        {"skin\\Version076w", Bytes("V@xor")},
        {"data\\binario.raw", TodosLosBytes(5000)},
        {"data\\vacio.txt", {}},
        {lleno, TodosLosBytes(77)},
        {nombre30, Bytes("the shorter twin")},
    };
    CPackWriter w;
    for (const auto& e : entradas) ASSERT_TRUE(w.Anyade(e.first, e.second)) << e.first;
    CarpetaTemporal dir;
    CSuperFile sf(dir.Escribe("p.vqs", w.Construye()).c_str());
    ASSERT_TRUE(sf.IsOpen());
    ASSERT_EQ(sf.DameNumEntradas(), static_cast<int>(entradas.size()));
    for (const auto& e : entradas) {
        SCOPED_TRACE(e.first);
        // Checked separately because LeeEntrada can't tell the empty "data\\vacio.txt" from a
        // missing entry.
        ASSERT_TRUE(sf.open(e.first.c_str()));
        EXPECT_EQ(sf.filesize(), e.second.size());
        EXPECT_EQ(LeeEntrada(sf, e.first.c_str()), e.second);
    }
    // The first entry of a skin, as the start-up reads it: 16 bytes at offset 4.
    std::vector<uint8_t> fichero;
    ASSERT_TRUE(LeeFicheroEntero(dir.Ruta("p.vqs").c_str(), fichero));
    // Looks at the raw file and not through CSuperFile: the name of the first record follows the
    // 4-byte count directly.
    EXPECT_EQ(std::memcmp(fichero.data() + 4, "skin\\Version076w", 16), 0);
}

TEST(PackWriter, RefusesNamesTheReaderCouldNotFind) {
    CPackWriter w;
    EXPECT_TRUE(w.Anyade(std::string(30, 'a'), {}));
    // In turn: no name, a forward slash, a control character ("\t" before "here" is a real tab,
    // while "\\tab" is a backslash and letters), and 32 characters, two over the limit.
    const char* malos[] = {"", "skin/BGrounds/Pattern.tga", "data\\tab\there", "data\\a_name_longer_than_thirty_c"};
    for (const char* m : malos) EXPECT_FALSE(w.Anyade(m, {1})) << m;
    EXPECT_FALSE(w.Anyade(std::string(30, 'a'), {2})) << "a second entry of one name could never be read";
    // Refused calls leave nothing behind, so only the 30-character name is counted.
    EXPECT_EQ(w.NumEntradas(), 1u);
}

TEST(CSuperFile, ReadsStopAtTheEntryEndAndStayRefused) {
    CPackWriter w;
    ASSERT_TRUE(w.Anyade("a", Bytes("0123456789")));
    ASSERT_TRUE(w.Anyade("b", Bytes("next")));
    CarpetaTemporal dir;
    CSuperFile sf(dir.Escribe("p", w.Construye()).c_str());
    char buf[16] = {};
    ASSERT_TRUE(sf.open("a"));
    EXPECT_EQ(sf.read(buf, 4), 1);
    EXPECT_EQ(sf.read(buf, 6), 1) << "exactly the rest of the entry";
    EXPECT_EQ(std::string(buf, 6), "456789");
    // A read of zero bytes at the very end still fits, since 10 + 0 does not pass the size of 10.
    EXPECT_EQ(sf.read(buf, 0), 1);
    std::memset(buf, '*', sizeof buf);
    EXPECT_EQ(sf.read(buf, 1), 0) << "one byte past the end";
    EXPECT_EQ(buf[0], '*') << "a refused read reads nothing";
    ASSERT_TRUE(sf.open("a"));
    EXPECT_EQ(sf.read(buf, 11), 0);
    // The refused read of 11 still put the cursor past the end, so even one byte is refused now.
    // Only open brings the entry back to its start.
    EXPECT_EQ(sf.read(buf, 1), 0) << "the cursor moved with the refused read";
    // A size that would wrap the 32-bit cursor back inside the entry is refused too.
    ASSERT_TRUE(sf.open("a"));
    EXPECT_EQ(sf.read(buf, 2), 1);
    std::memset(buf, '*', sizeof buf);
    // 2 + 0xFFFFFFFF is 1 in 32 bits, which looks like a position inside the 10-byte entry. The
    // limit must therefore be checked without that wrap, and the next read must be refused as
    // well.
    EXPECT_EQ(sf.read(buf, 0xFFFFFFFFu), 0);
    EXPECT_EQ(buf[0], '*');
    EXPECT_EQ(sf.read(buf, 1), 0);
    // Reopening starts the entry again.
    ASSERT_TRUE(sf.open("b"));
    EXPECT_EQ(sf.read(buf, 4), 1);
    EXPECT_EQ(std::string(buf, 4), "next");
}

TEST(CSuperFile, OpenFindsTheFirstMatchInThirtyCharacters) {
    // Two records of one name (only a hand-made pack has them) and a full 30-character name.
    const std::string lleno(30, 'n');
    const auto pack = [&] {
        CEscritorBytes w;
        w.U32(3);
        // Data starts after the count and three 38-byte records, at 118. The first "dup" points to
        // 'A' at 118, the second to 'B' at 119 and the long name to 'C' at 120, so the byte read
        // tells which record was chosen.
        const uint32_t datos = 4 + 3 * 38;
        const std::pair<std::string, uint32_t> regs[] = {{"dup", 0}, {"dup", 1}, {lleno, 2}};
        for (const auto& r : regs) {
            w.Texto(r.first.c_str(), 30);
            w.U32(datos + r.second);
            w.U32(1);
        }
        w.Bytes("ABC", 3);
        return w.Datos();
    }();
    CarpetaTemporal dir;
    CSuperFile sf(dir.Escribe("p", pack).c_str());
    ASSERT_TRUE(sf.IsOpen());
    EXPECT_EQ(LeeEntrada(sf, "dup"), Bytes("A"));
    EXPECT_EQ(LeeEntrada(sf, (lleno + "longer").c_str()), Bytes("C")) << "only 30 characters are compared";
    EXPECT_TRUE(LeeEntrada(sf, lleno.substr(0, 29).c_str()).empty()) << "a prefix is not a match";
    EXPECT_FALSE(sf.open("DUP")) << "case matters";

    // A failed open leaves the open entry as it was.
    ASSERT_TRUE(sf.open("dup"));
    EXPECT_FALSE(sf.open("missing"));
    // The size still belongs to "dup" and its cursor has not moved, as the read of 'A' below
    // shows.
    EXPECT_EQ(sf.filesize(), 1u);
    char c = 0;
    EXPECT_EQ(sf.read(&c, 1), 1);
    EXPECT_EQ(c, 'A');
}

TEST(CSuperFile, EmptyPackOpensWithNoEntries) {
    CarpetaTemporal dir;
    CSuperFile sf(dir.Escribe("p", CPackWriter().Construye()).c_str());
    EXPECT_TRUE(sf.IsOpen());
    EXPECT_EQ(sf.DameNumEntradas(), 0);
    EXPECT_FALSE(sf.open("skin\\Version076w"));
    // Index 0 equals the number of entries here, so it is already out of range and gives null.
    EXPECT_EQ(sf.DameEntrada(0), nullptr);
    char c;
    EXPECT_EQ(sf.read(&c, 1), 0);
}

TEST(CSuperFile, RefusesADirectoryThatDoesNotFitTheFile) {
    struct Caso {
        const char* que;
        std::vector<uint8_t> pack;
    };
    const uint32_t tras1 = 4 + 38;  // where data starts after one record
    // With one record and 10 filler bytes the file has 4 + 38 + 10 = 52 bytes. Data at 42 with
    // size 11 ends at 53, one too far. 0xFFFFFFF0 + 0x20 wraps to 0x10, which would pass a 32-bit
    // check. In the last case data starts at 80 and the file ends at 90, so "a" fits but "b" ends
    // at 980.
    const Caso casos[] = {
        {"empty file", {}},
        {"count cut short", {1, 0}},
        {"count far larger than the file", PackAMano(0xFFFFFFFFu, {}, 64)},
        {"count one more than the records", PackAMano(2, {{"a", tras1, 1}}, 1)},
        {"table cut in the middle of a record", [] {
             // Removes 3 bytes of a 42-byte pack, so the only record has 35 of its 38 bytes.
             auto v = PackAMano(1, {{"a", tras1, 0}}, 0);
             v.resize(v.size() - 3);
             return v;
         }()},
        {"data past the end", PackAMano(1, {{"a", tras1, 11}}, 10)},
        {"offset past the end", PackAMano(1, {{"a", 5000, 0}}, 10)},
        {"offset plus size wraps 32 bits", PackAMano(1, {{"a", 0xFFFFFFF0u, 0x20}}, 10)},
        {"a good entry then a bad one", PackAMano(2, {{"a", 80, 2}, {"b", 80, 900}}, 10)},
    };
    CarpetaTemporal dir;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        CSuperFile sf(dir.Escribe("p", c.pack).c_str());
        EXPECT_FALSE(sf.IsOpen());
        EXPECT_EQ(sf.DameNumEntradas(), 0);
        // One bad record refuses the whole pack: "a" can't be opened even where its own record is
        // good. The reads below must fail quietly with no entry open.
        EXPECT_FALSE(sf.open("a"));
        char buf[4];
        EXPECT_EQ(sf.read(buf, 1), 0);
        EXPECT_EQ(sf.readline(buf, 4), 0);
    }
    // The same record with enough data is accepted: the refusals above are about the sizes.
    CSuperFile bueno(dir.Escribe("p", PackAMano(1, {{"a", tras1, 10}}, 10)).c_str());
    EXPECT_TRUE(bueno.IsOpen());
    // A good pack starts with no entry open, and the size is 0 until open succeeds.
    EXPECT_EQ(bueno.filesize(), 0u);
    EXPECT_TRUE(bueno.open("a"));
}

TEST(CSuperFile, MissingFileLeavesTheHandleNull) {
    CSuperFile sf("/nonexistent/V@xor.dat");
    EXPECT_EQ(sf.file, nullptr);
    EXPECT_FALSE(sf.open("data\\effects.txt"));
    // A null path ends like a missing file: the object exists but is not open.
    CSuperFile nulo(nullptr);
    EXPECT_FALSE(nulo.IsOpen());
}

TEST(CSuperFile, ReadlineKeepsToTheEntry) {
    CPackWriter w;
    // The last line has no line feed and the next entry follows at once.
    ASSERT_TRUE(w.Anyade("data\\faqs.txt", Bytes("first\r\nsecond line\nlast")));
    ASSERT_TRUE(w.Anyade("data\\bugs.txt", Bytes("OTHER FILE\n")));
    CarpetaTemporal dir;
    CSuperFile sf(dir.Escribe("p", w.Construye()).c_str());
    ASSERT_TRUE(sf.open("data\\faqs.txt"));
    char buf[64];
    ASSERT_EQ(sf.readline(buf), 1);
    // The line keeps its ending, both the carriage return and the line feed.
    EXPECT_STREQ(buf, "first\r\n");
    // The limit counts the terminator: 7 leaves room for the six letters of "second". The rest of
    // the line is not dropped but comes with the next call.
    ASSERT_EQ(sf.readline(buf, 7), 1) << "cut at the limit";
    EXPECT_STREQ(buf, "second");
    ASSERT_EQ(sf.readline(buf), 1);
    EXPECT_STREQ(buf, " line\n");
    ASSERT_EQ(sf.readline(buf), 1) << "the last line is not lost";
    EXPECT_STREQ(buf, "last") << "nothing of the next entry";
    EXPECT_EQ(sf.readline(buf), 0);
    // At the end of the entry the buffer is emptied, so a caller doesn't see the previous line
    // again.
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(sf.readline(buf, 0), 0);
    // A read after lines goes on from where the lines ended.
    ASSERT_TRUE(sf.open("data\\faqs.txt"));
    ASSERT_EQ(sf.readline(buf), 1);
    char c[6];
    EXPECT_EQ(sf.read(c, 6), 1);
    // Lines and reads share one cursor: "first\r\n" takes 7 bytes, so the read begins at byte 7.
    EXPECT_EQ(std::string(c, 6), "second");
}

// The generator's two packs: the builder output and the files the build wrote are the same
// bytes, the skin starts with its version entry and every picture decodes.
TEST(GeneratedPacks, AreDeterministicAndReadable) {
    const std::vector<uint8_t> datos = ConstruyePackDatos();
    const std::vector<uint8_t> skin = ConstruyePackSkin();
    ASSERT_FALSE(datos.empty());
    ASSERT_FALSE(skin.empty());
    // Each pack is built a second time; content that depended on the time, on leftover state or on
    // uninitialised memory could show up as a difference.
    EXPECT_EQ(datos, ConstruyePackDatos());
    EXPECT_EQ(skin, ConstruyePackSkin());

    CarpetaTemporal dir;
    CSuperFile sfdatos(dir.Escribe("V@xor.dat", datos).c_str());
    CSuperFile sfskin(dir.Escribe("Default.vqs", skin).c_str());
    ASSERT_TRUE(sfdatos.IsOpen());
    ASSERT_TRUE(sfskin.IsOpen());
    ASSERT_NE(sfskin.DameEntrada(0), nullptr);
    // Compares at most 30 characters because a name that fills its field has no terminator. The
    // strnlen in the loop below is there for the same reason.
    EXPECT_EQ(std::strncmp(sfskin.DameEntrada(0)->nombre, kEntradaVersionSkin, 30), 0);
    for (const char* texto : {"data\\effects.txt", "data\\bugs.txt", "data\\faqs.txt"})
        EXPECT_FALSE(LeeEntrada(sfdatos, texto).empty()) << texto;

    std::vector<uint8_t> pixeles(kTamBufferGfx);
    for (CSuperFile* sf : {&sfdatos, &sfskin}) {
        for (int i = 0; i < sf->DameNumEntradas(); ++i) {
            const std::string nombre(sf->DameEntrada(i)->nombre, strnlen(sf->DameEntrada(i)->nombre, 30));
            // The length test comes first: for a shorter name size() - 4 would wrap to a huge
            // position and compare would throw.
            if (nombre.size() < 4 || nombre.compare(nombre.size() - 4, 4, ".tga") != 0) continue;
            int w = 0, h = 0, bits = 0;
            // LoadBitmap_ reports success with 0, the opposite of read and readline, which return
            // 1. All pictures are decoded into the same buffer, one over the other.
            EXPECT_EQ(AuxGfxFiles::LoadBitmap_(sf, nombre.c_str(), w, h, pixeles.data(), bits, false), 0) << nombre;
            EXPECT_GT(w, 0) << nombre;
        }
    }
    int w = 0, h = 0, bits = 0;
    ASSERT_EQ(AuxGfxFiles::LoadBitmap_(&sfskin, "skin\\Colors\\font2.tga", w, h, pixeles.data(), bits, false), 0);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(bits, 24);
    ASSERT_EQ(AuxGfxFiles::LoadBitmap_(&sfskin, "skin\\Misc\\chanmut.tga", w, h, pixeles.data(), bits, false), 0);
    EXPECT_EQ(bits, 32) << "the mute mark carries a mask";

    // The comparison with the files on disk comes last, so the checks above have already run if
    // the test is skipped for want of a build.
    const std::string run = CarpetaRun();
    std::vector<uint8_t> endisco;
    if (run.empty() || !LeeFicheroEntero((run + "/V@xor.dat").c_str(), endisco))
        GTEST_SKIP() << "the build's run folder holds no packs (" << run << "): build the vx_packs target";
    EXPECT_EQ(endisco, datos) << "V@xor.dat in the run folder differs from the generator's output";
    ASSERT_TRUE(LeeFicheroEntero((run + "/Skins/Default.vqs").c_str(), endisco));
    EXPECT_EQ(endisco, skin) << "Skins/Default.vqs in the run folder differs from the generator's output";
}
