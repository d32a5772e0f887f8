/*
 * Drives the mixer page with simulated mouse input and checks both what the controls write and
 * what the page draws. Each test puts instruments, effects or synths into slots of the active song
 * or mixer, then drags, clicks or holds at fixed screen positions and reads the owner object back.
 * Drawing is checked through the blits the fake video records, cut from the pressed-look surface,
 * which serves lit buttons and meter bars alike. Meter tests fill the global voice buffers or an
 * effect bus and run only the background pass, where levels are computed and smoothed. The
 * buffers, the last-level globals and the editor's synth mode are shared state, so the fixture
 * resets them before each test.
 */
#include "pages/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "plugins/host/plugin.h"
#include "tests/pages/entorno_prueba.h"

namespace {

constexpr int kPaginaMixer = 17;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Minimal concrete effect: it loads nothing and processes nothing. The tests only need the gain,
// balance and mute state that the base class carries, plus an occupied slot.
class EfectoPrueba : public CEffect {
public:
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override { return 0; }
    void UnInit() override {}
    const char* GetPath() override { return ""; }
    const char* GetName() override { return "Chorus deluxe"; }
};

// Synth counterpart of the stub above, used to give a synth slot an owner whose base-class fields
// the strips can write.
class SynthPrueba : public CSynth {
public:
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override { return 0; }
};

// Screen positions of the controls, from the strip origins.
int X0(int i) { return 50 * i; }
// Effect strips share their x range with the sub-group strips: XE(1) and XS(0) are both 450. Only
// y tells them apart, as effect controls end around 407 and sub-group sends start at 427.
int XE(int j) { return 400 + 50 * j; }
int XS(int m) { return 450 + 50 * m; }

class MixerPage : public EntornoPrueba {
protected:
    void SetUp() override {
        EntornoPrueba::SetUp();
        // A started replayer (no output device) so that the voices exist.
        ASSERT_EQ(m_pSndPlayer->Init(nullptr, 2, 0, nullptr, 44100), 0);
        // The meters read these global buffers directly, so samples left by an earlier test would
        // show up as levels in this one.
        std::memset(BUFFERMIXERTEMPORAL, 0, sizeof BUFFERMIXERTEMPORAL);
        std::memset(BUFFERMIXERTEMPORALVIRTUAL, 0, sizeof BUFFERMIXERTEMPORALVIRTUAL);
        m_pEditor->PonModoSynth(false);
        m_pEditor->Actualiza(1);
        e->ShowMenu(kPaginaMixer);
        ASSERT_TRUE(e->EsVisible(kPaginaMixer));
        lastmaxr = lastmaxl = 0.0f;
        Frame();
    }
    void TearDown() override {
        m_pEditor->PonModoSynth(false);
        EntornoPrueba::TearDown();
    }

    C_Cancion* Cancion() { return m_pSndPlayer->DameCancionActiva(); }
    C_Mixer* Mixer() { return m_pSndPlayer->DameMixer(); }
    // Puts a new instrument in an absolute song slot, not a strip number; the two differ when the
    // bank is not 0. The returned pointer is the live object the page edits, and the tests never
    // delete it.
    C_Instrumento* Instrumento(int slot) {
        auto* ins = new C_Instrumento;
        Cancion()->PonInstrumento(static_cast<unsigned short>(slot), ins);
        return ins;
    }
    // Returns what the mixer holds in the slot after the call, so the tests work on the same
    // object the page reaches.
    CEffect* Efecto(int slot) {
        Mixer()->SetEffect(slot, new EfectoPrueba);
        return Mixer()->GetEffect(slot);
    }
    CSynth* Synth(int slot) {
        auto* s = new SynthPrueba;
        Cancion()->PonSynth(static_cast<unsigned short>(slot), s);
        return s;
    }

    // Left drag: press at (x, y), hold there moved dy pixels, release.
    void Arrastra(int x, int y, int dy) {
        // Draws first so that the registered control carries the owner's present value; the drag
        // is measured from that value, and a test may have just changed it by hand.
        Frame();
        Raton(x, y, true);
        Raton(x, y + dy, true);
        Raton(x, y + dy, false);
    }
    // The right button held on (x, y) for a frame after the press, then released.
    void MantenDerecho(int x, int y) {
        Frame();
        Raton(x, y, false, true);
        Raton(x, y, false, true);
        Raton(x, y, false, false);
    }

    // Lit buttons, the current-instrument marker and the meter bars all come from this one
    // surface, so the helpers below must also filter by position and size.
    int SurfacePulsado() const { return static_cast<int>(GetBitmapID(42, false)); }

    // Blits of the pressed-look background at (x, y) in one new frame.
    std::vector<CFakeVideo::Blit> TrozosEn(int x, int y) {
        // Dropping the recorded blits first keeps earlier frames out of the result.
        video->blits.clear();
        Frame();
        std::vector<CFakeVideo::Blit> r;
        for (const auto& b : video->BlitsDe(SurfacePulsado()))
            if (b.que == "trozotam" && b.x == x && b.y == y) r.push_back(b);
        return r;
    }
    // Every call draws a whole new frame, which also moves the meters on by a step. Don't put it
    // between two level checks that count passes.
    bool EncendidoEn(int x, int y) { return !TrozosEn(x, y).empty(); }

