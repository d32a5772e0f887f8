/*
 * Drives a song player on the fake platform tick by tick and checks which rows it reads, on which
 * tick, and when it reports the song's end. A test builds a small song, hands it to the player,
 * plants row commands and starts the transport. Ticks and Bloques then advance time, by direct
 * ticks or through the mixer's render pass, and Anota turns the player's state into a Traza to
 * compare. Plug-in doubles count their calls in Cuentas structs, which stay readable after the
 * plug-ins are gone. The rest covers song hand-over, stopping, tick length, volume commands and
 * the preview queue, including its use from two threads.
 */
#include "engine/sndplayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

#include "plugins/host/plugin.h"
#include "tests/platform/fake/fake_platform.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Helpers

struct Pos {
    int orden;
    int linea;
    bool operator==(const Pos& o) const { return orden == o.orden && linea == o.linea; }
};

// Lets a failed comparison of traces print its positions as (order,line) instead of raw bytes. It
// sits in the same namespace as Pos, so argument-dependent lookup finds it from inside gtest.
std::ostream& operator<<(std::ostream& os, const Pos& p) { return os << "(" << p.orden << "," << p.linea << ")"; }

// What a run of ticks did: every row read (order position and line, in order), the tick on
// which each was read (1-based), and the ticks that reported the song's end.
struct Traza {
    std::vector<Pos> filas;
    std::vector<int> ticksfila;
    std::vector<int> fines;
};

// Call counters written by the plug-in doubles below. They live apart from the plug-ins because
// destruidos goes up in a destructor and has to be read after the object is gone.
struct Cuentas {
    int init = 0;
    int uninit = 0;
    int destruidos = 0;
    int tempo = 0;
    int panic = 0;
    int seton = 0;
    // Every value passed to SetMainsOn, in call order, so a test can check the sequence of
    // switches and not just their number.
    std::vector<bool> mains;
};

// An effect that loads and starts successfully and only counts what is done to it. Several
// instances may share one Cuentas, in which case a count is the total over all of them.
class EfectoContado : public CEffect {
public:
    explicit EfectoContado(Cuentas* c) : cuentas(c) {}
    ~EfectoContado() override { cuentas->destruidos++; }
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override {
        cuentas->init++;
        return 0;
    }
    void UnInit() override { cuentas->uninit++; }
    const char* GetPath() override { return "fx"; }
    void TempoChanged() override { cuentas->tempo++; }
    void Panic() override { cuentas->panic++; }
    // The call is passed on to the base after counting, because tests also look at the resulting
    // on flag.
    void SetOn(bool v) override {
        cuentas->seton++;
        CEffect::SetOn(v);
    }

private:
    Cuentas* cuentas;
};

class SynthContado : public CSynth {
public:
    explicit SynthContado(Cuentas* c) : cuentas(c) {}
    ~SynthContado() override { cuentas->destruidos++; }
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override {
        cuentas->init++;
        return 0;
    }
    void SetMainsOn(bool on) override {
        cuentas->mains.push_back(on);
        CSynth::SetMainsOn(on);
    }

private:
    Cuentas* cuentas;
};

// Counts the player's end-of-order notifications. These are separate from the true returned by a
// tick: a pattern break that wraps reports an end through the tick but leaves this count at 0.
class ListenerFin : public IFinOrden {
public:
    void FinOrden() override { llamadas++; }
    int llamadas = 0;
};

// A song of patterns with the given row counts, played in the given order, at speed 6 and BPM 125.
C_Cancion* NuevaCancion(const std::vector<int>& lineas, const std::vector<int>& orden, int canales = 4) {
    // The song is made with plain new because the player takes it over: ActivaCancion frees the
    // song it replaces, and the last one goes with the player.
    auto* c = new C_Cancion;
    c->PonBPM(125);
    c->PonTempo(6);
    c->PonNumCanales(canales);
    for (int n : lineas) {
        auto* p = new C_Patron;
        p->PonNumLineas(n);
        c->AnyadePatron(p);
    }
    for (size_t i = 0; i < orden.size(); i++)
        c->PonOrdenPatrones(static_cast<unsigned short>(i), static_cast<unsigned short>(orden[i]));
    c->PonTamOrdenPatrones(static_cast<int>(orden.size()));
    c->PonRestart(0);
    return c;
}

void Comando(C_Cancion* c, int patron, int canal, int linea, uint8_t efecto, uint8_t parametro) {
    C_PosTrack* celda = c->DamePatron(patron)->DamePosTrack(canal, linea);
    // A fatal assertion returns only from this helper, so the calling test would still run on
    // after a bad cell. Mind the argument order too: channel first, then line.
    ASSERT_NE(celda, nullptr);
    celda->efecto = efecto;
    celda->parametro = parametro;
}

class Replayer : public ::testing::Test {
protected:
    // The fake platform is reset before the player is built, so nothing left by an earlier test
    // reaches it. Kind 2 is the one Init accepts here.
    void SetUp() override {
        FakePlatform::Reset();
        sp = std::make_unique<C_SndPlayer>();
        ASSERT_EQ(sp->Init(nullptr, 2, 0, nullptr, 44100), 0);
    }
    void TearDown() override { sp->UnInit(); }

    // Returns its argument so that a test can build, activate and name a song in one statement.
    // The song stays editable through that pointer: commands are often planted after activation.
    C_Cancion* Activa(C_Cancion* c) {
        sp->ActivaCancion(c);
        return c;
    }

    // Runs n ticks through the free function, as the mixer does.
    Traza Ticks(int n) {
        Traza t;
        // Tick numbers restart at 1 with every call, so a second call's ticksfila and fines count
        // from that call and not from Play.
        for (int i = 1; i <= n; i++) {
            if (::HazTick()) t.fines.push_back(i);
            Anota(&t, i);
        }
        return t;
    }

    // Runs n blocks of the render pass; with 1024 frames a tick (rate 51200, BPM 125) every block
    // ends on one tick.
    Traza Bloques(int n) {
        Traza t;
        for (int i = 1; i <= n; i++) {
            if (sp->DameMixer()->Mezcla(kMaxFramesBloque)) t.fines.push_back(i);
            Anota(&t, i);
        }
        return t;
    }

    // Must run right after a tick. The counter stands at 0 only on a tick that begins a row's
    // time, so other ticks add nothing. A row held by a pattern delay passes 0 again for each
    // extra round and therefore appears several times in filas.
    void Anota(Traza* t, int i) {
        if (sp->DamePlay() && sp->DameTick() == 0) {
            t->filas.push_back({sp->DamePosActualOrdenPats(), sp->DameLineaActual()});
            t->ticksfila.push_back(i);
        }
    }

    // Counters of the plug-ins that a test hands over; they outlive the player that ends them.
    Cuentas cuentas[4];
    // Declared after cuentas, so it is destroyed first: the plug-ins it ends still write to their
    // counters while they are being destroyed.
    std::unique_ptr<C_SndPlayer> sp;
};

// ---------------------------------------------------------------------------------------------
// Life cycle and song hand-over

TEST(SndPlayerVida, GlobalFollowsTheFirstPlayerAndInitAcceptsOnlyTheNosoundKind) {
    // This test uses no fixture, since it needs to start without any player. It also fails if an
    // earlier test left one behind.
    ASSERT_EQ(m_pSndPlayer, nullptr);
    EXPECT_FALSE(::HazTick());  // no player: nothing to do
    {
        auto a = std::make_unique<C_SndPlayer>();
        EXPECT_EQ(m_pSndPlayer, a.get());
        {
            auto b = std::make_unique<C_SndPlayer>();
            EXPECT_EQ(m_pSndPlayer, a.get());  // a second player leaves the first in place
        }
        EXPECT_EQ(m_pSndPlayer, a.get());
        // A refused kind returns 1 and leaves no active song, so the tick and Play calls below run
        // on a player that has nothing to play.
        for (int kind : {0, 1, 3, 4, -1}) EXPECT_EQ(a->Init(nullptr, kind, 0, nullptr, 44100), 1) << kind;
        EXPECT_EQ(a->DameCancionActiva(), nullptr);
        EXPECT_FALSE(a->HazTick());  // ticks without a song are harmless
        // Without a song Play does not start the transport; the play flag stays 0.
        a->Play(0);
        EXPECT_EQ(a->DamePlay(), 0);
    }
    EXPECT_EQ(m_pSndPlayer, nullptr);
}

