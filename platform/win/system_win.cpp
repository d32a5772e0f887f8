// System over Win32.
#include <windows.h>
#include <mmsystem.h>

#include "platform/system.h"
#include "platform/win/system_win.h"
#include "platform/win/fallos_win.h"
#include "platform/win/sound_win.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const BusquedaWinApi kBusquedaSistema = {&FindFirstFileA, &FindNextFileA, &::FindClose};
const BusquedaWinApi* g_busquedaApi = &kBusquedaSistema;

// The one search in progress.
HANDLE g_busqueda = INVALID_HANDLE_VALUE;

void Rellena(const WIN32_FIND_DATAA& d, CFileAttribs* out) {
    out->directorio = (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
    out->tamalto = d.nFileSizeHigh;
    out->tambajo = d.nFileSizeLow;
    std::strncpy(out->nombre, d.cFileName, sizeof out->nombre - 1);
    out->nombre[sizeof out->nombre - 1] = '\0';
}

}  // namespace

const BusquedaWinApi& BusquedaWinApiSistema() { return kBusquedaSistema; }
void UsaBusquedaWinApi(const BusquedaWinApi* api) { g_busquedaApi = api ? api : &kBusquedaSistema; }

uint32_t System::GetTickCount() { return timeGetTime(); }

namespace {
std::atomic<DWORD> g_hiloPrincipal{0};
std::atomic<bool> g_salidaPedida{false};
// How long another thread waits for the main thread to end the process before doing it itself
// (the main thread may be waiting for something the ending thread holds).
constexpr int kEsperaSalidaMs = 5000;
}  // namespace

void MarcaHiloPrincipal() { g_hiloPrincipal.store(GetCurrentThreadId()); }

bool SalidaPedidaDesdeOtroHilo() { return g_salidaPedida.load(); }

void TerminaProceso(unsigned codigo) {
    TerminateProcess(GetCurrentProcess(), codigo);
    ExitProcess(codigo);  // only if the system refused to end the process on itself
}

// From the mixing thread too, while the main loop may still run: no static destructors.
void System::exit(int) {
    // The waveOut driver's destructor will not run: give the device its volume back here.
    RestauraVolumenesWaveOut();
    // The main thread ends the process itself when it can, after letting the screen go (see
    // main_win.cpp); another thread only asks it to, and ends the process after a while if the
    // main thread cannot (it may be waiting for something the ending thread holds).
    const DWORD principal = g_hiloPrincipal.load();
    if (principal != 0 && principal != GetCurrentThreadId()) {
        g_salidaPedida.store(true);
        PostThreadMessageA(principal, WM_NULL, 0, 0);
        for (int ms = 0; ms < kEsperaSalidaMs; ms += 10) ::Sleep(10);
        TerminaProceso(1);
    }
    std::fflush(nullptr);
    TerminaProceso(1);
}

void System::SetCurrentDir(const char* path) {
    if (path) SetCurrentDirectoryA(path);
}

bool System::GetCurrentDir(int size, char* buffer) {
    if (!buffer || size <= 0) return false;
    const DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(size), buffer);
    if (n > 0 && n < static_cast<DWORD>(size)) return true;
    buffer[0] = '\0';
    return false;
}

bool System::FindFirstFile_(const char* patron, CFileAttribs* out) {
    // A second search without FindClose would otherwise leak the first one's handle.
    FindClose();
    if (!patron || !out) return false;
    WIN32_FIND_DATAA d;
    g_busqueda = g_busquedaApi->first(patron, &d);
    if (g_busqueda == INVALID_HANDLE_VALUE) return false;
    Rellena(d, out);
    return true;
}

bool System::FindNextFile_(CFileAttribs* out) {
    if (g_busqueda == INVALID_HANDLE_VALUE || !out) return false;
    WIN32_FIND_DATAA d;
    if (!g_busquedaApi->next(g_busqueda, &d)) return false;
    Rellena(d, out);
    return true;
}

void System::FindClose() {
    if (g_busqueda == INVALID_HANDLE_VALUE) return;
    g_busquedaApi->close(g_busqueda);
    g_busqueda = INVALID_HANDLE_VALUE;
}

uint32_t System::GetLogicalDrives() { return ::GetLogicalDrives(); }

void System::Sleep(uint32_t ms) { ::Sleep(ms); }

long System::InterlockedIncrement(long volatile* valor) {
    if (!valor) return 0;
    return _InterlockedIncrement(valor);
}

int System::GetBPPDesktop() {
    HDC dc = GetDC(nullptr);
    if (!dc) return 0;
    const int bpp = GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(nullptr, dc);
    return bpp;
}

int MuestraDialogo(const char* texto, const char* titulo, unsigned tipo) {
    if (!texto) texto = "";
    if (!titulo) titulo = "";
    const char* registro = std::getenv("VX_DIALOGOS");
    if (registro && *registro) {
        if (FILE* f = std::fopen(registro, "ab")) {
            std::fprintf(f, "[%s] %s\n", titulo, texto);
            std::fclose(f);
        }
        return IDOK;
    }
    return MessageBoxA(nullptr, texto, titulo, tipo);
}

void System::MessageBox_(const char* texto) { MuestraDialogo(texto, "", MB_OK); }

int System::StriCmp(const char* a, const char* b) {
    if (a == b) return 0;
    if (!a) return -1;
    if (!b) return 1;
    return lstrcmpiA(a, b);
}

void System::WaitMessage() { ::WaitMessage(); }

bool System::EmpiezaEmergencia() { return EmpiezaSalvado(); }

void System::EmergenciaGuardada(bool guardado) { SalvadoHecho(guardado); }
