#include <gtest/gtest.h>

#include <vector>

#include "pages/patext.h"
#include "tests/pages/entorno_prueba.h"

namespace {

constexpr int kPagina = 21;

class PatExt : public EntornoPrueba {
protected:
    void SetUp() override {
        EntornoPrueba::SetUp();
        e->ChangeMenu(kPagina);
        Frame();
        ASSERT_TRUE(e->EsVisible(kPagina));
        ASSERT_FALSE(e->EsVisible(C_EntornoTracker::kPaginaPattern));
    }

    C_Cancion* Cancion() { return m_pSndPlayer->DameCancionActiva(); }
    C_Patron* Patron() { return Cancion()->DamePatron(0); }
    C_PosTrack& Celda(int canal, int linea) { return *Patron()->DamePosTrack(canal, linea); }
    // Middle of screen row i (the cursor row is 13).
    static int FilaY(int i) { return 248 + 13 * i + 6; }
    void Cursor(int linea) {
        m_pSndPlayer->PonLineaActual(static_cast<unsigned short>(linea));
        Frame();
    }
    // The pixels of a screen rectangle, to tell two printed texts apart.
    std::vector<uint32_t> Zona(int x, int y, int w, int h) {
        std::vector<uint32_t> v;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) v.push_back(video->Pixel(i, j));
        return v;
    }
    std::vector<uint32_t> NombreEfecto() {
        Frame();
        return Zona(645, 308, 80, 10);
    }
    int PixelesControlador() {
        Frame();
        return video->CuentaPixeles(645, 324, 120, 10, colFont2) + video->CuentaPixeles(645, 324, 120, 10, colFont1);
    }
    int Elegido() { return m_pEditor->DameActualParamEffect(); }
    std::vector<CFakeVideo::Blit> BlitsEnFila(int bitmap, int fila) {
        std::vector<CFakeVideo::Blit> r;
        for (const auto& b : video->BlitsDe(static_cast<int>(GetBitmapID(bitmap, false))))
            if (b.y == 248 + 13 * fila) r.push_back(b);
        return r;
    }
};

// Where a click lands in the volume column decides the volume; a right click empties it.
TEST_F(PatExt, VolumeColumnWritesThePointersOffset) {
    struct Caso {
        const char* nombre;
        int x;
        bool derecho;
        int volumen;
    };
    const Caso casos[] = {
        {"left edge", 119, false, 0},
        {"right edge", 247, false, 128},
        {"middle", 119 + 64, false, 64},
        {"right click empties", 119 + 64, true, 129},
    };
    Celda(0, 2).volumen = 50;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Screen row 15 is pattern row 2 with the cursor on row 0.
        if (c.derecho)
            ClickDerecho(c.x, FilaY(15));
        else
            Click(c.x, FilaY(15));
        EXPECT_EQ(Celda(0, 2).volumen, c.volumen);
        EXPECT_EQ(Celda(0, 2).efecto, 0);
        EXPECT_EQ(Celda(0, 2).parametro, 0);
    }
}

TEST_F(PatExt, EffectColumnWritesTheChosenEffectAndOffsetPlusOne) {
    m_pEditor->PonActualParamEffect(10);
    Frame();
    Click(256 + 99, FilaY(13));
    EXPECT_EQ(Celda(0, 0).efecto, 10);
    EXPECT_EQ(Celda(0, 0).parametro, 100);
    Click(256, FilaY(13));
    EXPECT_EQ(Celda(0, 0).parametro, 1);
    Click(512, FilaY(13));
    EXPECT_EQ(Celda(0, 0).parametro, 255);
    Celda(0, 0).volumen = 33;
    ClickDerecho(300, FilaY(13));
    EXPECT_EQ(Celda(0, 0).efecto, 0);
    EXPECT_EQ(Celda(0, 0).parametro, 0);
    EXPECT_EQ(Celda(0, 0).volumen, 33);
}

// Only the current channel is written, and screen rows outside the pattern write nothing.
TEST_F(PatExt, WritesOnlyTheCurrentChannelInsideThePattern) {
    m_pEditor->PonCanalActual(3);
    Frame();
    Click(119 + 20, FilaY(14));
    EXPECT_EQ(Celda(3, 1).volumen, 20);
    EXPECT_EQ(Celda(0, 1).volumen, kVolumenVacio);

    // Cursor on row 0: screen row 5 is pattern row -8.
    Click(119 + 20, FilaY(5));
    Click(300, FilaY(5));
    // Cursor on the last row: screen row 20 is past the end.
    Cursor(63);
    Click(119 + 20, FilaY(20));
    Click(300, FilaY(20));
    for (int l = 0; l < 64; ++l)
        for (int c = 0; c < 10; ++c) {
            if (c == 3 && l == 1) continue;
            const C_PosTrack& p = Celda(c, l);
            EXPECT_TRUE(p.EstaVacia()) << "channel " << c << " row " << l;
        }
}