TEST_F(Replayer, InitActivatesTheDefaultSong) {
    EXPECT_EQ(sp->GetMixerMode(), 3);
    C_Cancion* c = sp->DameCancionActiva();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->DameBPM(), 125);
    EXPECT_EQ(c->DameTempo(), 6);
    EXPECT_EQ(c->DameNumCanales(), 10);
    EXPECT_EQ(c->DameTamOrdenPatrones(), 1);
    EXPECT_EQ(c->DameRestart(), 0);
    EXPECT_EQ(c->DameNumPatrones(), 1);
    ASSERT_NE(c->DamePatron(0), nullptr);
    EXPECT_EQ(c->DamePatron(0)->DameNumLineas(), 64);
    for (int i = 0; i < kMaxOrdenes; i++) ASSERT_EQ(c->DameOrdenPatrones(i), 0);
    // Samples per tick are rate x 2.5 / BPM: 44100 x 2.5 / 125 = 882.
    EXPECT_FLOAT_EQ(sp->DameMixer()->DameSamplesTick(), 882.0f);
}

// Follows who owns the plug-ins during a hand-over. The mixer ends the old song's effects, the old
// song takes its synths with it, and the new song's effects move into the mixer's slots.
TEST_F(Replayer, ActivaCancionMovesEffectsIntoTheMixerAndFreesThePrevious) {
    Cuentas& viejos = cuentas[0];
    Cuentas& nuevos = cuentas[1];
    Cuentas& synths = cuentas[2];
    // Effects the mixer holds for the current song.
    sp->DameMixer()->SetEffect(0, new EfectoContado(&viejos));
    sp->DameMixer()->SetEffect(9, new EfectoContado(&viejos));
    sp->DameCancionActiva()->PonSynth(3, new SynthContado(&synths));  // freed with the old song

    // The order list is reversed so that position and pattern number differ: position 0 plays
    // pattern 1, and a mix-up of the two would show below.
    C_Cancion* c = NuevaCancion({64, 64}, {1, 0});
    c->PonAmplificacion(0.5f);
    c->PonEfecto(2, new EfectoContado(&nuevos));
    c->PonEfecto(8, new EfectoContado(&nuevos));
    auto* ins = new C_Instrumento;
    ins->PonSynth(new SynthContado(&synths));
    c->PonInstrumento(5, ins);

    sp->PonPatronOrden(1);
    sp->PonLineaActual(7);
    sp->Play(2);
    Activa(c);

    // Each old effect has to get UnInit as well as its destructor, hence two of both for the two
    // slots.
    EXPECT_EQ(viejos.uninit, 2);
    EXPECT_EQ(viejos.destruidos, 2);
    EXPECT_EQ(synths.destruidos, 1);  // the old song's synth slot
    EXPECT_EQ(synths.init, 1);        // the instrument's synth is started with the mixer's rate
    EXPECT_EQ(nuevos.init, 2);
    EXPECT_EQ(nuevos.destruidos, 0);
    // After the hand-over the song points at the mixer's own slot array, while its private slot is
    // null. With one owner left, each effect is destroyed once, when the mixer goes.
    CEffect** vivos = sp->DameMixer()->DameEfectos();
    EXPECT_EQ(c->DameEfectosVivos(), vivos);
    EXPECT_NE(vivos[2], nullptr);
    EXPECT_NE(vivos[8], nullptr);
    // Slot 0 held an effect of the old song and the new song has none there, so it has to end up
    // empty: the slots are replaced, not merged.
    EXPECT_EQ(vivos[0], nullptr);
    EXPECT_EQ(c->DameEfecto(2), nullptr);  // the song no longer frees them
    EXPECT_EQ(sp->DameCancionActiva(), c);
    EXPECT_FLOAT_EQ(sp->DameAmplificacion(), 0.5f);
    EXPECT_EQ(sp->DamePosActualOrdenPats(), 0);
    EXPECT_EQ(sp->DameLineaActual(), 0);
    EXPECT_EQ(sp->DameNumPatronActual(), 1);  // order entry 0
    EXPECT_EQ(sp->DamePlay(), 1);             // stopped hard, the flag kept

    // Handing over the song that is already active keeps it and its effects alive.
    Activa(c);
    // Activating the active song must not take the path that frees the previous one, or the player
    // would be left with a dangling pointer. Reading its pattern below touches that memory on
    // purpose.
    EXPECT_EQ(sp->DameCancionActiva(), c);
    EXPECT_EQ(nuevos.destruidos, 0);
    EXPECT_NE(sp->DameMixer()->DameEfectos()[2], nullptr);
    EXPECT_EQ(c->DamePatron(0)->DameNumLineas(), 64);

    sp->UnInit();  // the mixer's effects go with it, the song with the player
    sp.reset();
    EXPECT_EQ(nuevos.destruidos, 2);
    // One synth came from the old song's slot and one from the new song's instrument.
    EXPECT_EQ(synths.destruidos, 2);
    // TearDown calls UnInit through sp, so the test has to leave an initialised player behind
    // after destroying the first.
    sp = std::make_unique<C_SndPlayer>();
    ASSERT_EQ(sp->Init(nullptr, 2, 0, nullptr, 44100), 0);
}

// ---------------------------------------------------------------------------------------------
// Transport

TEST_F(Replayer, FirstRowIsReadOnTheTickNumberedSpeed) {
    // The tick counter starts at 0 with Play and goes up before it is compared with the speed. At
    // speed 6, ticks 1 to 5 read nothing; tick 6 wraps the counter to 0 and reads row 0.
    C_Cancion* c = Activa(NuevaCancion({64}, {0}));
    Comando(c, 0, 0, 0, 0x0F, 0x07);  // makes the reading of row 0 visible
    sp->Play(0);
    for (int i = 1; i <= 5; i++) {
        ::HazTick();
        EXPECT_EQ(sp->DameTick(), i);
        EXPECT_EQ(c->DameTempo(), 6) << "row 0 read early, on tick " << i;
    }
    ::HazTick();
    EXPECT_EQ(sp->DameTick(), 0);
    EXPECT_EQ(sp->DameLineaActual(), 0);
    EXPECT_EQ(c->DameTempo(), 7);
    // Row 0 changed the speed to 7, which applies to that row's own length already: the next rows
    // come on ticks 7 and 14 of this call.
    Traza t = Ticks(14);  // speed 7 now
    EXPECT_EQ(t.filas, (std::vector<Pos>{{0, 1}, {0, 2}}));
    EXPECT_EQ(t.ticksfila, (std::vector<int>{7, 14}));
}

// Bit 1 of Play's argument keeps pattern and line. The line kept is the first one read, not the
// one after it.
TEST_F(Replayer, PlayKeepingPositionPlaysTheCurrentLineFirst) {
    C_Cancion* c = Activa(NuevaCancion({64, 32}, {0, 1}));
    Comando(c, 1, 0, 5, 0x0F, 0x08);
    sp->PonPatronOrden(1);
    sp->PonLineaActual(5);
    sp->Play(2);
    // Row 5 is read on tick 6 and sets speed 8, so row 6 follows on tick 6 + 8 = 14.
    Traza t = Ticks(6 + 8);
    EXPECT_EQ(t.filas, (std::vector<Pos>{{1, 5}, {1, 6}}));
    EXPECT_EQ(c->DameTempo(), 8);

    // Without bit 1 the pattern is re-read from the order position and the line starts at 0.
    sp->PonLineaActual(20);
    sp->PasaPatronSiguiente();  // pattern 2 (empty slot), order position still 1
    sp->Play(0);
    EXPECT_EQ(sp->DameNumPatronActual(), 1);
    EXPECT_EQ(sp->DameLineaActual(), 0);
    EXPECT_EQ(sp->DameTimeInitPlay(), 0u);
}

