#include "pages/instred.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/instrumento.h"
#include "engine/mixer.h"
#include "engine/sample.h"
#include "pages/envolvente.h"
#include "plugins/host/plugin.h"
#include "tests/pages/entorno_prueba.h"

namespace {

class SynthMudo : public CSynth {
public:
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override { return 0; }
};

// The instrument editor on screen with instrument 1 of the song holding a sample in slot 0.
class EditorInstrumento : public EntornoPrueba {
protected:
    void SetUp() override {
        EntornoPrueba::SetUp();
        ins = new C_Instrumento;
        sample = new C_Sample;
        float valores[4] = {1.0f, 2.0f, 3.0f, 4.0f};
        ASSERT_TRUE(sample->PonMuestra(valores, 4, 1, false));
        sample->PonVolumen(64);
        sample->PonPan(128);
        sample->PonFineTune(0);
        sample->PonRelNota(0);
        ins->PonSample(0, sample, true);
        m_pSndPlayer->DameCancionActiva()->PonInstrumento(0, ins);
        e->ActivaMenu(C_EntornoTracker::kPaginaInstrEd);
        Frame();
    }

    // Holds the left button at (x, y) for a few frames, then lets go (a bar acts while held).
    void Manten(int x, int y, int frames = 3) {
        Frame();
        for (int i = 0; i < frames; ++i) Raton(x, y, true);
        Raton(x, y, false);
    }
    int Sup(int n) { return static_cast<int>(GetBitmapID(n, false)); }
    // The screen pixels of a rectangle, for comparing what two frames printed.
    std::vector<uint32_t> Zona(int x, int y, int w, int h) {
        std::vector<uint32_t> r;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) r.push_back(video->Pixel(x + i, y + j));
        return r;
    }
    // Voice v holds note `nota` of instrument slot `slot`.
    void Voz(int v, int nota, int slot) {
        C_CanalMixer* c = m_pSndPlayer->DameMixer()->DameCanal(v);
        ASSERT_NE(c, nullptr);
        c->teclapulsada = 1;
        c->instrumento = c->instrumentomute = static_cast<uint8_t>(slot);
        c->nota = nota;
        c->relnota = 0;
    }

    C_Instrumento* ins = nullptr;
    C_Sample* sample = nullptr;
};

// ---- Value rows ---------------------------------------------------------------------------

TEST_F(EditorInstrumento, SteppersStopAtTheirLimits) {
    // Volume, panning, finetune and relative note, each stepped from the edge of its range.
    struct CasoSample {
        const char* nombre;
        FuncBoton f;
        int antes, despues;
        char campo;  // v volume, p pan, f finetune, r relative note
    };
    const CasoSample casos[] = {
        {"vol + at 128", AumentaVolIns, 128, 128, 'v'},  {"vol + at 127", AumentaVolIns, 127, 128, 'v'},
        {"vol - at 0", DecrementaVolIns, 0, 0, 'v'},     {"vol - at 1", DecrementaVolIns, 1, 0, 'v'},
        {"pan + at 255", AumentaPanIns, 255, 255, 'p'},  {"pan + at 254", AumentaPanIns, 254, 255, 'p'},
        {"pan - at 0", DecrementaPanIns, 0, 0, 'p'},     {"tune + at 127", AumentaTuneIns, 127, 127, 'f'},
        {"tune - at -128", DecrementaTuneIns, -128, -128, 'f'}, {"tune + at -1", AumentaTuneIns, -1, 0, 'f'},
        {"octave up at 65", SubeOctavaIns, 65, 71, 'r'}, {"octave down at -40", BajaOctavaIns, -40, -48, 'r'},
        {"octave up at 0", SubeOctavaIns, 0, 12, 'r'},   {"halftone up at 71", SubeHalfToneIns, 71, 71, 'r'},
        {"halftone down at -48", BajaHalfToneIns, -48, -48, 'r'},
        {"halftone down at 3", BajaHalfToneIns, 3, 2, 'r'},
    };
    for (const CasoSample& c : casos) {
        auto Pon = [&](int v) {
            switch (c.campo) {
                case 'v': sample->PonVolumen(static_cast<uint8_t>(v)); break;
                case 'p': sample->PonPan(static_cast<uint8_t>(v)); break;
                case 'f': sample->PonFineTune(static_cast<int8_t>(v)); break;
                default: sample->PonRelNota(static_cast<int8_t>(v)); break;
            }
        };
        auto Dame = [&]() -> int {
            switch (c.campo) {
                case 'v': return sample->DameVolumen();
                case 'p': return sample->DamePan();
                case 'f': return sample->DameFineTune();
                default: return sample->DameRelNota();
            }
        };
        Pon(c.antes);
        C_ParamBotones p;
        EXPECT_EQ(c.f(&p), 1) << c.nombre;
        EXPECT_EQ(Dame(), c.despues) << c.nombre;
    }

    ins->PonFadeOut(4095);
    AumentaFOutIns(nullptr);
    EXPECT_EQ(ins->DameFadeOut(), 4095);
    ins->PonFadeOut(0);
    DecrementaFOutIns(nullptr);
    EXPECT_EQ(ins->DameFadeOut(), 0);
    AumentaFOutIns(nullptr);
    EXPECT_EQ(ins->DameFadeOut(), 1);
}

