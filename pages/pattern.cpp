/*
 * Draws the scrolling pattern view and turns mouse actions on it into selection and channel
 * scrolling. Each visible row is composed as fixed-width text from the pattern's cells, and a
 * printer for the chosen layout (4, 8, 16, 24 or 32 channels) cuts that text by character position
 * and prints the pieces in different fonts. The cursor row stays at one screen height, and the
 * pattern moves past it. Cursor, selection, first visible channel and visible count live in the
 * edit model behind m_pEditor. In automatic mode DrawFon stores the visible count there, so it has
 * to run before DrawGra reads it.
 */
#include "pages/pattern.h"

#include <algorithm>
#include <cstdio>

#include "engine/cancion.h"
#include "engine/patron.h"
#include "engine/sndplayer.h"
#include "platform/video.h"
#include "shell/botones.h"
#include "shell/editor.h"
#include "shell/entorno.h"
#include "shell/fastfont.h"
#include "shell/gmain.h"

// Builds the twelve names of one octave by joining string literals, so the argument has to be a
// literal and not a variable.
#define VX_OCTAVA(o) \
    "C-" o, "C#" o, "D-" o, "D#" o, "E-" o, "F-" o, "F#" o, "G-" o, "G#" o, "A-" o, "A#" o, "B-" o

// The index is the note value, twelve per octave: note 61 is octave 5, second name, so "C#5". Ten
// full octaves take 0 to 119, the partial one 120 to 127, and the last two entries are 128 and
// 129. Each name is three characters long, which the field positions of the row printers depend
// on.
const char* const ListaNotas[kNumNombresNota] = {
    VX_OCTAVA("0"), VX_OCTAVA("1"), VX_OCTAVA("2"), VX_OCTAVA("3"), VX_OCTAVA("4"),
    VX_OCTAVA("5"), VX_OCTAVA("6"), VX_OCTAVA("7"), VX_OCTAVA("8"), VX_OCTAVA("9"),
    "C-A", "C#A", "D-A", "D#A", "E-A", "F-A", "F#A", "G-A",
    "$$$", "*+,",
};

#undef VX_OCTAVA

// One character per effect command, so 10 prints as "A" and 33 as "X". A longer entry would shift
// the characters that follow it in a composed row.
const char* const streffects[kNumLetrasEfecto] = {
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F", "G",
    "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X",
};

// The fallback is three characters wide like the real names, so an out-of-range note leaves the
// rest of the row aligned.
const char* NombreNota(int nota) { return nota >= 0 && nota < kNumNombresNota ? ListaNotas[nota] : "???"; }

// An unknown effect still yields exactly one character, for the same alignment reason.
const char* LetraEfecto(int efecto) { return efecto >= 0 && efecto < kNumLetrasEfecto ? streffects[efecto] : "?"; }

