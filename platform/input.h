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
    // The pointer and buttons as the device has them now (the window procedure on every message,
    // SDL's reading once a frame). Shown at once; the frame's reading shows them again unless
    // button changes wait in order.
    void SetMouseData(int x, int y, bool izq, bool der);
    // A button's change seen between two frames, where it happened (the window procedure and the
    // event filter note each press and release). Kept in order, so that no click is lost or merged
    // with another however the frames fall: a press and its release between two frames, or a
    // release and a new press after a frame that showed the button down.
    void AnotaBoton(int x, int y, bool derecho, bool abajo);
    // The device's GetMouseState calls this after storing the current state. Each reading takes at
    // most one change per button from the changes noted, in order, and both buttons' changes only
    // when they happened at one position; it shows the buttons as they leave them, with the
    // pointer where the changes taken happened. With none waiting it shows what the device stored
    // last: a held button drags, and a release the ring dropped or the window never saw ends.
    void AplicaCambiosRaton();
    // The window lost the mouse while buttons were held (their releases go elsewhere): each one
    // held ends, noted where the pointer was last seen.
    void SueltaBotones();
    // The frames that do not read the mouse (a plug-in editor open, the window minimised) call
    // this: what was noted until reading resumes is dropped then, not shown (a click made then
    // must not act later where the pointer once was).
    void DescartaCambiosRaton() {
        numcambios = 0;
        descartar = true;
    }
    int DameCambiosRaton() const { return numcambios; }

    static constexpr int kMaxCambiosRaton = 64;

    int mousex = 400;
    int mousey = 300;
    bool botonizq = false;
    bool botonder = false;
    uint32_t repeticion[kModificadores][kTeclas][kFilas];
    int numteclas = 0;  // queued key events

private:
    struct CambioBoton {
        int x, y;
        bool derecho, abajo;
    };
    // A ring of the changes not yet shown; a change beyond its size is dropped (the reading after
    // the ring empties shows the device's state again, so nothing stays stuck).
    CambioBoton cambios[kMaxCambiosRaton] = {};
    int primercambio = 0;
    int numcambios = 0;
    bool descartar = false;  // the next reading drops what waits
    // What the last reading showed of the buttons: a noted change that would not change it is
    // no change (a repeated message).
    bool vistoizq = false;
    bool vistoder = false;
    // What the device stored last.
    int realx = 400;
    int realy = 300;
    bool realizq = false;
    bool realder = false;
};

CInput* CreateInputDevice();
