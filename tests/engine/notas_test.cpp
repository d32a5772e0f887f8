// Notes on the voices, driven through the replayer's tick and the mixing loop on one thread with
// the fake platform: triggering, volumes, note death, key-off and fade-out, the run-time
// envelopes, the cut-off oscillator, previews, mute and solo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "engine/sndplayer.h"
#include "tests/platform/fake/fake_platform.h"

namespace {

constexpr int kRate = 44100;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;

using Puntos = std::vector<std::pair<int, int>>;

std::vector<float> Constante(int n, float v) { return std::vector<float>(static_cast<size_t>(n), v); }

// One cycle of a sine: looped, it sounds at the note's sample rate divided by n.
std::vector<float> Ciclo(int n, float amplitud) {
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) v[i] = amplitud * static_cast<float>(std::sin(2.0 * kPi * i / n));
    return v;
}

C_Sample* NuevoSample(const std::vector<float>& valores, uint8_t canales = 1, uint8_t volumen = 128) {
    auto* s = new C_Sample;
    EXPECT_TRUE(s->PonMuestra(const_cast<float*>(valores.data()), static_cast<uint32_t>(valores.size()), canales, false));
    s->PonVolumen(volumen);
    return s;
}

C_Sample* SampleEnBucle(const std::vector<float>& valores, uint8_t volumen = 128) {
    C_Sample* s = NuevoSample(valores, 1, volumen);
    s->PonTipoLoop(kLoopNormal);
    s->PonLoopIni(0);
    s->PonLoopFin(static_cast<uint32_t>(valores.size()));
    return s;
}

void PonEnvolvente(C_Enveloppe* e, const Puntos& puntos) {
    e->PonActivo(1);
    e->PonNumPuntos(static_cast<uint8_t>(puntos.size()));
    for (size_t i = 0; i < puntos.size(); i++)
        e->PonPunto(static_cast<int>(i), static_cast<uint16_t>(puntos[i].first), static_cast<uint16_t>(puntos[i].second));
}

// Upward zero crossings of the left channel, located between frames by linear interpolation;
// answers the mean distance between them in frames (0 with fewer than two).
double PeriodoMedido(const std::vector<float>& izq) {
    double primero = -1.0, ultimo = -1.0;
    int cruces = 0;
    for (size_t i = 1; i < izq.size(); i++) {
        const float a = izq[i - 1], b = izq[i];
        if (a < 0.0f && b >= 0.0f) {
            const double t = static_cast<double>(i - 1) + a / static_cast<double>(a - b);
            if (primero < 0.0) primero = t;
            ultimo = t;
            cruces++;
        }
    }
    return cruces >= 2 ? (ultimo - primero) / (cruces - 1) : 0.0;
}

class Notas : public ::testing::Test {
protected:
    void SetUp() override {
        FakePlatform::Reset();
        FakePlatform::numMidiOut = devicesmidi;
        sp = std::make_unique<C_SndPlayer>();
        ASSERT_EQ(sp->Init(nullptr, 2, 0, nullptr, kRate), 0);
        c = new C_Cancion;
        c->PonBPM(125);
        c->PonTempo(1);  // one row a tick
        c->PonNumCanales(8);
        auto* p = new C_Patron;
        p->PonNumLineas(128);
        c->AnyadePatron(p);
        c->PonOrdenPatrones(0, 0);
        c->PonTamOrdenPatrones(1);
        c->PonRestart(0);
        sp->ActivaCancion(c);
        m = sp->DameMixer();
    }
    void TearDown() override {
        sp->UnInit();
        sp.reset();
        FakePlatform::Reset();
    }

    // Instrument in song slot (0-based) playing the sample for every note.
    C_Instrumento* Instrumento(int slot, C_Sample* s) {
        auto* ins = new C_Instrumento;
        if (s) ins->AnyadeSample(s);
        c->PonInstrumento(static_cast<unsigned short>(slot), ins);
        return ins;
    }

    // instrumento is the cell's: 1-based, 0 = none.
    void Celda(int ch, int linea, uint8_t nota, uint8_t instrumento, uint16_t volumen = kVolumenVacio,
               uint8_t efecto = 0, uint8_t parametro = 0) {
        C_PosTrack* celda = c->DamePatron(0)->DamePosTrack(ch, linea);
        ASSERT_NE(celda, nullptr);
        celda->nota = nota;
        celda->instrumento = instrumento;
        celda->volumen = volumen;
        celda->efecto = efecto;
        celda->parametro = parametro;
    }

    void Ticks(int n) {
        for (int i = 0; i < n; i++) ::HazTick();
    }

    // Mixes whole blocks and keeps the left channel.
    std::vector<float> Mezcla(int bloques) {
        std::vector<float> izq;
        for (int b = 0; b < bloques; b++) {
            m->Mezcla(kMaxFramesBloque);
            for (int i = 0; i < kMaxFramesBloque; i++) izq.push_back(BUFFER_MEZCLA[2 * i]);
        }
        return izq;
    }

    C_CanalMixer* Voz(int ch) { return m->DameCanal(ch); }
    C_CanalMixer* Virtual(int ch) { return m->DameCanalVirtual(ch); }

