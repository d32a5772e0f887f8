#include "assets/gen/fondos.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/gen/fuentes.h"
#include "assets/gen/tgawriter.h"

// Where each picture is drawn and the size chosen for it. Backgrounds cover the area their page
// owns on the 800 x 600 screen, so nothing of an earlier frame shows through:
//
// | ids     | picture                         | size      | laid at    | why this size                                   |
// |---------|---------------------------------|-----------|------------|-------------------------------------------------|
// | 1, 2    | InfoChan, InfoChanp             | 343 x 248 | (0, 0)     | information panel and the scopes under it        |
// | 3, 4    | OpLeft, OpLeftp                 | 88 x 248  | (343, 0)   | left menu column: buttons 88 wide                |
// | 5, 6    | OpRight, OpRightp               | 88 x 248  | (431, 0)   | right menu column, up to the instrument list     |
// | 7, 8    | InsList, InsListp               | 281 x 248 | (519, 0)   | x 519 to 799, y 0 to 247                         |
// | 9, 10   | DiskOp, DiskOpp                 | 519 x 248 | (0, 0)     | everything left of the instrument list           |
// | 11, 12  | InstrEd, InstrEdp               | 800 x 352 | (0, 248)   | the lower area, y 248 to 599                     |
// | 13, 14  | Pattern, Patternp               | 800 x 352 | (0, 248)   | (14 is the block selection's colour)             |
// | 15, 16  | Config, Configp                 | 800 x 248 | (0, 0)     | the whole upper area                             |
// | 17, 18  | SampleEd, SampleEdp             | 800 x 352 | (0, 248)   |                                                  |
// | 19, 20  | About, Aboutp                   | 431 x 248 | (0, 0)     | left of the right menu column                    |
// | 21, 22  | InstrFlt, InstrFltp             | 800 x 352 | (0, 248)   |                                                  |
// | 23, 24  | CPUScan, CPUScanp               | 431 x 248 | (0, 0)     | left of the right menu column                    |
// | 25, 26  | Dialog, Dialogp                 | 256 x 100 | (280, 200) | the question and its Yes / No buttons            |
// | 43, 44  | Message, Messagep               | 256 x 100 | (280, 200) | a message and its one OK button                  |
// | 27, 28  | Help, Helpp                     | 800 x 248 | (0, 0)     |                                                  |
// | 29, 30  | AdvEdit, AdvEditp               | 519 x 248 | (0, 0)     | left of the instrument list                      |
// | 31, 32  | SongInfo, SongInfop             | 800 x 248 | (0, 0)     |                                                  |
// | 33, 34  | FunVis, FunVisp                 | 431 x 248 | (0, 0)     | left of the right menu column                    |
// | 35, 36  | MultiFX, MultiFXp               | 800 x 352 | (0, 248)   |                                                  |
// | 37, 38  | InsEExt, InsEExtp               | 800 x 352 | (0, 248)   |                                                  |
// | 39, 40  | FunGame, FunGamep               | 800 x 248 | (0, 0)     |                                                  |
// | 41, 42  | Mixer, Mixerp                   | 800 x 352 | (0, 248)   | 42 also holds the meters' lit bars               |
// | 45, 46  | loopini, loopfin                | 19 x 263  | (m - 9, 248) | the waveform's height, y 248 to 510            |
// | 47      | data\aboutgfx                   | 342 x 104 | (84, 70)   | the about page's effect frame                    |
// | 48, 49  | Zap, Zapp                       | 256 x 100 | (280, 200) | five buttons up to x + 249                       |
// | 50, 51  | eloopini, eloopfin              | 5 x 107   | (x + 1, 270 / 405) | the envelope graph's height              |
// | 52      | esustain                        | 5 x 107   | as above   |                                                  |
// | 53, 54  | epoint2, epoint                 | 7 x 7, 9 x 9 | centred on the point                          |
// | 55      | BGrounds\Loading                | 252 x 60  | (280, 280) | the notice texts at (286, 305) and (286, 320)    |
// | 56, 57  | PatExt, PatExtp                 | 257 x 13  | (255, y)   | effect column, x 256 to 511; 57 up to 257 wide   |
// | 58, 59  | PatVolExt, PatVolExtp           | 130 x 13  | (118, y)   | volume column, 59 drawn up to 130 wide           |
// | 60, 61  | ChanEd, ChanEdp                 | 258 x 352 | (542, 248) | right of the extension page's columns            |
// | 62, 63  | PatScroll, PatScrollp           | 800 x 16  | (0, 584)   | the channel scroll bar's row                     |
// | 64, 65  | Save, Savep                     | 500 x 256 | (150, 150) | save button ends at x + 485, y + 247             |
// | 66, 67  | RecChnl, RecChnlp               | 8 x 8     | (x + 10, 183 / 238) | must end above y 248                    |
// | 68, 69  | Chmo, Chmop                     | 6 x 6     | (x + 2, 182 / 237)  |                                         |
// | 70, 71  | Synth, Midi                     | 26 x 9    | (703, 6 + 15 k) | between the name and the mute button        |
// | 72      | lineV1                          | 1 x 114   | (x, 134)   | scope separator down to y 247                    |
// | 73      | lineV2                          | 2 x 46    | (231, 0)   | between the two master scopes                    |
// | 74-76   | lineH1, lineH2, lineH3          | 800 x 13  | (0, 248 + 13 i) | one pattern row                             |
// | 77, 79  | blackk, blackkpress             | 9 x 56    | (17 + 14 i, 512) | over the boundary of two white keys        |
// | 78, 80  | whitek, whitekpress             | 14 x 88   | (8 + 14 i, 512)  | 14-pixel steps, down to y 599              |
// | 81      | lineV3                          | 2 x 352   | (x, 248)   | channel separator, the text starts 2 further     |
// | 82      | cursor                          | 84 x 13   | (x, 417)   | the widest cursor column (4-channel notes)       |
// | 120     | REC                             | 800 x 6   | (0, 0), (0, 594) | bars at the top and bottom edge            |
// | 190     | Buttons\C1                      | 9 x 16    | (x, y1 - 1) | handle of the plain horizontal bars             |
// | 191     | Buttons\MixerDesp               | 16 x 20   | (x1 + 2, y) | mixer fader: the slider is 20 wide              |
// | 192     | lineH4                          | 800 x 13  | (0, 248 + 13 i) | one pattern row                             |
// | 121-184 | Buttons\rw\00 .. 63             | 16 x 16   | knob       | the knob's registered square                     |
// | -       | data\loading                    | 800 x 600 | (0, 0)     | the whole screen; 32 bits (see Carga)            |
// | -       | data\mouse                      | 11 x 20   | pointer    | the part of it the shell draws                   |

