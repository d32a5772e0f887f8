/*
 * Checks the default keyboard shortcut table and the binary file that stores it. The table tests
 * compare TKeybShortcutDataList with an expected table of 201 rows, once through key names and
 * once through fixed key codes. The file tests run in a fixture that gives each one its own
 * temporary folder, build files as raw bytes, and pass them through the load and save calls of
 * CCfgTracker. Two outcomes are kept apart: a bad record in a whole file is dropped and the load
 * still returns 0, while a truncated file returns 1 and changes nothing. The simulated disk limit
 * outlives a single test body, so the fixture resets it at teardown.
 */
#include "shell/keyboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/bytes.h"
#include "platform/keys.h"
#include "shell/cfgtracker.h"

namespace {

namespace fs = std::filesystem;

// The default table as the command list gives it, one line per row, keys by their names.
// Modifiers: C = Ctrl, A = Alt, S = Shift. Flags: "rep" repeats, "rec" repeats while recording.
struct FilaEsperada {
    int fila;
    const char* nombre;
    // Index into the names that GetShortcutTypeName returns: 0 is "Miscellaneus", 4 is "Piano
    // Down", 9 is "Sample Editor".
    uint32_t categoria;
    // Must be spelled exactly as GetKeyName spells it, since it is looked up by string comparison.
    // Digits here are names, not codes: "2" is the key with code 28.
    const char* tecla;
    // A set of letters in any order, as each letter is searched for separately: "CS" is Ctrl +
    // Shift.
    const char* mods;
    // Compared as a whole word, so a row can carry "rep" or "rec" but not both; an empty string
    // means neither flag is set.
    const char* flags;
};

// The first column is the index handed to GetShortcut. Several rows may share a key, with
// different modifiers (Q in 73 and 119) or even the same ones (the key "2" in 74 and 100), so a
// key alone does not identify a row.
const FilaEsperada kTabla[] = {
    {0, "Play Song", 0, "Right Control", "", ""},
    {1, "Play Pattern", 0, "Alt Gr", "C", ""},
    {2, "Stop/Rec", 0, "Space", "", ""},
    {3, "Jump 16 lines upwards", 1, "Page Up", "", "rep"},
    {4, "Jump 16 lines downwards", 1, "Page Down", "", "rep"},
    {5, "Jump to line 0", 1, "Home", "", "rep"},
    {6, "Jump to last line", 1, "End", "", "rep"},
    {7, "Jump to next track", 1, "Tab", "", "rep"},
    {8, "Jump to previous track", 1, "Tab", "S", "rep"},
    {9, "Delete note or volume", 2, "Delete", "", "rep"},
    {10, "Insert note", 2, "Insert", "", "rep"},
    {11, "Delete previous note", 2, "Back", "", "rep"},
    {12, "Cut Track", 2, "F3", "S", ""},
    {13, "Copy Track", 2, "F4", "S", ""},
    {14, "Paste Track", 2, "F5", "S", ""},
    {15, "Cut Pattern", 2, "F3", "C", ""},
    {16, "Copy Pattern", 2, "F4", "C", ""},
    {17, "Paste Pattern", 2, "F5", "C", ""},
    {18, "Cut Block", 2, "F3", "A", ""},
    {19, "Copy Block", 2, "F4", "A", ""},
    {20, "Paste Block", 2, "F5", "A", ""},
    {21, "Select octave 1", 0, "F1", "", ""},
    {22, "Select octave 2", 0, "F2", "", ""},
    {23, "Select octave 3", 0, "F3", "", ""},
    {24, "Select octave 4", 0, "F4", "", ""},
    {25, "Select octave 5", 0, "F5", "", ""},
    {26, "Select octave 6", 0, "F6", "", ""},
    {27, "Select octave 7", 0, "F7", "", ""},
    {28, "Increase CursorAdd", 0, "Grave", "", "rep"},
    {29, "Decrease CursorAdd", 0, "Grave", "S", "rep"},
    {30, "Note Off", 0, "Caps", "", "rep"},
    {31, "Increase song position", 0, "Right", "S", "rep"},
    {32, "Decrease song position", 0, "Left", "S", "rep"},
    {33, "Increase pattern number", 0, "Right", "C", "rep"},
    {34, "Decrease pattern number", 0, "Left", "C", "rep"},
    {35, "Select Instr. Block 1", 3, "NumLock", "", ""},
    {36, "Select Instr. Block 2", 3, "Numpad Divide", "", ""},
    {37, "Select Instr. Block 3", 3, "Numpad Multiply", "", ""},
    {38, "Select Instr. Block 4", 3, "Numpad Subtract", "", ""},
    {39, "Select No Instrument", 3, "Numpad 0", "", ""},
    {40, "Select Instrument 1", 3, "Numpad 1", "", ""},
    {41, "Select Instrument 2", 3, "Numpad 2", "", ""},
    {42, "Select Instrument 3", 3, "Numpad 3", "", ""},
    {43, "Select Instrument 4", 3, "Numpad 4", "", ""},
    {44, "Select Instrument 5", 3, "Numpad 5", "", ""},
    {45, "Select Instrument 6", 3, "Numpad 6", "", ""},
    {46, "Select Instrument 7", 3, "Numpad 7", "", ""},
    {47, "Select Instrument 8", 3, "Numpad 8", "", ""},
    {48, "Delete Instrument", 3, "Numpad Supr", "", ""},
    {49, "Delete Sample", 3, "Numpad Supr", "S", ""},
    {50, "Select previous instr", 3, "Up", "S", "rep"},
    {51, "Select next instr", 3, "Down", "S", "rep"},
    {52, "Solo", 0, "S", "S", ""},
    {53, "Play Song from current position", 0, "Enter", "C", ""},
    {54, "Play actual note", 0, "4", "C", ""},
    {55, "Play actual line", 0, "4", "S", ""},
    {56, "C0", 4, "Z", "", "rec"},
    {57, "C#0", 4, "S", "", "rec"},
    {58, "D0", 4, "X", "", "rec"},
    {59, "D#0", 4, "D", "", "rec"},
    {60, "E0", 4, "C", "", "rec"},
    {61, "F0", 4, "V", "", "rec"},
    {62, "F#0", 4, "G", "", "rec"},
    {63, "G0", 4, "B", "", "rec"},
    {64, "G#0", 4, "H", "", "rec"},
    {65, "A0", 4, "N", "", "rec"},
    {66, "A#0", 4, "J", "", "rec"},
    {67, "B0", 4, "M", "", "rec"},
    {68, "C1", 4, ",", "", "rec"},
    {69, "C#1", 4, "L", "", "rec"},
    {70, "D1", 4, "88", "", "rec"},
    {71, "D#1", 4, "90", "", "rec"},
    {72, "E1", 4, "89", "", "rec"},
    {73, "C1", 5, "Q", "", "rec"},
    {74, "C#1", 5, "2", "", "rec"},
    {75, "D1", 5, "W", "", "rec"},
    {76, "D#1", 5, "3", "", "rec"},
    {77, "E1", 5, "E", "", "rec"},
    {78, "F1", 5, "R", "", "rec"},
    {79, "F#1", 5, "5", "", "rec"},
    {80, "G1", 5, "T", "", "rec"},
    {81, "G#1", 5, "6", "", "rec"},
    {82, "A1", 5, "Y", "", "rec"},
    {83, "A#1", 5, "7", "", "rec"},
    {84, "B1", 5, "U", "", "rec"},
    {85, "C2", 5, "I", "", "rec"},
    {86, "C#2", 5, "9", "", "rec"},
    {87, "D2", 5, "O", "", "rec"},
    {88, "D#2", 5, "0", "", "rec"},
    {89, "E2", 5, "P", "", "rec"},
    {90, "F2", 5, "93", "", "rec"},
    {91, "F#2", 5, "96", "", "rec"},
    {92, "G2", 5, "94", "", "rec"},
    {93, "A2", 5, "Enter", "", "rec"},
    {94, "Cursor Up", 1, "Up", "", "rep"},
    {95, "Cursor Down", 1, "Down", "", "rep"},
    {96, "Cursor Left", 1, "Left", "", "rep"},
    {97, "Cursor Right", 1, "Right", "", "rep"},
    {98, "0", 6, "0", "", "rec"},
    {99, "1", 6, "1", "", "rec"},
    {100, "2", 6, "2", "", "rec"},
    {101, "3", 6, "3", "", "rec"},
    {102, "4", 6, "4", "", "rec"},
    {103, "5", 6, "5", "", "rec"},
    {104, "6", 6, "6", "", "rec"},
    {105, "7", 6, "7", "", "rec"},
    {106, "8", 6, "8", "", "rec"},
    {107, "9", 6, "9", "", "rec"},
    {108, "A", 6, "A", "", "rec"},
    {109, "B", 6, "B", "", "rec"},
    {110, "C", 6, "C", "", "rec"},
    {111, "D", 6, "D", "", "rec"},
    {112, "E", 6, "E", "", "rec"},
    {113, "F", 6, "F", "", "rec"},
    {114, "Solo Channel", 0, "S", "CS", ""},
    {115, "Jump to pattern line 0", 1, "F9", "", ""},
    {116, "Jump to pattern line 16", 1, "F10", "", ""},
    {117, "Jump to pattern line 32", 1, "F11", "", ""},
    {118, "Jump to pattern line 48", 1, "F12", "", ""},
    {119, "Jump to track 0", 1, "Q", "A", ""},
    {120, "Jump to track 1", 1, "W", "A", ""},
    {121, "Jump to track 2", 1, "E", "A", ""},
    {122, "Jump to track 3", 1, "R", "A", ""},
    {123, "Jump to track 4", 1, "T", "A", ""},
    {124, "Jump to track 5", 1, "Y", "A", ""},
    {125, "Jump to track 6", 1, "U", "A", ""},
    {126, "Jump to track 7", 1, "I", "A", ""},
    {127, "Jump to track 8", 1, "A", "A", ""},
    {128, "Jump to track 9", 1, "S", "A", ""},
    {129, "Jump to track 10", 1, "D", "A", ""},
    {130, "Jump to track 11", 1, "F", "A", ""},
    {131, "Jump to track 12", 1, "G", "A", ""},
    {132, "Jump to track 13", 1, "H", "A", ""},
    {133, "Jump to track 14", 1, "J", "A", ""},
    {134, "Jump to track 15", 1, "K", "A", ""},
    {135, "Delete Note, Vol, Ins and Effect", 2, "Delete", "S", "rec"},
    {136, "Delete Volume and Effect", 2, "Delete", "C", "rec"},
    {137, "Delete Effect", 2, "Delete", "A", "rec"},
    {138, "Insert line", 2, "Insert", "S", "rec"},
    {139, "Delete previous line", 2, "Back", "S", "rec"},
    {140, "Record Pattern", 0, "Right Shift", "", ""},
    {141, "Menu Advanced edit", 7, "A", "C", ""},
    {142, "Menu About", 7, "B", "C", ""},
    {143, "Menu Config", 7, "C", "C", ""},
    {144, "Menu Disk Op.", 7, "D", "C", ""},
    {145, "Menu Help", 7, "H", "C", ""},
    {146, "Menu Instr. Ed.", 7, "I", "C", ""},
    {147, "Menu Instr. Ed. Ext.", 7, "M", "C", ""},
    {148, "Menu Pattern", 7, "P", "C", ""},
    {149, "Menu Sample Ed.", 7, "S", "C", ""},
    {150, "Menu Main Screen", 7, "X", "C", ""},
    {151, "Write Cmnd/Vol Macro 0 at Cursor", 2, "0", "A", "rec"},
    {152, "Write Cmnd/Vol Macro 1 at Cursor", 2, "1", "A", "rec"},
    {153, "Write Cmnd/Vol Macro 2 at Cursor", 2, "2", "A", "rec"},
    {154, "Write Cmnd/Vol Macro 3 at Cursor", 2, "3", "A", "rec"},
    {155, "Write Cmnd/Vol Macro 4 at Cursor", 2, "4", "A", "rec"},
    {156, "Write Cmnd/Vol Macro 5 at Cursor", 2, "5", "A", "rec"},
    {157, "Write Cmnd/Vol Macro 6 at Cursor", 2, "6", "A", "rec"},
    {158, "Write Cmnd/Vol Macro 7 at Cursor", 2, "7", "A", "rec"},
    {159, "Write Cmnd/Vol Macro 8 at Cursor", 2, "8", "A", "rec"},
    {160, "Write Cmnd/Vol Macro 9 at Cursor", 2, "9", "A", "rec"},
    {161, "Read Cmnd/Vol Macro 0 at Cursor", 2, "0", "AS", ""},
    {162, "Read Cmnd/Vol Macro 1 at Cursor", 2, "1", "AS", ""},
    {163, "Read Cmnd/Vol Macro 2 at Cursor", 2, "2", "AS", ""},
    {164, "Read Cmnd/Vol Macro 3 at Cursor", 2, "3", "AS", ""},
    {165, "Read Cmnd/Vol Macro 4 at Cursor", 2, "4", "AS", ""},
    {166, "Read Cmnd/Vol Macro 5 at Cursor", 2, "5", "AS", ""},
    {167, "Read Cmnd/Vol Macro 6 at Cursor", 2, "6", "AS", ""},
    {168, "Read Cmnd/Vol Macro 7 at Cursor", 2, "7", "AS", ""},
    {169, "Read Cmnd/Vol Macro 8 at Cursor", 2, "8", "AS", ""},
    {170, "Read Cmnd/Vol Macro 9 at Cursor", 2, "9", "AS", ""},
    {171, "Transpose Instrument Track Down", 8, "F7", "S", "rep"},
    {172, "Transpose Instrument Track Up", 8, "F8", "S", "rep"},
    {173, "Transpose Instrument Pattern Down", 8, "F7", "C", "rep"},
    {174, "Transpose Instrument Pattern Up", 8, "F8", "C", "rep"},
    {175, "Transpose Instrument Block Down", 8, "F7", "A", "rep"},
    {176, "Transpose Instrument Block Up", 8, "F8", "A", "rep"},
    {177, "Transpose Track Down", 8, "F1", "S", "rep"},
    {178, "Transpose Track Up", 8, "F2", "S", "rep"},
    {179, "Transpose Pattern Down", 8, "F1", "C", "rep"},
    {180, "Transpose Pattern Up", 8, "F2", "C", "rep"},
    {181, "Transpose Block Down", 8, "F1", "A", "rep"},
    {182, "Transpose Block Up", 8, "F2", "A", "rep"},
    {183, "Sample Editor Range All", 9, "A", "A", ""},
    {184, "Sample Editor Show Range", 9, "S", "A", ""},
    {185, "Sample Editor Zoom Out", 9, "Z", "A", ""},
    {186, "Sample Editor Cut", 9, "X", "A", ""},
    {187, "Sample Editor Copy", 9, "C", "A", ""},
    {188, "Sample Editor Paste", 9, "V", "A", ""},
    {189, "Sample Editor Crop", 9, "R", "A", ""},
    {190, "Scale Fade Vol in Track", 0, "V", "S", ""},
    {191, "Scale Fade Vol in Pattern", 0, "V", "C", ""},
    {192, "Scale Fade Vol in Block", 0, "V", "A", ""},
    {193, "Octave Down", 0, "F1", "CA", ""},
    {194, "Octave Up", 0, "F2", "CA", ""},
    {195, "Octave Down", 0, "Enter", "A", ""},
    {196, "Select Instr. Block 5", 3, "NumLock", "S", ""},
    {197, "Select Instr. Block 6", 3, "Numpad Divide", "S", ""},
    {198, "Select Instr. Block 7", 3, "Numpad Multiply", "S", ""},
    {199, "Select Instr. Block 8", 3, "Numpad Subtract", "S", ""},
    {200, "Change Instr. Bank", 3, "Right Enter", "", ""},
};
// Catches a line lost or added while editing at compile time. It counts lines only, so the row
// numbers themselves must be kept running from 0 to 200 by hand.
static_assert(sizeof kTabla / sizeof kTabla[0] == 201, "one line per row");

// The key code whose name is the given one; -1 when no key has that name.
int CodigoDeNombre(const char* nombre) {
    // Scans upwards, so the lowest code wins if two keys had one name. GetKeyName has to return a
    // string for each code below kNumKeyCodes, because strcmp cannot take null.
    for (int c = 0; c < kNumKeyCodes; c++) {
        if (std::strcmp(GetKeyName(c), nombre) == 0) return c;
    }
    // Callers must test for this before casting to unsigned, where -1 would become 4294967295.
    return -1;
}

// strchr also finds the terminating zero, so passing '\0' as c would give true for any text; the
// callers pass only 'C', 'A' and 'S'.
bool Tiene(const char* texto, char c) { return std::strchr(texto, c) != nullptr; }

// Translates each expected key name into a code and compares that code with the row, so this test
// depends on GetKeyName as well as on the table.
TEST(ShortcutTable, EveryDefaultRowMatchesTheCommandList) {
    const TKeybShortcutDataList lista;
    for (const FilaEsperada& e : kTabla) {
        // Adds the row number and name to any failure message below, which would otherwise show
        // only the loop's line.
        SCOPED_TRACE("row " + std::to_string(e.fila) + " " + e.nombre);
        const TShortcutData* d = lista.GetShortcut(e.fila);
        // The ASSERT forms end the whole test at the first missing row or unknown key name,
        // because the lines below would use the null pointer or the -1. The EXPECT forms let the
        // remaining rows be checked.
        ASSERT_NE(d, nullptr);
        const int codigo = CodigoDeNombre(e.tecla);
        ASSERT_GE(codigo, 0) << e.tecla;
        EXPECT_STREQ(d->name, e.nombre);
        EXPECT_EQ(d->category, e.categoria);
        EXPECT_EQ(d->key, static_cast<uint32_t>(codigo));
        // The flags are compared with exactly 0 or 1, so another nonzero value fails even though
        // it would count as true.
        EXPECT_EQ(d->ctrl, Tiene(e.mods, 'C') ? 1 : 0);
        EXPECT_EQ(d->alt, Tiene(e.mods, 'A') ? 1 : 0);
        EXPECT_EQ(d->shift, Tiene(e.mods, 'S') ? 1 : 0);
        EXPECT_EQ(d->repeat, std::strcmp(e.flags, "rep") == 0 ? 1 : 0);
        EXPECT_EQ(d->repeatRec, std::strcmp(e.flags, "rec") == 0 ? 1 : 0);
    }
}

// Uses numeric codes instead of names. If the name list and the table shifted together, the lookup
// in the previous test would still agree, but row 56 would no longer hold 25 here.
TEST(ShortcutTable, PinnedRowsByKeyCode) {
    const TKeybShortcutDataList lista;
    struct {
        int fila;
        uint32_t tecla;
        // Alt comes before Shift in this list, the reverse of the order in the keyboard file.
        uint8_t ctrl, alt, shift, rep, rec;
    } const casos[] = {
        {0, 57, 0, 0, 0, 0, 0},   // Play Song: Right Control
        {1, 66, 1, 0, 0, 0, 0},   // Play Pattern: Ctrl + Alt Gr
        {8, 62, 0, 0, 1, 1, 0},   // previous track: Shift + Tab, repeats
        {56, 25, 0, 0, 0, 0, 1},  // C0 on Z
        {70, 88, 0, 0, 0, 0, 1},  // D1 on the unnamed key 88
        {93, 37, 0, 0, 0, 0, 1},  // A2 on Enter
        {100, 28, 0, 0, 0, 0, 1}, // hex digit 2 shares key "2" with the piano row 74
        {74, 28, 0, 0, 0, 0, 1},
        {114, 18, 1, 0, 1, 0, 0}, // Solo Channel: Ctrl + Shift + S
        {163, 28, 0, 1, 1, 0, 0}, // read macro 2: Alt + Shift + 2
        {193, 40, 1, 1, 0, 0, 0}, // Octave Down: Ctrl + Alt + F1
        {200, 98, 0, 0, 0, 0, 0}, // Change Instr. Bank: Right Enter
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.fila);
        const TShortcutData* d = lista.GetShortcut(c.fila);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->key, c.tecla);
        EXPECT_EQ(d->ctrl, c.ctrl);
        EXPECT_EQ(d->alt, c.alt);
        EXPECT_EQ(d->shift, c.shift);
        EXPECT_EQ(d->repeat, c.rep);
        EXPECT_EQ(d->repeatRec, c.rec);
    }
}

