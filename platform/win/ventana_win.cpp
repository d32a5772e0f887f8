#include "platform/win/ventana_win.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/system.h"
#include "platform/video.h"
#include "platform/win/system_win.h"
#include "shell/botones.h"
#include "shell/editor.h"
#include "shell/entorno.h"
#include "shell/gmain.h"

CMyWindow* CreateMyWindow() { return new (std::nothrow) CMyWindowWin(); }

CMyWindowWin::~CMyWindowWin() {
    if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
}

void CMyWindowWin::Init(void* instance, int mostrar, void* procedimiento, const char* titulo, const char* icono) {
    HINSTANCE inst = static_cast<HINSTANCE>(instance);
    clase.style = CS_BYTEALIGNWINDOW;
    clase.lpfnWndProc = reinterpret_cast<WNDPROC>(procedimiento);
    clase.cbClsExtra = 0;
    clase.cbWndExtra = 0;
    clase.hInstance = inst;
    clase.hIcon = icono ? LoadIconA(inst, icono) : nullptr;
    clase.hCursor = nullptr;
    clase.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    clase.lpszMenuName = nullptr;
    clase.lpszClassName = titulo;
    RegisterClassA(&clase);

    RECT r{0, 0, 100, 100};
    AdjustWindowRectEx(&r, WS_POPUP, FALSE, 0);
    // A refusal can be passing (seen under wine while another instance was ending): one more try.
    for (int intento = 0; intento < 2 && !hwnd; ++intento) {
        if (intento > 0) Sleep(200);
        hwnd = CreateWindowExA(0, titulo, titulo, WS_POPUP, 0, 0, r.right - r.left, r.bottom - r.top, nullptr,
                               nullptr, inst, nullptr);
    }
    if (!hwnd) {
        MuestraDialogo("Window can't be created", "WINDOW ERROR", MB_OK);
        return;
    }
    ShowWindow(hwnd, mostrar);
    UpdateWindow(hwnd);
    SetFocus(hwnd);
}

void CMyWindowWin::SetHeight(int ancho, int alto) {
    if (!hwnd) return;
    const LONG estilo = GetWindowLongA(hwnd, GWL_STYLE) | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    SetWindowLongA(hwnd, GWL_STYLE, estilo);
    RECT r{0, 0, ancho, alto};
    AdjustWindowRectEx(&r, static_cast<DWORD>(estilo), FALSE, 0);
    SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
}

void CMyWindowWin::SetHeightNoBorder(int ancho, int alto) {
    if (hwnd) SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, ancho, alto, SWP_NOMOVE);
}

bool EscalaRaton(int x, int y, int ancho, int alto, int* xout, int* yout) {
    if (ancho <= 0 || alto <= 0 || !xout || !yout) return false;
    const double fx = static_cast<double>(x) / ancho * CVideo::kAnchoPantalla;
    const double fy = static_cast<double>(y) / alto * CVideo::kAltoPantalla;
    int sx = static_cast<int>(fx);
    int sy = static_cast<int>(fy);
    // A captured pointer may lie outside the client area.
    if (sx < 0) sx = 0;
    if (sx > CVideo::kAnchoPantalla - 1) sx = CVideo::kAnchoPantalla - 1;
    if (sy < 0) sy = 0;
    if (sy > CVideo::kAltoPantalla - 1) sy = CVideo::kAltoPantalla - 1;
    *xout = sx;
    *yout = sy;
    return true;
}

void CaracterEditado(unsigned char caracter) {
    if (!botones.Editando()) return;
    if (caracter == 13 || caracter == 27) {
        if (m_pEntorno) m_pEntorno->PonFinEdicionTexto(true);
        return;
    }
    botones.TeclaEditada(caracter);
}

int DriverDeModo(int modo) {
    switch (modo) {
        case 1: return 1;  // DirectSound through a secondary buffer
        case 2: return 3;  // waveOut
        case 3: return 2;  // no sound
        case 4: return 4;  // disk writer
        default: return 0;  // DirectSound writing the primary buffer
    }
}