namespace {

using Pagina = CEnvMenuPattern;

constexpr int kBitmapFila8 = 192;        // rows 4, 12, 20, ...: the half-beat
constexpr int kBitmapFila4 = 75;         // rows 0, 8, 16, ...
constexpr int kBitmapBarraCursor = 76;
constexpr int kBitmapSeparador = 81;
constexpr int kBitmapCursor = 82;
constexpr int kBitmapBarraCanales = 62;
constexpr int kBitmapBarraCanalesP = 63;
constexpr int kAltoCompleto = 255;       // "as tall as the bitmap is" for DibujaBitmapTam
constexpr int kMaxXSeleccion = 799;
constexpr int kMaxYSeleccion = 351;      // the page is 352 rows high
constexpr int kLargoLinea = 768;         // 3 + 32 channels x 11 characters fit with room
constexpr int kYNumerosCanal = 249;

// Trigger masks of the page's controls.
constexpr uint32_t kMascaraArea = kBotonIzquierdoMantenido | kBotonDerechoMantenido;            // 12
constexpr uint32_t kMascaraFlechas = kBotonIzquierdo | kBotonIzquierdoMantenido | kBotonDerechoMantenido;  // 13
constexpr uint32_t kMascaraBarra = kBotonIzquierdoMantenido | kBotonDerechoMantenido | kBotonFuera;  // 76

// Where a layout's separators and channel numbers go, and the factor and base the selection
// rectangle uses.
struct Disposicion {
    // Lookup key for DameDisposicion.
    int visibles;
    int xseparador, pasoseparador;
    int xnumero, pasonumero;
    // Channel edge s, counted from the first visible channel, lies at s * factorsel + basesel. In
    // the 8-channel layout edge 2 is at 2 * 95 + 18 = 208.
    int factorsel, basesel;
};

constexpr Disposicion kDisposiciones[] = {
    {4, 28, 186, 44, 186, 186, 29},
    {8, 16, 95, 40, 93, 95, 18},
    {16, 15, 48, 31, 48, 48, 16},
    {24, 15, 32, 20, 32, 32, 16},
    {32, 15, 24, 20, 24, 24, 16},
};

// Any count other than the five in the table gives nullptr, and the callers then leave out what
// depends on the layout.
const Disposicion* DameDisposicion(int visibles) {
    for (const Disposicion& d : kDisposiciones)
        if (d.visibles == visibles) return &d;
    return nullptr;
}

C_Cancion* Cancion() { return m_pSndPlayer ? m_pSndPlayer->DameCancionActiva() : nullptr; }

// Zero without a song. The upper clamp keeps the count within what a composed row is sized for.
int CanalesCancion() {
    C_Cancion* c = Cancion();
    return c ? std::clamp(c->DameNumCanales(), 0, kMaxCanales) : 0;
}

C_Patron* Patron() { return m_pEditor ? m_pEditor->DamePatronActual() : nullptr; }

// Zero without a pattern, which makes the row window empty and the selection rectangle zero.
int FilasPatron() {
    C_Patron* p = Patron();
    return p ? p->DameNumLineas() : 0;
}

int Visibles() { return m_pEditor ? m_pEditor->DameNumCanalesVisibles() : 0; }

// The screen rows that hold pattern rows, primera .. fin - 1, around cursor row `linea`.
struct Ventana {
    int primera = 0, fin = 0;
};

// Screen row i shows pattern row linea - kFilaCursor + i. The two limits solve that for pattern
// row 0 and for the row after the last, then cut the result to the screen. With linea at 0 the
// pattern therefore begins on the cursor row, with nothing above it.
Ventana CalculaVentana(int linea, int filas, bool barra) {
    Ventana v;
    // Screen row 0 carries the channel numbers: no pattern row is drawn over them.
    v.primera = std::max(Pagina::kFilaCabecera, Pagina::kFilaCursor - linea);
    v.fin = std::min(Pagina::kFilasVista, filas - linea + Pagina::kFilaCursor);
    // The channel scroll bar covers the last row.
    if (barra) v.fin = std::min(v.fin, Pagina::kFilasVista - 1);
    // A cursor line past the end of the pattern could put fin before primera. Making them equal
    // gives callers a plain empty range.
    if (v.fin < v.primera) v.fin = v.primera;
    return v;
}

void Dibuja(int x, int y, int bitmap) {
    CVideo* v = GMain::GetVideo();
    if (v) v->DibujaBitmap(x, y, static_cast<int>(GetBitmapID(bitmap, false)));
}

// Writes exactly two digits, because the channel text is expected to start at character 3.
// Hexadecimal keeps the low byte, so row 256 shows "00"; decimal keeps the last two digits, so row
// 137 shows "37". The caller has already rejected negative rows.
void NumeroLinea(char* destino, size_t tam, int linea, bool hexadecimal) {
    if (hexadecimal) {
        std::snprintf(destino, tam, "%02X", static_cast<unsigned>(linea) & 0xFF);
        return;
    }
    while (linea > 99) linea -= 100;
    std::snprintf(destino, tam, "%02i", linea);
}

// The fields of one cell as the layout prints them; always the layout's width.
void TextoCelda(char* destino, size_t tam, const C_PosTrack& c, int formato) {
    // Example for the 8-channel layout: note 61, instrument 5, volume 64, effect 10 and parameter
    // 32 give "C#5", "05", "40", "A" and "20", joined as "C#50540A20". That is ten characters, and
    // the composer adds a space to make eleven.
    const char* n = NombreNota(c.nota);
    const char* e = LetraEfecto(c.efecto);
    // Masked to one byte so that %02X cannot print more than two digits.
    const unsigned v = c.volumen & 0xFFu;
    switch (formato) {
        case 4:
        case 8:
            // Instrument 0 prints as two spaces instead of "00", keeping the later fields in
            // place.
            if (c.instrumento == 0) {
                // Volumes 0 to 128 print as hexadecimal digits; anything above prints the two
                // characters "$$" instead.
                if (v <= 128)
                    std::snprintf(destino, tam, "%s  %02X%s%02X", n, v, e, c.parametro);
                else
                    std::snprintf(destino, tam, "%s  $$%s%02X", n, e, c.parametro);
            } else {
                if (v <= 128)
                    std::snprintf(destino, tam, "%s%02X%02X%s%02X", n, c.instrumento, v, e, c.parametro);
                else
                    std::snprintf(destino, tam, "%s%02X$$%s%02X", n, c.instrumento, e, c.parametro);
            }
            break;
        case 16:
            if (c.instrumento == 0)
                std::snprintf(destino, tam, "%s  %s%02X", n, e, c.parametro);
            else
                std::snprintf(destino, tam, "%s%02X%s%02X", n, c.instrumento, e, c.parametro);
            break;
        case 24:
            if (c.instrumento == 0)
                std::snprintf(destino, tam, "%s  ", n);
            else
                std::snprintf(destino, tam, "%s%02X", n, c.instrumento);
            break;
        default:
            std::snprintf(destino, tam, "%s", n);
            break;
    }
}

// Width of TextoCelda's output plus the separating space: 10 + 1, 8 + 1, 5 + 1 and 3 + 1. A change
// to a cell's format has to be matched here and in the printers' character positions. Zero marks
// an unsupported layout.
int CaracteresPorCanal(int formato) {
    switch (formato) {
        case 4:
        case 8: return 11;
        case 16: return 9;
        case 24: return 6;
        case 32: return 4;
        default: return 0;
    }
}

// Both ends are inclusive, so a range with selini above selfin, such as 0 to -1, colours no
// channel as selected.
uint32_t ColorCanal(int k, uint32_t color, uint32_t colorsel, int selini, int selfin) {
    return k >= selini && k <= selfin ? colorsel : color;
}

int Color(uint32_t c) { return static_cast<int>(c); }

// The printers' fields: which font, where in the channel, which characters of its text, and
// how far below the row's top it prints. The fonts' capitals start on their first picture row
// and stand 11 (Big, Bigger), 7 (StdBig, Std, Small) or 5 (Mini) rows tall; the smaller fields
// of a row are lowered so every field stands on the row's tallest font's baseline.
struct Campo {
    CFastFont* fuente;
    int x;
    // First character counted from the start of the channel's own text, not from the start of the
    // row.
    int desde;
    int cuantos;
    int dy;
};

constexpr int kBajaStdSobreBig = 4;   // 7-row capitals on the 11-row baseline
constexpr int kBajaMiniSobreBig = 6;  // 5-row capitals on the 11-row baseline
constexpr int kBajaMiniSobreStd = 2;  // 5-row capitals on the 7-row baseline

// Cuts each channel out of the composed text, skipping the two digits and space of the row number.
// With 11 characters per channel, channel 2 starts at character 3 + 22 = 25; with inicio 20 and
// paso 95 it prints at x + 210. The fields are not terminated inside the row, so each print passes
// its character count.
void ImprimeCanales(int x, int y, const char* texto, int canales, int inicio, int paso, int porcanal,
                    const Campo* campos, int numcampos, uint32_t color, uint32_t colorsel, int selini, int selfin) {
    for (int k = 0; k < canales; ++k) {
        const char* t = texto + 3 + k * porcanal;
        const int base = x + inicio + k * paso;
        const int c = Color(ColorCanal(k, color, colorsel, selini, selfin));
        for (int f = 0; f < numcampos; ++f)
            campos[f].fuente->PrintType(base + campos[f].x, y + campos[f].dy, t + campos[f].desde,
                                        static_cast<uint32_t>(campos[f].cuantos), c);
    }
}

}  // namespace

