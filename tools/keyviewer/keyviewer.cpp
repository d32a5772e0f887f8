// The keyboard viewer: lists the shortcuts of "keyb.cfg" and writes them out as a web page.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "tools/keyviewer/recursos.h"
#include "tools/keyviewer/visorteclas.h"

namespace {

// The product's page. A placeholder of the documentation domain until the product has one.
const char kWeb[] = "http://www.example.com/";
const char kLema[] = "V@xor Tracker keyboard viewer";

// Set by WinMain before the dialog opens; the icon, the tooltip window and the two inner dialogs
// are created through it.
HINSTANCE g_instancia = nullptr;
std::vector<visor::FilaVisor> g_filas;  // the rows as read, texts as stored
// MakeHtmlDlgProc stores the choice here before it closes, and Exporta reads it only after that
// dialog has returned IDOK.
bool g_javascript = false;
// Filled first in WM_INITDIALOG, because SeleccionaAmbas, AddToolProc and the mouse hook reach the
// controls through it.
HWND g_dialogo = nullptr;
// Stays null when "keyb.cfg" cannot be opened, since that path returns before CreateToolTips.
HWND g_tooltip = nullptr;
HHOOK g_gancho = nullptr;
WNDPROC g_procLista = nullptr;

void AbreWeb(HWND w) { ShellExecuteA(w, "open", kWeb, nullptr, nullptr, SW_SHOWNORMAL); }

// LB_SETCURSEL raises no LBN_SELCHANGE, so setting both lists here does not come back through
// MainDlgProc.
void SeleccionaAmbas(int fila) {
    SendDlgItemMessageA(g_dialogo, IDC_COMANDOS, LB_SETCURSEL, static_cast<WPARAM>(fila), 0);
    SendDlgItemMessageA(g_dialogo, IDC_TECLAS, LB_SETCURSEL, static_cast<WPARAM>(fila), 0);
}

// Keeps the key list's selection on the command list's row while the command list scrolls.
LRESULT CALLBACK ListScrollProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_VSCROLL) {
        const int p = GetScrollPos(w, SB_VERT);
        // The low word is the scroll action and the high word the thumb's position, which counts
        // only for a thumb drag. A negative p is raised to 0 first, since the cast would turn -1
        // into 4294967295.
        const visor::Scroll s = visor::FilaTrasScroll(LOWORD(wp), p < 0 ? 0u : static_cast<uint32_t>(p), HIWORD(wp));
        if (s.fijaPosicion) SetScrollPos(w, SB_VERT, s.posicion, TRUE);
        if (s.selecciona) SeleccionaAmbas(s.fila);
    }
    // Runs for WM_VSCROLL too, so the list still does its own scrolling after the selection has
    // moved. CallWindowProcA is needed because SetWindowLongPtrA may return a handle instead of a
    // callable address.
    return CallWindowProcA(g_procLista, w, msg, wp, lp);
}

// The tooltip sees the mouse only through the messages relayed to it.
LRESULT CALLBACK ToolTipHookProc(int codigo, WPARAM wp, LPARAM lp) {
    // A negative code has to go on to the next hook without being looked at.
    if (codigo >= 0 && g_tooltip && g_dialogo) {
        MSG* m = reinterpret_cast<MSG*>(lp);
        switch (m->message) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
            // Controls of the About box have that box as parent, so their mouse messages are not
            // relayed.
            if (m->hwnd && GetParent(m->hwnd) == g_dialogo) {
                SendMessageA(g_tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(m));
            }
            break;
        default:
            break;
        }
    }
    return CallNextHookEx(g_gancho, codigo, wp, lp);
}

