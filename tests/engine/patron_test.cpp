/*
 * Exercises the cell, track and pattern classes of the engine through their public calls. A
 * pattern holds tracks and a track holds cells, and the tests climb in that order, so a failure
 * low down often explains those above it. Most track tests first number the lines, then resize,
 * stretch or copy, and read the notes back to see where each line went. The pattern tests also
 * check that the pattern's own line count agrees with that of its tracks.
 */
#include "engine/patron.h"

#include <gtest/gtest.h>

namespace {

// Marks line i of a track with note i % 96 so moved lines can be recognised.
void Numera(C_Canal& canal) {
    for (int i = 0; i < canal.DameNumLineas(); i++) canal.DamePosTrack(i)->nota = static_cast<uint8_t>(i % 96);
}

TEST(PosTrack, EmptyCellAndCopy) {
    C_PosTrack a;
    EXPECT_TRUE(a.EstaVacia());
    // Empty is not zero: a blank cell holds note 128 and volume 129, while note 0 is a real note.
    EXPECT_EQ(a.nota, 128);
    EXPECT_EQ(a.volumen, 129);
    a.nota = 40;
    a.instrumento = 3;
    // This value needs all 16 bits; a copy that narrowed the volume to a byte would give 0x12.
    a.volumen = 0x8012;
    a.efecto = 0x0A;
    a.parametro = 0x21;
    C_PosTrack b;
    a.CopiaA(&b);
    EXPECT_EQ(b.nota, 40);
    EXPECT_EQ(b.instrumento, 3);
    EXPECT_EQ(b.volumen, 0x8012);
    EXPECT_EQ(b.efecto, 0x0A);
    EXPECT_EQ(b.parametro, 0x21);
    EXPECT_FALSE(b.EstaVacia());
    b.Borra();
    EXPECT_TRUE(b.EstaVacia());
}

TEST(Canal, ResizeKeepsFirstLinesAndRefusesBadCounts) {
    C_Canal canal;
    EXPECT_EQ(canal.DameNumLineas(), 0);
    EXPECT_EQ(canal.DamePosTrack(0), nullptr);
    canal.PonNumLineas(8);
    Numera(canal);
    canal.PonNumLineas(4);
    ASSERT_EQ(canal.DameNumLineas(), 4);
    EXPECT_EQ(canal.DamePosTrack(3)->nota, 3);
    canal.PonNumLineas(6);
    EXPECT_EQ(canal.DamePosTrack(3)->nota, 3);
    EXPECT_TRUE(canal.DamePosTrack(4)->EstaVacia());
    EXPECT_TRUE(canal.DamePosTrack(5)->EstaVacia());
    // Accepted counts run from 1 to 256, and a refused one leaves the track at 6 lines.
    for (int n : {0, -1, 257, 100000}) {
        canal.PonNumLineas(n);
        EXPECT_EQ(canal.DameNumLineas(), 6) << n;
    }
    EXPECT_EQ(canal.DamePosTrack(6), nullptr);
    EXPECT_EQ(canal.DamePosTrack(-1), nullptr);
}

TEST(Canal, ExpandAndShrink) {
    struct Caso { int lineas; bool expande; int esperado; };
    // Expanding doubles the length only if the result fits in 256: 128 becomes 256, but 129 would
    // need 258 and stays. Shrinking halves and rounds down, never below one line, so 3 gives 1 and
    // 1 stays 1.
    const Caso casos[] = {
        {128, true, 256}, {129, true, 129}, {256, true, 256}, {1, true, 2},
        {1, false, 1}, {3, false, 1}, {64, false, 32}, {2, false, 1},
    };
    for (const Caso& c : casos) {
        C_Canal canal;
        canal.PonNumLineas(c.lineas);
        Numera(canal);
        if (c.expande) canal.Expande(); else canal.DesExpande();
        ASSERT_EQ(canal.DameNumLineas(), c.esperado) << c.lineas << (c.expande ? " expand" : " shrink");
        for (int i = 0; i < canal.DameNumLineas(); i++) {
            const C_PosTrack* p = canal.DamePosTrack(i);
            // An unchanged length means the call did nothing, so the notes must still sit on their
            // original lines.
            if (c.esperado == c.lineas) {
                EXPECT_EQ(p->nota, i % 96);
            } else if (c.expande) {
                if (i % 2) EXPECT_TRUE(p->EstaVacia()) << i;
                else EXPECT_EQ(p->nota, (i / 2) % 96) << i;
            } else {
                EXPECT_EQ(p->nota, (i * 2) % 96) << i;
            }
        }
    }
    C_Canal vacio;
    // The one-line minimum does not apply to a track without lines, which stays at 0.
    vacio.Expande();
    vacio.DesExpande();
    EXPECT_EQ(vacio.DameNumLineas(), 0);
}

TEST(Canal, CopyStopsAtTheShorterTrack) {
    C_Canal fuente;
    fuente.PonNumLineas(64);
    Numera(fuente);
    C_Canal corta;
    corta.PonNumLineas(32);
    fuente.CopiaA(&corta);
    EXPECT_EQ(corta.DameNumLineas(), 32);
    EXPECT_EQ(corta.DamePosTrack(31)->nota, 31);

    C_Canal larga;
    larga.PonNumLineas(128);
    // This mark lies beyond the 64 source lines, so it shows that the copy leaves the rest of a
    // longer target alone.
    larga.DamePosTrack(100)->nota = 7;
    fuente.CopiaA(&larga);
    EXPECT_EQ(larga.DameNumLineas(), 128);
    EXPECT_EQ(larga.DamePosTrack(63)->nota, 63);
    EXPECT_TRUE(larga.DamePosTrack(64)->EstaVacia());
    EXPECT_EQ(larga.DamePosTrack(100)->nota, 7);
}

TEST(Patron, NewPatternAndResize) {
    C_Patron p;
    EXPECT_EQ(p.DameNumCanales(), 64);
    EXPECT_EQ(p.DameNumLineas(), 64);
    for (int c = 0; c < 64; c++) ASSERT_EQ(p.DameCanal(c)->DameNumLineas(), 64);
    EXPECT_EQ(p.DameCanal(64), nullptr);
    EXPECT_EQ(p.DameCanal(-1), nullptr);
    EXPECT_EQ(p.DamePosTrack(0, 64), nullptr);

    p.PonNumLineas(100);
    EXPECT_EQ(p.DameNumLineas(), 100);
    for (int c = 0; c < 64; c++) ASSERT_EQ(p.DameCanal(c)->DameNumLineas(), 100);
    // Lengths the tracks refuse must not change the pattern's count either.
    for (int n : {0, -5, 257, 1000}) {
        p.PonNumLineas(n);
        EXPECT_EQ(p.DameNumLineas(), 100) << n;
        EXPECT_EQ(p.DameCanal(63)->DameNumLineas(), 100) << n;
    }
    p.PonNumLineas(256);
    EXPECT_EQ(p.DameNumLineas(), 256);
    p.PonNumLineas(1);
    EXPECT_EQ(p.DameNumLineas(), 1);
}

TEST(Patron, PonNumCanalesRebuildsAllTracksEmpty) {
    C_Patron p;
    p.PonNumLineas(16);
    p.DamePosTrack(5, 3)->nota = 12;
    // The requested 8 is not adopted: the pattern keeps 64 channels. The call still discards every
    // cell, while the line count of 16 survives.
    p.PonNumCanales(8);
    EXPECT_EQ(p.DameNumCanales(), 64);
    EXPECT_EQ(p.DameNumLineas(), 16);
    for (int c = 0; c < 64; c++) ASSERT_EQ(p.DameCanal(c)->DameNumLineas(), 16);
    EXPECT_TRUE(p.DamePosTrack(5, 3)->EstaVacia());
}

TEST(Patron, CopyAndClear) {
    C_Patron a, b;
    a.DamePosTrack(63, 63)->nota = 50;
    a.DamePosTrack(0, 0)->instrumento = 9;
    a.CopiaA(&b);
    EXPECT_EQ(b.DamePosTrack(63, 63)->nota, 50);
    EXPECT_EQ(b.DamePosTrack(0, 0)->instrumento, 9);
    // Clearing the source after the copy shows that the two patterns do not share cells.
    a.Borra();
    EXPECT_TRUE(a.DamePosTrack(63, 63)->EstaVacia());
    EXPECT_EQ(b.DamePosTrack(63, 63)->nota, 50);
}

TEST(Patron, RevisarRepairsCellsUsedAsIndexes) {
    // The fields after entrada are the values expected after the repair. Volume comes last here
    // but third in celda's parameters.
    struct Caso { C_PosTrack entrada; uint8_t nota, instrumento, efecto, parametro; uint16_t volumen; };
    auto celda = [](uint8_t n, uint8_t i, uint16_t v, uint8_t e, uint8_t p) {
        C_PosTrack c;
        c.nota = n; c.instrumento = i; c.volumen = v; c.efecto = e; c.parametro = p;
        return c;
    };
    // Bad notes turn into the empty note 128, and bad instruments into 0. A bad effect takes its
    // parameter with it: 0x14 with 0x55 ends as 0 and 0. Volumes pass through unchanged.
    const Caso casos[] = {
        {celda(95, 128, 64, 0x13, 0x40), 95, 128, 0x13, 0x40, 64},  // all in range: untouched
        {celda(128, 129, 129, 0, 0), 128, 0, 0, 0, 129},             // instrument past 128
        {celda(129, 255, 129, 0, 0), 129, 0, 0, 0, 129},             // key-off kept
        {celda(96, 1, 129, 0, 0), 128, 1, 0, 0, 129},                // note past the last
        {celda(200, 1, 0x8034, 0x14, 0x55), 128, 1, 0, 0, 0x8034},   // effect past 0x13
    };
    C_Patron p;
    for (size_t i = 0; i < std::size(casos); i++) *p.DamePosTrack(static_cast<int>(i), 7) = casos[i].entrada;
    p.Revisar();
    for (size_t i = 0; i < std::size(casos); i++) {
        const C_PosTrack* c = p.DamePosTrack(static_cast<int>(i), 7);
        EXPECT_EQ(c->nota, casos[i].nota) << i;
        EXPECT_EQ(c->instrumento, casos[i].instrumento) << i;
        EXPECT_EQ(c->efecto, casos[i].efecto) << i;
        EXPECT_EQ(c->parametro, casos[i].parametro) << i;
        EXPECT_EQ(c->volumen, casos[i].volumen) << i;
    }
}

}  // namespace