TEST_F(EditorInstrumento, BarsMapTheirEndsOntoTheRange) {
    // Volume 128 at the right end; finetune -128 at the left end and 127 at the right;
    // fade-out 4095 at the right end, panning 0 at the left.
    Manten(777, 260);
    EXPECT_EQ(sample->DameVolumen(), 128);
    Manten(693, 296);
    EXPECT_EQ(sample->DameFineTune(), -128);
    Manten(777, 296);
    EXPECT_EQ(sample->DameFineTune(), 127);
    Manten(777, 325);
    EXPECT_EQ(ins->DameFadeOut(), 4095);
    Manten(693, 278);
    EXPECT_EQ(sample->DamePan(), 0);
    // Half way: trunc(128 x 42 / 84).
    Manten(735, 260);
    EXPECT_EQ(sample->DameVolumen(), 64);
}

TEST_F(EditorInstrumento, StepButtonsOnScreenActOncePerClick) {
    Click(781, 258);  // volume "+"
    EXPECT_EQ(sample->DameVolumen(), 65);
    Click(681, 258);  // volume "-"
    Click(681, 258);
    EXPECT_EQ(sample->DameVolumen(), 63);
    Click(781, 323);  // fade-out "+"
    EXPECT_EQ(ins->DameFadeOut(), 1);
    Click(580, 466);  // " Octave up "
    EXPECT_EQ(sample->DameRelNota(), 12);
    Click(690, 490);  // "halftone down"
    EXPECT_EQ(sample->DameRelNota(), 11);
    // The inert rows do nothing.
    Manten(777, 343);
    Click(781, 341);
    EXPECT_EQ(sample->DameVolumen(), 63);
    EXPECT_EQ(ins->DameFadeOut(), 1);
}

TEST_F(EditorInstrumento, SynthTypedInstrumentRefusesSampleEditsButNotPanningOrFadeOut) {
    ins->PonTipo(1);
    sample->PonVolumen(10);
    sample->PonPan(10);
    AumentaVolIns(nullptr);
    AumentaTuneIns(nullptr);
    SubeOctavaIns(nullptr);
    C_ParamBotones p;
    p.fx = 1.0f;
    PonVolIns(&p);
    AumentaPanIns(nullptr);
    AumentaFOutIns(nullptr);
    EXPECT_EQ(sample->DameVolumen(), 10);
    EXPECT_EQ(sample->DameFineTune(), 0);
    EXPECT_EQ(sample->DameRelNota(), 0);
    EXPECT_EQ(sample->DamePan(), 11);
    EXPECT_EQ(ins->DameFadeOut(), 1);
}

TEST_F(EditorInstrumento, WithoutASampleTheRowsShowTheNeutralValuesAndOnlyFadeOutWorks) {
    // What a sample with volume 0, panning 128, finetune 0 and relative note 0 shows...
    sample->PonVolumen(0);
    Frame();
    Frame();
    const auto conSample = Zona(560, 250, 120, 60);
    const auto notaConSample = Zona(560, 440, 240, 20);
    // ...is what an empty sample slot shows.
    m_pEditor->PonSampleActual(3);
    m_pEditor->Actualiza(1);
    Frame();
    Frame();
    EXPECT_EQ(Zona(560, 250, 120, 60), conSample);
    EXPECT_EQ(Zona(560, 440, 240, 20), notaConSample);

    for (FuncBoton f : {AumentaVolIns, DecrementaVolIns, AumentaPanIns, DecrementaPanIns, AumentaTuneIns,
                        DecrementaTuneIns, SubeHalfToneIns, BajaHalfToneIns, SubeOctavaIns, BajaOctavaIns, PonVolIns,
                        PonPanIns, PonTuneIns}) {
        C_ParamBotones p;
        p.fx = 0.5f;
        EXPECT_EQ(f(&p), 1);
    }
    EXPECT_EQ(sample->DameVolumen(), 0);
    EXPECT_EQ(sample->DamePan(), 128);
    Click(781, 323);
    EXPECT_EQ(ins->DameFadeOut(), 1);
}

