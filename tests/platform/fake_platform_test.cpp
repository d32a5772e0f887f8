// The recording fakes that engine tests drive the mixer with.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/platform/fake/fake_platform.h"

namespace {

// The fakes keep shared static state, so each test starts from a reset. The clock test expects a
// tick count of 0 and the factory test expects no MIDI inputs, whatever ran before them.
class FakeTest : public ::testing::Test {
protected:
    void SetUp() override { FakePlatform::Reset(); }
};

// What the mixer's pass does with a driver: mix the bytes played since the last pass, in chunks
// of at most 4096 bytes, at the running write position.
struct PasadaMezcla : ITimer::ICallback {
    // Borrowed, and must be set before the first Call, which uses it unchecked.
    C_DriverSnd* driver = nullptr;
    // Byte offset in the ring where the next chunk goes. Between passes it holds the play position
    // the last pass read.
    uint32_t escritura = 0;
    float valor = 0;
    void Call() override {
        const uint32_t tam = driver->DameTamBytesBuffer();
        uint32_t play = 0;
        driver->CogePosActualBuff(&play);
        // Distance travelled round the ring. With a 16384-byte ring, 6000 written and play at
        // 2000, it is 2000 + 16384 - 6000 = 12384. Equal positions give 0, so a whole lap between
        // passes would look like no movement.
        uint32_t bytes = play >= escritura ? play - escritura : play + tam - escritura;
        // Keeps whole frames: two 16-bit samples take 4 bytes. Without this a remainder of 1 to 3
        // bytes would be sent as a chunk of 0 frames.
        bytes &= ~3u;
        // One float for each 16-bit sample, so 2048 of them cover the largest chunk of 4096 bytes.
        float bloque[2048];
        while (bytes) {
            const uint32_t trozo = bytes > 4096 ? 4096 : bytes;
            // The ramp carries on across chunks and passes, so a lost, repeated or reordered chunk
            // shows as a break in the recorded samples.
            for (uint32_t i = 0; i < trozo / 2; ++i) bloque[i] = valor++;
            driver->MandaBuffer(bloque, static_cast<int>(trozo / 4), escritura);
            // The start position alone is wrapped; a chunk that begins near the end of the ring is
            // still sent in one piece.
            escritura = (escritura + trozo) % tam;
            bytes -= trozo;
        }
        escritura = play;
        driver->GetTimer()->Start(10);
    }
};

}  // namespace

TEST_F(FakeTest, TimerCallsBackOnlyWhenStartedAndFired) {
    struct Cuenta : ITimer::ICallback {
        int n = 0;
        void Call() override { ++n; }
    } cb;
    CFakeTimer t;
    EXPECT_TRUE(t.Init(&cb, 10));
    EXPECT_EQ(t.periodo, 10u);
    EXPECT_FALSE(t.Fire());  // not started
    t.Start(7);
    EXPECT_TRUE(t.IsOn());
    EXPECT_TRUE(t.Fire());
    EXPECT_EQ(t.Fire(3), 3);
    t.Stop();
    EXPECT_FALSE(t.Fire());
    EXPECT_EQ(t.Fire(5), 0);
    // One call from Fire() and three from Fire(3); firing before Start or after Stop adds none.
    EXPECT_EQ(cb.n, 4);
    EXPECT_EQ(t.llamadas, 4);
    // The period given to Init is not recorded as a start.
    EXPECT_EQ(t.starts, std::vector<uint32_t>{7});
    EXPECT_EQ(t.stops, 1);

    CFakeTimer sin;
    sin.Start(1);
    EXPECT_FALSE(sin.Fire());  // no callback
}

