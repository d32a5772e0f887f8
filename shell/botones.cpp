/*
 * Turns the mouse state into callbacks for the rectangles a page registers, and draws the moving
 * parts of its controls. In modo 0 the sliders, knobs and text-sized buttons record a rectangle,
 * functions and parameters through Incluye; in other modes they paint or do nothing. Pulsa finds
 * the rectangle under a new press and copies its entry into the pressed-button fields; until
 * release the callbacks and DibujaUltimoBoton work from that copy, not from the list. While a text
 * is being edited Incluye admits that field only, and TeclaEditada changes the caller's buffer
 * directly.
 */
#include "shell/botones.h"

#include <cmath>
#include <cstring>

#include "platform/system.h"
#include "platform/video.h"
#include "shell/cfgtracker.h"
#include "shell/entorno.h"
#include "shell/skin.h"

C_Botones botones;

namespace {

constexpr int kSinBitmap = 65535;
constexpr int kBitmapAsaH = 190;     // "C1", the handle of the horizontal sliders
constexpr int kBitmapFader = 191;    // "MixerDesp", the mixer fader
constexpr int kBitmapMandos = 121;   // first of the 64 knob pictures
constexpr int kUltimoMando = 63;
constexpr uint32_t kRetardoRatonPorDefecto = 7;
// A frame never makes more repeat calls than this, whatever tick count it is handed; the
// environment already caps its ticks at 10, so only a bogus count is cut.
constexpr uint32_t kMaxLlamadasPorFrame = 10;

// Fractions near the ends snap to them so that a control can always reach 0 and 1 with the
// mouse; anything that is not a number counts as 0.
float Fraccion(float f) {
    if (!(f >= 0.01f)) return 0.0f;
    if (f > 0.99f) return 1.0f;
    return f;
}

int Maximo(int a, int b) { return a > b ? a : b; }

// Keeps 2 x count inside an int.
constexpr int kMaxCuenta = 1 << 29;

// Where the handle of a slider lies: the free travel shared out over count - 1 steps. Wide
// enough not to overflow for any position a page passes.
int Desplazamiento(int recorrido, int posicion, int cuenta) {
    // With 90 pixels of travel and 10 steps, position 5 gives 450 / 9 = 50 and position 9 the full
    // 90. A count of 1 divides by 1 instead of 0.
    const long long d = static_cast<long long>(recorrido) * posicion / Maximo(cuenta - 1, 1);
    if (d > 1000000000LL) return 1000000000;
    if (d < -1000000000LL) return -1000000000;
    return static_cast<int>(d);
}

uint32_t RetardoRaton() { return g_pCfgTracker ? g_pCfgTracker->ticksDelayMouse : kRetardoRatonPorDefecto; }

// The surface of a numbered skin bitmap; -1 for a number the skin does not have.
// The bar handles, the fader and the knob pictures are loaded on their first use, as every
// skin bitmap is.
int SurfaceSkin(int numero) {
    if (numero < 0 || numero >= kNumBitmapsSkin) return -1;
    return static_cast<int>(GetBitmapID(numero, false));
}

bool TienePulsado(int bitmap) { return bitmap >= 0 && bitmap != kSinBitmap; }

// Serves both the registered rectangle and the painted piece, so the two keep one size; 3
// characters in style 3 give 24 + 8 + 3 = 35.
int AnchoPequeno(int caracteres, int estilo) { return 8 * caracteres + 8 + (estilo == 3 ? 3 : 0); }

int AltoPequeno(int estilo) {
    switch (estilo) {
        case 1: return 8;
        case 2: return 12;
        case 3: return 9;
        default: return 16;
    }
}

}  // namespace

void C_Botones::Init() {
    editando = false;
    textoeditado = nullptr;
}