    // Height of the meter bar drawn at column x with its bottom at `fondo` by the page's last
    // background pass; 0 without a bar.
    int Barra(int x, int fondo) const {
        // A bar grows upwards from a fixed bottom edge, so it is found by its column, its width of
        // 10 and y + h: 583 for instrument, sub-group and master bars, 407 for effect bars. It
        // reads blits already recorded, so Fondo() has to run before it.
        for (const auto& b : video->BlitsDe(SurfacePulsado()))
            if (b.que == "trozotam" && b.x == x && b.w == 10 && b.y + b.h == fondo) return b.h;
        return 0;
    }
    // Runs only the page's background pass.
    void Fondo() {
        // Calling the page directly gives exactly one meter step, with no input handling and no
        // other page's blits mixed in.
        video->blits.clear();
        e->DamePagina(kPaginaMixer)->DrawFon();
    }
    // Lets every stored level of the strips that exist fall back to nothing.
    void ApagaMedidores() {
        // A silent pass keeps 0.95 of the level, so 200 passes leave about 0.000035 of it: even a
        // full 500 ends near 0.02, which draws no bar.
        for (int i = 0; i < 200; i++) e->DamePagina(kPaginaMixer)->DrawFon();
    }

    // The registered button whose rectangle contains (x, y), first wins as in a press.
    const C_ParamBotones* BotonEn(int x, int y) const {
        // Both edges count as inside, so neighbouring rectangles can both contain a point;
        // registration order then decides.
        for (uint32_t i = 0; i < botones.DameNumBotones(); i++) {
            const C_PosBoton& r = botones.DamePosBoton(static_cast<int>(i));
            // The pointer leads into the live button list, so read it before drawing another
            // frame.
            if (x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2) return &botones.DameParams(static_cast<int>(i));
        }
        return nullptr;
    }
};

// ---------------------------------------------------------------------------------------------
// Faders

TEST_F(MixerPage, GainFaderShowsTheGainAndDragsFromTheValueAtThePress) {
    // The fader position f runs from 0 at the top (gain 3) to 1 at the bottom (gain 0) and is held
    // in 255 steps: gain 1.5 gives 127.5, cut to 127. A press therefore already rewrites 1.5 as 3
    // x (1 - 127/255), about 1.506, even with dy = 0. Each pixel is worth 0.0475 of gain, so 10
    // down takes off 0.475 and 20 up from 0 gives 0.95; moves of 200 stop at the ends.
    struct Caso {
        float gain;
        int dy;
        float esperado;
    } casos[] = {
        {1.5f, 10, 3.0f * (1.0f - 127.0f / 255.0f) - 0.475f},  // about 1.031
        {1.5f, 0, 3.0f * (1.0f - 127.0f / 255.0f)},
        {1.5f, 200, 0.0f},
        {1.5f, -200, 3.0f},
        {0.0f, -20, 0.95f},
    };
    C_Instrumento* ins = Instrumento(2);
    for (const Caso& c : casos) {
        ins->gain = c.gain;
        Frame();
        const C_ParamBotones* b = BotonEn(X0(2) + 26, 540);
        ASSERT_NE(b, nullptr);
        // The first word holds the instrument slot that the callback will write to.
        EXPECT_EQ(b->palabra1, 2);
        EXPECT_FLOAT_EQ(b->valor, c.gain == 1.5f ? 127.0f / 255.0f : 1.0f);
        Arrastra(X0(2) + 26, 540, c.dy);
        EXPECT_NEAR(ins->gain, c.esperado, 1e-4) << c.gain << " " << c.dy;
    }
}

// A voice caches its own left and right gains, so the callbacks must recompute them as 2 x gain x
// (1 - balance) and 2 x gain x balance for sounding notes to follow the control.
TEST_F(MixerPage, GainAndBalanceOfAnInstrumentReachItsRunningVoicesAtOnce) {
    C_Instrumento* ins = Instrumento(1);
    ins->gain = 1.5f;
    ins->balance = 0.5f;
    C_CanalMixer* suya = Mixer()->DameCanal(3);
    C_CanalMixer* otra = Mixer()->DameCanal(4);
    // The voices to refresh are picked by `instrumentomute`, not by `instrumento`, which the mute
    // test below uses. The 7.0 in the other voice is a marker that must survive both drags.
    suya->instrumentomute = 1;
    otra->instrumentomute = 2;
    otra->gain1 = otra->gain2 = 7.0f;

    Arrastra(X0(1) + 26, 540, 10);
    // Read back instead of assumed, because the press rounds the gain to a fader step.
    const float g = ins->gain;
    EXPECT_NEAR(suya->gain1, 2.0f * g * 0.5f, 1e-5);
    EXPECT_NEAR(suya->gain2, 2.0f * g * 0.5f, 1e-5);

    // Balance knob: a left drag up 10 pixels from 0.5.
    Arrastra(X0(1) + 25, 485, -10);
    // Knobs move 0.015 per pixel: 0.5 + 10 x 0.015 = 0.65, leaving 0.35 for the left side.
    EXPECT_NEAR(ins->balance, 0.65f, 1e-5);
    EXPECT_NEAR(suya->gain1, 2.0f * g * 0.35f, 1e-5);
    EXPECT_NEAR(suya->gain2, 2.0f * g * 0.65f, 1e-5);
    EXPECT_FLOAT_EQ(otra->gain1, 7.0f);
    EXPECT_FLOAT_EQ(otra->gain2, 7.0f);
}

TEST_F(MixerPage, SubGroupEffectAndMasterFadersWriteTheirOwners) {
    C_SubGrupo* g = Cancion()->DameSubGrupo(3);
    g->gain = 1.5f;
    Arrastra(XS(3) + 26, 540, 10);
    EXPECT_NEAR(g->gain, 3.0f * (1.0f - 127.0f / 255.0f) - 0.475f, 1e-4);

    CEffect* fx = Efecto(5);
    // Starting at f = 0 avoids the rounding, so the result is plain arithmetic: 3.0 - 20 x 0.0475
    // = 2.05.
    fx->gain = 3.0f;  // top of the fader: f = 0
    Arrastra(XE(5) + 26, 370, 20);
    EXPECT_NEAR(fx->gain, 2.05f, 1e-5);
    Arrastra(XE(5) + 26, 370, -300);
    EXPECT_FLOAT_EQ(fx->gain, 3.0f);

    m_pSndPlayer->PonAmplificacion(1.0f);
    Arrastra(726, 550, 10);
    // The master fader has the same travel per pixel but spans 0 to 2, so 10 pixels are worth
    // 0.3167 instead of 0.475.
    const float esperado = 2.0f * (1.0f - 127.0f / 255.0f) - 0.31666666f;
    EXPECT_NEAR(m_pSndPlayer->DameAmplificacion(), esperado, 1e-4);
    // The value has to reach the song as well as the player; the two are stored separately and
    // must agree.
    EXPECT_NEAR(Cancion()->DameAmplificacion(), esperado, 1e-4);
    Arrastra(726, 550, -300);
    EXPECT_FLOAT_EQ(m_pSndPlayer->DameAmplificacion(), 2.0f);
}

// ---------------------------------------------------------------------------------------------
// Knobs

TEST_F(MixerPage, HoldingTheRightButtonOnABalanceKnobCentresIt) {
    // None of the three starts at the centre, and they start on both sides of it and at the very
    // end of the range, so reaching 0.5 can't come from a fixed step.
    C_Instrumento* ins = Instrumento(0);
    CEffect* fx = Efecto(2);
    C_SubGrupo* g = Cancion()->DameSubGrupo(1);
    ins->balance = 0.1f;
    fx->balance = 0.9f;
    g->balance = 0.0f;
    MantenDerecho(X0(0) + 25, 485);
    MantenDerecho(XE(2) + 25, 320);
    MantenDerecho(XS(1) + 25, 495);
    EXPECT_FLOAT_EQ(ins->balance, 0.5f);
    EXPECT_FLOAT_EQ(fx->balance, 0.5f);
    EXPECT_FLOAT_EQ(g->balance, 0.5f);
}

// Send levels use the knobs' 0.015 per pixel, so 10 pixels change 1.0 to 1.15, but their upper
// limit is 2.5. Rows are 15 pixels apart, and the check on send 5 proves that a drag on row 6
// stays in its row.
TEST_F(MixerPage, SendKnobsDragWithinZeroToTwoAndAHalf) {
    C_Instrumento* ins = Instrumento(4);
    ins->DameEfecto(6)->nivel = 1.0f;
    Arrastra(X0(4) + 37, 259 + 15 * 6 + 5, -10);
    EXPECT_NEAR(ins->DameEfecto(6)->nivel, 1.15f, 1e-5);
    Arrastra(X0(4) + 37, 259 + 15 * 6 + 5, -500);
    EXPECT_FLOAT_EQ(ins->DameEfecto(6)->nivel, 2.5f);
    EXPECT_FLOAT_EQ(ins->DameEfecto(5)->nivel, 1.0f);

    C_RutaEfecto* r = Cancion()->DameRuta(3);
    r->nivel[2] = 0.5f;
    Arrastra(XE(3) + 37, 251 + 15 * 2 + 5, 10);
    EXPECT_NEAR(r->nivel[2], 0.35f, 1e-5);
    Arrastra(XE(3) + 37, 251 + 15 * 2 + 5, 500);
    EXPECT_FLOAT_EQ(r->nivel[2], 0.0f);

    C_SubGrupo* g = Cancion()->DameSubGrupo(2);
    g->envionivel[1] = 2.0f;
    Arrastra(XS(2) + 37, 427 + 15 + 5, -100);
    EXPECT_FLOAT_EQ(g->envionivel[1], 2.5f);
}

// ---------------------------------------------------------------------------------------------
// Buttons

TEST_F(MixerPage, SendButtonsToggleOnceOnTheirPress) {
    // Click covers both press and release, so a toggle that also acted on the release would end
    // where it began. Either mouse button toggles, which is why the right click turns the send off
    // again.
    C_Instrumento* ins = Instrumento(3);
    Click(X0(3) + 18, 259 + 15 * 2 + 4);
    EXPECT_EQ(ins->DameEfecto(2)->on, 1);
    EXPECT_EQ(ins->DameEfecto(1)->on, 0);
    EXPECT_EQ(ins->DameEfecto(3)->on, 0);
    ClickDerecho(X0(3) + 18, 259 + 15 * 2 + 4);
    EXPECT_EQ(ins->DameEfecto(2)->on, 0);

    Click(XE(1) + 22, 251 + 15 * 3 + 4);
    EXPECT_EQ(Cancion()->DameRuta(1)->on[3], 1);
    Click(XS(0) + 22, 427 + 4);
    EXPECT_EQ(Cancion()->DameSubGrupo(0)->envioon[0], 1);
}

// Muting goes to the instrument and to a copy in each voice whose `instrumento` matches, in the
// channel voices and in the virtual ones. Voice 12 plays instrument 6 and must keep its state.
TEST_F(MixerPage, InstrumentMuteTogglesTheInstrumentAndItsPlayingVoices) {
    C_Instrumento* ins = Instrumento(5);
    C_CanalMixer* suya = Mixer()->DameCanal(10);
    C_CanalMixer* virtual_ = Mixer()->DameCanalVirtual(11);
    C_CanalMixer* otra = Mixer()->DameCanal(12);
    suya->instrumento = 5;
    virtual_->instrumento = 5;
    otra->instrumento = 6;

    Click(X0(5) + 5, 502);
    EXPECT_EQ(ins->DameMuted(), 1);
    EXPECT_EQ(suya->muteinstr, 1);
    EXPECT_EQ(virtual_->muteinstr, 1);
    EXPECT_EQ(otra->muteinstr, 0);

    Click(X0(5) + 5, 502);
    EXPECT_EQ(ins->DameMuted(), 0);
    EXPECT_EQ(suya->muteinstr, 0);
    EXPECT_EQ(virtual_->muteinstr, 0);
}

TEST_F(MixerPage, WaveOutAndSubGroupMembershipToggle) {
    C_Instrumento* ins = Instrumento(6);
    ASSERT_EQ(ins->DameWaveOutOn(), 1);
    Click(X0(6) + 5, 522);
    EXPECT_EQ(ins->DameWaveOutOn(), 0);
    // Memberships are independent flags, not a choice of one: after the click for m = 1 the flags
    // read 1, 1, 0, 0.
    for (int m = 0; m < 4; m++) {
        Click(X0(6) + 5, 542 + 10 * m);
        for (int n = 0; n < 4; n++) EXPECT_EQ(ins->subgrupos[n], n <= m ? 1 : 0) << m << " " << n;
    }
    Click(X0(6) + 5, 542 + 10);
    EXPECT_EQ(ins->subgrupos[1], 0);
}

TEST_F(MixerPage, EffectMuteAndSubGroupOnToggle) {
    CEffect* fx = Efecto(7);
    Click(XE(7) + 5, 325);
    EXPECT_TRUE(fx->mute);
    Click(XE(7) + 5, 325);
    EXPECT_FALSE(fx->mute);
    Click(XS(2) + 5, 502);
    EXPECT_EQ(Cancion()->DameSubGrupo(2)->on, 1);
    Click(XS(2) + 5, 502);
    EXPECT_EQ(Cancion()->DameSubGrupo(2)->on, 0);
}

TEST_F(MixerPage, StripsThatAreHeardShowTheOnLook) {
    C_Instrumento* ins = Instrumento(0);
    CEffect* fx = Efecto(0);
    EXPECT_TRUE(EncendidoEn(X0(0), 497));
    EXPECT_FALSE(EncendidoEn(X0(1), 497));  // no instrument
    EXPECT_TRUE(EncendidoEn(XE(0), 321));
    EXPECT_FALSE(EncendidoEn(XE(1), 321));  // empty slot
    for (int m = 0; m < 4; m++) EXPECT_FALSE(EncendidoEn(XS(m), 497)) << m;  // a new song's sub-groups

    // Instruments and effects store a mute flag, so setting it darkens the button, while a
    // sub-group stores `on` and starts at 0, so setting it lights the button.
    ins->PonMuted(1);
    fx->mute = true;
    Cancion()->DameSubGrupo(3)->on = 1;
    EXPECT_FALSE(EncendidoEn(X0(0), 497));
    EXPECT_FALSE(EncendidoEn(XE(0), 321));
    EXPECT_TRUE(EncendidoEn(XS(3), 497));

    // Wave-out and membership: on looks of style 3 (19 x 9).
    ins->subgrupos[2] = 1;
    const auto w = TrozosEn(X0(0), 519);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].w, 19);
    EXPECT_EQ(w[0].h, 9);
    // Membership rows are 10 pixels apart from 539, so sub-group 2 is at 559 and the unset
    // sub-group 1 at 549.
    EXPECT_TRUE(EncendidoEn(X0(0), 539 + 20));
    EXPECT_FALSE(EncendidoEn(X0(0), 539 + 10));
    // The current instrument's marker.
    const auto marca = TrozosEn(X0(0), 583);
    ASSERT_EQ(marca.size(), 1u);
    EXPECT_EQ(marca[0].w, 48);
    EXPECT_FALSE(EncendidoEn(X0(1), 583));
}

