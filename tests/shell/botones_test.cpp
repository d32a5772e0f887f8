/*
 * Checks a toolkit of buttons, sliders, knobs and editable fields that are registered with a
 * rectangle and then fed one frame of mouse state at a time. A test usually registers controls in
 * the fixture's b, sends frames through Pulsa and reads what came out. Callback calls end up as
 * copies in the global g_llamadas, and drawing requests in the recording video device.
 * Registration has to come before the press, and a press stays captured until a release or an
 * ending frame. The editing tests that click a field use the global botones instead, and reset it
 * around their work.
 */
#include "shell/botones.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/video.h"
#include "shell/cfgtracker.h"
#include "shell/skin.h"

namespace {

// What the toolkit asked the device to draw.
struct Dibujo {
    std::string que;  // "bitmap" or "trozo"
    int x = 0, y = 0, bx = 0, by = 0, w = 0, h = 0, id = 0;
    // Compares all the fields, so a drawing with the right id but a wrong source piece still fails
    // a test.
    bool operator==(const Dibujo& o) const {
        return que == o.que && x == o.x && y == o.y && bx == o.bx && by == o.by && w == o.w && h == o.h && id == o.id;
    }
};

// googletest finds this operator by the argument's type and uses it in failure messages; without
// it a mismatch would show as raw bytes.
std::ostream& operator<<(std::ostream& os, const Dibujo& d) {
    return os << d.que << "(" << d.x << "," << d.y << " from " << d.bx << "," << d.by << " " << d.w << "x" << d.h
              << " id " << d.id << ")";
}

// The piece fields stay 0, just as the recorder stores them, so an expected whole bitmap compares
// equal to a recorded one.
Dibujo Bitmap(int x, int y, int id) { return {"bitmap", x, y, 0, 0, 0, 0, id}; }
Dibujo Trozo(int x, int y, int bx, int by, int w, int h, int id) { return {"trozo", x, y, bx, by, w, h, id}; }

// A device that draws nothing and only remembers requests, in order. CreateSurface is not
// overridden, so the bitmap button test uses the one inherited from CVideo.
class VideoGrabador : public CVideo {
public:
    std::vector<Dibujo> dibujos;

    int NEWSurface(int, int, int) override { return 0; }
    void DestroySurface(int) override {}
    int Init(int, int, int, void*, bool, bool) override { return 0; }
    void Uninit() override {}
    void Flip() override {}
    void LockSurface(int, LockedSurface*) override {}
    void UnLockSurface(int) override {}
    void* Lock(int*) override { return nullptr; }
    void UnLock() override {}
    void DibujaBitmap(int x, int y, int id) override { dibujos.push_back(Bitmap(x, y, id)); }
    // Stored by name alone: no test expects this call or the next one, so either of them turning
    // up breaks the comparison of the drawings.
    void DibujaBitmapTam(int, int, int, int, int, int) override { dibujos.push_back({"tam"}); }
    void DibujaTrozo1Bitmap(int, int, int, int, int) override { dibujos.push_back({"trozo1"}); }
    // The last argument is not recorded, so no expectation depends on it.
    void DibujaBitmapTrozoTam(int x, int y, int bx, int by, int w, int h, int id, int) override {
        dibujos.push_back(Trozo(x, y, bx, by, w, h, id));
    }
    int RestoreSurface(int) override { return 0; }
};

// Every callback call of a test, with the record it received.
struct Llamada {
    bool arrastre = false;
    // A copy taken at the moment of the call, so a test can look at earlier frames after later
    // ones have run.
    C_ParamBotones p;
    int x = 0, y = 0;
    // Filled by Arrastre only, like x and y; a Click entry leaves them at zero.
    C_PosBoton pos;
};
// Global because the callbacks are plain functions with no access to the fixture. SetUp empties
// it, so each test counts from zero.
std::vector<Llamada> g_llamadas;

int Click(C_ParamBotones* p) {
    g_llamadas.push_back({false, *p, 0, 0, {}});
    return 0;
}

int Arrastre(C_ParamBotones* p, int x, int y, C_PosBoton* pos) {
    g_llamadas.push_back({true, *p, x, y, *pos});
    return 0;
}

// Each id is its index in BitmapsId plus 1000: 190, 191 and 121. That keeps the skin's pictures
// apart from the small ids the tests pass by hand, such as 7 or 33.
constexpr int kC1 = 1190, kFader = 1191, kMando0 = 1121;

// Gives each test a fresh toolkit connected to the recorder and a skin table with known ids, and
// puts the shared globals back afterwards.
class Botones : public ::testing::Test {
protected:
    void SetUp() override {
        // BitmapsId is a global table, so its whole content is saved here and restored in
        // TearDown; otherwise the made-up ids would reach other tests.
        std::memcpy(guardados, BitmapsId, sizeof guardados);
        BitmapsId[190] = kC1;
        BitmapsId[191] = kFader;
        // The knob has 64 pictures, in entries 121 to 184, which do not reach the slider entries
        // at 190 and 191.
        for (int i = 0; i < 64; ++i) BitmapsId[121 + i] = static_cast<uint32_t>(kMando0 + i);
        g_llamadas.clear();
        b = std::make_unique<C_Botones>();
        b->Init();
        b->PonVideo(&video);
    }
    void TearDown() override {
        std::memcpy(BitmapsId, guardados, sizeof guardados);
        // The test of the configured delay points this at a local object, which is gone by the
        // time TearDown runs.
        g_pCfgTracker = nullptr;
    }

    // One frame of mouse state; ticks are repeat ticks elapsed since the last frame.
    void Presiona(int x, int y, uint32_t ticks = 0) { b->Pulsa(x, y, true, false, true, false, ticks); }
    // The flags after the position are left just pressed, right just pressed, left down and right
    // down. A held frame has the down flag without the just pressed one, and brings one repeat
    // tick unless told otherwise.
    void Mantiene(int x, int y, uint32_t ticks = 1) { b->Pulsa(x, y, false, false, true, false, ticks); }
    // A release has no flag of its own: it is a frame with neither button down, following one that
    // had a button down.
    void Suelta(int x, int y) { b->Pulsa(x, y, false, false, false, false, 0); }
    // Counts the calls to Click and leaves out those to the drag callback.
    size_t Clicks() const {
        size_t n = 0;
        for (const auto& l : g_llamadas) n += l.arrastre ? 0 : 1;
        return n;
    }

