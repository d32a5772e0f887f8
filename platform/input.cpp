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
    mousex = realx = x;
    mousey = realy = y;
    botonizq = realizq = izq;
    botonder = realder = der;
}

void CInput::AnotaBoton(int x, int y, bool derecho, bool abajo) {
    if (numcambios >= kMaxCambiosRaton) return;
    cambios[(primercambio + numcambios) % kMaxCambiosRaton] = CambioBoton{x, y, derecho, abajo};
    ++numcambios;
}

void CInput::SueltaBotones() {
    if (realizq) AnotaBoton(realx, realy, false, false);
    if (realder) AnotaBoton(realx, realy, true, false);
    SetMouseData(realx, realy, false, false);
}

void CInput::AplicaCambiosRaton() {
    if (descartar) {
        descartar = false;
        numcambios = 0;
    }
    bool izq = vistoizq, der = vistoder;
    int x = realx, y = realy;
    bool tomado[2] = {false, false};
    bool alguno = false;
    while (numcambios > 0) {
        const CambioBoton& c = cambios[primercambio];
        bool& estado = c.derecho ? der : izq;
        if (estado != c.abajo) {
            // That button changed already at this reading, or the other one did somewhere else
            // (the pointer is shown at one place a reading, and a release must act where it
            // was made): the rest waits for the next reading, in order.
            if (tomado[c.derecho]) break;
            if (alguno && (c.x != x || c.y != y)) break;
            tomado[c.derecho] = true;
            estado = c.abajo;
            x = c.x;
            y = c.y;
            alguno = true;
        }
        primercambio = (primercambio + 1) % kMaxCambiosRaton;
        --numcambios;
    }
    if (!alguno) {
        // Nothing waited (every change was taken before this reading): the device's state, which
        // also mends a change it never reported.
        izq = realizq;
        der = realder;
    }
    mousex = x;
    mousey = y;
    botonizq = vistoizq = izq;
    botonder = vistoder = der;
}
