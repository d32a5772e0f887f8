// The SDL build's input device. SDL's event filter queues key events here as SDL 1.2 key symbols;
// the shell's keyboard step takes them out once a frame as the program's key codes. The mouse is
// read from SDL once a frame.
#pragma once

#include <cstdint>

#include "platform/input.h"

// The program's key code for an SDL 1.2 key symbol; kKeyNoKey (99) for every symbol the SDL build
// does not map. Takes a wide value so that a stray symbol above 65535 is refused, not truncated
// into a valid one.
int TraduceTeclaSDL(uint32_t simbolo);

class CSDLInput : public CInput {
public:
    static constexpr int kEntradasCola = 256;
    static constexpr int kMaxEventos = 255;  // one entry is never used

    struct EventoTecla {
        unsigned short simbolo = 0;  // SDL 1.2 key symbol
        bool down = false;
    };

    using CInput::Init;
    // Resets the keys and turns on SDL's Unicode translation of key events. Nothing calls it; the
    // entry turns the translation on itself.
    void Init();

    void Uninit() override {}
    void SetMouseCursorPos(int, int) override {}
    void SetMouseCursorVisible(bool) override {}
    int GetKeyboard() override { return 1; }  // the event filter fills the queue
    void GetMouseState() override;
    void BufferTecladoOjeado() override { numteclas = 0; }
    // Out-of-range key, modifier state or row is ignored.
    void AnyadeBufRepTeclado(int key, int modificadores, int fila, uint32_t ticks) override;
    void BorraBufRepTeclado(int key) override;
    void GetKeybKeys(unsigned char*) override {}
    // Indexes outside the queued events leave out unchanged.
    void GetKeyDown(int indice, CInputKey* out) override;
    // Drops the event when 255 are already queued.
    void AddKey(unsigned short simbolo, bool down) override;

    // Stores a mouse reading: SDL's button mask bit 0 is the left button (SDL button 1), bit 2
    // the right one (SDL button 3); the middle button is not used.
    void PonEstadoRaton(int x, int y, uint8_t botones);

    const EventoTecla* GetEvento(int indice) const;

private:
    EventoTecla cola[kEntradasCola];
};
