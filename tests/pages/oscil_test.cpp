#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "pages/oscil.h"
#include "tests/pages/entorno_prueba.h"

namespace {

constexpr int kPaginaCPUScan = 14;

class Scopes : public EntornoPrueba {
protected:
    void SetUp() override {
        EntornoPrueba::SetUp();
        ASSERT_EQ(m_pSndPlayer->Init(nullptr, 2, 0, nullptr, 44100), 0);
        std::memset(BUFFERMIXERTEMPORAL, 0, sizeof BUFFERMIXERTEMPORAL);
        todosactivados = 1;
        Canales(10);
    }
    void TearDown() override {
        m_pSndPlayer->UnInit();
        todosactivados = 1;
        EntornoPrueba::TearDown();
    }

    C_Mixer* Mixer() { return m_pSndPlayer->DameMixer(); }
    void Canales(int n) {
        m_pSndPlayer->DameCancionActiva()->PonNumCanales(n);
        m_pEditor->Actualiza(1);
        Frame();
    }
    bool Mute(int ch) { return m_pSndPlayer->DameCanalMute(ch); }
    // Was surface `bitmap` drawn at (x, y) by the last frame (with that operation)?
    bool Dibujado(int bitmap, int x, int y, const char* que = "bitmap") {
        const int id = static_cast<int>(GetBitmapID(bitmap, false));
        for (const auto& b : video->BlitsDe(id))
            if (b.que == que && b.x == x && b.y == y) return true;
        return false;
    }
    void FrameNuevo() {
        video->blits.clear();
        Frame();
    }
    // Trace pixels on one row of a scope's columns.
    int Traza(const TScope& s, int y) { return video->CuentaPixeles(s.x1, y, s.x2 - s.x1, 1, collines); }
};

TEST_F(Scopes, TenChannelsMakeFiveScopesOf68PixelsPerRow) {
    const int inicios[] = {1, 69, 137, 205, 273};
    for (int k = 0; k < 5; ++k) {
        const TScope s = DameScope(k, 5);
        EXPECT_EQ(s.x1, inicios[k]) << k;
        EXPECT_EQ(s.x2 - s.x1, 68) << k;
    }
    // Channel 5 is the first of the lower row.
    Click(10, 200);
    EXPECT_TRUE(Mute(5));
    for (int ch : {0, 4, 6}) EXPECT_FALSE(Mute(ch)) << ch;
    Click(280, 140);
    EXPECT_TRUE(Mute(4));
    Click(10, 200);
    EXPECT_FALSE(Mute(5));
}

// An odd last channel has no scope, nor a hot area.
TEST_F(Scopes, AnOddLastChannelIsNotShown) {
    Canales(11);
    int zonas = 0;
    for (uint32_t i = 0; i < botones.DameNumBotones(); ++i) {
        const C_ParamBotones& p = botones.DameParams(i);
        if (p.mascara != 163u) continue;
        ++zonas;
        EXPECT_LT(p.palabra1, 10);
    }
    EXPECT_EQ(zonas, 10);
    EXPECT_EQ(DameScope(4, 5).x2, 341);
}

TEST_F(Scopes, RightClickTogglesTheRecordChannel) {
    ClickDerecho(75, 140);
    EXPECT_TRUE(m_pEditor->DameRecChannel(1));
    EXPECT_FALSE(Mute(1));
    ClickDerecho(75, 140);
    EXPECT_FALSE(m_pEditor->DameRecChannel(1));
}

// The first gesture solos the channel; the next one, on any channel, unmutes all.
TEST_F(Scopes, SoloGestureMutesTheOthersAndTheNextOneUnmutesAll) {
    Frame();
    Raton(210, 140, true, true);  // both buttons at once on channel 3
    Raton(210, 140, false, false);
    for (int ch = 0; ch < 10; ++ch) EXPECT_EQ(Mute(ch), ch != 3) << ch;

    // Left held, then the right pressed, on channel 6 (muted).
    Raton(75, 200, true);
    Raton(75, 200, true, true);
    Raton(75, 200, false, false);
    for (int ch = 0; ch < 10; ++ch) EXPECT_FALSE(Mute(ch)) << ch;
    EXPECT_EQ(todosactivados, 1);
}

TEST_F(Scopes, ClockShowsThePlayingTimeAndKeepsItWhenStopped) {
    m_pSndPlayer->Play(0);
    FakeClock::Advance(3725 * 1000);
    Frame();
    EXPECT_TRUE(MuestraTexto(*video, 233, 113, "     01:02:05"));
    m_pSndPlayer->Stop(false, 0);
    FakeClock::Advance(5000);
    Frame();
    EXPECT_TRUE(MuestraTexto(*video, 233, 113, "     01:02:05"));
}

TEST_F(Scopes, TracesFollowTheVoiceBuffersAndStayInsideTheirRow) {
    const TScope s0 = DameScope(0, 5), s1 = DameScope(1, 5), s2 = DameScope(2, 5);
    // Channel 0 sounds well above full scale: held 23 pixels below the centre. Channel 6 (lower
    // row, second scope) sounds at -5000 per side: trunc(-10000 x 0.00094943575) = -9.
    Mixer()->PonCanalActivo(0, true);
    Mixer()->PonCanalActivo(6, true);
    for (int i = 0; i < kTamBus; ++i) {
        BUFFERMIXERTEMPORAL[0][i] = 15000.0f;
        BUFFERMIXERTEMPORAL[6][i] = -5000.0f;
    }
    // Channel 2 is muted: no trace at all.
    m_pSndPlayer->PonCanalMute(2, true);
    Frame();
    EXPECT_EQ(Traza(s0, 163 + 23), 67);
    EXPECT_EQ(Traza(s0, 163), 0);
    EXPECT_EQ(Traza(s1, 219 - 9), 67);
    // Idle channels: a flat line across the whole scope at the row's centre.
    EXPECT_EQ(Traza(s1, 163), 68);
    EXPECT_EQ(Traza(s0, 219), 68);
    EXPECT_EQ(video->CuentaPixeles(s2.x1, 134, s2.x2 - s2.x1, 57, collines), 0);
    EXPECT_EQ(Traza(s2, 219), 68);

    // Values that are not numbers stay on the centre line.
    for (int i = 0; i < kTamBus; ++i) BUFFERMIXERTEMPORAL[0][i] = std::numeric_limits<float>::quiet_NaN();
    Frame();
    EXPECT_EQ(Traza(s0, 163), 67);
}

TEST_F(Scopes, IndicatorsShowMuteRecordAndMidiOut) {
    m_pSndPlayer->PonCanalMute(2, true);
    m_pEditor->SetRecChannel(1, true);
    m_pEditor->SetRecChannel(6, true);  // the current record channel now
    FrameNuevo();
    // Scopes begin at 0, 68, 136, ...; channel 6 is the lower row of scope 1.
    EXPECT_TRUE(Dibujado(72, 68, 134));
    EXPECT_FALSE(Dibujado(72, 0, 134));
    EXPECT_TRUE(Dibujado(82 + 5, 138, 137));
    EXPECT_FALSE(Dibujado(68, 138, 182));  // a muted channel has no MIDI lamp
    EXPECT_TRUE(Dibujado(68, 2, 182));
    EXPECT_TRUE(Dibujado(66, 78, 183));
    EXPECT_TRUE(Dibujado(67, 78, 238));
    EXPECT_TRUE(Dibujado(68, 70, 237));

    // Wide songs: the record mark is cut to 6 x 5, and from 44 channels it moves left.
    Canales(22);
    FrameNuevo();
    int x = static_cast<int>((static_cast<int64_t>(341) << 16) / 11 >> 16);
    EXPECT_TRUE(Dibujado(66, x + 10, 183, "tam"));
    Canales(44);
    FrameNuevo();
    x = static_cast<int>((static_cast<int64_t>(341) << 16) / 22 >> 16);
    EXPECT_TRUE(Dibujado(66, x + 3, 177, "tam"));
    EXPECT_TRUE(Dibujado(82 + 22, static_cast<int>(((static_cast<int64_t>(341) << 16) / 22) * 2 >> 16) + 2, 137));
}

// A channel held silent by its instrument's mute has its number in black.
TEST_F(Scopes, NumberDarkensWhileTheInstrumentMuteSilencesTheChannel) {
    Frame();
    EXPECT_TRUE(MuestraTexto(*video, 1, 135, "0"));
    Mixer()->PonCanalActivo(0, true);
    Mixer()->DameCanal(0)->muteinstr = 1;
    Frame();
    EXPECT_EQ(video->CuentaPixeles(1, 135, 10, 10, colFont2), 0);
    Mixer()->DameCanal(0)->muteinstr = 0;
    Frame();
    EXPECT_TRUE(MuestraTexto(*video, 1, 135, "0"));
}

class CPUMeter : public EntornoPrueba {
protected:
    void SetUp() override {
        EntornoPrueba::SetUp();
        ASSERT_EQ(m_pSndPlayer->Init(nullptr, 2, 0, nullptr, 44100), 0);
        cpu = CFakeCPUScan::Ultimo();
        ASSERT_NE(cpu, nullptr);
        e->ActivaMenu(kPaginaCPUScan);
        ASSERT_TRUE(e->EsVisible(kPaginaCPUScan));
    }
    void TearDown() override {
        m_pSndPlayer->UnInit();
        EntornoPrueba::TearDown();
    }
    CFakeCPUScan* cpu = nullptr;
};

TEST_F(CPUMeter, SumsTheZonesOfEachStage) {
    for (int z = 1; z <= 7; ++z) cpu->datos[z] = static_cast<float>(z);  // 1..7
    cpu->datos[96] = 0.5f;
    for (int i = 0; i < 8; ++i) {
        cpu->datos[32 + i] = 0.25f;
        cpu->datos[8 + i] = 1.0f;
        cpu->datos[64 + i] = 0.5f;
    }
    cpu->datos[16] = 40.0f;  // not a zone of the table
    cpu->mhz = 2400.0f;
    Frame();
    EXPECT_TRUE(MuestraTexto(*video, 20, 30, "PRECALCS        6.00"));
    EXPECT_TRUE(MuestraTexto(*video, 20, 52, "CHANNELS        10.00"));
    EXPECT_TRUE(MuestraTexto(*video, 20, 88, " Calc. Max 3.00"));
    EXPECT_TRUE(MuestraTexto(*video, 20, 146, "DO TICK         7.00"));
    EXPECT_TRUE(MuestraTexto(*video, 20, 168, "MASTER          5.50"));
    EXPECT_TRUE(MuestraTexto(*video, 20, 204, " Clipping  0.50"));
    EXPECT_TRUE(MuestraTexto(*video, 230, 34, "EFFECTS         14.00"));
    EXPECT_TRUE(MuestraTexto(*video, 230, 52, " #  Copy Proc. Mix"));
    EXPECT_TRUE(MuestraTexto(*video, 230, 68 + 16 * 7, " 8  0.25 1.00 0.50"));
    EXPECT_TRUE(MuestraTexto(*video, 230, 204, "TOTAL           42.50"));
    EXPECT_TRUE(MuestraTexto(*video, 230, 12, "Aprox MHZ       2400.00"));
}

TEST_F(CPUMeter, ExitClosesThePage) {
    Click(360, 230);
    EXPECT_FALSE(e->EsVisible(kPaginaCPUScan));
}

}  // namespace
