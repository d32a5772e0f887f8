/*
 * Checks the instrument filter page from both ends: simulated mouse input and direct calls to the
 * button functions go in, and the filter's fields, the recorded blits and the screen pixels are
 * read back. The fixture puts a fresh instrument in slot 0 of the active song, opens the page and
 * draws one frame, so each test starts from a drawn page. Tests that write a field directly draw a
 * frame before they look at the screen. Those that search the blits empty the record first, so
 * that drawing from earlier frames cannot match.
 */
#include "pages/instrfiltro.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "engine/cancion.h"
#include "engine/filtros.h"
#include "engine/instrumento.h"
#include "engine/mixer.h"
#include "pages/envolvente.h"
#include "tests/pages/entorno_prueba.h"

namespace {

constexpr int kPagina = 13;

// The filter page on screen with instrument 1 of the song in place.
class FiltroInstrumento : public EntornoPrueba {
protected:
    // The order matters: the base set-up comes first because the player and the menu environment
    // are used right after it, and the instrument is in its slot before the page is opened and
    // drawn.
    void SetUp() override {
        EntornoPrueba::SetUp();
        ins = new C_Instrumento;
        m_pSndPlayer->DameCancionActiva()->PonInstrumento(0, ins);
        f = ins->DameFiltro();
        e->ActivaMenu(kPagina);
        Frame();
    }

    // Holds the button at one point for several updates and then lets go there, which is how the
    // bars are set. The frame beforehand lets the page take in values the test has just written.
    void Manten(int x, int y, int frames = 3) {
        Frame();
        for (int i = 0; i < frames; ++i) Raton(x, y, true);
        Raton(x, y, false);
    }
    // Converted to int so that it compares directly with the ids of the blits and with the page's
    // own bitmap fields.
    int Sup(int n) { return static_cast<int>(GetBitmapID(n, false)); }
    // Pixels come row by row, so the pixel at (i, j) is at index j * w + i. Two results compare
    // meaningfully only when they were taken with the same width and height.
    std::vector<uint32_t> Zona(int x, int y, int w, int h) {
        std::vector<uint32_t> r;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) r.push_back(video->Pixel(x + i, y + j));
        return r;
    }
    // Which pixels of a rectangle differ from its most common one (the ground under a text).
    std::vector<bool> Letras(int x, int y, int w, int h) {
        // Reducing the pixels to "letter or ground" lets the same text be compared over different
        // backgrounds, where the raw colours would differ.
        const auto z = Zona(x, y, w, h);
        std::map<uint32_t, int> cuenta;
        for (uint32_t c : z) ++cuenta[c];
        uint32_t fondo = 0;
        int mas = -1;
        // The count starts at -1 so the first colour is always accepted. On a tie the lowest
        // colour value wins, because the map runs in ascending order and only a strictly larger
        // count replaces it.
        for (const auto& [c, n] : cuenta)
            if (n > mas) {
                mas = n;
                fondo = c;
            }
        std::vector<bool> r;
        for (uint32_t c : z) r.push_back(c != fondo);
        return r;
    }
    // True when a piece of bitmap 22, the page's pressed look, was drawn with its corner exactly
    // at (x, y). It searches everything recorded so far, so clear the blits and draw a frame
    // before calling it.
    bool EnSuLookOn(int x, int y) {
        for (const auto& b : video->BlitsDe(Sup(22)))
            if (b.x == x && b.y == y) return true;
        return false;
    }
    // Builds the argument for the stepper functions: 0 steps down and 1 steps up.
    static C_ParamBotones Direccion(int d) {
        C_ParamBotones p;
        p.palabra2 = d;
        return p;
    }

    // Both are borrowed pointers that nothing in the fixture deletes. They hold only while this
    // instrument is in slot 0, so the test that empties the slot sets them to null.
    C_Instrumento* ins = nullptr;
    C_FiltroIns* f = nullptr;
};

// ---- Cut-off, amplitude and oscillator -------------------------------------------------------

