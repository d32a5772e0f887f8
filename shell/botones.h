// The immediate-mode widget list of the user interface. Every frame the list is cleared and the
// visible pages register their buttons, sliders, knobs, hot areas and text fields while they
// draw; once a frame the mouse state is dispatched to the button under a press. The list also
// holds the state of text editing.
#pragma once

#include <cstdint>

class CVideo;

struct C_ParamBotones {
    int palabra1 = 0, palabra2 = 0, palabra3 = 0;  // free for the page
    uint32_t mascara = 16;                         // which mouse events call the click callback
    int dentro = 0;                                // both-buttons event: the mouse was inside
    union {
        int entero;
        char* puntero;
    } usuario = {0};                               // free for the page
    int bitmappulsado = 65535;                     // skin bitmap of the pressed look; 65535 none
    int xrel = 0, yrel = 0;                        // mouse relative to the button's top-left
    float fx = 0.0f, fy = 0.0f;                    // mouse as a fraction of width and height
    int dx = 0, dy = 0;                            // movement since the press
    uint8_t dibujapulsado = 0;                     // pressed look is a piece of the page's bitmap
    int xpagina = 0, ypagina = 0;                  // where that bitmap lies on the screen
    float valor = 0.0f;                            // fraction a slider or knob registered
    char* texto = nullptr;                         // buffer of an editable field
    uint8_t eventoderecho = 0, eventoizquierdo = 0, primerframe = 0, soltado = 0;
    uint8_t flancoderecho = 0, flancoizquierdo = 0, izquierdopulsado = 0, derechopulsado = 0;
    int xboton = 0, yboton = 0;                    // the button's top-left at the press
    uint8_t retardo = 1;                           // 0: acts every frame without delay
    uint8_t tick = 0;                              // a repeat tick elapsed this frame
};

struct C_PosBoton {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // inclusive
};

using FuncBoton = int (*)(C_ParamBotones*);
using FuncArrastre = int (*)(C_ParamBotones*, int x, int y, C_PosBoton*);

// Trigger mask bits.
enum : uint32_t {
    kBotonIzquierdo = 0x01,
    kBotonDerecho = 0x02,
    kBotonIzquierdoMantenido = 0x04,
    kBotonDerechoMantenido = 0x08,
    kBotonSoltado = 0x10,
    kBotonAmbos = 0x20,
    kBotonFuera = 0x40,
    kBotonAmbosMantenidos = 0x80,
};

class C_Botones {
public:
    static constexpr int kMaxBotones = 800;
    // An edited text holds at most this many characters (the buffer needs one more).
    static constexpr int kMaxEditado = 24;

    void Init();
    // The device the looks are drawn on; without one the list only registers.
    void PonVideo(CVideo* v) { video = v; }
    void Uninit() {}
    void DibujaLineas(bool) {}
    void Clear() { numbotones = 0; }
    void SetMode(int m) { modo = m; }
    int GetMode() const { return modo; }