TEST_F(FakeTest, DriverRunsAMixPassOnTheScriptedPosition) {
    PasadaMezcla pasada;
    CFakeDriverSnd drv;
    pasada.driver = &drv;
    drv.SetTamRing(16384);
    ASSERT_TRUE(drv.Init(nullptr, 2, 1, 48000, &pasada));
    EXPECT_EQ(drv.initRate, 48000);
    EXPECT_EQ(drv.initCallback, &pasada);
    ASSERT_NE(drv.GetFakeTimer(), nullptr);
    EXPECT_EQ(drv.GetTimer(), drv.GetFakeTimer());
    EXPECT_EQ(drv.GetFakeTimer()->callback, &pasada);

    drv.GetFakeTimer()->Start(10);
    drv.Avanza(6000);  // 1500 frames played: one full chunk and a rest
    ASSERT_TRUE(drv.GetFakeTimer()->Fire());
    ASSERT_EQ(drv.envios.size(), 2u);
    // 6000 bytes split into 4096 and 1904, which at 4 bytes a frame are 1024 and 476 frames.
    EXPECT_EQ(drv.envios[0].frames, 1024);
    EXPECT_EQ(drv.envios[0].posicion, 0u);
    EXPECT_EQ(drv.envios[1].frames, 476);
    EXPECT_EQ(drv.envios[1].posicion, 4096u);
    // The position is read once for the whole pass, so both chunks are measured against the same
    // point.
    EXPECT_EQ(drv.lecturasPosicion, 1);

    drv.Avanza(12384);  // wraps the 16384-byte ring to 2000
    EXPECT_EQ(drv.DamePosicion(), 2000u);
    drv.GetFakeTimer()->Fire();
    const std::vector<int16_t> todas = drv.TodasLasMuestras();
    ASSERT_EQ(todas.size(), (6000u + 12384u) / 2);
    // The two passes cover 18384 bytes, or 9192 samples. The ramp therefore stays below 32767, and
    // neither clamping nor the cast changes a value.
    for (size_t i = 0; i < todas.size(); ++i) ASSERT_EQ(todas[i], static_cast<int16_t>(i)) << i;
    // 12384 bytes from 6000: three chunks, then the last 96 bytes past the wrap.
    ASSERT_EQ(drv.envios.size(), 6u);
    EXPECT_EQ(drv.envios[2].posicion, 6000u);
    // 6000 plus three chunks of 4096 is 18288, which wraps to 1904; the 96 bytes left are 24
    // frames.
    EXPECT_EQ(drv.envios.back().posicion, 1904u);
    EXPECT_EQ(drv.envios.back().frames, 24);
    // The pass asks the timer to go on every time, as the mixer does.
    EXPECT_EQ(drv.GetFakeTimer()->starts.size(), 3u);

    drv.UnInit();
    EXPECT_EQ(drv.GetTimer(), nullptr);
    EXPECT_EQ(drv.uninits, 1);
}

TEST_F(FakeTest, DriverConvertsLikeTheRealOnes) {
    CFakeDriverSnd drv;
    float mezcla[8] = {1.9f, -1.9f, 40000.0f, -40000.0f, std::nanf(""), 0.5f, 32767.0f, -32768.0f};
    drv.MandaBuffer(mezcla, 4, 123);
    ASSERT_EQ(drv.envios.size(), 1u);
    EXPECT_EQ(drv.envios[0].posicion, 123u);
    // Fractions are cut towards zero, values beyond 16 bits stop at the nearest limit, and NaN
    // becomes silence. The two limits themselves pass unchanged.
    EXPECT_EQ(drv.envios[0].muestras, (std::vector<int16_t>{1, -1, 32767, -32768, 0, 0, 32767, -32768}));

    // Out-of-range requests are recorded but not read.
    drv.MandaBuffer(nullptr, 4, 0);
    drv.MandaBuffer(mezcla, -1, 0);
    // The array holds just 4 frames, so the count has to be checked before any sample is read.
    drv.MandaBuffer(mezcla, CFakeDriverSnd::kMaxFramesEnvio + 1, 0);
    ASSERT_EQ(drv.envios.size(), 4u);
    for (size_t i = 1; i < 4; ++i) EXPECT_TRUE(drv.envios[i].muestras.empty());
    EXPECT_EQ(drv.envios[3].frames, CFakeDriverSnd::kMaxFramesEnvio + 1);
}

TEST_F(FakeTest, DriverFailingInitHasNoTimerAndSettingsAreKept) {
    CFakeDriverSnd drv;
    drv.resultadoInit = false;
    EXPECT_FALSE(drv.Init(nullptr, 0, 0, 44100, nullptr));
    // Code that starts the timer must look at the result of Init first, since a failed one leaves
    // a null pointer here.
    EXPECT_EQ(drv.GetTimer(), nullptr);
    drv.SetMainVolume(0.5f);
    drv.SetDelayBytesMix(800);
    EXPECT_EQ(drv.GetMainVolume(), 0.5f);
    EXPECT_EQ(drv.GetDelayBytesMix(), 800u);
    EXPECT_EQ(drv.DameTamBytesBuffer(), 65536u);
    drv.SetTamRing(0);
    drv.Avanza(100);  // no ring size: no wrap, no division by zero
    EXPECT_EQ(drv.DamePosicion(), 100u);
}

