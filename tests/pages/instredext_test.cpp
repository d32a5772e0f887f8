/*
 * Tests of the instrument extension page, run at two levels. Some call the button callbacks
 * directly with a hand-made C_ParamBotones and read the instrument's fields back; others click or
 * hold at screen positions and check either those fields or the pixels and blits recorded by the
 * test video. The fixture keeps one instrument in the song's first slot, and the callbacks reach
 * it through the editor's current selection, not through an argument. The text formatters are pure
 * functions writing into a caller's buffer, so most of them are checked without a page. Whoever
 * moves a button or changes a limit has to change the coordinates or numbers here too.
 */
#include "pages/instredext.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/cancion.h"
#include "engine/instrumento.h"
#include "engine/sample.h"
#include "pages/patext.h"
#include "plugins/host/plugin.h"
#include "tests/pages/entorno_prueba.h"

namespace {

// The page number that ActivaMenu, DamePagina and EsVisible take; Menu1InstrEdExt has to open this
// same page.
constexpr int kPagina = 11;

// Stub synth that reports a chosen name. It keeps the pointer, not a copy, so the text must
// outlive it (the tests pass literals), and null is a valid choice that makes GetName return null.
class SynthConNombre : public CSynth {
public:
    explicit SynthConNombre(const char* n) : nombre(n) {}
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override { return 0; }
    const char* GetName() override { return nombre; }
    const char* nombre;
};

// The extension page on screen with instrument 1 of the song in place.
class ExtensionInstrumento : public EntornoPrueba {
protected:
    void SetUp() override {
        // The base set-up comes first: the song, the editor and the page environment used below
        // belong to it.
        EntornoPrueba::SetUp();
        ins = new C_Instrumento;
        // The song frees an instrument when its slot is emptied, so the fixture keeps a plain
        // pointer and never deletes it.
        Cancion()->PonInstrumento(0, ins);
        e->ActivaMenu(kPagina);
        Frame();
    }

    C_Cancion* Cancion() { return m_pSndPlayer->DameCancionActiva(); }
    // Holds the left button at (x, y) for a few frames, then lets go (a bar acts while held).
    void Manten(int x, int y, int frames = 3) {
        Frame();
        for (int i = 0; i < frames; ++i) Raton(x, y, true);
        // The release leaves the button up, so the next click or hold starts as a fresh press.
        Raton(x, y, false);
    }
    // Turns a bitmap number into the id that recorded blits carry, so the two can be compared.
    int Sup(int n) { return static_cast<int>(GetBitmapID(n, false)); }
    std::vector<uint32_t> Zona(int x, int y, int w, int h) {
        // Pixels are stored row by row, w x h of them, so two results are comparable when their
        // rectangles have the same size.
        std::vector<uint32_t> r;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) r.push_back(video->Pixel(x + i, y + j));
        return r;
    }
    // Whether a piece of the pressed-look background was laid at (x, y) in the last frame (a
    // button in its on look).
    bool EnSuLookOn(int x, int y) {
        // The match is on the exact corner of the piece. Tests empty video->blits before the frame
        // they ask about, so a hit cannot come from an earlier one.
        for (const auto& b : video->BlitsDe(Sup(38)))
            if (b.x == x && b.y == y) return true;
        return false;
    }
    // Builds a button parameter carrying one word. What it means depends on the callback: a
    // direction (1 up, 0 down), a controller slot, a remap row or a note death mode.
    static C_ParamBotones Palabra(int w) {
        C_ParamBotones p;
        p.palabra1 = w;
        return p;
    }

    // Set to null by a test that empties the slot, since the song has then freed the object.
    C_Instrumento* ins = nullptr;
};

// ---- MIDI steppers --------------------------------------------------------------------------