    void Incluye(int x1, int y1, int x2, int y2, float valor, FuncBoton click, FuncArrastre arrastre,
                 C_ParamBotones* params);
    void Incluye(int x1, int y1, int x2, int y2, FuncBoton click, FuncArrastre arrastre, C_ParamBotones* params);
    void Incluye(int x1, int y1, int x2, int y2, float valor, FuncBoton click, C_ParamBotones* params);
    void Incluye(int x1, int y1, int x2, int y2, FuncBoton click, C_ParamBotones* params);
    void DrawInvisible(int x1, int y1, int x2, int y2, FuncBoton click, FuncArrastre arrastre, C_ParamBotones* params);
    void DrawBitmap(int x, int y, int bitmap, FuncBoton click, C_ParamBotones* params);
    void DrawStandard(int x, int y, int caracteres, const char* texto, FuncBoton click, uint32_t color,
                      C_ParamBotones* params, int xpagina, int ypagina, int bitmappulsado);
    void DrawStandardOn(int x, int y, int caracteres, const char* texto, FuncBoton click, uint32_t color,
                        C_ParamBotones* params, int xpagina, int ypagina, int bitmappulsado);
    void DrawStandard(int x, int y, int caracteres, const char* texto, FuncBoton click, uint32_t color,
                      C_ParamBotones* params);
    void DrawSmall(int x, int y, int caracteres, const char* texto, FuncBoton click, uint32_t color,
                   C_ParamBotones* params, int xpagina, int ypagina, int bitmappulsado, int estilo);
    void DrawSmallOn(int x, int y, int caracteres, const char* texto, FuncBoton click, uint32_t color,
                     C_ParamBotones* params, int xpagina, int ypagina, int bitmappulsado, int estilo);
    void DrawSmall(int x, int y, int caracteres, const char* texto, FuncBoton click, uint32_t color,
                   C_ParamBotones* params, int estilo);
    void DrawHBar(int x1, int y1, int x2, int y2, int cuenta, int asa, int posicion, FuncBoton click, int,
                  C_ParamBotones* params, int bitmappulsado, int xpagina, int ypagina, bool estilomando);
    void DrawHBar(int x1, int y1, int x2, int y2, int cuenta, int asa, int posicion, FuncBoton click, int,
                  C_ParamBotones* params);
    void DrawVBar(int x1, int y1, int x2, int y2, int cuenta, int asa, int posicion, FuncBoton click, int,
                  C_ParamBotones* params, int bitmappulsado, int xpagina, int ypagina);
    void DrawVBar(int x1, int y1, int x2, int y2, int cuenta, int asa, int posicion, FuncBoton click, int,
                  C_ParamBotones* params);
    void DrawRot(int x, int y, float maximo, float valor, FuncBoton click, C_ParamBotones* params);
    void EditableText(int x1, int y1, int x2, int y2, char* texto, uint32_t color, C_ParamBotones* params);
    void CallEditableTextFunc(C_ParamBotones* params, char* texto);
    void DibujaUltimoBoton();
    void Pulsa(int x, int y, bool nuevoizquierdo, bool nuevoderecho, bool izquierdo, bool derecho, uint32_t ticks);

    // Text editing, driven by the platform's event handling.
    bool Editando() const { return editando; }
    char* TextoEditado() const { return textoeditado; }
    void EmpiezaEdicion(char* texto);
    void TerminaEdicion();
    // One typed character into the edited text: Backspace (8) removes the last character;
    // printable characters (32 to 126, and 160 and above) are appended while the text holds
    // fewer than kMaxEditado; control characters are ignored. Nothing happens when no field is
    // edited. Enter and Escape are the caller's to handle.
    void TeclaEditada(unsigned char caracter);

    uint32_t DameNumBotones() const { return numbotones; }
    bool DamePulsado() const { return pulsado; }
    const C_PosBoton& DamePosBoton(int i) const { return posiciones[i]; }
    const C_ParamBotones& DameParams(int i) const { return params[i]; }
    const C_ParamBotones& DameParamsPulsado() const { return paramspulsado; }

private:
    CVideo* video = nullptr;
    uint32_t numbotones = 0;
    FuncBoton funciones[kMaxBotones] = {};
    FuncArrastre arrastres[kMaxBotones] = {};
    C_PosBoton posiciones[kMaxBotones];
    C_ParamBotones params[kMaxBotones];
    C_PosBoton pospulsado;
    C_ParamBotones paramspulsado;
    FuncBoton funcionpulsado = nullptr;
    FuncArrastre arrastrepulsado = nullptr;
    uint32_t mascarapulsado = 16;
    int modo = 0;
    bool pulsado = false;
    uint32_t cuentaatras = 0;
    bool editando = false;
    char* textoeditado = nullptr;
    // The press bookkeeping lives in the instance rather than in function statics, so a fresh
    // list starts clean.
    int xpuls = 0, ypuls = 0, xpuls2 = 0, ypuls2 = 0;
    bool bIzquiderdoPulsadoUltimaVez = false;
    bool bDerechoPulsadoUltimaVez = false;

    // Registers a copy the draw calls adjusted, then clears the caller's one-shot draw-pressed
    // flag as a registration with the caller's own record would.
    void IncluyeCon(int x1, int y1, int x2, int y2, float valor, FuncBoton click, C_ParamBotones* params,
                    const C_ParamBotones& copia);
    static C_ParamBotones Copia(const C_ParamBotones* params);
    // The piece of a page's pressed-look surface that lies under (x, y, w, h).
    void DibujaTrozo(int x, int y, int w, int h, int xpagina, int ypagina, int bitmap);
    bool DentroPulsado(int x, int y) const;
    void LlamaClick();
    void LlamaArrastre(int x, int y);
    // Runs the countdown down by this frame's ticks; answers how many repeat calls are left.
    static uint32_t LlamadasRepeticion(uint32_t& cuenta, uint32_t ticks);
};

extern C_Botones botones;

// Click callback of editable fields: starts editing the record's text; returns 0.
int FuncEditable(C_ParamBotones* params);
