#include "shell/gmain.h"

// Before platform/system.h, which takes back the names windows.h turns into macros.
#ifdef _WIN32
#include "platform/win/dxprobe.h"
#include "platform/win/ventana_win.h"
#endif

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engine/bytes.h"
#include "engine/cancion.h"
#include "engine/m3saver.h"
#include "engine/sndplayer.h"
#include "pages/opdisk.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/superfile.h"
#include "platform/system.h"
#include "platform/video.h"
#include "platform/window.h"
#include "shell/cfgtracker.h"
#include "shell/editor.h"
#include "shell/entorno.h"


CMyWindow* GMain::window = nullptr;
void* GMain::hInstance = nullptr;
int GMain::nCmdShow = 0;
CVideo* GMain::m_pVideo = nullptr;
CInput* GMain::m_pInput = nullptr;
CSuperFile* GMain::sfData = nullptr;
CSuperFile* GMain::sfSkin = nullptr;
char GMain::szDirectorioInicio[GMain::kLargoDirectorio] = {};
bool GMain::bActived = false;
bool GMain::bChangeWindowMode = false;
CExitEmergency GMain::ExitEmergencyObject;
CFastFont GMain::FontStd, GMain::FontStdBig, GMain::FontSmall, GMain::FontMini, GMain::FontBig, GMain::FontBigger;
uint32_t GMain::numFrames = 0;
uint32_t GMain::salirTrasFrames = 0;
uint32_t GMain::emergenciaTrasFrames = 0;
void (*GMain::fallaAlGuardar)() = nullptr;
void (*GMain::fallaTrasGuardar)() = nullptr;

bool desbloquear = false;
uint32_t numframeactual = 0;

namespace {

constexpr uint32_t kFlagFullScreen = 4;  // FLAGS bit 2

// A frame count from the environment; anything that is not a plain positive number means never.
uint32_t FramesDeEntorno(const char* variable) {
    const char* texto = std::getenv(variable);
    if (!texto || !*texto) return 0;
    errno = 0;
    char* fin = nullptr;
    unsigned long long valor = std::strtoull(texto, &fin, 10);
    if (errno != 0 || !fin || *fin != '\0' || texto[0] == '-' || valor > 0xFFFFFFFFull) return 0;
    return static_cast<uint32_t>(valor);
}

// Opens a pack; null when its file cannot be opened.
CSuperFile* AbrePack(const char* path) {
    CSuperFile* pack = new (std::nothrow) CSuperFile(path);
    if (pack && !pack->IsOpen()) {
        delete pack;
        pack = nullptr;
    }
    return pack;
}

// Whether the video device has a screen to draw on. Only the Windows device can come up without
// one (its display set-up may fail); the SDL device ends its start-up itself.
bool PantallaLista() {
#ifdef _WIN32
    int pitch = 0;
    void* pixeles = GMain::m_pVideo ? GMain::m_pVideo->Lock(&pitch) : nullptr;
    if (!pixeles) return false;
    GMain::m_pVideo->UnLock();
#endif
    return true;
}

void FallaArranque(const char* texto) {
    System::MessageBox_(texto);
    System::exit(1);
}

// The current directory around a visit to the start directory. The disk page may have wandered
// deeper than the start directory's 512 bytes, so this keeps a longer path; one that still does
// not fit is not restored (changing to an empty or cut path would land somewhere else).
class DirectorioGuardado {
public:
    DirectorioGuardado() { leido = System::GetCurrentDir(sizeof ruta, ruta); }
    void Restaura() const {
        if (leido) System::SetCurrentDir(ruta);
    }

private:
    char ruta[4096];
    bool leido;
};

}  // namespace

void CExitEmergency::ExitEmergency(int origen) { GMain::ExitEmergency(origen); }

