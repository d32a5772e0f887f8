/*
 * Drives the song information panel as a user would, by simulated clicks at fixed screen
 * positions, and checks the effect on the song, the player, the editor or the pixels drawn. A test
 * puts state in place through the setters, clicks or draws a frame, then reads the result back
 * through the getters or from the fake video's pixels and recorded blits. The order list, the
 * current position and the cursor row are shared by the song, player and editor objects, so many
 * tests check that shortening one pulls the others back into range. The mixing buffer is a global
 * that the scopes draw from, so the fixture silences it around each test. Tests that need the
 * mixer's timer or the CPU meter first open the player with Init and close it with UnInit.
 */
#include <cmath>
#include <functional>
#include <limits>

#include "engine/mixer.h"
#include "pages/info.h"
#include "tests/pages/entorno_prueba.h"

namespace {

class InfoPanel : public EntornoPrueba {
protected:
    void SetUp() override {
        EntornoPrueba::SetUp();
        // The mix buffer outlives the fixture, so samples left in it would show up as scope traces
        // in a later test. It is zeroed here and again in TearDown.
        std::fill(std::begin(BUFFER_MEZCLA), std::end(BUFFER_MEZCLA), 0.0f);
    }
    void TearDown() override {
        std::fill(std::begin(BUFFER_MEZCLA), std::end(BUFFER_MEZCLA), 0.0f);
        EntornoPrueba::TearDown();
    }

    C_Cancion* Cancion() { return m_pSndPlayer->DameCancionActiva(); }
    // Looks up the pattern at each call, so it follows the current position. The result is null
    // when the order list names a pattern that has not been created yet, and then neither this
    // pointer nor Lineas() may be used.
    C_Patron* Patron() { return Cancion()->DamePatron(m_pSndPlayer->DameNumPatronActual()); }
    int Lineas() { return Patron()->DameNumLineas(); }
    // The small buttons are 16 x 16, the standard ones 8 n + 9 x 20.
    void Pequeno(int x, int y) { Click(x + 8, y + 8); }
    // Ten pixels in from the corner is inside even the narrowest standard button and at half its
    // height of 20.
    void Estandar(int x, int y) { Click(x + 10, y + 10); }

    // An order list of the given patterns, the position on `pos`, shown in the next frame.
    void Orden(std::initializer_list<int> patrones, int pos) {
        // Entries are written first, then the length, then the position, so the position refers to
        // the new list. The closing frame lets the panel draw the new state before a test clicks
        // on it.
        int i = 0;
        for (int p : patrones) Cancion()->PonOrdenPatrones(static_cast<unsigned short>(i++), static_cast<unsigned short>(p));
        m_pSndPlayer->PonTamOrdenPatrones(static_cast<unsigned short>(i));
        m_pEditor->PonPosActualOrdenPats(pos);
        Frame();
    }

    // Pixels of a colour in one line of the order list's text (row k at y 6 + 13 k).
    int PixelesFilaOrden(int k, uint32_t color) { return video->CuentaPixeles(4, 6 + 13 * k, 58, 10, color); }

