/*
 * Runs the real mixer on a fake sound driver, clock and timer and compares its output with values
 * worked out by hand. Small helpers start a voice on a ramp or a constant, freeze its gains and
 * step, and then read the voice's buffer, an effect's bus or the master block. One fixture has a
 * bare mixer; the other takes it from a player with an active song, which sub-groups, effect
 * routes and synths need. Both reset the fake platform before anything else, because the fakes,
 * the mixing buffers and the current player are globals that outlive a test.
 */
#include "engine/mixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "engine/cancion.h"
#include "engine/filtros.h"
#include "engine/sndplayer.h"
#include "plugins/host/plugin.h"
#include "tests/platform/fake/fake_platform.h"

namespace {

// Steps and positions are fixed point with 18 fraction bits, so this is 262144. A step of kUno +
// kUno / 2 moves one and a half frames for each output frame.
constexpr uint32_t kUno = 1u << kBitsFraccion;  // one frame per output frame
// NaN is not equal to itself, so tests look for it with isnan or check for the 0 that must replace
// it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// ---------------------------------------------------------------------------------------------
// Helpers

// Sample values with the spare values around them that every sample buffer keeps: 2 before,
// 6 after (the ones after hold the last value for mono data, as the sample does). The vector
// is exactly that long, so a read outside trips the address sanitizer.
struct Muestra {
    // n counts values, not frames: stereo data has two values a frame. The spare values of stereo
    // data stay 0, and empty data has no last value to copy.
    explicit Muestra(const std::vector<float>& datos, bool estereo = false) : n(static_cast<int>(datos.size())) {
        buf.assign(2 + datos.size() + 6, 0.0f);
        std::copy(datos.begin(), datos.end(), buf.begin() + 2);
        if (!estereo && n > 0)
            for (int i = 0; i < 6; i++) buf[2 + n + i] = datos.back();
    }
    // Points past the two spare values, so datos()[-1] may be read by the cubic interpolation. The
    // voices keep these pointers, so the object has to live as long as a voice plays it.
    float* datos() { return buf.data() + 2; }
    float* fin() { return datos() + n; }
    int n;
    std::vector<float> buf;
};

// The value is the index plus base, so a rendered value tells directly which position was read.
std::vector<float> Rampa(int n, float base = 0.0f) {
    std::vector<float> v(n);
    for (int i = 0; i < n; i++) v[i] = base + static_cast<float>(i);
    return v;
}

// One note with its settings. The defaults give an unlooped mono note at full volume, sent to the
// master and to no effect; a test changes just the fields it is about.
struct Toque {
    int li = 0;          // loop start, values
    int lf = -1;         // loop end, values (-1: data end)
    uint8_t tipo = 0;
    uint8_t canales = 1;
    float volumen = 128.0f;
    uint8_t waveout = 1;
    // One bit for each effect slot. The level for bit e is niveles[e], which is 0 until the test
    // sets it.
    uint32_t envios = 0;
    float niveles[kNumEnviosVoz] = {};
    uint8_t subgrupos = 0;
    int nota = 48;
    // The note that sets the pitch, with the sample's relative note already added. nota is the
    // cell's note; the difference between them is what the voice keeps as its relative note.
    int notaefectiva = 48;
    int8_t finetune = 0;
    float gain1 = 1.0f;
    float gain2 = 1.0f;
};

void Toca(C_Mixer& m, int ch, Muestra& s, const Toque& t) {
    // PlayCanal takes the loop end before the loop start. The loop points are given in values, so
    // for stereo data they are twice the frame number. The note is started without a filter.
    m.PlayCanal(ch, s.datos(), s.fin(), s.datos() + (t.lf < 0 ? s.n : t.lf), s.datos() + t.li, t.volumen, t.tipo,
                t.canales, 0, t.envios, t.nota, t.gain1, t.gain2, t.waveout, t.niveles, 0, 0.0f, 0.95f, 0, nullptr,
                nullptr, t.notaefectiva, t.finetune, 0, t.subgrupos);
}

// Fixed gains and step, no ramp: what the voice buffer holds is then the read samples.
void Fija(C_CanalMixer* v, float gain, uint32_t paso) {
    // To be called after Toca, since starting a note sets volume, ramp and step again. Gains and
    // step are written directly, and with no ramp steps left the gains stay as they are here. A
    // later PreCalculos works the gains out from the volume and overwrites these.
    v->gainizq = v->gainder = gain;
    v->pasosrampa = 0;
    v->volumen = v->objvolumen;
    v->paso = paso;
}

// The buffer of a voice is interleaved, so frame k has its left value at 2 * k and its right one
// at 2 * k + 1.
float Izq(int ch, int frame) { return BUFFERMIXERTEMPORAL[ch][2 * frame]; }
float Der(int ch, int frame) { return BUFFERMIXERTEMPORAL[ch][2 * frame + 1]; }

// An effect that passes its bus through (or does what the hook says) and records its calls.
class EfectoPrueba : public CEffect {
public:
    // Counted up in the constructor and down in the destructor, so a count other than 0 after the
    // mixer's UnInit means that an effect was not freed. uninits adds up over all the effects,
    // while misuninits belongs to one.
    static int vivos;
    static int uninits;

    EfectoPrueba(bool in = true, bool out = true) : entrada(in), salida(out) {
        ++vivos;
        on = true;
    }
    ~EfectoPrueba() override { --vivos; }
    bool Load(const char*) override { return true; }
    // A result other than 0 makes SetEffect refuse the effect. The rate is kept to check that the
    // mixer passes its own.
    int Init(int, int, int, int r) override {
        rateinit = r;
        return resultadoinit;
    }
    void UnInit() override {
        ++uninits;
        ++misuninits;
    }
    const char* GetPath() override { return ""; }
    bool IsStereoIn() override { return entrada; }
    bool IsStereoOut() override { return salida; }
    void TempoChanged() override { ++tempos; }
    int Process(float* buf, int frames, int clear) override {
        // The recording is done before the hook runs, so primero and segundo hold what the mixer
        // delivered and not what the hook made of it. A mono input has one value a frame, so its
        // second value would belong to the next frame and is left out.
        if (registrar) {
            llamadas.push_back(frames);
            clears.push_back(clear);
            primero.push_back(buf[0]);
            if (entrada && frames > 0) segundo.push_back(buf[1]);
        }
        if (gancho) gancho(buf, frames);
        return 0;
    }

    bool entrada, salida;
    int resultadoinit = 0;
    int rateinit = 0;
    int misuninits = 0;
    int tempos = 0;
    // Switched off where many passes run, so that the vectors do not grow with each one.
    bool registrar = true;
    std::vector<int> llamadas, clears;
    std::vector<float> primero, segundo;  // first value(s) of the bus at each call
    std::function<void(float*, int)> gancho;
};
int EfectoPrueba::vivos = 0;
int EfectoPrueba::uninits = 0;

// A synth that renders a constant on both sides.
class SynthPrueba : public CSynth {
public:
    explicit SynthPrueba(float v, bool estereo = true) : valor(v), estereo(estereo) {}
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override { return 0; }
    bool IsStereoOut() override { return estereo; }
    int Process(float* buf, int frames, int) override {
        // Counts calls even when skip is set. A skipped call leaves the buffer untouched, which
        // would be seen as a missing signal; otherwise both values of each frame are filled, also
        // for a synth that says it is mono.
        ++procesos;
        if (skip) return 0;
        for (int i = 0; i < 2 * frames; i++) buf[i] = valor;
        return 0;
    }
    float valor;
    bool estereo;
    int procesos = 0;
};

// A voice filter that breaks down.
class FiltroRoto : public C_FiltroCanal {
public:
    // Writes every second value, since a filter works on one side of the interleaved buffer. The
    // other side must come through unharmed.
    void Process(float* data, int frames) override {
        for (int i = 0; i < frames; i++) data[2 * i] = kNaN;
    }
    void Reset() override { ++resets; }
    int resets = 0;
};

class MixerTest : public ::testing::Test {
protected:
    // The current player is cleared so that no song takes part. Init fills the driver's ring with
    // silence, and those blocks are dropped at the end so that a test sees just its own.
    void SetUp() override {
        FakePlatform::Reset();
        m_pSndPlayer = nullptr;
        EfectoPrueba::uninits = 0;
        ASSERT_EQ(0, m.Init(3, 0, nullptr, nullptr, nullptr, 44100));
        drv = static_cast<CFakeDriverSnd*>(m.DameDriver());
        ASSERT_NE(nullptr, drv);
        drv->envios.clear();
    }
    void TearDown() override {
        // UnInit frees the effects that are still in their slots, so the count of living ones is
        // checked after it.
        m.UnInit();
        EXPECT_EQ(0, EfectoPrueba::vivos);
    }

    // Mixes frames and answers the master block (after amplification and clamp).
    std::vector<float> Mezcla(int frames) {
        // The copy is needed because the master buffer is a global that the next call overwrites.
        // It holds two values a frame.
        m.Mezcla(frames);
        return std::vector<float>(BUFFER_MEZCLA, BUFFER_MEZCLA + 2 * frames);
    }