// Probes both edges: 200 is the last row and 201 the first index past it. The huge index shows
// that the bound holds far beyond the table and not just next to it.
TEST(ShortcutTable, RowsOutsideTheTableAreNull) {
    TKeybShortcutDataList lista;
    EXPECT_EQ(lista.GetNumShortcuts(), 201);
    EXPECT_EQ(lista.GetShortcut(-1), nullptr);
    EXPECT_EQ(lista.GetShortcut(201), nullptr);
    EXPECT_EQ(lista.GetShortcut(1 << 30), nullptr);
    EXPECT_NE(lista.GetShortcut(200), nullptr);
}

TEST(ShortcutTable, ResetBringsBackEveryDefault) {
    TKeybShortcutDataList lista;
    // A second, untouched list serves as the reference, so the test needs no copy of the defaults.
    const TKeybShortcutDataList original;
    for (int i = 0; i < kNumShortcuts; i++) {
        TShortcutData* d = lista.GetShortcut(i);
        d->key = 99;
        d->category = 7;
        // No default row has all five flags set, so Reset has to clear at least one of them in
        // each row. The name "changed" is not a default either.
        d->ctrl = d->alt = d->shift = d->repeat = d->repeatRec = 1;
        d->SetName("changed");
    }
    lista.Reset();
    for (int i = 0; i < kNumShortcuts; i++) {
        const TShortcutData* a = lista.GetShortcut(i);
        const TShortcutData* b = original.GetShortcut(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(a->key, b->key);
        EXPECT_EQ(a->category, b->category);
        EXPECT_EQ(a->ctrl, b->ctrl);
        EXPECT_EQ(a->alt, b->alt);
        EXPECT_EQ(a->shift, b->shift);
        EXPECT_EQ(a->repeat, b->repeat);
        EXPECT_EQ(a->repeatRec, b->repeatRec);
        EXPECT_STREQ(a->name, b->name);
    }
}

// The position in the list is the category number stored in the rows. The strings are compared
// exactly, including the spelling of the first one, and an index just outside 0 to 9 gives null.
TEST(ShortcutTable, CategoryNames) {
    const char* const nombres[] = {"Miscellaneus", "Cursor Moves", "Cut/Copy/Paste", "Instrument Select",
                                   "Piano Down", "Piano Up", "Pattern Data", "Menus", "Transpose",
                                   "Sample Editor"};
    for (int i = 0; i < 10; i++) EXPECT_STREQ(GetShortcutTypeName(i), nombres[i]);
    EXPECT_EQ(GetShortcutTypeName(-1), nullptr);
    EXPECT_EQ(GetShortcutTypeName(10), nullptr);
}

// A name of 400 characters is cut to 258. strlen can only give that number if the cut name still
// ends in a zero, so the terminator is checked too.
TEST(ShortcutTable, SetNameIsCutToTheField) {
    TShortcutData d;
    const std::string largo(400, 'x');
    d.SetName(largo.c_str());
    EXPECT_EQ(std::strlen(d.name), 258u);
    // A null name empties the field instead of leaving the previous text in place.
    d.SetName(nullptr);
    EXPECT_STREQ(d.name, "");
    d.SetName("Play Song");
    EXPECT_STREQ(d.name, "Play Song");
}

// ---- The keyboard file.

class KeybFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test processes that run at the same time out of
        // each other's folders.
        dir = fs::temp_directory_path() /
              ("vx_keyb_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted earlier run with the same process id may have left, so each
        // test starts with an empty folder.
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "KeybLinux.cfg").string();
    }
    void TearDown() override {
        // Runs even when an ASSERT ended the test early. Without it a limit set by one test would
        // stay in force and make the saves of later tests fail.
        SimulaDiscoLlenoTrasBytes(-1);
        fs::remove_all(dir);
    }
    // Opening the stream truncates the file, so each call replaces the earlier contents. The
    // stream closes on return, which flushes the data before a load reads it.
    void Escribe(const std::vector<uint8_t>& datos) {
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(datos.data()), static_cast<std::streamsize>(datos.size()));
    }
    // Reads raw bytes up to the end, whitespace included. A file that cannot be opened gives an
    // empty vector, so callers compare the size or the contents.
    std::vector<uint8_t> Lee() {
        std::ifstream f(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    // A file: version 1, the count, and records of (row, key, Ctrl, Shift, Alt, repeat, rec).
    struct Reg {
        uint32_t fila, tecla;
        // Shift sits before Alt here: {0, 0, 1, 0, 1} means Alt held and repeat while recording.
        uint8_t b[5];
    };
    // The announced count is independent of the number of records passed, which lets a test
    // announce 201 and supply none. The result is 8 + 13 * n bytes for n records.
    static std::vector<uint8_t> Fichero(uint32_t cuantos, const std::vector<Reg>& regs) {
        CEscritorBytes w;
        w.U32(1);
        w.U32(cuantos);
        for (const Reg& r : regs) {
            w.U32(r.fila);
            w.U32(r.tecla);
            w.Bytes(r.b, 5);
        }
        return w.Datos();
    }
    // Leaves out name and category because the file does not carry them, so a load has no value
    // for either.
    static void EsperaPorDefecto(const CCfgTracker& c) {
        const TKeybShortcutDataList def;
        for (int i = 0; i < kNumShortcuts; i++) {
            SCOPED_TRACE(i);
            const TShortcutData* a = c.shortcuts.GetShortcut(i);
            const TShortcutData* b = def.GetShortcut(i);
            EXPECT_EQ(a->key, b->key);
            EXPECT_EQ(a->ctrl, b->ctrl);
            EXPECT_EQ(a->alt, b->alt);
            EXPECT_EQ(a->shift, b->shift);
            EXPECT_EQ(a->repeat, b->repeat);
            EXPECT_EQ(a->repeatRec, b->repeatRec);
        }
    }

    fs::path dir;
    std::string path;
};

TEST_F(KeybFile, WriterLayoutStoresCtrlShiftAltInThatOrder) {
    CCfgTracker c;
    ASSERT_EQ(c.SaveKeybFile(path.c_str()), 0);
    const std::vector<uint8_t> d = Lee();
    // Eight bytes of header and 13 per record (two 32-bit numbers and five flag bytes) make 2621
    // bytes.
    ASSERT_EQ(d.size(), 8u + 201u * 13u);
    // The reader moves forward with each call, so the order of the checks below is itself the
    // layout being tested; swapping two of them changes the test.
    CLectorBytes r(d);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 201u);
    for (uint32_t i = 0; i < 201; i++) {
        SCOPED_TRACE(i);
        const TShortcutData* s = c.shortcuts.GetShortcut(static_cast<int>(i));
        // Records are written in ascending row order with none left out, which is why a row's
        // record can be found at 8 + 13 * row further down.
        EXPECT_EQ(r.U32(), i);
        EXPECT_EQ(r.U32(), s->key);
        EXPECT_EQ(r.U8(), s->ctrl);
        EXPECT_EQ(r.U8(), s->shift);
        EXPECT_EQ(r.U8(), s->alt);
        EXPECT_EQ(r.U8(), s->repeat);
        EXPECT_EQ(r.U8(), s->repeatRec);
    }
    // Row 114 (Ctrl + Shift + S) and row 137 (Alt + Delete, repeats while recording), byte by byte.
    const uint8_t* f114 = d.data() + 8 + 114 * 13;
    // Looks at the bytes directly, since a writer and a reader sharing the same wrong byte order
    // would agree with each other. Row 114 starts at offset 1490, and its number is stored lowest
    // byte first.
    EXPECT_EQ(std::vector<uint8_t>(f114, f114 + 13),
              (std::vector<uint8_t>{114, 0, 0, 0, 18, 0, 0, 0, 1, 1, 0, 0, 0}));
    const uint8_t* f137 = d.data() + 8 + 137 * 13;
    EXPECT_EQ(std::vector<uint8_t>(f137, f137 + 13),
              (std::vector<uint8_t>{137, 0, 0, 0, 68, 0, 0, 0, 0, 0, 1, 0, 1}));
}

