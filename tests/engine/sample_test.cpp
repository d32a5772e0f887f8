/*
 * Exercises the sample class and the data block behind it: how values are stored, shared between
 * clones, repaired, edited, converted and duplicated. A sample always holds a block, and the block
 * either owns a buffer with spare values around the data or links to another block and reads
 * through it. Tests fill a sample with recognisable numbers, run one operation, and compare both
 * the values and the state around them: loop points, selection, spare values and the use counter
 * of the source. Editing a clone must first give it values of its own, so many tests also check
 * that the source did not change. Lengths, loop points and selections count single values, not
 * frames, so a stereo frame takes two.
 */
#include "engine/sample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Values 1..n (or n frames of left = i, right = -i when stereo) so moved ranges can be recognised.
std::vector<float> Rampa(uint32_t n) {
    // Small whole numbers are exact in a float, so the tests can compare with equality. A length
    // of 0 gives an empty vector, which the repair table uses for its zero-length case.
    std::vector<float> v(n);
    for (uint32_t i = 0; i < n; i++) v[i] = static_cast<float>(i + 1);
    return v;
}

// The callers often pass a temporary vector that dies when this returns, so the sample has to copy
// the values; the last argument, false, leaves the array with the caller. The const_cast is there
// because PonMuestra takes a non-const pointer. A failed ASSERT in a helper leaves only the
// helper, and the calling test goes on.
void Llena(C_Sample& s, const std::vector<float>& v, uint8_t canales = 1) {
    ASSERT_TRUE(s.PonMuestra(const_cast<float*>(v.data()), static_cast<uint32_t>(v.size()), canales, false));
}

// Reads through the link when the sample is a clone. A sample without values and one of length
// zero both give an empty vector, so tests that care about the difference check DameMuestra as
// well.
std::vector<float> Valores(const C_Sample& s) {
    const float* p = s.DameMuestra();
    if (!p) return {};
    return std::vector<float>(p, p + s.DameTamMuestra());
}

// The spare values after the data of a block that owns its buffer.
std::vector<float> HuecoDespues(C_SampleData* d) {
    // A block that only links has no buffer, and the result is then empty. The offset uses the
    // block's own length, not the one read through a link: with 3 values the data sits at 2, 3 and
    // 4, and the spare values start at 2 + 3 = 5.
    const float* b = d->DameBuffer();
    if (!b) return {};
    b += kSampleHuecoAntes + d->DameLongitudPropia();
    return std::vector<float>(b, b + kSampleHuecoDespues);
}

TEST(Sample, Defaults) {
    C_Sample s;
    EXPECT_EQ(s.DameMuestra(), nullptr);
    EXPECT_EQ(s.DameTamMuestra(), 0u);
    EXPECT_EQ(s.DameMonoStereo(), 1);
    EXPECT_EQ(s.DamePan(), 128);
    EXPECT_EQ(s.DameVolumen(), 0);
    EXPECT_EQ(s.DameBitsOriginales(), 8);
    EXPECT_EQ(s.DameRelNota(), 0);
    EXPECT_EQ(s.DameFineTune(), 0);
    EXPECT_STREQ(s.GetName(), "");
    EXPECT_EQ(s.GetType(), 1);
    EXPECT_EQ(s.GetSampleType(), kSampleNormal);
    EXPECT_EQ(s.DameTipoLoop(), kLoopNinguno);
    EXPECT_FALSE(s.DameSelActiva());
    // The block exists from the start even though it has no values, so callers can ask for it
    // without setting data first.
    ASSERT_NE(s.DameSampleData(), nullptr);
    EXPECT_EQ(s.DameSampleData()->usos, 0u);
}

TEST(Sample, NameIsBoundedAndTerminated) {
    C_Sample s;
    s.PonNombre("kick");
    EXPECT_STREQ(s.GetName(), "kick");
    // 400 characters are cut to 255, which leaves the terminator as the 256th.
    const std::string largo(400, 'x');
    s.PonNombre(largo.c_str());
    EXPECT_EQ(std::string(s.GetName()), std::string(255, 'x'));
    s.PonNombre(nullptr);
    EXPECT_STREQ(s.GetName(), "");
}

TEST(SampleData, BufferHasZeroedSpareValuesAroundTheData) {
    C_SampleData d;
    float v[3] = {5, 6, 7};
    ASSERT_TRUE(d.SetData(v, 3, false, false));
    const float* b = d.DameBuffer();
    ASSERT_NE(b, nullptr);
    // The data pointer lies inside the buffer, two values past its start, so it is not the address
    // that was allocated and must not be freed by itself.
    EXPECT_EQ(d.GetData(), b + kSampleHuecoAntes);
    EXPECT_EQ(b[0], 0.0f);
    EXPECT_EQ(b[1], 0.0f);
    EXPECT_EQ(b[2], 5.0f);
    EXPECT_EQ(b[4], 7.0f);
    EXPECT_EQ(HuecoDespues(&d), std::vector<float>(6, 0.0f));
    EXPECT_EQ(d.GetLenght(), 3u);
    EXPECT_EQ(d.GetStereo(), 0);

    // A null array gives zeroed values; a taken array becomes the block's to free.
    ASSERT_TRUE(d.SetData(nullptr, 4, true, false));
    EXPECT_EQ(d.GetLenght(), 4u);
    EXPECT_EQ(d.GetStereo(), 1);
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(d.GetData()[i], 0.0f);
    // The last argument hands the array over, so it must come from new[] and the caller must not
    // free it.
    ASSERT_TRUE(d.SetData(new float[2]{1, 2}, 2, false, true));
    EXPECT_EQ(d.GetData()[1], 2.0f);

    // Length zero still has a buffer with its spare values.
    ASSERT_TRUE(d.SetData(nullptr, 0, false, false));
    EXPECT_NE(d.GetData(), nullptr);
    EXPECT_EQ(d.GetLenght(), 0u);
}