// An empty order slot gets its pattern made before the write.
TEST_F(PatExt, ClickOnAnEmptyOrderSlotCreatesThePattern) {
    m_pSndPlayer->PonOrdenPatrones(0, 5);
    m_pSndPlayer->PonPosActualOrdenPats(0);
    Frame();
    ASSERT_EQ(Cancion()->DamePatron(5), nullptr);
    Click(119 + 7, FilaY(13));
    ASSERT_NE(Cancion()->DamePatron(5), nullptr);
    EXPECT_EQ(Cancion()->DamePatron(5)->DamePosTrack(0, 0)->volumen, 7);
}

// Holding at the column's top edge scrolls up, at the bottom edge down, but never round the
// pattern's ends.
TEST_F(PatExt, HoldingAtTheEdgesScrollsWithoutWrapping) {
    struct Caso {
        const char* nombre;
        int antes, y, despues;
    };
    const Caso casos[] = {
        {"top edge", 5, 249, 4},
        {"top edge on row 0", 0, 249, 0},
        {"bottom edge", 10, 248 + 347, 11},
        {"bottom edge on the last row", 63, 248 + 347, 63},
        {"middle does not scroll", 10, FilaY(13), 10},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Cursor(c.antes);
        Click(130, c.y);
        EXPECT_EQ(m_pSndPlayer->DameLineaActual(), c.despues);
    }
}

// Dragging out of a column keeps writing the row, with the offset limited to the column.
TEST_F(PatExt, DraggingOutOfTheColumnLimitsTheValue) {
    Frame();
    Raton(119 + 64, FilaY(13), true);
    EXPECT_EQ(Celda(0, 0).volumen, 64);
    for (int i = 0; i < 30; ++i) Raton(30, FilaY(13), true);
    EXPECT_EQ(Celda(0, 0).volumen, 0);
    for (int i = 0; i < 30; ++i) Raton(400, FilaY(13), true);
    EXPECT_EQ(Celda(0, 0).volumen, 128);
    Raton(400, FilaY(13), false);
}

