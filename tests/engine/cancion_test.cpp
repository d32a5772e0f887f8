/*
 * Exercises the song container through its public calls: default values, range handling, ownership
 * of what it is given, repair of bad data and the bookkeeping of cloned samples. Objects made with
 * new are handed to the song, which frees them when they are replaced, refused or still held at
 * its end, so tests rarely delete anything themselves. The counting plug-ins make those frees
 * visible, while patterns, instruments and samples are checked through counts and pointer
 * identity. Clone tests start from one source sample in slot (0, 0); a clone must sit in the song
 * before it is linked, because linking finds it by instrument and slot number.
 */
#include "engine/cancion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugins/host/plugin.h"

namespace {

// Plug-in objects that count how the song ends them.
struct Cuentas {
    // Counts calls, not objects, so an effect ended twice would push this above destruidos.
    int uninit = 0;
    int destruidos = 0;
    // Starts true and latches to false at the first effect destroyed without an UnInit, so one
    // check at the end covers every effect sharing the counters.
    bool uninitantesdedestruir = true;
};

// Reports its own ending into counters it does not own. The Cuentas must outlive the effect, which
// is why tests declare the counters before the song that frees it.
class EfectoContado : public CEffect {
public:
    explicit EfectoContado(Cuentas* c) : cuentas(c) {}
    ~EfectoContado() override {
        // cerrado is set only by UnInit, so finding it still false here means the owner skipped
        // the shutdown step.
        if (!cerrado) cuentas->uninitantesdedestruir = false;
        cuentas->destruidos++;
    }
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override { return 0; }
    void UnInit() override {
        cerrado = true;
        cuentas->uninit++;
    }
    const char* GetPath() override { return "fx"; }

private:
    Cuentas* cuentas;
    bool cerrado = false;
};

// Counts destruction only. Unlike the effect above it keeps no record of UnInit, so synth tests
// say nothing about shutdown order.
class SynthContado : public CSynth {
public:
    explicit SynthContado(Cuentas* c) : cuentas(c) {}
    ~SynthContado() override { cuentas->destruidos++; }
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override { return 0; }

private:
    Cuentas* cuentas;
};

// A normal sample holding n mono values 1..n.
C_Sample* SampleCon(uint32_t n) {
    // Value k is k + 1, so a test can tell both length and content: SampleCon(5) ends in 5.0 at
    // index 4. The local vector dies on return, and tests read the values back later, so they
    // depend on PonMuestra having copied them.
    auto* s = new C_Sample;
    std::vector<float> v(n);
    for (uint32_t i = 0; i < n; i++) v[i] = static_cast<float>(i + 1);
    s->PonMuestra(v.data(), n, 1, false);
    return s;
}

// A clone that names no instrument yet. SetSampleClonedWith acts only on samples that are already
// clones, so this is the state a sample must be in before it can be linked.
C_Sample* ClonVacio() {
    auto* s = new C_Sample;
    s->SetClonedID(nullptr, kClonSinInstrumento, 0);
    return s;
}

// Puts an instrument into the slot when it has none, then the sample into the sample slot.
C_Sample* Pon(C_Cancion& c, int ins, int slot, C_Sample* s) {
    // The sample belongs to the instrument from here on; the returned pointer is the caller's own
    // s, kept for identity checks and not to be deleted. A failed expectation is reported but does
    // not stop the test.
    if (!c.DameInstrumento(ins)) c.PonInstrumento(ins, new C_Instrumento);
    EXPECT_EQ(c.DameInstrumento(ins)->PonSample(slot, s, true), nullptr);
    return s;
}

// A new song answers usable values before anything is loaded. Unset text comes in two forms: the
// name and the visual DLL name are empty strings, while comments and effect names are null.
TEST(Cancion, Defaults) {
    C_Cancion c;
    EXPECT_STREQ(c.DameNombre(), "");
    EXPECT_EQ(c.DameBPM(), 125);
    EXPECT_EQ(c.DameTempo(), 6);
    EXPECT_EQ(c.DameRestart(), 0);
    EXPECT_EQ(c.DameTamOrdenPatrones(), 0);
    EXPECT_EQ(c.DameNumCanales(), 0);
    EXPECT_EQ(c.DameNumPatrones(), 0);
    EXPECT_EQ(c.DameNumInstrumentos(), 0);
    EXPECT_EQ(c.DameComments(), nullptr);
    EXPECT_EQ(c.DameEfectosVivos(), nullptr);
    EXPECT_FLOAT_EQ(c.DameAmplificacion(), 1.0f);
    EXPECT_STREQ(c.DameGfxEffectDLLName(), "");
    for (int i = 0; i < kMaxOrdenes; i++) EXPECT_EQ(c.DameOrdenPatrones(i), 0);
    for (int i = 0; i < kMaxPatrones; i++) EXPECT_EQ(c.DamePatron(i), nullptr);
    for (int i = 0; i < kMaxInstrumentos; i++) EXPECT_EQ(c.DameInstrumento(i), nullptr);
    for (int i = 0; i < kMaxSynths; i++) EXPECT_EQ(c.DameSynth(i), nullptr);
    for (int i = 0; i < kNumEfectos; i++) {
        EXPECT_EQ(c.DameEfecto(i), nullptr);
        EXPECT_EQ(c.GetFXName(i), nullptr);
    }
}

TEST(Cancion, RoutingDefaultsOnlyFeedLaterSlots) {
    C_Cancion c;
    // Record i sends to the slots after it, and -1 marks a send with no slot left. Record 5 gets 6
    // and 7, then runs out: {6, 7, -1, -1}. Going only forward keeps the effect graph free of
    // loops.
    const int esperado[kNumEfectosEnvio][kNumRutas] = {
        {1, 2, 3, 4},   {2, 3, 4, 5},    {3, 4, 5, 6},     {4, 5, 6, 7},
        {5, 6, 7, -1},  {6, 7, -1, -1},  {7, -1, -1, -1},  {-1, -1, -1, -1},
    };
    for (int i = 0; i < kNumEfectosEnvio; i++) {
        C_RutaEfecto* r = c.DameRuta(i);
        ASSERT_NE(r, nullptr);
        for (int j = 0; j < kNumRutas; j++) {
            // Each send has a destination and full level but is switched off, so a new song routes
            // nothing until a send is turned on.
            EXPECT_EQ(r->destino[j], esperado[i][j]) << "record " << i << " send " << j;
            EXPECT_FLOAT_EQ(r->nivel[j], 1.0f);
            EXPECT_EQ(r->on[j], 0);
        }
    }
    for (int g = 0; g < kNumSubGrupos; g++) {
        C_SubGrupo* s = c.DameSubGrupo(g);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->on, 0);
        EXPECT_FLOAT_EQ(s->gain, 1.0f);
        EXPECT_FLOAT_EQ(s->balance, 0.5f);
        for (int j = 0; j < kNumRutas; j++) {
            EXPECT_EQ(s->envioon[j], 0);
            EXPECT_FLOAT_EQ(s->envionivel[j], 1.0f);
            // Send j goes to slot j for every sub-group, whatever its number; sub-groups are not
            // bound by the forward-only rule of the effect records.
            EXPECT_EQ(s->enviodestino[j], j);
        }
    }
}