    // Lit pixels in one screen row between two columns (end excluded).
    int Linea(int y, int x0, int x1) { return video->CuentaPixeles(x0, y, x1 - x0, 1, collines); }
};

// Each stepper at its limits, driven through its button on the panel.
TEST_F(InfoPanel, SteppersKeepTheirLimits) {
    // One click on the button at (x, y): `pon` sets the value to `antes`, and `dame` must then
    // answer `despues`.
    struct Caso {
        const char* nombre;
        int x, y;
        std::function<void(int)> pon;
        std::function<int()> dame;
        int antes, despues;
    };
    auto bpm = [this](int v) { Cancion()->PonBPM(v); };
    auto dbpm = [this]() { return Cancion()->DameBPM(); };
    auto vel = [this](int v) { Cancion()->PonTempo(v); };
    auto dvel = [this]() { return Cancion()->DameTempo(); };
    auto salto = [](int v) { m_pEditor->PonSaltoEdicion(v); };
    auto dsalto = []() { return m_pEditor->DameSaltoEdicion(); };
    auto lineas = [this](int v) { Patron()->PonNumLineas(v); };
    auto dlineas = [this]() { return Lineas(); };
    // BPM stops at 32 and 255, speed at 0 and 31, and rows at 1 and 256. The edit step is the one
    // that wraps: 32 goes to 0 and 0 goes back to 32.
    const Caso casos[] = {
        {"BPM +", 194, 49, bpm, dbpm, 125, 126},        {"BPM + at the top", 194, 49, bpm, dbpm, 255, 255},
        {"BPM -", 211, 49, bpm, dbpm, 125, 124},        {"BPM - at the bottom", 211, 49, bpm, dbpm, 32, 32},
        {"speed +", 194, 70, vel, dvel, 6, 7},          {"speed + at the top", 194, 70, vel, dvel, 31, 31},
        {"speed - to 0", 211, 70, vel, dvel, 1, 0},     {"speed - at 0", 211, 70, vel, dvel, 0, 0},
        {"step +", 194, 90, salto, dsalto, 4, 5},       {"step + wraps", 194, 90, salto, dsalto, 32, 0},
        {"step -", 211, 90, salto, dsalto, 4, 3},       {"step - wraps", 211, 90, salto, dsalto, 0, 32},
        {"rows +", 305, 69, lineas, dlineas, 64, 65},   {"rows + at 256", 305, 69, lineas, dlineas, 256, 256},
        {"rows -", 325, 69, lineas, dlineas, 64, 63},   {"rows - at 1", 325, 69, lineas, dlineas, 1, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        c.pon(c.antes);
        Pequeno(c.x, c.y);
        EXPECT_EQ(c.dame(), c.despues);
    }
}

// A higher BPM means shorter ticks, so going from 125 to 126 must lower the mixer's samples per
// tick. Song and player both start from 125, so the comparison begins with the two in agreement.
TEST_F(InfoPanel, TempoButtonsReachTheReplayersTickLength) {
    Cancion()->PonBPM(125);
    m_pSndPlayer->PonBPM(125);
    const float antes = m_pSndPlayer->DameMixer()->DameSamplesTick();
    Pequeno(194, 49);
    EXPECT_LT(m_pSndPlayer->DameMixer()->DameSamplesTick(), antes);
}

// Pattern 7 is in the order list but does not exist. The click creates it with 64 rows and then
// adds one, which gives 65.
TEST_F(InfoPanel, ARowCountOnAnEmptyOrderSlotCreatesThePatternFirst) {
    Orden({7}, 0);
    ASSERT_EQ(Cancion()->DamePatron(7), nullptr);
    Pequeno(305, 69);
    ASSERT_NE(Cancion()->DamePatron(7), nullptr);
    EXPECT_EQ(Cancion()->DamePatron(7)->DameNumLineas(), 65);
}

// Row r moves to row 2r and the odd rows come out blank: 1 goes to 2, and 127 to 254. With 128
// rows the result is exactly the maximum of 256.
TEST_F(InfoPanel, ExpandDoublesRowsAndSpreadsTheCells) {
    Patron()->PonNumLineas(128);
    Patron()->DamePosTrack(0, 1)->nota = 40;
    Patron()->DamePosTrack(63, 127)->nota = 41;
    Estandar(230, 87);
    ASSERT_EQ(Lineas(), 256);
    EXPECT_EQ(Patron()->DamePosTrack(0, 2)->nota, 40);
    EXPECT_TRUE(Patron()->DamePosTrack(0, 1)->EstaVacia());
    EXPECT_TRUE(Patron()->DamePosTrack(0, 3)->EstaVacia());
    EXPECT_EQ(Patron()->DamePosTrack(63, 254)->nota, 41);
    // Each channel keeps a row count of its own, which has to follow the pattern's.
    for (int c = 0; c < kCanalesPatron; ++c) EXPECT_EQ(Patron()->DameCanal(c)->DameNumLineas(), 256) << c;

    // Doubling 129 rows would need 258, over the limit of 256, so the click changes nothing. The
    // note still on row 2 shows that the cells were not spread either; a second expansion would
    // have moved it to row 4.
    Patron()->PonNumLineas(129);
    Estandar(230, 87);
    EXPECT_EQ(Lineas(), 129);
    EXPECT_EQ(Patron()->DamePosTrack(0, 2)->nota, 40);
}

// Row 2r moves to row r, so the note on row 2 lands on row 1 and the one on row 3 is dropped. The
// cursor is not halved, only held to the last row: with 32 rows left, 40 and 32 become 31, while 5
// stays 5. A pattern of one row stays as it is.
TEST_F(InfoPanel, ShrinkHalvesRowsKeepsEvenRowsAndPullsTheCursorIn) {
    struct Caso {
        int lineas, cursor, lineasdespues, cursordespues;
    };
    const Caso casos[] = {{64, 40, 32, 31}, {64, 32, 32, 31}, {64, 31, 32, 31}, {64, 5, 32, 5}, {1, 0, 1, 0}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.lineas << " rows, cursor " << c.cursor);
        Patron()->PonNumLineas(c.lineas);
        // Clears the notes of the previous case, which would otherwise be mixed with the ones
        // placed below.
        Patron()->Borra();
        Patron()->DamePosTrack(5, 0)->nota = 30;
        // Rows 2 and 3 do not exist in the one-row case.
        if (c.lineas > 3) {
            Patron()->DamePosTrack(5, 2)->nota = 31;
            Patron()->DamePosTrack(5, 3)->nota = 32;
        }
        m_pSndPlayer->PonLineaActual(static_cast<unsigned short>(c.cursor));
        Estandar(286, 87);
        EXPECT_EQ(Lineas(), c.lineasdespues);
        EXPECT_EQ(m_pSndPlayer->DameLineaActual(), c.cursordespues);
        EXPECT_EQ(Patron()->DamePosTrack(5, 0)->nota, 30);
        if (c.lineas > 3) {
            EXPECT_EQ(Patron()->DamePosTrack(5, 1)->nota, 31);
        }
    }
}

TEST_F(InfoPanel, FewerRowsPullTheCursorOntoTheLastRow) {
    m_pSndPlayer->PonLineaActual(63);
    Pequeno(325, 69);
    EXPECT_EQ(Lineas(), 63);
    EXPECT_EQ(m_pSndPlayer->DameLineaActual(), 62);
}

// Pattern length changes replace the cells the mixing pass reads: mixing is off while they run.
TEST_F(InfoPanel, PatternSizeChangesStopMixingAroundThemselves) {
    ASSERT_EQ(m_pSndPlayer->Init(nullptr, 2, 0, nullptr, 44100), 0);
    m_pSndPlayer->SetMixerEngine(true);
    CFakeTimer* timer = CFakeTimer::Ultimo();
    ASSERT_NE(timer, nullptr);
    Frame();
    // Counted after the player is running and a frame is drawn, so the difference below comes from
    // the four clicks alone.
    const int paradas = timer->stops;
    Pequeno(305, 69);
    Pequeno(325, 69);
    Estandar(230, 87);
    Estandar(286, 87);
    // The rows go 64, 65, 64, 128, 64, so each click really changes the length and must stop the
    // timer once. The timer must also be running again afterwards.
    EXPECT_EQ(timer->stops, paradas + 4);
    EXPECT_TRUE(timer->on);
    m_pSndPlayer->UnInit();
}

// The step changes the entry at the current position and leaves the others alone: 5 goes up to 6,
// then down twice to 4. At 255 and at 0 a further step does nothing.
TEST_F(InfoPanel, PatternNumberAtThePositionStepsWithinItsRange) {
    Orden({0, 5}, 1);
    Pequeno(84, 30);
    EXPECT_EQ(Cancion()->DameOrdenPatrones(1), 6);
    EXPECT_EQ(Cancion()->DameOrdenPatrones(0), 0);
    Pequeno(101, 30);
    Pequeno(101, 30);
    EXPECT_EQ(Cancion()->DameOrdenPatrones(1), 4);

    Orden({0, 255}, 1);
    Pequeno(84, 30);
    EXPECT_EQ(Cancion()->DameOrdenPatrones(1), 255);
    Orden({0, 255}, 0);
    Pequeno(101, 30);
    EXPECT_EQ(Cancion()->DameOrdenPatrones(0), 0);
}

TEST_F(InfoPanel, OrderLengthAndRestartStayInsideTheList) {
    // Going from four entries to three makes 2 the last valid index, so the restart and the
    // current position, both on 3, have to move to 2.
    Orden({1, 2, 3, 4}, 3);
    m_pSndPlayer->PonRestart(3);
    Pequeno(101, 74);  // one entry fewer
    EXPECT_EQ(Cancion()->DameTamOrdenPatrones(), 3);
    EXPECT_EQ(Cancion()->DameRestart(), 2);
    EXPECT_EQ(m_pSndPlayer->DamePosActualOrdenPats(), 2);

    Pequeno(84, 91);  // restart is already on the last entry
    EXPECT_EQ(Cancion()->DameRestart(), 2);
    // Three clicks from 2 give 1, 0 and 0: the restart stops at the first entry instead of
    // wrapping.
    Pequeno(101, 91);
    Pequeno(101, 91);
    Pequeno(101, 91);
    EXPECT_EQ(Cancion()->DameRestart(), 0);
    Pequeno(84, 91);
    EXPECT_EQ(Cancion()->DameRestart(), 1);

    Pequeno(84, 74);
    EXPECT_EQ(Cancion()->DameTamOrdenPatrones(), 4);

    // The length keeps to 1 at the bottom and 255 at the top, so the list never becomes empty.
    Orden({9}, 0);
    Pequeno(101, 74);
    EXPECT_EQ(Cancion()->DameTamOrdenPatrones(), 1);
    m_pSndPlayer->PonTamOrdenPatrones(255);
    Pequeno(84, 74);
    EXPECT_EQ(Cancion()->DameTamOrdenPatrones(), 255);
}

TEST_F(InfoPanel, InsertAndDeleteEntriesKeepThePositionInsideTheList) {
    // Inserting repeats the current entry: 1 2 3 at position 1 becomes 1 2 2 3.
    Orden({1, 2, 3}, 1);
    Estandar(84, 7);
    EXPECT_EQ(Cancion()->DameTamOrdenPatrones(), 4);
    EXPECT_EQ(Cancion()->DameOrdenPatrones(1), 2);
    EXPECT_EQ(Cancion()->DameOrdenPatrones(2), 2);
    EXPECT_EQ(Cancion()->DameOrdenPatrones(3), 3);

    // Deleting the last entry leaves 1 2, and the position falls back from 2 to 1, where the
    // pattern is 2.
    Orden({1, 2, 3}, 2);
    Estandar(84, 51);
    EXPECT_EQ(Cancion()->DameTamOrdenPatrones(), 2);
    EXPECT_EQ(m_pSndPlayer->DamePosActualOrdenPats(), 1);
    EXPECT_EQ(m_pSndPlayer->DameNumPatronActual(), 2);
}

TEST_F(InfoPanel, OrderStepsAndTheBarStartThePatternAtItsFirstRow) {
    Orden({4, 5, 6, 7}, 0);
    m_pSndPlayer->PonLineaActual(9);
    Pequeno(64, 58);
    EXPECT_EQ(m_pSndPlayer->DamePosActualOrdenPats(), 1);
    EXPECT_EQ(m_pSndPlayer->DameNumPatronActual(), 5);
    EXPECT_EQ(m_pSndPlayer->DameLineaActual(), 0);

    m_pSndPlayer->PonLineaActual(9);
    Pequeno(64, 4);
    EXPECT_EQ(m_pSndPlayer->DamePosActualOrdenPats(), 0);
    EXPECT_EQ(m_pSndPlayer->DameLineaActual(), 0);

    // The bar follows a held button; its foot is the last entry.
    m_pSndPlayer->PonLineaActual(9);
    Frame();
    Raton(72, 58, true);
    Raton(72, 58, true);
    Raton(72, 58, false);
    EXPECT_EQ(m_pSndPlayer->DamePosActualOrdenPats(), 3);
    EXPECT_EQ(m_pSndPlayer->DameNumPatronActual(), 7);
    EXPECT_EQ(m_pSndPlayer->DameLineaActual(), 0);

    // Holding it on the position already shown leaves the row alone.
    m_pSndPlayer->PonLineaActual(9);
    Raton(72, 58, true);
    Raton(72, 58, true);
    Raton(72, 58, false);
    EXPECT_EQ(m_pSndPlayer->DameLineaActual(), 9);
}

// The keyboard reaches the edit-step, order and pattern steps through the panel, without a
// button record.
TEST_F(InfoPanel, TheKeyboardCommandsReachThePanelsSteps) {
    // The order position goes 0, 1, 2, 1, which selects pattern 5. The pattern steps then go to 6
    // and back through 5 to 4.
    Orden({4, 5, 6}, 0);
    m_pEditor->PonSaltoEdicion(32);
    ComandosPaginas.AumentaAdd(nullptr);
    EXPECT_EQ(m_pEditor->DameSaltoEdicion(), 0);
    ComandosPaginas.DecrementaAdd(nullptr);
    EXPECT_EQ(m_pEditor->DameSaltoEdicion(), 32);
    ComandosPaginas.AvanzaSigOrdenPatron(nullptr);
    ComandosPaginas.AvanzaSigOrdenPatron(nullptr);
    ComandosPaginas.RetrocedeAntOrdenPatron(nullptr);
    EXPECT_EQ(m_pSndPlayer->DamePosActualOrdenPats(), 1);
    ComandosPaginas.AvanzaSigPatron(nullptr);
    EXPECT_EQ(m_pSndPlayer->DameNumPatronActual(), 6);
    ComandosPaginas.RetrocedeAntPatron(nullptr);
    ComandosPaginas.RetrocedeAntPatron(nullptr);
    EXPECT_EQ(m_pSndPlayer->DameNumPatronActual(), 4);
}

TEST_F(InfoPanel, PatternStepsMoveTheCurrentPattern) {
    Pequeno(305, 49);
    Pequeno(305, 49);
    EXPECT_EQ(m_pSndPlayer->DameNumPatronActual(), 2);
    Pequeno(325, 49);
    EXPECT_EQ(m_pSndPlayer->DameNumPatronActual(), 1);
}

// Row 2 of the list is the current position, in its own colour, with two entries above and two
// below. A row beyond either end of the order stays blank, so with three entries the blank rows
// are the top two at position 0 and the bottom two at position 2.
TEST_F(InfoPanel, TheOrderListShowsOnlyPositionsThatExist) {
    Orden({1, 2, 3}, 0);
    for (int k : {0, 1}) {
        EXPECT_EQ(PixelesFilaOrden(k, colFont2), 0) << k;
        EXPECT_EQ(PixelesFilaOrden(k, colFont3), 0) << k;
    }
    EXPECT_GT(PixelesFilaOrden(2, colFont2), 0);
    EXPECT_EQ(PixelesFilaOrden(2, colFont3), 0);
    for (int k : {3, 4}) EXPECT_GT(PixelesFilaOrden(k, colFont3), 0) << k;

    m_pEditor->PonPosActualOrdenPats(2);
    Frame();
    for (int k : {0, 1}) EXPECT_GT(PixelesFilaOrden(k, colFont3), 0) << k;
    EXPECT_GT(PixelesFilaOrden(2, colFont2), 0);
    for (int k : {3, 4}) {
        EXPECT_EQ(PixelesFilaOrden(k, colFont2), 0) << k;
        EXPECT_EQ(PixelesFilaOrden(k, colFont3), 0) << k;
    }
}

// The CPU-load bar sums the mixing zones only, and never runs past its 56 pixels.
TEST_F(InfoPanel, TheCPUBarShowsTheMixingZones) {
    ASSERT_EQ(m_pSndPlayer->Init(nullptr, 2, 0, nullptr, 44100), 0);
    CFakeCPUScan* cpu = CFakeCPUScan::Ultimo();
    ASSERT_NE(cpu, nullptr);
    const int pulsado = e->DamePagina(C_EntornoTracker::kPaginaInfo)->bitmappulsado;
    // Reads the bar's width from the blit that draws it out of the pressed-look picture, and
    // answers 0 when there is none. The record is cleared first so that an earlier frame's bar is
    // not found.
    auto AnchoBarra = [&]() {
        video->blits.clear();
        Frame();
        int ancho = 0;
        for (const auto& b : video->BlitsDe(pulsado))
            if (b.que == "trozotam" && b.x == 111 && b.y == 114 && b.h == 12) ancho = b.w;
        return ancho;
    };
    EXPECT_EQ(AnchoBarra(), 0);

    cpu->datos[1] = 30.0f;
    cpu->datos[15] = 20.0f;
    cpu->datos[39] = 10.0f;
    cpu->datos[96] = 5.0f;
    cpu->datos[16] = 50.0f;  // outside the summed zones
    cpu->datos[97] = 50.0f;
    // 30 + 20 + 10 + 5 = 65, and 65 % of 56 is 36.4, cut to 36. Zones 16 and 97 hold 50 each, so
    // counting either would fill the bar.
    EXPECT_EQ(AnchoBarra(), 36);  // 65 % of 56

    // The sum is now 145 %, which is held at the full width. A NaN in a summed zone must give no
    // bar at all.
    cpu->datos[64] = 80.0f;
    EXPECT_EQ(AnchoBarra(), 56);
    cpu->datos[64] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(AnchoBarra(), 0);
    m_pSndPlayer->UnInit();
}

TEST_F(InfoPanel, TheScopesTraceTheMasterOutput) {
    // 15000 x 22 / 32768 = 10.07: ten pixels from the middle row (22) of both boxes.
    for (int i = 0; i < kTamBus; i += 2) {
        // The buffer interleaves left and right samples. Positive values are drawn downwards, so
        // the left trace lies on row 32 and the right one on row 12.
        BUFFER_MEZCLA[i] = 15000.0f;
        BUFFER_MEZCLA[i + 1] = -15000.0f;
    }
    Frame();
    EXPECT_GE(Linea(32, 123, 231), 100);
    EXPECT_GE(Linea(12, 233, 342), 100);
    EXPECT_EQ(Linea(22, 123, 231), 0);
    EXPECT_EQ(Linea(22, 233, 342), 0);

    std::fill(std::begin(BUFFER_MEZCLA), std::end(BUFFER_MEZCLA), 0.0f);
    Frame();
    EXPECT_GE(Linea(22, 123, 231), 100);
    EXPECT_GE(Linea(22, 233, 342), 100);
}

// A mix louder than full scale keeps the traces inside their 44-pixel boxes, flat on the edge.
TEST_F(InfoPanel, LoudMixesStayInsideTheScopeBoxes) {
    Frame();
    // Counts lit pixels below the boxes. The count taken in silence is the base, so that anything
    // the panel itself draws there in this colour does not matter.
    auto fuera = [&] {
        int n = 0;
        for (int y = 45; y < 70; ++y) n += Linea(y, 123, 342);
        return n;
    };
    const int base = fuera();
    for (int i = 0; i < kTamBus; i += 2) {
        // Three times full scale is 66 pixels from the middle, rows 88 and -44 without a limit.
        // The traces must lie on rows 44 and 1 instead.
        BUFFER_MEZCLA[i] = 3 * 32768.0f;
        BUFFER_MEZCLA[i + 1] = -3 * 32768.0f;
    }
    Frame();
    EXPECT_GE(Linea(44, 123, 231), 100);
    EXPECT_GE(Linea(1, 233, 342), 100);
    EXPECT_EQ(fuera(), base);
    EXPECT_EQ(Linea(0, 233, 342), 0);
}

// At a rate high enough to run the trace off the end of the buffer, it keeps to the last stereo
// pair: left from its left sample, right from its right one.
TEST_F(InfoPanel, AFastRateKeepsTheScopesOnTheLastPairOfTheBuffer) {
    m_pSndPlayer->DameMixer()->SetHz(100000000);
    // Just the last pair is filled and the rest is silent, so a long trace on rows 32 and 12 can
    // only come from that pair. Reading the very last sample for both boxes would put the left
    // trace on row 12 too.
    BUFFER_MEZCLA[kTamBus - 2] = 15000.0f;
    BUFFER_MEZCLA[kTamBus - 1] = -15000.0f;
    Frame();
    EXPECT_GE(Linea(32, 124, 231), 100);
    EXPECT_GE(Linea(12, 234, 342), 100);
}

// NaN samples are drawn as silence, on the middle row. For the infinite ones the test checks just
// that their trace is off the middle row.
TEST_F(InfoPanel, ScopesOfBrokenSamplesStayDrawable) {
    for (int i = 0; i < kTamBus; i += 2) {
        BUFFER_MEZCLA[i] = std::numeric_limits<float>::quiet_NaN();
        BUFFER_MEZCLA[i + 1] = std::numeric_limits<float>::infinity();
    }
    Frame();
    EXPECT_GE(Linea(22, 123, 231), 100);
    EXPECT_EQ(Linea(22, 234, 342), 0);
}

}  // namespace