TEST_F(Replayer, PlayResetsCommandStateAndStopsVoices) {
    Activa(NuevaCancion({64}, {0}));
    FakeClock::Set(1234);
    // Channels 0 and 63 are the first and last of the 64, so a reset loop that stops short or
    // starts late is caught. The values planted are all different from the state that Play has to
    // restore.
    for (int ch : {0, 63}) {
        TCanalEfectos* ef = sp->DameCanalEfectos(ch);
        ef->efecto = 0x0401;
        ef->loopcontador = 3;
        ef->looplinea = 9;
        ef->portaobjetivo = 40;
        ef->memvolslide = 5;
        C_CanalMixer* voz = sp->DameMixer()->DameCanal(ch);
        voz->activo = 1;
        voz->envs[ENV_VOLUMEN].on = 1;
    }
    sp->Play(1);
    EXPECT_EQ(sp->DamePlayPatron(), 1);
    EXPECT_EQ(sp->DameTimeInitPlay(), 1234u);
    for (int ch : {0, 63}) {
        TCanalEfectos* ef = sp->DameCanalEfectos(ch);
        EXPECT_EQ(ef->efecto, 0);
        // -1 is the idle value for the loop counter and the portamento target, while the loop row
        // and the memories rest at 0.
        EXPECT_EQ(ef->loopcontador, -1);
        EXPECT_EQ(ef->looplinea, 0);
        EXPECT_EQ(ef->portaobjetivo, -1);
        EXPECT_EQ(ef->memvolslide, 0);
        C_CanalMixer* voz = sp->DameMixer()->DameCanal(ch);
        EXPECT_EQ(voz->activo, 0);
        EXPECT_EQ(voz->envs[ENV_VOLUMEN].on, 0);
    }
    // An index outside 0 to 63 gives null rather than a neighbouring channel, so callers with an
    // unchecked index have to test the result.
    EXPECT_EQ(sp->DameCanalEfectos(-1), nullptr);
    EXPECT_EQ(sp->DameCanalEfectos(64), nullptr);
}

// With false as first argument Stop lets notes fade where they can: a voice with its volume
// envelope on gets a key-off and stays active, and the others are cut. The second argument is the
// play flag left behind.
TEST_F(Replayer, SoftStopReleasesEnvelopedNotesAndCutsTheRest) {
    Activa(NuevaCancion({64}, {0}));
    sp->Play(0);
    C_Mixer* m = sp->DameMixer();
    C_CanalMixer* conenv = m->DameCanal(1);
    conenv->activo = 1;
    conenv->envs[ENV_VOLUMEN].on = 1;
    C_CanalMixer* sinenv = m->DameCanal(2);
    sinenv->activo = 1;
    // A pan envelope alone does not earn a voice its release, since it cannot bring the volume
    // down. The voice is cut and the envelope is switched off with it.
    sinenv->envs[ENV_PAN].on = 1;

    sp->Stop(false, 0);
    EXPECT_EQ(sp->DamePlay(), 0);
    EXPECT_EQ(conenv->activo, 1);
    EXPECT_EQ(conenv->keyoff, 1);
    EXPECT_EQ(sinenv->activo, 0);
    EXPECT_EQ(sinenv->envs[ENV_PAN].on, 0);

    // A hard stop cuts everything at once and may keep the transport running.
    sp->Play(0);
    // Play has just silenced the voices, so they are made active again for the hard stop. It has
    // to reach the virtual voices as well as the channel ones.
    conenv->activo = 1;
    m->DameCanalVirtual(5)->activo = 1;
    sp->Stop(true, 1);
    EXPECT_EQ(sp->DamePlay(), 1);
    EXPECT_EQ(conenv->activo, 0);
    EXPECT_EQ(m->DameCanalVirtual(5)->activo, 0);
}

// Both starting states are checked, because a stop that ended by switching the timer on regardless
// would pass the first half.
TEST_F(Replayer, HardStopAndPanicKeepTheMixingTimerAsTheyFoundIt) {
    Activa(NuevaCancion({64}, {0}));
    auto* drv = CFakeDriverSnd::Ultimo();
    ASSERT_NE(drv, nullptr);
    CFakeTimer* timer = drv->GetFakeTimer();
    ASSERT_NE(timer, nullptr);

    sp->SetMixerEngine(true);
    ASSERT_TRUE(timer->IsOn());
    sp->Stop(true, 1);
    EXPECT_TRUE(timer->IsOn());
    sp->Panic();
    EXPECT_TRUE(timer->IsOn());

    // With the engine off, neither call may start the timer.
    sp->SetMixerEngine(false);
    sp->Stop(true, 1);
    sp->Panic();
    EXPECT_FALSE(timer->IsOn());
}

// Checks what Panic does to plug-ins: the synths, here at slots 0 and 127, are switched off and
// on, and effect slots 0 to 7 get a Panic call. Slots 8 and 9 are left alone.
TEST_F(Replayer, PanicCyclesSynthsAndResetsTheFirstEightEffectSlots) {
    C_Cancion* c = Activa(NuevaCancion({64}, {0}));
    Cuentas& synth = cuentas[0];
    Cuentas& bajos = cuentas[1];
    Cuentas& altos = cuentas[2];
    c->PonSynth(0, new SynthContado(&synth));
    c->PonSynth(127, new SynthContado(&synth));
    for (int slot = 0; slot < 8; slot++) sp->DameMixer()->SetEffect(slot, new EfectoContado(&bajos));
    sp->DameMixer()->SetEffect(8, new EfectoContado(&altos));
    sp->DameMixer()->SetEffect(9, new EfectoContado(&altos));
    sp->Play(0);
    sp->DameMixer()->DameCanal(3)->activo = 1;

    sp->Panic();
    EXPECT_EQ(sp->DamePlay(), 0);
    EXPECT_EQ(sp->DameMixer()->DameCanal(3)->activo, 0);
    // Both synths write to one list, so the order shows that each is switched off and on before
    // the next is touched. Switching both off first would give false, false, true, true.
    EXPECT_EQ(synth.mains, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(bajos.panic, 8);
    EXPECT_EQ(altos.panic, 0);
}

TEST_F(Replayer, SetMixerEngineOffReturnsOnlyOnceNoPassRuns) {
    // Stands in for the render pass: while this is nonzero, SetMixerEngine(false) has to wait.
    // That wait is what lets a caller change mixer data once the call has returned.
    renderizandosonido = 1;  // a pass in progress
    std::atomic<bool> volvio{false};
    std::thread ui([&] {
        sp->SetMixerEngine(false);
        volvio = true;
    });
    // Gives the other thread time to reach its wait. If it is slow to start, the check below still
    // holds, so timing can hide an error here but not raise a false one.
    for (int i = 0; i < 1000; i++) std::this_thread::yield();
    // EXPECT and not ASSERT: returning from the test here would destroy a thread that is still
    // joinable, which ends the whole program.
    EXPECT_FALSE(volvio.load());  // cannot have returned while the pass runs
    // Has to come before the join, since the thread is waiting for this value.
    renderizandosonido = 0;
    ui.join();
    EXPECT_TRUE(volvio.load());
}

// ---------------------------------------------------------------------------------------------
// Row commands that steer the song

TEST_F(Replayer, SpeedAndBpmCommand) {
    // One command serves two settings, split by its parameter: 0x01 to 0x1F set the speed, 0x20
    // and above set the BPM. The cases sit on both sides of that border, 31 and 32, and at the
    // ends of the two ranges.
    struct Caso {
        uint8_t parametro;
        int tempo;
        int bpm;
    };
    for (const Caso& k : {Caso{0x1F, 31, 125}, Caso{0x01, 1, 125}, Caso{0x20, 6, 32}, Caso{0xFF, 6, 255}}) {
        // Each case needs a new song, because the commands write speed and BPM into the song
        // itself. The hand-over frees the song of the case before.
        C_Cancion* c = Activa(NuevaCancion({64}, {0}));
        Comando(c, 0, 1, 0, 0x0F, k.parametro);
        sp->Play(0);
        Traza t = Ticks(6);
        EXPECT_TRUE(t.fines.empty());
        EXPECT_EQ(c->DameTempo(), k.tempo) << std::hex << int(k.parametro);
        EXPECT_EQ(c->DameBPM(), k.bpm) << std::hex << int(k.parametro);
        // For BPM 32 this is 44100 x 2.5 / 32 = 3445.3 samples a tick.
        EXPECT_FLOAT_EQ(sp->DameMixer()->DameSamplesTick(), 44100.0f * 2.5f / k.bpm);
        // The next row comes after the new number of ticks.
        t = Ticks(k.tempo);
        EXPECT_EQ(t.filas, (std::vector<Pos>{{0, 1}})) << std::hex << int(k.parametro);
        EXPECT_EQ(t.ticksfila, (std::vector<int>{k.tempo}));
    }
}

// Speed 0 is reported as the song's end on the tick that reads it, here 12, and then no further
// row is due. The transport still ticks, which is why previews keep working.
TEST_F(Replayer, SpeedZeroEndsTheSongOnceAndHaltsRowsWithoutRunningAway) {
    C_Cancion* c = Activa(NuevaCancion({64}, {0}));
    Comando(c, 0, 0, 1, 0x0F, 0x00);
    Cuentas& fx = cuentas[0];
    sp->DameMixer()->SetEffect(0, new EfectoContado(&fx));
    sp->Play(0);
    // Long enough to show that the end is not reported again and that the tick counter, however
    // far it gets, never falls back to 0 and reads a row.
    Traza t = Ticks(12 + 500);
    EXPECT_EQ(t.filas, (std::vector<Pos>{{0, 0}, {0, 1}}));
    EXPECT_EQ(t.fines, (std::vector<int>{12}));
    EXPECT_EQ(c->DameTempo(), 0);
    EXPECT_EQ(sp->DameLineaActual(), 1);
    EXPECT_GT(fx.tempo, 0);  // the speed change was announced

    // Previews still start while rows stand still.
    int iniciadas = 0;
    sp->PonGanchoEspera([](const TNotaEspera&, void* d) { ++*static_cast<int*>(d); }, &iniciadas);
    sp->PlayInsEsperaInChannel(48, 0, 3, 255);
    ::HazTick();
    EXPECT_EQ(iniciadas, 1);

    // A speed set again takes over at once, however long the song stood.
    sp->PonTempo(6);
    t = Ticks(7);
    // The first row comes on tick 1 rather than after a full six ticks; from there the normal
    // spacing of six applies.
    EXPECT_EQ(t.filas, (std::vector<Pos>{{0, 2}, {0, 3}}));
    EXPECT_EQ(t.ticksfila, (std::vector<int>{1, 7}));
    EXPECT_TRUE(t.fines.empty());
}

TEST_F(Replayer, ASpeedBeyondTheTickCounterStillReadsRows) {
    Activa(NuevaCancion({64}, {0}));
    sp->PonTempo(200);
    sp->Play(0);
    // With speed 200 two rows still come within 254 ticks, so the player waits 127 ticks at most.
    // A plain comparison with 200 would have given only one row here.
    Traza t = Ticks(127 * 2);
    EXPECT_EQ(t.filas, (std::vector<Pos>{{0, 0}, {0, 1}}));
}

// Command 0E with 6 as its high digit handles loops: a low digit of 0 marks the row, and another
// number sends play back to the mark that many times. Rows 2 to 4 are heard 1 + 2 = 3 times.
TEST_F(Replayer, PatternLoopRepeatsTheMarkedRowsTheGivenNumberOfTimes) {
    C_Cancion* c = Activa(NuevaCancion({8}, {0}));
    Comando(c, 0, 2, 2, 0x0E, 0x60);
    Comando(c, 0, 2, 4, 0x0E, 0x62);
    sp->Play(0);
    // Twelve rows: 0 and 1, three passes over rows 2 to 4, then row 5.
    Traza t = Ticks(6 * 12);
    EXPECT_EQ(t.filas, (std::vector<Pos>{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 2}, {0, 3}, {0, 4},
                                         {0, 2}, {0, 3}, {0, 4}, {0, 5}}));
    // A finished loop puts its counter back to idle. If it stayed at a used-up count, the second
    // trip round the pattern could not loop.
    EXPECT_EQ(sp->DameCanalEfectos(2)->loopcontador, -1);
    // The loop is ready again the next time round the pattern.
    t = Ticks(6 * 8);
    EXPECT_EQ(t.filas, (std::vector<Pos>{{0, 6}, {0, 7}, {0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 2}}));
}