// Probes both sides of each range, -1 and the size itself, where a wrong comparison would show
// first.
TEST(Cancion, IndexedAccessorsAnswerNullOutOfRange) {
    C_Cancion c;
    EXPECT_EQ(c.DamePatron(-1), nullptr);
    EXPECT_EQ(c.DamePatron(kMaxPatrones), nullptr);
    EXPECT_EQ(c.DameInstrumento(-1), nullptr);
    EXPECT_EQ(c.DameInstrumento(kMaxInstrumentos), nullptr);
    EXPECT_EQ(c.DameSynth(-1), nullptr);
    EXPECT_EQ(c.DameSynth(kMaxSynths), nullptr);
    EXPECT_EQ(c.DameEfecto(-1), nullptr);
    EXPECT_EQ(c.DameEfecto(kNumEfectos), nullptr);
    EXPECT_EQ(c.QuitaEfecto(kNumEfectos), nullptr);
    EXPECT_EQ(c.GetFXName(-1), nullptr);
    EXPECT_EQ(c.GetFXName(kNumEfectos), nullptr);
    EXPECT_EQ(c.DameRuta(-1), nullptr);
    EXPECT_EQ(c.DameRuta(kNumEfectosEnvio), nullptr);
    EXPECT_EQ(c.DameSubGrupo(-1), nullptr);
    EXPECT_EQ(c.DameSubGrupo(kNumSubGrupos), nullptr);
    // The order list holds numbers, so there is no null to answer. Out of range gives 0, which a
    // caller cannot tell from a real entry for pattern 0.
    EXPECT_EQ(c.DameOrdenPatrones(-1), 0);
    EXPECT_EQ(c.DameOrdenPatrones(kMaxOrdenes), 0);
    c.SetFXName(kNumEfectos, "lost");  // ignored, nothing allocated
}

TEST(Cancion, OrderListStoresTheLowByte) {
    C_Cancion c;
    // 0x1FF is 511; entries are bytes, so only 0xFF (255) is kept.
    c.PonOrdenPatrones(3, 0x1FF);
    c.PonOrdenPatrones(255, 7);
    c.PonOrdenPatrones(256, 9);  // past the list: ignored
    EXPECT_EQ(c.DameOrdenPatrones(3), 0xFF);
    // DameNumPatron reads the same list as DameOrdenPatrones, with the same 0 past the end.
    EXPECT_EQ(c.DameNumPatron(255), 7);
    EXPECT_EQ(c.DameNumPatron(256), 0);

    uint8_t lista[kMaxOrdenes];
    // Descending values differ from their index, so a shifted or reversed copy would not compare
    // equal.
    for (int i = 0; i < kMaxOrdenes; i++) lista[i] = static_cast<uint8_t>(255 - i);
    c.PonListaOrdenPatrones(lista);
    EXPECT_EQ(std::memcmp(c.DameListaOrdenPatrones(), lista, kMaxOrdenes), 0);
    // A null list changes nothing: entry 0 is still the 255 written by the loop above.
    c.PonListaOrdenPatrones(nullptr);
    EXPECT_EQ(c.DameOrdenPatrones(0), 255);
}

TEST(Cancion, ChannelCountIsClamped) {
    // Counts are forced into 2..64: 1 and -5 rise to 2, 100 drops to 64, and both limits and the
    // 10 between them pass unchanged.
    const struct { int dado, esperado; } casos[] = {
        {1, 2}, {100, 64}, {-5, 2}, {2, 2}, {64, 64}, {10, 10},
    };
    for (const auto& k : casos) {
        C_Cancion c;
        c.PonNumCanales(k.dado);
        EXPECT_EQ(c.DameNumCanales(), k.esperado) << k.dado;
    }
}

TEST(Cancion, NamesAreBoundedCopies) {
    C_Cancion c;
    char texto[] = "my song";
    c.PonNombre(texto);
    // Changing the caller's buffer after the call proves that the song holds its own copy.
    texto[0] = 'X';
    EXPECT_STREQ(c.DameNombre(), "my song");

    const std::string largo(400, 'a');
    c.PonNombre(largo.c_str());
    // kMaxNombre includes the terminator, so a 400-letter name is cut to kMaxNombre - 1 letters
    // and stays terminated.
    EXPECT_EQ(std::strlen(c.DameNombre()), static_cast<size_t>(C_Cancion::kMaxNombre - 1));
    c.PonNombre(nullptr);
    // A null name clears the old one to an empty string, not to a null pointer.
    EXPECT_STREQ(c.DameNombre(), "");

    c.SetGfxEffectDLLName(largo.c_str());
    EXPECT_EQ(std::strlen(c.DameGfxEffectDLLName()), 255u);
    c.SetGfxEffectDLLName("vis_fire.dll");
    EXPECT_STREQ(c.DameGfxEffectDLLName(), "vis_fire.dll");
}

