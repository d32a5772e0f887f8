/*
 * Drives the synth page through the same mouse and frame calls the editor uses, with a plugin
 * whose answers the tests control. The fixture opens the page, puts test synths in the active song
 * and draws a frame so the page can lay out its buttons. Checks then look at three results: the
 * button rectangles and their parameters, the pieces drawn from the page's bitmap, and the state
 * kept by the editor, song and synth. A state change needs a Frame before the layout is read
 * again.
 */
#include "pages/synth.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/multifx.h"
#include "plugins/host/plugin.h"
#include "tests/pages/entorno_prueba.h"

namespace {

constexpr int kPaginaSynth = 23;
constexpr int kPaginaMultiFX = 12;

// A synth with n parameters; it tells when it is destroyed.
class SynthPrueba : public CSynth {
public:
    // All parameters start at 0, and the vector's size is the parameter count the page sees. A
    // test may replace the whole vector, which also changes that count.
    explicit SynthPrueba(int n = 0) : valores(n, 0.0f) {}
    ~SynthPrueba() override {
        if (destruido) *destruido = true;
    }
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override { return 0; }
    const char* GetName() override { return "Bass"; }
    int GetNumParams() override { return static_cast<int>(valores.size()); }
    const char* GetParamName(int) override { return "Cutoff"; }
    const char* GetParamDisplay(int) override { return "12"; }
    const char* GetParamLabel(int) override { return "Hz"; }
    // The index is not checked, so the page has to stay within 0 to GetNumParams() - 1.
    void SetParameter(int i, float v) override { valores[static_cast<size_t>(i)] = v; }
    float GetParameter(int i) override { return valores[static_cast<size_t>(i)]; }
    bool IsStereoIn() override { return estereoentrada; }
    bool IsStereoOut() override { return estereosalida; }
    bool HasEditor() override { return editor; }

    std::vector<float> valores;
    bool estereoentrada = false, estereosalida = false, editor = false;
    // Null unless a test wants to know about destruction; the destructor writes through it only
    // when it is set.
    bool* destruido = nullptr;
};

// Gives a y inside visible row r, counted from 0. Rows are 20 pixels apart, so row 0 gives 317 and
// row 11, the last one, gives 537.
int YFila(int r) { return 309 + 20 * r + 8; }
constexpr int kXMenos = 375;
constexpr int kXMas = 495;
constexpr int kXScroll = 525;
constexpr int kYScrollMenos = 312;
constexpr int kYScrollMas = 583;

class PaginaSynth : public EntornoPrueba {
protected:
    void SetUp() override {
        EntornoPrueba::SetUp();
        e->ShowMenu(kPaginaSynth);
        ASSERT_TRUE(e->EsVisible(kPaginaSynth));
        m_pEditor->PonTipoEditorPlugin(-1);
        Frame();
    }
    void TearDown() override {
        // One test opens the plugin editor by clicking, so the flag is lowered before the base
        // fixture takes things down.
        m_pEditor->PonEditorPluginAbierto(false);
        EntornoPrueba::TearDown();
    }