TEST_F(KeybFile, EveryRowRoundTrips) {
    CCfgTracker a;
    // A fixed seed gives the same rows on each run, so a failure can be repeated.
    std::mt19937 rnd(1234);
    for (int i = 0; i < kNumShortcuts; i++) {
        TShortcutData* d = a.shortcuts.GetShortcut(i);
        // Keys stay within 0 to 99 and flags within 0 to 1, because the loader drops records
        // outside those ranges and the row would then come back as its default.
        d->key = rnd() % 100;
        d->ctrl = rnd() & 1;
        d->alt = rnd() & 1;
        d->shift = rnd() & 1;
        d->repeat = rnd() & 1;
        d->repeatRec = rnd() & 1;
    }
    ASSERT_EQ(a.SaveKeybFile(path.c_str()), 0);
    // Loads into a fresh object that still holds the defaults, so the random values can only have
    // come from the file.
    CCfgTracker b;
    ASSERT_EQ(b.LoadKeybFile(path.c_str()), 0);
    for (int i = 0; i < kNumShortcuts; i++) {
        SCOPED_TRACE(i);
        const TShortcutData* x = a.shortcuts.GetShortcut(i);
        const TShortcutData* y = b.shortcuts.GetShortcut(i);
        EXPECT_EQ(x->key, y->key);
        EXPECT_EQ(x->ctrl, y->ctrl);
        EXPECT_EQ(x->alt, y->alt);
        EXPECT_EQ(x->shift, y->shift);
        EXPECT_EQ(x->repeat, y->repeat);
        EXPECT_EQ(x->repeatRec, y->repeatRec);
        // Category and name are not in the file: they stay the table's.
        EXPECT_STREQ(y->name, TKeybShortcutDataList().GetShortcut(i)->name);
    }
}