    uint32_t guardados[kNumBitmapsSkin] = {};
    // Declared before b and so destroyed after it: the pointer that PonVideo received stays valid
    // for as long as b lives.
    VideoGrabador video;
    std::unique_ptr<C_Botones> b;
};

// ---------------------------------------------------------------------------------------------
// Registration

TEST_F(Botones, RegistrationWithoutRecordUsesTheDefaults) {
    b->Incluye(1, 2, 3, 4, 0.25f, Click, Arrastre, nullptr);
    ASSERT_EQ(b->DameNumBotones(), 1u);
    const C_ParamBotones& p = b->DameParams(0);
    // 16 is bit 0x10, the call on release, so a control registered without a record acts when the
    // mouse button goes up.
    EXPECT_EQ(p.mascara, 16u);
    // 65535 means no pressed picture: a button registered this way draws nothing while it is held.
    EXPECT_EQ(p.bitmappulsado, 65535);
    EXPECT_EQ(p.dibujapulsado, 0);
    EXPECT_EQ(p.retardo, 1);
    EXPECT_FLOAT_EQ(p.valor, 0.25f);
    EXPECT_EQ(b->DamePosBoton(0).x1, 1);
    EXPECT_EQ(b->DamePosBoton(0).y2, 4);
}

TEST_F(Botones, RegistrationCopiesTheRecordAndConsumesTheDrawPressedFlag) {
    char nombre[] = "fichero.xm";
    C_ParamBotones p;
    p.palabra1 = 7;
    p.palabra2 = 8;
    p.palabra3 = 9;
    p.mascara = 0x05;
    p.usuario.puntero = nombre;
    p.bitmappulsado = 12;
    p.dibujapulsado = 1;
    p.xpagina = 30;
    p.ypagina = 40;
    p.texto = nombre;
    p.retardo = 0;
    p.dentro = 5;  // press state, not copied
    p.xrel = 99;

    // Incluye also writes to the caller's record: it clears dibujapulsado, so the second call with
    // the same p registers 0. Code that reuses a record must set the flag again before each
    // registration that needs it.
    b->Incluye(0, 0, 10, 10, Click, &p);
    b->Incluye(20, 0, 30, 10, Click, &p);

    const C_ParamBotones& r = b->DameParams(0);
    EXPECT_EQ(r.palabra1, 7);
    EXPECT_EQ(r.palabra2, 8);
    EXPECT_EQ(r.palabra3, 9);
    EXPECT_EQ(r.mascara, 0x05u);
    // Compares addresses. The toolkit keeps the pointer and not a copy of the text, so the buffer
    // has to outlive the button; the same goes for texto.
    EXPECT_EQ(r.usuario.puntero, nombre);
    EXPECT_EQ(r.bitmappulsado, 12);
    EXPECT_EQ(r.dibujapulsado, 1);
    EXPECT_EQ(r.xpagina, 30);
    EXPECT_EQ(r.ypagina, 40);
    EXPECT_EQ(r.texto, nombre);
    EXPECT_EQ(r.retardo, 0);
    EXPECT_EQ(r.dentro, 0);
    EXPECT_EQ(r.xrel, 0);
    // The flag applied to the first registration only.
    EXPECT_EQ(p.dibujapulsado, 0);
    EXPECT_EQ(b->DameParams(1).dibujapulsado, 0);
}

TEST_F(Botones, AtMost800ButtonsAFrameTheRestIgnored) {
    // Button i covers the single pixel (i, 0), so the x of a press tells exactly which button it
    // should reach. Indexes 800 to 804 are past the limit.
    for (int i = 0; i < 805; ++i) {
        C_ParamBotones p;
        p.palabra1 = i;
        // Acts on the press itself, so Presiona alone is enough to get a call.
        p.mascara = kBotonIzquierdo;
        b->Incluye(i, 0, i, 0, Click, &p);
    }
    EXPECT_EQ(b->DameNumBotones(), 800u);
    // 799 is the last index that fits, and it still works. Pixel 802 belongs to a dropped button,
    // so pressing there neither calls nor captures.
    Presiona(799, 0);
    ASSERT_EQ(g_llamadas.size(), 1u);
    EXPECT_EQ(g_llamadas[0].p.palabra1, 799);
    Suelta(799, 0);
    Presiona(802, 0);
    EXPECT_EQ(g_llamadas.size(), 1u);
    EXPECT_FALSE(b->DamePulsado());

    b->Clear();
    EXPECT_EQ(b->DameNumBotones(), 0u);
    b->Incluye(0, 0, 1, 1, Click, nullptr);
    EXPECT_EQ(b->DameNumBotones(), 1u);
}

TEST_F(Botones, WhileEditingOnlyTheEditedFieldRegisters) {
    char campo[C_Botones::kMaxEditado + 1] = "Nombre";
    // The edited field is recognised by its text and not by its address: this buffer registers
    // although it is not the one being edited, while otro, with different text, does not.
    char igual[C_Botones::kMaxEditado + 1] = "Nombre";  // another buffer, same text
    char otro[C_Botones::kMaxEditado + 1] = "Otro";
    b->EmpiezaEdicion(campo);
    ASSERT_TRUE(b->Editando());

    C_ParamBotones sintexto;
    // A control with no text, or with no record at all, cannot match the edited field, so it is
    // dropped without an error.
    b->Incluye(0, 0, 10, 10, Click, &sintexto);
    b->Incluye(0, 0, 10, 10, Click, nullptr);
    b->DrawStandard(0, 0, 3, "OK", Click, 0, nullptr);
    b->EditableText(0, 20, 100, 30, otro, 0, nullptr);
    EXPECT_EQ(b->DameNumBotones(), 0u);

    b->EditableText(0, 40, 100, 50, igual, 0, nullptr);
    b->EditableText(0, 60, 100, 70, campo, 0, nullptr);
    ASSERT_EQ(b->DameNumBotones(), 2u);
    EXPECT_EQ(b->DameParams(0).texto, igual);
    EXPECT_EQ(b->DameParams(1).texto, campo);

    b->TerminaEdicion();
    EXPECT_FALSE(b->Editando());
    EXPECT_EQ(b->TextoEditado(), nullptr);
    b->Incluye(0, 0, 10, 10, Click, nullptr);
    // The two fields are still in the list, as ending the editing does not clear it; the new
    // button makes three.
    EXPECT_EQ(b->DameNumBotones(), 3u);
}

TEST_F(Botones, EditingNeverStartsWithoutABuffer) {
    C_ParamBotones p;
    // A record without a text buffer gives the function nothing to edit, so it returns 0, as it
    // does for a null record.
    EXPECT_EQ(FuncEditable(&p), 0);
    EXPECT_EQ(FuncEditable(nullptr), 0);
    b->CallEditableTextFunc(nullptr, nullptr);
    b->EmpiezaEdicion(nullptr);
    EXPECT_FALSE(b->Editando());
    // FuncEditable receives no toolkit, so the global one is checked as well as b.
    EXPECT_FALSE(botones.Editando());
    b->Incluye(0, 0, 1, 1, Click, nullptr);
    EXPECT_EQ(b->DameNumBotones(), 1u);
}

// A release far from its press starts no editing: only a click released on the field does, as
// every control acts on a release inside it.
TEST_F(Botones, AnEditableFieldStartsEditingOnlyOnAReleaseOverIt) {
    char campo[C_Botones::kMaxEditado + 1] = "four.mod";
    const struct {
        const char* que;
        // The field covers x 10 to 100 and y 10 to 20. So (50, 15), (20, 12) and (90, 18) are
        // inside and (400, 300) is outside; the last case shows that press and release need not
        // share a point.
        int xp, yp, xs, ys;  // the press, then the release
        bool editando;
    } casos[] = {
        {"pressed on it, released far away", 50, 15, 400, 300, false},
        {"pressed far away, released on it", 400, 300, 50, 15, false},
        {"pressed on it, released on it elsewhere", 20, 12, 90, 18, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        // Init ends the editing a previous case may have started and Clear drops its field, so
        // each case starts with a single field and no press.
        botones.Init();
        botones.Clear();
        botones.EditableText(10, 10, 100, 20, campo, 0xFFFFFF, nullptr);
        botones.Pulsa(c.xp, c.yp, true, false, true, false, 0);
        // The mouse travels with the button still down, so the release arrives in a frame of its
        // own at the new place.
        botones.Pulsa(c.xs, c.ys, false, false, true, false, 0);
        botones.Pulsa(c.xs, c.ys, false, false, false, false, 0);
        EXPECT_EQ(botones.Editando(), c.editando);
    }
    // The edited text is held by pointer and campo is local, so editing must end before the test
    // returns.
    botones.Init();
}

TEST_F(Botones, AnEditableFieldStartsEditingItsBufferWhenClicked) {
    char campo[C_Botones::kMaxEditado + 1] = "Pista";
    botones.Init();
    botones.Clear();
    botones.EditableText(10, 10, 100, 20, campo, 0xFFFFFF, nullptr);
    ASSERT_EQ(botones.DameNumBotones(), 1u);
    botones.Pulsa(50, 15, true, false, true, false, 0);
    EXPECT_FALSE(botones.Editando());  // the default mask acts on release
    botones.Pulsa(50, 15, false, false, false, false, 0);
    EXPECT_TRUE(botones.Editando());
    EXPECT_EQ(botones.TextoEditado(), campo);
    botones.Init();
    EXPECT_FALSE(botones.Editando());
    EXPECT_EQ(botones.TextoEditado(), nullptr);
    botones.Clear();

    // An empty text can be edited; only a null buffer is refused. CallEditableTextFunc puts the
    // buffer in the record and starts editing at once, without a click.
    char otro[C_Botones::kMaxEditado + 1] = "";
    C_ParamBotones p;
    b->CallEditableTextFunc(&p, otro);
    EXPECT_EQ(p.texto, otro);
    EXPECT_TRUE(b->Editando());
    EXPECT_EQ(b->TextoEditado(), otro);
}

// ---------------------------------------------------------------------------------------------
// Buttons and their looks

TEST_F(Botones, StandardAndSmallButtonsRegisterInModeZeroAndDrawTheirOnLookInModeOne) {
    struct Caso {
        const char* nombre;
        bool pequeno;
        int estilo;
        // The width is 8 pixels for each of the 4 characters asked for, plus a margin that depends
        // on the kind: 41 for standard, 40 for small and 43 for style 3.
        int ancho, alto;
    } casos[] = {
        {"standard", false, 0, 8 * 4 + 9, 20},
        {"small", true, 0, 8 * 4 + 8, 16},
        {"small style 1", true, 1, 8 * 4 + 8, 8},
        {"small style 2", true, 2, 8 * 4 + 8, 12},
        {"small style 3", true, 3, 8 * 4 + 11, 9},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        b->Clear();
        video.dibujos.clear();
        C_ParamBotones p;
        p.palabra1 = 3;
        // Mode 0 registers and draws nothing; mode 1 draws and registers nothing. The same calls
        // can therefore be made once per mode, with the same arguments.
        b->SetMode(0);
        if (c.pequeno) {
            b->DrawSmallOn(100, 50, 4, "Play", Click, 0, &p, 10, 20, 33, c.estilo);
        } else {
            b->DrawStandardOn(100, 50, 4, "Play", Click, 0, &p, 10, 20, 33);
        }
        ASSERT_EQ(b->DameNumBotones(), 1u);
        const C_PosBoton& r = b->DamePosBoton(0);
        EXPECT_EQ(r.x1, 100);
        EXPECT_EQ(r.y1, 50);
        EXPECT_EQ(r.x2, 100 + c.ancho);
        EXPECT_EQ(r.y2, 50 + c.alto);
        const C_ParamBotones& q = b->DameParams(0);
        // The pressed look is a piece of the page bitmap 33, starting at (10, 20), and this flag
        // is what selects it over a whole picture.
        EXPECT_EQ(q.dibujapulsado, 1);
        EXPECT_EQ(q.bitmappulsado, 33);
        EXPECT_EQ(q.xpagina, 10);
        EXPECT_EQ(q.ypagina, 20);
        EXPECT_EQ(q.palabra1, 3);
        EXPECT_TRUE(video.dibujos.empty());

        b->SetMode(1);
        if (c.pequeno) {
            b->DrawSmallOn(100, 50, 4, "Play", Click, 0, &p, 10, 20, 33, c.estilo);
            // The form without On draws nothing in mode 1, so the single drawing expected below
            // comes from the On call before it.
            b->DrawSmall(100, 50, 4, "Play", Click, 0, &p, 10, 20, 33, c.estilo);
        } else {
            b->DrawStandardOn(100, 50, 4, "Play", Click, 0, &p, 10, 20, 33);
            b->DrawStandard(100, 50, 4, "Play", Click, 0, &p, 10, 20, 33);
        }
        EXPECT_EQ(b->DameNumBotones(), 1u);
        ASSERT_EQ(video.dibujos.size(), 1u);
        EXPECT_EQ(video.dibujos[0], Trozo(100, 50, 10, 20, c.ancho, c.alto, 33));
    }
}

TEST_F(Botones, ShortFormsRegisterWithoutPageLook) {
    C_ParamBotones p;
    p.bitmappulsado = 44;
    b->DrawStandard(5, 6, 2, "A", Click, 0, &p);
    b->DrawSmall(5, 6, 2, "A", Click, 0, &p, 2);
    b->SetMode(1);
    b->DrawStandard(5, 6, 2, "A", Click, 0, &p);
    b->DrawSmall(5, 6, 2, "A", Click, 0, &p, 2);
    ASSERT_EQ(b->DameNumBotones(), 2u);
    // The standard form replaces the record's 44 in its own registration only. The record keeps
    // 44, which is how the small button after it still receives it.
    EXPECT_EQ(b->DameParams(0).bitmappulsado, 65535);
    // The width follows the count argument and not the text: \"A\" with a count of 2 gives 2 x 8 +
    // 9 = 25.
    EXPECT_EQ(b->DamePosBoton(0).x2, 5 + 25);
    EXPECT_EQ(b->DamePosBoton(0).y2, 6 + 20);
    // The small one keeps the pressed look the record gives.
    EXPECT_EQ(b->DameParams(1).bitmappulsado, 44);
    EXPECT_EQ(b->DamePosBoton(1).x2, 5 + 24);
    EXPECT_EQ(b->DamePosBoton(1).y2, 6 + 12);
    EXPECT_TRUE(video.dibujos.empty());
}

TEST_F(Botones, BitmapButtonsRegisterTheBitmapsSizeAndDrawInBothModes) {
    const int id = video.CreateSurface(30, 12);
    ASSERT_GE(id, 0);
    for (int modo = 0; modo < 2; ++modo) {
        SCOPED_TRACE(modo);
        // A bitmap button registers in mode 1 too, so without this the second pass would leave two
        // buttons.
        b->Clear();
        video.dibujos.clear();
        b->SetMode(modo);
        C_ParamBotones p;
        p.bitmappulsado = 5;
        b->DrawBitmap(40, 50, id, Click, &p);
        ASSERT_EQ(b->DameNumBotones(), 1u);
        // The right edge is 40 + 30 and the bottom edge 50 + 12, from the size the surface was
        // created with.
        EXPECT_EQ(b->DamePosBoton(0).x2, 70);
        EXPECT_EQ(b->DamePosBoton(0).y2, 62);
        EXPECT_EQ(b->DameParams(0).bitmappulsado, 65535);
        ASSERT_EQ(video.dibujos.size(), 1u);
        EXPECT_EQ(video.dibujos[0], Bitmap(40, 50, id));
    }
    video.dibujos.clear();
    // Mode 1 is still set from the last pass, and the button registers all the same. The count of
    // 2 is the bitmap button of that pass plus this one.
    b->DrawInvisible(0, 0, 5, 5, Click, Arrastre, nullptr);
    EXPECT_TRUE(video.dibujos.empty());
    EXPECT_EQ(b->DameNumBotones(), 2u);
}

TEST_F(Botones, WithoutAVideoTheToolkitOnlyRegisters) {
    b->PonVideo(nullptr);
    for (int modo = 0; modo < 2; ++modo) {
        b->SetMode(modo);
        b->DrawBitmap(0, 0, 3, Click, nullptr);
        b->DrawStandardOn(0, 0, 2, "x", Click, 0, nullptr, 0, 0, 3);
        b->DrawSmallOn(0, 0, 2, "x", Click, 0, nullptr, 0, 0, 3, 1);
        b->DrawHBar(0, 0, 100, 10, 10, 5, 3, Click, 0, nullptr, 3, 0, 0, false);
        b->DrawHBar(0, 0, 100, 10, 10, 5, 3, Click, 0, nullptr, 3, 0, 0, true);
        b->DrawVBar(0, 0, 10, 100, 10, 20, 3, Click, 0, nullptr, 3, 0, 0);
        b->DrawRot(0, 0, 1.0f, 0.5f, Click, nullptr);
    }
    // Mode 0 registers all seven controls and mode 1 only the bitmap again: 7 + 1 = 8.
    EXPECT_EQ(b->DameNumBotones(), 8u);  // the bitmap registers in both modes
    EXPECT_EQ(b->DamePosBoton(0).x2, 0);  // no video, no size
    C_ParamBotones p;
    p.bitmappulsado = 3;
    b->Incluye(200, 200, 210, 210, Click, &p);
    Presiona(205, 205);
    b->DibujaUltimoBoton();
    EXPECT_TRUE(video.dibujos.empty());
}

TEST_F(Botones, ThePressedButtonsLook) {
    // Draw-pressed: the piece of the page background under the button.
    b->DrawStandard(100, 50, 4, "Load", Click, 0, nullptr, 10, 20, 33);
    C_ParamBotones p;
    p.bitmappulsado = 34;  // a picture of its own
    b->Incluye(300, 60, 340, 80, Click, &p);
    b->Incluye(400, 60, 440, 80, Click, nullptr);  // no pressed look

    b->DibujaUltimoBoton();
    EXPECT_TRUE(video.dibujos.empty());  // nothing pressed

    Presiona(110, 55);
    b->DibujaUltimoBoton();
    Suelta(110, 55);
    Presiona(310, 65);
    b->DibujaUltimoBoton();
    Suelta(310, 65);
    Presiona(410, 65);
    b->DibujaUltimoBoton();
    Suelta(410, 65);
    b->DibujaUltimoBoton();

    // Five calls to DibujaUltimoBoton leave two drawings. The one before any press, the one for
    // the button with no look and the one after the last release add nothing.
    const std::vector<Dibujo> esperado = {Trozo(100, 50, 10, 20, 41, 20, 33), Bitmap(300, 60, 34)};
    EXPECT_EQ(video.dibujos, esperado);
}

// ---------------------------------------------------------------------------------------------
// Sliders and knob

TEST_F(Botones, SlidersAndKnobGeometryAndFractions) {
    struct Caso {
        const char* nombre;
        char tipo;  // 'h' horizontal, 'k' horizontal knob style, 'v' vertical, 'r' rotary
        // The fraction divides by the count, but the handle's offset divides by the count less
        // one, so the last position reaches the end. In \"v fader\" a handle of 20 on a bar of
        // 200, at position 2 of 5, has the fraction 2 / 5 = 0.4 and sits (200 - 20) x 2 / 4 = 90
        // down, at y 190.
        int x1, y1, x2, y2, cuenta, asa, posicion;
        // Used by the knob only. The value over the maximum is kept within 0 to 1 and picks the
        // picture at the whole part of fraction x 63: 0.5 gives 31 and 0.25 gives 15.
        float maximo, valor;
        // Horizontal bars snap near the ends: 199 / 200 = 0.995 becomes 1 and 1 / 200 = 0.005
        // becomes 0. A count of 0 or less is taken as 1, so nothing is divided by zero.
        float fraccion;
        // The order counts: the pressed piece comes first and the handle is drawn over it.
        std::vector<Dibujo> dibujos;  // mode 1, pressed bitmap 7, page origin (10, 20)
    };
    const Caso casos[] = {
        // w 100, handle 10, offset 90 x 5 / 10; the pressed piece covers 5/11 of the bar.
        {"h plain", 'h', 100, 50, 200, 60, 11, 5, 5, 0, 0, 5.0f / 11.0f,
         {Trozo(100, 50, 10, 20, 45, 10, 7), Bitmap(145, 49, kC1)}},
        {"h at the start", 'h', 100, 50, 200, 60, 11, 5, 0, 0, 0, 0.0f,
         {Trozo(100, 50, 10, 20, 0, 10, 7), Bitmap(100, 49, kC1)}},
        // handle -5: width 100 / 10 for the offset.
        {"h handle -5", 'h', 100, 50, 200, 60, 6, -5, 5, 0, 0, 5.0f / 6.0f,
         {Trozo(100, 50, 10, 20, 83, 10, 7), Bitmap(190, 49, kC1)}},
        {"h snaps above 0.99", 'h', 0, 0, 200, 10, 200, 0, 199, 0, 0, 1.0f,
         {Trozo(0, 0, 10, 20, 200, 10, 7), Bitmap(195, -1, kC1)}},
        {"h snaps below 0.01", 'h', 0, 0, 200, 10, 200, 0, 1, 0, 0, 0.0f,
         {Trozo(0, 0, 10, 20, 0, 10, 7), Bitmap(0, -1, kC1)}},
        {"h count 0 counts as 1", 'h', 0, 0, 100, 10, 0, -5, 1, 0, 0, 1.0f,
         {Trozo(0, 0, 10, 20, 100, 10, 7), Bitmap(0, -1, kC1)}},
        {"h negative count counts as 1", 'h', 0, 0, 100, 10, -4, 5, 0, 0, 0, 0.0f,
         {Trozo(0, 0, 10, 20, 0, 10, 7), Bitmap(0, -1, kC1)}},
        // Knob style: handle + 5 wide at the offset.
        {"h knob style", 'k', 100, 50, 200, 60, 11, 5, 5, 0, 0, 5.0f / 11.0f, {Trozo(145, 50, 10, 20, 10, 10, 7)}},
        // Knob style with handle -5: w - 2 x count + 2 wide, offset from width w / (2 x count - 2).
        {"h knob style -5", 'k', 100, 50, 200, 60, 6, -5, 5, 0, 0, 5.0f / 6.0f, {Trozo(190, 50, 10, 20, 90, 10, 7)}},
        {"h knob style at least 3", 'k', 0, 0, 100, 10, 11, -4, 10, 0, 0, 10.0f / 11.0f,
         {Trozo(97, 0, 10, 20, 3, 10, 7)}},
        // Handle 0: height 200 - 10 + 2; offset (200 - 192) x 2 / 4.
        {"v piece", 'v', 10, 100, 30, 300, 5, 0, 2, 0, 0, 0.4f, {Trozo(10, 104, 10, 20, 20, 192, 7)}},
        {"v fader", 'v', 10, 100, 30, 300, 5, 20, 2, 0, 0, 0.4f, {Bitmap(12, 190, kFader)}},
        {"v count 0 counts as 1", 'v', 10, 100, 30, 300, 0, 0, 1, 0, 0, 1.0f, {Trozo(10, 100, 10, 20, 20, 200, 7)}},
        {"v at least 3", 'v', 10, 100, 30, 300, 100, 0, 99, 0, 0, 0.99f, {Trozo(10, 297, 10, 20, 20, 3, 7)}},
        {"rot middle", 'r', 40, 50, 0, 0, 0, 0, 0, 100.0f, 50.0f, 0.5f, {Bitmap(40, 50, kMando0 + 31)}},
        {"rot full", 'r', 40, 50, 0, 0, 0, 0, 0, 100.0f, 100.0f, 1.0f, {Bitmap(40, 50, kMando0 + 63)}},
        {"rot above the maximum", 'r', 40, 50, 0, 0, 0, 0, 0, 100.0f, 250.0f, 1.0f, {Bitmap(40, 50, kMando0 + 63)}},
        {"rot negative", 'r', 40, 50, 0, 0, 0, 0, 0, 100.0f, -3.0f, 0.0f, {Bitmap(40, 50, kMando0)}},
        {"rot maximum 0 counts as 1", 'r', 40, 50, 0, 0, 0, 0, 0, 0.0f, 0.25f, 0.25f, {Bitmap(40, 50, kMando0 + 15)}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        b->Clear();
        video.dibujos.clear();
        // A fresh record for each case, since sliders write to it and a knob tested afterwards
        // must still find the default retardo.
        C_ParamBotones p;
        // A value that must not survive: sliders and knobs register 65535 in its place.
        p.bitmappulsado = 61;
        auto dibuja = [&] {
            switch (c.tipo) {
                case 'h':
                case 'k':
                    b->DrawHBar(c.x1, c.y1, c.x2, c.y2, c.cuenta, c.asa, c.posicion, Click, 0, &p, 7, 10, 20,
                                c.tipo == 'k');
                    break;
                case 'v':
                    b->DrawVBar(c.x1, c.y1, c.x2, c.y2, c.cuenta, c.asa, c.posicion, Click, 0, &p, 7, 10, 20);
                    break;
                default:
                    b->DrawRot(c.x1, c.y1, c.maximo, c.valor, Click, &p);
            }
        };
        b->SetMode(0);
        dibuja();
        ASSERT_EQ(b->DameNumBotones(), 1u);
        EXPECT_TRUE(video.dibujos.empty());
        const C_ParamBotones& q = b->DameParams(0);
        EXPECT_FLOAT_EQ(q.valor, c.fraccion);
        EXPECT_EQ(q.bitmappulsado, 65535);
        const C_PosBoton& r = b->DamePosBoton(0);
        if (c.tipo == 'r') {
            EXPECT_EQ(r.x1, 40);
            EXPECT_EQ(r.y1, 50);
            // The knob takes only a corner and has a fixed size of 16 x 16, so 40 becomes 56 and
            // 50 becomes 66.
            EXPECT_EQ(r.x2, 56);
            EXPECT_EQ(r.y2, 66);
            EXPECT_EQ(q.retardo, 1);
        } else {
            EXPECT_EQ(r.x1, c.x1);
            EXPECT_EQ(r.y1, c.y1);
            EXPECT_EQ(r.x2, c.x2);
            EXPECT_EQ(r.y2, c.y2);
            // Sliders follow the mouse every frame.
            EXPECT_EQ(q.retardo, 0);
            // The slider changes the caller's record as well, so a record reused for another
            // control would carry this 0 along.
            EXPECT_EQ(p.retardo, 0);
        }
        b->SetMode(1);
        dibuja();
        EXPECT_EQ(b->DameNumBotones(), 1u);
        EXPECT_EQ(video.dibujos, c.dibujos);
    }
}

TEST_F(Botones, SliderShortFormsDrawNoPressedPiece) {
    b->SetMode(1);
    b->DrawHBar(100, 50, 200, 60, 11, 5, 5, Click, 0, nullptr);
    // With handle 0 there is no fader picture, only the pressed piece, and the short form has no
    // page bitmap to take it from. This call therefore draws nothing.
    b->DrawVBar(10, 100, 30, 300, 5, 0, 2, Click, 0, nullptr);
    b->DrawVBar(10, 100, 30, 300, 5, 20, 2, Click, 0, nullptr);
    const std::vector<Dibujo> esperado = {Bitmap(145, 49, kC1), Bitmap(12, 190, kFader)};
    EXPECT_EQ(video.dibujos, esperado);
}

// ---------------------------------------------------------------------------------------------
// Mouse dispatch

TEST_F(Botones, DefaultMaskActsOnlyOnAReleaseInside) {
    b->Incluye(10, 10, 50, 30, Click, nullptr);
    Presiona(20, 20);
    // Twenty ticks are more than the repeat delay, but the default mask has no held bit, so no
    // call is made.
    Mantiene(25, 20, 20);
    EXPECT_TRUE(g_llamadas.empty());
    Suelta(50, 30);  // edges are inside
    ASSERT_EQ(g_llamadas.size(), 1u);
    const C_ParamBotones& p = g_llamadas[0].p;
    EXPECT_EQ(p.soltado, 1);
    // The release reports which mouse button had made the press.
    EXPECT_EQ(p.eventoizquierdo, 1);
    EXPECT_EQ(p.eventoderecho, 0);
    EXPECT_FALSE(b->DamePulsado());

    // Pressing inside, moving out and releasing does nothing.
    Presiona(20, 20);
    Mantiene(60, 20);
    Suelta(60, 20);
    EXPECT_EQ(g_llamadas.size(), 1u);
    EXPECT_FALSE(b->DamePulsado());

    // A press outside every button captures nothing.
    Presiona(100, 100);
    EXPECT_FALSE(b->DamePulsado());
    // The release falls on the button, but the press did not, so there is nothing captured to act.
    Suelta(20, 20);
    EXPECT_EQ(g_llamadas.size(), 1u);
}

TEST_F(Botones, PressThenRepeatAfterTheDelay) {
    C_ParamBotones p;
    p.mascara = kBotonIzquierdo | kBotonIzquierdoMantenido;
    b->Incluye(10, 10, 50, 30, Click, &p);

    Presiona(20, 20);
    ASSERT_EQ(g_llamadas.size(), 1u);
    EXPECT_EQ(g_llamadas[0].p.primerframe, 1);
    EXPECT_EQ(g_llamadas[0].p.eventoizquierdo, 1);
    EXPECT_EQ(g_llamadas[0].p.flancoizquierdo, 1);
    // With no configuration the delay is 7 ticks. These seven use it up without a call, and the
    // eighth makes the first repeat.
    for (int i = 0; i < 7; ++i) Mantiene(20, 20, 1);
    EXPECT_EQ(g_llamadas.size(), 1u);
    Mantiene(20, 20, 1);
    EXPECT_EQ(g_llamadas.size(), 2u);
    EXPECT_EQ(g_llamadas[1].p.primerframe, 0);
    EXPECT_EQ(g_llamadas[1].p.flancoizquierdo, 0);
    EXPECT_EQ(g_llamadas[1].p.izquierdopulsado, 1);
    EXPECT_EQ(g_llamadas[1].p.tick, 1);
    Mantiene(20, 20, 0);  // no tick, no call
    EXPECT_EQ(g_llamadas.size(), 2u);
    Mantiene(20, 20, 3);  // one call per tick
    EXPECT_EQ(g_llamadas.size(), 5u);
    // Outside, without a drag callback and without 0x40: nothing.
    Mantiene(60, 20, 3);
    EXPECT_EQ(g_llamadas.size(), 5u);
    // The press ends here even though the mask asks for no call on release.
    Suelta(20, 20);
    EXPECT_EQ(g_llamadas.size(), 5u);  // 0x10 not set
    EXPECT_FALSE(b->DamePulsado());
}

TEST_F(Botones, RepeatDelayComesFromTheConfiguration) {
    CCfgTracker cfg;
    cfg.ticksDelayMouse = 3;
    g_pCfgTracker = &cfg;
    C_ParamBotones p;
    p.mascara = kBotonIzquierdoMantenido;
    b->Incluye(10, 10, 50, 30, Click, &p);
    Presiona(20, 20, 2);  // the press frame's ticks count down too
    Mantiene(20, 20, 1);
    EXPECT_TRUE(g_llamadas.empty());
    Mantiene(20, 20, 1);
    EXPECT_EQ(g_llamadas.size(), 1u);
    // A frame whose ticks outrun the countdown calls for the ticks left.
    Suelta(20, 20);
    Presiona(20, 20, 0);
    // The new press starts the countdown at 3 again. It takes 3 of these 5 ticks and the other 2
    // make one call each: 1 + 2 = 3.
    Mantiene(20, 20, 5);
    EXPECT_EQ(g_llamadas.size(), 3u);
}

TEST_F(Botones, SliderCallsEveryFrameWithTheMouseFractions) {
    C_ParamBotones p;
    p.mascara = kBotonIzquierdo | kBotonIzquierdoMantenido;
    b->DrawHBar(100, 50, 200, 60, 11, 5, 5, Click, 0, &p);
    // None of these frames brings a tick, yet the slider is called in each one inside it, because
    // its retardo is 0.
    Presiona(150, 55, 0);
    Mantiene(175, 60, 0);
    Mantiene(120, 52, 0);
    Mantiene(200, 50, 0);
    Mantiene(300, 50, 0);  // beyond the end, no drag, no 0x40: nothing
    ASSERT_EQ(g_llamadas.size(), 4u);
    struct Esperado {
        // The fractions are the distance from the top-left corner over the size: at (175, 60) that
        // is 75 / 100 and 10 / 10.
        float fx, fy;
        // xrel is measured from the button's left edge and dx from the point of the press, not
        // from the previous frame: at x 120 they are 120 - 100 = 20 and 120 - 150 = -30.
        int xrel, dx;
    } esperado[] = {{0.5f, 0.5f, 50, 0}, {0.75f, 1.0f, 75, 25}, {0.2f, 0.2f, 20, -30}, {1.0f, 0.0f, 100, 50}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(g_llamadas[i].p.fx, esperado[i].fx);
        EXPECT_FLOAT_EQ(g_llamadas[i].p.fy, esperado[i].fy);
        EXPECT_EQ(g_llamadas[i].p.xrel, esperado[i].xrel);
        EXPECT_EQ(g_llamadas[i].p.dx, esperado[i].dx);
        EXPECT_EQ(g_llamadas[i].p.xboton, 100);
        EXPECT_EQ(g_llamadas[i].p.yboton, 50);
        EXPECT_EQ(g_llamadas[i].p.retardo, 0);
    }
}

TEST_F(Botones, OverlappingButtonsTheFirstRegisteredWins) {
    C_ParamBotones a, z;
    a.palabra1 = 1;
    z.palabra1 = 2;
    b->Incluye(0, 0, 100, 100, Click, &a);
    b->Incluye(50, 50, 150, 150, Click, &z);
    b->Incluye(0, 0, 0, 0, Click, &z);  // a hot area on the top-left pixel, registered last
    // (75, 75) lies in both large buttons and goes to the first, while (120, 120) is only in the
    // second. (0, 0) also belongs to the first, which hides the one-pixel button behind it.
    Presiona(75, 75);
    Suelta(75, 75);
    Presiona(120, 120);
    Suelta(120, 120);
    Presiona(0, 0);
    Suelta(0, 0);
    ASSERT_EQ(g_llamadas.size(), 3u);
    EXPECT_EQ(g_llamadas[0].p.palabra1, 1);
    EXPECT_EQ(g_llamadas[1].p.palabra1, 2);
    EXPECT_EQ(g_llamadas[2].p.palabra1, 1);
}

TEST_F(Botones, APressOutlivesTheListBeingRebuilt) {
    C_ParamBotones p;
    p.palabra1 = 9;
    b->Incluye(10, 10, 50, 30, Click, &p);
    Presiona(20, 20);
    // The list can be emptied between press and release, so the pressed button is kept apart from
    // it; otherwise the release would find nothing to call.
    b->Clear();
    Suelta(20, 20);
    ASSERT_EQ(g_llamadas.size(), 1u);
    EXPECT_EQ(g_llamadas[0].p.palabra1, 9);
}

TEST_F(Botones, RightButtonMasks) {
    C_ParamBotones p;
    p.mascara = kBotonDerecho | kBotonDerechoMantenido;
    b->Incluye(10, 10, 50, 30, Click, &p);

    // A left press captures the button but calls nothing with this mask.
    Presiona(20, 20);
    Mantiene(20, 20, 5);
    Suelta(20, 20);
    EXPECT_TRUE(g_llamadas.empty());

    b->Pulsa(20, 20, false, true, false, true, 0);
    ASSERT_EQ(g_llamadas.size(), 1u);
    EXPECT_EQ(g_llamadas[0].p.eventoderecho, 1);
    EXPECT_EQ(g_llamadas[0].p.flancoderecho, 1);
    // Held: once per tick, with no countdown.
    b->Pulsa(20, 20, false, false, false, true, 2);
    EXPECT_EQ(g_llamadas.size(), 3u);
    EXPECT_EQ(g_llamadas[2].p.derechopulsado, 1);
    b->Pulsa(60, 20, false, false, false, true, 2);  // outside
    EXPECT_EQ(g_llamadas.size(), 3u);
    b->Pulsa(20, 20, false, false, false, false, 0);
    EXPECT_EQ(g_llamadas.size(), 3u);

    // Release after the right button tells so.
    C_ParamBotones s;
    b->Clear();
    b->Incluye(10, 10, 50, 30, Click, &s);
    // This record has the default mask, so the right press itself calls nothing and only the
    // release does.
    b->Pulsa(20, 20, false, true, false, true, 0);
    b->Pulsa(20, 20, false, false, false, false, 0);
    ASSERT_EQ(g_llamadas.size(), 4u);
    EXPECT_EQ(g_llamadas[3].p.eventoderecho, 1);
    EXPECT_EQ(g_llamadas[3].p.eventoizquierdo, 0);
}

TEST_F(Botones, BothButtonsPressedTogetherCallOnceAndEndThePress) {
    C_ParamBotones p;
    // Three bits could apply, but the press of both buttons makes one call and ends the press. The
    // left bit adds no second call, and the release bit finds no press left.
    p.mascara = kBotonAmbos | kBotonSoltado | kBotonIzquierdo;
    b->Incluye(10, 10, 50, 30, Click, &p);
    b->Pulsa(20, 20, true, true, true, true, 0);
    ASSERT_EQ(g_llamadas.size(), 1u);
    EXPECT_EQ(g_llamadas[0].p.dentro, 1);
    EXPECT_EQ(g_llamadas[0].p.primerframe, 1);
    EXPECT_FALSE(b->DamePulsado());
    b->Pulsa(20, 20, false, false, false, false, 0);  // the press already ended
    EXPECT_EQ(g_llamadas.size(), 1u);

    // Without 0x20 the press ends silently.
    C_ParamBotones q;
    b->Clear();
    b->Incluye(10, 10, 50, 30, Click, &q);
    // The default mask does ask for a call on release, but the press is already over when the
    // release comes.
    b->Pulsa(20, 20, true, true, true, true, 0);
    EXPECT_FALSE(b->DamePulsado());
    b->Pulsa(20, 20, false, false, false, false, 0);
    EXPECT_EQ(g_llamadas.size(), 1u);
}

TEST_F(Botones, HeldOutsideCallsTheDragCallback) {
    C_ParamBotones p;
    p.mascara = kBotonIzquierdoMantenido;
    b->Incluye(10, 10, 50, 30, Click, Arrastre, &p);
    Presiona(20, 20, 7);  // countdown spent at once
    // Still inside the button, so the tick goes to Click and not to the drag callback.
    Mantiene(30, 25, 1);
    // Outside, each of the two ticks calls the drag callback: 1 + 2 = 3 calls in all.
    Mantiene(80, 40, 2);
    ASSERT_EQ(g_llamadas.size(), 3u);
    EXPECT_FALSE(g_llamadas[0].arrastre);
    EXPECT_TRUE(g_llamadas[1].arrastre);
    EXPECT_TRUE(g_llamadas[2].arrastre);
    EXPECT_EQ(g_llamadas[1].x, 80);
    EXPECT_EQ(g_llamadas[1].y, 40);
    EXPECT_EQ(g_llamadas[1].pos.x1, 10);
    EXPECT_EQ(g_llamadas[1].pos.y2, 30);
    // Measured from the press at (20, 20): 80 - 20 = 60 across and 40 - 20 = 20 down.
    EXPECT_EQ(g_llamadas[1].p.dx, 60);
    EXPECT_EQ(g_llamadas[1].p.dy, 20);
    EXPECT_EQ(g_llamadas[1].p.xrel, 70);
    // The fraction is limited to 1 although xrel is not: 70 over a width of 40 would be 1.75.
    EXPECT_FLOAT_EQ(g_llamadas[1].p.fx, 1.0f);
}

TEST_F(Botones, Bit0x40KeepsCallingOutsideWithoutADragCallback) {
    C_ParamBotones p;
    p.mascara = kBotonIzquierdoMantenido | kBotonFuera;
    b->Incluye(10, 10, 50, 30, Click, &p);
    Presiona(20, 20, 7);
    Mantiene(80, 40, 2);
    EXPECT_EQ(Clicks(), 2u);

    // A drag callback takes precedence over 0x40.
    b->Clear();
    // Clear empties the list but does not end a press, so the one still held from the first half
    // is released here.
    Suelta(0, 0);
    g_llamadas.clear();
    b->Incluye(10, 10, 50, 30, Click, Arrastre, &p);
    Presiona(20, 20, 7);
    Mantiene(80, 40, 2);
    ASSERT_EQ(g_llamadas.size(), 2u);
    EXPECT_TRUE(g_llamadas[0].arrastre);
}

TEST_F(Botones, BothHeldRepeatsAfterTheDelayAndDragsOutside) {
    C_ParamBotones p;
    p.mascara = kBotonAmbosMantenidos;
    b->Incluye(10, 10, 50, 30, Click, Arrastre, &p);
    // The left button goes down alone and the right joins a frame later; the two still count as
    // both held.
    Presiona(20, 20, 0);
    b->Pulsa(20, 20, false, true, true, true, 6);  // countdown 7 -> 1
    EXPECT_TRUE(g_llamadas.empty());
    b->Pulsa(20, 20, false, false, true, true, 3);  // 1 tick runs it out, 2 call
    EXPECT_EQ(Clicks(), 2u);
    b->Pulsa(90, 20, false, false, true, true, 1);
    ASSERT_EQ(g_llamadas.size(), 3u);
    EXPECT_TRUE(g_llamadas[2].arrastre);
}

TEST_F(Botones, NullCallbacksAndBogusInputNeverCrashOrHang) {
    C_ParamBotones p;
    // Sets the low eight bits, so the press, held, release, both and outside paths are all tried
    // with null callbacks.
    p.mascara = 0xFF;
    b->Incluye(10, 10, 50, 30, nullptr, nullptr, &p);
    b->Incluye(0, 0, 0, 0, nullptr, nullptr, nullptr);
    for (int i = 0; i < 2; ++i) {
        // The first pass presses inside the large button and the second on the one-pixel button at
        // the origin; adding 100 to x leaves either of them.
        const int x = i ? 0 : 20;
        b->Pulsa(x, x, true, false, true, false, 100);
        b->Pulsa(x + 100, x, false, false, true, false, 0xFFFFFFFFu);
        b->Pulsa(x + 100, x, false, true, true, true, 1);
        b->Pulsa(x + 100, x, false, false, true, true, 50);
        b->Pulsa(x, x, false, false, false, true, 50);
        b->Pulsa(x, x, false, false, false, false, 0);
        b->Pulsa(x, x, true, true, true, true, 0);
        b->Pulsa(x, x, false, false, false, false, 0);
    }
    EXPECT_FALSE(b->DamePulsado());

    // A bogus tick count makes a bounded number of calls.
    C_ParamBotones q;
    q.mascara = kBotonIzquierdoMantenido;
    b->Clear();
    b->Incluye(10, 10, 50, 30, Click, &q);
    Presiona(20, 20, 0);
    Mantiene(20, 20, 0xFFFFFFFFu);
    // Only the bounds matter here: the call still happens, and a huge tick count cannot keep the
    // loop running.
    EXPECT_LE(g_llamadas.size(), 10u);
    EXPECT_GE(g_llamadas.size(), 1u);

    // A button without width or height gives fractions 0.
    b->Clear();
    Suelta(0, 0);
    g_llamadas.clear();
    // Both edges count as inside, so this button is one pixel and can be clicked, but its width
    // and height are 0 and the fractions must not divide by them.
    b->Incluye(5, 5, 5, 5, Click, nullptr);
    Presiona(5, 5);
    Suelta(5, 5);
    ASSERT_EQ(g_llamadas.size(), 1u);
    EXPECT_EQ(g_llamadas[0].p.fx, 0.0f);
    EXPECT_EQ(g_llamadas[0].p.fy, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Typing into the edited text

TEST_F(Botones, TypedCharacters) {
    // These two lengths sit on either side of the limit: a text of 23 accepts one more character,
    // while one of 24 ignores it and can only be shortened.
    const std::string largo23(23, 'a');
    const std::string largo24(24, 'a');
    struct Caso {
        std::string antes;
        // Unsigned, so codes from 160 up do not turn negative. The cases probe the edges of what
        // is accepted: 32, 126, 160 and 255 are added, 8 deletes the last character, and 31, 127,
        // 128 and 159 change nothing.
        unsigned char tecla;
        std::string despues;
    } casos[] = {
        {"", 'a', "a"},
        {"ab", 'Z', "abZ"},
        {"ab", ' ', "ab "},
        {"ab", '~', "ab~"},
        {"ab", 8, "a"},
        {"", 8, ""},
        {largo23, 'x', largo23 + "x"},
        {largo24, 'x', largo24},
        {largo24, 8, largo23},
        {"ab", 9, "ab"},
        {"ab", 10, "ab"},
        {"ab", 13, "ab"},
        {"ab", 27, "ab"},
        {"ab", 0, "ab"},
        {"ab", 31, "ab"},
        {"ab", 127, "ab"},
        {"ab", 128, "ab"},
        {"ab", 159, "ab"},
        {"ab", 160, "ab\xA0"},
        {"ab", 200, "ab\xC8"},
        {"ab", 255, "ab\xFF"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.antes + " + " + std::to_string(c.tecla));
        char buffer[C_Botones::kMaxEditado + 1] = {};
        // The extra byte is the terminating zero. The longest case has 24 characters and needs 25
        // bytes.
        std::memcpy(buffer, c.antes.c_str(), c.antes.size() + 1);
        b->EmpiezaEdicion(buffer);
        b->TeclaEditada(c.tecla);
        EXPECT_EQ(std::string(buffer), c.despues);
        // The buffer belongs to this turn of the loop and the toolkit holds its address, so
        // editing ends before the buffer goes away.
        b->TerminaEdicion();
    }
}

TEST_F(Botones, TypingWithoutAnEditedFieldChangesNothing) {
    char buffer[C_Botones::kMaxEditado + 1] = "ab";
    b->EmpiezaEdicion(buffer);
    // From here the toolkit must have let go of the buffer: neither a character nor a backspace
    // may reach it.
    b->TerminaEdicion();
    b->TeclaEditada('c');
    b->TeclaEditada(8);
    EXPECT_STREQ(buffer, "ab");
}

}  // namespace