    unsigned int devicesmidi = 0;
    std::unique_ptr<C_SndPlayer> sp;
    C_Cancion* c = nullptr;
    C_Mixer* m = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Pitch, heard in the output

struct CasoTono {
    int nota;
    int relnota;
    int finetune;
    int transpose;
    int tune;
};

class NotasTono : public Notas, public ::testing::WithParamInterface<CasoTono> {};

TEST_P(NotasTono, AnOutputToneFollowsTheNoteRelativeNoteAndFinetune) {
    const CasoTono k = GetParam();
    constexpr int kCiclo = 64;
    C_Sample* s = SampleEnBucle(Ciclo(kCiclo, 16000.0f));
    s->PonRelNota(static_cast<int8_t>(k.relnota));
    s->PonFineTune(static_cast<int8_t>(k.finetune));
    C_Instrumento* ins = Instrumento(0, s);
    ins->transpose = k.transpose;
    ins->tune = k.tune;
    Celda(0, 0, static_cast<uint8_t>(k.nota), 1);
    sp->Play(0);

    // The note starts at the first tick of the first block; the ramp-in is left out.
    std::vector<float> izq = Mezcla(40);
    ASSERT_TRUE(Voz(0)->activo);
    izq.erase(izq.begin(), izq.begin() + 2048);
    const double periodo = PeriodoMedido(izq);
    ASSERT_GT(periodo, 0.0);

    const double semitonos = k.nota + k.relnota + k.transpose - 48 + (k.finetune + k.tune) / 128.0;
    const double tasa = 8363.0 * std::pow(2.0, semitonos / 12.0);
    const double esperado = tasa / kCiclo;
    EXPECT_NEAR(kRate / periodo, esperado, esperado * 5e-4) << "note " << k.nota;
}

INSTANTIATE_TEST_SUITE_P(Notas, NotasTono,
                         ::testing::Values(CasoTono{48, 0, 0, 0, 0}, CasoTono{60, 0, 0, 0, 0},
                                           CasoTono{36, 0, 0, 0, 0}, CasoTono{67, 0, 0, 0, 0},
                                           CasoTono{48, 7, 0, 0, 0}, CasoTono{50, -12, 64, 0, 0},
                                           CasoTono{45, 0, -100, 0, 0}, CasoTono{40, 2, 20, 5, 30}));

// ---------------------------------------------------------------------------------------------
// Triggering

TEST_F(Notas, PlayInsNotaStartsTheVoiceWithTheInstrumentsSettings) {
    C_Sample* s = SampleEnBucle(Constante(1000, 500.0f), 100);
    s->PonRelNota(5);
    s->PonFineTune(20);
    s->PonPan(40);
    C_Instrumento* ins = Instrumento(2, s);
    ins->transpose = -3;
    ins->tune = 10;
    ins->gain = 0.5f;
    ins->balance = 0.25f;
    ins->DameEfecto(0)->on = 1;
    ins->DameEfecto(0)->nivel = 0.5f;
    ins->DameEfecto(3)->on = 1;
    ins->DameEfecto(3)->nivel = 0.25f;
    ins->DameEfecto(9)->on = 1;  // sends past the eighth do not reach the mixer
    ins->subgrupos[1] = 1;
    ins->subgrupos[3] = 1;
    ins->PonWaveOutOn(0);
    ins->SetNoteDeath(1);
    ins->filtro.on = 1;
    ins->filtro.tipo = 3;
    ins->filtro.q = 0.7f;
    ins->filtro.cutoff = 3000.0f;
    ins->filtro.cutoffamp = 100.0f;
    ins->filtro.oscforma = 2;
    ins->filtro.oscfrec = 10.0f;
    TCanalEfectos* ef = sp->DameCanalEfectos(4);
    ef->vibratopos = 7;
    ef->vibratomitad = 1;
    ef->tremolopos = 9;
    ef->tremolomitad = 1;
    ef->memvibrato = 0x44;

    sp->PlayInsNota(2, 50, 0, 129, 4, 0, 0);
    C_CanalMixer* v = Voz(4);
    EXPECT_EQ(v->activo, 1);
    EXPECT_EQ(v->inicio, s->DameMuestra());
    EXPECT_EQ(v->fin, s->DameMuestra() + 1000);
    EXPECT_EQ(v->objvolumen, 100);  // 129: the sample's volume
    EXPECT_EQ(v->volcelda, 100);
    EXPECT_EQ(v->objpan, 40);
    EXPECT_EQ(v->instrumento, 2);
    EXPECT_EQ(v->nota, 52);  // 50 + 5 - 3
    EXPECT_EQ(sp->DameNotaCanal(4), 50);
    EXPECT_EQ(v->finetune, 30);
    EXPECT_FLOAT_EQ(v->gain1, 0.75f);  // 2g(1 - b)
    EXPECT_FLOAT_EQ(v->gain2, 0.25f);  // 2gb
    EXPECT_EQ(v->mascaraenvios, 0x9u);
    EXPECT_FLOAT_EQ(v->nivelesenvio[0], 0.5f);
    EXPECT_FLOAT_EQ(v->nivelesenvio[3], 0.25f);
    EXPECT_EQ(v->mascarasubgrupos, 0xA);
    EXPECT_EQ(v->waveout, 0);
    EXPECT_EQ(v->notedeath, 1);
    EXPECT_EQ(v->filtroon, 1);
    EXPECT_EQ(v->filtroizq, v->bancoizq[3]);
    EXPECT_FLOAT_EQ(v->q, 0.7f);
    EXPECT_FLOAT_EQ(v->cutoff, 2900.0f);  // square at phase 0: c - a
    EXPECT_EQ(v->mod[0].on, 1);
    EXPECT_FLOAT_EQ(v->mod[1].cantidad, 100.0f);
    EXPECT_FLOAT_EQ(v->mod[1].velocidad, 10.0f);
    EXPECT_EQ(v->fadeoutvol, 65536);
    EXPECT_EQ(v->keyoff, 0);
    // A new note restarts the channel's vibrato and tremolo, not their memories.
    EXPECT_EQ(ef->vibratopos, 0);
    EXPECT_EQ(ef->vibratomitad, 0);
    EXPECT_EQ(ef->tremolopos, 0);
    EXPECT_EQ(ef->tremolomitad, 0);
    EXPECT_EQ(ef->memvibrato, 0x44);
    EXPECT_FLOAT_EQ(ef->vibratobase, static_cast<float>(v->periodo));

    // An explicit pan in the low byte when the high byte is set; the effective note is held to 0..126.
    sp->PlayInsNota(2, 95, 0, 60, 5, 0x1C8, 0);
    EXPECT_EQ(Voz(5)->objpan, 0xC8);
    EXPECT_EQ(Voz(5)->nota, 97);
    EXPECT_EQ(Voz(5)->volcelda, 60);
    ins->transpose = 40;
    sp->PlayInsNota(2, 95, 0, 60, 5, 0, 0);
    EXPECT_EQ(Voz(5)->nota, 126);
    ins->transpose = -64;
    s->PonRelNota(-20);
    sp->PlayInsNota(2, 10, 0, 60, 5, 0, 0);
    EXPECT_EQ(Voz(5)->nota, 0);
}

TEST_F(Notas, PlayInsNotaRefusesWhatItCannotPlay) {
    C_Instrumento* ins = Instrumento(0, SampleEnBucle(Constante(100, 1.0f)));
    Instrumento(1, nullptr);  // no sample at all
    C_Instrumento* vacio = Instrumento(2, NuevoSample({}));
    struct Caso {
        int instrumento;
        int nota;
        int voz;
    };
    for (const Caso& k : {Caso{0, 96, 0}, Caso{0, 255, 0}, Caso{128, 48, 0}, Caso{-1, 48, 0}, Caso{5, 48, 0},
                          Caso{1, 48, 0}, Caso{2, 48, 0}, Caso{0, 48, -1}, Caso{0, 48, 64}}) {
        sp->PlayInsNota(k.instrumento, static_cast<uint8_t>(k.nota), 0, 64, k.voz, 0, 0);
        EXPECT_EQ(m->DameNumCanalesActivos(), 0) << k.instrumento << " " << k.nota << " " << k.voz;
        EXPECT_EQ(Voz(0)->instrumento, 255);
    }
    // A synthesizer instrument goes on without a sample: its envelopes and volume are set, but
    // no sample voice starts.
    vacio->PonTipo(1);
    PonEnvolvente(vacio->DameEnvelope(ENV_VOLUMEN, 0), {{0, 40}});
    sp->PlayInsNota(2, 48, 0, 90, 3, 0, 0);
    EXPECT_EQ(Voz(3)->activo, 0);
    EXPECT_EQ(Voz(3)->envs[ENV_VOLUMEN].on, 1);
    EXPECT_EQ(Voz(3)->volcelda, 127);
    // And a synthesizer instrument with a sample does not play the sample either.
    ins->PonTipo(1);
    sp->PlayInsNota(0, 48, 0, 90, 3, 0, 0);
    EXPECT_EQ(Voz(3)->activo, 0);
    EXPECT_EQ(Voz(3)->volcelda, 90);
}

TEST_F(Notas, PlayNotaLineaCases) {
    C_Sample* a = SampleEnBucle(Constante(1000, 100.0f), 70);
    C_Sample* b = SampleEnBucle(Constante(1000, 200.0f), 50);
    b->PonPan(10);
    C_Instrumento* insa = Instrumento(0, a);
    Instrumento(1, b);
    insa->PonFadeOut(300);
    PonEnvolvente(insa->DameEnvelope(ENV_VOLUMEN, 0), {{0, 64}, {10, 0}});
    C_CanalMixer* v = Voz(2);

    // Empty note without instrument, and a bare note on a voice that never played: nothing.
    EXPECT_FALSE(sp->PlayNotaLinea(2, kNotaVacia, 0, 0, 64, true));
    EXPECT_FALSE(sp->PlayNotaLinea(2, 48, 0, 0, 64, true));
    EXPECT_EQ(m->DameNumCanalesActivos(), 0);

    // A note with an instrument starts it.
    EXPECT_TRUE(sp->PlayNotaLinea(2, 50, 1, 0, 129, true));
    v = Voz(2);
    EXPECT_EQ(v->activo, 1);
    EXPECT_EQ(v->volcelda, 70);
    Ticks(4);
    EXPECT_EQ(v->envs[ENV_VOLUMEN].pos, 4.0f);

    // Key-off with a volume envelope: released, not stopped.
    EXPECT_FALSE(sp->PlayNotaLinea(2, kNotaKeyOff, 0, 0, 129, true));
    EXPECT_EQ(v->keyoff, 1);
    EXPECT_EQ(v->activo, 1);
    Ticks(3);
    EXPECT_LT(v->fadeoutvol, 65536);
    v->volcelda = 12;

    // The same instrument alone: envelopes restarted, fade-out and volume reset, key-off cleared.
    EXPECT_FALSE(sp->PlayNotaLinea(2, kNotaVacia, 1, 0, 129, true));
    EXPECT_EQ(Voz(2), v);
    EXPECT_EQ(v->keyoff, 0);
    EXPECT_EQ(v->fadeoutvol, 65536);
    EXPECT_EQ(v->fadeoutvel, 300);
    EXPECT_EQ(v->volcelda, 70);
    EXPECT_EQ(v->envs[ENV_VOLUMEN].pos, 1.0f);  // one step taken at once: the voice sounds
    EXPECT_EQ(v->volenv, 64);
    EXPECT_FLOAT_EQ(v->cutoff, 1000.0f);
    EXPECT_FLOAT_EQ(v->q, 0.8f);
    EXPECT_EQ(sp->DameNotaCanal(2), 50);

    // Without restart (tone portamento) only the volume side is reset.
    Ticks(2);
    v->keyoff = 1;
    EXPECT_FALSE(sp->PlayNotaLinea(2, kNotaVacia, 1, 0, 129, false));
    EXPECT_EQ(v->envs[ENV_VOLUMEN].pos, 3.0f);
    EXPECT_EQ(v->keyoff, 0);

    // A stopped voice on a looped sample sounds again.
    sp->StopCanal(2);
    EXPECT_EQ(v->activo, 0);
    EXPECT_FALSE(sp->PlayNotaLinea(2, kNotaVacia, 1, 0, 129, true));
    EXPECT_EQ(v->activo, 1);

    // Another instrument alone: that instrument at the voice's note (without its relative note).
    a->PonRelNota(3);
    EXPECT_TRUE(sp->PlayNotaLinea(2, 40, 1, 0, 129, true));
    EXPECT_EQ(sp->DameNotaCanal(2), 40);
    EXPECT_FALSE(sp->PlayNotaLinea(2, kNotaVacia, 2, 0, 33, true));
    EXPECT_EQ(sp->DameInstrCanal(2), 1);
    EXPECT_EQ(sp->DameNotaCanal(2), 40);
    EXPECT_EQ(Voz(2)->inicio, b->DameMuestra());
    EXPECT_EQ(Voz(2)->volcelda, 33);

    // A bare note replays the voice's instrument at its cell volume.
    Voz(2)->volcelda = 21;
    EXPECT_TRUE(sp->PlayNotaLinea(2, 45, 0, 0, 100, true));
    EXPECT_EQ(sp->DameInstrCanal(2), 1);
    EXPECT_EQ(sp->DameNotaCanal(2), 45);
    EXPECT_EQ(Voz(2)->volcelda, 21);

    // The same instrument alone on a voice whose sample has run out does not bring it back.
    C_Instrumento* corto = Instrumento(3, NuevoSample(Constante(16, 1.0f)));
    (void)corto;
    EXPECT_TRUE(sp->PlayNotaLinea(6, 90, 4, 0, 129, true));
    Mezcla(1);
    EXPECT_EQ(Voz(6)->activo, 0);
    EXPECT_FALSE(sp->PlayNotaLinea(6, kNotaVacia, 4, 0, 129, true));
    EXPECT_EQ(Voz(6)->activo, 0);
}

TEST_F(Notas, TheCellVolumeOfANote) {
    Instrumento(0, SampleEnBucle(Constante(4000, 1000.0f), 77));
    Celda(0, 0, 48, 1, 40);
    Celda(0, 1, 50, 0);          // no instrument: the voice keeps its cell volume
    Celda(0, 2, 52, 1);          // 129: the sample's volume
    Celda(0, 3, 53, 1, 0);       // silent
    Celda(1, 0, 48, 0, 100);     // no instrument on a voice that never played
    sp->Play(0);
    const int esperado[] = {40, 40, 77, 0};
    for (int fila = 0; fila < 4; fila++) {
        Ticks(1);
        EXPECT_EQ(Voz(0)->volcelda, esperado[fila]) << "row " << fila;
        EXPECT_EQ(Voz(0)->objvolumen, esperado[fila]) << "row " << fila;
        EXPECT_EQ(Voz(0)->activo, 1);
    }
    EXPECT_EQ(Voz(1)->activo, 0);
    // The silent note plays (its position runs) but gives nothing.
    const uint32_t antes = sp->DamePosSampleCanal(0);
    m->Mezcla(512);
    EXPECT_GT(sp->DamePosSampleCanal(0), antes);
    for (int i = 0; i < 2 * 512; i++) ASSERT_EQ(BUFFERMIXERTEMPORAL[0][i], 0.0f) << i;
}

// ---------------------------------------------------------------------------------------------
// Sample pointers

TEST_F(Notas, TheVoiceGetsTheSamplesDataAndALoopInsideIt) {
    struct Caso {
        const char* nombre;
        uint8_t canales;
        int largo;
        uint8_t tipo;
        uint32_t li, lf;
        uint8_t tipovoz;
        int fin, livoz, lfvoz;  // offsets from the data start, in values
    };
    const Caso casos[] = {
        {"loop end past the data", 1, 1000, kLoopNormal, 100, 1000000, kLoopNormal, 1000, 100, 1000},
        {"both loop points past the data", 1, 1000, kLoopPingPong, 5000, 6000, kLoopNinguno, 1000, 1000, 1000},
        {"zero-length loop plays once to the end", 1, 1000, kLoopNormal, 500, 500, kLoopNinguno, 1000, 500, 500},
        {"loop turned round plays unlooped", 1, 1000, kLoopNormal, 600, 200, kLoopNinguno, 1000, 600, 200},
        {"unknown loop type", 1, 1000, 7, 0, 100, kLoopNinguno, 1000, 0, 100},
        {"stereo loop on whole frames", 2, 2001, kLoopPingPong, 101, 301, kLoopPingPong, 2000, 100, 300},
        {"stereo loop end past the data", 2, 2000, kLoopNormal, 3, 99999, kLoopNormal, 2000, 2, 2000},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        m->StopTodo();  // no voice may go on reading the instrument about to be replaced
        C_Sample* s = NuevoSample(Constante(k.largo, 10.0f), k.canales);
        Instrumento(0, s);
        s->PonTipoLoop(k.tipo);
        s->PonLoopIni(k.li);
        s->PonLoopFin(k.lf);
        sp->PlayInsNota(0, 48, 0, 64, 0, 0, 0);
        C_CanalMixer* v = Voz(0);
        ASSERT_EQ(v->inicio, s->DameMuestra());
        EXPECT_EQ(v->canales, k.canales);
        EXPECT_EQ(v->tipoloop, k.tipovoz);
        EXPECT_EQ(v->fin - v->inicio, k.fin);
        if (k.tipovoz != kLoopNinguno) {
            EXPECT_EQ(v->loopini - v->inicio, k.livoz);
            EXPECT_EQ(v->loopfin - v->inicio, k.lfvoz);
        }
        // However the sample was set, the voice renders inside its data (the sanitizer checks).
        Mezcla(2);
    }
}

TEST_F(Notas, ACloneReadsItsSourcesDataWithItsOwnLoop) {
    C_Sample* fuente = NuevoSample(Ciclo(400, 8000.0f));
    fuente->PonTipoLoop(kLoopNormal);
    fuente->PonLoopIni(0);
    fuente->PonLoopFin(400);
    Instrumento(1, fuente);
    auto* clon = new C_Sample;
    clon->SetClonedID(fuente, 1, 0);
    clon->PonTipoLoop(kLoopNormal);
    clon->PonLoopIni(100);
    clon->PonLoopFin(900);  // past the source's data
    clon->PonVolumen(128);
    Instrumento(0, clon);
    ASSERT_EQ(clon->DameMuestra(), fuente->DameMuestra());

    Celda(0, 0, 48, 1);
    sp->Play(0);
    std::vector<float> izq = Mezcla(4);
    C_CanalMixer* v = Voz(0);
    EXPECT_EQ(v->inicio, fuente->DameMuestra());
    EXPECT_EQ(v->fin - v->inicio, 400);
    EXPECT_EQ(v->loopini - v->inicio, 100);
    EXPECT_EQ(v->loopfin - v->inicio, 400);
    EXPECT_EQ(v->tipoloop, kLoopNormal);
    float pico = 0.0f;
    for (float x : izq) pico = std::max(pico, std::fabs(x));
    EXPECT_GT(pico, 1000.0f);

    // A clone without a source plays nothing.
    auto* huerfano = new C_Sample;
    huerfano->SetClonedID(nullptr, 255, 0);
    Instrumento(2, huerfano);
    sp->PlayInsNota(2, 48, 0, 64, 1, 0, 0);
    EXPECT_EQ(Voz(1)->activo, 0);
}

// ---------------------------------------------------------------------------------------------
// Envelopes

TEST_F(Notas, VolumeEnvelopeHoldsAtSustainUntilKeyOffThenFadesOutAndStops) {
    C_Instrumento* ins = Instrumento(0, SampleEnBucle(Constante(1000, 1000.0f)));
    C_Enveloppe* e = ins->DameEnvelope(ENV_VOLUMEN, 0);
    PonEnvolvente(e, {{0, 64}, {4, 32}, {8, 48}, {12, 16}});
    e->PonSustainActivo(1);
    e->PonPuntoSustain(1);
    ins->PonFadeOut(2048);
    Celda(0, 0, 48, 1);
    Celda(0, 10, kNotaKeyOff, 0);
    sp->Play(0);

    const int volenv[] = {64, 56, 48, 40, 32, 32, 32, 32, 32, 32,   // held at the sustain point
                          32, 36, 40, 44, 48, 40, 32, 24, 16, 16};  // released on tick 11
    C_CanalMixer* v = Voz(0);
    for (int t = 1; t <= 20; t++) {
        Ticks(1);
        EXPECT_EQ(v->volenv, volenv[t - 1]) << "tick " << t;
        EXPECT_EQ(v->keyoff, t >= 11 ? 1 : 0) << "tick " << t;
        // The fade-out starts with the key-off and takes 2 x 2048 a tick.
        EXPECT_EQ(v->fadeoutvol, t >= 11 ? 65536 - 4096 * (t - 10) : 65536) << "tick " << t;
    }
    EXPECT_EQ(v->objvolumen, (16 * (65536 - 4096 * 9) * 128) >> 22);

    // The fade-out reaches 0 on tick 26: the voice stops with the short fade and its envelopes end.
    Ticks(5);
    EXPECT_EQ(v->activo, 1);
    Ticks(1);
    EXPECT_EQ(v->fadeoutvol, 0);
    EXPECT_EQ(v->activo, 0);
    EXPECT_EQ(v->rampasalida, kMuestrasRampaSalida);
    for (const TEstadoEnv& st : v->envs) EXPECT_EQ(st.on, 0);
    std::vector<float> izq = Mezcla(1);
    for (int i = kMuestrasRampaSalida; i < kMaxFramesBloque; i++) ASSERT_EQ(izq[i], 0.0f) << i;
    EXPECT_EQ(m->DameNumCanalesActivos(), 0);
}

TEST_F(Notas, EnvelopeShapes) {
    struct Caso {
        const char* nombre;
        Puntos puntos;
        int sustain;  // -1 = off
        int loopini, loopfin;  // -1 = off
        std::vector<int> valores;
    };
    const Caso casos[] = {
        {"loop between points 1 and 2", {{0, 0}, {2, 64}, {4, 0}}, -1, 1, 2, {0, 32, 64, 32, 64, 32, 64, 32}},
        {"last two points on one x", {{0, 0}, {4, 40}, {4, 10}}, -1, -1, -1, {0, 10, 20, 30, 10, 10, 10}},
        {"single point", {{0, 50}}, -1, -1, -1, {50, 50, 50}},
        {"sustain on the first point", {{0, 20}, {10, 60}}, 0, -1, -1, {20, 20, 20, 20}},
        {"loop start and end on one point", {{0, 0}, {3, 30}, {6, 60}}, -1, 1, 1, {0, 10, 20, 30, 30, 30}},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        // A fresh player for each shape.
        TearDown();
        SetUp();
        C_Instrumento* ins = Instrumento(0, SampleEnBucle(Constante(1000, 1000.0f)));
        C_Enveloppe* e = ins->DameEnvelope(ENV_VOLUMEN, 0);
        PonEnvolvente(e, k.puntos);
        if (k.sustain >= 0) {
            e->PonSustainActivo(1);
            e->PonPuntoSustain(static_cast<uint8_t>(k.sustain));
        }
        if (k.loopini >= 0) {
            e->PonLoopActivo(1);
            e->PonPuntoIniLoop(static_cast<uint8_t>(k.loopini));
            e->PonPuntoFinLoop(static_cast<uint8_t>(k.loopfin));
        }
        Celda(0, 0, 48, 1);
        sp->Play(0);
        std::vector<int> vistos;
        for (size_t i = 0; i < k.valores.size(); i++) {
            Ticks(1);
            vistos.push_back(Voz(0)->volenv);
        }
        EXPECT_EQ(vistos, k.valores);
    }
}

TEST_F(Notas, PanCutOffAndQEnvelopes) {
    C_Sample* s = SampleEnBucle(Constante(1000, 1000.0f));
    s->PonPan(100);
    C_Instrumento* ins = Instrumento(0, s);
    PonEnvolvente(ins->DameEnvelope(ENV_PAN, 0), {{0, 32}, {2, 64}});
    PonEnvolvente(ins->DameEnvelope(ENV_CUTOFF, 0), {{0, 10}, {2, 30}});
    PonEnvolvente(ins->DameEnvelope(ENV_Q, 0), {{0, 64}, {2, 32}});
    Celda(0, 0, 48, 1);
    sp->Play(0);
    struct Paso {
        float pan;
        float cutoff;
        float q;
    };
    // Pan = base + ((level - 32) x (128 - |base - 128|)) >> 5; cut-off = level x 100; Q = level / 64.
    const Paso pasos[] = {{100, 1000, 1.0f}, {150, 2000, 0.75f}, {200, 3000, 0.5f}, {200, 3000, 0.5f}};
    for (const Paso& p : pasos) {
        Ticks(1);
        EXPECT_EQ(Voz(0)->objpan, p.pan);
        EXPECT_FLOAT_EQ(Voz(0)->cutoff, p.cutoff);
        EXPECT_FLOAT_EQ(Voz(0)->q, p.q);
    }
    // Envelopes that are off leave what the commands set.
    ins->DameEnvelope(ENV_CUTOFF, 0)->PonActivo(0);
    Celda(0, 4, 48, 1);
    Ticks(1);
    m->CutOffCanal(0, 1234.0f);
    Ticks(1);
    EXPECT_FLOAT_EQ(m->DameCutOffCanal(0), 1234.0f);
}

TEST_F(Notas, AReleasedNoteWithFadeOutZeroSoundsOn) {
    C_Instrumento* ins = Instrumento(0, SampleEnBucle(Constante(1000, 1000.0f)));
    PonEnvolvente(ins->DameEnvelope(ENV_VOLUMEN, 0), {{0, 64}});
    Celda(0, 0, 48, 1);
    Celda(0, 1, kNotaKeyOff, 0);
    sp->Play(0);
    Ticks(120);
    EXPECT_EQ(Voz(0)->keyoff, 1);
    EXPECT_EQ(Voz(0)->activo, 1);
    EXPECT_EQ(Voz(0)->fadeoutvol, 65536);
}

TEST_F(Notas, KeyOffWithoutAVolumeEnvelopeCutsWithTheShortFade) {
    Instrumento(0, SampleEnBucle(Constante(1000, 1000.0f)));
    Celda(0, 0, 48, 1);
    Celda(0, 3, kNotaKeyOff, 0);
    sp->Play(0);
    Ticks(3);
    C_CanalMixer* v = Voz(0);
    EXPECT_EQ(v->activo, 1);
    Ticks(1);
    EXPECT_EQ(v->activo, 0);
    EXPECT_EQ(v->keyoff, 0);
    EXPECT_EQ(v->rampasalida, kMuestrasRampaSalida);
    EXPECT_EQ(sp->DameTeclaPulsadaCanal(0), 0);
    std::vector<float> izq = Mezcla(1);
    EXPECT_GT(izq[0], 100.0f);
    for (int i = 1; i < kMuestrasRampaSalida; i++) ASSERT_LE(izq[i], izq[i - 1]) << i;
    EXPECT_LT(izq[kMuestrasRampaSalida - 1], izq[0] / 100.0f);
    for (int i = kMuestrasRampaSalida; i < kMaxFramesBloque; i++) ASSERT_EQ(izq[i], 0.0f) << i;
}

// ---------------------------------------------------------------------------------------------
// Note death

TEST_F(Notas, NoteDeathOneHandsReleasedNotesToTheVirtualVoicesRoundRobin) {
    C_Instrumento* ins = Instrumento(0, SampleEnBucle(Constante(1000, 1000.0f)));
    PonEnvolvente(ins->DameEnvelope(ENV_VOLUMEN, 0), {{0, 64}});
    ins->SetNoteDeath(1);
    for (int fila = 0; fila < 66; fila++) Celda(0, fila, static_cast<uint8_t>(20 + fila), 1);
    sp->Play(0);

    Ticks(2);
    C_CanalMixer* primera = Virtual(0);  // the first note, released
    EXPECT_EQ(primera->nota, 20);
    EXPECT_EQ(primera->keyoff, 1);
    EXPECT_EQ(primera->fadeoutvel, 200);  // at least 200, so a released note ends
    EXPECT_EQ(primera->activo, 1);

    Ticks(63);  // 65 notes: 64 released beside the sounding one
    EXPECT_EQ(m->DameNumCanalesVirtualesActivos(), 64);
    for (int k = 0; k < 64; k++) {
        EXPECT_EQ(Virtual(k)->nota, 20 + k) << k;
        EXPECT_EQ(Virtual(k)->activo, 1) << k;
    }
    EXPECT_EQ(Voz(0)->nota, 84);
    // Released notes fade 2 x 200 a tick.
    EXPECT_EQ(Virtual(63)->fadeoutvol, 65536 - 400);

    // The 66th note moves the 65th into the first note's virtual voice; the first note is gone
    // and its voice object comes back to the channel for the new note.
    Ticks(1);
    EXPECT_EQ(Virtual(0)->nota, 84);
    EXPECT_EQ(Voz(0), primera);
    EXPECT_EQ(Voz(0)->nota, 85);
    EXPECT_EQ(Voz(0)->keyoff, 0);
    EXPECT_EQ(m->DameNumCanalesVirtualesActivos(), 64);

    // A released note keeps a larger fade-out of its own.
    ins->PonFadeOut(1000);
    sp->PlayInsNota(0, 30, 0, 64, 0, 0, 0);
    sp->PlayInsNota(0, 31, 0, 64, 0, 0, 0);
    EXPECT_EQ(Virtual(2)->nota, 30);
    EXPECT_EQ(Virtual(2)->fadeoutvel, 1000);
}

TEST_F(Notas, NoteDeathWithoutAVolumeEnvelopeAndNoteDeathZeroCut) {
    C_Instrumento* uno = Instrumento(0, SampleEnBucle(Constante(1000, 1000.0f)));
    uno->SetNoteDeath(1);
    PonEnvolvente(uno->DameEnvelope(ENV_PAN, 0), {{0, 32}});
    C_Instrumento* cero = Instrumento(1, SampleEnBucle(Constante(1000, 1000.0f)));
    PonEnvolvente(cero->DameEnvelope(ENV_VOLUMEN, 0), {{0, 64}});
    Celda(1, 0, 48, 1);
    Celda(1, 1, 50, 1);
    Celda(3, 0, 48, 2);
    Celda(3, 1, 50, 2);
    sp->Play(0);
    Ticks(1);
    C_CanalMixer* antes1 = Voz(1);
    C_CanalMixer* antes3 = Voz(3);
    Ticks(1);
    // Note death 1 without a volume envelope: the moved note fades out at once.
    EXPECT_EQ(Virtual(0), antes1);
    EXPECT_EQ(antes1->activo, 0);
    EXPECT_EQ(antes1->rampasalida, kMuestrasRampaSalida);
    for (const TEstadoEnv& st : antes1->envs) EXPECT_EQ(st.on, 0);
    // Note death 0 cuts into the channel's own virtual voice, even with a volume envelope.
    EXPECT_EQ(Virtual(3), antes3);
    EXPECT_EQ(antes3->activo, 0);
    EXPECT_EQ(antes3->rampasalida, kMuestrasRampaSalida);
    EXPECT_EQ(m->DameNumCanalesVirtualesActivos(), 2);
    EXPECT_EQ(Voz(1)->activo, 1);
    EXPECT_EQ(Voz(3)->activo, 1);
    Mezcla(1);
    EXPECT_EQ(m->DameNumCanalesVirtualesActivos(), 0);
}

// ---------------------------------------------------------------------------------------------
// Cut-off oscillator

TEST_F(Notas, CutOffModulationShapesRunOnFromNoteToNoteOfTheInstrument) {
    struct Caso {
        int forma;
        std::vector<float> cutoffs;
        std::vector<float> fases;  // after each note
    };
    // c = 5000, a = 2000, r = 4: a quarter turn a note.
    const Caso casos[] = {
        {1, {3000, 5000, 7000, 5000, 3000}, {90, 180, 270, 0, 90}},
        {2, {3000, 3000, 7000, 7000, 3000}, {90, 180, 270, 0, 90}},
        {3, {7000, 6000, 5000, 4000, 7000}, {90, 180, 270, 0, 90}},
        {4, {7000, 4000, 5000, 6000, 7000}, {270, 180, 90, 0, 270}},
        {0, {5000, 5000, 5000}, {0, 0, 0}},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.forma);
        m->StopTodo();
        C_Instrumento* ins = Instrumento(0, SampleEnBucle(Constante(1000, 1000.0f)));
        ins->filtro.oscforma = k.forma;
        ins->filtro.cutoff = 5000.0f;
        ins->filtro.cutoffamp = 2000.0f;
        ins->filtro.oscfrec = 4.0f;
        for (size_t i = 0; i < k.cutoffs.size(); i++) {
            // Each note on another channel: the phase is the instrument's.
            sp->PlayInsNota(0, 48, 0, 64, static_cast<int>(i), 0, 0);
            EXPECT_NEAR(m->DameCutOffCanal(static_cast<int>(i)), k.cutoffs[i], 1.0f) << "note " << i;
            EXPECT_NEAR(ins->filtro.oscpos, k.fases[i], 1e-3f) << "note " << i;
        }
    }
}