TEST_F(KeybFile, RecordsOverwriteOnlyTheRowsTheyName) {
    // Count 0: every default stays.
    Escribe(Fichero(0, {}));
    CCfgTracker c;
    // An empty but well-formed file is a success, not a refusal.
    EXPECT_EQ(c.LoadKeybFile(path.c_str()), 0);
    EsperaPorDefecto(c);

    // Row 56 twice: the second record wins. Byte 9 is Shift, byte 10 is Alt. Rows past 200 are
    // read and passed over; bytes after the announced records are not looked at.
    std::vector<uint8_t> f = Fichero(4, {{56, 10, {0, 0, 0, 0, 0}},
                                         {56, 11, {0, 1, 0, 1, 0}},
                                         {201, 12, {1, 1, 1, 1, 1}},
                                         {3, 13, {0, 0, 1, 0, 1}}});
    f.insert(f.end(), {0xFF, 0xFF, 0xFF});
    Escribe(f);
    ASSERT_EQ(c.LoadKeybFile(path.c_str()), 0);
    const TShortcutData* d56 = c.shortcuts.GetShortcut(56);
    EXPECT_EQ(d56->key, 11u);
    EXPECT_EQ(d56->ctrl, 0);
    EXPECT_EQ(d56->shift, 1);
    EXPECT_EQ(d56->alt, 0);
    EXPECT_EQ(d56->repeat, 1);
    EXPECT_EQ(d56->repeatRec, 0);
    // This record follows the one for row 201. It only reads correctly if all 13 bytes of the
    // passed-over record were consumed.
    const TShortcutData* d3 = c.shortcuts.GetShortcut(3);
    EXPECT_EQ(d3->key, 13u);
    EXPECT_EQ(d3->shift, 0);
    EXPECT_EQ(d3->alt, 1);
    EXPECT_EQ(d3->repeat, 0);
    EXPECT_EQ(d3->repeatRec, 1);
    EXPECT_STREQ(d3->name, "Jump 16 lines upwards");
    // Row 201 was named with key 12, so 98 here shows that the index was not clamped onto the last
    // row.
    const TShortcutData* d200 = c.shortcuts.GetShortcut(200);
    EXPECT_EQ(d200->key, 98u);
}

