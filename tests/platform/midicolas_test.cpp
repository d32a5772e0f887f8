// The MIDI input ring and output tail shared by the MIDI drivers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/midicolas.h"

TEST(MidiMensajes, EncodeStatusAndDataBytes) {
    EXPECT_EQ(MensajeNotaOn(60, 3, 100), 0x643C93u);
    EXPECT_EQ(MensajeNotaOff(60, 3), 0x003C83u);
    EXPECT_EQ(MensajePrograma(15, 7), 0x0007CFu);
    EXPECT_EQ(MensajeControlador(0, 7, 127), 0x7F07B0u);
    // A channel above 15 stays inside the status byte.
    EXPECT_EQ(MensajeNotaOn(1, 0x13, 2) & 0xFFu, 0x93u);
}

TEST(MidiInRing, FirstInFirstOutAcrossManyWraps) {
    auto ring = std::make_unique<CMidiInRing>();
    uint32_t m = 77;
    EXPECT_EQ(ring->Toma(&m), 0);
    EXPECT_EQ(m, 77u);
    for (uint32_t i = 0; i < 1000; ++i) {
        ASSERT_TRUE(ring->Pon(i));
        ASSERT_EQ(ring->Toma(&m), 1);
        ASSERT_EQ(m, i);
        ASSERT_EQ(ring->IndiceEscritura() % 2, 0);
    }
    EXPECT_EQ(ring->IndiceEscritura(), (1000 * 2) % CMidiInRing::kPalabras);
    EXPECT_EQ(ring->Toma(&m), 0);
}

TEST(MidiInRing, AFullRingKeepsItsMessagesAndDropsTheNewOnes) {
    auto ring = std::make_unique<CMidiInRing>();
    // 256 unread messages would bring the write index back onto the read index and the ring
    // would look empty: every queued message would be lost.
    int aceptados = 0;
    for (uint32_t i = 0; i < 300; ++i) aceptados += ring->Pon(0x100 + i) ? 1 : 0;
    EXPECT_EQ(aceptados, CMidiInRing::kCapacidad);
    EXPECT_EQ(ring->Toma(nullptr), 0);  // nothing consumed
    uint32_t m = 0;
    for (int i = 0; i < CMidiInRing::kCapacidad; ++i) {
        ASSERT_EQ(ring->Toma(&m), 1) << i;
        ASSERT_EQ(m, 0x100u + i);
    }
    EXPECT_EQ(ring->Toma(&m), 0);
    EXPECT_TRUE(ring->Pon(5));
}

namespace {

struct Recogidos {
    std::vector<uint32_t> mensajes;
    static void Envia(void* d, uint32_t m) { static_cast<Recogidos*>(d)->mensajes.push_back(m); }
};

}  // namespace

TEST(MidiOutTail, EntriesAreWrittenInACircleOfTwoWordIndexes) {
    auto cola = std::make_unique<CMidiOutTail>();
    for (int i = 0; i < CMidiOutTail::kEntradas; ++i) EXPECT_EQ(cola->Tiempo(i), CMidiOutTail::kLibre);
    cola->Encola(0x90, 5);
    EXPECT_EQ(cola->IndiceEscritura(), 2);
    EXPECT_EQ(cola->Mensaje(0), 0x90u);
    EXPECT_EQ(cola->Tiempo(0), 5u);
    for (int i = 1; i < CMidiOutTail::kEntradas; ++i) cola->Encola(0x80, 6);
    EXPECT_EQ(cola->IndiceEscritura(), 0);  // wrapped at 4096
    EXPECT_EQ(cola->Pendientes(), CMidiOutTail::kEntradas);
    // Full: the next message overwrites the oldest entry.
    cola->Encola(0xB0, 9);
    EXPECT_EQ(cola->Mensaje(0), 0xB0u);
    EXPECT_EQ(cola->Tiempo(0), 9u);
    EXPECT_EQ(cola->Pendientes(), CMidiOutTail::kEntradas);
    EXPECT_EQ(cola->Tiempo(-1), CMidiOutTail::kLibre);
    EXPECT_EQ(cola->Mensaje(CMidiOutTail::kEntradas), CMidiOutTail::kLibre);
}

TEST(MidiOutTail, SendsWhatIsDueAfterTheDelayAndFreesIt) {
    const struct {
        uint32_t ahora, retardo;
        std::vector<uint32_t> enviados;  // messages = their due times here
    } casos[] = {
        {1000, 200, {700, 800}},           // due at 800 or earlier
        {800, 0, {700, 800}},              // no delay: due when not above now
        {799, 0, {700}},
        {100, 200, {}},                    // now below the delay: nothing is due yet
        {0xFFFFFFFEu, 0, {700, 800, 801, 5000}},
    };
    for (const auto& c : casos) {
        auto cola = std::make_unique<CMidiOutTail>();
        for (uint32_t t : {700u, 800u, 801u, 5000u}) cola->Encola(t, t);
        Recogidos r;
        EXPECT_EQ(cola->EnviaVencidos(c.ahora, c.retardo, &Recogidos::Envia, &r), static_cast<int>(c.enviados.size()));
        EXPECT_EQ(r.mensajes, c.enviados) << c.ahora << " " << c.retardo;
        EXPECT_EQ(cola->Pendientes(), 4 - static_cast<int>(c.enviados.size()));
        // Sent entries are free: a second pass sends nothing again.
        Recogidos otra;
        cola->EnviaVencidos(c.ahora, c.retardo, &Recogidos::Envia, &otra);
        EXPECT_TRUE(otra.mensajes.empty());
    }
}

TEST(MidiOutTail, AfterTheWriteIndexWrapsTheOldestIsSentFirst) {
    auto cola = std::make_unique<CMidiOutTail>();
    // Fill up to the last slot and send, so the next writes land at the end, then wrap.
    for (int i = 0; i < CMidiOutTail::kEntradas - 2; ++i) cola->Encola(0, 1);
    cola->EnviaVencidos(1, 0, nullptr, nullptr);
    EXPECT_EQ(cola->Pendientes(), 0);
    const uint32_t on = MensajeNotaOn(60, 0, 100), off = MensajeNotaOff(60, 0);
    const uint32_t on2 = MensajeNotaOn(64, 0, 90), off2 = MensajeNotaOff(64, 0);
    cola->Encola(on, 10);    // slot 2046
    cola->Encola(on2, 10);   // slot 2047
    cola->Encola(off, 20);   // slot 0, after the wrap
    cola->Encola(off2, 20);  // slot 1
    Recogidos r;
    EXPECT_EQ(cola->EnviaVencidos(30, 0, &Recogidos::Envia, &r), 4);
    // In table order the note-offs would go out before their note-ons.
    EXPECT_EQ(r.mensajes, (std::vector<uint32_t>{on, on2, off, off2}));
}