TEST(Cancion, FxNamesAreCopiedReplacedAndCleared) {
    C_Cancion c;
    char nombre[] = "flanger.dll";
    c.SetFXName(2, nombre);
    // Same check as for the song's name: the stored text must not follow the caller's buffer.
    nombre[0] = 'X';
    EXPECT_STREQ(c.GetFXName(2), "flanger.dll");
    c.SetFXName(2, "echo.dll");  // the old copy is freed (leak checkers watch)
    EXPECT_STREQ(c.GetFXName(2), "echo.dll");
    c.SetFXName(2, nullptr);
    EXPECT_EQ(c.GetFXName(2), nullptr);
    c.SetFXName(9, "kept until the song goes");
}

// Unlike names, comments are not copied: the song keeps the very pointer and frees it later. The
// text must therefore come from new[], and the caller must not touch it once it has been replaced,
// as happens to a when b is set.
TEST(Cancion, CommentsAreTakenOver) {
    C_Cancion c;
    char* a = new char[6];
    std::strcpy(a, "hello");
    c.PonComments(a);
    EXPECT_EQ(c.DameComments(), a);
    c.PonComments(a);  // the same text again must not free it
    EXPECT_STREQ(c.DameComments(), "hello");
    char* b = new char[4];
    std::strcpy(b, "bye");
    c.PonComments(b);
    EXPECT_STREQ(c.DameComments(), "bye");
    c.PonComments(nullptr);
    EXPECT_EQ(c.DameComments(), nullptr);
    char* d = new char[5];
    std::strcpy(d, "last");
    c.PonComments(d);  // freed by the destructor
}

// ---------------------------------------------------------------------------------------------
// Patterns

TEST(Cancion, AnyadePatronFillsSlotsAndRefusesPastTheLast) {
    C_Cancion c;
    EXPECT_FALSE(c.AnyadePatron(nullptr));
    // Fills every slot first, so that the next addition has nowhere to go.
    for (int i = 0; i < kMaxPatrones; i++) ASSERT_TRUE(c.AnyadePatron(new C_Patron));
    EXPECT_EQ(c.DameNumPatrones(), kMaxPatrones);
    C_Patron* ultimo = c.DamePatron(kMaxPatrones - 1);
    EXPECT_NE(ultimo, nullptr);
    // The refused pattern is freed, not leaked, and nothing stored changes.
    EXPECT_FALSE(c.AnyadePatron(new C_Patron));
    EXPECT_EQ(c.DameNumPatrones(), kMaxPatrones);
    EXPECT_EQ(c.DamePatron(kMaxPatrones - 1), ultimo);
}

TEST(Cancion, AnyadePatronFreesWhatSatInTheSlot) {
    C_Cancion c;
    // SetPattern fills a slot without raising the count. AnyadePatron adds at the index given by
    // the count, here 0, and so meets an occupied slot whose pattern it has to free.
    c.SetPattern(0, new C_Patron);  // count still 0
    auto* p = new C_Patron;
    EXPECT_TRUE(c.AnyadePatron(p));
    EXPECT_EQ(c.DamePatron(0), p);
    EXPECT_EQ(c.DameNumPatrones(), 1);
}

TEST(Cancion, SetPatternReplacesAndFreesOutOfRange) {
    C_Cancion c;
    auto* p = new C_Patron;
    c.SetPattern(4, p);
    c.SetPattern(4, p);  // the same pattern again stays alive
    // Reading through the slot would touch freed memory if setting the same pointer twice had
    // deleted it. 64 is the length of a new pattern.
    EXPECT_EQ(c.DamePatron(4)->DameNumLineas(), 64);
    c.SetPattern(4, new C_Patron);
    EXPECT_NE(c.DamePatron(4), nullptr);
    c.SetPattern(4, nullptr);
    EXPECT_EQ(c.DamePatron(4), nullptr);
    // The song takes ownership even when it refuses the index, so these two must be freed inside
    // the call; the test keeps no pointer to them.
    c.SetPattern(-1, new C_Patron);
    c.SetPattern(kMaxPatrones, new C_Patron);
    EXPECT_EQ(c.DameNumPatrones(), 0);
}

