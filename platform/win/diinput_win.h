// The Windows build's input device: the system keyboard through DirectInput 7, buffered,
// non-exclusive, foreground. The window procedure stores the mouse (SetMouseData, AnotaBoton).
#pragma once

#ifndef DIRECTINPUT_VERSION
#define DIRECTINPUT_VERSION 0x0700
#endif
#include <windows.h>
#include <dinput.h>

#include <cstdint>

#include "platform/input.h"

// The program's key code for a keyboard scan code (a DirectInput key offset); kKeyNoKey for
// every code the table does not list.
int TraduceScanCode(uint32_t scancode);

class CDIInput : public CInput {
public:
    static constexpr int kEventos = 20;  // the events one read hands out
    static constexpr unsigned long kMaxGuardados = 1024;

    CDIInput();
    ~CDIInput() override;
    CDIInput(const CDIInput&) = delete;
    CDIInput& operator=(const CDIInput&) = delete;

    // The result of acquiring the keyboard; a failed set-up step leaves no device (the keyboard
    // is then dead, the mouse still works) and answers that step's error.
    void Init(void* instance, void* ventana) override;
    long InitResultado(void* instance, void* ventana);
    void Uninit() override;
    void SetMouseCursorPos(int x, int y) override;
    void SetMouseCursorVisible(bool visible) override;
    void ResetAllKeys() override;
    // 0 when the events since the last call are queued; 1 (queue empty) when the device could
    // not be read, after asking for it again.
    int GetKeyboard() override;
    // The window procedure stores the mouse as its messages come; the frame's reading takes the
    // button changes noted since the last one.
    void GetMouseState() override { AplicaCambiosRaton(); }
    void BufferTecladoOjeado() override;
    // Out-of-range key, modifier state or row is ignored.
    void AnyadeBufRepTeclado(int key, int modificadores, int fila, uint32_t ticks) override;
    void BorraBufRepTeclado(int key) override;
    // All 256 bytes zero without a device.
    void GetKeybKeys(unsigned char* estado) override;
    void GetKeyDown(int indice, CInputKey* out) override;
    void AddKey(unsigned short, bool) override {}

    // How many events the device keeps until they are read: kEventos unless changed, as the
    // tracker reads every frame. A reader that comes only after a while (a shortcut capture)
    // keeps more and reads them kEventos at a time. From 1 to kMaxGuardados; used by the next Init.
    void FijaEventosGuardados(unsigned long n);
    unsigned long DameEventosGuardados() const { return guardados; }

    bool TieneTeclado() const { return teclado != nullptr; }
    int DameConsumido() const { return consumido; }
    // Takes a read's outcome: the device's answer and the events it delivered into the buffer.
    // Returns what GetKeyboard returns. Public so a test can feed it what a device answers.
    int TomaLectura(HRESULT hr, DWORD leidos);
    DIDEVICEOBJECTDATA* DameBuffer() { return eventos; }

private:
    HWND ventana = nullptr;
    IDirectInputA* dinput = nullptr;
    IDirectInputDeviceA* teclado = nullptr;
    int consumido = 1;
    unsigned long numleidos = 0;
    DIDEVICEOBJECTDATA eventos[kEventos] = {};
    unsigned long guardados = kEventos;
};

static_assert(sizeof(DIDEVICEOBJECTDATA) == 16, "DirectInput 7 records are 16 bytes");