TEST_F(FiltroInstrumento, SteppersKeepTheirRanges) {
    struct Caso {
        const char* nombre;
        FuncBoton fn;
        int direccion;
        float antes, despues;
        float C_FiltroIns::*campo;
    };
    // Steps are of 1 and stop at the ends of the range: 0.5 - 1 gives 0 for the cut-off, 9999.5 +
    // 1 gives 10000, and 1.5 - 1 gives 1 for the frequency, whose lower end is 1 and not 0.
    const Caso casos[] = {
        {"cut-off - at 0.5", IncDecCutoffIns, 0, 0.5f, 0.0f, &C_FiltroIns::cutoff},
        {"cut-off - at 1", IncDecCutoffIns, 0, 1.0f, 0.0f, &C_FiltroIns::cutoff},
        {"cut-off - at 7", IncDecCutoffIns, 0, 7.0f, 6.0f, &C_FiltroIns::cutoff},
        {"cut-off + at 9999.5", IncDecCutoffIns, 1, 9999.5f, 10000.0f, &C_FiltroIns::cutoff},
        {"cut-off + at 10000", IncDecCutoffIns, 1, 10000.0f, 10000.0f, &C_FiltroIns::cutoff},
        {"amplitude - at 0.5", IncDecCutoffAmpIns, 0, 0.5f, 0.0f, &C_FiltroIns::cutoffamp},
        {"amplitude + at 9999.5", IncDecCutoffAmpIns, 1, 9999.5f, 10000.0f, &C_FiltroIns::cutoffamp},
        {"frequency - at 1.5", IncDecCutoffOscFreqIns, 0, 1.5f, 1.0f, &C_FiltroIns::oscfrec},
        {"frequency - at 3", IncDecCutoffOscFreqIns, 0, 3.0f, 2.0f, &C_FiltroIns::oscfrec},
        {"frequency + at 99.5", IncDecCutoffOscFreqIns, 1, 99.5f, 100.0f, &C_FiltroIns::oscfrec},
        {"frequency + at 50", IncDecCutoffOscFreqIns, 1, 50.0f, 51.0f, &C_FiltroIns::oscfrec},
    };
    for (const Caso& c : casos) {
        // Every case starts from the same values, with the tested field written last. The cut-off
        // has to be at 10000 here, or it would hold the amplitude below the 10000 one case
        // expects.
        f->cutoff = 10000.0f;
        f->cutoffamp = 0.0f;
        f->oscfrec = 50.0f;
        f->*c.campo = c.antes;
        C_ParamBotones p = Direccion(c.direccion);
        c.fn(&p);
        EXPECT_FLOAT_EQ(f->*c.campo, c.despues) << c.nombre;
    }
    C_ParamBotones mas = Direccion(1);
    EXPECT_EQ(IncDecCutoffIns(&mas), 1);
    EXPECT_EQ(IncDecCutoffAmpIns(&mas), 0);
    EXPECT_EQ(IncDecCutoffOscFreqIns(&mas), 0);
}

TEST_F(FiltroInstrumento, TheAmplitudeNeverExceedsTheCutoff) {
    // Starting with both equal means the first step down of the cut-off already forces the
    // amplitude to follow.
    f->cutoff = 300.0f;
    f->cutoffamp = 300.0f;
    C_ParamBotones menos = Direccion(0), mas = Direccion(1);
    IncDecCutoffIns(&menos);
    EXPECT_FLOAT_EQ(f->cutoff, 299.0f);
    EXPECT_FLOAT_EQ(f->cutoffamp, 299.0f);  // pulled down with it
    IncDecCutoffIns(&mas);
    IncDecCutoffIns(&mas);
    EXPECT_FLOAT_EQ(f->cutoff, 301.0f);
    EXPECT_FLOAT_EQ(f->cutoffamp, 299.0f);  // left where it was
    // From 299 the steps give 300 and 301; the third is held at the cut-off, 301.
    IncDecCutoffAmpIns(&mas);
    IncDecCutoffAmpIns(&mas);
    IncDecCutoffAmpIns(&mas);
    EXPECT_FLOAT_EQ(f->cutoffamp, 301.0f);

    // The amplitude bar's right end gives the cut-off while that is below 10000.
    Manten(777, 278);
    EXPECT_FLOAT_EQ(f->cutoffamp, 301.0f);
    // The cut-off bar's left end takes both to 0.
    Manten(693, 260);
    EXPECT_FLOAT_EQ(f->cutoff, 0.0f);
    EXPECT_FLOAT_EQ(f->cutoffamp, 0.0f);
    // The cut-off is raised first: while it is 0, the amplitude bar can give nothing but 0.
    Manten(777, 260);
    EXPECT_FLOAT_EQ(f->cutoff, 10000.0f);
    Manten(777, 278);
    EXPECT_FLOAT_EQ(f->cutoffamp, 10000.0f);
    Manten(735, 278);  // half way: 10000 x 42 / 84
    EXPECT_FLOAT_EQ(f->cutoffamp, 5000.0f);
}

