/*
 * Presses the buttons of the settings page and checks that a change reaches both the running
 * engine or editor and the matching field of g_pCfgTracker. The fixture starts the replayer with a
 * fake sound driver and fake MIDI devices, so the values in force can be read back from them. A
 * typical test sets a starting value, presses with Pulsa, and compares the engine, the record and
 * the text on the screen. Record and file are separate: a press changes the record in memory, and
 * " Save " writes it out.
 */
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pages/config.h"
#include "platform/midi.h"
#include "tests/pages/entorno_prueba.h"

namespace {

constexpr int kPaginaConfig = 10;

class ConfigPage : public EntornoPrueba {
protected:
    void SetUp() override {
        // The counts are set before the base set-up and again after it, so they are 2 when it
        // starts and 2 again when Init is called below.
        FakePlatform::numMidiOut = 2;
        FakePlatform::numMidiIn = 2;
        EntornoPrueba::SetUp();
        FakePlatform::numMidiOut = 2;
        FakePlatform::numMidiIn = 2;
        // A started replayer with the fake output driver and two MIDI devices each way.
        ASSERT_EQ(m_pSndPlayer->Init(nullptr, 2, 0, nullptr, 44100), 0);
        // Driver() gives null without a driver and also for one of another class, so this proves
        // the fake is in use. A fatal failure in SetUp skips the test body, but TearDown still
        // runs.
        ASSERT_NE(Driver(), nullptr);
        e->ActivaMenu(kPaginaConfig);
        ASSERT_TRUE(e->EsVisible(kPaginaConfig));
        Frame();
    }
    void TearDown() override {
        // The replayer is shut down before the base takes the environment apart. One test has
        // already called UnInit itself, so a second call must do no harm.
        m_pSndPlayer->UnInit();
        EntornoPrueba::TearDown();
    }

