/*
 * Pins down what the plugin base classes do when a subclass supplies almost nothing: neutral
 * texts, zero parameters, setters that keep nothing and calls that simply have to return. Two
 * minimal subclasses make the bases instantiable, and a recording synth collects the notes that
 * the MIDI device inside each synth passes on. That device has to be bound with Init() before a
 * note can reach a synth. Each case builds its own objects, so the order of the cases does not
 * matter.
 */
#include "plugins/host/plugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/midiout_synth.h"

namespace {

// The least a kind must supply; everything else comes from the base classes.
class EfectoMinimo : public CEffect {
public:
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override { return 0; }
    void UnInit() override {}
    const char* GetPath() override { return "x"; }
};

// GetPath is not overridden here, unlike in the effect above: CSynth has its own, and BaseDefaults
// expects it to be empty.
class SynthMinimo : public CSynth {
public:
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override { return 0; }
};

// One recorded call. A note-off carries only the note, so the recorder fills the other two fields
// with 0 and equality can compare all four.
struct Nota {
    bool on;
    uint8_t nota, velocidad, detune;
    bool operator==(const Nota& o) const {
        return on == o.on && nota == o.nota && velocidad == o.velocidad && detune == o.detune;
    }
};

class SynthQueApunta : public SynthMinimo {
public:
    void NoteOn(uint8_t n, uint8_t v, uint8_t d) override { notas.push_back({true, n, v, d}); }
    void NoteOff(uint8_t n) override { notas.push_back({false, n, 0, 0}); }
    std::vector<Nota> notas;
};

TEST(CEffect, BaseDefaults) {
    EfectoMinimo e;
    EXPECT_FALSE(e.on);
    EXPECT_FLOAT_EQ(e.gain, 0.8f);
    EXPECT_FLOAT_EQ(e.balance, 0.5f);
    EXPECT_FALSE(e.mute);

    EXPECT_STREQ(e.GetName(), "");
    EXPECT_STREQ(e.GetProgramName(), "Init");
    EXPECT_EQ(e.GetNumParams(), 0);
    // With a parameter count of 0 each of these indices is out of range, on both sides; the answer
    // has to be a neutral value, not a read.
    for (int i : {-1, 0, 5, 1000}) {
        EXPECT_STREQ(e.GetParamName(i), "");
        EXPECT_STREQ(e.GetParamDisplay(i), "");
        EXPECT_STREQ(e.GetParamLabel(i), "");
        EXPECT_EQ(e.GetParameter(i), 0.0f);
    }
    e.SetParameter(0, 0.7f);
    EXPECT_EQ(e.GetParameter(0), 0.0f);
    e.SetName("ignored");
    EXPECT_STREQ(e.GetName(), "");
    EXPECT_FALSE(e.IsStereoOut());
    EXPECT_FALSE(e.IsStereoIn());
    EXPECT_FALSE(e.HasEditor());
    // Nothing is checked after these calls: returning without a crash, even for a null window, is
    // the whole test.
    e.EditOpen(nullptr);
    e.EditIdle();
    e.EditClose();
    e.Panic();
    e.TempoChanged();
    e.Reservado();
}

TEST(CEffect, SetOnStoresAndProcessLeavesTheBuffer) {
    EfectoMinimo e;
    e.SetOn(true);
    EXPECT_TRUE(e.on);
    e.SetOn(false);
    EXPECT_FALSE(e.on);

    float buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const float copia[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(e.Process(buf, 4, 0), 0);
    EXPECT_EQ(e.Process(buf, 4, 1), 0);
    // The comparison covers all 8 floats, although the count handed to Process is 4.
    EXPECT_EQ(std::memcmp(buf, copia, sizeof(buf)), 0);
}

TEST(CSynth, BaseDefaults) {
    SynthMinimo s;
    EXPECT_FALSE(s.skip);
    EXPECT_FALSE(s.IsOn());
    EXPECT_FALSE(s.mains);
    EXPECT_FALSE(s.muted);
    EXPECT_FLOAT_EQ(s.balance, 0.5f);
    EXPECT_FLOAT_EQ(s.gain, 1.0f);
    EXPECT_TRUE(s.waveout);
    for (bool g : s.subgrupos) EXPECT_FALSE(g);
    // ASSERT stops at the first bad sample instead of reporting one failure per element.
    for (float v : s.buffer) ASSERT_EQ(v, 0.0f);
    // Each send of the mixer strip starts off towards the effect slot of its own number.
    for (int i = 0; i < kNumEnviosInstr; i++) {
        EXPECT_EQ(s.envios[i].destino, i);
        EXPECT_EQ(s.envios[i].on, 0);
        EXPECT_FLOAT_EQ(s.envios[i].nivel, 1.0f);
    }
    EXPECT_EQ(s.DameMIDIOut(), &s.midiout);

    EXPECT_STREQ(s.GetPath(), "");
    EXPECT_STREQ(s.GetName(), "");
    EXPECT_STREQ(s.GetProgramName(), "Init");
    EXPECT_EQ(s.GetNumParams(), 0);
    for (int i : {-1, 0, 3}) {
        EXPECT_STREQ(s.GetParamName(i), "");
        EXPECT_STREQ(s.GetParamDisplay(i), "");
        EXPECT_STREQ(s.GetParamLabel(i), "");
        EXPECT_EQ(s.GetParameter(i), 0.0f);
    }
    s.SetParameter(1, 0.25f);
    EXPECT_EQ(s.GetParameter(1), 0.0f);
    s.SetName("ignored");
    EXPECT_STREQ(s.GetName(), "");
    EXPECT_FALSE(s.IsStereoOut());
    EXPECT_FALSE(s.IsStereoIn());
    EXPECT_FALSE(s.HasEditor());
    s.NoteOn(60, 100, 0);
    s.NoteOff(60);
    s.EditOpen(nullptr);
    s.EditIdle();
    s.EditClose();
    s.Reservado1();
    s.Reservado2();
}

TEST(CSynth, FlagsAreStoredAndProcessRendersNothing) {
    SynthMinimo s;
    s.SetMainsOn(true);
    EXPECT_TRUE(s.mains);
    s.SetMainsOn(false);
    EXPECT_FALSE(s.mains);
    // A true skip goes together with IsOn() being true, whatever the name suggests.
    s.SetOn(true);
    EXPECT_TRUE(s.skip);
    EXPECT_TRUE(s.IsOn());
    s.SetOn(false);
    EXPECT_FALSE(s.IsOn());

    float buf[4] = {0.5f, -0.5f, 0.25f, -0.25f};
    EXPECT_EQ(s.Process(buf, 2, 0), 0);
    EXPECT_EQ(buf[0], 0.5f);
    EXPECT_EQ(buf[3], -0.25f);
}

TEST(Loaders, ThisBuildLoadsNothing) {
    EXPECT_EQ(LoadEffect(nullptr, 44100), nullptr);
    EXPECT_EQ(LoadEffect("fx/flanger.dll", 44100), nullptr);
    EXPECT_EQ(LoadEffect("", 0), nullptr);
    EXPECT_EQ(LoadSynth(nullptr, 44100), nullptr);
    EXPECT_EQ(LoadSynth("synths/organ.dll", 48000), nullptr);
}

TEST(MIDIOutSynth, ForwardsNotesToItsSynth) {
    SynthQueApunta s;
    C_DrvMIDIOutSynth* m = s.DameMIDIOut();
    EXPECT_EQ(m->Init(&s), 0);
    EXPECT_EQ(m->DameSynth(), &s);
    // Channel and time are not the synth's business: it plays at once.
    m->PlayNoteInTail(60, 9, 100, 123456);
    // The release time 99 leaves no trace: the recorded entry is {false, 60, 0, 0}.
    m->StopNoteInTail(60, 9, 99);
    m->PlayNoteInTail(127, 0, 1, 0);
    const std::vector<Nota> esperado = {{true, 60, 100, 0}, {false, 60, 0, 0}, {true, 127, 1, 0}};
    EXPECT_EQ(s.notas, esperado);

    // The rest of the device swallows everything.
    m->SetProgramInTail(0, 5, 0);
    m->SetControllerInTail(0, 7, 100, 0);
    m->SendTailMessages(1000);
    m->SetDelay(50);
    EXPECT_EQ(m->GetDelay(), 0u);
    EXPECT_EQ(m->GetLastSend(), 0u);
    // The unsigned literal selects the overload that takes a number, not the one that binds a
    // synth.
    EXPECT_EQ(m->Init(3u), 0);
    EXPECT_EQ(m->GetName(), nullptr);
    EXPECT_EQ(s.notas.size(), 3u);
}

TEST(MIDIOutSynth, UnboundDeviceDropsNotes) {
    C_DrvMIDIOutSynth m;
    EXPECT_EQ(m.DameSynth(), nullptr);
    m.PlayNoteInTail(60, 0, 100, 0);
    m.StopNoteInTail(60, 0, 0);

    SynthQueApunta s;
    m.Init(&s);
    // Binding null undoes the binding of the line before, so note 61 must not reach s.
    m.Init(static_cast<CSynth*>(nullptr));
    m.PlayNoteInTail(61, 0, 100, 0);
    EXPECT_TRUE(s.notas.empty());
}

}  // namespace
