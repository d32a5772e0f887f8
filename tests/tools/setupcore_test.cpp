/*
 * Exercises the logic behind the setup dialog without any window: sound mode, device and rate
 * lists, check boxes, key capture, directories, and loading and saving. The tests follow the
 * dialog's own cycle, in which a handler edits a CCfgTracker and the caller's rate row, then
 * UpdateControls corrects the record and returns the view to show. Two fakes stand in for the
 * hardware, one for sound devices and one for a keyboard that delivers events in batches. The file
 * tests work in temporary folders and read the results back through CCfgTracker::Load or byte by
 * byte.
 */
#include "tools/setupdesk/setupcore.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/input.h"

namespace {

namespace fs = std::filesystem;
using setup::FilasSampleRate;

// Devices as a test describes them: waveOut devices with their formats, or without capabilities.
class DispositivosFalsos : public setup::CDispositivosSonido {
public:
    std::vector<std::string> ds = {"Primary Sound Driver", "Card"};
    std::vector<std::string> wave = {"Card A", "Card B"};
    // Format masks by waveOut device index. The list is separate from the names in wave, so a test
    // can describe more masks than there are names.
    std::vector<uint32_t> formatos = {0xFFFFF, setup::kFormato44100S16};
    bool sinCaps = false;

    std::vector<std::string> DirectSound() override { return ds; }
    std::vector<std::string> WaveOut() override { return wave; }
    bool FormatosWaveOut(uint32_t d, uint32_t* f) override {
        // The bound is the number of masks, not of names. On failure *f is left unwritten, so a
        // caller may use it only after a true result.
        if (sinCaps || d >= formatos.size()) return false;
        *f = formatos[d];
        return true;
    }
};

std::vector<std::string> Textos(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }

TEST(SetupDesk, SampleRateRowsByModeAndDevice) {
    DispositivosFalsos dev;
    dev.formatos = {0xFFFFF, setup::kFormato44100S16, setup::kFormato11025S16 | setup::kFormato44100S16,
                    setup::kFormato22050S16 | 0x4 /* mono 16-bit 22 kHz: not offered */};
    const auto siete = Textos({"8000", "11025", "22050", "32000", "44100", "48000", "96000"});
    const auto ocho = Textos({"8000", "11025", "22050", "32000", "44100", "48000", "96000", "192000"});
    // The device index matters only in mode 2 here: {1, 5} still gets the seven fixed rates. In
    // mode 2 the mask picks the rows, so device 2, with the 11025 and 44100 bits, gives exactly
    // those two.
    const struct { int32_t modo; uint32_t disp; std::vector<std::string> filas; bool ninguno; } casos[] = {
        {0, 0, siete, false},
        {1, 5, siete, false},
        {2, 0, Textos({"11025", "22050", "44100"}), false},
        {2, 1, Textos({"44100"}), false},
        {2, 2, Textos({"11025", "44100"}), false},
        {2, 3, Textos({"22050"}), false},
        {2, 9, {}, false},  // no such device: no capabilities, no rows
        {3, 0, Textos({"None"}), true},
        {4, 0, ocho, false},
        {5, 0, Textos({"None"}), true},
    };
    for (const auto& c : casos) {
        const auto f = FilasSampleRate(c.modo, c.disp, dev);
        EXPECT_EQ(f.textos, c.filas) << "mode " << c.modo << " device " << c.disp;
        EXPECT_EQ(f.ninguno, c.ninguno) << "mode " << c.modo;
        // The "None" row is a text without a rate behind it, so the two lists are compared only
        // where real rates are offered.
        if (!c.ninguno) { EXPECT_EQ(f.rates.size(), f.textos.size()); }
    }
}

TEST(SetupDesk, UpdateControlsBringsTheRecordIntoTheLists) {
    DispositivosFalsos dev;
    // Columns without "Tras" are the record and row going in; those with it are the record
    // afterwards. For {100, 0, 22050, 1} the mode becomes 0, and row 1 of that mode's list then
    // sets the rate to 11025.
    const struct {
        int32_t modo; uint32_t disp; int32_t rate; int rateRow;
        int32_t modoTras; uint32_t dispTras; int32_t rateTras; size_t dispositivos;
    } casos[] = {
        {0, 1, 44100, 4, 0, 1, 44100, 2},
        {0, 2, 44100, 0, 0, 0, 8000, 2},       // a device past the list becomes the first
        {6, 0, 22050, 2, 0, 0, 22050, 2},      // modes outside 0..5 become 0
        {100, 0, 22050, 1, 0, 0, 11025, 2},
        {-1, 0, 22050, 2, 0, 0, 22050, 2},
        {INT_MIN, 0, 22050, 2, 0, 0, 22050, 2},
        {3, 0, 8000, 0, 3, 0, 44100, 1},       // no sound plays at 44100
        {5, 3, 96000, 0, 5, 0, 44100, 1},
        {4, 0, 8000, 7, 4, 0, 192000, 1},
        {0, 0, 11025, 7, 0, 0, 11025, 2},      // a row past the list leaves the rate alone
        {2, 1, 22050, 0, 2, 1, 44100, 2},
    };
    for (const auto& c : casos) {
        CCfgTracker cfg;
        cfg.mode = c.modo;
        cfg.numDevice = c.disp;
        cfg.sampleRate = c.rate;
        // UpdateControls changes cfg as well as returning the view: the row passed in overrides
        // the stored rate. That is why 44100 with row 0 ends as 8000 in the second case.
        const setup::VistaSetup v = setup::UpdateControls(cfg, c.rateRow, dev);
        EXPECT_EQ(cfg.mode, c.modoTras) << c.modo;
        EXPECT_EQ(cfg.numDevice, c.dispTras) << c.modo;
        EXPECT_EQ(cfg.sampleRate, c.rateTras) << c.modo << " row " << c.rateRow;
        EXPECT_EQ(v.dispositivos.size(), c.dispositivos) << c.modo;
        EXPECT_EQ(v.filaModo, cfg.mode);
        EXPECT_EQ(v.filaDispositivo, static_cast<int>(cfg.numDevice));
        // The row comes back as given, even when it lies past the list, as 7 does in mode 0.
        EXPECT_EQ(v.filaRate, c.rateRow);
        ASSERT_EQ(v.modos.size(), 6u);
    }
    CCfgTracker cfg;
    cfg.mode = 4;
    EXPECT_EQ(setup::UpdateControls(cfg, 0, dev).dispositivos, Textos({"None"}));
    EXPECT_EQ(setup::UpdateControls(cfg, 0, dev).modos,
              Textos({"Direct Sound Primary", "Direct Sound Secondary", "Wave Out", "No Sound", "Disk Writter", "ASIO"}));
}

TEST(SetupDesk, AWaveDeviceWithoutCapabilitiesKeepsTheSampleRate) {
    DispositivosFalsos dev;
    dev.sinCaps = true;
    // With no rows to choose from, no rate row may touch the stored rate, not even row 0, which
    // would otherwise select the first one.
    for (int rateRow : {0, 1, 2}) {
        CCfgTracker cfg;
        cfg.mode = 2;
        cfg.sampleRate = 32000;
        EXPECT_EQ(setup::RateRowInicial(cfg, dev), 0);
        const setup::VistaSetup v = setup::UpdateControls(cfg, rateRow, dev);
        EXPECT_TRUE(v.rates.empty());
        EXPECT_EQ(cfg.sampleRate, 32000);
    }
    // And no devices at all, as on a machine without sound.
    dev.wave.clear();
    CCfgTracker cfg;
    cfg.mode = 2;
    cfg.numDevice = 3;
    cfg.sampleRate = 22050;
    const setup::VistaSetup v = setup::UpdateControls(cfg, 0, dev);
    EXPECT_TRUE(v.dispositivos.empty());
    EXPECT_TRUE(v.rates.empty());
    // Device 3 is reset to 0 although the list is empty, so an index of 0 does not prove that a
    // device exists.
    EXPECT_EQ(cfg.numDevice, 0u);
    EXPECT_EQ(cfg.sampleRate, 22050);
}

// RateRowInicial turns the stored rate into a row of the list for that mode and device, or row 0
// if the rate is not offered: 44000 gives 0, and so does 22050 on a device limited to 44100. Mode
// 9 is looked up as mode 0, giving row 5 for 48000. For 192000 in mode 0 the answer is 7, one past
// the seven rows; UpdateControls leaves the rate alone for such a row, so the stored value
// survives.
TEST(SetupDesk, RateRowAtStart) {
    DispositivosFalsos dev;
    const struct { int32_t modo; uint32_t disp; int32_t rate; int fila; } casos[] = {
        {0, 0, 8000, 0}, {0, 0, 44100, 4}, {1, 0, 96000, 6}, {0, 0, 192000, 7}, {4, 0, 192000, 7},
        {0, 0, 44000, 0}, {2, 0, 22050, 1}, {2, 0, 44100, 2}, {2, 1, 44100, 0}, {2, 1, 22050, 0},
        {3, 0, 96000, 0}, {5, 0, 96000, 0}, {9, 0, 48000, 5},
    };
    for (const auto& c : casos) {
        CCfgTracker cfg;
        cfg.mode = c.modo;
        cfg.numDevice = c.disp;
        cfg.sampleRate = c.rate;
        EXPECT_EQ(setup::RateRowInicial(cfg, dev), c.fila) << c.modo << " " << c.rate;
    }
}

TEST(SetupDesk, ChangingModeOrDeviceTakesTheFirstRateOfTheNewList) {
    DispositivosFalsos dev;
    CCfgTracker cfg;
    cfg.mode = 4;
    cfg.sampleRate = 192000;
    int rateRow = 7;
    setup::UpdateControls(cfg, rateRow, dev);
    ASSERT_EQ(cfg.sampleRate, 192000);

    const struct { int fila; bool caja; int32_t modo; int32_t rate; } modos[] = {
        {0, false, 0, 8000}, {2, false, 2, 11025}, {3, false, 3, 44100}, {4, false, 4, 8000},
        {5, true, 2, 11025},  // the disabled row shows its box and falls back to waveOut
        {6, false, 0, 8000}, {-1, false, 0, 8000},
    };
    for (const auto& c : modos) {
        // 12345 is in none of the lists and row 3 is not the first, so the expected values can
        // only appear if the handler resets the row and UpdateControls then picks the rate.
        cfg.sampleRate = 12345;
        rateRow = 3;
        // The result tells the caller whether to show the disabled-mode box; only row 5 asks for
        // it. Rows outside the list, 6 and -1, quietly select mode 0.
        EXPECT_EQ(setup::OnSelchangeMode(cfg, c.fila, &rateRow), c.caja) << c.fila;
        EXPECT_EQ(rateRow, 0);
        const setup::VistaSetup v = setup::UpdateControls(cfg, rateRow, dev);
        EXPECT_EQ(cfg.mode, c.modo) << c.fila;
        EXPECT_EQ(v.filaModo, c.modo) << c.fila;
        EXPECT_EQ(cfg.sampleRate, c.rate) << c.fila;
    }

    // Starts from the last of device 0's three rates, so that keeping row 2 after a device change
    // would be noticed.
    cfg.mode = 2;
    cfg.numDevice = 0;
    rateRow = 2;
    setup::UpdateControls(cfg, rateRow, dev);
    ASSERT_EQ(cfg.sampleRate, 44100);
    setup::OnSelchangeDevice(cfg, 1, &rateRow);
    EXPECT_EQ(rateRow, 0);
    setup::UpdateControls(cfg, rateRow, dev);
    EXPECT_EQ(cfg.numDevice, 1u);
    EXPECT_EQ(cfg.sampleRate, 44100);  // the second device offers 44100 alone
    setup::OnSelchangeDevice(cfg, 0, &rateRow);
    setup::UpdateControls(cfg, rateRow, dev);
    // Going back to device 0 does not bring back its earlier row: row 0 gives 11025, although
    // 44100 is offered there too.
    EXPECT_EQ(cfg.sampleRate, 11025);

    EXPECT_STREQ(setup::kTextoModoDesactivado, "This mode has been disabled in this beta version, sorry.\n");
    EXPECT_STREQ(setup::kTituloModoDesactivado, "Vexor Tracker beta");
}

TEST(SetupDesk, CheckBoxesSetTheFlagBitsAndTheFullScreenDepth) {
    // Starting from 0x3FF with a box cleared shows that one bit goes and its neighbours stay;
    // starting from 0 shows that one bit is set alone. The last column is the result of
    // AplicaCheck, true for the depth buttons only. An id that is not a check box, such as
    // kIdSave, leaves the flags as they were.
    const struct { int id; bool marcado; uint32_t flagsAntes; uint32_t flagsTras; bool actualiza; } casos[] = {
        {setup::kIdForceBlit, true, 0, CFG_FORCE_TO_BLIT, false},
        {setup::kIdForceBlit, false, 0x3FF, 0x3FF & ~CFG_FORCE_TO_BLIT, false},
        {setup::kIdHardwareMouse, true, 0, CFG_HARDWARE_MOUSE, false},
        {setup::kIdHardwareMouse, false, 0x3FF, 0x3FF & ~CFG_HARDWARE_MOUSE, false},
        {setup::kIdFullScreen, true, 0, CFG_FULLSCREEN, false},
        {setup::kIdFullScreen, false, 0x3FF, 0x3FF & ~CFG_FULLSCREEN, false},
        {setup::kIdLoadGfx, true, 0x3FF, 0x3FF & ~CFG_LOADGFX_AT_INIT, false},  // "when needed": bit clear
        {setup::kIdLoadGfx, false, 0, CFG_LOADGFX_AT_INIT, false},
        {setup::kIdBits16, true, 0x155, 0x155, true},
        {setup::kIdSave, true, 0x155, 0x155, false},
    };
    for (const auto& c : casos) {
        CCfgTracker cfg;
        cfg.flags = c.flagsAntes;
        EXPECT_EQ(setup::AplicaCheck(cfg, c.id, c.marcado), c.actualiza) << c.id;
        EXPECT_EQ(cfg.flags, c.flagsTras) << c.id << " " << c.marcado;
    }
    const struct { int id; uint32_t bits; } profundidades[] = {
        {setup::kIdBits16, 0}, {setup::kIdBits24, 1}, {setup::kIdBits32, 2},
    };
    DispositivosFalsos dev;
    for (const auto& p : profundidades) {
        CCfgTracker cfg;
        cfg.fullscreenBits = 2 - p.bits;
        EXPECT_TRUE(setup::AplicaCheck(cfg, p.id, true));
        EXPECT_EQ(cfg.fullscreenBits, p.bits);
        const setup::VistaSetup v = setup::UpdateControls(cfg, 0, dev);
        // The three depth buttons exclude each other, so each is checked against the one stored
        // value.
        EXPECT_EQ(v.bits16, p.bits == 0);
        EXPECT_EQ(v.bits24, p.bits == 1);
        EXPECT_EQ(v.bits32, p.bits == 2);
    }
    CCfgTracker cfg;
    cfg.flags = CFG_FORCE_TO_BLIT | CFG_FULLSCREEN;
    const setup::VistaSetup v = setup::UpdateControls(cfg, 0, dev);
    EXPECT_TRUE(v.forceBlit);
    EXPECT_FALSE(v.hardwareMouse);
    EXPECT_TRUE(v.fullScreen);
    // The box reads the opposite of CFG_LOADGFX_AT_INIT: that bit is missing from the flags above,
    // so the box is ticked.
    EXPECT_TRUE(v.loadGfxCuandoHaga);
}

TEST(SetupDesk, CapturedKeysBecomeTheShortcut) {
    // Codes 56, 54 and 67 act as modifiers. Their right-hand partners 57, 55 and 66 count as
    // ordinary keys and can become the shortcut's key.
    const CInputKey lctrl{56, true}, lshift{54, true}, alt{67, true};
    const CInputKey a{0, true}, b{1, true}, aUp{0, false}, rctrl{57, true}, altGr{66, true}, rshift{55, true};
    const struct {
        const char* caso; std::vector<CInputKey> eventos; bool leido;
        uint32_t tecla; uint8_t ctrl, shift, alt;
    } casos[] = {
        // The row starts as key F (5) with Shift and Alt held.
        {"nothing pressed", {}, false, 5, 0, 1, 1},
        {"only Left Control", {lctrl, {56, false}}, true, 5, 1, 0, 0},
        {"A then B", {a, aUp, b, {1, false}}, true, 1, 0, 0, 0},
        {"only a release", {aUp}, true, 5, 0, 0, 0},
        {"Ctrl Shift Alt and a key", {lctrl, lshift, alt, a}, true, 0, 1, 1, 1},
        {"right-hand modifiers are keys", {rctrl}, true, 57, 0, 0, 0},
        {"Alt Gr is a key", {lctrl, altGr}, true, 66, 1, 0, 0},
        {"right Shift is a key", {rshift, b}, true, 1, 0, 0, 0},
        {"a key the device does not know", {{99, true}}, true, 99, 0, 0, 0},
    };
    for (const auto& c : casos) {
        TShortcutData d;
        d.key = 5;
        d.shift = 1;
        d.alt = 1;
        EXPECT_EQ(setup::PliegaCaptura(d, c.eventos), c.leido) << c.caso;
        EXPECT_EQ(d.key, c.tecla) << c.caso;
        EXPECT_EQ(d.ctrl, c.ctrl) << c.caso;
        EXPECT_EQ(d.shift, c.shift) << c.caso;
        EXPECT_EQ(d.alt, c.alt) << c.caso;
    }
}

// A keyboard device that hands out the events it holds a read at a time, as many as a read
// takes; it can fail from a given read on, or never run dry.
class TecladoPorLecturas : public CInput {
public:
    std::vector<CInputKey> pendientes;
    size_t siguiente = 0;
    int porLectura = 20;
    int fallaDesde = -1;  // the read (counted from 0) from which every read fails
    bool sinFin = false;
    int lecturas = 0;
    // The events of the latest read only. GetKeyDown indexes into it and numteclas holds its
    // length, so a caller must fetch them before the next GetKeyboard.
    std::vector<CInputKey> cola;

