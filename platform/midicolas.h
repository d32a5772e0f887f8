// The queues behind the MIDI drivers, free of any device so that both builds and the tests share
// them: the input ring that a device thread fills and the main thread empties, and the output
// tail of timed short messages that the mixing thread fills and sends.
#pragma once

#include <atomic>
#include <cstdint>

// Short messages: status in bits 0-7, first data byte in 8-15, second in 16-23.
uint32_t MensajeNotaOn(uint8_t nota, uint8_t canal, uint8_t velocidad);
uint32_t MensajeNotaOff(uint8_t nota, uint8_t canal);
uint32_t MensajePrograma(uint8_t canal, uint8_t programa);
uint32_t MensajeControlador(uint8_t canal, uint8_t controlador, uint8_t valor);

// Single producer, single consumer, no lock. Two words a message (the second is unused), word
// indexes even. The writer checks the reader's index: a full ring drops the new message rather
// than wrapping onto unread ones, which would make 256 of them look like none.
class CMidiInRing {
public:
    static constexpr int kPalabras = 512;
    static constexpr int kCapacidad = kPalabras / 2 - 1;

    // False when the ring was full and the message was dropped.
    bool Pon(uint32_t mensaje);
    // 1 and the oldest message, or 0 when none waits (or mensaje is null; nothing is consumed).
    int Toma(uint32_t* mensaje);
    int IndiceEscritura() const { return escritura.load(std::memory_order_relaxed); }
    int IndiceLectura() const { return lectura.load(std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> ring[kPalabras] = {};
    std::atomic<int> escritura{0};
    std::atomic<int> lectura{0};
};

// 2048 entries {message, due time}; a due time of kLibre marks a free entry. Entries are written
// in a circle; a full tail overwrites its oldest entry.
class CMidiOutTail {
public:
    static constexpr int kEntradas = 2048;
    static constexpr uint32_t kLibre = 0xFFFFFFFFu;

    using Envio = void (*)(void* destino, uint32_t mensaje);

    void Encola(uint32_t mensaje, uint32_t tiempo);
    // Hands every entry due at now minus the delay or earlier to envio and frees it, oldest
    // first: the scan starts at the write position, so after the index has wrapped a note-off
    // never overtakes its note-on. Nothing is due while now is below the delay. Returns how many
    // were sent.
    int EnviaVencidos(uint32_t ahora, uint32_t retardo, Envio envio, void* destino);

    uint32_t Mensaje(int i) const;  // kLibre for an index out of range
    uint32_t Tiempo(int i) const;   // kLibre for a free entry or an index out of range
    int IndiceEscritura() const { return escritura.load(std::memory_order_relaxed); }
    int Pendientes() const;

private:
    struct Entrada {
        std::atomic<uint32_t> mensaje{0};
        std::atomic<uint32_t> tiempo{kLibre};
    };
    Entrada cola[kEntradas];
    std::atomic<int> escritura{0};  // word index, even, 0 to 4094
};