TEST_F(KeybFile, RecordsThatNoWriterMakesLeaveTheirRowAlone) {
    // A key past 99 would index past the key tables; a flag byte other than 0 or 1 is not a
    // flag. Each such record is dropped and its row keeps the default; good records still apply.
    const Reg malos[] = {
        {10, 100, {0, 0, 0, 0, 0}},         {11, 0xFFFFFFFF, {0, 0, 0, 0, 0}},
        {12, 5, {2, 0, 0, 0, 0}},           {13, 5, {0, 0xFF, 0, 0, 0}},
        {14, 5, {0, 0, 7, 0, 0}},           {15, 5, {0, 0, 0, 0x80, 0}},
        {16, 5, {0, 0, 0, 0, 2}},
    };
    std::vector<Reg> regs(std::begin(malos), std::end(malos));
    // Placed after the bad records to show that dropping them does not stop the load; 99 is the
    // highest key accepted.
    regs.push_back({20, 99, {1, 0, 0, 0, 0}});
    Escribe(Fichero(static_cast<uint32_t>(regs.size()), regs));
    CCfgTracker c;
    ASSERT_EQ(c.LoadKeybFile(path.c_str()), 0);
    const TKeybShortcutDataList def;
    for (const Reg& r : malos) {
        SCOPED_TRACE(r.fila);
        const TShortcutData* a = c.shortcuts.GetShortcut(static_cast<int>(r.fila));
        const TShortcutData* b = def.GetShortcut(static_cast<int>(r.fila));
        EXPECT_EQ(a->key, b->key);
        EXPECT_EQ(a->ctrl, b->ctrl);
        EXPECT_EQ(a->shift, b->shift);
        EXPECT_EQ(a->alt, b->alt);
        EXPECT_EQ(a->repeat, b->repeat);
        EXPECT_EQ(a->repeatRec, b->repeatRec);
    }
    EXPECT_EQ(c.shortcuts.GetShortcut(20)->key, 99u);
    EXPECT_EQ(c.shortcuts.GetShortcut(20)->ctrl, 1);
}

