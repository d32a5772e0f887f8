// The Windows tracker's own pieces under wine: the scan-code table, the window procedure (mouse
// scaling, text editing, Escape), the output table, the fault guard's choice, the keyboard
// without a device, and the DirectDraw device (present rule, pixel conversion, clipping, locks,
// lost surfaces).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/ddvideo_win.h"
#include "platform/win/diinput_win.h"
#include "platform/win/fallos_win.h"
#include "platform/win/ventana_win.h"
#include "platform/system.h"
#include "shell/botones.h"
#include "shell/editor.h"
#include "shell/entorno.h"
#include "shell/gmain.h"

namespace {

// A plain window with the tracker's window procedure, destroyed with the fixture.
struct VentanaPrueba {
    HWND hwnd = nullptr;
    explicit VentanaPrueba(int ancho, int alto, WNDPROC proc = WndProc) {
        WNDCLASSA c{};
        c.lpfnWndProc = proc;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = "vx_prueba_ventana";
        RegisterClassA(&c);
        RECT r{0, 0, ancho, alto};
        AdjustWindowRectEx(&r, WS_POPUP, FALSE, 0);
        hwnd = CreateWindowExA(0, "vx_prueba_ventana", "prueba", WS_POPUP, 0, 0, r.right - r.left,
                               r.bottom - r.top, nullptr, nullptr, c.hInstance, nullptr);
        if (!hwnd) std::printf("CreateWindowExA: error %lu\n", GetLastError());
    }
    ~VentanaPrueba() {
        if (hwnd) DestroyWindow(hwnd);
    }
};

LPARAM Punto(int x, int y) { return MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(x)), static_cast<WORD>(static_cast<int16_t>(y))); }