TEST_F(Replayer, PatternDelayHoldsTheRowForMoreRowsOfTicks) {
    C_Cancion* c = Activa(NuevaCancion({8}, {0}));
    // A high digit of E delays the pattern; the low digit gives the number of extra rounds.
    Comando(c, 0, 0, 1, 0x0E, 0xE2);
    sp->Play(0);
    Traza t = Ticks(6 * 5);
    // Row 1 is read once and held for two more rows' worth of ticks.
    EXPECT_EQ(t.filas, (std::vector<Pos>{{0, 0}, {0, 1}, {0, 1}, {0, 1}, {0, 2}}));
    // Row 1 starts on tick 12 and lasts 3 x 6 ticks, so row 2 begins on tick 30.
    EXPECT_EQ(t.ticksfila.back(), 30);
}

TEST_F(Replayer, PositionJumpPastTheOrderGoesToTheStartWithoutEnding) {
    C_Cancion* c = Activa(NuevaCancion({4, 4}, {0, 1}));
    // Parameter 0x10 is position 16 in a list of two. Such a jump goes to position 0 and, unlike
    // running off the end, is not reported as an end.
    Comando(c, 1, 3, 1, 0x0B, 0x10);
    sp->Play(0);
    Traza t = Ticks(6 * 8);
    EXPECT_EQ(t.filas, (std::vector<Pos>{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {0, 0}, {0, 1}}));
    EXPECT_TRUE(t.fines.empty());
}

TEST_F(Replayer, PositionJumpInsideTheOrderAndWithPatternLoop) {
    C_Cancion* c = Activa(NuevaCancion({4, 4, 4}, {0, 1, 2}));
    // The target is an order position: from position 0 play goes straight to 2, and pattern 1 is
    // never heard.
    Comando(c, 0, 0, 1, 0x0B, 0x02);
    sp->Play(0);
    Traza t = Ticks(6 * 3);
    EXPECT_EQ(t.filas, (std::vector<Pos>{{0, 0}, {0, 1}, {2, 0}}));
    // The jump is taken with pattern loop on too.
    sp->PonPatronOrden(0);
    sp->Play(1);
    t = Ticks(6 * 3);
    EXPECT_EQ(t.filas, (std::vector<Pos>{{0, 0}, {0, 1}, {2, 0}}));
}

TEST_F(Replayer, PatternBreakReadsTwoDecimalDigits) {
    struct Caso {
        uint8_t parametro;
        int lineassiguiente;
        int linea;
    };
    // A pair of decimal digits is read as tens and units: 0x63 is 6 x 10 + 3 = row 63. A parameter
    // with a hex letter counts as it is, so 0x1A is row 26. The row is then checked against the
    // next pattern: row 64 exists in 128 rows, but in 64 rows it becomes row 0.
    const Caso casos[] = {
        {0x00, 64, 0},   {0x09, 64, 9},   {0x63, 64, 63},  {0x64, 128, 64},
        {0x85, 256, 133},  // not a decimal pair: the parameter itself
        {0x1A, 64, 26},  {0x7F, 256, 127},
        {0x64, 64, 0},   {0x7F, 64, 0},  // past the next pattern's rows
    };
    for (const Caso& k : casos) {
        C_Cancion* c = Activa(NuevaCancion({4, k.lineassiguiente}, {0, 1}));
        // The break sits on row 2, so the fourth row read is the one it leads to.
        Comando(c, 0, 1, 2, 0x0D, k.parametro);
        sp->Play(0);
        Traza t = Ticks(6 * 4);
        EXPECT_EQ(t.filas, (std::vector<Pos>{{0, 0}, {0, 1}, {0, 2}, {1, k.linea}}))
            << std::hex << int(k.parametro) << std::dec << " into " << k.lineassiguiente << " rows";
        EXPECT_TRUE(t.fines.empty());
    }
}

// A break on the last order position wraps to the restart position and keeps its row. The tick
// reports an end, but the listener is not told.
TEST_F(Replayer, PatternBreakOnTheLastOrderWrapsToRestartAndEnds) {
    C_Cancion* c = Activa(NuevaCancion({4, 8}, {0, 1}));
    c->PonRestart(1);
    ListenerFin oyente;
    sp->PonFinOrden(&oyente);
    Comando(c, 0, 0, 1, 0x0D, 0x03);
    sp->PonPatronOrden(1);
    sp->Play(2);  // start on the last position
    // Planted after Play, which works because a row's cells are looked at only when its tick
    // comes. The restart position is 1 as well, so play goes from row 0 to row 5 of the same
    // pattern.
    Comando(c, 1, 0, 0, 0x0D, 0x05);
    Traza t = Ticks(6 * 2);
    EXPECT_EQ(t.filas, (std::vector<Pos>{{1, 0}, {1, 5}}));
    EXPECT_EQ(t.fines, (std::vector<int>{12}));
    EXPECT_EQ(oyente.llamadas, 0);  // the listener hears only rows running off the end

    // With pattern loop on a break restarts the same pattern.
    sp->PonPatronOrden(0);
    sp->Play(1);
    t = Ticks(6 * 3);
    // Play resumes at row 0 and not at row 3, the row named by the break, although pattern 0 has
    // four rows.
    EXPECT_EQ(t.filas, (std::vector<Pos>{{0, 0}, {0, 1}, {0, 0}}));
}