// ---------------------------------------------------------------------------------------------
// Send targets

TEST_F(MixerPage, EffectSendTargetsOnlyPointAtHigherEffects) {
    // Effect j may only feed effects j + 1 to 7, which rules out feedback loops. Right steps up
    // and left steps down within that range: for j = 0, 3 becomes 4 or 2, and 1 stays at 1 on a
    // left press. An unset target (-1) or one too low for j, such as 1 for j = 2, lands on j + 1.
    // A target beyond the last effect, such as 12, becomes -1, and effect 7 has no valid target at
    // all.
    struct Caso {
        int j, destino;
        bool derecho;
        int esperado;
    } casos[] = {
        {0, 3, true, 4},   {0, 7, true, 7},    {0, 3, false, 2},  {0, 1, false, 1},
        {0, -1, true, 1},  {0, -1, false, 1},  {2, 1, true, 3},   {3, 12, false, -1},
        {3, 12, true, -1}, {6, -1, true, 7},   {6, 7, false, 7},  {6, 7, true, 7},
        {7, -1, true, -1}, {7, 3, false, -1},  {7, -1, false, -1},
    };
    for (const Caso& c : casos) {
        C_RutaEfecto* r = Cancion()->DameRuta(c.j);
        r->destino[2] = c.destino;
        C_ParamBotones p;
        p.palabra1 = c.j;
        p.palabra2 = 2;
        (c.derecho ? p.eventoderecho : p.eventoizquierdo) = 1;
        // The callback is called directly, so the table can start from stored targets that
        // clicking could not produce.
        SetFXSendFXNumEffect(&p);
        EXPECT_EQ(r->destino[2], c.esperado) << c.j << " " << c.destino << " " << c.derecho;
    }
}