// Composes the row number, a space, and then each cell followed by a space. Returns the characters
// per channel, which callers also use as the success flag: 0 means a bad argument, an unsupported
// layout, a row outside the pattern or too small a buffer. On failure a usable buffer holds an
// empty string.
int ComponeLineaPatron(char* destino, size_t tam, C_Patron* patron, int linea, int primercanal, int canales,
                       int formato, bool hexadecimal) {
    if (!destino || tam == 0) return 0;
    destino[0] = '\0';
    const int porcanal = CaracteresPorCanal(formato);
    if (porcanal == 0 || !patron || linea < 0 || linea >= patron->DameNumLineas()) return 0;
    canales = std::clamp(canales, 0, kMaxCanales);
    // Everything or nothing: a row the buffer cannot hold whole is not half printed.
    if (tam < static_cast<size_t>(3 + canales * porcanal + 1)) return 0;

    char numero[8];
    NumeroLinea(numero, sizeof numero, linea, hexadecimal);
    size_t largo = static_cast<size_t>(std::snprintf(destino, tam, "%s ", numero));
    // Stands in for a cell the pattern does not return, so the channel keeps its width and later
    // channels stay at their expected offsets.
    const C_PosTrack vacia;
    for (int k = 0; k < canales; ++k) {
        const C_PosTrack* c = patron->DamePosTrack(primercanal + k, linea);
        char celda[24];
        TextoCelda(celda, sizeof celda, c ? *c : vacia, formato);
        // The size check above guarantees the whole row fits, so the returned length equals what
        // was written and tam - largo cannot wrap below zero.
        largo += static_cast<size_t>(std::snprintf(destino + largo, tam - largo, "%s ", celda));
    }
    return porcanal;
}

// ---------------------------------------------------------------------------------------------
// Row printers

void printfLinPat32_12_8_12(int x, int y, const char* texto, int canales, uint32_t color, uint32_t colornumero,
                            uint32_t colorsel, int selini, int selfin) {
    if (!texto) return;
    // Characters 0 to 2 are the note, 3 and 4 the instrument, 5 and 6 the volume, 7 to 9 the
    // effect letter with its parameter. Character 10 is the separating space and is not printed.
    const Campo campos[] = {
        {&GMain::FontBigger, 0, 0, 3, 0},
        {&GMain::FontBig, 90, 3, 2, 0},
        {&GMain::FontStdBig, 119, 5, 2, kBajaStdSobreBig},
        {&GMain::FontBig, 139, 7, 3, 0},
    };
    GMain::FontBig.PrintType(x, y, texto, 2, Color(colornumero));
    ImprimeCanales(x, y, texto, canales, 32, 186, 11, campos, 4, color, colorsel, selini, selfin);
    // The row number is repeated after the last channel drawn, at x + 776 with four channels.
    GMain::FontBig.PrintType(x + 32 + 186 * canales, y, texto, 2, Color(colornumero));
}