    void Uninit() override {}
    void SetMouseCursorPos(int, int) override {}
    void SetMouseCursorVisible(bool) override {}
    int GetKeyboard() override {
        // Emptied before the failure check, so a failed read leaves no events from the previous
        // one behind.
        cola.clear();
        numteclas = 0;
        // Failed reads are counted too, which lets the test limit the total number of attempts.
        const int esta = lecturas++;
        if (fallaDesde >= 0 && esta >= fallaDesde) return 1;
        for (int i = 0; i < porLectura; i++) {
            if (sinFin) {
                cola.push_back({i % kNumKeyCodes, (i & 1) == 0});
            } else if (siguiente < pendientes.size()) {
                cola.push_back(pendientes[siguiente++]);
            }
        }
        numteclas = static_cast<int>(cola.size());
        return 0;
    }
    void GetMouseState() override {}
    // Marks the batch as consumed by zeroing the count; cola itself stays until the next read.
    void BufferTecladoOjeado() override { numteclas = 0; }
    void AnyadeBufRepTeclado(int, int, int, uint32_t) override {}
    void BorraBufRepTeclado(int) override {}
    void GetKeybKeys(unsigned char*) override {}
    void GetKeyDown(int i, CInputKey* out) override {
        // An index out of range leaves *out as the caller had it.
        if (i >= 0 && i < static_cast<int>(cola.size())) *out = cola[static_cast<size_t>(i)];
    }
    void AddKey(unsigned short, bool) override {}
};

TEST(SetupDesk, TheCaptureTakesEveryEventTheDeviceHolds) {
    // With 20 events a read, 45 events arrive as 20, 20 and 5. A failure from read 1 on keeps the
    // 20 already taken. The endless device must be stopped by the read limit, giving
    // kLecturasTeclado * 20 events.
    const struct {
        const char* caso;
        int eventos;
        int fallaDesde;
        bool sinFin;
        int leidos;
    } casos[] = {
        {"nothing pressed", 0, -1, false, 0},
        {"fewer than a read takes", 7, -1, false, 7},
        {"exactly one read", 20, -1, false, 20},
        {"more than one read", 45, -1, false, 45},
        {"the device fails at once", 45, 0, false, 0},
        {"the device is lost after the first read", 45, 1, false, 20},
        {"a device that never runs dry", 0, -1, true, setup::kLecturasTeclado * 20},
    };
    for (const auto& c : casos) {
        auto t = std::make_unique<TecladoPorLecturas>();
        // The key follows the position and every third event is a release, so a lost, repeated or
        // swapped event shows up in the comparison below.
        for (int i = 0; i < c.eventos; i++) t->pendientes.push_back({i % kNumKeyCodes, i % 3 != 0});
        t->fallaDesde = c.fallaDesde;
        t->sinFin = c.sinFin;
        std::vector<CInputKey> leidos = {{42, true}};  // what the list held stays first
        EXPECT_EQ(setup::LeeTeclado(*t, &leidos), c.leidos) << c.caso;
        ASSERT_EQ(leidos.size(), static_cast<size_t>(c.leidos) + 1) << c.caso;
        EXPECT_EQ(leidos[0].key, 42) << c.caso;
        // The endless device numbers its events afresh in each read, so this running sequence does
        // not apply to it.
        if (!c.sinFin) {
            for (int i = 0; i < c.leidos; i++) {
                EXPECT_EQ(leidos[static_cast<size_t>(i) + 1].key, i % kNumKeyCodes) << c.caso << " " << i;
                EXPECT_EQ(leidos[static_cast<size_t>(i) + 1].pressed, i % 3 != 0) << c.caso << " " << i;
            }
        }
        EXPECT_LE(t->lecturas, setup::kLecturasTeclado) << c.caso;
        // In the endless case the last read leaves 20 in numteclas, so zero here shows that the
        // batch was marked as consumed afterwards.
        EXPECT_EQ(t->numteclas, 0) << c.caso;
    }
    // Emptying the device before the wait keeps nothing but still reads it all.
    auto t = std::make_unique<TecladoPorLecturas>();
    t->pendientes.resize(33);
    // A null list still drains the device and counts: 20 + 13 = 33. The second call finds nothing
    // left and returns 0.
    EXPECT_EQ(setup::LeeTeclado(*t, nullptr), 33);
    EXPECT_EQ(setup::LeeTeclado(*t, nullptr), 0);
}

// Modifiers are written in the fixed order Ctrl, Alt, Shift, whatever order they were pressed in,
// and a code without a name, such as 150, is shown as its number.
TEST(SetupDesk, KeysText) {
    TShortcutData d;
    d.key = 60;
    d.ctrl = d.alt = d.shift = 1;
    EXPECT_EQ(setup::TextoTeclas(d), "Ctrl + Alt + Shift + Up");
    d.ctrl = d.shift = 0;
    d.key = 0;
    EXPECT_EQ(setup::TextoTeclas(d), "Alt + A");
    d.alt = 0;
    d.key = 150;
    EXPECT_EQ(setup::TextoTeclas(d), "150");
}

TEST(SetupDesk, CategoriesListTheirRowsAndResetRestoresEveryRow) {
    CCfgTracker cfg;
    size_t total = 0;
    for (int c = 0; c < kNumShortcutTypes; c++) {
        const auto filas = setup::FilasDeCategoria(cfg.shortcuts, c);
        EXPECT_FALSE(filas.empty()) << c;
        // Strictly rising rows rule out duplicates within a category, and the category check below
        // rules out a row listed under two of them. The total of 201 can therefore only be reached
        // by distinct rows.
        for (size_t i = 1; i < filas.size(); i++) EXPECT_LT(filas[i - 1], filas[i]);
        for (int f : filas) EXPECT_EQ(cfg.shortcuts.GetShortcut(f)->category, static_cast<uint32_t>(c));
        total += filas.size();
    }
    EXPECT_EQ(total, 201u);
    EXPECT_TRUE(setup::FilasDeCategoria(cfg.shortcuts, 10).empty());
    EXPECT_TRUE(setup::FilasDeCategoria(cfg.shortcuts, -1).empty());

    // A freshly built list holds the defaults and serves as the reference for Reset.
    const TKeybShortcutDataList original;
    for (int f = 0; f < kNumShortcuts; f++) {
        TShortcutData* d = cfg.shortcuts.GetShortcut(f);
        // f % 99 also reaches the modifier codes: row 54 gets Shift and row 67 gets Alt besides
        // Ctrl. Reset thus has to restore all four fields, not the key alone.
        const CInputKey k{f % 99, true};
        setup::PliegaCaptura(*d, {{56, true}, k});
    }
    cfg.shortcuts.Reset();
    for (int f = 0; f < kNumShortcuts; f++) {
        const TShortcutData* a = cfg.shortcuts.GetShortcut(f);
        const TShortcutData* b = original.GetShortcut(f);
        EXPECT_EQ(a->key, b->key) << f;
        EXPECT_EQ(a->ctrl, b->ctrl) << f;
        EXPECT_EQ(a->shift, b->shift) << f;
        EXPECT_EQ(a->alt, b->alt) << f;
    }
}

TEST(SetupDesk, DirectoryButtonsAndTheirSlots) {
    // -1 marks a button without a directory slot, for which no edit box is looked up. DIR_SYNTH is
    // checked apart, because it has edit box 1029 but none of these buttons leads to it.
    const struct { int boton; int slot; int edit; } casos[] = {
        {1004, DIR_MODULE, 1027}, {1005, DIR_INSTRUMENT, 1035}, {1006, DIR_SAMPLE, 1028},
        {1007, -1, -1}, {1008, DIR_FX, 1030}, {1009, DIR_VISUAL, 1031}, {1010, DIR_GAME, 1032},
        {1011, -1, -1}, {1, -1, -1},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(setup::SlotDeBotonDirectorio(c.boton), c.slot) << c.boton;
        if (c.slot >= 0) { EXPECT_EQ(setup::EditDeSlot(c.slot), c.edit) << c.boton; }
    }
    EXPECT_EQ(setup::EditDeSlot(DIR_SYNTH), 1029);

    CCfgTracker cfg;
    const std::string largo(3000, 'x');
    EXPECT_TRUE(setup::PonDirectorio(cfg, DIR_GAME, largo.c_str()));
    // A path that is too long is cut to 1023 characters plus the terminator and still counts as
    // accepted; only a slot outside the table is refused.
    EXPECT_EQ(std::strlen(cfg.directories[DIR_GAME]), 1023u);
    EXPECT_TRUE(setup::PonDirectorio(cfg, DIR_MODULE, "C:\\Songs"));
    EXPECT_STREQ(cfg.directories[DIR_MODULE], "C:\\Songs");
    EXPECT_FALSE(setup::PonDirectorio(cfg, 7, "x"));
    EXPECT_FALSE(setup::PonDirectorio(cfg, -1, "x"));
}

// Owns a fresh folder for the lifetime of the object and deletes it with its contents at the end,
// also when an ASSERT leaves the test early.
class CarpetaTemporal {
public:
    CarpetaTemporal() {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char plantilla[] = "/tmp/vx_setup_XXXXXX";
        dir = mkdtemp(plantilla);
    }
    ~CarpetaTemporal() {
        std::error_code ec;
        // Owner rights are restored first, since a folder without them could not be emptied. The
        // error_code forms keep the destructor from throwing.
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
    // Guarda and CargaInicial put the file names directly after this text, so the closing slash is
    // required.
    std::string Barra() const { return dir.string() + "/"; }
    fs::path dir;
};

// Reads in binary so that comparisons cover the exact bytes. A file that cannot be opened gives an
// empty string.
std::string Lee(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TEST(SetupDesk, SavedFilesAreReadBackByTheTrackersReaders) {
    CarpetaTemporal t;
    DispositivosFalsos dev;
    CCfgTracker cfg;
    int rateRow = 0;
    setup::OnSelchangeMode(cfg, 4, &rateRow);
    // Must come after OnSelchangeMode, which sets the row to 0. Row 7 in mode 4 is 192000, and it
    // reaches the record only through UpdateControls.
    rateRow = 7;
    setup::UpdateControls(cfg, rateRow, dev);
    setup::AplicaCheck(cfg, setup::kIdForceBlit, true);
    setup::AplicaCheck(cfg, setup::kIdFullScreen, false);
    // Unticking this box sets CFG_LOADGFX_AT_INIT, which is why the bit is expected in the file
    // below.
    setup::AplicaCheck(cfg, setup::kIdLoadGfx, false);
    setup::AplicaCheck(cfg, setup::kIdBits32, true);
    setup::PonDirectorio(cfg, DIR_SAMPLE, "C:\\Samples\\Drums");
    TShortcutData* d = cfg.shortcuts.GetShortcut(42);
    setup::PliegaCaptura(*d, {{56, true}, {67, true}, {60, true}});

    // Starts non-empty so that the check after the save proves a successful Guarda clears the
    // message.
    std::string mensaje = "x";
    ASSERT_TRUE(setup::Guarda(cfg, t.Barra(), &mensaje));
    EXPECT_EQ(mensaje, "");
    ASSERT_TRUE(fs::exists(t.dir / "V@xor.cfg"));
    ASSERT_TRUE(fs::exists(t.dir / "Keyb.cfg"));

    CCfgTracker leido;
    ASSERT_EQ(leido.Load((t.Barra() + "V@xor.cfg").c_str(), (t.Barra() + "Keyb.cfg").c_str()), 0) << leido.DameError();
    EXPECT_EQ(leido.mode, 4);
    EXPECT_EQ(leido.sampleRate, 192000);
    EXPECT_EQ(leido.flags, cfg.flags);
    EXPECT_EQ(leido.flags & (CFG_FORCE_TO_BLIT | CFG_FULLSCREEN | CFG_LOADGFX_AT_INIT),
              CFG_FORCE_TO_BLIT | CFG_LOADGFX_AT_INIT);
    EXPECT_EQ(leido.fullscreenBits, 2u);
    EXPECT_STREQ(leido.directories[DIR_SAMPLE], "C:\\Samples\\Drums");
    // Compares the whole configuration text, catching a difference in settings that have no check
    // of their own here.
    EXPECT_EQ(leido.TextoConfig(), cfg.TextoConfig());
    const TShortcutData* r = leido.shortcuts.GetShortcut(42);
    EXPECT_EQ(r->key, 60u);
    EXPECT_EQ(r->ctrl, 1);
    EXPECT_EQ(r->alt, 1);
    EXPECT_EQ(r->shift, 0);
}

TEST(SetupDesk, EachFileIsReadOnItsOwn) {
    CarpetaTemporal t;
    CCfgTracker escrito;
    // Mode 3 differs from the default of 2, so the loaded mode tells whether the configuration
    // file was read.
    escrito.mode = 3;
    escrito.shortcuts.GetShortcut(5)->key = 60;
    escrito.shortcuts.GetShortcut(5)->ctrl = 1;
    ASSERT_TRUE(setup::Guarda(escrito, t.Barra(), nullptr));
    const std::string keyb = Lee(t.dir / "Keyb.cfg");

    const struct { const char* caso; bool cfg, keyb; } casos[] = {
        {"both", true, true}, {"keyboard file alone", false, true}, {"configuration alone", true, false},
        {"neither", false, false},
    };
    for (const auto& c : casos) {
        // Each case gets its own folder, because the save at the end of the loop writes files that
        // would spoil the next one.
        CarpetaTemporal u;
        if (c.cfg) fs::copy_file(t.dir / "V@xor.cfg", u.dir / "V@xor.cfg");
        if (c.keyb) fs::copy_file(t.dir / "Keyb.cfg", u.dir / "Keyb.cfg");
        CCfgTracker cfg;
        setup::CargaInicial(cfg, u.Barra());
        EXPECT_EQ(cfg.mode, c.cfg ? 3 : 2) << c.caso;
        // Without its file, the shortcut must equal that of a newly built record, even if the
        // configuration file was loaded.
        EXPECT_EQ(cfg.shortcuts.GetShortcut(5)->key, c.keyb ? 60u : CCfgTracker().shortcuts.GetShortcut(5)->key) << c.caso;
        // Saving what was read gives back the keyboard file that was there.
        ASSERT_TRUE(setup::Guarda(cfg, u.Barra(), nullptr));
        if (c.keyb) { EXPECT_EQ(Lee(u.dir / "Keyb.cfg"), keyb) << c.caso; }
    }
}

TEST(SetupDesk, AFailedSaveSaysSoAndKeepsTheOldFiles) {
    CarpetaTemporal t;
    CCfgTracker cfg;
    std::string mensaje;
    // No such folder.
    EXPECT_FALSE(setup::Guarda(cfg, t.Barra() + "missing/", &mensaje));
    EXPECT_NE(mensaje.find("not saved"), std::string::npos) << mensaje;

    // A folder where the configuration file should be.
    fs::create_directory(t.dir / "V@xor.cfg");
    mensaje.clear();
    EXPECT_FALSE(setup::Guarda(cfg, t.Barra(), &mensaje));
    EXPECT_FALSE(mensaje.empty());
    // When the configuration cannot be written, the keyboard file must not appear either, so the
    // folder is not left with half a save.
    EXPECT_FALSE(fs::exists(t.dir / "Keyb.cfg"));
    // The obstacle has to go, or the next save, which must succeed, would fail as well.
    fs::remove(t.dir / "V@xor.cfg");

    // A folder name that cannot be stored: the old files stay as they were.
    ASSERT_TRUE(setup::Guarda(cfg, t.Barra(), &mensaje));
    const std::string antes = Lee(t.dir / "V@xor.cfg");
    // The quote is not objected to here; the refusal is expected from Guarda, before it touches
    // the file already on disk.
    setup::PonDirectorio(cfg, DIR_FX, "C:\\a\"b");
    EXPECT_FALSE(setup::Guarda(cfg, t.Barra(), &mensaje));
    EXPECT_NE(mensaje.find("double quote"), std::string::npos) << mensaje;
    EXPECT_EQ(Lee(t.dir / "V@xor.cfg"), antes);
}

}  // namespace