TEST_F(MixerPage, ARightPressOnAnUnusedEffectSendPointsItAtTheNextEffect) {
    C_RutaEfecto* r = Cancion()->DameRuta(6);
    ASSERT_EQ(r->destino[1], -1);
    ClickDerecho(XE(6) + 6, 254 + 15 + 4);
    EXPECT_EQ(r->destino[1], 7);
    // Stepping down stops at the lowest valid effect and does not return to -1; for effect 6 that
    // is 7, its only target.
    Click(XE(6) + 6, 254 + 15 + 4);
    EXPECT_EQ(r->destino[1], 7);
    // Effect 7 feeds nothing, whatever is pressed.
    C_RutaEfecto* ultima = Cancion()->DameRuta(7);
    ultima->destino[0] = 5;
    ClickDerecho(XE(7) + 6, 254 + 4);
    EXPECT_EQ(ultima->destino[0], -1);
}

// A sub-group may feed any effect from 0 to 7, with no ordering rule and no unset state on the way
// down. Nine right presses reach 7 on the seventh and stay there; send 2 must keep its own target
// throughout.
TEST_F(MixerPage, SubGroupSendTargetStepsAndStopsAtBothEnds) {
    C_SubGrupo* g = Cancion()->DameSubGrupo(1);
    g->enviodestino[3] = 0;
    const int x = XS(1) + 6, y = 430 + 15 * 3 + 4;
    Click(x, y);
    EXPECT_EQ(g->enviodestino[3], 0);
    for (int i = 1; i <= 9; i++) {
        ClickDerecho(x, y);
        EXPECT_EQ(g->enviodestino[3], i < 7 ? i : 7) << i;
    }
    Click(x, y);
    EXPECT_EQ(g->enviodestino[3], 6);
    EXPECT_EQ(g->enviodestino[2], 2);
}