TEST(Cancion, SetNumPatternsRebuildsFreshPatterns) {
    C_Cancion c;
    c.SetNumPatterns(4);
    EXPECT_EQ(c.DameNumPatrones(), 4);
    // Marks a pattern with a length other than 64. After the next SetNumPatterns every pattern has
    // 64 rows again, which shows that existing patterns are replaced and not kept.
    c.DamePatron(1)->PonNumLineas(16);
    // A pattern beyond the count in a slot about to be refilled must not leak.
    c.SetPattern(6, new C_Patron);
    c.SetNumPatterns(8);
    EXPECT_EQ(c.DameNumPatrones(), 8);
    for (int i = 0; i < 8; i++) {
        ASSERT_NE(c.DamePatron(i), nullptr);
        EXPECT_EQ(c.DamePatron(i)->DameNumLineas(), 64);
    }
    c.SetNumPatterns(2);
    // Shrinking also empties the slots past the new count: with 2 patterns left, slots 2 to 7 hold
    // null.
    EXPECT_EQ(c.DamePatron(2), nullptr);
    EXPECT_EQ(c.DamePatron(7), nullptr);

    // Counts out of range are clamped, not refused: 1000 becomes kMaxPatrones, and -3 becomes 0
    // and empties the song.
    c.SetNumPatterns(1000);
    EXPECT_EQ(c.DameNumPatrones(), kMaxPatrones);
    c.SetNumPatterns(-3);
    EXPECT_EQ(c.DameNumPatrones(), 0);
    EXPECT_EQ(c.DamePatron(0), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Instruments

TEST(Cancion, AnyadeInstrumentoRefusesPastTheLastWithoutLeaking) {
    C_Cancion c;
    EXPECT_FALSE(c.AnyadeInstrumento(nullptr));
    c.PonInstrumento(0, new C_Instrumento);  // replaced by the first one added
    for (int i = 0; i < kMaxInstrumentos; i++) ASSERT_TRUE(c.AnyadeInstrumento(new C_Instrumento));
    EXPECT_EQ(c.DameNumInstrumentos(), kMaxInstrumentos);
    auto* extra = new C_Instrumento;
    // The refused instrument carries a sample so that freeing it must take the sample along; the
    // sample count below stays 0.
    extra->AnyadeSample(SampleCon(10));
    EXPECT_FALSE(c.AnyadeInstrumento(extra));
    EXPECT_EQ(c.DameNumInstrumentos(), kMaxInstrumentos);
    // DameNumInstrumentos is a stored count and GetNumInstruments counts the occupied slots. They
    // agree here because every slot was filled through AnyadeInstrumento.
    EXPECT_EQ(c.GetNumInstruments(), kMaxInstrumentos);
    EXPECT_EQ(c.GetNumSamples(), 0);
}

TEST(Cancion, PonInstrumentoReplacesAndFreesOutOfRange) {
    C_Cancion c;
    auto* a = new C_Instrumento;
    c.PonInstrumento(5, a);
    c.PonInstrumento(5, a);  // the same instrument again stays alive
    EXPECT_EQ(c.DameInstrumento(5), a);
    // Using a after setting it twice also shows that it is still alive, and gives the replacement
    // below a sample to free.
    a->AnyadeSample(SampleCon(4));
    c.PonInstrumento(5, new C_Instrumento);  // the old one goes with its sample
    EXPECT_EQ(c.GetNumSamples(), 0);
    c.PonInstrumento(kMaxInstrumentos, new C_Instrumento);
    c.PonInstrumento(0xFFFF, new C_Instrumento);
    // Only slot 5 is occupied, since both instruments given past the end were freed.
    EXPECT_EQ(c.GetNumInstruments(), 1);
    EXPECT_EQ(c.DameNumInstrumentos(), 0);  // the count only follows AnyadeInstrumento
}

TEST(Cancion, CountsInstrumentsAndSamplesOverAllSlots) {
    C_Cancion c;
    Pon(c, 0, 0, SampleCon(2));
    Pon(c, 0, 15, SampleCon(2));
    Pon(c, 127, 3, SampleCon(2));
    // An instrument without samples counts as an instrument and adds no sample. Slots 0, 64 and
    // 127 give 3 instruments, and 2 + 0 + 1 gives 3 samples, so the gaps between slots must not
    // end the count.
    c.PonInstrumento(64, new C_Instrumento);
    EXPECT_EQ(c.GetNumInstruments(), 3);
    EXPECT_EQ(c.GetNumSamples(), 3);
}

TEST(Cancion, CambiaInstrumentoSwapsSlots) {
    C_Cancion c;
    auto* a = new C_Instrumento;
    c.PonInstrumento(2, a);
    // Slot 9 is empty, so the exchange amounts to a move and leaves null behind in slot 2.
    c.CambiaInstrumento(2, 9);
    EXPECT_EQ(c.DameInstrumento(2), nullptr);
    EXPECT_EQ(c.DameInstrumento(9), a);
    c.CambiaInstrumento(9, kMaxInstrumentos);  // refused
    EXPECT_EQ(c.DameInstrumento(9), a);
}

TEST(Cancion, CambiaSamplesWithinOneInstrument) {
    C_Cancion c;
    C_Sample* x = Pon(c, 1, 0, SampleCon(3));
    C_Sample* y = Pon(c, 1, 5, SampleCon(7));
    // Volume 20 marks x, so the check below can tell that whole samples changed places and not
    // just their values.
    x->PonVolumen(20);
    c.CambiaSamples(1, 0, 1, 5);
    EXPECT_EQ(c.DameInstrumento(1)->DameSample(0), y);
    EXPECT_EQ(c.DameInstrumento(1)->DameSample(5), x);
    EXPECT_EQ(x->DameVolumen(), 20);  // samples keep their own settings
    // Swapping with an empty slot moves the sample.
    c.CambiaSamples(1, 5, 1, 9);
    EXPECT_EQ(c.DameInstrumento(1)->DameSample(5), nullptr);
    EXPECT_EQ(c.DameInstrumento(1)->DameSample(9), x);
    // Swapping a slot with itself must leave the sample where it is, neither lost nor freed.
    c.CambiaSamples(1, 9, 1, 9);
    EXPECT_EQ(c.DameInstrumento(1)->DameSample(9), x);
}

TEST(Cancion, CambiaSamplesAcrossInstrumentsAndRefusals) {
    C_Cancion c;
    C_Sample* x = Pon(c, 0, 2, SampleCon(3));
    C_Sample* y = Pon(c, 4, 1, SampleCon(3));
    c.CambiaSamples(0, 2, 4, 1);
    EXPECT_EQ(c.DameInstrumento(0)->DameSample(2), y);
    EXPECT_EQ(c.DameInstrumento(4)->DameSample(1), x);

    // Each refused swap must leave both sides as they were; a half-done one would lose a sample or
    // leave it in two slots, to be freed twice.
    c.CambiaSamples(0, 2, 7, 1);   // instrument 7 missing
    c.CambiaSamples(0, 2, 4, 16);  // slot out of range
    c.CambiaSamples(200, 2, 4, 1);
    EXPECT_EQ(c.DameInstrumento(0)->DameSample(2), y);
    EXPECT_EQ(c.DameInstrumento(4)->DameSample(1), x);

    c.DameInstrumento(4)->PonTipo(1);  // plays a synth
    // A swap touching an instrument of this type is refused as a whole, so the sample on the other
    // side stays too and the total remains 2.
    c.CambiaSamples(0, 2, 4, 1);
    EXPECT_EQ(c.DameInstrumento(0)->DameSample(2), y);
    EXPECT_EQ(c.GetNumSamples(), 2);
}

// ---------------------------------------------------------------------------------------------
// Plug-ins owned by the song

TEST(Cancion, PonSynthReplacesFreesOutOfRangeAndDestructorFrees) {
    // Lives outside the inner block so that the counters can still be read after the song's
    // destructor has run.
    Cuentas cuentas;
    {
        C_Cancion c;
        auto* s = new SynthContado(&cuentas);
        c.PonSynth(3, s);
        c.PonSynth(3, s);
        EXPECT_EQ(cuentas.destruidos, 0);
        EXPECT_EQ(c.DameSynth(3), s);
        c.PonSynth(3, new SynthContado(&cuentas));
        EXPECT_EQ(cuentas.destruidos, 1);
        c.PonSynth(kMaxSynths, new SynthContado(&cuentas));
        EXPECT_EQ(cuentas.destruidos, 2);
        c.PonSynth(127, new SynthContado(&cuentas));
        c.PonSynth(127, nullptr);
        EXPECT_EQ(cuentas.destruidos, 3);
        // Fifth synth made. Three are gone by now: the first in slot 3, the one past the range and
        // the first in slot 127. The destructor frees the two left, in slots 3 and 127, which
        // makes 5.
        c.PonSynth(127, new SynthContado(&cuentas));
    }
    EXPECT_EQ(cuentas.destruidos, 5);
}

TEST(Cancion, EffectsAreUnInitedBeforeTheyAreFreed) {
    Cuentas cuentas;
    // Separate counters for the mixer's effect, so that the song freeing it by mistake cannot hide
    // among its own effects.
    Cuentas vivas;
    EfectoContado delmezclador(&vivas);
    // Only the first slot is filled; the rest of the array is null. The effect is a local object,
    // so a delete by the song would be an error in itself.
    CEffect* slotsvivos[kNumEfectos] = {&delmezclador};
    {
        C_Cancion c;
        c.PonEfectosVivos(slotsvivos);
        auto* e = new EfectoContado(&cuentas);
        c.PonEfecto(0, e);
        // Setting the same effect again must neither end nor free it; the count of 0 below covers
        // both calls.
        c.PonEfecto(0, e);
        EXPECT_EQ(cuentas.destruidos, 0);
        c.PonEfecto(0, new EfectoContado(&cuentas));
        EXPECT_EQ(cuentas.uninit, 1);
        EXPECT_EQ(cuentas.destruidos, 1);
        // Effects refused for their index are still shut down before being freed: they count
        // towards the final totals of uninit and destruidos alike.
        c.PonEfecto(kNumEfectos, new EfectoContado(&cuentas));
        c.PonEfecto(-1, new EfectoContado(&cuentas));
        EXPECT_EQ(cuentas.destruidos, 3);

        // Handed to the mixer: no longer the song's to end.
        auto* entregado = new EfectoContado(&cuentas);
        c.PonEfecto(9, entregado);
        EXPECT_EQ(c.QuitaEfecto(9), entregado);
        EXPECT_EQ(c.DameEfecto(9), nullptr);
        // QuitaEfecto gives ownership back, so the caller has to do both steps, UnInit and then
        // delete, in that order.
        entregado->UnInit();
        delete entregado;
        EXPECT_EQ(cuentas.destruidos, 4);

        c.PonEfecto(8, new EfectoContado(&cuentas));
    }
    EXPECT_EQ(cuentas.destruidos, 6);  // slots 0 and 8 went with the song
    // Six effects were made with these counters and each was shut down exactly once: two in slot
    // 0, two refused, one handed over and one in slot 8.
    EXPECT_EQ(cuentas.uninit, 6);
    EXPECT_TRUE(cuentas.uninitantesdedestruir);
    EXPECT_EQ(vivas.destruidos, 0);  // the mixer's slots are not the song's
    delmezclador.UnInit();
}

// ---------------------------------------------------------------------------------------------
// Repair

TEST(Cancion, RevisarBringsHeaderValuesIntoRange) {
    // The first four numbers are given, the last four expected. Tempo in BPM is held to 32..255,
    // ticks to 1..31, the order length to 1..256 and the restart to 0..length - 1.
    const struct {
        int bpm, tempo, tamorden, restart;
        int ebpm, etempo, etamorden, erestart;
    } casos[] = {
        {20, 6, 3, 0, 32, 6, 3, 0},
        {300, 6, 3, 0, 255, 6, 3, 0},
        {-7, 0, 3, 0, 32, 1, 3, 0},
        {125, -3, 3, 0, 125, 1, 3, 0},
        {125, 40, 3, 0, 125, 31, 3, 0},
        {125, 6, 0, 0, 125, 6, 1, 0},
        {125, 6, -5, 0, 125, 6, 1, 0},
        {125, 6, 300, 0, 125, 6, 256, 0},
        {125, 6, 3, 5, 125, 6, 3, 2},
        {125, 6, 3, 3, 125, 6, 3, 2},
        {125, 6, 3, -4, 125, 6, 3, 0},
        {125, 6, 0, 9, 125, 6, 1, 0},
        {32, 1, 256, 255, 32, 1, 256, 255},
        {255, 31, 1, 0, 255, 31, 1, 0},
    };
    // The restart limit uses the repaired length, so the length has to be fixed first: length 0
    // with restart 9 becomes length 1, then restart 0.
    for (const auto& k : casos) {
        C_Cancion c;
        c.PonBPM(k.bpm);
        c.PonTempo(k.tempo);
        // 40 is already a valid channel count, so any change to it would come from Revisar
        // meddling with good values.
        c.PonNumCanales(40);
        c.PonTamOrdenPatrones(k.tamorden);
        c.PonRestart(k.restart);
        c.Revisar();
        SCOPED_TRACE(testing::Message() << "bpm " << k.bpm << " tempo " << k.tempo << " order "
                                        << k.tamorden << " restart " << k.restart);
        EXPECT_EQ(c.DameBPM(), k.ebpm);
        EXPECT_EQ(c.DameTempo(), k.etempo);
        EXPECT_EQ(c.DameTamOrdenPatrones(), k.etamorden);
        EXPECT_EQ(c.DameRestart(), k.erestart);
        EXPECT_EQ(c.DameNumCanales(), 40);
    }
}

TEST(Cancion, RevisarRaisesAnUnsetChannelCount) {
    // PonNumCanales clamps what it is given, so 0 can only remain when it was never called.
    C_Cancion c;  // a loader that never sets the channel count leaves 0
    c.Revisar();
    EXPECT_EQ(c.DameNumCanales(), kMinCanales);
    EXPECT_EQ(c.DameTamOrdenPatrones(), 1);
}

TEST(Cancion, RevisarCutsRoutesThatDoNotGoForward) {
    C_Cancion c;
    // Record 3 may send to 4..7 or to none (-1). Any other destination is cut to -1 and not moved
    // to the nearest valid slot, so no sound is sent somewhere unasked.
    C_RutaEfecto* r3 = c.DameRuta(3);
    r3->destino[0] = 0;    // earlier slot
    r3->destino[1] = 3;    // itself
    r3->destino[2] = 8;    // a master insert
    r3->destino[3] = 7;    // fine
    C_RutaEfecto* r0 = c.DameRuta(0);
    r0->destino[0] = -1;   // none, fine
    r0->destino[1] = -7;
    r0->destino[2] = 1000;
    r0->destino[3] = 1;    // fine
    C_SubGrupo* g = c.DameSubGrupo(2);
    // Sub-groups may send to 0..7. A bad destination returns to its default, the send's own
    // number, instead of -1: 8 in send 1 becomes 1 and 255 in send 3 becomes 3.
    g->enviodestino[0] = 7;
    g->enviodestino[1] = 8;
    g->enviodestino[3] = 255;
    c.Revisar();
    EXPECT_EQ(r3->destino[0], -1);
    EXPECT_EQ(r3->destino[1], -1);
    EXPECT_EQ(r3->destino[2], -1);
    EXPECT_EQ(r3->destino[3], 7);
    EXPECT_EQ(r0->destino[0], -1);
    EXPECT_EQ(r0->destino[1], -1);
    EXPECT_EQ(r0->destino[2], -1);
    EXPECT_EQ(r0->destino[3], 1);
    EXPECT_EQ(g->enviodestino[0], 7);
    EXPECT_EQ(g->enviodestino[1], 1);
    EXPECT_EQ(g->enviodestino[2], 2);
    EXPECT_EQ(g->enviodestino[3], 3);
    // Defaults survive a repair untouched.
    EXPECT_EQ(c.DameRuta(6)->destino[0], 7);
    EXPECT_EQ(c.DameRuta(6)->destino[1], -1);
}

TEST(Cancion, RevisarRepairsPatternsAndInstruments) {
    C_Cancion c;
    auto* p = new C_Patron;
    // 200 lies beyond the instrument slots. Repair clears the cell to 0, no instrument, because
    // clamping it would make the note play an unrelated one.
    p->DamePosTrack(5, 10)->instrumento = 200;
    c.SetPattern(9, p);  // present even beyond the count
    auto* ins = new C_Instrumento;
    ins->PonFadeOut(60000);
    // Slot 100 is filled while the stored instrument count is still 0, so repair has to walk the
    // slots and not rely on the counts.
    c.PonInstrumento(100, ins);
    c.Revisar();
    EXPECT_EQ(p->DamePosTrack(5, 10)->instrumento, 0);
    EXPECT_EQ(ins->DameFadeOut(), kMaxFadeOut);
}

// ---------------------------------------------------------------------------------------------
// Clones

class Clones : public ::testing::Test {
protected:
    // Source (0, 0) with 5 values, loop 1..4 forward.
    void SetUp() override {
        fuente = Pon(c, 0, 0, SampleCon(5));
        fuente->PonLoopIni(1);
        fuente->PonLoopFin(4);
        fuente->PonTipoLoop(kLoopNormal);
        fuente->PonRelNota(12);
        fuente->PonFineTune(-20);
        fuente->PonVolumen(90);
        fuente->PonPan(40);
    }
    // Places an unlinked clone. Linking is a separate call, which lets tests write source numbers
    // by hand first.
    C_Sample* Clon(int ins, int slot) {
        C_Sample* s = Pon(c, ins, slot, ClonVacio());
        return s;
    }

    C_Cancion c;
    // Borrowed pointer: the song owns the sample. It dangles once a test frees the source's
    // instrument.
    C_Sample* fuente = nullptr;
};

TEST_F(Clones, SetSampleClonedWithLinksAndCopiesTheHeader) {
    C_Sample* k = Clon(2, 4);
    c.SetSampleClonedWith(2, 4, 0, 0);
    EXPECT_EQ(k->GetSampleType(), kSampleClon);
    // The same address, not equal values: a clone plays the source's memory and holds no copy.
    EXPECT_EQ(k->DameMuestra(), fuente->DameMuestra());
    EXPECT_EQ(k->DameTamMuestra(), 5u);
    EXPECT_EQ(k->GetClonedInstr(), 0);
    EXPECT_EQ(k->GetClonedSample(), 0);
    EXPECT_EQ(k->DameRelNota(), 12);
    EXPECT_EQ(k->DameFineTune(), -20);
    EXPECT_EQ(k->DameVolumen(), 90);
    EXPECT_EQ(k->DamePan(), 40);
    EXPECT_EQ(k->DameLoopIni(), 1u);
    EXPECT_EQ(k->DameLoopFin(), 4u);
    EXPECT_EQ(k->DameTipoLoop(), kLoopNormal);
    // usos counts the clones linked to the block and leaves out its owner, so one clone gives 1.
    EXPECT_EQ(fuente->DameSampleData()->usos, 1u);
}

TEST_F(Clones, SetSampleClonedWithIgnoresNormalSelfAndMissing) {
    C_Sample* normal = Pon(c, 1, 0, SampleCon(3));
    c.SetSampleClonedWith(1, 0, 0, 0);  // not a clone
    EXPECT_EQ(normal->GetSampleType(), kSampleNormal);
    EXPECT_EQ(normal->DameTamMuestra(), 3u);
    C_Sample* k = Clon(1, 1);
    c.SetSampleClonedWith(1, 1, 1, 1);  // itself: nothing at all
    // Were the numbers written before the self check, the clone would name itself here and a later
    // walk along the sources could not end.
    EXPECT_EQ(k->GetClonedInstr(), kClonSinInstrumento);
    c.SetSampleClonedWith(1, 9, 0, 0);   // no sample there
    c.SetSampleClonedWith(200, 0, 0, 0);  // no such instrument
    // None of the refused calls may leave a link behind, so the source still counts no users.
    EXPECT_EQ(fuente->DameSampleData()->usos, 0u);
}

TEST_F(Clones, MissingSourceIsRememberedWithoutLink) {
    C_Sample* k = Clon(1, 1);
    // Instrument 50 does not exist. The clone keeps the numbers 50 and 3 with no values behind
    // them, so what was asked for is not lost.
    c.SetSampleClonedWith(1, 1, 50, 3);
    EXPECT_EQ(k->GetSampleType(), kSampleClon);
    EXPECT_EQ(k->DameMuestra(), nullptr);
    EXPECT_EQ(k->GetClonedInstr(), 50);
    EXPECT_EQ(k->GetClonedSample(), 3);
}

TEST_F(Clones, CloneOfACloneResolvesToItsSource) {
    C_Sample* a = Clon(1, 0);
    c.SetSampleClonedWith(1, 0, 0, 0);
    C_Sample* b = Clon(2, 0);
    // Asked for (1, 0), itself a clone, the call stores that clone's source (0, 0). Links are
    // therefore one step deep, and both clones count on the source: usos is 2.
    c.SetSampleClonedWith(2, 0, 1, 0);
    EXPECT_EQ(b->GetClonedInstr(), 0);
    EXPECT_EQ(b->GetClonedSample(), 0);
    EXPECT_EQ(b->DameSampleData()->DameLink(), fuente->DameSampleData());
    EXPECT_EQ(b->DameMuestra(), fuente->DameMuestra());
    EXPECT_EQ(fuente->DameSampleData()->usos, 2u);
    (void)a;
}

TEST_F(Clones, LongChainsResolveToTheSampleWithValues) {
    // Source numbers set by hand, as a file could: (3,0) -> (2,0) -> (1,0) -> (0,0).
    for (int i = 1; i <= 3; i++) {
        C_Sample* k = Clon(i, 0);
        // Only the numbers are written and no link is made, so resolving (3, 0) has to follow the
        // numbers 2, 1, 0 until it meets a normal sample.
        k->DameSampleData()->cloninstr = static_cast<uint8_t>(i - 1);
        k->DameSampleData()->clonsample = 0;
    }
    C_Sample* fin = Clon(4, 0);
    c.SetSampleClonedWith(4, 0, 3, 0);
    EXPECT_EQ(fin->GetClonedInstr(), 0);
    EXPECT_EQ(fin->DameMuestra(), fuente->DameMuestra());
}

TEST_F(Clones, CyclesAreRefused) {
    // (1,0) plays (0,0) and (2,0) names (1,0); pointing (1,0) at (2,0) asks for a loop, even
    // though walking on through (1,0)'s old numbers would reach a sample with values.
    C_Sample* a = Clon(1, 0);
    c.SetSampleClonedWith(1, 0, 0, 0);
    C_Sample* b = Clon(2, 0);
    // Written by hand because SetSampleClonedWith would resolve (1, 0) to (0, 0) and no loop could
    // form.
    b->DameSampleData()->cloninstr = 1;
    b->DameSampleData()->clonsample = 0;
    c.SetSampleClonedWith(1, 0, 2, 0);
    EXPECT_EQ(a->DameSampleData()->DameLink(), nullptr);
    // The old link from (1, 0) is dropped even though the new one is refused, so usos falls from 1
    // to 0, while the numbers keep the request, (2, 0).
    EXPECT_EQ(fuente->DameSampleData()->usos, 0u);
    EXPECT_EQ(a->DameMuestra(), nullptr);
    EXPECT_EQ(a->GetClonedInstr(), 2);
    EXPECT_EQ(a->GetClonedSample(), 0);

    // A loop that does not pass through the clone: (3,0) <-> (4,0); the walk still ends.
    C_Sample* x = Clon(3, 0);
    C_Sample* y = Clon(4, 0);
    x->DameSampleData()->cloninstr = 4;
    y->DameSampleData()->cloninstr = 3;
    C_Sample* z = Clon(5, 0);
    // (5, 0) is outside the loop, so comparing each step with the starting clone would never stop
    // the walk; it needs a limit or a memory of its own.
    c.SetSampleClonedWith(5, 0, 3, 0);
    EXPECT_EQ(z->DameSampleData()->DameLink(), nullptr);
    EXPECT_EQ(z->GetClonedInstr(), 3);
}

TEST_F(Clones, SetSampleTypeToCloneHandsTheValuesToTheFirstClone) {
    // Linked before the clone in instrument 1, so the outcome shows that the heir is chosen by
    // slot order and not by order of linking.
    C_Sample* k32 = Clon(3, 2);
    c.SetSampleClonedWith(3, 2, 0, 0);
    C_Sample* k17 = Clon(1, 7);
    c.SetSampleClonedWith(1, 7, 0, 0);
    // Differs from the 90 copied from the source, to show that inheriting the values does not
    // overwrite the heir's own header.
    k17->PonVolumen(33);
    // A copy taken beforehand, since the source has no values left to compare with afterwards.
    const std::vector<float> antes(fuente->DameMuestra(), fuente->DameMuestra() + 5);

    c.SetSampleTypeToClone(0, 0);

    // Instrument 1 comes first in the search: it owns the values now.
    EXPECT_EQ(k17->GetSampleType(), kSampleNormal);
    ASSERT_NE(k17->DameMuestra(), nullptr);
    EXPECT_EQ(std::vector<float>(k17->DameMuestra(), k17->DameMuestra() + 5), antes);
    EXPECT_EQ(k17->DameSampleData()->DameLink(), nullptr);
    EXPECT_EQ(k17->DameLoopFin(), 4u);  // the block came as it was
    EXPECT_EQ(k17->DameVolumen(), 33);  // the header is its own
    // Only (3, 2) still uses the block: the heir is now its owner, and the retired source is not
    // linked back to it.
    EXPECT_EQ(k17->DameSampleData()->usos, 1u);

    EXPECT_EQ(k32->GetClonedInstr(), 1);
    EXPECT_EQ(k32->GetClonedSample(), 7);
    EXPECT_EQ(k32->DameMuestra(), k17->DameMuestra());

    EXPECT_EQ(fuente->GetSampleType(), kSampleClon);
    EXPECT_EQ(fuente->DameMuestra(), nullptr);
    EXPECT_EQ(fuente->DameSampleData()->DameLink(), nullptr);
    EXPECT_EQ(fuente->GetClonedInstr(), kClonSinInstrumento);

    // Retiring the new owner in turn moves the values on to (3, 2).
    c.SetSampleTypeToClone(1, 7);
    EXPECT_EQ(k32->GetSampleType(), kSampleNormal);
    EXPECT_EQ(std::vector<float>(k32->DameMuestra(), k32->DameMuestra() + 5), antes);
}

TEST_F(Clones, SetSampleTypeToCloneWithoutClonesDiscardsTheValues) {
    c.SetSampleTypeToClone(0, 0);
    EXPECT_EQ(fuente->GetSampleType(), kSampleClon);
    EXPECT_EQ(fuente->DameMuestra(), nullptr);
    EXPECT_EQ(fuente->DameTamMuestra(), 0u);
    // Each of these calls must return without effect: a repeated one, an empty slot, and
    // instrument numbers just outside both ends.
    c.SetSampleTypeToClone(0, 0);  // already a clone: nothing
    c.SetSampleTypeToClone(0, 1);  // no sample
    c.SetSampleTypeToClone(-1, 0);
    c.SetSampleTypeToClone(128, 0);
    EXPECT_EQ(fuente->GetSampleType(), kSampleClon);
}

TEST_F(Clones, ANormalSampleIsNotTakenForAClone) {
    // A normal sample carries source bytes 0, 0 too; it comes first in the search.
    C_Sample* normal = Pon(c, 1, 0, SampleCon(3));
    ASSERT_EQ(normal->GetClonedInstr(), 0);
    ASSERT_EQ(normal->GetClonedSample(), 0);
    C_Sample* k = Clon(2, 0);
    c.SetSampleClonedWith(2, 0, 0, 0);

    // Choosing the heir by source numbers alone would pick (1, 0) and overwrite its 3 values. The
    // type must be checked too, so the values go to (2, 0).
    c.SetSampleTypeToClone(0, 0);

    EXPECT_EQ(normal->GetSampleType(), kSampleNormal);
    EXPECT_EQ(normal->DameTamMuestra(), 3u);
    EXPECT_EQ(normal->DameMuestra()[2], 3.0f);
    EXPECT_EQ(k->GetSampleType(), kSampleNormal);
    EXPECT_EQ(k->DameTamMuestra(), 5u);
}

TEST_F(Clones, SwappingSlotsKeepsCloneNumbersTrue) {
    C_Sample* k = Clon(2, 3);
    c.SetSampleClonedWith(2, 3, 0, 0);
    // Clone numbers must follow the source as it moves: (0, 0) becomes (0, 6) here and (5, 6)
    // after the instrument swap. Stale numbers would leave the clone out when the source is
    // retired.
    c.CambiaSamples(0, 0, 0, 6);
    EXPECT_EQ(k->GetClonedInstr(), 0);
    EXPECT_EQ(k->GetClonedSample(), 6);
    c.CambiaInstrumento(0, 5);
    EXPECT_EQ(k->GetClonedInstr(), 5);
    EXPECT_EQ(k->GetClonedSample(), 6);
    // The numbers still find the source: retiring it hands the values to the clone.
    c.SetSampleTypeToClone(5, 6);
    EXPECT_EQ(k->GetSampleType(), kSampleNormal);
    EXPECT_EQ(k->DameTamMuestra(), 5u);
}

TEST_F(Clones, ReplacingTheSourceInstrumentLeavesClonesPlaying) {
    C_Sample* k = Clon(1, 0);
    c.SetSampleClonedWith(1, 0, 0, 0);
    // Frees the source instrument, and fuente with it, so from here on only the clone may be used.
    // Its fifth value must still read 5.0.
    c.PonInstrumento(0, new C_Instrumento);
    ASSERT_NE(k->DameMuestra(), nullptr);
    EXPECT_EQ(k->DameTamMuestra(), 5u);
    EXPECT_EQ(k->DameMuestra()[4], 5.0f);
}

TEST(CancionClones, DestructorFreesClonesAndSourcesInAnyOrder) {
    // Clones in earlier and later slots than their source; leak and address checkers watch.
    auto* c = new C_Cancion;
    Pon(*c, 5, 0, SampleCon(100));
    // The source is in instrument 5, so 0 comes before it and 9 and 127 after it; whichever way
    // the slots are walked, some clone goes before the source and some after.
    for (int i : {0, 9, 127}) {
        Pon(*c, i, 1, ClonVacio());
        c->SetSampleClonedWith(static_cast<uint8_t>(i), 1, 5, 0);
    }
    EXPECT_EQ(c->DameInstrumento(5)->DameSample(0)->DameSampleData()->usos, 3u);
    delete c;
}

}  // namespace