int GMain::Init() {
    if (bChangeWindowMode) {
        if (!m_pVideo) m_pVideo = CreateVideoDevice();
        if (!m_pInput) m_pInput = CreateInputDevice();
        DirectorioGuardado actual;
        System::SetCurrentDir(szDirectorioInicio);
        if (m_pEntorno) {
            m_pEntorno->Uninit(true);
            m_pEntorno->Init();
        }
        actual.Restaura();
        bChangeWindowMode = false;
        // Neither mode could be set up again: the song is saved before the program ends.
        if (!PantallaLista()) ExitEmergency(0);
        return 0;
    }

    if (!g_pCfgTracker) g_pCfgTracker = new CCfgTracker();
    if (!m_pSndPlayer) m_pSndPlayer = new C_SndPlayer();
    if (!m_pEntorno) m_pEntorno = new C_EntornoTracker();
    if (!m_pEditor) m_pEditor = new C_Editor();

    if (!m_pVideo) m_pVideo = CreateVideoDevice();
    if (!m_pInput) m_pInput = CreateInputDevice();

    // Every file the program keeps for itself is found again through this path, so a start
    // directory whose path does not fit is refused rather than cut or left empty.
    if (!System::GetCurrentDir(kLargoDirectorio, szDirectorioInicio))
        FallaArranque("Can't read the start directory: its path is too long\n");

    salirTrasFrames = FramesDeEntorno("VX_SALIR_TRAS_FRAMES");
    emergenciaTrasFrames = FramesDeEntorno("VX_EMERGENCIA_TRAS_FRAMES");

    sfData = AbrePack(kNombreDatos);
    if (!sfData) FallaArranque("Can't open V@xor.dat file\n");
#ifdef _WIN32
    {
        uint32_t version = 0, plataforma = 0;
        ProbeDirectXVersion(&version, &plataforma);
    }
#endif

    Log.print("* Starting m_pSndPlayer->..\n");
    if (g_pCfgTracker->Load(kNombreCfg, kNombreKeyb) != 0)
        FallaArranque("ERROR: can't open config file. Use Config Utility");

    char ruta[32 + kLongTextoCfg] = {};
    g_pCfgTracker->skin[kLongTextoCfg - 1] = '\0';
    std::snprintf(ruta, sizeof ruta, "Skins/%s", g_pCfgTracker->skin);
    if (IsSkinFile(ruta)) sfSkin = AbrePack(ruta);
    if (!sfSkin) {
        // A configured skin that is missing or not a skin falls back to the default silently.
        std::snprintf(g_pCfgTracker->skin, kLongTextoCfg, "%s", kSkinPorDefecto);
        std::snprintf(ruta, sizeof ruta, "Skins/%s", kSkinPorDefecto);
        if (!IsSkinFile(ruta)) FallaArranque("Default skin file corrupted\n");
        sfSkin = AbrePack(ruta);
        if (!sfSkin) FallaArranque("Can't open Default skin file\n");
    }

    void* hwnd = window ? window->GetHWnd() : nullptr;
    const char device = static_cast<char>(static_cast<int8_t>(g_pCfgTracker->numDevice & 0xFF));
#ifdef _WIN32
    const int driver = DriverDeModo(g_pCfgTracker->mode);
#else
    const int driver = 2;
#endif
    if (m_pSndPlayer->Init(hwnd, driver, device, &ExitEmergencyObject,
                           static_cast<uint32_t>(g_pCfgTracker->sampleRate)) != 0) {
        Log.print("*ERROR starting m_pSndPlayer->\n");
        FallaArranque("Can't init sound. Try with other configuration.");
    }
    Log.print("* SndPlayer started\n");
    m_pSndPlayer->GrabaInfo();
    Log.print("* Starting Mixer Engine...\n");
    m_pSndPlayer->SetMixerEngine(true);

    Log.print("* Starting Enviroment...\n");
    m_pEntorno->Init();
    if (!PantallaLista()) FallaArranque("Can't init video. Try with other configuration.");
    Log.print("* Enviroment started\n");

    m_pSndPlayer->Stop(false, 0);
    m_pSndPlayer->SetMixerEngine(false);
    m_pSndPlayer->ActivaCancion(nullptr);
    m_pSndPlayer->SetMixerEngine(true);

    bChangeWindowMode = false;
    return 0;
}

