// The pattern view: 27 rows of the pattern under the edit cursor, the cursor row always in the
// middle, in one of five layouts chosen by the number of visible channels (4, 8, 16, 24, 32).
// The page edits nothing itself: cursor, selection and the visible channels belong to the edit
// model, which the mouse areas registered here drive.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pages/fondo.h"

class C_Patron;
struct C_ParamBotones;
struct C_PosBoton;

class CEnvMenuPattern : public CEnvMenuFondo {
public:
    CEnvMenuPattern() : CEnvMenuFondo(kBitmapFondo, kBitmapSeleccion, 0, kYPagina) {}
    void DrawFon() override;
    void DrawTex() override {}
    void DrawGra() override;

    static constexpr int kBitmapFondo = 13;
    static constexpr int kBitmapSeleccion = 14;
    static constexpr int kYPagina = 248;
    static constexpr int kAltoFila = 13;
    static constexpr int kFilasVista = 27;
    static constexpr int kFilaCursor = 13;              // screen row of the cursor
    static constexpr int kFilaCabecera = 1;             // first screen row below the channel numbers
    static constexpr int kYCursor = kYPagina + kAltoFila * kFilaCursor;  // 417
    static constexpr int kYBarraCanales = 584;
};

// Note names as the pattern prints them: 128 notes, then the empty note ("$$$") and the key-off
// ("*+,"); the fonts draw '$', '*', '+' and ',' as the skin's marks.
constexpr int kNumNombresNota = 130;
extern const char* const ListaNotas[kNumNombresNota];
// One letter per pattern effect: "0" to "9", then "A" to "X".
constexpr int kNumLetrasEfecto = 34;
extern const char* const streffects[kNumLetrasEfecto];

// The name of a note and the letter of an effect; values past the tables (a cell that was never
// repaired) read "???" and "?" rather than past the tables.
const char* NombreNota(int nota);
const char* LetraEfecto(int efecto);

// The text of pattern row `linea` as the layout for `formato` visible channels (4, 8, 16, 24 or
// 32) prints it: the line number ("%02X " or, in decimal, the last two digits and a blank), then
// per channel from `primercanal` its fields and a blank. Channels past the pattern's tracks read
// as empty cells. Answers the characters per channel, or 0 (and an empty text) for any other
// layout or a row outside the pattern.
int ComponeLineaPatron(char* destino, size_t tam, C_Patron* patron, int linea, int primercanal, int canales,
                       int formato, bool hexadecimal);

// The row printers, one per layout: the line number at x, then each channel's fields from the
// row text, the cells of channels selini..selfin (relative to the first printed one) in the
// selection colour, and the line number again on the right (always for the 4-channel printer,
// else as `numfinal` asks).
void printfLinPat32_12_8_12(int x, int y, const char* texto, int canales, uint32_t color, uint32_t colornumero,
                            uint32_t colorsel, int selini, int selfin);
void printfLinPat12_12_12_12(int x, int y, const char* texto, int canales, uint32_t color, uint32_t colornumero,
                             uint32_t colorsel, int selini, int selfin, bool numfinal);
void printfLinPat8_5_0_4(int x, int y, const char* texto, int canales, uint32_t color, uint32_t colornumero,
                         uint32_t colorsel, int selini, int selfin, bool numfinal);
void printfLinPat8_(int x, int y, const char* texto, int canales, uint32_t color, uint32_t colornumero,
                    uint32_t colorsel, int selini, int selfin, bool numfinal);
void printfLinPat8(int x, int y, const char* texto, int canales, uint32_t color, uint32_t colornumero,
                   uint32_t colorsel, int selini, int selfin, bool numfinal);

// Print screen rows primera .. fin - 1 of one layout around the cursor row `linea`, and the
// channel numbers. The 4-channel one takes its first channel from the edit model and always
// repeats the line number.
void DrawPat4Chan(int linea, int primera, int fin);
void DrawPat8Chan(int linea, int primera, int fin, int canales, int primercanal, bool numfinal);
void DrawPat16Chan(int linea, int primera, int fin, int canales, int primercanal, bool numfinal);
void DrawPat24Chan(int linea, int primera, int fin, int canales, int primercanal, bool numfinal);
void DrawPat32Chan(int linea, int primera, int fin, int canales, int primercanal, bool numfinal);

// The cursor box in the cursor row, for the channel at `canalpantalla` places right of the first
// visible one, sized for the cursor column's kind.
void DrawPatCursor(int canalpantalla);

// The block selection as a rectangle in page coordinates (all zero for a layout the view does not
// have, or without a song).
void CalculaPixelsPatronSel(unsigned& x1, unsigned& y1, unsigned& x2, unsigned& y2);

// The cursor geometry of the current layout: start x, channel width, the x offsets of cursor
// columns 1 to 7, and the box widths of the note, the instrument digits, the volume digits and
// the effect and parameter digits. Anything another layout has and this one lacks is 0; a
// visible-channel count without a layout answers start 15, width 48 and zeros.
void RellenaTamanyosCursor(int& xinicio, int& anchocanal, int& off1, int& off2, int& off3, int& off4, int& off5,
                           int& off6, int& off7, int& anchonota, int& anchoinstr, int& anchovol, int& anchoefecto);

// The x of the middle of the cell of the channel `canalenvista` places right of the first visible
// one, in the cursor geometry of the layout for `visibles` channels (the one RellenaTamanyosCursor
// gives while the view shows that many). The edit model's keyboard selection takes its cursor
// cell from here.
int XCeldaCursorPatron(int visibles, int canalenvista);

// The mouse: block selection in the pattern area, and the channel scroll bar with its arrows.
int Seleccion(C_ParamBotones* params);
int Seleccion2(C_ParamBotones* params, int x, int y, C_PosBoton* pos);
int PasarCanalAnt(C_ParamBotones* params);
int PasarCanalSig(C_ParamBotones* params);
int PonerCanalActual(C_ParamBotones* params);