TEST_F(FakeTest, MidiOutRecordsMessagesAndSends) {
    CFakeMidiOut out;
    EXPECT_EQ(out.Init(2), 0);
    EXPECT_EQ(out.device, 2u);
    out.PlayNoteInTail(60, 3, 100, 10);
    out.StopNoteInTail(60, 3, 20);
    out.SetProgramInTail(15, 7, 30);
    out.SetControllerInTail(0, 7, 127, 40);
    // The status byte is lowest, with the channel in its low four bits, and the data bytes follow.
    // Channel 3, note 60 (0x3C) and velocity 100 (0x64) make 0x643C93. The second number is the
    // time passed when queueing.
    const std::vector<CFakeMidiOut::Mensaje> esperado = {
        {0x643C93, 10}, {0x003C83, 20}, {0x0007CF, 30}, {0x7F07B0, 40}};
    EXPECT_EQ(out.mensajes, esperado);
    // Queueing is not sending: the last send time stays 0 until SendTailMessages is called.
    EXPECT_EQ(out.GetLastSend(), 0u);
    out.SendTailMessages(55);
    out.SendTailMessages(65);
    EXPECT_EQ(out.envios, (std::vector<uint32_t>{55, 65}));
    EXPECT_EQ(out.GetLastSend(), 65u);
    out.SetDelay(30);
    EXPECT_EQ(out.GetDelay(), 30u);
}

TEST_F(FakeTest, MidiInHandsOutPushedMessagesInOrder) {
    CFakeMidiIn in;
    uint32_t m = 0;
    EXPECT_EQ(in.GetMsg(&m), 0);
    in.Push(0x7F3C90, 100);
    in.Push(0x003C80, 150);
    // This follows the latest push, as no message has been taken yet.
    EXPECT_EQ(in.GetLastGet(), 150u);
    // A null destination consumes nothing, so the next read still gets the first message.
    EXPECT_EQ(in.GetMsg(nullptr), 0);
    ASSERT_EQ(in.GetMsg(&m), 1);
    EXPECT_EQ(m, 0x7F3C90u);
    ASSERT_EQ(in.GetMsg(&m), 1);
    EXPECT_EQ(m, 0x003C80u);
    EXPECT_EQ(in.GetMsg(&m), 0);
}

TEST_F(FakeTest, CpuMeterCountsZonesAndWindowRecords) {
    CFakeCPUScan cpu;
    cpu.Init(100);
    cpu.StartZone(6);
    cpu.EndZone(6);
    cpu.StartZone(-1);   // ignored
    cpu.EndZone(100000);  // ignored
    cpu.CallAtSecond();
    // The test writes the reading itself, and GetZoneData hands it back.
    cpu.datos[5] = 12.5f;
    EXPECT_EQ(cpu.zonas, 100);
    EXPECT_EQ(cpu.comienzos[6], 1);
    EXPECT_EQ(cpu.finales[6], 1);
    EXPECT_EQ(cpu.segundos, 1);
    EXPECT_EQ(cpu.GetZoneData(5), 12.5f);
    EXPECT_EQ(cpu.GetZoneData(-3), 0.0f);
    EXPECT_EQ(cpu.GetMhz(), 1.0f);

    CFakeWindow w;
    w.Init(nullptr, 1, nullptr, "V@xor", nullptr);
    // Takes the width as well as the height, in that order.
    w.SetHeight(800, 600);
    EXPECT_EQ(w.inits, 1);
    EXPECT_EQ(w.titulo, "V@xor");
    EXPECT_EQ(w.ancho, 800);
    EXPECT_EQ(w.alto, 600);
    EXPECT_EQ(w.GetHWnd(), nullptr);
}

TEST_F(FakeTest, FactoriesRegisterTheirObjectsWhileAlive) {
    EXPECT_EQ(GetNumMidiInDevices(), 0u);
    FakePlatform::numMidiIn = 2;
    FakePlatform::numMidiOut = 3;
    EXPECT_EQ(GetNumMidiInDevices(), 2u);
    EXPECT_EQ(GetNumMidiOutDevices(), 3u);

    EXPECT_EQ(CFakeMidiOut::Ultimo(), nullptr);
    // The factories return raw pointers that the caller must delete. The registry just lists live
    // objects in creation order, without owning them.
    std::unique_ptr<C_DrvMIDIOut> a(CreateDrvMidiOut());
    std::unique_ptr<C_DrvMIDIOut> b(CreateDrvMidiOut());
    std::unique_ptr<CDrvMidiIn> in(CreateDrvMidiIn());
    std::unique_ptr<CCPUScan> cpu(CreateCPUSCan());
    std::unique_ptr<CMyWindow> w(CreateMyWindow());
    ASSERT_EQ(CFakeMidiOut::Vivos().size(), 2u);
    EXPECT_EQ(CFakeMidiOut::Vivos()[0], a.get());
    EXPECT_EQ(CFakeMidiOut::Ultimo(), b.get());
    EXPECT_EQ(CFakeMidiIn::Ultimo(), in.get());
    EXPECT_EQ(CFakeCPUScan::Ultimo(), cpu.get());
    EXPECT_EQ(CFakeWindow::Ultimo(), w.get());

    b.reset();
    // With the newest object gone, the one created before it becomes the last.
    EXPECT_EQ(CFakeMidiOut::Ultimo(), a.get());
    a.reset();
    EXPECT_EQ(CFakeMidiOut::Ultimo(), nullptr);

    // The driver's timer is reachable through the registry too.
    {
        CFakeDriverSnd drv;
        drv.Init(nullptr, 0, 0, 44100, nullptr);
        EXPECT_EQ(CFakeDriverSnd::Ultimo(), &drv);
        EXPECT_EQ(CFakeTimer::Ultimo(), drv.GetFakeTimer());
    }
    // Leaving the block destroys the driver and its timer, and both must drop out of the registry
    // or it would hold dangling pointers.
    EXPECT_EQ(CFakeDriverSnd::Ultimo(), nullptr);
    EXPECT_EQ(CFakeTimer::Ultimo(), nullptr);
}