TEST_F(FiltroInstrumento, BarsShowTheirHandlesWhereTheValuesAre) {
    f->cutoff = 10000.0f;
    f->cutoffamp = 0.0f;
    video->blits.clear();
    Frame();
    std::vector<std::pair<int, int>> asas;
    // All three bars use the same handle bitmap and the blits keep drawing order, so index 0 is
    // the cut-off, 1 the amplitude and 2 the oscillator. The rows 254, 272 and 290 confirm which
    // is which.
    for (const auto& b : video->BlitsDe(Sup(190))) asas.push_back({b.x, b.y});
    // Right end for the cut-off, left end for the amplitude, the oscillator somewhere between.
    ASSERT_EQ(asas.size(), 3u);
    EXPECT_EQ(asas[0].second, 254);
    EXPECT_EQ(asas[1], (std::pair<int, int>{693, 272}));
    EXPECT_EQ(asas[2].second, 290);
    // The test does not set the oscillator frequency, so only its place between the two ends is
    // checked, not an exact x.
    EXPECT_GT(asas[0].first, asas[2].first);
    EXPECT_GT(asas[2].first, 693);
}

TEST_F(FiltroInstrumento, OscillatorBarStartsAtOne) {
    Manten(693, 297);
    EXPECT_FLOAT_EQ(f->oscfrec, 1.0f);
    Manten(777, 297);
    EXPECT_FLOAT_EQ(f->oscfrec, 100.0f);
    // The direct call skips the bar's geometry: a position of 0 must still give the lowest
    // frequency, 1.
    C_ParamBotones p;
    p.fx = 0.0f;
    EXPECT_EQ(PonCutoffOscFreqIns(&p), 1);
    EXPECT_FLOAT_EQ(f->oscfrec, 1.0f);
}

TEST_F(FiltroInstrumento, ValuesAFileLeftOutOfRangeAreSteppedFromTheRange) {
    // NaN compares false with everything, so a range check made of plain < and > tests would let
    // it through. The expected results treat it as the lower end: the cut-off goes from 0 to 1 and
    // the frequency from 1 to 2.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    f->cutoff = nan;
    f->cutoffamp = nan;
    f->oscfrec = nan;
    Frame();  // the texts and bars draw without trouble
    C_ParamBotones mas = Direccion(1);
    // No amplitude step is called in this half, so stepping the cut-off must also bring the
    // amplitude back from NaN to 0.
    IncDecCutoffIns(&mas);
    IncDecCutoffOscFreqIns(&mas);
    EXPECT_FLOAT_EQ(f->cutoff, 1.0f);
    EXPECT_FLOAT_EQ(f->cutoffamp, 0.0f);
    EXPECT_FLOAT_EQ(f->oscfrec, 2.0f);
    // The value is brought into range before the step, not after: 1e30 becomes 10000 and then
    // 9999. Subtracting first would leave 1e30 unchanged in a float and end at 10000. Likewise
    // -1e30 becomes 0 and then 1, and -5 becomes 1 and then 2.
    f->cutoff = 1e30f;
    f->cutoffamp = -1e30f;
    f->oscfrec = -5.0f;
    Frame();
    C_ParamBotones menos = Direccion(0);
    IncDecCutoffIns(&menos);
    IncDecCutoffAmpIns(&mas);
    IncDecCutoffOscFreqIns(&mas);
    EXPECT_FLOAT_EQ(f->cutoff, 9999.0f);
    EXPECT_FLOAT_EQ(f->cutoffamp, 1.0f);
    EXPECT_FLOAT_EQ(f->oscfrec, 2.0f);
}

// ---- Shape, on flag and kind ----------------------------------------------------------------