TEST_F(PatExt, EffectSteppersAndBarKeepZeroToFifteen) {
    struct Caso {
        const char* nombre;
        int antes, x, despues;
    };
    const Caso casos[] = {
        {"+", 3, 785, 4},
        {"+ at the top", 15, 785, 15},
        {"-", 3, 685, 2},
        {"- at the bottom", 0, 685, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        m_pEditor->PonActualParamEffect(c.antes);
        Click(c.x, 276);
        Frame();
        EXPECT_EQ(Elegido(), c.despues);
    }
}

// The bar follows the pointer while held, also past its ends.
TEST_F(PatExt, EffectBarFollowsTheDrag) {
    struct Caso {
        const char* nombre;
        int antes, x, despues;
    };
    const Caso casos[] = {
        {"left end", 9, 694, 0},
        {"middle", 0, 735, 7},
        {"dragged past the right end", 0, 795, 15},
        {"dragged past the left end", 12, 600, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        m_pEditor->PonActualParamEffect(c.antes);
        Frame();
        Raton(720, 276, true);
        for (int i = 0; i < 3; ++i) Raton(c.x, 276, true);
        Raton(c.x, 276, false);
        Frame();
        EXPECT_EQ(Elegido(), c.despues);
    }
}

// The same edit-model value scrolls the effect page's parameter list and may exceed 15; the page
// then works with 15.
TEST_F(PatExt, AChosenValuePastFifteenIsTakenAsFifteen) {
    m_pEditor->PonActualParamEffect(40);
    Frame();
    EXPECT_EQ(DameChanEdEffectIns(), 15);
    Click(256 + 9, FilaY(13));
    EXPECT_EQ(Celda(0, 0).efecto, 15);
    EXPECT_EQ(Celda(0, 0).parametro, 10);
    Click(685, 276);
    Frame();
    EXPECT_EQ(Elegido(), 14);
}

// The bars: every drawn row gets both grounds; a set volume and a cell of the chosen effect get
// their lit part, two pixels wider than the value.
TEST_F(PatExt, BarsShowVolumeAndTheChosenEffectsParameter) {
    m_pEditor->PonActualParamEffect(4);
    Celda(0, 0).volumen = 40;
    Celda(0, 0).efecto = 4;
    Celda(0, 0).parametro = 0x10;
    Celda(0, 1).efecto = 5;  // another effect: no bar
    Celda(0, 1).parametro = 0x80;
    Frame();
    video->blits.clear();
    Frame();

    EXPECT_EQ(video->BlitsDe(static_cast<int>(GetBitmapID(58, false))).size(), 14u);  // rows 0..13
    EXPECT_EQ(video->BlitsDe(static_cast<int>(GetBitmapID(56, false))).size(), 14u);
    EXPECT_TRUE(BlitsEnFila(58, 12).empty());

    auto vol = BlitsEnFila(59, 13);
    ASSERT_EQ(vol.size(), 1u);
    EXPECT_EQ(vol[0].x, 118);
    EXPECT_EQ(vol[0].w, 42);
    auto ef = BlitsEnFila(57, 13);
    ASSERT_EQ(ef.size(), 1u);
    EXPECT_EQ(ef[0].x, 255);
    EXPECT_EQ(ef[0].w, 18);
    EXPECT_TRUE(BlitsEnFila(57, 14).empty());
    EXPECT_TRUE(BlitsEnFila(59, 14).empty());  // volume empty
}

// The cursor box stands where the 8-channel layout puts its first channel, whatever the pattern
// view shows; the override is gone again after the page drew.
TEST_F(PatExt, CursorBoxUsesTheEightChannelLayout) {
    m_pEditor->PonPatternMode(32);
    m_pEditor->PonNumCanalesVisibles(32);
    m_pEditor->PonCanalActual(5);
    Frame();
    video->blits.clear();
    Frame();
    EXPECT_FALSE(m_pEditor->DameOchoCanales());
    EXPECT_EQ(m_pEditor->DameNumCanalesVisibles(), 32);
    auto cajas = video->BlitsDe(static_cast<int>(GetBitmapID(82, false)));
    ASSERT_EQ(cajas.size(), 1u);
    EXPECT_EQ(cajas[0].x, 19);
    EXPECT_EQ(cajas[0].y, 417);
    EXPECT_EQ(cajas[0].w, 39);
}

// The name comes from the current instrument's pattern-effect table; without an instrument, or
// with an entry out of range, it is the first name.
TEST_F(PatExt, EffectNameFollowsTheInstrumentsTable) {
    EXPECT_STREQ(listpateffects[0], "Arpeggio  ");
    EXPECT_STREQ(listpateffects[19], "Note Q");
    EXPECT_STREQ(listcontrollers[0], "BankSelMSB");
    EXPECT_STREQ(listcontrollers[64], "Sustain");
    EXPECT_STREQ(listcontrollers[127], "PolyModOn");

    m_pEditor->PonActualParamEffect(2);
    const auto sinInstrumento = NombreEfecto();
    auto* ins = new C_Instrumento;
    Cancion()->PonInstrumento(0, ins);
    m_pEditor->PonSubInstrActual(1);
    ins->pateffects[2] = 0;
    EXPECT_EQ(NombreEfecto(), sinInstrumento);
    ins->pateffects[2] = 1;
    const auto portaUp = NombreEfecto();
    EXPECT_NE(portaUp, sinInstrumento);
    ins->pateffects[2] = 25;
    EXPECT_EQ(NombreEfecto(), sinInstrumento);
    ins->pateffects[2] = -3;
    EXPECT_EQ(NombreEfecto(), sinInstrumento);
    // The entry of the chosen effect is read, not another one.
    ins->pateffects[2] = 0;
    ins->pateffects[3] = 1;
    EXPECT_EQ(NombreEfecto(), sinInstrumento);
    m_pEditor->PonActualParamEffect(3);
    EXPECT_EQ(NombreEfecto(), portaUp);
}

TEST_F(PatExt, ControllerLineOnlyForANamedController) {
    auto* ins = new C_Instrumento;
    Cancion()->PonInstrumento(0, ins);
    m_pEditor->PonSubInstrActual(1);
    m_pEditor->PonActualParamEffect(6);
    ins->midi.controladores[6] = C_InstrMIDI::kSinControlador;
    EXPECT_EQ(PixelesControlador(), 0);
    ins->midi.controladores[6] = 7;
    EXPECT_GT(PixelesControlador(), 0);
    // Past the named controllers there is nothing to print.
    ins->midi.controladores[6] = 200;
    EXPECT_EQ(PixelesControlador(), 0);
}

TEST_F(PatExt, ExitButtonGivesThePatternViewBack) {
    Click(735, 585);
    EXPECT_FALSE(e->EsVisible(kPagina));
    EXPECT_TRUE(e->EsVisible(C_EntornoTracker::kPaginaPattern));
}

}  // namespace