// When several channels carry the same steering command on one row, the lowest channel decides.
// The jumps ask for positions 2 and 3, and the breaks for rows 5 and 9; positions 2 and row 5 win.
TEST_F(Replayer, OnlyTheLowestChannelsJumpAndBreakCount) {
    C_Cancion* c = Activa(NuevaCancion({4, 16, 16, 16}, {0, 1, 2, 3}));
    Comando(c, 0, 1, 0, 0x0B, 0x02);
    Comando(c, 0, 2, 0, 0x0B, 0x03);
    Comando(c, 2, 0, 0, 0x0D, 0x05);
    Comando(c, 2, 3, 0, 0x0D, 0x09);
    sp->Play(0);
    Traza t = Ticks(6 * 3);
    EXPECT_EQ(t.filas, (std::vector<Pos>{{0, 0}, {2, 0}, {3, 5}}));
}

TEST_F(Replayer, EndOfSongGoesToRestartAndIsReportedEachTime) {
    C_Cancion* c = Activa(NuevaCancion({2, 2, 2}, {0, 1, 2}));
    c->PonRestart(1);
    ListenerFin oyente;
    sp->PonFinOrden(&oyente);
    sp->Play(0);
    // The first pass takes 6 rows, or 36 ticks. The end is reported on tick 42, when the restart
    // row is read, and not on tick 36. The next would come with the 11th row, on tick 66, just
    // after this run.
    Traza t = Ticks(6 * 10);
    EXPECT_EQ(t.filas, (std::vector<Pos>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {1, 0}, {1, 1},
                                         {2, 0}, {2, 1}}));
    EXPECT_EQ(t.fines, (std::vector<int>{42}));
    EXPECT_EQ(oyente.llamadas, 1);
}

// With the block set, the wrap still happens and the first row after it is read, but then rows
// stand still. The play flag stays 1, so a caller cannot tell this state from DamePlay.
TEST_F(Replayer, BlockAtEndReportsTheEndOnceAndHoldsUntilCleared) {
    C_Cancion* c = Activa(NuevaCancion({2, 2}, {0, 1}));
    sp->PonBloquearEndSong(true);
    sp->Play(0);
    // Four rows end on tick 24 and the wrap is on tick 30; the remaining 294 ticks must add
    // neither a row nor another end.
    Traza t = Ticks(6 * 4 + 300);
    EXPECT_EQ(t.filas, (std::vector<Pos>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 0}}));
    EXPECT_EQ(t.fines, (std::vector<int>{30}));
    EXPECT_EQ(sp->DamePlay(), 1);
    EXPECT_EQ(sp->DamePosActualOrdenPats(), 0);

    // Clearing the block lets the song go on at once.
    sp->PonBloquearEndSong(false);
    t = Ticks(7);
    // Row 1 is read on tick 1 of this call, without waiting out another six ticks, and the next
    // row follows on tick 7.
    EXPECT_EQ(t.filas, (std::vector<Pos>{{0, 1}, {1, 0}}));
    EXPECT_TRUE(t.fines.empty());
    (void)c;
}

TEST_F(Replayer, RestartPositionOutsideTheOrderListGivesZero) {
    C_Cancion* c = Activa(NuevaCancion({1, 1, 1}, {0, 1, 2}));
    sp->PonRestart(2);
    EXPECT_EQ(sp->DameRestart(), 2);
    sp->PonRestart(3);  // past the list
    EXPECT_EQ(sp->DameRestart(), 0);
    sp->PonRestart(2);
    // A restart that was valid when set can fall outside when the list shrinks. With positions 0
    // and 1 left, wrapping to 2 would leave the list, so play goes to 0.
    sp->PonTamOrdenPatrones(2);  // the restart now lies outside the list
    sp->Play(0);
    Traza t = Ticks(6 * 3);
    EXPECT_EQ(t.filas, (std::vector<Pos>{{0, 0}, {1, 0}, {0, 0}}));
    EXPECT_EQ(t.fines, (std::vector<int>{18}));
    (void)c;
}

// ---------------------------------------------------------------------------------------------
// Lines and positions that must stay inside the song

TEST_F(Replayer, BreakAndJumpOnOneRowNeverLeaveTheLinePastThePattern) {
    // Position comes from the jump and line from the break, so the line can only be checked once
    // both are known. Checking it against pattern 1, the normal successor, would let row 20 into a
    // pattern of 16 rows.
    C_Cancion* c = Activa(NuevaCancion({4, 64, 16}, {0, 1, 2}));
    Comando(c, 0, 0, 1, 0x0D, 0x20);  // row 20 fits pattern 1 ...
    Comando(c, 0, 1, 1, 0x0B, 0x02);  // ... but the jump lands in pattern 2 of 16 rows
    sp->Play(0);
    Traza t = Ticks(6 * 3);
    EXPECT_EQ(t.filas, (std::vector<Pos>{{0, 0}, {0, 1}, {2, 0}}));

    // The break row is kept when the jump target is long enough.
    c->DamePatron(2)->PonNumLineas(32);
    sp->PonPatronOrden(0);
    sp->Play(0);
    t = Ticks(6 * 3);
    EXPECT_EQ(t.filas, (std::vector<Pos>{{0, 0}, {0, 1}, {2, 20}}));
}

// A channel's loop mark outlives its pattern. Row 40, marked in the 48-row pattern, does not exist
// in the next one with 8 rows, so the loop there goes back to row 0.
TEST_F(Replayer, LoopRowCarriedOverFromALongerPatternStartsAtRowZero) {
    C_Cancion* c = Activa(NuevaCancion({48, 8}, {0, 1}));
    Comando(c, 0, 0, 40, 0x0E, 0x60);  // marks row 40
    Comando(c, 1, 0, 3, 0x0E, 0x61);   // loops back without a mark of its own
    // Starting at row 39 passes the mark on row 40 and saves most of the long pattern: 9 rows are
    // left there, and 9 more follow in the next, 18 in all.
    sp->PonLineaActual(39);
    sp->Play(2);
    Traza t = Ticks(6 * 18);
    std::vector<Pos> esperado;
    for (int l = 39; l < 48; l++) esperado.push_back({0, l});
    for (int l : {0, 1, 2, 3, 0, 1, 2, 3, 4}) esperado.push_back({1, l});
    EXPECT_EQ(t.filas, esperado);
}

// Setters given a value out of range either ignore it or clamp it. Positions, entries and pattern
// numbers are ignored; the list length is clamped to 1 at the bottom and kMaxOrdenes at the top.
TEST_F(Replayer, PositionsOutsideTheOrderListAreRefusedOrClamped) {
    C_Cancion* c = Activa(NuevaCancion({8, 8, 8}, {0, 1, 2}));
    sp->PonPosActualOrdenPats(1);
    EXPECT_EQ(sp->DamePosActualOrdenPats(), 1);
    sp->PonPosActualOrdenPats(256);
    sp->PonPosActualOrdenPats(65535);
    EXPECT_EQ(sp->DamePosActualOrdenPats(), 1);

    // This setter is stricter than PonPosActualOrdenPats: it also loads the pattern and refuses
    // positions past the current length of the list, such as 3 and 255, not just those past the
    // table.
    for (int pos : {-1, 3, 255, 100000}) {
        sp->PonPatronOrden(pos);
        EXPECT_EQ(sp->DamePosActualOrdenPats(), 1) << pos;
    }
    sp->PonPatronOrden(2);
    EXPECT_EQ(sp->DamePosActualOrdenPats(), 2);
    EXPECT_EQ(sp->DameNumPatronActual(), 2);

    sp->PonTamOrdenPatrones(0);
    EXPECT_EQ(sp->DameTamOrdenPatrones(), 1);
    sp->PonTamOrdenPatrones(1000);
    EXPECT_EQ(sp->DameTamOrdenPatrones(), kMaxOrdenes);
    sp->PonTamOrdenPatrones(3);

    sp->PonOrdenPatrones(256, 1);  // no such entry
    sp->PonOrdenPatrones(1, 256);  // no such pattern
    sp->PonOrdenPatrones(1, 0xFFFF);
    EXPECT_EQ(sp->DameNumPatron(1), 1);
    sp->PonOrdenPatrones(2, 0);
    EXPECT_EQ(sp->DameNumPatron(2), 0);
    // The player stands on position 2, whose entry has just changed from pattern 2 to 0, so the
    // change reaches the current pattern at once.
    EXPECT_EQ(sp->DameNumPatronActual(), 0);  // re-read at the order position
    // Reading past the table gives 0, which looks the same as an entry that holds pattern 0.
    EXPECT_EQ(sp->DameNumPatron(256), 0);
    EXPECT_EQ(sp->DameNumPatron(65535), 0);
    (void)c;
}

