// The input plug-in: the record the player reads, its callbacks, and the decode thread that
// hands the engine's blocks to the player's output plug-in.
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "plugins/host/rutasplugin.h"
#include "winamp/modulo.h"
#include "winamp/tiempos.h"
#include "winamp/winamp_layer.h"

namespace {

using VexorWinamp::CModuloVexor;

// Lives as long as the process: the player may unload the library without calling Quit, and a
// replayer torn down from the loader's lock could wait on threads that cannot run.
CModuloVexor& Modulo() {
    // Only the pointer is static, so no destructor runs at exit. The object outlives PluginQuit,
    // which drops just the replayer inside it; a later PluginInit builds a new one in the same
    // object.
    static CModuloVexor* modulo = new CModuloVexor;
    return *modulo;
}

// Holds only the answer for PluginIsPaused. The decode loop does not read it: pausing itself is
// left to the output's Pause.
std::atomic<int> g_pausado{0};
std::atomic<int> g_kill{0};
// Non-null from PluginPlay until PluginStop, even when the thread has already left by itself at
// the end of the song: the handle still has to be closed.
HANDLE g_hilo = nullptr;

// Declared ahead because the code above the record uses it, while its initialiser needs the
// callbacks defined first.
extern In_Module g_mod;

Out_Module* Salida() { return g_mod.outMod; }

// The output plug-in and the analysers as the decode loop sees them. Entries the player left
// empty are skipped.
class SalidaWinamp : public VexorWinamp::ISalidaReproductor {
public:
    // A missing entry answers 0, less than a block, so Paso mixes nothing and asks for a 20 ms
    // sleep.
    int CanWrite() override { return Salida() && Salida()->CanWrite ? Salida()->CanWrite() : 0; }
    int IsPlaying() override { return Salida() && Salida()->IsPlaying ? Salida()->IsPlaying() : 0; }
    int Write(char* datos, int bytes) override {
        return Salida() && Salida()->Write ? Salida()->Write(datos, bytes) : 0;
    }
    void Flush(int ms) override {
        if (Salida() && Salida()->Flush) Salida()->Flush(ms);
    }
    int DspActivo() override { return g_mod.dsp_isactive ? g_mod.dsp_isactive() : 0; }
    int DspMuestras(int16_t* muestras, int frames) override {
        if (!g_mod.dsp_dosamples) return frames;
        return g_mod.dsp_dosamples(reinterpret_cast<short*>(muestras), frames, 16, 2, VexorWinamp::kRate);
    }
    void AnyadeAnalisis(int16_t* muestras, int ms) override {
        // The analysers take channels before bits (2, 16); dsp_dosamples above takes bits before
        // channels (16, 2).
        if (g_mod.SAAddPCMData) g_mod.SAAddPCMData(muestras, 2, 16, ms);
        if (g_mod.VSAAddPCMData) g_mod.VSAAddPCMData(muestras, 2, 16, ms);
    }
    // Posted, not sent: a send would wait for the window's thread, which may itself be waiting in
    // PluginStop for this one.
    void FinFichero() override { PostMessageA(g_mod.hMainWindow, WM_WA_MPEG_EOF, 0, 0); }
};

DWORD WINAPI DecodeThread(LPVOID parametro) {
    auto* kill = static_cast<std::atomic<int>*>(parametro);
    SalidaWinamp salida;
    // The flag is read once a turn, so a stop waits for at most one Paso and its sleep, 20 ms at
    // the longest.
    while (!kill->load()) {
        const int r = Modulo().Paso(salida);
        if (r == CModuloVexor::kSalir) break;
        if (r > 0) Sleep(static_cast<DWORD>(r));
    }
    return 0;
}

// Libraries a module names come only from the plug-in's own folder and the "Plugins" folder
// beside it: never from the module's folder, the working folder or the network.
void PonCarpetasDeConfianza() {
    HMODULE propio = nullptr;
    // The address of a function in this library finds the library's own handle, not the program's.
    // The reference count is left alone, so nothing has to be released.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&PonCarpetasDeConfianza), &propio)) {
        PonCarpetasPlugins({});
        return;
    }
    char ruta[4 * MAX_PATH];
    const DWORD n = GetModuleFileNameA(propio, ruta, sizeof ruta);
    // A result equal to the buffer size means the path was cut. It is treated like a failure: the
    // empty string has no separator, and the folder list ends up empty.
    std::string carpeta = n > 0 && n < sizeof ruta ? std::string(ruta, n) : std::string();
    const size_t barra = carpeta.find_last_of("\\/");
    if (barra == std::string::npos) {
        PonCarpetasPlugins({});
        return;
    }
    // "C:\P\in.dll" becomes "C:\P", which gives the list "C:\P\Plugins", then "C:\P".
    carpeta.resize(barra);
    PonCarpetasPlugins({carpeta + "\\Plugins", carpeta});
}