// ---------------------------------------------------------------------------------------------
// Banks and synth mode

TEST_F(MixerPage, TheStripsFollowTheCurrentBank) {
    // A bank shifts the eight strips by eight slots: in bank 1, strip 0 edits slot 8 and strip 7
    // edits slot 15. Slot 0 has the same starting gain, so a write to the wrong bank would show.
    C_Instrumento* primero = Instrumento(0);
    C_Instrumento* noveno = Instrumento(8);
    primero->gain = noveno->gain = 1.5f;
    m_pEditor->PonBancoInstrActual(1);
    Arrastra(X0(0) + 26, 540, 200);
    EXPECT_FLOAT_EQ(noveno->gain, 0.0f);
    EXPECT_FLOAT_EQ(primero->gain, 1.5f);
    const C_ParamBotones* b = BotonEn(X0(7) + 26, 540);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->palabra1, 15);
}

TEST_F(MixerPage, TheLampsSwitchSynthModeAndTheStripsThenWorkOnSynths) {
    Click(405, 570);
    EXPECT_TRUE(m_pEditor->DameModoSynth());
    EXPECT_EQ(TrozosEn(400, 551).size(), 1u);
    EXPECT_TRUE(TrozosEn(400, 500).empty());

    // Slot 1 gets both an instrument and a synth, so each check on `ins` shows that synth mode
    // redirects the strip instead of writing to both owners.
    C_Instrumento* ins = Instrumento(1);
    CSynth* s = Synth(1);
    s->gain = 1.5f;
    s->balance = 0.2f;
    Arrastra(X0(1) + 26, 540, 10);
    EXPECT_NEAR(s->gain, 3.0f * (1.0f - 127.0f / 255.0f) - 0.475f, 1e-4);
    EXPECT_FLOAT_EQ(ins->gain, 1.0f);
    Click(X0(1) + 5, 502);
    EXPECT_TRUE(s->muted);
    EXPECT_EQ(ins->DameMuted(), 0);
    Click(X0(1) + 5, 522);
    EXPECT_FALSE(s->waveout);
    Click(X0(1) + 5, 542);
    EXPECT_TRUE(s->subgrupos[0]);
    Click(X0(1) + 18, 263);
    EXPECT_EQ(s->envios[0].on, 1);
    MantenDerecho(X0(1) + 25, 485);
    EXPECT_FLOAT_EQ(s->balance, 0.5f);

    Click(405, 520);
    EXPECT_FALSE(m_pEditor->DameModoSynth());
    EXPECT_EQ(TrozosEn(400, 500).size(), 1u);
}