// Every registration ends here. Order matters: Pulsa takes the first entry that contains the
// mouse, so of two overlapping buttons the one registered earlier wins. A full list drops the
// button silently.
void C_Botones::Incluye(int x1, int y1, int x2, int y2, float valor, FuncBoton click, FuncArrastre arrastre,
                        C_ParamBotones* p) {
    if (editando) {
        // Only the edited field keeps reacting while text is typed into it.
        if (!p || !p->texto || !textoeditado || System::StriCmp(p->texto, textoeditado) != 0) return;
    }
    if (numbotones >= static_cast<uint32_t>(kMaxBotones)) return;

    const uint32_t i = numbotones;
    funciones[i] = click;
    arrastres[i] = arrastre;
    posiciones[i].x1 = x1;
    posiciones[i].y1 = y1;
    posiciones[i].x2 = x2;
    posiciones[i].y2 = y2;
    C_ParamBotones& d = params[i];
    // The slot may hold an earlier button, so it is reset before the fields are copied one by one.
    // The value comes from the argument; p->valor is ignored.
    d = C_ParamBotones();
    d.valor = valor;
    if (p) {
        d.palabra1 = p->palabra1;
        d.palabra2 = p->palabra2;
        d.palabra3 = p->palabra3;
        d.mascara = p->mascara;
        d.usuario = p->usuario;
        d.bitmappulsado = p->bitmappulsado;
        d.dibujapulsado = p->dibujapulsado;
        d.xpagina = p->xpagina;
        d.ypagina = p->ypagina;
        d.texto = p->texto;
        d.retardo = p->retardo;
        // The pages set the flag for the next button only.
        p->dibujapulsado = 0;
    }
    ++numbotones;
}

void C_Botones::Incluye(int x1, int y1, int x2, int y2, FuncBoton click, FuncArrastre arrastre, C_ParamBotones* p) {
    Incluye(x1, y1, x2, y2, 0.0f, click, arrastre, p);
}

void C_Botones::Incluye(int x1, int y1, int x2, int y2, float valor, FuncBoton click, C_ParamBotones* p) {
    Incluye(x1, y1, x2, y2, valor, click, nullptr, p);
}

void C_Botones::Incluye(int x1, int y1, int x2, int y2, FuncBoton click, C_ParamBotones* p) {
    Incluye(x1, y1, x2, y2, 0.0f, click, nullptr, p);
}

void C_Botones::IncluyeCon(int x1, int y1, int x2, int y2, float valor, FuncBoton click, C_ParamBotones* p,
                           const C_ParamBotones& copia) {
    // Works on a private copy, so the picture fields a Draw function sets never reach the caller's
    // record. If Incluye refuses the button, a flag set in the copy stays set and the caller's
    // flag survives.
    C_ParamBotones c = copia;
    Incluye(x1, y1, x2, y2, valor, click, nullptr, &c);
    // The registration consumed the caller's one-shot flag as it would have with the record itself.
    if (p && c.dibujapulsado == 0) p->dibujapulsado = 0;
}

C_ParamBotones C_Botones::Copia(const C_ParamBotones* p) { return p ? *p : C_ParamBotones(); }

void C_Botones::DibujaTrozo(int x, int y, int w, int h, int xpagina, int ypagina, int bitmap) {
    if (!video || !TienePulsado(bitmap)) return;
    video->DibujaBitmapTrozoTam(x, y, xpagina, ypagina, w, h, bitmap, 0);
}

void C_Botones::DrawInvisible(int x1, int y1, int x2, int y2, FuncBoton click, FuncArrastre arrastre,
                              C_ParamBotones* p) {
    Incluye(x1, y1, x2, y2, 0.0f, click, arrastre, p);
}

void C_Botones::DrawBitmap(int x, int y, int bitmap, FuncBoton click, C_ParamBotones* p) {
    VSurface info;
    if (video) video->GetSurfaceInfo(bitmap, &info);
    C_ParamBotones c = Copia(p);
    c.bitmappulsado = kSinBitmap;
    IncluyeCon(x, y, x + info.ancho, y + info.alto, 0.0f, click, p, c);
    if (video) video->DibujaBitmap(x, y, bitmap);
}

void C_Botones::DrawStandard(int x, int y, int caracteres, const char*, FuncBoton click, uint32_t,
                             C_ParamBotones* p, int xpagina, int ypagina, int bitmappulsado) {
    // Nothing is painted here: the flag makes DibujaUltimoBoton cut the pressed look from the page
    // while the button is held. Ten characters give a rectangle 89 wide and 20 high.
    if (modo != 0) return;
    C_ParamBotones c = Copia(p);
    c.dibujapulsado = 1;
    c.bitmappulsado = bitmappulsado;
    c.xpagina = xpagina;
    c.ypagina = ypagina;
    IncluyeCon(x, y, x + 8 * caracteres + 9, y + 20, 0.0f, click, p, c);
}

