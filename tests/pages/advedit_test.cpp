/*
 * Clicks the buttons of the page kPaginaAdvEdit at their screen coordinates and checks the notes,
 * effects, instruments, samples and pixels that result. The fixture opens the page, and its
 * helpers set the cursor, the block and the source and current numbers through the editor and the
 * player, then run a frame before the next click. A typical test writes cells straight into the
 * song with Celda, presses a button and reads the same cells back. Instrument numbers given to the
 * page count from 1 while the slots read back count from 0; sample numbers are the slots
 * themselves.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/sample.h"
#include "pages/advedit.h"
#include "tests/pages/entorno_prueba.h"

namespace {

constexpr int kPagina = C_EntornoTracker::kPaginaAdvEdit;

// Adds no state of its own: the helpers work on the song, editor and player of the base fixture.
// Pequeno and Estandar take a button's top left corner and add an offset that lands inside it.
class AdvEdit : public EntornoPrueba {
protected:
    void SetUp() override {
        EntornoPrueba::SetUp();
        e->ChangeMenu(kPagina);
        Frame();
        ASSERT_TRUE(e->EsVisible(kPagina));
    }

    C_Cancion* Cancion() { return m_pSndPlayer->DameCancionActiva(); }
    // Gives the live cell, so a write edits the song directly, without the page. The pattern must
    // exist, because the result of DamePatron is dereferenced and a number without a pattern gives
    // null.
    C_PosTrack& Celda(int patron, int canal, int linea) { return *Cancion()->DamePatron(patron)->DamePosTrack(canal, linea); }
    // Small buttons are 16 high; standard ones 20.
    void Pequeno(int x, int y) { Click(x + 8, y + 8); }
    void Estandar(int x, int y) { Click(x + 10, y + 10); }

    // The block through the keyboard's selection requests: from (c0, l0) to (c1, l1).
    void Bloque(int c0, int l0, int c1, int l1) {
        // Each request gets a frame of its own while the cursor stands on its corner, so the steps
        // cannot be reordered. The cursor is left at (c1, l1); a test that needs another current
        // channel has to move it afterwards.
        Cursor(c0, l0);
        m_pEditor->PideSeleccionInicio();
        Frame();
        Cursor(c1, l1);
        m_pEditor->PideSeleccionExtiende();
        Frame();
        // The corners come back as given, not sorted: from (1, 10) to (0, 1) the values are 1, 10,
        // 0, 1. A failed ASSERT in here ends this helper but not the test that called it.
        int a, b, c, d;
        m_pEditor->DameSeleccionCeldas(a, b, c, d);
        ASSERT_EQ(a, c0);
        ASSERT_EQ(b, l0);
        ASSERT_EQ(c, c1);
        ASSERT_EQ(d, l1);
    }
    // The current channel is held by the editor and the current line by the player, so both have
    // to be set.
    void Cursor(int canal, int linea) {
        m_pEditor->PonCanalActual(canal);
        m_pSndPlayer->PonLineaActual(static_cast<unsigned short>(linea));
        Frame();
    }
    // For a copy, origen is read and actual is written; a remap turns cells holding origen into
    // actual; a delete takes actual.
    void Instrumentos(int origen, int actual) {
        m_pEditor->PonSubInstrOrigActual(origen);
        m_pEditor->PonSubInstrActual(actual);
        Frame();
    }
    void Samples(int origen, int actual) {
        m_pEditor->PonSampleOrigActual(origen);
        m_pEditor->PonSampleActual(actual);
        Frame();
    }
    C_Instrumento* Instrumento(int slot) { return Cancion()->DameInstrumento(slot); }
    // The returned pointer lets a test tell by address whether a button moved this very object or
    // made a copy of it.
    C_Instrumento* NuevoInstrumento(int slot, const char* nombre) {
        auto* ins = new C_Instrumento;
        ins->PonNombre(nombre);
        Cancion()->PonInstrumento(static_cast<unsigned short>(slot), ins);
        return ins;
    }
    C_Sample* NuevoSample(C_Instrumento* ins, int slot, const char* nombre) {
        auto* s = new C_Sample;
        s->PonNombre(nombre);
        // The sample that PonSample hands back is the caller's to free; delete accepts null when
        // there is none.
        delete ins->PonSample(static_cast<unsigned short>(slot), s, true);
        return s;
    }
};

// Transposing keeps notes within 0..127 and never touches empty cells or key-offs.
TEST_F(AdvEdit, TransposeLimitsNotesAndLeavesEmptyAndKeyOff) {
    struct Caso {
        const char* nombre;
        int x;  // button of the track row, all-instruments column
        int antes, despues;
    };
    // The cells get no instrument, hence the all-instruments column. 120 + 12 = 132 is cut to 127,
    // and 0 - 1 stays at 0. The two marker values must survive even the 12-step buttons.
    const Caso casos[] = {
        {"up", 72 + 135, 60, 61},
        {"down", 95 + 135, 60, 59},
        {"12 up", 119 + 135, 60, 72},
        {"12 down", 160 + 135, 60, 48},
        {"C-A up 12 stops at G-A", 119 + 135, 120, 127},
        {"C-0 down stays", 95 + 135, 0, 0},
        {"empty stays", 119 + 135, kNotaVacia, kNotaVacia},
        {"key-off stays", 160 + 135, kNotaKeyOff, kNotaKeyOff},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Celda(0, 0, 5).nota = static_cast<uint8_t>(c.antes);
        Pequeno(c.x, 30);
        EXPECT_EQ(Celda(0, 0, 5).nota, c.despues);
    }
}

// Which cells each scope reaches, with and without the current-instrument filter.
TEST_F(AdvEdit, TransposeScopes) {
    // Pattern 1 is not in the order list; the song has 10 channels.
    Cancion()->SetPattern(1, new C_Patron);
    struct Punto {
        int patron, canal, linea, instrumento;
    };
    // Each point stands for one reason to be reached or skipped, so a wrong scope shows up by its
    // index. Channel 12 has cells in the pattern but lies past the 10 channels, so index 4 is in
    // none of the expected sets.
    const Punto puntos[] = {
        {0, 0, 2, 1},  // in the block, current channel, current instrument
        {0, 0, 40, 2}, // current channel, another instrument
        {0, 1, 3, 1},  // in the block
        {0, 4, 20, 1}, // outside the block
        {0, 12, 0, 1}, // past the song's channels
        {1, 0, 2, 1},  // another pattern
    };
    struct Caso {
        const char* nombre;
        int y;  // scope row
        bool todos;
        std::set<int> cambian;  // indexes into puntos
    };
    const std::vector<Caso> casos = {
        {"track, current", 30, false, {0}},
        {"track, all", 30, true, {0, 1}},
        {"pattern, current", 48, false, {0, 2, 3}},
        {"pattern, all", 48, true, {0, 1, 2, 3}},
        {"song, current", 66, false, {0, 2, 3, 5}},
        {"song, all", 66, true, {0, 1, 2, 3, 5}},
        {"block, current", 84, false, {0, 2}},
        {"block, all", 84, true, {0, 2}},
    };
    Bloque(1, 10, 0, 1);  // corners in reverse order
    // The track scope follows the cursor's channel, so the cursor goes to channel 0, where points
    // 0 and 1 lie. Moving it does not drop the block, which the last two cases still need.
    Cursor(0, 0);
    Instrumentos(2, 1);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Notes and instruments are written afresh for each button, so 51 means exactly one
        // transpose by 1 and 50 means the button did not reach the cell.
        for (const Punto& p : puntos) {
            Celda(p.patron, p.canal, p.linea).nota = 50;
            Celda(p.patron, p.canal, p.linea).instrumento = static_cast<uint8_t>(p.instrumento);
        }
        Pequeno(72 + (c.todos ? 135 : 0), c.y);
        for (int i = 0; i < 6; ++i) {
            const Punto& p = puntos[i];
            EXPECT_EQ(Celda(p.patron, p.canal, p.linea).nota, c.cambian.count(i) ? 51 : 50) << "point " << i;
        }
    }
}

// The scopes nest: the track button changes channel 2, the pattern button channel 6 as well, and
// the song button pattern 7 too. The cells go back to 3 before each press, since the previous one
// may have turned them into 5. Instrument 4 stays throughout, because a cell is rewritten only if
// it holds the source.
TEST_F(AdvEdit, RemapReplacesTheSourceInstrumentInItsScope) {
    Cancion()->SetPattern(7, new C_Patron);  // not in the order list
    struct Caso {
        const char* nombre;
        int x, y;
        bool pista, patron, cancion;
    };
    const Caso casos[] = {
        {"track", 6, 165, true, false, false},
        {"pattern", 76, 165, true, true, false},
        {"song", 6, 187, true, true, true},
    };
    Instrumentos(3, 5);
    Cursor(2, 0);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Celda(0, 2, 7).instrumento = 3;
        Celda(0, 6, 7).instrumento = 3;
        Celda(7, 2, 7).instrumento = 3;
        Celda(0, 2, 8).instrumento = 4;  // not the source
        Estandar(c.x, c.y);
        EXPECT_EQ(Celda(0, 2, 7).instrumento, c.pista ? 5 : 3);
        EXPECT_EQ(Celda(0, 6, 7).instrumento, c.patron ? 5 : 3);
        EXPECT_EQ(Celda(7, 2, 7).instrumento, c.cancion ? 5 : 3);
        EXPECT_EQ(Celda(0, 2, 8).instrumento, 4);
    }

    Bloque(6, 6, 6, 7);
    Celda(0, 6, 7).instrumento = 3;
    Celda(0, 6, 9).instrumento = 3;
    Celda(0, 5, 7).instrumento = 3;
    Estandar(76, 187);
    EXPECT_EQ(Celda(0, 6, 7).instrumento, 5);
    EXPECT_EQ(Celda(0, 6, 9).instrumento, 3);
    EXPECT_EQ(Celda(0, 5, 7).instrumento, 3);

    // palabra1 selects the scope; 9 matches none of them, and the call then leaves the cell as it
    // was.
    C_ParamBotones otra;
    otra.palabra1 = 9;
    Celda(0, 2, 7).instrumento = 3;
    RemapAdvEdit(&otra);
    EXPECT_EQ(Celda(0, 2, 7).instrumento, 3);
}

// The block's first and last rows give the end parameters, and the rows between are filled evenly
// for each channel: 0x30 is 48, which over 3 steps makes 16, or 0x10, a row. The effect comes from
// the first row, so the 0x7 at the end of channel 4 becomes 0x4. Row 4 lies just below the block
// and keeps effect 0.
TEST_F(AdvEdit, EffectInterpolationDownTheBlock) {
    // Four rows 00 .. 30 in two channels.
    Celda(0, 3, 0).efecto = 0xA;
    Celda(0, 3, 0).parametro = 0x00;
    Celda(0, 3, 3).parametro = 0x30;
    Celda(0, 4, 0).efecto = 0x4;
    Celda(0, 4, 0).parametro = 0x30;
    Celda(0, 4, 3).efecto = 0x7;
    Celda(0, 4, 3).parametro = 0x00;
    Bloque(3, 0, 4, 3);
    Pequeno(163, 185);
    const int sube[] = {0x00, 0x10, 0x20, 0x30};
    const int baja[] = {0x30, 0x20, 0x10, 0x00};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(Celda(0, 3, k).efecto, 0xA) << k;
        EXPECT_EQ(Celda(0, 3, k).parametro, sube[k]) << k;
        EXPECT_EQ(Celda(0, 4, k).efecto, 0x4) << k;
        EXPECT_EQ(Celda(0, 4, k).parametro, baja[k]) << k;
    }
    EXPECT_EQ(Celda(0, 3, 4).efecto, 0);

    // The other interpolation buttons do nothing.
    Celda(0, 3, 1).parametro = 0x77;
    // The block is still selected, so the 0x77 in its second row would be lost if one of these
    // buttons filled the parameters.
    for (int r = 0; r < 3; ++r) Pequeno(163, 129 + 16 * r);
    EXPECT_EQ(Celda(0, 3, 1).parametro, 0x77);
}

// Both blocks are selected from the bottom up. In the second, row 10 must still count as the
// first: its effect 9 spreads down, while row 15 holds effect 0. The stray 0x11 in row 12 is
// overwritten, as equal ends give a step of 0.
TEST_F(AdvEdit, InterpolationNeedsFourRowsAndStartsAtTheBlocksFirstRow) {
    // Three rows: nothing.
    Celda(0, 0, 20).efecto = 1;
    Celda(0, 0, 20).parametro = 0;
    Celda(0, 0, 22).parametro = 0x20;
    Bloque(0, 22, 0, 20);
    Pequeno(163, 185);
    EXPECT_EQ(Celda(0, 0, 21).efecto, 0);
    EXPECT_EQ(Celda(0, 0, 21).parametro, 0);

    // Rows 10 to 15, equal ends: every row takes the first row's effect and parameter.
    Celda(0, 1, 10).efecto = 9;
    Celda(0, 1, 10).parametro = 0x40;
    Celda(0, 1, 15).parametro = 0x40;
    Celda(0, 1, 12).parametro = 0x11;
    Bloque(1, 15, 1, 10);
    Pequeno(163, 185);
    for (int l = 10; l <= 15; ++l) {
        EXPECT_EQ(Celda(0, 1, l).efecto, 9) << l;
        EXPECT_EQ(Celda(0, 1, l).parametro, 0x40) << l;
    }
    EXPECT_EQ(Celda(0, 1, 9).efecto, 0);
    EXPECT_EQ(Celda(0, 1, 16).efecto, 0);
}

// A block left beyond a pattern that got shorter is cut to the pattern, or ignored when it starts
// past its end.
TEST_F(AdvEdit, BlockIsLimitedToThePattern) {
    Bloque(0, 40, 0, 60);
    // Shortening the pattern leaves the selection at 40 to 60, so the last usable row becomes 49.
    // From 0 to 0x90 (144) over 9 steps is 16 a row, and row 43 gets 3 x 16 = 0x30.
    Cancion()->DamePatron(0)->PonNumLineas(50);
    Celda(0, 0, 40).efecto = 2;
    Celda(0, 0, 40).parametro = 0;
    Celda(0, 0, 49).parametro = 0x90;
    Celda(0, 0, 45).nota = 30;
    Pequeno(163, 185);
    EXPECT_EQ(Celda(0, 0, 43).parametro, 0x30);
    EXPECT_EQ(Celda(0, 0, 49).parametro, 0x90);
    Pequeno(72, 84);  // current instrument only: the cell has none
    EXPECT_EQ(Celda(0, 0, 45).nota, 30);
    Pequeno(72 + 135, 84);
    EXPECT_EQ(Celda(0, 0, 45).nota, 31);

    // Now the block starts past the end.
    Cancion()->DamePatron(0)->PonNumLineas(30);
    // Row 29 is now the last one. A start moved back to the end of the pattern, instead of being
    // rejected, would change this row, so its note, effect and parameter are all watched.
    Celda(0, 0, 29).nota = 30;
    Celda(0, 0, 29).efecto = 5;
    Celda(0, 0, 29).parametro = 0x22;
    Pequeno(72 + 135, 84);
    Pequeno(163, 185);
    EXPECT_EQ(Celda(0, 0, 29).nota, 30);
    EXPECT_EQ(Celda(0, 0, 29).efecto, 5);
    EXPECT_EQ(Celda(0, 0, 29).parametro, 0x22);
}

// An empty order slot is the replayer's shared empty pattern: nothing is written into it.
TEST_F(AdvEdit, AnEmptyOrderSlotIsLeftAlone) {
    // Order position 0 names pattern 9, which was not made, yet DamePatronActual still gives a
    // pattern for it. The fill, the transpose and the remap below must neither write into that
    // pattern nor create number 9.
    m_pSndPlayer->PonOrdenPatrones(0, 9);
    m_pSndPlayer->PonPosActualOrdenPats(0);
    Frame();
    ASSERT_EQ(Cancion()->DamePatron(9), nullptr);
    C_Patron* vacio = m_pEditor->DamePatronActual();
    ASSERT_NE(vacio, nullptr);
    Bloque(0, 0, 1, 5);
    Pequeno(163, 185);
    Pequeno(72 + 135, 48);
    Estandar(76, 165);
    EXPECT_EQ(Cancion()->DamePatron(9), nullptr);
    for (int l = 0; l < vacio->DameNumLineas(); ++l) EXPECT_TRUE(vacio->DamePosTrack(0, l)->EstaVacia()) << l;
}

// A copy is a new object: slot 1 gets another address but the same name. An exchange swaps the
// pointers, so a and b trade places. Delete takes the current instrument: with 1 and 3 set, slot 2
// is emptied and slot 0 still holds b. A copy onto itself must keep the object, as freeing the
// target first would destroy the source.
TEST_F(AdvEdit, CopyExchangeAndDeleteInstruments) {
    C_Instrumento* a = NuevoInstrumento(0, "first");
    C_Instrumento* b = NuevoInstrumento(2, "third");

    Instrumentos(1, 1);
    Estandar(350, 38);  // copy onto itself
    EXPECT_EQ(Instrumento(0), a);

    Instrumentos(1, 2);
    Estandar(350, 38);
    ASSERT_NE(Instrumento(1), nullptr);
    EXPECT_NE(Instrumento(1), a);
    EXPECT_STREQ(Instrumento(1)->DameNombre(), "first");

    Instrumentos(1, 3);
    Estandar(350, 60);
    EXPECT_EQ(Instrumento(0), b);
    EXPECT_EQ(Instrumento(2), a);

    Instrumentos(1, 3);
    Estandar(350, 82);
    EXPECT_EQ(Instrumento(2), nullptr);
    EXPECT_EQ(Instrumento(0), b);

    // Deleting or copying from an empty slot changes nothing.
    Instrumentos(5, 3);
    // Source 5 is slot 4 and current 3 is slot 2; both are empty at this point.
    Estandar(350, 82);
    Estandar(350, 38);
    EXPECT_EQ(Instrumento(2), nullptr);
    EXPECT_EQ(Instrumento(4), nullptr);
}

// Instrument changes silence the voices but keep the song playing.
TEST_F(AdvEdit, InstrumentChangesKeepTheSongPlaying) {
    NuevoInstrumento(0, "first");
    Instrumentos(1, 4);
    m_pSndPlayer->Play(0);
    ASSERT_TRUE(m_pSndPlayer->DamePlay());
    Estandar(350, 38);
    EXPECT_NE(Instrumento(3), nullptr);
    EXPECT_TRUE(m_pSndPlayer->DamePlay());
    // Stops the song so that the fixture is not taken down while it plays.
    m_pSndPlayer->Stop(false, 1);
}

// The buttons act on pairs: the source sample of the source instrument and the current sample of
// the current instrument. The pointers kept here serve to compare addresses, and must not be read
// once a button has replaced or deleted their sample.
TEST_F(AdvEdit, CopyExchangeAndDeleteSamples) {
    C_Instrumento* a = NuevoInstrumento(0, "first");
    C_Sample* s0 = NuevoSample(a, 0, "s0");
    C_Sample* s1 = NuevoSample(a, 1, "s1");

    // Into an empty instrument slot: the instrument is made, the copy goes to the current sample.
    Instrumentos(1, 6);
    Samples(1, 3);
    Estandar(416, 38);
    C_Instrumento* nuevo = Instrumento(5);
    ASSERT_NE(nuevo, nullptr);
    ASSERT_NE(nuevo->DameSample(3), nullptr);
    EXPECT_NE(nuevo->DameSample(3), s1);
    EXPECT_STREQ(nuevo->DameSample(3)->GetName(), "s1");
    // Sample 0 was not the target of the copy; it is there because a new instrument comes with
    // one.
    EXPECT_NE(nuevo->DameSample(0), nullptr);

    // Within one instrument: the copy replaces what the slot held.
    Instrumentos(1, 1);
    Samples(0, 1);
    Estandar(416, 38);
    ASSERT_NE(a->DameSample(1), nullptr);
    EXPECT_NE(a->DameSample(1), s0);
    EXPECT_STREQ(a->DameSample(1)->GetName(), "s0");
    EXPECT_EQ(a->DameSample(0), s0);

    // Exchange between two instruments.
    Instrumentos(1, 6);
    Samples(0, 3);
    // The exchange moves the objects themselves, so this address must turn up in the other
    // instrument and s0 here.
    C_Sample* copia = nuevo->DameSample(3);
    Estandar(416, 60);
    EXPECT_EQ(a->DameSample(0), copia);
    EXPECT_EQ(nuevo->DameSample(3), s0);

    // Delete.
    Estandar(416, 82);
    // The numbers are unchanged since the exchange, so the delete took sample 3 of slot 5, which
    // by then was s0.
    EXPECT_EQ(nuevo->DameSample(3), nullptr);
    EXPECT_EQ(a->DameSample(0), copia);

    // Copying from a source without the sample only makes the instrument.
    Instrumentos(1, 8);
    Samples(9, 0);
    Estandar(416, 38);
    ASSERT_NE(Instrumento(7), nullptr);
    // Nothing was copied, so this is the sample 0 the new instrument was made with.
    EXPECT_NE(Instrumento(7)->DameSample(0), nullptr);
    EXPECT_EQ(Instrumento(7)->DameSample(9), nullptr);
}

TEST_F(AdvEdit, KeyboardTransposesAreHookedAndExitClosesThePage) {
    // The page's own transpose functions are reached through ComandosPaginas, so a keyboard
    // command runs the same code as a button.
    EXPECT_EQ(ComandosPaginas.TransposePistaInstrActual, TransposePistaInstrActual);
    EXPECT_EQ(ComandosPaginas.TransposePatronInstrActual, TransposePatronInstrActual);
    EXPECT_EQ(ComandosPaginas.TransposeBloqueInstrActual, TransposeBloqueInstrActual);
    EXPECT_EQ(ComandosPaginas.TransposePistaAllInstr, TransposePistaAllInstr);
    EXPECT_EQ(ComandosPaginas.TransposePatronAllInstr, TransposePatronAllInstr);
    EXPECT_EQ(ComandosPaginas.TransposeBloqueAllInstr, TransposeBloqueAllInstr);

    Celda(0, 0, 0).nota = 40;
    C_ParamBotones abajo;
    // palabra1 is the signed number of semitones to add: 40 - 1 = 39.
    abajo.palabra1 = -1;
    ComandosPaginas.TransposePistaAllInstr(&abajo);
    EXPECT_EQ(Celda(0, 0, 0).nota, 39);

    Estandar(442, 223);
    EXPECT_FALSE(e->EsVisible(kPagina));
}

// The numbers on the page follow the source and current instrument and sample.
TEST_F(AdvEdit, NumbersFollowSourceAndCurrent) {
    // Copies 16 by 8 pixels, so two states of a number can be compared without knowing its font.
    // At x 420 the instruments are shown and at x 480 the samples, the source at y 6 and the
    // current one at y 20. Changing one number must alter its own area and leave the others alone.
    auto Zona = [this](int x, int y) {
        std::vector<uint32_t> v;
        for (int j = y; j < y + 8; ++j)
            for (int i = x; i < x + 16; ++i) v.push_back(video->Pixel(i, j));
        return v;
    };
    Instrumentos(1, 1);
    Samples(0, 0);
    const auto origen = Zona(420, 6), actual = Zona(420, 20), sorigen = Zona(480, 6), sactual = Zona(480, 20);
    const auto largoOrigen = Zona(6 + 96, 130);
    Instrumentos(1, 2);
    EXPECT_EQ(Zona(420, 6), origen);
    EXPECT_NE(Zona(420, 20), actual);
    EXPECT_EQ(Zona(6 + 96, 130), largoOrigen);
    Samples(3, 0);
    EXPECT_NE(Zona(480, 6), sorigen);
    EXPECT_EQ(Zona(480, 20), sactual);
}

}  // namespace
