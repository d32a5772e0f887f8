/*
 * Drives the sample editor page with a simulated mouse and checks the results in the sample, the
 * global clipboard, the voices, the mixer timer and the recorded drawing. The fixture starts the
 * replayer and opens the page, Pon and Voz build the sample and voice a test needs, and Frame,
 * Click and Arrastra then let the page react at fixed screen coordinates. Table loops call Pon
 * again for each case, which deletes the sample of the case before, so a sample pointer is good
 * only until the next Pon on its slot. Lengths, loop points and ranges count single values, not
 * frames, so a stereo frame takes two.
 */
#include "pages/sampleed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/cancion.h"
#include "engine/instrumento.h"
#include "engine/mixer.h"
#include "engine/sample.h"
#include "tests/pages/entorno_prueba.h"

namespace {

using Valor = std::function<float(uint32_t)>;

float Cero(uint32_t) { return 0.0f; }
// Each value equals its own index, so after an edit a value tells which position it came from.
float Rampa(uint32_t i) { return static_cast<float>(i); }

// Shared setup and helpers. Instrument and slot arguments of Pon and Voz are 0-based, while the
// editor's current instrument is set 1-based: PonSubInstrActual(2) selects what Pon stores at
// instr 1.
class SampleEd : public EntornoPrueba {
protected:
    void SetUp() override {
        EntornoPrueba::SetUp();
        // A started replayer (on the silent driver) has voices and a mixing timer to watch.
        ASSERT_EQ(0, m_pSndPlayer->Init(nullptr, 2, 0, nullptr, 44100));
        // The clipboard is global and outlives a test, so it is emptied here to keep one test's
        // copy from reaching the next. It is released with delete[], so any buffer put into it
        // must come from new[].
        delete[] pfCopyPasteBuffer;
        pfCopyPasteBuffer = nullptr;
        dwSizeCopyPasteBuffer = 0;
        dwChannelsCopyPasteBuffer = 0;
        e->ActivaMenu(C_EntornoTracker::kPaginaSampleEd);
        ASSERT_TRUE(e->EsVisible(C_EntornoTracker::kPaginaSampleEd));
    }
    void TearDown() override {
        // The replayer is shut down first, while the objects of the base fixture that it works
        // with still exist.
        m_pSndPlayer->UnInit();
        EntornoPrueba::TearDown();
    }

    C_Cancion* Cancion() { return m_pSndPlayer->DameCancionActiva(); }

    // Puts a new sample of n values into slot `slot` of instrument slot `instr` (0-based).
    C_Sample* Pon(uint32_t n, int canales, const Valor& valor = Cero, int instr = 0, int slot = 0) {
        // The instrument is created on first use, so later calls for the same instr only swap the
        // sample in its slot.
        C_Instrumento* ins = Cancion()->DameInstrumento(instr);
        if (!ins) {
            ins = new C_Instrumento;
            Cancion()->PonInstrumento(static_cast<unsigned short>(instr), ins);
        }
        auto* s = new C_Sample;
        std::vector<float> v(n);
        for (uint32_t i = 0; i < n; ++i) v[i] = valor(i);
        EXPECT_TRUE(s->PonMuestra(v.data(), n, static_cast<uint8_t>(canales), false));
        // The instrument slot takes the new sample, and the one PonSample hands back is deleted;
        // on a first call that is null, which delete accepts. Callers must not delete the returned
        // pointer.
        delete ins->PonSample(static_cast<unsigned short>(slot), s, false);
        return s;
    }

    // A voice playing instrument slot instr from the start of its sample.
    void Voz(int voz, int instr = 0) {
        m_pSndPlayer->PlayInsNota(instr, 48, 0, 64, voz, 0, 0);
        // A failing ASSERT in a helper leaves only the helper, so the calling test would carry on
        // after the failure is recorded.
        ASSERT_TRUE(m_pSndPlayer->DameCanalActivo(voz));
    }