namespace {

void PintaNegro(HWND ventana) {
    HDC dc = GetDC(ventana);
    if (!dc) return;
    RECT r;
    GetClientRect(ventana, &r);
    HBRUSH negro = CreateSolidBrush(RGB(0, 0, 0));
    FillRect(dc, &r, negro);
    DeleteObject(negro);
    ReleaseDC(ventana, dc);
    RedrawWindow(ventana, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
    if (CVideo* video = GMain::GetVideo()) video->UpdateBounds();
}

// The pointer and buttons as the message carries them; a press or release is also noted, in
// order, so that a frame that comes only after several of them still sees each (the loop takes
// every waiting message before it draws).
void Raton(HWND ventana, UINT mensaje, WPARAM wParam, LPARAM lParam) {
    CInput* input = GMain::GetInput();
    if (!input) return;
    RECT r;
    if (!GetClientRect(ventana, &r)) return;
    const int x = static_cast<int16_t>(LOWORD(lParam));
    const int y = static_cast<int16_t>(HIWORD(lParam));
    int sx = 0, sy = 0;
    if (!EscalaRaton(x, y, r.right - r.left, r.bottom - r.top, &sx, &sy)) return;
    input->SetMouseData(sx, sy, (wParam & MK_LBUTTON) != 0, (wParam & MK_RBUTTON) != 0);
    switch (mensaje) {
        case WM_LBUTTONDOWN: input->AnotaBoton(sx, sy, false, true); break;
        case WM_LBUTTONUP: input->AnotaBoton(sx, sy, false, false); break;
        case WM_RBUTTONDOWN: input->AnotaBoton(sx, sy, true, true); break;
        case WM_RBUTTONUP: input->AnotaBoton(sx, sy, true, false); break;
        default: break;
    }
}

// A held button keeps the mouse for the window, so that its release reaches the program wherever
// it is made (in a window, outside it): a control held down would otherwise go on acting until
// the pointer came back. The mouse is given back once no button is held.
void CapturaRaton(HWND ventana, UINT mensaje, WPARAM wParam) {
    switch (mensaje) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            if (GetCapture() != ventana) SetCapture(ventana);
            break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            if (!(wParam & (MK_LBUTTON | MK_RBUTTON)) && GetCapture() == ventana) ReleaseCapture();
            break;
        default: break;
    }
}

}  // namespace

LRESULT CALLBACK WndProc(HWND ventana, UINT mensaje, WPARAM wParam, LPARAM lParam) {
    switch (mensaje) {
        case WM_DESTROY:
            Log.print("* (WM_DESTROY) Program Exit\n");
            PostQuitMessage(0);
            return 0;
        case WM_MOVE:
            PintaNegro(ventana);
            return 0;
        case WM_SIZE:
            GMain::bActived = !(wParam == SIZE_MINIMIZED || wParam == SIZE_MAXHIDE);
            PintaNegro(ventana);
            break;
        case WM_ACTIVATE:
            Log.print(LOWORD(wParam) == 0 ? "WM_ACTIVATE: inactived\n" : "WM_ACTIVATE: actived\n");
            if (CInput* input = GMain::GetInput()) input->ResetAllKeys();
            break;
        case WM_CLOSE:
            FuncionExit(nullptr);
            return 0;
        case WM_SETCURSOR:
            SetCursor(m_pEditor && m_pEditor->DameRatonSoftware() ? nullptr : LoadCursor(nullptr, IDC_ARROW));
            return 1;
        case WM_KEYDOWN:
            if (wParam != VK_ESCAPE) break;
            if (m_pEntorno) m_pEntorno->PonFinEdicionTexto(true);
            if (m_pEditor && m_pEditor->DameEditorPluginAbierto())
                desbloquear = true;
            else
                FuncionExit(nullptr);
            return 0;
        case WM_CHAR:
            CaracterEditado(static_cast<unsigned char>(wParam & 0xFF));
            break;
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            if (botones.Editando() && m_pEntorno) m_pEntorno->PonFinEdicionTexto(true);
            Raton(ventana, mensaje, wParam, lParam);
            CapturaRaton(ventana, mensaje, wParam);
            return 1;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            Raton(ventana, mensaje, wParam, lParam);
            CapturaRaton(ventana, mensaje, wParam);
            return 1;
        case WM_MOUSEMOVE:
            Raton(ventana, mensaje, wParam, lParam);
            return 1;
        case WM_CAPTURECHANGED:
            // Another window took the mouse (a message box, a switch to another program): the
            // releases will not come here, so the buttons held end where the pointer was.
            if (reinterpret_cast<HWND>(lParam) != ventana) {
                if (CInput* input = GMain::GetInput()) input->SueltaBotones();
            }
            return 0;
        default:
            break;
    }
    return DefWindowProcA(ventana, mensaje, wParam, lParam);
}