TEST_F(ExtensionInstrumento, MidiSteppersStopAtTheirLimits) {
    struct Caso {
        const char* nombre;
        FuncBoton f;
        int direccion;
        int antes, despues;
        int campo;  // 0 device, 1 synth (device with the synth flag), 2 channel, 3 program, 4 transpose
    };
    // Where a limit is also the limit of the field's type, a step must be refused before the
    // addition: 255 + 1 in a uint8_t would wrap to 0, and 127 + 1 in an int8_t to -128. The cases
    // one short of an edge, such as 14 to 15, show that the edge itself can be reached.
    const Caso casos[] = {
        {"device + at 15", CambiaDeviceMIDI, 1, 15, 15, 0},    {"device + at 14", CambiaDeviceMIDI, 1, 14, 15, 0},
        {"device - at 0", CambiaDeviceMIDI, 0, 0, 0, 0},       {"device - at 1", CambiaDeviceMIDI, 0, 1, 0, 0},
        {"synth + at 127", CambiaDeviceMIDI, 1, 127, 127, 1},  {"synth + at 126", CambiaDeviceMIDI, 1, 126, 127, 1},
        {"synth - at 0", CambiaDeviceMIDI, 0, 0, 0, 1},        {"channel + at 15", CambiaCanalMIDI, 1, 15, 15, 2},
        {"channel + at 14", CambiaCanalMIDI, 1, 14, 15, 2},    {"channel - at 0", CambiaCanalMIDI, 0, 0, 0, 2},
        {"program + at 255", CambiaProgramMIDI, 1, 255, 255, 3}, {"program - at 0", CambiaProgramMIDI, 0, 0, 0, 3},
        {"program + at 254", CambiaProgramMIDI, 1, 254, 255, 3}, {"transpose + at 127", CambiaTransposeMIDI, 1, 127, 127, 4},
        {"transpose - at -128", CambiaTransposeMIDI, 0, -128, -128, 4},
        {"transpose - at 0", CambiaTransposeMIDI, 0, 0, -1, 4},
    };
    C_InstrMIDI& m = ins->midi;
    for (const Caso& c : casos) {
        // This flag decides whether CambiaDeviceMIDI steps m.device or m.synth; the other steppers
        // do not depend on it here.
        ins->synthdevice = c.campo == 1 ? 1 : 0;
        // 7 is inside each range and away from its edges, so a stepper that touched the wrong
        // field would leave something other than 7 there.
        m.device = m.synth = m.canal = m.programa = 7;
        m.transpose = 7;
        switch (c.campo) {
            case 0: m.device = static_cast<uint8_t>(c.antes); break;
            case 1: m.synth = static_cast<uint8_t>(c.antes); break;
            case 2: m.canal = static_cast<uint8_t>(c.antes); break;
            case 3: m.programa = static_cast<uint8_t>(c.antes); break;
            default: m.transpose = static_cast<int8_t>(c.antes); break;
        }
        C_ParamBotones p = Palabra(c.direccion);
        EXPECT_EQ(c.f(&p), 1) << c.nombre;
        // The order must follow the numbering of campo, which is the index into this array.
        // Widening to int keeps the sign of transpose.
        const int valores[] = {m.device, m.synth, m.canal, m.programa, m.transpose};
        EXPECT_EQ(valores[c.campo], c.despues) << c.nombre;
        // The device stepper moves only what the synth flag chooses.
        if (c.campo == 0) {
            EXPECT_EQ(m.synth, 7) << c.nombre;
        }
        if (c.campo == 1) {
            EXPECT_EQ(m.device, 7) << c.nombre;
        }
    }
}

