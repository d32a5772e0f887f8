// MIDI output: notes of MIDI instruments played through the real replayer into the recording
// fake MIDI drivers and into a fake synth, the (device, channel) cache, effects as controllers,
// the synth adapter, the device queries and the machine callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/midicallbacks.h"
#include "engine/midiout_synth.h"
#include "engine/sndplayer.h"
#include "plugins/host/plugin.h"
#include "tests/platform/fake/fake_platform.h"

namespace {

// Ticks in one row. SetUp hands it to the song as its tempo and HastaFila and Fila count ticks
// with it, so the two uses have to stay the same number or the helpers stop between rows.
constexpr int kVelocidad = 6;
// More than sixteen, so that device 17 can be used in the stop test, and below 128, where the
// device numbers of the synths begin.
constexpr int kNumDevices = 20;
// Start value of the fake clock. It moves only when a test moves it, so the times on the messages
// can be compared exactly.
constexpr uint32_t kAhora = 5000;

// A message is one word with the status byte lowest, then the first data byte in bits 8 to 15 and
// the second in bits 16 to 23. On(3, 60, 100) is 0x93, 0x3C and 0x64, that is 0x643C93. The
// helpers do not clamp, so a test must pass the values it expects after clamping.
uint32_t On(int canal, int nota, int vel) { return (0x90u | canal) | (uint32_t(nota) << 8) | (uint32_t(vel) << 16); }
uint32_t Off(int canal, int nota) { return (0x80u | canal) | (uint32_t(nota) << 8); }
uint32_t Prog(int canal, int programa) { return (0xC0u | canal) | (uint32_t(programa) << 8); }
uint32_t CC(int canal, int control, int valor) {
    return (0xB0u | canal) | (uint32_t(control) << 8) | (uint32_t(valor) << 16);
}

// Drops the times and keeps the order of sending, which most lists below compare in full.
std::vector<uint32_t> Palabras(const CFakeMidiOut* d) {
    std::vector<uint32_t> v;
    for (const auto& m : d->mensajes) v.push_back(m.mensaje);
    return v;
}

// A synth that records the notes it is given.
class SynthNotas : public CSynth {
public:
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override { return 0; }
    void NoteOn(uint8_t nota, uint8_t vel, uint8_t detune) override { on.push_back({nota, vel, detune}); }
    void NoteOff(uint8_t nota) override { off.push_back(nota); }
    // The comparison operator lets whole vectors of notes be compared. The detune is part of it,
    // so a note that arrives with another detune than the expected 0 fails.
    struct Nota {
        int nota, vel, detune;
        bool operator==(const Nota& o) const { return nota == o.nota && vel == o.vel && detune == o.detune; }
    };
    std::vector<Nota> on;
    std::vector<int> off;
};

class MidiOut : public ::testing::Test {
protected:
    // The order matters: Reset comes first, then the number of devices, then Init, which creates
    // one fake driver per device. The song gets its tempo, channels and one-pattern order before
    // it is made active.
    void SetUp() override {
        FakePlatform::Reset();
        FakePlatform::numMidiOut = kNumDevices;
        sp = std::make_unique<C_SndPlayer>();
        ASSERT_EQ(sp->Init(nullptr, 2, 0, nullptr, 44100), 0);
        m = sp->DameMixer();
        // The index in this list is the device number, so drivers[1] records what is sent to
        // device 1. DeviceQueries checks the match one by one.
        drivers = CFakeMidiOut::Vivos();
        ASSERT_EQ(drivers.size(), static_cast<size_t>(kNumDevices));
        cancion = new C_Cancion;
        cancion->PonBPM(125);
        cancion->PonTempo(kVelocidad);
        cancion->PonNumCanales(4);
        cancion->AnyadePatron(new C_Patron);
        cancion->PonOrdenPatrones(0, 0);
        cancion->PonTamOrdenPatrones(1);
        cancion->PonRestart(0);
        sp->ActivaCancion(cancion);
        FakeClock::Set(kAhora);
        // Instrument 1: MIDI on device 1, channel 3, program 5, with a sample.
        ins = Instrumento(0, true);
        // The instrument sits in slot 0, which the cells name as instrument 1. Its MIDI settings
        // are changed by the tests directly, after the song is already active.
        ins->midi.on = 1;
        ins->midi.device = 1;
        ins->midi.canal = 3;
        ins->midi.programa = 5;
    }
    void TearDown() override { sp->UnInit(); }

