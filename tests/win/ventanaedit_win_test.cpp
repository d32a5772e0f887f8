// The "Edit VST" window under wine, with a test effect that puts its own child window into it as
// a plug-in editor does: it opens, idles, asks to close on Escape and on its close box, closes
// before the editor, and never posts quit nor reaches the main window.
#include <gtest/gtest.h>
#include <windows.h>

#include "plugins/host/plugin.h"
#include "shell/editorplugin.h"
#include "shell/ventanaedit_win.h"

namespace {

int cierresPrincipal = 0;
int destruccionesPrincipal = 0;

LRESULT CALLBACK ProcPrincipal(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CLOSE) {
        ++cierresPrincipal;
        return 0;
    }
    if (msg == WM_DESTROY) {
        ++destruccionesPrincipal;
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

class EfectoConVentana : public CEffect {
public:
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override { return 0; }
    void UnInit() override {}
    const char* GetPath() override { return ""; }
    bool HasEditor() override { return true; }
    void EditOpen(void* w) override {
        padre = static_cast<HWND>(w);
        hijo = CreateWindowExA(0, "STATIC", "editor", WS_CHILD | WS_VISIBLE, 10, 10, 300, 200, padre, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        SetFocus(hijo);
    }
    void EditIdle() override { ++idles; }
    void EditClose() override {
        ventanaViva = IsWindow(padre) != FALSE;
        ++cierres;
    }
    HWND padre = nullptr, hijo = nullptr;
    int idles = 0, cierres = 0;
    bool ventanaViva = true;
};

void Bombea() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        ASSERT_NE(m.message, static_cast<UINT>(WM_QUIT));
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

bool QuitEnCola() {
    MSG m;
    return PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

class VentanaEdit : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = ProcPrincipal;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "PruebaPrincipal";
        RegisterClassA(&wc);
        principal = CreateWindowExA(0, "PruebaPrincipal", "principal", WS_OVERLAPPEDWINDOW, 50, 50, 400, 300, nullptr,
                                    nullptr, wc.hInstance, nullptr);
        ASSERT_NE(principal, nullptr);
        ShowWindow(principal, SW_SHOW);
        cierresPrincipal = destruccionesPrincipal = 0;
    }
    void TearDown() override {
        if (editor.Abierto()) editor.Cierra();
        DestroyWindow(principal);
        // The main window's own quit, not one of the editor's.
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    HWND principal = nullptr;
    TVentanaEditPlugin ventana = VentanaEditPluginWin();
    CEditorPlugin editor{&ventana};
    bool pide = false;
    EfectoConVentana fx;
};

TEST_F(VentanaEdit, WindowedOpensIdlesAndClosesOnEscapeAndTheCloseBox) {
    ASSERT_TRUE(editor.Abre(principal, false, SW_SHOWNORMAL, &pide, &fx, nullptr, nullptr));
    HWND w = static_cast<HWND>(editor.DameVentana());
    ASSERT_NE(w, nullptr);
    // Class and title (other test processes may have a window of the same name open).
    char texto[64] = {};
    GetClassNameA(w, texto, sizeof texto);
    EXPECT_STREQ(texto, "Edit VST");
    GetWindowTextA(w, texto, sizeof texto);
    EXPECT_STREQ(texto, "Edit VST");
    EXPECT_EQ(fx.padre, w);
    EXPECT_TRUE(IsWindow(fx.hijo));
    const LONG_PTR estilo = GetWindowLongPtrA(w, GWL_STYLE);
    EXPECT_TRUE(estilo & WS_SYSMENU);
    EXPECT_EQ(estilo & WS_DLGFRAME, static_cast<LONG_PTR>(WS_DLGFRAME));
    EXPECT_FALSE(estilo & WS_POPUP);
    EXPECT_TRUE(GetWindowLongPtrA(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(GetWindow(w, GW_OWNER), principal);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right - r.left, 800);
    EXPECT_EQ(r.bottom - r.top, 600);
    EXPECT_TRUE(GetClassLongPtrA(w, GCL_STYLE) & CS_BYTEALIGNWINDOW);

    for (int i = 0; i < 5; ++i) {
        Bombea();
        editor.Idle(nullptr);
    }
    EXPECT_EQ(fx.idles, 5);

    // Escape to the window, then its close box: each only asks; the window stays until the
    // main loop closes it.
    SendMessageA(w, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(pide);
    pide = false;
    SendMessageA(w, WM_KEYDOWN, 'A', 0);
    EXPECT_FALSE(pide);
    SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(pide);
    pide = false;
    PostMessageA(w, WM_CLOSE, 0, 0);
    Bombea();
    EXPECT_TRUE(pide);
    EXPECT_TRUE(IsWindow(w));
    // Minimised and back: nothing reaches the main window.
    ShowWindow(w, SW_MINIMIZE);
    ShowWindow(w, SW_RESTORE);
    Bombea();
    EXPECT_EQ(cierresPrincipal, 0);

    editor.Cierra();
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(IsWindow(fx.hijo));
    EXPECT_EQ(fx.cierres, 1);
    EXPECT_FALSE(fx.ventanaViva);
    EXPECT_FALSE(QuitEnCola());
    Bombea();
    EXPECT_EQ(cierresPrincipal, 0);
    EXPECT_EQ(destruccionesPrincipal, 0);
    EXPECT_TRUE(IsWindow(principal));
}

TEST_F(VentanaEdit, FullScreenIsAPopUpAndOpensAgain) {
    for (int vez = 0; vez < 2; ++vez) {
        ASSERT_TRUE(editor.Abre(principal, true, SW_SHOWNORMAL, &pide, &fx, nullptr, nullptr));
        HWND w = static_cast<HWND>(editor.DameVentana());
        const LONG_PTR estilo = GetWindowLongPtrA(w, GWL_STYLE);
        EXPECT_TRUE(estilo & WS_POPUP);
        EXPECT_FALSE(estilo & WS_SYSMENU);
        Bombea();
        editor.Idle(nullptr);
        editor.Cierra();
        EXPECT_FALSE(IsWindow(w));
    }
    EXPECT_EQ(fx.cierres, 2);
    EXPECT_FALSE(QuitEnCola());
}

}  // namespace