TEST_F(KeybFile, DamagedFilesAreRefusedAndTheTableStays) {
    // The keys 1, 2 and 3 differ from what rows 0 to 2 hold, so even a partly applied file shows
    // up in the checks at the end.
    const std::vector<uint8_t> tresBuenos = Fichero(3, {{0, 1, {0, 0, 0, 0, 0}},
                                                        {1, 2, {0, 0, 0, 0, 0}},
                                                        {2, 3, {0, 0, 0, 0, 0}}});
    std::vector<uint8_t> cortado = tresBuenos;
    // Leaves 46 of 47 bytes. The first two records are complete, yet they must not be applied, so
    // the length has to be settled before any row changes.
    cortado.resize(cortado.size() - 1);  // the third record is one byte short
    std::vector<uint8_t> cuentaEnorme = tresBuenos;
    // Bytes 4 to 7 hold the count, which becomes 4294967295 with only three records behind it.
    cuentaEnorme[4] = cuentaEnorme[5] = cuentaEnorme[6] = cuentaEnorme[7] = 0xFF;
    struct {
        const char* caso;
        std::vector<uint8_t> datos;
    } const casos[] = {
        {"empty", {}},
        {"version only", {1, 0, 0, 0}},
        {"seven bytes", {1, 0, 0, 0, 201, 0, 0}},
        {"count without records", Fichero(201, {})},
        {"last record cut", cortado},
        {"count near 2^32", cuentaEnorme},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        Escribe(c.datos);
        CCfgTracker cfg;
        // Tells "left alone" apart from "reset to defaults": a refusal that reset the table would
        // put 57 back in row 0.
        cfg.shortcuts.GetShortcut(0)->key = 42;  // a table that is not the default
        EXPECT_EQ(cfg.LoadKeybFile(path.c_str()), 1);
        // The object is new for each case, so the message must come from this load and not from an
        // earlier one.
        EXPECT_STRNE(cfg.DameError(), "");
        EXPECT_EQ(cfg.shortcuts.GetShortcut(0)->key, 42u);
        EXPECT_EQ(cfg.shortcuts.GetShortcut(1)->key, 66u);
        EXPECT_EQ(cfg.shortcuts.GetShortcut(2)->key, 65u);
    }
}