namespace {

struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb kFondoArriba{0x1E, 0x27, 0x38};
constexpr Rgb kFondoAbajo{0x12, 0x18, 0x25};
constexpr Rgb kFondoArribaP{0x2E, 0x3E, 0x5A};
constexpr Rgb kFondoAbajoP{0x22, 0x2E, 0x46};
constexpr Rgb kLuz{0x70, 0x88, 0xB0};
constexpr Rgb kSombra{0x06, 0x08, 0x10};
constexpr Rgb kCara{0x34, 0x44, 0x60};
constexpr Rgb kCaraP{0x5C, 0x80, 0xB4};
constexpr Rgb kTexto{0xE0, 0xE6, 0xF0};
constexpr Rgb kEtiqueta{0x8C, 0xA4, 0xC8};
constexpr Rgb kTitulo{0xF0, 0xC0, 0x50};
constexpr Rgb kPozo{0x0C, 0x10, 0x18};
// A highlighted well: the list rows, the selected block. The selected pattern text is printed in
// the skin's darker selection colour, so this one stays light.
constexpr Rgb kPozoP{0x8C, 0xAC, 0xD4};
constexpr Rgb kBarraP{0x50, 0x90, 0xD0};
constexpr Rgb kPatron{0x14, 0x1A, 0x26};
constexpr Rgb kVerde{0x40, 0xD0, 0x60};
constexpr Rgb kAmbar{0xF0, 0xC0, 0x40};
constexpr Rgb kRojo{0xE0, 0x40, 0x30};

Rgb Mezcla(Rgb a, Rgb b, int num, int den) {
    if (den <= 0) return a;
    const auto m = [&](uint8_t x, uint8_t y) {
        return static_cast<uint8_t>(static_cast<int>(x) + (static_cast<int>(y) - static_cast<int>(x)) * num / den);
    };
    return Rgb{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

void Pon(CLienzo& l, int x, int y, Rgb c, uint8_t a = 255) { l.Pon(x, y, c.r, c.g, c.b, a); }

void Relleno(CLienzo& l, int x, int y, int w, int h, Rgb c) { l.Rect(x, y, w, h, c.r, c.g, c.b); }

void DegradadoV(CLienzo& l, int x, int y, int w, int h, Rgb arriba, Rgb abajo) {
    for (int j = 0; j < h; ++j) Relleno(l, x, y + j, w, 1, Mezcla(arriba, abajo, j, h > 1 ? h - 1 : 1));
}

void DegradadoH(CLienzo& l, int x, int y, int w, int h, Rgb izq, Rgb der) {
    for (int i = 0; i < w; ++i) Relleno(l, x + i, y, 1, h, Mezcla(izq, der, i, w > 1 ? w - 1 : 1));
}

// A one-pixel bevel: light on the top and left edges, shadow on the bottom and right ones.
void Bisel(CLienzo& l, int x, int y, int w, int h, Rgb luz, Rgb sombra) {
    if (w <= 0 || h <= 0) return;
    Relleno(l, x, y, w, 1, luz);
    Relleno(l, x, y, 1, h, luz);
    Relleno(l, x, y + h - 1, w, 1, sombra);
    Relleno(l, x + w - 1, y, 1, h, sombra);
}

// ---- Text, drawn with the skin's own pixel fonts ----

struct Letra {
    const CLienzo* glifos;  // one glyph wide, 16 rows a glyph
    int columna, ancho;     // the glyph's columns in the picture
    int fila, alto;         // its rows, from the top of the capitals
    int avance;
};

const Letra& Letra57() {
    static const CLienzo glifos = DibujaFuente(8);
    static const Letra l{&glifos, 1, 5, 1, 9, 6};
    return l;
}

const Letra& Letra35() {
    static const CLienzo glifos = DibujaFuente(5);
    static const Letra l{&glifos, 0, 3, 1, 5, 4};
    return l;
}

int AnchoTexto(const std::string& t, const Letra& f, int escala) {
    return t.empty() ? 0 : (static_cast<int>(t.size()) * f.avance - 1) * escala;
}

// The fonts draw '+' as the middle of the pattern's key-off bar, so a label's plus sign is
// drawn here: a cross through the middle of the small letters, where the font's '-' lies.
void EscribeMas(CLienzo& l, int x0, int y, Rgb c, const Letra& f, int escala) {
    const int medio = f.alto >= 7 ? 3 : 2;  // the '-' row of the 5 x 7 and 3 x 5 fonts
    const int brazo = f.ancho / 2;
    for (int g = -brazo; g <= brazo; ++g) {
        Relleno(l, x0 + (brazo + g) * escala, y + medio * escala, escala, escala, c);
        Relleno(l, x0 + brazo * escala, y + (medio + g) * escala, escala, escala, c);
    }
}

// (x, y) is the top of the capitals.
void Escribe(CLienzo& l, int x, int y, const std::string& t, Rgb c, const Letra& f = Letra57(), int escala = 1) {
    for (size_t i = 0; i < t.size(); ++i) {
        const int codigo = static_cast<unsigned char>(t[i]);
        const int x0 = x + static_cast<int>(i) * f.avance * escala;
        if (codigo == '+') {
            EscribeMas(l, x0, y, c, f, escala);
            continue;
        }
        for (int gy = 0; gy < f.alto; ++gy)
            for (int gx = 0; gx < f.ancho; ++gx) {
                const uint8_t* p = f.glifos->Pixel(f.columna + gx, codigo * 16 + f.fila + gy);
                if (!p || p[0] < 128) continue;
                Relleno(l, x0 + gx * escala, y + gy * escala, escala, escala, c);
            }
    }
}

void EscribeConSombra(CLienzo& l, int x, int y, const std::string& t, Rgb c, int escala) {
    const int d = escala > 2 ? escala / 2 : 1;
    Escribe(l, x + d, y + d, t, kSombra, Letra57(), escala);
    Escribe(l, x, y, t, c, Letra57(), escala);
}

std::string SinBlancos(const char* t) {
    std::string s(t ? t : "");
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// ---- Pages ----

enum class Tipo { Boton, Pozo, Barra, MedidorH, MedidorV, Lampara, Texto, Titulo };

// A piece of a background, in screen coordinates (as the pages register their controls).
struct Pieza {
    Tipo tipo;
    int x, y, w, h;
    std::string texto;
};

// The toolkit's button geometry: a standard button of n characters is 8 n + 9 by 20 pixels, a
// small one 8 n + 8 by 16 (style 1: 8 high, style 2: 12, style 3: 9 high and 3 wider).
Pieza Std(int x, int y, int n, const char* texto) { return {Tipo::Boton, x, y, 8 * n + 9, 20, SinBlancos(texto)}; }
Pieza Peq(int x, int y, int n, const char* texto, int estilo = 0) {
    const int altos[] = {16, 8, 12, 9};
    const int e = estilo >= 0 && estilo <= 3 ? estilo : 0;
    return {Tipo::Boton, x, y, 8 * n + 8 + (e == 3 ? 3 : 0), altos[e], SinBlancos(texto)};
}
// Bars are given by their corners as the pages register them.
Pieza Barra(int x1, int y1, int x2, int y2) { return {Tipo::Barra, x1, y1, x2 - x1 + 1, y2 - y1 + 1, ""}; }
Pieza Pozo(int x, int y, int w, int h) { return {Tipo::Pozo, x, y, w, h, ""}; }
Pieza Texto(int x, int y, const char* t) { return {Tipo::Texto, x, y, 0, 0, t}; }
Pieza Titulo(int x, int y, const char* t) { return {Tipo::Titulo, x, y, 0, 0, t}; }
Pieza Lampara(int x, int y, int w, int h, const char* t) { return {Tipo::Lampara, x, y, w, h, t}; }
Pieza MedidorH(int x, int y, int w, int h) { return {Tipo::MedidorH, x, y, w, h, ""}; }
Pieza MedidorV(int x, int y, int w, int h) { return {Tipo::MedidorV, x, y, w, h, ""}; }

void DibujaBoton(CLienzo& l, int x, int y, int w, int h, const std::string& texto, bool pulsado) {
    Relleno(l, x, y, w, h, pulsado ? kCaraP : kCara);
    if (pulsado)
        Bisel(l, x, y, w, h, kSombra, kLuz);
    else
        Bisel(l, x, y, w, h, kLuz, kSombra);
    if (texto.empty()) return;
    const Letra& f = h < 11 ? Letra35() : Letra57();
    const int alto = h < 11 ? 5 : 7;
    const int d = pulsado ? 1 : 0;
    const int tw = AnchoTexto(texto, f, 1);
    Escribe(l, x + (w - tw) / 2 + d, y + (h - alto) / 2 + d, texto, kTexto, f);
}

void DibujaPieza(CLienzo& l, const Pieza& p, int ox, int oy, bool pulsado) {
    const int x = p.x - ox, y = p.y - oy;
    switch (p.tipo) {
    case Tipo::Boton:
        DibujaBoton(l, x, y, p.w, p.h, p.texto, pulsado);
        break;
    case Tipo::Pozo:
        Relleno(l, x, y, p.w, p.h, pulsado ? kPozoP : kPozo);
        Bisel(l, x - 1, y - 1, p.w + 2, p.h + 2, kSombra, kLuz);
        break;
    case Tipo::Barra:
        Relleno(l, x, y, p.w, p.h, pulsado ? kBarraP : kPozo);
        Bisel(l, x, y, p.w, p.h, kSombra, pulsado ? kTexto : kLuz);
        break;
    case Tipo::MedidorH:
        if (pulsado)
            DegradadoH(l, x, y, p.w, p.h, kVerde, Mezcla(kAmbar, kRojo, 1, 2));
        else
            Relleno(l, x, y, p.w, p.h, kPozo);
        break;
    case Tipo::MedidorV:
        if (pulsado)
            DegradadoV(l, x, y, p.w, p.h, kRojo, kVerde);
        else
            Relleno(l, x, y, p.w, p.h, kPozo);
        break;
    case Tipo::Lampara: {
        Relleno(l, x, y, p.w, p.h, pulsado ? kAmbar : kPozo);
        Bisel(l, x, y, p.w, p.h, kSombra, kLuz);
        const int tw = AnchoTexto(p.texto, Letra35(), 1);
        Escribe(l, x + (p.w - tw) / 2, y + (p.h - 5) / 2, p.texto, pulsado ? kSombra : kEtiqueta, Letra35());
        break;
    }
    case Tipo::Texto:
        Escribe(l, x, y, p.texto, kEtiqueta);
        break;
    case Tipo::Titulo:
        EscribeConSombra(l, x, y, p.texto, kTitulo, 2);
        break;
    }
}

struct Pagina {
    const char* normal;
    const char* pulsado;
    int x0, y0, ancho, alto;
    std::vector<Pieza> piezas;
};

// The normal look, or the pressed one: the same panel a little lighter, every button pushed in,
// every well, bar and meter lit. The toolkit cuts the "on" looks, handles and highlights out of it.
CLienzo DibujaPagina(const Pagina& p, bool pulsado) {
    CLienzo l(p.ancho, p.alto);
    DegradadoV(l, 0, 0, p.ancho, p.alto, pulsado ? kFondoArribaP : kFondoArriba, pulsado ? kFondoAbajoP : kFondoAbajo);
    Bisel(l, 0, 0, p.ancho, p.alto, kLuz, kSombra);
    for (const Pieza& pz : p.piezas) DibujaPieza(l, pz, p.x0, p.y0, pulsado);
    return l;
}

// The rows of both menu columns, as the grid's buttons open them.
const char* const kMenuIzq[12] = {"About", "FunGame", "FunVisual", "Song Info", "Zap", "MultiFX",
                                  "I.E. Ext.", "Instr.Flt", "Adv. Edit", "Mixer", "Pat. Ext", ""};
const char* const kMenuDer[13] = {"Play song", "Play ptn.", "Stop", "Rec song", "Rec ptn", "Disc op", "Instr. Ed",
                                  "Sample Ed", "Synth", "Config", "Help", "CPU Scan", "Exit"};

Pagina MenuIzq() {
    Pagina p{"skin\\BGrounds\\OpLeft.tga", "skin\\BGrounds\\OpLeftp.tga", 343, 0, 88, 248, {}};
    p.piezas.push_back(Texto(349, 8, "Pages"));
    for (int k = 0; k < 12; ++k) p.piezas.push_back(Peq(343, 22 + 17 * k, 10, kMenuIzq[k]));
    p.piezas.push_back(Peq(343, 226, 4, "Add"));
    p.piezas.push_back(Peq(387, 226, 4, "Sub"));
    return p;
}

Pagina MenuDer() {
    Pagina p{"skin\\BGrounds\\OpRight.tga", "skin\\BGrounds\\OpRightp.tga", 431, 0, 88, 248, {}};
    p.piezas.push_back(Texto(437, 8, "Song"));
    for (int k = 0; k < 13; ++k) p.piezas.push_back(Peq(431, 22 + 17 * k, 10, kMenuDer[k]));
    return p;
}

Pagina Informacion() {
    Pagina p{"skin\\BGrounds\\InfoChan.tga", "skin\\BGrounds\\InfoChanp.tga", 0, 0, 343, 248, {}};
    auto& v = p.piezas;
    v.push_back(Pozo(2, 4, 61, 67));  // order list
    v.push_back(Pozo(123, 1, 108, 44));
    v.push_back(Pozo(233, 1, 109, 44));
    v.push_back(Pozo(1, 133, 341, 114));  // the channel scopes
    v.push_back(Barra(65, 21, 79, 58));
    v.push_back(Peq(64, 4, 1, "-"));
    v.push_back(Peq(64, 58, 1, "+"));
    v.push_back(Std(84, 7, 3, "Ins"));
    v.push_back(Peq(84, 30, 1, "+"));
    v.push_back(Peq(101, 30, 1, "-"));
    v.push_back(Std(84, 51, 3, "Del"));
    v.push_back(Peq(84, 74, 1, "+"));
    v.push_back(Peq(101, 74, 1, "-"));
    v.push_back(Peq(84, 91, 1, "+"));
    v.push_back(Peq(101, 91, 1, "-"));
    v.push_back(Peq(194, 49, 1, "+"));
    v.push_back(Peq(211, 49, 1, "-"));
    v.push_back(Peq(194, 70, 1, "+"));
    v.push_back(Peq(211, 70, 1, "-"));
    v.push_back(Peq(194, 90, 1, "+"));
    v.push_back(Peq(211, 90, 1, "-"));
    v.push_back(Peq(305, 49, 1, "+"));
    v.push_back(Peq(325, 49, 1, "-"));
    v.push_back(Peq(305, 69, 1, "+"));
    v.push_back(Peq(325, 69, 1, "-"));
    v.push_back(Std(230, 87, 6, "Expd."));
    v.push_back(Std(286, 87, 6, "Srnk."));
    v.push_back(MedidorH(111, 114, 56, 12));
    // Labels in the blanks the value texts leave in front of their numbers.
    v.push_back(Texto(8, 78, "Length"));
    v.push_back(Texto(8, 94, "Restart"));
    v.push_back(Texto(126, 54, "BPM"));
    v.push_back(Texto(126, 73, "Speed"));
    v.push_back(Texto(126, 93, "Step"));
    v.push_back(Texto(238, 51, "Patt."));
    v.push_back(Texto(238, 71, "Len."));
    v.push_back(Texto(86, 117, "CPU"));
    return p;
}

Pagina ListaInstrumentos() {
    Pagina p{"skin\\BGrounds\\InsList.tga", "skin\\BGrounds\\InsListp.tga", 519, 0, 281, 248, {}};
    auto& v = p.piezas;
    v.push_back(Pozo(523, 3, 20, 120));
    v.push_back(Pozo(547, 3, 184, 120));
    v.push_back(Pozo(523, 130, 20, 75));
    v.push_back(Pozo(547, 130, 184, 75));
    v.push_back(Pozo(523, 228, 225, 18));
    for (int k = 0; k < 8; ++k) v.push_back(Peq(731, 4 + 15 * k, 1, ""));
    v.push_back(Peq(732, 131, 1, "-"));
    v.push_back(Peq(732, 190, 1, "+"));
    v.push_back(Barra(732, 145, 748, 190));
    v.push_back(Peq(751, 2, 5, "Play"));
    v.push_back(Peq(751, 17, 5, "Rec"));
    v.push_back(Peq(751, 32, 5, "Solo"));
    v.push_back(Peq(751, 47, 5, "SoloCh"));
    v.push_back(Peq(751, 65, 5, "Panic"));
    v.push_back(Peq(751, 90, 5, "Window"));
    v.push_back(Peq(524, 210, 6, "Bank"));
    for (int k = 0; k < 8; ++k) v.push_back(Peq(580 + 17 * k, 210, 1, ""));
    v.push_back(Lampara(747, 108, 50, 10, "CHN"));
    v.push_back(Lampara(747, 120, 50, 10, "MIDI IN"));
    v.push_back(Lampara(747, 131, 50, 10, "MIDI OUT"));
    for (int i = 0; i < 10; ++i) {
        const int y = 144 + 7 * i + (i >= 8 ? 3 : 0);
        v.push_back(Lampara(749, y, 10, 7, ""));
        v.push_back(MedidorH(759, y, 39, 7));
    }
    v.push_back(MedidorH(749, 221, 50, 11));
    v.push_back(MedidorH(749, 233, 50, 11));
    return p;
}

Pagina Disco() {
    Pagina p{"skin\\BGrounds\\DiskOp.tga", "skin\\BGrounds\\DiskOpp.tga", 0, 0, 519, 248, {}};
    auto& v = p.piezas;
    const char* const modos[9] = {"Module", "Instr.", "Sample", "Synth", "Effect", "Visual", "Game", "Skin", "Demo"};
    v.push_back(Texto(6, 7, "Disk op."));
    for (int i = 0; i < 9; ++i) {
        v.push_back(Peq(4, 21 + 18 * i, 1, ""));
        v.push_back(Texto(24, 25 + 18 * i, modos[i]));
    }
    v.push_back(Std(85, 4, 8, "Save"));
    v.push_back(Std(85, 27, 8, "Delete"));
    v.push_back(Std(85, 50, 8, "Make Dir"));
    v.push_back(Std(85, 73, 8, "Load"));
    v.push_back(Std(85, 96, 8, "Exit"));
    // The page prints these two labels itself.
    v.push_back(Std(166, 6, 3, ""));
    v.push_back(Std(166, 29, 3, ""));
    v.push_back(Pozo(5, 199, 194, 12));  // directory
    v.push_back(Pozo(6, 229, 200, 15));  // file name
    v.push_back(Pozo(208, 3, 290, 240));
    v.push_back(Peq(499, 3, 1, "-"));
    v.push_back(Peq(499, 225, 1, "+"));
    v.push_back(Barra(500, 19, 515, 225));
    return p;
}

Pagina EdicionAvanzada() {
    Pagina p{"skin\\BGrounds\\AdvEdit.tga", "skin\\BGrounds\\AdvEditp.tga", 0, 0, 519, 248, {}};
    auto& v = p.piezas;
    v.push_back(Texto(6, 6, "Transpose"));
    v.push_back(Texto(72, 19, "Current ins."));
    v.push_back(Texto(207, 19, "All instr."));
    const char* const ambitos[4] = {"Track", "Pattern", "Song", "Block"};
    for (int s = 0; s < 4; ++s) {
        v.push_back(Texto(6, 34 + 18 * s, ambitos[s]));
        for (int m = 0; m < 2; ++m) {
            v.push_back(Peq(72 + 135 * m, 30 + 18 * s, 2, "up"));
            v.push_back(Peq(95 + 135 * m, 30 + 18 * s, 2, "dn"));
            v.push_back(Peq(119 + 135 * m, 30 + 18 * s, 4, "12up"));
            v.push_back(Peq(160 + 135 * m, 30 + 18 * s, 4, "12dn"));
        }
    }
    v.push_back(Texto(6, 131, "Source"));
    v.push_back(Texto(6, 149, "Current"));
    v.push_back(Std(6, 165, 7, "Track"));
    v.push_back(Std(76, 165, 7, "Pattern"));
    v.push_back(Std(6, 187, 7, "Song"));
    v.push_back(Std(76, 187, 7, "Block"));
    v.push_back(Peq(143, 109, 1, ""));
    v.push_back(Texto(163, 113, "Interpolate"));
    const char* const interp[4] = {"Notes", "Instr.", "Volume", "Effects"};
    for (int r = 0; r < 3; ++r) {
        v.push_back(Peq(163, 129 + 16 * r, 2, ""));
        v.push_back(Texto(190, 133 + 16 * r, interp[r]));
    }
    v.push_back(Peq(163, 185, 2, ""));
    v.push_back(Texto(190, 189, interp[3]));
    for (int r = 0; r < 5; ++r)
        for (int k = 0; k < 3; ++k) v.push_back(Peq(283 + 19 * k, 129 + 16 * r, 1, ""));
    v.push_back(Texto(350, 7, "Source"));
    v.push_back(Texto(350, 21, "Current"));
    v.push_back(Texto(402, 7, "I"));
    v.push_back(Texto(464, 7, "S"));
    v.push_back(Std(350, 38, 7, "Copy ins."));
    v.push_back(Std(350, 60, 7, "Xchg ins."));
    v.push_back(Std(350, 82, 7, "Del. ins."));
    v.push_back(Std(416, 38, 7, "Copy smp."));
    v.push_back(Std(416, 60, 7, "Xchg smp."));
    v.push_back(Std(416, 82, 7, "Del. smp."));
    v.push_back(Std(442, 223, 8, "Exit"));
    return p;
}

Pagina Dialogo() {
    Pagina p{"skin\\BGrounds\\Dialog.tga", "skin\\BGrounds\\Dialogp.tga", 280, 200, 256, 100, {}};
    p.piezas.push_back(Texto(286, 8 + 200, "V@xor Tracker"));
    p.piezas.push_back(Std(328, 261, 7, "Yes"));
    p.piezas.push_back(Std(425, 261, 7, "No"));
    return p;
}

// A message that asks nothing: the text and one "OK" button in the middle of the bottom row.
Pagina Mensaje() {
    Pagina p{"skin\\BGrounds\\Message.tga", "skin\\BGrounds\\Messagep.tga", 280, 200, 256, 100, {}};
    p.piezas.push_back(Texto(286, 8 + 200, "V@xor Tracker"));
    p.piezas.push_back(Std(375, 273, 7, "OK"));
    return p;
}

Pagina Zap() {
    Pagina p{"skin\\BGrounds\\Zap.tga", "skin\\BGrounds\\Zapp.tga", 280, 200, 256, 100, {}};
    p.piezas.push_back(Titulo(290, 212, "Zap"));
    p.piezas.push_back(Texto(340, 219, "what shall go?"));
    p.piezas.push_back(Std(291, 250, 8, "All"));
    p.piezas.push_back(Std(374, 250, 8, "Patterns"));
    p.piezas.push_back(Std(291, 273, 8, "Instrs."));
    p.piezas.push_back(Std(374, 273, 8, "Effects"));
    p.piezas.push_back(Std(456, 262, 8, "Cancel"));
    return p;
}

Pagina Grabar() {
    Pagina p{"skin\\BGrounds\\Save.tga", "skin\\BGrounds\\Savep.tga", 150, 150, 500, 256, {}};
    auto& v = p.piezas;
    v.push_back(Texto(156, 154, "File"));
    v.push_back(Pozo(248, 151, 196, 12));
    v.push_back(Std(155, 170, 1, ""));
    v.push_back(Texto(180, 177, "V@xor module (.vqm)"));
    v.push_back(Std(155, 247, 1, ""));
    v.push_back(Texto(180, 254, "WAV"));
    v.push_back(Std(207, 247, 3, "32"));
    v.push_back(Std(264, 247, 3, "24"));
    v.push_back(Std(321, 247, 3, "16"));
    v.push_back(Std(378, 247, 3, "8"));
    v.push_back(Texto(420, 254, "bits"));
    v.push_back(Texto(180, 273, "Sample rate"));
    v.push_back(Peq(387, 270, 1, "+"));
    v.push_back(Peq(405, 270, 1, "-"));
    v.push_back(Std(155, 330, 1, ""));
    v.push_back(Texto(180, 337, "XM module"));
    v.push_back(Std(155, 350, 1, ""));
    v.push_back(Texto(180, 357, "MOD module"));
    v.push_back(Std(155, 370, 1, ""));
    v.push_back(Texto(180, 377, "MIDI file"));
    v.push_back(Std(456, 377, 10, "Cancel"));
    v.push_back(Std(546, 377, 10, "Save"));
    return p;
}

Pagina Ayuda() {
    Pagina p{"skin\\BGrounds\\Help.tga", "skin\\BGrounds\\Helpp.tga", 0, 0, 800, 248, {}};
    auto& v = p.piezas;
    v.push_back(Titulo(8, 8, "Help"));
    v.push_back(Peq(5, 29, 1, ""));
    v.push_back(Texto(26, 33, "Effects"));
    v.push_back(Pozo(166, 2, 612, 244));
    v.push_back(Peq(782, 4, 1, "-"));
    v.push_back(Peq(782, 230, 1, "+"));
    v.push_back(Barra(782, 20, 798, 229));
    v.push_back(Std(5, 223, 8, "Exit"));
    return p;
}

Pagina InfoCancion() {
    Pagina p{"skin\\BGrounds\\SongInfo.tga", "skin\\BGrounds\\SongInfop.tga", 0, 0, 800, 248, {}};
    auto& v = p.piezas;
    v.push_back(Titulo(8, 6, "Song info"));
    v.push_back(Texto(8, 31, "Name"));
    v.push_back(Texto(8, 123, "Channels"));
    v.push_back(Texto(8, 141, "Instr."));
    v.push_back(Texto(8, 159, "Samples"));
    v.push_back(Texto(8, 178, "Effects"));
    v.push_back(Texto(8, 197, "Synths"));
    v.push_back(Texto(355, 6, "Comments"));
    v.push_back(Pozo(351, 18, 427, 226));
    v.push_back(Peq(782, 19, 1, "-"));
    v.push_back(Peq(782, 230, 1, "+"));
    v.push_back(Barra(782, 35, 798, 229));
    v.push_back(Std(6, 223, 8, "Exit"));
    return p;
}

Pagina Cpu() {
    Pagina p{"skin\\BGrounds\\CPUScan.tga", "skin\\BGrounds\\CPUScanp.tga", 0, 0, 431, 248, {}};
    p.piezas.push_back(Texto(20, 12, "CPU SCAN"));
    p.piezas.push_back(Std(355, 225, 6, "Exit"));
    return p;
}

Pagina Configuracion() {
    Pagina p{"skin\\BGrounds\\Config.tga", "skin\\BGrounds\\Configp.tga", 0, 0, 800, 248, {}};
    auto& v = p.piezas;
    const struct {
        const char* texto;
        int y, xmas;
    } filas[] = {{"Volume", 21, 229}, {"Latency", 41, 229}, {"Interpolation", 61, 229},
                 {"MIDI in", 88, 332}, {"MIDI out", 109, 332}, {"MIDI delay", 131, 229}};
    v.push_back(Texto(12, 3, "Sound device"));
    for (const auto& f : filas) {
        v.push_back(Texto(12, f.y + 1, f.texto));
        v.push_back(Peq(f.xmas, f.y, 1, "+"));
        v.push_back(Peq(f.xmas + 18, f.y, 1, "-"));
    }
    v.push_back(Texto(300, 22, "Chans"));
    v.push_back(Peq(408, 21, 1, "+"));
    v.push_back(Peq(426, 21, 1, "-"));
    v.push_back(Texto(300, 45, "Lines"));
    v.push_back(Peq(381, 41, 3, "Hex"));
    v.push_back(Peq(415, 41, 3, "Dec"));
    const struct {
        const char* texto;
        int y;
    } repeticiones[] = {{"Key rate", 2}, {"Key delay", 22}, {"Mouse rate", 45}, {"Mouse delay", 65}};
    for (const auto& r : repeticiones) {
        v.push_back(Texto(500, r.y + 2, r.texto));
        v.push_back(Peq(608, r.y, 1, "+"));
        v.push_back(Peq(626, r.y, 1, "-"));
    }
    const struct {
        const char* texto;
        int y;
    } banderas[] = {{"Multi rec", 4}, {"Multi edit", 24}, {"Velocity", 44}, {"Auto tune", 104}};
    for (const auto& b : banderas) {
        v.push_back(Peq(652, b.y, 1, ""));
        v.push_back(Texto(672, b.y + 4, b.texto));
    }
    v.push_back(Texto(12, 154, "Skin"));
    v.push_back(Titulo(12, 226, "Configuration"));
    v.push_back(Std(718, 198, 8, "Save"));
    v.push_back(Std(718, 223, 8, "Exit"));
    return p;
}

Pagina AcercaDe() {
    Pagina p{"skin\\BGrounds\\About.tga", "skin\\BGrounds\\Aboutp.tga", 0, 0, 431, 248, {}};
    p.piezas.push_back(Titulo(84, 12, "V@xor Tracker"));
    p.piezas.push_back(Pozo(84, 70, 342, 104));
    p.piezas.push_back(Std(368, 224, 6, "Exit"));
    return p;
}

Pagina Visual() {
    Pagina p{"skin\\BGrounds\\FunVis.tga", "skin\\BGrounds\\FunVisp.tga", 0, 0, 431, 248, {}};
    p.piezas.push_back(Pozo(14, 4, 320, 240));
    p.piezas.push_back(Texto(343, 8, "FunVisual"));
    p.piezas.push_back(Std(343, 25, 9, "Load"));
    p.piezas.push_back(Std(356, 225, 8, "Exit"));
    return p;
}

Pagina Juego() {
    Pagina p{"skin\\BGrounds\\FunGame.tga", "skin\\BGrounds\\FunGamep.tga", 0, 0, 800, 248, {}};
    auto& v = p.piezas;
    v.push_back(Titulo(15, 12, "FunGame"));
    v.push_back(Pozo(203, 2, 506, 242));
    v.push_back(Std(15, 198, 8, "Play"));
    v.push_back(Std(15, 223, 8, "Reset"));
    v.push_back(Std(718, 157, 8, "Load"));
    v.push_back(Std(718, 179, 8, "About"));
    v.push_back(Std(718, 201, 8, "Help"));
    v.push_back(Std(718, 223, 8, "Exit"));
    return p;
}

// The pattern view: a flat ground so that the row highlights, drawn over it as whole rows, sit
// seamlessly; the pressed look is the selected block's colour.
CLienzo Patron(bool pulsado) {
    CLienzo l(800, 352);
    Relleno(l, 0, 0, 800, 352, pulsado ? kPozoP : kPatron);
    return l;
}

// Both envelope panels of a page, the upper one at y 248 and the lower one 132 pixels further.
void PanelesEnvolvente(std::vector<Pieza>& v, const char* arriba, const char* abajo) {
    for (int panel = 0; panel < 2; ++panel) {
        const int d = panel == 0 ? 0 : 131;
        const int dm = panel == 0 ? 0 : 132;
        const char* nombre = panel == 0 ? arriba : abajo;
        if (nombre) v.push_back(Texto(5, 252 + d, nombre));
        for (int i = 0; i < 8; ++i) {
            v.push_back(Peq(83 + 20 * i, 250 + d, 1, "", 1));
            v.push_back(Peq(83 + 20 * i, 258 + d, 1, "", 2));
            const char digito[2] = {static_cast<char>('1' + i), 0};
            v.push_back(Peq(275 + 20 * i, 252 + d, 1, digito));
        }
        v.push_back(Pozo(3, 271 + d, 426, panel == 0 ? 108 : 110));
        v.push_back(Std(441, 254 + dm, 6, "Add"));
        v.push_back(Std(501, 254 + dm, 7, "Del"));
        v.push_back(Peq(439, 276 + dm, 1, ""));
        v.push_back(Texto(460, 280 + dm, "Sustain"));
        v.push_back(Texto(441, 297 + dm, "Point"));
        v.push_back(Peq(439, 316 + dm, 1, ""));
        v.push_back(Texto(460, 320 + dm, "Loop"));
        v.push_back(Texto(441, 337 + dm, "Start"));
        v.push_back(Texto(441, 357 + dm, "End"));
        for (int y : {296, 336, 356}) {
            v.push_back(Peq(526, y + dm, 1, "+"));
            v.push_back(Peq(546, y + dm, 1, "-"));
        }
    }
}

// One value row of the right-hand column: "-", the bar, "+".
void FilaValor(std::vector<Pieza>& v, int y, const char* etiqueta) {
    if (etiqueta) v.push_back(Texto(577, y + 1, etiqueta));
    v.push_back(Peq(677, y, 1, "-"));
    v.push_back(Barra(693, y + 1, 777, y + 15));
    v.push_back(Peq(777, y, 1, "+"));
}

Pagina EditorInstrumento() {
    Pagina p{"skin\\BGrounds\\InstrEd.tga", "skin\\BGrounds\\InstrEdp.tga", 0, 248, 800, 352, {}};
    auto& v = p.piezas;
    PanelesEnvolvente(v, "Volume", "Panning");
    FilaValor(v, 254, "Volume");
    FilaValor(v, 272, "Panning");
    FilaValor(v, 290, "Finetune");
    FilaValor(v, 319, "Fadeout");
    FilaValor(v, 337, nullptr);
    FilaValor(v, 355, nullptr);
    FilaValor(v, 373, nullptr);
    v.push_back(Std(736, 408, 6, "Exit"));
    v.push_back(Texto(577, 445, "Rel. note"));
    v.push_back(Std(575, 462, 11, "Octave up"));
    v.push_back(Std(575, 483, 11, "Octave down"));
    v.push_back(Std(681, 462, 13, "Halftone up"));
    v.push_back(Std(681, 483, 13, "Halftone down"));
    // The keyboard's well; the keys are copied into the background at run time.
    v.push_back(Pozo(7, 511, 786, 89));
    return p;
}

Pagina FiltroInstrumento() {
    Pagina p{"skin\\BGrounds\\InstrFlt.tga", "skin\\BGrounds\\InstrFltp.tga", 0, 248, 800, 352, {}};
    auto& v = p.piezas;
    // The page prints the panels' names itself.
    PanelesEnvolvente(v, nullptr, nullptr);
    FilaValor(v, 254, nullptr);
    FilaValor(v, 272, nullptr);
    FilaValor(v, 290, nullptr);
    for (int i = 0; i < 6; ++i) v.push_back(Peq(577 + 30 * i, 324, 3, ""));
    v.push_back(Texto(577, 345, "Oscillator shape"));
    v.push_back(Peq(3, 515, 1, ""));
    v.push_back(Texto(22, 519, "On"));
    v.push_back(Peq(149, 515, 1, "-"));
    v.push_back(Peq(169, 515, 1, "+"));
    v.push_back(Std(725, 576, 8, "Exit"));
    return p;
}

Pagina ExtensionInstrumento() {
    Pagina p{"skin\\BGrounds\\InsEExt.tga", "skin\\BGrounds\\InsEExtp.tga", 0, 248, 800, 352, {}};
    auto& v = p.piezas;
    v.push_back(Peq(17, 248, 9, "MIDI out"));
    v.push_back(Peq(102, 248, 9, "Synth"));
    v.push_back(Peq(7, 267, 1, ""));
    v.push_back(Texto(28, 271, "MIDI on"));
    v.push_back(Texto(380, 259, "Note off"));
    v.push_back(Peq(463, 255, 3, "Cut"));
    v.push_back(Peq(503, 255, 6, "Off"));
    v.push_back(Texto(30, 356, "MIDI controllers"));
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 8; ++r) {
            v.push_back(Peq(144 + 176 * c, 371 + 18 * r, 1, "+"));
            v.push_back(Peq(162 + 176 * c, 371 + 18 * r, 1, "-"));
        }
    v.push_back(Texto(407, 288, "Effect remap"));
    for (int i = 0; i < 16; ++i) {
        v.push_back(Peq(529, 303 + 18 * i, 1, "+"));
        v.push_back(Peq(547, 303 + 18 * i, 1, "-"));
    }
    FilaValor(v, 254, nullptr);
    FilaValor(v, 272, nullptr);
    v.push_back(Std(725, 575, 8, "Exit"));
    return p;
}

Pagina EditorSample() {
    Pagina p{"skin\\BGrounds\\SampleEd.tga", "skin\\BGrounds\\SampleEdp.tga", 0, 248, 800, 352, {}};
    auto& v = p.piezas;
    v.push_back(Pozo(0, 248, 800, 263));
    v.push_back(Std(2, 515, 2, "-"));
    v.push_back(Std(32, 515, 2, "+"));
    v.push_back(Std(62, 515, 2, "+"));
    v.push_back(Texto(10, 539, "Start"));
    v.push_back(Texto(10, 559, "End"));
    v.push_back(Peq(103, 535, 1, "-"));
    v.push_back(Peq(121, 535, 1, "+"));
    v.push_back(Peq(103, 555, 1, "-"));
    v.push_back(Peq(121, 555, 1, "+"));
    v.push_back(Std(142, 515, 8, "SelAll"));
    v.push_back(Std(142, 535, 8, "DeSel"));
    v.push_back(Std(142, 555, 8, "Delete"));
    v.push_back(Std(142, 575, 8, "Crop"));
    v.push_back(Std(216, 515, 8, "Cut"));
    v.push_back(Std(216, 535, 8, "Copy"));
    v.push_back(Std(216, 555, 8, "Paste"));
    v.push_back(Std(750, 515, 5, "Conv."));
    v.push_back(Std(750, 535, 5, "ConvW"));
    v.push_back(Std(725, 576, 8, "Exit"));
    return p;
}

// Shared by the effect rack and the synth page; the synth page shows the pressed look's top-left
// 200 x 20 over the normal one, so each look carries its own name there.
CLienzo Efectos(bool pulsado) {
    Pagina p{nullptr, nullptr, 0, 248, 800, 352, {}};
    auto& v = p.piezas;
    v.push_back(Texto(8, 292, "Name"));
    v.push_back(Lampara(284, 250, 48, 14, "STEREO IN"));
    v.push_back(Lampara(284, 265, 48, 14, "STEREO OUT"));
    v.push_back(Pozo(18, 307, 500, 282));
    for (int r = 0; r < 14; ++r) {
        v.push_back(Peq(371, 309 + 20 * r, 1, "-"));
        v.push_back(Barra(387, 310 + 20 * r, 490, 324 + 20 * r));
        v.push_back(Peq(491, 309 + 20 * r, 1, "+"));
    }
    v.push_back(Peq(520, 306, 1, "-"));
    v.push_back(Peq(520, 577, 1, "+"));
    v.push_back(Barra(521, 323, 535, 576));
    v.push_back(Std(445, 286, 8, "Delete"));
    v.push_back(Std(725, 575, 8, "Exit"));
    CLienzo l = DibujaPagina(p, pulsado);
    Relleno(l, 1, 1, 199, 19, pulsado ? kFondoArribaP : kFondoArriba);
    EscribeConSombra(l, 6, 4, pulsado ? "Synth" : "Effects", kTitulo, 2);
    return l;
}

CLienzo Mezclador(bool pulsado) {
    Pagina p{nullptr, nullptr, 0, 248, 800, 352, {}};
    auto& v = p.piezas;
    for (int i = 0; i < 8; ++i) {
        const int x0 = 50 * i;
        v.push_back(Peq(x0, 497, 1, ""));
        v.push_back(Peq(x0, 519, 1, "", 3));
        v.push_back(MedidorV(x0 + 14, 513, 10, 70));
        v.push_back(MedidorV(x0 + 30, 513, 10, 70));
        v.push_back(Barra(x0 + 16, 499, x0 + 36, 583));
    }
    for (int j = 0; j < 8; ++j) {
        const int xe = 400 + 50 * j;
        v.push_back(MedidorV(xe + 14, 337, 10, 70));
        v.push_back(MedidorV(xe + 30, 337, 10, 70));
        v.push_back(Barra(xe + 16, 333, xe + 36, 407));
    }
    for (int m = 0; m < 4; ++m) {
        const int xs = 450 + 50 * m;
        v.push_back(MedidorV(xs + 14, 513, 10, 70));
        v.push_back(MedidorV(xs + 30, 513, 10, 70));
        v.push_back(Barra(xs + 16, 509, xs + 36, 583));
    }
    v.push_back(MedidorV(712, 513, 10, 70));
    v.push_back(MedidorV(726, 513, 10, 70));
    v.push_back(Barra(716, 509, 736, 593));
    v.push_back(Texto(750, 500, "Master"));
    v.push_back(Lampara(400, 500, 14, 49, "I"));
    v.push_back(Lampara(400, 551, 14, 49, "S"));
    CLienzo l = DibujaPagina(p, pulsado);
    // Strip separators.
    for (int i = 1; i < 16; ++i) Relleno(l, 50 * i - 1, 2, 1, 348, kSombra);
    return l;
}

Pagina ExtensionPatron() {
    Pagina p{"skin\\BGrounds\\ChanEd.tga", "skin\\BGrounds\\ChanEdp.tga", 542, 248, 258, 352, {}};
    auto& v = p.piezas;
    v.push_back(Titulo(552, 254, "Channel"));
    v.push_back(Texto(577, 270, "Effect"));
    v.push_back(Peq(677, 268, 1, "-"));
    v.push_back(Barra(693, 269, 776, 283));
    v.push_back(Peq(777, 268, 1, "+"));
    v.push_back(Pozo(643, 304, 150, 30));
    v.push_back(Std(725, 575, 8, "Exit"));
    return p;
}

// ---- Small pictures ----

// A pattern row: a ground a little lighter than the pattern's, with a fine line on top.
CLienzo FilaPatron(Rgb c) {
    CLienzo l(800, 13);
    Relleno(l, 0, 0, 800, 13, c);
    Relleno(l, 0, 0, 800, 1, Mezcla(c, kLuz, 1, 3));
    return l;
}

CLienzo BarraCursor() {
    CLienzo l(800, 13);
    Relleno(l, 0, 0, 800, 13, Rgb{0x34, 0x46, 0x66});
    Relleno(l, 0, 0, 800, 1, kLuz);
    Relleno(l, 0, 12, 800, 1, kSombra);
    return l;
}

// The cursor box is cut to the column's width from the left, so it has no right edge to lose.
CLienzo Cursor() {
    CLienzo l(84, 13);
    Relleno(l, 0, 0, 84, 13, Rgb{0x90, 0x34, 0x20});
    Relleno(l, 0, 0, 84, 1, Rgb{0xF0, 0x90, 0x60});
    Relleno(l, 0, 12, 84, 1, Rgb{0x40, 0x10, 0x08});
    Relleno(l, 0, 0, 1, 13, Rgb{0xF0, 0x90, 0x60});
    return l;
}

CLienzo Separador(int w, int h) {
    CLienzo l(w, h);
    Relleno(l, 0, 0, w, h, Rgb{0x48, 0x5A, 0x7C});
    if (w > 1) Relleno(l, w - 1, 0, 1, h, kSombra);
    return l;
}

CLienzo BarraScroll(bool pulsado) {
    CLienzo l(800, 16);
    Relleno(l, 0, 0, 800, 16, pulsado ? kBarraP : kPozo);
    Bisel(l, 0, 0, 800, 16, kSombra, kLuz);
    DibujaBoton(l, 0, 0, 16, 16, "<", pulsado);
    DibujaBoton(l, 780, 0, 16, 16, ">", pulsado);
    return l;
}

// The extension page's columns: 56 / 58 the ground of a row, 57 / 59 the value bar cut from it.
CLienzo ColumnaExt(int w, bool barra, Rgb c1, Rgb c2) {
    CLienzo l(w, 13);
    if (barra) {
        DegradadoH(l, 0, 1, w, 11, c1, c2);
        Relleno(l, 0, 0, w, 1, kPozo);
        Relleno(l, 0, 12, w, 1, kPozo);
    } else {
        Relleno(l, 0, 0, w, 13, kPozo);
        Relleno(l, 0, 12, w, 1, Rgb{0x1C, 0x24, 0x34});
    }
    return l;
}

// The sample editor's loop markers: a line through the middle column and the handle the mouse
// drags, at the top for the start and at the bottom for the end.
CLienzo MarcaLoop(bool inicio) {
    CLienzo l(19, 263);
    Relleno(l, 0, 0, 19, 263, kPozo);
    Relleno(l, 9, 0, 1, 263, kAmbar);
    const int y = inicio ? 0 : 263 - 20;
    Relleno(l, 0, y, 19, 20, kCara);
    Bisel(l, 0, y, 19, 20, kLuz, kSombra);
    Relleno(l, 9, y, 1, 20, kAmbar);
    Escribe(l, 2, y + 7, inicio ? "S" : "E", kTexto, Letra35());
    Escribe(l, 12, y + 7, inicio ? ">" : "<", kTexto, Letra35());
    return l;
}

// Envelope sustain and loop markers: a line on the point's column with a small flag, at the top
// for a start, at the bottom for an end.
CLienzo MarcaEnvolvente(Rgb c, bool arriba) {
    CLienzo l(5, 107);
    Relleno(l, 0, 0, 5, 107, kPozo);
    Relleno(l, 0, 0, 1, 107, c);
    for (int j = 0; j < 5; ++j) Relleno(l, 1, arriba ? j : 106 - j, 4 - (j < 4 ? j : 3), 1, c);
    return l;
}

CLienzo PuntoEnvolvente(int tam, bool elegido) {
    CLienzo l(tam, tam);
    Relleno(l, 0, 0, tam, tam, kPozo);
    const int c2 = tam - 1;  // twice the centre
    const int r2 = (tam - 1) * (tam - 1);
    for (int y = 0; y < tam; ++y)
        for (int x = 0; x < tam; ++x) {
            const int dx = 2 * x - c2, dy = 2 * y - c2;
            const int d = dx * dx + dy * dy;
            if (d > r2 + 2) continue;
            const bool borde = d > (tam - 3) * (tam - 3);
            if (elegido)
                Pon(l, x, y, borde ? kTexto : kAmbar);
            else
                Pon(l, x, y, borde ? Rgb{0x30, 0x80, 0x50} : kVerde);
        }
    return l;
}

CLienzo Lamparita(int w, int h, Rgb c, bool encendida) {
    CLienzo l(w, h);
    Relleno(l, 0, 0, w, h, kPozo);
    Relleno(l, 1, 1, w - 2, h - 2, encendida ? c : Mezcla(kPozo, c, 1, 3));
    if (encendida) Relleno(l, 1, 1, 1, 1, kTexto);
    return l;
}

CLienzo MarcaMidi(const char* t, Rgb c) {
    CLienzo l(26, 9);
    Relleno(l, 0, 0, 26, 9, c);
    Bisel(l, 0, 0, 26, 9, kTexto, kSombra);
    Escribe(l, (26 - AnchoTexto(t, Letra35(), 1)) / 2, 2, t, kSombra, Letra35());
    return l;
}

CLienzo Grabando() {
    CLienzo l(800, 6);
    Relleno(l, 0, 0, 800, 6, Rgb{0xC0, 0x18, 0x18});
    for (int x = 40; x < 800; x += 160) Escribe(l, x, 0, "REC", kTexto, Letra35());
    return l;
}

CLienzo Aviso() {
    CLienzo l(252, 60);
    DegradadoV(l, 0, 0, 252, 60, kFondoArribaP, kFondoAbajo);
    Bisel(l, 0, 0, 252, 60, kLuz, kSombra);
    Bisel(l, 1, 1, 250, 58, kLuz, kSombra);
    Escribe(l, 6, 6, "Please wait", kTitulo);
    Relleno(l, 5, 23, 242, 30, kPozo);
    return l;
}

CLienzo TeclaBlanca(bool pulsada) {
    CLienzo l(14, 88);
    const Rgb cara = pulsada ? Rgb{0xA8, 0xC8, 0xF0} : Rgb{0xEC, 0xEC, 0xE4};
    DegradadoV(l, 0, 0, 14, 88, cara, Mezcla(cara, kSombra, 1, 6));
    Relleno(l, 0, 0, 1, 88, Rgb{0x50, 0x50, 0x58});
    Relleno(l, 13, 0, 1, 88, Rgb{0x90, 0x90, 0x98});
    Relleno(l, 1, 85, 12, 3, Mezcla(cara, kSombra, 1, 2));
    return l;
}

CLienzo TeclaNegra(bool pulsada) {
    CLienzo l(9, 56);
    const Rgb cara = pulsada ? Rgb{0x30, 0x58, 0xA0} : Rgb{0x16, 0x16, 0x1C};
    Relleno(l, 0, 0, 9, 56, cara);
    Relleno(l, 1, 0, 1, 52, Mezcla(cara, kTexto, 1, 4));
    Relleno(l, 0, 52, 9, 4, Mezcla(cara, kTexto, 1, 6));
    Relleno(l, 8, 0, 1, 56, kSombra);
    return l;
}

CLienzo AsaBarra() {
    CLienzo l(9, 16);
    DibujaBoton(l, 0, 0, 9, 16, "", false);
    Relleno(l, 4, 3, 1, 10, kTexto);
    return l;
}

CLienzo AsaMezclador() {
    CLienzo l(16, 20);
    DegradadoV(l, 0, 0, 16, 20, Rgb{0xC8, 0xD0, 0xDC}, Rgb{0x60, 0x68, 0x78});
    Bisel(l, 0, 0, 16, 20, kTexto, kSombra);
    Relleno(l, 1, 9, 14, 2, kSombra);
    return l;
}

// Sine without the maths library, so the knobs come out bit for bit the same wherever the
// generator runs.
double Seno(double x) {
    const double pi = 3.14159265358979323846;
    while (x > pi) x -= 2 * pi;
    while (x < -pi) x += 2 * pi;
    const double x2 = x * x;
    double t = x, s = x;
    for (int n = 1; n <= 8; ++n) {
        t *= -x2 / static_cast<double>((2 * n) * (2 * n + 1));
        s += t;
    }
    return s;
}

// Knob i of 64: the mark turns from lower left (0) over the top to lower right (63), drawn with
// soft edges so that every step moves it visibly.
CLienzo Perilla(int i) {
    const double pi = 3.14159265358979323846;
    CLienzo l(16, 16);
    Relleno(l, 0, 0, 16, 16, kFondoAbajo);
    const double a = (-135.0 + 270.0 * i / 63.0) * pi / 180.0;
    const double sx = Seno(a), sy = -Seno(a + pi / 2);
    const double cx = 7.5, cy = 7.5;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double d2 = dx * dx + dy * dy;
            if (d2 > 7.6 * 7.6) continue;
            Rgb c = d2 > 6.4 * 6.4 ? (dx + dy < 0 ? kLuz : kSombra) : Mezcla(kCara, kSombra, static_cast<int>(dy + 8), 24);
            // Distance from the pixel's centre to the mark, a segment from the middle outwards.
            double t = dx * sx + dy * sy;
            if (t < 0) t = 0;
            if (t > 6.0) t = 6.0;
            const double ex = dx - t * sx, ey = dy - t * sy;
            const double d = ex * ex + ey * ey;
            if (d < 1.44) {
                const int peso = static_cast<int>((1.44 - d) / 1.44 * 256.0);
                c = Mezcla(c, kAmbar, peso, 256);
            }
            Pon(l, x, y, c);
        }
    return l;
}

// ---- The data pack ----

// The start picture. The shell loads it twice, plainly and with the mask reversed, and slides the
// two apart in the opening wipe: bands of full alpha go right, bands of none go left. Together
// they show the whole picture while the program loads.
CLienzo Carga() {
    CLienzo l(800, 600);
    const Rgb arriba{0x10, 0x1C, 0x38}, abajo{0x30, 0x10, 0x38};
    for (int y = 0; y < 600; ++y) {
        const uint8_t a = (y / 50) % 2 == 0 ? 255 : 0;
        const Rgb fila = Mezcla(arriba, abajo, y, 599);
        for (int x = 0; x < 800; ++x) {
            // A faint diagonal weave.
            const bool hilo = ((x + y) % 24 == 0) || ((x - y + 2400) % 24 == 0);
            Pon(l, x, y, hilo ? Mezcla(fila, kLuz, 1, 5) : fila, a);
        }
    }
    const auto conalfa = [&](const CLienzo& capa, int ox, int oy) {
        for (int y = 0; y < capa.Alto(); ++y)
            for (int x = 0; x < capa.Ancho(); ++x) {
                const uint8_t* p = capa.Pixel(x, y);
                if (!p || p[3] == 0) continue;
                const uint8_t a = ((oy + y) / 50) % 2 == 0 ? 255 : 0;
                l.Pon(ox + x, oy + y, p[2], p[1], p[0], a);
            }
    };
    const std::string nombre = "V@xor Tracker";
    CLienzo texto(800, 120);
    texto.Rect(0, 0, 800, 120, 0, 0, 0, 0);
    const int escala = 8;
    const int w = AnchoTexto(nombre, Letra57(), escala);
    const int x0 = (800 - w) / 2;
    Escribe(texto, x0 + 5, 35, nombre, Rgb{0x08, 0x04, 0x10}, Letra57(), escala);
    Escribe(texto, x0, 30, nombre, kTitulo, Letra57(), escala);
    conalfa(texto, 0, 190);
    const std::string lema = "a music tracker";
    CLienzo sub(800, 30);
    Escribe(sub, (800 - AnchoTexto(lema, Letra57(), 3)) / 2, 4, lema, Rgb{0x9C, 0xC8, 0xF0}, Letra57(), 3);
    conalfa(sub, 0, 380);
    return l;
}

// The software pointer: an arrow with a dark outline; everything around it is masked out.
CLienzo Raton() {
    static const char* const filas[20] = {
        "X..........", "XX.........", "X#X........", "X##X.......", "X###X......", "X####X.....", "X#####X....",
        "X######X...", "X#######X..", "X########X.", "X#####XXXXX", "X##X##X....", "X#X.X##X...", "XX..X##X...",
        "X....X##X..", ".....X##X..", "......X##X.", "......X##X.", ".......XX..", "..........."};
    CLienzo l(11, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 11; ++x) {
            const char c = filas[y][x];
            if (c == 'X')
                Pon(l, x, y, Rgb{0, 0, 0});
            else if (c == '#')
                Pon(l, x, y, Rgb{0xF8, 0xF8, 0xF8});
            else
                Pon(l, x, y, Rgb{0, 0, 0}, 0);
        }
    return l;
}

// The about page overwrites this surface with its effect every frame; until then it shows this.
CLienzo AcercaDeGfx() {
    CLienzo l(342, 104);
    for (int y = 0; y < 104; ++y)
        for (int x = 0; x < 342; ++x) {
            const int v = (x * 3 + y * 5) % 256;
            const int w = v < 128 ? v : 255 - v;
            Pon(l, x, y, Rgb{static_cast<uint8_t>(0x10 + w / 4), static_cast<uint8_t>(0x18 + w / 3),
                             static_cast<uint8_t>(0x40 + w / 2)});
        }
    const std::string t = "V@xor Tracker";
    EscribeConSombra(l, (342 - AnchoTexto(t, Letra57(), 3)) / 2, 41, t, kTitulo, 3);
    return l;
}

bool Anyade(CPackWriter& pack, const char* nombre, const CLienzo& l, int bits = 24) {
    return pack.Anyade(nombre, l.TGA(bits));
}

}  // namespace

bool AnyadeImagenesSkin(CPackWriter& pack) {
    bool ok = true;
    const auto par = [&](const Pagina& p) {
        ok = Anyade(pack, p.normal, DibujaPagina(p, false)) && ok;
        ok = Anyade(pack, p.pulsado, DibujaPagina(p, true)) && ok;
    };
    par(Informacion());
    par(MenuIzq());
    par(MenuDer());
    par(ListaInstrumentos());
    par(Disco());
    par(EditorInstrumento());
    ok = Anyade(pack, "skin\\BGrounds\\Pattern.tga", Patron(false)) && ok;
    ok = Anyade(pack, "skin\\BGrounds\\Patternp.tga", Patron(true)) && ok;
    par(Configuracion());
    par(EditorSample());
    par(AcercaDe());
    par(FiltroInstrumento());
    par(Cpu());
    par(Dialogo());
    par(Mensaje());
    par(Ayuda());
    par(EdicionAvanzada());
    par(InfoCancion());
    par(Visual());
    ok = Anyade(pack, "skin\\BGrounds\\MultiFX.tga", Efectos(false)) && ok;
    ok = Anyade(pack, "skin\\BGrounds\\MultiFXp.tga", Efectos(true)) && ok;
    par(ExtensionInstrumento());
    par(Juego());
    ok = Anyade(pack, "skin\\BGrounds\\Mixer.tga", Mezclador(false)) && ok;
    ok = Anyade(pack, "skin\\BGrounds\\Mixerp.tga", Mezclador(true)) && ok;
    ok = Anyade(pack, "skin\\Misc\\loopini.tga", MarcaLoop(true)) && ok;
    ok = Anyade(pack, "skin\\Misc\\loopfin.tga", MarcaLoop(false)) && ok;
    par(Zap());
    ok = Anyade(pack, "skin\\Misc\\eloopini.tga", MarcaEnvolvente(kVerde, true)) && ok;
    ok = Anyade(pack, "skin\\Misc\\eloopfin.tga", MarcaEnvolvente(kVerde, false)) && ok;
    ok = Anyade(pack, "skin\\Misc\\esustain.tga", MarcaEnvolvente(kAmbar, true)) && ok;
    ok = Anyade(pack, "skin\\Misc\\epoint2.tga", PuntoEnvolvente(7, false)) && ok;
    ok = Anyade(pack, "skin\\Misc\\epoint.tga", PuntoEnvolvente(9, true)) && ok;
    ok = Anyade(pack, "skin\\BGrounds\\Loading.tga", Aviso()) && ok;
    ok = Anyade(pack, "skin\\Misc\\PatExt.tga", ColumnaExt(257, false, kAmbar, kRojo)) && ok;
    ok = Anyade(pack, "skin\\Misc\\PatExtp.tga", ColumnaExt(257, true, Mezcla(kAmbar, kPozo, 1, 2), kAmbar)) && ok;
    ok = Anyade(pack, "skin\\Misc\\PatVolExt.tga", ColumnaExt(130, false, kVerde, kVerde)) && ok;
    ok = Anyade(pack, "skin\\Misc\\PatVolExtp.tga", ColumnaExt(130, true, Mezcla(kVerde, kPozo, 1, 2), kVerde)) && ok;
    par(ExtensionPatron());
    ok = Anyade(pack, "skin\\Misc\\PatScroll.tga", BarraScroll(false)) && ok;
    ok = Anyade(pack, "skin\\Misc\\PatScrollp.tga", BarraScroll(true)) && ok;
    par(Grabar());
    ok = Anyade(pack, "skin\\Misc\\RecChnl.tga", Lamparita(8, 8, kRojo, false)) && ok;
    ok = Anyade(pack, "skin\\Misc\\RecChnlp.tga", Lamparita(8, 8, kRojo, true)) && ok;
    ok = Anyade(pack, "skin\\Misc\\Chmo.tga", Lamparita(6, 6, kVerde, false)) && ok;
    ok = Anyade(pack, "skin\\Misc\\Chmop.tga", Lamparita(6, 6, kVerde, true)) && ok;
    ok = Anyade(pack, "skin\\Misc\\Synth.tga", MarcaMidi("SYN", kAmbar)) && ok;
    ok = Anyade(pack, "skin\\Misc\\Midi.tga", MarcaMidi("MIDI", kVerde)) && ok;
    ok = Anyade(pack, "skin\\Misc\\lineV1.tga", Separador(1, 114)) && ok;
    ok = Anyade(pack, "skin\\Misc\\lineV2.tga", Separador(2, 46)) && ok;
    ok = Anyade(pack, "skin\\Misc\\lineH1.tga", FilaPatron(Rgb{0x1A, 0x22, 0x32})) && ok;
    ok = Anyade(pack, "skin\\Misc\\lineH2.tga", FilaPatron(Rgb{0x26, 0x32, 0x48})) && ok;
    ok = Anyade(pack, "skin\\Misc\\lineH3.tga", BarraCursor()) && ok;
    ok = Anyade(pack, "skin\\Misc\\lineH4.tga", FilaPatron(Rgb{0x1E, 0x28, 0x3A})) && ok;
    ok = Anyade(pack, "skin\\Misc\\blackk.tga", TeclaNegra(false)) && ok;
    ok = Anyade(pack, "skin\\Misc\\whitek.tga", TeclaBlanca(false)) && ok;
    ok = Anyade(pack, "skin\\Misc\\blackkpress.tga", TeclaNegra(true)) && ok;
    ok = Anyade(pack, "skin\\Misc\\whitekpress.tga", TeclaBlanca(true)) && ok;
    ok = Anyade(pack, "skin\\Misc\\lineV3.tga", Separador(2, 352)) && ok;
    ok = Anyade(pack, "skin\\Misc\\cursor.tga", Cursor()) && ok;
    ok = Anyade(pack, "skin\\Misc\\REC.tga", Grabando()) && ok;
    ok = Anyade(pack, "skin\\Buttons\\C1.tga", AsaBarra()) && ok;
    ok = Anyade(pack, "skin\\Buttons\\MixerDesp.tga", AsaMezclador()) && ok;
    for (int i = 0; i < 64; ++i) {
        char nombre[32];
        std::snprintf(nombre, sizeof nombre, "skin\\Buttons\\rw\\%02i.tga", i);
        ok = Anyade(pack, nombre, Perilla(i)) && ok;
    }
    return ok;
}

bool AnyadeImagenesDatos(CPackWriter& pack) {
    bool ok = true;
    ok = Anyade(pack, "data\\loading.tga", Carga(), 32) && ok;
    ok = Anyade(pack, "data\\mouse.tga", Raton(), 32) && ok;
    ok = Anyade(pack, "data\\aboutgfx.tga", AcercaDeGfx()) && ok;
    return ok;
}