// Shortening the list does not move a player that already stands beyond it. It finishes its
// pattern there, then wraps and reports the end as if it had run off the last position.
TEST_F(Replayer, AnOrderPositionPastAShortenedListRunsOffTheEnd) {
    C_Cancion* c = Activa(NuevaCancion({2, 2, 2, 2}, {0, 1, 2, 3}));
    sp->PonPatronOrden(3);
    sp->Play(2);
    ::HazTick();
    sp->PonTamOrdenPatrones(2);  // the player now stands past the list
    EXPECT_EQ(sp->DamePosActualOrdenPats(), 3);
    // One tick was spent before the list was cut, so rows fall on ticks 5, 11 and 17 of this call.
    Traza t = Ticks(6 * 3 - 1);
    EXPECT_EQ(t.filas, (std::vector<Pos>{{3, 0}, {3, 1}, {0, 0}}));
    EXPECT_EQ(t.fines, (std::vector<int>{17}));

    // The order-position steppers treat it the same way.
    sp->PonPosActualOrdenPats(200);
    // True means that the step wrapped. The stepper without restart, below, stays where it is
    // instead, even though 200 lies outside the list.
    EXPECT_TRUE(sp->PasaPatronOrdenSiguiente());
    EXPECT_EQ(sp->DamePosActualOrdenPats(), 0);
    sp->PonPosActualOrdenPats(200);
    sp->PasaPatronOrdenSiguienteNoRestart();
    EXPECT_EQ(sp->DamePosActualOrdenPats(), 200);
    (void)c;
}

// Order entry 7 names a slot that no pattern fills. Such a slot plays as an empty pattern of 64
// rows, so the break to row 63 still finds its row.
TEST_F(Replayer, ABreakIntoAnEmptySlotUsesTheEmptyPattern) {
    C_Cancion* c = Activa(NuevaCancion({4}, {0, 7}));
    Comando(c, 0, 0, 0, 0x0D, 0x63);
    sp->Play(0);
    Traza t = Ticks(6 * 3);
    EXPECT_EQ(t.filas, (std::vector<Pos>{{0, 0}, {1, 63}, {0, 0}}));
    EXPECT_EQ(sp->DamePatronActual()->DameNumLineas(), 4);
    sp->PonPatronOrden(1);
    EXPECT_EQ(sp->DamePatronActual()->DameNumLineas(), 64);
    EXPECT_EQ(sp->DamePatronActual()->DamePosTrack(0, 0)->nota, kNotaVacia);
}

// ---------------------------------------------------------------------------------------------
// Position operations

TEST_F(Replayer, OrderSteppersAndPatternSteppers) {
    C_Cancion* c = Activa(NuevaCancion({64, 16, 32}, {0, 1, 2}));
    c->PonRestart(1);
    ListenerFin oyente;
    sp->PonFinOrden(&oyente);

    EXPECT_FALSE(sp->PasaPatronOrdenSiguiente());
    EXPECT_FALSE(sp->PasaPatronOrdenSiguiente());
    EXPECT_EQ(sp->DameNumPatronActual(), 2);
    // From position 2, the last, the step wraps to the restart position, returns true and calls
    // the listener.
    EXPECT_TRUE(sp->PasaPatronOrdenSiguiente());
    EXPECT_EQ(sp->DamePosActualOrdenPats(), 1);
    EXPECT_EQ(oyente.llamadas, 1);
    sp->PasaPatronOrdenSiguienteNoRestart();
    // The second call has no effect: this stepper stops at the last position, as the backward one
    // stops at 0.
    sp->PasaPatronOrdenSiguienteNoRestart();
    EXPECT_EQ(sp->DamePosActualOrdenPats(), 2);
    sp->PasaPatronOrdenAnterior();
    sp->PasaPatronOrdenAnterior();
    sp->PasaPatronOrdenAnterior();
    EXPECT_EQ(sp->DamePosActualOrdenPats(), 0);
    EXPECT_EQ(sp->DameNumPatronActual(), 0);

    // The order position is set without re-reading the pattern.
    sp->PonPosActualOrdenPats(2);
    EXPECT_EQ(sp->DameNumPatronActual(), 0);

    // Pattern steppers clamp the line to the new pattern and leave the order position.
    sp->PonLineaActual(50);
    sp->PasaPatronSiguiente();
    EXPECT_EQ(sp->DameNumPatronActual(), 1);
    EXPECT_EQ(sp->DameLineaActual(), 15);
    sp->PasaPatronSiguiente();
    sp->PasaPatronSiguiente();  // empty slot: the empty pattern's 64 rows
    EXPECT_EQ(sp->DameNumPatronActual(), 3);
    EXPECT_EQ(sp->DameLineaActual(), 15);
    sp->PasaPatronAnterior();
    sp->PasaPatronAnterior();
    sp->PasaPatronAnterior();
    sp->PasaPatronAnterior();
    EXPECT_EQ(sp->DameNumPatronActual(), 0);
    EXPECT_EQ(sp->DamePosActualOrdenPats(), 2);
    // The pattern number stops at 255, the highest slot, and does not wrap to 0.
    for (int i = 0; i < 300; i++) sp->PasaPatronSiguiente();
    EXPECT_EQ(sp->DameNumPatronActual(), 255);

    // The outputs start with values that differ from the expected ones, so each check below proves
    // that the call filled in its reference.
    C_Patron* p = nullptr;
    unsigned short l = 0;
    int num = -1;
    int pos = -1;
    sp->DamePatronYLineaActual(p, l, num, pos);
    EXPECT_EQ(p->DameNumLineas(), 64);
    EXPECT_EQ(num, 255);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(l, 15);
}

TEST_F(Replayer, OrderPositionChangesPlayTheSameLineOfTheNewPattern) {
    C_Cancion* c = Activa(NuevaCancion({64, 64, 8}, {0, 1, 2, 0}));
    sp->Play(0);
    Traza t = Ticks(6 * 11);
    ASSERT_EQ(t.filas.back(), (Pos{0, 10}));
    sp->PasaPatronOrdenSiguiente();  // row 10 is played again, in the next pattern
    t = Ticks(6 * 2);
    EXPECT_EQ(t.filas, (std::vector<Pos>{{1, 10}, {1, 11}}));
    sp->PasaPatronOrdenSiguiente();  // past the end of the 8-row pattern: the one after it
    t = Ticks(6);
    EXPECT_EQ(t.filas, (std::vector<Pos>{{3, 0}}));
    (void)c;
}

// ---------------------------------------------------------------------------------------------
// Timing

TEST_F(Replayer, TickLengthFollowsBpmAndRate) {
    Cuentas& fx = cuentas[0];
    sp->DameMixer()->SetEffect(4, new EfectoContado(&fx));
    C_Mixer* m = sp->DameMixer();
    struct Caso {
        int rate;
        int bpm;
    };
    for (const Caso& k : {Caso{44100, 125}, Caso{48000, 125}, Caso{44100, 32}, Caso{22050, 255},
                          Caso{51200, 125}}) {
        sp->SetSampleRate(k.rate);
        sp->PonBPM(static_cast<unsigned short>(k.bpm));
        EXPECT_EQ(m->DameHz(), k.rate);
        EXPECT_FLOAT_EQ(m->DameSamplesTick(), k.rate * 2.5f / k.bpm) << k.rate << " Hz, BPM " << k.bpm;
    }
    // Five cases with two calls each. The first case sets the rate and BPM already in force, so
    // the effects are told even when the value does not change.
    EXPECT_EQ(fx.tempo, 10);  // every change is announced
    sp->PonTempo(9);
    EXPECT_EQ(sp->DameCancionActiva()->DameTempo(), 9);
    EXPECT_EQ(fx.tempo, 11);
    // The first argument is the BPM: 51200 x 2.5 / 250 = 512. The speed, given second, has no part
    // in the length of a tick.
    sp->CalculaBytesTick(250, 3);
    EXPECT_FLOAT_EQ(m->DameSamplesTick(), 512.0f);

    // Zero BPM or rate never divide by zero or stop the ticks.
    sp->PonBPM(0);
    EXPECT_TRUE(std::isfinite(m->DameSamplesTick()));
    // A BPM of 0 is treated as 1, giving 128000 samples a tick.
    EXPECT_FLOAT_EQ(m->DameSamplesTick(), 51200 * 2.5f);
    sp->SetSampleRate(0);
    EXPECT_TRUE(std::isfinite(m->DameSamplesTick()));
    EXPECT_GE(m->DameSamplesTick(), 1.0f);
    sp->CalculaBytesTick(-5, 6);
    EXPECT_GE(m->DameSamplesTick(), 1.0f);
}