// These three settings have an "off" state below 0, held in a separate flag and not in the value.
// Going down runs 1, 0, off; going up from off gives 0, then 1, and so on to the top.
TEST_F(ExtensionInstrumento, VelocityPanAndBankPassThroughOff) {
    struct Campo {
        const char* nombre;
        FuncBoton f;
        // Pointer to the on/off flag that belongs to the value, so one loop can serve the three
        // settings.
        uint8_t C_InstrMIDI::*activo;
        int tope;
    };
    const Campo campos[] = {
        {"velocity", CambiaVelMIDI, &C_InstrMIDI::velocidadset, 127},
        {"pan", CambiaPanMIDI, &C_InstrMIDI::panset, 127},
        {"bank", CambiaBankMIDI, &C_InstrMIDI::bancoset, 16383},
    };
    C_InstrMIDI& m = ins->midi;
    // The callback's address tells which value field goes with the case; Valor reads it and Pon
    // writes it. The bank needs 16 bits, as its top is 16383.
    auto Valor = [&](const Campo& c) -> int {
        if (c.f == CambiaVelMIDI) return m.velocidad;
        if (c.f == CambiaPanMIDI) return m.pan;
        return m.banco;
    };
    auto Pon = [&](const Campo& c, int v) {
        if (c.f == CambiaVelMIDI) m.velocidad = static_cast<uint8_t>(v);
        else if (c.f == CambiaPanMIDI) m.pan = static_cast<uint8_t>(v);
        else m.banco = static_cast<uint16_t>(v);
    };
    C_ParamBotones mas = Palabra(1), menos = Palabra(0);
    for (const Campo& c : campos) {
        SCOPED_TRACE(c.nombre);
        Pon(c, 1);
        m.*c.activo = 1;
        c.f(&menos);
        EXPECT_EQ(Valor(c), 0);
        EXPECT_EQ(m.*c.activo, 1);
        c.f(&menos);  // at 0: off
        EXPECT_EQ(m.*c.activo, 0);
        // A leftover 9 shows that switching on again restarts at 0 instead of taking up the old
        // value.
        Pon(c, 9);
        c.f(&menos);  // off: nothing
        EXPECT_EQ(m.*c.activo, 0);
        EXPECT_EQ(Valor(c), 9);
        c.f(&mas);  // on again, at 0
        EXPECT_EQ(m.*c.activo, 1);
        EXPECT_EQ(Valor(c), 0);
        c.f(&mas);
        EXPECT_EQ(Valor(c), 1);
        // The flag is still on from the steps above, so this tests the upper stop and not the way
        // out of "off".
        Pon(c, c.tope);
        c.f(&mas);
        EXPECT_EQ(Valor(c), c.tope);
        Pon(c, c.tope - 1);
        c.f(&mas);
        EXPECT_EQ(Valor(c), c.tope);
    }
}

// Here "none" is a value of the slot itself, placed below 0 in stepping order: none, 0, 1 going up
// and 1, 0, none going down. Both ends hold, so 127 does not run on into "none".
TEST_F(ExtensionInstrumento, ControllerSlotsStepThroughNone) {
    uint8_t* c = ins->midi.controladores;
    C_ParamBotones slot = Palabra(5);
    EXPECT_EQ(c[5], C_InstrMIDI::kSinControlador);
    EXPECT_EQ(AumentaMIDIContr(&slot), 1);
    EXPECT_EQ(c[5], 0);
    AumentaMIDIContr(&slot);
    EXPECT_EQ(c[5], 1);
    DecrementaMIDIContr(&slot);
    EXPECT_EQ(c[5], 0);
    DecrementaMIDIContr(&slot);
    EXPECT_EQ(c[5], C_InstrMIDI::kSinControlador);
    DecrementaMIDIContr(&slot);
    EXPECT_EQ(c[5], C_InstrMIDI::kSinControlador);
    c[5] = 127;
    AumentaMIDIContr(&slot);
    EXPECT_EQ(c[5], 127);
    // A number a file left between the named controllers and "none" counts as none.
    c[5] = 200;
    DecrementaMIDIContr(&slot);
    // Stepping down leaves the odd number as it was and does not rewrite it to kSinControlador;
    // stepping up starts at 0, as from "none".
    EXPECT_EQ(c[5], 200);
    AumentaMIDIContr(&slot);
    EXPECT_EQ(c[5], 0);
    // Only the slot of the button moves; slots outside the 16 are refused.
    for (int k = 0; k < kNumControladoresMIDI; ++k)
        if (k != 5) {
            EXPECT_EQ(c[k], C_InstrMIDI::kSinControlador) << k;
        }
    // -1 and 16 lie just outside the valid 0 to 15. A refused slot still returns 1, the same as a
    // step that was carried out.
    for (int k : {-1, 16, 1000}) {
        C_ParamBotones p = Palabra(k);
        EXPECT_EQ(AumentaMIDIContr(&p), 1);
        EXPECT_EQ(DecrementaMIDIContr(&p), 1);
    }
}

