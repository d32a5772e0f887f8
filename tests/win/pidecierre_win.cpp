// Brings a top-level window, found by its title, to the foreground, as a user's click on its
// taskbar button does, and asks it to close (WM_CLOSE), as its close box does; returns once its
// window procedure has taken the request. Exit code 0 when the window took it, 1 when no such
// window answered.
//   pidecierre TITLE
#include <windows.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    HWND ventana = FindWindowA(nullptr, argv[1]);
    if (!ventana) return 1;
    SetForegroundWindow(ventana);
    DWORD_PTR resultado = 0;
    return SendMessageTimeoutA(ventana, WM_CLOSE, 0, 0, SMTO_NORMAL, 10000, &resultado) ? 0 : 1;
}
