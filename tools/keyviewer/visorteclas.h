// The keyboard viewer's own reading of the keyboard file and the web pages it writes from it.
// Everything here is portable; the dialog program only shows and saves what these give.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace visor {

constexpr int kNumNombresTecla = 100;
constexpr int kNumNombresComando = 201;
// Longest text a list row holds; longer texts are cut.
constexpr size_t kLongTextoFila = 47;

// The viewer's key names by key code (0 to 99); null for any other code.
const char* NombreTecla(uint32_t codigo);
// The command names by row (0 to 200), as stored: the piano, hexadecimal digit and three page
// rows carry their padding. Null for any other row.
const char* NombreComando(uint32_t fila);
// A text without its trailing blanks, as the list shows it.
std::string SinRelleno(const std::string& texto);

// Left text of a record: the command name of its row, or the row in decimal when the row is
// past the table.
std::string MakeLeftText(uint32_t fila);
// Right text: a blank, the held modifiers and the key's name (in decimal past the table).
std::string MakeRightText(uint32_t tecla, bool ctrl, bool shift, bool alt);

struct FilaVisor {
    std::string izquierda;  // command
    std::string derecha;    // keys
};

// Reads "keyb.cfg"-style bytes. The record count is only an upper bound: reading stops at the
// first record the data does not hold whole, so a count larger than the file lists only the
// records that are there.
std::vector<FilaVisor> LeeRegistros(const uint8_t* datos, size_t tam);
// The file at path; false when it cannot be opened (the rows are then empty).
bool ReadKeybFile(const char* path, std::vector<FilaVisor>& filas);

// The exports' texts with every line break already written as CR LF.
std::string TextoHtmlUnico(const std::vector<FilaVisor>& filas);
std::string TextoKeybJs(const std::vector<FilaVisor>& filas);
std::string TextoCodeJs();
std::string TextoHtmlJs();

enum class ResultadoExport { Hecho, NoSePudoCrear };
// Writes the export into the folder (with its separator, or "" for the working folder):
// "keyb.html" alone, or "keyb.js", "Code.js" and "keyb.html" in that order. The first file that
// cannot be written stops it; files already written stay.
ResultadoExport Exporta(const std::string& carpeta, const std::vector<FilaVisor>& filas, bool javascript);

// What a vertical scroll of the command list does besides scrolling, from the list's scroll
// position p before it. The actions are the system's scroll-bar codes.
enum AccionScroll { kLineaArriba = 0, kLineaAbajo = 1, kPaginaArriba = 2, kPaginaAbajo = 3, kPulgar = 5 };
struct Scroll {
    bool selecciona = false;  // select fila in both lists (a negative row clears the selection)
    int fila = 0;
    bool fijaPosicion = false;  // set the scroll position before the list scrolls
    int posicion = 0;
};
Scroll FilaTrasScroll(int accion, uint32_t p, int pistaPulgar);

}  // namespace visor
