// The input device: key queue, auto-repeat counters and mouse state. The shell reads the repeat
// counters and the queued count directly.
#pragma once

#include <cstdint>

#include "platform/keys.h"

class CInput {
public:
    static constexpr int kModificadores = 8;
    static constexpr int kTeclas = 256;
    static constexpr int kFilas = 256;
    static constexpr uint32_t kRepeticionLibre = 65535;

    CInput();
    virtual void Init(void* instance, void* ventana);
    virtual void Uninit() = 0;
    virtual void SetMouseCursorPos(int x, int y) = 0;
    virtual void SetMouseCursorVisible(bool visible) = 0;
    virtual void ResetAllKeys();
    virtual int GetKeyboard() = 0;
    virtual void GetMouseState() = 0;
    virtual void BufferTecladoOjeado() = 0;
    virtual void AnyadeBufRepTeclado(int key, int modificadores, int fila, uint32_t ticks) = 0;
    virtual void BorraBufRepTeclado(int key) = 0;
    virtual void GetKeybKeys(unsigned char* estado) = 0;
    virtual void GetKeyDown(int indice, CInputKey* out) = 0;
    virtual void AddKey(unsigned short simbolo, bool down) = 0;
    // Last in the table: the owner deletes the device through this base.
    virtual ~CInput() = default;

    int GetXMouse() const { return mousex; }
    int GetYMouse() const { return mousey; }
    bool GetMouseButtonLeft() const { return botonizq; }
    bool GetMouseButtonRight() const { return botonder; }
    void SetXMouse(int x) { mousex = x; }
    void SetYMouse(int y) { mousey = y; }
    void SetMouseButtonLeft(bool b) { botonizq = b; }
    void SetMouseButtonRight(bool b) { botonder = b; }
    void SetMouseData(int x, int y, bool izq, bool der);
    // A press seen between two frames (the window procedure or the event filter notes it, with
    // where it happened). The next reading of the mouse shows that button down at that place
    // even when its release came before the frame: a quick click is never lost between frames.
    void AnotaPulsacion(int x, int y, bool izq, bool der);
    // The device's GetMouseState calls this after storing the current state: a press noted since
    // the last reading turns its button on and puts the pointer where it was pressed, once.
    void AplicaPulsacionAnotada();

    int mousex = 400;
    int mousey = 300;
    bool botonizq = false;
    bool botonder = false;
    uint32_t repeticion[kModificadores][kTeclas][kFilas];
    int numteclas = 0;  // queued key events

private:
    // The first press since the last reading; a second one keeps the first's place.
    bool anotadaizq = false;
    bool anotadader = false;
    int anotadax = 0;
    int anotaday = 0;
    // The state the messages last gave, shown again at the reading after a noted press unless
    // newer data came meanwhile (a device that stores the mouse only when it changes).
    bool restaurar = false;
    int realx = 0;
    int realy = 0;
    bool realizq = false;
    bool realder = false;
};

CInput* CreateInputDevice();
