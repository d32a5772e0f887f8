/*
 * Exercises the pattern editor's model against a real replayer running on a fake platform, with no
 * screen involved. The fixture rebuilds player and editor for every test, and the two share the
 * song and the current line: tests move through either object and read the result from either.
 * Some calls, such as cursor moves, take effect at once, while queued moves, selection requests
 * and view scrolling settle in Actualiza, so many steps are followed by one frame. Cell contents
 * are followed by marking them with numbers and reading those numbers back after a copy, cut,
 * paste or shift. Expected values therefore depend on the order of calls inside a test, since
 * later blocks often continue from the state left by earlier ones.
 */
#include "shell/editor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/sndplayer.h"
#include "shell/cfgtracker.h"
#include "tests/platform/fake/fake_platform.h"

namespace {

// A replayer with its default song (one 64-row pattern, 10 channels) and an edit model that has
// run one frame.
class Editor : public ::testing::Test {
protected:
    // The hook and the configuration pointer are process-wide, so their old values are saved
    // before being replaced. The editor is built last: it is given no player, yet its current
    // pattern is this player's.
    void SetUp() override {
        FakePlatform::Reset();
        // A screen environment started by another test leaves its pattern geometry hooked in.
        celdaprevia = C_Editor::xCeldaCursorVista;
        C_Editor::xCeldaCursorVista = nullptr;
        cfgprevio = g_pCfgTracker;
        g_pCfgTracker = &cfg;
        sp = std::make_unique<C_SndPlayer>();
        // A fatal failure here ends SetUp with ed still null. GoogleTest then skips the test body
        // but still runs TearDown, where resetting a null pointer does nothing.
        ASSERT_EQ(sp->Init(nullptr, 2, 0, nullptr, 44100), 0);
        ed = std::make_unique<C_Editor>();
        ed->Actualiza(1);
    }
    // Undoes SetUp in reverse: the editor goes first, while the player and the configuration it
    // was built with still exist. The global pointer must be put back too, because cfg is a member
    // and dies with the fixture.
    void TearDown() override {
        ed.reset();
        sp->UnInit();
        sp.reset();
        g_pCfgTracker = cfgprevio;
        C_Editor::xCeldaCursorVista = celdaprevia;
    }

    C_Cancion* Cancion() { return sp->DameCancionActiva(); }
    C_Patron* Patron() { return Cancion()->DamePatron(0); }
    // Sets the song's channel count and runs a frame, so that the editor works with the new count
    // before the test goes on.
    void Canales(int n) {
        Cancion()->PonNumCanales(n);
        ed->Actualiza(1);
    }
    // Marks a cell with a recognisable note and instrument.
    void Marca(C_Patron* p, int canal, int linea, int valor) {
        // The assertion returns only from this helper, not from the calling test. A value is
        // stored in three forms: 99 gives note 3, instrument 100 and parameter 99. The instrument
        // is at least 1 and the effect is 1, so even the value 0 makes a cell that does not count
        // as empty. The parameter keeps the low 8 bits, so 330 reads back as 74.
        C_PosTrack* c = p->DamePosTrack(canal, linea);
        ASSERT_NE(c, nullptr);
        c->nota = static_cast<uint8_t>(valor % 96);
        c->instrumento = static_cast<uint8_t>(valor % 128 + 1);
        c->efecto = 1;
        c->parametro = static_cast<uint8_t>(valor);
    }
    // The marking value of a cell, or -1 for an empty cell.
    int Valor(C_Patron* p, int canal, int linea) {
        // Markings come back as 0 to 255, so -1 cannot be confused with one. A cell that does not
        // exist also gives -1, which means an expectation of -1 alone does not tell a missing cell
        // from an emptied one.
        const C_PosTrack* c = p->DamePosTrack(canal, linea);
        if (!c || c->EstaVacia()) return -1;
        return c->parametro;
    }
    // A cell of the block clipboard.
    const C_PosTrack* Bloque(int i, int j) { return const_cast<C_Patron*>(ed->DameBloque())->DamePosTrack(i, j); }
    void Selecciona(int c0, int l0, int c1, int l1) {
        // Through the keyboard requests: start at one cursor cell, extend to another.
        ed->PonCanalActual(c0);
        // The corners may be given in any order. A frame runs after the cursor has moved and
        // before the selection is requested, and another after the request, so that each request
        // is answered for the cell just reached.
        ed->MuevePatALinea(l0);
        ed->Actualiza(1);
        ed->PideSeleccionInicio();
        ed->Actualiza(1);
        ed->PonCanalActual(c1);
        ed->MuevePatALinea(l1);
        ed->Actualiza(1);
        ed->PideSeleccionExtiende();
        ed->Actualiza(1);
    }

