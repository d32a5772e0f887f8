// TGA pictures through the loader registry: the variants the readers take, the mask rules of
// 32-bit pictures, refusal of headers that do not match their data, and agreement with
// ImageMagick on pictures it wrote.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "assets/gen/packwriter.h"
#include "assets/gen/tgawriter.h"
#include "engine/bytes.h"
#include "platform/superfile.h"
#include "platform/tga.h"
#include "tests/platform/pruebas_ficheros.h"

namespace {

// The header fields a case may change; TGA() writes the others as 0. The defaults describe an
// uncompressed 24-bit picture of 0 x 0 pixels, so a case that wants a valid picture must at least
// set ancho and alto.
struct Cabecera {
    uint8_t idlen = 0;
    uint8_t tipomapa = 0;
    uint8_t tipo = 2;
    uint16_t largomapa = 0;
    uint8_t bitsmapa = 0;
    int16_t ancho = 0;
    int16_t alto = 0;
    uint8_t bits = 24;
    uint8_t descriptor = 0;
};

// A header followed by whatever the case needs (ID, map, pixels), written field by field.
std::vector<uint8_t> TGA(const Cabecera& c, const std::vector<uint8_t>& resto) {
    // The order and widths follow the TGA header and must add up to its 18 bytes: 3 single bytes,
    // 5 for the colour map, 4 for the origin, 4 for the size and 2 more. Nothing here compares
    // resto with the header, which lets the refusal cases build files whose data do not match.
    CEscritorBytes w;
    w.U8(c.idlen);
    w.U8(c.tipomapa);
    w.U8(c.tipo);
    w.U16(0);
    w.U16(c.largomapa);
    w.U8(c.bitsmapa);
    w.U16(0);
    w.U16(0);
    w.I16(c.ancho);
    w.I16(c.alto);
    w.U8(c.bits);
    w.U8(c.descriptor);
    w.Bytes(resto.data(), resto.size());
    return w.Datos();
}

std::vector<uint8_t> Une(std::initializer_list<std::vector<uint8_t>> partes) {
    std::vector<uint8_t> v;
    for (const auto& p : partes) v.insert(v.end(), p.begin(), p.end());
    return v;
}

// Decodes one entry from a one-entry pack (or the plain file) into a buffer with a guard band
// after the picture's bytes.
struct Decodificado {
    int resultado = -1;
    int ancho = -1, alto = -1, bits = -1;
    std::vector<uint8_t> pixeles;  // ancho x alto x 3
    bool guardaintacta = true;
};

constexpr uint8_t kGuarda = 0xA5;

enum class Lector { TGA24, Mask, Registro };

// Stores the bytes as a pack entry or as a plain file, calls the chosen reader on it and copies
// out what came back, so the result outlives the temporary folder. alpha has no effect with
// Lector::TGA24, since CargaTGA takes no such flag. tambuffer is the limit told to the reader; the
// real buffer is 256 bytes longer.
Decodificado Decodifica(const std::vector<uint8_t>& fichero, bool enpack, Lector lector, bool alpha = false,
                        uint32_t tambuffer = 4096) {
    // Declared before pack, so it is destroyed after it: the pack object is gone before the folder
    // that holds its file.
    CarpetaTemporal dir;
    std::string ruta;
    // Stays null for a plain file; pack.get() then hands the readers a null pack, and they take
    // nombre as a path on disk.
    std::unique_ptr<CSuperFile> pack;
    const char* nombre = "skin\\Misc\\prueba.tga";
    if (enpack) {
        CPackWriter w;
        EXPECT_TRUE(w.Anyade(nombre, fichero));
        pack = std::make_unique<CSuperFile>(dir.Escribe("p.vqs", w.Construye()).c_str());
    } else {
        ruta = dir.Escribe("prueba.tga", fichero);
        nombre = ruta.c_str();
    }
    // With the default limit of 4096, bytes 4096 to 4351 are the guard band.
    std::vector<uint8_t> buffer(tambuffer + 256, kGuarda);
    Decodificado d;
    // Started at -1 so that a direct reader which fails without setting the sizes shows up where a
    // test expects 0.
    int w = -1, h = -1, bits = -1;
    switch (lector) {
    case Lector::TGA24: d.resultado = CargaTGA(pack.get(), nombre, w, h, buffer.data(), bits, tambuffer); break;
    case Lector::Mask:
        d.resultado = CargaTGAMask(pack.get(), nombre, w, h, buffer.data(), bits, alpha, tambuffer);
        break;
    case Lector::Registro: {
        GfxFilesInfo info;
        info.pack = pack.get();
        info.nombre = nombre;
        info.buffer = buffer.data();
        info.alpha = alpha;
        info.tambuffer = tambuffer;
        d.resultado = CGfxFiles::Load(&info);
        w = info.ancho;
        h = info.alto;
        bits = info.bits;
        break;
    }
    }
    d.ancho = w;
    d.alto = h;
    d.bits = bits;
    for (size_t i = tambuffer; i < buffer.size(); ++i) d.guardaintacta = d.guardaintacta && buffer[i] == kGuarda;
    // Relies on success being 0 for the direct readers and for the registry alike. A refused
    // picture leaves pixeles empty, so comparing it with expected pixels fails.
    if (d.resultado == 0 && w > 0 && h > 0)
        d.pixeles.assign(buffer.begin(), buffer.begin() + static_cast<long>(w) * h * 3);
    return d;
}

// Pixels as written in a file: b, g, r (, a) each.
std::vector<uint8_t> P(std::initializer_list<int> v) {
    std::vector<uint8_t> r;
    for (int x : v) r.push_back(static_cast<uint8_t>(x));
    return r;
}

}  // namespace