std::string LeeFichero(const std::string& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(ScanCodes, TableOfKeys) {
    const struct {
        uint32_t scan;
        int tecla;
    } casos[] = {
        {16, 16},  {17, 22},  {12, 95},  {13, 96},  {156, 98}, {70, 99},  {56, 67},  {184, 66}, {2, 27},
        {10, 35},  {11, 26},  {14, 70},  {15, 62},  {28, 37},  {29, 56},  {30, 0},   {38, 11},  {41, 39},
        {42, 54},  {43, 92},  {44, 25},  {50, 12},  {51, 36},  {52, 88},  {53, 89},  {54, 55},  {55, 76},
        {57, 65},  {58, 69},  {59, 40},  {68, 49},  {69, 74},  {71, 85},  {74, 77},  {78, 97},  {82, 78},
        {83, 38},  {87, 50},  {88, 51},  {157, 57}, {181, 75}, {199, 52}, {207, 53}, {200, 60}, {208, 61},
        {201, 72}, {209, 73}, {203, 64}, {205, 63}, {210, 71}, {211, 68}, {0, 99},   {1, 99},   {84, 99},
        {219, 99}, {220, 99}, {255, 99}, {256, 99}, {0xFFFFFFFFu, 99},
    };
    for (const auto& c : casos) EXPECT_EQ(TraduceScanCode(c.scan), c.tecla) << "scan code " << c.scan;
    // No scan code gives the two Alt codes that neither device produces.
    for (uint32_t s = 0; s < 256; ++s) {
        EXPECT_NE(TraduceScanCode(s), 58) << s;
        EXPECT_NE(TraduceScanCode(s), 59) << s;
    }
}

TEST(Raton, ScaledToTheScreenFromAnyClientArea) {
    const struct {
        int x, y, ancho, alto;
        bool escrito;
        int sx, sy;
    } casos[] = {
        {1599, 1199, 1600, 1200, true, 799, 599},
        {0, 0, 1600, 1200, true, 0, 0},
        {400, 300, 800, 600, true, 400, 300},
        {1, 1, 1600, 1200, true, 0, 0},       // truncated toward zero
        {639, 479, 640, 480, true, 798, 598},
        {-5, -7, 800, 600, true, 0, 0},       // a captured pointer left of and above the area
        {900, 700, 800, 600, true, 799, 599},  // and right of and below it
        {10, 10, 0, 600, false, 0, 0},        // minimised: no width
        {10, 10, 800, 0, false, 0, 0},        // no height
    };
    for (const auto& c : casos) {
        int sx = -1, sy = -1;
        EXPECT_EQ(EscalaRaton(c.x, c.y, c.ancho, c.alto, &sx, &sy), c.escrito) << c.x << "," << c.y;
        if (c.escrito) {
            EXPECT_EQ(sx, c.sx) << c.x << "," << c.y << " in " << c.ancho << "x" << c.alto;
            EXPECT_EQ(sy, c.sy) << c.x << "," << c.y << " in " << c.ancho << "x" << c.alto;
        } else {
            EXPECT_EQ(sx, -1);
        }
    }
}

TEST(Raton, WindowMessagesReachTheInputDevice) {
    // The repeat counters make the device too large for a test's stack.
    auto dispositivo = std::make_unique<CDIInput>();
    CDIInput& input = *dispositivo;
    GMain::m_pInput = &input;
    {
        VentanaPrueba v(1600, 1200);
        ASSERT_NE(v.hwnd, nullptr);
        RECT r;
        GetClientRect(v.hwnd, &r);
        ASSERT_EQ(r.right, 1600);
        EXPECT_EQ(SendMessageA(v.hwnd, WM_MOUSEMOVE, MK_LBUTTON, Punto(1599, 1199)), 1);
        EXPECT_EQ(input.GetXMouse(), 799);
        EXPECT_EQ(input.GetYMouse(), 599);
        EXPECT_TRUE(input.GetMouseButtonLeft());
        EXPECT_FALSE(input.GetMouseButtonRight());
        SendMessageA(v.hwnd, WM_RBUTTONUP, MK_RBUTTON, Punto(800, 600));
        EXPECT_EQ(input.GetXMouse(), 400);
        EXPECT_EQ(input.GetYMouse(), 300);
        EXPECT_FALSE(input.GetMouseButtonLeft());
        EXPECT_TRUE(input.GetMouseButtonRight());

        // Minimised, the client area has no size: the last position stays.
        ShowWindow(v.hwnd, SW_MINIMIZE);
        GetClientRect(v.hwnd, &r);
        EXPECT_TRUE(r.right == 0 || r.bottom == 0);
        EXPECT_FALSE(GMain::bActived);
        SendMessageA(v.hwnd, WM_MOUSEMOVE, 0, Punto(10, 10));
        EXPECT_EQ(input.GetXMouse(), 400);
        EXPECT_EQ(input.GetYMouse(), 300);
        ShowWindow(v.hwnd, SW_RESTORE);
        EXPECT_TRUE(GMain::bActived);
    }
    GMain::m_pInput = nullptr;
}

// What a frame sees of the mouse: the device's reading, then a new press is a button seen down
// that the previous frame saw up (as the shell's frame does).
struct LecturaFrame {
    int x, y;
    bool izq, der, nuevoizq, nuevoder;
};
LecturaFrame LeeFrame(CDIInput& input, bool& antesizq, bool& antesder) {
    input.GetMouseState();
    const LecturaFrame l{input.GetXMouse(),     input.GetYMouse(),
                         input.GetMouseButtonLeft(), input.GetMouseButtonRight(),
                         input.GetMouseButtonLeft() && !antesizq, input.GetMouseButtonRight() && !antesder};
    antesizq = l.izq;
    antesder = l.der;
    return l;
}

// The loop takes every waiting message before it draws: presses and releases can all reach the
// window procedure between two frames, and every click must still be seen, where it was made.
TEST(Raton, QuickClicksBetweenTwoFramesAreEachSeenWhereTheyWereMade) {
    auto dispositivo = std::make_unique<CDIInput>();
    CDIInput& input = *dispositivo;
    GMain::m_pInput = &input;
    {
        VentanaPrueba v(1600, 1200);
        ASSERT_NE(v.hwnd, nullptr);
        const struct {
            UINT abajo, arriba;
            WPARAM boton;
        } botonesraton[] = {{WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON}, {WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON}};
        for (const auto& b : botonesraton) {
            SCOPED_TRACE(b.abajo == WM_LBUTTONDOWN ? "left" : "right");
            bool antesizq = false, antesder = false;
            SendMessageA(v.hwnd, WM_MOUSEMOVE, 0, Punto(100, 100));
            LeeFrame(input, antesizq, antesder);
            // A double click between two frames.
            SendMessageA(v.hwnd, b.abajo, b.boton, Punto(200, 400));
            SendMessageA(v.hwnd, b.arriba, 0, Punto(202, 402));
            SendMessageA(v.hwnd, b.abajo, b.boton, Punto(300, 500));
            SendMessageA(v.hwnd, b.arriba, 0, Punto(302, 502));
            SendMessageA(v.hwnd, WM_MOUSEMOVE, 0, Punto(1000, 1000));
            const struct {
                bool abajo, nuevo;
                int x, y;
            } frames[] = {{true, true, 100, 200}, {false, false, 101, 201}, {true, true, 150, 250},
                          {false, false, 151, 251}, {false, false, 500, 500}};
            for (const auto& f : frames) {
                const LecturaFrame l = LeeFrame(input, antesizq, antesder);
                EXPECT_EQ(l.izq, f.abajo && b.abajo == WM_LBUTTONDOWN);
                EXPECT_EQ(l.der, f.abajo && b.abajo == WM_RBUTTONDOWN);
                EXPECT_EQ(l.nuevoizq || l.nuevoder, f.nuevo);
                EXPECT_EQ(l.x, f.x);
                EXPECT_EQ(l.y, f.y);
            }
            // Held over a frame, then let go and pressed again before the next: a new press.
            SendMessageA(v.hwnd, b.abajo, b.boton, Punto(200, 200));
            EXPECT_TRUE(LeeFrame(input, antesizq, antesder).nuevoizq == (b.abajo == WM_LBUTTONDOWN));
            SendMessageA(v.hwnd, b.arriba, 0, Punto(202, 202));
            SendMessageA(v.hwnd, b.abajo, b.boton, Punto(400, 400));
            const LecturaFrame suelto = LeeFrame(input, antesizq, antesder);
            EXPECT_FALSE(suelto.izq || suelto.der);
            EXPECT_EQ(suelto.x, 101);
            const LecturaFrame otra = LeeFrame(input, antesizq, antesder);
            EXPECT_TRUE(otra.nuevoizq || otra.nuevoder);
            EXPECT_EQ(otra.x, 200);
            SendMessageA(v.hwnd, b.arriba, 0, Punto(400, 400));
            LeeFrame(input, antesizq, antesder);
            const LecturaFrame f3 = LeeFrame(input, antesizq, antesder);
            EXPECT_FALSE(f3.izq || f3.der || f3.nuevoizq || f3.nuevoder);
        }

        // A held button still drags: pressed once, then followed while it moves, then let go.
        bool antesizq = false, antesder = false;
        SendMessageA(v.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, Punto(200, 200));
        const LecturaFrame d1 = LeeFrame(input, antesizq, antesder);
        EXPECT_TRUE(d1.nuevoizq);
        EXPECT_EQ(d1.x, 100);
        SendMessageA(v.hwnd, WM_MOUSEMOVE, MK_LBUTTON, Punto(400, 200));
        SendMessageA(v.hwnd, WM_MOUSEMOVE, MK_LBUTTON, Punto(600, 600));
        const LecturaFrame d2 = LeeFrame(input, antesizq, antesder);
        EXPECT_TRUE(d2.izq);
        EXPECT_FALSE(d2.nuevoizq);
        EXPECT_EQ(d2.x, 300);
        EXPECT_EQ(d2.y, 300);
        SendMessageA(v.hwnd, WM_LBUTTONUP, 0, Punto(800, 600));
        const LecturaFrame d3 = LeeFrame(input, antesizq, antesder);
        EXPECT_FALSE(d3.izq);
        EXPECT_EQ(d3.x, 400);
    }
    GMain::m_pInput = nullptr;
}

// A held button keeps the mouse for the window, so that its release comes back from outside it;
// when another window takes the mouse instead, the buttons held end where the pointer was.
TEST(Raton, AHeldButtonKeepsTheMouseUntilEveryButtonIsLetGo) {
    auto dispositivo = std::make_unique<CDIInput>();
    CDIInput& input = *dispositivo;
    GMain::m_pInput = &input;
    {
        VentanaPrueba v(800, 600);
        ASSERT_NE(v.hwnd, nullptr);
        bool antesizq = false, antesder = false;
        SendMessageA(v.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, Punto(100, 100));
        EXPECT_EQ(GetCapture(), v.hwnd);
        SendMessageA(v.hwnd, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, Punto(100, 100));
        SendMessageA(v.hwnd, WM_LBUTTONUP, MK_RBUTTON, Punto(-40, 700));
        EXPECT_EQ(GetCapture(), v.hwnd) << "the right button is still held";
        SendMessageA(v.hwnd, WM_RBUTTONUP, 0, Punto(-40, 700));
        EXPECT_EQ(GetCapture(), nullptr);
        LeeFrame(input, antesizq, antesder);
        const LecturaFrame fuera = LeeFrame(input, antesizq, antesder);
        EXPECT_FALSE(fuera.izq || fuera.der);
        EXPECT_EQ(fuera.x, 0);
        EXPECT_EQ(fuera.y, 599);

        // Held over a frame, then the mouse taken by another window of the program.
        SendMessageA(v.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, Punto(300, 200));
        EXPECT_TRUE(LeeFrame(input, antesizq, antesder).nuevoizq);
        HWND otra = CreateWindowExA(0, "STATIC", "otra", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(otra, nullptr);
        SetCapture(otra);
        const LecturaFrame perdido = LeeFrame(input, antesizq, antesder);
        EXPECT_FALSE(perdido.izq);
        EXPECT_EQ(perdido.x, 300);
        EXPECT_EQ(perdido.y, 200);
        ReleaseCapture();
        SendMessageA(v.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, Punto(310, 210));
        EXPECT_TRUE(LeeFrame(input, antesizq, antesder).nuevoizq) << "the next press is a new one";
        SendMessageA(v.hwnd, WM_LBUTTONUP, 0, Punto(310, 210));
        EXPECT_EQ(GetCapture(), nullptr);
        DestroyWindow(otra);
    }
    GMain::m_pInput = nullptr;
}

TEST(Ventana, CharactersEditTheTextField) {
    char texto[64] = "abc";
    botones.EmpiezaEdicion(texto);
    C_EntornoTracker* anterior = m_pEntorno;
    auto pentorno = std::make_unique<C_EntornoTracker>();
    C_EntornoTracker& entorno = *pentorno;
    m_pEntorno = &entorno;
    VentanaPrueba v(100, 100);
    ASSERT_NE(v.hwnd, nullptr);
    SendMessageA(v.hwnd, WM_CHAR, 'd', 0);
    EXPECT_STREQ(texto, "abcd");
    SendMessageA(v.hwnd, WM_CHAR, 8, 0);
    SendMessageA(v.hwnd, WM_CHAR, 8, 0);
    EXPECT_STREQ(texto, "ab");
    // The field holds at most 24 characters.
    for (int i = 0; i < 40; ++i) SendMessageA(v.hwnd, WM_CHAR, 'x', 0);
    EXPECT_EQ(std::strlen(texto), 24u);
    entorno.PonFinEdicionTexto(false);
    SendMessageA(v.hwnd, WM_CHAR, 13, 0);
    EXPECT_TRUE(entorno.DameFinEdicionTexto());
    entorno.PonFinEdicionTexto(false);
    SendMessageA(v.hwnd, WM_CHAR, 27, 0);
    EXPECT_TRUE(entorno.DameFinEdicionTexto());
    EXPECT_EQ(std::strlen(texto), 24u);
    // A click into the window ends the editing too.
    entorno.PonFinEdicionTexto(false);
    EXPECT_EQ(SendMessageA(v.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, Punto(5, 5)), 1);
    EXPECT_TRUE(entorno.DameFinEdicionTexto());
    botones.TerminaEdicion();
    // Without a field being edited characters change nothing.
    SendMessageA(v.hwnd, WM_CHAR, 'z', 0);
    EXPECT_EQ(std::strlen(texto), 24u);
    m_pEntorno = anterior;
}

TEST(Ventana, EscapeWithAPluginEditorOnlyAsksItToClose) {
    C_Editor* anterior = m_pEditor;
    auto peditor = std::make_unique<C_Editor>();
    C_Editor& editor = *peditor;
    m_pEditor = &editor;
    VentanaPrueba v(100, 100);
    ASSERT_NE(v.hwnd, nullptr);
    editor.PonEditorPluginAbierto(true);
    desbloquear = false;
    EXPECT_EQ(SendMessageA(v.hwnd, WM_KEYDOWN, VK_ESCAPE, 0), 0);
    EXPECT_TRUE(desbloquear);
    EXPECT_EQ(editor.DameAlertaAbierta(), 0);
    // Alt and F10 never reach the system menu.
    EXPECT_EQ(SendMessageA(v.hwnd, WM_SYSKEYDOWN, VK_MENU, 0), 0);
    EXPECT_EQ(SendMessageA(v.hwnd, WM_SYSKEYUP, VK_F10, 0), 0);
    desbloquear = false;
    m_pEditor = anterior;
}

TEST(Ventana, ACreationFailureIsShown) {
    const std::string registro = "vx_dialogos_ventana.txt";
    std::remove(registro.c_str());
    _putenv_s("VX_DIALOGOS", registro.c_str());
    CMyWindowWin ventana;
    // No window procedure: the class cannot be registered and no window is made.
    ventana.Init(GetModuleHandleA(nullptr), SW_SHOW, nullptr, "vx_sin_procedimiento", nullptr);
    EXPECT_EQ(ventana.GetHWnd(), nullptr);
    EXPECT_EQ(LeeFichero(registro), "[WINDOW ERROR] Window can't be created\n");
    _putenv_s("VX_DIALOGOS", "");
    std::remove(registro.c_str());
}

TEST(Ventana, WindowClassAndTitle) {
    CMyWindowWin ventana;
    ventana.Init(GetModuleHandleA(nullptr), SW_SHOWNORMAL, reinterpret_cast<void*>(&WndProc), NombreProg, nullptr);
    ASSERT_NE(ventana.GetHWnd(), nullptr);
    char titulo[64] = {};
    GetWindowTextA(static_cast<HWND>(ventana.GetHWnd()), titulo, sizeof titulo);
    EXPECT_STREQ(titulo, "V@xor Tracker beta 0.76w");
    EXPECT_EQ(ventana.DameClase().style, static_cast<UINT>(CS_BYTEALIGNWINDOW));
    EXPECT_STREQ(ventana.DameClase().lpszClassName, "V@xor Tracker beta 0.76w");
    EXPECT_EQ(GetWindowLongA(static_cast<HWND>(ventana.GetHWnd()), GWL_STYLE) & WS_POPUP, WS_POPUP);
}

TEST(Salidas, ModeToDriverNumber) {
    const int casos[][2] = {{0, 0}, {1, 1}, {2, 3}, {3, 2}, {4, 4}, {5, 0}, {7, 0}, {-1, 0}, {1000, 0}};
    for (const auto& c : casos) EXPECT_EQ(DriverDeModo(c[0]), c[1]) << "MODE " << c[0];
}

namespace {
DWORD WINAPI DecideEnOtroHilo(void* p) {
    *static_cast<int*>(p) = DecideFallo(0xC0000005u);
    return 0;
}
}  // namespace

TEST(GuardaFallos, OnlyTheSevenCodesInsideAZoneAreTaken) {
    const uint32_t guardados[] = {0xC0000005u, 0xC0000006u, 0x80000001u, 0xC00000FDu,
                                  0xC000001Du, 0xC0000096u, 0xC0000094u};
    const uint32_t otros[] = {0xC000008Eu /* float division */, 0x80000003u /* breakpoint */,
                              0xE06D7363u /* C++ exception */, 0xC0000008u /* invalid handle */, 0u};
    EXPECT_EQ(OrigenZonaGuardada(), -1);
    for (uint32_t c : guardados) EXPECT_EQ(DecideFallo(c), -1) << std::hex << c;
    {
        ZonaGuardada zona(0);
        for (uint32_t c : guardados) EXPECT_EQ(DecideFallo(c), 0) << std::hex << c;
        for (uint32_t c : otros) EXPECT_EQ(DecideFallo(c), -1) << std::hex << c;
        {
            ZonaGuardada mezcla(1);
            EXPECT_EQ(DecideFallo(0xC0000005u), 1);
        }
        EXPECT_EQ(DecideFallo(0xC0000005u), 0);
    }
    EXPECT_EQ(OrigenZonaGuardada(), -1);
    // Another thread has its own zone.
    ZonaGuardada zona(0);
    int enotro = 7;
    HANDLE h = CreateThread(nullptr, 0, DecideEnOtroHilo, &enotro, 0, nullptr);
    ASSERT_NE(h, nullptr);
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
    EXPECT_EQ(enotro, -1);
}

namespace {
// A thread that enters the emergency path from a guarded zone: it asks the save's once-guard,
// then what the filter would do with a fault of its own, before and (with `guardada`) after the
// save's outcome is known. With `salida`, it waits for it first, so two enter at once.
struct EnEmergencia {
    int origen = 0;
    HANDLE salida = nullptr;
    HANDLE decidido = nullptr;  // set by the thread once it has decided
    HANDLE guardada = nullptr;  // set once the winner may note the backup written
    bool gana = false;
    int antes = 99, despues = 99;
};
DWORD WINAPI EntraEnEmergencia(void* p) {
    auto* e = static_cast<EnEmergencia*>(p);
    ZonaGuardada zona(e->origen);
    if (e->salida) WaitForSingleObject(e->salida, INFINITE);
    e->gana = System::EmpiezaEmergencia();
    e->antes = DecideFallo(0xC0000005u);
    if (e->decidido) SetEvent(e->decidido);
    if (e->guardada) {
        WaitForSingleObject(e->guardada, INFINITE);
        if (e->gana) System::EmergenciaGuardada(true);
        e->despues = DecideFallo(0xC0000005u);
    }
    return 0;
}
void Corre(EnEmergencia* e) {
    HANDLE h = CreateThread(nullptr, 0, EntraEnEmergencia, e, 0, nullptr);
    ASSERT_NE(h, nullptr);
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
}
}  // namespace

// The frame's thread and the mixing thread enter the emergency path together: the one the
// once-guard lets through is, in the same step, the one marked as saving, so a fault in its save
// ends the program (saying whether the backup was written) whichever thread it is; the other's
// fault goes to the save, which returns at once, and it waits for that save.
TEST(GuardaFallos, TheThreadThatSavesIsTheOneItsFaultEnds) {
    // In turn: the frame first, then the mix pass first.
    for (int primero : {0, 1}) {
        SCOPED_TRACE(primero);
        OlvidaSalvado();
        EnEmergencia a, b;
        a.origen = primero;
        b.origen = 1 - primero;
        a.guardada = CreateEventA(nullptr, TRUE, TRUE, nullptr);
        Corre(&a);
        Corre(&b);
        CloseHandle(a.guardada);
        EXPECT_TRUE(a.gana);
        EXPECT_FALSE(b.gana);
        EXPECT_EQ(a.antes, kFalloSinCopia);
        EXPECT_EQ(a.despues, kFalloConCopia);
        EXPECT_EQ(b.antes, b.origen);
    }
    // At once, many times over: whoever wins, the winner's fault ends the program and the
    // other's goes to the save, which returns at once.
    for (int vuelta = 0; vuelta < 200; ++vuelta) {
        OlvidaSalvado();
        HANDLE salida = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        HANDLE guardada = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        EnEmergencia frame, mezcla;
        frame.origen = 0;
        mezcla.origen = 1;
        HANDLE decididos[2];
        std::vector<HANDLE> h;
        int i = 0;
        for (EnEmergencia* e : {&frame, &mezcla}) {
            e->salida = salida;
            e->guardada = guardada;
            e->decidido = decididos[i++] = CreateEventA(nullptr, TRUE, FALSE, nullptr);
            h.push_back(CreateThread(nullptr, 0, EntraEnEmergencia, e, 0, nullptr));
        }
        SetEvent(salida);
        // Both have decided before either notes the backup written.
        WaitForMultipleObjects(2, decididos, TRUE, INFINITE);
        SetEvent(guardada);
        for (HANDLE x : h) {
            WaitForSingleObject(x, INFINITE);
            CloseHandle(x);
        }
        for (HANDLE x : {salida, guardada, decididos[0], decididos[1]}) CloseHandle(x);
        ASSERT_NE(frame.gana, mezcla.gana) << "round " << vuelta;
        for (const EnEmergencia* e : {&frame, &mezcla}) {
            ASSERT_EQ(e->antes, e->gana ? kFalloSinCopia : e->origen) << "round " << vuelta;
            ASSERT_EQ(e->despues, e->gana ? kFalloConCopia : e->origen) << "round " << vuelta;
        }
    }
    OlvidaSalvado();
}

TEST(Teclado, WithoutADeviceTheKeyboardIsDeadNotBroken) {
    auto dispositivo = std::make_unique<CDIInput>();
    CDIInput& input = *dispositivo;
    // No window: the cooperative level cannot be set, the device is not kept.
    input.Init(GetModuleHandleA(nullptr), nullptr);
    EXPECT_FALSE(input.TieneTeclado());
    EXPECT_EQ(input.GetKeyboard(), 1);
    EXPECT_EQ(input.numteclas, 0);
    unsigned char estado[256];
    std::memset(estado, 0xAA, sizeof estado);
    input.GetKeybKeys(estado);
    for (unsigned char b : estado) EXPECT_EQ(b, 0);
    CInputKey k;
    input.GetKeyDown(0, &k);
    EXPECT_EQ(k.key, kKeyNoKey);
    // The mouse still works.
    input.SetMouseData(10, 20, true, false);
    EXPECT_EQ(input.GetXMouse(), 10);
    input.Uninit();
}

TEST(Teclado, ReadOutcomes) {
    auto dispositivo = std::make_unique<CDIInput>();
    CDIInput& input = *dispositivo;
    EXPECT_EQ(input.DameConsumido(), 1);
    EXPECT_EQ(input.repeticion[0][0][0], CInput::kRepeticionLibre);
    DIDEVICEOBJECTDATA* ev = input.DameBuffer();
    ev[0].dwOfs = 16;
    ev[0].dwData = 0x80;
    ev[1].dwOfs = 16;
    ev[1].dwData = 0;
    EXPECT_EQ(input.TomaLectura(DI_OK, 2), 0);
    EXPECT_EQ(input.numteclas, 2);
    EXPECT_EQ(input.DameConsumido(), 0);
    CInputKey k;
    input.GetKeyDown(0, &k);
    EXPECT_EQ(k.key, 16);
    EXPECT_TRUE(k.pressed);
    input.GetKeyDown(1, &k);
    EXPECT_EQ(k.key, 16);
    EXPECT_FALSE(k.pressed);
    // Beyond the queue the record stays as it was.
    k.key = 5;
    input.GetKeyDown(2, &k);
    EXPECT_EQ(k.key, 5);
    // An overflow keeps what arrived and frees every repeating key, whose release may be lost.
    input.AnyadeBufRepTeclado(16, 0, 3, 1234);
    EXPECT_EQ(input.TomaLectura(DI_BUFFEROVERFLOW, 1), 0);
    EXPECT_EQ(input.numteclas, 1);
    EXPECT_EQ(input.repeticion[0][16][3], CInput::kRepeticionLibre);
    // A lost device: the queue is empty this frame.
    EXPECT_EQ(input.TomaLectura(DIERR_INPUTLOST, 2), 1);
    EXPECT_EQ(input.numteclas, 0);
    input.BufferTecladoOjeado();
    EXPECT_EQ(input.DameConsumido(), 1);
    // Repeat counters out of range are ignored.
    input.AnyadeBufRepTeclado(256, 0, 0, 1);
    input.AnyadeBufRepTeclado(0, 8, 0, 1);
    input.AnyadeBufRepTeclado(0, 0, -1, 1);
    input.AnyadeBufRepTeclado(7, 2, 9, 55);
    EXPECT_EQ(input.repeticion[2][7][9], 55u);
    input.BorraBufRepTeclado(7);
    EXPECT_EQ(input.repeticion[2][7][9], CInput::kRepeticionLibre);
}

// Under wine the program asks wined3d for its 2D renderer, unless the user chose a setting.
TEST(VideoDD, UnderWineTheGdiRendererIsChosenUnlessTheUserChoseOne) {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (!ntdll || !GetProcAddress(ntdll, "wine_get_version")) GTEST_SKIP() << "not under wine";
    auto variable = [] {
        char v[64] = {};
        const DWORD n = GetEnvironmentVariableA("WINE_D3D_CONFIG", v, sizeof v);
        return n > 0 && n < sizeof v ? std::string(v) : std::string(n == 0 ? "<none>" : "<long>");
    };
    SetEnvironmentVariableA("WINE_D3D_CONFIG", nullptr);
    EXPECT_TRUE(EligeRenderizadorWine());
    EXPECT_EQ(variable(), "renderer=gdi");
    // wined3d reads it through the C library, whose copy was made at its start.
    const char* crt = std::getenv("WINE_D3D_CONFIG");
    EXPECT_STREQ(crt ? crt : "<none>", "renderer=gdi");

    // The user's own variable stays as it is.
    SetEnvironmentVariableA("WINE_D3D_CONFIG", "csmt=1");
    EXPECT_FALSE(EligeRenderizadorWine());
    EXPECT_EQ(variable(), "csmt=1");

    // So does a renderer chosen in wine's registry (the value given here is wine's default).
    SetEnvironmentVariableA("WINE_D3D_CONFIG", nullptr);
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\Direct3D", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &k, nullptr),
              ERROR_SUCCESS);
    const bool habia = RegQueryValueExA(k, "renderer", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    if (!habia) RegSetValueExA(k, "renderer", 0, REG_SZ, reinterpret_cast<const BYTE*>("gl"), 3);
    EXPECT_FALSE(EligeRenderizadorWine());
    EXPECT_EQ(variable(), "<none>");
    if (!habia) RegDeleteValueA(k, "renderer");
    RegCloseKey(k);
}

TEST(Presentacion, DoubleFlipRule) {
    const struct {
        bool regla, enventana;
        int presentaciones;
        bool otra;
    } casos[] = {
        {true, false, 1, true},  {true, false, 3, true},   {true, false, 2, false}, {true, true, 1, false},
        {false, false, 1, false}, {false, true, 2, false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(PideSegundaPresentacion(c.regla, c.enventana, c.presentaciones), c.otra)
            << c.regla << c.enventana << c.presentaciones;
}

TEST(VideoDD, AFailedSetUpLeavesNothingToDrawOn) {
    auto pvideo = std::make_unique<CDDVideo>();
    CDDVideo& video = *pvideo;
    EXPECT_EQ(video.Init(0, 0, 32, nullptr, false, false), -1);
    int pitch = 0;
    EXPECT_EQ(video.Lock(&pitch), nullptr);
    // Nothing to draw on and nothing drawn: no call may reach a missing surface.
    video.Flip();
    video.Clear(0);
    video.MuestraPrimaria();
    EXPECT_FALSE(video.IsWrongMode());
    const int id = video.CreateSurface(10, 10);
    video.DibujaBitmap(0, 0, id);
    LockedSurface ls;
    ls.pixels = &pitch;
    video.LockSurface(id, &ls);
    EXPECT_EQ(ls.pixels, nullptr);
    video.Uninit();
}

namespace {

// A DirectDraw device on a window; full screen needs an 800 x 600 X screen.
struct VideoEnVentana {
    VentanaPrueba ventana;
    std::unique_ptr<CDDVideo> pvideo = std::make_unique<CDDVideo>();
    CDDVideo& video = *pvideo;
    int resultado;
    VideoEnVentana(bool fullscreen, int bpp) : ventana(800, 600, DefWindowProcA) {
        ShowWindow(ventana.hwnd, SW_SHOW);
        resultado = video.Init(800, 600, bpp, ventana.hwnd, fullscreen, false);
    }
    ~VideoEnVentana() { video.Uninit(); }
};

uint32_t LeePixel(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    std::memcpy(&v, p, static_cast<size_t>(bytes));
    return v;
}

}  // namespace

// Each screen depth the program can run at, as a test of its own: a depth the display cannot
// be set to is reported as skipped, not passed.
class VideoDDProfundidad : public ::testing::TestWithParam<int> {};

TEST_P(VideoDDProfundidad, CopiaBuffer2Surface) {
    const int bpp = GetParam();
    {
        VideoEnVentana v(true, bpp);
        ASSERT_EQ(v.resultado, 0);
        if (!v.video.DamePantallaCompleta() || v.video.DameBpp() != bpp) {
            // Wine sets only the depths its X screen has; a window took the place of the mode.
            GTEST_SKIP() << "full screen at " << bpp << " bits not available here (got a window at "
                         << v.video.DameBpp() << " bits)";
        }
        const int id = v.video.CreateSurface(3, 2);
        ASSERT_GE(id, 0);
        uint32_t pixeles[] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00FFFFFFu, 0x00102030u, 0x00000000u};
        v.video.CopiaBuffer2Surface(id, pixeles, 3, 2);
        LockedSurface ls;
        v.video.LockSurface(id, &ls);
        ASSERT_NE(ls.pixels, nullptr);
        const int bytes = bpp / 8;
        ASSERT_EQ(ls.bpp, bpp);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const uint32_t p = pixeles[y * 3 + x];
                const uint32_t esperado = v.video.DameRGB(static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                                          static_cast<uint8_t>(p));
                const uint8_t* d = static_cast<const uint8_t*>(ls.pixels) + y * ls.pitch + x * bytes;
                EXPECT_EQ(LeePixel(d, bytes), esperado) << x << "," << y;
            }
        v.video.UnLockSurface(id);
    }
}

INSTANTIATE_TEST_SUITE_P(VideoDD, VideoDDProfundidad, ::testing::Values(16, 24, 32),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "bits"; });

TEST(VideoDD, BlitsOverTheEdgeDrawTheirVisiblePart) {
    VideoEnVentana v(false, 32);
    ASSERT_EQ(v.resultado, 0);
    const int bytes = v.video.DameBpp() / 8;
    ASSERT_GE(bytes, 2);
    const int id = v.video.CreateSurface(100, 50);
    std::vector<uint32_t> blanco(100 * 50, 0x00FFFFFFu);
    v.video.CopiaBuffer2Surface(id, blanco.data(), 100, 50);
    const uint32_t vblanco = v.video.DameRGB(255, 255, 255);
    const struct {
        int x, y;
        int x0, y0, x1, y1;  // the white rectangle expected on the screen
    } casos[] = {
        {750, 580, 750, 580, 800, 600},
        {-30, -20, 0, 0, 70, 30},
        {-200, 10, 0, 0, 0, 0},
        {0, 0, 0, 0, 100, 50},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        v.video.Clear(0);
        v.video.DibujaBitmap(c.x, c.y, id);
        int pitch = 0;
        const uint8_t* p = static_cast<const uint8_t*>(v.video.Lock(&pitch));
        ASSERT_NE(p, nullptr);
        int blancos = 0, fuera = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                const bool dentro = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                const bool es = (LeePixel(p + y * pitch + x * bytes, bytes) & 0xFFFFFFu) == (vblanco & 0xFFFFFFu);
                if (es && dentro) ++blancos;
                if (es && !dentro) ++fuera;
            }
        v.video.UnLock();
        EXPECT_EQ(blancos, (c.x1 - c.x0) * (c.y1 - c.y0));
        EXPECT_EQ(fuera, 0);
    }
    // A size larger than the bitmap draws the bitmap; below 1 nothing.
    v.video.Clear(0);
    v.video.DibujaBitmapTam(0, 0, 1000, 1000, id, 0);
    v.video.DibujaBitmapTam(300, 300, 0, 10, id, 0);
    int pitch = 0;
    const uint8_t* p = static_cast<const uint8_t*>(v.video.Lock(&pitch));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(LeePixel(p + 49 * pitch + 99 * bytes, bytes) & 0xFFFFFFu, vblanco & 0xFFFFFFu);
    EXPECT_EQ(LeePixel(p + 50 * pitch + 99 * bytes, bytes) & 0xFFFFFFu, 0u);
    EXPECT_EQ(LeePixel(p + 300 * pitch + 300 * bytes, bytes) & 0xFFFFFFu, 0u);
    v.video.UnLock();
}

