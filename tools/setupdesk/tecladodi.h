// The keyboard as the tracker's Windows build reads it: DirectInput 7, buffered, non-exclusive
// and in the foreground, its scan codes turned into the program's key codes. Only what the
// shortcut capture needs.
#pragma once

#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/keys.h"

struct IDirectInputA;
struct IDirectInputDeviceA;

class CTecladoDI {
public:
    ~CTecladoDI() { Uninit(); }
    // False when DirectInput or the keyboard could not be set up; the device is then never used.
    bool Init(HINSTANCE instancia, HWND ventana);
    void Uninit();
    bool Activo() const { return dispositivo != nullptr; }
    // Forgets every buffered event.
    void Vacia();
    // Appends the buffered events (at most 20 a call); the number appended.
    int Lee(std::vector<CInputKey>& eventos);

private:
    IDirectInputA* di = nullptr;
    IDirectInputDeviceA* dispositivo = nullptr;
};