    // Slots count from 0 while cells count instruments from 1, so slot 1 is played by instrument
    // number 2. Without a sample the instrument can still send MIDI notes. The volume is set after
    // the sample data and may be out of range on purpose, as the velocity test does with 200.
    C_Instrumento* Instrumento(int slot, bool consample, uint8_t volsample = 64) {
        auto* i = new C_Instrumento;
        if (consample) {
            auto* s = new C_Sample;
            std::vector<float> datos(1024, 1000.0f);
            EXPECT_TRUE(s->PonMuestra(datos.data(), 1024, 1, false));
            i->PonSample(0, s, true);
            s->PonVolumen(volsample);
            i->PonNumSamples(1);
        }
        cancion->PonInstrumento(static_cast<unsigned short>(slot), i);
        return i;
    }

    // Writes all five fields, so what an earlier round of a loop left in the cell is gone. The
    // volume defaults to the empty mark, which is different from 0: an empty volume falls back to
    // the sample's, while 0 is a velocity of 0.
    void Celda(int ch, int linea, uint8_t nota, uint8_t instr, uint16_t vol = kVolumenVacio, uint8_t ef = 0,
               uint8_t par = 0) {
        C_PosTrack* c = cancion->DamePatron(0)->DamePosTrack(ch, linea);
        ASSERT_NE(c, nullptr);
        c->nota = nota;
        c->instrumento = instr;
        c->volumen = vol;
        c->efecto = ef;
        c->parametro = par;
    }

    // Plays from row 0 until row n has been read.
    void HastaFila(int n) {
        // Play goes back to row 0 and each row takes six ticks, so reading row 2 takes 6 * 3 = 18
        // ticks. Cells of later rows can still be written afterwards and are picked up by Fila.
        sp->Play(0);
        for (int i = 0; i < kVelocidad * (n + 1); i++) ::HazTick();
    }
    // Goes on by one row without a new Play, so notes that sound keep sounding across it.
    void Fila() {
        for (int i = 0; i < kVelocidad; i++) ::HazTick();
    }
    // Clears the recordings and nothing else. The mixer still remembers which program and bank it
    // sent, which is why lists taken after this call often have no program change.
    void Borra() {
        for (CFakeMidiOut* d : drivers) d->mensajes.clear();
    }
    // Counts over all the devices, to show that a message did not go to a wrong one.
    size_t TotalMensajes() {
        size_t n = 0;
        for (CFakeMidiOut* d : drivers) n += d->mensajes.size();
        return n;
    }