    C_Mixer m;
    CFakeDriverSnd* drv = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Set-up and shutdown

TEST(MixerInit, StartsTheFakeDriverAndBuildsEverything) {
    FakePlatform::Reset();
    // The numbers of devices have to be set before Init, which creates one driver for each.
    FakePlatform::numMidiOut = 2;
    FakePlatform::numMidiIn = 1;
    {
        C_Mixer m;
        ASSERT_EQ(0, m.Init(3, 5, nullptr, nullptr, nullptr, 22050));
        EXPECT_EQ(std::vector<int>{3}, FakePlatform::driversPedidos);
        auto* drv = static_cast<CFakeDriverSnd*>(m.DameDriver());
        ASSERT_NE(nullptr, drv);
        EXPECT_EQ(3, drv->tipo);
        EXPECT_EQ(22050, drv->initRate);
        EXPECT_EQ(5, drv->initDevice);
        EXPECT_EQ(&g_ActualizaMixer, drv->initCallback);
        EXPECT_EQ(&m, mixtmp);
        EXPECT_EQ(22050, m.DameHz());

        // One ring of silence, in pieces no longer than a block.
        uint32_t bytes = 0;
        // Four bytes make one frame: two sides of 16 bits. The sum over the blocks must be exactly
        // one ring, so that nothing old can be heard before the first pass.
        for (const auto& e : drv->envios) {
            EXPECT_LE(e.frames, kMaxFramesBloque);
            for (int16_t s : e.muestras) EXPECT_EQ(0, s);
            bytes += 4u * static_cast<uint32_t>(e.frames);
        }
        EXPECT_EQ(drv->DameTamBytesBuffer(), bytes);

        for (int i = 0; i < kNumVoces; i++) {
            C_CanalMixer* v = m.DameCanal(i);
            ASSERT_NE(nullptr, v);
            // Each voice has a bank of filters for each side and starts with the first one
            // selected.
            EXPECT_EQ(v->bancoizq[0], v->filtroizq);
            for (int k = 0; k < kNumBancoFiltros; k++) EXPECT_NE(nullptr, v->bancoder[k]);
        }
        for (int i = 0; i < kNumVocesVirtuales; i++) EXPECT_NE(nullptr, m.DameCanalVirtual(i));
        EXPECT_EQ(2u, CFakeMidiOut::Vivos().size());
        EXPECT_EQ(1u, CFakeMidiIn::Vivos().size());
        auto* cpu = dynamic_cast<CFakeCPUScan*>(m.DameCPUScan());
        ASSERT_NE(nullptr, cpu);
        EXPECT_EQ(100, cpu->zonas);
        // The table holds i / 1024, the weight of the linear interpolation: 512 gives 0.5 and 1023
        // just less than 1.
        EXPECT_FLOAT_EQ(0.5f, ListaFlot[512]);
        EXPECT_FLOAT_EQ(1023.0f / 1024.0f, ListaFlot[1023]);

        // The effect is left in its slot on purpose: UnInit has to free it along with the voices
        // and the drivers.
        m.SetEffect(0, new EfectoPrueba);
        m.UnInit();
        EXPECT_TRUE(CFakeDriverSnd::Vivos().empty());
        EXPECT_TRUE(CFakeMidiOut::Vivos().empty());
        EXPECT_TRUE(CFakeMidiIn::Vivos().empty());
        EXPECT_TRUE(CFakeCPUScan::Vivos().empty());
        EXPECT_EQ(nullptr, m.DameCanal(0));
        EXPECT_EQ(nullptr, m.GetEffect(0));
        EXPECT_EQ(0, EfectoPrueba::vivos);
        m.UnInit();  // twice is harmless
    }
    // The global pointer is checked after the block has ended, when the mixer itself is gone.
    EXPECT_EQ(nullptr, mixtmp);
}

TEST(MixerInit, RefusesOtherKindsAndAFailingDriver) {
    FakePlatform::Reset();
    C_Mixer m;
    // Kind 2 is refused before the platform is asked for a driver, so the list of requested
    // drivers stays empty.
    EXPECT_EQ(1, m.Init(2, 0, nullptr, nullptr, nullptr, 44100));
    EXPECT_EQ(nullptr, m.DameDriver());
    EXPECT_TRUE(FakePlatform::driversPedidos.empty());

    // When the driver's own start fails, it has to be freed again and the mixer is left without
    // one. The calls below then return without mixing.
    FakePlatform::resultadoInitDriver = false;
    EXPECT_EQ(1, m.Init(3, 0, nullptr, nullptr, nullptr, 44100));
    EXPECT_EQ(nullptr, m.DameDriver());
    EXPECT_TRUE(CFakeDriverSnd::Vivos().empty());
    // Nothing to mix into, nothing to crash on.
    m.Actualiza();
    EXPECT_EQ(0, m.SetTimer(true));
    m.Actualiza();
    EXPECT_EQ(0, m.SetTimer(false));
}

TEST(MixerInit, OneMidiDriverPerDevice) {
    FakePlatform::Reset();
    FakePlatform::numMidiOut = 1;
    C_Mixer m;
    ASSERT_EQ(0, m.Init(3, 0, nullptr, nullptr, nullptr, 44100));
    ASSERT_NE(nullptr, m.GetMidiOutDrv(0));
    EXPECT_STREQ("Fake MIDI Out", m.DameNombreDeviceMIDIOut(0));
    EXPECT_EQ(nullptr, m.DameNombreDeviceMIDIOut(1));
    // A number above 255 answers null just as a missing device does.
    EXPECT_EQ(nullptr, m.GetMidiOutDrv(300));
}

// ---------------------------------------------------------------------------------------------
// The render pass

TEST_F(MixerTest, FirstPassAfterStartMixesTwentyMillisecondsWhateverThePosition) {
    // Turning the timer on reads the play position, 12344, and mixing starts there. Moving the
    // position to 40000 before the first pass changes neither where it writes nor how much: 880
    // bytes at 4 bytes a frame are 220 frames.
    drv->SetPosicion(12344);
    m.SetTimer(true);
    ASSERT_NE(nullptr, drv->GetFakeTimer());
    EXPECT_TRUE(drv->GetFakeTimer()->on);
    ASSERT_EQ(1u, drv->GetFakeTimer()->starts.size());
    EXPECT_EQ(10u, drv->GetFakeTimer()->starts[0]);

    drv->SetPosicion(40000);
    m.Actualiza();
    ASSERT_EQ(1u, drv->envios.size());
    EXPECT_EQ(220, drv->envios[0].frames);  // 880 bytes
    EXPECT_EQ(12344u, drv->envios[0].posicion);
    EXPECT_EQ(0, renderizandosonido.load());

    // From now on what was played since the last pass, from the play position read then.
    drv->envios.clear();
    // 8292 bytes are 2073 frames, cut into 1024, 1024 and 25. A full block has 4096 bytes, so the
    // positions go from 40000 to 44096 and 48192. They start at 40000 because the first pass took
    // the play position it read as the next place to write.
    drv->Avanza(8292);
    m.Actualiza();
    ASSERT_EQ(3u, drv->envios.size());
    EXPECT_EQ(1024, drv->envios[0].frames);
    EXPECT_EQ(40000u, drv->envios[0].posicion);
    EXPECT_EQ(1024, drv->envios[1].frames);
    EXPECT_EQ(44096u, drv->envios[1].posicion);
    EXPECT_EQ(25, drv->envios[2].frames);
    EXPECT_EQ(48192u, drv->envios[2].posicion);

    // Nothing played, nothing mixed.
    drv->envios.clear();
    m.Actualiza();
    EXPECT_TRUE(drv->envios.empty());
}

TEST_F(MixerTest, BytesDueFollowTheRingAcrossItsEnd) {
    // The ring has 65536 bytes. From 63000 to 3000 there are 2536 + 3000 = 5536 bytes, or 1384
    // frames, and the second block begins at 63000 + 4096 - 65536 = 1560. From 100 to 4200 there
    // are 1025 frames, one more than a block holds.
    struct Caso {
        uint32_t escritura, play;
        std::vector<std::pair<int, uint32_t>> envios;  // frames, position
    };
    const Caso casos[] = {
        {65000, 1000, {{384, 65000}}},            // the ring wrapped: 536 + 1000 bytes
        {63000, 3000, {{1024, 63000}, {360, 1560}}},  // the write position wraps too
        {100, 102, {}},                           // less than a frame
        {100, 4200, {{1024, 100}, {1, 4196}}},
        {0, 70000, {{1024, 0}, {92, 4096}}},      // a position outside the ring: 70000 mod 65536
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.play);
        // Off and on again makes the mixer read the position afresh. The first pass is then a
        // restart pass, and as the position has not moved, the next one counts from escritura.
        m.SetTimer(false);
        drv->SetPosicion(c.escritura);
        m.SetTimer(true);
        m.Actualiza();  // the restart pass
        drv->SetPosicion(c.play);
        drv->envios.clear();
        m.Actualiza();
        ASSERT_EQ(c.envios.size(), drv->envios.size());
        for (size_t i = 0; i < c.envios.size(); i++) {
            EXPECT_EQ(c.envios[i].first, drv->envios[i].frames);
            EXPECT_EQ(c.envios[i].second, drv->envios[i].posicion);
        }
    }
}

TEST_F(MixerTest, APassAskedForMoreThanTheRingMixesOneRing) {
    // A ring of 512 bytes is smaller than the 880 the restart pass asks for, so the pass is cut to
    // 512 bytes, or 128 frames. Mixing more would overwrite what was just written.
    drv->SetTamRing(512);
    m.SetTimer(true);
    drv->envios.clear();
    m.Actualiza();  // the restart pass asks for 880 bytes
    ASSERT_EQ(1u, drv->envios.size());
    EXPECT_EQ(128, drv->envios[0].frames);

    // Nearly a whole ring due: mixed in blocks, rounded down to whole frames.
    m.SetTimer(false);
    drv->SetTamRing(8192);
    m.SetTimer(true);
    m.Actualiza();
    drv->envios.clear();
    // 8191 bytes are 2047 whole frames and 3 bytes over, so 8188 bytes are sent.
    drv->SetPosicion(8191);
    m.Actualiza();
    uint32_t bytes = 0;
    for (const auto& e : drv->envios) {
        EXPECT_LE(e.frames, kMaxFramesBloque);
        bytes += 4u * static_cast<uint32_t>(e.frames);
    }
    EXPECT_EQ(8188u, bytes);
}

TEST_F(MixerTest, ARingOfSizeZeroMixesNothing) {
    // A ring without bytes has no position to write to. Both the restart pass and the normal one
    // must leave without sending, and the flag for a running pass must be back at 0.
    drv->SetTamRing(0);
    m.SetTimer(true);
    drv->envios.clear();
    drv->SetPosicion(5000);
    m.Actualiza();
    m.Actualiza();
    EXPECT_TRUE(drv->envios.empty());
    EXPECT_EQ(0, renderizandosonido.load());
}

TEST_F(MixerTest, TimerCallbackReArmsWithTenMinusThePassLength) {
    auto* fx = new EfectoPrueba;
    fx->registrar = false;
    uint32_t avance = 0;
    bool pendiente = false;
    // The hook makes the pass last as long as the case says by moving the fake clock from inside
    // it. pendiente limits this to the first call, since a pass may run the effect more than once.
    fx->gancho = [&](float*, int) {
        if (pendiente) FakeClock::Advance(avance);
        pendiente = false;
    };
    m.SetEffect(0, fx);

    struct Caso {
        uint32_t reloj, avance, espera;
    };
    // The timer is set again to 10 minus the length of the pass: 4 ms leave 6. From 10 ms on the
    // wait is 1, not 0 or a wrapped huge number. In the last case the clock goes from 0xFFFFFFFE
    // to 1, and the unsigned difference is still 3, which leaves 7.
    const Caso casos[] = {
        {1000, 0, 10}, {1000, 4, 6}, {1000, 10, 1}, {1000, 15, 1}, {1000, 5000, 1},
        {0xFFFFFFFEu, 3, 7},  // the clock wraps during the pass
    };
    m.SetTimer(true);
    CFakeTimer* timer = drv->GetFakeTimer();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.avance);
        FakeClock::Set(c.reloj);
        avance = c.avance;
        pendiente = true;
        // 400 bytes are 100 frames, so there is something to mix and the hook gets its turn.
        drv->Avanza(400);
        ASSERT_TRUE(timer->Fire());
        EXPECT_EQ(c.espera, timer->starts.back());
    }
}

TEST_F(MixerTest, AfterTimerOffNoPassRunsUntilItIsOnAgain) {
    m.SetTimer(true);
    m.Actualiza();
    CFakeTimer* timer = drv->GetFakeTimer();
    m.SetTimer(false);
    EXPECT_FALSE(timer->on);
    EXPECT_EQ(0, renderizandosonido.load());

    // The counters are kept before sound becomes due again. The 4000 bytes below would be mixed if
    // the switch were on, so equal counters afterwards show that the pass left before it read the
    // position.
    drv->envios.clear();
    const int lecturas = drv->lecturasPosicion;
    const size_t arranques = timer->starts.size();
    drv->Avanza(4000);
    m.Actualiza();
    g_ActualizaMixer.Call();  // a callback that comes late neither mixes nor re-arms
    EXPECT_FALSE(timer->Fire());
    EXPECT_TRUE(drv->envios.empty());
    EXPECT_EQ(lecturas, drv->lecturasPosicion);
    EXPECT_EQ(arranques, timer->starts.size());
    EXPECT_FALSE(timer->on);

    // On again: a restart pass.
    m.TimerOn();
    m.Actualiza();
    ASSERT_EQ(1u, drv->envios.size());
    // 220 frames instead of the 1000 that were played meanwhile: the time spent switched off is
    // not made up for.
    EXPECT_EQ(220, drv->envios[0].frames);

    // TimerOff is the same switch.
    m.TimerOff();
    drv->envios.clear();
    m.Actualiza();
    EXPECT_TRUE(drv->envios.empty());
}

TEST_F(MixerTest, ConMotorRunsWithoutAPassAndTheRendererSeesAllOfIt) {
    m.SetTimer(true);
    bool corrio = false;
    m.ConMotor([&] {
        // ConMotor calls the function before it returns, and no pass is running while it does.
        corrio = true;
        EXPECT_EQ(0, renderizandosonido.load());
    });
    EXPECT_TRUE(corrio);
}

// One thread keeps running passes while another switches mixing off, checks that nothing runs,
// swaps effects and switches it on again.
TEST_F(MixerTest, StressTogglingTheEngineWhilePassesRun) {
    auto* fx0 = new EfectoPrueba;
    fx0->registrar = false;
    m.SetEffect(0, fx0);
    m.SetTimer(true);

    std::atomic<bool> terminado{false};
    std::atomic<int> pasadas{0};
    std::thread mezclador([&] {
        while (!terminado.load()) {
            // The position moves under the same lock as the passes, so it does not change while
            // the other thread is reading it in SetTimer.
            m.ConMotor([&] { drv->Avanza(256); });
            m.Actualiza();
            // Counts attempts, including those that return at once because mixing is off. The main
            // thread uses it to know that the other one came by.
            pasadas.fetch_add(1);
            // A real device calls back every few milliseconds; without a pause the lock would
            // rarely be free for the other thread.
            for (int k = 0; k < 8; k++) std::this_thread::yield();
        }
    });

    // Failures are counted in the loop and checked once after the join.
    int fallos = 0;
    for (int i = 0; i < 200; i++) {
        m.SetTimer(false);
        if (renderizandosonido.load() != 0) ++fallos;
        const int antes = drv->lecturasPosicion;
        const size_t envios = drv->envios.size();
        // Let the other thread try at least two passes meanwhile.
        const int intentos = pasadas.load();
        while (pasadas.load() < intentos + 2) std::this_thread::yield();
        // With mixing off, the attempts made meanwhile must have neither read the position nor
        // sent a block. Two are awaited because the first one counted may have begun before the
        // values were taken.
        if (drv->lecturasPosicion != antes || drv->envios.size() != envios) ++fallos;
        // These swaps happen with mixing off and change between stereo and mono input. The swap in
        // slot 9 further down is done with mixing on, so both cases meet the passes.
        if (i % 3 == 0) {
            auto* fx = new EfectoPrueba(i % 2 == 0, true);
            fx->registrar = false;
            m.SetEffect(i % 8, fx);
        }
        // Cleared while mixing is off, when the other thread does not add to the list.
        if (i % 50 == 0) drv->envios.clear();
        m.SetTimer(true);
        // Swapping while passes run is also safe: the slot changes under the pass's lock.
        auto* fx = new EfectoPrueba;
        fx->registrar = false;
        m.SetEffect(9, fx);
        for (int k = 0; k < 5; k++) std::this_thread::yield();
    }
    // Has to come before the join, or the other thread would go on and the join would wait for it
    // forever.
    terminado = true;
    mezclador.join();
    EXPECT_EQ(0, fallos);
    EXPECT_GT(pasadas.load(), 0);
    EXPECT_EQ(0, renderizandosonido.load());
}

