/*
 * Stores key events as raw SDL symbols in a fixed array and translates them to key codes only when
 * GetKeyDown reads one. AddKey appends at numteclas and GetEvento refuses an index at or past it,
 * so setting that count to zero empties the queue and leaves the old entries to be overwritten.
 * Mouse readings and the repeat ticks do not pass through the queue.
 */
#include "platform/sdl/sdlinput.h"

#include <SDL.h>

#include "platform/log.h"

// The range tests rely on SDL 1.2 numbering letters, digits, function keys and keypad digits
// consecutively: SDLK_c gives 2, SDLK_5 gives 26 + 5 = 31 and SDLK_F12 gives 40 + 11 = 51.
int TraduceTeclaSDL(uint32_t s) {
    if (s >= SDLK_a && s <= SDLK_z) return static_cast<int>(s - SDLK_a);
    if (s >= SDLK_0 && s <= SDLK_9) return 26 + static_cast<int>(s - SDLK_0);
    if (s >= SDLK_F1 && s <= SDLK_F12) return 40 + static_cast<int>(s - SDLK_F1);
    if (s >= SDLK_KP0 && s <= SDLK_KP9) return 78 + static_cast<int>(s - SDLK_KP0);
    switch (s) {
        case SDLK_COMMA: return 36;
        case SDLK_RETURN: return 37;
        case SDLK_HOME: return 52;
        case SDLK_END: return 53;
        case SDLK_LSHIFT: return 54;
        case SDLK_RSHIFT: return 55;
        case SDLK_LCTRL: return 56;
        case SDLK_RCTRL: return 57;
        case SDLK_UP: return 60;
        case SDLK_DOWN: return 61;
        case SDLK_TAB: return 62;
        case SDLK_RIGHT: return 63;
        case SDLK_LEFT: return 64;
        case SDLK_SPACE: return 65;
        case SDLK_RALT: return 66;
        case SDLK_LALT: return 67;
        case SDLK_DELETE: return 68;
        case SDLK_CAPSLOCK: return 69;
        case SDLK_BACKSPACE: return 70;
        case SDLK_INSERT: return 71;
        case SDLK_PAGEUP: return 72;
        case SDLK_PAGEDOWN: return 73;
        case SDLK_NUMLOCK: return 74;
        case SDLK_KP_DIVIDE: return 75;
        case SDLK_KP_MULTIPLY: return 76;
        case SDLK_KP_MINUS: return 77;
        default: return kKeyNoKey;
    }
}

CInput* CreateInputDevice() { return new CSDLInput(); }

void CSDLInput::Init() {
    ResetAllKeys();
    SDL_EnableUNICODE(1);
}

void CSDLInput::GetMouseState() {
    int x = 0, y = 0;
    const Uint8 botones = SDL_GetMouseState(&x, &y);
    PonEstadoRaton(x, y, botones);
    AplicaCambiosRaton();
}

void CSDLInput::PonEstadoRaton(int x, int y, uint8_t botones) {
    SetMouseData(x, y, (botones & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0,
                 (botones & SDL_BUTTON(SDL_BUTTON_RIGHT)) != 0);
}

void CSDLInput::AnyadeBufRepTeclado(int key, int modificadores, int fila, uint32_t ticks) {
    if (key < 0 || key >= kTeclas || modificadores < 0 || modificadores >= kModificadores || fila < 0 ||
        fila >= kFilas)
        return;
    repeticion[modificadores][key][fila] = ticks;
}

// One key can have ticks stored under several modifier states, so its rows are freed in each of
// them. The loops go by reference because a copy would leave the table unchanged.
void CSDLInput::BorraBufRepTeclado(int key) {
    if (key < 0 || key >= kTeclas) return;
    for (auto& m : repeticion)
        for (uint32_t& f : m[key]) f = kRepeticionLibre;
}

void CSDLInput::GetKeyDown(int indice, CInputKey* out) {
    const EventoTecla* e = GetEvento(indice);
    if (!e || !out) return;
    out->key = TraduceTeclaSDL(e->simbolo);
    // An unmapped symbol is logged but still delivered, with kKeyNoKey as its code.
    if (out->key == kKeyNoKey) Log.print("*warning: key pressed not in case\n");
    out->pressed = e->down;
}

void CSDLInput::AddKey(unsigned short simbolo, bool down) {
    // The shell writes the count directly; a value it left out of range must not index the queue.
    if (numteclas < 0) numteclas = 0;
    if (numteclas >= kMaxEventos) {
        Log.print("*keyb. buffer full\n");
        return;
    }
    cola[numteclas].simbolo = simbolo;
    cola[numteclas].down = down;
    ++numteclas;
}

const CSDLInput::EventoTecla* CSDLInput::GetEvento(int indice) const {
    // The count can be set from outside, so the queue's own limit is tested as well.
    if (indice < 0 || indice >= numteclas || indice >= kMaxEventos) return nullptr;
    return &cola[indice];
}