TEST(VideoDD, LocksFailCleanAndLostSurfacesAreRetriedABoundedNumberOfTimes) {
    VideoEnVentana v(false, 32);
    ASSERT_EQ(v.resultado, 0);
    const int id = v.video.CreateSurface(8, 8);
    LockedSurface ls;
    v.video.LockSurface(id, &ls);
    ASSERT_NE(ls.pixels, nullptr);
    v.video.UnLockSurface(id);
    // A surface id that was never made, and one whose lock fails, leave an empty record.
    int marca = 0;
    ls.pixels = &marca;
    v.video.LockSurface(1999, &ls);
    EXPECT_EQ(ls.pixels, nullptr);
    EXPECT_FALSE(v.video.IsWrongMode());

    // Surfaces that come back lost however often they are restored: every call gives up.
    v.video.SimulaPerdida(true);
    const int antes = v.video.DameRestauraciones();
    int pitch = 0;
    EXPECT_EQ(v.video.Lock(&pitch), nullptr);
    EXPECT_LE(v.video.DameRestauraciones() - antes, CDDPresenter::kMaxReintentos + 1);
    const int tras = v.video.DameRestauraciones();
    v.video.DibujaBitmap(0, 0, id);
    EXPECT_LE(v.video.DameRestauraciones() - tras, CDDPresenter::kMaxReintentos + 1);
    ls.pixels = &marca;
    v.video.LockSurface(id, &ls);
    EXPECT_EQ(ls.pixels, nullptr);
    uint32_t px[64] = {};
    v.video.CopiaBuffer2Surface(id, px, 8, 8);
    // The restore is reported once as a wrong mode, so the shell reloads its bitmaps.
    EXPECT_TRUE(v.video.IsWrongMode());
    EXPECT_TRUE(v.video.DameSurfacesRestauradas());
    v.video.SimulaPerdida(false);
}

