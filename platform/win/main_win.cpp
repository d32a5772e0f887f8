// The Windows entry point: the start-up notice, the main window, the shell's start-up, then a
// message loop that takes every waiting message and draws a frame when one is due.
#include <windows.h>
#include <mmsystem.h>
#include <process.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/ritmo.h"
#include "platform/system.h"
#include "platform/video.h"
#include "platform/win/ddvideo_win.h"
#include "platform/win/fallos_win.h"
#include "platform/win/system_win.h"
#include "platform/win/ventana_win.h"
#include "plugins/host/biblioteca.h"
#include "plugins/host/rutasplugin.h"
#include "shell/cfgtracker.h"
#include "shell/gmain.h"

namespace {

const char* const kAvisoInicio =
    "V@xor Tracker beta 0.76w\n"
    "This is a beta version: save your work often.";

// Frame counts from the environment after which tests make something happen: a fault in the
// frame (VX_FALLO_TRAS_FRAMES), a stack overflow there (VX_PILA_TRAS_FRAMES), a fault in the next
// mix pass (VX_FALLO_MEZCLA_TRAS_FRAMES), a switch between full screen and a window
// (VX_CAMBIO_VENTANA_TRAS_FRAMES). Anything but a plain positive number: never.
uint32_t FramesDeEntorno(const char* variable) {
    const char* texto = std::getenv(variable);
    if (!texto || *texto < '1' || *texto > '9') return 0;
    char* fin = nullptr;
    const unsigned long long valor = std::strtoull(texto, &fin, 10);
    return (fin && *fin == '\0' && valor <= 0xFFFFFFFFull) ? static_cast<uint32_t>(valor) : 0;
}

void EmergenciaPorFallo(int origen) { GMain::ExitEmergency(origen); }

// The end of the program, whatever its code: the C library's own end (static destructors, its
// streams flushed), then the process ends itself (TerminaProceso: under wine, returning from
// WinMain would end through ExitProcess, which can leave the process waiting until wine kills it).
[[noreturn]] void Termina(unsigned codigo) {
    _cexit();
    TerminaProceso(codigo);
}

// The program's own plug-in folder, then the configured effect and synth folders.
void PonCarpetas() {
    std::vector<std::string> carpetas;
    char exe[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
        std::string ruta(exe, n);
        const size_t barra = ruta.find_last_of("\\/");
        if (barra != std::string::npos) carpetas.push_back(ruta.substr(0, barra) + "\\Plugins");
    }
    if (g_pCfgTracker) {
        for (int d : {4, 3}) {  // DIRECTORY_FX, DIRECTORY_SYNTH
            const char* dir = g_pCfgTracker->directories[d];
            if (dir[0]) carpetas.emplace_back(dir);
        }
    }
    PonCarpetasPlugins(carpetas);
}

}  // namespace

void ShowInitMsg() { MuestraDialogo(kAvisoInicio, NombreProg, MB_ICONINFORMATION); }

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int mostrar) {
    // Before anything loads DirectDraw.
    const bool gdiwine = EligeRenderizadorWine();
    Log.print("* Init program...\n");
    if (gdiwine) Log.print("* wine: DirectDraw on its GDI renderer\n");
    ShowInitMsg();
    PreparaCargaBibliotecas();

    GMain::window = CreateMyWindow();
    if (GMain::window)
        GMain::window->Init(instance, mostrar, reinterpret_cast<void*>(&WndProc), NombreProg, "MI_IDI_ICON2");
    GMain::hInstance = instance;
    GMain::nCmdShow = mostrar;

    // Installed before the mixing starts; faults outside the frame and the mix pass pass on.
    InstalaGuardaFallos(EmergenciaPorFallo);
    MarcaHiloPrincipal();

    // Without a window neither DirectDraw nor DirectInput can be set up: the notice has been
    // shown, the start-up ends here.
    if (!GMain::window || !GMain::window->GetHWnd() || GMain::Init() != 0) {
        Log.print("ERROR: Can't Init program\n");
        GMain::End();
        delete GMain::window;
        GMain::window = nullptr;
        Termina(1);
    }
    PonCarpetas();

    const uint32_t falloBucle = FramesDeEntorno("VX_FALLO_TRAS_FRAMES");
    const uint32_t falloMezcla = FramesDeEntorno("VX_FALLO_MEZCLA_TRAS_FRAMES");
    const uint32_t falloPila = FramesDeEntorno("VX_PILA_TRAS_FRAMES");
    const uint32_t cambioVentana = FramesDeEntorno("VX_CAMBIO_VENTANA_TRAS_FRAMES");
    // VX_FALLO_EN_GUARDADO=1: the emergency save faults as it begins; VX_FALLO_TRAS_GUARDADO=1:
    // once the backup is written.
    if (const char* v = std::getenv("VX_FALLO_EN_GUARDADO"); v && std::strcmp(v, "1") == 0)
        GMain::fallaAlGuardar = ProvocaFallo;
    if (const char* v = std::getenv("VX_FALLO_TRAS_GUARDADO"); v && std::strcmp(v, "1") == 0)
        GMain::fallaTrasGuardar = ProvocaFallo;
    MSG msg;
    CRitmoFrames ritmo;
    while (!GMain::SalidaPedida()) {
        // The emergency save of the mixing thread is done and asks for the end. The screen is let
        // go first (a full-screen mode gives the display back).
        if (SalidaPedidaDesdeOtroHilo()) {
            if (CVideo* video = GMain::GetVideo()) video->Uninit();
            std::fflush(nullptr);
            TerminaProceso(1);
        }
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            continue;
        }
        // Nothing waits: until the next frame is due, sleep, woken early by any message.
        if (const uint32_t espera = ritmo.MsHastaFrame(timeGetTime())) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, espera, QS_ALLINPUT);
            continue;
        }
        ritmo.FrameEmpieza(timeGetTime());
        ZonaGuardada zona(0);
        const uint32_t antes = GMain::numFrames;
        GMain::MainLoop();
        if (GMain::numFrames != antes) {
            if (falloBucle != 0 && GMain::numFrames == falloBucle) ProvocaFallo();
            if (falloMezcla != 0 && GMain::numFrames == falloMezcla) PideFalloEnMezcla();
            if (falloPila != 0 && GMain::numFrames == falloPila) DesbordaPila();
            if (cambioVentana != 0 && GMain::numFrames == cambioVentana) GMain::RestartEnviroment();
        }
    }

    GMain::End();
    delete GMain::window;
    GMain::window = nullptr;
    Termina(0);
}