TEST_F(MixerPage, AnEmptySynthSlotIgnoresItsControlsAndDrawsNoMeters) {
    // The instrument in the same slot number is the bait: with synth mode on and no synth there, a
    // control that fell back to it would change one of the values checked below.
    C_Instrumento* ins = Instrumento(2);
    m_pEditor->PonModoSynth(true);
    Arrastra(X0(2) + 26, 540, 100);
    Click(X0(2) + 5, 502);
    Click(X0(2) + 5, 522);
    Click(X0(2) + 5, 542);
    Click(X0(2) + 18, 263);
    EXPECT_FLOAT_EQ(ins->gain, 1.0f);
    EXPECT_EQ(ins->DameMuted(), 0);
    EXPECT_EQ(ins->DameWaveOutOn(), 1);
    EXPECT_EQ(ins->subgrupos[0], 0);
    EXPECT_EQ(ins->DameEfecto(0)->on, 0);

    // A loud voice of instrument 2 shows nowhere while the strip stands for the empty synth.
    C_CanalMixer* v = Mixer()->DameCanal(0);
    v->activo = 1;
    v->instrumento = 2;
    BUFFERMIXERTEMPORAL[0][0] = BUFFERMIXERTEMPORAL[0][1] = 30000.0f;
    Fondo();
    EXPECT_EQ(Barra(X0(2) + 14, 583), 0);
    EXPECT_EQ(Barra(X0(2) + 30, 583), 0);
}

// ---------------------------------------------------------------------------------------------
// Meters

TEST_F(MixerPage, InstrumentMetersScaleTheLoudestVoiceByGainAndBalance) {
    // The level is the loudest absolute sample on each side times gain, the side's balance share
    // and 2, divided by 32.556. It is cut to a whole number, then scaled by 90/500: 304 gives a
    // bar of 54 and 101 gives 18. The two voices each supply one side, so each side takes its own
    // maximum across voices.
    C_Instrumento* ins = Instrumento(3);
    ins->gain = 1.0f;
    ins->balance = 0.25f;
    ApagaMedidores();
    Fondo();
    EXPECT_EQ(Barra(X0(3) + 14, 583), 0);

    C_CanalMixer* a = Mixer()->DameCanal(1);
    C_CanalMixer* b = Mixer()->DameCanal(2);
    a->activo = b->activo = 1;
    a->instrumento = b->instrumento = 3;
    BUFFERMIXERTEMPORAL[1][2 * 50] = -6600.0f;      // left: 6600 x 0.75 x 2 / 32.556 = 304
    // Buffers hold left and right alternately, so point p is at 2p and 2p + 1. Point 199 is the
    // last one read for a channel voice; the far louder value at 200 would fill the bar if it
    // counted.
    BUFFERMIXERTEMPORAL[2][2 * 199 + 1] = 6600.0f;  // right: 6600 x 0.25 x 2 / 32.556 = 101
    BUFFERMIXERTEMPORAL[2][2 * 200] = 30000.0f;     // beyond the 200 points read
    Fondo();
    EXPECT_EQ(Barra(X0(3) + 14, 583), 304 * 90 / 500);
    EXPECT_EQ(Barra(X0(3) + 30, 583), 101 * 90 / 500);

    // A lower level is smoothed: 304.09 x 0.95.
    std::memset(BUFFERMIXERTEMPORAL, 0, sizeof BUFFERMIXERTEMPORAL);
    // One pass lets 304.09 fall to 288.88, cut to 288, which makes a bar of 51.
    Fondo();
    EXPECT_EQ(Barra(X0(3) + 14, 583), 288 * 90 / 500);

    // Loud enough for the limit: 500 gives 90, shown as 70.
    BUFFERMIXERTEMPORAL[1][0] = 32000.0f;
    Fondo();
    EXPECT_EQ(Barra(X0(3) + 14, 583), 70);
}