void GMain::MainLoop() {
    if (bChangeWindowMode) {
        if (g_pCfgTracker) g_pCfgTracker->flags ^= kFlagFullScreen;
        Init();
        return;
    }
    if (bActived) {
        Loop();
    } else {
        // Minimised: no frame reads the mouse, so what it noted meanwhile is dropped.
        if (m_pInput) m_pInput->DescartaCambiosRaton();
        System::WaitMessage();
    }
}

void GMain::Loop() {
    if (m_pVideo && m_pVideo->IsWrongMode() && m_pEntorno) {
        m_pEntorno->Uninit(false);
        m_pEntorno->Init();
    }
    DrawFrame();
    // The editor's window is painted here, not by its plug-in: without it the editor shows
    // nothing until an input message reaches it. Builds without that window have no hook.
    if (m_pEditor && m_pEditor->DameEditorPluginAbierto()) m_pEditor->RepintaEditorPlugin();
    // A full-screen plug-in editor draws itself; the frame is not presented over it.
    const bool editorplugin = m_pEditor && m_pEditor->DameEditorPluginAbierto();
    if (m_pVideo && !(m_pEntorno && m_pEntorno->DameFullScreen() && editorplugin)) m_pVideo->Flip();
    numframeactual = System::GetTickCount();
    // Disk work runs here, after the frame is presented, never in the middle of drawing.
    if (m_pEditor) {
        if (m_pEditor->DameGrabaPendiente()) {
            GrabarDatos();
        } else if (m_pEditor->DameCargaPendiente()) {
            cargando = true;
            CreaThread();
        }
        m_pEditor->PonGrabaPendiente(false);
        m_pEditor->PonCargaPendiente(false);
    }
    ++numFrames;
    if (emergenciaTrasFrames != 0 && numFrames >= emergenciaTrasFrames) ExitEmergency(0);
    if (salirTrasFrames != 0 && numFrames >= salirTrasFrames) PideSalida();
}

void GMain::DrawFrame() {
    static bool bPrimera = true;
    if (!m_pEntorno) return;
    if (m_pEditor && m_pEditor->DameEditorPluginAbierto()) {
        // The mouse is not read while the editor is open: a click on the tracker's window made
        // then is dropped, not replayed where it was once the editor closes.
        if (m_pInput) m_pInput->DescartaCambiosRaton();
        if (bPrimera) {
            if (m_pVideo) m_pVideo->MuestraPrimaria();
            m_pEditor->BloqueaEdit(window ? window->GetHWnd() : nullptr);
        }
        if (desbloquear) {
            desbloquear = false;
            m_pEditor->PonEditorPluginAbierto(false);
            m_pEditor->BloqueaCloseEdit();
        } else {
            m_pEditor->BloqueaIdle();
            m_pEntorno->ActualizaTeclas();
        }
        bPrimera = false;
        return;
    }
    bPrimera = true;
    m_pEntorno->ActualizaTeclas();
    m_pEntorno->ActualizaRaton();
    m_pEntorno->Dibuja();
}

void GMain::End() {
    // An open plug-in editor belongs to an effect or synth that the replayer frees below, and to
    // the window the environment releases: it is closed first, while both are there.
    if (m_pEditor) m_pEditor->CierraEditorPlugin();
    if (m_pEntorno) m_pEntorno->EfectoFinal();
    System::Sleep(1500);

    delete sfSkin;
    sfSkin = nullptr;
    delete sfData;
    sfData = nullptr;

    if (m_pEntorno) {
        m_pEntorno->Uninit(false);
    } else {
        if (m_pVideo) m_pVideo->Uninit();
        if (m_pInput) m_pInput->Uninit();
    }
    delete m_pInput;
    m_pInput = nullptr;
    delete m_pVideo;
    m_pVideo = nullptr;

    Log.print("* Shutting down....\n");
    if (m_pSndPlayer) {
        m_pSndPlayer->SetMixerEngine(false);
        m_pSndPlayer->UnInit();
    }
    Log.close();

    delete m_pEditor;
    m_pEditor = nullptr;
    delete m_pEntorno;
    m_pEntorno = nullptr;
    delete m_pSndPlayer;
    m_pSndPlayer = nullptr;
    if (g_pCfgTracker) g_pCfgTracker->End();
    delete g_pCfgTracker;
    g_pCfgTracker = nullptr;
}