void printfLinPat12_12_12_12(int x, int y, const char* texto, int canales, uint32_t color, uint32_t colornumero,
                             uint32_t colorsel, int selini, int selfin, bool numfinal) {
    if (!texto) return;
    const Campo campos[] = {
        {&GMain::FontBig, 0, 0, 3, 0},
        {&GMain::FontStdBig, 37, 3, 2, kBajaStdSobreBig},
        {&GMain::FontMini, 55, 5, 2, kBajaMiniSobreBig},
        {&GMain::FontStdBig, 66, 7, 3, kBajaStdSobreBig},
    };
    GMain::FontStdBig.PrintType(x, y + kBajaStdSobreBig, texto, 2, Color(colornumero));
    ImprimeCanales(x, y, texto, canales, 20, 95, 11, campos, 4, color, colorsel, selini, selfin);
    // With numfinal false the closing number is still printed, but at a fixed x + 525 rather than
    // after the last channel. The narrower layouts below leave it out in that case.
    GMain::FontStdBig.PrintType(numfinal ? x + 20 + 95 * canales : x + 525, y + kBajaStdSobreBig, texto, 2,
                                Color(colornumero));
}

void printfLinPat8_5_0_4(int x, int y, const char* texto, int canales, uint32_t color, uint32_t colornumero,
                         uint32_t colorsel, int selini, int selfin, bool numfinal) {
    if (!texto) return;
    // The 9-character cell has no volume, so the effect letter and parameter start at character 5
    // and print as one field of three.
    const Campo campos[] = {
        {&GMain::FontSmall, 0, 0, 3, 0},
        {&GMain::FontMini, 22, 3, 2, kBajaMiniSobreStd},
        {&GMain::FontMini, 31, 5, 3, kBajaMiniSobreStd},
    };
    GMain::FontSmall.PrintType(x, y, texto, 2, Color(colornumero));
    ImprimeCanales(x, y, texto, canales, 18, 48, 9, campos, 3, color, colorsel, selini, selfin);
    // Sixteen channels put the closing number at x + 786. The 24 and 32 channel printers add one
    // pixel to their own sums and reach the same column when full.
    if (numfinal) GMain::FontSmall.PrintType(x + 18 + 48 * canales, y, texto, 2, Color(colornumero));
}

void printfLinPat8_(int x, int y, const char* texto, int canales, uint32_t color, uint32_t colornumero,
                    uint32_t colorsel, int selini, int selfin, bool numfinal) {
    if (!texto) return;
    // Only note and instrument exist in the 6-character cell, so there is no effect field to
    // print.
    const Campo campos[] = {
        {&GMain::FontSmall, 0, 0, 3, 0},
        {&GMain::FontMini, 21, 3, 2, kBajaMiniSobreStd},
    };
    GMain::FontSmall.PrintType(x, y, texto, 2, Color(colornumero));
    ImprimeCanales(x, y, texto, canales, 17, 32, 6, campos, 2, color, colorsel, selini, selfin);
    if (numfinal) GMain::FontSmall.PrintType(x + 17 + 32 * canales + 1, y, texto, 2, Color(colornumero));
}

void printfLinPat8(int x, int y, const char* texto, int canales, uint32_t color, uint32_t colornumero,
                   uint32_t colorsel, int selini, int selfin, bool numfinal) {
    if (!texto) return;
    const Campo campos[] = {
        {&GMain::FontSmall, 0, 0, 3, 0},
    };
    GMain::FontSmall.PrintType(x, y, texto, 2, Color(colornumero));
    ImprimeCanales(x, y, texto, canales, 17, 24, 4, campos, 1, color, colorsel, selini, selfin);
    if (numfinal) GMain::FontSmall.PrintType(x + 17 + 24 * canales + 1, y, texto, 2, Color(colornumero));
}

// ---------------------------------------------------------------------------------------------
// Row functions