void C_Botones::DrawStandardOn(int x, int y, int caracteres, const char* texto, FuncBoton click, uint32_t color,
                               C_ParamBotones* p, int xpagina, int ypagina, int bitmappulsado) {
    // Outside modo 0 the pressed piece is painted on each call, which shows the button as switched
    // on. Its size must match the rectangle DrawStandard registers.
    if (modo == 0) {
        DrawStandard(x, y, caracteres, texto, click, color, p, xpagina, ypagina, bitmappulsado);
        return;
    }
    DibujaTrozo(x, y, 8 * caracteres + 9, 20, xpagina, ypagina, bitmappulsado);
}

void C_Botones::DrawStandard(int x, int y, int caracteres, const char*, FuncBoton click, uint32_t,
                             C_ParamBotones* p) {
    if (modo != 0) return;
    C_ParamBotones c = Copia(p);
    c.bitmappulsado = kSinBitmap;
    IncluyeCon(x, y, x + 8 * caracteres + 9, y + 20, 0.0f, click, p, c);
}

void C_Botones::DrawSmall(int x, int y, int caracteres, const char*, FuncBoton click, uint32_t, C_ParamBotones* p,
                          int xpagina, int ypagina, int bitmappulsado, int estilo) {
    if (modo != 0) return;
    C_ParamBotones c = Copia(p);
    c.dibujapulsado = 1;
    c.bitmappulsado = bitmappulsado;
    c.xpagina = xpagina;
    c.ypagina = ypagina;
    IncluyeCon(x, y, x + AnchoPequeno(caracteres, estilo), y + AltoPequeno(estilo), 0.0f, click, p, c);
}

void C_Botones::DrawSmallOn(int x, int y, int caracteres, const char* texto, FuncBoton click, uint32_t color,
                            C_ParamBotones* p, int xpagina, int ypagina, int bitmappulsado, int estilo) {
    if (modo == 0) {
        DrawSmall(x, y, caracteres, texto, click, color, p, xpagina, ypagina, bitmappulsado, estilo);
        return;
    }
    DibujaTrozo(x, y, AnchoPequeno(caracteres, estilo), AltoPequeno(estilo), xpagina, ypagina, bitmappulsado);
}

void C_Botones::DrawSmall(int x, int y, int caracteres, const char*, FuncBoton click, uint32_t, C_ParamBotones* p,
                          int estilo) {
    // Unlike the other variants this one hands p over as it is, so a pressed picture set in the
    // record is used.
    if (modo != 0) return;
    Incluye(x, y, x + AnchoPequeno(caracteres, estilo), y + AltoPequeno(estilo), 0.0f, click, nullptr, p);
}

void C_Botones::DrawHBar(int x1, int y1, int x2, int y2, int cuenta, int asa, int posicion, FuncBoton click, int,
                         C_ParamBotones* p, int bitmappulsado, int xpagina, int ypagina, bool estilomando) {
    // A slider follows the mouse every frame, without the repeat delay.
    if (p) p->retardo = 0;
    // Both limits come before the arithmetic: the lower one keeps the division by cuenta valid,
    // the upper one keeps 2 * cuenta in range.
    if (cuenta < 1) cuenta = 1;
    if (cuenta > kMaxCuenta) cuenta = kMaxCuenta;
    const int w = x2 - x1;
    // An asa of -5 asks for a width worked out from the count. For w = 100 and 6 steps it is 100 /
    // 10 = 10, leaving 90 pixels of travel; position 3 puts the handle at 90 * 3 / 5 = 54.
    const int anchoasa = asa == -5 ? w / Maximo(2 * cuenta - 2, 1) : asa + 5;
    const int desp = Desplazamiento(w - Maximo(anchoasa, 3), posicion, cuenta);
    const float f = Fraccion(static_cast<float>(posicion) / static_cast<float>(cuenta));

    if (modo == 0) {
        C_ParamBotones c = Copia(p);
        c.retardo = 0;
        c.bitmappulsado = kSinBitmap;
        IncluyeCon(x1, y1, x2, y2, f, click, p, c);
        return;
    }
    if (estilomando) {
        const int anchomando = Maximo(asa == -5 ? w - 2 * cuenta + 2 : asa + 5, 3);
        DibujaTrozo(x1 + desp, y1, anchomando, y2 - y1, xpagina, ypagina, bitmappulsado);
        return;
    }
    if (bitmappulsado >= 0) {
        DibujaTrozo(x1, y1, static_cast<int>(f * static_cast<float>(w)), y2 - y1, xpagina, ypagina, bitmappulsado);
    }
    if (video) video->DibujaBitmap(x1 + desp, y1 - 1, SurfaceSkin(kBitmapAsaH));
}