    // The cast gives null for any other timer class and callers use the result directly, so the
    // mixer has to be running on the fake timer.
    CFakeTimer* Timer() { return dynamic_cast<CFakeTimer*>(m_pSndPlayer->DameMixer()->GetTimer()); }

    // Bitmap of the page's pressed look. Pressed buttons and the range highlight are both cut from
    // it, so tests filter its blits by position or size.
    int Pulsado() { return e->DamePagina(C_EntornoTracker::kPaginaSampleEd)->bitmappulsado; }

    // Page controls registered last frame (everything below the upper area).
    int BotonesPagina() {
        int n = 0;
        for (uint32_t i = 0; i < botones.DameNumBotones(); ++i)
            if (botones.DamePosBoton(static_cast<int>(i)).y1 >= 248) ++n;
        return n;
    }

    // Holds the left (or right) button from (x1, y1) and moves to (x2, y2), staying `espera`
    // frames at each place (controls with the repeat delay first wait it out).
    void Arrastra(int x1, int y1, int x2, int y2, bool derecho = false, int espera = 1) {
        // One frame without a button registers the controls for the current sample, so that the
        // press lands on them. With espera 1 the button is then down for two steps at the start
        // and one at the target before it is released there.
        Frame();
        Raton(x1, y1, !derecho, derecho);
        for (int i = 0; i < espera; ++i) Raton(x1, y1, !derecho, derecho);
        for (int i = 0; i < espera; ++i) Raton(x2, y2, !derecho, derecho);
        Raton(x2, y2, false, false);
    }

