// The Windows sound outputs under wine's DirectSound and winmm. The tests run with an ALSA
// default device that discards what it is given (a private HOME/.asoundrc, set up by the test
// command), so both devices open and play.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

#include "platform/drvsimulados.h"
#include "platform/salidas.h"
#include "platform/win/sound_win.h"

namespace {

class Contador : public ITimer::ICallback {
public:
    void Call() override { llamadas++; }
    std::atomic<int> llamadas{0};
};

}  // namespace

TEST(DrvDirectSound, EnumeratesAndRefusesDeviceNumbersOutsideTheList) {
    C_DrvDirectSound d;
    ASSERT_GE(d.DameNumDevices(), 1u) << "no DirectSound device: is the ALSA sink set up?";
    EXPECT_STRNE(d.DameNombreDevice(0), "");
    EXPECT_STREQ(d.DameNombreDevice(d.DameNumDevices()), "");
    EXPECT_EQ(d.DameTamBytesBuffer(), 0u);  // no mode before Init
    for (int device : {-1, static_cast<int>(d.DameNumDevices()), 127}) {
        C_DrvDirectSound e;
        EXPECT_FALSE(e.Init(nullptr, 1, static_cast<char>(device), 44100, nullptr)) << device;
    }
    C_DrvDirectSound e;
    EXPECT_FALSE(e.Init(nullptr, 2, 0, 44100, nullptr));  // no such set-up
    for (int rate : {0, -1, 7999, 96001}) {
        C_DrvDirectSound f;
        EXPECT_FALSE(f.Init(nullptr, 1, 0, rate, nullptr)) << rate;
    }
}

TEST(DrvDirectSound, TheDeviceTableHolds256EntriesWithoutWrapping) {
    C_DrvDirectSound d;
    const uint32_t reales = d.DameNumDevices();
    int aceptados = 0;
    while (C_DrvDirectSound::Enumera(nullptr, "extra", "mod", &d) && aceptados < 1000) aceptados++;
    EXPECT_EQ(d.DameNumDevices(), 256u);
    EXPECT_EQ(static_cast<uint32_t>(aceptados), 256u - reales);
    EXPECT_STREQ(d.DameNombreDevice(255), "extra");
    EXPECT_STREQ(d.DameNombreDevice(256), "");
    EXPECT_FALSE(C_DrvDirectSound::Enumera(nullptr, "x", "y", nullptr));
}

TEST(DrvDirectSound, SecondaryBufferIs200Milliseconds) {
    struct Caso {
        int rate;
        uint32_t ring, delay;
    };
    for (const Caso& c : {Caso{44100, 35280, 18000}, Caso{22050, 17640, 17636}}) {
        C_DrvDirectSound d;
        Contador cb;
        ASSERT_TRUE(d.Init(nullptr, 1, 0, c.rate, &cb)) << c.rate;
        EXPECT_EQ(d.DameModo(), 2);
        EXPECT_EQ(d.DameTamSecundario(), c.ring);
        EXPECT_EQ(d.DameTamBytesBuffer(), c.ring);
        EXPECT_EQ(d.GetDelayBytesMix(), c.delay);
        EXPECT_STREQ(d.DameNombreDeviceInit(), d.DameNombreDevice(0));
        // The requested delay is kept inside the ring and on a frame; it is used from the next block.
        d.SetDelayBytesMix(c.ring + 1);
        EXPECT_EQ(d.DameDelayPedido(), c.ring);
        const uint32_t pedido = c.ring < 17660 ? c.ring : 17660;
        d.SetDelayBytesMix(17662);
        EXPECT_EQ(d.DameDelayPedido(), pedido);
        EXPECT_EQ(d.GetDelayBytesMix(), c.delay);
        std::vector<float> bloque(2 * 441, 1000.0f);
        d.MandaBuffer(bloque.data(), 441, 0);
        EXPECT_EQ(d.GetDelayBytesMix(), pedido);
        uint32_t pos = 0xFFFFFFFF;
        d.CogePosActualBuff(&pos);
        EXPECT_LT(pos, c.ring);
        ASSERT_NE(d.GetTimer(), nullptr);
        d.GetTimer()->Start(10);
        Sleep(60);
        d.GetTimer()->Stop();
        EXPECT_GE(cb.llamadas.load(), 1);
    }
}