TEST_F(FakeTest, ClockMovesOnlyWhenTold) {
    EXPECT_EQ(System::GetTickCount(), 0u);
    FakeClock::Set(1000);
    EXPECT_EQ(System::GetTickCount(), 1000u);
    FakeClock::Advance(25);
    // Sleep moves the fake clock instead of waiting: 1000 + 25 + 10 = 1035.
    System::Sleep(10);
    EXPECT_EQ(System::GetTickCount(), 1035u);
    EXPECT_EQ(FakeClock::Now(), 1035u);
    FakeClock::Set(0xFFFFFFF0u);
    FakeClock::Advance(0x20);
    EXPECT_EQ(System::GetTickCount(), 0x10u);  // wraps like a 32-bit tick count
}

TEST_F(FakeTest, SystemServices) {
    // Throwing keeps the test process alive and still stops the code that asked to exit.
    EXPECT_THROW(System::exit(1), FakeExit);
    System::MessageBox_("hello");
    System::MessageBox_(nullptr);
    // A null text is recorded as an empty string, so the call still counts.
    EXPECT_EQ(FakePlatform::mensajes, (std::vector<std::string>{"hello", ""}));
    System::WaitMessage();
    EXPECT_EQ(FakePlatform::esperas, 1);
    EXPECT_EQ(System::StriCmp("a", "a"), 0);
    EXPECT_NE(System::StriCmp("a", "A"), 0);
    long volatile v = 0;
    EXPECT_EQ(System::InterlockedIncrement(&v), 1);
    EXPECT_EQ(System::GetBPPDesktop(), 16);
    EXPECT_EQ(System::GetLogicalDrives(), 0u);

    System::SetCurrentDir("/songs");
    char buf[16];
    EXPECT_TRUE(System::GetCurrentDir(sizeof buf, buf));
    EXPECT_STREQ(buf, "/songs");
    // "/songs" needs 7 bytes with its terminator. A buffer that is too small gets an empty string,
    // not a cut path.
    char corto[4];
    EXPECT_FALSE(System::GetCurrentDir(sizeof corto, corto));
    EXPECT_STREQ(corto, "");
}

TEST_F(FakeTest, ListingWalksTheTestsFiles) {
    FakePlatform::ficheros = {{".", true, 0}, {"a.xm", false, 100}, {"B.XM", false, 7}, {"c.xm.bak", false, 1}};
    CFileAttribs a;
    // The match heeds case and finds ".xm" anywhere in the name, so B.XM is passed over and
    // c.xm.bak is listed.
    ASSERT_TRUE(System::FindFirstFile_("*.xm", &a));
    EXPECT_STREQ(a.nombre, "a.xm");
    EXPECT_EQ(a.tambajo, 100u);
    EXPECT_EQ(a.directorio, 0u);
    ASSERT_TRUE(System::FindNextFile_(&a));
    EXPECT_STREQ(a.nombre, "c.xm.bak");
    EXPECT_FALSE(System::FindNextFile_(&a));
    System::FindClose();

    ASSERT_TRUE(System::FindFirstFile_("*.*", &a));
    EXPECT_STREQ(a.nombre, ".");
    EXPECT_EQ(a.directorio, 1u);
    // A search that finds nothing also ends the listing before it: the next call fails although
    // "*.*" had entries left.
    EXPECT_FALSE(System::FindFirstFile_("*.mod", &a));
    EXPECT_FALSE(System::FindNextFile_(&a));
    EXPECT_FALSE(System::FindFirstFile_(nullptr, &a));
}