TEST_F(FiltroInstrumento, ShapeButtonsChooseAndShowTheShape) {
    for (int i = 0; i < kFormasLFO; ++i) {
        // Buttons are 30 pixels apart and the click lands 6 pixels inside, so shape 2 is clicked
        // at x = 577 + 60 + 6 = 643.
        Click(577 + 30 * i + 6, 328);
        EXPECT_EQ(f->oscforma, i);
        video->blits.clear();
        Frame();
        // Checking every button, not just the chosen one, also proves that the previous shape's
        // light has gone out.
        for (int j = 0; j < kFormasLFO; ++j) EXPECT_EQ(EnSuLookOn(577 + 30 * j, 324), j == i) << i << " " << j;
    }
    // Any number outside the range selects the last shape, and that includes -1, which does not go
    // to the first.
    for (int forma : {-1, 6, 1000}) {
        C_ParamBotones p;
        p.palabra1 = forma;
        EXPECT_EQ(CambiaLFOType(&p), 1);
        EXPECT_EQ(f->oscforma, kFormasLFO - 1);
    }
}

TEST_F(FiltroInstrumento, FilterToggleAndKindSteppers) {
    Click(6, 519);
    EXPECT_EQ(f->on, 1);
    video->blits.clear();
    Frame();
    EXPECT_TRUE(EnSuLookOn(3, 515));
    Click(6, 519);
    EXPECT_EQ(f->on, 0);
    video->blits.clear();
    Frame();
    EXPECT_FALSE(EnSuLookOn(3, 515));

    // A new filter has kind 1, and the two toggles above must not have changed it.
    EXPECT_EQ(f->tipo, 1);
    Click(152, 519);  // "-" at 1
    EXPECT_EQ(f->tipo, 1);
    Click(172, 519);
    EXPECT_EQ(f->tipo, 2);
    f->tipo = 8;
    Click(172, 519);  // "+" at 8
    EXPECT_EQ(f->tipo, 8);
    Click(152, 519);
    EXPECT_EQ(f->tipo, 7);

    // A kind a file left outside 1..8 steps back into the range.
    C_ParamBotones mas = Direccion(1), menos = Direccion(0);
    f->tipo = 0;
    EXPECT_EQ(IncDecFilterInstrEdExt2(&mas), 0);
    EXPECT_EQ(f->tipo, 1);
    // Unlike the cut-off, an excessive kind lands on the end of the range itself: 40 stepped down
    // gives 8, not 7.
    f->tipo = 40;
    IncDecFilterInstrEdExt2(&menos);
    EXPECT_EQ(f->tipo, 8);
    EXPECT_EQ(ActDesacFiltroInstrEdExt2(nullptr), 0);
}

TEST_F(FiltroInstrumento, NamesAreTheVoiceFiltersOwn) {
    // Voices have to exist before one can be asked for; with none, DameCanal(0) returns null, as
    // the end of this test shows.
    m_pSndPlayer->DameMixer()->PonNumCanales(kNumVoces);
    C_CanalMixer* voz = m_pSndPlayer->DameMixer()->DameCanal(0);
    ASSERT_NE(voz, nullptr);
    for (int tipo = 1; tipo <= kTiposFiltro; ++tipo)
        for (int cual = 0; cual < 3; ++cual)
            EXPECT_STREQ(NombreFiltroInstr(tipo, cual), voz->bancoizq[tipo]->GetName(cual)) << tipo << " " << cual;
    // 0 and 9 lie just outside the kinds 1 to 8 on either side.
    EXPECT_STREQ(NombreFiltroInstr(0, 0), "None");
    EXPECT_STREQ(NombreFiltroInstr(9, 1), "None");

    // Without voices the names are the same.
    std::unique_ptr<C_FiltroCanal> pasabanda(CreaFiltroCanal(4));
    // From here the mixer hands out no voice, so the expected name comes from the filter created
    // on its own above, and voz is no longer used.
    m_pSndPlayer->DameMixer()->PonNumCanales(0);
    ASSERT_EQ(m_pSndPlayer->DameMixer()->DameCanal(0), nullptr);
    EXPECT_STREQ(NombreFiltroInstr(4, 2), pasabanda->GetName(2));
}

