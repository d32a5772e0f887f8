// Pattern commands played through the real replayer on the fake platform: each test writes a few
// rows into channel 0, plays them with HazTick and reads the voice after the row and after every
// later tick.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/sndplayer.h"
#include "plugins/host/plugin.h"
#include "tests/platform/fake/fake_platform.h"

namespace {

constexpr int kVelocidad = 6;
constexpr int kLargoSample = 4096;
constexpr int kVolSample = 64;

// Period of a note with finetune 0.
int P(int nota) { return 7680 - 64 * nota; }

struct Fila {
    uint8_t nota = kNotaVacia;
    uint8_t ins = 0;
    uint16_t vol = kVolumenVacio;
    uint8_t ef = 0;
    uint8_t par = 0;
};

// A note with instrument 1 (and maybe a volume and a command), and a cell with only a command.
Fila N(uint8_t nota, uint16_t vol = kVolumenVacio, uint8_t ef = 0, uint8_t par = 0) { return {nota, 1, vol, ef, par}; }
Fila E(uint8_t ef, uint8_t par) { return {kNotaVacia, 0, kVolumenVacio, ef, par}; }
Fila V(uint16_t vol) { return {kNotaVacia, 0, vol, 0, 0}; }
const Fila kVacia{};

class EfectoSimple : public CEffect {
public:
    explicit EfectoSimple(bool encendido) { on = encendido; }
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override { return 0; }
    void UnInit() override {}
    const char* GetPath() override { return ""; }
};

class Efectos : public ::testing::Test {
protected:
    void SetUp() override {
        FakePlatform::Reset();
        sp = std::make_unique<C_SndPlayer>();
        ASSERT_EQ(sp->Init(nullptr, 2, 0, nullptr, 44100), 0);
        m = sp->DameMixer();
        cancion = new C_Cancion;
        cancion->PonBPM(125);
        cancion->PonTempo(kVelocidad);
        cancion->PonNumCanales(4);
        cancion->AnyadePatron(new C_Patron);
        cancion->PonOrdenPatrones(0, 0);
        cancion->PonTamOrdenPatrones(1);
        cancion->PonRestart(0);
        sp->ActivaCancion(cancion);
        ins = NuevoInstrumento(0);
    }
    void TearDown() override { sp->UnInit(); }

    // An instrument in slot (0-based) with one mono sample of kLargoSample values for all notes.
    C_Instrumento* NuevoInstrumento(int slot, int8_t finetune = 0, int8_t relnota = 0) {
        auto* i = new C_Instrumento;
        auto* s = new C_Sample;
        std::vector<float> datos(kLargoSample, 1000.0f);
        EXPECT_TRUE(s->PonMuestra(datos.data(), kLargoSample, 1, false));
        s->PonVolumen(kVolSample);
        s->PonFineTune(finetune);
        s->PonRelNota(relnota);
        i->PonSample(0, s, true);
        i->PonNumSamples(1);
        cancion->PonInstrumento(static_cast<unsigned short>(slot), i);
        return i;
    }

    void Pon(int ch, int linea, const Fila& f) {
        C_PosTrack* c = cancion->DamePatron(0)->DamePosTrack(ch, linea);
        ASSERT_NE(c, nullptr);
        c->nota = f.nota;
        c->instrumento = f.ins;
        c->volumen = f.vol;
        c->efecto = f.ef;
        c->parametro = f.par;
    }
    void Pon(int ch, const std::vector<Fila>& filas) {
        for (size_t i = 0; i < filas.size(); i++) Pon(ch, static_cast<int>(i), filas[i]);
    }

    // Plays from row 0 and samples f once the row is read and after each later tick: six values
    // a row, and last the read of the row after them. antes runs before every tick.
    std::vector<int> Serie(int filas, const std::function<int()>& f, const std::function<void()>& antes = {}) {
        sp->Play(0);
        for (int i = 1; i < kVelocidad; i++) ::HazTick();
        if (antes) antes();
        ::HazTick();
        std::vector<int> v{f()};
        for (int i = 0; i < filas * kVelocidad; i++) {
            if (antes) antes();
            ::HazTick();
            v.push_back(f());
        }
        return v;
    }

