/*
 * Checks the generated banner and icon files field by field against their formats, and the drawing
 * code by looking at pixels. The first test walks each file with one sequential reader, so its
 * reads must stay in header order. The second draws a banner, counts its light pixels and hands
 * unusable canvases to the two encoders.
 */
#include "assets/gen/banners.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/bytes.h"

namespace {

TEST(Banners, TheResourcePicturesHaveTheSizesTheDialogsExpect) {
    const struct { const char* nombre; int ancho, alto; bool icono; } casos[] = {
        {"setupdesk_banner.bmp", 200, 46, false},
        {"keyviewer_banner.bmp", 468, 60, false},
        {"keyviewer_about.bmp", 468, 60, false},
        {"setupdesk.ico", 32, 32, true},
        {"keyviewer.ico", 32, 32, true},
    };
    const auto ficheros = FicherosBanners();
    ASSERT_EQ(ficheros.size(), sizeof casos / sizeof casos[0]);
    for (const auto& c : casos) {
        const FicheroBanner* f = nullptr;
        for (const auto& x : ficheros) {
            if (std::strcmp(x.nombre, c.nombre) == 0) f = &x;
        }
        ASSERT_NE(f, nullptr) << c.nombre;
        CLectorBytes l(f->datos);
        if (c.icono) {
            EXPECT_EQ(l.U16(), 0);
            EXPECT_EQ(l.U16(), 1);
            EXPECT_EQ(l.U16(), 1);
            EXPECT_EQ(l.U8(), c.ancho);
            EXPECT_EQ(l.U8(), c.alto);
            // Passes over the colour count, a reserved byte, the planes and the bit depth (1 + 1 +
            // 2 + 2 bytes) to reach the image's size and offset.
            l.Salta(6);
            const uint32_t tam = l.U32(), en = l.U32();
            EXPECT_EQ(en + tam, f->datos.size()) << c.nombre;
            ASSERT_TRUE(l.Ve(en));
            EXPECT_EQ(l.U32(), 40u);
            EXPECT_EQ(l.I32(), c.ancho);
            EXPECT_EQ(l.I32(), 2 * c.alto);  // colour rows and mask rows
            // For 32x32 this is 40 + 4096 + 128 = 4264 bytes; a mask row of 32 one-bit pixels
            // fills exactly 4 bytes.
            EXPECT_EQ(tam, 40u + c.ancho * c.alto * 4 + 4u * c.alto);
        } else {
            EXPECT_EQ(l.U8(), 'B');
            EXPECT_EQ(l.U8(), 'M');
            EXPECT_EQ(l.U32(), f->datos.size());
            l.Salta(4);
            EXPECT_EQ(l.U32(), 54u);
            EXPECT_EQ(l.U32(), 40u);
            EXPECT_EQ(l.I32(), c.ancho);
            EXPECT_EQ(l.I32(), c.alto);
            EXPECT_EQ(l.U16(), 1);
            EXPECT_EQ(l.U16(), 24);
            // Rows are padded to a multiple of 4 bytes: 200 pixels give (600 + 3) & ~3 = 600, so
            // 46 rows make 54 + 27600 = 27654 bytes.
            const size_t fila = (static_cast<size_t>(c.ancho) * 3 + 3) & ~size_t(3);
            EXPECT_EQ(f->datos.size(), 54 + fila * static_cast<size_t>(c.alto)) << c.nombre;
        }
    }
    // The same bytes on every run.
    const auto otra = FicherosBanners();
    for (size_t i = 0; i < ficheros.size(); i++) EXPECT_EQ(ficheros[i].datos, otra[i].datos);
}

TEST(Banners, TheNameIsWrittenOnTheBanner) {
    // Text pixels are light on the dark background: a band without them would be an empty banner.
    const CLienzo l = DibujaBanner(468, 60, "Keyboard Viewer");
    int claros = 0;
    for (int y = 0; y < l.Alto(); y++) {
        for (int x = 1; x < l.Ancho() - 1; x++) {
            const uint8_t* p = l.Pixel(x, y);
            if (p[0] > 150 && p[1] > 150 && p[2] > 150) claros++;
        }
    }
    EXPECT_GT(claros, 200);
    EXPECT_TRUE(BMP(CLienzo(0, 0)).empty());
    // A width of 300 does not fit the one-byte width of an icon entry, so empty output is
    // expected.
    EXPECT_TRUE(ICO(CLienzo(300, 10)).empty());
}

}  // namespace