TEST(Presentacion, AWindowPartlyOffTheScreenShowsItsVisiblePart) {
    const struct {
        RECT cliente;
        bool visible;
        RECT destino, fuente;
    } casos[] = {
        // A window with a caption on an 800 x 600 screen: its client area starts at (3, 22).
        {{3, 22, 803, 622}, true, {3, 22, 800, 600}, {0, 0, 797, 578}},
        {{0, 0, 800, 600}, true, {0, 0, 800, 600}, {0, 0, 800, 600}},
        // Twice the frame's size, half of it on the screen.
        {{-800, 0, 800, 1200}, true, {0, 0, 800, 600}, {400, 0, 800, 300}},
        {{900, 0, 1700, 600}, false, {}, {}},
        {{0, 0, 0, 0}, false, {}, {}},  // minimised
    };
    for (const auto& c : casos) {
        RECT d{}, f{};
        EXPECT_EQ(RecortaPresentacion(c.cliente, 800, 600, 800, 600, &d, &f), c.visible) << c.cliente.left;
        if (!c.visible) continue;
        EXPECT_TRUE(EqualRect(&d, &c.destino)) << d.left << "," << d.top << "," << d.right << "," << d.bottom;
        EXPECT_TRUE(EqualRect(&f, &c.fuente)) << f.left << "," << f.top << "," << f.right << "," << f.bottom;
    }
}