TEST_F(FiltroInstrumento, SwitchingTheKindChangesTheTitlesAtOnce) {
    // Kinds 1 and 4 name their parameters differently ("Cutoff"/"Q" against "Freq."/"Amount").
    ASSERT_STRNE(NombreFiltroInstr(1, 1), NombreFiltroInstr(4, 1));
    // These are preconditions: if both kinds had the same titles, unchanged pixels further down
    // would say nothing about the page.
    ASSERT_STRNE(NombreFiltroInstr(1, 2), NombreFiltroInstr(4, 2));
    Frame();
    const auto arriba = Zona(4, 252, 70, 10);
    const auto abajo = Zona(4, 384, 70, 10);
    const auto nombre = Zona(67, 516, 80, 10);
    // Written straight to the field with no click, so the page has to read the kind again when it
    // draws.
    f->tipo = 4;
    Frame();
    EXPECT_NE(Zona(4, 252, 70, 10), arriba);
    EXPECT_NE(Zona(4, 384, 70, 10), abajo);
    EXPECT_NE(Zona(67, 516, 80, 10), nombre);
}

TEST_F(FiltroInstrumento, TextsFollowTheValues) {
    Frame();
    const auto corte = Zona(572, 254, 100, 14);
    // Covers y 272 to 303, the rows of the amplitude and frequency texts, which must stay
    // identical when only the cut-off changes.
    const auto otras = Zona(572, 272, 100, 32);
    f->cutoff = 4096.0f;
    Frame();
    EXPECT_NE(Zona(572, 254, 100, 14), corte);
    EXPECT_EQ(Zona(572, 272, 100, 32), otras);
    const auto frecuencia = Zona(588, 290, 90, 14);
    // Rounding would show 8 here and make the comparison with 7.0 below fail.
    f->oscfrec = 7.9f;  // truncated: 7
    Frame();
    const auto siete = Zona(588, 290, 90, 14);
    EXPECT_NE(siete, frecuencia);
    f->oscfrec = 7.0f;
    Frame();
    EXPECT_EQ(Zona(588, 290, 90, 14), siete);
}

// ---- Envelopes and the page -----------------------------------------------------------------

TEST_F(FiltroInstrumento, HoldsTheCutoffAndQPanels) {
    C_Enveloppe* corte = ins->DameEnvelope(ENV_CUTOFF, 0);
    C_Enveloppe* q = ins->DameEnvelope(ENV_Q, 0);
    corte->PonSustainActivo(1);
    corte->PonLoopActivo(1);
    video->blits.clear();
    Frame();
    // The sustain marker comes before the loop markers on this page.
    int sustain = -1, loop = -1, i = 0;
    // Walks the whole record instead of one bitmap's blits, because the order between different
    // bitmaps is what counts. Only the first position of each marker is kept.
    for (const auto& b : video->blits) {
        if (b.id == Sup(kBitmapEnvSustain) && sustain < 0) sustain = i;
        if (b.id == Sup(kBitmapEnvLoopIni) && loop < 0) loop = i;
        ++i;
    }
    ASSERT_GE(sustain, 0);
    ASSERT_GE(loop, 0);
    EXPECT_LT(sustain, loop);
    // Points of both panels: the upper at base 273, the lower at 405.
    const PuntoEnv* pc = corte->DamePunto(1);
    const PuntoEnv* pq = q->DamePunto(1);
    bool arriba = false, abajo = false;
    // The point bitmap is drawn 3 pixels left of and above the point's position. The x conversion
    // does not depend on the envelope kind, so it is the y, converted per kind, that tells the two
    // panels apart.
    for (const auto& b : video->BlitsDe(Sup(kBitmapEnvPunto))) {
        if (b.x == EnvPantallaX(pc->x) - 3 && b.y == EnvPantallaY(ENV_CUTOFF, pc->y) - 3) arriba = true;
        if (b.x == EnvPantallaX(pq->x) - 3 && b.y == EnvPantallaY(ENV_Q, pq->y) - 3) abajo = true;
    }
    EXPECT_TRUE(arriba);
    EXPECT_TRUE(abajo);

    // The panels' buttons act on the cut-off and Q envelopes.
    Click(83 + 20 * 2 + 4, 252);  // cut-off envelope 2 on
    EXPECT_EQ(ins->DameEnvelope(ENV_CUTOFF, 2)->DameActivo(), 1);
    Click(83 + 20 * 5 + 4, 383);  // Q envelope 5 on
    EXPECT_EQ(ins->DameEnvelope(ENV_Q, 5)->DameActivo(), 1);
    // The volume envelope with the same number stays off, so the button did not reach another kind
    // of envelope.
    EXPECT_EQ(ins->DameEnvelope(ENV_VOLUMEN, 2)->DameActivo(), 0);
}