TEST_F(ExtensionInstrumento, RemapNoteDeathAndInstrumentTranspose) {
    C_ParamBotones fila3 = Palabra(3);
    // 19 is the highest effect a remap row can take and 0 the lowest; palabra1 picks the row.
    ins->PonPatEffect(3, 19);
    EXPECT_EQ(AumentaPatEffect(&fila3), 1);
    EXPECT_EQ(ins->DamePatEffect(3), 19);
    DecrementaPatEffect(&fila3);
    EXPECT_EQ(ins->DamePatEffect(3), 18);
    ins->PonPatEffect(3, 0);
    DecrementaPatEffect(&fila3);
    EXPECT_EQ(ins->DamePatEffect(3), 0);
    AumentaPatEffect(&fila3);
    EXPECT_EQ(ins->DamePatEffect(3), 1);
    // A row nobody touched still maps to its own number, so a new instrument remaps row 4 to 4.
    EXPECT_EQ(ins->DamePatEffect(4), 4);

    C_ParamBotones modo1 = Palabra(1), modo7 = Palabra(7);
    EXPECT_EQ(CambiaTipoNoteDeath(&modo1), 1);
    EXPECT_EQ(ins->GetNoteDeath(), 1);
    // 7 is no valid mode, so the earlier choice of 1 has to survive the call.
    CambiaTipoNoteDeath(&modo7);
    EXPECT_EQ(ins->GetNoteDeath(), 1);

    // Transpose and tune share the limits -64 and 64, so the same checks run on both through a
    // member pointer. Their steppers get a null parameter and must not read it.
    for (auto campo : {&C_Instrumento::transpose, &C_Instrumento::tune}) {
        const bool esTranspose = campo == &C_Instrumento::transpose;
        FuncBoton mas = esTranspose ? AumentaTransposeIns : AumentaGTuneIns;
        FuncBoton menos = esTranspose ? DecrementaTransposeIns : DecrementaGTuneIns;
        ins->*campo = 64;
        EXPECT_EQ(mas(nullptr), 1);
        EXPECT_EQ(ins->*campo, 64);
        ins->*campo = -64;
        EXPECT_EQ(menos(nullptr), 1);
        EXPECT_EQ(ins->*campo, -64);
        ins->*campo = -63;
        menos(nullptr);
        EXPECT_EQ(ins->*campo, -64);
    }
}

// Both bars run from x 693 to 777, 84 pixels for the 128 steps between -64 and 64. A pixel is
// therefore worth about one and a half steps, and not each value can be reached by dragging.
TEST_F(ExtensionInstrumento, TransposeAndTuneBarsReachBothEnds) {
    Manten(693, 260);
    EXPECT_EQ(ins->transpose, -64);
    Manten(777, 260);
    EXPECT_EQ(ins->transpose, 64);
    Manten(735, 260);  // half way: trunc(128 x 42 / 84) - 64
    EXPECT_EQ(ins->transpose, 0);
    Manten(777, 278);
    EXPECT_EQ(ins->tune, 64);
    Manten(693, 278);
    EXPECT_EQ(ins->tune, -64);
    // Moving the tune bar must leave transpose where its own bar put it.
    EXPECT_EQ(ins->transpose, 0);
}

TEST_F(ExtensionInstrumento, BarsShowTheirHandlesWhereTheValuesAre) {
    ins->transpose = -64;
    ins->tune = 64;
    video->blits.clear();
    Frame();
    std::vector<std::pair<int, int>> asas;
    for (const auto& b : video->BlitsDe(Sup(190))) asas.push_back({b.x, b.y});
    // One handle per bar, with transpose drawn before tune; the checks below rely on that order.
    ASSERT_EQ(asas.size(), 2u);
    EXPECT_EQ(asas[0], (std::pair<int, int>{693, 254}));
    EXPECT_EQ(asas[1].second, 272);
    // At the top value the handle's exact x is left open; it just has to lie well into the right
    // part of the bar.
    EXPECT_GT(asas[1].first, 693 + 60);
}

// ---- Texts ----------------------------------------------------------------------------------

