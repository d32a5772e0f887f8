// Services that have nothing behind them on Linux: MIDI devices (none are counted, so the mixer
// never makes one), the CPU meter (measures nothing) and the window object (SDL opens its window
// in the video device).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/cpuscan.h"
#include "platform/midi.h"
#include "platform/window.h"

// Single producer (a device thread, had there been one), single consumer (the main thread).
class CDrvMidiInLinux : public CDrvMidiIn {
public:
    static constexpr int kPalabras = 512;  // two words a message; the second word is unused

    int Init(int) override { return 0; }
    const char* GetName() override { return nombre; }
    int GetMsg(uint32_t* mensaje) override;
    uint32_t GetLastGet() override { return 0; }

    // Queues one message; when the ring is full the new message is dropped, so a full ring is
    // never mistaken for an empty one.
    void AddMsg(uint32_t mensaje);
    // The next word index after indice, wrapped below 512.
    static int GetValueClipped(int indice);

private:
    char* nombre = nullptr;
    uint32_t ring[kPalabras] = {};
    std::atomic<int> escritura{0};  // word index, even
    std::atomic<int> lectura{0};    // word index, even
};

// Keeps the tail of timed messages like a real output would, but sends nothing.
class C_DrvMIDIOutLinux : public C_DrvMIDIOut {
public:
    static constexpr int kEntradas = 2048;
    static constexpr uint32_t kLibre = 0xFFFFFFFFu;

    int Init(unsigned int) override { return 0; }
    const char* GetName() override { return nombre; }
    void PlayNoteInTail(uint8_t note, uint8_t channel, uint8_t velocity, uint32_t time) override;
    void StopNoteInTail(uint8_t note, uint8_t channel, uint32_t time) override;
    void SetProgramInTail(uint8_t channel, uint8_t program, uint32_t time) override;
    void SetControllerInTail(uint8_t channel, uint8_t controller, uint8_t value, uint32_t time) override;
    // Frees every entry whose due time is at most now minus the delay.
    void SendTailMessages(uint32_t now) override;
    uint32_t GetDelay() override { return retardo; }
    void SetDelay(uint32_t ms) override { retardo = ms; }
    uint32_t GetLastSend() override { return 0; }

    // Inspection: the message and due time of entry i (the time is kLibre for a free entry; both
    // answer kLibre for an index out of range), and how many entries are waiting.
    uint32_t DameMensaje(int i) const;
    uint32_t DameTiempo(int i) const;
    int DamePendientes() const;

private:
    struct Entrada {
        uint32_t mensaje = 0;
        uint32_t tiempo = kLibre;
    };
    void Encola(uint32_t mensaje, uint32_t tiempo);

    char* nombre = nullptr;
    Entrada cola[kEntradas];
    int escritura = 0;  // word index, even, 0 to 4094
    uint32_t retardo = 0;
};

class CCPUScanLinux : public CCPUScan {
public:
    void Init(int) override {}
    void StartZone(int) override {}
    void EndZone(int) override {}
    float GetZoneData(int) override { return 0.0f; }
    float GetMhz() override { return 1.0f; }
    void CallAtSecond() override {}
};

class CMyWindowLinux : public CMyWindow {
public:
    // The title goes to the X window (SDL keeps it for the window the video mode opens), as the
    // Windows build titles its window with the program's name and version.
    void Init(void*, int, void*, const char* titulo, const char*) override;
    void* GetHWnd() override { return nullptr; }
    void SetHeight(int, int) override {}
    void SetHeightNoBorder(int, int) override {}
};