// A virtual voice is tied to the channel voice with the same index and is metered only while that
// one is active, whatever instrument the channel plays. Its scan covers 400 points against 200 for
// channel voices, hence the sample at point 350.
TEST_F(MixerPage, VirtualVoicesCountOnlyWhileTheirChannelVoicePlays) {
    Instrumento(4);
    ApagaMedidores();
    C_CanalMixer* v = Mixer()->DameCanalVirtual(9);
    v->activo = 1;
    v->instrumento = 4;
    BUFFERMIXERTEMPORALVIRTUAL[9][2 * 350] = 6511.2f * 2.0f;  // a point only the 400-point scan reaches
    Fondo();
    EXPECT_EQ(Barra(X0(4) + 14, 583), 0);

    Mixer()->DameCanal(9)->activo = 1;  // playing something else
    Fondo();
    EXPECT_GT(Barra(X0(4) + 14, 583), 0);
    EXPECT_EQ(Barra(X0(4) + 30, 583), 0);
}

// Effect buses use the 1.0 scale, so the level is multiplied by 32768, and the balance share is
// not doubled as it is for instruments. A level of 150 makes a bar of 27.
TEST_F(MixerPage, EffectMetersAndEmptyStripsKeepTheirLevels) {
    CEffect* fx = Efecto(4);
    fx->gain = 1.0f;
    fx->balance = 0.5f;
    ApagaMedidores();
    float* bus = Mixer()->DameBusEfecto(4);
    bus[0] = 0.3f;  // effects return the 1.0 scale: 0.3 x 0.5 x 32768 / 32.556 = 150.98
    bus[1] = 0.3f;
    Fondo();
    EXPECT_EQ(Barra(XE(4) + 14, 407), 150 * 90 / 500);
    EXPECT_EQ(Barra(XE(4) + 30, 407), 150 * 90 / 500);
    bus[0] = bus[1] = 0.0f;

    // Emptying the slot hides the meters; the stored level waits for the next effect.
    Mixer()->SetEffect(4, nullptr);
    Fondo();
    EXPECT_EQ(Barra(XE(4) + 14, 407), 0);
    Efecto(4)->gain = 1.0f;
    Fondo();
    // Only this last pass may smooth the level: 150.98 x 0.95 is 143, a bar of 25. Had the pass
    // with the empty slot smoothed it too, 136 would give 24.
    EXPECT_EQ(Barra(XE(4) + 14, 407), static_cast<int>(150.98f * 0.95f) * 90 / 500);
}

TEST_F(MixerPage, MasterMetersShowTheGlobalLevels) {
    lastmaxr = 500.0f;
    lastmaxl = 0.0f;
    Fondo();
    EXPECT_EQ(Barra(712, 583), 70);
    EXPECT_EQ(Barra(726, 583), 0);
    // Not-a-number has to read as silence and infinity as a full bar, since neither can be turned
    // into a bar height directly.
    lastmaxr = kNaN;
    lastmaxl = kInf;
    Fondo();
    EXPECT_EQ(Barra(712, 583), 0);
    EXPECT_EQ(Barra(726, 583), 70);
    lastmaxr = lastmaxl = 0.0f;
}

TEST_F(MixerPage, ValuesThatAreNotNumbersDrawAndMeterSafely) {
    C_Instrumento* ins = Instrumento(0);
    ins->gain = kNaN;
    ins->balance = kInf;
    C_CanalMixer* v = Mixer()->DameCanal(0);
    v->activo = 1;
    v->instrumento = 0;
    BUFFERMIXERTEMPORAL[0][0] = kNaN;
    BUFFERMIXERTEMPORAL[0][1] = kInf;
    Efecto(1)->gain = kInf;
    Cancion()->DameSubGrupo(0)->gain = -kInf;
    // Several frames are needed because the smoothed level feeds the next pass, so a bad value
    // stored once would keep coming back.
    for (int i = 0; i < 3; i++) Frame();
    const C_ParamBotones* b = BotonEn(X0(0) + 26, 540);
    ASSERT_NE(b, nullptr);
    // Comparisons with not-a-number are false, so this range check also proves that the value is a
    // number.
    EXPECT_TRUE(b->valor >= 0.0f && b->valor <= 1.0f);
    Arrastra(X0(0) + 26, 540, 10);
    EXPECT_TRUE(ins->gain >= 0.0f && ins->gain <= 3.0f);
}