void C_Botones::DrawHBar(int x1, int y1, int x2, int y2, int cuenta, int asa, int posicion, FuncBoton click, int n,
                         C_ParamBotones* p) {
    DrawHBar(x1, y1, x2, y2, cuenta, asa, posicion, click, n, p, -1, 0, 0, false);
}

void C_Botones::DrawVBar(int x1, int y1, int x2, int y2, int cuenta, int asa, int posicion, FuncBoton click, int,
                         C_ParamBotones* p, int bitmappulsado, int xpagina, int ypagina) {
    if (p) p->retardo = 0;
    if (cuenta < 1) cuenta = 1;
    if (cuenta > kMaxCuenta) cuenta = kMaxCuenta;
    // With asa 0 the travel is 2 * cuenta - 2, two pixels a step: 100 high and 11 steps give a
    // handle of 80 and a travel of 20. When the count leaves too little room, the handle stays at
    // 3 and the steps shrink.
    const int altoasa = Maximo(asa != 0 ? asa : y2 - y1 - 2 * cuenta + 2, 3);
    const int desp = Desplazamiento(y2 - y1 - altoasa, posicion, cuenta);
    const float f = Fraccion(static_cast<float>(posicion) / static_cast<float>(cuenta));

    if (modo == 0) {
        C_ParamBotones c = Copia(p);
        c.retardo = 0;
        c.bitmappulsado = kSinBitmap;
        IncluyeCon(x1, y1, x2, y2, f, click, p, c);
        return;
    }
    if (asa == 20) {
        if (video) video->DibujaBitmap(x1 + 2, y1 + desp, SurfaceSkin(kBitmapFader));
    } else if (bitmappulsado >= 0) {
        DibujaTrozo(x1, y1 + desp, x2 - x1, altoasa, xpagina, ypagina, bitmappulsado);
    }
}

void C_Botones::DrawVBar(int x1, int y1, int x2, int y2, int cuenta, int asa, int posicion, FuncBoton click, int n,
                         C_ParamBotones* p) {
    DrawVBar(x1, y1, x2, y2, cuenta, asa, posicion, click, n, p, -1, 0, 0);
}

void C_Botones::DrawRot(int x, int y, float maximo, float valor, FuncBoton click, C_ParamBotones* p) {
    if (maximo == 0.0f) maximo = 1.0f;
    const float f = Fraccion(valor / maximo);
    if (modo != 0) {
        // A fraction of 0.5 gives 31 after truncation, so picture 121 + 31 = 152. The last picture
        // needs a fraction of 1, which Fraccion returns above 0.99.
        int n = static_cast<int>(f * static_cast<float>(kUltimoMando));
        if (n < 0) n = 0;
        if (n > kUltimoMando) n = kUltimoMando;
        if (video) video->DibujaBitmap(x, y, SurfaceSkin(kBitmapMandos + n));
        return;
    }
    C_ParamBotones c = Copia(p);
    c.bitmappulsado = kSinBitmap;
    IncluyeCon(x, y, x + 16, y + 16, f, click, p, c);
}

void C_Botones::EditableText(int x1, int y1, int x2, int y2, char* texto, uint32_t, C_ParamBotones* p) {
    // Only the pointer is kept: the buffer must outlive the button and any editing, and needs room
    // for kMaxEditado characters plus the terminator.
    C_ParamBotones c = Copia(p);
    c.texto = texto;
    IncluyeCon(x1, y1, x2, y2, 0.0f, FuncEditable, p, c);
}

// Runs as an ordinary click callback. The text pointer comes from the copy made at the press, and
// editing starts in the global botones, whichever object registered the field.
int FuncEditable(C_ParamBotones* p) {
    if (p) botones.EmpiezaEdicion(p->texto);
    return 0;
}

// Starts editing without a click. The buffer is stored in the record first so that a registration
// with this record passes the text check in Incluye.
void C_Botones::CallEditableTextFunc(C_ParamBotones* p, char* texto) {
    if (p) p->texto = texto;
    EmpiezaEdicion(texto);
}