TEST_F(MixerTest, DelayInMilliseconds) {
    m.SetDelayMs(100);
    EXPECT_EQ(17660u, drv->GetDelayBytesMix());
    EXPECT_EQ(100u, m.GetDelayMs());
    m.SetDelayBytesMix(65536);
    EXPECT_EQ(371u, m.GetDelayMs());
}

TEST_F(MixerTest, DriverPassThroughs) {
    m.PonVolumen(0.25f);
    EXPECT_FLOAT_EQ(0.25f, m.DameVolumen());
    EXPECT_STREQ("Fake", m.DameNombreDevice());
    EXPECT_EQ(65536u, m.DameTamBytesBuffer());
    EXPECT_EQ(drv->GetTimer(), m.GetTimer());
    drv->SetPosicion(1234);
    EXPECT_EQ(1234u, m.CogePosActualBuffDrvSnd());
    m.GrabaInfo();
}

TEST_F(MixerTest, RateZeroOrNegativeKeepsTheOldRate) {
    // The rate is the divisor of a voice's step, so a zero or negative one is dropped and the old
    // one stays in use.
    m.SetHz(0);
    EXPECT_EQ(44100, m.DameHz());
    m.SetHz(-8000);
    EXPECT_EQ(44100, m.DameHz());
    m.SetHz(22050);
    EXPECT_EQ(22050, m.DameHz());
}

// ---------------------------------------------------------------------------------------------
// Effect slots

TEST_F(MixerTest, SetEffectKeepsTheOldOneWhenTheNewOneFailsToStart) {
    auto* viejo = new EfectoPrueba;
    // The flag is turned off so that the replacement further down can show that it takes it over.
    viejo->on = false;
    m.SetEffect(3, viejo);
    EXPECT_EQ(viejo, m.GetEffect(3));
    EXPECT_EQ(44100, viejo->rateinit);

    auto* malo = new EfectoPrueba;
    // An effect that fails to start is deleted by the mixer, so malo must not be used after the
    // call. The slot goes on with the old effect. It gets no UnInit either: the count after the
    // next swap is 1, which is the old one's.
    malo->resultadoinit = 1;
    m.SetEffect(3, malo);  // freed
    EXPECT_EQ(viejo, m.GetEffect(3));
    EXPECT_EQ(1, EfectoPrueba::vivos);

    auto* nuevo = new EfectoPrueba;  // on, but takes the old one's flag
    m.SetEffect(3, nuevo);
    EXPECT_EQ(nuevo, m.GetEffect(3));
    EXPECT_FALSE(nuevo->on);
    EXPECT_EQ(1, EfectoPrueba::uninits);
    EXPECT_EQ(1, EfectoPrueba::vivos);

    m.SetEffect(3, nullptr);
    EXPECT_EQ(nullptr, m.GetEffect(3));
    EXPECT_EQ(2, EfectoPrueba::uninits);
    EXPECT_EQ(0, EfectoPrueba::vivos);

    // The mixer owns an effect from the call on, even when the slot does not exist, and frees it.
    // Slots go from 0 to 9 and sub-groups from 0 to 3.
    m.SetEffect(10, new EfectoPrueba);  // no such slot: released
    m.SetEffect(-1, nullptr);
    EXPECT_EQ(0, EfectoPrueba::vivos);
    EXPECT_EQ(nullptr, m.GetEffect(10));
    EXPECT_EQ(nullptr, m.DameBusEfecto(10));
    EXPECT_EQ(nullptr, m.DameBusSubGrupo(4));
}

TEST_F(MixerTest, TempoChangeReachesEveryEffectAndSetsTheTick) {
    auto* a = new EfectoPrueba;
    auto* b = new EfectoPrueba;
    m.SetEffect(0, a);
    m.SetEffect(9, b);
    m.CalculaBytesTick(125, 6);
    EXPECT_EQ(1, a->tempos);
    EXPECT_EQ(1, b->tempos);
    // The length of a tick is the rate times 2.5 over the BPM: 44100 * 2.5 / 125 = 882 frames. A
    // BPM of 0 counts as 1, which gives 110250.
    EXPECT_FLOAT_EQ(882.0f, m.DameSamplesTick());
    m.CalculaBytesTick(0, 6);  // no division by zero
    EXPECT_FLOAT_EQ(110250.0f, m.DameSamplesTick());
}

// ---------------------------------------------------------------------------------------------
// Pitch

TEST_F(MixerTest, FrequencyOfAPeriod) {
    // 768 period units are one octave and a smaller period is a higher tone. 4608 is 8363 Hz, so
    // 3840 gives twice that. Periods are held to 0 to 7680, from six octaves above to four below:
    // 8363 * 64 and 8363 / 16 = 522.7, cut to 522.
    const struct {
        float periodo;
        uint32_t hz;
    } casos[] = {
        {4608.0f, 8363}, {3840.0f, 16726}, {0.0f, 8363 * 64}, {-50.0f, 8363 * 64}, {7680.0f, 522},
        {9000.0f, 522}, {4544.0f, 8860},  // one semitone up: 8363 x 2^(1/12)
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.periodo);
        EXPECT_EQ(c.hz, C_Mixer::FrecuenciaDePeriodo(c.periodo));
        EXPECT_EQ(static_cast<uint32_t>(8363.0 * std::pow(2.0, (4608.0 - std::clamp(c.periodo, 0.0f, 7680.0f)) / 768.0)),
                  C_Mixer::FrecuenciaDePeriodo(c.periodo));
    }
}

TEST_F(MixerTest, StepOfAFrequency) {
    // The step is the frequency over the mixing rate, times 262144, with the rest cut off. 8363 Hz
    // at 44100 gives 49712, a little less than a fifth of a frame. 88200 Hz gives exactly two
    // frames.
    EXPECT_EQ(static_cast<uint32_t>(8363.0 / 44100.0 * 262144.0), m.PasoDeFrecuencia(8363));
    EXPECT_EQ(2u * kUno, m.PasoDeFrecuencia(88200));
    EXPECT_EQ(kUno + static_cast<uint32_t>(100.0 / 44100.0 * 262144.0), m.PasoDeFrecuencia(44200));
    m.SetHz(8363);
    EXPECT_EQ(kUno, m.PasoDeFrecuencia(8363));
    EXPECT_EQ(2u * kUno, m.PasoDeFrecuencia(16726));
    // At rate 1 the step would be 535232 * 262144, far beyond 32 bits. A wrapped result could be a
    // tiny step or 0, so the largest one is used.
    m.SetHz(1);  // the step saturates instead of wrapping
    EXPECT_EQ(1u << 31, m.PasoDeFrecuencia(535232));
}

TEST_F(MixerTest, NotePeriodsOfAStartedVoice) {
    // The period is 7680 - 64 * note - finetune / 2. Note 48 gives 7680 - 3072 = 4608 and a
    // finetune of 16 takes off 8 more. The note in this sum is the effective one: cell note 48
    // with effective note 60 sounds like 60.
    const struct {
        int nota, efectiva;
        int8_t finetune;
        float periodo;
    } casos[] = {
        {48, 48, 0, 4608.0f},   {60, 60, 0, 3840.0f},  {48, 60, 0, 3840.0f}, {48, 48, 16, 4600.0f},
        {48, 48, -16, 4616.0f}, {48, 48, -1, 4608.0f},  // the halving truncates toward zero
        {0, -5, 0, 7680.0f},    {100, 126, 127, 0.0f},  // both clamped
    };
    Muestra s(Rampa(16));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.efectiva);
        Toque t;
        t.nota = c.nota;
        t.notaefectiva = c.efectiva;
        t.finetune = c.finetune;
        Toca(m, 2, s, t);
        C_CanalMixer* v = m.DameCanal(2);
        EXPECT_FLOAT_EQ(c.periodo, m.DamePeriodoCanal(2));
        EXPECT_EQ(C_Mixer::FrecuenciaDePeriodo(c.periodo), v->frecuencia);
        EXPECT_EQ(m.PasoDeFrecuencia(v->frecuencia), v->paso);
        // The period is clamped but the note is kept as given, so -5 and 126 are answered
        // unchanged.
        EXPECT_EQ(c.efectiva, m.DameNotaFreqCanal(2));
        EXPECT_EQ(static_cast<uint8_t>(c.nota), m.DameNotaCanal(2));
        EXPECT_EQ(c.finetune, v->finetune);
    }
}

TEST_F(MixerTest, PeriodSettersClampAndUpdateNoteAndFinetune) {
    Muestra s(Rampa(16));
    Toque t;
    t.nota = 40;
    t.notaefectiva = 52;  // relative note 12
    t.finetune = -16;
    Toca(m, 0, s, t);
    // The cell's note with the voice's relative note and the sample's finetune.
    EXPECT_FLOAT_EQ(7680.0f - 64 * 52 + 8, m.DamePeriodoCanalSiFueseNota(0, 40));
    EXPECT_FLOAT_EQ(7680.0f - 64 * 12 + 8, m.DamePeriodoCanalSiFueseNota(0, 0));
    t.notaefectiva = 30;  // relative note -10: notes below 10 count as 0
    Toca(m, 1, s, t);
    // 5 - 10 is held to note 0, but the result is not clamped to the usual range: with the
    // finetune it is 7688.
    EXPECT_FLOAT_EQ(7680.0f + 8, m.DamePeriodoCanalSiFueseNota(1, 5));
    EXPECT_FLOAT_EQ(7680.0f - 64 + 8, m.DamePeriodoCanalSiFueseNota(1, 11));

    // Setting a period works out note and finetune again: (7680 - 4616) / 64 = 47.875, so note 47.
    // The remaining 56 units count double as finetune, which makes 112.
    m.PonPeriodoCanal(0, 4616.0f);
    EXPECT_EQ(47, m.DameNotaFreqCanal(0));
    EXPECT_EQ(112, m.DameCanal(0)->finetune);
    // AumentaFreq adds to the period, so the tone goes down, and DecrementaFreq makes it go up.
    // Both ends hold: 4624 - 5000 stays at 0, which is note 120, and a large step down ends at
    // 7680, note 0.
    m.AumentaFreq(0, 8.0f);
    EXPECT_FLOAT_EQ(4624.0f, m.DamePeriodoCanal(0));
    m.DecrementaFreq(0, 5000.0f);  // portamento past the top stays at period 0
    EXPECT_FLOAT_EQ(0.0f, m.DamePeriodoCanal(0));
    EXPECT_EQ(8363u * 64, m.DameCanal(0)->frecuencia);
    EXPECT_EQ(120, m.DameNotaFreqCanal(0));
    m.AumentaFreq(0, 100000.0f);
    EXPECT_FLOAT_EQ(7680.0f, m.DamePeriodoCanal(0));
    EXPECT_EQ(0, m.DameNotaFreqCanal(0));

    // 4608 is exactly note 48 with no finetune left over, so setting the note to 60 gives the
    // plain period 3840.
    m.PonPeriodoCanal(0, 4608.0f);
    m.PonNotaFreqCanal(0, 60);
    EXPECT_FLOAT_EQ(3840.0f, m.DamePeriodoCanal(0));
    EXPECT_EQ(16726u, m.DameCanal(0)->frecuencia);
}

// ---------------------------------------------------------------------------------------------
// Voice operations

