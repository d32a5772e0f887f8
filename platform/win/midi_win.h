// MIDI input and output over the Windows multimedia MIDI functions. The calls go through a table
// that tests replace, since a machine without MIDI devices cannot open one.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/midi.h"
#include "platform/midicolas.h"

struct MidiWinApi {
    // Each answers a multimedia result code, 0 on success.
    unsigned int (*inOpen)(void** handle, unsigned int device, uintptr_t callback, uintptr_t instancia,
                           uint32_t flags);
    unsigned int (*inStart)(void* handle);
    unsigned int (*inStop)(void* handle);
    unsigned int (*inReset)(void* handle);
    unsigned int (*inClose)(void* handle);
    // The device's name into nombre (size bytes, always ended).
    unsigned int (*inName)(unsigned int device, char* nombre, unsigned int size);
    unsigned int (*outOpen)(void** handle, unsigned int device);
    unsigned int (*outShortMsg)(void* handle, uint32_t mensaje);
    unsigned int (*outClose)(void* handle);
    unsigned int (*outName)(unsigned int device, char* nombre, unsigned int size);
};

// The real functions.
const MidiWinApi& MidiWinApiSistema();
// The table the drivers use from now on; null restores the real one.
void UsaMidiWinApi(const MidiWinApi* api);

class CDrvMidiInWin : public CDrvMidiIn {
public:
    static constexpr uint32_t kFlagsApertura = 0x30020;  // CALLBACK_FUNCTION | MIDI_IO_STATUS

    CDrvMidiInWin() = default;
    ~CDrvMidiInWin() override;
    CDrvMidiInWin(const CDrvMidiInWin&) = delete;
    CDrvMidiInWin& operator=(const CDrvMidiInWin&) = delete;

    // A device that opens but cannot start is closed again at once.
    int Init(int device) override;
    const char* GetName() override { return nombre; }
    int GetMsg(uint32_t* mensaje) override { return ring.Toma(mensaje); }
    uint32_t GetLastGet() override { return ultimo.load(std::memory_order_relaxed); }

    bool Abierto() const { return abierto; }

    // The system's callback, on its MIDI thread; instancia is the driver.
    static void __stdcall MidiInProc(void* handle, unsigned int mensaje, uintptr_t instancia, uintptr_t p1,
                                     uintptr_t p2);

private:
    void* handle = nullptr;
    bool abierto = false;
    char* nombre = nullptr;
    CMidiInRing ring;
    std::atomic<uint32_t> ultimo{0};
};

class C_DrvMIDIOutWin : public C_DrvMIDIOut {
public:
    C_DrvMIDIOutWin() = default;
    ~C_DrvMIDIOutWin() override;
    C_DrvMIDIOutWin(const C_DrvMIDIOutWin&) = delete;
    C_DrvMIDIOutWin& operator=(const C_DrvMIDIOutWin&) = delete;

    int Init(unsigned int device) override;
    const char* GetName() override { return nombre; }
    void PlayNoteInTail(uint8_t note, uint8_t channel, uint8_t velocity, uint32_t time) override;
    void StopNoteInTail(uint8_t note, uint8_t channel, uint32_t time) override;
    void SetProgramInTail(uint8_t channel, uint8_t program, uint32_t time) override;
    void SetControllerInTail(uint8_t channel, uint8_t controller, uint8_t value, uint32_t time) override;
    void SendTailMessages(uint32_t now) override;
    uint32_t GetDelay() override { return retardo.load(std::memory_order_relaxed); }
    void SetDelay(uint32_t ms) override { retardo.store(ms, std::memory_order_relaxed); }
    uint32_t GetLastSend() override { return ultimoenvio.load(std::memory_order_relaxed); }

    bool Abierto() const { return abierto; }
    const CMidiOutTail& Cola() const { return cola; }

private:
    static void Envia(void* destino, uint32_t mensaje);

    void* handle = nullptr;
    bool abierto = false;
    char* nombre = nullptr;
    CMidiOutTail cola;
    std::atomic<uint32_t> retardo{0};
    std::atomic<uint32_t> ultimoenvio{0};
};
