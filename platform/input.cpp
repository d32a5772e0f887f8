#include "platform/input.h"

CInput::CInput() { CInput::ResetAllKeys(); }

void CInput::Init(void*, void*) { ResetAllKeys(); }

void CInput::ResetAllKeys() {
    numteclas = 0;
    for (auto& m : repeticion)
        for (auto& k : m)
            for (auto& f : k) f = kRepeticionLibre;
}

void CInput::SetMouseData(int x, int y, bool izq, bool der) {
    mousex = x;
    mousey = y;
    botonizq = izq;
    botonder = der;
}