TEST_F(FiltroInstrumento, WithoutAnInstrumentNothingChangesAndTheTextsSayNone) {
    m_pSndPlayer->DameCancionActiva()->PonInstrumento(0, nullptr);
    ins = nullptr;
    f = nullptr;
    Frame();
    const FuncBoton todas[] = {ActDesacFiltroInstrEdExt2, IncDecFilterInstrEdExt2, IncDecCutoffIns, PonCutoffIns,
                               IncDecCutoffAmpIns,        PonCutoffAmpIns,         IncDecCutoffOscFreqIns,
                               PonCutoffOscFreqIns,       CambiaLFOType};
    // Each function is called with a usable argument, where only the instrument is absent, and
    // then with a null one. Both calls must return without touching an instrument.
    for (FuncBoton fn : todas) {
        C_ParamBotones p = Direccion(1);
        p.fx = 1.0f;
        fn(&p);
        fn(nullptr);
    }
    // "None" where the names were: the same letters in the three places (over different grounds;
    // the lower title's letters run into the graph below it, so only their upper rows count).
    const auto arriba = Letras(4, 252, 40, 5);
    // Without this count three blank areas would be equal too and the comparisons below would pass
    // with no text drawn.
    EXPECT_GT(std::count(arriba.begin(), arriba.end(), true), 10);
    EXPECT_EQ(Letras(4, 384, 40, 5), arriba);
    EXPECT_EQ(Letras(67, 516, 40, 5), arriba);
    video->blits.clear();
    Frame();
    for (int j = 0; j < kFormasLFO; ++j) EXPECT_FALSE(EnSuLookOn(577 + 30 * j, 324));
    EXPECT_FALSE(EnSuLookOn(3, 515));
    // The grid runs to x = 674 and y = 546, so it stays clear of the exit button clicked at (735,
    // 581) in the next test, and the page must still be visible afterwards. The only grid point
    // that falls on an Add button is (491, 398).
    for (int y = 250; y < 570; y += 37)
        for (int x = 3; x < 720; x += 61) {
            // The envelope panels' Add starts an instrument in the empty slot (tested with the
            // envelope editor); everything else leaves the slot empty.
            const bool anyade = x >= 441 && x < 498 && ((y >= 254 && y < 274) || (y >= 386 && y < 406));
            if (!anyade) Manten(x, y, 2);
        }
    EXPECT_TRUE(e->EsVisible(kPagina));
    EXPECT_EQ(m_pSndPlayer->DameCancionActiva()->DameInstrumento(0), nullptr);
}

TEST_F(FiltroInstrumento, BackgroundPageWordsAndExit) {
    video->blits.clear();
    Frame();
    auto fondos = video->BlitsDe(Sup(21));
    // The background is drawn exactly once per frame, at the same origin the page reports below.
    ASSERT_EQ(fondos.size(), 1u);
    EXPECT_EQ(fondos[0].x, 0);
    EXPECT_EQ(fondos[0].y, 248);
    CEnvMenu* pagina = e->DamePagina(kPagina);
    EXPECT_EQ(pagina->xorigen, 0);
    EXPECT_EQ(pagina->yorigen, 248);
    // This ties the page's pressed look to bitmap 22, the one EnSuLookOn searches for.
    EXPECT_EQ(pagina->bitmappulsado, Sup(22));

    Click(735, 581);
    EXPECT_FALSE(e->EsVisible(kPagina));
    EXPECT_TRUE(e->EsVisible(C_EntornoTracker::kPaginaPattern));
    // The opening function must also work the other way, bringing the page back from the pattern
    // page, and it accepts a null argument.
    EXPECT_EQ(Menu1InstrEdExt2(nullptr), 0);
    EXPECT_TRUE(e->EsVisible(kPagina));
}

}  // namespace