TEST_F(MixerTest, OutOfRangeVoicesAreIgnored) {
    Muestra s(Rampa(16));
    // -1 and 64 are the first numbers outside the 64 voices. The smallest int is there for code
    // that would compute with the number before checking it.
    for (int ch : {-1, 64, 1000, std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(ch);
        Toca(m, ch, s, Toque());
        m.ActivaCanal(ch);
        m.MandaCanalAVirtual(ch);
        m.StopCanal(ch);
        m.StopCanalVirtual(ch);
        m.ResetCanal(ch);
        m.ResetVirtualCanal(ch);
        m.PonCanalActivo(ch, true);
        m.PonCanalActivoSiNoFin(ch, true);
        m.PonCanalMute(ch, true);
        m.VolCanal(ch, 10);
        m.VolCanalRamp(ch, 10);
        m.VolCanalInstant(ch, 10);
        m.PanCanal(ch, 10);
        m.CutOffCanal(ch, 10);
        m.QCanal(ch, 10);
        m.OffsetCanal(ch, 10);
        m.PonNotaCanal(ch, 10, 1);
        m.PonPeriodoCanal(ch, 10);
        m.AumentaFreq(ch, 10);
        m.DecrementaFreq(ch, 10);
        m.PonNotaFreqCanal(ch, 10);
        // Questions about such a voice answer null, false or 0, while the calls above have changed
        // nothing: the two counts after the loop are still 0.
        EXPECT_EQ(nullptr, m.DameCanal(ch));
        EXPECT_EQ(nullptr, m.DameCanalVirtual(ch));
        EXPECT_FALSE(m.DimeCanalActivo(ch));
        EXPECT_FALSE(m.DimeCanalMute(ch));
        EXPECT_EQ(0, m.DameVolCanal(ch));
        EXPECT_EQ(0.0f, m.DameCutOffCanal(ch));
        EXPECT_EQ(0.0f, m.DameQCanal(ch));
        EXPECT_EQ(0, m.DameNotaCanal(ch));
        EXPECT_EQ(0, m.DameNotaFreqCanal(ch));
        EXPECT_EQ(0, m.DameInstrCanal(ch));
        EXPECT_EQ(0, m.DameInstr2Canal(ch));
        EXPECT_EQ(0, m.DameTeclaPulsada(ch));
        EXPECT_EQ(0u, m.DamePosSampleCanal(ch));
        EXPECT_EQ(0.0f, m.DamePeriodoCanal(ch));
        EXPECT_EQ(0.0f, m.DamePeriodoCanalSiFueseNota(ch, 48));
        EXPECT_FALSE(m.CanalAplicaControladorMidi(ch, 1, 1, 0));
    }
    EXPECT_EQ(0, m.DameNumCanalesActivos());
    EXPECT_EQ(0, m.DameNumCanalesVirtualesActivos());
}

TEST_F(MixerTest, PlayStopAndResetOfAVoice) {
    Muestra s(Rampa(64));
    Toque t;
    t.volumen = 100;
    t.tipo = 1;
    t.li = 10;
    t.lf = 30;
    // Set before the note starts: PlayCanal leaves the balance of the voice alone, as the 200
    // below shows.
    m.PanCanal(4, 200);
    Toca(m, 4, s, t);
    C_CanalMixer* v = m.DameCanal(4);
    EXPECT_TRUE(m.DimeCanalActivo(4));
    EXPECT_EQ(1, m.DameTeclaPulsada(4));
    // A note begins at volume 0 with its volume as the target and a full ramp to get there, which
    // avoids a click at the start.
    EXPECT_EQ(0.0f, v->volumen);
    EXPECT_EQ(100.0f, v->objvolumen);
    EXPECT_EQ(kPasosRampa, v->pasosrampa);
    EXPECT_EQ(200, v->pan);
    EXPECT_EQ(s.datos() + 10, v->loopini);
    EXPECT_EQ(s.datos() + 30, v->loopfin);
    for (uint8_t c : v->controladores) EXPECT_EQ(255, c);
    EXPECT_EQ(1, m.DameNumCanalesActivos());

    // PreCalculos sets the gains to reach, and the ten frames bring the voice some way up the
    // ramp. Without them its gain would be 0 and the fade-out would have nothing to go down from.
    m.PreCalculos();
    m.Mezcla(10);
    m.StopCanal(4);
    EXPECT_FALSE(m.DimeCanalActivo(4));
    // A stop marks the voice inactive at once but lets it fade over 256 frames, losing 1/256 of
    // its present gain on each. Until the fade ends it still counts as sounding in
    // DameNumCanalesActivos.
    EXPECT_EQ(kMuestrasRampaSalida, v->rampasalida);
    EXPECT_FLOAT_EQ(-v->gainizq / 256.0f, v->rampasalidaizq);
    EXPECT_EQ(255, m.DameInstr2Canal(4));
    EXPECT_EQ(0, m.DameTeclaPulsada(4));
    EXPECT_EQ(1, m.DameNumCanalesActivos());  // still fading

    // Unlike the stop, a reset ends the fade at once and drops the pointers to the sample.
    m.ResetCanal(4);
    EXPECT_EQ(nullptr, v->inicio);
    EXPECT_EQ(128.0f, v->volumen);
    EXPECT_EQ(128, v->pan);
    EXPECT_EQ(65536u, v->paso);
    EXPECT_EQ(128.0f, v->gainizq);
    EXPECT_EQ(255, v->instrumento);
    EXPECT_EQ(0, v->rampasalida);
    EXPECT_EQ(0, m.DameNumCanalesActivos());
    EXPECT_EQ(0u, m.DamePosSampleCanal(4));
}

TEST_F(MixerTest, VolumeAndPanSettersAndPerTickGains) {
    Muestra s(Rampa(64));
    Toca(m, 1, s, Toque());
    C_CanalMixer* v = m.DameCanal(1);
    // The volume changes at once, without a way from the old one to the new, but half a ramp is
    // still started for the gains.
    m.VolCanalInstant(1, 64);
    EXPECT_EQ(64.0f, v->volumen);
    EXPECT_EQ(kPasosRampa / 2, v->pasosrampa);
    EXPECT_EQ(64, m.DameVolCanal(1));

    // Full volume, centred: left 127, right 128 of 128.
    v->volumen = v->objvolumen = 128.0f;
    v->pan = 128;
    v->pasosrampa = 0;
    m.PreCalculos();
    // A side's gain is volume * side * 0.003 / 128. With the balance at 128 the left side is 255 -
    // 128 = 127 and the right one 128, so the gains are 0.381 and 0.384.
    EXPECT_FLOAT_EQ(128.0f * 127.0f * 0.003f / 128.0f, v->gainizq);
    EXPECT_FLOAT_EQ(128.0f * 128.0f * 0.003f / 128.0f, v->gainder);

    m.PanCanal(1, 0);
    EXPECT_EQ(kPasosRampa, v->pasosrampa);
    // While a ramp is under way, PreCalculos sets the target gains and the step per frame, not the
    // gains themselves. With the balance at 0 the right target is 0 and the left one is capped at
    // 128, giving 0.384, the same as a full right side.
    m.PreCalculos();
    EXPECT_EQ(0, v->pan);
    EXPECT_FLOAT_EQ(0.0f, v->objgainder);
    EXPECT_FLOAT_EQ(128.0f * 128.0f * 0.003f / 128.0f, v->objgainizq);
    EXPECT_FLOAT_EQ((v->objgainder - v->gainder) / 128.0f, v->rampader);

    m.CutOffCanal(1, 1234.0f);
    m.QCanal(1, 0.5f);
    EXPECT_EQ(1234.0f, m.DameCutOffCanal(1));
    EXPECT_EQ(0.5f, m.DameQCanal(1));
    m.PonNotaCanal(1, 30, 7);
    EXPECT_EQ(30, m.DameNotaCanal(1));
    EXPECT_EQ(7, m.DameInstrCanal(1));
    m.PonCanalMute(1, true);
    EXPECT_TRUE(m.DimeCanalMute(1));
}

TEST_F(MixerTest, OffsetJumpsByLoopType) {
    // The loop is 16 to 32 in data of 64 values. In a forward loop, offset 40 goes to the loop
    // start. In a ping-pong loop it goes to 31, the last value of the loop, and plays backwards
    // from there.
    const struct {
        uint8_t tipo;
        uint8_t canales;
        uint32_t offset;
        int posicion;  // values from the start
        uint8_t direccion;
    } casos[] = {
        {0, 1, 10, 10, 0}, {0, 1, 64, 0, 0},  {0, 1, 500, 0, 0},  // past the end: unchanged
        {1, 1, 10, 10, 0}, {1, 1, 40, 16, 0}, {2, 1, 10, 10, 0},  {2, 1, 40, 31, 1},
        {0, 2, 10, 20, 0}, {1, 2, 20, 16, 0},  // stereo: offset doubled
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.offset);
        // The ramp has 64 values in both cases, so as stereo data it is 32 frames. Offset 20 then
        // means value 40, which is past the loop end and goes to 16.
        Muestra s(Rampa(64), c.canales == 2);
        Toque t;
        t.tipo = c.tipo;
        t.canales = c.canales;
        t.li = 16;
        t.lf = 32;
        Toca(m, 0, s, t);
        m.OffsetCanal(0, c.offset);
        EXPECT_EQ(static_cast<uint32_t>(c.posicion), m.DamePosSampleCanal(0));
        EXPECT_EQ(c.direccion, m.DameCanal(0)->direccion);
    }
}

TEST_F(MixerTest, ActivateIfNotAtTheEnd) {
    Muestra s(Rampa(64));
    Toque t;
    Toca(m, 0, s, t);
    C_CanalMixer* v = m.DameCanal(0);
    v->activo = 0;
    v->pos = v->fin;
    m.PonCanalActivoSiNoFin(0, true);
    EXPECT_FALSE(m.DimeCanalActivo(0));  // unlooped and at its end
    v->pos = v->inicio + 5;
    m.PonCanalActivoSiNoFin(0, true);
    EXPECT_TRUE(m.DimeCanalActivo(0));
    m.PonCanalActivoSiNoFin(0, false);
    EXPECT_FALSE(m.DimeCanalActivo(0));

    // A stopped voice that sounds again stops fading, so its gains follow its volume again.
    v->activo = 1;
    m.StopCanal(0);
    ASSERT_NE(0, v->rampasalida);
    m.PonCanalActivoSiNoFin(0, true);
    EXPECT_TRUE(m.DimeCanalActivo(0));
    EXPECT_EQ(0, v->rampasalida);
    // With no ramp left, PreCalculos writes the gains directly, so the full gain shows that the
    // fade no longer holds them.
    v->volumen = 128.0f;
    v->pasosrampa = 0;
    m.PreCalculos();
    EXPECT_FLOAT_EQ(128.0f * 128.0f * 0.003f / 128.0f, v->gainder);

    t.tipo = 1;
    t.li = 8;
    t.lf = 16;
    Toca(m, 0, s, t);
    v->activo = 0;
    // Position 20 is past the loop of 8 to 16, so the voice takes up again at the loop start.
    v->pos = v->inicio + 20;
    m.PonCanalActivoSiNoFin(0, true);
    EXPECT_TRUE(m.DimeCanalActivo(0));
    EXPECT_EQ(8u, m.DamePosSampleCanal(0));

    t.tipo = 2;
    Toca(m, 0, s, t);
    v->activo = 0;
    // The loop end itself is outside the loop. A ping-pong voice turns there: it goes to 15 and
    // plays backwards.
    v->pos = v->inicio + 16;
    m.PonCanalActivoSiNoFin(0, true);
    EXPECT_EQ(15u, m.DamePosSampleCanal(0));
    EXPECT_EQ(1, v->direccion);
    // Backwards at the loop start: turns forward.
    v->activo = 0;
    // The direction is still backwards from the step before. At the loop start there is nothing
    // left behind the voice, so it turns forward.
    v->pos = v->inicio + 8;
    m.PonCanalActivoSiNoFin(0, true);
    EXPECT_TRUE(m.DimeCanalActivo(0));
    EXPECT_EQ(0, v->direccion);
}

TEST_F(MixerTest, NewNoteOnASoundingVoiceMovesTheOldOneToAVirtualVoice) {
    Muestra s(std::vector<float>(2000, 1000.0f));
    Toca(m, 3, s, Toque());
    C_CanalMixer* sonando = m.DameCanal(3);
    // With notedeath 1 the old note goes to the first free virtual voice. The pointers are
    // swapped, not the contents copied, so sonando is the same object but is now reached through
    // DameCanalVirtual.
    sonando->notedeath = 1;
    m.PreCalculos();
    // Lets the note sound, so that it has a gain to fade from when it is moved.
    m.Mezcla(200);
    m.ActivaCanal(3);
    EXPECT_NE(sonando, m.DameCanal(3));
    EXPECT_EQ(sonando, m.DameCanalVirtual(0));
    EXPECT_FALSE(sonando->activo);  // no volume envelope: faded out
    EXPECT_EQ(kMuestrasRampaSalida, sonando->rampasalida);
    EXPECT_EQ(1, m.DameNumCanalesVirtualesActivos());
    EXPECT_FALSE(m.DimeCanalActivo(3));
    EXPECT_EQ(nullptr, m.DameCanal(3)->inicio);

    // A note with its volume envelope on keeps sounding, released.
    Toca(m, 3, s, Toque());
    C_CanalMixer* otra = m.DameCanal(3);
    otra->notedeath = 1;
    // With the volume envelope on, the old note is released instead of faded: keyoff is set and
    // the fade-out speed goes from 50 to 200. It lands in virtual voice 1, because voice 0 is
    // still busy with its fade.
    otra->envs[0].on = 1;
    otra->fadeoutvel = 50;
    m.ActivaCanal(3);
    EXPECT_EQ(otra, m.DameCanalVirtual(1));
    EXPECT_TRUE(otra->activo);
    EXPECT_EQ(1, otra->keyoff);
    EXPECT_EQ(200, otra->fadeoutvel);

    // Cut: through the channel's own virtual voice.
    Toca(m, 5, s, Toque());
    // notedeath is not set here, so the note is cut. It fades in the virtual voice that has the
    // same number as its channel, 5, and not in the first free one.
    C_CanalMixer* cortada = m.DameCanal(5);
    m.ActivaCanal(5);
    EXPECT_EQ(cortada, m.DameCanalVirtual(5));
    EXPECT_FALSE(cortada->activo);
    EXPECT_EQ(kMuestrasRampaSalida, cortada->rampasalida);

    // An idle voice is simply reused.
    C_CanalMixer* libre = m.DameCanal(7);
    // Nothing sounds on channel 7, so there is no note to move and the channel keeps its object.
    m.ActivaCanal(7);
    EXPECT_EQ(libre, m.DameCanal(7));

    m.StopMidiOutNote(200, 0);
    // Ends the voices that are fading as well, so both counts are 0 without another block being
    // mixed.
    m.StopTodo();
    EXPECT_EQ(0, m.DameNumCanalesActivos());
    EXPECT_EQ(0, m.DameNumCanalesVirtualesActivos());
}