    // These accessors look the object up on each call instead of keeping a pointer, because UnInit
    // takes the driver away in the middle of one test.
    C_Mixer* Mixer() { return m_pSndPlayer->DameMixer(); }
    CFakeDriverSnd* Driver() { return dynamic_cast<CFakeDriverSnd*>(Mixer()->DameDriver()); }
    CFakeMidiOut* MidiOut(int d) { return dynamic_cast<CFakeMidiOut*>(Mixer()->GetMidiOutDrv(d)); }
    CFakeMidiIn* MidiIn(int d) { return dynamic_cast<CFakeMidiIn*>(Mixer()->GetMidiInDrv(d)); }
    // A small button: pressed and released inside, then one more frame so that the edit model's
    // frame values and the screen show the result.
    void Pulsa(int x, int y, int veces = 1) {
        for (int i = 0; i < veces; ++i) Click(x + 3, y + 3);
        Frame();
    }
};

TEST_F(ConfigPage, VolumeStepsByAHundredthWithinZeroAndOne) {
    struct Caso {
        float antes;
        int x;  // 229 "+", 247 "-"
        float despues;
    };
    // From 0.995 and 0.005 a full step would give 1.005 and -0.005; the press is not refused but
    // ends exactly on the limit.
    for (const Caso& c : {Caso{0.995f, 229, 1.0f}, Caso{1.0f, 229, 1.0f}, Caso{0.005f, 247, 0.0f},
                          Caso{0.0f, 247, 0.0f}, Caso{0.5f, 229, 0.51f}, Caso{0.5f, 247, 0.49f}}) {
        Driver()->SetMainVolume(c.antes);
        // A value outside the range, so the check below proves that the press stored the volume,
        // even at a limit where the volume itself did not move.
        g_pCfgTracker->amplification = -1.0f;
        Pulsa(c.x, 21);
        EXPECT_FLOAT_EQ(Driver()->GetMainVolume(), c.despues) << c.antes << " " << c.x;
        EXPECT_FLOAT_EQ(g_pCfgTracker->amplification, c.despues) << c.antes << " " << c.x;
    }
}

// The shown percentage truncates: a volume stored as 0.29 is 28.99999... per cent.
TEST_F(ConfigPage, VolumeShowsTheTruncatedPercentage) {
    Driver()->SetMainVolume(0.29f);
    Frame();
    EXPECT_TRUE(MuestraTexto(*video, 165, 21, "028 %"));
    EXPECT_FALSE(MuestraTexto(*video, 165, 21, "029 %"));
    Driver()->SetMainVolume(1.0f);
    Frame();
    EXPECT_TRUE(MuestraTexto(*video, 165, 21, "100 %"));
}

TEST_F(ConfigPage, LatencyNeverGoesBelowTwoMilliseconds) {
    Mixer()->SetDelayMs(2);
    g_pCfgTracker->latency = 100;
    // At the lower limit the press is dropped whole, and the record keeps its 100. The volume
    // differs here: it is stored again even at its limit. Presses that do move the latency bring
    // the record into line, here 2 + 1 + 1 = 4.
    Pulsa(247, 41);
    EXPECT_EQ(Mixer()->GetDelayMs(), 2u);
    EXPECT_EQ(g_pCfgTracker->latency, 100u);  // nothing changed, nothing stored
    Pulsa(229, 41, 2);
    EXPECT_EQ(Mixer()->GetDelayMs(), 4u);
    EXPECT_EQ(g_pCfgTracker->latency, 4u);
    EXPECT_TRUE(MuestraTexto(*video, 165, 41, "004 ms"));
    Pulsa(247, 41);
    EXPECT_EQ(Mixer()->GetDelayMs(), 3u);
    EXPECT_EQ(g_pCfgTracker->latency, 3u);
}

// The steps run in order, each from the mode the one before left. The mixer's modes go from 1 to 3
// and the record holds the mode less one, so Cubic is 3 in the mixer and 2 in the record. The
// repeated Cubic and None press against the ends.
TEST_F(ConfigPage, InterpolationStepsBetweenNoneAndCubic) {
    struct Paso {
        int x;
        int modo;          // mixer mode after the press
        uint32_t indice;   // INTERPOLATION
        const char* texto;
    };
    Mixer()->SetInterpolation(INTERPOLACION_LINEAL);
    for (const Paso& p : {Paso{229, 3, 2, "Cubic"}, Paso{229, 3, 2, "Cubic"}, Paso{247, 2, 1, "Linear"},
                          Paso{247, 1, 0, "None"}, Paso{247, 1, 0, "None"}}) {
        Pulsa(p.x, 61);
        EXPECT_EQ(Mixer()->GetInterpolation(), p.modo) << p.texto;
        EXPECT_EQ(g_pCfgTracker->interpolation, p.indice) << p.texto;
        EXPECT_TRUE(MuestraTexto(*video, 165, 61, p.texto)) << p.texto;
    }
}

// The device number stops at F and at 0; the delay shown and changed is the selected device's.
TEST_F(ConfigPage, MidiOutDeviceSelectsWhoseDelayIsShownAndChanged) {
    MidiOut(0)->SetDelay(7);
    MidiOut(1)->SetDelay(300);
    Frame();
    EXPECT_TRUE(MuestraTexto(*video, 124, 110, "0: Fake MIDI Out"));
    EXPECT_TRUE(MuestraTexto(*video, 165, 131, "007 ms"));

    // After the change both the shown delay and its button belong to device 1: 300 becomes 301
    // there, device 0 keeps its 7, and the new value goes to entry 1 of the record.
    Pulsa(332, 109);
    EXPECT_EQ(m_pEditor->DameMidiOutDevice(), 1);
    EXPECT_TRUE(MuestraTexto(*video, 124, 110, "1: Fake MIDI Out"));
    EXPECT_TRUE(MuestraTexto(*video, 165, 131, "300 ms"));
    Pulsa(229, 131);
    EXPECT_EQ(MidiOut(1)->GetDelay(), 301u);
    EXPECT_EQ(MidiOut(0)->GetDelay(), 7u);
    EXPECT_EQ(g_pCfgTracker->midiOutDelay[1], 301);

    // Twenty presses are more than the 14 steps from 1 to 15, so they show that the number stops
    // there and does not wrap round to 0. The way back down works the same.
    Pulsa(332, 109, 20);
    EXPECT_EQ(m_pEditor->DameMidiOutDevice(), 15);
    // No driver for F: its number with an empty name.
    EXPECT_TRUE(MuestraTexto(*video, 124, 110, "F: "));
    EXPECT_TRUE(MuestraTexto(*video, 165, 131, "000 ms"));
    Pulsa(350, 109, 20);
    EXPECT_EQ(m_pEditor->DameMidiOutDevice(), 0);
}

// In each direction the first press reaches the limit and the second must change nothing: 499,
// 500, 500 and then 1, 0, 0.
TEST_F(ConfigPage, MidiOutDelayStaysWithinZeroAndFiveHundred) {
    MidiOut(0)->SetDelay(499);
    Pulsa(229, 131, 2);
    EXPECT_EQ(MidiOut(0)->GetDelay(), 500u);
    EXPECT_EQ(g_pCfgTracker->midiOutDelay[0], 500);
    MidiOut(0)->SetDelay(1);
    Pulsa(247, 131, 2);
    EXPECT_EQ(MidiOut(0)->GetDelay(), 0u);
    EXPECT_EQ(g_pCfgTracker->midiOutDelay[0], 0);
}

// A device without a driver this run has no delay in force; the one the file gave it stays in the
// record instead of being overwritten with 0.
TEST_F(ConfigPage, DelayOfADeviceWithoutDriverKeepsItsRecordedValue) {
    // The fixture has drivers for devices 0 and 1, so device 5 has none.
    m_pEditor->PonMidiOutDevice(5);
    g_pCfgTracker->midiOutDelay[5] = 40;
    Pulsa(229, 131);
    Pulsa(247, 131);
    EXPECT_EQ(g_pCfgTracker->midiOutDelay[5], 40);
}

// Without an output driver the engine answers volume 0 and latency 0; pressing the buttons must
// not put those zeros into the record that " Save " writes.
TEST_F(ConfigPage, WithoutAnOutputDriverTheRecordKeepsVolumeAndLatency) {
    // UnInit removes the driver while the page stays open. The record is then given values other
    // than 0, so a zero copied from the engine would be noticed.
    m_pSndPlayer->UnInit();
    ASSERT_EQ(Mixer()->DameDriver(), nullptr);
    g_pCfgTracker->amplification = 0.8f;
    g_pCfgTracker->latency = 100;
    Pulsa(229, 21);
    Pulsa(247, 21);
    Pulsa(229, 41);
    EXPECT_FLOAT_EQ(g_pCfgTracker->amplification, 0.8f);
    EXPECT_EQ(g_pCfgTracker->latency, 100u);
}

TEST_F(ConfigPage, MidiInDeviceChangeDropsTheNewDevicesWaitingMessages) {
    // Device 1 is not read while device 0 is selected: its messages wait.
    MidiIn(1)->Push(0x403C90);
    MidiIn(1)->Push(0x003C80);
    Frame();
    // The messages must be seen waiting first, or the empty queue after the change would prove
    // nothing. Emptying it on selection keeps old messages from being taken as fresh input.
    ASSERT_EQ(MidiIn(1)->cola.size(), 2u);
    Pulsa(332, 88);
    EXPECT_EQ(m_pEditor->DameMidiInDevice(), 1);
    EXPECT_TRUE(MidiIn(1)->cola.empty());
    EXPECT_TRUE(MuestraTexto(*video, 124, 89, "1: Fake MIDI In"));

    Pulsa(332, 88, 20);
    EXPECT_EQ(m_pEditor->DameMidiInDevice(), 15);
    Pulsa(350, 88, 20);
    EXPECT_EQ(m_pEditor->DameMidiInDevice(), 0);
}

TEST_F(ConfigPage, PatternChannelsStepThroughTheListAndStopAtItsEnds) {
    struct Paso {
        int x;  // 408 up, 426 down
        int modo;
        uint32_t indice;
        const char* texto;
    };
    // The list runs 04, 08, 16, 24, 32, Auto, with indexes 0 to 5. The editor holds the channel
    // count, or 0 for Auto, while the record holds the index: 24 channels are mode 24 and index 3.
    // From Auto the first press up has nowhere to go, yet index 5 is stored.
    m_pEditor->PonPatternMode(0);
    Frame();
    for (const Paso& p : {Paso{408, 0, 5, "Auto"}, Paso{426, 32, 4, "32"}, Paso{426, 24, 3, "24"},
                          Paso{426, 16, 2, "16"}, Paso{426, 8, 1, "08"}, Paso{426, 4, 0, "04"},
                          Paso{426, 4, 0, "04"}, Paso{408, 8, 1, "08"}, Paso{408, 16, 2, "16"}}) {
        Pulsa(p.x, 21);
        EXPECT_EQ(m_pEditor->DamePatternMode(), p.modo) << p.texto;
        EXPECT_EQ(g_pCfgTracker->patternChannels, p.indice) << p.texto;
        EXPECT_TRUE(MuestraTexto(*video, 355, 21, p.texto)) << p.texto;
    }
}

TEST_F(ConfigPage, LineNumberButtonsSetTheModeAndShowItOn) {
    const int pulsado = e->DamePagina(kPaginaConfig)->bitmappulsado;
    // A button that is on is drawn from the skin's pressed picture, so this looks for a piece of
    // that picture at the button's corner. The log is cleared first so that blits from earlier
    // frames cannot count.
    auto Encendido = [&](int x) {
        video->blits.clear();
        Frame();
        for (const auto& b : video->BlitsDe(pulsado))
            if (b.que == "trozotam" && b.x == x && b.y == 41) return true;
        return false;
    };
    // The two buttons exclude each other, so after each press one must be drawn on and the other
    // off.
    Pulsa(381, 41);
    EXPECT_EQ(m_pEditor->DameModoNumLinea(), 1);
    EXPECT_EQ(g_pCfgTracker->patternNumMode, 1u);
    EXPECT_TRUE(Encendido(381));
    EXPECT_FALSE(Encendido(415));
    Pulsa(415, 41);
    EXPECT_EQ(m_pEditor->DameModoNumLinea(), 0);
    EXPECT_EQ(g_pCfgTracker->patternNumMode, 0u);
    EXPECT_TRUE(Encendido(415));
    EXPECT_FALSE(Encendido(381));
}

TEST_F(ConfigPage, FlagButtonsToggleTheirBitOnly) {
    const int pulsado = e->DamePagina(kPaginaConfig)->bitmappulsado;
    struct Flag {
        int y;
        uint32_t bit;
    };
    for (const Flag& f : {Flag{4, CFG_MULTICHANNEL_RECORD}, Flag{24, CFG_MULTICHANNEL_EDIT},
                          Flag{44, CFG_RECORD_VELOCITY}, Flag{104, CFG_AUTO_TUNE_SAMPLE}}) {
        // The exclusive or flips this one bit, so the comparison also fails if a press disturbs
        // another flag. The second press restores the starting value for the next case.
        const uint32_t antes = g_pCfgTracker->flags;
        Pulsa(652, f.y);
        EXPECT_EQ(g_pCfgTracker->flags, antes ^ f.bit) << f.y;
        bool encendido = false;
        for (const auto& b : video->BlitsDe(pulsado))
            if (b.que == "trozotam" && b.x == 652 && b.y == f.y) encendido = true;
        // The picture is compared with the bit as it now stands, so the test does not depend on
        // whether the flag started on or off.
        EXPECT_EQ(encendido, (g_pCfgTracker->flags & f.bit) != 0) << f.y;
        Pulsa(652, f.y);
        EXPECT_EQ(g_pCfgTracker->flags, antes) << f.y;
    }
}

TEST_F(ConfigPage, RepeatSettingsStayWithinTheirRanges) {
    struct Fila {
        int y;
        // A pointer to member lets one loop go through four different fields of the record.
        uint32_t CCfgTracker::*campo;
        uint32_t minimo;
    };
    for (const Fila& f : {Fila{2, &CCfgTracker::ticksPerSecKeyb, 1}, Fila{22, &CCfgTracker::ticksDelayKeyb, 0},
                          Fila{45, &CCfgTracker::ticksPerSecMouse, 1}, Fila{65, &CCfgTracker::ticksDelayMouse, 0}}) {
        // Three presses start one step from the limit: 49 goes to 50 and stays there, and minimo +
        // 1 goes to minimo and stays. The rates per second end at 1, the delays at 0.
        g_pCfgTracker->*f.campo = 49;
        Pulsa(608, f.y, 3);
        EXPECT_EQ(g_pCfgTracker->*f.campo, 50u) << f.y;
        g_pCfgTracker->*f.campo = f.minimo + 1;
        Pulsa(626, f.y, 3);
        EXPECT_EQ(g_pCfgTracker->*f.campo, f.minimo) << f.y;
    }
    // The loop left ticksDelayKeyb at its minimum, which is the "0" looked for at y 23 below.
    g_pCfgTracker->ticksPerSecKeyb = 25;
    g_pCfgTracker->ticksPerSecMouse = 25;
    Frame();
    EXPECT_TRUE(MuestraTexto(*video, 585, 3, "25"));
    EXPECT_TRUE(MuestraTexto(*video, 585, 23, "0"));
}

// Changes live in the record for the rest of the run; the file changes only on " Save ".
TEST_F(ConfigPage, OnlySaveWritesTheRecordToTheFile) {
    char antes[4096];
    ASSERT_NE(getcwd(antes, sizeof antes), nullptr);
    // The start directory and the working directory both point to the test's own directory, so the
    // saved file lands there. Both belong to the whole process, and are put back at the end so
    // that later tests do not inherit them.
    std::snprintf(GMain::szDirectorioInicio, sizeof GMain::szDirectorioInicio, "%s", dir.Ruta("").c_str());
    ASSERT_EQ(chdir(dir.Ruta("").c_str()), 0);
    const std::string fichero = dir.Ruta(kNombreCfgLinux);
    auto Lee = [&]() {
        CCfgTracker leido;
        // EXPECT is used because ASSERT returns without a value, which a lambda returning the
        // record cannot do.
        EXPECT_EQ(leido.LoadConfigFile(fichero.c_str()), 0);
        return leido;
    };

    g_pCfgTracker->ticksPerSecKeyb = 10;
    Click(721, 201);  // " Save "
    EXPECT_EQ(Lee().ticksPerSecKeyb, 10u);

    // This step after the save, from 10 to 11, tells the two apart: closing the page keeps 11 in
    // the record while the file still says 10.
    Pulsa(608, 2);
    Click(721, 226);  // " Exit "
    Frame();
    EXPECT_FALSE(e->EsVisible(kPaginaConfig));
    EXPECT_EQ(g_pCfgTracker->ticksPerSecKeyb, 11u);
    EXPECT_EQ(Lee().ticksPerSecKeyb, 10u);

    GMain::szDirectorioInicio[0] = '\0';
    ASSERT_EQ(chdir(antes), 0);
}

TEST_F(ConfigPage, ShowsTheOutputDeviceAndTheSkin) {
    // The page takes the skin name from the record when it draws, so setting it here and running a
    // frame is enough. The blanks in the expected text are part of what must be on the screen.
    std::snprintf(g_pCfgTracker->skin, sizeof g_pCfgTracker->skin, "%s", "Default.vqs");
    Frame();
    EXPECT_TRUE(MuestraTexto(*video, 124, 2, "Fake"));
    EXPECT_TRUE(MuestraTexto(*video, 12, 153, "              Default.vqs"));
}

}  // namespace