    std::vector<float> Valores(const C_Sample* s) {
        const float* d = s->DameMuestra();
        // Copies the data, so the result stays usable after the sample is edited or replaced. A
        // sample without data gives an empty vector.
        return d ? std::vector<float>(d, d + s->DameTamMuestra()) : std::vector<float>();
    }
};

// ---------------------------------------------------------------------------------------------
// Without a sample

TEST_F(SampleEd, WithoutASampleOnlyTheConversionsAndExitReactAndConversionStillCutsVoices) {
    // Instrument 1 plays; the current instrument is 2, which does not exist.
    C_Sample* otro = Pon(100, 1, Rampa);
    Voz(0);
    m_pEditor->PonSubInstrActual(2);
    Frame();
    Frame();
    EXPECT_EQ(nullptr, DameSampleActualEd());
    EXPECT_EQ(3, BotonesPagina());

    Click(150, 520);  // where SelAll would be
    EXPECT_FALSE(otro->DameSelActiva());

    const int paradas = Timer()->stops;
    Click(760, 520);  // "Conv."
    EXPECT_FALSE(m_pSndPlayer->DameCanalActivo(0));
    // The counter shows that mixing was stopped exactly once, and the check of the on flag that it
    // was started again afterwards.
    EXPECT_EQ(paradas + 1, Timer()->stops);
    EXPECT_TRUE(Timer()->on);
    // The playing sample belongs to the other instrument and must keep its data. A sign conversion
    // would have turned 5 into 5 - 32768 = -32763.
    EXPECT_EQ(5.0f, Valores(otro)[5]);
}

TEST_F(SampleEd, ExitButtonClosesThePage) {
    Pon(100, 1);
    Click(735, 585);
    EXPECT_FALSE(e->EsVisible(C_EntornoTracker::kPaginaSampleEd));
    EXPECT_TRUE(e->EsVisible(C_EntornoTracker::kPaginaPattern));
}

// ---------------------------------------------------------------------------------------------
// Loop type and loop points

TEST_F(SampleEd, LoopTypeButtonsSetTheTypeWithoutStoppingVoicesAndShowTheOneInUse) {
    C_Sample* s = Pon(800, 1);
    Voz(0);
    const int paradas = Timer()->stops;
    // Going 2, 1, 0 makes every later click a real change, so type 0 at the end cannot pass merely
    // because a new sample might start with it.
    for (int tipo : {2, 1, 0}) {
        SCOPED_TRACE(tipo);
        // The buttons are 25 wide and start every 30 pixels from column 2: type 2 lies at 62, and
        // the click at 67 falls inside it.
        Click(2 + 30 * tipo + 5, 520);
        EXPECT_EQ(tipo, s->DameTipoLoop());
        // Blits pile up over frames, so the list is emptied to leave only what the next frame
        // draws.
        video->blits.clear();
        Frame();
        int on = 0;
        for (const auto& b : video->BlitsDe(Pulsado()))
            if (b.que == "trozotam" && b.y == 515 && b.w == 25 && b.h == 20) {
                EXPECT_EQ(2 + 30 * tipo, b.x);
                ++on;
            }
        EXPECT_EQ(1, on);
    }
    // Changing the loop type leaves the data where it is, so, unlike the edits, it must neither
    // cut the voice nor touch the timer.
    EXPECT_TRUE(m_pSndPlayer->DameCanalActivo(0));
    EXPECT_EQ(paradas, Timer()->stops);
}

// Column 108 raises a point and column 126 lowers it; row 540 belongs to the start, row 560 to the
// end. A step is one frame, so stereo moves by two values: 100 becomes 102. From an odd stereo
// start of 1 a step down would give -1, which wraps in an unsigned value, so it has to stop at 0.
TEST_F(SampleEd, LoopStepButtonsMoveByOneFrameAndNeverCrossTheOtherPoint) {
    struct Caso {
        const char* que;
        int canales;
        uint32_t n, ini, fin;
        int x, y;  // the button
        uint32_t ini2, fin2;
    } casos[] = {
        {"start - goes up", 1, 800, 100, 200, 108, 540, 101, 200},
        {"start + goes down", 1, 800, 100, 200, 126, 540, 99, 200},
        {"start stays at the end", 1, 800, 200, 200, 108, 540, 200, 200},
        {"start stays at 0", 1, 800, 0, 200, 126, 540, 0, 200},
        {"end - goes up", 1, 800, 100, 200, 108, 560, 100, 201},
        {"end stays short of the data's end", 1, 800, 100, 798, 108, 560, 100, 798},
        {"end stays at the start", 1, 800, 200, 200, 126, 560, 200, 200},
        {"stereo start up", 2, 1000, 100, 200, 108, 540, 102, 200},
        {"stereo end down", 2, 1000, 100, 200, 126, 560, 100, 198},
        {"odd stereo start stops at 0", 2, 1000, 1, 200, 126, 540, 0, 200},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        C_Sample* s = Pon(c.n, c.canales);
        s->PonTipoLoop(kLoopNormal);
        s->PonLoopIni(c.ini);
        s->PonLoopFin(c.fin);
        Click(c.x, c.y);
        EXPECT_EQ(c.ini2, s->DameLoopIni());
        EXPECT_EQ(c.fin2, s->DameLoopFin());
    }
}

// The point follows the pointer's column itself, not the distance dragged: grabbing the start at
// 99 and moving to 105 gives 105, not 106. With 1598 values a column stands for 1598 / 799 = 2
// values, so a start of 100 is grabbed at column 50 and column 600 puts it at 1200.
TEST_F(SampleEd, LoopHandlesDragTheLoopPointsAndWinOverTheWaveform) {
    struct Caso {
        const char* que;
        uint32_t n;
        uint32_t ini, fin;
        int x1, y1, x2;
        uint32_t ini2, fin2;
    } casos[] = {
        // Drawn one to one the start handle is centred on column ini - 1: rectangle 89..109.
        {"start inside its handle", 800, 100, 700, 99, 258, 105, 105, 700},
        {"start dragged out", 800, 100, 700, 99, 258, 300, 300, 700},
        {"start stops at the end", 800, 100, 700, 99, 258, 750, 700, 700},
        {"end dragged", 800, 100, 700, 699, 500, 400, 100, 400},
        {"end stops at the start", 800, 100, 700, 699, 500, 20, 100, 100},
        {"end reaches the data's end", 800, 100, 700, 699, 500, 799, 100, 799},
        // Squeezed: handles at ini x 799 / n; the pointer's column maps to n x x / 799.
        {"squeezed start", 1598, 100, 1400, 50, 258, 600, 1200, 1400},
        {"squeezed end to the data's end", 1598, 100, 1400, 700, 500, 799, 100, 1598},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        C_Sample* s = Pon(c.n, 1);
        // A loop type other than none is needed, since without a loop the handles are not drawn.
        s->PonTipoLoop(kLoopNormal);
        s->PonLoopIni(c.ini);
        s->PonLoopFin(c.fin);
        // The handles keep the toolkit's repeat delay: 7 ticks of 40 ms before they follow.
        Arrastra(c.x1, c.y1, c.x2, c.y1, false, 20);
        EXPECT_EQ(c.ini2, s->DameLoopIni());
        EXPECT_EQ(c.fin2, s->DameLoopFin());
        // The press also lies over the waveform, so a range appearing here would mean that the
        // waveform had taken the drag from the handle.
        EXPECT_FALSE(s->DameSelActiva());
    }
}

// ---------------------------------------------------------------------------------------------
// Range

TEST_F(SampleEd, MouseRangeRunsBetweenAnchorAndPointerAndTheRightButtonClearsIt) {
    // Drawn one to one, a column is a frame: stereo columns 10 and 300 give values 20 and 600, and
    // the end is held one frame short of the data, at 499 of 500 or 998 of 1000. Squeezed, a
    // column maps to n x column / 799, rounded down: 400 x 8000 / 799 = 4005.006 gives 4005, and
    // column 799 reaches the full 8000.
    struct Caso {
        const char* que;
        int canales;
        uint32_t n;
        int x1, x2, y2;
        uint32_t ini, fin;
    } casos[] = {
        {"right to left", 1, 800, 100, 50, 300, 50, 100},
        {"mono never reaches the data's end", 1, 500, 10, 700, 300, 10, 499},
        {"stereo one to one", 2, 1000, 300, 10, 300, 20, 600},
        {"stereo stops a frame short of the end", 2, 1000, 10, 799, 300, 20, 998},
        {"squeezed, dragged below the waveform", 1, 8000, 400, 700, 560, 4005, 7008},
        {"squeezed to the right edge", 1, 8000, 0, 799, 300, 0, 8000},
        {"squeezed stereo stays on a left value", 2, 8002, 0, 400, 300, 0, 4006},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        C_Sample* s = Pon(c.n, c.canales);
        Arrastra(c.x1, 300, c.x2, c.y2);
        EXPECT_TRUE(s->DameSelActiva());
        EXPECT_EQ(c.ini, s->DameSelIni());
        EXPECT_EQ(c.fin, s->DameSelFin());
    }

    C_Sample* s = Pon(800, 1);
    Arrastra(100, 300, 200, 300);
    ASSERT_TRUE(s->DameSelActiva());
    Arrastra(400, 300, 400, 300, true);
    EXPECT_FALSE(s->DameSelActiva());
    // Clearing only switches the range off; its old start is kept, so code must check
    // DameSelActiva before it uses the limits.
    EXPECT_EQ(100u, s->DameSelIni());
}

TEST_F(SampleEd, SelectAllAndDeselect) {
    C_Sample* s = Pon(1234, 1);
    Click(150, 520);
    EXPECT_TRUE(s->DameSelActiva());
    EXPECT_EQ(0u, s->DameSelIni());
    // The end is exclusive, so selecting everything sets it to the length itself, one more than
    // the last index.
    EXPECT_EQ(1234u, s->DameSelFin());
    Click(150, 540);
    EXPECT_FALSE(s->DameSelActiva());
}

// ---------------------------------------------------------------------------------------------
// Edits

TEST_F(SampleEd, EveryEditStopsMixingAndCutsTheVoicesAroundTheChange) {
    // The range 100 to 200 holds 100 values, which gives 900 after Delete or Cut and 100 after
    // Crop. Paste inserts without replacing the range, hence 1100. Copy leaves the length alone
    // but is still expected to stop mixing and cut the voice.
    struct Caso {
        const char* que;
        int x, y;
        uint32_t longitud;
    } casos[] = {
        {"Delete", 150, 560, 900}, {"Crop", 150, 580, 100}, {"Cut", 220, 520, 900},
        {"Copy", 220, 540, 1000},  {"Paste", 220, 560, 1100},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        C_Sample* s = Pon(1000, 1, Rampa);
        s->PonSeleccion(100, 200, true);
        if (std::string(c.que) == "Paste") {
            // Paste gets a clipboard of its own with a matching channel count, so its result does
            // not hang on what the Cut and Copy cases left behind.
            delete[] pfCopyPasteBuffer;
            pfCopyPasteBuffer = new float[100]();
            dwSizeCopyPasteBuffer = 100;
            dwChannelsCopyPasteBuffer = 1;
        }
        Voz(3);
        const int paradas = Timer()->stops;
        Click(c.x, c.y);
        EXPECT_EQ(c.longitud, s->DameTamMuestra());
        // With the voice cut, nothing is still playing this sample when Pon deletes it in the next
        // case.
        EXPECT_FALSE(m_pSndPlayer->DameCanalActivo(3));
        EXPECT_EQ(paradas + 1, Timer()->stops);
        EXPECT_TRUE(Timer()->on);
    }
}

TEST_F(SampleEd, CopyCutAndPasteGoThroughTheClipboard) {
    C_Sample* s = Pon(1000, 1, Rampa);
    s->PonSeleccion(100, 200, true);
    Click(220, 540);  // Copy
    ASSERT_NE(nullptr, pfCopyPasteBuffer);
    EXPECT_EQ(100u, dwSizeCopyPasteBuffer);
    EXPECT_EQ(1u, dwChannelsCopyPasteBuffer);
    // The copy starts at value 100 of the ramp, so entry 50 holds 150.
    EXPECT_EQ(150.0f, pfCopyPasteBuffer[50]);

    // An empty range that is switched on serves as an insertion point: the 100 copied values go in
    // front, and the old value 0 moves to index 100.
    s->PonSeleccion(0, 0, true);
    Click(220, 560);  // Paste at the start
    ASSERT_EQ(1100u, s->DameTamMuestra());
    EXPECT_EQ(100.0f, Valores(s)[0]);
    EXPECT_EQ(0.0f, Valores(s)[100]);
    EXPECT_FALSE(s->DameSelActiva());

    // Paste needs a range; the clipboard stays for later.
    Click(220, 560);
    EXPECT_EQ(1100u, s->DameTamMuestra());
    EXPECT_EQ(100u, dwSizeCopyPasteBuffer);

    // A cut takes the range out and into the clipboard.
    s->PonSeleccion(0, 100, true);
    // The range covers exactly the values pasted before, so the cut restores the original 1000
    // values and the clipboard again begins with 100.
    Click(220, 520);
    EXPECT_EQ(1000u, s->DameTamMuestra());
    EXPECT_EQ(0.0f, Valores(s)[0]);
    EXPECT_EQ(100u, dwSizeCopyPasteBuffer);
    EXPECT_EQ(100.0f, pfCopyPasteBuffer[0]);

    // A cut without a range empties the clipboard; so does a copy.
    Click(220, 520);
    // The cut before has also dropped the range, so this one finds nothing to take: the clipboard
    // is emptied and the sample keeps its 1000 values.
    EXPECT_EQ(nullptr, pfCopyPasteBuffer);
    EXPECT_EQ(0u, dwSizeCopyPasteBuffer);
    EXPECT_EQ(1000u, s->DameTamMuestra());

    // The keyboard reaches the same commands through the page, without a record.
    ASSERT_NE(nullptr, ComandosPaginas.SeleccionTodo);
    ASSERT_NE(nullptr, ComandosPaginas.CopySeleccion);
    ComandosPaginas.SeleccionTodo(nullptr);
    ComandosPaginas.CopySeleccion(nullptr);
    // A size of 1000 proves both commands at once: the whole sample was selected first, and that
    // range was then copied.
    EXPECT_EQ(1000u, dwSizeCopyPasteBuffer);
}

// The mono sample has an active range and the clipboard is filled, which leaves the channel count
// as the only reason to refuse. The size of 200 counts values, that is 100 stereo frames, and has
// to survive the refusal.
TEST_F(SampleEd, PasteOfTheOtherChannelCountChangesNothing) {
    C_Sample* estereo = Pon(1000, 2, Rampa);
    estereo->PonSeleccion(0, 200, true);
    Click(220, 540);
    ASSERT_EQ(2u, dwChannelsCopyPasteBuffer);

    C_Sample* mono = Pon(500, 1, Rampa);
    mono->PonSeleccion(10, 20, true);
    Click(220, 560);
    EXPECT_EQ(500u, mono->DameTamMuestra());
    EXPECT_EQ(200u, dwSizeCopyPasteBuffer);
    EXPECT_NE(nullptr, pfCopyPasteBuffer);
}

// The conversion swaps signed and unsigned 16-bit readings, which moves a value by 32768 towards
// the other half: 0 becomes -32768, -1 becomes 32767 and 32767 becomes -1.
TEST_F(SampleEd, SignConversionFlipsTheValues) {
    const float antes[] = {0.0f, -1.0f, 32767.0f, -32768.0f, 5.0f};
    C_Sample* s = Pon(5, 1, [&](uint32_t i) { return antes[i]; });
    Click(755, 520);
    const std::vector<float> v = Valores(s);
    ASSERT_EQ(5u, v.size());
    EXPECT_EQ(-32768.0f, v[0]);
    EXPECT_EQ(32767.0f, v[1]);
    EXPECT_EQ(-1.0f, v[2]);
    EXPECT_EQ(0.0f, v[3]);

    Click(755, 540);  // "ConvW" changes no value
    EXPECT_EQ(v, Valores(s));
}

TEST_F(SampleEd, DoCloneRepointsACloneAtTheChosenSource) {
    C_Sample* fuente = Pon(300, 1, Rampa, 0, 0);
    Pon(50, 1, Cero, 1, 3);
    C_Sample* clon = Pon(10, 1, Cero, 1, 0);
    // Turns the sample into a clone that has no source instrument yet, the state from which the
    // button has to link it.
    clon->SetClonedID(nullptr, kClonSinInstrumento, 0);
    m_pEditor->PonSubInstrActual(2);
    m_pEditor->PonSampleActual(0);
    // The source is chosen with a 1-based instrument number, whereas the clone stores it 0-based,
    // so 1 here is read back as 0 below.
    m_pEditor->PonSubInstrOrigActual(1);
    m_pEditor->PonSampleOrigActual(0);
    Frame();
    Frame();
    ASSERT_EQ(clon, DameSampleActualEd());
    const int conclon = BotonesPagina();
    // The clone's source lines are printed over the left corner.
    const int textoclon = video->CuentaPixeles(10, 538, 200, 28, colFont2);

    Click(30, 580);
    EXPECT_EQ(kSampleClon, clon->GetSampleType());
    EXPECT_EQ(0, clon->GetClonedInstr());
    // Equal pointers show that the clone shares the source's data and holds no copy, so the source
    // must outlive any use of the clone.
    EXPECT_EQ(fuente->DameMuestra(), clon->DameMuestra());
    EXPECT_EQ(300u, clon->DameTamMuestra());

    // A normal sample has no "Do Clone" button.
    m_pEditor->PonSampleActual(3);
    Frame();
    Frame();
    EXPECT_EQ(conclon - 1, BotonesPagina());
    // The margin of 100 pixels leaves room for other text in that corner and still requires the
    // clone's lines to be gone.
    EXPECT_LT(video->CuentaPixeles(10, 538, 200, 28, colFont2) + 100, textoclon);
}

// ---------------------------------------------------------------------------------------------
// Drawing

TEST_F(SampleEd, WaveformIsDrawnOneToOneUpTo800ValuesAndSqueezedAbove) {
    // One spike at value 400: full scale is 65 pixels below the centre line (379 + 65).
    struct Caso {
        uint32_t n;
        // The two cases swap the columns: value 400 appears at column 400 one to one, but near 400
        // / (1600 / 799) = 199.75 when squeezed. A wrong scale would therefore light the column
        // that has to stay dark.
        int encendido, apagado;  // the spike's column, and one that must stay dark
    } casos[] = {{800, 400, 200}, {1600, 200, 400}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.n);
        Pon(c.n, 1, [](uint32_t i) { return i == 400 ? 32767.0f : 0.0f; });
        Frame();
        EXPECT_EQ(collines, video->Pixel(c.encendido, 444));
        EXPECT_NE(collines, video->Pixel(c.apagado, 444));
    }