TEST_F(Notas, CosineModulationThroughThePattern) {
    C_Instrumento* ins = Instrumento(0, SampleEnBucle(Constante(1000, 1000.0f)));
    ins->filtro.oscforma = 1;
    ins->filtro.cutoff = 4000.0f;
    ins->filtro.cutoffamp = 1000.0f;
    ins->filtro.oscfrec = 4.0f;
    for (int fila = 0; fila < 4; fila++) Celda(fila % 2, fila, 48, 1);
    sp->Play(0);
    const float esperado[] = {3000, 4000, 5000, 4000};
    for (int fila = 0; fila < 4; fila++) {
        Ticks(1);
        EXPECT_NEAR(m->DameCutOffCanal(fila % 2), esperado[fila], 1.0f) << "row " << fila;
    }
}

TEST_F(Notas, RandomModulationStaysInRangeAndKeepsThePhase) {
    C_Instrumento* ins = Instrumento(0, SampleEnBucle(Constante(1000, 1000.0f)));
    ins->filtro.oscforma = 5;
    ins->filtro.cutoff = 5000.0f;
    ins->filtro.cutoffamp = 2000.0f;
    ins->filtro.oscpos = 33.0f;
    float minimo = 1e9f, maximo = -1e9f;
    for (int i = 0; i < 200; i++) {
        sp->PlayInsNota(0, 48, 0, 64, 0, 0, 0);
        const float f = m->DameCutOffCanal(0);
        ASSERT_GE(f, 3000.0f);
        ASSERT_LE(f, 7000.0f);
        minimo = std::min(minimo, f);
        maximo = std::max(maximo, f);
    }
    EXPECT_LT(minimo, 4000.0f);
    EXPECT_GT(maximo, 6000.0f);
    EXPECT_EQ(ins->filtro.oscpos, 33.0f);
}