// Effects go through a rate change switched off, and those that were on are switched back on. An
// effect the user had off must not come back on.
TEST_F(Replayer, SampleRateChangeSwitchesEffectsOffAndBackOnIfTheyWereOn) {
    Cuentas& encendido = cuentas[0];
    Cuentas& apagado = cuentas[1];
    auto* a = new EfectoContado(&encendido);
    auto* b = new EfectoContado(&apagado);
    sp->DameMixer()->SetEffect(1, a);
    sp->DameMixer()->SetEffect(9, b);
    a->on = true;
    b->on = false;
    // Cleared so that only the calls made by SetSampleRate are counted, not any made while the
    // effects were installed.
    encendido.seton = 0;
    apagado.seton = 0;
    sp->SetSampleRate(48000);
    EXPECT_TRUE(a->on);
    // Two calls are off and then on. The effect that was already off gets just the first.
    EXPECT_EQ(encendido.seton, 2);
    EXPECT_FALSE(b->on);
    EXPECT_EQ(apagado.seton, 1);
}

// ---------------------------------------------------------------------------------------------
// Volume commands

TEST_F(Replayer, SetVolumeAndTheVolumeColumnSetTheCellVolume) {
    C_Cancion* c = Activa(NuevaCancion({8}, {0}));
    C_CanalMixer* voz = sp->DameMixer()->DameCanal(0);
    C_Patron* p = c->DamePatron(0);
    p->DamePosTrack(0, 0)->volumen = 100;
    Comando(c, 0, 0, 1, 0x0C, 0x20);
    Comando(c, 0, 0, 2, 0x0C, 0xC8);  // above 128: full volume
    // The 0x8000 bit marks a column entry as a command instead of a plain volume; the next digit
    // is the command and the last its parameter.
    p->DamePosTrack(0, 2)->volumen = 0x8000 | 0xC5;  // column command C: pan 5 x 16
    p->DamePosTrack(0, 3)->volumen = 0x8000 | 0x83;  // column command 8: down 2 x 3
    p->DamePosTrack(0, 4)->volumen = 0x8000 | 0x97;  // column command 9: up 2 x 7, capped at 128
    p->DamePosTrack(0, 5)->volumen = kVolumenVacio;
    p->DamePosTrack(0, 6)->volumen = 0x8000 | 0x65;  // slide down on the following ticks
    sp->Play(0);
    struct Paso {
        int volcelda;
        int mixer;
    };
    // Step by step: 100 from the column, 0x20 = 32, 0xC8 = 200 cut to 128, 128 - 6 = 122, and 122
    // + 14 = 136 cut to 128. Row 5 is empty and the slide on row 6 has not moved yet, so both keep
    // 128.
    const Paso pasos[] = {{100, 100}, {32, 32}, {128, 128}, {122, 122}, {128, 128}, {128, 128}, {128, 128}};
    for (const Paso& k : pasos) {
        Ticks(6);
        EXPECT_EQ(voz->volcelda, k.volcelda) << "row " << sp->DameLineaActual();
        EXPECT_EQ(voz->objvolumen, k.mixer) << "row " << sp->DameLineaActual();
    }
    // The column byte 0x65 is kept for the later ticks with command 6 in the high byte and
    // parameter 5 in the low one.
    EXPECT_EQ(sp->DameCanalEfectos(0)->efvolumen, 0x605);
    EXPECT_EQ(voz->objpan, 80);

    // The volume given to the mixer is envelope x fade-out x cell volume / 2^22, never below 0.
    voz->volenv = 32;
    voz->fadeoutvol = 32768;
    // Cell volume 128 again, whatever the slide left: 32 x 32768 x 128 / 2^22 = 32.
    Comando(c, 0, 0, 7, 0x0C, 0x80);
    Ticks(6);
    EXPECT_EQ(voz->objvolumen, 32);
    voz->fadeoutvol = -1000;
    sp->PonLineaActual(1);
    sp->Play(2);
    Ticks(6);
    EXPECT_EQ(voz->objvolumen, 0);
}

// An instrument can replace a cell's command before it is carried out. The trace tells the two
// apart: the break on the last position would have wrapped to 0, while the jump goes to position
// 2.
TEST_F(Replayer, TheInstrumentRemapsCommandsOfItsOwnCellsAndOfItsVoice) {
    C_Cancion* c = Activa(NuevaCancion({8, 8, 8, 8}, {0, 1, 2, 3}));
    auto* ins = new C_Instrumento;
    ins->PonPatEffect(0x0D, 0x0B);  // its breaks are played as jumps
    c->PonInstrumento(0, ins);
    Comando(c, 0, 0, 1, 0x0D, 0x03);
    // Cells number instruments from 1, so this names slot 0. The voice's own field, set below,
    // holds the slot number directly.
    c->DamePatron(0)->DamePosTrack(0, 1)->instrumento = 1;
    Comando(c, 3, 1, 1, 0x0D, 0x02);  // no instrument in the cell: the voice's counts
    sp->DameMixer()->DameCanal(1)->instrumento = 0;
    sp->Play(0);
    Traza t = Ticks(6 * 5);
    EXPECT_EQ(t.filas, (std::vector<Pos>{{0, 0}, {0, 1}, {3, 0}, {3, 1}, {2, 0}}));
}

TEST_F(Replayer, RowFrameUndoesTheLastRowsPitchCommandsAndSwitchesTheFilter) {
    C_Cancion* c = Activa(NuevaCancion({8}, {0}));
    auto* ins = new C_Instrumento;
    c->PonInstrumento(2, ins);
    C_Mixer* m = sp->DameMixer();
    Comando(c, 0, 1, 0, 0x04, 0x44);  // vibrato goes on: its period is kept
    for (int fila = 0; fila < 3; fila++) c->DamePatron(0)->DamePosTrack(3, fila)->instrumento = 3;
    Comando(c, 0, 3, 0, 0x11, 0x01);
    Comando(c, 0, 3, 1, 0x11, 0x02);  // neither on nor off
    Comando(c, 0, 3, 2, 0x11, 0x00);
    sp->Play(0);
    // Stops one tick short of row 0, so that running effects can be planted as if an earlier row
    // had left them. Planted before Play, they would have been cleared.
    Ticks(5);
    for (int ch : {0, 1}) {
        m->PonPeriodoCanal(ch, 2000.0f);
        sp->DameCanalEfectos(ch)->efecto = 0x0412;
        sp->DameCanalEfectos(ch)->vibratobase = 1234.0f;
    }
    sp->DameCanalEfectos(2)->efecto = 0x0B37;
    sp->DameCanalEfectos(2)->notaarpegio = 50;
    m->PonNotaFreqCanal(2, 57);
    ::HazTick();  // row 0
    // Channel 0 has no vibrato on the new row, so its period returns to the stored base. Channel 1
    // carries on with vibrato and keeps 2000.
    EXPECT_FLOAT_EQ(m->DamePeriodoCanal(0), 1234.0f);
    EXPECT_FLOAT_EQ(m->DamePeriodoCanal(1), 2000.0f);
    EXPECT_EQ(m->DameNotaFreqCanal(2), 50);
    EXPECT_EQ(ins->DameFiltro()->on, 1);
    Ticks(6);
    // Parameter 2 on row 1 leaves the filter as it was; only 1 and 0 switch it.
    EXPECT_EQ(ins->DameFiltro()->on, 1);
    Ticks(6);
    EXPECT_EQ(ins->DameFiltro()->on, 0);
}

TEST_F(Replayer, AMutedChannelStopsItsVoiceOnEveryRow) {
    Activa(NuevaCancion({8}, {0}));
    C_CanalMixer* voz = sp->DameMixer()->DameCanal(1);
    sp->PonCanalMute(1, true);
    sp->Play(0);
    // Set after Play, which would have silenced the voice itself and hidden what muting does.
    voz->activo = 1;
    voz->envs[ENV_VOLUMEN].on = 1;
    sp->DameMixer()->DameCanal(2)->activo = 1;
    Ticks(6);
    EXPECT_EQ(voz->activo, 0);
    EXPECT_EQ(voz->envs[ENV_VOLUMEN].on, 0);
    EXPECT_EQ(sp->DameMixer()->DameCanal(2)->activo, 1);
}