TEST(ExtensionInstrumentoTextos, MidiValues) {
    C_InstrMIDI m;
    // Runs a formatter on a local buffer and returns a std::string, so that EXPECT_EQ compares
    // characters and not pointers.
    auto T = [](void (*f)(const C_InstrMIDI&, char*, int), const C_InstrMIDI& midi) {
        char t[64];
        f(midi, t, sizeof t);
        return std::string(t);
    };
    m.panset = 1;
    // The text gives the distance from the centre, 64. 64 - 63 = 1 prints L01 and 127 - 64 = 63
    // prints R63, so the left side reaches 64 but the right side stops at 63.
    const std::pair<int, const char*> pans[] = {{64, "CTR"}, {63, "L01"}, {65, "R01"}, {0, "L64"}, {127, "R63"}};
    for (const auto& [pan, texto] : pans) {
        m.pan = static_cast<uint8_t>(pan);
        EXPECT_EQ(T(TextoPanMIDI, m), texto) << pan;
    }
    // pan still holds 127 from the loop, yet the text says Off: the flag outranks the value.
    m.panset = 0;
    EXPECT_EQ(T(TextoPanMIDI, m), "Off");

    EXPECT_EQ(T(TextoVelocidadMIDI, m), "Off");
    m.velocidadset = 1;
    m.velocidad = 7;
    EXPECT_EQ(T(TextoVelocidadMIDI, m), "007");
    EXPECT_EQ(T(TextoBancoMIDI, m), " Off");
    m.bancoset = 1;
    m.banco = 16383;
    // Four digits is the minimum width and not a cut: 12 is padded to 0012, while 16383 prints its
    // five digits.
    EXPECT_EQ(T(TextoBancoMIDI, m), "16383");
    m.banco = 12;
    EXPECT_EQ(T(TextoBancoMIDI, m), "0012");
    m.programa = 255;
    // Programs are shown one higher than stored, so 255 reads 256 and 0 reads 001. The sum must be
    // made in something wider than uint8_t, or 255 would show as 0.
    EXPECT_EQ(T(TextoProgramaMIDI, m), " 256");
    m.programa = 0;
    EXPECT_EQ(T(TextoProgramaMIDI, m), " 001");
    m.transpose = 5;
    EXPECT_EQ(T(TextoTransposeMIDI, m), "+005");
    m.transpose = 0;
    // Zero gets a blank in the sign's place, which keeps the text four characters wide.
    EXPECT_EQ(T(TextoTransposeMIDI, m), " 000");
    m.transpose = -128;
    EXPECT_EQ(T(TextoTransposeMIDI, m), "-128");
}

TEST(ExtensionInstrumentoTextos, ControllersEffectsAndTranspose) {
    char t[64];
    // The number is printed in hexadecimal, but the generic names repeat it in decimal: 102 is
    // 0x66, hence "66: Control102". Numbers above 127 read None, the same as an empty slot.
    const std::pair<int, const char*> controladores[] = {
        {0, "00: BankSelMSB"}, {3, "03: Control 3"}, {12, "0C: Control 12"}, {102, "66: Control102"},
        {127, "7F: PolyModOn"}, {255, "None"},         {128, "None"},
    };
    for (const auto& [c, texto] : controladores) {
        TextoControladorMIDI(c, t, sizeof t);
        EXPECT_STREQ(t, texto) << c;
    }
    // 0x13 is 19, the last effect the remap steppers can reach.
    TextoPatEffect(0x13, t, sizeof t);
    EXPECT_STREQ(t, "13: Note Q");
    TextoPatEffect(0, t, sizeof t);
    EXPECT_STREQ(t, "00: Arpeggio  ");
    TextoTransposeIns(-5, t, sizeof t);
    EXPECT_STREQ(t, "         -05");
    TextoTransposeIns(0, t, sizeof t);
    // Unlike the MIDI transpose text, zero carries a plus sign here.
    EXPECT_STREQ(t, "         +00");
    TextoTransposeIns(64, t, sizeof t);
    EXPECT_STREQ(t, "         +64");
    // Values a file may hold print whole, without overrunning a short buffer.
    TextoTransposeIns(INT_MIN, t, sizeof t);
    // The magnitude of INT_MIN does not fit in an int, so the formatter cannot simply negate its
    // argument.
    EXPECT_STREQ(t, "         -2147483648");
    // Filled without a terminator, so the comparison below holds only if the formatter writes the
    // final zero inside the four bytes: three of the leading blanks plus the end mark.
    char corto[4] = {'x', 'x', 'x', 'x'};
    TextoTransposeIns(-5, corto, sizeof corto);
    EXPECT_STREQ(corto, "   ");
}

