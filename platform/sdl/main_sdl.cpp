// The Linux entry point: brings SDL up, runs the shell's start-up, queues key events through an
// SDL event filter and turns the frame loop until the user leaves.
#include <SDL/SDL.h>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/system.h"
#include "platform/window.h"
#include "shell/gmain.h"

namespace {

const char* const kAvisoInicio =
    "V@xor Tracker beta 0.76w\n"
    "This is a beta version: save your work often.";

}  // namespace

void ShowInitMsg() { System::MessageBox_(kAvisoInicio); }

// SDL calls this for every new event while the loop pumps them: 1 keeps the event in SDL's
// queue, 0 drops it. Key events go to the input device; Escape and the close request never reach
// the key queue, they ask the program to leave.
int FilterEvents(const SDL_Event* event) {
    if (!event) return 1;
    CInput* input = GMain::GetInput();
    switch (event->type) {
        case SDL_KEYUP:
            Log.print("keyup\n");
            if (input) input->AddKey(static_cast<unsigned short>(event->key.keysym.sym), false);
            return 1;
        case SDL_QUIT:
            GMain::PideSalida();
            return 0;
        case SDL_KEYDOWN: {
            const char caracter = static_cast<char>(event->key.keysym.unicode & 0xFF);
            Log.printf("keydown (%c)\n", caracter);
            if (event->key.keysym.sym == SDLK_ESCAPE) {
                desbloquear = true;
                GMain::PideSalida();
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

    while (!GMain::SalidaPedida()) {
        SDL_PumpEvents();
        GMain::MainLoop();
    }

    GMain::End();
    SDL_Quit();
    delete GMain::window;
    GMain::window = nullptr;
    return 0;
}
#endif