    // Plays rows until row n has been read (the ticks of earlier rows all ran).
    void HastaFila(int n) {
        sp->Play(0);
        for (int i = 0; i < kVelocidad * (n + 1); i++) ::HazTick();
    }

    int Periodo(int ch = 0) { return static_cast<int>(m->DamePeriodoCanal(ch)); }
    int VolCelda(int ch = 0) { return m->DameCanal(ch)->volcelda; }
    int VolMixer(int ch = 0) { return static_cast<int>(m->DameCanal(ch)->objvolumen); }
    int Posicion(int ch = 0) { return static_cast<int>(m->DamePosSampleCanal(ch)); }
    // Moves the read position of a sounding voice on, as mixing would.
    void Avanza(int ch = 0) {
        C_CanalMixer* v = m->DameCanal(ch);
        if (v->activo && v->pos) v->pos += 100;
    }

    std::unique_ptr<C_SndPlayer> sp;
    C_Mixer* m = nullptr;
    C_Cancion* cancion = nullptr;
    C_Instrumento* ins = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Pitch: arpeggio, portamentos, tone portamento, vibrato

struct CasoPeriodo {
    std::string nombre;
    std::vector<Fila> filas;
    std::vector<int> periodos;  // six a row, then the read of the next (empty) row
    int8_t finetune = 0;
};

std::ostream& operator<<(std::ostream& os, const CasoPeriodo& c) { return os << c.nombre; }

class Periodos : public Efectos, public ::testing::WithParamInterface<CasoPeriodo> {};

TEST_P(Periodos, TickByTick) {
    const CasoPeriodo& c = GetParam();
    ins = NuevoInstrumento(0, c.finetune);
    Pon(0, c.filas);
    const int filas = static_cast<int>(c.filas.size());
    EXPECT_EQ(Serie(filas, [&] { return Periodo(); }), c.periodos);
}

// With finetune -16 every period of a note lies 8 units above the plain one.
INSTANTIATE_TEST_SUITE_P(
    Efectos, Periodos,
    ::testing::Values(
        // The low nibble comes first, then the high one; the next row puts the base note back.
        CasoPeriodo{"Arpeggio",
                    {N(48, kVolumenVacio, 0x00, 0x47)},
                    {P(48), P(55), P(52), P(48), P(55), P(52), P(48)}},
        // The period setters turn (48, -16) into (47, +112): each step must keep the pitch the
        // arpeggio started from, on this row and on a following arpeggio row.
        CasoPeriodo{"ArpeggioWithNegativeFinetune",
                    {N(48, kVolumenVacio, 0x00, 0x47), E(0x00, 0x47)},
                    {P(48) + 8, P(55) + 8, P(52) + 8, P(48) + 8, P(55) + 8, P(52) + 8,
                     P(48) + 8, P(55) + 8, P(52) + 8, P(48) + 8, P(55) + 8, P(52) + 8, P(48) + 8},
                    -16},
        CasoPeriodo{"PortamentoUpWithMemory",
                    {N(48, kVolumenVacio, 0x01, 0x10), E(0x01, 0x00)},
                    {4608, 4544, 4480, 4416, 4352, 4288, 4288, 4224, 4160, 4096, 4032, 3968, 3968}},
        // Up and down keep separate memories.
        CasoPeriodo{"PortamentoDownWithMemory",
                    {N(48, kVolumenVacio, 0x01, 0x10), N(48, kVolumenVacio, 0x02, 0x08), E(0x02, 0x00)},
                    {4608, 4544, 4480, 4416, 4352, 4288, 4608, 4640, 4672, 4704, 4736, 4768, 4768, 4800, 4832,
                     4864, 4896, 4928, 4928}},
        CasoPeriodo{"PortamentoStopsAtPeriodZero",
                    {N(95, kVolumenVacio, 0x01, 0xFF)},
                    {P(95), P(95) - 1020, 0, 0, 0, 0, 0}},
        CasoPeriodo{"FinePortamentoOnTheRowOnly",
                    {N(48, kVolumenVacio, 0x0E, 0x13), E(0x0E, 0x25)},
                    {4596, 4596, 4596, 4596, 4596, 4596, 4616, 4616, 4616, 4616, 4616, 4616, 4616}},
        // The cell's note is the target and is not played; the speed is remembered.
        CasoPeriodo{"TonePortamento",
                    {N(48), {50, 0, kVolumenVacio, 0x03, 0x08}, {48, 0, kVolumenVacio, 0x03, 0x00}},
                    {4608, 4608, 4608, 4608, 4608, 4608, 4608, 4576, 4544, 4512, 4480, 4480, 4480, 4512, 4544,
                     4576, 4608, 4608, 4608}},
        // Tone portamento goes to the target's period with the sample's finetune.
        CasoPeriodo{"TonePortamentoKeepsTheFinetune",
                    {N(48), {49, 0, kVolumenVacio, 0x03, 0x20}},
                    {4616, 4616, 4616, 4616, 4616, 4616, 4616, P(49) + 8, P(49) + 8, P(49) + 8, P(49) + 8, P(49) + 8,
                     P(49) + 8},
                    -16},
        // 0x40 has no depth: the remembered one goes on; the row after restores the start.
        CasoPeriodo{"VibratoAndItsNibbleMemory",
                    {N(48, kVolumenVacio, 0x04, 0x48), E(0x04, 0x40)},
                    {4608, 4608, 4632, 4652, 4664, 4668, 4668, 4664, 4652, 4632, 4608, 4584, 4608}},
        // The word of 0x06 carries the empty volume-slide memory: the vibrato still counts as
        // running, so its centre does not wander to where the last tick left it.
        CasoPeriodo{"VibratoWithAnEmptyVolumeSlideKeepsItsCentre",
                    {N(48, kVolumenVacio, 0x04, 0x48), E(0x06, 0x00), E(0x06, 0x00)},
                    {4608, 4608, 4632, 4652, 4664, 4668, 4668, 4664, 4652, 4632, 4608, 4584, 4584, 4564, 4552,
                     4548, 4552, 4564, 4608}}),
    [](const ::testing::TestParamInfo<CasoPeriodo>& i) { return i.param.nombre; });

TEST_F(Efectos, ArpeggioAndTonePortamentoNeedSomethingToWorkOn) {
    // A silent voice takes no arpeggio; tone portamento without any target does nothing, not even
    // remember its speed.
    Pon(0, {E(0x00, 0x47), E(0x03, 0x05)});
    HastaFila(0);
    EXPECT_EQ(sp->DameCanalEfectos(0)->efecto, 0);
    for (int i = 0; i < kVelocidad; i++) ::HazTick();
    EXPECT_EQ(sp->DameCanalEfectos(0)->efecto, 0);
    EXPECT_EQ(sp->DameCanalEfectos(0)->memportavel, 0);
    EXPECT_EQ(sp->DameCanalEfectos(0)->portaobjetivo, -1);
}

TEST_F(Efectos, TonePortamentoDoesNotRestartTheNote) {
    Pon(0, {N(48), {50, 0, kVolumenVacio, 0x03, 0x08}});
    HastaFila(0);
    C_CanalMixer* voz = m->DameCanal(0);
    voz->pos += 300;
    for (int i = 0; i < kVelocidad; i++) ::HazTick();
    EXPECT_EQ(m->DameCanal(0), voz);
    EXPECT_EQ(Posicion(), 300);
    EXPECT_EQ(sp->DameCanalEfectos(0)->portaobjetivo, 50);
}

// ---------------------------------------------------------------------------------------------
// Volume: slides with their shared memory, fine slides, the volume column, note cut, tremolo

struct CasoVolumen {
    std::string nombre;
    std::vector<Fila> filas;
    std::vector<int> volumenes;  // cell volume (and mixer volume): six a row, then the next read
};

std::ostream& operator<<(std::ostream& os, const CasoVolumen& c) { return os << c.nombre; }

class Volumenes : public Efectos, public ::testing::WithParamInterface<CasoVolumen> {};

TEST_P(Volumenes, TickByTick) {
    const CasoVolumen& c = GetParam();
    Pon(0, c.filas);
    const int filas = static_cast<int>(c.filas.size());
    std::vector<int> mixer;
    const std::vector<int> celda = Serie(filas, [&] {
        mixer.push_back(VolMixer());
        return VolCelda();
    });
    EXPECT_EQ(celda, c.volumenes);
    // Envelope and fade-out are full: the mixer gets the cell volume itself.
    EXPECT_EQ(mixer, c.volumenes);
}

INSTANTIATE_TEST_SUITE_P(
    Efectos, Volumenes,
    ::testing::Values(
        // 0x30 is remembered; 0x33 (both nibbles) and 0x00 leave the memory as it is.
        CasoVolumen{"SlideMemory",
                    {N(48, 32, 0x0A, 0x30), E(0x0A, 0x33), E(0x0A, 0x00), E(0x0A, 0x00)},
                    {32, 38, 44, 50, 56, 62, 62, 68, 74, 80, 86, 92, 92, 98, 104, 110, 116, 122, 122, 128, 128,
                     128, 128, 128, 128}},
        // With nothing remembered those rows slide nothing; 0x05, 0x06 and 0x0A share the memory.
        CasoVolumen{"SlideMemoryIsSharedAndStartsEmpty",
                    {N(48, 32, 0x0A, 0x33), E(0x05, 0x00), E(0x06, 0x02), E(0x0A, 0x00)},
                    {32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 28, 24, 20, 16, 12, 12, 8, 4, 0, 0, 0, 0}},
        CasoVolumen{"FineSlidesActOnTheRowOnly",
                    {N(48, 40, 0x0E, 0xA3), E(0x0E, 0xB5), E(0x0E, 0xA0)},
                    {46, 46, 46, 46, 46, 46, 36, 36, 36, 36, 36, 36, 36, 36, 36, 36, 36, 36, 36}},
        // 0x8065: command 6, value 5, down 10 a tick; 129 changes nothing; command 7 slides up.
        CasoVolumen{"VolumeColumnSlides",
                    {N(48, 0x8065), V(kVolumenVacio), V(0x8075), V(0x807F)},
                    {64, 54, 44, 34, 24, 14, 14, 14, 14, 14, 14, 14, 14, 24, 34, 44, 54, 64, 64, 94, 124, 128, 128,
                     128, 128}},
        // EC0 cuts on tick 1; a cut at tick speed or later never comes.
        CasoVolumen{"NoteCut",
                    {N(48, 64, 0x0E, 0xC2), N(48, 64, 0x0E, 0xC0), N(48, 64, 0x0E, 0xC6)},
                    {64, 64, 0, 0, 0, 0, 64, 0, 0, 0, 0, 0, 64, 64, 64, 64, 64, 64, 64}},
        // A note that starts with tremolo is heard on its own row: the tremolo works around the
        // note's volume, not around the mixer's volume that is still ramping in from 0.
        CasoVolumen{"TremoloOnTheNotesOwnRow",
                    {N(48, 64, 0x07, 0x48)},
                    {64, 64, 88, 108, 122, 126, 126}},
        // Around a low volume both ends are held: never above 128, never wrapped below 0.
        CasoVolumen{"TremoloIsClamped",
                    {N(48, 20, 0x07, 0x8F), E(0x07, 0x00)},
                    {20, 20, 104, 128, 104, 20, 20, 0, 0, 0, 20, 104, 104}},
        CasoVolumen{"SetVolume",
                    {N(48, kVolumenVacio, 0x0C, 0x50), E(0x0C, 0xC8)},
                    {80, 80, 80, 80, 80, 80, 128, 128, 128, 128, 128, 128, 128}}),
    [](const ::testing::TestParamInfo<CasoVolumen>& i) { return i.param.nombre; });

// ---------------------------------------------------------------------------------------------
// Notes in the row: retrigger, note delay, sample offset

TEST_F(Efectos, RetriggerRestartsTheNoteEveryXTicks) {
    struct Caso {
        uint8_t par;
        std::vector<int> posiciones;
    };
    const Caso casos[] = {
        {0x93, {0, 100, 200, 0, 100, 200, 300}},
        {0x92, {0, 100, 0, 100, 0, 100, 200}},
        {0x90, {0, 100, 200, 300, 400, 500, 600}},  // no interval: nothing
    };
    for (const Caso& c : casos) {
        Pon(0, 0, N(48, 64, 0x0E, c.par));
        EXPECT_EQ(Serie(1, [&] { return Posicion(); }, [&] { Avanza(); }), c.posiciones) << std::hex << int(c.par);
    }
    // The kept note starts with the row's volume again.
    Pon(0, 0, N(48, 40, 0x0E, 0x92));
    HastaFila(0);
    m->DameCanal(0)->volcelda = 7;
    ::HazTick();
    EXPECT_EQ(VolCelda(), 7);
    ::HazTick();
    EXPECT_EQ(VolCelda(), 40);
}

TEST_F(Efectos, NoteDelayPlaysTheNoteOnceOnTickX) {
    struct Caso {
        uint8_t par;
        std::vector<int> activo;
    };
    const Caso casos[] = {
        {0xD3, {0, 0, 0, 1, 1, 1, 1}},
        {0xD0, {0, 1, 1, 1, 1, 1, 1}},  // ED0 plays on tick 1
        {0xD6, {0, 0, 0, 0, 0, 0, 0}},  // x at the speed: never
    };
    for (const Caso& c : casos) {
        sp->Stop(false, 1);
        Pon(0, 0, N(48, 40, 0x0E, c.par));
        EXPECT_EQ(Serie(1, [&] { return m->DimeCanalActivo(0) ? 1 : 0; }), c.activo) << std::hex << int(c.par);
    }
    // Played once: after tick 3 the note runs on; it starts with the kept volume.
    sp->Stop(false, 1);
    Pon(0, 0, N(48, 40, 0x0E, 0xD3));
    EXPECT_EQ(Serie(1, [&] { return Posicion(); }, [&] { Avanza(); }), (std::vector<int>{0, 0, 0, 0, 100, 200, 300}));
    sp->Stop(false, 1);
    HastaFila(0);
    for (int i = 0; i < 3; i++) ::HazTick();
    EXPECT_EQ(VolCelda(), 40);
    EXPECT_EQ(sp->DameCanalEfectos(0)->efecto, 0);
    // A muted channel plays no delayed note.
    sp->PonCanalMute(0, true);
    sp->Stop(false, 1);
    EXPECT_EQ(Serie(1, [&] { return m->DimeCanalActivo(0) ? 1 : 0; }), (std::vector<int>{0, 0, 0, 0, 0, 0, 0}));
}

// A delayed note takes its row's volume-column value when it starts: the note still sounding
// (here one cut on the row before) keeps its own volume until the delay's tick.
TEST_F(Efectos, NoteDelayLeavesTheVolumeColumnToTheDelayedNote) {
    Pon(0, {N(48, 64, 0x0E, 0xC2), N(50, 40, 0x0E, 0xD3)});
    EXPECT_EQ(Serie(2, [&] { return VolCelda(); }),
              (std::vector<int>{64, 64, 0, 0, 0, 0, 0, 0, 0, 40, 40, 40, 40}));
    // A delayed row without a note: the value reaches the sounding note on the delay's tick.
    sp->Stop(false, 1);
    Pon(0, {N(48, 64), {kNotaVacia, 0, 20, 0x0E, 0xD2}});
    EXPECT_EQ(Serie(2, [&] { return VolCelda(); }),
              (std::vector<int>{64, 64, 64, 64, 64, 64, 64, 64, 20, 20, 20, 20, 20}));
}

TEST_F(Efectos, SampleOffsetJumpsInStepsOf256AndRemembers) {
    Pon(0, {N(48, kVolumenVacio, 0x09, 0x02), E(0x09, 0x00), E(0x09, 0x20)});
    HastaFila(0);
    EXPECT_EQ(Posicion(), 512);
    m->DameCanal(0)->pos += 488;
    for (int i = 0; i < kVelocidad; i++) ::HazTick();
    EXPECT_EQ(Posicion(), 512);  // 0x00: the remembered offset
    m->DameCanal(0)->pos += 488;
    for (int i = 0; i < kVelocidad; i++) ::HazTick();
    EXPECT_EQ(Posicion(), 1000);  // 8192 lies past the end of an unlooped sample: no jump
    EXPECT_EQ(sp->DameCanalEfectos(0)->memoffset, 0x20 * 256);
}

// ---------------------------------------------------------------------------------------------
// Panning, slots, filter

TEST_F(Efectos, PanningRestartsAndFollowsThePanEnvelope) {
    // Instrument 2's pan envelope: level 32 (centre) at 0, 64 at 1, 0 from 2 on.
    C_Instrumento* conenv = NuevoInstrumento(1);
    C_Enveloppe* env = conenv->DameEnvelope(ENV_PAN, 0);
    env->PonNumPuntos(3);
    env->PonPunto(0, 0, 32);
    env->PonPunto(1, 1, 64);
    env->PonPunto(2, 2, 0);
    env->PonActivo(1);
    struct Caso {
        uint8_t instrumento;
        Fila fila;  // row 1, under a note of the instrument in row 0
        int base;   // the pan set, kept as the envelope's base
        int pan;
    };
    // The command puts the envelope back to its start and steps it once; the tick steps it
    // again: level 64, that is base + the whole room towards the nearer side.
    const Caso casos[] = {
        {1, E(0x08, 0x40), 0x40, 0x40},  // no envelope: the pan as given
        {2, E(0x08, 0x40), 0x40, 128},
        {2, V(0x80C4), 0x40, 128},       // column C: 4 x 16, the same correction
        {2, E(0x08, 0x20), 0x20, 64},
        {2, E(0x08, 0x80), 0x80, 255},   // centre plus its full width is held at hard right
    };
    for (const Caso& c : casos) {
        Pon(0, {{48, c.instrumento, kVolumenVacio, 0, 0}, c.fila});
        HastaFila(1);
        EXPECT_EQ(m->DameCanal(0)->objpan, c.pan) << int(c.instrumento) << " " << c.base;
        EXPECT_EQ(m->DameCanal(0)->envs[ENV_PAN].base, c.base);
    }
}

TEST_F(Efectos, EffectSlotOnOff) {
    EfectoSimple* slots[10] = {};
    for (int s : {0, 7, 8, 9}) {
        slots[s] = new EfectoSimple(s == 7 || s == 9);
        m->SetEffect(s, slots[s]);
    }
    struct Caso {
        uint8_t par;
        bool on[4];  // slots 0, 7, 8, 9 after the row
    };
    const Caso casos[] = {
        {0x11, {true, true, false, true}},   // 1x: slot x - 1
        {0x80, {true, false, false, true}},
        {0xA1, {true, false, true, true}},   // A: slot 8
        {0xB0, {true, false, true, false}},  // B: slot 9
        {0x91, {true, false, true, false}},  // 9 addresses nothing
        {0x02, {true, false, true, false}},
        {0xC1, {true, false, true, false}},
        {0x12, {true, false, true, false}},  // neither on nor off
        {0x21, {true, false, true, false}},  // an empty slot
        {0x10, {false, false, true, false}},
    };
    for (const Caso& c : casos) {
        Pon(0, 0, E(0x10, c.par));
        HastaFila(0);
        const int orden[4] = {0, 7, 8, 9};
        for (int i = 0; i < 4; i++) EXPECT_EQ(slots[orden[i]]->on, c.on[i]) << std::hex << int(c.par) << " slot " << orden[i];
    }
}

TEST_F(Efectos, VoiceCutOffAndResonance) {
    struct Caso {
        uint8_t ef, par;
        float cutoff, q;
    };
    const Caso casos[] = {
        {0x12, 0xFF, 10000.0f, -1},
        {0x12, 0x80, 128.0f / 255.0f * 10000.0f, -1},
        {0x12, 0x00, 0.0f, -1},
        {0x13, 0xFF, -1, 0.9999f},
        {0x13, 0x33, -1, 0.2f * 0.9999f},
    };
    for (const Caso& c : casos) {
        Pon(0, {N(48), E(c.ef, c.par)});
        HastaFila(1);
        if (c.cutoff >= 0) {
            EXPECT_FLOAT_EQ(m->DameCutOffCanal(0), c.cutoff) << int(c.par);
        }
        if (c.q >= 0) {
            EXPECT_FLOAT_EQ(m->DameQCanal(0), c.q) << int(c.par);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Which command runs

TEST_F(Efectos, TheRemapTableOnlyNamesCommandsThatExist) {
    struct Caso {
        int entrada;    // the instrument's entry for 0x0A
        uint8_t efecto;  // the cell's command
        std::vector<int> volumenes;
    };
    const Caso casos[] = {
        {0x0A, 0x0A, {32, 38, 44, 50, 56, 62, 62}},  // identity: slide up
        {0x0C, 0x0A, {48, 48, 48, 48, 48, 48, 48}},  // remapped to set volume 0x30
        {0x40, 0x0A, {32, 32, 32, 32, 32, 32, 32}},  // not a command: nothing, not 0x40 & 0xFF or 0x13
        {0x113, 0x0A, {32, 32, 32, 32, 32, 32, 32}},
        {-3, 0x0A, {32, 32, 32, 32, 32, 32, 32}},
        {0x0A, 0x1A, {32, 32, 32, 32, 32, 32, 32}},  // past 0x13 the table is not read
    };
    for (const Caso& c : casos) {
        ins->pateffects[0x0A] = c.entrada;
        Pon(0, 0, N(48, 32, c.efecto, 0x30));
        EXPECT_EQ(Serie(1, [&] { return VolCelda(); }), c.volumenes) << c.entrada << " " << int(c.efecto);
    }
}

TEST_F(Efectos, FlowCommandsSteerTheRows) {
    struct Pos {
        int orden, linea;
        bool operator==(const Pos& o) const { return orden == o.orden && linea == o.linea; }
    };
    struct Caso {
        std::string nombre;
        std::vector<std::pair<int, Fila>> celdas;  // (row, cell) of channel 0 in pattern 0
        std::vector<Pos> filas;                     // rows read, in order
        int ticks;
    };
    for (int i = 1; i < 3; i++) {
        auto* p = new C_Patron;
        p->PonNumLineas(16);
        cancion->AnyadePatron(p);
        cancion->PonOrdenPatrones(static_cast<unsigned short>(i), static_cast<unsigned short>(i));
    }
    cancion->PonTamOrdenPatrones(3);
    const std::vector<Caso> casos = {
        {"Break", {{1, E(0x0D, 0x12)}}, {{0, 0}, {0, 1}, {1, 12}, {1, 13}}, 24},
        {"Jump", {{1, E(0x0B, 0x02)}}, {{0, 0}, {0, 1}, {2, 0}, {2, 1}}, 24},
        {"LoopTwice", {{1, E(0x0E, 0x60)}, {2, E(0x0E, 0x62)}}, {{0, 0}, {0, 1}, {0, 2}, {0, 1}, {0, 2}, {0, 1}, {0, 2}, {0, 3}}, 48},
        // The row is held for two more rows of ticks, in which no row is read.
        {"PatternDelay", {{0, E(0x0E, 0xE2)}}, {{0, 0}, {0, 0}, {0, 0}, {0, 1}}, 24},
        {"Speed", {{0, E(0x0F, 0x03)}}, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}, 15},
    };
    for (const Caso& c : casos) {
        for (int l = 0; l < 16; l++) Pon(0, l, kVacia);
        cancion->PonTempo(kVelocidad);
        for (const auto& [linea, celda] : c.celdas) Pon(0, linea, celda);
        sp->PonPatronOrden(0);
        sp->Play(0);
        std::vector<Pos> leidas;
        for (int t = 0; t < c.ticks; t++) {
            ::HazTick();
            if (sp->DameTick() == 0) leidas.push_back({sp->DamePosActualOrdenPats(), sp->DameLineaActual()});
        }
        ASSERT_EQ(leidas.size(), c.filas.size()) << c.nombre;
        for (size_t i = 0; i < leidas.size(); i++)
            EXPECT_TRUE(leidas[i] == c.filas[i]) << c.nombre << " row " << i << ": (" << leidas[i].orden << ","
                                                 << leidas[i].linea << ")";
    }
    // BPM: from 0x20 on the parameter is the tempo, and the tick length follows at once.
    for (int l = 0; l < 16; l++) Pon(0, l, kVacia);
    Pon(0, 0, E(0x0F, 0x20));
    cancion->PonTempo(kVelocidad);
    sp->PonPatronOrden(0);
    HastaFila(0);
    EXPECT_EQ(cancion->DameBPM(), 32);
    EXPECT_EQ(cancion->DameTempo(), kVelocidad);
    EXPECT_FLOAT_EQ(m->DameSamplesTick(), 44100.0f * 2.5f / 32.0f);
}

}  // namespace
