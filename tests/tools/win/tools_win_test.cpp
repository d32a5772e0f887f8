// The two dialog programs started for real, each in a folder of its own, and driven through the
// messages their windows answer.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/bytes.h"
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

    SetForegroundWindow(k);
    Sleep(300);
    Pulsa(k, 1004);
    Sleep(500);
    Tecla(0x1D, false);  // Left Control
    Tecla(0x10, false);  // Q
    Tecla(0x10, true);
    Tecla(0x1D, true);
    std::string despues;
    for (int i = 0; i < 300; i++) {
        despues = TextoVentana(GetDlgItem(k, 1027));
        if (despues != antes) break;
        Sleep(20);
    }
    EXPECT_EQ(despues, "Ctrl + Q");

    Pulsa(k, IDOK);
    for (int i = 0; i < 200 && BuscaUna(p.pi.dwProcessId, "Keyboard Config"); i++) Sleep(20);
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

}  // namespace