TEST_F(Notas, OscillatorRatesAndPhasesThatWouldHangOrPoisonTheFilter) {
    struct Caso {
        const char* nombre;
        int forma;
        float amplitud, tasa, fase;
        float cutoff;  // of the note
        float fasedespues;  // -1: anywhere in range
    };
    const Caso casos[] = {
        {"rate 0 keeps the phase", 1, 2000, 0.0f, 90.0f, 5000, 90.0f},
        {"negative rate keeps the phase", 3, 2000, -4.0f, 180.0f, 5000, 180.0f},
        {"infinite rate keeps the phase", 1, 2000, kInf, 180.0f, 7000, 180.0f},
        {"rate not a number keeps the phase", 4, 2000, kNaN, 180.0f, 5000, 180.0f},
        {"tiny rate stays in range", 1, 2000, 1e-30f, 0.0f, 3000, -1.0f},
        {"denormal rate stays in range", 1, 2000, 1e-40f, 0.0f, 3000, -1.0f},
        {"infinite phase restarts at 0", 1, 2000, 4.0f, kInf, 3000, 90.0f},
        {"phase not a number restarts at 0", 2, 2000, 4.0f, kNaN, 3000, 90.0f},
        {"phase not a number on a still oscillator", 0, 2000, 4.0f, kNaN, 5000, 0.0f},
        {"infinite phase under the random shape", 5, 0, 4.0f, -kInf, 5000, 0.0f},
        {"phase far out is brought into range", 1, 2000, 4.0f, 720.0f + 180.0f, 7000, 270.0f},
        {"negative phase is brought into range", 4, 2000, 4.0f, -90.0f, 4000, 180.0f},
        {"infinite depth gives the base cut-off", 3, kInf, 4.0f, 0.0f, 5000, 90.0f},
        {"depth not a number gives the base cut-off", 1, kNaN, 4.0f, 0.0f, 5000, 90.0f},
    };
    C_Instrumento* ins = Instrumento(0, SampleEnBucle(Constante(1000, 1000.0f)));
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        ins->filtro.oscforma = k.forma;
        ins->filtro.cutoff = 5000.0f;
        ins->filtro.cutoffamp = k.amplitud;
        ins->filtro.oscfrec = k.tasa;
        ins->filtro.oscpos = k.fase;
        sp->PlayInsNota(0, 48, 0, 64, 0, 0, 0);
        EXPECT_NEAR(m->DameCutOffCanal(0), k.cutoff, 1.0f);
        if (k.fasedespues >= 0.0f) {
            EXPECT_NEAR(ins->filtro.oscpos, k.fasedespues, 1e-3f);
        }
        EXPECT_GE(ins->filtro.oscpos, 0.0f);
        EXPECT_LT(ins->filtro.oscpos, 360.0f);
    }
}