    std::unique_ptr<C_SndPlayer> sp;
    // The plain pointers below refer to objects made for the player, and the fixture does not
    // delete them. They are of no use after the UnInit in TearDown.
    C_Mixer* m = nullptr;
    C_Cancion* cancion = nullptr;
    C_Instrumento* ins = nullptr;
    std::vector<CFakeMidiOut*> drivers;
};

// ---------------------------------------------------------------------------------------------
// Note on and off

TEST_F(MidiOut, NoteOnThenKeyOffOnTheInstrumentsDeviceAndChannel) {
    Celda(0, 0, 60, 1, 100);
    Celda(0, 1, kNotaKeyOff, 0);
    HastaFila(0);
    // The program change comes first because nothing was sent on device 1, channel 3 before. Off
    // carries no velocity, so its third byte is 0.
    EXPECT_EQ(Palabras(drivers[1]), (std::vector<uint32_t>{Prog(3, 5), On(3, 60, 100)}));
    EXPECT_EQ(drivers[1]->mensajes.back().tiempo, kAhora);
    EXPECT_TRUE(m->DimeCanalActivo(0));  // the sample plays as well
    // Moving the clock between the rows shows that the note-off has the time of its own row, 5010,
    // and not that of the note-on.
    FakeClock::Advance(10);
    Fila();
    EXPECT_EQ(Palabras(drivers[1]).back(), Off(3, 60));
    EXPECT_EQ(drivers[1]->mensajes.back().tiempo, kAhora + 10);
    EXPECT_EQ(TotalMensajes(), drivers[1]->mensajes.size());
}

TEST_F(MidiOut, VelocityComesFromTheCellOrTheSample) {
    // A volume in the cell wins over the sample's. With an empty cell the sample's volume is the
    // velocity, and without a sample it is 127. Both sources are capped at 127, the largest data
    // byte.
    struct Caso {
        uint16_t vol;
        bool sample;
        uint8_t volsample;
        int velocidad;
    };
    const Caso casos[] = {
        {100, true, 64, 100},  {0, true, 64, 0},
        {128, true, 64, 127},  // 128 counts as 127
        {kVolumenVacio, true, 64, 64},    {kVolumenVacio, true, 128, 127},
        {kVolumenVacio, true, 200, 127},  // a sample volume a file left too high
        {kVolumenVacio, false, 0, 127},   {90, false, 0, 90},
    };
    for (const Caso& c : casos) {
        // Each round puts a new instrument in slot 1, so nothing of the previous case's sample or
        // volume is left.
        C_Instrumento* i = Instrumento(1, c.sample, c.volsample);
        i->midi.on = 1;
        i->midi.device = 2;
        Celda(0, 0, 60, 2, c.vol);
        Borra();
        HastaFila(0);
        ASSERT_FALSE(drivers[2]->mensajes.empty());
        // Looks at the last message alone: a program change, or the end of the previous round's
        // note, may come before it.
        EXPECT_EQ(Palabras(drivers[2]).back(), On(0, 60, c.velocidad)) << c.vol << " " << c.sample;
    }
}

TEST_F(MidiOut, TheMidiNoteFollowsTheTransposesAndStaysInRange) {
    // The sent note is the cell's note plus the MIDI transpose, and with a sample also the
    // sample's relative note and the instrument's transpose: 60 + 12 + 2 = 74. The sum is clamped
    // afterwards, so 95 + 40 = 135 gives 127 and 5 - 20 = -15 gives 0.
    struct Caso {
        uint8_t nota;
        int8_t transposemidi;
        bool sample;
        int8_t relnota;
        int transposeins;
        int esperada;
    };
    const Caso casos[] = {
        {60, 0, true, 0, 0, 60},
        {60, 5, true, 0, 0, 65},
        {60, 0, true, 12, 2, 74},
        {60, 5, false, 0, 2, 65},  // without a sample the instrument's transpose is not added
        {95, 40, true, 0, 0, 127},
        {5, -20, true, 0, 0, 0},
    };
    for (const Caso& c : casos) {
        C_Instrumento* i = Instrumento(1, c.sample);
        if (c.sample) i->DameSample(0)->PonRelNota(c.relnota);
        i->transpose = c.transposeins;
        i->midi.on = 1;
        i->midi.device = 2;
        i->midi.transpose = c.transposemidi;
        Celda(0, 0, c.nota, 2, 100);
        Borra();
        HastaFila(0);
        ASSERT_FALSE(drivers[2]->mensajes.empty());
        EXPECT_EQ(Palabras(drivers[2]).back(), On(0, c.esperada, 100)) << int(c.nota) << " " << int(c.transposemidi);
    }
}

TEST_F(MidiOut, ASecondNoteEndsTheFirstAndTheProgramIsSentOnce) {
    Celda(0, 0, 60, 1, 100);
    Celda(0, 1, 62, 1, 90);
    Celda(0, 2, 64, 0);  // no instrument: the voice's, with its volume
    HastaFila(2);
    // The old note is switched off before the new one starts, on the same channel. The third note
    // has an empty volume and takes 90, the volume of the second row, not the sample's 64.
    EXPECT_EQ(Palabras(drivers[1]), (std::vector<uint32_t>{Prog(3, 5), On(3, 60, 100), Off(3, 60), On(3, 62, 90),
                                                           Off(3, 62), On(3, 64, 90)}));
}

TEST_F(MidiOut, BankVolumeAndBalanceAreSentOnlyWhenSetAndChanged) {
    // Each setting has a flag of its own that decides whether it is sent. The field velocidad goes
    // out as controller 7 and pan as controller 8, both after the program and before the note.
    ins->midi.bancoset = 1;
    ins->midi.banco = 0x0102;
    ins->midi.velocidadset = 1;
    ins->midi.velocidad = 90;
    ins->midi.panset = 1;
    ins->midi.pan = 40;
    Celda(0, 0, 60, 1, 100);
    Celda(0, 1, 61, 1, 100);
    HastaFila(0);
    // Bank: controller 32 with the low byte, then controller 0 with the high byte.
    EXPECT_EQ(Palabras(drivers[1]), (std::vector<uint32_t>{CC(3, 32, 2), CC(3, 0, 1), Prog(3, 5), CC(3, 7, 90),
                                                           CC(3, 8, 40), On(3, 60, 100)}));
    Borra();
    // One changed byte sends both bank controllers again, also the high byte that is still 1. The
    // program, controller 7 and controller 8 have not changed and stay out of the list.
    ins->midi.banco = 0x0103;
    Fila();
    EXPECT_EQ(Palabras(drivers[1]),
              (std::vector<uint32_t>{Off(3, 60), CC(3, 32, 3), CC(3, 0, 1), On(3, 61, 100)}));
    // Settings switched off are not sent, even where the last value sent differs.
    Celda(0, 2, 62, 1, 100);
    ins->midi.bancoset = 0;
    ins->midi.velocidadset = 0;
    ins->midi.panset = 0;
    Borra();
    Fila();
    EXPECT_EQ(Palabras(drivers[1]), (std::vector<uint32_t>{Off(3, 61), On(3, 62, 100)}));
    // The record is what was last sent on this device and channel, so switching the settings off
    // leaves it as it was. 0xFFFF in it means that nothing was sent yet, and devices beyond 255 or
    // channels beyond 15 have no record.
    TEstadoMIDI* e = m->DameEstadoMIDI(1, 3);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->banco, 0x0103);
    EXPECT_EQ(e->programa, 5);
    EXPECT_EQ(e->volumen, 90);
    EXPECT_EQ(e->balance, 40);
    // Another channel of the same device has its own record.
    EXPECT_EQ(m->DameEstadoMIDI(1, 4)->programa, 0xFFFF);
    EXPECT_EQ(m->DameEstadoMIDI(256, 0), nullptr);
    EXPECT_EQ(m->DameEstadoMIDI(0, 16), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Effects as controllers

TEST_F(MidiOut, AMappedEffectGoesOutAsAControllerInsteadOfRunning) {
    // The table is indexed by the effect's number and holds the controller's number; 255 means
    // that the effect is not mapped. Here effect 0x0A, a volume slide, becomes controller 74.
    ins->midi.controladores[0x0A] = 74;
    Instrumento(1, true);  // instrument 2: samples only
    Celda(0, 0, 60, 1, 32);
    Celda(0, 1, kNotaVacia, 0, kVolumenVacio, 0x0A, 0x20);
    Celda(0, 2, kNotaVacia, 0, kVolumenVacio, 0x0A, 0xF0);
    Celda(1, 0, 60, 2, 32);
    Celda(1, 1, kNotaVacia, 0, kVolumenVacio, 0x0A, 0x20);
    HastaFila(1);
    EXPECT_EQ(Palabras(drivers[1]).back(), CC(3, 74, 0x20));
    Fila();
    EXPECT_EQ(Palabras(drivers[1]).back(), CC(3, 74, 127));  // a data byte never reaches 128
    EXPECT_EQ(m->DameCanal(0)->volcelda, 32);                // no slide
    // Parameter 0x20 slides the volume up by 4 on five of the row's six ticks, so 32 becomes 52.
    // Channel 0 has the same command but its volume stays at 32, since the command was sent as a
    // controller.
    EXPECT_EQ(m->DameCanal(1)->volcelda, 32 + 5 * 4);        // no MIDI note: the slide runs
    // After the note ends the command runs again.
    Celda(0, 3, kNotaKeyOff, 0);
    Celda(0, 4, kNotaVacia, 0, kVolumenVacio, 0x0C, 0x10);
    ins->midi.controladores[0x0C] = 7;
    Fila();
    // The first row ends the note and the second has the mapped command 0x0C. With no MIDI note on
    // the channel it sets the volume to 16, and the note-off stays the last message.
    Fila();
    EXPECT_EQ(Palabras(drivers[1]).back(), Off(3, 60));
    EXPECT_EQ(m->DameCanal(0)->volcelda, 0x10);
}

TEST_F(MidiOut, OnlyEffectsUpTo15WithAControllerAreTaken) {
    ins->midi.controladores[3] = 20;
    Celda(0, 0, 60, 1, 100);
    HastaFila(0);
    // The numbers were copied when the note started: later edits do not reach this note.
    std::memset(ins->midi.controladores, 255, sizeof ins->midi.controladores);
    const TNotaMIDI* n = m->DameNotaMIDI(0);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->sonando, 1);
    Borra();
    // True means that the effect was taken and must not run. Effect 3 had controller 20 when the
    // note started, effect 4 had none, 16 is past the table, and -1 and 64 are outside the 64
    // channels.
    EXPECT_TRUE(m->CanalAplicaControladorMidi(0, 3, 1, 0));
    EXPECT_FALSE(m->CanalAplicaControladorMidi(0, 4, 1, 0));
    EXPECT_FALSE(m->CanalAplicaControladorMidi(0, 16, 1, 0));
    EXPECT_FALSE(m->CanalAplicaControladorMidi(-1, 3, 1, 0));
    EXPECT_FALSE(m->CanalAplicaControladorMidi(64, 3, 1, 0));
    EXPECT_FALSE(m->CanalAplicaControladorMidi(1, 3, 1, 0));  // no note on that channel
    EXPECT_EQ(Palabras(drivers[1]), std::vector<uint32_t>{CC(3, 20, 1)});
    EXPECT_EQ(m->DameNotaMIDI(64), nullptr);
    EXPECT_EQ(m->DameNotaMIDI(-1), nullptr);
    ins->midi.controladores[15] = 200;  // a number a file left out of range
    // A new note is needed for the changed table to count. Controller 200 and value 0x99, which is
    // 153, are then both held to 127.
    Celda(0, 1, 61, 1, 100);
    Fila();
    Borra();
    EXPECT_TRUE(m->CanalAplicaControladorMidi(0, 15, 0x99, 0));
    EXPECT_EQ(Palabras(drivers[1]), std::vector<uint32_t>{CC(3, 127, 127)});
}

// ---------------------------------------------------------------------------------------------
// Synths as devices

TEST_F(MidiOut, SynthNotesReachTheSongsSynth) {
    auto* synth = new SynthNotas;  // its adapter is never bound by the synth itself
    cancion->PonSynth(3, synth);
    // With synthdevice set, midi.synth chooses the target and midi.device is not used, so device 1
    // receives nothing although it is still set. Synth slots are devices from 128 on, which makes
    // slot 3 device 131.
    ins->synthdevice = 1;
    ins->midi.synth = 3;
    ins->midi.controladores[0x0A] = 74;
    Celda(0, 0, 60, 1, 100);
    Celda(0, 1, kNotaVacia, 0, 100, 0x0A, 0x20);
    Celda(0, 2, kNotaKeyOff, 0);
    HastaFila(0);
    EXPECT_EQ(synth->on, (std::vector<SynthNotas::Nota>{{60, 100, 0}}));
    Fila();
    // The controller is swallowed by the synth and the effect consumed: no slide.
    EXPECT_EQ(m->DameCanal(0)->volcelda, 100);
    Fila();
    EXPECT_EQ(synth->off, std::vector<int>{60});
    EXPECT_EQ(TotalMensajes(), 0u);
    EXPECT_EQ(m->GetMidiOutDrv(128 + 3), synth->DameMIDIOut());
    EXPECT_EQ(synth->DameMIDIOut()->DameSynth(), synth);
}

TEST_F(MidiOut, ASynthDeviceWithAnEmptySlotSendsNothingAndTheSamplePlays) {
    ins->synthdevice = 1;
    ins->midi.synth = 4;
    Celda(0, 0, 60, 1, 100);
    Celda(0, 1, kNotaVacia, 0, kVolumenVacio, 0x0A, 0x20);
    ins->midi.controladores[0x0A] = 74;
    HastaFila(1);
    // With no synth in slot 4 the note is not marked as sounding. That mark decides whether
    // effects are taken as controllers, so the slide of row 1 runs as usual and 100 becomes 120.
    EXPECT_EQ(TotalMensajes(), 0u);
    EXPECT_TRUE(m->DimeCanalActivo(0));
    EXPECT_EQ(m->DameNotaMIDI(0)->sonando, 0);
    Fila();
    EXPECT_EQ(m->DameCanal(0)->volcelda, 100 + 5 * 4);  // not consumed: the slide ran
}

TEST_F(MidiOut, ASynthSlotEmptiedUnderASoundingNoteIsNotReached) {
    auto* synth = new SynthNotas;
    cancion->PonSynth(3, synth);
    ins->synthdevice = 1;
    ins->midi.synth = 3;
    ins->midi.controladores[0x0A] = 74;
    Celda(0, 0, 60, 1, 32);
    Celda(0, 1, kNotaVacia, 0, kVolumenVacio, 0x0A, 0x20);
    HastaFila(0);
    ASSERT_EQ(synth->on.size(), 1u);
    // The pointer synth must not be used after this line. The channel still has a note marked as
    // sounding for slot 3, so the mixer has to look the slot up again instead of keeping the
    // adapter from the note-on.
    cancion->PonSynth(3, nullptr);  // the synth is gone while its note sounds
    Fila();
    // Five more ticks let the slide of row 1 finish: 32 + 5 * 4 = 52.
    for (int i = 1; i < kVelocidad; i++) ::HazTick();
    EXPECT_EQ(m->DameCanal(0)->volcelda, 32 + 5 * 4);  // the command ran as an effect
    sp->Stop(false, 0);
    EXPECT_EQ(m->DameNotaMIDI(0)->sonando, 0);  // nothing left that could be reached
    EXPECT_EQ(TotalMensajes(), 0u);
}

TEST(MidiOutSynth, TheAdapterPassesNotesAndSwallowsTheRest) {
    SynthNotas synth;
    C_DrvMIDIOutSynth* a = synth.DameMIDIOut();
    a->PlayNoteInTail(60, 3, 100, 0);  // not bound yet: nothing
    EXPECT_TRUE(synth.on.empty());
    EXPECT_EQ(a->Init(&synth), 0);
    // Init with a device number is accepted and leaves the binding to the synth alone, as the next
    // note shows. Channel and time are dropped on the way: the synth gets note, velocity and a
    // detune of 0.
    EXPECT_EQ(a->Init(7u), 0);
    a->PlayNoteInTail(60, 3, 100, 12);
    a->SetProgramInTail(3, 5, 12);
    a->SetControllerInTail(3, 7, 100, 12);
    a->SendTailMessages(20);
    a->SetDelay(30);
    a->StopNoteInTail(60, 3, 14);
    EXPECT_EQ(synth.on, (std::vector<SynthNotas::Nota>{{60, 100, 0}}));
    EXPECT_EQ(synth.off, std::vector<int>{60});
    EXPECT_EQ(a->GetName(), nullptr);
    // The delay set to 30 above is not kept, and the messages sent leave no last send time.
    EXPECT_EQ(a->GetDelay(), 0u);
    EXPECT_EQ(a->GetLastSend(), 0u);
}

// ---------------------------------------------------------------------------------------------
// The MIDI note belongs to the channel; stop and panic end it

TEST_F(MidiOut, KeyOffReachesTheNoteAfterTheVoiceMovedToAVirtualVoice) {
    // Whether the old sample voice is cut or released must make no difference to the MIDI side,
    // since the note is kept by channel and not by voice. The second round has no program change
    // because the cache lasts through both rounds.
    for (int death : {0, 1}) {
        ins->SetNoteDeath(death);
        Celda(0, 0, 60, 1, 100);
        Celda(0, 1, 62, 1, 100);  // the sounding sample voice leaves for a virtual voice
        Celda(0, 2, kNotaKeyOff, 0);
        Borra();
        HastaFila(2);
        std::vector<uint32_t> esperado = {On(3, 60, 100), Off(3, 60), On(3, 62, 100), Off(3, 62)};
        if (death == 0) esperado.insert(esperado.begin(), Prog(3, 5));  // the first note only
        EXPECT_EQ(Palabras(drivers[1]), esperado) << death;
    }
}

TEST_F(MidiOut, StopHardStopAndPanicSwitchEverySoundingNoteOff) {
    C_Instrumento* otro = Instrumento(1, true);
    otro->midi.on = 1;
    otro->midi.device = 17;  // past the first sixteen devices
    otro->midi.canal = 9;
    Celda(0, 0, 60, 1, 100);
    Celda(1, 0, 70, 2, 100);
    // Channels 0 and 2 play the same instrument and so share device 1, channel 3. Their notes are
    // still kept apart, and a stop has to send one note-off for each.
    Celda(2, 0, 72, 1, 100);
    Celda(0, 1, 61, 1, 100);  // channel 0's voice moves to a virtual voice
    const std::vector<std::function<void()>> paradas = {
        [&] { sp->Stop(false, 0); },
        [&] { sp->Stop(false, 1); },
        [&] { sp->Panic(); },
        [&] { m->StopTodo(); },
    };
    for (size_t i = 0; i < paradas.size(); i++) {
        HastaFila(1);
        Borra();
        paradas[i]();
        std::vector<uint32_t> d1 = Palabras(drivers[1]);
        // Sorted because the order in which the channels are stopped is not part of the check.
        std::sort(d1.begin(), d1.end());
        EXPECT_EQ(d1, (std::vector<uint32_t>{Off(3, 61), Off(3, 72)})) << i;
        EXPECT_EQ(Palabras(drivers[17]), std::vector<uint32_t>{Off(9, 70)}) << i;
        for (int ch = 0; ch < 3; ch++) EXPECT_EQ(m->DameNotaMIDI(ch)->sonando, 0) << i;
        // Nothing is left to switch off twice.
        Borra();
        // Stopping again sends nothing, as the first stop cleared the sounding mark of the
        // channels.
        paradas[i]();
        EXPECT_EQ(TotalMensajes(), 0u) << i;
    }
}

TEST_F(MidiOut, AMutedChannelEndsItsMidiNote) {
    Celda(0, 0, 60, 1, 100);
    Celda(0, 1, 62, 1, 100);
    HastaFila(0);
    // The mute comes while note 60 sounds. When the next row is read the old note is ended and the
    // new one, 62, is not sent.
    sp->PonCanalMute(0, true);
    Borra();
    Fila();
    EXPECT_EQ(Palabras(drivers[1]), std::vector<uint32_t>{Off(3, 60)});
}

// ---------------------------------------------------------------------------------------------
// Values a file may leave out of range

TEST_F(MidiOut, DataBytesAreHeldToSevenBits) {
    ins->midi.programa = 200;
    ins->midi.bancoset = 1;
    ins->midi.banco = 0x3FFF;
    ins->midi.velocidadset = 1;
    ins->midi.velocidad = 200;
    ins->midi.panset = 1;
    ins->midi.pan = 255;
    ins->midi.canal = 40;
    Celda(0, 0, 60, 1, 100);
    HastaFila(0);
    // Bank 0x3FFF splits into 255 and 63, and the low part is held to 127. Program, volume and
    // balance also end at 127. Channel 40 becomes 15, the highest one, instead of spilling into
    // the status bits.
    EXPECT_EQ(Palabras(drivers[1]), (std::vector<uint32_t>{CC(15, 32, 127), CC(15, 0, 63), Prog(15, 127),
                                                           CC(15, 7, 127), CC(15, 8, 127), On(15, 60, 100)}));
    EXPECT_EQ(m->DameNotaMIDI(0)->canal, 15);
}

TEST_F(MidiOut, EveryDeviceAndChannelStaysInsideTheCache) {
    uint8_t ctrl[16];
    std::memset(ctrl, 255, sizeof ctrl);
    auto* synth = new SynthNotas;
    cancion->PonSynth(127, synth);
    // Device 255 is synth slot 127. Note 200 and velocity 250 arrive as 127 and channel 99 is
    // taken as 15. The last three values are volume, balance and bank, where 0xFFFF stands for
    // nothing to send.
    m->PlayMidiOutNote(5, 255, 200, 99, 250, 240, 1, 0, ctrl, 0x1234, 0x5678, 0xFEDC);
    EXPECT_EQ(synth->on, (std::vector<SynthNotas::Nota>{{127, 127, 0}}));
    TEstadoMIDI* e = m->DameEstadoMIDI(255, 15);
    ASSERT_NE(e, nullptr);
    // The cache keeps program and bank as they were given; the limit to seven bits applies to the
    // bytes sent.
    EXPECT_EQ(e->programa, 240);
    EXPECT_EQ(e->banco, 0xFEDC);
    m->PlayMidiOutNote(64, 1, 60, 0, 100, 0, 1, 0, ctrl, 0xFFFF, 0xFFFF, 0xFFFF);  // no such voice
    m->StopMidiOutNote(64, 0);
    m->StopMidiOutNote(255, 0);
    EXPECT_EQ(TotalMensajes(), 0u);
    m->StopMidiOutNote(5, 0);
    // The note-off carries the clamped note 127, the one the synth was given, and not the 200 of
    // the call.
    EXPECT_EQ(synth->off, std::vector<int>{127});
}

TEST_F(MidiOut, TheNoteHelperClampsASynthNumberFromAFile) {
    auto* synth = new SynthNotas;
    cancion->PonSynth(127, synth);
    ins->synthdevice = 1;
    ins->midi.synth = 200;
    // Synth number 200 is held to 127, so the note lands in the last slot. The arguments are the
    // instrument's slot, note, velocity, voice and time.
    sp->EnviaNotaMIDI(0, 60, 100, 2, 0);
    EXPECT_EQ(synth->on, (std::vector<SynthNotas::Nota>{{60, 100, 0}}));
    // No MIDI output, no instrument, a voice outside the channels: nothing.
    ins->midi.on = 0;
    sp->EnviaNotaMIDI(0, 61, 100, 2, 0);
    sp->EnviaNotaMIDI(50, 61, 100, 2, 0);
    ins->midi.on = 1;
    sp->EnviaNotaMIDI(0, 61, 100, 64, 0);
    sp->EnviaNotaMIDI(0, 61, 100, -1, 0);
    EXPECT_EQ(synth->on.size(), 1u);
    EXPECT_EQ(TotalMensajes(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Devices

TEST_F(MidiOut, EveryDriverIsFlushedAfterEachBlock) {
    FakeClock::Set(777);
    // One block is enough: each driver is asked once to send what is due at 777, also those that
    // received no message.
    m->Mezcla(32);
    for (int d = 0; d < kNumDevices; d++) EXPECT_EQ(drivers[d]->envios, std::vector<uint32_t>{777}) << d;
}

TEST_F(MidiOut, DeviceQueries) {
    auto* synth = new SynthNotas;
    cancion->PonSynth(0, synth);
    for (int d = 0; d < kNumDevices; d++) EXPECT_EQ(m->GetMidiOutDrv(d), drivers[d]) << d;
    EXPECT_EQ(m->GetMidiOutDrv(kNumDevices), nullptr);
    EXPECT_EQ(m->GetMidiOutDrv(128), synth->DameMIDIOut());
    EXPECT_EQ(m->GetMidiOutDrv(129), nullptr);
    EXPECT_EQ(m->GetMidiOutDrv(-1), nullptr);
    EXPECT_EQ(m->GetMidiOutDrv(256), nullptr);

    drivers[4]->nombre = "Port 4";
    drivers[4]->lastsend = 99;
    m->SetDelayMIDI(4, 25);
    EXPECT_EQ(m->GetDelayMIDI(4), 25);
    EXPECT_EQ(m->GetLastSendMIDIOut(4), 99u);
    EXPECT_STREQ(m->DameNombreDeviceMIDIOut(4), "Port 4");
    EXPECT_STREQ(sp->DameNombreDeviceMIDIOut(4), "Port 4");
    m->SetDelayMIDI(4, -5);
    EXPECT_EQ(m->GetDelayMIDI(4), 0);
    // No driver: zero and null, also for the synth devices.
    for (int d : {kNumDevices, 128, 200, 255, -1, 256}) {
        m->SetDelayMIDI(d, 10);
        EXPECT_EQ(m->GetDelayMIDI(d), 0) << d;
        EXPECT_EQ(m->GetLastSendMIDIOut(d), 0u) << d;
        EXPECT_EQ(m->GetLastGetMIDIIn(d), 0u) << d;
    }
    for (int d : {kNumDevices, 128, 255}) {
        EXPECT_EQ(m->DameNombreDeviceMIDIOut(static_cast<uint8_t>(d)), nullptr) << d;
        EXPECT_EQ(m->DameNombreDeviceMIDIIn(static_cast<uint8_t>(d)), nullptr) << d;
    }
}

TEST(MidiOutEntrada, InputDriverQueries) {
    FakePlatform::Reset();
    FakePlatform::numMidiIn = 2;
    C_Mixer m;
    ASSERT_EQ(m.Init(3, 0, nullptr, nullptr, nullptr, 44100), 0);
    auto entradas = CFakeMidiIn::Vivos();
    ASSERT_EQ(entradas.size(), 2u);
    entradas[1]->Push(0x90, 321);
    uint32_t msg = 0;
    // The answer below is the time of the message taken here, 321, so the message has to be read
    // first.
    entradas[1]->GetMsg(&msg);
    EXPECT_EQ(m.GetLastGetMIDIIn(1), 321u);
    EXPECT_STREQ(m.DameNombreDeviceMIDIIn(0), "Fake MIDI In");
    EXPECT_EQ(m.DameNombreDeviceMIDIIn(2), nullptr);
    EXPECT_EQ(m.GetMidiInDrv(1), entradas[1]);
    EXPECT_EQ(m.GetMidiInDrv(256), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Machine callbacks: nobody hands them out, every call answers nothing

TEST(MidiOutCallbacks, EveryOperationAnswersNothing) {
    C_Mixer m;
    CMICallbacks* cb = m.DameMICallbacks();
    ASSERT_NE(cb, nullptr);
    // Set to 7 beforehand, so that a write through the references by GetEnvPoint would show.
    uint16_t x = 7, y = 7;
    int flags = 7;
    EXPECT_EQ(cb->GetWave(0), nullptr);
    EXPECT_EQ(cb->GetWaveLevel(0, 1), nullptr);
    cb->MessageBox("text");
    cb->Lock();
    cb->Unlock();
    EXPECT_EQ(cb->GetWritePos(), 0);
    EXPECT_EQ(cb->GetPlayPos(), 0);
    EXPECT_EQ(cb->GetAuxBuffer(), nullptr);
    cb->ClearAuxBuffer();
    EXPECT_EQ(cb->GetFreeWave(), 0);
    EXPECT_FALSE(cb->AllocateWave(1, 100, "w"));
    cb->ScheduleEvent(1, 2);
    cb->MidiOut(0, 0x90);
    EXPECT_EQ(cb->GetOscillatorTable(0), nullptr);
    EXPECT_EQ(cb->GetEnvSize(0, 0), 0);
    EXPECT_FALSE(cb->GetEnvPoint(0, 0, 0, x, y, flags));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(flags, 7);
    EXPECT_EQ(cb->GetNearestWaveLevel(0, 60), nullptr);
    cb->SetNumberOfTracks(4);
    EXPECT_EQ(cb->CreatePattern("p", 16), nullptr);
    EXPECT_EQ(cb->GetPattern(0), nullptr);
    EXPECT_EQ(cb->GetPatternName(nullptr), nullptr);
    cb->RenamePattern("a", "b");
    cb->DeletePattern(nullptr);
    EXPECT_EQ(cb->GetPatternData(nullptr, 0, 0, 0, 0), 0);
    cb->SetPatternData(nullptr, 0, 0, 0, 0, 1);
    EXPECT_EQ(cb->CreateSequence(), nullptr);
    cb->DeleteSequence(nullptr);
    EXPECT_EQ(cb->GetSequenceData(0), 0);
    cb->SetSequenceData(0, 1);
    char buf[4] = {1, 2, 3, 4};
    // The first byte is still 1 afterwards: Read leaves the buffer it is given as it was.
    m.DameMachineDataInput()->Read(buf, 4);
    EXPECT_EQ(buf[0], 1);
}

}  // namespace