TEST(TGA, RowsBottomUpUnlessTheOriginIsTheTop) {
    // File rows R0 then R1 of a 2 x 2 picture.
    const auto r0 = P({1, 2, 3, 4, 5, 6});
    const auto r1 = P({7, 8, 9, 10, 11, 12});
    Cabecera c;
    c.ancho = 2;
    c.alto = 2;
    struct Caso {
        uint8_t descriptor;
        std::vector<uint8_t> esperado;
    };
    // Bit 0x20 puts the first file row on top and bit 0x10 mirrors each row. With 0x10 alone R1
    // comes first and its pixels swap, giving 10, 11, 12, 7, 8, 9; the three bytes inside a pixel
    // keep their order.
    const Caso casos[] = {
        {0x00, Une({r1, r0})},                                            // bottom-left: R1 on top
        {0x20, Une({r0, r1})},                                            // top-left
        {0x10, Une({P({10, 11, 12, 7, 8, 9}), P({4, 5, 6, 1, 2, 3})})},  // bottom-right
        {0x30, Une({P({4, 5, 6, 1, 2, 3}), P({10, 11, 12, 7, 8, 9})})},  // top-right
    };
    for (const Caso& k : casos) {
        c.descriptor = k.descriptor;
        for (bool enpack : {true, false}) {
            SCOPED_TRACE(testing::Message() << "descriptor " << int(k.descriptor) << (enpack ? " pack" : " file"));
            const Decodificado d = Decodifica(TGA(c, Une({r0, r1})), enpack, Lector::TGA24);
            ASSERT_EQ(d.resultado, kTGAOk);
            EXPECT_EQ(d.ancho, 2);
            EXPECT_EQ(d.alto, 2);
            EXPECT_EQ(d.bits, 24);
            EXPECT_EQ(d.pixeles, k.esperado);
        }
    }
}