// ---------------------------------------------------------------------------------------------
// Pan and volume never wrap

TEST_F(Notas, PanEnvelopeAtItsEndsNeverWrapsRound) {
    struct Caso {
        int pansample;
        int nivel;
        int pan;
    };
    const Caso casos[] = {
        {255, 64, 255}, {128, 64, 255}, {128, 0, 0}, {0, 0, 0},    {0, 64, 0},
        {200, 0, 144},  {100, 48, 150}, {128, 32, 128}, {30, 10, 9}, {254, 64, 255},
    };
    for (const Caso& k : casos) {
        m->StopTodo();
        C_Sample* s = SampleEnBucle(Constante(1000, 1000.0f));
        s->PonPan(static_cast<uint8_t>(k.pansample));
        C_Instrumento* ins = Instrumento(0, s);
        PonEnvolvente(ins->DameEnvelope(ENV_PAN, 0), {{0, k.nivel}});
        sp->PlayInsNota(0, 48, 0, 64, 0, 0, 0);
        ::HazTick();  // the envelope's first step
        EXPECT_EQ(Voz(0)->objpan, k.pan) << "pan " << k.pansample << " level " << k.nivel;
        // A voice already sounding takes the envelope at once.
        sp->PonEnveloppe(nullptr, ins->DameEnvelope(ENV_PAN, 0), nullptr, nullptr, 0,
                         static_cast<uint8_t>(k.pansample), 500.0f, 0.5f);
        EXPECT_EQ(Voz(0)->objpan, k.pan) << "pan " << k.pansample << " level " << k.nivel;
    }
}

