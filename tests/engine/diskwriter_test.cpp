// The engine on the disk writer: a song played in real time through the mixer's timer lands in
// "diskwritter.raw" sample for sample as the offline render of the same song has it. Natively
// the disk writer runs on the fake clock and timer; the Windows tests run the same comparison on
// the multimedia timer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/cancion.h"
#include "engine/render.h"
#include "engine/sndplayer.h"
#include "platform/drvsimulados.h"
#include "tests/engine/cancion_sonando.h"
#include "tests/platform/fake/fake_platform.h"

#include <unistd.h>

namespace {

constexpr int kRate = 44100;
std::string g_ruta;

ITimer* CreaFakeTimer() { return new CFakeTimer; }
C_DriverSnd* CreaDiskWriter(int) {
    static const ServiciosDrvSnd servicios = {&FakeClock::Now, &CreaFakeTimer};
    return new C_DrvDiskWriter(servicios, g_ruta.c_str());
}

class DiskWriter : public ::testing::Test {
protected:
    void SetUp() override {
        FakePlatform::Reset();
        // A name of this process's own: ctest runs the cases side by side.
        g_ruta = ::testing::TempDir() + "diskwritter_engine_" + std::to_string(::getpid()) + ".raw";
        FakePlatform::fabricaDriver = &CreaDiskWriter;
        sp = std::make_unique<C_SndPlayer>();
        ASSERT_EQ(sp->Init(nullptr, 2, 0, nullptr, kRate), 0);
        drv = dynamic_cast<C_DrvDiskWriter*>(sp->DameMixer()->DameDriver());
        ASSERT_NE(drv, nullptr);
        ASSERT_TRUE(drv->FicheroAbierto());
    }
    void TearDown() override {
        sp->UnInit();
        sp.reset();
        FakePlatform::Reset();
        std::remove(g_ruta.c_str());
    }
    CFakeTimer* Timer() { return dynamic_cast<CFakeTimer*>(drv->GetTimer()); }

    std::unique_ptr<C_SndPlayer> sp;
    C_DrvDiskWriter* drv = nullptr;
};

}  // namespace

TEST_F(DiskWriter, RealTimePlaybackEqualsTheOfflineRender) {
    CancionSonando::Crea(sp.get());
    std::vector<uint8_t> wav;
    CSaverSongWAV saver;
    CSaverSongWAV::TData d;
    d.rate = kRate;
    d.bits = 32;
    ASSERT_EQ(saver.Renderiza(nullptr, &d, wav), 0) << saver.DameError();
    const CancionSonando::Render16 render = CancionSonando::DatosWAV32(wav);
    ASSERT_GT(render.valores.size(), 8192u);

    // Mixing on: every 10 ms of the clock one pass. A structural stop in the middle (the mixer
    // switched off and on, as an edit does) sends silence from outside a pass: not recorded.
    sp->SetMixerEngine(true);
    ASSERT_NE(Timer(), nullptr);
    for (int i = 0; i < 5; i++) {
        FakeClock::Advance(10);
        Timer()->Fire();
    }
    sp->SetMixerEngine(false);
    sp->SetMixerEngine(true);
    const size_t antesplay = CancionSonando::LeeRaw(g_ruta).size();
    EXPECT_GT(antesplay, 0u);
    sp->Play(0);
    const uint64_t necesarios = render.valores.size() * 2 + 8 * 4096;
    for (int i = 0; i < 100000 && CancionSonando::LeeRaw(g_ruta).size() * 2 < necesarios + antesplay * 2; i++) {
        FakeClock::Advance(10);
        ASSERT_TRUE(Timer()->Fire());
    }
    sp->Stop(false, 1);
    const std::vector<int16_t> raw = CancionSonando::LeeRaw(g_ruta);
    // Before Play the mixer makes silence; the song starts at a tick, as the render does.
    for (size_t i = 0; i < antesplay; i++) ASSERT_EQ(raw[i], 0) << i;
    CancionSonando::ComparaConRender(raw, render);
}

TEST_F(DiskWriter, StartAndStopSilenceIsNotRecorded) {
    // Init sent one ring of silence already; a stop sends another. Neither is a mixing pass.
    EXPECT_TRUE(CancionSonando::LeeRaw(g_ruta).empty());
    sp->SetMixerEngine(true);
    sp->SetMixerEngine(false);
    EXPECT_TRUE(CancionSonando::LeeRaw(g_ruta).empty());
    // The first pass after a start mixes 20 ms; the next ones what the clock says.
    sp->SetMixerEngine(true);
    Timer()->Fire();
    EXPECT_EQ(CancionSonando::LeeRaw(g_ruta).size() * 2, static_cast<size_t>(kRate * 20 / 1000) & ~3u);
    FakeClock::Advance(10);
    Timer()->Fire();
    EXPECT_EQ(CancionSonando::LeeRaw(g_ruta).size() * 2, (static_cast<size_t>(kRate * 20 / 1000) & ~3u) + 1764u);
}