TEST_F(ExtensionInstrumento, DeviceTextNamesTheDeviceOrTheSongsSynth) {
    char t[64];
    ins->midi.device = 0xB;
    TextoDeviceMIDI(ins, t, sizeof t);  // no device driver in tests
    EXPECT_STREQ(t, "B: None");
    ins->synthdevice = 1;
    ins->midi.synth = 2;
    TextoDeviceMIDI(ins, t, sizeof t);
    // With the synth flag set, the number is the synth's slot plus one, in two digits: slot 2
    // prints 03. The device number above is a single hexadecimal digit, unshifted.
    EXPECT_STREQ(t, "03: None");
    Cancion()->PonSynth(2, new SynthConNombre("Lead"));
    TextoDeviceMIDI(ins, t, sizeof t);
    EXPECT_STREQ(t, "03: Lead");
    Cancion()->PonSynth(2, new SynthConNombre(nullptr));
    TextoDeviceMIDI(ins, t, sizeof t);
    // A synth without a name leaves the text empty after the number; "None" is kept for a slot
    // with no synth.
    EXPECT_STREQ(t, "03: ");
    TextoDeviceMIDI(nullptr, t, sizeof t);
    EXPECT_STREQ(t, "None");

    // On screen, the synth's name is what the device row shows.
    Cancion()->PonSynth(2, new SynthConNombre("Lead"));
    Frame();
    const auto lead = Zona(80, 267, 240, 16);
    Cancion()->PonSynth(2, new SynthConNombre("Pad"));
    Frame();
    EXPECT_NE(Zona(80, 267, 240, 16), lead);
}

TEST_F(ExtensionInstrumento, TextsFollowTheValues) {
    Frame();
    const auto panoff = Zona(80, 323, 24, 16);
    const auto resto = Zona(80, 287, 24, 34);
    // Both fields are needed: with panset at 0 the row would go on showing Off whatever pan held.
    ins->midi.panset = 1;
    ins->midi.pan = 64;
    Frame();
    EXPECT_NE(Zona(80, 323, 24, 16), panoff);
    EXPECT_EQ(Zona(80, 287, 24, 34), resto);
    // Remap rows are 18 pixels apart starting at y 303, so row 2 is printed at 339.
    const auto fila = Zona(407, 303 + 18 * 2, 120, 16);
    ins->PonPatEffect(2, 9);
    Frame();
    EXPECT_NE(Zona(407, 303 + 18 * 2, 120, 16), fila);
}

// ---- The page on screen ---------------------------------------------------------------------

TEST_F(ExtensionInstrumento, ButtonsOnScreenReachTheirSettings) {
    Click(10, 271);  // MIDI on
    EXPECT_EQ(ins->midi.on, 1);
    Click(114, 291);  // channel "+"
    EXPECT_EQ(ins->midi.canal, 1);
    Click(132, 291);  // channel "-"
    EXPECT_EQ(ins->midi.canal, 0);
    Click(325, 271);  // device "+"
    EXPECT_EQ(ins->midi.device, 1);
    Click(267, 309);  // program "+"
    EXPECT_EQ(ins->midi.programa, 1);
    Click(285, 327);  // MIDI transpose "-"
    EXPECT_EQ(ins->midi.transpose, -1);
    // Velocity starts off, so the first "+" switches it on and does not yet raise it.
    Click(114, 309);  // velocity "+"
    EXPECT_EQ(ins->midi.velocidadset, 1);
    // The controller slots stand in two columns of eight, 176 pixels apart, with rows 18 pixels
    // high. Slot 9 is row 1 of the second column, at (324, 393). From "none", one "+" gives
    // controller 0.
    Click(148 + 176, 375 + 18);  // controller slot 9 "+"
    EXPECT_EQ(ins->midi.controladores[9], 0);
    Click(148, 375 + 18 * 7);  // controller slot 7 "+"
    EXPECT_EQ(ins->midi.controladores[7], 0);
    Click(533, 307 + 18 * 15);  // remap entry 15 "+"
    // Row 15 began at its own number, so one step makes it 16.
    EXPECT_EQ(ins->DamePatEffect(15), 16);
    Click(551, 307);  // remap entry 0 "-"
    EXPECT_EQ(ins->DamePatEffect(0), 0);
    Click(781, 258);  // transpose "+"
    EXPECT_EQ(ins->transpose, 1);
    Click(681, 276);  // tune "-"
    EXPECT_EQ(ins->tune, -1);
    Click(510, 259);  // note death 1
    EXPECT_EQ(ins->GetNoteDeath(), 1);

    // The synth target, then the device stepper steps the synth number.
    Click(110, 252);
    EXPECT_EQ(ins->synthdevice, 1);
    Click(325, 271);
    EXPECT_EQ(ins->midi.synth, 1);
    // The device keeps the 1 from the click made before the switch to the synth target.
    EXPECT_EQ(ins->midi.device, 1);
    Click(20, 252);
    EXPECT_EQ(ins->synthdevice, 0);
}