TEST_F(Notas, TheVolumeFormulaHoldsEachFactorToItsRange) {
    Instrumento(0, SampleEnBucle(Constante(1000, 1000.0f)));
    sp->PlayInsNota(0, 48, 0, 64, 0, 0, 0);
    C_CanalMixer* v = Voz(0);
    struct Caso {
        int volenv;
        int fadeout;
        int volcelda;
        int volumen;
    };
    const Caso casos[] = {
        {32, 32768, 128, 32},        {64, 65536, 128, 128},   {64, 1 << 30, 1, 1},
        {64, 65536, 500, 128},       {64, -1000, 128, 0},     {200, 65536, 64, 64},
        {64, 65536, -5, 0},          {-3, 65536, 100, 0},     {64, INT32_MAX, INT32_MAX, 128},
    };
    for (const Caso& k : casos) {
        v->volenv = k.volenv;
        v->fadeoutvol = k.fadeout;
        v->volcelda = k.volcelda;
        v->keyoff = 1;
        v->fadeoutvel = 0;
        v->activo = 1;  // a fade-out at 0 stops the voice
        sp->ActualizaEnv(v);
        EXPECT_EQ(v->objvolumen, k.volumen) << k.volenv << " " << k.fadeout << " " << k.volcelda;
    }
}