namespace {

// Shared body of the five row functions: composes each pattern row in the window, picks its
// colours, sends it to the layout's printer, and finally prints the channel numbers in the header.
void DibujaFilas(int formato, int linea, int primera, int fin, int canales, int primercanal, bool numfinal) {
    const Disposicion* d = DameDisposicion(formato);
    C_Patron* patron = Patron();
    if (!d || !patron || !m_pEditor) return;
    // A song with fewer channels than the layout shows leaves the rest of the row blank.
    const int n = std::max(0, std::min(canales, CanalesCancion()));
    const int filas = patron->DameNumLineas();
    const bool hexadecimal = m_pEditor->DameModoNumLinea() != 0;

    bool haysel = m_pEditor->DameSeleccionValida();
    int c0 = 0, l0 = 0, c1 = 0, l1 = 0;
    m_pEditor->DameSeleccionCeldas(c0, l0, c1, l1);
    // The block's two corners may come in either order, depending on which way it was dragged, so
    // they are sorted before comparing.
    const int lselmin = std::min(l0, l1), lselmax = std::max(l0, l1);
    // Converted from song channels to positions in the view: channels 5 to 6 with channel 4 first
    // visible become 1 to 2. Values outside the view do no harm, since ColorCanal only compares
    // them.
    const int cselmin = std::min(c0, c1) - primercanal, cselmax = std::max(c0, c1) - primercanal;

    // Screen row 0 is the channel-number header, whoever asks for it.
    primera = std::max(primera, Pagina::kFilaCabecera);
    fin = std::min(fin, Pagina::kFilasVista);
    char texto[kLargoLinea];
    for (int i = primera; i < fin; ++i) {
        const int l = linea - Pagina::kFilaCursor + i;
        // Callers may pass a wider window than the pattern fills, so rows before its start or past
        // its end are skipped here.
        if (l < 0 || l >= filas) continue;
        if (ComponeLineaPatron(texto, sizeof texto, patron, l, primercanal, n, formato, hexadecimal) == 0) continue;
        const bool cursor = i == Pagina::kFilaCursor;
        const uint32_t color = cursor ? colFont2 : colFont3;
        // Row numbers stand out on every fourth row as well as on the cursor row, while the cells
        // stand out on the cursor row alone.
        const uint32_t colornumero = cursor || l % 4 == 0 ? colFont2 : colFont3;
        int selini = 0, selfin = -1;  // nothing selected in this row
        if (haysel && l >= lselmin && l <= lselmax) {
            selini = cselmin;
            selfin = cselmax;
        }
        const int y = Pagina::kYPagina + Pagina::kAltoFila * i;
        switch (formato) {
            case 4:
                printfLinPat32_12_8_12(0, y, texto, n, color, colornumero, colSelection, selini, selfin);
                break;
            case 8:
                printfLinPat12_12_12_12(0, y, texto, n, color, colornumero, colSelection, selini, selfin, numfinal);
                break;
            case 16:
                printfLinPat8_5_0_4(0, y, texto, n, color, colornumero, colSelection, selini, selfin, numfinal);
                break;
            case 24:
                printfLinPat8_(0, y, texto, n, color, colornumero, colSelection, selini, selfin, numfinal);
                break;
            default:
                printfLinPat8(0, y, texto, n, color, colornumero, colSelection, selini, selfin, numfinal);
                break;
        }
    }

    char numero[16];
    for (int k = 0; k < n; ++k) {
        std::snprintf(numero, sizeof numero, "%i", primercanal + k);
        GMain::FontStd.PrintColor(d->xnumero + d->pasonumero * k, kYNumerosCanal, colFont2, numero);
    }
}

}  // namespace

void DrawPat4Chan(int linea, int primera, int fin) {
    // This layout takes its first channel from the edit model; the four functions below receive it
    // from the caller.
    const int primercanal = m_pEditor ? m_pEditor->DamePrimerCanalVisible() : 0;
    DibujaFilas(4, linea, primera, fin, 4, primercanal, true);
}

// The layout fixes the cell widths, and canales only says how many cells to print. Fewer than
// eight channels can thus be shown in this format, starting at any channel.
void DrawPat8Chan(int linea, int primera, int fin, int canales, int primercanal, bool numfinal) {
    DibujaFilas(8, linea, primera, fin, canales, primercanal, numfinal);
}

void DrawPat16Chan(int linea, int primera, int fin, int canales, int primercanal, bool numfinal) {
    DibujaFilas(16, linea, primera, fin, canales, primercanal, numfinal);
}

void DrawPat24Chan(int linea, int primera, int fin, int canales, int primercanal, bool numfinal) {
    DibujaFilas(24, linea, primera, fin, canales, primercanal, numfinal);
}

void DrawPat32Chan(int linea, int primera, int fin, int canales, int primercanal, bool numfinal) {
    DibujaFilas(32, linea, primera, fin, canales, primercanal, numfinal);
}

// ---------------------------------------------------------------------------------------------
// Cursor and selection geometry