    // 800 frames of stereo: 798 points a channel, so 797 lit columns a line.
    Pon(1600, 2, [](uint32_t i) { return i % 2 ? -16384.0f : 16384.0f; });
    Frame();
    // Half of full scale is about 32.5 pixels, cut to 32. Positive values go down and negative
    // ones up, so the left line lies 32 below its centre at 313 and the right one 32 above its
    // centre at 444.
    EXPECT_EQ(797, video->CuentaPixeles(0, 313 + 32, 800, 1, collines));
    EXPECT_EQ(797, video->CuentaPixeles(0, 444 - 32, 800, 1, collines));
    EXPECT_EQ(799, video->CuentaPixeles(0, 313, 800, 1, collines));
    EXPECT_EQ(799, video->CuentaPixeles(0, 444, 800, 1, collines));

    // Values beyond the 16-bit range and values that are not numbers stay inside the band.
    Pon(3, 1, [](uint32_t i) { return i == 0 ? 1e30f : (i == 1 ? -1e30f : NAN); });
    Frame();
    EXPECT_EQ(collines, video->Pixel(0, 379 + 65));
    // Converting a value that is not a number, or one too large, to an integer is undefined in
    // C++, so it must be handled before the conversion: such a non-number lands on the centre line
    // and 1e30 is held at 65.
    EXPECT_EQ(SampleEdDesplazamiento(NAN), 0);
    EXPECT_EQ(SampleEdDesplazamiento(-32768.0f), -65);
}