TEST_F(Notas, DamagedEnvelopesAreReadOnlyUpToTheirPoints) {
    C_Instrumento* ins = Instrumento(0, SampleEnBucle(Constante(1000, 1000.0f)));
    C_Enveloppe* e = ins->DameEnvelope(ENV_VOLUMEN, 0);
    for (int i = 0; i < kMaxPuntosEnv; i++) e->PonPunto(i, static_cast<uint16_t>(2 * i), static_cast<uint16_t>(i == 11 ? 1000 : 4 * i));
    e->PonActivo(1);
    e->PonNumPuntos(200);
    e->PonSustainActivo(1);
    e->PonPuntoSustain(99);
    e->PonLoopActivo(1);
    e->PonPuntoIniLoop(77);
    e->PonPuntoFinLoop(250);
    // A level above the top on the cut-off envelope gives the top cut-off, 64 x 100.
    PonEnvolvente(ins->DameEnvelope(ENV_CUTOFF, 0), {{0, 1000}});
    Celda(0, 0, 48, 1);
    sp->Play(0);
    std::vector<int> vistos;
    for (int t = 0; t < 30; t++) {
        Ticks(1);
        vistos.push_back(Voz(0)->volenv);
        ASSERT_LE(Voz(0)->objvolumen, 128);
    }
    // Twelve points: up to x = 20 the level climbs 2 a tick; towards the last point (level 1000)
    // and on it the level counts as the top.
    EXPECT_EQ(vistos[0], 0);
    EXPECT_EQ(vistos[10], 20);
    EXPECT_EQ(vistos[20], 40);
    EXPECT_EQ(vistos[21], 64);
    EXPECT_EQ(vistos[29], 64);
    EXPECT_EQ(Voz(0)->envs[ENV_VOLUMEN].pos, 22.0f);
    EXPECT_FLOAT_EQ(Voz(0)->cutoff, 6400.0f);
    EXPECT_EQ(Voz(0)->objvolumen, 128);

    // No points at all counts as one.
    e->PonNumPuntos(0);
    e->PonPunto(0, 0, 24);
    Celda(0, 30, 48, 1);
    Ticks(3);
    EXPECT_EQ(Voz(0)->volenv, 24);
}

TEST_F(Notas, FinetuneAndTuneSaturateInsteadOfWrapping) {
    struct Caso {
        int finetune, tune, voz;
    };
    C_Sample* s = SampleEnBucle(Constante(1000, 1000.0f));
    C_Instrumento* ins = Instrumento(0, s);
    for (const Caso& k : {Caso{100, 60, 127}, Caso{-100, -64, -128}, Caso{20, -30, -10}, Caso{127, 0, 127}}) {
        s->PonFineTune(static_cast<int8_t>(k.finetune));
        ins->tune = k.tune;
        sp->PlayInsNota(0, 48, 0, 64, 0, 0, 0);
        EXPECT_EQ(Voz(0)->finetunesample, k.voz) << k.finetune << " + " << k.tune;
    }
}

// ---------------------------------------------------------------------------------------------
// Previews

TEST_F(Notas, PreviewsPlayAtTheVelocityOrTheSamplesVolume) {
    Instrumento(0, SampleEnBucle(Constante(1000, 1000.0f), 90));
    const int a = sp->PlayInsEspera(48, 0, 255);
    const int b = sp->PlayInsEspera(50, 0, 100);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ::HazTick();
    EXPECT_EQ(Voz(a)->activo, 1);
    EXPECT_EQ(Voz(a)->volcelda, 90);
    EXPECT_EQ(Voz(b)->volcelda, 100);
    EXPECT_EQ(sp->DameNotaCanal(b), 50);
    EXPECT_EQ(sp->DameTeclaPulsadaCanal(a), 1);

    // Releasing a key without a volume envelope cuts it.
    sp->CortaNota(a, 0);
    EXPECT_EQ(Voz(a)->activo, 0);
    EXPECT_EQ(sp->DameTeclaPulsadaCanal(a), 0);
}