namespace {

// Fills the x offsets of cursor columns 1 to 7 within a channel, column 0 being the note at offset
// 0, and the box width of each kind of column. Everything is preset first, so an unlisted count
// leaves zero widths. The 16, 24 and 32 channel layouts have no volume box, and their off3, off4
// and anchovol stay 0.
void TamanyosCursor(int visibles, int& xinicio, int& anchocanal, int& off1, int& off2, int& off3, int& off4,
                    int& off5, int& off6, int& off7, int& anchonota, int& anchoinstr, int& anchovol,
                    int& anchoefecto) {
    xinicio = 15;
    anchocanal = 48;
    off1 = off2 = off3 = off4 = off5 = off6 = off7 = 0;
    anchonota = anchoinstr = anchovol = anchoefecto = 0;
    switch (visibles) {
        case 4:
            xinicio = 28, anchocanal = 186;
            off1 = 90, off2 = 102, off3 = 120, off4 = 127, off5 = 140, off6 = 152, off7 = 164;
            anchonota = 84, anchoinstr = 12, anchovol = 8, anchoefecto = 12;
            break;
        case 8:
            xinicio = 16, anchocanal = 95;
            off1 = 38, off2 = 46, off3 = 55, off4 = 59, off5 = 67, off6 = 74, off7 = 82;
            anchonota = 39, anchoinstr = 8, anchovol = 6, anchoefecto = 8;
            break;
        case 16:
            xinicio = 15, anchocanal = 48;
            off1 = 22, off2 = 26, off5 = 31, off6 = 35, off7 = 39;
            anchonota = 21, anchoinstr = 5, anchoefecto = 5;
            break;
        case 24:
            xinicio = 14, anchocanal = 32;
            off1 = 21, off2 = 25, off5 = 31, off6 = 35, off7 = 39;
            anchonota = 21, anchoinstr = 5, anchoefecto = 5;
            break;
        case 32:
            xinicio = 14, anchocanal = 24;
            off1 = 22, off2 = 26, off5 = 31, off6 = 35, off7 = 39;
            anchonota = 21, anchoinstr = 5, anchoefecto = 5;
            break;
        default:
            break;
    }
}

}  // namespace

void RellenaTamanyosCursor(int& xinicio, int& anchocanal, int& off1, int& off2, int& off3, int& off4, int& off5,
                           int& off6, int& off7, int& anchonota, int& anchoinstr, int& anchovol, int& anchoefecto) {
    TamanyosCursor(Visibles(), xinicio, anchocanal, off1, off2, off3, off4, off5, off6, off7, anchonota, anchoinstr,
                   anchovol, anchoefecto);
}

// Example for the fourth of four channels: the left edge is 28 + 3 * 186 = 586, short of the edit
// model's 15 + 3 * 192 = 591, while the middle at 679 falls inside that column.
int XCeldaCursorPatron(int visibles, int canalenvista) {
    int xinicio, ancho, off[8], anchos[4];
    TamanyosCursor(visibles, xinicio, ancho, off[1], off[2], off[3], off[4], off[5], off[6], off[7], anchos[0],
                   anchos[1], anchos[2], anchos[3]);
    // The middle of the cell, not its left edge: the edit model turns the pixel back into a
    // channel with columns of its own, and the 4-channel cells (186 wide from 28) drift against
    // those (192 wide from 15) far enough that the left edge of the fourth cell would read as
    // the third channel.
    return xinicio + canalenvista * ancho + ancho / 2;
}

// canalpantalla counts from the first visible channel, not from the song's first.
void DrawPatCursor(int canalpantalla) {
    if (!m_pEditor) return;
    const int columna = m_pEditor->DameColumnaCanalActual();
    if (columna < 0 || columna > 7) return;
    // Index 0 of off is never filled by the call and has to stay 0, because it is the note
    // column's offset.
    int xinicio, ancho, off[8] = {}, anchos[4];
    RellenaTamanyosCursor(xinicio, ancho, off[1], off[2], off[3], off[4], off[5], off[6], off[7], anchos[0],
                          anchos[1], anchos[2], anchos[3]);
    // Column kinds: note; instrument digits; volume digits; effect and parameter digits.
    static const int kTipo[8] = {0, 1, 1, 2, 2, 3, 3, 3};
    const int w = anchos[kTipo[columna]];
    // In the 8-channel layout, channel 1 and column 5 give 95 + 16 + 3 + 67 = 181.
    const int x = canalpantalla * ancho + xinicio + 3 + off[columna];
    // A column the layout has no box for, or a channel off the screen, shows no cursor.
    if (w <= 0 || canalpantalla < 0 || x >= CVideo::kAnchoPantalla) return;
    CVideo* v = GMain::GetVideo();
    if (v) v->DibujaBitmapTam(x, Pagina::kYCursor, w, kAltoCompleto, static_cast<int>(GetBitmapID(kBitmapCursor, false)), 0);
}