// ---------------------------------------------------------------------------------------------
// Voice rendering

// A ramp (value = index) read by each interpolation: on a ramp every kind gives the position
// itself, except "none", which truncates. Loops: forward 2..6, ping-pong 2..6 and 2..4.
TEST_F(MixerTest, RenderingReadsTheRightPositionsForEachInterpolationAndLoop) {
    // esperado holds one value for each output frame, and its length decides how many frames are
    // mixed. The loop points are in frames, as the data is mono.
    struct Caso {
        const char* nombre;
        int interp;
        uint8_t tipo;
        int li, lf;
        uint32_t paso;
        std::vector<float> esperado;
    };
    // Past the loop end, a forward position is moved back by the length of the loop: 4.5 + 1.5 = 6
    // becomes 2, and 5 + 1.5 becomes 2.5. The 5.5 in the list lies between 5 and 6: at the loop
    // end the next value is the one that follows in the data, not the one at the loop start.
    const uint32_t uno_y_medio = kUno + kUno / 2;
    // A ping-pong turn mirrors the position p: 2 * end - 1 - p at the end, so in the loop of 2 to
    // 6 the 5 comes twice, and 2 * start - p at the start, so the 2 comes once. Without
    // interpolation a backward voice at 2.5 gives 3, the frame it comes from. A step of 7 in a
    // loop of 3 frames goes from 0 to 2 + (7 - 2) % 3 = 4; the remainder is needed, as one
    // subtraction would not bring it back inside.
    const std::vector<Caso> casos = {
        {"linear forward", INTERPOLACION_LINEAL, 1, 2, 6, uno_y_medio, {0, 1.5, 3, 4.5, 2, 3.5, 5, 2.5, 4, 5.5, 3}},
        {"cubic forward", INTERPOLACION_CUBICA, 1, 2, 6, uno_y_medio, {0, 1.5, 3, 4.5, 2, 3.5, 5, 2.5, 4, 5.5, 3}},
        {"none forward", INTERPOLACION_NINGUNA, 1, 2, 6, uno_y_medio, {0, 1, 3, 4, 2, 3, 5, 2, 4, 5, 3}},
        {"ping-pong", INTERPOLACION_LINEAL, 2, 2, 6, kUno, {0, 1, 2, 3, 4, 5, 5, 4, 3, 2, 3, 4, 5, 5, 4}},
        {"ping-pong half steps", INTERPOLACION_LINEAL, 2, 2, 4, kUno / 2,
         {0, .5, 1, 1.5, 2, 2.5, 3, 3.5, 3, 2.5, 2, 2.5, 3, 3.5, 3, 2.5}},
        // At frame 1 the neighbour before the data is a spare value (0), not -1.
        {"ping-pong cubic", INTERPOLACION_CUBICA, 2, 2, 4, kUno / 2,
         {0, .4375, 1, 1.5, 2, 2.5, 3, 3.5, 3, 2.5, 2, 2.5, 3, 3.5, 3, 2.5}},
        {"ping-pong none", INTERPOLACION_NINGUNA, 2, 2, 4, kUno / 2, {0, 0, 1, 1, 2, 2, 3, 3, 3, 3, 2, 2, 3, 3, 3, 3}},
        {"one-frame ping-pong", INTERPOLACION_NINGUNA, 2, 3, 4, kUno, {0, 1, 2, 3, 3, 3, 3}},
        {"step longer than the loop", INTERPOLACION_NINGUNA, 1, 2, 5, 7 * kUno, {0, 4, 2, 3, 4, 2, 3}},
        {"huge step", INTERPOLACION_NINGUNA, 1, 2, 5, 3000 * kUno + 1, {0, 3, 3, 3}},
    };
    Muestra s(Rampa(16));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        m.SetInterpolation(c.interp);
        Toque t;
        t.tipo = c.tipo;
        t.li = c.li;
        t.lf = c.lf;
        Toca(m, 0, s, t);
        // The gain of 1 makes the voice's buffer equal to the values read, and the step is put in
        // place of the one the note's pitch gave.
        Fija(m.DameCanal(0), 1.0f, c.paso);
        const int n = static_cast<int>(c.esperado.size());
        m.Mezcla(n);
        for (int k = 0; k < n; k++) {
            EXPECT_NEAR(c.esperado[k], Izq(0, k), 1e-4) << "frame " << k;
            EXPECT_NEAR(c.esperado[k], Der(0, k), 1e-4) << "frame " << k;
        }
        EXPECT_TRUE(m.DimeCanalActivo(0));
    }
}

// Off the ramp, against the formulas: linear weight from the fraction's top ten bits, cubic
// Catmull-Rom weights over the four neighbours.
TEST_F(MixerTest, InterpolationMatchesTheFormulasOnCurvedData) {
    std::vector<float> d(32);
    // The remainder makes the data jump up and down, so the kinds of interpolation give clearly
    // different results, which they do not on a ramp.
    for (int i = 0; i < 32; i++) d[i] = static_cast<float>((i * i) % 23) * 100.0f;
    Muestra s(d);
    const uint32_t paso = kUno + 77777;  // fractions that are not multiples of 1/1024
    for (int interp : {INTERPOLACION_NINGUNA, INTERPOLACION_LINEAL, INTERPOLACION_CUBICA}) {
        SCOPED_TRACE(interp);
        m.SetInterpolation(interp);
        Toca(m, 0, s, Toque());
        Fija(m.DameCanal(0), 1.0f, paso);
        m.Mezcla(20);
        uint64_t acum = 0;
        for (int k = 0; k < 20; k++) {
            const int p = static_cast<int>(acum >> kBitsFraccion);
            const uint32_t fr = static_cast<uint32_t>(acum & (kUno - 1));
            // Drops the low eight of the 18 fraction bits, which leaves ten: the weight moves in
            // steps of 1/1024. 77777 is not a multiple of 256, so the dropped bits are not 0 and a
            // weight made from the full fraction would differ.
            const double x = (fr >> 8) / 1024.0;
            const float* q = s.datos() + p;
            double esperado;
            if (interp == INTERPOLACION_NINGUNA) {
                esperado = q[0];
            } else if (interp == INTERPOLACION_LINEAL) {
                esperado = (1 - x) * q[0] + x * q[1];
            } else {
                // The four weights add up to 1 and at x = 0 leave just q[0]. At x = 0.5 they are
                // -0.0625, 0.5625, 0.5625 and -0.0625. The first frame reads q[-1], one of the
                // spare values, with weight 0.
                const double w0 = -0.5 * x * x * x + x * x - 0.5 * x, w1 = 1.5 * x * x * x - 2.5 * x * x + 1,
                             w2 = -1.5 * x * x * x + 2 * x * x + 0.5 * x, w3 = 0.5 * x * x * x - 0.5 * x * x;
                esperado = w0 * q[-1] + w1 * q[0] + w2 * q[1] + w3 * q[2];
            }
            EXPECT_NEAR(esperado, Izq(0, k), 0.05) << "frame " << k;
            acum += paso;
        }
    }
}

TEST_F(MixerTest, StereoDataKeepsItsSidesThroughTheLoop) {
    std::vector<float> d;
    for (int i = 0; i < 16; i++) {
        // The right side is the left one plus 100, so a mix-up of the sides or a loop that is off
        // by one value shows at once.
        d.push_back(static_cast<float>(i));
        d.push_back(100.0f + static_cast<float>(i));
    }
    Muestra s(d, true);
    Toque t;
    t.canales = 2;
    t.tipo = 1;
    t.li = 4;   // frame 2
    t.lf = 12;  // frame 6
    Toca(m, 0, s, t);
    Fija(m.DameCanal(0), 1.0f, kUno + kUno / 2);
    m.Mezcla(8);
    // The same path as the mono loop of 2 to 6 at one and a half frames: position, loop length and
    // step count frames, and both sides are read from the same one.
    const float esperado[] = {0, 1.5, 3, 4.5, 2, 3.5, 5, 2.5};
    for (int k = 0; k < 8; k++) {
        EXPECT_NEAR(esperado[k], Izq(0, k), 1e-4) << k;
        EXPECT_NEAR(100.0f + esperado[k], Der(0, k), 1e-4) << k;
    }
}

TEST_F(MixerTest, EveryNoteFadesInOverOneHundredTwentyEightSamples) {
    Muestra s(std::vector<float>(1000, 1000.0f));
    Toca(m, 0, s, Toque());
    m.PreCalculos();
    C_CanalMixer* v = m.DameCanal(0);
    // The target gains for full volume and centred balance, 0.381 and 0.384, which turn the
    // constant 1000 into 381 on the left and 384 on the right.
    const float objizq = 128.0f * 127.0f * 0.003f / 128.0f;
    const float objder = 128.0f * 128.0f * 0.003f / 128.0f;
    EXPECT_EQ(0.0f, v->gainizq);
    m.Mezcla(200);
    // The gain grows before the value is multiplied, so frame 0 already has 1/128 of the target
    // and frame 127 has all of it.
    for (int k = 0; k < 128; k++) EXPECT_NEAR(1000.0f * objizq * (k + 1) / 128.0f, Izq(0, k), 0.01) << k;
    for (int k = 128; k < 200; k++) {
        EXPECT_NEAR(1000.0f * objizq, Izq(0, k), 0.01) << k;
        EXPECT_NEAR(1000.0f * objder, Der(0, k), 0.01) << k;
    }
    EXPECT_EQ(0, v->pasosrampa);
}

TEST_F(MixerTest, StopFadesOutOverTwoHundredFiftySixSamples) {
    Muestra s(std::vector<float>(5000, 1000.0f));
    Toca(m, 0, s, Toque());
    Fija(m.DameCanal(0), 0.5f, kUno);
    m.Mezcla(10);
    m.StopCanal(0);
    m.Mezcla(300);
    // Here too the step comes first: with gain 0.5 the first frame is 500 * 255 / 256 = 498.05,
    // and frame 255 is exactly 0.
    for (int k = 0; k < 256; k++) EXPECT_NEAR(500.0f * (255 - k) / 256.0f, Izq(0, k), 0.01) << k;
    for (int k = 256; k < 300; k++) EXPECT_EQ(0.0f, Izq(0, k)) << k;
    EXPECT_EQ(0, m.DameNumCanalesActivos());
    // Once silent the voice is ignored: its buffer is no longer written.
    BUFFERMIXERTEMPORAL[0][0] = 7.0f;
    m.Mezcla(4);
    EXPECT_EQ(7.0f, Izq(0, 0));
}

TEST_F(MixerTest, AnUnloopedSampleFadesOutAfterItsLastFrame) {
    Muestra s(std::vector<float>(100, 1000.0f));
    Toca(m, 0, s, Toque());
    Fija(m.DameCanal(0), 1.0f, kUno);
    m.Mezcla(512);
    for (int k = 0; k < 100; k++) EXPECT_FLOAT_EQ(1000.0f, Izq(0, k)) << k;
    // After the last frame the voice holds the last value and fades it over 256 frames, from frame
    // 100 to 355, rather than dropping to 0 with a click.
    for (int k = 0; k < 256; k++) EXPECT_NEAR(1000.0f * (255 - k) / 256.0f, Izq(0, 100 + k), 0.01) << k;
    for (int k = 356; k < 512; k++) EXPECT_EQ(0.0f, Izq(0, k)) << k;
    EXPECT_FALSE(m.DimeCanalActivo(0));
    EXPECT_EQ(0, m.DameNumCanalesActivos());
    EXPECT_EQ(s.datos() + 100, m.DameCanal(0)->pos);  // rested on the end
}