TEST_F(ExtensionInstrumento, OnLooksShowTheChoices) {
    ins->SetNoteDeath(1);
    ins->synthdevice = 1;
    ins->midi.on = 1;
    // Emptied here and again before the second frame; otherwise pieces laid for the previous
    // choices could still be found and the false checks would fail.
    video->blits.clear();
    Frame();
    // The positions work in pairs: 463 and 503 are note death 0 and 1, 17 and 102 the MIDI and
    // synth targets. One of each pair is lit. The piece at 7 is the MIDI on button, which stands
    // alone.
    EXPECT_FALSE(EnSuLookOn(463, 255));
    EXPECT_TRUE(EnSuLookOn(503, 255));
    EXPECT_FALSE(EnSuLookOn(17, 248));
    EXPECT_TRUE(EnSuLookOn(102, 248));
    EXPECT_TRUE(EnSuLookOn(7, 267));

    ins->SetNoteDeath(0);
    ins->synthdevice = 0;
    ins->midi.on = 0;
    video->blits.clear();
    Frame();
    EXPECT_TRUE(EnSuLookOn(463, 255));
    EXPECT_FALSE(EnSuLookOn(503, 255));
    EXPECT_TRUE(EnSuLookOn(17, 248));
    EXPECT_FALSE(EnSuLookOn(102, 248));
    EXPECT_FALSE(EnSuLookOn(7, 267));

    // Without an instrument only the MIDI-out target is lit.
    Cancion()->PonInstrumento(0, nullptr);
    ins = nullptr;
    video->blits.clear();
    Frame();
    EXPECT_FALSE(EnSuLookOn(463, 255));
    EXPECT_FALSE(EnSuLookOn(503, 255));
    EXPECT_TRUE(EnSuLookOn(17, 248));
    EXPECT_FALSE(EnSuLookOn(102, 248));
}

TEST_F(ExtensionInstrumento, TheMidiToggleMakesAnInstrumentInAnEmptySlot) {
    struct Caso {
        const char* nombre;
        int x, y;
    };
    const Caso casos[] = {{"MIDI on", 10, 271}, {"synth target", 110, 252}, {"MIDI target", 20, 252}};
    int slot = 1;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The editor counts instruments from 1 and the song from 0, hence slot + 1. Each button
        // gets a slot of its own, so that each one has to create an instrument.
        m_pEditor->PonSubInstrActual(slot + 1);
        m_pEditor->Actualiza(1);
        ASSERT_EQ(Cancion()->DameInstrumento(slot), nullptr);
        Click(c.x, c.y);
        C_Instrumento* nuevo = Cancion()->DameInstrumento(slot);
        ASSERT_NE(nuevo, nullptr);
        // A new instrument comes with one empty sample in slot 0 and none in slot 1.
        ASSERT_NE(nuevo->DameSample(0), nullptr);
        EXPECT_EQ(nuevo->DameSample(0)->DameTamMuestra(), 0u);
        EXPECT_EQ(nuevo->DameSample(1), nullptr);
        // The x of the click identifies the button: 10 is MIDI on, 110 the synth target. Choosing
        // a target creates the instrument but leaves its MIDI output off.
        EXPECT_EQ(nuevo->midi.on, c.x == 10 ? 1 : 0);
        EXPECT_EQ(nuevo->synthdevice, c.x == 110 ? 1 : 0);
        ++slot;
    }
    // A second click works on the instrument made by the first.
    m_pEditor->PonSubInstrActual(2);
    m_pEditor->Actualiza(1);
    C_Instrumento* hecho = Cancion()->DameInstrumento(1);
    Click(10, 271);
    // The same pointer proves nothing was replaced, and the toggle now turns MIDI back off.
    EXPECT_EQ(Cancion()->DameInstrumento(1), hecho);
    EXPECT_EQ(hecho->midi.on, 0);
}