TEST(DrvDirectSound, PrimaryBuffer) {
    C_DrvDirectSound d;
    // Wine may refuse to let a program write its primary buffer; when it lets us, the ring is it.
    if (!d.Init(nullptr, 0, 0, 44100, nullptr)) GTEST_SKIP() << "primary buffer not writable here";
    EXPECT_EQ(d.DameModo(), 1);
    EXPECT_GT(d.DameTamPrimario(), 0u);
    EXPECT_EQ(d.DameTamBytesBuffer(), d.DameTamPrimario());
    EXPECT_EQ(d.GetDelayBytesMix(), RingSnd::DelayInicialDS(d.DameTamPrimario()));
    std::vector<float> bloque(2 * 1024, -5.5f);
    d.MandaBuffer(bloque.data(), 1024, d.DameTamPrimario() - 8);
    uint32_t pos = 0;
    d.CogePosActualBuff(&pos);
    EXPECT_LT(pos, d.DameTamPrimario());
}

TEST(DrvWaveOut, RingDelayVolumeAndPosition) {
    C_DrvWaveOut d;
    Contador cb;
    ASSERT_TRUE(d.Init(nullptr, 0, 0, 44100, &cb)) << "no waveOut device: is the ALSA sink set up?";
    EXPECT_EQ(d.DameTamBytesBuffer(), 35280u);
    EXPECT_EQ(d.GetDelayBytesMix(), 35000u);
    EXPECT_STREQ(d.DameNombreDevice(0), "Wave Out");
    EXPECT_STREQ(d.DameNombreDeviceInit(), "Wave Out");
    EXPECT_EQ(d.DameNumDevices(), 1u);
    EXPECT_NEAR(d.GetMainVolume(), 0.8f, 0.001f);
    d.SetDelayBytesMix(35281);
    EXPECT_EQ(d.GetDelayBytesMix(), 35280u);
    d.SetDelayBytesMix(17662);
    EXPECT_EQ(d.GetDelayBytesMix(), 17660u);
    // A block lands one delay ahead of the position, wrapping at the end of the ring.
    const float bloque[] = {100.9f, -200.9f, 300.0f, -400.0f};
    d.MandaBuffer(const_cast<float*>(bloque), 2, 35280 - 17660 - 4);
    EXPECT_EQ(d.DameMuestraRing(35280 / 2 - 2), 100);
    EXPECT_EQ(d.DameMuestraRing(35280 / 2 - 1), -200);
    EXPECT_EQ(d.DameMuestraRing(0), 300);
    EXPECT_EQ(d.DameMuestraRing(1), -400);
    Sleep(50);
    uint32_t pos = 0xFFFFFFFF;
    d.CogePosActualBuff(&pos);
    EXPECT_LT(pos, 35280u);
    EXPECT_EQ(pos % 4, 0u);
}

TEST(DrvWaveOut, At22050TheDelayWrapsInsideTheRing) {
    C_DrvWaveOut d;
    ASSERT_TRUE(d.Init(nullptr, 0, 0, 22050, nullptr));
    EXPECT_EQ(d.DameTamBytesBuffer(), 17640u);
    EXPECT_EQ(d.GetDelayBytesMix(), 35000u);
    const float bloque[] = {7.0f, 8.0f};
    d.MandaBuffer(const_cast<float*>(bloque), 1, 0);
    EXPECT_EQ(d.DameMuestraRing(17360 / 2), 7);
    EXPECT_EQ(d.DameMuestraRing(17360 / 2 + 1), 8);
}

TEST(DrvWaveOut, RefusesBadRatesAndDevices) {
    for (int rate : {0, -1, 7999, 96001, 70000 * 2}) {
        C_DrvWaveOut d;
        EXPECT_FALSE(d.Init(nullptr, 0, 0, rate, nullptr)) << rate;
    }
    C_DrvWaveOut d;
    EXPECT_FALSE(d.Init(nullptr, 0, static_cast<char>(100), 44100, nullptr));
    C_DrvWaveOut m;  // -1 is the wave mapper
    EXPECT_TRUE(m.Init(nullptr, 0, static_cast<char>(-1), 44100, nullptr));
    // Rates above 65535 keep all their bits.
    C_DrvWaveOut alto;
    ASSERT_TRUE(alto.Init(nullptr, 0, 0, 96000, nullptr));
    EXPECT_EQ(alto.DameTamBytesBuffer(), 76800u);
}

