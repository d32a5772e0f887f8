/*
 * Turns the records of a keyboard file into pairs of texts, command and keys, and those pairs into
 * web pages. Bytes come in through LeeRegistros or ReadKeybFile, which both pass each 13-byte
 * record to FilaDeRegistro; that looks up the two fixed name tables through MakeLeftText and
 * MakeRightText. Exporta builds the page texts from the resulting rows and saves them one by one.
 * FilaTrasScroll stands apart: it works out which row to select when the command list scrolls. The
 * tables are matched by position, so their order is part of the file format.
 */
#include "tools/keyviewer/visorteclas.h"

#include <cstdio>
#include <cstring>

#include "engine/bytes.h"

namespace visor {

namespace {

// FilaDeRegistro reads 4 + 4 + 1 + 1 + 1 = 11 bytes of these; the last two are passed over, but
// still count when moving to the next record.
constexpr size_t kTamRegistro = 13;

// Indexed by key code: "A" is 0, "0" is 26, "F1" is 40 and "No key" is 99. Codes 88 to 97 have
// their own number as name. An entry inserted in the middle would rename the codes after it.
const char* const kNombresTecla[kNumNombresTecla] = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
    "T", "U", "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ",",
    "Enter", "Numpad Supr", "Grave", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10",
    "F11", "F12", "Home", "End", "LShift", "RShift", "LControl", "RControl", "LAlt", "RAlt", "Up",
    "Down", "Tab", "Right", "Left", "Space", "AltGr", "Alt", "Delete", "Caps", "Back", "Insert",
    "Page Up", "Page Down", "Numlock", "Numpad Divide", "Numpad Multiply", "Numpad Substract",
    "Numpad 0", "Numpad 1", "Numpad 2", "Numpad 3", "Numpad 4", "Numpad 5", "Numpad 6",
    "Numpad 7", "Numpad 8", "Numpad 9", "88", "89", "90", "91", "92", "93", "94", "95", "96", "97",
    "Right Enter", "No key",
};

// The piano, digit and page rows line up in the tracker's own lists only when padded to nine
// characters; the web page keeps them as they are stored.
std::string Rellena(const std::string& t, size_t ancho) {
    return t.size() < ancho ? t + std::string(ancho - t.size(), ' ') : t;
}

// The position in this list is the row number stored in the file, so entries may not be reordered.
// The steps add up to 201, which must stay equal to kNumNombresComando: MakeLeftText checks
// against that constant and then builds a string from the pointer, which would be null for a
// missing row.
std::vector<std::string> ConstruyeComandos() {
    std::vector<std::string> v = {
        "Play Song", "Play Pattern", "Stop", "Jump 16 lines upwards", "Jump 16 lines downwards",
        "Jump to line 0", "Jump to last line", "Jump to next track", "Jump to previous track",
        "Delete note or volume", "Insert note", "Delete previous note", "Cut track", "Copy track",
        "Paste Track", "Cut pattern", "Copy pattern", "Paste pattern", "Cut block", "Copy block",
        "Paste block",
    };
    for (int i = 1; i <= 7; i++) v.push_back("Select octave " + std::to_string(i));
    for (const char* t : {"Increase CursorAdd", "Decrease CursorAdd", "Note Off", "Increase Song Position",
                          "Decrease Song Position", "Increase Pattern Number", "Decrease Pattern Number"}) {
        v.push_back(t);
    }
    for (int i = 1; i <= 4; i++) v.push_back("Select instr.block " + std::to_string(i));
    v.push_back("Select no instrument");
    for (int i = 1; i <= 8; i++) v.push_back("Select instr. " + std::to_string(i));
    for (const char* t : {"Delete instrument", "Delete sample", "Select previous instr.", "Select next instr.",
                          "Solo", "Play Song from current pos.", "Play current note", "Play current line"}) {
        v.push_back(t);
    }
    // The remainder picks the note and the quotient the octave: i = 16 gives E and 1, so "E1", and
    // i = 33 gives "A2".
    static const char* const kNotas[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // The lower piano runs from C0 to E1.
    for (int i = 0; i <= 16; i++) v.push_back(Rellena(kNotas[i % 12] + std::to_string(i / 12), 9));
    // The upper one from C1 to A2, without G#2.
    for (int i = 12; i <= 33; i++) {
        // 32 is 2 * 12 + 8, which is G#2. Skipping it leaves 21 rows, 73 to 93, and puts "Cursor
        // Up" on row 94.
        if (i == 32) continue;
        v.push_back(Rellena(kNotas[i % 12] + std::to_string(i / 12), 9));
    }
    for (const char* t : {"Cursor Up", "Cursor Down", "Cursor Left", "Cursor Right"}) v.push_back(t);
    for (const char* t : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F"}) {
        v.push_back(Rellena(t, 9));
    }
    v.push_back("Solo Channel");
    for (int i = 0; i < 64; i += 16) v.push_back("Jump to pattern line " + std::to_string(i));
    for (int i = 0; i < 16; i++) v.push_back("Jump to track " + std::to_string(i));
    for (const char* t : {"Delete Note, Vol, Ins and Effect", "Delete Volume and Effect", "Delete Effect",
                          "Insert line", "Delete previous line", "Record Pattern", "Adv. Edit"}) {
        v.push_back(t);
    }
    for (const char* t : {"About", "Config", "Disk Op."}) v.push_back(Rellena(t, 9));
    // Its two blanks are typed in, so this text has six characters and not the nine of the three
    // before it.
    v.push_back("Help  ");
    for (const char* t : {"Instr.Ed.", "Instr.Ed.Ext.", "Pattern", "Sample Ed.", "Main Screen"}) v.push_back(t);
    for (int i = 0; i < 10; i++) v.push_back("Write Macro " + std::to_string(i));
    for (int i = 0; i < 10; i++) v.push_back("Read Macro " + std::to_string(i));
    for (const char* t : {"Transpose Instr. Track Down", "Transpose Instr. Track Up",
                          "Transpose Instr. Pattern Down", "Transpose Instr. Pattern Up",
                          "Transpose Instr. Block Down", "Transpose Instr. Block Up", "Transpose Track Down",
                          "Transpose Track Up", "Transpose Pattern Down", "Transpose Pattern Up",
                          "Transpose Block Down", "Transpose Block Up", "Sample-Range All",
                          "Sample-Show Range", "Sample-Zoom Out", "Sample-Cut", "Sample-Copy", "Sample-Paste",
                          "Sample-Crop", "Scale Fade Vol in Track", "Scale Fade Vol in Pattern",
                          "Scale Fade Vol in Block", "Octave Down", "Octave Up",
                          "Play Pattern from current pos."}) {
        v.push_back(t);
    }
    // Blocks 5 to 8 take rows 196 to 199, far from blocks 1 to 4 on rows 35 to 38; joining them
    // would shift the rows between.
    for (int i = 5; i <= 8; i++) v.push_back("Select instr.block " + std::to_string(i));
    v.push_back("Change Instr. Bank");
    return v;
}

const std::vector<std::string>& Comandos() {
    // Built on the first call and never changed, so the pointers NombreComando returns stay valid
    // while the program runs.
    static const std::vector<std::string> v = ConstruyeComandos();
    return v;
}

// The present names stay below the limit: the longest key text, three modifiers with "Numpad
// Substract", has 38 characters.
std::string Corta(std::string t) {
    if (t.size() > kLongTextoFila) t.resize(kLongTextoFila);
    return t;
}

// r must point at kTamRegistro readable bytes; both callers check that first. The reads follow the
// order of the fields, and a modifier byte other than 0 counts as held.
FilaVisor FilaDeRegistro(const uint8_t* r) {
    CLectorBytes l(r, kTamRegistro);
    const uint32_t fila = l.U32();
    const uint32_t tecla = l.U32();
    const uint8_t ctrl = l.U8();
    const uint8_t shift = l.U8();
    const uint8_t alt = l.U8();
    return {MakeLeftText(fila), MakeRightText(tecla, ctrl != 0, shift != 0, alt != 0)};
}

// Text as a text-mode file holds it on Windows, written the same way everywhere.
std::string FinesDeLinea(const std::string& t) {
    std::string r;
    r.reserve(t.size() + t.size() / 16);
    for (char c : t) {
        // Expects bare line feeds: a text that already had CR LF would end up with CR CR LF.
        if (c == '\n') r += '\r';
        r += c;
    }
    return r;
}

const char kCabeceraHtml[] =
    "<html>\n<head>\n<title>Vexor Keyboard Config</title>\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\n";

}  // namespace

const char* NombreTecla(uint32_t codigo) {
    return codigo < kNumNombresTecla ? kNombresTecla[codigo] : nullptr;
}

const char* NombreComando(uint32_t fila) {
    return fila < Comandos().size() ? Comandos()[fila].c_str() : nullptr;
}

// Blanks inside the text stay, and a text of blanks alone becomes empty.
std::string SinRelleno(const std::string& texto) {
    size_t n = texto.size();
    while (n > 0 && texto[n - 1] == ' ') n--;
    return texto.substr(0, n);
}

std::string MakeLeftText(uint32_t fila) {
    // Unsigned: a row from the file is never a negative index into the names.
    if (fila < kNumNombresComando) return Corta(NombreComando(fila));
    return Corta(std::to_string(fila));
}

// Code 39 with ctrl gives " Ctrl + Grave"; code 120 is past the table and gives " 120" without
// modifiers.
std::string MakeRightText(uint32_t tecla, bool ctrl, bool shift, bool alt) {
    std::string t = " ";
    if (ctrl) t += "Ctrl + ";
    if (shift) t += "Shift + ";
    if (alt) t += "Alt + ";
    const char* nombre = NombreTecla(tecla);
    if (!nombre || std::strcmp(nombre, " ") == 0) t += std::to_string(tecla);
    else t += nombre;
    return Corta(t);
}

std::vector<FilaVisor> LeeRegistros(const uint8_t* datos, size_t tam) {
    std::vector<FilaVisor> filas;
    // Too short for the version and the count, so there are no rows.
    if (tam < 8) return filas;
    CLectorBytes l(datos, tam);
    l.U32();  // version: every version has the same records
    const uint32_t n = l.U32();
    // Checking what is left before each record keeps FilaDeRegistro inside the data, whatever
    // count the header claims.
    for (uint32_t i = 0; i < n && l.Quedan() >= kTamRegistro; i++) {
        filas.push_back(FilaDeRegistro(l.Puntero()));
        l.Salta(kTamRegistro);
    }
    return filas;
}

bool ReadKeybFile(const char* path, std::vector<FilaVisor>& filas) {
    // Cleared before the file is opened, so a failed call leaves no rows from an earlier one.
    filas.clear();
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return false;
    // Record by record, so that a count far beyond the file costs no more than the file itself.
    uint8_t cabecera[8];
    // A file shorter than its header still returns true, with no rows; false is kept for a file
    // that cannot be opened.
    if (std::fread(cabecera, 1, sizeof cabecera, f) == sizeof cabecera) {
        CLectorBytes l(cabecera, sizeof cabecera);
        l.U32();
        const uint32_t n = l.U32();
        uint8_t r[kTamRegistro];
        for (uint32_t i = 0; i < n; i++) {
            // A partly read record is dropped and ends the list.
            if (std::fread(r, 1, sizeof r, f) != sizeof r) break;
            filas.push_back(FilaDeRegistro(r));
        }
    }
    std::fclose(f);
    return true;
}

std::string TextoHtmlUnico(const std::vector<FilaVisor>& filas) {
    std::string t = kCabeceraHtml;
    t += "</head>\n<body bgcolor=\"#FFFFFF\" text=\"#000000\">\n"
         "<table width=\"80%\" border=\"1\" align=\"center\">\n";
    for (const FilaVisor& f : filas) {
        t += "  <tr>\n    <td>" + f.izquierda + "</td>\n    <td>" + f.derecha + "</td>\n  </tr>\n";
    }
    t += "\n</table>\n</body>\n</html>";
    return FinesDeLinea(t);
}

// Writes one call per row, such as WriteLine("Stop", " F8"), between the opening and closing table
// tags. WriteLine is defined in TextoCodeJs, so that script has to be loaded first.
std::string TextoKeybJs(const std::vector<FilaVisor>& filas) {
    std::string t = "document.write(\"<table width=\\\"80%\\\" border=\\\"1\\\" align=\\\"center\\\">\")\n";
    for (const FilaVisor& f : filas) t += "WriteLine(\"" + f.izquierda + "\", \"" + f.derecha + "\")\n";
    t += "document.write(\"</table>\")\n";
    return FinesDeLinea(t);
}

std::string TextoCodeJs() {
    return FinesDeLinea(
        "function WriteLine(command, key) {\n"
        "\t\tdocument.write(\"<tr><td>\" +command+ \"</td><td>\" +key+ \"</td></tr>\")\n\t}");
}

// Code.js is loaded in the head and keyb.js in the body, so WriteLine exists before it is called
// and the table is written into the body. Both names must match those Exporta saves.
std::string TextoHtmlJs() {
    return FinesDeLinea(std::string(kCabeceraHtml) +
                        "<script language=JavaScript src=Code.js></script>\n</head>\n\n"
                        "<body bgcolor=\"#FFFFFF\" text=\"#000000\">\n"
                        "<script language=JavaScript src=keyb.js></script>\n</body>\n</html>");
}

ResultadoExport Exporta(const std::string& carpeta, const std::vector<FilaVisor>& filas, bool javascript) {
    std::vector<std::pair<std::string, std::string>> ficheros;
    if (javascript) {
        // The page comes last, so it is not written when one of its scripts could not be saved.
        ficheros = {{"keyb.js", TextoKeybJs(filas)}, {"Code.js", TextoCodeJs()}, {"keyb.html", TextoHtmlJs()}};
    } else {
        ficheros = {{"keyb.html", TextoHtmlUnico(filas)}};
    }
    for (const auto& [nombre, texto] : ficheros) {
        const std::string path = carpeta + nombre;
        if (!GuardaFicheroSeguro(path.c_str(), reinterpret_cast<const uint8_t*>(texto.data()), texto.size())) {
            return ResultadoExport::NoSePudoCrear;
        }
    }
    return ResultadoExport::Hecho;
}

// The result covers only the selection and the position; the caller still passes the message on to
// the list. Actions without a case return the defaults, which do nothing.
Scroll FilaTrasScroll(int accion, uint32_t p, int pistaPulgar) {
    Scroll s;
    switch (accion) {
    case kLineaArriba:
        // From p = 5 both the selection and the position become 4; at 0 nothing happens.
        if (p > 0) s = {true, static_cast<int>(p) - 1, true, static_cast<int>(p) - 1};
        break;
    case kLineaAbajo:
        // 200 is the index of the last named command.
        if (p <= 200) s = {true, static_cast<int>(p) + 1, true, static_cast<int>(p) + 1};
        break;
    case kPaginaArriba:
        // The selection moves eight rows while the position is set to p again, leaving the page
        // movement to the list. From p = 20 row 12 is selected; from p = 3 the row is -5, which
        // clears the selection.
        if (p > 0) s = {true, static_cast<int>(p) - 8, true, static_cast<int>(p)};
        break;
    case kPaginaAbajo:
        if (p <= 200) s = {true, static_cast<int>(p) + 8, true, static_cast<int>(p)};
        break;
    case kPulgar:
        // The row comes from the thumb itself and p is ignored; the position is left to the list.
        s = {true, pistaPulgar, false, 0};
        break;
    default:
        break;
    }
    return s;
}

}  // namespace visor