TEST_F(ExtensionInstrumento, WithoutAnInstrumentOnlyTheThreeMakersAct) {
    // Editor number 8 is song slot 7, which is empty.
    m_pEditor->PonSubInstrActual(8);
    m_pEditor->Actualiza(1);
    const FuncBoton otros[] = {CambiaDeviceMIDI,    CambiaCanalMIDI,     CambiaProgramMIDI,      CambiaTransposeMIDI,
                               CambiaVelMIDI,       CambiaPanMIDI,       CambiaBankMIDI,         AumentaMIDIContr,
                               DecrementaMIDIContr, CambiaTipoNoteDeath, AumentaPatEffect,       DecrementaPatEffect,
                               AumentaTransposeIns, DecrementaTransposeIns, PonTransposeIns,     AumentaGTuneIns,
                               DecrementaGTuneIns,  PonGTuneIns};
    for (FuncBoton f : otros) {
        C_ParamBotones p = Palabra(1);
        p.fx = 1.0f;
        EXPECT_EQ(f(&p), 1);
        // Without a parameter the callbacks must return 1 as well, so none of them may read it
        // unchecked.
        EXPECT_EQ(f(nullptr), 1);
    }
    EXPECT_EQ(Cancion()->DameInstrumento(7), nullptr);
    // Clicks and holds over the page, away from the three makers and Exit, do no harm.
    for (int y = 280; y < 600; y += 23)
        for (int x = 30; x < 720; x += 47) Manten(x, y, 2);
    EXPECT_EQ(Cancion()->DameInstrumento(7), nullptr);
    EXPECT_TRUE(e->EsVisible(kPagina));
}

TEST_F(ExtensionInstrumento, BackgroundPageWordsAndExit) {
    video->blits.clear();
    Frame();
    auto fondos = video->BlitsDe(Sup(37));
    // The background is laid once per frame, and its corner matches the page origin checked below.
    ASSERT_EQ(fondos.size(), 1u);
    EXPECT_EQ(fondos[0].x, 0);
    EXPECT_EQ(fondos[0].y, 248);
    CEnvMenu* pagina = e->DamePagina(kPagina);
    EXPECT_EQ(pagina->xorigen, 0);
    EXPECT_EQ(pagina->yorigen, 248);
    // This is the picture whose pieces EnSuLookOn looks for.
    EXPECT_EQ(pagina->bitmappulsado, Sup(38));

    Click(735, 580);
    EXPECT_FALSE(e->EsVisible(kPagina));
    EXPECT_TRUE(e->EsVisible(C_EntornoTracker::kPaginaPattern));
    // The menu callback accepts a null parameter and swaps the pages back, hiding the pattern page
    // that Exit had brought up.
    EXPECT_EQ(Menu1InstrEdExt(nullptr), 0);
    EXPECT_TRUE(e->EsVisible(kPagina));
    EXPECT_FALSE(e->EsVisible(C_EntornoTracker::kPaginaPattern));
}

// The MIDI toggle answers 1 and the two target buttons 0, though all three can change the
// instrument; a caller that uses the result depends on the difference.
TEST_F(ExtensionInstrumento, ReturnValues) {
    C_ParamBotones p;
    EXPECT_EQ(ActDesactMIDIOut(&p), 1);
    EXPECT_EQ(ActSynthOn(&p), 0);
    EXPECT_EQ(DesactSynthOn(&p), 0);
}

}  // namespace
