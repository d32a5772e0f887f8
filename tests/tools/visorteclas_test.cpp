/*
 * Checks the code that reads a keyboard file, turns its records into rows of two texts and exports
 * those rows as a page or as a page with scripts. The tests build the file bytes in memory, pass
 * them to the reader directly or through a temporary folder, and compare the results with literal
 * tables, golden files or the tracker's own key names. Each test that touches the disk makes its
 * own folder. The disk-full simulation is the one setting that outlives a call, so the test that
 * turns it on also turns it off.
 */
#include "tools/keyviewer/visorteclas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/bytes.h"
#include "platform/keys.h"
#include "shell/cfgtracker.h"

namespace {

namespace fs = std::filesystem;

// One record as it goes into the file: 4 + 4 + 3 bytes here, and FicheroKeyb adds two more to make
// 13.
struct Registro {
    uint32_t fila, tecla;
    uint8_t ctrl, shift, alt;
};

// Builds an 8-byte header and 13 bytes per record. The count written is the caller's, not
// regs.size(), so a test can make the header promise more or fewer records than follow.
std::vector<uint8_t> FicheroKeyb(uint32_t cuenta, const std::vector<Registro>& regs, size_t cortaA = SIZE_MAX) {
    CEscritorBytes w;
    w.U32(1);
    w.U32(cuenta);
    for (const Registro& r : regs) {
        w.U32(r.fila);
        w.U32(r.tecla);
        w.U8(r.ctrl);
        w.U8(r.shift);
        w.U8(r.alt);
        w.U8(0);
        // KeybPequeno in the Windows tests writes 0 here and expects the same exported page, so
        // this byte must not affect the texts.
        w.U8(1);
    }
    std::vector<uint8_t> d = w.Datos();
    // Cuts only when the limit is below the real size; the default SIZE_MAX keeps every byte.
    if (cortaA < d.size()) d.resize(cortaA);
    return d;
}

// A file that cannot be opened reads as an empty string, so a test that cares whether a file is
// there must ask for that separately.
std::string Lee(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string Golden(const char* nombre) {
    const fs::path p = fs::path(VX_GOLDEN_DIR) / nombre;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns a string.
    EXPECT_TRUE(fs::exists(p)) << p;
    return Lee(p);
}

class CarpetaTemporal {
public:
    CarpetaTemporal() {
        // A writable array, since mkdtemp replaces the X's in place with the unique part of the
        // name.
        char plantilla[] = "/tmp/vx_visor_XXXXXX";
        dir = mkdtemp(plantilla);
    }
    ~CarpetaTemporal() {
        std::error_code ec;
        // A test may have taken away the write permission on the folder, and without it the
        // entries inside could not be removed. Both calls report through ec, so a failed cleanup
        // does not throw from the destructor.
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
    std::string Barra() const { return dir.string() + "/"; }
    fs::path dir;
};

// The four records behind the small golden files.
const std::vector<Registro> kPequeno = {
    {0, 37, 0, 0, 0},    // a name and a plain key
    {56, 0, 0, 1, 0},    // a padded name and Shift
    {250, 60, 1, 0, 1},  // a row past the table, Ctrl and Alt in their order
    {145, 123, 0, 0, 0}, // "Help" with its two blanks, a key past the table
};

TEST(VisorTeclas, KeyNamesAreTheTrackersWithTheViewersOwnSpellings) {
    const struct { uint32_t codigo; const char* nombre; } casos[] = {
        {54, "LShift"}, {55, "RShift"}, {56, "LControl"}, {57, "RControl"}, {58, "LAlt"},
        {59, "RAlt"}, {66, "AltGr"}, {74, "Numlock"}, {77, "Numpad Substract"}, {99, "No key"},
    };
    for (const auto& c : casos) EXPECT_STREQ(visor::NombreTecla(c.codigo), c.nombre) << c.codigo;
    for (uint32_t k = 0; k < 100; k++) {
        bool excepcion = false;
        // Codes in the table above are skipped; the rest, such as 60, must match the tracker's
        // name exactly.
        for (const auto& c : casos) excepcion |= c.codigo == k;
        if (!excepcion) { EXPECT_STREQ(visor::NombreTecla(k), GetKeyName(static_cast<int>(k))) << k; }
    }
    // Names run from 0 to 99, so 100 is the first code without one.
    EXPECT_EQ(visor::NombreTecla(100), nullptr);
}

TEST(VisorTeclas, CommandNamesByRowWithTheirPadding) {
    const struct { uint32_t fila; const char* nombre; } casos[] = {
        {0, "Play Song"}, {2, "Stop"}, {14, "Paste Track"}, {27, "Select octave 7"},
        {38, "Select instr.block 4"}, {47, "Select instr. 8"}, {55, "Play current line"},
        {56, "C0       "}, {57, "C#0      "}, {72, "E1       "}, {73, "C1       "},
        {92, "G2       "}, {93, "A2       "}, {94, "Cursor Up"}, {97, "Cursor Right"},
        {98, "0        "}, {107, "9        "}, {108, "A        "}, {113, "F        "},
        {114, "Solo Channel"}, {118, "Jump to pattern line 48"}, {119, "Jump to track 0"},
        {134, "Jump to track 15"}, {135, "Delete Note, Vol, Ins and Effect"}, {141, "Adv. Edit"},
        {142, "About    "}, {143, "Config   "}, {144, "Disk Op. "}, {145, "Help  "},
        {146, "Instr.Ed."}, {150, "Main Screen"}, {151, "Write Macro 0"}, {170, "Read Macro 9"},
        {171, "Transpose Instr. Track Down"}, {182, "Transpose Block Up"}, {183, "Sample-Range All"},
        {189, "Sample-Crop"}, {192, "Scale Fade Vol in Block"}, {195, "Play Pattern from current pos."},
        {196, "Select instr.block 5"}, {199, "Select instr.block 8"}, {200, "Change Instr. Bank"},
    };
    for (const auto& c : casos) EXPECT_STREQ(visor::NombreComando(c.fila), c.nombre) << c.fila;
    EXPECT_EQ(visor::NombreComando(201), nullptr);
    EXPECT_EQ(visor::SinRelleno("C#0      "), "C#0");
    EXPECT_EQ(visor::SinRelleno("Help  "), "Help");
}

TEST(VisorTeclas, LeftAndRightTexts) {
    const struct { uint32_t fila; const char* izq; } izquierdas[] = {
        {0, "Play Song"}, {200, "Change Instr. Bank"}, {201, "201"}, {250, "250"},
        // A row that a signed reading would take as negative is still a number past the table.
        {0xFFFFFFFFu, "4294967295"}, {0x80000000u, "2147483648"},
    };
    for (const auto& c : izquierdas) EXPECT_EQ(visor::MakeLeftText(c.fila), c.izq) << c.fila;

    // The modifiers come out as Ctrl, Shift, Alt, whichever are set, after one leading blank. Key
    // 100 has no name and is shown as its number.
    const struct { uint32_t tecla; bool c, s, a; const char* der; } derechas[] = {
        {60, true, false, true, " Ctrl + Alt + Up"},
        {0, false, false, false, " A"},
        {56, true, true, true, " Ctrl + Shift + Alt + LControl"},
        {99, false, true, false, " Shift + No key"},
        {100, false, false, false, " 100"},
        {0xFFFFFFFFu, true, false, false, " Ctrl + 4294967295"},
    };
    for (const auto& c : derechas) EXPECT_EQ(visor::MakeRightText(c.tecla, c.c, c.s, c.a), c.der) << c.tecla;
}

TEST(VisorTeclas, ReaderStopsAtTheFirstRecordTheFileDoesNotHold) {
    const std::vector<Registro> dos = {{0, 37, 0, 0, 0}, {250, 60, 1, 0, 1}};
    const struct { const char* caso; std::vector<uint8_t> datos; size_t filas; } casos[] = {
        {"count matches", FicheroKeyb(2, dos), 2},
        {"count of zero", FicheroKeyb(0, dos), 0},
        {"count below the records", FicheroKeyb(1, dos), 1},
        {"huge count", FicheroKeyb(0xFFFFFFFFu, dos), 2},
        {"last record cut", FicheroKeyb(2, dos, 8 + 13 + 12), 1},
        {"only the header", FicheroKeyb(5, {}), 0},
        {"header cut", FicheroKeyb(5, dos, 6), 0},
        {"empty file", {}, 0},
    };
    CarpetaTemporal t;
    for (const auto& c : casos) {
        // In the empty case data() may be a null pointer, with a size of 0.
        const auto filas = visor::LeeRegistros(c.datos.data(), c.datos.size());
        ASSERT_EQ(filas.size(), c.filas) << c.caso;
        const std::string path = t.Barra() + "keyb.cfg";
        ASSERT_TRUE(GuardaFicheroSeguro(path.c_str(), c.datos));
        std::vector<visor::FilaVisor> delFichero;
        // Success means that the file could be opened: a cut header or an empty file still gives
        // true, with no rows.
        ASSERT_TRUE(visor::ReadKeybFile(path.c_str(), delFichero)) << c.caso;
        ASSERT_EQ(delFichero.size(), c.filas) << c.caso;
        if (c.filas >= 2) {
            EXPECT_EQ(filas[1].izquierda, "250");
            EXPECT_EQ(filas[1].derecha, " Ctrl + Alt + Up");
            EXPECT_EQ(delFichero[1].derecha, " Ctrl + Alt + Up");
        }
    }
    // Filled beforehand to show that a failed read empties the caller's list and leaves no old
    // rows.
    std::vector<visor::FilaVisor> filas = {{"x", "y"}};
    EXPECT_FALSE(visor::ReadKeybFile((t.Barra() + "missing.cfg").c_str(), filas));
    EXPECT_TRUE(filas.empty());
}

TEST(VisorTeclas, ReadsTheTrackersOwnKeyboardFile) {
    CarpetaTemporal t;
    CCfgTracker cfg;
    // GetShortcut points into cfg's own table, so these changes are what SaveKeybFile writes.
    TShortcutData* d = cfg.shortcuts.GetShortcut(1);
    d->key = 60;
    d->ctrl = 1;
    d->alt = 1;
    d->shift = 0;
    const std::string path = t.Barra() + "Keyb.cfg";
    ASSERT_EQ(cfg.SaveKeybFile(path.c_str()), 0);
    std::vector<visor::FilaVisor> filas;
    ASSERT_TRUE(visor::ReadKeybFile(path.c_str(), filas));
    ASSERT_EQ(filas.size(), 201u);
    EXPECT_EQ(filas[1].izquierda, "Play Pattern");
    EXPECT_EQ(filas[1].derecha, " Ctrl + Alt + Up");
    // The key is taken from the defaults, not fixed here; the expected text does require that
    // shortcut 0 has no modifier by default.
    EXPECT_EQ(filas[0].derecha, std::string(" ") + visor::NombreTecla(cfg.shortcuts.GetShortcut(0)->key));
    // The row keeps the padding of its name; the viewer's list shows it stripped.
    EXPECT_EQ(filas[56].izquierda, "C0       ");
}

TEST(VisorTeclas, ExportsMatchTheGoldenFiles) {
    const std::vector<uint8_t> pequeno = FicheroKeyb(4, kPequeno);
    const auto filas = visor::LeeRegistros(pequeno.data(), pequeno.size());
    ASSERT_EQ(filas.size(), 4u);

    EXPECT_EQ(visor::TextoHtmlUnico({}), Golden("vacio.html"));
    EXPECT_EQ(visor::TextoHtmlUnico(filas), Golden("pequeno.html"));
    EXPECT_EQ(visor::TextoKeybJs(filas), Golden("pequeno.js"));
    EXPECT_EQ(visor::TextoCodeJs(), Golden("Code.js"));
    EXPECT_EQ(visor::TextoHtmlJs(), Golden("javascript.html"));

    CarpetaTemporal t;
    ASSERT_EQ(visor::Exporta(t.Barra(), filas, false), visor::ResultadoExport::Hecho);
    EXPECT_EQ(Lee(t.dir / "keyb.html"), Golden("pequeno.html"));
    EXPECT_FALSE(fs::exists(t.dir / "keyb.js"));
    EXPECT_FALSE(fs::exists(t.dir / "Code.js"));

    // Same folder as before: keyb.html is replaced by the page for the scripts, whose text does
    // not depend on the rows. Those go to keyb.js.
    ASSERT_EQ(visor::Exporta(t.Barra(), filas, true), visor::ResultadoExport::Hecho);
    EXPECT_EQ(Lee(t.dir / "keyb.js"), Golden("pequeno.js"));
    EXPECT_EQ(Lee(t.dir / "Code.js"), Golden("Code.js"));
    EXPECT_EQ(Lee(t.dir / "keyb.html"), Golden("javascript.html"));
}

TEST(VisorTeclas, ExportStopsAtTheFirstFileThatCannotBeWritten) {
    CarpetaTemporal t;
    // A folder in the place of Code.js: keyb.js is written, the rest is not.
    fs::create_directory(t.dir / "Code.js");
    EXPECT_EQ(visor::Exporta(t.Barra(), {}, true), visor::ResultadoExport::NoSePudoCrear);
    EXPECT_TRUE(fs::exists(t.dir / "keyb.js"));
    EXPECT_FALSE(fs::exists(t.dir / "keyb.html"));

    // A missing folder is not created.
    EXPECT_EQ(visor::Exporta(t.Barra() + "no/such/folder/", {}, false), visor::ResultadoExport::NoSePudoCrear);

    // The old page stays whole when the new one cannot be written (a disk that fills up).
    const std::string viejo = "old page";
    ASSERT_TRUE(GuardaFicheroSeguro((t.Barra() + "keyb.html").c_str(),
                                    reinterpret_cast<const uint8_t*>(viejo.data()), viejo.size()));
    SimulaDiscoLlenoTrasBytes(100);
    EXPECT_EQ(visor::Exporta(t.Barra(), {}, false), visor::ResultadoExport::NoSePudoCrear);
    // Turned off before the next case, whose failure must come from the folder's permissions
    // alone.
    SimulaDiscoLlenoTrasBytes(-1);
    EXPECT_EQ(Lee(t.dir / "keyb.html"), viejo);
    // Root is not held back by permission bits, so the export would succeed there.
    if (geteuid() != 0) {
        // A read-only folder refuses new entries but not writes to a file already in it. The
        // failure expected next therefore needs an export that does not simply write over the old
        // page.
        fs::permissions(t.dir, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(visor::Exporta(t.Barra(), {}, false), visor::ResultadoExport::NoSePudoCrear);
        fs::permissions(t.dir, fs::perms::owner_all);
        EXPECT_EQ(Lee(t.dir / "keyb.html"), viejo);
    }
}

TEST(VisorTeclas, AnyBytesGiveAtMostTheRecordsTheyHold) {
    // A fixed seed gives the same inputs on each run, so a failure can be repeated.
    std::mt19937 azar(27);
    for (int i = 0; i < 2000; i++) {
        std::vector<uint8_t> d(azar() % 200);
        for (uint8_t& b : d) b = static_cast<uint8_t>(azar());
        const auto filas = visor::LeeRegistros(d.data(), d.size());
        // Sizes go from 0 to 199; 199 bytes hold at most (199 - 8) / 13 = 14 records. Below 8 the
        // unsigned subtraction would wrap to a huge limit, hence the separate 0.
        ASSERT_LE(filas.size(), d.size() < 8 ? 0 : (d.size() - 8) / 13);
        for (const auto& f : filas) {
            ASSERT_LE(f.izquierda.size(), visor::kLongTextoFila);
            ASSERT_LE(f.derecha.size(), visor::kLongTextoFila);
            // A row number without a name becomes its digits, so the left text has something to
            // show for any value.
            ASSERT_FALSE(f.izquierda.empty());
        }
    }
}

TEST(VisorTeclas, ScrollingTheCommandListMovesTheSelection) {
    using visor::FilaTrasScroll;
    // A line step moves row and position together, 5 to 4 or 6. A page step moves the row by 8, 20
    // to 12 or 28, but sets the position back to 20. The thumb selects its own row, 77, whatever p
    // is, and sets no position. Steps up at 0, a line down at 201 and the unknown action 4 do
    // nothing.
    const struct { int accion; uint32_t p; int pulgar; bool sel; int fila; bool fija; int pos; } casos[] = {
        {visor::kLineaArriba, 5, 0, true, 4, true, 4},
        {visor::kLineaArriba, 0, 0, false, 0, false, 0},
        {visor::kLineaAbajo, 5, 0, true, 6, true, 6},
        {visor::kLineaAbajo, 200, 0, true, 201, true, 201},
        {visor::kLineaAbajo, 201, 0, false, 0, false, 0},
        {visor::kPaginaArriba, 20, 0, true, 12, true, 20},
        {visor::kPaginaArriba, 0, 0, false, 0, false, 0},
        {visor::kPaginaAbajo, 20, 0, true, 28, true, 20},
        {visor::kPulgar, 3, 77, true, 77, false, 0},
        {4, 3, 77, false, 0, false, 0},
    };
    for (const auto& c : casos) {
        const visor::Scroll s = FilaTrasScroll(c.accion, c.p, c.pulgar);
        EXPECT_EQ(s.selecciona, c.sel) << c.accion << " " << c.p;
        // The row and the position count only when their flags are set; the zeros beside a false
        // flag in the table are fillers.
        if (c.sel) { EXPECT_EQ(s.fila, c.fila) << c.accion << " " << c.p; }
        EXPECT_EQ(s.fijaPosicion, c.fija) << c.accion << " " << c.p;
        if (c.fija) { EXPECT_EQ(s.posicion, c.pos) << c.accion << " " << c.p; }
    }
}

}  // namespace
