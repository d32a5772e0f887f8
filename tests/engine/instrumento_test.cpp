/*
 * Tests envelopes and instruments by calling their public methods and, where a setter would refuse
 * a bad value, by writing the public field directly. Small helpers build samples and point lists,
 * and each test makes its own objects, so the tests may run in any order. The checks go from
 * editing envelope points and choosing the envelope for a new note to sample slots, the repair
 * done by Revisar, synth ownership and copying with Duplicar. Ownership runs through them all:
 * samples and synths go in as raw pointers that the instrument frees, while a sample returned by
 * PonSample belongs to the caller. Several of the ownership tests fail visibly only under a leak
 * or memory checker.
 */
#include "engine/instrumento.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "plugins/host/plugin.h"

namespace {

// A synth that reports its own destruction, to see who frees it.
class SynthEspia : public CSynth {
public:
    // The counter belongs to the test and is not owned here. It must outlive the spy, because the
    // destructor still writes through the pointer.
    explicit SynthEspia(int* destruidos) : destruidos(destruidos) {}
    // The instrument holds the spy as a CSynth, so this runs on delete only because the base
    // destructor is virtual.
    ~SynthEspia() override { ++*destruidos; }
    // Load and Init are stubs that report success and touch no file or device; the tests look only
    // at when the spy is destroyed.
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override { return 0; }

private:
    int* destruidos;
};

// Makes a four-value mono sample that the caller owns until an instrument takes it. The wave is a
// local array, yet tests read DameMuestra()[0] long after this returns, so they rely on PonMuestra
// with false as its last argument keeping its own copy. primero marks the wave, so that two
// samples can be told apart by their first value.
C_Sample* NuevoSample(int8_t relnota, uint8_t volumen, float primero = 1.0f) {
    C_Sample* s = new C_Sample;
    float valores[4] = {primero, 2.0f, 3.0f, 4.0f};
    // EXPECT and not ASSERT: the fatal form does a plain return, which does not compile in a
    // function that returns a pointer.
    EXPECT_TRUE(s->PonMuestra(valores, 4, 1, false));
    s->PonRelNota(relnota);
    s->PonVolumen(volumen);
    return s;
}

// Loads a point list exactly as given, out of order or too high if the case wants that: neither
// setter used here repairs anything, so bad values stay until Revisar or an edit runs. A list must
// hold at most twelve points, since PonPunto drops higher indexes while the count would still
// include them.
void PonPuntos(C_Enveloppe& e, const std::vector<std::pair<int, int>>& puntos) {
    e.PonNumPuntos(static_cast<uint8_t>(puntos.size()));
    for (size_t i = 0; i < puntos.size(); i++)
        e.PonPunto(static_cast<int>(i), static_cast<uint16_t>(puntos[i].first),
                   static_cast<uint16_t>(puntos[i].second));
}

// Reads back as many points as the count says. DamePunto gives null from index 12 on, so this must
// not be called while the count is above twelve; tests that store such a count read single points
// instead.
std::vector<std::pair<int, int>> Puntos(const C_Enveloppe& e) {
    std::vector<std::pair<int, int>> r;
    for (int i = 0; i < e.DameNumPuntos(); i++) r.emplace_back(e.DamePunto(i)->x, e.DamePunto(i)->y);
    return r;
}

using VP = std::vector<std::pair<int, int>>;

// ---------------------------------------------------------------------------------------------
// Envelopes

TEST(Enveloppe, DefaultsAreAFlatLineOfFivePoints) {
    C_Enveloppe e;
    // Points lie 40 ticks apart at level 32, half of the top level 64 that Revisar allows.
    EXPECT_EQ(Puntos(e), (VP{{0, 32}, {40, 32}, {80, 32}, {120, 32}, {160, 32}}));
    EXPECT_EQ(e.DameActivo(), 0);
    EXPECT_EQ(e.DameSustainActivo(), 0);
    EXPECT_EQ(e.DameLoopActivo(), 0);
    // Point 11 is past the count of 5 but inside the array. Unused points start at x 0, which the
    // test with a count of 200 depends on.
    EXPECT_EQ(e.DamePunto(11)->x, 0);
}

// The limit is the array of twelve points, not the current count: with a count of 5, index 11 can
// be read and written, while -1 and 12 give null or are dropped.
TEST(Enveloppe, PointAccessorsRefuseOutOfRange) {
    C_Enveloppe e;
    EXPECT_EQ(e.DamePunto(-1), nullptr);
    EXPECT_EQ(e.DamePunto(12), nullptr);
    ASSERT_NE(e.DamePunto(11), nullptr);
    // Goes through a const reference to reach the const overload, which has its own bounds check
    // to get wrong.
    const C_Enveloppe& c = e;
    EXPECT_EQ(c.DamePunto(12), nullptr);
    e.PonPunto(-1, 7, 7);
    e.PonPunto(12, 7, 7);
    // The whole list is compared, because a write at -1 or 12 that was clamped instead of dropped
    // would show up in a neighbouring point.
    EXPECT_EQ(Puntos(e), (VP{{0, 32}, {40, 32}, {80, 32}, {120, 32}, {160, 32}}));
    e.PonPunto(11, 300, 10);
    EXPECT_EQ(e.DamePunto(11)->x, 300);
    EXPECT_EQ(e.DamePunto(11)->y, 10);
}

// indice names the point after which the new one goes. The full list is compared, so points that
// should have moved up or stayed put are checked too.
TEST(Enveloppe, AnyadePunto) {
    struct Caso {
        const char* nombre;
        VP antes;
        int indice;
        VP despues;
    };
    // The midpoint is the left value plus half the difference, and the halving truncates. From 0
    // to 41 gives 0 + 20 = 20, and level 10 to 21 gives 10 + 5 = 15. Falling from 33 to 0 the half
    // is -16, so the level is 33 - 16 = 17; averaging the sum, 33 / 2, would give 16 and fail.
    // After the last point the step is 20 ticks, so 410 would become 430 and is capped at 420.
    const Caso casos[] = {
        {"after the last point: 20 ticks later, same level", {{0, 32}, {40, 32}, {80, 32}, {120, 32}, {160, 10}}, 4,
         {{0, 32}, {40, 32}, {80, 32}, {120, 32}, {160, 10}, {180, 10}}},
        {"between two points: the midpoint, truncated", {{0, 10}, {41, 21}}, 0, {{0, 10}, {20, 15}, {41, 21}}},
        {"falling level truncates toward zero", {{0, 64}, {10, 33}, {30, 0}}, 1, {{0, 64}, {10, 33}, {20, 17}, {30, 0}}},
        {"last point near the end is capped at 420", {{0, 0}, {410, 5}}, 1, {{0, 0}, {410, 5}, {420, 5}}},
        {"index at the count changes nothing", {{0, 1}, {10, 2}}, 2, {{0, 1}, {10, 2}}},
        {"negative index changes nothing", {{0, 1}, {10, 2}}, -1, {{0, 1}, {10, 2}}},
    };
    for (const Caso& c : casos) {
        C_Enveloppe e;
        PonPuntos(e, c.antes);
        e.AnyadePunto(c.indice);
        EXPECT_EQ(Puntos(e), c.despues) << c.nombre;
    }
}

// Twelve points leave no room for another, so the count stays. The call must still not return
// early, because callers may rely on any edit leaving the points in order and within limits.
TEST(Enveloppe, AnyadePuntoOnAFullEnvelopeOnlyRepairs) {
    C_Enveloppe e;
    VP doce;
    for (int i = 0; i < 12; i++) doce.emplace_back(i * 10, 20);
    PonPuntos(e, doce);
    e.PonPunto(5, 500, 90);  // out of order and too high: the repair must still run
    e.AnyadePunto(3);
    ASSERT_EQ(e.DameNumPuntos(), 12);
    // Planted as 500 and 90, point 5 comes back at the limits, 420 ticks and level 64.
    EXPECT_EQ(e.DamePunto(5)->x, 420);
    EXPECT_EQ(e.DamePunto(5)->y, 64);
    EXPECT_EQ(e.DamePunto(6)->x, 420);  // following points may not go back before it
    // Points before the bad one were already in order, so the repair leaves them where they were.
    EXPECT_EQ(e.DamePunto(3)->x, 30);
}

// Deleting moves the later points down one place. Index 0 is refused, so the starting point
// survives and no series of deletes can leave an envelope empty. An index equal to the count is
// refused as well, since the valid ones end at count - 1.
TEST(Enveloppe, BorraPunto) {
    struct Caso {
        const char* nombre;
        VP antes;
        int indice;
        VP despues;
    };
    const Caso casos[] = {
        {"middle point goes, the rest move down", {{0, 1}, {10, 2}, {20, 3}, {30, 4}}, 1, {{0, 1}, {20, 3}, {30, 4}}},
        {"last point", {{0, 1}, {10, 2}, {20, 3}}, 2, {{0, 1}, {10, 2}}},
        {"the first point never goes", {{0, 1}, {10, 2}}, 0, {{0, 1}, {10, 2}}},
        {"one point always remains", {{0, 1}}, 0, {{0, 1}}},
        {"index at the count", {{0, 1}, {10, 2}}, 2, {{0, 1}, {10, 2}}},
        {"negative index", {{0, 1}, {10, 2}}, -5, {{0, 1}, {10, 2}}},
    };
    for (const Caso& c : casos) {
        C_Enveloppe e;
        PonPuntos(e, c.antes);
        e.BorraPunto(c.indice);
        EXPECT_EQ(Puntos(e), c.despues) << c.nombre;
    }
}

TEST(Enveloppe, EditsOnACountBeyondTheArrayStayInside) {
    // A file may store any count; the edit operations must not walk past the twelve points.
    C_Enveloppe e;
    // The setter stores 200 as it is. BorraPunto first has to bring the count down to 12 and then
    // removes one, which gives 11.
    e.PonNumPuntos(200);
    e.BorraPunto(4);
    EXPECT_EQ(e.DameNumPuntos(), 11);
    // Point 3 lies before the deleted one and keeps its default x of 120. That is also the value
    // point 4 is raised to below.
    EXPECT_EQ(e.DamePunto(3)->x, 120);
    EXPECT_EQ(e.DamePunto(4)->x, 120);  // old point 5 (x 0) moved down, then kept in order

    // Index 100 is below the stored count of 200 but outside the array. Checked against the raw
    // count it would pass; checked against the repaired count of 12 it deletes nothing, and the
    // repaired count stays.
    C_Enveloppe d;
    d.PonNumPuntos(200);
    d.BorraPunto(100);
    EXPECT_EQ(d.DameNumPuntos(), 12);

    // Once the count is cut to 12 the envelope is full, so the add inserts nothing. Working from
    // 200 would shift points beyond the end of the array.
    C_Enveloppe f;
    f.PonNumPuntos(200);
    f.AnyadePunto(3);
    EXPECT_EQ(f.DameNumPuntos(), 12);
}

// Revisar fixes points from left to right, each against the one before it after that one has been
// fixed.
TEST(Enveloppe, RevisarOrdersAndCapsPoints) {
    C_Enveloppe e;
    // The first point is always moved to x 0, so 50 becomes 0. That makes 30 valid, since it is no
    // longer behind its predecessor. Level 70 drops to 64 and x 500 to 420.
    PonPuntos(e, {{50, 10}, {30, 70}, {500, 64}});
    e.Revisar();
    EXPECT_EQ(Puntos(e), (VP{{0, 10}, {30, 64}, {420, 64}}));

    C_Enveloppe f;
    // A point that goes back takes the x of the point before it: 20 becomes 100 and 10 becomes
    // 300. The points are not sorted, so their levels keep their order.
    PonPuntos(f, {{0, 0}, {100, 0}, {20, 0}, {300, 0}, {10, 0}});
    f.Revisar();
    EXPECT_EQ(Puntos(f), (VP{{0, 0}, {100, 0}, {100, 0}, {300, 0}, {300, 0}}));
}

// The count is repaired before the indexes that depend on it, and the loop start before the loop
// end. Any other order could leave an index valid only for the old count.
TEST(Enveloppe, RevisarCountsAndLoopPoints) {
    struct Caso {
        const char* nombre;
        uint8_t puntos, sustain, ini, fin;
        // The esp fields are the values expected after Revisar, in the same order as the inputs
        // above.
        uint8_t espPuntos, espSustain, espIni, espFin;
    };
    // With 3 points the last index is 2, so loop start 4 becomes 2, and the end may not lie before
    // it. With 5 points, start 3 and end 1, the end is raised to 3. A count of 40 becomes 12
    // first, and then sustain 20 becomes 11; a count of 0 becomes 1, which leaves 0 as the one
    // valid index.
    const Caso casos[] = {
        {"loop start past the end pulls the end along", 3, 0, 4, 2, 3, 0, 2, 2},
        {"loop end before start becomes the start", 5, 1, 3, 1, 5, 1, 3, 3},
        {"sustain past the end", 4, 9, 0, 0, 4, 3, 0, 0},
        {"count 0 becomes 1", 0, 2, 1, 1, 1, 0, 0, 0},
        {"count above 12 becomes 12", 40, 20, 30, 255, 12, 11, 11, 11},
        {"valid values stay", 6, 2, 1, 4, 6, 2, 1, 4},
    };
    for (const Caso& c : casos) {
        C_Enveloppe e;
        e.PonNumPuntos(c.puntos);
        e.PonPuntoSustain(c.sustain);
        e.PonPuntoIniLoop(c.ini);
        e.PonPuntoFinLoop(c.fin);
        e.Revisar();
        EXPECT_EQ(e.DameNumPuntos(), c.espPuntos) << c.nombre;
        EXPECT_EQ(e.DamePuntoSustain(), c.espSustain) << c.nombre;
        EXPECT_EQ(e.DamePuntoIniLoop(), c.espIni) << c.nombre;
        EXPECT_EQ(e.DamePuntoFinLoop(), c.espFin) << c.nombre;
    }
}

// ---------------------------------------------------------------------------------------------
// Envelope choice for new notes

TEST(EnvActual, OnlyOneSwitchedOnIsAlwaysTaken) {
    C_Instrumento ins;
    // The search starts at the stored index, 0 here, and goes forward to the next envelope that is
    // switched on. With just number 5 on it must wrap round to 5 for every note.
    ins.DameEnvelope(ENV_VOLUMEN, 5)->PonActivo(1);
    for (int i = 0; i < 10; i++) EXPECT_EQ(ins.DameVolEnvActual(), 5);
}

TEST(EnvActual, NoneSwitchedOnCyclesThroughAll) {
    C_Instrumento ins;
    // With none switched on all eight take turns, and after 7 the cycle starts again at 0.
    for (int esperado : {0, 1, 2, 3, 4, 5, 6, 7, 0, 1}) EXPECT_EQ(ins.DamePanEnvActual(), esperado);
}

// actenv holds where the next search starts, not the envelope last taken. For the cut-off kind:
// start at 0, take 2, store 3; take 6, store 7; 7 is off, so the search wraps and takes 2 again.
TEST(EnvActual, CyclesThroughTheSwitchedOnOnesPerKind) {
    C_Instrumento ins;
    ins.DameEnvelope(ENV_CUTOFF, 2)->PonActivo(1);
    ins.DameEnvelope(ENV_CUTOFF, 6)->PonActivo(1);
    ins.DameEnvelope(ENV_Q, 7)->PonActivo(1);
    for (int esperado : {2, 6, 2, 6}) EXPECT_EQ(ins.DameCutOffEnvActual(), esperado);
    // Taking 7, the last envelope, stores 0. Storing 8 would leave an index outside the array for
    // the next note.
    EXPECT_EQ(ins.DameQEnvActual(), 7);
    EXPECT_EQ(ins.actenv[ENV_Q], 0);  // wraps after the last envelope
    EXPECT_EQ(ins.DameQEnvActual(), 7);
    EXPECT_EQ(ins.DameVolEnvActual(), 0);  // the other kinds keep their own index
    EXPECT_EQ(ins.DameVolEnvActual(), 1);
}

TEST(EnvActual, CurrentIndexOutOfRangeStartsAtZero) {
    // The first index past the end, a negative one and a large one. Each counts as 0, so the first
    // note takes envelope 0 and 1 is stored for the next.
    for (int malo : {8, -1, 1000}) {
        C_Instrumento ins;
        ins.actenv[ENV_VOLUMEN] = malo;
        EXPECT_EQ(ins.DameVolEnvActual(), 0) << malo;
        EXPECT_EQ(ins.actenv[ENV_VOLUMEN], 1) << malo;
        ins.actenv[ENV_PAN] = malo;
        // The same bad index with an envelope switched on: the search from 0 must still skip the
        // ones that are off and reach 3.
        ins.DameEnvelope(ENV_PAN, 3)->PonActivo(1);
        EXPECT_EQ(ins.DamePanEnvActual(), 3) << malo;
    }
}

// ---------------------------------------------------------------------------------------------
// Instrument defaults and plain accessors

TEST(Instrumento, Defaults) {
    C_Instrumento ins;
    EXPECT_STREQ(ins.DameNombre(), "");
    EXPECT_EQ(ins.DameNumSamples(), 0);
    EXPECT_EQ(ins.GetSynth(), nullptr);
    EXPECT_EQ(ins.DameTipo(), 0);
    EXPECT_EQ(ins.DameWaveOutOn(), 1);
    EXPECT_EQ(ins.DameMuted(), 0);
    EXPECT_EQ(ins.DameFadeOut(), 0);
    EXPECT_FLOAT_EQ(ins.balance, 0.5f);
    EXPECT_FLOAT_EQ(ins.gain, 1.0f);
    // By default the remap table is the identity, so each pattern effect plays as itself. Sends
    // likewise point at their own number, and Revisar falls back on the same values.
    for (int i = 0; i < kNumPatEfectos; i++) EXPECT_EQ(ins.DamePatEffect(i), i);
    for (unsigned short i = 0; i < kNumEnviosInstr; i++) {
        EXPECT_EQ(ins.DameEfecto(i)->destino, i);
        EXPECT_EQ(ins.DameEfecto(i)->on, 0);
        EXPECT_FLOAT_EQ(ins.DameEfecto(i)->nivel, 1.0f);
    }
    const C_InstrMIDI* m = ins.DameMIDI();
    EXPECT_EQ(m->velocidad, 127);
    EXPECT_EQ(m->canal, 0);
    for (uint8_t c : m->controladores) EXPECT_EQ(c, 255);
    const C_FiltroIns& f = ins.filtro;
    EXPECT_EQ(f.on, 0);
    EXPECT_FLOAT_EQ(f.cutoff, 5000.0f);
    EXPECT_FLOAT_EQ(f.cutoffamp, 5000.0f);
    EXPECT_EQ(f.oscforma, 0);
    EXPECT_FLOAT_EQ(f.oscfrec, 50.0f);
    EXPECT_FLOAT_EQ(f.q, 0.5f);
    EXPECT_FLOAT_EQ(f.qamp, 0.5f);
    EXPECT_FLOAT_EQ(f.qoscfrec, 10.0f);
    EXPECT_EQ(f.tipo, 1);
    // All envelopes of every kind have to be set up, not just the first of each; a count of 5 is
    // the mark of the default shape.
    for (int t = 0; t < ENV_TIPOS; t++)
        for (int e = 0; e < kEnvsPorTipo; e++) EXPECT_EQ(ins.DameEnvelope(t, e)->DameNumPuntos(), 5);
}

// The fields are first moved away from their defaults, so a Reset that forgot one of them would
// show.
TEST(FiltroIns, ResetRestoresDefaults) {
    C_FiltroIns f;
    f.on = 1;
    f.cutoff = 10.0f;
    f.tipo = 7;
    f.oscforma = 3;
    f.qoscforma = 2;
    f.oscpos = 0.7f;
    f.qoscfrec = 1.0f;
    f.Reset();
    EXPECT_EQ(f.on, 0);
    EXPECT_FLOAT_EQ(f.cutoff, 5000.0f);
    // The default kind is 1 and not 0, because kinds run from 1 to 8 and Revisar treats 0 as
    // invalid.
    EXPECT_EQ(f.tipo, 1);
    EXPECT_EQ(f.oscforma, 0);
    EXPECT_EQ(f.qoscforma, 0);
    EXPECT_FLOAT_EQ(f.oscpos, 0.0f);
    EXPECT_FLOAT_EQ(f.qoscfrec, 10.0f);
}

TEST(Instrumento, OutOfRangeAccessorsAnswerNullOrZero) {
    C_Instrumento ins;
    const C_Instrumento& c = ins;
    for (int slot : {-1, 16, 1 << 20}) {
        EXPECT_EQ(ins.DameSample(slot), nullptr) << slot;
        EXPECT_EQ(c.DameSample(slot), nullptr) << slot;
    }
    EXPECT_EQ(ins.DameEnvelope(-1, 0), nullptr);
    EXPECT_EQ(ins.DameEnvelope(ENV_TIPOS, 0), nullptr);
    EXPECT_EQ(ins.DameEnvelope(0, -1), nullptr);
    EXPECT_EQ(ins.DameEnvelope(0, 8), nullptr);
    // The last valid pair, to show that the refusals above do not cut off the end of the table.
    EXPECT_NE(ins.DameEnvelope(ENV_Q, 7), nullptr);
    EXPECT_EQ(ins.DameEfecto(16), nullptr);
    // 65535 is what -1 becomes as a 16-bit unsigned index, so this stands for a negative send
    // number.
    EXPECT_EQ(ins.DameEfecto(65535), nullptr);
    // The note map and effect getters answer 0 for a bad index, and 0 is also a valid slot and
    // effect. A caller cannot tell the two apart and must check the range itself if that matters.
    EXPECT_EQ(ins.DameSampleNum(-1), 0);
    EXPECT_EQ(ins.DameSampleNum(128), 0);
    EXPECT_EQ(ins.DamePatEffect(-1), 0);
    EXPECT_EQ(ins.DamePatEffect(20), 0);
}

TEST(Instrumento, NoteMapSetterRefusesBadNotesAndSlots) {
    C_Instrumento ins;
    // The highest note with the highest slot: both limits are inclusive.
    ins.PonSampleNum(127, 15);
    EXPECT_EQ(ins.DameSampleNum(127), 15);
    ins.PonSampleNum(60, 16);  // no such slot
    ins.PonSampleNum(128, 3);  // no such note
    ins.PonSampleNum(255, 3);
    EXPECT_EQ(ins.DameSampleNum(60), 0);
    // Reads the table itself, so that a refused write landing on another note is seen. Note 127 is
    // left out because it holds the 15 stored above.
    for (int n = 0; n < 127; n++) EXPECT_EQ(ins.mapa[n], 0) << n;
}

// Valid entries and effects run from 0 to 19. The setter refuses a bad value on either side, so
// entries 5 and 6 keep pointing at themselves.
TEST(Instrumento, PatternEffectRemap) {
    C_Instrumento ins;
    ins.PonPatEffect(4, 11);
    EXPECT_EQ(ins.DamePatEffect(4), 11);
    ins.PonPatEffect(20, 1);   // no such entry
    ins.PonPatEffect(-1, 1);
    ins.PonPatEffect(5, 20);   // no such effect
    ins.PonPatEffect(6, -3);
    EXPECT_EQ(ins.DamePatEffect(5), 5);
    EXPECT_EQ(ins.DamePatEffect(6), 6);
    // An entry written straight into the table and not yet repaired plays the effect asked for.
    ins.pateffects[9] = 1000;
    EXPECT_EQ(ins.DamePatEffect(9), 9);
    ins.pateffects[9] = -1;
    EXPECT_EQ(ins.DamePatEffect(9), 9);
}

TEST(Instrumento, NameIsBoundedAndTerminated) {
    C_Instrumento ins;
    ins.PonNombre("Bass");
    EXPECT_STREQ(ins.DameNombre(), "Bass");
    // At most 255 characters are kept. 300 are cut to 255, exactly 255 must survive whole, and a
    // null name gives the empty string instead of being read.
    const std::string largo(300, 'x');
    ins.PonNombre(largo.c_str());
    EXPECT_EQ(std::strlen(ins.DameNombre()), 255u);
    ins.PonNombre(std::string(255, 'y').c_str());
    EXPECT_EQ(std::string(ins.DameNombre()), std::string(255, 'y'));
    ins.PonNombre(nullptr);
    EXPECT_STREQ(ins.DameNombre(), "");
}

TEST(Instrumento, FadeOutKeepsTheLow16Bits) {
    C_Instrumento ins;
    // 0x10005 has 5 in its low 16 bits; the bit above them is lost without an error.
    ins.PonFadeOut(0x10005);
    EXPECT_EQ(ins.DameFadeOut(), 5);
    // The setter takes 5000, since it fits in 16 bits. The limit of 4095 is applied by Revisar, so
    // until that runs an instrument can hold a larger fade-out.
    ins.PonFadeOut(5000);
    ins.Revisar();
    EXPECT_EQ(ins.DameFadeOut(), 4095);
}

// ---------------------------------------------------------------------------------------------
// Samples

TEST(Instrumento, AnyadeSampleFillsSlotsInOrderAndFreesWhatItCannotKeep) {
    C_Instrumento ins;
    // These pointers are kept for comparison only. The instrument owns the samples once
    // AnyadeSample has been called.
    std::vector<C_Sample*> dados;
    for (int i = 0; i < 16; i++) {
        C_Sample* s = NuevoSample(static_cast<int8_t>(i), 64);
        dados.push_back(s);
        EXPECT_TRUE(ins.AnyadeSample(s)) << i;
    }
    EXPECT_EQ(ins.DameNumSamples(), 16);
    for (int i = 0; i < 16; i++) EXPECT_EQ(ins.DameSample(i), dados[i]);
    // Ownership passes even when refused: the leak checker shows this sample is freed.
    EXPECT_FALSE(ins.AnyadeSample(NuevoSample(0, 0)));
    EXPECT_EQ(ins.DameNumSamples(), 16);
    EXPECT_EQ(ins.DameSample(15), dados[15]);
    // A sample we already hold is not taken a second time (it would be freed twice).
    ins.PonNumSamples(2);
    // dados[7] sits in slot 7, beyond the lowered count of 2, so the search for a sample already
    // held has to cover all sixteen slots. Looking only below the count would put it in slot 2 as
    // well and lose dados[2]. This refusal must not free the sample, because slot 7 still holds
    // it.
    EXPECT_FALSE(ins.AnyadeSample(dados[7]));
    EXPECT_EQ(ins.DameSample(2), dados[2]);
    EXPECT_FALSE(ins.AnyadeSample(nullptr));
    EXPECT_EQ(ins.DameNumSamples(), 2);
}

TEST(Instrumento, AnyadeSampleFreesTheSampleItReplaces) {
    C_Instrumento ins;
    // PonSample fills the slot without raising the count, which sets up the clash tested next.
    ASSERT_EQ(ins.PonSample(0, NuevoSample(1, 10), true), nullptr);
    // The count is still 0, so the next add lands in slot 0; the old one must not leak.
    C_Sample* nuevo = NuevoSample(2, 20);
    EXPECT_TRUE(ins.AnyadeSample(nuevo));
    EXPECT_EQ(ins.DameSample(0), nuevo);
    EXPECT_EQ(ins.DameNumSamples(), 1);

    // The count is the index where the next sample goes, so a negative one must be refused before
    // it is used. The refused sample is freed, and slot 0 is left alone.
    ins.PonNumSamples(-3);
    EXPECT_FALSE(ins.AnyadeSample(NuevoSample(3, 30)));
    EXPECT_EQ(ins.DameSample(0), nuevo);
}

// With false as the last argument, the new sample takes over the old one's relative note (12
// instead of -5) and its volume is set to 128, whatever it was.
TEST(Instrumento, PonSampleWithoutKeepTakesRelativeNoteAndFullVolume) {
    C_Instrumento ins;
    C_Sample* viejo = NuevoSample(12, 40);
    ins.PonSample(3, viejo, true);
    C_Sample* nuevo = NuevoSample(-5, 20);
    C_Sample* devuelto = ins.PonSample(3, nuevo, false);
    // The replaced sample comes back to the caller, who must delete it; the instrument has let go
    // of it.
    EXPECT_EQ(devuelto, viejo);
    EXPECT_EQ(ins.DameSample(3), nuevo);
    EXPECT_EQ(nuevo->DameRelNota(), 12);
    EXPECT_EQ(nuevo->DameVolumen(), 128);
    EXPECT_EQ(ins.DameNumSamples(), 0);  // the count is the caller's business here
    delete devuelto;

    // Into an empty slot: nothing to inherit, the volume still becomes 128.
    C_Sample* otro = NuevoSample(-5, 20);
    EXPECT_EQ(ins.PonSample(4, otro, false), nullptr);
    EXPECT_EQ(otro->DameRelNota(), -5);
    EXPECT_EQ(otro->DameVolumen(), 128);
}

TEST(Instrumento, PonSampleWithKeepLeavesTheSampleAsItIs) {
    C_Instrumento ins;
    ins.PonSample(2, NuevoSample(12, 40), true);
    C_Sample* nuevo = NuevoSample(-5, 20);
    // Deletes the replaced sample at once. With true the new one keeps its own note and volume, as
    // wanted when it was already set up.
    delete ins.PonSample(2, nuevo, true);
    EXPECT_EQ(nuevo->DameRelNota(), -5);
    EXPECT_EQ(nuevo->DameVolumen(), 20);
}

TEST(Instrumento, PonSampleNullEmptiesOnlyWithKeep) {
    C_Instrumento ins;
    C_Sample* s = NuevoSample(0, 64);
    ins.PonSample(1, s, true);
    // Without keep a null sample is ignored: the slot stays filled and null is returned. With keep
    // the slot is emptied and the old sample handed back. Null can therefore mean an empty slot or
    // a refusal, and DameSample tells which.
    EXPECT_EQ(ins.PonSample(1, nullptr, false), nullptr);
    EXPECT_EQ(ins.DameSample(1), s);
    C_Sample* devuelto = ins.PonSample(1, nullptr, true);
    EXPECT_EQ(devuelto, s);
    EXPECT_EQ(ins.DameSample(1), nullptr);
    delete devuelto;
}

TEST(Instrumento, PonSampleRefusesBadSlotsAndSamplesItAlreadyHolds) {
    C_Instrumento ins;
    C_Sample* s = NuevoSample(7, 64);
    // A slot from 16 up is refused before the sample is touched, and the caller goes on owning it.
    // AnyadeSample differs here: it frees a new sample that it cannot keep.
    for (unsigned short slot : {16, 100, 65535}) {
        EXPECT_EQ(ins.PonSample(slot, s, false), nullptr);
        EXPECT_EQ(s->DameVolumen(), 64);  // untouched: still the caller's
    }
    ASSERT_EQ(ins.PonSample(0, s, true), nullptr);
    // Returning the sample as the one replaced would lead the caller to delete it while slot 0
    // still holds it, so the answer is null.
    EXPECT_EQ(ins.PonSample(0, s, false), nullptr);  // the same sample again
    EXPECT_EQ(ins.PonSample(5, s, true), nullptr);   // would be owned by two slots
    EXPECT_EQ(ins.DameSample(0), s);
    EXPECT_EQ(ins.DameSample(5), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Repair

struct CasoRevisar {
    const char* nombre;
    // pon plants a single value, mostly through a field or a setter that does not check, and dame
    // reads the same value after the repair.
    std::function<void(C_Instrumento&)> pon;
    // The result is a long, so that one table can cover integers of all widths and the filter's
    // floats.
    std::function<long(C_Instrumento&)> dame;
    long esperado;
};

// Two kinds of repair appear below. Amounts are clamped to the nearest limit: transpose 65 becomes
// 64 and MIDI bank 20000 becomes 16383. Choices and indexes go back to a default instead, since
// the nearest one would be an arbitrary pick: filter kind 9 becomes 1, and remap entry 3 holding
// 20 becomes 3 again. The "stays" rows sit on a limit, or inside the range, to catch a check that
// is off by one.
TEST(Instrumento, RevisarRepairsEveryOutOfRangeValue) {
    // Converting to long drops the fraction, so Q is read times ten: the default 0.5 reads as 5
    // and the upper limit 1.0 as 10. The upper limit of the cut-off amplitude is the cut-off
    // itself, so 4000 becomes 3000 when the cut-off is 3000, and infinity ends at the default
    // cut-off of 5000. A type other than 0 needs a synth, so without one it falls back to 0.
    const CasoRevisar casos[] = {
        {"sample count above 16", [](C_Instrumento& i) { i.PonNumSamples(17); }, [](C_Instrumento& i) { return long(i.DameNumSamples()); }, 16},
        {"sample count below 0", [](C_Instrumento& i) { i.PonNumSamples(-3); }, [](C_Instrumento& i) { return long(i.DameNumSamples()); }, 0},
        {"fade-out above 4095", [](C_Instrumento& i) { i.PonFadeOut(5000); }, [](C_Instrumento& i) { return long(i.DameFadeOut()); }, 4095},
        {"fade-out 4095 stays", [](C_Instrumento& i) { i.PonFadeOut(4095); }, [](C_Instrumento& i) { return long(i.DameFadeOut()); }, 4095},
        {"note map entry 16", [](C_Instrumento& i) { i.mapa[7] = 16; }, [](C_Instrumento& i) { return long(i.mapa[7]); }, 0},
        {"note map entry 255", [](C_Instrumento& i) { i.mapa[127] = 255; }, [](C_Instrumento& i) { return long(i.mapa[127]); }, 0},
        {"note map entry 15 stays", [](C_Instrumento& i) { i.mapa[0] = 15; }, [](C_Instrumento& i) { return long(i.mapa[0]); }, 15},
        {"remap entry 20", [](C_Instrumento& i) { i.pateffects[3] = 20; }, [](C_Instrumento& i) { return long(i.pateffects[3]); }, 3},
        {"remap entry negative", [](C_Instrumento& i) { i.pateffects[19] = -1; }, [](C_Instrumento& i) { return long(i.pateffects[19]); }, 19},
        {"remap entry 19 stays", [](C_Instrumento& i) { i.pateffects[0] = 19; }, [](C_Instrumento& i) { return long(i.pateffects[0]); }, 19},
        {"send target 16", [](C_Instrumento& i) { i.envios[4].destino = 16; }, [](C_Instrumento& i) { return long(i.envios[4].destino); }, 4},
        {"send target 15 stays", [](C_Instrumento& i) { i.envios[4].destino = 15; }, [](C_Instrumento& i) { return long(i.envios[4].destino); }, 15},
        {"filter kind 0", [](C_Instrumento& i) { i.filtro.tipo = 0; }, [](C_Instrumento& i) { return long(i.filtro.tipo); }, 1},
        {"filter kind 9", [](C_Instrumento& i) { i.filtro.tipo = 9; }, [](C_Instrumento& i) { return long(i.filtro.tipo); }, 1},
        {"filter kind 8 stays", [](C_Instrumento& i) { i.filtro.tipo = 8; }, [](C_Instrumento& i) { return long(i.filtro.tipo); }, 8},
        {"cut-off oscillator 6", [](C_Instrumento& i) { i.filtro.oscforma = 6; }, [](C_Instrumento& i) { return long(i.filtro.oscforma); }, 0},
        {"cut-off oscillator -1", [](C_Instrumento& i) { i.filtro.oscforma = -1; }, [](C_Instrumento& i) { return long(i.filtro.oscforma); }, 0},
        {"cut-off oscillator 5 stays", [](C_Instrumento& i) { i.filtro.oscforma = 5; }, [](C_Instrumento& i) { return long(i.filtro.oscforma); }, 5},
        {"Q oscillator 100", [](C_Instrumento& i) { i.filtro.qoscforma = 100; }, [](C_Instrumento& i) { return long(i.filtro.qoscforma); }, 0},
        {"current envelope 8", [](C_Instrumento& i) { i.actenv[ENV_CUTOFF] = 8; }, [](C_Instrumento& i) { return long(i.actenv[ENV_CUTOFF]); }, 0},
        {"current envelope -1", [](C_Instrumento& i) { i.actenv[ENV_Q] = -1; }, [](C_Instrumento& i) { return long(i.actenv[ENV_Q]); }, 0},
        {"edited envelope 9", [](C_Instrumento& i) { i.editenv[ENV_PAN] = 9; }, [](C_Instrumento& i) { return long(i.editenv[ENV_PAN]); }, 0},
        {"edited envelope 7 stays", [](C_Instrumento& i) { i.editenv[ENV_PAN] = 7; }, [](C_Instrumento& i) { return long(i.editenv[ENV_PAN]); }, 7},
        {"MIDI channel 16", [](C_Instrumento& i) { i.midi.canal = 16; }, [](C_Instrumento& i) { return long(i.midi.canal); }, 15},
        {"MIDI synth 200", [](C_Instrumento& i) { i.midi.synth = 200; }, [](C_Instrumento& i) { return long(i.midi.synth); }, 127},
        {"MIDI velocity 128", [](C_Instrumento& i) { i.midi.velocidad = 128; }, [](C_Instrumento& i) { return long(i.midi.velocidad); }, 127},
        {"MIDI pan 255", [](C_Instrumento& i) { i.midi.pan = 255; }, [](C_Instrumento& i) { return long(i.midi.pan); }, 127},
        {"MIDI bank 20000", [](C_Instrumento& i) { i.midi.banco = 20000; }, [](C_Instrumento& i) { return long(i.midi.banco); }, 16383},
        {"MIDI bank 16383 stays", [](C_Instrumento& i) { i.midi.banco = 16383; }, [](C_Instrumento& i) { return long(i.midi.banco); }, 16383},
        {"transpose 65", [](C_Instrumento& i) { i.transpose = 65; }, [](C_Instrumento& i) { return long(i.transpose); }, 64},
        {"transpose -100", [](C_Instrumento& i) { i.transpose = -100; }, [](C_Instrumento& i) { return long(i.transpose); }, -64},
        {"tune 99", [](C_Instrumento& i) { i.tune = 99; }, [](C_Instrumento& i) { return long(i.tune); }, 64},
        {"tune -65", [](C_Instrumento& i) { i.tune = -65; }, [](C_Instrumento& i) { return long(i.tune); }, -64},
        {"tune -64 stays", [](C_Instrumento& i) { i.tune = -64; }, [](C_Instrumento& i) { return long(i.tune); }, -64},
        {"note death 2", [](C_Instrumento& i) { i.SetNoteDeath(2); }, [](C_Instrumento& i) { return long(i.GetNoteDeath()); }, 1},
        {"note death -1", [](C_Instrumento& i) { i.SetNoteDeath(-1); }, [](C_Instrumento& i) { return long(i.GetNoteDeath()); }, 0},
        {"type 1 without a synth", [](C_Instrumento& i) { i.PonTipo(1); }, [](C_Instrumento& i) { return long(i.DameTipo()); }, 0},
        {"type 7 without a synth", [](C_Instrumento& i) { i.PonTipo(7); }, [](C_Instrumento& i) { return long(i.DameTipo()); }, 0},
        {"type -2", [](C_Instrumento& i) { i.PonTipo(-2); }, [](C_Instrumento& i) { return long(i.DameTipo()); }, 0},
        {"envelope point count 0",
         [](C_Instrumento& i) { i.DameEnvelope(ENV_Q, 7)->PonNumPuntos(0); },
         [](C_Instrumento& i) { return long(i.DameEnvelope(ENV_Q, 7)->DameNumPuntos()); }, 1},
        {"envelope loop end past the points",
         [](C_Instrumento& i) { i.DameEnvelope(ENV_VOLUMEN, 0)->PonPuntoFinLoop(200); },
         [](C_Instrumento& i) { return long(i.DameEnvelope(ENV_VOLUMEN, 0)->DamePuntoFinLoop()); }, 4},
        {"envelope point level 65",
         [](C_Instrumento& i) { i.DameEnvelope(ENV_PAN, 3)->PonPunto(2, 80, 65); },
         [](C_Instrumento& i) { return long(i.DameEnvelope(ENV_PAN, 3)->DamePunto(2)->y); }, 64},
        {"MIDI device 128", [](C_Instrumento& i) { i.midi.device = 128; }, [](C_Instrumento& i) { return long(i.midi.device); }, 0},
        {"MIDI device 127 stays", [](C_Instrumento& i) { i.midi.device = 127; }, [](C_Instrumento& i) { return long(i.midi.device); }, 127},
        // The filter's floats, in whole units: out of range is clamped, not a number takes the default.
        {"cut-off 20000", [](C_Instrumento& i) { i.filtro.cutoff = 20000.0f; }, [](C_Instrumento& i) { return long(i.filtro.cutoff); }, 10000},
        {"cut-off -5", [](C_Instrumento& i) { i.filtro.cutoff = -5.0f; }, [](C_Instrumento& i) { return long(i.filtro.cutoff); }, 0},
        {"cut-off NaN", [](C_Instrumento& i) { i.filtro.cutoff = NAN; }, [](C_Instrumento& i) { return long(i.filtro.cutoff); }, 5000},
        {"cut-off 3000 stays", [](C_Instrumento& i) { i.filtro.cutoff = 3000.0f; }, [](C_Instrumento& i) { return long(i.filtro.cutoff); }, 3000},
        {"cut-off amplitude above the cut-off",
         [](C_Instrumento& i) { i.filtro.cutoff = 3000.0f; i.filtro.cutoffamp = 4000.0f; },
         [](C_Instrumento& i) { return long(i.filtro.cutoffamp); }, 3000},
        {"cut-off amplitude -1", [](C_Instrumento& i) { i.filtro.cutoffamp = -1.0f; }, [](C_Instrumento& i) { return long(i.filtro.cutoffamp); }, 0},
        {"cut-off amplitude NaN", [](C_Instrumento& i) { i.filtro.cutoffamp = NAN; }, [](C_Instrumento& i) { return long(i.filtro.cutoffamp); }, 5000},
        {"cut-off amplitude infinite", [](C_Instrumento& i) { i.filtro.cutoffamp = INFINITY; }, [](C_Instrumento& i) { return long(i.filtro.cutoffamp); }, 5000},
        {"oscillator frequency 0", [](C_Instrumento& i) { i.filtro.oscfrec = 0.0f; }, [](C_Instrumento& i) { return long(i.filtro.oscfrec); }, 1},
        {"oscillator frequency 1000", [](C_Instrumento& i) { i.filtro.oscfrec = 1000.0f; }, [](C_Instrumento& i) { return long(i.filtro.oscfrec); }, 100},
        {"oscillator frequency NaN", [](C_Instrumento& i) { i.filtro.oscfrec = NAN; }, [](C_Instrumento& i) { return long(i.filtro.oscfrec); }, 50},
        {"Q NaN", [](C_Instrumento& i) { i.filtro.q = NAN; }, [](C_Instrumento& i) { return long(i.filtro.q * 10); }, 5},
        {"Q 3", [](C_Instrumento& i) { i.filtro.q = 3.0f; }, [](C_Instrumento& i) { return long(i.filtro.q * 10); }, 10},
        {"sample volume 200",
         [](C_Instrumento& i) { i.PonSample(9, NuevoSample(0, 200), true); },
         [](C_Instrumento& i) { return long(i.DameSample(9)->DameVolumen()); }, 128},
    };
    for (const CasoRevisar& c : casos) {
        // A new instrument for each row, so that a value left by one case cannot affect the repair
        // of the next.
        C_Instrumento ins;
        c.pon(ins);
        ins.Revisar();
        EXPECT_EQ(c.dame(ins), c.esperado) << c.nombre;
    }
}

// ---------------------------------------------------------------------------------------------
// Synth ownership

TEST(Instrumento, OwnsItsSynth) {
    // Declared outside the block, so that the counter still exists when the instrument's
    // destructor frees the second spy.
    int destruidos = 0;
    {
        C_Instrumento ins;
        ins.PonSynth(new SynthEspia(&destruidos));
        ins.PonTipo(1);
        // Revisar would put type 1 back to 0 if there were no synth, so the synth has to be in
        // place before it runs.
        ins.Revisar();
        EXPECT_EQ(ins.DameTipo(), 1);  // a synth instrument with a synth stays one
        ins.PonSynth(ins.GetSynth());  // handing back the same synth must not free it
        EXPECT_EQ(destruidos, 0);
        // Putting in a different synth frees the first at once, which makes the count 1. The
        // second is freed when the instrument goes out of scope, which makes it 2.
        ins.PonSynth(new SynthEspia(&destruidos));
        EXPECT_EQ(destruidos, 1);
    }
    EXPECT_EQ(destruidos, 2);
}

TEST(Instrumento, LoadSynthThatMakesNothingDropsTheOldSynth) {
    // This build hosts no plug-ins, so no path makes a synth.
    int destruidos = 0;
    C_Instrumento ins;
    ins.PonSynth(new SynthEspia(&destruidos));
    ins.PonTipo(1);
    // LoadSynth answers true although no synth was made. Callers must look at GetSynth, not at the
    // result, to learn whether there is one.
    EXPECT_TRUE(ins.LoadSynth("synths/none.dll", 44100));
    EXPECT_EQ(destruidos, 1);
    EXPECT_EQ(ins.GetSynth(), nullptr);
    // The type goes back to 0 together with the synth, so that no instrument of type 1 is left
    // without one.
    EXPECT_EQ(ins.DameTipo(), 0);
    EXPECT_TRUE(ins.LoadSynth(nullptr, 44100));
}

// ---------------------------------------------------------------------------------------------
// Duplicar

class DuplicarTest : public ::testing::Test {
protected:
    // Fills the original with values that differ from the defaults. A field that was copied can
    // then be told from one that the new instrument's constructor set.
    void SetUp() override {
        o.PonNombre("Lead");
        // Added in this order, these take slots 0 and 1 and bring the count to 2; the tests below
        // rely on both. The first wave values, 5 and 6, identify them.
        o.AnyadeSample(NuevoSample(12, 40, 5.0f));
        o.AnyadeSample(NuevoSample(-3, 90, 6.0f));
        o.PonSampleNum(60, 1);
        o.PonFadeOut(300);
        o.PonPatEffect(2, 17);
        o.envios[3].on = 1;
        o.envios[3].nivel = 0.25f;
        // A target other than the send's own number, to show that the copy takes the switch and
        // the level but not this.
        o.envios[3].destino = 9;
        C_InstrMIDI& m = o.midi;
        m.on = 1;
        m.device = 2;
        m.synth = 5;
        m.canal = 9;
        m.programa = 200;
        m.velocidad = 100;
        m.pan = 64;
        m.transpose = -12;
        m.banco = 1000;
        m.velocidadset = 1;
        m.panset = 1;
        m.bancoset = 1;
        m.controladores[15] = 74;
        o.SetNoteDeath(1);
        o.filtro.on = 1;
        o.filtro.cutoff = 1234.0f;
        o.filtro.tipo = 6;
        o.filtro.qoscforma = 3;
        o.filtro.qoscpos = 0.3f;
        o.gain = 2.5f;
        // The last kind and a high number, so a copy loop that stops early over kinds or envelopes
        // is noticed.
        C_Enveloppe* e = o.DameEnvelope(ENV_Q, 6);
        e->PonActivo(1);
        e->PonPunto(1, 10, 50);
        e->PonPuntoIniLoop(1);
        // Fields a copy does not take.
        o.PonMuted(1);
        o.PonWaveOutOn(0);
        o.subgrupos[2] = 1;
        o.balance = 0.1f;
        o.transpose = 7;
        o.tune = -9;
        o.synthdevice = 1;
        o.actenv[ENV_PAN] = 4;
        o.editenv[ENV_VOLUMEN] = 3;
    }

    // A member of the fixture, which the framework builds anew for each test, so a test may change
    // or empty it freely.
    C_Instrumento o;
};

TEST_F(DuplicarTest, CopiesTheListedFields) {
    // Duplicar returns a new instrument that the caller must delete; it stays valid after the
    // original is gone.
    C_Instrumento* c = o.Duplicar();
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->DameNombre(), "Lead");
    EXPECT_EQ(c->DameSampleNum(60), 1);
    EXPECT_EQ(c->DameFadeOut(), 300);
    EXPECT_EQ(c->DamePatEffect(2), 17);
    EXPECT_EQ(c->envios[3].on, 1);
    EXPECT_FLOAT_EQ(c->envios[3].nivel, 0.25f);
    EXPECT_EQ(c->envios[3].destino, 3);  // the target keeps the default
    const C_InstrMIDI& m = c->midi;
    EXPECT_EQ(m.on, 1);
    EXPECT_EQ(m.device, 2);
    EXPECT_EQ(m.synth, 5);
    EXPECT_EQ(m.canal, 9);
    EXPECT_EQ(m.programa, 200);
    EXPECT_EQ(m.velocidad, 100);
    EXPECT_EQ(m.pan, 64);
    EXPECT_EQ(m.transpose, -12);
    EXPECT_EQ(m.banco, 1000);
    EXPECT_EQ(m.velocidadset, 1);
    EXPECT_EQ(m.panset, 1);
    EXPECT_EQ(m.bancoset, 1);
    EXPECT_EQ(m.controladores[15], 74);
    // Controller 15 was set and 0 was not, so the whole array is checked from both ends.
    EXPECT_EQ(m.controladores[0], 255);
    EXPECT_EQ(c->GetNoteDeath(), 1);
    EXPECT_EQ(c->filtro.on, 1);
    EXPECT_FLOAT_EQ(c->filtro.cutoff, 1234.0f);
    EXPECT_EQ(c->filtro.tipo, 6);
    EXPECT_EQ(c->filtro.qoscforma, 3);
    EXPECT_FLOAT_EQ(c->filtro.qoscpos, 0.3f);
    EXPECT_FLOAT_EQ(c->gain, 2.5f);
    const C_Enveloppe* e = c->DameEnvelope(ENV_Q, 6);
    EXPECT_EQ(e->DameActivo(), 1);
    EXPECT_EQ(e->DamePunto(1)->x, 10);
    EXPECT_EQ(e->DamePunto(1)->y, 50);
    EXPECT_EQ(e->DamePuntoIniLoop(), 1);

    // From here on the fields are those SetUp changed but a copy leaves out. They must have the
    // constructor's values, not the original's.
    EXPECT_EQ(c->DameMuted(), 0);
    EXPECT_EQ(c->DameWaveOutOn(), 1);
    EXPECT_EQ(c->subgrupos[2], 0);
    EXPECT_FLOAT_EQ(c->balance, 0.5f);
    EXPECT_EQ(c->transpose, 0);
    EXPECT_EQ(c->tune, 0);
    EXPECT_EQ(c->synthdevice, 0);
    EXPECT_EQ(c->actenv[ENV_PAN], 0);
    EXPECT_EQ(c->editenv[ENV_VOLUMEN], 0);
    EXPECT_EQ(c->GetSynth(), nullptr);
    EXPECT_EQ(c->DameTipo(), 0);
    delete c;
}

TEST_F(DuplicarTest, SamplesAreDeepCopiesAtFullVolume) {
    C_Instrumento* c = o.Duplicar();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->DameNumSamples(), 2);
    for (int i = 0; i < 2; i++) {
        ASSERT_NE(c->DameSample(i), nullptr) << i;
        // Both the sample object and its wave must be new. Sharing either would free the same
        // memory twice when the two instruments are destroyed.
        EXPECT_NE(c->DameSample(i), o.DameSample(i)) << i;
        EXPECT_NE(c->DameSample(i)->DameMuestra(), o.DameSample(i)->DameMuestra()) << i;
        EXPECT_EQ(c->DameSample(i)->DameMuestra()[0], o.DameSample(i)->DameMuestra()[0]) << i;
        EXPECT_EQ(c->DameSample(i)->DameRelNota(), o.DameSample(i)->DameRelNota()) << i;
        // The copies get volume 128, as PonSample gives without keep, while the relative note is
        // carried over. The original must keep its own volume, which is checked below.
        EXPECT_EQ(c->DameSample(i)->DameVolumen(), 128) << i;
    }
    EXPECT_EQ(o.DameSample(0)->DameVolumen(), 40);
    EXPECT_EQ(c->DameSample(2), nullptr);

    // A later add goes after the copied samples instead of over slot 0.
    C_Sample* extra = NuevoSample(0, 1);
    // The copy's count has to be 2 for this to land in slot 2. With a count of 0 the new sample
    // would replace, and free, the first copy.
    EXPECT_TRUE(c->AnyadeSample(extra));
    EXPECT_EQ(c->DameSample(2), extra);
    EXPECT_EQ(c->DameSample(0)->DameRelNota(), 12);
    delete c;
}

TEST_F(DuplicarTest, CountCoversEverySampleSlotUsed) {
    // Samples placed with PonSample leave the count behind; the copy's count still covers them.
    o.PonSample(9, NuevoSample(4, 4), true);
    C_Instrumento* c = o.Duplicar();
    ASSERT_NE(c, nullptr);
    // The highest used slot is 9, so the count is 10. Slots 2 to 8 are empty although they lie
    // below the count, so code that walks the samples must expect null.
    EXPECT_EQ(c->DameNumSamples(), 10);
    ASSERT_NE(c->DameSample(9), nullptr);
    EXPECT_EQ(c->DameSample(9)->DameRelNota(), 4);
    EXPECT_EQ(c->DameSample(5), nullptr);
    delete c;

    // With nothing in the slots the original's count is kept as it is.
    C_Instrumento vacio;
    vacio.PonNumSamples(3);
    C_Instrumento* cv = vacio.Duplicar();
    // No slot is in use to raise the count from, so the stored 3 is carried over even though it
    // matches no samples.
    EXPECT_EQ(cv->DameNumSamples(), 3);
    delete cv;
}

TEST_F(DuplicarTest, CopyOutlivesAndIgnoresTheOriginal) {
    C_Instrumento* c = o.Duplicar();
    ASSERT_NE(c, nullptr);
    // Changes one value each in the envelopes, the note map and the wave data; the original must
    // show none of them.
    c->DameEnvelope(ENV_Q, 6)->PonPunto(1, 99, 1);
    c->PonSampleNum(60, 0);
    c->DameSample(0)->DameMuestra()[0] = -7.0f;
    EXPECT_EQ(o.DameEnvelope(ENV_Q, 6)->DamePunto(1)->x, 10);
    EXPECT_EQ(o.DameSampleNum(60), 1);
    EXPECT_EQ(o.DameSample(0)->DameMuestra()[0], 5.0f);

    // Emptying the original's slots frees its samples; the copy's must still be readable.
    for (unsigned short i = 0; i < 2; i++) delete o.PonSample(i, nullptr, true);
    EXPECT_EQ(c->DameSample(1)->DameMuestra()[0], 6.0f);
    delete c;
}

TEST(Instrumento, DuplicarDoesNotShareTheSynth) {
    int destruidos = 0;
    // Declared outside the block so that the copy outlives the original, whose destructor runs at
    // the closing brace.
    C_Instrumento* c = nullptr;
    {
        C_Instrumento o;
        o.PonSynth(new SynthEspia(&destruidos));
        o.PonTipo(1);
        c = o.Duplicar();
    }
    ASSERT_NE(c, nullptr);
    // This one is the original freeing its synth. Deleting the copy must leave the count at 1; a
    // shared pointer would be freed a second time there.
    EXPECT_EQ(destruidos, 1);
    EXPECT_EQ(c->GetSynth(), nullptr);
    delete c;
    EXPECT_EQ(destruidos, 1);
}

}  // namespace
