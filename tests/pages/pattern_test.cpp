#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pages/pattern.h"
#include "tests/pages/entorno_prueba.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Row texts, without a screen

TEST(PatternTexts, NoteNamesAndEffectLetters) {
    EXPECT_STREQ(ListaNotas[0], "C-0");
    EXPECT_STREQ(ListaNotas[13], "C#1");
    EXPECT_STREQ(ListaNotas[59], "B-4");
    EXPECT_STREQ(ListaNotas[119], "B-9");
    EXPECT_STREQ(ListaNotas[120], "C-A");
    EXPECT_STREQ(ListaNotas[127], "G-A");
    EXPECT_STREQ(ListaNotas[128], "$$$");
    EXPECT_STREQ(ListaNotas[129], "*+,");
    for (int i = 0; i < kNumNombresNota; ++i) EXPECT_EQ(std::strlen(ListaNotas[i]), 3u) << i;
    EXPECT_STREQ(streffects[0], "0");
    EXPECT_STREQ(streffects[9], "9");
    EXPECT_STREQ(streffects[10], "A");
    EXPECT_STREQ(streffects[33], "X");
    // Values no table holds read as marks instead of reading past the tables.
    EXPECT_STREQ(NombreNota(130), "???");
    EXPECT_STREQ(NombreNota(255), "???");
    EXPECT_STREQ(NombreNota(-1), "???");
    EXPECT_STREQ(LetraEfecto(34), "?");
    EXPECT_STREQ(LetraEfecto(255), "?");
}

struct CasoCelda {
    int formato;
    uint8_t nota, instrumento;
    uint16_t volumen;
    uint8_t efecto, parametro;
    const char* esperado;  // the channel's text, its trailing blank included
};

TEST(PatternTexts, CellFieldsOfEachLayout) {
    const CasoCelda casos[] = {
        // The empty cell: note, two blanks, the volume's "$$", effect "0" and parameter "00".
        {8, 128, 0, 129, 0, 0, "$$$  $$000 "},
        {4, 128, 0, 129, 0, 0, "$$$  $$000 "},
        {8, 48, 1, 0x40, 10, 0x0F, "C-40140A0F "},
        {8, 48, 0, 0x40, 10, 0x0F, "C-4  40A0F "},
        {8, 48, 0xC3, 129, 33, 0xFF, "C-4C3$$XFF "},
        // A volume-column command shows its low byte while that is at most 128.
        {8, 60, 2, 0x8065, 0, 0, "C-50265000 "},
        {8, 60, 2, 0x80C8, 0, 0, "C-502$$000 "},
        {8, 60, 0, 0x8080, 0, 0, "C-5  80000 "},
        {16, 129, 0, 129, 15, 0x20, "*+,  F20 "},
        {16, 13, 0x7F, 0x40, 1, 2, "C#17F102 "},
        {24, 13, 0, 0x40, 1, 2, "C#1   "},
        {24, 13, 0x10, 0x40, 1, 2, "C#110 "},
        {32, 129, 5, 0x40, 1, 2, "*+, "},
        {32, 127, 5, 0x40, 1, 2, "G-A "},
        // Cells nothing repaired keep the row's width.
        {8, 200, 1, 0x40, 60, 1, "???0140?01 "},
        {32, 250, 0, 0, 0, 0, "??? "},
    };
    for (const CasoCelda& c : casos) {
        C_Patron p;
        C_PosTrack* celda = p.DamePosTrack(0, 5);
        ASSERT_NE(celda, nullptr);
        celda->nota = c.nota;
        celda->instrumento = c.instrumento;
        celda->volumen = c.volumen;
        celda->efecto = c.efecto;
        celda->parametro = c.parametro;
        char texto[800];
        const int porcanal = ComponeLineaPatron(texto, sizeof texto, &p, 5, 0, 1, c.formato, true);
        EXPECT_EQ(porcanal, static_cast<int>(std::strlen(c.esperado))) << c.esperado;
        EXPECT_EQ(std::string(texto), std::string("05 ") + c.esperado) << "layout " << c.formato;
    }
}