// The limit lies between 800 and 801 values, and only a voice playing the sample on show is
// marked. Value 500 falls on column 498 for 801 values (500 / 1.0025 = 498.75) and on column 99
// for 4000.
TEST_F(SampleEd, PlayingVoicesAreMarkedOnceTheSampleIsSqueezed) {
    struct Caso {
        uint32_t n;
        int instr;  // of the voice
        bool marca;
    } casos[] = {{800, 0, false}, {801, 0, true}, {4000, 0, true}, {4000, 1, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.n);
        Pon(c.n, 1);
        if (c.instr != 0) Pon(c.n, 1, Cero, c.instr);
        Voz(0, c.instr);
        C_CanalMixer* v = m_pSndPlayer->DameMixer()->DameCanal(0);
        // The position is set by hand, counted from the voice's own start, so the expected column
        // does not depend on how much has been mixed.
        v->pos = v->inicio + 500;
        Frame();
        const int x = static_cast<int>(500 / (c.n / 799.0));
        // Counts one column over the 262 rows of the waveform area. A marker fills nearly all of
        // it, while a silent sample lights little more than its centre line, hence the limits 255
        // and 2.
        const int lit = video->CuentaPixeles(x, 248, 1, 262, collines);
        if (c.marca)
            EXPECT_GE(lit, 255);
        else
            EXPECT_LE(lit, 2);
        // The voice is stopped so that it is not left playing a sample that the next Pon deletes.
        m_pSndPlayer->StopCanal(0);
    }
}

