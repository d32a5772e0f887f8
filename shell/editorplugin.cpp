/*
 * Runs one plug-in editor at a time inside a window obtained through the platform hooks. Opening
 * closes any previous editor first, then binds the new window to one object, a synth taking
 * precedence over an effect. Idling and closing go to that bound object, and both do nothing while
 * no editor is open.
 */
#include "shell/editorplugin.h"

#include "plugins/host/plugin.h"

bool CEditorPlugin::Abre(void* padre, bool pantallaCompleta, int nCmdShow, bool* cierre, CEffect* e, CSynth* s,
                         const unsigned char* teclas) {
    if (!ventana || !ventana->Abre) return false;
    if (abierto) Cierra();
    void* w = ventana->Abre(padre, pantallaCompleta, nCmdShow, cierre);
    // A plug-in handed no window would draw into nothing, or into the desktop.
    if (!w) return false;
    abierto = true;
    hwnd = w;
    pideCierre = cierre;
    efecto = s ? nullptr : e;
    synth = s;
    // The key that opened the editor may still be down; only a new press closes it.
    escapeAntes = teclas && teclas[kEscape];
    if (synth) {
        synth->EditOpen(hwnd);
    } else if (efecto) {
        efecto->EditOpen(hwnd);
    }
    return true;
}

void CEditorPlugin::Idle(const unsigned char* teclas) {
    if (!abierto) return;
    const bool escape = teclas && teclas[kEscape];
    if (escape && !escapeAntes && pideCierre) *pideCierre = true;
    escapeAntes = escape;
    if (synth) {
        synth->EditIdle();
    } else if (efecto) {
        efecto->EditIdle();
    }
}

void CEditorPlugin::Cierra() {
    if (!abierto) return;
    if (ventana && ventana->Cierra) ventana->Cierra(hwnd);
    // The object is copied aside and the members cleared before EditClose runs, so a call back
    // into this class finds the editor already closed.
    CSynth* s = synth;
    CEffect* e = efecto;
    abierto = false;
    hwnd = nullptr;
    synth = nullptr;
    efecto = nullptr;
    pideCierre = nullptr;
    if (s) {
        s->EditClose();
    } else if (e) {
        e->EditClose();
    }
}

void CEditorPlugin::Repinta() {
    if (abierto && ventana && ventana->Repinta) ventana->Repinta(hwnd);
}