void C_Botones::EmpiezaEdicion(char* texto) {
    // Without a buffer there is nothing to type into, and editing would silence every other
    // button until Enter or Escape.
    if (!texto) return;
    editando = true;
    textoeditado = texto;
}

void C_Botones::TerminaEdicion() {
    editando = false;
    textoeditado = nullptr;
}

void C_Botones::TeclaEditada(unsigned char caracter) {
    if (!editando || !textoeditado) return;
    size_t n = std::strlen(textoeditado);
    if (caracter == 8) {
        if (n > 0) textoeditado[n - 1] = '\0';
        return;
    }
    // Control codes, 127 to 159 included, are ignored; each accepted character takes one byte.
    const bool imprimible = (caracter >= 32 && caracter <= 126) || caracter >= 160;
    if (!imprimible) return;
    if (n >= static_cast<size_t>(kMaxEditado)) return;
    textoeditado[n] = static_cast<char>(caracter);
    textoeditado[n + 1] = '\0';
}

void C_Botones::DibujaUltimoBoton() {
    // Depends on the press alone: the picture stays while the button is held, even with the mouse
    // outside the rectangle.
    if (!pulsado || !video) return;
    const int bitmap = paramspulsado.bitmappulsado;
    if (!TienePulsado(bitmap)) return;
    if (paramspulsado.dibujapulsado) {
        video->DibujaBitmapTrozoTam(pospulsado.x1, pospulsado.y1, paramspulsado.xpagina, paramspulsado.ypagina,
                                    pospulsado.x2 - pospulsado.x1, pospulsado.y2 - pospulsado.y1, bitmap, 0);
    } else {
        video->DibujaBitmap(pospulsado.x1, pospulsado.y1, bitmap);
    }
}

bool C_Botones::DentroPulsado(int x, int y) const {
    return x >= pospulsado.x1 && x <= pospulsado.x2 && y >= pospulsado.y1 && y <= pospulsado.y2;
}

void C_Botones::LlamaClick() {
    // The callback receives the lasting copy of the press, so what it stores in fields Pulsa does
    // not refill is still there at the next call.
    if (funcionpulsado) funcionpulsado(&paramspulsado);
    paramspulsado.primerframe = 0;
}

void C_Botones::LlamaArrastre(int x, int y) {
    arrastrepulsado(&paramspulsado, x, y, &pospulsado);
    paramspulsado.primerframe = 0;
}

uint32_t C_Botones::LlamadasRepeticion(uint32_t& cuenta, uint32_t ticks) {
    // Each tick first runs the countdown out; only the ticks left after it act.
    const uint32_t gastados = ticks < cuenta ? ticks : cuenta;
    // With 2 left on the countdown and 5 ticks, 2 are spent and 3 calls result; with 7 left, none.
    cuenta -= gastados;
    const uint32_t resto = ticks - gastados;
    return resto < kMaxLlamadasPorFrame ? resto : kMaxLlamadasPorFrame;
}