// The marker is 19 wide, starts 9 columns left of the loop point and is clipped to columns 0 to
// 798. A start of 3 would begin at -6, so 6 columns are skipped and 13 remain; 805 begins at 796
// and keeps 3; 809 would begin at 800 and is left out.
TEST_F(SampleEd, LoopMarkersAreClippedAtBothEdges) {
    struct Caso {
        uint32_t ini;
        std::string que;  // "" = no marker
        int x, sx, w;
    } casos[] = {
        {3, "trozo1", 0, 6, 13},      {0, "trozo1", 0, 9, 10},   {400, "bitmap", 391, 0, 0},
        {788, "bitmap", 779, 0, 0},   {805, "trozo1", 796, 0, 3}, {809, "", 0, 0, 0},
    };
    const int id = static_cast<int>(GetBitmapID(kBitmapLoopIni, false));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ini);
        C_Sample* s = Pon(800, 1);
        s->PonTipoLoop(kLoopNormal);
        s->PonLoopIni(c.ini);
        s->PonLoopFin(c.ini);
        video->blits.clear();
        Frame();
        const auto b = video->BlitsDe(id);
        if (c.que.empty()) {
            EXPECT_TRUE(b.empty());
            continue;
        }
        ASSERT_EQ(1u, b.size());
        EXPECT_EQ(c.que, b[0].que);
        EXPECT_EQ(c.x, b[0].x);
        EXPECT_EQ(248, b[0].y);
        // Source offset and width are compared only for a partial blit; the table holds plain
        // zeros there for whole ones.
        if (c.que == "trozo1") {
            EXPECT_EQ(c.sx, b[0].sx);
            EXPECT_EQ(c.w, b[0].w);
        }
    }

    C_Sample* s = Pon(800, 1);
    s->PonLoopIni(400);
    s->PonTipoLoop(kLoopNinguno);
    video->blits.clear();
    Frame();
    EXPECT_TRUE(video->BlitsDe(id).empty());
}

