// The Linux entry point: brings SDL up, runs the shell's start-up, queues key events through an
// SDL event filter and turns the frame loop until the user leaves.
#include <SDL/SDL.h>
#include <signal.h>

#include <cstdlib>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/ritmo.h"
#include "platform/sdl/manejofallos.h"
#include "platform/sdl/sdlinput.h"
#include "platform/system.h"
#include "platform/window.h"
#include "shell/botones.h"
#include "shell/entorno.h"
#include "shell/gmain.h"

namespace {

const char* const kAvisoInicio =
    "V@xor Tracker beta 0.76w\n"
    "This is a beta version: save your work often.";

}  // namespace

void ShowInitMsg() { System::MessageBox_(kAvisoInicio); }

// SDL calls this for every new event while the loop pumps them: 1 keeps the event in SDL's
// queue, 0 drops it. Key events go to the input device; Escape and the close request never reach
// the key queue, they ask the exit question (asked again, it closes); the dialog's keys and
// buttons answer it.
int FilterEvents(const SDL_Event* event) {
    if (!event) return 1;
    CInput* input = GMain::GetInput();
    switch (event->type) {
        case SDL_KEYUP:
            Log.print("keyup\n");
            if (input) input->AddKey(static_cast<unsigned short>(event->key.keysym.sym), false);
            return 1;
        case SDL_QUIT:
            FuncionExit(nullptr);
            return 0;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // The middle button and the wheel press nothing the program reads.
            if (input && (event->button.button == SDL_BUTTON_LEFT || event->button.button == SDL_BUTTON_RIGHT))
                input->AnotaBoton(event->button.x, event->button.y, event->button.button == SDL_BUTTON_RIGHT,
                                  event->type == SDL_MOUSEBUTTONDOWN);
            return 1;
        case SDL_KEYDOWN: {
            const unsigned char caracter = static_cast<unsigned char>(event->key.keysym.unicode & 0xFF);
            if (botones.Editando()) {
                // The key still reaches the queue below; the field only takes its character.
                if (caracter == 13 || caracter == 27) {
                    if (m_pEntorno) m_pEntorno->PonFinEdicionTexto(true);
                } else {
                    botones.TeclaEditada(caracter);
                }
            }
            Log.printf("keydown (%c)\n", caracter);
            if (event->key.keysym.sym == SDLK_ESCAPE) {
                desbloquear = true;
                FuncionExit(nullptr);
                return 1;
            }
            if (input) input->AddKey(static_cast<unsigned short>(event->key.keysym.sym), true);
            return 1;
        }
        default:
            return 1;
    }
}

#ifndef VX_SIN_MAIN
namespace {

// Frame counts from the environment after which a fault is provoked, so that tests can watch a
// fault reach the emergency save: VX_FALLO_TRAS_FRAMES faults the main loop,
// VX_FALLO_MEZCLA_TRAS_FRAMES the next mix pass. Anything but a plain positive number: never.
uint32_t FramesDeEntorno(const char* variable) {
    const char* texto = std::getenv(variable);
    if (!texto || *texto < '1' || *texto > '9') return 0;
    char* fin = nullptr;
    const unsigned long valor = std::strtoul(texto, &fin, 10);
    return (fin && *fin == '\0' && valor <= 0xFFFFFFFFul) ? static_cast<uint32_t>(valor) : 0;
}

void EmergenciaPorFallo(int origen) { GMain::ExitEmergency(origen); }

void FallaAqui() { raise(SIGSEGV); }

bool Activa(const char* variable) {
    const char* v = std::getenv(variable);
    return v && v[0] == '1' && v[1] == '\0';
}

}  // namespace

int main(int, char**) {
    System::MessageBox_(kAvisoInicio);
    // A failed part of SDL shows up later, when the video mode or the sound output is opened.
    SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO);

    GMain::bActived = true;
    GMain::window = CreateMyWindow();
    if (GMain::window) GMain::window->Init(nullptr, 0, nullptr, NombreProg, nullptr);
    GMain::hInstance = nullptr;
    GMain::nCmdShow = 0;

    if (GMain::Init() != 0) {
        Log.print("ERROR: Can't Init program\n");
        GMain::End();
        SDL_Quit();
        delete GMain::window;
        GMain::window = nullptr;
        return 1;
    }

    SDL_EnableUNICODE(1);
    SDL_SetEventFilter(FilterEvents);
    // Installed after SDL, whose own fault handlers would only shut SDL down and lose the song.
    InstalaManejoFallos(EmergenciaPorFallo);
    // Over SDL's own handlers, which would only ask the exit question and never end.
    InstalaFinPorSenyal();

    const uint32_t falloBucle = FramesDeEntorno("VX_FALLO_TRAS_FRAMES");
    const uint32_t falloMezcla = FramesDeEntorno("VX_FALLO_MEZCLA_TRAS_FRAMES");
    // VX_FALLO_EN_GUARDADO=1: the emergency save faults as it begins; VX_FALLO_TRAS_GUARDADO=1:
    // once the backup is written.
    if (Activa("VX_FALLO_EN_GUARDADO")) GMain::fallaAlGuardar = FallaAqui;
    if (Activa("VX_FALLO_TRAS_GUARDADO")) GMain::fallaTrasGuardar = FallaAqui;
    CRitmoFrames ritmo;
    while (!GMain::SalidaPedida()) {
        SDL_PumpEvents();
        ritmo.FrameEmpieza(SDL_GetTicks());
        GMain::MainLoop();
        if (falloBucle != 0 && GMain::numFrames == falloBucle) raise(SIGSEGV);
        if (falloMezcla != 0 && GMain::numFrames == falloMezcla) PideFalloEnMezcla();
        // Asked to end from outside: the song is saved as after a fault, and the program ends.
        if (FinPedidoPorSenyal()) GMain::ExitEmergency(0);
        // SDL 1.2 has no vertical sync: the rest of the frame's time is slept.
        if (const uint32_t espera = ritmo.MsHastaFrame(SDL_GetTicks())) SDL_Delay(espera);
    }
    DesinstalaManejoFallos();

    GMain::End();
    SDL_Quit();
    delete GMain::window;
    GMain::window = nullptr;
    return 0;
}
#endif
