// The window in which an effect or a synth shows its own editor. The editor stays bound to the
// object it was opened for: idling and closing reach that object even when the current slot has
// changed since, and the owner closes it before that object is replaced or deleted.
#pragma once

class CEffect;
class CSynth;

// The platform's window for an editor. Null hooks mean the build has no such window: the
// operations then do nothing at all.
struct TVentanaEditPlugin {
    // Makes and shows the window, owned by padre; null when it could not be made. A close request
    // from the window's own close box or Escape sets *pideCierre.
    void* (*Abre)(void* padre, bool pantallaCompleta, int nCmdShow, bool* pideCierre) = nullptr;
    void (*Cierra)(void* ventana) = nullptr;
    // Has the window paint what the plug-in drew into it: the main loop owns the message pump,
    // so an editor idled without it stays blank until the next input.
    void (*Repinta)(void* ventana) = nullptr;
};

class CEditorPlugin {
public:
    // Scan code of Escape in the input device's key-state array.
    static constexpr int kEscape = 0x01;

    // The hooks are read at each use, so they may be set after the editor is made.
    explicit CEditorPlugin(const TVentanaEditPlugin* ventana) : ventana(ventana) {}

    // Opens the window and the editor of efecto or synth (one of them, or neither for an empty
    // slot). false when the window could not be made: nothing is opened then.
    bool Abre(void* padre, bool pantallaCompleta, int nCmdShow, bool* pideCierre, CEffect* efecto, CSynth* synth,
              const unsigned char* teclas);
    // One frame of the open editor. Escape newly down in the key state (which reaches the
    // device whichever window has the focus) asks for closing through *pideCierre.
    void Idle(const unsigned char* teclas);
    // Closes the window, then the editor of the object it was opened for.
    void Cierra();
    // Once a frame, after the frame is drawn.
    void Repinta();

    bool Abierto() const { return abierto; }
    void* DameVentana() const { return hwnd; }
    bool Edita(const CEffect* e) const { return abierto && e && e == efecto; }
    bool Edita(const CSynth* s) const { return abierto && s && s == synth; }
    bool EditaAlgo() const { return abierto && (efecto || synth); }

private:
    const TVentanaEditPlugin* ventana;
    bool abierto = false;
    void* hwnd = nullptr;
    bool* pideCierre = nullptr;
    CEffect* efecto = nullptr;
    CSynth* synth = nullptr;
    bool escapeAntes = false;
};