    CCfgTracker cfg;
    CCfgTracker* cfgprevio = nullptr;
    // Takes the visible channel count and the channel's place in the view and returns an x; null
    // means the editor uses its own column geometry.
    int (*celdaprevia)(int, int) = nullptr;
    std::unique_ptr<C_SndPlayer> sp;
    std::unique_ptr<C_Editor> ed;
};

// ---------------------------------------------------------------------------------------------
// Construction

TEST_F(Editor, ConstructionDefaultsAndGlobal) {
    // The constructor publishes the editor through the global pointer and the destructor clears
    // it, which the end of this test checks by destroying the editor early. TearDown's own reset
    // then finds nothing left to do.
    EXPECT_EQ(m_pEditor, ed.get());
    EXPECT_EQ(ed->DameInstrActual(), 1);
    EXPECT_EQ(ed->DameActualEffect(), 0);
    EXPECT_EQ(ed->DameCanalActual(), 0);
    EXPECT_EQ(ed->DameColumnaCanalActual(), 0);
    EXPECT_EQ(ed->DameNumCanalesVisibles(), 16);
    EXPECT_FALSE(ed->DameVolColVisible());
    EXPECT_EQ(ed->DameEstadoRec(), 0);
    EXPECT_EQ(ed->DamePatronActual(), sp->DamePatronActual());
    EXPECT_EQ(ed->DameSaltoEdicion(), 1);
    EXPECT_EQ(ed->DameTipoEditorPlugin(), C_Editor::kPluginEfecto);
    EXPECT_FALSE(ed->DameEditorPluginAbierto());
    ed.reset();
    EXPECT_EQ(m_pEditor, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Cursor columns and channels

struct CasoColumna {
    int visibles;
    int canal, columna;
    bool derecha;
    int canalfin, columnafin;
};

// Which columns are stops depends on how many channels share the view: with 8 the volume columns 3
// and 4 are included, with 16 they are skipped, with 24 column 2 is the last, and with 32 column 0
// is the only one.
TEST_F(Editor, CursorColumnsFollowTheVisibleChannelCount) {
    const CasoColumna casos[] = {
        {16, 1, 2, true, 1, 5},   // hidden volume column skipped to the right
        {16, 1, 5, false, 1, 2},  // and to the left
        {8, 1, 2, true, 1, 3},    // shown volume column is a stop
        {8, 1, 5, false, 1, 4},
        {16, 1, 7, true, 2, 0},   // past the parameter: next channel
        {16, 1, 0, false, 0, 7},  // before the note: previous channel's last column
        {24, 1, 1, true, 1, 2},
        {24, 1, 2, true, 2, 0},
        {24, 1, 0, false, 0, 2},
        {32, 1, 0, true, 2, 0},
        {32, 1, 0, false, 0, 0},
    };
    Canales(32);
    for (const CasoColumna& c : casos) {
        // The count is set before the walk to the starting column, because it decides which
        // columns can be reached. Walking to column 3 with 16 visible would never end.
        ed->PonNumCanalesVisibles(c.visibles);
        ed->PonCanalActual(c.canal);
        while (ed->DameColumnaCursor() != c.columna) ed->MueveDerechaCursor();
        // Walking right past the last column enters the next channel, so this confirms that the
        // walk stopped in the intended channel before the move under test is made.
        ASSERT_EQ(ed->DameCanalCursor(), c.canal);
        if (c.derecha) ed->MueveDerechaCursor();
        else ed->MueveIzquierdaCursor();
        EXPECT_EQ(ed->DameCanalCursor(), c.canalfin) << c.visibles << " " << c.columna;
        EXPECT_EQ(ed->DameColumnaCursor(), c.columnafin) << c.visibles << " " << c.columna;
    }
}

TEST_F(Editor, ChannelMovesWrapAndScrollTheView) {
    Canales(32);
    ed->PonNumCanalesVisibles(16);
    ed->PonCanalActual(31);
    ed->Actualiza(1);
    // The view scrolls just far enough to show the cursor: 31 - 16 + 1 = 16.
    EXPECT_EQ(ed->DamePrimerCanalVisible(), 16);
    for (int i = 0; i < 5; i++) ed->MueveDerechaCursor();  // columns 0 2 5 6 7
    ASSERT_EQ(ed->DameColumnaCursor(), 7);
    // From the last column of the last channel there is nothing further right, so the cursor wraps
    // to channel 0 and the next frame brings the view back with it.
    ed->MueveDerechaCursor();
    ed->Actualiza(1);
    EXPECT_EQ(ed->DameCanalActual(), 0);
    EXPECT_EQ(ed->DamePrimerCanalVisible(), 0);

    ed->MueveIzquierdaCanal(false);  // from channel 0 to the last, view at its end
    ed->Actualiza(1);
    EXPECT_EQ(ed->DameCanalActual(), 31);
    EXPECT_EQ(ed->DamePrimerCanalVisible(), 16);

    ed->MueveDerechaCursor();
    ed->MueveDerechaCursor();
    ed->MueveIzquierdaCanal(true);  // back to column 0 of the same channel
    EXPECT_EQ(ed->DameCanalCursor(), 31);
    EXPECT_EQ(ed->DameColumnaCursor(), 0);

    ed->PonCanalActual(3);  // left of the view: the view starts there
    ed->Actualiza(1);
    EXPECT_EQ(ed->DamePrimerCanalVisible(), 3);
    ed->PonCanalActual(200);  // out of range: the last channel
    ed->PonCanalActual(-7);   // and the first
    EXPECT_EQ(ed->DameCanalCursor(), 0);
    ed->PonCanalActual(200);
    EXPECT_EQ(ed->DameCanalCursor(), 31);
}

TEST_F(Editor, FirstVisibleChannelStaysInsideTheSong) {
    Canales(32);
    ed->PonNumCanalesVisibles(8);
    // With 32 channels and 8 visible the last possible start is 32 - 8 = 24, so both 100 here and
    // the 40 single steps further down end there.
    ed->PonPrimerCanalVisible(100);
    ed->Actualiza(1);
    EXPECT_EQ(ed->DamePrimerCanalVisible(), 24);
    EXPECT_GE(ed->DameCanalActual(), 24);  // the cursor is pulled into the view
    ed->PonPrimerCanalVisible(-5);
    ed->Actualiza(1);
    EXPECT_EQ(ed->DamePrimerCanalVisible(), 0);
    EXPECT_LT(ed->DameCanalActual(), 8);
    ed->DecrementaPrimerCanalVisible();
    EXPECT_EQ(ed->DamePrimerCanalVisible(), 0);
    for (int i = 0; i < 40; i++) ed->AumentaPrimerCanalVisible();
    ed->Actualiza(1);
    EXPECT_EQ(ed->DamePrimerCanalVisible(), 24);
}

// A cursor on a column that the new count hides must move to one that exists. Going from 8 to 16,
// columns 3 and 4 fall back to 2 while 6 stays; going to 24, column 6 drops to 0 but 2 survives;
// at 32 everything collapses to 0.
TEST_F(Editor, VisibleCountMovesHiddenColumns) {
    struct Caso {
        int desde, columna, visibles, esperada;
    } casos[] = {
        {8, 3, 16, 2}, {8, 4, 16, 2}, {8, 6, 16, 6}, {8, 6, 24, 0}, {8, 2, 24, 2}, {8, 2, 32, 0}, {8, 1, 32, 0},
    };
    for (const Caso& c : casos) {
        ed->PonNumCanalesVisibles(c.desde);
        ed->PonCanalActual(0);
        while (ed->DameColumnaCursor() != c.columna) ed->MueveDerechaCursor();
        ed->PonNumCanalesVisibles(c.visibles);
        EXPECT_EQ(ed->DameColumnaCursor(), c.esperada) << c.columna << " -> " << c.visibles;
    }
    Canales(8);
    ed->PonPatternMode(0);  // automatic: an 8-channel song shows 8
    ed->PonNumCanalesVisibles(0);
    ed->Actualiza(1);
    EXPECT_EQ(ed->DameNumCanalesVisibles(), 8);
    EXPECT_TRUE(ed->DameVolColVisible());
    // The eight-channel switch wins over the explicit request for 32 once the frame has run.
    ed->PonNumCanalesVisibles(32);
    ed->PonOchoCanales(true);
    ed->Actualiza(1);
    EXPECT_EQ(ed->DameNumCanalesVisibles(), 8);
}

// ---------------------------------------------------------------------------------------------
// Cursor lines

TEST_F(Editor, LineMovesWrapOrClip) {
    ASSERT_EQ(sp->DamePatronActual()->DameNumLineas(), 64);
    ed->MueveArribaLineaClip();
    EXPECT_EQ(sp->DameLineaActual(), 0);
    ed->MueveArribaLineaInterno();
    EXPECT_EQ(sp->DameLineaActual(), 63);
    ed->MueveAbajoLineaClip();
    EXPECT_EQ(sp->DameLineaActual(), 63);
    ed->MueveAbajoLineaInterno();
    EXPECT_EQ(sp->DameLineaActual(), 0);
    // Wrapping works for several lines at once: 0 - 3 gives 61, and 61 + 5 = 66 gives 2 in a
    // 64-line pattern.
    ed->MueveArribaLineas(3);
    EXPECT_EQ(sp->DameLineaActual(), 61);
    ed->MueveAbajoLineas(5);
    EXPECT_EQ(sp->DameLineaActual(), 2);
    EXPECT_EQ(ed->DameLineaActual(), 2);  // the frame line follows downward steps
    ed->MueveAbajoLineasClip(100);
    EXPECT_EQ(sp->DameLineaActual(), 63);
    ed->MueveArribaLineasClip(100);
    EXPECT_EQ(sp->DameLineaActual(), 0);
    ed->MuevePatALinea(300);
    EXPECT_EQ(sp->DameLineaActual(), 63);
    ed->MuevePatALinea(-4);
    EXPECT_EQ(sp->DameLineaActual(), 0);
    // A line left beyond a shorter pattern is taken as its last line.
    Patron()->PonNumLineas(16);
    // The player accepts 40 although the pattern now has 16 lines. The editor counts it as 15 when
    // it moves, so one step up gives 14 and not 39.
    sp->PonLineaActual(40);
    ed->MueveArribaLineaInterno();
    EXPECT_EQ(sp->DameLineaActual(), 14);
}

TEST_F(Editor, QueuedLineMovesApplyAtTheNextFrame) {
    ed->AnyadeLineasArriba(2);
    ed->AnyadeLineasAbajo(5);
    EXPECT_EQ(sp->DameLineaActual(), 0);
    // Both counts are applied in this one frame, with wrapping: 0 up two is 62, and 62 + 5 = 67
    // becomes 3.
    ed->Actualiza(1);
    EXPECT_EQ(sp->DameLineaActual(), 3);  // 0 -> 62 -> 63 ... wraps up, then 5 down
    EXPECT_EQ(ed->DameLineaActual(), 3);
    ed->Actualiza(1);
    EXPECT_EQ(sp->DameLineaActual(), 3);  // the counts are spent
}

// ---------------------------------------------------------------------------------------------
// Pattern view geometry and mouse selection

TEST_F(Editor, ViewPixelsToChannelsAndLines) {
    // A channel is found as (x - 15) / column width plus the first visible channel. The widths are
    // 24, 32, 48, 95 and 192 pixels for 32, 24, 16, 8 and 4 channels. With 16 visible from channel
    // 4, x = 15 + 96 is place 2, hence channel 6. An x beyond the right edge gives the last
    // channel shown.
    Canales(64);
    struct Caso {
        int visibles, primero, x, canal;
    } casos[] = {
        {32, 0, 15, 0}, {32, 0, 15 + 24 * 5 + 23, 5}, {32, 0, 2000, 31}, {24, 0, 15 + 32 * 3, 3},
        {16, 4, 15 + 48 * 2, 6}, {8, 0, 15 + 95, 1}, {8, 0, 5000, 7}, {4, 2, 15 + 192 * 3, 5},
        {4, 2, 3, 1},  // left of the first channel: one before the view
    };
    for (const Caso& c : casos) {
        ed->PonNumCanalesVisibles(c.visibles);
        ed->PonPrimerCanalVisible(c.primero);
        // The cursor is put on the first visible channel because a frame keeps cursor and view
        // together; a cursor left elsewhere could disturb the view this case asks for.
        ed->PonCanalActual(c.primero);
        ed->Actualiza(1);
        EXPECT_EQ(ed->DarRow(c.x), c.canal) << c.visibles << " x " << c.x;
        // The cursor-cell x the keyboard selection uses maps back to the channel.
        for (int k = 0; k < c.visibles; k++)
            ASSERT_EQ(ed->DarRow(ed->XCanalEnVista(c.primero + k)), c.primero + k) << c.visibles;
    }
    sp->PonLineaActual(20);
    ed->Actualiza(1);
    EXPECT_EQ(ed->DarLine(0), 7);
    EXPECT_EQ(ed->DarLine(169), 20);
    EXPECT_EQ(ed->DarLine(181), 20);
    EXPECT_EQ(ed->DarLine(182), 21);
}

// The pattern page's geometry, as the screen environment hooks it in, stood in for by a table
// whose cells never start where the model's own columns do.
int CeldaDePrueba(int visibles, int canalenvista) { return 1000 * visibles + canalenvista; }

TEST_F(Editor, KeyboardSelectionTakesTheCursorCellFromTheHookOrItsOwnGeometry) {
    Canales(40);
    ed->PonNumCanalesVisibles(8);
    ed->PonPrimerCanalVisible(5);
    ed->Actualiza(1);
    int x0, y0, x1, y1;

    // Unset: the model's own columns.
    ed->PonCanalActual(7);
    ed->Actualiza(1);
    ed->PideSeleccionInicio();
    ed->Actualiza(1);
    ed->DameSeleccionPixels(x0, y0, x1, y1);
    EXPECT_EQ(x0, ed->XCanalEnVista(7));
    // The view starts at channel 5, so channel 7 is at place 2 and its column begins at 15 + 190 =
    // 205.
    EXPECT_EQ(x0, 15 + 95 * 2);
    EXPECT_EQ(y0, 169);

    // Set: the hook gets the view's count and the channel's place in the view.
    C_Editor::xCeldaCursorVista = CeldaDePrueba;
    ed->PideSeleccionInicio();
    ed->Actualiza(1);
    ed->DameSeleccionPixels(x0, y0, x1, y1);
    EXPECT_EQ(x0, 8002);
    EXPECT_EQ(x1, 8002);
    int c0, l0, c1, l1;
    // The selected cell is still channel 7, although x = 8002 lies far beyond the model's own
    // columns. The channel must therefore come from the cursor and not be worked out from the
    // hook's pixel.
    ed->DameSeleccionCeldas(c0, l0, c1, l1);
    EXPECT_EQ(c0, 7);
    EXPECT_EQ(c1, 7);
    // Channel 12 is the last one in the view 5 to 12, so the view does not scroll; its place is 7
    // and the hook gives 8007. The start corner stays where it was.
    ed->PonCanalActual(12);
    ed->Actualiza(1);
    ed->PideSeleccionExtiende();
    ed->Actualiza(1);
    ed->DameSeleccionPixels(x0, y0, x1, y1);
    EXPECT_EQ(x0, 8002);
    EXPECT_EQ(x1, 8007);
    EXPECT_EQ(y1, 169);

    // A channel outside the frame view is asked for at the nearer edge of the view, never at a
    // place the view does not have.
    EXPECT_EQ(ed->XCeldaCursor(0), 8000);
    EXPECT_EQ(ed->XCeldaCursor(39), 8007);
}

TEST_F(Editor, SelectedEnvelopePointIsKeptPerKind) {
    for (int t = 0; t < ENV_TIPOS; ++t) EXPECT_EQ(ed->DamePuntoSeleccionadoEnv(t), 0) << t;
    ed->PonPuntoSeleccionadoEnv(ENV_PAN, 3);
    ed->PonPuntoSeleccionadoEnv(ENV_Q, 11);
    EXPECT_EQ(ed->DamePuntoSeleccionadoEnv(ENV_VOLUMEN), 0);
    EXPECT_EQ(ed->DamePuntoSeleccionadoEnv(ENV_PAN), 3);
    EXPECT_EQ(ed->DamePuntoSeleccionadoEnv(ENV_CUTOFF), 0);
    EXPECT_EQ(ed->DamePuntoSeleccionadoEnv(ENV_Q), 11);
    // Kinds that do not exist neither answer nor store anything.
    ed->PonPuntoSeleccionadoEnv(-1, 5);
    ed->PonPuntoSeleccionadoEnv(ENV_TIPOS, 5);
    EXPECT_EQ(ed->DamePuntoSeleccionadoEnv(-1), 0);
    EXPECT_EQ(ed->DamePuntoSeleccionadoEnv(ENV_TIPOS), 0);
    // The value 5 was only ever offered to kinds that do not exist, so finding it under a real
    // kind would mean that a bad index had reached another entry.
    for (int t = 0; t < ENV_TIPOS; ++t) EXPECT_NE(ed->DamePuntoSeleccionadoEnv(t), 5) << t;
}

TEST_F(Editor, DraggingPastTheRowsScrollsOnlyWhenStopped) {
    Canales(32);
    ed->PonNumCanalesVisibles(16);
    sp->PonLineaActual(30);
    ed->Actualiza(1);
    ed->SeleccionStart(100, 169);
    ed->SeleccionEnd(100, 0, true);  // line 17 = 30 - 13: scroll up
    EXPECT_EQ(sp->DameLineaActual(), 29);
    ed->SeleccionEnd(100, 169 + 13 * 13, true);  // line 43: scroll down
    EXPECT_EQ(sp->DameLineaActual(), 30);
    ed->SeleccionEnd(100, 0, false);
    EXPECT_EQ(sp->DameLineaActual(), 30);
    // A playing song owns the current line, so the same drag that scrolled before must have no
    // effect now.
    sp->Play(1);
    ed->SeleccionEnd(100, 0, true);
    EXPECT_EQ(sp->DameLineaActual(), 0);  // Play restarted at 0; the drag left it alone
    sp->Stop(false, 1);

    // Sideways only on every 10th call.
    ed->PonCanalActual(15);
    ed->Actualiza(1);
    int movidas = 0;
    for (int i = 0; i < 30; i++) {
        const int antes = ed->DameCanalCursor();
        // This x is the start of the sixteenth visible column, the view's right edge. The frame at
        // the end of each round lets the view follow the cursor, so the same x keeps pointing at
        // the edge. Any 30 calls in a row hold three tenth calls, wherever the counting began: 15
        // becomes 18.
        ed->SeleccionEnd(15 + 48 * 15, 169, true);
        if (ed->DameCanalCursor() != antes) movidas++;
        ed->Actualiza(1);
    }
    EXPECT_EQ(movidas, 3);
    EXPECT_EQ(ed->DameCanalCursor(), 18);
}

// ---------------------------------------------------------------------------------------------
// Block clipboard

TEST_F(Editor, BlockCopiedWithSwappedCornersIsTheSame) {
    for (int c = 0; c < 8; c++)
        for (int l = 0; l < 64; l++) Marca(Patron(), c, l, c * 64 + l);
    Selecciona(1, 2, 3, 6);
    ed->CopiaSeleccionActual();
    // The numbers are copied out rather than keeping cell pointers, because Bloque reads the
    // editor's one block clipboard and the second copy replaces its contents.
    std::vector<int> uno;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 5; j++) uno.push_back(Bloque(i, j)->parametro);
    EXPECT_EQ(ed->DameAnchoBloque(), 3);
    EXPECT_EQ(ed->DameAltoBloque(), 5);
    EXPECT_EQ(uno[0], static_cast<uint8_t>(1 * 64 + 2));

    Selecciona(3, 6, 1, 2);
    ed->CopiaSeleccionActual();
    std::vector<int> dos;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 5; j++) dos.push_back(Bloque(i, j)->parametro);
    EXPECT_EQ(uno, dos);
}

TEST_F(Editor, BlockPasteIsClippedAtChannel64AndThePatternEnd) {
    Canales(64);
    for (int c = 0; c < 4; c++)
        for (int l = 0; l < 8; l++) Marca(Patron(), c, l, c * 8 + l);
    ed->PonNumCanalesVisibles(4);
    Selecciona(0, 0, 3, 7);
    ed->CopiaSeleccionActual();
    ASSERT_EQ(ed->DameAnchoBloque(), 4);
    ASSERT_EQ(ed->DameAltoBloque(), 8);
    // The pattern is emptied so that the count at the end sees pasted cells only. The clipboard
    // must hold its own copy of the data for the paste to work after this.
    Patron()->Borra();

    ed->PonCanalActual(62);
    ed->MuevePatALinea(60);
    ed->Actualiza(1);
    ed->PegaSeleccionActual();
    EXPECT_EQ(Valor(Patron(), 62, 60), 0 * 8 + 0);
    EXPECT_EQ(Valor(Patron(), 63, 63), 1 * 8 + 3);
    int escritas = 0;
    for (int c = 0; c < 64; c++)
        for (int l = 0; l < 64; l++) escritas += Valor(Patron(), c, l) >= 0;
    EXPECT_EQ(escritas, 2 * 4);  // two channels by four lines
}

TEST_F(Editor, BlockCutEmptiesTheSourceAndCopyNeverReadsOutside) {
    for (int l = 0; l < 64; l++) Marca(Patron(), 7, l, l);
    Selecciona(7, 60, 6, 63);
    ed->CortaSeleccionActual();
    for (int l = 60; l < 64; l++) EXPECT_EQ(Valor(Patron(), 7, l), -1) << l;
    EXPECT_EQ(Valor(Patron(), 7, 59), 59);
    // The selection ran from channel 7 back to 6, but the block is stored left to right, so
    // channel 7 is block column 1.
    EXPECT_EQ(Bloque(1, 3)->parametro, 63);

    // A drag whose end lies far right of the song (the view reports channels past 63).
    Canales(64);
    ed->PonNumCanalesVisibles(32);
    ed->PonPrimerCanalVisible(32);
    ed->PonCanalActual(40);
    ed->Actualiza(1);
    ed->SeleccionStart(0, 0);
    ed->SeleccionEnd(5000, 5000, false);
    ed->Actualiza(1);
    int c0, l0, c1, l1;
    ed->DameSeleccionCeldas(c0, l0, c1, l1);
    EXPECT_EQ(c1, 63);
    ed->CopiaSeleccionActual();
    EXPECT_LE(ed->DameAnchoBloque(), 64);
    EXPECT_LE(ed->DameAltoBloque(), 256);
    ed->PonCanalActual(0);
    ed->Actualiza(1);
    ed->PegaSeleccionActual();  // must stay inside the pattern
}

TEST_F(Editor, PasteIntoAnEmptyOrderSlotCreatesThePattern) {
    Marca(Patron(), 0, 0, 5);
    ed->CopiaPistaActual();
    ed->CopiaPatronActual();
    Selecciona(0, 0, 0, 0);
    ed->CopiaSeleccionActual();
    Cancion()->PonOrdenPatrones(1, 9);
    Cancion()->PonTamOrdenPatrones(2);
    ed->PonPosActualOrdenPats(1);
    ed->Actualiza(1);
    ASSERT_EQ(ed->DameNumPatronActual(), 9);
    ASSERT_EQ(Cancion()->DamePatron(9), nullptr);

    using Op = void (C_Editor::*)();
    for (Op op : {&C_Editor::PegaPistaActual, &C_Editor::PegaPatronActual, &C_Editor::PegaSeleccionActual}) {
        // The previous round created pattern 9, so the slot is emptied again. The frame that
        // follows lets the editor notice that it has no current pattern before the next paste.
        Cancion()->SetPattern(9, nullptr);
        ed->Actualiza(1);
        (ed.get()->*op)();
        ASSERT_NE(Cancion()->DamePatron(9), nullptr);
        EXPECT_EQ(Valor(Cancion()->DamePatron(9), 0, 0), 5);
        ed->Actualiza(1);
        // The editor takes up the newly created pattern in the frame after the paste.
        EXPECT_EQ(ed->DamePatronActual(), Cancion()->DamePatron(9));
    }
}

// ---------------------------------------------------------------------------------------------
// Track and pattern clipboards

TEST_F(Editor, TrackAndPatternCutAndPaste) {
    for (int c = 0; c < 3; c++)
        for (int l = 0; l < 64; l++) Marca(Patron(), c, l, c * 64 + l);
    ed->PonCanalActual(1);
    ed->Actualiza(1);
    ed->CortaPistaActual();
    for (int l = 0; l < 64; l++) ASSERT_EQ(Valor(Patron(), 1, l), -1);
    EXPECT_EQ(Valor(Patron(), 0, 10), 10);
    ed->PonCanalActual(5);
    ed->Actualiza(1);
    ed->PegaPistaActual();
    EXPECT_EQ(Valor(Patron(), 5, 10), 64 + 10);

    // A copy clears the clipboard first: a short track leaves no older rows behind.
    Patron()->PonNumLineas(16);
    // The track clipboard still holds 64 rows from the cut above, while the pattern now has 16.
    // Row 40 would show an old marking if the copy wrote only the rows it has.
    ed->CopiaPistaActual();
    EXPECT_EQ(ed->DamePistaClip()->DamePosTrack(15)->parametro, 64 + 15);
    EXPECT_TRUE(ed->DamePistaClip()->DamePosTrack(40)->EstaVacia());

    ed->CortaPatronActual();
    for (int c = 0; c < 64; c++)
        for (int l = 0; l < 16; l++) ASSERT_EQ(Valor(Patron(), c, l), -1);
    ed->PegaPatronActual();
    EXPECT_EQ(Valor(Patron(), 0, 3), 3);
    EXPECT_EQ(Valor(Patron(), 5, 3), 64 + 3);
}

// ---------------------------------------------------------------------------------------------
// Line shifting

TEST_F(Editor, ShiftingOneTrack) {
    for (int l = 0; l < 64; l++) Marca(Patron(), 2, l, l);
    Marca(Patron(), 3, 10, 99);
    // No frame runs before the shifts in this test: they take the channel from the cursor and the
    // line straight from the player.
    ed->PonCanalActual(2);
    sp->PonLineaActual(10);
    ed->CorreCanalLineaAbajo();
    EXPECT_EQ(Valor(Patron(), 2, 10), -1);
    EXPECT_EQ(Valor(Patron(), 2, 11), 10);
    EXPECT_EQ(Valor(Patron(), 2, 63), 62);  // 63 dropped
    EXPECT_EQ(Valor(Patron(), 3, 10), 99);  // other tracks untouched
    EXPECT_EQ(sp->DameLineaActual(), 11);

    // This undoes the insertion except at the end: the empty cell at 10 is removed and the rest
    // moves up, but the dropped 63 does not return and row 63 stays empty.
    ed->CorreCanalLineaArriba();  // line 11: removes the cell above
    EXPECT_EQ(Valor(Patron(), 2, 10), 10);
    EXPECT_EQ(Valor(Patron(), 2, 62), 62);
    EXPECT_EQ(Valor(Patron(), 2, 63), -1);
    EXPECT_EQ(sp->DameLineaActual(), 10);

    sp->PonLineaActual(0);  // at line 0 row 0 goes and the cursor wraps
    ed->CorreCanalLineaArriba();
    EXPECT_EQ(Valor(Patron(), 2, 0), 1);
    EXPECT_EQ(sp->DameLineaActual(), 63);
    ed->CorreCanalLineaAbajo();  // at the last line: only the last cell is emptied
    EXPECT_EQ(Valor(Patron(), 2, 63), -1);
    // Row 62 was already empty: the first upward shift emptied row 63 and the second moved that
    // empty cell up to 62.
    EXPECT_EQ(Valor(Patron(), 2, 62), -1);
    EXPECT_EQ(sp->DameLineaActual(), 0);
}

TEST_F(Editor, ShiftingAllTracks) {
    // Marks 64 channels although the song uses 10, because the shift is expected to move channels
    // 40 and 63 as well.
    for (int c = 0; c < 64; c++)
        for (int l = 0; l < 64; l++) Marca(Patron(), c, l, l);
    sp->PonLineaActual(5);
    ed->CorreTodosCanalesLineaAbajo();
    for (int c : {0, 40, 63}) {
        EXPECT_EQ(Valor(Patron(), c, 5), -1);
        EXPECT_EQ(Valor(Patron(), c, 6), 5);
    }
    EXPECT_EQ(sp->DameLineaActual(), 6);
    sp->PonLineaActual(5);
    // Unlike the single-track version, which removes the row above the cursor, this one removes
    // the cursor's own row. The row emptied by the insertion goes away and 5 to 62 return to their
    // places.
    ed->CorreTodosCanalesArriba();  // removes row 5 itself
    for (int c : {0, 40, 63}) {
        EXPECT_EQ(Valor(Patron(), c, 5), 5);
        EXPECT_EQ(Valor(Patron(), c, 4), 4);
        EXPECT_EQ(Valor(Patron(), c, 63), -1);
    }
    EXPECT_EQ(sp->DameLineaActual(), 4);
    sp->PonLineaActual(63);
    ed->CorreTodosCanalesArriba();
    EXPECT_EQ(Valor(Patron(), 0, 63), -1);
    EXPECT_EQ(Valor(Patron(), 0, 62), 62);
}

// ---------------------------------------------------------------------------------------------
// Channel count

TEST_F(Editor, AddingAndRemovingChannels) {
    // Channels are added and removed in pairs: 60 becomes 62, then 64, where a further call
    // changes nothing.
    Canales(60);
    ed->AnyadeCanal();
    EXPECT_EQ(Cancion()->DameNumCanales(), 62);
    ed->AnyadeCanal();
    ed->AnyadeCanal();
    EXPECT_EQ(Cancion()->DameNumCanales(), 64);

    ed->PonNumCanalesVisibles(16);
    ed->PonCanalActual(63);
    ed->Actualiza(1);
    ed->BorraCanal();
    EXPECT_EQ(Cancion()->DameNumCanales(), 62);
    // Channel 63 is gone, so the cursor moves to the new last channel at once; the view follows in
    // the next frame, to 62 - 16 = 46.
    EXPECT_EQ(ed->DameCanalCursor(), 61);
    ed->Actualiza(1);
    EXPECT_EQ(ed->DamePrimerCanalVisible(), 46);
}

TEST_F(Editor, RemovingFromATwoChannelSongKeepsTwoAndStopsEveryVoice) {
    Canales(2);
    // The first envelope's on flag serves as the sign that a voice is still sounding, so it is set
    // on the mixer's 64 channels before each removal.
    for (int ch = 0; ch < 64; ch++) sp->DameMixer()->DameCanal(ch)->envs[0].on = 1;
    ed->BorraCanal();
    EXPECT_EQ(Cancion()->DameNumCanales(), 2);
    for (int ch = 0; ch < 64; ch++) EXPECT_EQ(sp->DameMixer()->DameCanal(ch)->envs[0].on, 0) << ch;

    Canales(10);
    for (int ch = 0; ch < 64; ch++) sp->DameMixer()->DameCanal(ch)->envs[0].on = 1;
    ed->BorraCanal();
    // Ten channels become eight: voice 7 is still in the song and keeps sounding, voice 8 is the
    // first one cut off.
    EXPECT_EQ(sp->DameMixer()->DameCanal(7)->envs[0].on, 1);
    EXPECT_EQ(sp->DameMixer()->DameCanal(8)->envs[0].on, 0);
}

// ---------------------------------------------------------------------------------------------
// Order list

TEST_F(Editor, OrderInsertAndDelete) {
    const uint8_t orden[] = {0, 1, 2, 3};
    for (int i = 0; i < 4; i++) Cancion()->PonOrdenPatrones(static_cast<unsigned short>(i), orden[i]);
    Cancion()->PonTamOrdenPatrones(4);
    ed->PonPosActualOrdenPats(1);
    ed->Actualiza(1);
    // Inserting repeats the current entry and pushes the later ones back, so position 1 gives 0 1
    // 1 2 3. Deleting position 3 afterwards takes out the 2.
    ed->InsertaPatronPosActual();
    ASSERT_EQ(Cancion()->DameTamOrdenPatrones(), 5);
    const int tras[] = {0, 1, 1, 2, 3};
    for (int i = 0; i < 5; i++) EXPECT_EQ(Cancion()->DameOrdenPatrones(i), tras[i]) << i;

    ed->PonPosActualOrdenPats(3);
    ed->Actualiza(1);
    ed->EliminaPatronPosActual();
    const int quitado[] = {0, 1, 1, 3};
    ASSERT_EQ(Cancion()->DameTamOrdenPatrones(), 4);
    for (int i = 0; i < 4; i++) EXPECT_EQ(Cancion()->DameOrdenPatrones(i), quitado[i]) << i;

    // The last entry, then the limits.
    ed->PonPosActualOrdenPats(3);
    ed->Actualiza(1);
    ed->EliminaPatronPosActual();
    EXPECT_EQ(Cancion()->DameTamOrdenPatrones(), 3);
    // The list never shrinks below one entry nor grows past 255; at either limit the call leaves
    // the size alone.
    Cancion()->PonTamOrdenPatrones(1);
    ed->PonPosActualOrdenPats(0);
    ed->Actualiza(1);
    ed->EliminaPatronPosActual();
    EXPECT_EQ(Cancion()->DameTamOrdenPatrones(), 1);
    Cancion()->PonTamOrdenPatrones(255);
    ed->InsertaPatronPosActual();
    EXPECT_EQ(Cancion()->DameTamOrdenPatrones(), 255);
}

TEST_F(Editor, PatternAndOrderSteppingMoveTheReplayer) {
    const uint8_t orden[] = {4, 6, 8};
    for (int i = 0; i < 3; i++) Cancion()->PonOrdenPatrones(static_cast<unsigned short>(i), orden[i]);
    Cancion()->PonTamOrdenPatrones(3);
    ed->PonPosActualOrdenPats(2);
    ed->Actualiza(1);
    EXPECT_EQ(ed->DamePosActualOrdenPats(), 2);
    EXPECT_EQ(ed->DameNumPatronActual(), 8);
    ed->PasaPatronOrdenSiguiente();  // stays inside the list
    ed->Actualiza(1);
    EXPECT_EQ(ed->DamePosActualOrdenPats(), 2);
    ed->PasaPatronOrdenAnterior();
    ed->Actualiza(1);
    EXPECT_EQ(ed->DameNumPatronActual(), 6);
    // This steps the pattern number itself, 6 to 7, without regard to the order list, which does
    // not contain 7.
    ed->PasaPatronSiguiente();
    ed->Actualiza(1);
    EXPECT_EQ(ed->DameNumPatronActual(), 7);
    ed->PonPatronOrden(0);
    ed->Actualiza(1);
    EXPECT_EQ(ed->DameNumPatronActual(), 4);
    ed->PonPosActualOrdenPats(9);  // past the list: position only
    ed->Actualiza(1);
    EXPECT_EQ(ed->DamePosActualOrdenPats(), 9);
    EXPECT_EQ(ed->DameNumPatronActual(), 4);
    // Both values must be refused, not clamped: had either been taken in any form, the position
    // would no longer be 9.
    ed->PonPosActualOrdenPats(-1);
    ed->PonPosActualOrdenPats(100000);
    ed->Actualiza(1);
    EXPECT_EQ(ed->DamePosActualOrdenPats(), 9);
}

}  // namespace