TEST_F(MixerTest, ALoopWithoutLengthPlaysOnceAndStopsAtTheLoopStart) {
    // The ramp starts at 1 so that no sample value can be mistaken for silence.
    Muestra s(Rampa(100, 1.0f));
    Toque t;
    t.tipo = 1;
    // With start and end equal the loop has no frames, and wrapping a position into it would be a
    // division by zero. The voice becomes an unlooped one that ends at the loop start.
    t.li = t.lf = 40;
    Toca(m, 0, s, t);
    C_CanalMixer* v = m.DameCanal(0);
    EXPECT_EQ(0, v->tipoloop);
    EXPECT_EQ(s.datos() + 40, v->fin);
    Fija(v, 1.0f, kUno);
    m.SetInterpolation(INTERPOLACION_NINGUNA);
    m.Mezcla(400);
    for (int k = 0; k < 40; k++) EXPECT_FLOAT_EQ(k + 1.0f, Izq(0, k));
    EXPECT_FALSE(m.DimeCanalActivo(0));
    // The fade rests on the loop start's frame.
    EXPECT_NEAR(41.0f * 255 / 256, Izq(0, 40), 1e-3);
    EXPECT_EQ(0.0f, Izq(0, 399));
}

// Loop points from a damaged sample never take the read position outside the data.
TEST_F(MixerTest, LoopPointsAreClampedIntoTheData) {
    // The ends are brought inside the data first. If the start is then still not before the end,
    // the loop is dropped, which is what the inverted case gives. A loop type other than 1 or 2
    // becomes 0.
    struct Caso {
        const char* nombre;
        int li, lf;  // relative to the data start; may lie outside
        uint8_t tipo;
        int vli, vlf;  // what the voice keeps
        uint8_t vtipo;
    };
    const Caso casos[] = {
        {"end past the data", 10, 500, 1, 10, 64, 1},
        {"start before the data", -40, 20, 2, 0, 20, 2},
        {"inverted", 30, 10, 1, 30, 10, 0},
        {"both outside", -5, 900, 2, 0, 64, 2},
        {"unknown loop type", 10, 20, 7, 10, 20, 0},
    };
    Muestra s(Rampa(64));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Pointer values outside the buffer are made from offsets only as integers here.
        const intptr_t base = reinterpret_cast<intptr_t>(s.datos());
        float* li = reinterpret_cast<float*>(base + static_cast<intptr_t>(c.li) * 4);
        float* lf = reinterpret_cast<float*>(base + static_cast<intptr_t>(c.lf) * 4);
        m.PlayCanal(0, s.datos(), s.fin(), lf, li, 128, c.tipo, 1, 0, 0, 48, 1, 1, 1, nullptr, 0, 0, 0.95f, 0,
                    nullptr, nullptr, 48, 0, 0, 0);
        C_CanalMixer* v = m.DameCanal(0);
        EXPECT_EQ(s.datos() + c.vli, v->loopini);
        EXPECT_EQ(s.datos() + c.vlf, v->loopfin);
        EXPECT_EQ(c.vtipo, v->tipoloop);
        // A step of five frames and a small fraction visits many different positions. The three
        // interpolations mix 1024 frames each, one after the other and without starting the note
        // again.
        Fija(v, 1.0f, 5 * kUno + 3);
        for (int interp : {1, 2, 3}) {
            m.SetInterpolation(interp);
            m.Mezcla(1024);
        }
        // The cases that lost their loop have played to the end by now, so the position is checked
        // for the voices that still loop.
        if (v->activo) {
            EXPECT_GE(v->pos, v->inicio);
            EXPECT_LE(v->pos, v->fin);
        }
    }

    // A data end before the start, and no data at all.
    m.PlayCanal(0, s.datos(), s.datos() - 10, nullptr, nullptr, 128, 1, 1, 0, 0, 48, 1, 1, 1, nullptr, 0, 0, 0.95f, 0,
                nullptr, nullptr, 48, 0, 0, 0);
    // An end before the start becomes the start itself, so the sample is empty and the voice stops
    // in the first block.
    EXPECT_EQ(s.datos(), m.DameCanal(0)->fin);
    m.Mezcla(64);
    EXPECT_FALSE(m.DimeCanalActivo(0));
    m.PlayCanal(0, nullptr, nullptr, nullptr, nullptr, 128, 1, 1, 0, 0, 48, 1, 1, 1, nullptr, 0, 0, 0.95f, 0, nullptr,
                nullptr, 48, 0, 0, 0);
    EXPECT_FALSE(m.DimeCanalActivo(0));
    // The voice is made active by force with null pointers. The mixer has to notice that there is
    // no data and switch it off instead of reading.
    m.PonCanalActivo(0, true);  // still nothing to read
    m.Mezcla(64);
    EXPECT_FALSE(m.DimeCanalActivo(0));
}

TEST_F(MixerTest, InstrumentMutedVoiceFeedsNothingButAdvances) {
    Muestra s(std::vector<float>(5000, 1000.0f));
    Toque t;
    t.envios = 1;
    t.niveles[0] = 1.0f;
    Toca(m, 0, s, t);
    Fija(m.DameCanal(0), 1.0f, kUno);
    auto* fx = new EfectoPrueba;
    m.SetEffect(0, fx);
    m.DameCanal(0)->muteinstr = 1;
    const auto salida = Mezcla(100);
    for (float x : salida) EXPECT_EQ(0.0f, x);
    // The mute keeps the voice out of its send as well as the master. The effect is told by the
    // value 1 that its bus has no input.
    EXPECT_EQ(std::vector<int>{1}, fx->clears);
    // The position moves on by one frame for each output frame, so the note is in the right place
    // when the mute is lifted.
    EXPECT_EQ(100u, m.DamePosSampleCanal(0));
    EXPECT_FLOAT_EQ(1000.0f, Izq(0, 99));  // rendered all the same
}

// ---------------------------------------------------------------------------------------------
// The mixing loop

TEST_F(MixerTest, BlocksAreCutAtTickBoundaries) {
    auto* fx = new EfectoPrueba;
    m.SetEffect(0, fx);
    m.CalculaBytesTick(125, 6);
    m.Mezcla(1024);
    // A tick has 882 frames, so the block is cut into 882 and 1024 - 882 = 142. The next one first
    // finishes that tick with 882 - 142 = 740 frames and leaves 284 in the following one. The
    // effects in the first slots run once for each piece.
    EXPECT_EQ((std::vector<int>{882, 142}), fx->llamadas);
    EXPECT_FLOAT_EQ(142.0f, m.DameSamplesMezcladosTick());
    fx->llamadas.clear();
    m.Mezcla(1024);
    EXPECT_EQ((std::vector<int>{740, 284}), fx->llamadas);
    EXPECT_FLOAT_EQ(284.0f, m.DameSamplesMezcladosTick());
}

TEST_F(MixerTest, ZeroOrBrokenTickLengthsNeverStallTheLoop) {
    auto* fx = new EfectoPrueba;
    m.SetEffect(0, fx);
    // None of these lengths gives a usable number of frames. A piece has at least one frame and
    // the pieces add up to the block, so the loop ends for zero, negative, NaN and infinite
    // lengths.
    for (float spt : {0.0f, -5.0f, 0.5f, kNaN, std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(spt);
        fx->llamadas.clear();
        m.PonSamplesTick(spt);
        m.Mezcla(64);
        int total = 0;
        for (int f : fx->llamadas) {
            EXPECT_GE(f, 1);
            total += f;
        }
        EXPECT_EQ(64, total);
    }
    m.PonSamplesTick(0.0f);
    fx->llamadas.clear();
    m.Mezcla(5);
    // A tick length of 0 gives five pieces of one frame each.
    EXPECT_EQ(std::vector<int>(5, 1), fx->llamadas);
    EXPECT_FALSE(m.Mezcla(0));
    EXPECT_FALSE(m.Mezcla(-3));
    m.Mezcla(5000);  // more than a block: one block
}

TEST_F(MixerTest, MasterGainAndClamp) {
    // The gain is applied before the limit: 20000 * 2 = 40000 is cut to 32764, while 40000 * 0.5 =
    // 20000 passes. A NaN fits neither limit and has to become 0.
    const struct {
        float valor, amplificacion, esperado;
    } casos[] = {
        {40000, 1, 32764}, {-40000, 1, -32764}, {20000, 2, 32764}, {40000, 0.5f, 20000}, {1000, 1, 1000},
        {kNaN, 1, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        Muestra s(std::vector<float>(100, c.valor));
        Toca(m, 0, s, Toque());
        Fija(m.DameCanal(0), 1.0f, kUno);
        m.PonAmplificacion(c.amplificacion);
        const auto salida = Mezcla(10);
        for (float x : salida) EXPECT_FLOAT_EQ(c.esperado, x);
    }
}

TEST_F(MixerTest, VoiceGainsAndWaveOutToTheMaster) {
    Muestra s(std::vector<float>(100, 1000.0f));
    Toque t;
    t.gain1 = 0.5f;
    t.gain2 = 1.5f;
    Toca(m, 0, s, t);
    Fija(m.DameCanal(0), 1.0f, kUno);
    auto salida = Mezcla(4);
    // gain1 belongs to the left side and gain2 to the right one. They are applied on the way to
    // the master, after the voice's own gains.
    EXPECT_FLOAT_EQ(500.0f, salida[0]);
    EXPECT_FLOAT_EQ(1500.0f, salida[1]);

    // A virtual voice reaches the master the same way.
    C_CanalMixer* v = m.DameCanalVirtual(9);
    // Filled in by hand, since PlayCanal starts notes on the channels. These fields are enough for
    // the voice to be rendered: data, position, end, active mark, master switch and gains.
    v->inicio = v->pos = s.datos();
    v->fin = s.fin();
    v->activo = 1;
    v->waveout = 1;
    v->gainizq = v->gainder = 1.0f;
    salida = Mezcla(4);
    // 500 from channel 0 and 1000 from the virtual voice, which has no gain of its own set here.
    EXPECT_FLOAT_EQ(1500.0f, salida[0]);

    m.DameCanal(0)->waveout = 0;
    v->waveout = 0;
    salida = Mezcla(4);
    EXPECT_FLOAT_EQ(0.0f, salida[0]);
}

// Sends reach each kind of effect slot, and the effect returns to the master with its gain and
// balance; a voice without wave-out is silent on the master but still feeds its sends.
TEST_F(MixerTest, EffectSlotsReceiveSendsAndReturnToTheMaster) {
    // Voices come at the scale of 16-bit samples and the buses hold them divided by 32768; the
    // return multiplies by it again. With gain 0.5 and balance 0.25 the left side gets 0.5 * 0.75
    // and the right one 0.5 * 0.25. A mono input receives left plus right, 1000 + 3000 = 4000.
    const struct {
        bool in, out;
        float bus0;      // the first bus value the effect received
        float izq, der;  // master
    } casos[] = {
        {true, true, 1000.0f / 32768, 1000 * 0.5f * 0.75f, 3000 * 0.5f * 0.25f},
        {false, false, 4000.0f / 32768, 4000 * 0.5f * 0.75f, 4000 * 0.5f * 0.25f},  // left + right
        {true, false, 1000.0f / 32768, 1000 * 0.5f * 0.75f, 1000 * 0.5f * 0.25f},   // one value a frame
        {false, true, 4000.0f / 32768, 4000 * 0.5f * 0.75f, 4000 * 0.5f * 0.25f},
    };
    std::vector<float> d(100, 1000.0f);
    Muestra s(d);
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.in << c.out);
        Toque t;
        // Without the way to the master, what is heard there comes from the effect alone.
        t.waveout = 0;
        t.envios = 1u << 2;
        t.niveles[2] = 1.0f;
        Toca(m, 0, s, t);
        C_CanalMixer* v = m.DameCanal(0);
        Fija(v, 1.0f, kUno);
        // Different sides, 1000 and 3000, tell a sum from a single side and show a swap.
        v->gainder = 3.0f;
        auto* fx = new EfectoPrueba(c.in, c.out);
        fx->gain = 0.5f;
        fx->balance = 0.25f;
        m.SetEffect(2, fx);
        // SetEffect can hand the flag of a replaced effect to the new one, so on is set after the
        // call and not before.
        fx->on = true;
        const auto salida = Mezcla(8);
        ASSERT_EQ(1u, fx->llamadas.size());
        EXPECT_EQ(0, fx->clears[0]);
        EXPECT_FLOAT_EQ(c.bus0, fx->primero[0]);
        if (c.in) {
            EXPECT_FLOAT_EQ(3000.0f / 32768, fx->segundo[0]);
        }
        EXPECT_FLOAT_EQ(c.izq, salida[0]);
        EXPECT_FLOAT_EQ(c.der, salida[1]);
        EXPECT_NE(0, m.DameMascaraEfectos() & (1 << 2));

        // Muted: processed, but nothing comes back.
        fx->mute = true;
        const auto muda = Mezcla(8);
        EXPECT_EQ(2u, fx->llamadas.size());
        EXPECT_EQ(0.0f, muda[0]);
        // Off: not processed at all.
        fx->on = false;
        Mezcla(8);
        EXPECT_EQ(2u, fx->llamadas.size());
        m.SetEffect(2, nullptr);
    }
}

