/*
 * Packs short MIDI messages into one word each and moves them through two queues that use atomics
 * instead of locks. In the input ring, Pon stores the message first and then releases the write
 * index, which Toma acquires before it reads. The output tail has no read index: Encola releases
 * an entry's due time last, and EnviaVencidos scans every entry for times that have come due.
 */
#include "platform/midicolas.h"

uint32_t MensajeNotaOn(uint8_t nota, uint8_t canal, uint8_t velocidad) {
    // The mask keeps a channel above 15 out of the status nibble. Note 60 on channel 1 at velocity
    // 100 gives 0x643C91.
    return (0x90u | (canal & 0x0Fu)) | (uint32_t(nota) << 8) | (uint32_t(velocidad) << 16);
}

uint32_t MensajeNotaOff(uint8_t nota, uint8_t canal) { return (0x80u | (canal & 0x0Fu)) | (uint32_t(nota) << 8); }

uint32_t MensajePrograma(uint8_t canal, uint8_t programa) {
    return (0xC0u | (canal & 0x0Fu)) | (uint32_t(programa) << 8);
}

uint32_t MensajeControlador(uint8_t canal, uint8_t controlador, uint8_t valor) {
    return (0xB0u | (canal & 0x0Fu)) | (uint32_t(controlador) << 8) | (uint32_t(valor) << 16);
}

// ---------------------------------------------------------------------------------------------

bool CMidiInRing::Pon(uint32_t mensaje) {
    const int e = escritura.load(std::memory_order_relaxed);
    // Full means the next write index would meet the read index, so one slot stays empty: with the
    // reader at 0 and the writer at 510, 255 messages wait and the next is refused.
    const int siguiente = (e + 2) % kPalabras;
    if (siguiente == lectura.load(std::memory_order_acquire)) return false;
    ring[e].store(mensaje, std::memory_order_relaxed);
    escritura.store(siguiente, std::memory_order_release);
    return true;
}

int CMidiInRing::Toma(uint32_t* mensaje) {
    if (!mensaje) return 0;
    const int l = lectura.load(std::memory_order_relaxed);
    if (l == escritura.load(std::memory_order_acquire)) return 0;
    *mensaje = ring[l].load(std::memory_order_relaxed);
    // Moved on only after the word is copied, since this release lets Pon reuse the slot.
    lectura.store((l + 2) % kPalabras, std::memory_order_release);
    return 1;
}

// ---------------------------------------------------------------------------------------------

void CMidiOutTail::Encola(uint32_t mensaje, uint32_t tiempo) {
    const int e = escritura.load(std::memory_order_relaxed);
    Entrada& entrada = cola[e / 2];
    // A free entry while the message is written: a sender never takes half an entry.
    entrada.tiempo.store(kLibre, std::memory_order_relaxed);
    entrada.mensaje.store(mensaje, std::memory_order_relaxed);
    entrada.tiempo.store(tiempo, std::memory_order_release);
    escritura.store((e + 2) % (kEntradas * 2), std::memory_order_relaxed);
}

int CMidiOutTail::EnviaVencidos(uint32_t ahora, uint32_t retardo, Envio envio, void* destino) {
    // Without this test the unsigned subtraction would wrap: at 50 with a delay of 200 the limit
    // would be near 2^32 and future messages would go out at once.
    if (ahora < retardo) return 0;
    const uint32_t limite = ahora - retardo;
    const int inicio = escritura.load(std::memory_order_relaxed) / 2;
    int enviados = 0;
    for (int k = 0; k < kEntradas; ++k) {
        Entrada& e = cola[(inicio + k) % kEntradas];
        const uint32_t t = e.tiempo.load(std::memory_order_acquire);
        if (t == kLibre || t > limite) continue;
        const uint32_t m = e.mensaje.load(std::memory_order_relaxed);
        e.tiempo.store(kLibre, std::memory_order_relaxed);
        // With a null envio the due entries are still freed and counted.
        if (envio) envio(destino, m);
        ++enviados;
    }
    return enviados;
}

uint32_t CMidiOutTail::Mensaje(int i) const {
    if (i < 0 || i >= kEntradas) return kLibre;
    return cola[i].mensaje.load(std::memory_order_relaxed);
}

uint32_t CMidiOutTail::Tiempo(int i) const {
    if (i < 0 || i >= kEntradas) return kLibre;
    return cola[i].tiempo.load(std::memory_order_relaxed);
}

int CMidiOutTail::Pendientes() const {
    int n = 0;
    for (const Entrada& e : cola)
        if (e.tiempo.load(std::memory_order_relaxed) != kLibre) ++n;
    return n;
}
