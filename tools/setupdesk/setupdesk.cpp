// The configuration utility: edits the Windows build's configuration file, its default folders
// and its keyboard shortcuts without starting the tracker.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>
#include <objbase.h>
#include <shlobj.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win/diinput_win.h"
#include "tools/setupdesk/recursos.h"
#include "tools/setupdesk/setupcore.h"

namespace {

HINSTANCE g_instancia = nullptr;
// Points at the record that lives in WinMain, and is set only while the main dialog runs; the
// dialog procedures use it without a null test.
CCfgTracker* g_cfg = nullptr;
// The rate row as last chosen. It is kept apart from the record because UpdateControls computes
// the sample rate from it, and it may lie past the rows or be -1 when nothing is selected.
int g_rateRow = 0;

// The machine's sound devices, asked again each time the lists are filled.
class CDispositivosWin : public setup::CDispositivosSonido {
public:
    std::vector<std::string> DirectSound() override {
        std::vector<std::string> v;
        // The enumeration calls back before it returns, so handing it the address of a local
        // vector is fine.
        DirectSoundEnumerateA(EnumDeviceCallback, &v);
        return v;
    }
    std::vector<std::string> WaveOut() override {
        std::vector<std::string> v;
        const UINT n = waveOutGetNumDevs();
        for (UINT i = 0; i < n; i++) {
            WAVEOUTCAPSA caps = {};
            // A device that fails the query still gets a row, with an empty name: the row number
            // is used as the device number, and skipping one would shift all those after it.
            v.push_back(waveOutGetDevCapsA(i, &caps, sizeof caps) == MMSYSERR_NOERROR ? caps.szPname : "");
        }
        return v;
    }
    bool FormatosWaveOut(uint32_t dispositivo, uint32_t* formatos) override {
        WAVEOUTCAPSA caps = {};
        // Refuses numbers past the count before asking, which also shuts out WAVE_MAPPER, a value
        // the system itself would accept.
        if (dispositivo >= waveOutGetNumDevs()) return false;
        if (waveOutGetDevCapsA(dispositivo, &caps, sizeof caps) != MMSYSERR_NOERROR) return false;
        *formatos = caps.dwFormats;
        return true;
    }

private:
    static BOOL CALLBACK EnumDeviceCallback(LPGUID, LPCSTR descripcion, LPCSTR, LPVOID v) {
        // Returning TRUE below keeps the enumeration going to the next device.
        static_cast<std::vector<std::string>*>(v)->push_back(descripcion ? descripcion : "");
        return TRUE;
    }
};

CDispositivosWin g_dispositivos;

// Selection goes by position, so the combo has to keep the rows in the order they are added. A sel
// of -1 or past the last row leaves nothing selected.
void LlenaCombo(HWND w, int id, const std::vector<std::string>& filas, int sel) {
    HWND c = GetDlgItem(w, id);
    SendMessageA(c, CB_RESETCONTENT, 0, 0);
    for (const std::string& f : filas) SendMessageA(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
    SendMessageA(c, CB_SETCURSEL, static_cast<WPARAM>(sel), 0);
}

void Marca(HWND w, int id, bool on) { CheckDlgButton(w, id, on ? BST_CHECKED : BST_UNCHECKED); }

// Setting a selection or a check mark from code sends no CBN_SELCHANGE or BN_CLICKED, so this
// cannot set off the handlers that call it. The mode names are not refilled, since they are added
// once when the dialog starts.
void UpdateControls(HWND w) {
    const setup::VistaSetup v = setup::UpdateControls(*g_cfg, g_rateRow, g_dispositivos);
    LlenaCombo(w, setup::kIdDevice, v.dispositivos, v.filaDispositivo);
    LlenaCombo(w, setup::kIdSampleRate, v.rates, v.filaRate);
    SendDlgItemMessageA(w, setup::kIdMode, CB_SETCURSEL, static_cast<WPARAM>(v.filaModo), 0);
    Marca(w, setup::kIdForceBlit, v.forceBlit);
    Marca(w, setup::kIdHardwareMouse, v.hardwareMouse);
    Marca(w, setup::kIdLoadGfx, v.loadGfxCuandoHaga);
    Marca(w, setup::kIdFullScreen, v.fullScreen);
    Marca(w, setup::kIdBits16, v.bits16);
    Marca(w, setup::kIdBits24, v.bits24);
    Marca(w, setup::kIdBits32, v.bits32);
}

// ---- Keyboard dialog ----------------------------------------------------------------------

struct EstadoTeclado {
    // The tracker's own keyboard device, so a captured scan code gets the key the tracker reads
    // for it. Null when it could not be made; without DirectInput or a keyboard it reads nothing.
    std::unique_ptr<CInput> teclado;
};

// The keys of a capture are read only after its wait, when the device has kept them all: room
// for far more than anyone types in two seconds, so that the last key pressed is never the one
// dropped.
constexpr unsigned long kEventosCaptura = 256;

// Starts the device for the dialog; false when it has no keyboard to capture with.
bool IniciaTeclado(EstadoTeclado& e, HWND dialogo) {
    e.teclado.reset(CreateInputDevice());
    // Any other kind of device counts as having no keyboard, though the EstadoTeclado goes on
    // owning it; di is only a borrowed view of the same object.
    CDIInput* di = dynamic_cast<CDIInput*>(e.teclado.get());
    if (!di) return false;
    // Comes before Init because DirectInput does not change the buffer size of an acquired device.
    // A key typed and released makes two events, so 256 hold 128 such keys.
    di->FijaEventosGuardados(kEventosCaptura);
    // Acquiring fails while the dialog is not yet in the foreground; the first read asks again.
    di->Init(g_instancia, dialogo);
    return di->TieneTeclado();
}

// Gives the shortcut's index in the table, stored as item data by LlenaAcciones, because a
// position in the list only counts within the category. Without a selection it gives -1, which the
// callers pass to GetShortcut before testing the result for null.
int FilaSeleccionada(HWND w) {
    const LRESULT sel = SendDlgItemMessageA(w, IDC_ACCION, LB_GETCURSEL, 0, 0);
    if (sel == LB_ERR) return -1;
    return static_cast<int>(SendDlgItemMessageA(w, IDC_ACCION, LB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
}

void MuestraTeclas(HWND w) {
    const TShortcutData* d = g_cfg->shortcuts.GetShortcut(FilaSeleccionada(w));
    SetDlgItemTextA(w, IDC_TECLAS, d ? setup::TextoTeclas(*d).c_str() : "");
}

void LlenaAcciones(HWND w) {
    HWND lista = GetDlgItem(w, IDC_ACCION);
    SendMessageA(lista, LB_RESETCONTENT, 0, 0);
    // Without a selection this is -1, for which FilasDeCategoria gives no rows; the list then
    // stays empty and the key text is blanked.
    const LRESULT cat = SendDlgItemMessageA(w, IDC_CATEGORIA, CB_GETCURSEL, 0, 0);
    for (int fila : setup::FilasDeCategoria(g_cfg->shortcuts, static_cast<int>(cat))) {
        const LRESULT i = SendMessageA(lista, LB_ADDSTRING, 0,
                                       reinterpret_cast<LPARAM>(g_cfg->shortcuts.GetShortcut(fila)->name));
        // The index is attached at the position the list box reports, which stays right even if
        // the box sorts its items. A negative result means the item was not added.
        if (i >= 0) SendMessageA(lista, LB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(fila));
    }
    SendMessageA(lista, LB_SETCURSEL, 0, 0);
    // Selecting from code sends no LBN_SELCHANGE, so the key text has to be refreshed by hand.
    MuestraTeclas(w);
}

// Posted to the dialog by itself, so that the draining happens after WM_INITDIALOG has returned.
constexpr UINT WM_VACIA_TECLADO = WM_APP + 1;

// Empties the device, waits, then reads what arrived meanwhile. The wait blocks this thread, so
// the dialog handles no messages for those two seconds. If nothing was typed, the event list is
// empty and PliegaCaptura leaves the shortcut as it was.
void OnAssignNew(HWND w, CInput& teclado) {
    TShortcutData* d = g_cfg->shortcuts.GetShortcut(FilaSeleccionada(w));
    if (!d) return;
    teclado.ResetAllKeys();
    // A null list discards the events; without this, keys typed before the button was pressed
    // would end up in the shortcut.
    setup::LeeTeclado(teclado, nullptr);
    Sleep(2000);
    // Everything the device kept during the wait: it hands out at most twenty events a read.
    std::vector<CInputKey> eventos;
    setup::LeeTeclado(teclado, &eventos);
    setup::PliegaCaptura(*d, eventos);
    MuestraTeclas(w);
}

INT_PTR CALLBACK KeybConfigDlgProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    // Null until WM_INITDIALOG stores it, and some messages arrive earlier, hence the tests of e
    // further down.
    EstadoTeclado* e = reinterpret_cast<EstadoTeclado*>(GetWindowLongPtrA(w, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        e = reinterpret_cast<EstadoTeclado*>(lp);
        SetWindowLongPtrA(w, DWLP_USER, reinterpret_cast<LONG_PTR>(e));
        // Without a keyboard device there is nothing to capture with.
        if (!IniciaTeclado(*e, w)) EnableWindow(GetDlgItem(w, IDC_ASIGNA), FALSE);
        // Names are added in number order, because LlenaAcciones takes the combo position as the
        // category number.
        for (int c = 0; c < kNumShortcutTypes; c++) {
            SendDlgItemMessageA(w, IDC_CATEGORIA, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetShortcutTypeName(c)));
        }
        SendDlgItemMessageA(w, IDC_CATEGORIA, CB_SETCURSEL, 0, 0);
        LlenaAcciones(w);
        PostMessageA(w, WM_VACIA_TECLADO, 0, 0);
        return TRUE;
    }
    case WM_VACIA_TECLADO:
        // Keys pressed before the dialog showed (the click that opened it) are not a shortcut.
        for (int i = 0; i < 100 && e && e->teclado; i++) {
            if (setup::LeeTeclado(*e->teclado, nullptr) == 0) break;
            Sleep(10);
        }
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_CATEGORIA:
            if (HIWORD(wp) == CBN_SELCHANGE) LlenaAcciones(w);
            return TRUE;
        case IDC_ACCION:
            if (HIWORD(wp) == LBN_SELCHANGE) MuestraTeclas(w);
            return TRUE;
        case IDC_ASIGNA:
            if (e && e->teclado) OnAssignNew(w, *e->teclado);
            return TRUE;
        case IDC_RESET:
            // Works on the record in memory, as a captured shortcut does; the file changes only
            // when the main dialog saves.
            g_cfg->shortcuts.Reset();
            LlenaAcciones(w);
            return TRUE;
        case IDOK:
        case IDCANCEL:
            // The device was started with this window, so it is let go before the window closes.
            // Both buttons end the dialog alike and keep the changes made in it.
            if (e) e->teclado.reset();
            EndDialog(w, LOWORD(wp));
            return TRUE;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

// ---- Directories dialog -------------------------------------------------------------------

void MuestraDirectorios(HWND w) {
    for (int s = 0; s < kNumDirectorios; s++) SetDlgItemTextA(w, setup::EditDeSlot(s), g_cfg->directories[s]);
    SetDlgItemTextA(w, setup::kEditSkin, "");
}

// A cancelled chooser, or a choice without a file system path, leaves the slot alone. A path fits
// in MAX_PATH (260) characters, well under the 1023 that PonDirectorio stores.
void BrowseDirectory(HWND w, int slot) {
    char nombre[MAX_PATH] = {};
    BROWSEINFOA bi = {};
    bi.hwndOwner = w;
    bi.pszDisplayName = nombre;
    bi.lpszTitle = "Select Directory";
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN;
    LPITEMIDLIST pidl = SHBrowseForFolderA(&bi);
    if (!pidl) return;
    char path[MAX_PATH] = {};
    if (SHGetPathFromIDListA(pidl, path)) {
        setup::PonDirectorio(*g_cfg, slot, path);
        MuestraDirectorios(w);
    }
    // The chooser hands over ownership of the item list, so it is freed whether or not a path came
    // out of it.
    CoTaskMemFree(pidl);
}

INT_PTR CALLBACK DirectoriesDlgProc(HWND w, UINT msg, WPARAM wp, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        MuestraDirectorios(w);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
            EndDialog(w, LOWORD(wp));
            return TRUE;
        }
        // Edit controls send WM_COMMAND too, with other notification codes; this test lets only
        // clicks reach the button lookup.
        if (HIWORD(wp) == BN_CLICKED) {
            const int slot = setup::SlotDeBotonDirectorio(LOWORD(wp));
            if (slot >= 0) BrowseDirectory(w, slot);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

// ---- Main dialog --------------------------------------------------------------------------

void OnSave(HWND w) {
    std::string mensaje;
    // The empty folder means the working folder, the same place CargaInicial reads from when the
    // dialog starts.
    if (setup::Guarda(*g_cfg, "", &mensaje)) {
        EndDialog(w, IDOK);
        return;
    }
    // The dialog stays open with everything as it was, so the user can choose another way.
    MessageBoxA(w, mensaje.c_str(), setup::kTituloSetup, MB_OK | MB_ICONERROR);
}

INT_PTR CALLBACK SetupDlgProc(HWND w, UINT msg, WPARAM wp, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: {
        HMENU menu = GetSystemMenu(w, FALSE);
        char about[64] = {};
        if (menu && LoadStringA(g_instancia, IDS_ABOUTBOX, about, sizeof about) > 0) {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            AppendMenuA(menu, MF_STRING, IDM_ABOUTBOX, about);
        }
        HICON icono = LoadIconA(g_instancia, MAKEINTRESOURCEA(IDI_SETUPDESK));
        SendMessageA(w, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icono));
        SendMessageA(w, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icono));
        // The order counts: the record is loaded, then the rate row is found from it, then the
        // controls are filled. Without the middle step UpdateControls would use row 0 and replace
        // the saved rate with the first of the list.
        setup::CargaInicial(*g_cfg, "");
        for (int m = 0; m < setup::kNumModos; m++) {
            SendDlgItemMessageA(w, setup::kIdMode, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(setup::NombreModo(m)));
        }
        g_rateRow = setup::RateRowInicial(*g_cfg, g_dispositivos);
        UpdateControls(w);
        return TRUE;
    }
    case WM_SYSCOMMAND:
        // The about box the menu names was never part of the program.
        if ((wp & 0xFFF0) == IDM_ABOUTBOX) return TRUE;
        break;
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        const int aviso = HIWORD(wp);
        switch (id) {
        case setup::kIdMode:
            if (aviso == CBN_SELCHANGE) {
                const int fila = static_cast<int>(SendDlgItemMessageA(w, id, CB_GETCURSEL, 0, 0));
                // The mode has already become Wave Out when the box appears; the UpdateControls
                // after it moves the selection to that row.
                if (setup::OnSelchangeMode(*g_cfg, fila, &g_rateRow)) {
                    MessageBoxA(w, setup::kTextoModoDesactivado, setup::kTituloModoDesactivado, MB_OK | MB_ICONINFORMATION);
                }
                UpdateControls(w);
            }
            return TRUE;
        case setup::kIdDevice:
            if (aviso == CBN_SELCHANGE) {
                setup::OnSelchangeDevice(*g_cfg, static_cast<int>(SendDlgItemMessageA(w, id, CB_GETCURSEL, 0, 0)),
                                         &g_rateRow);
                UpdateControls(w);
            }
            return TRUE;
        case setup::kIdSampleRate:
            if (aviso == CBN_SELCHANGE) {
                // Only the row is noted here; UpdateControls turns it into the sample rate.
                g_rateRow = static_cast<int>(SendDlgItemMessageA(w, id, CB_GETCURSEL, 0, 0));
                UpdateControls(w);
            }
            return TRUE;
        case setup::kIdForceBlit:
        case setup::kIdHardwareMouse:
        case setup::kIdFullScreen:
        case setup::kIdLoadGfx:
        case setup::kIdBits16:
        case setup::kIdBits24:
        case setup::kIdBits32:
            if (aviso == BN_CLICKED) {
                // Read after the click, so the box must have changed its own mark by then.
                const bool marcado = IsDlgButtonChecked(w, id) == BST_CHECKED;
                if (setup::AplicaCheck(*g_cfg, id, marcado)) UpdateControls(w);
            }
            return TRUE;
        case setup::kIdKeyboard: {
            // Lives on this stack frame, which is enough because DialogBoxParamA returns only
            // after the dialog has ended. Its destructor frees the device if the dialog has not.
            EstadoTeclado e;
            DialogBoxParamA(g_instancia, MAKEINTRESOURCEA(IDD_TECLADO), w, KeybConfigDlgProc,
                            reinterpret_cast<LPARAM>(&e));
            return TRUE;
        }
        case setup::kIdDirectories:
            DialogBoxParamA(g_instancia, MAKEINTRESOURCEA(IDD_DIRECTORIOS), w, DirectoriesDlgProc, 0);
            return TRUE;
        case setup::kIdSave:
            OnSave(w);
            return TRUE;
        case IDCANCEL:
            // Closing without "Save" writes nothing.
            EndDialog(w, IDCANCEL);
            return TRUE;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return FALSE;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instancia, HINSTANCE, LPSTR, int) {
    g_instancia = instancia;
    // The folder chooser needs COM on this thread.
    CoInitialize(nullptr);
    // Declared outside the dialog call so that it outlives every use through g_cfg; the pointer is
    // cleared once the modal dialog is over.
    CCfgTracker cfg;
    g_cfg = &cfg;
    DialogBoxParamA(instancia, MAKEINTRESOURCEA(IDD_SETUP), nullptr, SetupDlgProc, 0);
    g_cfg = nullptr;
    CoUninitialize();
    return 0;
}