TEST_F(KeybFile, MissingFileIsRefused) {
    CCfgTracker c;
    // The temporary string lives until the end of the full expression, so its pointer stays valid
    // during the call.
    EXPECT_EQ(c.LoadKeybFile((dir / "none.cfg").string().c_str()), 1);
    EXPECT_EQ(c.LoadKeybFile(nullptr), 1);
    EsperaPorDefecto(c);
}

TEST_F(KeybFile, FailedSaveKeepsTheOldFile) {
    CCfgTracker c;
    ASSERT_EQ(c.SaveKeybFile(path.c_str()), 0);
    const std::vector<uint8_t> antes = Lee();
    // Makes the new contents differ from the old, otherwise an overwritten file would compare
    // equal.
    c.shortcuts.GetShortcut(0)->key = 1;
    // 100 bytes end one byte into the record of row 7 (8 + 7 * 13 = 99), so the write breaks off
    // in the middle of the data.
    SimulaDiscoLlenoTrasBytes(100);
    EXPECT_EQ(c.SaveKeybFile(path.c_str()), 1);
    // Lifted before the next saves, so that those fail because of their paths and not because of
    // the limit.
    SimulaDiscoLlenoTrasBytes(-1);
    EXPECT_STRNE(c.DameError(), "");
    EXPECT_EQ(Lee(), antes);
    EXPECT_EQ(c.SaveKeybFile((dir / "no" / "such" / "Keyb.cfg").string().c_str()), 1);
    EXPECT_EQ(c.SaveKeybFile(nullptr), 1);
}