// ---------------------------------------------------------------------------------------------
// Preview notes

TEST_F(Replayer, PreviewQueueHoldsThirtyTwoNotesPerTick) {
    std::vector<TNotaEspera> iniciadas;
    sp->PonGanchoEspera([](const TNotaEspera& e, void* d) { static_cast<std::vector<TNotaEspera>*>(d)->push_back(e); },
                        &iniciadas);
    std::vector<int> voces;
    for (int i = 0; i < 32; i++) voces.push_back(sp->PlayInsEspera(static_cast<uint8_t>(i), 3, 255));
    // The voice counter is shared by every caller and walks the 64 channel voices.
    for (int i = 1; i < 32; i++) EXPECT_EQ(voces[i], (voces[0] + i) % 64);
    EXPECT_EQ(sp->PlayInsEspera(99, 3, 255), -1);        // the 33rd is dropped
    EXPECT_EQ(sp->PlayInsEsperaInChannel(99, 3, 7, 255), -1);
    EXPECT_TRUE(iniciadas.empty());                       // nothing starts before the tick

    // Stale running effects on one of the queued voices show what a starting preview clears,
    // namely efecto and efvolumen.
    sp->DameCanalEfectos(voces[5])->efecto = 0x0A10;
    sp->DameCanalEfectos(voces[5])->efvolumen = 0x0605;
    sp->DameCanalEfectos(voces[5])->memvolslide = 0x10;
    ::HazTick();
    ASSERT_EQ(iniciadas.size(), 32u);
    for (int i = 0; i < 32; i++) {
        EXPECT_EQ(iniciadas[i].nota, i);
        EXPECT_EQ(iniciadas[i].voz, voces[i]);
        EXPECT_EQ(iniciadas[i].instrumento, 3);
        EXPECT_EQ(iniciadas[i].velocidad, 255);
    }
    // A preview clears the running words of its voice, not the memories.
    EXPECT_EQ(sp->DameCanalEfectos(voces[5])->efecto, 0);
    EXPECT_EQ(sp->DameCanalEfectos(voces[5])->efvolumen, 0);
    EXPECT_EQ(sp->DameCanalEfectos(voces[5])->memvolslide, 0x10);

    // The queue is empty again: the voice counter goes on where it stopped.
    const int siguiente = sp->PlayInsEspera(1, 0, 90);
    // The refused 33rd note did not use up a voice: the next one follows directly after the 32nd.
    EXPECT_EQ(siguiente, (voces[31] + 1) % 64);
    EXPECT_EQ(sp->PlayInsEsperaInChannel(2, 0, 40, 80), 40);
    for (int voz : {-1, 64, 1000}) EXPECT_EQ(sp->PlayInsEsperaInChannel(2, 0, voz, 80), -1) << voz;
    iniciadas.clear();
    // Starts the queued notes without a tick. They are taken out as they start, so the tick below
    // finds nothing to repeat.
    sp->PlayInstrumentosTeclado();
    ASSERT_EQ(iniciadas.size(), 2u);
    EXPECT_EQ(iniciadas[0].voz, siguiente);
    EXPECT_EQ(iniciadas[0].velocidad, 90);
    EXPECT_EQ(iniciadas[1].voz, 40);
    ::HazTick();
    EXPECT_EQ(iniciadas.size(), 2u);
}

// One thread queues while another ticks. Each note carries its sequence number, so a lost,
// repeated or reordered note shows up as a mismatch.
TEST_F(Replayer, PreviewQueueBetweenTwoThreadsLosesAndDuplicatesNothing) {
    constexpr int kNotas = 20000;
    struct Recibidas {
        std::vector<int> secuencia;
    } recibidas;
    // Only the consumer thread adds to this list, and the test reads it after both joins, so it
    // needs no lock.
    recibidas.secuencia.reserve(kNotas);
    sp->PonGanchoEspera(
        [](const TNotaEspera& e, void* d) {
            // Rebuilds the sequence number from its two bytes. Note 1000 travels as nota 232 and
            // instrumento 3: 232 + 3 x 256 = 1000.
            static_cast<Recibidas*>(d)->secuencia.push_back(e.nota | (e.instrumento << 8));
        },
        &recibidas);

    // Both sides are bounded: a queue that never accepts or never delivers fails the test instead
    // of hanging it.
    constexpr long kIntentos = 20000000L;
    std::atomic<bool> productorfin{false};
    std::thread productor([&] {
        for (long intento = 0, i = 0; i < kNotas && intento < kIntentos; intento++) {
            // Voice 0 is left out: a full queue also answers 0.
            const int voz = 1 + static_cast<int>(i % 63);
            // The voice comes back only when the note was accepted. Otherwise i stays and the same
            // note is tried again, so a full queue delays notes but skips none.
            if (sp->PlayInsEsperaInChannel(static_cast<uint8_t>(i & 0xFF), static_cast<uint8_t>(i >> 8), voz, 255) == voz)
                i++;
            else
                std::this_thread::yield();
        }
        productorfin = true;
    });
    std::thread consumidor([&] {
        for (long vuelta = 0; vuelta < kIntentos && recibidas.secuencia.size() < static_cast<size_t>(kNotas); vuelta++) {
            // The flag has to be read before the tick. Read after it, the producer could queue its
            // last notes between the tick and the read, and the loop would end with them still
            // waiting.
            const bool fin = productorfin.load();
            sp->HazTick();
            if (fin) break;  // the tick after the producer stopped has drained what it queued
        }
    });
    productor.join();
    consumidor.join();
    // Fatal, because the loop below indexes up to kNotas.
    ASSERT_EQ(recibidas.secuencia.size(), static_cast<size_t>(kNotas));
    for (int i = 0; i < kNotas; i++) ASSERT_EQ(recibidas.secuencia[i], i) << "at " << i;
}

// ---------------------------------------------------------------------------------------------
// The same song through the render pass

// A song that uses every steering command once.
C_Cancion* CancionDeRecorrido() {
    C_Cancion* c = NuevaCancion({8, 16, 4}, {0, 1, 2, 1});
    c->PonRestart(1);
    Comando(c, 0, 0, 1, 0x0E, 0x60);
    Comando(c, 0, 0, 2, 0x0E, 0x61);
    Comando(c, 0, 2, 3, 0x0E, 0xE1);
    Comando(c, 0, 3, 4, 0x0F, 0x03);
    Comando(c, 0, 0, 5, 0x0D, 0x12);
    Comando(c, 1, 2, 14, 0x0F, 0x05);
    Comando(c, 2, 1, 2, 0x0B, 0x03);
    return c;
}

TEST_F(Replayer, RenderPassGivesTheSameTraceAsDirectTicks) {
    sp->SetSampleRate(51200);  // 1024 frames a tick at BPM 125
    Activa(CancionDeRecorrido());
    // If a tick were not 1024 frames long, blocks and ticks would drift apart and the tick numbers
    // of the two traces could not be compared.
    ASSERT_FLOAT_EQ(sp->DameMixer()->DameSamplesTick(), 1024.0f);
    sp->Play(0);
    const Traza directa = Ticks(300);

    // A fresh song is needed because the first run left its own speed commands in the old one,
    // whose speed no longer starts at 6.
    Activa(CancionDeRecorrido());
    sp->Play(0);
    const Traza mezclada = Bloques(300);

    EXPECT_EQ(mezclada.filas, directa.filas);
    EXPECT_EQ(mezclada.ticksfila, directa.ticksfila);
    EXPECT_EQ(mezclada.fines, directa.fines);
    // The walk itself: loop, delay, speed change, break into pattern 1 row 12, jump to order 3.
    ASSERT_GE(directa.filas.size(), 12u);
    const std::vector<Pos> inicio = {{0, 0}, {0, 1}, {0, 2}, {0, 1}, {0, 2}, {0, 3}, {0, 3},
                                     {0, 4}, {0, 5}, {1, 12}, {1, 13}, {1, 14}};
    EXPECT_EQ(std::vector<Pos>(directa.filas.begin(), directa.filas.begin() + 12), inicio);
    // The walk runs past order position 3 and wraps to position 1 on tick 165, well inside the
    // 300, so the comparison of fines is not one of two empty lists.
    EXPECT_FALSE(directa.fines.empty());
}

}  // namespace