namespace {

// A window of this test in the foreground, for keyboard devices that read the keys only then.
struct VentanaDelante {
    HWND hwnd = nullptr;
    VentanaDelante() {
        WNDCLASSA c{};
        c.lpfnWndProc = DefWindowProcA;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = "vx_prueba_delante";
        RegisterClassA(&c);
        hwnd = CreateWindowExA(0, c.lpszClassName, "keys", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                               c.hInstance, nullptr);
        SetForegroundWindow(hwnd);
        for (DWORD t = GetTickCount(); hwnd && GetForegroundWindow() != hwnd && GetTickCount() - t < 20000;) {
            Atiende();
            Sleep(10);
        }
    }
    ~VentanaDelante() {
        if (hwnd) DestroyWindow(hwnd);
    }
    static void Atiende() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
};

// Every event a read hands out, after as many reads as the device fills; at most `lecturas`.
std::vector<CInputKey> LeeHastaVaciar(CDIInput& input, int lecturas, int* porLectura) {
    std::vector<CInputKey> v;
    for (int l = 0; l < lecturas && input.GetKeyboard() == 0 && input.numteclas > 0; l++) {
        if (porLectura && input.numteclas > *porLectura) *porLectura = input.numteclas;
        for (int i = 0; i < input.numteclas; i++) {
            CInputKey k;
            input.GetKeyDown(i, &k);
            v.push_back(k);
        }
    }
    return v;
}

}  // namespace

