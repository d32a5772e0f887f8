#include "shell/ventanaedit_win.h"

#include <windows.h>

namespace {

LRESULT CALLBACK ProcVentanaEdit(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_NCCREATE: {
            const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
            break;
        }
        case WM_CLOSE:
        case WM_KEYDOWN: {
            if (msg == WM_KEYDOWN && wp != VK_ESCAPE) break;
            // The main loop closes the editor and then the window; closing it here would leave
            // the plug-in drawing into a destroyed window for a frame.
            bool* pide = reinterpret_cast<bool*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
            if (pide) *pide = true;
            return 0;
        }
        case WM_DESTROY:
            // The window may be left any time; the program goes on.
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
            return 0;
        default:
            break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

bool RegistraClase(HINSTANCE inst) {
    WNDCLASSA wc = {};
    wc.style = CS_BYTEALIGNWINDOW;
    wc.lpfnWndProc = ProcVentanaEdit;
    wc.hInstance = inst;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kClaseVentanaEdit;
    if (RegisterClassA(&wc)) return true;
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

void* AbreVentanaEditPluginWin(void* padre, bool pantallaCompleta, int nCmdShow, bool* pideCierre) {
    HINSTANCE inst = GetModuleHandleA(nullptr);
    if (!RegistraClase(inst)) return nullptr;
    const DWORD estilo = pantallaCompleta ? WS_POPUP : (WS_DLGFRAME | WS_SYSMENU);
    HWND hwnd = CreateWindowExA(WS_EX_TOPMOST, kClaseVentanaEdit, kClaseVentanaEdit, estilo, 0, 0, kAnchoVentanaEdit,
                                kAltoVentanaEdit, static_cast<HWND>(padre), nullptr, inst, pideCierre);
    if (!hwnd) return nullptr;
    ShowWindow(hwnd, nCmdShow);
    UpdateWindow(hwnd);
    SetFocus(hwnd);
    return hwnd;
}

void CierraVentanaEditPluginWin(void* ventana) {
    // One destroy: its message reaches the window once.
    if (ventana && IsWindow(static_cast<HWND>(ventana))) DestroyWindow(static_cast<HWND>(ventana));
}

void RepintaVentanaEditPluginWin(void* ventana) {
    // The plug-in may have closed or replaced its window itself.
    if (ventana && IsWindow(static_cast<HWND>(ventana))) UpdateWindow(static_cast<HWND>(ventana));
}

TVentanaEditPlugin VentanaEditPluginWin() {
    TVentanaEditPlugin v;
    v.Abre = AbreVentanaEditPluginWin;
    v.Cierra = CierraVentanaEditPluginWin;
    v.Repinta = RepintaVentanaEditPluginWin;
    return v;
}