TEST_F(Notas, AFullPreviewQueueAnswersMinusOneAndReleasingThatCutsNothing) {
    C_Instrumento* ins = Instrumento(0, SampleEnBucle(Constante(1000, 1000.0f)));
    PonEnvolvente(ins->DameEnvelope(ENV_VOLUMEN, 0), {{0, 64}});
    // A song note on voice 0.
    sp->PlayInsNota(0, 48, 0, 64, 0, 0, 0);
    for (int i = 0; i < C_SndPlayer::kMaxEspera; i++) ASSERT_GE(sp->PlayInsEspera(60, 0, 255), 0) << i;
    const int lleno = sp->PlayInsEspera(60, 0, 255);
    EXPECT_EQ(lleno, -1);
    EXPECT_EQ(sp->PlayInsEsperaInChannel(60, 0, 5, 255), -1);
    for (int voz : {-1, 64, 1000}) EXPECT_EQ(sp->PlayInsEsperaInChannel(60, 0, voz, 255), -1) << voz;

    // What a caller does with the answer when the key goes up: nothing happens to any voice.
    C_CanalMixer* cero = Voz(0);
    for (int voz : {lleno, 64, 256, 1000, -1000}) {
        sp->CortaNota(voz, 0);
        sp->CortaNota2(voz, 0);
        sp->StopCanal(voz);
    }
    EXPECT_EQ(cero->activo, 1);
    EXPECT_EQ(cero->keyoff, 0);
    EXPECT_EQ(cero->envs[ENV_VOLUMEN].on, 1);
    sp->StopCanal(static_cast<C_CanalMixer*>(nullptr));

    // The next tick plays the 32 queued notes and the queue takes notes again.
    ::HazTick();
    EXPECT_GE(sp->PlayInsEspera(60, 0, 255), 0);
    EXPECT_EQ(sp->PlayInsEsperaInChannel(60, 0, 5, 255), 5);
    // CortaNota2 only releases.
    sp->PlayInstrumentosTeclado();
    EXPECT_EQ(Voz(5)->activo, 1);
    sp->CortaNota2(5, 0);
    EXPECT_EQ(Voz(5)->keyoff, 1);
    EXPECT_EQ(Voz(5)->activo, 1);
}

// ---------------------------------------------------------------------------------------------
// Mute and solo

TEST_F(Notas, MuteAndSoloByInstrument) {
    C_Instrumento* a = Instrumento(0, SampleEnBucle(Constante(1000, 1000.0f)));
    a->SetNoteDeath(1);
    PonEnvolvente(a->DameEnvelope(ENV_VOLUMEN, 0), {{0, 64}});
    Instrumento(1, SampleEnBucle(Constante(1000, -3000.0f)));
    Celda(0, 0, 48, 1);
    Celda(1, 0, 48, 2);
    Celda(2, 0, 48, 1);
    Celda(0, 1, 50, 1);  // the first note moves to virtual voice 0
    sp->Play(0);
    Ticks(2);
    ASSERT_EQ(Virtual(0)->activo, 1);
    ASSERT_EQ(Virtual(0)->instrumento, 0);
    auto Mutes = [&]() {
        return std::vector<int>{Voz(0)->muteinstr, Voz(1)->muteinstr, Voz(2)->muteinstr, Virtual(0)->muteinstr,
                                Voz(7)->muteinstr, Virtual(9)->muteinstr};
    };

    sp->MutedCanalesID(0, true);
    EXPECT_EQ(Mutes(), (std::vector<int>{1, 0, 1, 1, 0, 0}));
    // Only the unmuted instrument reaches the output.
    std::vector<float> izq = Mezcla(1);
    EXPECT_LT(izq[kMaxFramesBloque - 1], 0.0f);
    sp->MutedCanalesID(0, false);
    EXPECT_EQ(Mutes(), (std::vector<int>{0, 0, 0, 0, 0, 0}));

    sp->DejaSoloCanalesID(1);  // idle voices play no instrument: muted as well
    EXPECT_EQ(Mutes(), (std::vector<int>{1, 0, 1, 1, 1, 1}));
    izq = Mezcla(1);
    EXPECT_LT(izq[kMaxFramesBloque - 1], 0.0f);
    sp->DejaSoloCanalesID(0);
    EXPECT_EQ(Mutes(), (std::vector<int>{0, 1, 0, 0, 1, 1}));
    izq = Mezcla(1);
    EXPECT_GT(izq[kMaxFramesBloque - 1], 0.0f);

    sp->QuitaMutedTodosCanales();
    EXPECT_EQ(Mutes(), (std::vector<int>{0, 0, 0, 0, 0, 0}));

    // A new note clears the voice's mute; a muted instrument's note sets it again.
    sp->MutedCanalesID(1, true);
    sp->PlayInsNota(1, 48, 0, 64, 1, 0, 0);
    EXPECT_EQ(Voz(1)->muteinstr, 0);
    c->DameInstrumento(1)->PonMuted(1);
    sp->PlayInsNota(1, 48, 0, 64, 1, 0, 0);
    EXPECT_EQ(Voz(1)->muteinstr, 1);
}

TEST_F(Notas, AMutedChannelPlaysNoNewNotes) {
    Instrumento(0, SampleEnBucle(Constante(1000, 1000.0f)));
    Celda(4, 0, 48, 1);
    sp->PonCanalMute(4, true);
    EXPECT_TRUE(sp->DameCanalMute(4));
    sp->Play(0);
    Ticks(1);
    EXPECT_EQ(Voz(4)->activo, 0);
    EXPECT_FALSE(sp->DameCanalActivo(4));
}

// ---------------------------------------------------------------------------------------------
// MIDI notes

class NotasMIDI : public Notas {
protected:
    NotasMIDI() { devicesmidi = 1; }
};

TEST_F(NotasMIDI, AMidiInstrumentSendsItsNoteFirstAndStillPlaysItsSample) {
    CFakeMidiOut* out = CFakeMidiOut::Ultimo();
    ASSERT_NE(out, nullptr);
    C_Sample* s = SampleEnBucle(Constante(1000, 1000.0f), 128);
    s->PonRelNota(12);
    C_Instrumento* ins = Instrumento(0, s);
    ins->transpose = 1;
    ins->SetNoteDeath(1);
    PonEnvolvente(ins->DameEnvelope(ENV_VOLUMEN, 0), {{0, 64}});
    C_InstrMIDI& midi = ins->midi;
    midi.on = 1;
    midi.device = 0;
    midi.canal = 3;
    midi.programa = 5;
    midi.transpose = 2;
    midi.velocidadset = 1;
    midi.velocidad = 100;
    midi.controladores[10] = 74;
    Celda(2, 0, 40, 1);          // empty volume, sample volume 128: velocity 127
    Celda(2, 1, 41, 1, 90);
    Celda(2, 2, kNotaKeyOff, 0);
    sp->Play(0);
    FakeClock::Set(500);

    Ticks(1);
    using M = CFakeMidiOut::Mensaje;
    ASSERT_EQ(out->mensajes.size(), 3u);
    EXPECT_EQ(out->mensajes[0].mensaje, 0xC3u | (5u << 8));
    EXPECT_EQ(out->mensajes[1].mensaje, 0xB3u | (7u << 8) | (100u << 16));
    EXPECT_EQ(out->mensajes[2], (M{0x93u | (55u << 8) | (127u << 16), 500}));
    EXPECT_EQ(Voz(2)->activo, 1);  // the sample sounds too
    EXPECT_EQ(Voz(2)->nota, 53);

    // The next note ends the first; the key-off ends the second, though the voice that played
    // the first note has meanwhile gone to a virtual voice.
    Ticks(1);
    ASSERT_EQ(out->mensajes.size(), 5u);
    EXPECT_EQ(out->mensajes[3].mensaje, 0x83u | (55u << 8));
    EXPECT_EQ(out->mensajes[4].mensaje, 0x93u | (56u << 8) | (90u << 16));
    Ticks(1);
    ASSERT_EQ(out->mensajes.size(), 6u);
    EXPECT_EQ(out->mensajes[5].mensaje, 0x83u | (56u << 8));
    EXPECT_EQ(Voz(2)->keyoff, 1);
}

}  // namespace
