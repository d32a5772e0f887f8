// The application shell of the tracker: start-up, one frame per main-loop turn, shutdown and the
// emergency save. Everything is process-wide, so the class has static members only.
#pragma once

#include <cstdint>

#include "engine/exitemergency.h"
#include "platform/keys.h"
#include "shell/fastfont.h"

// The window title and the name the program shows for itself.
constexpr const char* NombreProg = "V@xor Tracker beta 0.76w";

class CMyWindow;
class CVideo;
class CInput;
class CSuperFile;

// Saves the active song as "backup.vqm" in the start directory and ends the program. The replayer
// holds the one instance and calls it from a fault on the mixing thread.
class CExitEmergency : public IExitEmergency {
public:
    void ExitEmergency(int origen) override;
};

class GMain {
public:
    static constexpr int kLargoDirectorio = 512;
    static constexpr const char* kNombreBackup = "backup.vqm";
    static constexpr const char* kNombreDatos = "V@xor.dat";
    static constexpr const char* kSkinPorDefecto = "Default.vqs";
    static constexpr const char* kEntradaVersionSkin = "skin\\Version076w";

    static CMyWindow* window;
    static void* hInstance;
    static int nCmdShow;
    static CVideo* m_pVideo;
    static CInput* m_pInput;
    static CSuperFile* sfData;
    static CSuperFile* sfSkin;
    static char szDirectorioInicio[kLargoDirectorio];
    static bool bActived;
    static bool bChangeWindowMode;
    static CExitEmergency ExitEmergencyObject;
    static CFastFont FontStd, FontStdBig, FontSmall, FontMini, FontBig, FontBigger;

    // Frames drawn since start-up, and the frame count after which the program asks itself to
    // quit (0 = never; read from VX_SALIR_TRAS_FRAMES so that scripts and tests can run it
    // unattended). VX_EMERGENCIA_TRAS_FRAMES runs the emergency save after that many frames.
    static uint32_t numFrames;
    static uint32_t salirTrasFrames;
    static uint32_t emergenciaTrasFrames;
    // Test hook: called by the emergency save once it has begun, to make the save itself fail
    // (the Windows entry sets it from VX_FALLO_EN_GUARDADO). Null: never.
    static void (*fallaAlGuardar)();
    // Test hook: called once the backup is written, before the screen is released and the
    // message shown, to make what follows the save fail (VX_FALLO_TRAS_GUARDADO). Null: never.
    static void (*fallaTrasGuardar)();

    static int Init();
    static void MainLoop();
    static void Loop();
    static void DrawFrame();
    static void End();
    static void RestartEnviroment() { bChangeWindowMode = true; }
    static void ExitEmergency(int origen);
    static bool IsSkinFile(const char* path);
    // Both write in the start directory; a failure is shown in the alert dialog and returns false.
    static bool SaveConfig();
    static bool SaveEnvelopes();
    static CVideo* GetVideo() { return m_pVideo; }
    static CInput* GetInput() { return m_pInput; }
    static const char* GetDirInicio() { return szDirectorioInicio; }
    [[noreturn]] static void FatalError(const char* texto);
    // Applied to the six fonts in the order FontStd, FontStdBig, FontSmall, FontMini, FontBig,
    // FontBigger.
    static void SetFontsLock(bool lock);
    static void SetFontsVideoPointer(uint8_t* pixels);
    static void SetFontsColor(uint32_t color);
    static void FadeInFX() {}
    static void FadeOutFX() {}

    // The exit request lives in the edit model: the exit dialog's "yes" and the test hooks
    // set it, and the entry point's loop ends when it is set.
    static void PideSalida();
    static bool SalidaPedida();
};

// Set when Escape is pressed: close an open plug-in editor.
extern bool desbloquear;
// Millisecond tick taken after each frame is presented.
extern uint32_t numframeactual;