// Gives the selection's rectangle with y measured from the top of the page, not of the screen. All
// four values are 0 when there is no editor, known layout, channel or row to measure.
void CalculaPixelsPatronSel(unsigned& x1, unsigned& y1, unsigned& x2, unsigned& y2) {
    x1 = y1 = x2 = y2 = 0;
    if (!m_pEditor) return;
    const Disposicion* d = DameDisposicion(Visibles());
    const int canales = CanalesCancion();
    const int filas = FilasPatron();
    if (!d || canales <= 0 || filas <= 0) return;

    int c0 = 0, l0 = 0, c1 = 0, l1 = 0;
    m_pEditor->DameSeleccionCeldas(c0, l0, c1, l1);
    const int primero = m_pEditor->DamePrimerCanalVisible();
    const int visibles = d->visibles;
    // A selection reaching past the song's last channel is pulled back onto it; the rows get the
    // same treatment below.
    const int cmin = std::min(std::min(c0, c1), canales - 1);
    const int cmax = std::min(std::max(c0, c1), canales - 1);
    const int s1 = std::clamp(cmin - primero, 0, visibles);
    // The + 1 makes this the right edge of the last channel. With channels 2 to 3 selected and 0
    // first visible, the edges are 2 and 4, so x runs from 208 to 398 in the 8-channel layout. A
    // block scrolled wholly out to one side gets two equal edges and no width.
    const int s2 = std::clamp(cmax - primero + 1, 0, visibles);

    const int linea = m_pEditor->DameLineaActual();
    const int rmin = std::min(std::min(l0, l1), filas - 1);
    const int rmax = std::min(std::max(l0, l1), filas - 1);
    // Rows above the view are cut to 0 before the conversion to unsigned, where a negative value
    // would turn into a huge one. The lower limit is left to the caller.
    const int t1 = std::max(0, rmin - linea + Pagina::kFilaCursor);
    const int t2 = std::max(0, rmax - linea + Pagina::kFilaCursor + 1);

    x1 = static_cast<unsigned>(s1 * d->factorsel + d->basesel);
    x2 = static_cast<unsigned>(s2 * d->factorsel + d->basesel);
    y1 = static_cast<unsigned>(Pagina::kAltoFila * t1);
    y2 = static_cast<unsigned>(Pagina::kAltoFila * t2);
}

// ---------------------------------------------------------------------------------------------
// The page

void CEnvMenuPattern::DrawFon() {
    CEnvMenuFondo::DrawFon();
    if (!m_pEditor) return;

    const int canales = CanalesCancion();
    // Pattern mode 0 picks the smallest layout that holds all the song's channels: 10 channels use
    // 16, and anything above 24 uses 32. The result is stored in the edit model, so the cursor,
    // the selection and DrawGra all work with the same count.
    if (m_pEditor->DamePatternMode() == 0) {
        int automatico = 32;
        if (canales <= 4) automatico = 4;
        else if (canales <= 8) automatico = 8;
        else if (canales <= 16) automatico = 16;
        else if (canales <= 24) automatico = 24;
        m_pEditor->PonNumCanalesVisibles(automatico);
    }

    const int visibles = Visibles();
    const int linea = m_pEditor->DameLineaActual();
    // The scroll bar is ignored here: the stripes may run under it, since it is drawn last.
    const Ventana v = CalculaVentana(linea, FilasPatron(), false);

    for (int i = v.primera; i < v.fin; ++i) {
        const int l = linea - kFilaCursor + i;
        // This test has to come first, because a row such as 4 or 12 also passes the l % 4 == 0
        // test below.
        if (l % 8 == 4)
            Dibuja(0, kYPagina + kAltoFila * i, kBitmapFila8);
        else if (l % 4 == 0)
            Dibuja(0, kYPagina + kAltoFila * i, kBitmapFila4);
    }

    CVideo* video = GMain::GetVideo();
    if (m_pEditor->DameSeleccionValida() && video) {
        unsigned x1, y1, x2, y2;
        CalculaPixelsPatronSel(x1, y1, x2, y2);
        x1 = std::min(x1, static_cast<unsigned>(kMaxXSeleccion));
        x2 = std::min(x2, static_cast<unsigned>(kMaxXSeleccion));
        y1 = std::min(y1, static_cast<unsigned>(kMaxYSeleccion));
        y2 = std::min(y2, static_cast<unsigned>(kMaxYSeleccion));
        // The block's highlight stays off the channel-number header too.
        y1 = std::max(y1, static_cast<unsigned>(kAltoFila * kFilaCabecera));
        y2 = std::max(y2, static_cast<unsigned>(kAltoFila * kFilaCabecera));
        // The cuts above can move the edges past each other, and these unsigned differences must
        // not go below zero in the subtraction that follows.
        x2 = std::max(x2, x1);
        y2 = std::max(y2, y1);
        video->DibujaBitmapTrozoTam(static_cast<int>(x1), kYPagina + static_cast<int>(y1), xorigen, yorigen,
                                    static_cast<int>(x2 - x1), static_cast<int>(y2 - y1), bitmappulsado, 0);
    }

    if (const Disposicion* d = DameDisposicion(visibles)) {
        const int separadores = std::min(visibles, canales);
        // Runs to k == separadores inclusive, as n channels need n + 1 lines to close the right
        // side of the last one.
        for (int k = 0; k <= separadores; ++k) Dibuja(d->xseparador + k * d->pasoseparador, kYPagina, kBitmapSeparador);
    }

    // With no pattern rows the window is empty, so neither the bar nor the cursor box appears.
    // They are drawn after the selection and separators to lie over them.
    if (kFilaCursor >= v.primera && kFilaCursor < v.fin) {
        Dibuja(0, kYCursor, kBitmapBarraCursor);
        DrawPatCursor(m_pEditor->DameCanalActual() - m_pEditor->DamePrimerCanalVisible());
    }

    if (canales > visibles) Dibuja(0, kYBarraCanales, kBitmapBarraCanales);
}

