// The Windows build's main window, its window procedure and the pieces of start-up that only
// this build has.
#pragma once

#include <windows.h>

#include "platform/window.h"

class CMyWindowWin : public CMyWindow {
public:
    CMyWindowWin() = default;
    ~CMyWindowWin() override;
    void Init(void* instance, int mostrar, void* procedimiento, const char* titulo, const char* icono) override;
    void* GetHWnd() override { return hwnd; }
    void SetHeight(int ancho, int alto) override;
    void SetHeightNoBorder(int ancho, int alto) override;

    const WNDCLASSA& DameClase() const { return clase; }

private:
    WNDCLASSA clase{};
    HWND hwnd = nullptr;
};

LRESULT CALLBACK WndProc(HWND ventana, UINT mensaje, WPARAM wParam, LPARAM lParam);

// A position in a client area of ancho x alto scaled to the 800 x 600 screen, truncated toward
// zero and kept on the screen. False (nothing written) when the area has no width or height, as a
// minimised window's has.
bool EscalaRaton(int x, int y, int ancho, int alto, int* xout, int* yout);

// A typed character while a text field is edited: Enter and Escape end the editing, everything
// else goes to the field.
void CaracterEditado(unsigned char caracter);

// The sound driver number for the configuration's MODE.
int DriverDeModo(int modo);