// An empty range still shows one column, and 798 is the last one used, so 799 to 799 is drawn at
// 798. Squeezed, 4000 / (8000 / 799) = 399.5 starts at 399, and the end at 799 gives a width of
// 400. A range ending past column 799 gets no highlight.
TEST_F(SampleEd, RangeIsHighlightedFromThePressedLook) {
    struct Caso {
        uint32_t n;
        uint32_t ini, fin;
        int x, w;  // w 0: no highlight
    } casos[] = {
        {800, 100, 200, 100, 100}, {800, 300, 300, 300, 1}, {800, 799, 799, 798, 1},
        {800, 0, 800, 0, 0},       {8000, 4000, 8000, 399, 400}, {8000, 0, 0xFFFFFFFFu, 0, 0},
        {0, 0, 0, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.n * 1000 + c.ini);
        C_Sample* s = Pon(c.n, 1);
        s->PonSeleccion(c.ini, c.fin, true);
        video->blits.clear();
        Frame();
        std::vector<CFakeVideo::Blit> resalte;
        // The row filter leaves out pressed buttons, which are cut from the same bitmap but drawn
        // lower down.
        for (const auto& b : video->BlitsDe(Pulsado()))
            if (b.que == "trozotam" && b.y == 248) resalte.push_back(b);
        if (c.w == 0) {
            EXPECT_TRUE(resalte.empty());
            continue;
        }
        ASSERT_EQ(1u, resalte.size());
        EXPECT_EQ(c.x, resalte[0].x);
        EXPECT_EQ(c.w, resalte[0].w);
        EXPECT_EQ(262, resalte[0].h);
        // Source and target columns match, so the highlight shows the part of the pressed picture
        // that belongs at that very place.
        EXPECT_EQ(c.x, resalte[0].sx);
    }
}

}  // namespace