TEST_F(EditorInstrumento, TextsFollowTheValues) {
    // A changed value changes its row and nothing else of the column.
    Frame();
    const auto fila = Zona(560, 254, 120, 16);
    const auto otras = Zona(560, 272, 120, 40);
    sample->PonVolumen(0x41);
    Frame();
    EXPECT_NE(Zona(560, 254, 120, 16), fila);
    EXPECT_EQ(Zona(560, 272, 120, 40), otras);
    // A negative finetune prints its magnitude after "-": -5 is not +5.
    sample->PonFineTune(5);
    Frame();
    const auto mas5 = Zona(560, 290, 120, 16);
    sample->PonFineTune(-5);
    Frame();
    EXPECT_NE(Zona(560, 290, 120, 16), mas5);
}

TEST_F(EditorInstrumento, WithoutAnInstrumentNothingChangesAndNothingBreaks) {
    m_pSndPlayer->DameCancionActiva()->PonInstrumento(0, nullptr);  // the song frees it
    ins = nullptr;
    sample = nullptr;
    Frame();
    for (FuncBoton f : {AumentaVolIns, AumentaFOutIns, PonFOutIns, PonNumSampleNegra, SubeOctavaIns}) {
        C_ParamBotones p;
        p.fx = 1.0f;
        f(&p);
    }
    // Clicks and holds all over the page (Exit aside) do no harm.
    for (int y = 250; y < 600; y += 37)
        for (int x = 3; x < 800; x += 61) {
            // The envelope panels' Add starts an instrument in the empty slot (tested with the
            // envelope editor); everything else leaves the slot empty.
            const bool anyade = x >= 441 && x < 498 && ((y >= 254 && y < 274) || (y >= 386 && y < 406));
            if (!anyade) Manten(x, y, 2);
        }
    EXPECT_TRUE(e->EsVisible(C_EntornoTracker::kPaginaInstrEd));
    EXPECT_EQ(m_pSndPlayer->DameCancionActiva()->DameInstrumento(0), nullptr);
}

// ---- Synth instrument -----------------------------------------------------------------------

TEST_F(EditorInstrumento, SynthInstrumentGetsAPlainPageThatIgnoresClicks) {
    ins->PonSynth(new SynthMudo);
    video->blits.clear();
    Frame();
    auto fondos = video->BlitsDe(Sup(35));
    ASSERT_EQ(fondos.size(), 1u);
    EXPECT_EQ(fondos[0].x, 0);
    EXPECT_EQ(fondos[0].y, 248);
    EXPECT_TRUE(video->BlitsDe(Sup(11)).empty());
    EXPECT_TRUE(video->BlitsDe(Sup(kBitmapEnvPunto)).empty());
    CEnvMenu* pagina = e->DamePagina(C_EntornoTracker::kPaginaInstrEd);
    EXPECT_EQ(pagina->bitmappulsado, Sup(36));

    Click(781, 258);                 // where volume "+" was
    Click(12, 590);                  // a piano key
    Click(741, 412);                 // where Exit was
    Manten(777, 325);                // where the fade-out bar was
    EXPECT_EQ(sample->DameVolumen(), 64);
    EXPECT_EQ(ins->DameSampleNum(0), 0);
    EXPECT_EQ(ins->DameFadeOut(), 0);
    EXPECT_TRUE(e->EsVisible(C_EntornoTracker::kPaginaInstrEd));
}

// ---- Piano ---------------------------------------------------------------------------------

TEST(PianoGeometria, KeysAndNotes) {
    EXPECT_EQ(NotaTeclaBlanca(0), 0);
    EXPECT_EQ(NotaTeclaBlanca(6), 11);
    EXPECT_EQ(NotaTeclaBlanca(7), 12);
    EXPECT_EQ(NotaTeclaBlanca(55), 95);
    EXPECT_EQ(NotaTeclaNegra(3), 6);
    EXPECT_EQ(TeclaDeNota(1), 0);
    EXPECT_EQ(TeclaDeNota(10), 5);
    EXPECT_EQ(TeclaDeNota(95), 55);
    EXPECT_EQ(TeclaDeNota(96), -1);
    EXPECT_EQ(TeclaDeNota(-1), -1);
    EXPECT_TRUE(EsNotaNegra(13));
    EXPECT_FALSE(EsNotaNegra(16));
}