TEST(SampleData, OversizedLengthIsRefusedAndOldValuesKept) {
    C_SampleData d;
    float v[2] = {1, 2};
    ASSERT_TRUE(d.SetData(v, 2, false, false));
    // The first length is one past the limit. The others are near the top of 32 bits: 0xFFFFFFF8
    // plus the 2 + 6 spare values is exactly 2^32, which wraps to 0, so a check made after a
    // 32-bit addition would accept it. The arrays passed hold only two values and one, so the
    // refusal has to come before anything is read from them.
    for (uint32_t n : {kMaxValoresSample + 1, 0xFFFFFFF8u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(d.SetData(v, n, false, false)) << n;
        // The taken array is freed even on refusal (the leak checker would see it otherwise).
        EXPECT_FALSE(d.SetData(new float[1]{9}, n, true, true)) << n;
        EXPECT_EQ(d.GetLenght(), 2u);
        EXPECT_EQ(d.GetStereo(), 0);
        EXPECT_EQ(d.GetData()[1], 2.0f);
    }
}

TEST(SampleData, SettingDataKeepsCloneReadersOnTheNewValues) {
    C_Sample fuente, clon;
    Llena(fuente, {1, 2, 3});
    clon.SetClonedID(&fuente, 0, 0);
    // New values go into the same block, so the clone's link and the counter both survive. The
    // channel count is read through the link too, which is why the clone turns stereo.
    Llena(fuente, {7, 8}, 2);
    EXPECT_EQ(fuente.DameSampleData()->usos, 1u);
    EXPECT_EQ(Valores(clon), (std::vector<float>{7, 8}));
    EXPECT_EQ(clon.DameMonoStereo(), 2);
}

TEST(Clone, ReadsThroughLinkButKeepsItsOwnLoopAndHeader) {
    C_Sample fuente, clon;
    Llena(fuente, {1, 2, 3, 4, 5, 6}, 2);
    fuente.PonLoopIni(0);
    fuente.PonLoopFin(6);
    fuente.PonTipoLoop(kLoopNormal);
    fuente.PonVolumen(64);
    clon.PonLoopIni(2);
    clon.PonLoopFin(4);
    clon.PonTipoLoop(kLoopPingPong);
    // The source is found by the pointer alone; 3 and 7 are just stored and given back. Linking
    // leaves the loop set before it untouched and copies no volume from the source, so the clone's
    // stays 0 while the source has 64.
    clon.SetClonedID(&fuente, 3, 7);

    EXPECT_EQ(clon.GetSampleType(), kSampleClon);
    EXPECT_EQ(clon.GetClonedInstr(), 3);
    EXPECT_EQ(clon.GetClonedSample(), 7);
    EXPECT_FALSE(clon.DameSampleData()->TieneDatosPropios());
    EXPECT_EQ(clon.DameMuestra(), fuente.DameMuestra());
    EXPECT_EQ(clon.DameTamMuestra(), 6u);
    EXPECT_EQ(clon.DameMonoStereo(), 2);
    EXPECT_EQ(clon.DameLoopIni(), 2u);
    EXPECT_EQ(clon.DameLoopFin(), 4u);
    EXPECT_EQ(clon.DameTipoLoop(), kLoopPingPong);
    EXPECT_EQ(clon.DameVolumen(), 0);
    EXPECT_EQ(fuente.DameSampleData()->usos, 1u);

    // Editing the source is heard in the clone at once.
    fuente.DameMuestra()[0] = 42;
    EXPECT_EQ(clon.DameMuestra()[0], 42.0f);
}

TEST(Clone, WithoutSourceHasNoValues) {
    C_Sample s;
    Llena(s, {1, 2, 3});
    // The sample had values of its own; becoming a clone drops them even when there is no source
    // to read instead.
    s.SetClonedID(nullptr, kClonSinInstrumento, 0);
    EXPECT_EQ(s.GetSampleType(), kSampleClon);
    EXPECT_EQ(s.GetClonedInstr(), kClonSinInstrumento);
    EXPECT_EQ(s.DameSampleData()->DameLink(), nullptr);
    EXPECT_EQ(s.DameMuestra(), nullptr);
    EXPECT_EQ(s.DameTamMuestra(), 0u);
}

TEST(Clone, UseCountIgnoresClonesOfClonesAndFollowsUnlinks) {
    C_Sample a, b, c;
    Llena(a, {1, 2});
    b.SetClonedID(&a, 0, 0);
    // c reads a's values through two links, c to b to a, yet neither counter moves: b is not a
    // normal sample, and a counts only the clones linked directly to it.
    c.SetClonedID(&b, 0, 1);
    EXPECT_EQ(a.DameSampleData()->usos, 1u);
    EXPECT_EQ(b.DameSampleData()->usos, 0u);  // b is itself a clone: not counted
    EXPECT_EQ(Valores(c), (std::vector<float>{1, 2}));

    // Relinking c undoes the old link first.
    c.SetClonedID(&a, 0, 0);
    // Now c links straight to a, so it counts beside b.
    EXPECT_EQ(a.DameSampleData()->usos, 2u);
    c.SetSampleType(kSampleNormal);
    EXPECT_EQ(a.DameSampleData()->usos, 1u);
    EXPECT_EQ(c.DameSampleData()->DameLink(), nullptr);
    EXPECT_EQ(c.DameMuestra(), nullptr);  // back to normal, without values
    b.SetSampleType(kSampleNormal);
    EXPECT_EQ(a.DameSampleData()->usos, 0u);
    // Never below zero.
    b.SetClonedID(&a, 0, 0);
    // Puts the counter out of step with the link b still holds, so the unlink below starts from 0
    // instead of 1.
    a.DameSampleData()->usos = 0;
    b.SetSampleType(kSampleNormal);
    EXPECT_EQ(a.DameSampleData()->usos, 0u);
}

TEST(Clone, CyclesAndSelfLinksAreRefused) {
    C_SampleData a, b, c;
    EXPECT_FALSE(a.Enlaza(&a));
    EXPECT_EQ(a.DameLink(), nullptr);

    EXPECT_TRUE(a.Enlaza(&b));
    // a already reads from b, so the reverse link would make a reader follow the two blocks
    // forever. The refusal leaves the existing link of a in place.
    EXPECT_FALSE(b.Enlaza(&a));
    EXPECT_EQ(b.DameLink(), nullptr);
    EXPECT_EQ(a.DameLink(), &b);

    EXPECT_TRUE(b.Enlaza(&c));
    // The cycle need not be direct: a to b to c is already there, so c to a would close a ring of
    // three. Checking only the target's own link would miss it.
    EXPECT_FALSE(c.Enlaza(&a));
    EXPECT_EQ(c.DameLink(), nullptr);
    // A null target also answers false, but unlike the refused cycles here it removes the link a
    // had. False therefore does not mean that nothing changed.
    EXPECT_FALSE(a.Enlaza(nullptr));
    EXPECT_EQ(a.DameLink(), nullptr);

    // Through samples: cloning oneself leaves a clone without source.
    C_Sample s;
    Llena(s, {1, 2});
    s.SetClonedID(&s, 0, 0);
    EXPECT_EQ(s.GetSampleType(), kSampleClon);
    EXPECT_EQ(s.DameSampleData()->DameLink(), nullptr);
    EXPECT_EQ(s.DameMuestra(), nullptr);
}

TEST(Clone, DestroyedSourceLeavesClonesWithTheirOwnCopy) {
    auto fuente = std::make_unique<C_Sample>();
    C_Sample c1, c2;
    Llena(*fuente, {1, 2, 3, 4}, 2);
    c1.SetClonedID(fuente.get(), 1, 2);
    c2.SetClonedID(fuente.get(), 1, 2);
    c1.PonLoopIni(2);
    c1.PonLoopFin(4);
    c1.PonTipoLoop(kLoopNormal);
    // The clones point at the source's block, so before it goes each of them must receive a copy
    // of the values and become normal. Otherwise they would be left reading freed memory.
    fuente.reset();

    for (C_Sample* c : {&c1, &c2}) {
        EXPECT_EQ(c->GetSampleType(), kSampleNormal);
        EXPECT_TRUE(c->DameSampleData()->TieneDatosPropios());
        EXPECT_EQ(c->DameSampleData()->DameLink(), nullptr);
        EXPECT_EQ(Valores(*c), (std::vector<float>{1, 2, 3, 4}));
        EXPECT_EQ(c->DameMonoStereo(), 2);
        // The instrument and sample numbers stay as a record, although the sample is no longer a
        // clone.
        EXPECT_EQ(c->GetClonedInstr(), 1);
        EXPECT_EQ(c->GetClonedSample(), 2);
    }
    // Each clone gets a buffer of its own; a shared one would be freed twice.
    EXPECT_NE(c1.DameMuestra(), c2.DameMuestra());
    EXPECT_EQ(c1.DameLoopIni(), 2u);
    EXPECT_EQ(c1.DameLoopFin(), 4u);
    EXPECT_EQ(c1.DameTipoLoop(), kLoopNormal);
}

TEST(Clone, DestroyedIntermediateCloneHandsOnItsLink) {
    C_Sample a, c;
    auto b = std::make_unique<C_Sample>();
    Llena(a, {5, 6, 7});
    b->SetClonedID(&a, 0, 0);
    c.SetClonedID(b.get(), 0, 1);
    // The chain c to b to a closes up to c to a. The counter of a stays at 1 because b's use ends
    // while c, now linked directly, begins to count.
    b.reset();
    EXPECT_EQ(c.DameSampleData()->DameLink(), a.DameSampleData());
    EXPECT_EQ(c.GetSampleType(), kSampleClon);
    EXPECT_EQ(c.DameMuestra(), a.DameMuestra());
    EXPECT_EQ(a.DameSampleData()->usos, 1u);

    // A clone without source that dies leaves its readers without a link.
    C_Sample d;
    auto e = std::make_unique<C_Sample>();
    e->SetClonedID(nullptr, kClonSinInstrumento, 0);
    d.SetClonedID(e.get(), 0, 0);
    e.reset();
    EXPECT_EQ(d.DameSampleData()->DameLink(), nullptr);
    EXPECT_EQ(d.DameMuestra(), nullptr);
}

TEST(Clone, ReplacingTheSourceBlockHandsValuesToClones) {
    C_Sample fuente, clon;
    Llena(fuente, {1, 2, 3});
    clon.SetClonedID(&fuente, 0, 0);
    C_SampleData* nueva = new C_SampleData;
    float v[1] = {9};
    nueva->SetData(v, 1, false, false);
    // The sample takes ownership of the new block and destroys the old one, which passes its
    // values to the clone on the way out. The clone therefore keeps 1, 2, 3 and does not follow
    // the source to 9.
    fuente.SetNEWSampleData(nueva);
    EXPECT_EQ(fuente.DameSampleData(), nueva);
    EXPECT_EQ(Valores(fuente), std::vector<float>{9});
    EXPECT_EQ(Valores(clon), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(clon.GetSampleType(), kSampleNormal);

    // Putting the same block back changes nothing; null puts an empty block.
    fuente.SetNEWSampleData(nueva);
    EXPECT_EQ(Valores(fuente), std::vector<float>{9});
    fuente.SetNEWSampleData(nullptr);
    ASSERT_NE(fuente.DameSampleData(), nullptr);
    EXPECT_EQ(fuente.DameMuestra(), nullptr);
}

TEST(Clone, CreateNewSampleDataHandsTheOldBlockOver) {
    C_Sample s, clon;
    Llena(s, {1, 2});
    clon.SetClonedID(&s, 0, 0);
    // Unlike SetNEWSampleData, this does not destroy the old block, so the clone stays linked to
    // it. The pointer is declared after both samples and so dies first, while the clone is still
    // there to be given the values.
    std::unique_ptr<C_SampleData> vieja(s.CreateNEWSampleData());
    EXPECT_EQ(s.DameMuestra(), nullptr);
    ASSERT_NE(s.DameSampleData(), vieja.get());
    // The clone still reads the old block, now owned by the caller.
    EXPECT_EQ(clon.DameSampleData()->DameLink(), vieja.get());
    EXPECT_EQ(Valores(clon), (std::vector<float>{1, 2}));
}

TEST(Clone, SourceTurnedIntoCloneLeavesReadersWithoutValuesSafely) {
    C_Sample a, b, otra;
    Llena(a, {1, 2, 3});
    Llena(otra, {8, 9});
    b.SetClonedID(&a, 0, 0);
    // The link of b stays, but the block it points at now has neither values nor a link. The
    // repair and the copy below must cope with that, even with a selection of 0 to 3 set.
    a.SetSampleType(kSampleClon);
    EXPECT_EQ(a.DameMuestra(), nullptr);
    EXPECT_EQ(b.DameMuestra(), nullptr);
    EXPECT_EQ(b.DameTamMuestra(), 0u);
    b.Revisar();
    uint32_t size = 1, canales = 1;
    b.PonSeleccion(0, 3, true);
    EXPECT_EQ(b.CopySelection(size, canales), nullptr);

    // Once a links on, b reads through both links.
    a.SetClonedID(&otra, 0, 0);
    EXPECT_EQ(Valores(b), (std::vector<float>{8, 9}));
    // A normal sample made a clone by SetClonedID frees its values the same way.
    C_Sample c, d;
    Llena(c, {4});
    d.SetClonedID(&c, 0, 0);
    c.SetClonedID(nullptr, kClonSinInstrumento, 0);
    EXPECT_EQ(d.DameMuestra(), nullptr);
}

TEST(Revisar, KeepsEveryValueAndRepeatsTheLastIntoTheSpareValues) {
    C_Sample s;
    Llena(s, {1, 2, 3, 4});
    s.Revisar();
    EXPECT_EQ(Valores(s), (std::vector<float>{1, 2, 3, 4}));
    // In mono the last value, 4, fills all six spare places after the data, while the two before
    // it stay zero. In stereo, below, the spare values after the data stay zero as well.
    EXPECT_EQ(HuecoDespues(s.DameSampleData()), std::vector<float>(6, 4.0f));
    EXPECT_EQ(s.DameSampleData()->DameBuffer()[0], 0.0f);
    EXPECT_EQ(s.DameSampleData()->DameBuffer()[1], 0.0f);

    C_Sample st;
    Llena(st, {1, 2, 3, 4}, 2);
    st.Revisar();
    EXPECT_EQ(Valores(st), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(HuecoDespues(st.DameSampleData()), std::vector<float>(6, 0.0f));
}

TEST(Revisar, OnACloneDoesNotWriteIntoTheSource) {
    C_Sample fuente, clon;
    Llena(fuente, {1, 2, 3});
    clon.SetClonedID(&fuente, 0, 0);
    clon.PonLoopFin(100);
    clon.PonTipoLoop(kLoopNormal);
    clon.Revisar();
    // The source was never repaired, so its spare values are still zero; 3 here would mean that
    // the clone wrote through its link.
    EXPECT_EQ(HuecoDespues(fuente.DameSampleData()), std::vector<float>(6, 0.0f));
    EXPECT_EQ(clon.DameLoopFin(), 3u);  // clamped against the length read through the link
    EXPECT_EQ(clon.DameTipoLoop(), kLoopNormal);
}

TEST(Revisar, RepairsLoopVolumeAndSelection) {
    struct Caso {
        const char* que;
        uint32_t longitud;
        uint8_t canales;
        uint8_t volumen;
        uint8_t tipo;
        uint32_t ini, fin;
        uint32_t selini, selfin;
        uint8_t volumen_esperado;
        uint8_t tipo_esperado;
        uint32_t ini_esperado, fin_esperado;
        uint32_t selini_esperado, selfin_esperado;
    };
    // Points past the length are pulled back to it, and stereo loop points are rounded down to
    // even so that they fall on a frame. The loop type is judged on the repaired points: stereo 2
    // to 3 becomes 2 to 2, which is empty, so the loop is switched off. An empty or reversed loop
    // loses its type but keeps its points. A reversed selection is not swapped: 7 to 3 becomes 3
    // to 3.
    const Caso casos[] = {
        {"valid loop kept", 10, 1, 64, kLoopNormal, 2, 8, 1, 5, 64, kLoopNormal, 2, 8, 1, 5},
        {"loop end at length kept", 10, 1, 128, kLoopPingPong, 0, 10, 0, 10, 128, kLoopPingPong, 0, 10, 0, 10},
        {"volume above 128", 10, 1, 200, kLoopNormal, 0, 10, 0, 0, 128, kLoopNormal, 0, 10, 0, 0},
        {"unknown loop type", 10, 1, 0, 7, 2, 8, 0, 0, 0, kLoopNinguno, 2, 8, 0, 0},
        {"loop end past length", 10, 1, 0, kLoopNormal, 2, 5000, 0, 0, 0, kLoopNormal, 2, 10, 0, 0},
        {"both past length", 10, 1, 0, kLoopNormal, 50, 60, 0, 0, 0, kLoopNinguno, 10, 10, 0, 0},
        {"end before start", 10, 1, 0, kLoopNormal, 6, 3, 0, 0, 0, kLoopNinguno, 6, 3, 0, 0},
        {"zero-length loop", 10, 1, 0, kLoopPingPong, 4, 4, 0, 0, 0, kLoopNinguno, 4, 4, 0, 0},
        {"no loop keeps points", 10, 1, 0, kLoopNinguno, 6, 3, 0, 0, 0, kLoopNinguno, 6, 3, 0, 0},
        {"stereo rounds to even", 10, 2, 0, kLoopNormal, 3, 9, 0, 0, 0, kLoopNormal, 2, 8, 0, 0},
        {"stereo rounding empties", 10, 2, 0, kLoopNormal, 2, 3, 0, 0, 0, kLoopNinguno, 2, 2, 0, 0},
        {"length zero loses loop", 0, 1, 0, kLoopNormal, 2, 8, 0, 0, 0, kLoopNinguno, 0, 0, 0, 0},
        {"selection past length", 10, 1, 0, kLoopNinguno, 0, 0, 20, 30, 0, kLoopNinguno, 0, 0, 10, 10},
        {"selection end clamped", 10, 1, 0, kLoopNinguno, 0, 0, 4, 0xFFFFFFFF, 0, kLoopNinguno, 0, 0, 4, 10},
        {"selection reversed", 10, 1, 0, kLoopNinguno, 0, 0, 7, 3, 0, kLoopNinguno, 0, 0, 3, 3},
    };
    for (const Caso& c : casos) {
        C_Sample s;
        Llena(s, Rampa(c.longitud), c.canales);
        s.PonVolumen(c.volumen);
        s.PonTipoLoop(c.tipo);
        s.PonLoopIni(c.ini);
        s.PonLoopFin(c.fin);
        s.PonSeleccion(c.selini, c.selfin, true);
        s.Revisar();
        EXPECT_EQ(s.DameVolumen(), c.volumen_esperado) << c.que;
        EXPECT_EQ(s.DameTipoLoop(), c.tipo_esperado) << c.que;
        EXPECT_EQ(s.DameLoopIni(), c.ini_esperado) << c.que;
        EXPECT_EQ(s.DameLoopFin(), c.fin_esperado) << c.que;
        EXPECT_EQ(s.DameSelIni(), c.selini_esperado) << c.que;
        EXPECT_EQ(s.DameSelFin(), c.selfin_esperado) << c.que;
        EXPECT_EQ(s.DameTamMuestra(), c.longitud) << c.que;
    }
}

TEST(Revisar, WithoutValuesKeepsTheLoopOfAnUnlinkedClone) {
    C_Sample s;
    s.SetClonedID(nullptr, kClonSinInstrumento, 0);
    s.PonLoopIni(4);
    s.PonLoopFin(40);
    s.PonTipoLoop(kLoopNormal);
    s.PonVolumen(255);
    // With no values to read there is no length to check against, and clamping to 0 would lose a
    // loop that is still good once the clone gets a source. This differs from the zero-length case
    // in the table above, where the sample has a buffer and the loop is cleared. The volume does
    // not depend on the length, so it is repaired anyway.
    s.Revisar();
    EXPECT_EQ(s.DameLoopIni(), 4u);
    EXPECT_EQ(s.DameLoopFin(), 40u);
    EXPECT_EQ(s.DameTipoLoop(), kLoopNormal);
    EXPECT_EQ(s.DameVolumen(), 128);
}

TEST(Edit, CopySelection) {
    C_Sample s;
    Llena(s, Rampa(10));
    // Starting from 99 shows that a call with nothing to copy really writes 0 to both results.
    uint32_t size = 99, canales = 99;

    EXPECT_EQ(s.CopySelection(size, canales), nullptr);  // selection off
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(canales, 0u);

    s.PonSeleccion(4, 4, true);
    size = canales = 99;
    EXPECT_EQ(s.CopySelection(size, canales), nullptr);
    EXPECT_EQ(size, 0u);

    s.PonSeleccion(2, 5, true);
    // The end of a selection is exclusive: 2 to 5 takes indexes 2, 3 and 4, which hold 3, 4 and 5.
    // The result is a new[] array that the caller must free.
    std::unique_ptr<float[]> c(s.CopySelection(size, canales));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(canales, 1u);
    EXPECT_EQ(std::vector<float>(c.get(), c.get() + 3), (std::vector<float>{3, 4, 5}));
    EXPECT_EQ(s.DameTamMuestra(), 10u);
    EXPECT_TRUE(s.DameSelActiva());
}

TEST(Edit, StereoCut) {
    C_Sample s;
    Llena(s, Rampa(2000), 2);
    s.PonTipoLoop(kLoopNormal);
    // 100 values are 50 stereo frames. Both ends are even here, so the cut keeps left and right in
    // step.
    s.PonSeleccion(100, 200, true);
    uint32_t size = 0, canales = 0;
    std::unique_ptr<float[]> c(s.CutSelection(size, canales));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(canales, 2u);
    EXPECT_EQ(c[0], 101.0f);
    EXPECT_EQ(c[99], 200.0f);
    ASSERT_EQ(s.DameTamMuestra(), 1900u);
    EXPECT_EQ(s.DameMonoStereo(), 2);
    EXPECT_EQ(s.DameMuestra()[99], 100.0f);
    EXPECT_EQ(s.DameMuestra()[100], 201.0f);
    EXPECT_EQ(s.DameMuestra()[1899], 2000.0f);
    EXPECT_EQ(s.DameLoopIni(), 0u);
    // 1900 - 1 is 1899, which is odd and is rounded down to 1898. The selection end checked below
    // is not rounded and stays at 1899.
    EXPECT_EQ(s.DameLoopFin(), 1898u);  // new length - 1, kept even for stereo
    EXPECT_FALSE(s.DameSelActiva());
    EXPECT_EQ(s.DameSelIni(), 0u);
    EXPECT_EQ(s.DameSelFin(), 1899u);
}

TEST(Edit, CutWithSelectionOffChangesNothing) {
    C_Sample s;
    Llena(s, Rampa(4));
    // The range itself is valid; only the flag is off, and that alone must stop cut, delete and
    // crop.
    s.PonSeleccion(1, 3, false);
    uint32_t size = 5, canales = 5;
    EXPECT_EQ(s.CutSelection(size, canales), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(canales, 0u);
    EXPECT_EQ(Valores(s), Rampa(4));
    s.DeleteSelection();
    s.CropSelection();
    EXPECT_EQ(Valores(s), Rampa(4));
}

TEST(Edit, CutFromCloneLeavesSourceAndOtherClonesIntact) {
    C_Sample fuente, clon, otro;
    Llena(fuente, Rampa(6));
    clon.SetClonedID(&fuente, 0, 0);
    otro.SetClonedID(&fuente, 0, 0);
    clon.PonSeleccion(1, 3, true);
    uint32_t size = 0, canales = 0;
    // The clone first takes a copy of the values and drops its link, then cuts its own copy. That
    // is why the source's counter falls from 2 to 1 and the other clone still reads all six
    // values.
    std::unique_ptr<float[]> c(clon.CutSelection(size, canales));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(clon.GetSampleType(), kSampleNormal);
    EXPECT_TRUE(clon.DameSampleData()->TieneDatosPropios());
    EXPECT_EQ(Valores(clon), (std::vector<float>{1, 4, 5, 6}));
    EXPECT_EQ(Valores(fuente), Rampa(6));
    EXPECT_EQ(Valores(otro), Rampa(6));
    EXPECT_EQ(fuente.DameSampleData()->usos, 1u);
    // The source's spare values were not touched by the clone's repair.
    EXPECT_EQ(HuecoDespues(fuente.DameSampleData()), std::vector<float>(6, 0.0f));
}

TEST(Edit, PasteSelection) {
    C_Sample s;
    Llena(s, Rampa(4));
    const float pegar[2] = {-1, -2};

    s.PonSeleccion(1, 1, false);
    s.PasteSelection(pegar, 2, 1);  // selection off
    EXPECT_EQ(Valores(s), Rampa(4));
    // A selection of no width is enough for a paste, unlike for a copy or a cut: it marks the
    // place where the values go in, here before index 1.
    s.PonSeleccion(1, 1, true);
    s.PasteSelection(pegar, 0, 1);  // nothing to paste
    s.PasteSelection(pegar, 2, 2);  // stereo clipboard into a mono sample
    EXPECT_EQ(Valores(s), Rampa(4));

    s.PasteSelection(pegar, 2, 1);
    EXPECT_EQ(Valores(s), (std::vector<float>{1, -1, -2, 2, 3, 4}));
    EXPECT_FALSE(s.DameSelActiva());
    // The new length is 4 + 2 = 6, and both the loop and the selection are reset to end at 6 - 1 =
    // 5.
    EXPECT_EQ(s.DameSelFin(), 5u);
    EXPECT_EQ(s.DameLoopFin(), 5u);
    // The given array stays the caller's and unchanged.
    EXPECT_EQ(pegar[0], -1.0f);
}

TEST(Edit, PasteMonoIntoStereoChangesNothing) {
    C_Sample s;
    Llena(s, Rampa(4), 2);
    s.PonSeleccion(2, 2, true);
    const float pegar[2] = {9, 9};
    s.PasteSelection(pegar, 2, 1);
    EXPECT_EQ(Valores(s), Rampa(4));
    // A refused paste leaves the selection on, and the next paste relies on that.
    EXPECT_TRUE(s.DameSelActiva());
    // Two values with two channels are one frame, inserted at value 2, after the first frame.
    s.PasteSelection(pegar, 2, 2);
    EXPECT_EQ(Valores(s), (std::vector<float>{1, 2, 9, 9, 3, 4}));
}

TEST(Edit, PasteIntoAnEmptySampleAndAtTheEnd) {
    C_Sample s;
    const float pegar[3] = {1, 2, 3};
    s.PonSeleccion(0, 0, true);
    s.PasteSelection(pegar, 3, 1);
    EXPECT_EQ(Valores(s), (std::vector<float>{1, 2, 3}));
    s.PonSeleccion(500, 500, true);  // past the end: pasted at the end
    s.PasteSelection(pegar, 1, 1);
    EXPECT_EQ(Valores(s), (std::vector<float>{1, 2, 3, 1}));
}

TEST(Edit, PasteThatWouldExceedTheLargestLengthIsRefused) {
    C_Sample s;
    Llena(s, Rampa(4));
    const float pegar[1] = {7};
    // The sum with the present length must not wrap: 4 + 0xFFFFFFFD is 1 in 32 bits and would look
    // like a tiny sample. The array holds a single value, so the refusal must also come before any
    // copying.
    for (uint32_t size : {kMaxValoresSample, 0xFFFFFFFDu, 0xFFFFFFFFu}) {
        s.PonSeleccion(1, 1, true);
        s.PasteSelection(pegar, size, 1);
        EXPECT_EQ(Valores(s), Rampa(4)) << size;
        EXPECT_TRUE(s.DameSelActiva()) << size;
    }
}

TEST(Edit, DeleteAndCropSelection) {
    C_Sample s;
    Llena(s, Rampa(8));
    s.PonTipoLoop(kLoopNormal);
    s.PonSeleccion(2, 5, true);
    s.DeleteSelection();
    EXPECT_EQ(Valores(s), (std::vector<float>{1, 2, 6, 7, 8}));
    EXPECT_EQ(s.DameLoopIni(), 0u);
    // Five values are left, and the loop is reset to 0 to 5 - 1.
    EXPECT_EQ(s.DameLoopFin(), 4u);
    EXPECT_EQ(s.DameTipoLoop(), kLoopNormal);
    EXPECT_FALSE(s.DameSelActiva());
    EXPECT_EQ(s.DameSelFin(), 4u);

    s.PonSeleccion(1, 1, true);
    s.CropSelection();  // empty range
    EXPECT_EQ(s.DameTamMuestra(), 5u);

    s.PonSeleccion(1, 4, true);
    s.CropSelection();
    EXPECT_EQ(Valores(s), (std::vector<float>{2, 6, 7}));
    EXPECT_EQ(s.DameLoopFin(), 2u);
    EXPECT_FALSE(s.DameSelActiva());
    EXPECT_EQ(s.DameSelIni(), 0u);
    // Crop leaves the selection end at the length itself, 3, where delete leaves it at length - 1.
    EXPECT_EQ(s.DameSelFin(), 3u);  // the largest value, clamped to the length
    // The repair runs after the edit, so the spare values follow the new last value, 7.
    EXPECT_EQ(HuecoDespues(s.DameSampleData()), std::vector<float>(6, 7.0f));
}

TEST(Edit, DeletingEverythingLeavesAnEmptySampleWithoutLoop) {
    C_Sample s;
    Llena(s, Rampa(3));
    s.PonTipoLoop(kLoopNormal);
    s.PonSeleccion(0, 3, true);
    // With nothing left, length - 1 would wrap below zero; loop and selection must both end at 0
    // instead.
    s.DeleteSelection();
    EXPECT_EQ(s.DameTamMuestra(), 0u);
    EXPECT_EQ(s.DameTipoLoop(), kLoopNinguno);
    EXPECT_EQ(s.DameLoopFin(), 0u);
    EXPECT_EQ(s.DameSelFin(), 0u);
}

TEST(Edit, OutOfRangeSelectionsDoNotOverrun) {
    struct Caso { uint32_t ini, fin; std::vector<float> copia, tras_borrar, tras_recortar; };
    // On 8 values, 5 to 1000 is clamped to 5 to 8. Both 50 to 60 and 6 to 2 come out empty:
    // nothing is copied or deleted, and crop keeps the whole sample instead of emptying it.
    const Caso casos[] = {
        {5, 1000, {6, 7, 8}, {1, 2, 3, 4, 5}, {6, 7, 8}},
        {50, 60, {}, Rampa(8), Rampa(8)},
        {6, 2, {}, Rampa(8), Rampa(8)},
        {0, 0xFFFFFFFF, Rampa(8), {}, Rampa(8)},
    };
    for (const Caso& c : casos) {
        C_Sample s;
        Llena(s, Rampa(8));
        s.PonSeleccion(c.ini, c.fin, true);
        uint32_t size = 0, canales = 0;
        std::unique_ptr<float[]> copia(s.CopySelection(size, canales));
        EXPECT_EQ(copia ? std::vector<float>(copia.get(), copia.get() + size) : std::vector<float>{}, c.copia)
            << c.ini << ".." << c.fin;

        std::unique_ptr<float[]> cortado(s.CutSelection(size, canales));
        EXPECT_EQ(size, c.copia.size());
        EXPECT_EQ(Valores(s), c.tras_borrar) << c.ini << ".." << c.fin;

        // The cut changed the values and switched the selection off, so both are set again before
        // each further edit.
        Llena(s, Rampa(8));
        s.PonSeleccion(c.ini, c.fin, true);
        s.DeleteSelection();
        EXPECT_EQ(Valores(s), c.tras_borrar) << c.ini << ".." << c.fin;

        Llena(s, Rampa(8));
        s.PonSeleccion(c.ini, c.fin, true);
        s.CropSelection();
        EXPECT_EQ(Valores(s), c.tras_recortar) << c.ini << ".." << c.fin;
    }
}

TEST(Convert, SignedUnsigned) {
    C_Sample s;
    Llena(s, {0, -1, 32767, -32768, 100});
    s.ConvertSignedUnsigned();
    // Each value moves by 32768 within the 16-bit range, which is the same as flipping its top
    // bit: 100 becomes -32668, and -1 wraps to 32767. A second conversion would restore the
    // values.
    EXPECT_EQ(Valores(s), (std::vector<float>{-32768, 32767, -1, 0, -32668}));

    C_Sample vacio;
    vacio.ConvertSignedUnsigned();
    EXPECT_EQ(vacio.DameMuestra(), nullptr);
}

TEST(Convert, SignedUnsignedOfACloneLeavesTheSource) {
    C_Sample fuente, clon;
    Llena(fuente, {0, 1000, 2000, 3000}, 2);
    clon.SetClonedID(&fuente, 0, 0);
    clon.ConvertSignedUnsigned();
    EXPECT_EQ(clon.GetSampleType(), kSampleNormal);
    EXPECT_EQ(clon.DameMonoStereo(), 2);
    EXPECT_EQ(Valores(clon), (std::vector<float>{-32768, -31768, -30768, -29768}));
    EXPECT_EQ(Valores(fuente), (std::vector<float>{0, 1000, 2000, 3000}));
    // Converting gave the clone its own values, so the source has no reader left.
    EXPECT_EQ(fuente.DameSampleData()->usos, 0u);
}

TEST(Convert, WhichResolutionsCanHoldTheValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Caso { std::vector<float> v; bool a8, a16; };
    // Sixteen bits need whole numbers from -32768 to 32767. Eight bits also need multiples of 256,
    // so the highest is 127 * 256 = 32512, and 255 fits only 16 bits. NaN, infinities and 1e30
    // must be turned down before any conversion to an integer, which is undefined for them in C++.
    // A sample without values fits both.
    const Caso casos[] = {
        {{256, -512, 0}, true, true},
        {{-32768, 32512}, true, true},
        {{255}, false, true},
        {{32767, -32768, -1}, false, true},
        {{0.5f}, false, false},
        {{40000}, false, false},
        {{-32769}, false, false},
        {{32768}, false, false},
        {{1e30f}, false, false},
        {{nan}, false, false},
        {{inf}, false, false},
        {{-inf}, false, false},
        {{}, true, true},
    };
    for (const Caso& c : casos) {
        C_Sample s;
        Llena(s, c.v);
        EXPECT_EQ(s.PuedeGrabarseA8bit(), c.a8) << (c.v.empty() ? 0.0f : c.v[0]);
        EXPECT_EQ(s.PuedeGrabarseA16bit(), c.a16) << (c.v.empty() ? 0.0f : c.v[0]);
    }
    C_Sample vacio;
    EXPECT_TRUE(vacio.PuedeGrabarseA8bit());
    EXPECT_TRUE(vacio.PuedeGrabarseA16bit());
}

TEST(Duplicate, CopiesHeaderLoopSelectionAndValues) {
    C_Sample s;
    Llena(s, Rampa(6), 2);
    s.PonLoopIni(2);
    s.PonLoopFin(4);
    s.PonTipoLoop(kLoopPingPong);
    s.PonRelNota(-12);
    s.PonFineTune(-5);
    s.PonVolumen(100);
    s.PonPan(10);
    s.PonBitsOriginales(16);
    s.PonNombre("snare");
    s.PonSeleccion(2, 4, true);
    // The caller owns the copy. Its values lie in a separate buffer, so editing one sample does
    // not touch the other.
    std::unique_ptr<C_Sample> d(s.Duplicar());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Valores(*d), Rampa(6));
    EXPECT_NE(d->DameMuestra(), s.DameMuestra());
    EXPECT_EQ(d->DameMonoStereo(), 2);
    EXPECT_EQ(d->DameLoopIni(), 2u);
    EXPECT_EQ(d->DameLoopFin(), 4u);
    EXPECT_EQ(d->DameTipoLoop(), kLoopPingPong);
    EXPECT_EQ(d->DameRelNota(), -12);
    EXPECT_EQ(d->DameFineTune(), -5);
    EXPECT_EQ(d->DameVolumen(), 100);
    EXPECT_EQ(d->DamePan(), 10);
    EXPECT_EQ(d->DameBitsOriginales(), 16);
    EXPECT_STREQ(d->GetName(), "snare");
    EXPECT_EQ(d->DameSelIni(), 2u);
    EXPECT_EQ(d->DameSelFin(), 4u);
    EXPECT_TRUE(d->DameSelActiva());
}

TEST(Duplicate, OfACloneOwnsACopyOfTheSourceValues) {
    C_Sample fuente, clon;
    Llena(fuente, Rampa(4));
    clon.SetClonedID(&fuente, 2, 3);
    clon.PonLoopFin(3);
    clon.PonTipoLoop(kLoopNormal);
    std::unique_ptr<C_Sample> d(clon.Duplicar());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetSampleType(), kSampleNormal);
    EXPECT_EQ(d->DameSampleData()->DameLink(), nullptr);
    EXPECT_TRUE(d->DameSampleData()->TieneDatosPropios());
    // The copy forgets where the values came from, unlike a clone whose source was destroyed,
    // which keeps its numbers.
    EXPECT_EQ(d->GetClonedInstr(), 0);
    EXPECT_EQ(d->DameLoopFin(), 3u);
    // The one use is still the original clone's; the duplicate holds no link and is not counted.
    EXPECT_EQ(fuente.DameSampleData()->usos, 1u);
    fuente.DameMuestra()[0] = 99;
    EXPECT_EQ(Valores(*d), Rampa(4));
    // The duplicate's spare values hold its last value, 4, as after a repair, although neither the
    // source nor the clone was repaired here.
    EXPECT_EQ(HuecoDespues(d->DameSampleData()), std::vector<float>(6, 4.0f));
}

}  // namespace