// Wine keeps a volume for each open handle, so what the driver gives back is read through its
// own handle while it is open.
TEST(DrvWaveOut, ShutdownDoesNotQueueTheHeaderAgainAndGivesTheVolumeBack) {
    {
        auto d = std::make_unique<C_DrvWaveOut>();
        ASSERT_TRUE(d->Init(nullptr, 0, 0, 44100, nullptr));
        const float inicial = d->DameVolumenInicial();
        EXPECT_GE(inicial, 0.0f);
        EXPECT_NEAR(d->GetMainVolume(), 0.8f, 0.001f);
        // An emergency exit ends the process without destructors: it gives the volume back first.
        RestauraVolumenesWaveOut();
        EXPECT_NEAR(d->GetMainVolume(), inicial, 0.001f);
        EXPECT_LT(d->DameVolumenInicial(), 0.0f);  // given back once
        d->SetMainVolume(0.3f);
        RestauraVolumenesWaveOut();
        EXPECT_NEAR(d->GetMainVolume(), 0.3f, 0.001f);
    }
    auto d = std::make_unique<C_DrvWaveOut>();
    ASSERT_TRUE(d->Init(nullptr, 0, 0, 44100, nullptr));
    const int antes = C_DrvWaveOut::ReencoladosTotales();
    // The reset at shutdown hands the header back: the callback must leave it alone.
    d.reset();
    EXPECT_EQ(C_DrvWaveOut::ReencoladosTotales(), antes);
    RestauraVolumenesWaveOut();  // no driver left: nothing to do
}

TEST(DrvWaveOut, ADoneHeaderIsQueuedAgainWhilePlaying) {
    C_DrvWaveOut d;
    ASSERT_TRUE(d.Init(nullptr, 0, 0, 44100, nullptr));
    const int antes = d.DameReencolados();
    C_DrvWaveOut::WaveOutProc(nullptr, WOM_DONE, reinterpret_cast<DWORD_PTR>(&d), 0, 0);
    EXPECT_EQ(d.DameReencolados(), antes + 1);
    C_DrvWaveOut::WaveOutProc(nullptr, WOM_OPEN, reinterpret_cast<DWORD_PTR>(&d), 0, 0);
    EXPECT_EQ(d.DameReencolados(), antes + 1);
}

TEST(CreateDriverSnd, OneDriverForEachMixerKind) {
    for (int kind : {0, 6, -1}) EXPECT_EQ(CreateDriverSnd(kind), nullptr) << kind;
    std::unique_ptr<C_DriverSnd> ns(CreateDriverSnd(3));
    EXPECT_NE(dynamic_cast<C_DrvNoSound*>(ns.get()), nullptr);
    std::unique_ptr<C_DriverSnd> wo(CreateDriverSnd(4));
    EXPECT_NE(dynamic_cast<C_DrvWaveOut*>(wo.get()), nullptr);
    std::unique_ptr<C_DriverSnd> dw(CreateDriverSnd(5));
    EXPECT_NE(dynamic_cast<C_DrvDiskWriter*>(dw.get()), nullptr);
    for (int kind : {1, 2}) {
        std::unique_ptr<C_DriverSnd> ds(CreateDriverSnd(kind));
        EXPECT_NE(dynamic_cast<C_DrvDirectSound*>(ds.get()), nullptr);
    }
    // The no-sound driver on the multimedia clock: 100 ms make about 17640 bytes.
    Contador cb;
    ASSERT_TRUE(ns->Init(nullptr, 0, 0, 44100, &cb));
    uint32_t a = 0, b = 0;
    ns->CogePosActualBuff(&a);
    Sleep(100);
    ns->CogePosActualBuff(&b);
    const uint32_t avance = (b - a) & 0xFFFF;
    EXPECT_GE(avance, 17640u - 1764u);
    EXPECT_LE(avance, 17640u * 3);
}