BOOL CALLBACK AddToolProc(HWND hijo, LPARAM) {
    TOOLINFOA ti = {};
    ti.cbSize = TTTOOLINFOA_V1_SIZE;
    // The tool is identified by its window handle, not by a control number, so OnToolTipNeedText
    // has to translate it back.
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = g_dialogo;
    ti.uId = reinterpret_cast<UINT_PTR>(hijo);
    ti.hinst = nullptr;
    // No text is stored with the tool; the tooltip asks the dialog for it with TTN_GETDISPINFOA,
    // which arrives as WM_NOTIFY.
    ti.lpszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(g_tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    return TRUE;
}

void CreateToolTips(HWND dlg) {
    g_tooltip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dlg, nullptr, g_instancia, nullptr);
    // Without a tooltip window no hook is installed, and the viewer goes on without tips.
    if (!g_tooltip) return;
    EnumChildWindows(dlg, AddToolProc, 0);
    // The modal dialog runs its own message loop, so there is no loop here from which to relay. A
    // hook limited to this thread sees the messages as they leave the queue.
    g_gancho = SetWindowsHookExA(WH_GETMESSAGE, ToolTipHookProc, nullptr, GetCurrentThreadId());
}

bool OnToolTipNeedText(LPARAM lp) {
    NMHDR* h = reinterpret_cast<NMHDR*>(lp);
    if (h->code != TTN_GETDISPINFOA) return false;
    NMTTDISPINFOA* d = reinterpret_cast<NMTTDISPINFOA*>(lp);
    const int id = (d->uFlags & TTF_IDISHWND) ? GetDlgCtrlID(reinterpret_cast<HWND>(h->idFrom))
                                              : static_cast<int>(h->idFrom);
    const char* t = nullptr;
    switch (id) {
    case IDOK: t = "Exits from this utility"; break;
    case IDC_ABOUT: t = "Info about this utility"; break;
    case IDC_MAKEHTML: t = "Makes a HTML file with all this info"; break;
    case IDC_COMANDOS: t = "Key command"; break;
    case IDC_TECLAS: t = "Keys"; break;
    case IDC_BANNER:
    case IDC_BANNER_ABOUT: t = kLema; break;
    default: break;
    }
    // The texts are literals, so the pointer stays valid after the return. A null hinst tells the
    // tooltip that this is a string and not a resource number.
    d->lpszText = const_cast<char*>(t ? t : "");
    d->hinst = nullptr;
    return true;
}

INT_PTR CALLBACK AboutDlgProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK:
        case IDCANCEL:
            EndDialog(w, LOWORD(wp));
            return TRUE;
        // IDC_WWW and IDC_ABOUT are both 1000; the main dialog's procedure reads that number as
        // IDC_ABOUT, this one as IDC_WWW.
        case IDC_WWW:
            AbreWeb(w);
            return TRUE;
        case IDC_BANNER_ABOUT:
            if (HIWORD(wp) == STN_CLICKED) AbreWeb(w);
            return TRUE;
        default:
            break;
        }
        break;
    case WM_NOTIFY:
        return OnToolTipNeedText(lp) ? TRUE : FALSE;
    default:
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK MakeHtmlDlgProc(HWND w, UINT msg, WPARAM wp, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        CheckRadioButton(w, IDC_SINGLE, IDC_JAVASCRIPT, IDC_SINGLE);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
            // Stored on Cancel as well, which has no effect: the caller exports only on IDOK, and
            // the next opening starts at IDC_SINGLE again.
            g_javascript = IsDlgButtonChecked(w, IDC_SINGLE) != BST_CHECKED;
            EndDialog(w, LOWORD(wp));
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

// Each record goes into both lists in the same pass, so equal indexes mean the same record. The
// selection code relies on this; a list that sorted its rows would break it.
void LlenaListas(HWND dlg) {
    HWND comandos = GetDlgItem(dlg, IDC_COMANDOS);
    HDC dc = GetDC(comandos);
    // A fresh DC has the system font, so the list's own font is selected before the widths are
    // measured.
    HGDIOBJ viejo = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(comandos, WM_GETFONT, 0, 0)));
    LONG ancho = 0;
    for (const visor::FilaVisor& f : g_filas) {
        const std::string izq = visor::SinRelleno(f.izquierda);
        SendMessageA(comandos, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(izq.c_str()));
        SendDlgItemMessageA(dlg, IDC_TECLAS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.derecha.c_str()));
        SIZE s;
        if (GetTextExtentPoint32A(dc, izq.c_str(), static_cast<int>(izq.size()), &s) && s.cx > ancho) ancho = s.cx;
    }
    SelectObject(dc, viejo);
    ReleaseDC(comandos, dc);
    // A list box does not work out its horizontal range itself. The widest command plus 8 pixels
    // is given, so a widest text of 150 makes 158.
    SendMessageA(comandos, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(ancho + 8), 0);
}