TEST(PatternTexts, LineNumbersAndChannelsOfARow) {
    C_Patron p;
    p.PonNumLineas(256);
    p.DamePosTrack(3, 100)->nota = 0;
    p.DamePosTrack(4, 100)->nota = 129;
    char texto[800];
    const struct {
        int linea;
        bool hexadecimal;
        const char* numero;
    } numeros[] = {{100, false, "00"}, {255, false, "55"}, {100, true, "64"}, {255, true, "FF"},
                   {99, false, "99"}, {7, false, "07"}, {10, true, "0A"}};
    for (const auto& n : numeros) {
        ComponeLineaPatron(texto, sizeof texto, &p, n.linea, 0, 0, 32, n.hexadecimal);
        EXPECT_EQ(std::string(texto), std::string(n.numero) + " ") << n.linea;
    }
    // Channels 3 and 4 from first channel 3; channels past the 64 tracks read as empty cells.
    ASSERT_EQ(ComponeLineaPatron(texto, sizeof texto, &p, 100, 3, 2, 32, true), 4);
    EXPECT_STREQ(texto, "64 C-0 *+, ");
    ComponeLineaPatron(texto, sizeof texto, &p, 100, 63, 3, 32, true);
    EXPECT_STREQ(texto, "64 $$$ $$$ $$$ ");
    // No layout, a row outside the pattern, or a buffer too small: an empty text.
    EXPECT_EQ(ComponeLineaPatron(texto, sizeof texto, &p, 1, 0, 4, 12, true), 0);
    EXPECT_STREQ(texto, "");
    EXPECT_EQ(ComponeLineaPatron(texto, sizeof texto, &p, 256, 0, 4, 8, true), 0);
    EXPECT_EQ(ComponeLineaPatron(texto, sizeof texto, &p, -1, 0, 4, 8, true), 0);
    EXPECT_EQ(ComponeLineaPatron(texto, sizeof texto, nullptr, 1, 0, 4, 8, true), 0);
    EXPECT_EQ(ComponeLineaPatron(texto, 10, &p, 1, 0, 4, 8, true), 0);
    EXPECT_STREQ(texto, "");
}

// ---------------------------------------------------------------------------------------------
// The page on the running environment

class PatternView : public EntornoPrueba {
protected:
    C_Cancion* Cancion() { return m_pSndPlayer->DameCancionActiva(); }
    C_Patron* Patron() { return Cancion()->DamePatron(0); }
    C_PosTrack* Celda(int canal, int linea) { return Patron()->DamePosTrack(canal, linea); }

    // Song channels and the view's setting (0 automatic), settled over two frames: the page
    // chooses the automatic count while drawing, the edit model takes it at the next frame.
    void Prepara(int canales, int modo) {
        Cancion()->PonNumCanales(canales);
        m_pEditor->PonPatternMode(modo);
        if (modo != 0) m_pEditor->PonNumCanalesVisibles(modo);
        Frame();
        Frame();
    }
    void Linea(int l) {
        m_pSndPlayer->PonLineaActual(static_cast<unsigned short>(l));
        Frame();
    }
    int Surface(int bitmap) { return static_cast<int>(GetBitmapID(bitmap, false)); }
    // The blits of one skin bitmap in one fresh frame.
    std::vector<CFakeVideo::Blit> BlitsFrame(int bitmap) {
        video->blits.clear();
        Frame();
        return video->BlitsDe(Surface(bitmap));
    }