TEST(Teclado, ADeviceCanKeepMoreEventsThanAFrameReads) {
    VentanaDelante v;
    ASSERT_EQ(GetForegroundWindow(), v.hwnd);
    // The tracker's device, one that keeps more (read once everything was typed) and one that
    // keeps as much and is read all along, to know when everything has arrived.
    auto tracker = std::make_unique<CDIInput>();
    auto amplio = std::make_unique<CDIInput>();
    auto testigo = std::make_unique<CDIInput>();
    EXPECT_EQ(tracker->DameEventosGuardados(), static_cast<unsigned long>(CDIInput::kEventos));
    amplio->FijaEventosGuardados(64);
    testigo->FijaEventosGuardados(64);
    for (CDIInput* d : {tracker.get(), amplio.get(), testigo.get()}) {
        d->Init(GetModuleHandleA(nullptr), v.hwnd);
        ASSERT_TRUE(d->TieneTeclado());
        LeeHastaVaciar(*d, 100, nullptr);
    }

    // Fifteen letters pressed and released: thirty events.
    const uint32_t letras[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32, 33, 34};
    for (uint32_t s : letras) {
        for (bool suelta : {false, true}) {
            INPUT in{};
            in.type = INPUT_KEYBOARD;
            in.ki.wScan = static_cast<WORD>(s);
            in.ki.dwFlags = KEYEVENTF_SCANCODE | (suelta ? KEYEVENTF_KEYUP : 0);
            SendInput(1, &in, sizeof in);
        }
    }
    std::vector<CInputKey> visto;
    for (DWORD t = GetTickCount(); visto.size() < 30 && GetTickCount() - t < 20000;) {
        VentanaDelante::Atiende();
        const std::vector<CInputKey> n = LeeHastaVaciar(*testigo, 100, nullptr);
        visto.insert(visto.end(), n.begin(), n.end());
        if (n.empty()) Sleep(5);
    }
    ASSERT_EQ(visto.size(), 30u);

    // Everything kept, handed out twenty at a time, in the order typed.
    int porLectura = 0;
    const std::vector<CInputKey> todo = LeeHastaVaciar(*amplio, 100, &porLectura);
    ASSERT_EQ(todo.size(), 30u);
    EXPECT_EQ(porLectura, CDIInput::kEventos);
    for (size_t i = 0; i < todo.size(); i++) {
        EXPECT_EQ(todo[i].key, TraduceScanCode(letras[i / 2])) << i;
        EXPECT_EQ(todo[i].pressed, i % 2 == 0) << i;
    }
    // The tracker's device keeps what one frame reads: the rest is lost.
    const std::vector<CInputKey> frame = LeeHastaVaciar(*tracker, 100, nullptr);
    EXPECT_LE(frame.size(), static_cast<size_t>(CDIInput::kEventos));
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame[0].key, TraduceScanCode(letras[0]));

    // Out of range asks for the nearest size.
    testigo->FijaEventosGuardados(0);
    EXPECT_EQ(testigo->DameEventosGuardados(), 1u);
    testigo->FijaEventosGuardados(1u << 20);
    EXPECT_EQ(testigo->DameEventosGuardados(), CDIInput::kMaxGuardados);
}