void VX_WINAMP_CALL PluginConfig(HWND parent) { MessageBoxA(parent, "No configuration.", "Configuration", MB_OK); }

void VX_WINAMP_CALL PluginAbout(HWND parent) {
    MessageBoxA(parent,
                "V@xor Tracker Winamp plugin v0.76\n\n"
                "Plays V@xor Tracker modules (*.VQM) with the tracker's own sound engine.\n\n"
                "By the V@xor Tracker team\nhttps://vaxor-tracker.example/",
                "About V@xor Tracker Winamp plugin", MB_OK);
}

void VX_WINAMP_CALL PluginInit() {
    PonCarpetasDeConfianza();
    Modulo().Init();
}

void VX_WINAMP_CALL PluginStop();

void VX_WINAMP_CALL PluginQuit() {
    // The thread must be gone first: Quit deletes the replayer that Paso works with.
    if (g_hilo) PluginStop();
    Modulo().Quit();
}

void VX_WINAMP_CALL PluginGetFileInfo(const char* file, char* title, int* length_in_ms) {
    std::string titulo;
    int ms = 0;
    Modulo().InfoFichero(file, titulo, ms);
    VexorWinamp::CopiaTitulo(title, titulo);
    if (length_in_ms) *length_in_ms = ms;
}

int VX_WINAMP_CALL PluginInfoBox(const char*, HWND parent) {
    MessageBoxA(parent, "Vexor Tracker Winamp plugin", "VEXOR TRACKER Winamp plugin", MB_OK);
    return 0;
}

// 0 claims no file here, leaving the choice to the extension list in the record.
int VX_WINAMP_CALL PluginIsOurFile(const char*) { return 0; }

int VX_WINAMP_CALL PluginPlay(const char* fn) {
    // A player that starts a file without stopping the last one first.
    if (g_hilo) PluginStop();
    // Runs with no decode thread alive, since it loads and restarts the replayer that thread uses.
    // For the same file it leaves a seek to 0 pending, which the new thread's first Paso carries
    // out.
    if (Modulo().Prepara(fn) != CModuloVexor::kPreparado) return -1;
    g_pausado.store(0);
    Out_Module* out = Salida();
    if (!out || !out->Open) return 1;
    const int latencia = out->Open(VexorWinamp::kRate, 2, 16, -1, -1);
    if (latencia < 0) return 1;
    // 44100 frames x 2 channels x 16 bits = 1411200 bits a second, shown as 1411 kbps and 44 kHz.
    if (g_mod.SetInfo) g_mod.SetInfo(1411, 44, 2, 1);
    if (g_mod.SAVSAInit) g_mod.SAVSAInit(latencia, VexorWinamp::kRate);
    if (g_mod.VSASetInfo) g_mod.VSASetInfo(VexorWinamp::kRate, 2);
    // -666 keeps the volume the output has.
    if (out->SetVolume) out->SetVolume(-666);
    // PluginStop leaves the flag at 1; unless it is cleared before the thread exists, the new
    // thread could leave at once.
    g_kill.store(0);
    g_hilo = CreateThread(nullptr, 0, DecodeThread, &g_kill, 0, nullptr);
    // Undoes Open and SAVSAInit, as no thread will feed them.
    if (!g_hilo) {
        if (out->Close) out->Close();
        if (g_mod.SAVSADeInit) g_mod.SAVSADeInit();
        return 1;
    }
    return 0;
}