// Each bus is the sum of its voices' values times their levels, added in voice order, both when
// every voice feeds the same slots and when each feeds its own; stereo-in and mono-in slots
// side by side, more voices than one cache-sized group of them, and an odd frame count that
// leaves a last frame on its own.
TEST_F(MixerTest, SendsAddTheVoicesInVoiceOrderIntoEachBus) {
    // Seven frames are odd on purpose, and 19 voices do not fit evenly into groups of a power of
    // two.
    constexpr int kVoces = 19, kFrames = 7;
    const int slots[] = {1, 3, 5};
    const bool estereo[] = {true, true, false};
    const struct {
        const char* nombre;
        uint32_t mascaras[kVoces];
    } casos[] = {
        {"same slots", {0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A,
                        0x2A, 0x2A, 0x2A, 0x2A}},
        {"own slots", {0x2A, 0x02, 0x28, 0x2A, 0x08, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A,
                       0x2A, 0x2A, 0x02}},
        {"silent first voices", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x2A, 0, 0x2A, 0x2A, 0, 0, 0, 0, 0, 0x2A}},
        {"one voice", {0x2A}},
    };
    std::vector<std::unique_ptr<Muestra>> muestras;
    for (int ch = 0; ch < kVoces; ch++) {
        std::vector<float> d(64);
        // Values with fractions that floats cannot hold exactly, so that adding the voices in
        // another order would change the last digits.
        for (int i = 0; i < 64; i++) d[i] = 1000.123f * static_cast<float>(ch + 1) - 77.7f * static_cast<float>(i * i % 13);
        muestras.push_back(std::make_unique<Muestra>(d));
    }
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        float niveles[kVoces][kNumEnviosVoz] = {};
        for (int ch = 0; ch < kVoces; ch++) {
            Toque t;
            t.waveout = 0;
            t.envios = c.mascaras[ch];
            for (int e = 0; e < kNumEnviosVoz; e++) t.niveles[e] = niveles[ch][e] = 0.3f + 0.17f * ch + 0.05f * e;
            Toca(m, ch, *muestras[ch], t);
            C_CanalMixer* v = m.DameCanal(ch);
            Fija(v, 1.0f, kUno);
            v->gainder = 1.37f;
        }
        std::vector<float> recibido[3];
        for (int k = 0; k < 3; k++) {
            auto* fx = new EfectoPrueba(estereo[k], true);
            // The hook keeps references to local variables, so the effects are taken out of their
            // slots at the end of each round, before those variables go away.
            fx->gancho = [&recibido, k, &estereo](float* b, int n) { recibido[k].assign(b, b + n * (estereo[k] ? 2 : 1)); };
            m.SetEffect(slots[k], fx);
            fx->on = true;
        }
        Mezcla(kFrames);
        for (int k = 0; k < 3; k++) {
            const int e = slots[k];
            ASSERT_EQ(static_cast<size_t>(kFrames * (estereo[k] ? 2 : 1)), recibido[k].size()) << e;
            for (int f = 0; f < kFrames; f++)
                for (int lado = 0; lado < (estereo[k] ? 2 : 1); lado++) {
                    // The comparison below is exact, so this has to follow the mixer's arithmetic:
                    // level / 32768 is worked out first, the two sides are added before the
                    // multiplication for a mono input, and the first voice is stored instead of
                    // added to 0.
                    float suma = 0.0f;
                    bool primero = true;
                    for (int ch = 0; ch < kVoces; ch++) {
                        if (!((c.mascaras[ch] >> e) & 1)) continue;
                        const float x = estereo[k] ? (lado ? Der(ch, f) : Izq(ch, f)) : Izq(ch, f) + Der(ch, f);
                        const float g = niveles[ch][e] / 32768.0f;
                        suma = primero ? x * g : suma + x * g;
                        primero = false;
                    }
                    EXPECT_EQ(suma, recibido[k][(estereo[k] ? 2 : 1) * f + lado]) << "slot " << e << " frame " << f;
                }
        }
        for (int k = 0; k < 3; k++) m.SetEffect(slots[k], nullptr);
    }
}

TEST_F(MixerTest, AnEffectWithoutInputGetsSilenceAndMayRingOn) {
    auto* fx = new EfectoPrueba;
    fx->gancho = [](float* b, int n) {
        for (int i = 0; i < 2 * n; i++) b[i] = 0.01f;  // a tail
    };
    m.SetEffect(1, fx);
    // The first call leaves the tail of 0.01 in the bus. The second one shows that the bus is
    // cleared before the effect sees it again.
    Mezcla(16);
    const auto salida = Mezcla(16);
    ASSERT_EQ(2u, fx->clears.size());
    EXPECT_EQ(1, fx->clears[1]);
    EXPECT_EQ(0.0f, fx->primero[1]);  // a clean bus, not what the last call left there
    // A tail only counts when Process says so.
    EXPECT_EQ(0.0f, salida[0]);
    // Process returns 0, so with no input the effect counts as silent: its values are not added to
    // the master and its bit stays clear.
    EXPECT_EQ(0, m.DameMascaraEfectos());
}

TEST_F(MixerTest, MasterInsertsProcessTheWholeBlockWhenStereo) {
    Muestra s(std::vector<float>(2000, 1000.0f));
    Toca(m, 0, s, Toque());
    Fija(m.DameCanal(0), 1.0f, kUno);
    // A tick of 882 frames would cut the block in two, which makes the single call of 1024 frames
    // below mean something.
    m.CalculaBytesTick(125, 6);
    auto* doble = new EfectoPrueba(true, true);
    doble->gancho = [](float* b, int n) {
        for (int i = 0; i < 2 * n; i++) b[i] *= 2.0f;
    };
    auto* mono = new EfectoPrueba(false, true);
    m.SetEffect(8, doble);
    m.SetEffect(9, mono);
    const auto salida = Mezcla(1024);
    EXPECT_EQ(std::vector<int>{1024}, doble->llamadas);  // once per block, not per chunk
    // Slot 9 holds an effect with mono input, which is left out, since the inserts work on the
    // master's stereo block.
    EXPECT_TRUE(mono->llamadas.empty());
    EXPECT_FLOAT_EQ(2000.0f, salida[0]);
    EXPECT_FLOAT_EQ(2000.0f, salida[2047]);
    // The buses of the master inserts hold the signal at the master's own scale, not divided by
    // 32768.
    EXPECT_FLOAT_EQ(2000.0f, m.DameBusEfecto(8)[0]);
}

TEST_F(MixerTest, NaNFromAnEffectDoesNotReachTheMaster) {
    Muestra s(std::vector<float>(2000, 1000.0f));
    Toque t;
    t.envios = 1;
    t.niveles[0] = 1.0f;
    Toca(m, 0, s, t);
    Fija(m.DameCanal(0), 1.0f, kUno);
    auto* roto = new EfectoPrueba;
    // For 64 frames these are values 32 and 64 of the 128 in the bus, so the bad numbers are in
    // the middle and a check of the first value would miss them.
    roto->gancho = [](float* b, int n) {
        b[n / 2] = kNaN;
        b[n] = std::numeric_limits<float>::infinity();
    };
    m.SetEffect(0, roto);
    auto* inserto = new EfectoPrueba;
    inserto->gancho = [](float* b, int) { b[3] = kNaN; };
    m.SetEffect(8, inserto);
    // Several blocks, because a NaN that stayed in a bus or in the master would come back in the
    // next one.
    for (int bloque = 0; bloque < 3; bloque++) {
        const auto salida = Mezcla(64);
        for (float x : salida) EXPECT_FALSE(std::isnan(x));
    }
    // The voice itself still reaches the master once the insert stops breaking.
    inserto->on = false;
    const auto salida = Mezcla(64);
    // Exactly the voice's 1000 and nothing from slot 0: the output of the broken effect is dropped
    // as a whole, and its bit in the mask is clear.
    for (float x : salida) EXPECT_FLOAT_EQ(1000.0f, x);
    EXPECT_EQ(0, m.DameMascaraEfectos() & 1);
}

TEST_F(MixerTest, FiltersRunOnlyAboveTheThresholdAndABrokenOneIsSilenced) {
    Muestra s(std::vector<float>(2000, 1000.0f));
    Toca(m, 0, s, Toque());
    C_CanalMixer* v = m.DameCanal(0);
    Fija(v, 1.0f, kUno);
    // The filter lives on the stack, so the voice's own one has to be put back before the voice is
    // used further or freed.
    FiltroRoto roto;
    C_FiltroCanal* propio = v->filtroizq;
    v->filtroizq = &roto;
    v->filtroon = 1;
    m.Mezcla(32);
    // The whole left side becomes 0 for this block and the filter is reset, so that the NaN does
    // not stay in its state. The right side has its own filter and keeps its 1000.
    EXPECT_EQ(0.0f, Izq(0, 5));  // zeroed, not NaN
    EXPECT_EQ(1000.0f, Der(0, 5));
    EXPECT_EQ(1, roto.resets);

    // A side at most 1.0 is not filtered.
    v->gainizq = 0.0005f;
    m.Mezcla(32);
    EXPECT_FLOAT_EQ(0.5f, Izq(0, 5));
    EXPECT_EQ(1, roto.resets);
    v->filtroizq = propio;

    // A real filter kind from the bank.
    m.PlayCanal(0, s.datos(), s.fin(), s.fin(), s.datos(), 128, 0, 1, 0, 0, 48, 1, 1, 1, nullptr, 1, 100.0f, 0.5f, 2,
                nullptr, nullptr, 48, 0, 0, 0);
    // The last arguments before the null pointers switch the filter on with cutoff 100, resonance
    // 0.5 and kind 2, and the kind selects the filter in the voice's bank.
    EXPECT_EQ(v->bancoizq[2], v->filtroizq);
    Fija(v, 1.0f, kUno);
    m.PreCalculos();
    // PreCalculos has worked the gains out from the volume again, so they are set back to 1 for
    // the comparison with 500.
    v->gainizq = v->gainder = 1.0f;
    m.Mezcla(8);
    EXPECT_LT(Izq(0, 0), 500.0f);  // a 100 Hz low-pass starts low on a step
}

TEST_F(MixerTest, CpuZonesArePaired) {
    Muestra s(std::vector<float>(2000, 1000.0f));
    Toca(m, 0, s, Toque());
    // One effect in a send slot and one insert on the master, so that the zones of both are
    // measured.
    m.SetEffect(0, new EfectoPrueba);
    m.SetEffect(8, new EfectoPrueba);
    m.SetTimer(true);
    drv->Avanza(3000);
    m.Actualiza();
    auto* cpu = dynamic_cast<CFakeCPUScan*>(m.DameCPUScan());
    ASSERT_NE(nullptr, cpu);
    for (int z : {1, 2, 3, 4, 5, 7, 8, 32, 64, 96}) {
        EXPECT_GT(cpu->comienzos[z], 0) << z;
        // A zone that is started has to be ended just as often, also when a pass mixes several
        // pieces.
        EXPECT_EQ(cpu->comienzos[z], cpu->finales[z]) << z;
    }
    EXPECT_EQ(1, cpu->comienzos[6]);
    EXPECT_EQ(1, cpu->segundos);
}

// ---------------------------------------------------------------------------------------------
// With a song: sub-groups, routes between effects and synths.

class MixerCancionTest : public ::testing::Test {
protected:
    // The player creates the mixer here, and the song is made active before the global pointer is
    // set. An amplification of 1 keeps the master at the values worked out in the tests.
    void SetUp() override {
        FakePlatform::Reset();
        ASSERT_EQ(0, player.Init(nullptr, 2, 0, nullptr, 44100));
        cancion = new C_Cancion;
        cancion->PonBPM(125);
        cancion->PonTempo(6);
        player.ActivaCancion(cancion);
        m_pSndPlayer = &player;
        m = player.DameMixer();
        m->PonAmplificacion(1.0f);
    }
    void TearDown() override {
        // The player goes down first and the global pointer is cleared after it, so the next test
        // does not find a player that is gone.
        player.UnInit();
        m_pSndPlayer = nullptr;
    }

    // A voice whose buffer holds valor on both sides for as long as the block (gains 1).
    void Voz(int ch, Muestra& s, Toque t) {
        // The note is started first and its gains and step are fixed after it, since the start
        // would overwrite them.
        Toca(*m, ch, s, t);
        Fija(m->DameCanal(ch), 1.0f, kUno);
    }