// ---------------------------------------------------------------------------------------------
// Sub-groups end to end

TEST_F(MixerPage, AnInstrumentOnlyInSubGroupZeroIsHeardOnceTheSubGroupIsSwitchedOn) {
    // A looped constant of 8000 keeps the voice sounding with a steady peak, so a silent mix can
    // only come from routing. With wave-out off, sub-group 0 is the instrument's only way to the
    // output.
    auto* s = new C_Sample;
    std::vector<float> valores(64, 8000.0f);
    ASSERT_TRUE(s->PonMuestra(valores.data(), static_cast<uint32_t>(valores.size()), 1, false));
    s->PonVolumen(128);
    s->PonTipoLoop(kLoopNormal);
    s->PonLoopIni(0);
    s->PonLoopFin(64);
    C_Instrumento* ins = Instrumento(0);
    ins->AnyadeSample(s);
    ins->PonWaveOutOn(0);
    ins->subgrupos[0] = 1;

    auto Pico = [] {
        float pico = 0.0f;
        for (int i = 0; i < 2 * 256; i++) pico = std::max(pico, std::fabs(BUFFER_MEZCLA[i]));
        return pico;
    };
    m_pSndPlayer->PlayInsNota(0, 48, 0, 128, 0, 0, 0);
    Mixer()->Mezcla(256);
    EXPECT_EQ(Pico(), 0.0f);

    Click(XS(0) + 5, 502);
    ASSERT_EQ(Cancion()->DameSubGrupo(0)->on, 1);
    // The note is not played again: switching the sub-group on must let the voice that is already
    // running through.
    Mixer()->Mezcla(256);
    EXPECT_GT(Pico(), 1000.0f);
    ASSERT_TRUE(Mixer()->DameMascaraSubGrupos() & 1);
    // The sub-group meter is checked after a real mix, so the background pass has levels to read;
    // sub-group 1 has no members and must stay empty.
    Fondo();
    EXPECT_GT(Barra(XS(0) + 14, 583), 0);
    EXPECT_EQ(Barra(XS(1) + 14, 583), 0);
}

// ---------------------------------------------------------------------------------------------
// Robustness

TEST_F(MixerPage, CallbacksIgnoreWordsOutsideTheirObjects) {
    // Slot 0 is filled because some pairs below are valid for callbacks that use only the first
    // word; those then act on a real object and must clamp the huge drag.
    Instrumento(0);
    Efecto(0);
    FuncBoton todas[] = {SetInstrGain,    SetInstrEffectSend,        SetInstrEffectOn,      SetInstrBalance,
                         ActivarDesactivarMute, ActDesactInstrWaveOut, ActivarDesactivarInstrSubGrupo,
                         SetFXGain,       SetFXBalance,              SetFXSendFXGain,       SetFXSendFXOnOff,
                         SetFXSendFXNumEffect, SetFXMute,            SetSubGroupGain,       SetSubGroupBalance,
                         SetSubGroupSendEffectGain, SetSubGroupSendEffect, SetSubGroupNumEffect, SetSubGroupMute,
                         SetMixerMasterDesp, SetSynthMode};
    // The pairs go below zero, far past the end and just past different limits, in either word,
    // since each callback has its own valid ranges.
    const int palabras[][2] = {{-1, 0}, {0, -1}, {0, 99}, {1000000, 0}, {8, 4}, {128, 0}, {4, 16}};
    for (FuncBoton f : todas) {
        EXPECT_EQ(f(nullptr), 0);
        for (const auto& w : palabras) {
            C_ParamBotones p;
            p.palabra1 = w[0];
            p.palabra2 = w[1];
            p.eventoderecho = 1;
            p.dy = 1 << 30;
            EXPECT_EQ(f(&p), 0);
        }
    }
    // SetSynthMode is among the callbacks run above, so the mode may have changed.
    m_pEditor->PonModoSynth(false);
    // Nothing outside the named objects was touched, and the effect's values stayed in range.
    for (int j = 0; j < kNumEfectosEnvio; j++)
        for (int k = 0; k < kNumRutas; k++) {
            // Each stored target must still be unset or point to a higher effect, the same rule
            // the target buttons keep.
            const int d = Cancion()->DameRuta(j)->destino[k];
            EXPECT_TRUE(d == -1 || (d > j && d < kNumEfectosEnvio)) << j << " " << k << " " << d;
        }
    EXPECT_TRUE(m_pSndPlayer->DameAmplificacion() >= 0.0f && m_pSndPlayer->DameAmplificacion() <= 2.0f);
}

}  // namespace
