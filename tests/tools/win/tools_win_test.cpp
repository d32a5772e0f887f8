// The two dialog programs started for real, each in a folder of its own, and driven through the
// messages their windows answer.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/bytes.h"
#include "platform/win/diinput_win.h"
#include "shell/cfgtracker.h"
#include "tools/keyviewer/visorteclas.h"
#include "tools/setupdesk/setupcore.h"

namespace {

constexpr DWORD kEspera = 30000;  // a first start of wine may take a while

std::string Lee(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool Existe(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<std::string> Ficheros(const std::string& carpeta) {
    std::vector<std::string> v;
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA((carpeta + "*").c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return v;
    do {
        const std::string n = d.cFileName;
        if (n != "." && n != "..") v.push_back(n);
    } while (FindNextFileA(h, &d));
    FindClose(h);
    return v;
}

void Borra(const std::string& carpeta) {
    for (const std::string& n : Ficheros(carpeta)) {
        const std::string p = carpeta + n;
        if (GetFileAttributesA(p.c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
            Borra(p + "\\");
        } else {
            DeleteFileA(p.c_str());
        }
    }
    RemoveDirectoryA(carpeta.c_str());
}

class Carpeta {
public:
    Carpeta() {
        static int n = 0;
        char tmp[MAX_PATH];
        GetTempPathA(sizeof tmp, tmp);
        path = std::string(tmp) + "vx_tools_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(n++) + "\\";
        CreateDirectoryA(path.c_str(), nullptr);
    }
    ~Carpeta() { Borra(path); }
    std::string path;
};

struct Busqueda {
    DWORD pid;
    const char* titulo;
    HWND encontrada;
};

BOOL CALLBACK BuscaVentana(HWND w, LPARAM lp) {
    Busqueda* b = reinterpret_cast<Busqueda*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != b->pid || !IsWindowVisible(w)) return TRUE;
    char t[256] = {};
    GetWindowTextA(w, t, sizeof t);
    if (std::string(t) == b->titulo) {
        b->encontrada = w;
        return FALSE;
    }
    return TRUE;
}

HWND BuscaUna(DWORD pid, const char* titulo) {
    Busqueda b{pid, titulo, nullptr};
    EnumWindows(BuscaVentana, reinterpret_cast<LPARAM>(&b));
    return b.encontrada;
}

// A program started in its own folder; ended by force if a test leaves it running.
class Programa {
public:
    Programa(const char* exe, const std::string& carpeta) {
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        std::string linea = std::string("\"") + exe + "\"";
        std::vector<char> l(linea.begin(), linea.end());
        l.push_back('\0');
        arrancado = CreateProcessA(exe, l.data(), nullptr, nullptr, FALSE, 0, nullptr, carpeta.c_str(), &si, &pi) != 0;
    }
    ~Programa() {
        if (!arrancado) return;
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(pi.hProcess, 99);
            WaitForSingleObject(pi.hProcess, kEspera);
        }
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    HWND Ventana(const char* titulo, DWORD ms = kEspera) const {
        for (DWORD t = 0; t < ms; t += 50) {
            if (HWND w = BuscaUna(pi.dwProcessId, titulo)) return w;
            if (WaitForSingleObject(pi.hProcess, 50) == WAIT_OBJECT_0) return nullptr;
        }
        return nullptr;
    }
    // The exit code, or -1 while it still runs after the wait.
    long Fin(DWORD ms = kEspera) const {
        if (WaitForSingleObject(pi.hProcess, ms) != WAIT_OBJECT_0) return -1;
        DWORD c = 0;
        GetExitCodeProcess(pi.hProcess, &c);
        return static_cast<long>(c);
    }
    bool arrancado = false;
    PROCESS_INFORMATION pi = {};
};

// The message of a message box: its static control with text (the systems number it differently).
std::string TextoCaja(HWND caja) {
    std::string texto;
    EnumChildWindows(caja, [](HWND h, LPARAM lp) -> BOOL {
        char clase[32] = {};
        GetClassNameA(h, clase, sizeof clase);
        char t[512] = {};
        GetWindowTextA(h, t, sizeof t);
        if (lstrcmpiA(clase, "Static") == 0 && t[0]) {
            *reinterpret_cast<std::string*>(lp) = t;
            return FALSE;
        }
        return TRUE;
    }, reinterpret_cast<LPARAM>(&texto));
    return texto;
}

void Pulsa(HWND dlg, int id) {
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

void Cierra(HWND w) { PostMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0); }

void EscribeFichero(const std::string& path, const std::vector<uint8_t>& d) {
    ASSERT_TRUE(GuardaFicheroSeguro(path.c_str(), d)) << path;
}

// ---- setupdesk ----------------------------------------------------------------------------

TEST(SetupDeskWin, StartsWithItsTitleAndClosingWithoutSaveWritesNothing) {
    Carpeta c;
    Programa p(VX_SETUPDESK, c.path);
    ASSERT_TRUE(p.arrancado);
    HWND w = p.Ventana(setup::kTituloSetup);
    ASSERT_NE(w, nullptr);
    // The defaults: waveOut, the rows in the lists.
    EXPECT_EQ(SendDlgItemMessageA(w, setup::kIdMode, CB_GETCOUNT, 0, 0), 6);
    EXPECT_EQ(SendDlgItemMessageA(w, setup::kIdMode, CB_GETCURSEL, 0, 0), 2);
    Cierra(w);
    EXPECT_EQ(p.Fin(), 0);
    EXPECT_TRUE(Ficheros(c.path).empty());
}

TEST(SetupDeskWin, SavesFilesTheTrackersReadersAccept) {
    Carpeta c;
    CCfgTracker dado;
    dado.mode = 4;
    dado.sampleRate = 96000;
    dado.flags = CFG_FORCE_TO_BLIT | CFG_MULTICHANNEL_EDIT;
    dado.fullscreenBits = 2;
    std::snprintf(dado.directories[DIR_MODULE], kLongTextoCfg, "C:\\Songs");
    TShortcutData* d = dado.shortcuts.GetShortcut(7);
    d->key = 60;
    d->ctrl = 1;
    d->alt = 1;
    {
        CCfgTracker copia(dado);
        ASSERT_TRUE(setup::Guarda(copia, c.path, nullptr));
    }

    Programa p(VX_SETUPDESK, c.path);
    ASSERT_TRUE(p.arrancado);
    HWND w = p.Ventana(setup::kTituloSetup);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(SendDlgItemMessageA(w, setup::kIdMode, CB_GETCURSEL, 0, 0), 4);
    EXPECT_EQ(SendDlgItemMessageA(w, setup::kIdSampleRate, CB_GETCOUNT, 0, 0), 8);
    EXPECT_EQ(SendDlgItemMessageA(w, setup::kIdSampleRate, CB_GETCURSEL, 0, 0), 6);
    EXPECT_EQ(IsDlgButtonChecked(w, setup::kIdForceBlit), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(w, setup::kIdBits32), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(w, setup::kIdLoadGfx), BST_CHECKED);
    // A change made in the dialog: full screen on.
    CheckDlgButton(w, setup::kIdFullScreen, BST_CHECKED);
    Pulsa(w, setup::kIdFullScreen);
    Pulsa(w, setup::kIdSave);
    EXPECT_EQ(p.Fin(), 0);

    CCfgTracker leido;
    ASSERT_EQ(leido.Load((c.path + "V@xor.cfg").c_str(), (c.path + "Keyb.cfg").c_str()), 0) << leido.DameError();
    dado.flags |= CFG_FULLSCREEN;
    EXPECT_EQ(leido.TextoConfig(), dado.TextoConfig());
    const TShortcutData* r = leido.shortcuts.GetShortcut(7);
    EXPECT_EQ(r->key, 60u);
    EXPECT_EQ(r->ctrl, 1);
    EXPECT_EQ(r->alt, 1);
}

TEST(SetupDeskWin, TheDisabledModeShowsItsBoxAndFallsBackToWaveOut) {
    Carpeta c;
    Programa p(VX_SETUPDESK, c.path);
    HWND w = p.Ventana(setup::kTituloSetup);
    ASSERT_NE(w, nullptr);
    HWND modo = GetDlgItem(w, setup::kIdMode);
    SendMessageA(modo, CB_SETCURSEL, 5, 0);
    PostMessageA(w, WM_COMMAND, MAKEWPARAM(setup::kIdMode, CBN_SELCHANGE), reinterpret_cast<LPARAM>(modo));
    HWND caja = p.Ventana(setup::kTituloModoDesactivado);
    ASSERT_NE(caja, nullptr);
    EXPECT_EQ(TextoCaja(caja), setup::kTextoModoDesactivado);
    PostMessageA(caja, WM_COMMAND, IDOK, 0);
    for (int i = 0; i < 200 && BuscaUna(p.pi.dwProcessId, setup::kTituloModoDesactivado); i++) Sleep(20);
    EXPECT_EQ(SendMessageA(modo, CB_GETCURSEL, 0, 0), 2);
    Cierra(w);
    EXPECT_EQ(p.Fin(), 0);
    EXPECT_TRUE(Ficheros(c.path).empty());
}

TEST(SetupDeskWin, AFailedSaveIsReportedAndTheDialogStaysOpen) {
    Carpeta c;
    // A folder where the keyboard file should go.
    ASSERT_TRUE(CreateDirectoryA((c.path + "Keyb.cfg").c_str(), nullptr));
    Programa p(VX_SETUPDESK, c.path);
    HWND w = p.Ventana(setup::kTituloSetup);
    ASSERT_NE(w, nullptr);
    Pulsa(w, setup::kIdSave);
    // The error box carries the main dialog's title too; it is the one that is not w.
    HWND caja = nullptr;
    for (int i = 0; i < 1500 && !caja; i++) {
        struct B { DWORD pid; HWND principal; HWND caja; } b{p.pi.dwProcessId, w, nullptr};
        EnumWindows([](HWND v, LPARAM lp) -> BOOL {
            B* b = reinterpret_cast<B*>(lp);
            DWORD pid = 0;
            GetWindowThreadProcessId(v, &pid);
            if (pid == b->pid && v != b->principal && IsWindowVisible(v)) {
                b->caja = v;
                return FALSE;
            }
            return TRUE;
        }, reinterpret_cast<LPARAM>(&b));
        caja = b.caja;
        if (!caja) Sleep(20);
    }
    ASSERT_NE(caja, nullptr);
    EXPECT_NE(TextoCaja(caja).find("not saved"), std::string::npos) << TextoCaja(caja);
    EXPECT_EQ(p.Fin(0), -1);
    PostMessageA(caja, WM_COMMAND, IDOK, 0);
    Sleep(300);
    EXPECT_EQ(p.Fin(0), -1);
    EXPECT_TRUE(IsWindow(w));
    Cierra(w);
    EXPECT_EQ(p.Fin(), 0);
}

std::string TextoVentana(HWND w) {
    wchar_t t[256] = {};
    SendMessageW(w, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(t));
    std::string r;
    for (const wchar_t* p = t; *p; p++) r += static_cast<char>(*p);
    return r;
}

void Tecla(WORD scan, bool suelta) {
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wScan = scan;
    in.ki.dwFlags = KEYEVENTF_SCANCODE | (suelta ? KEYEVENTF_KEYUP : 0);
    SendInput(1, &in, sizeof in);
}

// Brings the keyboard dialog to the front, clicks "Assign new" and returns once the dialog is in
// its wait, where it answers no message: keys typed from then on are the capture's. False when
// the wait never came.
bool EmpiezaCaptura(HWND k) {
    SetForegroundWindow(k);
    for (DWORD t = GetTickCount(); GetForegroundWindow() != k && GetTickCount() - t < kEspera;) Sleep(10);
    Pulsa(k, 1004);
    for (DWORD t = GetTickCount(); GetTickCount() - t < kEspera;) {
        DWORD_PTR r = 0;
        if (!SendMessageTimeoutA(k, WM_NULL, 0, 0, SMTO_NORMAL, 200, &r)) return IsWindow(k);
    }
    return false;
}

// The keys the dialog shows for the row once they differ from ANTES (the capture's two seconds
// and a margin), or ANTES.
std::string TeclasCapturadas(HWND k, const std::string& antes) {
    std::string texto = antes;
    for (int i = 0; i < 300 && texto == antes; i++) {
        Sleep(20);
        texto = TextoVentana(GetDlgItem(k, 1027));
    }
    return texto;
}

// OK on the keyboard dialog, and until it has gone.
void AceptaTeclado(const Programa& p, HWND k) {
    Pulsa(k, IDOK);
    for (int i = 0; i < 200 && BuscaUna(p.pi.dwProcessId, "Keyboard Config"); i++) Sleep(20);
}

TEST(SetupDeskWin, AssignNewTakesTheKeysPressedDuringTheWait) {
    Carpeta c;
    Programa p(VX_SETUPDESK, c.path);
    HWND w = p.Ventana(setup::kTituloSetup);
    ASSERT_NE(w, nullptr);
    Pulsa(w, setup::kIdKeyboard);
    HWND k = p.Ventana("Keyboard Config");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(SendDlgItemMessageA(k, 1025, CB_GETCOUNT, 0, 0), kNumShortcutTypes);
    CCfgTracker defecto;
    EXPECT_EQ(SendDlgItemMessageA(k, 1026, LB_GETCOUNT, 0, 0),
              static_cast<LRESULT>(setup::FilasDeCategoria(defecto.shortcuts, 0).size()));
    // The first row of the first category is row 0.
    const std::string antes = setup::TextoTeclas(*defecto.shortcuts.GetShortcut(0));
    EXPECT_EQ(TextoVentana(GetDlgItem(k, 1027)), antes);

    ASSERT_TRUE(EmpiezaCaptura(k));
    Tecla(0x1D, false);  // Left Control
    Tecla(0x10, false);  // Q
    Tecla(0x10, true);
    Tecla(0x1D, true);
    const std::string despues = TeclasCapturadas(k, antes);
    EXPECT_EQ(despues, "Ctrl + Q");

    AceptaTeclado(p, k);
    Pulsa(w, setup::kIdSave);
    ASSERT_EQ(p.Fin(), 0);
    CCfgTracker leido;
    ASSERT_EQ(leido.Load((c.path + "V@xor.cfg").c_str(), (c.path + "Keyb.cfg").c_str()), 0);
    const TShortcutData* r = leido.shortcuts.GetShortcut(0);
    EXPECT_EQ(r->key, 16u);
    EXPECT_EQ(r->ctrl, 1);
    EXPECT_EQ(r->shift, 0);
    EXPECT_EQ(r->alt, 0);
}

// More keys during the wait than one read of the device hands out: the last one still wins.
TEST(SetupDeskWin, AssignNewTakesMoreKeysThanOneReadHolds) {
    Carpeta c;
    Programa p(VX_SETUPDESK, c.path);
    HWND w = p.Ventana(setup::kTituloSetup);
    ASSERT_NE(w, nullptr);
    Pulsa(w, setup::kIdKeyboard);
    HWND k = p.Ventana("Keyboard Config");
    ASSERT_NE(k, nullptr);
    CCfgTracker defecto;
    const std::string antes = setup::TextoTeclas(*defecto.shortcuts.GetShortcut(0));
    ASSERT_EQ(TextoVentana(GetDlgItem(k, 1027)), antes);

    ASSERT_TRUE(EmpiezaCaptura(k));
    // Left Shift held over twelve letters, Q to P and then A and S: 26 events.
    Tecla(0x2A, false);
    for (WORD s : {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F}) {
        Tecla(s, false);
        Tecla(s, true);
    }
    Tecla(0x2A, true);
    const std::string despues = TeclasCapturadas(k, antes);
    EXPECT_EQ(despues, "Shift + S");
    AceptaTeclado(p, k);
    Cierra(w);
    EXPECT_EQ(p.Fin(), 0);
}

// A window of this test in the foreground, which the keyboard device reads the keys for. It lets
// no key open a menu.
class VentanaTeclado {
public:
    VentanaTeclado() {
        WNDCLASSA c = {};
        c.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_SYSKEYDOWN || m == WM_SYSKEYUP || m == WM_SYSCHAR || m == WM_SYSCOMMAND) return 0;
            return DefWindowProcA(w, m, wp, lp);
        };
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = "vx_prueba_teclado";
        RegisterClassA(&c);
        hwnd = CreateWindowExA(0, c.lpszClassName, "keys", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                               c.hInstance, nullptr);
        SetForegroundWindow(hwnd);
        for (DWORD t = GetTickCount(); hwnd && GetForegroundWindow() != hwnd && GetTickCount() - t < kEspera;) {
            Atiende();
            Sleep(10);
        }
    }
    ~VentanaTeclado() {
        if (hwnd) DestroyWindow(hwnd);
    }
    bool Delante() const { return hwnd && GetForegroundWindow() == hwnd; }
    static void Atiende() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
    HWND hwnd = nullptr;
};

// A key of the keyboard by its DirectInput offset: the scan code, extended from 128 on.
void TeclaDI(uint32_t offset, bool suelta) {
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wScan = static_cast<WORD>(offset & 0x7F);
    in.ki.dwFlags = KEYEVENTF_SCANCODE | (offset & 0x80 ? KEYEVENTF_EXTENDEDKEY : 0) | (suelta ? KEYEVENTF_KEYUP : 0);
    SendInput(1, &in, sizeof in);
}

// The capture reads the keys through the tracker's keyboard device, so the name shown for a
// scan code is the one the tracker's table gives it.
TEST(SetupDeskWin, AssignNewNamesEveryScanCodeAsTheTrackerDoes) {
    VentanaTeclado v;
    ASSERT_TRUE(v.Delante());
    std::unique_ptr<CInput> teclado(CreateInputDevice());
    ASSERT_NE(teclado, nullptr);
    teclado->Init(GetModuleHandleA(nullptr), v.hwnd);
    const CDIInput* di = dynamic_cast<const CDIInput*>(teclado.get());
    ASSERT_TRUE(di && di->TieneTeclado());
    setup::LeeTeclado(*teclado, nullptr);

    // Every scan code of the table, and keys outside it.
    std::vector<uint32_t> scans;
    for (uint32_t s = 0; s < 256; s++) {
        if (TraduceScanCode(s) != kKeyNoKey) scans.push_back(s);
    }
    ASSERT_GT(scans.size(), 90u);
    scans.push_back(70);    // Scroll Lock
    scans.push_back(0xDB);  // left Windows key
    // The modifiers are shown before the key the row keeps.
    const std::map<uint32_t, std::string> modificadores = {{29, "Ctrl + "}, {42, "Shift + "}, {56, "Alt + "}};
    const TShortcutData original = [] {
        TShortcutData d;
        d.key = 5;
        return d;
    }();
    for (uint32_t s : scans) {
        // The lock keys go twice, to leave them as they were.
        const size_t pulsaciones = (s == 58 || s == 69 || s == 70) ? 2 : 1;
        for (size_t i = 0; i < pulsaciones; i++) {
            TeclaDI(s, false);
            TeclaDI(s, true);
        }
        std::vector<CInputKey> eventos;
        for (DWORD t = GetTickCount(); eventos.size() < 2 * pulsaciones && GetTickCount() - t < kEspera;) {
            VentanaTeclado::Atiende();
            if (setup::LeeTeclado(*teclado, &eventos) == 0) Sleep(5);
        }
        ASSERT_EQ(eventos.size(), 2 * pulsaciones) << "scan code " << s;
        for (size_t i = 0; i < eventos.size(); i++) {
            EXPECT_EQ(eventos[i].key, TraduceScanCode(s)) << "scan code " << s;
            EXPECT_EQ(eventos[i].pressed, i % 2 == 0) << "scan code " << s;
        }
        TShortcutData d = original;
        EXPECT_TRUE(setup::PliegaCaptura(d, eventos));
        const auto m = modificadores.find(s);
        const std::string esperado =
            m != modificadores.end() ? m->second + GetKeyName(5) : std::string(GetKeyName(TraduceScanCode(s)));
        EXPECT_EQ(setup::TextoTeclas(d), esperado) << "scan code " << s;
    }
    // Nothing more arrived than what was typed.
    VentanaTeclado::Atiende();
    EXPECT_EQ(setup::LeeTeclado(*teclado, nullptr), 0);
}

// A visible window of the process other than the one given (the untitled directories dialog).
HWND OtraVentana(DWORD pid, HWND principal) {
    struct B { DWORD pid; HWND principal; HWND otra; } b{pid, principal, nullptr};
    for (int i = 0; i < 1500 && !b.otra; i++) {
        EnumWindows([](HWND v, LPARAM lp) -> BOOL {
            B* b = reinterpret_cast<B*>(lp);
            DWORD pid = 0;
            GetWindowThreadProcessId(v, &pid);
            if (pid == b->pid && v != b->principal && IsWindowVisible(v)) {
                b->otra = v;
                return FALSE;
            }
            return TRUE;
        }, reinterpret_cast<LPARAM>(&b));
        if (!b.otra) Sleep(20);
    }
    return b.otra;
}

TEST(SetupDeskWin, TheDirectoriesDialogShowsTheFoldersOfTheFile) {
    Carpeta c;
    CCfgTracker dado;
    const char* const carpetas[kNumDirectorios] = {"C:\\Mod", "C:\\Ins", "C:\\Smp", "C:\\Syn", "C:\\Fx", "C:\\Vis", "C:\\Game"};
    for (int d = 0; d < kNumDirectorios; d++) setup::PonDirectorio(dado, d, carpetas[d]);
    std::snprintf(dado.skin, sizeof dado.skin, "Other.vqs");
    ASSERT_TRUE(setup::Guarda(dado, c.path, nullptr));
    Programa p(VX_SETUPDESK, c.path);
    HWND w = p.Ventana(setup::kTituloSetup);
    ASSERT_NE(w, nullptr);
    Pulsa(w, setup::kIdDirectories);
    HWND d = OtraVentana(p.pi.dwProcessId, w);
    ASSERT_NE(d, nullptr);
    for (int s = 0; s < kNumDirectorios; s++) {
        EXPECT_EQ(TextoVentana(GetDlgItem(d, setup::EditDeSlot(s))), carpetas[s]) << s;
    }
    EXPECT_EQ(TextoVentana(GetDlgItem(d, setup::kEditSkin)), "");
    // "Synth" and "Skin" choose nothing: no folder chooser opens.
    Pulsa(d, 1007);
    Pulsa(d, 1011);
    Sleep(500);
    Pulsa(d, IDOK);
    for (int i = 0; i < 200 && IsWindow(d); i++) Sleep(20);
    EXPECT_FALSE(IsWindow(d));
    Cierra(w);
    EXPECT_EQ(p.Fin(), 0);
}

bool TieneTooltip(DWORD pid) {
    struct B { DWORD pid; bool hay; } b{pid, false};
    EnumWindows([](HWND v, LPARAM lp) -> BOOL {
        B* b = reinterpret_cast<B*>(lp);
        DWORD pid = 0;
        GetWindowThreadProcessId(v, &pid);
        char clase[64] = {};
        GetClassNameA(v, clase, sizeof clase);
        if (pid == b->pid && lstrcmpiA(clase, "tooltips_class32") == 0) b->hay = true;
        return TRUE;
    }, reinterpret_cast<LPARAM>(&b));
    return b.hay;
}

// ---- keyviewer ----------------------------------------------------------------------------

std::vector<uint8_t> KeybPequeno() {
    CEscritorBytes e;
    e.U32(1);
    e.U32(4);
    const struct { uint32_t fila, tecla; uint8_t c, s, a; } r[] = {
        {0, 37, 0, 0, 0}, {56, 0, 0, 1, 0}, {250, 60, 1, 0, 1}, {145, 123, 0, 0, 0}};
    for (const auto& x : r) {
        e.U32(x.fila);
        e.U32(x.tecla);
        e.U8(x.c);
        e.U8(x.s);
        e.U8(x.a);
        e.U8(0);
        e.U8(0);
    }
    return e.Datos();
}

constexpr char kTituloVisor[] = "Vexor Keyboard Viewer";

// A list row of another process, asked in the wide form that the system carries across processes.
std::string TextoFila(HWND dlg, int id, int fila) {
    wchar_t t[128] = {};
    if (SendDlgItemMessageW(dlg, id, LB_GETTEXTLEN, static_cast<WPARAM>(fila), 0) >= 128) return "<too long>";
    SendDlgItemMessageW(dlg, id, LB_GETTEXT, static_cast<WPARAM>(fila), reinterpret_cast<LPARAM>(t));
    std::string r;
    for (const wchar_t* p = t; *p; p++) r += static_cast<char>(*p);
    return r;
}

TEST(KeyViewerWin, WithoutAKeyboardFileItSaysSoAndShowsEmptyLists) {
    Carpeta c;
    Programa p(VX_KEYVIEWER, c.path);
    ASSERT_TRUE(p.arrancado);
    HWND caja = p.Ventana("Error");
    ASSERT_NE(caja, nullptr);
    EXPECT_EQ(TextoCaja(caja), "Can't open file.");
    PostMessageA(caja, WM_COMMAND, IDOK, 0);
    HWND w = p.Ventana(kTituloVisor);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(SendDlgItemMessageA(w, 1002, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendDlgItemMessageA(w, 1003, LB_GETCOUNT, 0, 0), 0);
    EXPECT_FALSE(TieneTooltip(p.pi.dwProcessId));

    Pulsa(w, 1000);
    HWND about = p.Ventana("About...");
    ASSERT_NE(about, nullptr);
    EXPECT_NE(GetDlgItem(about, 1008), nullptr);
    EXPECT_EQ(TextoVentana(GetDlgItem(about, 1000)), "www");
    PostMessageA(about, WM_COMMAND, IDOK, 0);
    for (int i = 0; i < 200 && IsWindow(about); i++) Sleep(20);
    EXPECT_FALSE(IsWindow(about));

    // The export of no rows is the header and the end.
    PostMessageA(w, WM_COMMAND, MAKEWPARAM(1001, BN_CLICKED), 0);
    HWND html = p.Ventana("Make HTML...");
    ASSERT_NE(html, nullptr);
    PostMessageA(html, WM_COMMAND, IDOK, 0);
    HWND hecho = p.Ventana("Notification");
    ASSERT_NE(hecho, nullptr);
    EXPECT_EQ(TextoCaja(hecho), "Done!");
    PostMessageA(hecho, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(Lee(c.path + "keyb.html"), Lee(std::string(VX_GOLDEN_DIR) + "vacio.html"));
    Cierra(w);
    EXPECT_EQ(p.Fin(), 0);
}

TEST(KeyViewerWin, ListsTheFileAndWritesBothExportsThroughItsDialog) {
    Carpeta c;
    EscribeFichero(c.path + "keyb.cfg", KeybPequeno());
    Programa p(VX_KEYVIEWER, c.path);
    HWND w = p.Ventana(kTituloVisor);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(SendDlgItemMessageA(w, 1002, LB_GETCOUNT, 0, 0), 4);
    ASSERT_EQ(SendDlgItemMessageA(w, 1003, LB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(TextoFila(w, 1002, 1), "C0");  // the list shows the names without their padding
    EXPECT_EQ(TextoFila(w, 1003, 2), " Ctrl + Alt + Up");
    EXPECT_EQ(TextoFila(w, 1002, 2), "250");
    EXPECT_EQ(TextoFila(w, 1002, 3), "Help");
    EXPECT_EQ(SendDlgItemMessageA(w, 1002, LB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendDlgItemMessageA(w, 1003, LB_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(TieneTooltip(p.pi.dwProcessId));
    // A row chosen in either list is chosen in the other.
    for (int id : {1003, 1002}) {
        const int fila = id == 1003 ? 2 : 3;
        HWND lista = GetDlgItem(w, id);
        SendMessageA(lista, LB_SETCURSEL, static_cast<WPARAM>(fila), 0);
        SendMessageA(w, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(lista));
        EXPECT_EQ(SendDlgItemMessageA(w, id == 1003 ? 1002 : 1003, LB_GETCURSEL, 0, 0), fila);
    }

    // Cancel writes nothing.
    PostMessageA(w, WM_COMMAND, MAKEWPARAM(1001, BN_CLICKED), 0);
    HWND html = p.Ventana("Make HTML...");
    ASSERT_NE(html, nullptr);
    EXPECT_EQ(IsDlgButtonChecked(html, 1005), BST_CHECKED);
    PostMessageA(html, WM_COMMAND, IDCANCEL, 0);
    for (int i = 0; i < 200 && BuscaUna(p.pi.dwProcessId, "Make HTML..."); i++) Sleep(20);
    Sleep(200);
    EXPECT_EQ(Ficheros(c.path), std::vector<std::string>{"keyb.cfg"});

    // One page.
    PostMessageA(w, WM_COMMAND, MAKEWPARAM(1001, BN_CLICKED), 0);
    html = p.Ventana("Make HTML...");
    ASSERT_NE(html, nullptr);
    PostMessageA(html, WM_COMMAND, IDOK, 0);
    HWND hecho = p.Ventana("Notification");
    ASSERT_NE(hecho, nullptr);
    PostMessageA(hecho, WM_COMMAND, IDOK, 0);
    for (int i = 0; i < 200 && BuscaUna(p.pi.dwProcessId, "Notification"); i++) Sleep(20);
    const std::string golden = VX_GOLDEN_DIR;
    EXPECT_EQ(Lee(c.path + "keyb.html"), Lee(golden + "pequeno.html"));
    EXPECT_FALSE(Existe(c.path + "keyb.js"));

    // The page with its two scripts.
    PostMessageA(w, WM_COMMAND, MAKEWPARAM(1001, BN_CLICKED), 0);
    html = p.Ventana("Make HTML...");
    ASSERT_NE(html, nullptr);
    CheckRadioButton(html, 1005, 1006, 1006);
    PostMessageA(html, WM_COMMAND, IDOK, 0);
    hecho = p.Ventana("Notification");
    ASSERT_NE(hecho, nullptr);
    EXPECT_EQ(TextoCaja(hecho), "Done!");
    PostMessageA(hecho, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(Lee(c.path + "keyb.js"), Lee(golden + "pequeno.js"));
    EXPECT_EQ(Lee(c.path + "Code.js"), Lee(golden + "Code.js"));
    EXPECT_EQ(Lee(c.path + "keyb.html"), Lee(golden + "javascript.html"));

    Pulsa(w, IDOK);
    EXPECT_EQ(p.Fin(), 0);
}

TEST(KeyViewerWin, AnExportThatCannotBeWrittenSaysSo) {
    Carpeta c;
    EscribeFichero(c.path + "keyb.cfg", KeybPequeno());
    ASSERT_TRUE(CreateDirectoryA((c.path + "Code.js").c_str(), nullptr));
    Programa p(VX_KEYVIEWER, c.path);
    HWND w = p.Ventana(kTituloVisor);
    ASSERT_NE(w, nullptr);
    PostMessageA(w, WM_COMMAND, MAKEWPARAM(1001, BN_CLICKED), 0);
    HWND html = p.Ventana("Make HTML...");
    ASSERT_NE(html, nullptr);
    CheckRadioButton(html, 1005, 1006, 1006);
    PostMessageA(html, WM_COMMAND, IDOK, 0);
    HWND error = p.Ventana("Error");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(TextoCaja(error), "Can't open file.");
    PostMessageA(error, WM_COMMAND, IDOK, 0);
    // The first file stays; the one after the failure was never written.
    EXPECT_EQ(Lee(c.path + "keyb.js"), Lee(std::string(VX_GOLDEN_DIR) + "pequeno.js"));
    EXPECT_FALSE(Existe(c.path + "keyb.html"));
    Cierra(w);
    EXPECT_EQ(p.Fin(), 0);
}

// ---- what the pop-ups show on the screen --------------------------------------------------
// The pictures are taken from the screen's device context, which reads the X server's pixels: a
// window that its program never painted reads there as a person sees it, black or still showing
// what was under it. (Under wine PrintWindow on another process's window comes back black
// whether it was painted or not, so it cannot tell.) Pixels on the screen belong to whichever
// window is on top: these tests run alone.

constexpr DWORD kPintado = 20000;  // painting takes milliseconds; a loaded machine may take longer

// Screen pixels as 0xRRGGBB, row by row.
struct Foto {
    RECT r = {};
    std::vector<uint32_t> px;
    bool Dentro(int x, int y) const { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
    uint32_t En(int x, int y) const { return px[static_cast<size_t>(y - r.top) * (r.right - r.left) + (x - r.left)]; }
};

Foto FotoPantalla(const RECT& r) {
    Foto f;
    const int ancho = r.right - r.left;
    const int alto = r.bottom - r.top;
    if (ancho <= 0 || alto <= 0) return f;
    HDC pantalla = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(pantalla);
    HBITMAP bmp = CreateCompatibleBitmap(pantalla, ancho, alto);
    HGDIOBJ viejo = SelectObject(dc, bmp);
    BitBlt(dc, 0, 0, ancho, alto, pantalla, r.left, r.top, SRCCOPY);
    SelectObject(dc, viejo);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = ancho;
    bi.bmiHeader.biHeight = -alto;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> px(static_cast<size_t>(ancho) * alto);
    const bool leido = GetDIBits(dc, bmp, 0, alto, px.data(), &bi, DIB_RGB_COLORS) == alto;
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(nullptr, pantalla);
    if (!leido) return f;
    for (uint32_t& c : px) c &= 0xFFFFFF;
    f.r = r;
    f.px = std::move(px);
    return f;
}

// The whole screen: what a pop-up must change where it opens.
Foto Pantalla() {
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return FotoPantalla(RECT{x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN)});
}

// The screen before a pop-up opens, once the program has answered and two readings agree: what
// a pop-up shows until it is painted is what was there, and must not count as painted.
Foto PantallaQuieta(HWND programa) {
    DWORD_PTR r = 0;
    SendMessageTimeoutA(programa, WM_NULL, 0, 0, SMTO_NORMAL, kEspera, &r);
    Foto antes = Pantalla();
    const DWORD inicio = GetTickCount();
    while (GetTickCount() - inicio < kEspera) {
        Sleep(50);
        Foto ahora = Pantalla();
        if (ahora.px == antes.px) break;
        antes = std::move(ahora);
    }
    return antes;
}

// A colour of the system's scheme as the screen shows it.
uint32_t ColorSistema(int indice) {
    const COLORREF c = GetSysColor(indice);
    return static_cast<uint32_t>(GetRValue(c)) << 16 | static_cast<uint32_t>(GetGValue(c)) << 8 | GetBValue(c);
}

int Brillo(uint32_t c) {
    return (static_cast<int>(c >> 16 & 255) * 299 + static_cast<int>(c >> 8 & 255) * 587 +
            static_cast<int>(c & 255) * 114) / 1000;
}

struct Lectura {
    int total = 0;
    int fondo = 0;      // pixels of the commonest colour
    uint32_t colorFondo = 0;
    int trazos = 0;     // pixels whose brightness stands well apart from the background's
    int cambiados = 0;  // pixels that differ from the screen before the pop-up opened
    std::string Texto() const {
        char t[200];
        std::snprintf(t, sizeof t, "%d pixels, background #%06x on %d of them, %d strokes, %d changed", total,
                      static_cast<unsigned>(colorFondo), fondo, trazos, cambiados);
        return t;
    }
};

Lectura LeePantalla(const RECT& r, const Foto& antes) {
    Lectura l;
    const Foto f = FotoPantalla(r);
    if (f.px.empty()) return l;
    std::map<uint32_t, int> cuentas;
    for (uint32_t c : f.px) cuentas[c]++;
    for (const auto& e : cuentas) {
        if (e.second > l.fondo) {
            l.fondo = e.second;
            l.colorFondo = e.first;
        }
    }
    l.total = static_cast<int>(f.px.size());
    const int fondo = Brillo(l.colorFondo);
    for (int y = r.top; y < r.bottom; y++) {
        for (int x = r.left; x < r.right; x++) {
            const uint32_t c = f.En(x, y);
            if (std::abs(Brillo(c) - fondo) >= 80) l.trazos++;
            if (!antes.Dentro(x, y) || antes.En(x, y) != c) l.cambiados++;
        }
    }
    return l;
}

// A rectangle in the client coordinates of a window, named for the report, with the colours its
// background may have.
struct Zona {
    HWND ventana;
    RECT r;
    std::string nombre;
    std::vector<uint32_t> fondos;
};

// Text as a person reads it where the pop-up opened: the zone's own background over most of it,
// with strokes that stand out from it (dark on a light face, or white on a highlighted row), and
// not the pixels that were there before.
bool MuestraTexto(const Zona& z, const Lectura& l) {
    return l.total > 0 && l.fondo * 2 >= l.total && l.trazos >= 8 && l.trazos * 2 <= l.total && l.cambiados >= 8 &&
           std::find(z.fondos.begin(), z.fondos.end(), l.colorFondo) != z.fondos.end();
}

// A control of a dialog, on the dialog's face; a margin leaves a button's edges out.
Zona ZonaDe(HWND control, const std::string& nombre, int margen = 0) {
    Zona z{control, {}, nombre, {ColorSistema(COLOR_3DFACE)}};
    GetClientRect(control, &z.r);
    InflateRect(&z.r, -margen, -margen);
    return z;
}

// Waits until every zone shows text on the screen with nothing of another window over it, until
// the time given; reports the zones that never did with their last reading.
void EsperaTextos(const char* ventana, const std::vector<Zona>& zonas, const Foto& antes, DWORD ms = kPintado) {
    const DWORD inicio = GetTickCount();
    for (const Zona& z : zonas) {
        Lectura l;
        bool propia = false;
        bool visto = false;
        for (;;) {
            RECT r = z.r;
            MapWindowPoints(z.ventana, nullptr, reinterpret_cast<POINT*>(&r), 2);
            HWND encima = WindowFromPoint(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
            propia = encima && GetAncestor(encima, GA_ROOT) == GetAncestor(z.ventana, GA_ROOT);
            l = LeePantalla(r, antes);
            visto = propia && MuestraTexto(z, l);
            if (visto || GetTickCount() - inicio >= ms) break;
            Sleep(20);
        }
        EXPECT_TRUE(visto) << ventana << ", " << z.nombre << ": " << l.Texto() << (propia ? "" : " (another window on top)");
    }
}

// The rows a list box shows, each a zone of its own, on the list's background or highlighted.
std::vector<Zona> FilasDeLista(HWND lista, const std::string& nombre, int maximo) {
    std::vector<Zona> zonas;
    RECT c;
    GetClientRect(lista, &c);
    const int alto = static_cast<int>(SendMessageA(lista, LB_GETITEMHEIGHT, 0, 0));
    const int filas = static_cast<int>(SendMessageA(lista, LB_GETCOUNT, 0, 0));
    const int primera = static_cast<int>(SendMessageA(lista, LB_GETTOPINDEX, 0, 0));
    if (alto <= 0) return zonas;
    for (int i = primera; i < filas && static_cast<int>(zonas.size()) < maximo; i++) {
        const int y = (i - primera) * alto;
        if (y + alto > c.bottom) break;
        zonas.push_back({lista, {0, y, c.right, y + alto}, nombre + " row " + std::to_string(i),
                         {ColorSistema(COLOR_WINDOW), ColorSistema(COLOR_HIGHLIGHT)}});
    }
    return zonas;
}

// A static control of the window that shows text (not a picture), its text beginning as given.
HWND EstaticoConTexto(HWND w, const char* empieza = "") {
    struct B { const char* empieza; HWND h; } b{empieza, nullptr};
    EnumChildWindows(w, [](HWND h, LPARAM lp) -> BOOL {
        B* b = reinterpret_cast<B*>(lp);
        char clase[32] = {};
        GetClassNameA(h, clase, sizeof clase);
        char t[512] = {};
        GetWindowTextA(h, t, sizeof t);
        const LONG tipo = GetWindowLongA(h, GWL_STYLE) & SS_TYPEMASK;
        if (lstrcmpiA(clase, "Static") == 0 && t[0] && tipo != SS_BITMAP && tipo != SS_ICON &&
            std::string(t).compare(0, std::strlen(b->empieza), b->empieza) == 0) {
            b->h = h;
            return FALSE;
        }
        return TRUE;
    }, reinterpret_cast<LPARAM>(&b));
    return b.h;
}

// A visible window of the process of the class given, other than the one given.
HWND EsperaClase(DWORD pid, const char* clase, HWND salvo = nullptr, DWORD ms = kEspera) {
    struct B { DWORD pid; const char* clase; HWND salvo; HWND h; } b{pid, clase, salvo, nullptr};
    const DWORD inicio = GetTickCount();
    while (!b.h && GetTickCount() - inicio < ms) {
        EnumWindows([](HWND v, LPARAM lp) -> BOOL {
            B* b = reinterpret_cast<B*>(lp);
            DWORD pid = 0;
            GetWindowThreadProcessId(v, &pid);
            char clase[32] = {};
            GetClassNameA(v, clase, sizeof clase);
            if (pid == b->pid && v != b->salvo && IsWindowVisible(v) && lstrcmpiA(clase, b->clase) == 0) {
                b->h = v;
                return FALSE;
            }
            return TRUE;
        }, reinterpret_cast<LPARAM>(&b));
        if (!b.h) Sleep(20);
    }
    return b.h;
}

bool EsperaQueSeVaya(HWND w, DWORD ms = kEspera) {
    const DWORD inicio = GetTickCount();
    while (IsWindow(w) && IsWindowVisible(w) && GetTickCount() - inicio < ms) Sleep(20);
    return !IsWindow(w) || !IsWindowVisible(w);
}

TEST(SetupDeskScreen, ThePopUpsShowTheirTexts) {
    Carpeta c;
    Programa p(VX_SETUPDESK, c.path);
    HWND w = p.Ventana(setup::kTituloSetup);
    ASSERT_NE(w, nullptr);

    // The Mode list, dropped down: every row shows its name.
    HWND modo = GetDlgItem(w, setup::kIdMode);
    Foto antes = PantallaQuieta(w);
    SendMessageA(modo, CB_SHOWDROPDOWN, TRUE, 0);
    HWND lista = EsperaClase(p.pi.dwProcessId, "ComboLBox");
    ASSERT_NE(lista, nullptr);
    const std::vector<Zona> filas = FilasDeLista(lista, "Mode list", 6);
    EXPECT_EQ(filas.size(), 6u);
    EsperaTextos("Mode list", filas, antes);
    SendMessageA(modo, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_TRUE(EsperaQueSeVaya(lista));

    // The box of the disabled mode.
    SendMessageA(modo, CB_SETCURSEL, 5, 0);
    antes = PantallaQuieta(w);
    PostMessageA(w, WM_COMMAND, MAKEWPARAM(setup::kIdMode, CBN_SELCHANGE), reinterpret_cast<LPARAM>(modo));
    HWND caja = p.Ventana(setup::kTituloModoDesactivado);
    ASSERT_NE(caja, nullptr);
    HWND mensaje = EstaticoConTexto(caja);
    ASSERT_NE(mensaje, nullptr);
    EsperaTextos("disabled mode box", {ZonaDe(mensaje, "message")}, antes);
    PostMessageA(caja, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(EsperaQueSeVaya(caja));

    // The keyboard dialog: its hint and the first rows of its action list.
    antes = PantallaQuieta(w);
    Pulsa(w, setup::kIdKeyboard);
    HWND k = p.Ventana("Keyboard Config");
    ASSERT_NE(k, nullptr);
    HWND pista = EstaticoConTexto(k, "Press");
    ASSERT_NE(pista, nullptr);
    std::vector<Zona> zonas = FilasDeLista(GetDlgItem(k, 1026), "action list", 3);
    EXPECT_EQ(zonas.size(), 3u);
    zonas.push_back(ZonaDe(pista, "hint"));
    EsperaTextos("Keyboard Config", zonas, antes);
    Pulsa(k, IDOK);
    EXPECT_TRUE(EsperaQueSeVaya(k));

    // The directories dialog: the captions of its buttons, inside their edges.
    antes = PantallaQuieta(w);
    Pulsa(w, setup::kIdDirectories);
    HWND d = EsperaClase(p.pi.dwProcessId, "#32770", w);
    ASSERT_NE(d, nullptr);
    const struct { int id; const char* nombre; } botones[] = {
        {1004, "Module"}, {1005, "Instrument"}, {1006, "Sample"}, {1007, "Synth"},
        {1008, "FX"}, {1009, "Visual"}, {1010, "Game"}, {1011, "Skin"}};
    zonas.clear();
    for (const auto& b : botones) zonas.push_back(ZonaDe(GetDlgItem(d, b.id), b.nombre, 3));
    EsperaTextos("directories dialog", zonas, antes);
    Pulsa(d, IDOK);
    EXPECT_TRUE(EsperaQueSeVaya(d));

    Cierra(w);
    EXPECT_EQ(p.Fin(), 0);
}

TEST(KeyViewerScreen, ThePopUpsShowTheirTexts) {
    Carpeta c;
    EscribeFichero(c.path + "keyb.cfg", KeybPequeno());
    Programa p(VX_KEYVIEWER, c.path);
    HWND w = p.Ventana(kTituloVisor);
    ASSERT_NE(w, nullptr);

    // The about box: its text and its "www" button.
    Foto antes = PantallaQuieta(w);
    Pulsa(w, 1000);
    HWND about = p.Ventana("About...");
    ASSERT_NE(about, nullptr);
    HWND texto = EstaticoConTexto(about, "V@xor");
    ASSERT_NE(texto, nullptr);
    EsperaTextos("About...", {ZonaDe(texto, "text"), ZonaDe(GetDlgItem(about, 1000), "www button", 3)}, antes);
    PostMessageA(about, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(EsperaQueSeVaya(about));

    // The export dialog: its two choices and its buttons.
    antes = PantallaQuieta(w);
    PostMessageA(w, WM_COMMAND, MAKEWPARAM(1001, BN_CLICKED), 0);
    HWND html = p.Ventana("Make HTML...");
    ASSERT_NE(html, nullptr);
    EsperaTextos("Make HTML...", {ZonaDe(GetDlgItem(html, 1005), "Single HTML"),
                                  ZonaDe(GetDlgItem(html, 1006), "Javascript-based"),
                                  ZonaDe(GetDlgItem(html, IDOK), "OK button", 3),
                                  ZonaDe(GetDlgItem(html, IDCANCEL), "Cancel button", 3)}, antes);
    antes = PantallaQuieta(w);
    PostMessageA(html, WM_COMMAND, IDOK, 0);

    // The notice that the page was written.
    HWND hecho = p.Ventana("Notification");
    ASSERT_NE(hecho, nullptr);
    HWND mensaje = EstaticoConTexto(hecho);
    ASSERT_NE(mensaje, nullptr);
    EsperaTextos("Notification", {ZonaDe(mensaje, "message")}, antes);
    PostMessageA(hecho, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(EsperaQueSeVaya(hecho));

    Pulsa(w, IDOK);
    EXPECT_EQ(p.Fin(), 0);
}

}  // namespace