    C_SndPlayer player;
    C_Cancion* cancion = nullptr;
    C_Mixer* m = nullptr;
};

TEST_F(MixerCancionTest, SubGroupsCollectTheirVoicesAndReturnWithTheirGain) {
    ASSERT_EQ(cancion, player.DameCancionActiva());
    Muestra s(std::vector<float>(2000, 1000.0f));
    Toque t;
    t.waveout = 0;
    t.subgrupos = 1u << 1;
    // Doubles the left side, so the group collects 2000 and 1000. Its gain of 0.25 then gives 500
    // and 250 on the master.
    t.gain1 = 2.0f;
    Voz(0, s, t);
    C_SubGrupo* g = cancion->DameSubGrupo(1);
    g->on = 1;
    g->gain = 0.25f;
    m->Mezcla(16);
    EXPECT_FLOAT_EQ(500.0f, BUFFER_MEZCLA[0]);
    EXPECT_FLOAT_EQ(250.0f, BUFFER_MEZCLA[1]);
    EXPECT_EQ(1 << 1, m->DameMascaraSubGrupos());
    // The bus holds the sum before the group's gain.
    EXPECT_FLOAT_EQ(2000.0f, m->DameBusSubGrupo(1)[0]);

    // Off: the group's voices are not heard, but their signal is still collected.
    g->on = 0;
    m->Mezcla(16);
    EXPECT_FLOAT_EQ(0.0f, BUFFER_MEZCLA[0]);
    EXPECT_EQ(1 << 1, m->DameMascaraSubGrupos());

    // A sub-group send feeds an effect on the effects' scale.
    g->on = 1;
    // A send has a switch, a target slot and a level under the same index. The signal is taken
    // before the group's gain: 2000 * 0.5 / 32768, without the 0.25.
    g->envioon[0] = 1;
    g->enviodestino[0] = 3;
    g->envionivel[0] = 0.5f;
    auto* fx = new EfectoPrueba;
    m->SetEffect(3, fx);
    fx->on = true;
    m->Mezcla(16);
    ASSERT_EQ(1u, fx->primero.size());
    EXPECT_FLOAT_EQ(2000.0f * 0.5f / 32768.0f, fx->primero[0]);
}

TEST_F(MixerCancionTest, TwoRoutesIntoOneSlotKeepOnlyTheLaterSourceAndTheTargetsOwnSends) {
    Muestra s(std::vector<float>(2000, 1000.0f));
    // The voice feeds slots 0, 1 and 4 with the levels 1, 2 and 4, so each share can be told apart
    // in the sum.
    Toque t;
    t.waveout = 0;
    t.envios = (1u << 0) | (1u << 1) | (1u << 4);
    t.niveles[0] = 1.0f;
    t.niveles[1] = 2.0f;
    t.niveles[4] = 4.0f;
    Voz(0, s, t);
    // Just the entries 0, 1 and 4 are filled in, and the others must not be read.
    EfectoPrueba* fx[5];
    for (int e : {0, 1, 4}) {
        fx[e] = new EfectoPrueba;
        fx[e]->gain = 1.0f;
        fx[e]->balance = 0.5f;
        m->SetEffect(e, fx[e]);
        fx[e]->on = true;
    }
    for (int e : {0, 1}) {
        C_RutaEfecto* r = cancion->DameRuta(e);
        r->destino[0] = 4;
        r->on[0] = 1;
        r->nivel[0] = 1.0f;
    }
    m->Mezcla(8);
    const float uno = 1000.0f / 32768.0f;
    // Slot 4 holds slot 1's routed output (x gain x balance) plus its own send.
    ASSERT_EQ(1u, fx[4]->primero.size());
    // In units of uno, slot 1 brings 2 * 0.5 = 1 and the own send 4, which makes 5. With the route
    // of slot 0 added as well it would be 5.5, so the later route has replaced the earlier one.
    EXPECT_FLOAT_EQ(2 * uno * 0.5f + 4 * uno, fx[4]->primero[0]);
    EXPECT_EQ((1 << 0) | (1 << 1) | (1 << 4), m->DameMascaraEfectos());

    // A route to an earlier slot, or to itself, feeds nothing.
    cancion->DameRuta(0)->on[0] = 0;
    cancion->DameRuta(1)->destino[0] = 0;
    C_RutaEfecto* r4 = cancion->DameRuta(4);
    // Slot 4 now points at itself and slot 1 at slot 0. Both targets receive no more than the
    // voice's own sends, uno and 4 * uno.
    r4->destino[0] = 4;
    r4->on[0] = 1;
    m->Mezcla(8);
    EXPECT_FLOAT_EQ(uno, fx[0]->primero.back());
    EXPECT_FLOAT_EQ(4 * uno, fx[4]->primero.back());
    EXPECT_EQ((1 << 0) | (1 << 1) | (1 << 4), m->DameMascaraEfectos());
}

TEST_F(MixerCancionTest, SynthsRenderEachChunkAndReachTheMasterSubGroupsAndSends) {
    auto* synth = new SynthPrueba(0.25f, true);
    synth->gain = 0.5f;
    synth->balance = 0.25f;
    synth->skip = true;  // the mixer switches it back on every chunk
    cancion->PonSynth(0, synth);
    // Not sent to the master, so it is heard through effect slot 2 alone: 0.125 at level 2 puts
    // 0.25 on the bus. Synths already use the scale of the buses, so nothing is divided by 32768.
    auto* mono = new SynthPrueba(0.125f, false);
    mono->waveout = false;
    mono->envios[2].on = 1;
    mono->envios[2].nivel = 2.0f;
    cancion->PonSynth(5, mono);
    auto* fx = new EfectoPrueba;
    fx->gain = 1.0f;
    m->SetEffect(2, fx);
    fx->on = true;
    m->CalculaBytesTick(125, 6);
    m->Mezcla(1024);

    EXPECT_EQ(2, synth->procesos);  // 882 + 142
    EXPECT_FALSE(synth->skip);
    // A synth comes back at 32768 times 2 times its gain, here 0.5. The first synth adds 0.25 *
    // 32768 * 0.75 = 6144 on the left, and the effect's return with balance 0.5 adds 4096.
    const float k = 32768.0f * 2.0f * 0.5f;
    EXPECT_FLOAT_EQ(0.25f * k * 0.75f + 0.25f * 0.5f * 32768.0f, BUFFER_MEZCLA[0]);
    ASSERT_EQ(2u, fx->primero.size());
    EXPECT_FLOAT_EQ(0.125f * 2.0f, fx->primero[0]);

    // Muted synths are rendered but not heard; a sub-group member feeds its group.
    synth->muted = true;
    // Takes the effect's share away, so that the 0 below shows the muted synth alone.
    mono->envios[2].on = 0;
    m->Mezcla(64);
    EXPECT_FLOAT_EQ(0.0f, BUFFER_MEZCLA[0]);
    synth->muted = false;
    synth->waveout = false;
    synth->subgrupos[2] = true;
    cancion->DameSubGrupo(2)->on = 1;
    m->Mezcla(64);
    // Through the sub-group the synth gives the same 6144 as it did on its direct way, so its gain
    // and balance are applied before the group.
    EXPECT_FLOAT_EQ(0.25f * k * 0.75f, BUFFER_MEZCLA[0]);
}

TEST_F(MixerCancionTest, TicksRunBetweenChunks) {
    m->CalculaBytesTick(125, 6);
    // The ticks are counted against frames mixed in total, 882 for each: 1024 holds one, 2048 two,
    // 2548 is still short of 3 * 882 = 2646, and 2948 is past it.
    const int antes = player.DameTick();
    m->Mezcla(1024);
    EXPECT_EQ(antes + 1, player.DameTick());
    m->Mezcla(1024);
    EXPECT_EQ(antes + 2, player.DameTick());
    m->Mezcla(500);
    EXPECT_EQ(antes + 2, player.DameTick());
    m->Mezcla(400);
    EXPECT_EQ(antes + 3, player.DameTick());
}

TEST_F(MixerCancionTest, MidiNotesGoToTheSynthOfASynthDevice) {
    struct Notas : SynthPrueba {
        Notas() : SynthPrueba(0.0f) {}
        // Note and velocity are packed into one number, so 60 with velocity 100 is 60100.
        void NoteOn(uint8_t n, uint8_t v, uint8_t) override { on.push_back(n * 1000 + v); }
        void NoteOff(uint8_t n) override { off.push_back(n); }
        std::vector<int> on, off;
    };
    auto* synth = new Notas;
    // Binds the adapter to its synth by hand before it goes into the song.
    synth->DameMIDIOut()->Init(synth);
    cancion->PonSynth(3, synth);
    ASSERT_EQ(synth->DameMIDIOut(), m->GetMidiOutDrv(128 + 3));
    EXPECT_EQ(nullptr, m->GetMidiOutDrv(128 + 4));
    uint8_t ctrl[16];
    std::memset(ctrl, 255, sizeof ctrl);
    ctrl[10] = 74;
    // Device 131 is 128 plus slot 3. The three 0xFFFF leave volume, balance and bank unsent, and
    // the table maps effect 10 to controller 74.
    m->PlayMidiOutNote(2, 131, 60, 0, 100, 5, 1, 0, ctrl, 0xFFFF, 0xFFFF, 0xFFFF);
    m->PlayMidiOutNote(2, 131, 62, 0, 90, 5, 1, 0, ctrl, 0xFFFF, 0xFFFF, 0xFFFF);
    EXPECT_EQ((std::vector<int>{60100, 62090}), synth->on);
    // The second note on the same voice ends the first one before it starts.
    EXPECT_EQ(std::vector<int>{60}, synth->off);
    // The answer is true although the synth does nothing with controllers, so the effect will not
    // run on the sample either. After the note-off the same call answers false.
    EXPECT_TRUE(m->CanalAplicaControladorMidi(2, 10, 33, 0));  // swallowed by the synth, consumed
    EXPECT_FALSE(m->CanalAplicaControladorMidi(2, 11, 33, 0));
    m->StopMidiOutNote(2, 0);
    EXPECT_EQ((std::vector<int>{60, 62}), synth->off);
    EXPECT_FALSE(m->CanalAplicaControladorMidi(2, 10, 33, 0));
}

TEST(MixerMidi, NotesProgramsAndControllersThroughADriver) {
    FakePlatform::Reset();
    FakePlatform::numMidiOut = 1;
    C_Mixer m;
    ASSERT_EQ(0, m.Init(3, 0, nullptr, nullptr, nullptr, 44100));
    auto* d = CFakeMidiOut::Ultimo();
    ASSERT_NE(nullptr, d);
    // The balance is 0xFFFF and so does not appear in the list. The null table means that no
    // effect is mapped for this note.
    m.PlayMidiOutNote(0, 0, 60, 2, 100, 7, 1, 10, nullptr, 90, 0xFFFF, 0x0102);
    m.PlayMidiOutNote(0, 0, 61, 2, 100, 7, 1, 11, nullptr, 90, 0xFFFF, 0x0102);
    // 0xB2, 0xC2, 0x92 and 0x82 are controller, program, note-on and note-off on channel 2. Bank
    // 0x0102 goes out as 2 on controller 32 and then 1 on controller 0, ahead of the program. The
    // second note has the same settings, so just the note-off and the note-on follow.
    const std::vector<CFakeMidiOut::Mensaje> esperado = {
        {0xB2 | (32 << 8) | (2 << 16), 10}, {0xB2 | (0 << 8) | (1 << 16), 10},
        {0xC2 | (7 << 8), 10},              {0xB2 | (7 << 8) | (90 << 16), 10},
        {0x92 | (60 << 8) | (100 << 16), 10},
        {0x82 | (60 << 8), 11},  // the voice's previous note ends first; nothing resent
        {0x92 | (61 << 8) | (100 << 16), 11},
    };
    EXPECT_EQ(esperado, d->mensajes);
    EXPECT_EQ(7, m.DameEstadoMIDI(0, 2)->programa);
    EXPECT_EQ(0x0102, m.DameEstadoMIDI(0, 2)->banco);
    EXPECT_EQ(0xFFFF, m.DameEstadoMIDI(0, 3)->programa);
    EXPECT_EQ(nullptr, m.DameEstadoMIDI(256, 0));
    EXPECT_EQ(nullptr, m.DameEstadoMIDI(0, 16));
    m.SetDelayMIDI(0, 30);
    EXPECT_EQ(30, m.GetDelayMIDI(0));
    EXPECT_EQ(0, m.GetDelayMIDI(1));
    m.StopTodo();
    // Stopping everything ends note 61, the one still sounding; 60 was ended when it was replaced.
    EXPECT_EQ(0x82u | (61u << 8), d->mensajes.back().mensaje);
    EXPECT_EQ(0, m.DameCanal(0)->midisonando);
}

}  // namespace