void VX_WINAMP_CALL PluginPause() {
    g_pausado.store(1);
    if (Salida() && Salida()->Pause) Salida()->Pause(1);
}

void VX_WINAMP_CALL PluginUnPause() {
    g_pausado.store(0);
    if (Salida() && Salida()->Pause) Salida()->Pause(0);
}

int VX_WINAMP_CALL PluginIsPaused() { return g_pausado.load(); }

void VX_WINAMP_CALL PluginStop() {
    if (g_hilo) {
        g_kill.store(1);
        // The output is closed only after this wait, because the thread may be writing to it until
        // then.
        if (WaitForSingleObject(g_hilo, INFINITE) != WAIT_OBJECT_0) {
            MessageBoxA(g_mod.hMainWindow, "error asking thread to die!\n", "error killing decode thread", MB_OK);
            TerminateThread(g_hilo, 0);
        }
        CloseHandle(g_hilo);
        g_hilo = nullptr;
    }
    if (Salida() && Salida()->Close) Salida()->Close();
    if (g_mod.SAVSADeInit) g_mod.SAVSADeInit();
}

int VX_WINAMP_CALL PluginGetLength() { return Modulo().DameLongitudMs(); }

int VX_WINAMP_CALL PluginGetOutputTime() {
    // The module counts frames handed to the output, which run ahead of what is heard. With 5000
    // ms counted, 5200 written and 4800 played, the answer is 4600.
    int ms = Modulo().DamePosicionMs();
    Out_Module* out = Salida();
    if (out && out->GetOutputTime && out->GetWrittenTime) ms += out->GetOutputTime() - out->GetWrittenTime();
    return ms;
}

// Only leaves a request; the decode thread does the seek in its next Paso. A newer request
// replaces one not yet taken.
void VX_WINAMP_CALL PluginSetOutputTime(int time_in_ms) { Modulo().PideSeek(time_in_ms); }

void VX_WINAMP_CALL PluginSetVolume(int volume) {
    if (Salida() && Salida()->SetVolume) Salida()->SetVolume(volume);
}

void VX_WINAMP_CALL PluginSetPan(int pan) {
    if (Salida() && Salida()->SetPan) Salida()->SetPan(pan);
}

void VX_WINAMP_CALL PluginEQSet(int, char[10], int) {}

char g_descripcion[] = "V@xor Tracker Winamp plugin v0.76 ";
// The literal's own terminator follows the last \0, giving the empty text that ends the list.
char g_extensiones[] = "VQM\0Vexor Module (*.VQM)\0";

// Filled by position, so the entries must keep the order of In_Module. The null ones wait for the
// player, which is why the callbacks test them before each call.
In_Module g_mod = {
    IN_VER,
    g_descripcion,
    nullptr,  // hMainWindow
    nullptr,  // hDllInstance
    g_extensiones,
    1,  // is_seekable
    1,  // UsesOutputPlug
    PluginConfig,
    PluginAbout,
    PluginInit,
    PluginQuit,
    PluginGetFileInfo,
    PluginInfoBox,
    PluginIsOurFile,
    PluginPlay,
    PluginPause,
    PluginUnPause,
    PluginIsPaused,
    PluginStop,
    PluginGetLength,
    PluginGetOutputTime,
    PluginSetOutputTime,
    PluginSetVolume,
    PluginSetPan,
    nullptr,  // SAVSAInit
    nullptr,  // SAVSADeInit
    nullptr,  // SAAddPCMData
    nullptr,  // SAGetMode
    nullptr,  // SAAdd
    nullptr,  // VSAAddPCMData
    nullptr,  // VSAGetMode
    nullptr,  // VSAAdd
    nullptr,  // VSASetInfo
    nullptr,  // dsp_isactive
    nullptr,  // dsp_dosamples
    PluginEQSet,
    nullptr,  // SetInfo
    nullptr,  // outMod
};

}  // namespace

// Outside the unnamed namespace and extern "C", so the name can be exported unmangled. The player
// gets the record itself, not a copy, and what it fills in is what the callbacks read.
extern "C" In_Module* VX_WINAMP_CALL winampGetInModule2() { return &g_mod; }