// Needs a call each frame even when no button is down: a release is recognised by a call with all
// four flags false, and the edges are computed against the previous call.
void C_Botones::Pulsa(int x, int y, bool nuevoizquierdo, bool nuevoderecho, bool izquierdo, bool derecho,
                      uint32_t ticks) {
    // A second mouse button going down during a press does not choose again; it is reported to the
    // button already held.
    if ((nuevoizquierdo || nuevoderecho) && !pulsado) {
        for (uint32_t i = 0; i < numbotones; ++i) {
            const C_PosBoton& r = posiciones[i];
            if (x < r.x1 || x > r.x2 || y < r.y1 || y > r.y2) continue;
            funcionpulsado = funciones[i];
            arrastrepulsado = arrastres[i];
            pospulsado = r;
            paramspulsado = params[i];
            mascarapulsado = params[i].mascara;
            paramspulsado.dentro = 0;
            paramspulsado.primerframe = 1;
            cuentaatras = RetardoRaton();
            // Two origins are kept: xpuls, ypuls are the corner of the rectangle and xpuls2,
            // ypuls2 the point of the press.
            xpuls = r.x1;
            ypuls = r.y1;
            xpuls2 = x;
            ypuls2 = y;
            pulsado = true;
            break;
        }
    }

    const bool izq = izquierdo || nuevoizquierdo;
    const bool der = derecho || nuevoderecho;

    C_ParamBotones& p = paramspulsado;
    // For a rectangle from 100 to 200 pressed at 150, a mouse now at 170 gives xrel 70, fx 0.7 and
    // dx 20. Outside the rectangle xrel keeps changing while fx stops at 0 or 1.
    p.xrel = x - xpuls;
    p.yrel = y - ypuls;
    const int ancho = pospulsado.x2 - pospulsado.x1;
    const int alto = pospulsado.y2 - pospulsado.y1;
    p.fx = ancho > 0 ? Fraccion(static_cast<float>(p.xrel) / static_cast<float>(ancho)) : 0.0f;
    p.fy = alto > 0 ? Fraccion(static_cast<float>(p.yrel) / static_cast<float>(alto)) : 0.0f;
    p.dx = x - xpuls2;
    p.dy = y - ypuls2;
    p.xboton = xpuls;
    p.yboton = ypuls;
    // The first-frame byte survives until the first call of the press.
    p.eventoderecho = p.eventoizquierdo = p.soltado = 0;
    p.flancoderecho = der && !bDerechoPulsadoUltimaVez;
    p.flancoizquierdo = izq && !bIzquiderdoPulsadoUltimaVez;
    p.izquierdopulsado = izq;
    p.derechopulsado = der;
    // The values are unsigned: subtracting more ticks than remain would wrap to a huge delay.
    uint32_t nueva = ticks >= cuentaatras ? 0 : cuentaatras - ticks;
    p.tick = ticks != 0;
    // A delay of 0 means one repeat per frame however many ticks passed. p.tick is set before
    // this, so it still tells whether time went by.
    if (p.retardo == 0) {
        ticks = 1;
        nueva = 0;
    }
    uint32_t cuenta = p.retardo == 0 ? 0 : cuentaatras;

    if (pulsado) {
        const bool dentro = DentroPulsado(x, y);
        const uint32_t m = mascarapulsado;
        // Both going down in one call ends the press at once, with or without a callback, so
        // neither held calls nor a release follow.
        if (nuevoizquierdo && nuevoderecho) {
            if (m & kBotonAmbos) {
                p.dentro = dentro ? 1 : 0;
                LlamaClick();
            }
            pulsado = false;
        } else if (nuevoizquierdo) {
            p.eventoizquierdo = 1;
            if ((m & kBotonIzquierdo) && dentro) LlamaClick();
        } else if (nuevoderecho) {
            p.eventoderecho = 1;
            if ((m & kBotonDerecho) && dentro) LlamaClick();
        } else if (izquierdo && derecho) {
            if (m & kBotonAmbosMantenidos) {
                for (uint32_t n = LlamadasRepeticion(cuenta, ticks); n > 0; --n) {
                    if (dentro) {
                        LlamaClick();
                    } else if (arrastrepulsado) {
                        LlamaArrastre(x, y);
                    }
                }
            }
        } else if (izquierdo) {
            if (m & kBotonIzquierdoMantenido) {
                // Inside, the click function repeats; outside, the drag function comes first, and
                // kBotonFuera lets the click function continue only when there is none.
                for (uint32_t n = LlamadasRepeticion(cuenta, ticks); n > 0; --n) {
                    if (dentro) {
                        LlamaClick();
                    } else if (arrastrepulsado) {
                        LlamaArrastre(x, y);
                    } else if (m & kBotonFuera) {
                        LlamaClick();
                    }
                }
            }
        } else if (derecho) {
            // The countdown plays no part here: with a delay set, 3 ticks make 3 calls, even in
            // the frame after the press.
            if ((m & kBotonDerechoMantenido) && dentro) {
                const uint32_t n = ticks < kMaxLlamadasPorFrame ? ticks : kMaxLlamadasPorFrame;
                for (uint32_t i = 0; i < n; ++i) LlamaClick();
            }
        } else {
            // Both buttons are up now, so which of them was down comes from the previous call.
            // Releasing outside ends the press without a callback.
            if ((m & kBotonSoltado) && dentro) {
                p.eventoizquierdo = bIzquiderdoPulsadoUltimaVez;
                p.eventoderecho = bDerechoPulsadoUltimaVez;
                p.soltado = 1;
                LlamaClick();
            }
            pulsado = false;
        }
    }

    // Saved after the branches, because the edge tests and the release branch need the previous
    // state.
    bIzquiderdoPulsadoUltimaVez = izq;
    bDerechoPulsadoUltimaVez = der;
    cuentaatras = nueva;
}