    // Whether the screen shows exactly `texto` in font f at (x, y) and colour c: every pixel the
    // glyphs light has the colour, and no other pixel of the characters' cells has it. The
    // rows are 13 pixels apart and the glyphs up to 16 tall, so only the band of this row that
    // no neighbour reaches is searched for stray pixels.
    ::testing::AssertionResult Muestra(CFastFont& f, int x, int y, const std::string& texto, uint32_t c) {
        std::vector<uint32_t> lienzo(800 * 600, 0);
        f.SetVideoPointer(reinterpret_cast<uint8_t*>(lienzo.data()));
        f.PrintType(x, y, texto.c_str(), static_cast<uint32_t>(texto.size()), 1);
        f.SetVideoPointer(nullptr);
        const int ancho = static_cast<int>(texto.size() - 1) * f.DameAvancePixeles() + f.DameAnchoGlifo();
        int faltan = 0, sobran = 0, encendidos = 0;
        for (int j = y; j < y + 13 && j < 600; ++j) {
            for (int i = x; i < x + ancho && i < 800; ++i) {
                const bool lit = lienzo[static_cast<size_t>(j) * 800 + static_cast<size_t>(i)] == 1;
                const bool es = video->Pixel(i, j) == c;
                if (lit) {
                    ++encendidos;
                    if (!es) ++faltan;
                } else if (es && j >= y + 3) {
                    ++sobran;
                }
            }
        }
        if (faltan == 0 && sobran == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "\"" << texto << "\" at (" << x << ", " << y << "): " << faltan
                                             << " of " << encendidos << " glyph pixels missing, " << sobran
                                             << " stray pixels of the colour";
    }
    static int YFila(int i) { return 248 + 13 * i; }
};

TEST_F(PatternView, LayoutFollowsTheSongsChannelsInAutomaticMode) {
    const struct {
        int canales, modo;
        int visibles;
        int xseparador, paso;
        bool barra;
    } casos[] = {
        {2, 0, 4, 28, 186, false},   {4, 0, 4, 28, 186, false},  {6, 0, 8, 16, 95, false},
        {10, 0, 16, 15, 48, false},  {20, 0, 24, 15, 32, false}, {24, 0, 24, 15, 32, false},
        {40, 0, 32, 15, 24, true},   {64, 0, 32, 15, 24, true},  {10, 8, 8, 16, 95, true},
        {10, 32, 32, 15, 24, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(::testing::Message() << c.canales << " channels, mode " << c.modo);
        Prepara(c.canales, c.modo);
        EXPECT_EQ(m_pEditor->DameNumCanalesVisibles(), c.visibles);
        video->blits.clear();
        Frame();
        // One separator more than channels shown.
        const auto sep = video->BlitsDe(Surface(81));
        const int mostrados = std::min(c.canales, c.visibles);
        ASSERT_EQ(static_cast<int>(sep.size()), mostrados + 1);
        for (int k = 0; k <= mostrados; ++k) {
            EXPECT_EQ(sep[static_cast<size_t>(k)].x, c.xseparador + k * c.paso);
            EXPECT_EQ(sep[static_cast<size_t>(k)].y, 248);
        }
        const auto barra = video->BlitsDe(Surface(62));
        EXPECT_EQ(barra.size(), c.barra ? 1u : 0u);
        if (c.barra) {
            EXPECT_EQ(barra[0].y, 584);
        }
        // The channel numbers over the first row, one per channel shown.
        EXPECT_EQ(video->CuentaPixeles(0, 249, 800, 9, colFont2) > 0, true);
    }
}

TEST_F(PatternView, CursorOnTheFirstAndLastRowsLeavesTheOutsideEmpty) {
    Prepara(10, 0);  // 16 channels
    Celda(0, 0)->nota = 48;
    Celda(0, 63)->nota = 50;
    Linea(0);
    const int y = YFila(13);
    EXPECT_TRUE(Muestra(GMain::FontSmall, 0, y, "00", colFont2));
    EXPECT_TRUE(Muestra(GMain::FontSmall, 18, y, "C-4", colFont2));
    EXPECT_TRUE(Muestra(GMain::FontSmall, 18, YFila(14), "$$$", colFont3));
    // Only the song's 10 channels: the line number follows the tenth, nothing after it.
    EXPECT_TRUE(Muestra(GMain::FontSmall, 18 + 48 * 9, YFila(14), "$$$", colFont3));
    EXPECT_TRUE(Muestra(GMain::FontSmall, 18 + 48 * 10, YFila(14), "01", colFont3));
    for (uint32_t c : {colFont2, colFont3}) EXPECT_EQ(video->CuentaPixeles(18 + 48 * 11, YFila(13), 800, 13 * 13, c), 0);
    // Screen rows 1 to 12 (row 0 carries the channel numbers) hold no text at all.
    for (uint32_t c : {colFont2, colFont3}) EXPECT_EQ(video->CuentaPixeles(0, YFila(1), 800, 13 * 12, c), 0);
    // Row 0 is a beat: its highlight lies under the cursor row; row 4's four rows further.
    auto fila4 = BlitsFrame(75);
    ASSERT_FALSE(fila4.empty());
    EXPECT_EQ(fila4[0].y, y);
    auto fila8 = video->BlitsDe(Surface(192));
    ASSERT_FALSE(fila8.empty());
    EXPECT_EQ(fila8[0].y, y + 4 * 13);

    // The configuration's default numbers the rows in decimal.
    Linea(63);
    EXPECT_TRUE(Muestra(GMain::FontSmall, 0, y, "63", colFont2));
    EXPECT_TRUE(Muestra(GMain::FontSmall, 18, y, "D-4", colFont2));
    EXPECT_TRUE(Muestra(GMain::FontSmall, 0, YFila(1), "51", colFont3));
    EXPECT_TRUE(Muestra(GMain::FontSmall, 0, YFila(12), "62", colFont3));
    for (uint32_t c : {colFont2, colFont3}) EXPECT_EQ(video->CuentaPixeles(0, YFila(14), 800, 600 - YFila(14), c), 0);
}

TEST_F(PatternView, EightChannelRowPrintsEveryFieldWithItsFontAndColour) {
    Prepara(8, 0);
    ASSERT_EQ(m_pEditor->DameNumCanalesVisibles(), 8);
    *Celda(2, 20) = C_PosTrack();
    Celda(2, 20)->nota = 49;
    Celda(2, 20)->instrumento = 0x1A;
    Celda(2, 20)->volumen = 0x40;
    Celda(2, 20)->efecto = 12;
    Celda(2, 20)->parametro = 0x3F;
    Celda(2, 21)->nota = 129;
    m_pEditor->PonModoNumLinea(1);
    Linea(20);
    const int y = YFila(13);
    const int base = 20 + 95 * 2;
    EXPECT_TRUE(Muestra(GMain::FontStdBig, 0, y + 4, "14", colFont2));
    EXPECT_TRUE(Muestra(GMain::FontBig, base, y, "C#4", colFont2));
    EXPECT_TRUE(Muestra(GMain::FontStdBig, base + 37, y + 4, "1A", colFont2));
    EXPECT_TRUE(Muestra(GMain::FontMini, base + 55, y + 6, "40", colFont2));
    EXPECT_TRUE(Muestra(GMain::FontStdBig, base + 66, y + 4, "C3F", colFont2));
    // The line number again after the last channel.
    EXPECT_TRUE(Muestra(GMain::FontStdBig, 20 + 95 * 8, y + 4, "14", colFont2));
    // The empty neighbour channel and the key-off below, in the other colour.
    EXPECT_TRUE(Muestra(GMain::FontBig, base - 95, y, "$$$", colFont2));
    EXPECT_TRUE(Muestra(GMain::FontStdBig, base - 95 + 37, y + 4, "  ", colFont2));
    EXPECT_TRUE(Muestra(GMain::FontMini, base - 95 + 55, y + 6, "$$", colFont2));
    EXPECT_TRUE(Muestra(GMain::FontBig, base, YFila(14), "*+,", colFont3));
    // Line numbers of beat rows (a multiple of 4) take the cursor row's colour.
    EXPECT_TRUE(Muestra(GMain::FontStdBig, 0, YFila(13 - 4) + 4, "10", colFont2));
    EXPECT_TRUE(Muestra(GMain::FontStdBig, 0, YFila(13 - 8) + 4, "0C", colFont2));
    EXPECT_TRUE(Muestra(GMain::FontStdBig, 0, YFila(13 - 6) + 4, "0E", colFont3));
    EXPECT_TRUE(Muestra(GMain::FontStdBig, 0, YFila(14) + 4, "15", colFont3));
    // The channel numbers.
    EXPECT_GT(video->CuentaPixeles(40 + 93 * 2, 249, 8, 9, colFont2), 0);
}

TEST_F(PatternView, OtherLayoutsPrintTheirOwnColumns) {
    C_PosTrack c;
    c.nota = 62;
    c.instrumento = 0x2B;
    c.volumen = 0x30;
    c.efecto = 15;
    c.parametro = 0x44;
    const struct {
        int canales, modo;
        int xtexto, paso;
        struct {
            CFastFont* f;
            int x;
            const char* texto;
            int dy;  // smaller fonts stand on the row's baseline
        } campos[4];
        int numcampos;
    } casos[] = {
        {4, 0, 32, 186,
         {{&GMain::FontBigger, 0, "D-5", 0}, {&GMain::FontBig, 90, "2B", 0}, {&GMain::FontStdBig, 119, "30", 4},
          {&GMain::FontBig, 139, "F44", 0}},
         4},
        {12, 0, 18, 48, {{&GMain::FontSmall, 0, "D-5", 0}, {&GMain::FontMini, 22, "2B", 2}, {&GMain::FontMini, 31, "F44", 2}}, 3},
        {20, 0, 17, 32, {{&GMain::FontSmall, 0, "D-5", 0}, {&GMain::FontMini, 21, "2B", 2}}, 2},
        {32, 0, 17, 24, {{&GMain::FontSmall, 0, "D-5", 0}}, 1},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(::testing::Message() << k.canales << " channels");
        Prepara(k.canales, k.modo);
        *Celda(1, 30) = c;
        Linea(30);
        for (int i = 0; i < k.numcampos; ++i)
            EXPECT_TRUE(Muestra(*k.campos[i].f, k.xtexto + k.paso + k.campos[i].x, YFila(13) + k.campos[i].dy,
                                k.campos[i].texto, colFont2));
        *Celda(1, 30) = C_PosTrack();
    }
    // The 32-channel layout prints the note only: a key-off is its three marks.
    Celda(31, 30)->nota = 129;
    Frame();
    EXPECT_TRUE(Muestra(GMain::FontSmall, 17 + 24 * 31, YFila(13), "*+,", colFont2));
}

TEST_F(PatternView, FourChannelLayoutStartsAtTheFirstVisibleChannel) {
    Prepara(6, 4);
    m_pEditor->PonPrimerCanalVisible(2);
    Celda(2, 0)->nota = 24;
    Celda(5, 0)->nota = 129;
    Celda(1, 0)->nota = 36;
    Linea(0);
    ASSERT_EQ(m_pEditor->DamePrimerCanalVisible(), 2);
    const int y = YFila(13);
    EXPECT_TRUE(Muestra(GMain::FontBigger, 32, y, "C-2", colFont2));
    EXPECT_TRUE(Muestra(GMain::FontBigger, 32 + 186 * 3, y, "*+,", colFont2));
    EXPECT_TRUE(Muestra(GMain::FontBig, 0, y, "00", colFont2));
    // Channel numbers count from the first visible channel.
    EXPECT_TRUE(Muestra(GMain::FontStd, 44, 249, "2", colFont2));
    EXPECT_TRUE(Muestra(GMain::FontStd, 44 + 186 * 3, 249, "5", colFont2));
}

TEST_F(PatternView, DraggingAboveThePatternExtendsTheBlockAndScrollsUp) {
    Prepara(10, 0);
    Linea(20);
    const int x = 15 + 48 * 2 + 10;
    for (int i = 0; i < 30 && !m_pEditor->DameSeleccionValida(); ++i) Raton(x, YFila(13) + 5, true);
    ASSERT_TRUE(m_pEditor->DameSeleccionValida());
    for (int i = 0; i < 10; ++i) Raton(x, 200, true);
    Raton(x, 200, false);
    int c0, l0, c1, l1;
    m_pEditor->DameSeleccionCeldas(c0, l0, c1, l1);
    EXPECT_EQ(c0, 2);
    EXPECT_EQ(l0, 20);
    EXPECT_EQ(c1, 2);
    EXPECT_LT(l1, 20 - 13 + 1);
    EXPECT_LT(m_pEditor->DameLineaActual(), 20);
}

TEST_F(PatternView, DecimalLineNumbersShowTheLastTwoDigits) {
    Prepara(8, 0);
    Patron()->PonNumLineas(256);
    m_pEditor->PonModoNumLinea(0);
    Linea(100);
    EXPECT_TRUE(Muestra(GMain::FontStdBig, 0, YFila(13) + 4, "00", colFont2));
    EXPECT_TRUE(Muestra(GMain::FontStdBig, 0, YFila(12) + 4, "99", colFont3));
    m_pEditor->PonModoNumLinea(1);
    Linea(255);
    EXPECT_TRUE(Muestra(GMain::FontStdBig, 0, YFila(13) + 4, "FF", colFont2));
    m_pEditor->PonModoNumLinea(0);
    Frame();
    EXPECT_TRUE(Muestra(GMain::FontStdBig, 0, YFila(13) + 4, "55", colFont2));
}

TEST_F(PatternView, CursorBoxSitsOnTheCursorColumn) {
    const struct {
        int canales, modo;
        int canal, columna;
        int x, w;
    } casos[] = {
        {4, 0, 0, 0, 28 + 3, 84},        {4, 0, 2, 1, 28 + 372 + 3 + 90, 12},
        {4, 0, 3, 4, 28 + 558 + 3 + 127, 8}, {4, 0, 1, 7, 28 + 186 + 3 + 164, 12},
        {8, 0, 5, 0, 16 + 475 + 3, 39},  {8, 0, 1, 3, 16 + 95 + 3 + 55, 6},
        {8, 0, 7, 5, 16 + 665 + 3 + 67, 8},
        {10, 0, 9, 2, 15 + 432 + 3 + 26, 5}, {10, 0, 0, 6, 15 + 3 + 35, 5},
        {20, 0, 19, 1, 14 + 608 + 3 + 21, 5}, {20, 0, 4, 2, 14 + 128 + 3 + 25, 5},
        {40, 0, 31, 0, 14 + 744 + 3, 21},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(::testing::Message() << c.canales << " channels, channel " << c.canal << " column " << c.columna);
        Prepara(c.canales, c.modo);
        m_pEditor->PonCanalActual(c.canal);
        Frame();
        while (m_pEditor->DameColumnaCursor() != c.columna) m_pEditor->MueveDerechaCursor();
        ASSERT_EQ(m_pEditor->DameCanalCursor(), c.canal);
        const auto cursor = BlitsFrame(82);
        ASSERT_EQ(cursor.size(), 1u);
        EXPECT_EQ(cursor[0].que, "tam");
        EXPECT_EQ(cursor[0].x, c.x);
        EXPECT_EQ(cursor[0].y, 417);
        EXPECT_EQ(cursor[0].w, c.w);
        // The cursor bar lies under it.
        const auto barra = video->BlitsDe(Surface(76));
        ASSERT_EQ(barra.size(), 1u);
        EXPECT_EQ(barra[0].y, 417);
        m_pEditor->PonCanalActual(0);
        while (m_pEditor->DameColumnaCursor() != 0) m_pEditor->MueveIzquierdaCursor();
    }
}

TEST_F(PatternView, CursorGeometryOfEachLayout) {
    const struct {
        int canales, modo;
        int v[13];
    } casos[] = {
        {4, 0, {28, 186, 90, 102, 120, 127, 140, 152, 164, 84, 12, 8, 12}},
        {8, 0, {16, 95, 38, 46, 55, 59, 67, 74, 82, 39, 8, 6, 8}},
        {16, 0, {15, 48, 22, 26, 0, 0, 31, 35, 39, 21, 5, 0, 5}},
        {24, 0, {14, 32, 21, 25, 0, 0, 31, 35, 39, 21, 5, 0, 5}},
        {32, 0, {14, 24, 22, 26, 0, 0, 31, 35, 39, 21, 5, 0, 5}},
        // A count without a layout.
        {10, 12, {15, 48, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : casos) {
        Prepara(c.canales, c.modo);
        int r[13];
        for (int& x : r) x = -7;
        RellenaTamanyosCursor(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11], r[12]);
        for (int i = 0; i < 13; ++i) EXPECT_EQ(r[i], c.v[i]) << c.canales << " channels, value " << i;
    }
}

TEST_F(PatternView, KeyboardSelectionLandsOnTheCursorCellOfEachLayout) {
    // The view's highlight for each layout: channel k of the view from basesel + factorsel x k.
    const struct {
        int visibles, base, paso;
    } casos[] = {{4, 29, 186}, {8, 18, 95}, {16, 16, 48}, {24, 16, 32}, {32, 16, 24}};
    constexpr int kPrimero = 3;
    for (const auto& c : casos) {
        Prepara(40, c.visibles);
        ASSERT_EQ(m_pEditor->DameNumCanalesVisibles(), c.visibles);
        for (int k = 0; k < c.visibles; ++k) {
            SCOPED_TRACE(::testing::Message() << c.visibles << " channels, place " << k);
            const int canal = kPrimero + k;
            m_pEditor->PonPrimerCanalVisible(kPrimero);
            m_pEditor->PonCanalActual(canal);
            Frame();
            ASSERT_EQ(m_pEditor->DamePrimerCanalVisible(), kPrimero);
            ASSERT_EQ(m_pEditor->DameCanalActual(), canal);
            // Start and extend at the same cell, as a shifted cursor key without movement does.
            m_pEditor->PideSeleccionInicio();
            Frame();
            m_pEditor->PideSeleccionExtiende();
            const auto cursor = BlitsFrame(82);
            ASSERT_EQ(cursor.size(), 1u);

            int c0, l0, c1, l1;
            m_pEditor->DameSeleccionCeldas(c0, l0, c1, l1);
            EXPECT_EQ(c0, canal);
            EXPECT_EQ(c1, canal);
            int x0, y0, x1, y1;
            m_pEditor->DameSeleccionPixels(x0, y0, x1, y1);
            EXPECT_EQ(x0, XCeldaCursorPatron(c.visibles, k));
            EXPECT_EQ(x1, x0);
            // The highlight is the one cell under the cursor box.
            unsigned sx1, sy1, sx2, sy2;
            CalculaPixelsPatronSel(sx1, sy1, sx2, sy2);
            EXPECT_EQ(static_cast<int>(sx1), c.base + c.paso * k);
            EXPECT_EQ(static_cast<int>(sx2), c.base + c.paso * (k + 1));
            EXPECT_LE(static_cast<int>(sx1), cursor[0].x);
            EXPECT_LE(cursor[0].x + cursor[0].w, static_cast<int>(sx2));
            EXPECT_EQ(sy1, 13u * 13);
            EXPECT_EQ(sy2, 13u * 14);
            // And the pixel lies inside the cell the view draws for that channel.
            EXPECT_GE(x0, static_cast<int>(sx1));
            EXPECT_LT(x0, static_cast<int>(sx2));
        }
    }
}

TEST_F(PatternView, AVisibleCountWithoutALayoutDrawsNoRowsAndNoCursor) {
    Prepara(10, 12);
    ASSERT_EQ(m_pEditor->DameNumCanalesVisibles(), 12);
    video->blits.clear();
    Frame();
    EXPECT_TRUE(video->BlitsDe(Surface(81)).empty());
    EXPECT_TRUE(video->BlitsDe(Surface(82)).empty());
    for (uint32_t c : {colFont2, colFont3}) EXPECT_EQ(video->CuentaPixeles(0, 249, 800, 330, c), 0);
}

TEST_F(PatternView, SelectionIsHighlightedAndItsCellsPrintInTheSelectionColour) {
    Prepara(10, 0);  // 16 channels: channel k from x 15 + 48 k
    Linea(20);
    // From channel 2, line 20 (the cursor row) to channel 3, line 22.
    m_pEditor->SeleccionStart(15 + 48 * 2 + 5, 13 * 13 + 2);
    m_pEditor->SeleccionEnd(15 + 48 * 3 + 5, 13 * 15 + 2, false);
    Frame();
    ASSERT_TRUE(m_pEditor->DameSeleccionValida());
    unsigned x1, y1, x2, y2;
    CalculaPixelsPatronSel(x1, y1, x2, y2);
    EXPECT_EQ(x1, 2u * 48 + 16);
    EXPECT_EQ(x2, 4u * 48 + 16);
    EXPECT_EQ(y1, 13u * 13);
    EXPECT_EQ(y2, 13u * 16);
    const auto sel = BlitsFrame(14);
    ASSERT_EQ(sel.size(), 1u);
    EXPECT_EQ(sel[0].que, "trozotam");
    EXPECT_EQ(sel[0].x, 112);
    EXPECT_EQ(sel[0].y, 248 + 169);
    EXPECT_EQ(sel[0].w, 96);
    EXPECT_EQ(sel[0].h, 39);
    // The piece comes from the same place of the pressed-look ground.
    EXPECT_EQ(sel[0].sx, 112);
    EXPECT_EQ(sel[0].sy, 169);
    // Selected cells in the selection colour, their neighbours as always.
    for (int fila = 13; fila <= 15; ++fila) {
        EXPECT_TRUE(Muestra(GMain::FontSmall, 18 + 48 * 2, YFila(fila), "$$$", colSelection)) << fila;
        EXPECT_TRUE(Muestra(GMain::FontSmall, 18 + 48 * 3, YFila(fila), "$$$", colSelection)) << fila;
        EXPECT_TRUE(Muestra(GMain::FontSmall, 18 + 48 * 1, YFila(fila), "$$$", fila == 13 ? colFont2 : colFont3));
        EXPECT_TRUE(Muestra(GMain::FontSmall, 18 + 48 * 4, YFila(fila), "$$$", fila == 13 ? colFont2 : colFont3));
    }
    EXPECT_TRUE(Muestra(GMain::FontSmall, 18 + 48 * 2, YFila(16), "$$$", colFont3));
    EXPECT_TRUE(Muestra(GMain::FontSmall, 18 + 48 * 2, YFila(12), "$$$", colFont3));

    // Moved away so that the block lies wholly above the window: a rectangle of height 0.
    Linea(60);
    CalculaPixelsPatronSel(x1, y1, x2, y2);
    EXPECT_EQ(y1, 0u);
    EXPECT_EQ(y2, 0u);
    const auto vacia = BlitsFrame(14);
    ASSERT_EQ(vacia.size(), 1u);
    EXPECT_EQ(vacia[0].h, 0);
}

TEST_F(PatternView, SelectionRectangleIsClampedToTheView) {
    Prepara(40, 0);  // 32 channels visible of 40
    m_pEditor->PonPrimerCanalVisible(4);
    Linea(10);
    // Channels 1 to 39 from line 0 to 63: starts left of the view and ends past it.
    m_pEditor->SeleccionStart(15 + 24 * 0, 13 * 3);
    m_pEditor->PonPrimerCanalVisible(4);
    Frame();
    m_pEditor->SeleccionEnd(15 + 24 * 31 + 3, 13 * 26, false);
    Frame();
    int c0, l0, c1, l1;
    m_pEditor->DameSeleccionCeldas(c0, l0, c1, l1);
    ASSERT_EQ(c0, 4);
    ASSERT_EQ(c1, 35);
    unsigned x1, y1, x2, y2;
    CalculaPixelsPatronSel(x1, y1, x2, y2);
    EXPECT_EQ(x1, 16u);
    EXPECT_EQ(x2, 32u * 24 + 16);
    EXPECT_EQ(y1, 13u * 3);
    EXPECT_EQ(y2, 13u * 27);
    const auto sel = BlitsFrame(14);
    ASSERT_EQ(sel.size(), 1u);
    EXPECT_EQ(sel[0].w, 32 * 24);
    EXPECT_EQ(sel[0].h, 13 * 24);
}

TEST_F(PatternView, HoldingTheLeftButtonSelectsAndTheRightOneClears) {
    Prepara(10, 0);  // 16 channels
    Linea(20);
    ASSERT_FALSE(m_pEditor->DameSeleccionValida());
    // Held on channel 3, two rows below the cursor: after the mouse's repeat delay the block
    // starts there.
    const int x = 15 + 48 * 3 + 10, y = YFila(15) + 5;
    for (int i = 0; i < 30 && !m_pEditor->DameSeleccionValida(); ++i) Raton(x, y, true);
    ASSERT_TRUE(m_pEditor->DameSeleccionValida());
    int c0, l0, c1, l1;
    m_pEditor->DameSeleccionCeldas(c0, l0, c1, l1);
    EXPECT_EQ(c0, 3);
    EXPECT_EQ(l0, 22);
    // Moved while held: the block's end follows.
    for (int i = 0; i < 6; ++i) Raton(15 + 48 * 5 + 10, YFila(17) + 5, true);
    Frame();
    m_pEditor->DameSeleccionCeldas(c0, l0, c1, l1);
    EXPECT_EQ(c0, 3);
    EXPECT_EQ(l0, 22);
    EXPECT_EQ(c1, 5);
    EXPECT_EQ(l1, 24);
    EXPECT_EQ(m_pEditor->DameLineaActual(), 20);
    Raton(x, y, false);
    EXPECT_TRUE(m_pEditor->DameSeleccionValida());
    // The right button held in the area drops the block.
    for (int i = 0; i < 4; ++i) Raton(x, y, false, true);
    Raton(x, y, false, false);
    EXPECT_FALSE(m_pEditor->DameSeleccionValida());
}

TEST_F(PatternView, ScrollBarArrowsAndBarMoveTheVisibleChannels) {
    Prepara(40, 0);
    ASSERT_EQ(m_pEditor->DameNumCanalesVisibles(), 32);
    Click(785, 592);
    Frame();
    EXPECT_EQ(m_pEditor->DamePrimerCanalVisible(), 1);
    Click(5, 592);
    Frame();
    EXPECT_EQ(m_pEditor->DamePrimerCanalVisible(), 0);
    Click(5, 592);
    Frame();
    EXPECT_EQ(m_pEditor->DamePrimerCanalVisible(), 0);
    // The bar: half way along it is channel 4 of the 8 the view can move.
    Raton(16 + 382, 592, true);
    Raton(16 + 382, 592, true);
    Raton(16 + 382, 592, false);
    EXPECT_EQ(m_pEditor->DamePrimerCanalVisible(), 4);
    // At the right end the view shows the last 32 channels; the numbers follow.
    Raton(779, 592, true);
    Raton(779, 592, true);
    Raton(779, 592, false);
    EXPECT_EQ(m_pEditor->DamePrimerCanalVisible(), 8);
    Frame();
    EXPECT_EQ(m_pEditor->DamePrimerCanalVisible(), 8);
    // The bar's handle is drawn from the pressed-look row at its place.
    const auto asa = BlitsFrame(63);
    bool hay = false;
    for (const auto& b : asa)
        if (b.que == "trozotam" && b.w == 405 && b.x == 16 + (764 - 405)) hay = true;
    EXPECT_TRUE(hay);
}

TEST_F(PatternView, WithoutScrollBarTheAreaReachesTheBottomAndNoArrowsReact) {
    Prepara(10, 0);
    Linea(20);
    EXPECT_TRUE(video->BlitsDe(Surface(62)).empty());
    Click(785, 592);
    Frame();
    EXPECT_EQ(m_pEditor->DamePrimerCanalVisible(), 0);
    // The selection area covers the bottom row instead.
    for (int i = 0; i < 30 && !m_pEditor->DameSeleccionValida(); ++i) Raton(20, 595, true);
    Raton(20, 595, false);
    EXPECT_TRUE(m_pEditor->DameSeleccionValida());
}

}  // namespace

// Each row's text lies inside its 13-pixel band in every layout: nothing reaches the rows above
// and below, the fields of a row share one baseline, the line number after the fourth channel
// is whole at the screen's edge, and no row is printed over the channel-number header.
TEST_F(PatternView, EveryGlyphOfARowStaysInsideItsRowBand) {
    struct Campo {
        int x, ancho;
    };
    const struct {
        int canales;
        int xtexto, paso;
        std::vector<Campo> campos;  // all but the note stand on its baseline
    } casos[] = {
        {4, 32, 186, {{0, 84}, {90, 24}, {119, 16}, {139, 36}}},
        {8, 20, 95, {{0, 36}, {37, 16}, {55, 8}, {66, 24}}},
        {10, 18, 48, {{0, 21}, {22, 8}, {31, 12}}},
        {20, 17, 32, {{0, 21}, {21, 8}}},
        {32, 17, 24, {{0, 21}}},
        {40, 17, 24, {{0, 21}}},
    };
    const uint32_t colores[] = {colFont2, colFont3, colSelection};
    auto texto = [&](int x, int y, int w, int h) {
        int n = 0;
        for (uint32_t c : colores) n += video->CuentaPixeles(x, y, w, h, c);
        return n;
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(::testing::Message() << k.canales << " channels");
        Prepara(k.canales, 0);
        // A one-row pattern: only the cursor row is printed, every field of every channel full.
        Patron()->PonNumLineas(1);
        for (int c = 0; c < k.canales; ++c) {
            C_PosTrack* p = Celda(c, 0);
            p->nota = c % 3 == 2 ? 129 : 49 + c;
            p->instrumento = 0x5B;
            p->volumen = 0x40;
            p->efecto = 33;
            p->parametro = 0x8E;
        }
        Linea(0);
        const int y = YFila(13);
        EXPECT_GT(texto(0, y, 800, 13), 0);
        EXPECT_EQ(texto(0, YFila(1), 800, y - YFila(1)), 0) << "text above the row's band";
        EXPECT_EQ(texto(0, y + 13, 800, 600 - y - 13), 0) << "text below the row's band";

        // One baseline: the lowest lit row of every field of the first channel is the note's.
        auto base = [&](int x, int w) {
            for (int j = y + 12; j >= y; --j)
                if (video->CuentaPixeles(x, j, w, 1, colFont2) > 0) return j - y;
            return -1;
        };
        const int linea = base(k.xtexto + k.campos[0].x, k.campos[0].ancho);
        EXPECT_GE(linea, 0);
        for (const Campo& c : k.campos) EXPECT_EQ(base(k.xtexto + c.x, c.ancho), linea) << "field at +" << c.x;

        // The header row keeps the channel numbers alone, whatever row is under the cursor.
        Patron()->PonNumLineas(64);
        for (int l = 0; l < 64; ++l) Celda(0, l)->nota = 40;
        Linea(30);  // screen row 0 would show row 17, which prints in colFont3 all over
        EXPECT_EQ(video->CuentaPixeles(0, 248, 800, 13, colFont3), 0);
        EXPECT_GT(video->CuentaPixeles(0, 249, 800, 9, colFont2), 0);
        EXPECT_GT(video->CuentaPixeles(0, YFila(1), 800, 13, colFont3), 0);
        for (int l = 0; l < 64; ++l) *Celda(0, l) = C_PosTrack();
    }
    // The 4-channel layout repeats the line number after the last channel, ending at x 800.
    Prepara(4, 0);
    Linea(5);
    EXPECT_TRUE(Muestra(GMain::FontBig, 32 + 186 * 4, YFila(13), "05", colFont2));
}
