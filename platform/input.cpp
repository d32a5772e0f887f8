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
    restaurar = false;
    mousex = x;
    mousey = y;
    botonizq = izq;
    botonder = der;
}

void CInput::AnotaPulsacion(int x, int y, bool izq, bool der) {
    if (!izq && !der) return;
    if (!anotadaizq && !anotadader) {
        anotadax = x;
        anotaday = y;
    }
    anotadaizq = anotadaizq || izq;
    anotadader = anotadader || der;
}

void CInput::AplicaPulsacionAnotada() {
    if (restaurar) {
        restaurar = false;
        mousex = realx;
        mousey = realy;
        botonizq = realizq;
        botonder = realder;
    }
    if (!anotadaizq && !anotadader) return;
    restaurar = true;
    realx = mousex;
    realy = mousey;
    realizq = botonizq;
    realder = botonder;
    mousex = anotadax;
    mousey = anotaday;
    botonizq = botonizq || anotadaizq;
    botonder = botonder || anotadader;
    anotadaizq = anotadader = false;
}