void CEnvMenuPattern::DrawGra() {
    if (!m_pEditor) return;
    const int canales = CanalesCancion();
    const int visibles = Visibles();
    const bool barra = canales > visibles;
    const int linea = m_pEditor->DameLineaActual();
    const int primercanal = m_pEditor->DamePrimerCanalVisible();
    // The same window as in DrawFon, except that the row under the scroll bar gets no text.
    const Ventana v = CalculaVentana(linea, FilasPatron(), barra);

    switch (visibles) {
        case 4: DrawPat4Chan(linea, v.primera, v.fin); break;
        case 8: DrawPat8Chan(linea, v.primera, v.fin, visibles, primercanal, true); break;
        case 16: DrawPat16Chan(linea, v.primera, v.fin, visibles, primercanal, true); break;
        case 24: DrawPat24Chan(linea, v.primera, v.fin, visibles, primercanal, true); break;
        case 32: DrawPat32Chan(linea, v.primera, v.fin, visibles, primercanal, true); break;
        default: break;
    }

    // Static, so the address handed to the button system stays valid after this function returns.
    static C_ParamBotones area;
    area.mascara = kMascaraArea;
    // With the scroll bar showing, the selection area ends at the bar instead of the screen's
    // bottom, leaving the bar to its own controls.
    botones.DrawInvisible(0, kYPagina, CVideo::kAnchoPantalla, barra ? kYBarraCanales + 1 : CVideo::kAltoPantalla,
                          Seleccion, Seleccion2, &area);
    if (!barra) return;

    const int pulsado = static_cast<int>(GetBitmapID(kBitmapBarraCanalesP, false));
    static C_ParamBotones flechas;
    flechas.mascara = kMascaraFlechas;
    botones.DrawSmall(0, kYBarraCanales, 1, "", PasarCanalAnt, colFont1, &flechas, 0, kYBarraCanales, pulsado, 0);
    botones.DrawSmall(780, kYBarraCanales, 1, "", PasarCanalSig, colFont1, &flechas, 0, kYBarraCanales, pulsado, 0);

    static C_ParamBotones barracanales;
    barracanales.mascara = kMascaraBarra;
    // Number of possible first channels: 32 channels with 8 visible give 25 positions, 0 to 24.
    // The position is then clamped into that range for the bar.
    const int cuenta = std::max(canales - visibles + 1, 1);
    const int posicion = std::clamp(primercanal, 0, cuenta - 1);
    botones.DrawHBar(16, kYBarraCanales, 780, CVideo::kAltoPantalla, cuenta, 400, posicion, PonerCanalActual, 0,
                     &barracanales, pulsado, 0, kYBarraCanales, true);
}

// ---------------------------------------------------------------------------------------------
// Mouse callbacks

int Seleccion(C_ParamBotones* p) {
    if (!p || !m_pEditor) return 0;
    // The right button alone drops the selection; with the left button also down, selecting goes
    // on.
    if (p->derechopulsado && !p->izquierdopulsado) {
        m_pEditor->DeSeleccion();
        return 0;
    }
    // The first frame of a press starts a new block and later frames move its end. If no valid
    // selection exists by then, the block is started again from the current point.
    if (!p->primerframe && m_pEditor->DameSeleccionValida())
        m_pEditor->SeleccionEnd(p->xrel, p->yrel, true);
    else
        m_pEditor->SeleccionStart(p->xrel, p->yrel);
    return 0;
}

int Seleccion2(C_ParamBotones* p, int, int, C_PosBoton*) {
    if (!p || !m_pEditor) return 0;
    // A drag that has not moved yet keeps resetting the start; any offset moves the end of the
    // block instead.
    if (p->dx == 0 && p->dy == 0)
        m_pEditor->SeleccionStart(p->xrel, p->yrel);
    else
        m_pEditor->SeleccionEnd(p->xrel, p->yrel, true);
    return 0;
}

int PasarCanalAnt(C_ParamBotones*) {
    if (m_pEditor) m_pEditor->DecrementaPrimerCanalVisible();
    return 0;
}

int PasarCanalSig(C_ParamBotones*) {
    if (m_pEditor) m_pEditor->AumentaPrimerCanalVisible();
    return 0;
}

int PonerCanalActual(C_ParamBotones* p) {
    if (!p || !m_pEditor) return 0;
    // Furthest first channel that still fills the view. With 32 channels and 8 visible it is 24,
    // so fx 0.5 gives channel 12; the cast truncates, so fx 0.99 gives 23 and the last position
    // needs fx 1. When all channels fit it is 0, and so is the result.
    const int recorrido = std::max(0, CanalesCancion() - Visibles());
    m_pEditor->PonPrimerCanalVisible(static_cast<int>(p->fx * static_cast<float>(recorrido)));
    return 0;
}