void GMain::PideSalida() {
    if (m_pEditor) m_pEditor->PonSalir(true);
}

bool GMain::SalidaPedida() { return m_pEditor && m_pEditor->DameSalir(); }

void GMain::ExitEmergency(int origen) {
    // Only the first caller saves; a second one, from any thread, returns at once. The guard
    // also marks the caller as the thread saving, so a fault in the save ends the program.
    if (!System::EmpiezaEmergencia()) return;

    System::SetCurrentDir(szDirectorioInicio);
    if (fallaAlGuardar) fallaAlGuardar();
    C_Cancion* cancion = m_pSndPlayer ? m_pSndPlayer->DameCancionActiva() : nullptr;
    CM3Saver saver;
    // The saver writes a temporary file and renames it, so an older backup survives a failure.
    const bool guardado = cancion && saver.Save(kNombreBackup, cancion) == 0;
    System::EmergenciaGuardada(guardado);
    if (fallaTrasGuardar) fallaTrasGuardar();

    if (m_pEntorno) m_pEntorno->UnInitEmergency();
    if (origen == 0 && m_pSndPlayer) m_pSndPlayer->SetMixerEngine(false);

    System::MessageBox_(guardado ? "Internal error, backup.vqm saved"
                                 : "Internal error, backup.vqm could not be saved");
    System::exit(1);
}

bool GMain::IsSkinFile(const char* path) {
    if (!path) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    unsigned char cuenta[4];
    char nombre[16];
    const size_t largo = std::strlen(kEntradaVersionSkin);
    const bool leido = std::fread(cuenta, 1, sizeof cuenta, f) == sizeof cuenta &&
                       std::fread(nombre, 1, largo, f) == largo;
    std::fclose(f);
    return leido && std::memcmp(nombre, kEntradaVersionSkin, largo) == 0;
}

bool GMain::SaveConfig() {
    if (!g_pCfgTracker) return false;
    DirectorioGuardado actual;
    System::SetCurrentDir(szDirectorioInicio);
    const bool ok = g_pCfgTracker->Save(kNombreCfg, kNombreKeyb) == 0;
    actual.Restaura();
    if (!ok) {
        std::string texto = g_pCfgTracker->DameError();
        if (!texto.empty()) texto[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(texto[0])));
        MuestraAviso(texto.empty() ? "The configuration could not be saved" : texto.c_str());
    }
    return ok;
}

namespace {
CFastFont* const kFuentes[] = {&GMain::FontStd,  &GMain::FontStdBig, &GMain::FontSmall,
                               &GMain::FontMini, &GMain::FontBig,    &GMain::FontBigger};
}  // namespace

void GMain::SetFontsLock(bool lock) {
    for (CFastFont* f : kFuentes) f->SetLock(lock);
}

void GMain::SetFontsVideoPointer(uint8_t* pixels) {
    for (CFastFont* f : kFuentes) f->SetVideoPointer(pixels);
}

void GMain::SetFontsColor(uint32_t color) {
    for (CFastFont* f : kFuentes) f->SetColor(color);
}

bool GMain::SaveEnvelopes() {
    if (!m_pEditor) return false;
    DirectorioGuardado actual;
    System::SetCurrentDir(szDirectorioInicio);
    const bool ok = m_pEditor->SalvarEnvMemorias();
    actual.Restaura();
    if (!ok) {
        std::string texto = "Can't write Env.cfg";
        if (*DameErrorGuardado()) texto += std::string(": ") + DameErrorGuardado();
        MuestraAviso(texto.c_str());
    }
    return ok;
}

void GMain::FatalError(const char* texto) {
    System::MessageBox_(texto);
    System::exit(1);
}