    C_Cancion* Cancion() { return m_pSndPlayer->DameCancionActiva(); }
    // Slots count from 0, while PonSubSynthActual counts from 1: slot 2 is shown as synth number
    // 3. The song takes over the object; nothing here deletes it, and the returned pointer is
    // valid only while the slot keeps it.
    SynthPrueba* Synth(int slot, int n) {
        auto* s = new SynthPrueba(n);
        Cancion()->PonSynth(static_cast<unsigned short>(slot), s);
        Frame();
        return s;
    }
    // Tells whether some button of the current layout covers the point, edges included.
    bool Control(int x, int y) const {
        for (uint32_t i = 0; i < botones.DameNumBotones(); i++) {
            const C_PosBoton& r = botones.DamePosBoton(static_cast<int>(i));
            if (x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2) return true;
        }
        return false;
    }
    // Returns the parameters of the lowest-numbered button covering the point, or null if there is
    // none.
    const C_ParamBotones* BotonEn(int x, int y) const {
        for (uint32_t i = 0; i < botones.DameNumBotones(); i++) {
            const C_PosBoton& r = botones.DamePosBoton(static_cast<int>(i));
            if (x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2) return &botones.DameParams(static_cast<int>(i));
        }
        return nullptr;
    }
    // The row's minus button carries the index of the parameter it changes in palabra2, so it
    // reveals how far the list is scrolled. With 20 parameters scrolled to 8, row 0 gives 8 and
    // row 11 gives 19; a row without a button gives -1.
    int ParametroFila(int r) const {
        const C_ParamBotones* b = BotonEn(kXMenos, YFila(r));
        return b ? b->palabra2 : -1;
    }
    // Holds exactly one button, left or right, for the given number of Raton calls and then
    // releases it at the same point. The last call matters because the step buttons act on
    // release.
    void Manten(int x, int y, int frames, bool derecho = false) {
        Frame();
        for (int i = 0; i < frames; i++) Raton(x, y, !derecho, derecho);
        Raton(x, y, false, false);
    }
    // Counts pieces with exactly this position and size in one fresh frame. Clearing the list
    // first keeps earlier frames out of the count, and the new frame's blits stay there for the
    // caller to inspect.
    int Piezas(int x, int y, int w, int h) {
        video->blits.clear();
        Frame();
        int n = 0;
        for (const auto& b : video->BlitsDe(static_cast<int>(GetBitmapID(36, false))))
            if (b.que == "trozotam" && b.x == x && b.y == y && b.w == w && b.h == h) ++n;
        return n;
    }
};

TEST_F(PaginaSynth, TheBackgroundCarriesThePressedLooksTitle) {
    EXPECT_EQ(Piezas(0, 248, 200, 20), 1);
    // Reads the frame that Piezas has just drawn; its first blit from this bitmap must start at
    // the source origin.
    const std::vector<CFakeVideo::Blit> b = video->BlitsDe(static_cast<int>(GetBitmapID(36, false)));
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(b.front().sx, 0);
    EXPECT_EQ(b.front().sy, 0);
    // The effect rack on the same background does not.
    e->ShowMenu(kPaginaMultiFX);
    EXPECT_EQ(Piezas(0, 248, 200, 20), 0);
}

TEST_F(PaginaSynth, AnEmptySlotOffersOnlyDeleteAndExit) {
    EXPECT_FALSE(Control(kXMenos, YFila(0)));
    EXPECT_FALSE(Control(kXScroll, kYScrollMenos));
    EXPECT_FALSE(Control(528, 450));
    EXPECT_FALSE(Control(450, 260));
    EXPECT_TRUE(Control(450, 290));
    EXPECT_TRUE(Control(730, 580));
    EXPECT_EQ(Piezas(284, 250, 48, 16), 0);

    C_ParamBotones p;
    p.fy = 1.0f;
    p.palabra1 = 1;
    // Without a synth these actions have no button to click, so they are called directly. Each
    // must return 0 and leave the scroll position and the editor flag alone.
    for (FuncBoton f : {IncDecParmSynthSynthEd, PonParmSynthSynthEd, IncDecActualParmSynthSynthEd,
                        PonActualParmSynthSynthEd, ActivaEditorSynthSynthEd})
        EXPECT_EQ(f(&p), 0);
    Frame();
    EXPECT_EQ(m_pEditor->DameActualParamSynth(), 0);
    EXPECT_FALSE(m_pEditor->DameEditorPluginAbierto());
    // Delete is still offered on an empty slot, so clicking it must do no harm.
    Click(450, 290);
    Frame();
    EXPECT_EQ(Cancion()->DameSynth(0), nullptr);
}

TEST_F(PaginaSynth, TheListFollowsTheCurrentSynthNumber) {
    Synth(2, 4);
    // Synth number 1 is current, and its slot 0 is empty, so the list has no rows yet.
    EXPECT_EQ(ParametroFila(0), -1);
    m_pEditor->PonSubSynthActual(3);
    Frame();
    Frame();
    for (int r = 0; r < 4; r++) EXPECT_EQ(ParametroFila(r), r);
    EXPECT_EQ(ParametroFila(4), -1);
    EXPECT_TRUE(Control(kXScroll, kYScrollMas));
}

TEST_F(PaginaSynth, TwentyParametersScrollToRowEightByButtonAndByBar) {
    Synth(0, 20);
    // Four clicks more than needed: the scroll must stop at 20 - 12 = 8, where the last row shows
    // parameter 19.
    for (int i = 0; i < 12; i++) Click(kXScroll, kYScrollMas);
    Frame();
    EXPECT_EQ(m_pEditor->DameActualParamSynth(), 8);
    for (int r = 0; r < 12; r++) EXPECT_EQ(ParametroFila(r), 8 + r);
    EXPECT_EQ(ParametroFila(12), -1);

    for (int i = 0; i < 10; i++) Click(kXScroll, kYScrollMenos);
    Frame();
    EXPECT_EQ(m_pEditor->DameActualParamSynth(), 0);

    // The bar's bottom gives trunc(1.0 x (20 - 12)).
    Manten(528, 576, 2);
    Frame();
    EXPECT_EQ(m_pEditor->DameActualParamSynth(), 8);
}

TEST_F(PaginaSynth, FewerThanTwelveParametersDoNotScroll) {
    Synth(0, 3);
    Click(kXScroll, kYScrollMas);
    // With 3 parameters the range would be 3 - 12 = -9, so both the button and the bar must leave
    // the position at 0.
    Manten(528, 576, 2);
    Frame();
    EXPECT_EQ(m_pEditor->DameActualParamSynth(), 0);
}

// The step buttons act on the release and repeat while the right button is held.
TEST_F(PaginaSynth, StepButtonsActOnReleaseAndMoveByAThousandth) {
    SynthPrueba* s = Synth(0, 2);
    s->valores = {0.5f, 0.9995f};
    Frame();
    Raton(kXMas, YFila(0), true);
    EXPECT_FLOAT_EQ(s->valores[0], 0.5f);
    for (int i = 0; i < 30; i++) Raton(kXMas, YFila(0), true);
    EXPECT_FLOAT_EQ(s->valores[0], 0.5f);  // the left button held does not repeat
    Raton(kXMas, YFila(0), false);
    EXPECT_NEAR(s->valores[0], 0.501f, 1e-6);

    // One step down from about 0.501 only gets back to about 0.5; falling below it shows that the
    // right button repeats.
    Manten(kXMenos, YFila(0), 10, true);
    EXPECT_LT(s->valores[0], 0.5f);

    // The first step from 0.9995 would pass 1, so the value has to be held at exactly 1.0.
    Manten(kXMas, YFila(1), 20, true);
    EXPECT_FLOAT_EQ(s->valores[1], 1.0f);
}

TEST_F(PaginaSynth, TheValueBarSetsTheFractionUnderThePointer) {
    SynthPrueba* s = Synth(0, 2);
    Manten(386 + 79, YFila(1) + 1, 2);
    EXPECT_NEAR(s->valores[1], 0.75f, 0.01f);
}

TEST_F(PaginaSynth, ASynthWithItsOwnEditorShowsOnlyEditAndTheLamps) {
    SynthPrueba* s = Synth(0, 20);
    s->editor = true;
    s->estereosalida = true;
    Frame();
    EXPECT_EQ(ParametroFila(0), -1);
    EXPECT_FALSE(Control(kXScroll, kYScrollMas));
    EXPECT_FALSE(Control(528, 450));
    // Only the stereo output flag is set, so the piece at y 250 is missing and the one at y 265 is
    // drawn.
    EXPECT_EQ(Piezas(284, 250, 48, 16), 0);
    EXPECT_EQ(Piezas(284, 265, 48, 16), 1);
    EXPECT_EQ(Piezas(423, 252, 16, 16), 1);
    Click(450, 260);
    EXPECT_TRUE(m_pEditor->DameEditorPluginAbierto());
    EXPECT_EQ(m_pEditor->DameTipoEditorPlugin(), C_Editor::kPluginSynth);
}

TEST_F(PaginaSynth, DeleteEmptiesTheCurrentSlotOnTheNextFrame) {
    bool primero = false, segundo = false;
    Synth(0, 1)->destruido = &primero;
    Synth(1, 1)->destruido = &segundo;
    // Number 2 selects slot 1; the synth in slot 0 must survive the delete.
    m_pEditor->PonSubSynthActual(2);
    Frame();
    Click(450, 290);
    Frame();
    EXPECT_EQ(Cancion()->DameSynth(1), nullptr);
    EXPECT_TRUE(segundo);
    EXPECT_NE(Cancion()->DameSynth(0), nullptr);
    EXPECT_FALSE(primero);
}

TEST_F(PaginaSynth, ExitClosesThePage) {
    Click(730, 580);
    EXPECT_FALSE(e->EsVisible(kPaginaSynth));
    // The handler that opens the page must work without button parameters.
    Menu2Synth(nullptr);
    EXPECT_TRUE(e->EsVisible(kPaginaSynth));
}

}  // namespace