// Before the pixel lie 5 ID bytes and a map of 3 entries x 3 bytes, 14 in all. The type stays 2,
// so the map is only stepped over; skipping 13 bytes would give 0xEE, 40, 50.
TEST(TGA, SkipsTheIdFieldAndAColourMap) {
    Cabecera c;
    c.ancho = 1;
    c.alto = 1;
    c.idlen = 5;
    c.tipomapa = 1;
    c.largomapa = 3;
    c.bitsmapa = 24;
    const auto fichero = TGA(c, Une({P({'h', 'e', 'l', 'l', 'o'}), std::vector<uint8_t>(9, 0xEE), P({40, 50, 60})}));
    const Decodificado d = Decodifica(fichero, true, Lector::TGA24);
    ASSERT_EQ(d.resultado, kTGAOk);
    EXPECT_EQ(d.pixeles, P({40, 50, 60}));
}

TEST(TGA, RunLengthPacketsMayCrossRows) {
    Cabecera c;
    // Type 10 is run-length true colour. In a packet's first byte the top bit marks a run and the
    // low seven bits hold the count minus one: 0x83 is a run of 4, 0x01 announces 2 raw pixels,
    // and 4 + 2 fill the 3 x 2 picture.
    c.tipo = 10;
    c.ancho = 3;
    c.alto = 2;
    c.descriptor = 0x20;
    // A run of 4 (crosses into the second row), then 2 raw pixels.
    const auto datos = Une({P({0x83, 1, 2, 3}), P({0x01, 4, 5, 6, 7, 8, 9})});
    const Decodificado d = Decodifica(TGA(c, datos), true, Lector::TGA24);
    ASSERT_EQ(d.resultado, kTGAOk);
    EXPECT_EQ(d.pixeles, P({1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // A run longer than the picture is cut at its last pixel.
    const auto larga = P({0xFF, 9, 9, 9});
    // 0xFF asks for 128 pixels where 6 fit, so the picture ends up as 18 bytes of 9.
    const Decodificado e = Decodifica(TGA(c, larga), true, Lector::TGA24);
    ASSERT_EQ(e.resultado, kTGAOk);
    EXPECT_EQ(e.pixeles, std::vector<uint8_t>(18, 9));
    EXPECT_TRUE(e.guardaintacta);
}

// From a pack without the flag, black is raised to 1, 1, 1 and then alpha below 128 clears the
// pixel to 0, 0, 0. With the flag the sense turns round: alpha above 128 clears. A plain file
// follows the first rule without raising black, so its opaque black looks the same as a cleared
// pixel.
TEST(TGA, MaskRulesFromAPackAndFromAFile) {
    struct Caso {
        std::vector<uint8_t> pixel;  // b, g, r, a
        std::vector<uint8_t> packsinalpha, packconalpha, fichero;
    };
    const std::vector<uint8_t> negro = P({0, 0, 0});
    // The alphas 127, 128 and 129 sit around the limit: 128 is kept under both senses, 127 is
    // cleared without the flag and 129 with it.
    const Caso casos[] = {
        {P({0, 0, 0, 255}), P({1, 1, 1}), negro, negro},
        {P({10, 20, 30, 128}), P({10, 20, 30}), P({10, 20, 30}), P({10, 20, 30})},
        {P({10, 20, 30, 127}), negro, P({10, 20, 30}), negro},
        {P({10, 20, 30, 129}), P({10, 20, 30}), negro, P({10, 20, 30})},
        {P({0, 0, 0, 0}), negro, P({1, 1, 1}), negro},
    };
    Cabecera c;
    c.bits = 32;
    c.ancho = 1;
    c.alto = 1;
    for (const Caso& k : casos) {
        SCOPED_TRACE(testing::Message() << "alpha " << int(k.pixel[3]) << " blue " << int(k.pixel[0]));
        const auto fichero = TGA(c, k.pixel);
        EXPECT_EQ(Decodifica(fichero, true, Lector::Mask, false).pixeles, k.packsinalpha);
        EXPECT_EQ(Decodifica(fichero, true, Lector::Mask, true).pixeles, k.packconalpha);
        EXPECT_EQ(Decodifica(fichero, false, Lector::Mask, false).pixeles, k.fichero);
        EXPECT_EQ(Decodifica(fichero, false, Lector::Mask, true).pixeles, k.fichero) << "a file ignores the flag";
    }
}

TEST(TGA, ResultCodesAndTheRegistry) {
    Cabecera c24;
    c24.ancho = 1;
    c24.alto = 1;
    const auto t24 = TGA(c24, P({1, 2, 3}));
    Cabecera c32 = c24;
    c32.bits = 32;
    const auto t32 = TGA(c32, P({1, 2, 3, 255}));
    Cabecera gris = c24;
    gris.tipo = 3;
    gris.bits = 8;
    Cabecera c16 = c24;
    c16.bits = 16;

    // Each direct reader takes one depth, 24 bits for CargaTGA and 32 for CargaTGAMask, and
    // refuses the other's with kTGAProfundidad.
    EXPECT_EQ(Decodifica(t32, true, Lector::TGA24).resultado, kTGAProfundidad);
    EXPECT_EQ(Decodifica(t24, true, Lector::Mask).resultado, kTGAProfundidad);
    EXPECT_EQ(Decodifica(TGA(c16, P({1, 2})), true, Lector::TGA24).resultado, kTGAProfundidad);
    EXPECT_EQ(Decodifica(TGA(gris, P({1})), true, Lector::TGA24).resultado, kTGATipo);
    EXPECT_EQ(Decodifica(TGA(gris, P({1})), true, Lector::Mask).resultado, kTGATipo);

    // The registry answers with the reader that fits.
    const Decodificado d24 = Decodifica(t24, true, Lector::Registro);
    // The registry's own codes are 0 for a picture some loader took and 1 for failure, not the
    // kTGA values.
    EXPECT_EQ(d24.resultado, 0);
    EXPECT_EQ(d24.bits, 24);
    const Decodificado d32 = Decodifica(t32, true, Lector::Registro);
    EXPECT_EQ(d32.resultado, 0);
    EXPECT_EQ(d32.bits, 32);
    EXPECT_EQ(d32.pixeles, P({1, 2, 3}));
    EXPECT_EQ(Decodifica(TGA(gris, P({1})), true, Lector::Registro).resultado, 1);

    // A missing entry or file.
    CarpetaTemporal dir;
    CPackWriter w;
    ASSERT_TRUE(w.Anyade("a.tga", t24));
    CSuperFile sf(dir.Escribe("p", w.Construye()).c_str());
    int ancho = 7, alto = 7, bits = 0;
    uint8_t buf[16];
    EXPECT_EQ(CargaTGA(&sf, "b.tga", ancho, alto, buf, bits), kTGANoAbre);
    EXPECT_EQ(ancho, 0);
    EXPECT_EQ(CargaTGAMask(nullptr, dir.Ruta("none.tga").c_str(), ancho, alto, buf, bits, false), kTGANoAbre);
    EXPECT_EQ(AuxGfxFiles::LoadBitmap_(&sf, "b.tga", ancho, alto, buf), 1);
    EXPECT_EQ(AuxGfxFiles::LoadBitmap_(&sf, "a.tga", ancho, alto, buf), 0);
    EXPECT_EQ(ancho, 1);
    EXPECT_EQ(AuxGfxFiles::LoadBitmap_(nullptr, nullptr, ancho, alto, buf), 1);
    EXPECT_EQ(CGfxFiles::Load(nullptr), 1);
}

TEST(TGA, HeadersThatDisagreeWithTheirDataAreRefused) {
    Cabecera c;
    c.ancho = 4;
    c.alto = 2;
    const std::vector<uint8_t> pixeles(4 * 2 * 3, 0x11);
    struct Caso {
        const char* que;
        std::vector<uint8_t> fichero;
        Lector lector;
        uint32_t tambuffer;
    };
    // Applies one change to a copy of the base header, so no case leaks into the next, and leaves
    // resto as given even when it no longer fits.
    const auto con = [&](auto cambia, std::vector<uint8_t> resto) {
        Cabecera k = c;
        cambia(k);
        return TGA(k, resto);
    };
    std::vector<uint8_t> corto = pixeles;
    corto.pop_back();
    // Sizes at play: 23 bytes of buffer for 24 of picture; 32 bytes needed at 32 bits with 24
    // present; a run of 4 pixels followed by 0x05, which promises 6 raw pixels while one is there.
    const Caso casos[] = {
        {"one byte of pixels missing", TGA(c, corto), Lector::TGA24, 4096},
        {"header cut short", [&] {
             auto v = TGA(c, {});
             v.resize(10);
             return v;
         }(), Lector::TGA24, 4096},
        {"width 0", con([](Cabecera& k) { k.ancho = 0; }, pixeles), Lector::TGA24, 4096},
        {"negative height", con([](Cabecera& k) { k.alto = -2; }, pixeles), Lector::TGA24, 4096},
        {"larger than the buffer", TGA(c, pixeles), Lector::TGA24, 4 * 2 * 3 - 1},
        {"ID field longer than the data", con([](Cabecera& k) { k.idlen = 255; }, pixeles), Lector::TGA24, 4096},
        {"colour map longer than the data",
         con([](Cabecera& k) {
             // 60000 entries x 4 bytes make a map of 240000 bytes, against the 24 that follow the
             // header.
             k.tipomapa = 1;
             k.largomapa = 60000;
             k.bitsmapa = 32;
         }, pixeles), Lector::TGA24, 4096},
        {"run-length data ending early", con([](Cabecera& k) { k.tipo = 10; }, P({0x83, 1, 2, 3, 0x05, 1, 2, 3})),
         Lector::TGA24, 4096},
        {"32-bit pixels cut short", con([](Cabecera& k) { k.bits = 32; }, pixeles), Lector::Mask, 4096},
        {"big picture", con([](Cabecera& k) {
             // 32767 x 32767 x 3 is 3221028867, more than a signed 32-bit int holds, so a size
             // worked out in int would overflow before it could be compared.
             k.ancho = 32767;
             k.alto = 32767;
         }, pixeles), Lector::Registro,
         kTamBufferGfx},
    };
    for (const Caso& k : casos) {
        for (bool enpack : {true, false}) {
            SCOPED_TRACE(testing::Message() << k.que << (enpack ? " (pack)" : " (file)"));
            const Decodificado d = Decodifica(k.fichero, enpack, k.lector, false, k.tambuffer);
            EXPECT_NE(d.resultado, 0);
            // The registry folds a loader's code into its own failure value, so the exact reason
            // is checked for the direct readers alone.
            if (k.lector != Lector::Registro) {
                EXPECT_EQ(d.resultado, kTGATamanyo);
            }
            EXPECT_EQ(d.ancho, 0);
            EXPECT_EQ(d.alto, 0);
            EXPECT_TRUE(d.guardaintacta);
        }
    }
    // The largest picture the line buffer holds is taken; one more row is not.
    Cabecera grande;
    grande.ancho = 800;
    grande.alto = 800;
    const std::vector<uint8_t> datos(800u * 800u * 3u, 0x22);
    EXPECT_EQ(Decodifica(TGA(grande, datos), true, Lector::TGA24, false, kTamBufferGfx).resultado, kTGAOk);
    grande.alto = 801;
    EXPECT_EQ(Decodifica(TGA(grande, datos), true, Lector::TGA24, false, kTamBufferGfx).resultado, kTGATamanyo);
}

// Alpha is 60 times the column: 0, 60, 120, 180, 240. Under the file rule columns 0 to 2 are
// cleared and 3 and 4 keep their colour, while the 24-bit copy shows every column.
TEST(TGA, WriterOutputDecodesToWhatWasDrawn) {
    CLienzo l(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) l.Pon(x, y, uint8_t(x * 40), uint8_t(y * 80), uint8_t(x + y), uint8_t(x * 60));
    const Decodificado d24 = Decodifica(l.TGA(24), true, Lector::TGA24);
    const Decodificado d32 = Decodifica(l.TGA(32), false, Lector::Mask);
    ASSERT_EQ(d24.resultado, 0);
    ASSERT_EQ(d32.resultado, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint8_t* p = l.Pixel(x, y);
            const size_t i = (static_cast<size_t>(y) * 5 + x) * 3;
            EXPECT_EQ(std::vector<uint8_t>(d24.pixeles.begin() + i, d24.pixeles.begin() + i + 3),
                      std::vector<uint8_t>(p, p + 3));
            const std::vector<uint8_t> esperado = p[3] < 128 ? P({0, 0, 0}) : std::vector<uint8_t>(p, p + 3);
            EXPECT_EQ(std::vector<uint8_t>(d32.pixeles.begin() + i, d32.pixeles.begin() + i + 3), esperado);
        }
    // The writer answers an unsupported depth, or 11 bytes where 2 x 2 x 3 = 12 are needed, with
    // an empty file.
    EXPECT_TRUE(l.TGA(16).empty());
    EXPECT_TRUE(EscribeTGA(2, 2, 24, std::vector<uint8_t>(11)).empty());
}

TEST(TGA, LoaderTableStaysBounded) {
    const int antes = CGfxFilesLoader::m_nloaders;
    EXPECT_EQ(CGfxFilesLoader::m_loaders[0], &GfxFiles);
    EXPECT_EQ(CGfxFilesLoader::m_loaders[1], &GfxFilesTGALoader);
    {
        // The inner block ends the extra loaders' lives before the count is read again. Those
        // beyond kMaxLoaders found no place, and destroying them must not lower the count either.
        std::vector<std::unique_ptr<CGfxFilesLoader>> muchos;
        for (int i = 0; i < 300; ++i) muchos.push_back(std::make_unique<CGfxFilesLoader>());
        EXPECT_EQ(CGfxFilesLoader::m_nloaders, CGfxFilesLoader::kMaxLoaders);
    }
    EXPECT_EQ(CGfxFilesLoader::m_nloaders, antes) << "ended loaders leave the table";
    EXPECT_EQ(CGfxFilesLoader::m_loaders[1], &GfxFilesTGALoader);
}

// Pictures ImageMagick wrote in each variant decode to the pixels ImageMagick reads from them.
// This ImageMagick keeps a TGA's rows in file order and reports the origin corner as the
// picture's orientation, so its view of the picture is taken after -auto-orient.
namespace {

std::string Convert() {
    const char* e = std::getenv("VX_CONVERT");
    // An empty VX_CONVERT counts as unset. The caller gets an empty string when nothing exists at
    // the path.
    const std::string c = e && *e ? e : "/usr/bin/convert";
    struct stat st;
    return stat(c.c_str(), &st) == 0 ? c : "";
}

// Runs a command through the shell and succeeds only on exit status 0. Output is appended to
// salida, and read to the end even without one, so the child is not cut off by a closed pipe.
bool Ejecuta(const std::string& orden, std::vector<uint8_t>* salida = nullptr) {
    FILE* p = popen(orden.c_str(), "r");
    if (!p) return false;
    uint8_t buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        if (salida) salida->insert(salida->end(), buf, buf + n);
    return pclose(p) == 0;
}

}  // namespace

TEST(TGA, DecodesLikeImageMagick) {
    const std::string convert = Convert();
    if (convert.empty())
        GTEST_SKIP() << "ImageMagick's convert is missing (Debian package imagemagick); set VX_CONVERT to use another";
    CarpetaTemporal dir;
    // A source picture with alpha: every level of every channel shows up somewhere.
    const int w = 37, h = 11;
    std::vector<uint8_t> pam;
    const std::string cab = "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) +
                            "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    pam.assign(cab.begin(), cab.end());
    uint32_t semilla = 12345;
    // With 37 pixels a row the groups of five drift across the row ends: pixels 35, 36 and 37 are
    // equal, and 37 opens the second row. semilla moves on for equal pixels too.
    for (int i = 0; i < w * h; ++i) {
        for (int k = 0; k < 4; ++k) {
            semilla = semilla * 1103515245u + 12345u;
            // Runs of equal pixels, so the run-length variants hold run packets too.
            pam.push_back(static_cast<uint8_t>(i % 5 < 3 ? (i / 5) * 13 + k * 50 : semilla >> 16));
        }
    }
    const std::string fuente = dir.Escribe("fuente.pam", pam);

    for (int bits : {24, 32}) {
        for (const char* compresion : {"None", "RLE"}) {
            for (const char* origen : {"BottomLeft", "TopLeft", "TopRight", "BottomRight"}) {
                for (bool comentario : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << bits << " bits, " << compresion << ", " << origen << (comentario ? ", ID" : ""));
                    const std::string tga = dir.Ruta("x.tga");
                    const std::string orden =
                        "'" + convert + "' '" + fuente + "'" + (comentario ? " -set comment 'made for a test'" : "") +
                        (bits == 24 ? " -alpha off -type TrueColor" : " -type TrueColorAlpha") + " -orient " + origen +
                        " -compress " + compresion + " '" + tga + "'";
                    ASSERT_TRUE(Ejecuta(orden)) << orden;
                    std::vector<uint8_t> fichero;
                    ASSERT_TRUE(LeeFicheroEntero(tga.c_str(), fichero));
                    // Guards the reads of bytes 16 and 2, the depth and type in the 18-byte
                    // header. They confirm that ImageMagick wrote the variant asked for; otherwise
                    // the decode below would test something else.
                    ASSERT_GE(fichero.size(), 18u);
                    ASSERT_EQ(fichero[16], bits) << "ImageMagick chose another depth";
                    ASSERT_EQ(fichero[2], std::string(compresion) == "RLE" ? 10 : 2);
                    std::vector<uint8_t> rgba;
                    ASSERT_TRUE(Ejecuta("'" + convert + "' '" + tga + "' -auto-orient rgba:-", &rgba));
                    ASSERT_EQ(rgba.size(), static_cast<size_t>(w * h * 4));

                    for (bool enpack : {false, true}) {
                        const Decodificado d =
                            Decodifica(fichero, enpack, bits == 24 ? Lector::TGA24 : Lector::Mask, false, w * h * 3);
                        ASSERT_EQ(d.resultado, kTGAOk) << (enpack ? "pack" : "file");
                        ASSERT_EQ(d.ancho, w);
                        ASSERT_EQ(d.alto, h);
                        int distintos = 0;
                        for (int i = 0; i < w * h; ++i) {
                            uint8_t r = rgba[i * 4], g = rgba[i * 4 + 1], b = rgba[i * 4 + 2];
                            const uint8_t a = rgba[i * 4 + 3];
                            if (bits == 32) {
                                // The mask rules on top of ImageMagick's colours.
                                if (enpack && r == 0 && g == 0 && b == 0) r = g = b = 1;
                                // Has to follow the raising of black: black with alpha 10 becomes
                                // 1, 1, 1 and is then cleared. In the other order a cleared pixel
                                // would turn into 1, 1, 1.
                                if (a < 128) r = g = b = 0;
                            }
                            const uint8_t* p = &d.pixeles[static_cast<size_t>(i) * 3];
                            // The decoded bytes run b, g, r, while ImageMagick's run r, g, b, a.
                            if (p[0] != b || p[1] != g || p[2] != r) ++distintos;
                        }
                        EXPECT_EQ(distintos, 0) << (enpack ? "pack" : "file");
                    }
                }
            }
        }
    }
}