void Exporta(HWND dlg) {
    if (visor::Exporta("", g_filas, g_javascript) == visor::ResultadoExport::Hecho) {
        MessageBoxA(dlg, "Done!", "Notification", MB_OK | MB_ICONINFORMATION);
    } else {
        MessageBoxA(dlg, "Can't open file.", "Error", MB_OK | MB_ICONERROR);
    }
}

INT_PTR CALLBACK MainDlgProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: {
        g_dialogo = w;
        HICON icono = LoadIconA(g_instancia, MAKEINTRESOURCEA(IDI_KEYVIEWER));
        SendMessageA(w, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icono));
        SendMessageA(w, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icono));
        g_procLista = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
            GetDlgItem(w, IDC_COMANDOS), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListScrollProc)));
        // On failure the dialog stays open with empty lists, no tips and no hook.
        if (!visor::ReadKeybFile("keyb.cfg", g_filas)) {
            MessageBoxA(w, "Can't open file.", "Error", MB_OK | MB_ICONERROR);
            return TRUE;
        }
        LlenaListas(w);
        SeleccionaAmbas(0);
        CreateToolTips(w);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK:
        case IDCANCEL:
            EndDialog(w, 0);
            return TRUE;
        case IDC_ABOUT:
            DialogBoxParamA(g_instancia, MAKEINTRESOURCEA(IDD_ABOUT), w, AboutDlgProc, 0);
            return TRUE;
        case IDC_MAKEHTML:
            if (DialogBoxParamA(g_instancia, MAKEINTRESOURCEA(IDD_MAKEHTML), w, MakeHtmlDlgProc, 0) == IDOK) {
                Exporta(w);
            }
            return TRUE;
        case IDC_COMANDOS:
        case IDC_TECLAS:
            if (HIWORD(wp) == LBN_SELCHANGE) {
                // lp is the list that was clicked; its row is copied to the other one.
                const LRESULT fila = SendMessageA(reinterpret_cast<HWND>(lp), LB_GETCURSEL, 0, 0);
                const int otra = LOWORD(wp) == IDC_COMANDOS ? IDC_TECLAS : IDC_COMANDOS;
                SendDlgItemMessageA(w, otra, LB_SETCURSEL, static_cast<WPARAM>(fila), 0);
            }
            return TRUE;
        case IDC_BANNER:
            if (HIWORD(wp) == STN_CLICKED) AbreWeb(w);
            return TRUE;
        default:
            break;
        }
        break;
    case WM_NOTIFY:
        return OnToolTipNeedText(lp) ? TRUE : FALSE;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of wp itself, so they are masked off before comparing.
        if ((wp & 0xFFF0) == SC_CLOSE) {
            EndDialog(w, 0);
            return TRUE;
        }
        break;
    case WM_DESTROY:
        if (g_gancho) UnhookWindowsHookEx(g_gancho);
        g_gancho = nullptr;
        PostQuitMessage(0);
        return TRUE;
    default:
        break;
    }
    return FALSE;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instancia, HINSTANCE, LPSTR, int) {
    g_instancia = instancia;
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
    // Registers the tooltip class that CreateToolTips needs, so it comes before the dialog.
    InitCommonControlsEx(&icc);
    DialogBoxParamA(instancia, MAKEINTRESOURCEA(IDD_VISOR), nullptr, MainDlgProc, 0);
    return 0;
}