TEST_F(EditorInstrumento, ClickingAKeyMapsItsNoteToTheCurrentSampleSlot) {
    m_pEditor->PonSampleActual(11);
    m_pEditor->Actualiza(1);
    // C-1 (white key 7) already plays slot 11: its digit is what C-0's must become.
    ins->PonSampleNum(12, 11);
    Frame();
    const auto digitoB = Zona(14 * 7 + 8, 580, 14, 18);
    EXPECT_NE(Zona(8, 580, 14, 18), digitoB);

    Click(14, 590);  // white key C-0
    EXPECT_EQ(ins->DameSampleNum(0), 11);
    Frame();
    EXPECT_EQ(Zona(8, 580, 14, 18), digitoB);

    // Where a black key lies over the white ones it wins: C#-0, not C-0 or D-0.
    Click(22, 540);
    EXPECT_EQ(ins->DameSampleNum(1), 11);
    EXPECT_EQ(ins->DameSampleNum(2), 0);
    // The top key: B-7.
    Click(14 * 55 + 12, 590);
    EXPECT_EQ(ins->DameSampleNum(95), 11);
}

TEST_F(EditorInstrumento, HeldBlackKeysShowAboveHeldWhiteKeysWhateverTheVoiceOrder) {
    m_pSndPlayer->DameMixer()->PonNumCanales(kNumVoces);
    for (bool negraprimero : {false, true}) {
        SCOPED_TRACE(negraprimero ? "C# on voice 0" : "D on voice 0");
        m_pSndPlayer->DameMixer()->PonNumCanales(kNumVoces);
        Voz(negraprimero ? 0 : 1, 1, 0);  // C#-0
        Voz(negraprimero ? 1 : 0, 2, 0);  // D-0
        Voz(5, 4, 7);                     // E-0 of another instrument: not shown
        video->blits.clear();
        Frame();
        const int blanca = Sup(80), negra = Sup(77), negrapulsada = Sup(79);
        int ultimaC = -1, ultimaD = -1;  // the last picture drawn at the C# key and over the D key
        bool mi = false;
        for (const auto& b : video->blits) {
            if (b.x == 17 && b.y == 512) ultimaC = b.id;
            if (b.x == 22 && b.y == 512) ultimaD = b.id;
            if (b.id == blanca && b.x == 14 * 2 + 8) mi = true;
        }
        EXPECT_EQ(ultimaD, blanca);
        EXPECT_EQ(ultimaC, negrapulsada);
        EXPECT_FALSE(mi);
        // D's redraw of D# leaves it unpressed.
        int ultimaDs = -1;
        for (const auto& b : video->blits)
            if (b.x == 31 && b.y == 512) ultimaDs = b.id;
        EXPECT_EQ(ultimaDs, negra);
    }
}

TEST_F(EditorInstrumento, NotesAboveThePianoLightTheTopKey) {
    m_pSndPlayer->DameMixer()->PonNumCanales(kNumVoces);
    Voz(0, 119, 0);
    video->blits.clear();
    Frame();
    bool arriba = false;
    for (const auto& b : video->blits)
        if (b.id == Sup(80) && b.x == 14 * 55 + 8 && b.y == 512) arriba = true;
    EXPECT_TRUE(arriba);
}

// ---- Opening and closing -------------------------------------------------------------------

TEST_F(EditorInstrumento, ExitClosesThePageAndTheMenuCallbackOpensIt) {
    Click(741, 412);
    EXPECT_FALSE(e->EsVisible(C_EntornoTracker::kPaginaInstrEd));
    EXPECT_TRUE(e->EsVisible(C_EntornoTracker::kPaginaPattern));
    EXPECT_EQ(Menu2InstrEd(nullptr), 0);
    EXPECT_TRUE(e->EsVisible(C_EntornoTracker::kPaginaInstrEd));
    EXPECT_FALSE(e->EsVisible(C_EntornoTracker::kPaginaPattern));
}

TEST_F(EditorInstrumento, BackgroundAndPageWords) {
    video->blits.clear();
    Frame();
    auto fondos = video->BlitsDe(Sup(11));
    ASSERT_EQ(fondos.size(), 1u);
    EXPECT_EQ(fondos[0].x, 0);
    EXPECT_EQ(fondos[0].y, 248);
    CEnvMenu* pagina = e->DamePagina(C_EntornoTracker::kPaginaInstrEd);
    EXPECT_EQ(pagina->xorigen, 0);
    EXPECT_EQ(pagina->yorigen, 248);
    EXPECT_EQ(pagina->bitmappulsado, Sup(12));
}

}  // namespace