TEST_F(KeybFile, GarbageNeverLeavesAnImpossibleRow) {
    std::mt19937 rnd(99);
    for (int n = 0; n < 300; n++) {
        // At most 199 bytes, which leaves room for 14 whole records; sizes below 8 do not even
        // hold a header.
        const size_t tam = rnd() % 200;
        std::vector<uint8_t> datos(tam);
        for (uint8_t& b : datos) b = static_cast<uint8_t>(rnd());
        // Half of them with a plausible count so that the records are actually read.
        if (tam >= 8 && (n & 1)) {
            const uint32_t cuantos = static_cast<uint32_t>((tam - 8) / 13);
            datos[4] = static_cast<uint8_t>(cuantos);
            datos[5] = datos[6] = datos[7] = 0;
            for (size_t r = 0; r < cuantos; r++) {
                uint8_t* p = datos.data() + 8 + r * 13;
                // Rows run from 0 to 209, keys below from 0 to 109 and flags from 0 to 2, so valid
                // and invalid values mix within one file.
                p[0] = static_cast<uint8_t>(rnd() % 210);
                p[1] = p[2] = p[3] = 0;
                p[4] = static_cast<uint8_t>(rnd() % 110);
                p[5] = p[6] = p[7] = 0;
                for (int k = 8; k < 13; k++) p[k] = static_cast<uint8_t>(rnd() % 3);
            }
        }
        Escribe(datos);
        CCfgTracker c;
        // The result is ignored because either answer is allowed for random data; only the state
        // of the table afterwards matters.
        c.LoadKeybFile(path.c_str());
        for (int i = 0; i < kNumShortcuts; i++) {
            const TShortcutData* d = c.shortcuts.GetShortcut(i);
            ASSERT_LE(d->key, 99u);
            // Any bit above the lowest survives the OR, so one comparison covers five flags: a
            // single 2 among zeros gives 2 and fails.
            ASSERT_LE(d->ctrl | d->alt | d->shift | d->repeat | d->repeatRec, 1);
        }
    }
}

}  // namespace
