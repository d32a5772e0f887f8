#include "pages/multifx.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "plugins/host/plugin.h"
#include "tests/pages/entorno_prueba.h"

namespace {

constexpr int kPaginaMultiFX = 12;

// An effect with n parameters named "P0", "P1"...; it tells when it is ended and destroyed.
class EfectoPrueba : public CEffect {
public:
    explicit EfectoPrueba(int n = 0, std::string nombre = "Echo") : valores(n, 0.0f), nombre(std::move(nombre)) {
        for (int i = 0; i < n; i++) nombres.push_back("P" + std::to_string(i));
    }
    ~EfectoPrueba() override {
        if (destruido) *destruido = true;
    }
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override { return 0; }
    void UnInit() override {}
    const char* GetPath() override { return ""; }
    const char* GetName() override { return nombre.c_str(); }
    int GetNumParams() override { return static_cast<int>(valores.size()); }
    const char* GetParamName(int i) override { return nombres[static_cast<size_t>(i)].c_str(); }
    const char* GetParamDisplay(int i) override {
        std::snprintf(display, sizeof display, "%.3f", static_cast<double>(valores[static_cast<size_t>(i)]));
        return display;
    }
    const char* GetParamLabel(int) override { return "dB"; }
    void SetParameter(int i, float v) override { valores[static_cast<size_t>(i)] = v; }
    float GetParameter(int i) override { return valores[static_cast<size_t>(i)]; }
    bool IsStereoIn() override { return estereoentrada; }
    bool IsStereoOut() override { return estereosalida; }
    bool HasEditor() override { return editor; }

    std::vector<float> valores;
    std::vector<std::string> nombres;
    std::string nombre;
    char display[32] = {};
    bool estereoentrada = false, estereosalida = false, editor = false;
    bool* destruido = nullptr;
};

// Row r's controls: "-", "+" and a point inside the value bar at fraction f.
int YFila(int r) { return 309 + 20 * r + 8; }
constexpr int kXMenos = 375;
constexpr int kXMas = 495;
int XBarra(float f) { return 386 + static_cast<int>(f * 105.0f); }
constexpr int kXScroll = 525;
constexpr int kYScrollMenos = 312;
constexpr int kYScrollMas = 583;

class RackEfectos : public EntornoPrueba {
protected:
    void SetUp() override {
        EntornoPrueba::SetUp();
        e->ShowMenu(kPaginaMultiFX);
        ASSERT_TRUE(e->EsVisible(kPaginaMultiFX));
        m_pEditor->PonTipoEditorPlugin(-1);
        Frame();
    }
    void TearDown() override {
        m_pEditor->PonEditorPluginAbierto(false);
        EntornoPrueba::TearDown();
    }

    C_Mixer* Mixer() { return m_pSndPlayer->DameMixer(); }
    EfectoPrueba* Efecto(int slot, int n, const std::string& nombre = "Echo") {
        auto* ef = new EfectoPrueba(n, nombre);
        Mixer()->SetEffect(slot, ef);
        Frame();
        return ef;
    }

    // The button of the last frame whose rectangle contains (x, y), first registered wins.
    const C_ParamBotones* BotonEn(int x, int y) const {
        for (uint32_t i = 0; i < botones.DameNumBotones(); i++) {
            const C_PosBoton& r = botones.DamePosBoton(static_cast<int>(i));
            if (x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2) return &botones.DameParams(static_cast<int>(i));
        }
        return nullptr;
    }
    bool Control(int x, int y) const { return BotonEn(x, y) != nullptr; }
    // One frame whose blits alone are recorded.
    void FrameLimpio() {
        video->blits.clear();
        Frame();
    }
    // The parameter row r's "-" button names, or -1 without a row.
    int ParametroFila(int r) const {
        const C_ParamBotones* b = BotonEn(kXMenos, YFila(r));
        return b ? b->palabra2 : -1;
    }
    // The left button held on (x, y) for `frames` frames, then released.
    void Manten(int x, int y, int frames, bool derecho = false) {
        Frame();
        for (int i = 0; i < frames; i++) Raton(x, y, !derecho, derecho);
        Raton(x, y, false, false);
    }
    // Screen pixels of the name line.
    std::vector<uint32_t> LineaNombre() const {
        std::vector<uint32_t> px;
        for (int y = 287; y < 309; y++)
            for (int x = 48; x < 800; x++) px.push_back(video->Pixel(x, y));
        return px;
    }
    // Blits of the pressed-look background's piece at (x, y) of size w x h in one new frame.
    int Piezas(int x, int y, int w, int h) {
        FrameLimpio();
        int n = 0;
        for (const auto& b : video->BlitsDe(static_cast<int>(GetBitmapID(36, false))))
            if (b.que == "trozotam" && b.x == x && b.y == y && b.w == w && b.h == h) ++n;
        return n;
    }
    // Where the slider knob (skin "C1") was drawn in the last frame at row y (y1 - 1).
    std::vector<int> AsasEn(int y) const {
        std::vector<int> xs;
        for (const auto& b : video->BlitsDe(static_cast<int>(GetBitmapID(190, false))))
            if (b.y == y) xs.push_back(b.x);
        return xs;
    }
};

TEST_F(RackEfectos, AnEmptySlotShowsNoEffectAndIgnoresEveryControl) {
    const std::vector<uint32_t> vacio = LineaNombre();
    EXPECT_FALSE(Control(kXMenos, YFila(0)));
    EXPECT_FALSE(Control(445, 260));  // no " Edit "
    EXPECT_TRUE(Control(kXScroll, kYScrollMenos));
    EXPECT_TRUE(Control(kXScroll, kYScrollMas));
    EXPECT_TRUE(Control(528, 450));   // scroll bar
    EXPECT_TRUE(Control(450, 290));   // "Delete"
    EXPECT_EQ(Piezas(284, 250, 48, 16) + Piezas(284, 265, 48, 16), 0);

    // The scroll controls and "Delete" do nothing harmful without an effect.
    Click(kXScroll, kYScrollMas);
    Manten(528, 570, 2);
    Click(450, 290);
    Frame();
    EXPECT_EQ(m_pEditor->DameActualParamEffect(), 0);
    EXPECT_EQ(Mixer()->GetEffect(0), nullptr);

    // An effect whose name is "No Effect" prints exactly what the empty slot printed; another
    // name prints something else.
    Efecto(0, 0, "No Effect");
    EXPECT_EQ(LineaNombre(), vacio);
    Efecto(0, 0, "Echo");
    EXPECT_NE(LineaNombre(), vacio);
}

TEST_F(RackEfectos, TheNameLineIsCutAtFortyEightCharacters) {
    const std::string largo(70, 'W');
    Efecto(0, 0, largo.substr(0, 48));
    const std::vector<uint32_t> corto = LineaNombre();
    Efecto(0, 0, largo);
    EXPECT_EQ(LineaNombre(), corto);
}

// A plug-in's long parameter texts keep to their columns: name, value and unit each stop before
// the next column (and the "-" button) begins.
TEST_F(RackEfectos, LongParameterTextsKeepToTheirColumns) {
    struct Largo : EfectoPrueba {
        Largo() : EfectoPrueba(1) { nombres[0] = "A parameter with a long long name"; }
        const char* GetParamDisplay(int) override { return "12345678901234567890"; }
        const char* GetParamLabel(int) override { return "decibels per octave"; }
    };
    Mixer()->SetEffect(0, new Largo);
    Frame();
    Frame();
    const int y = 311;
    EXPECT_TRUE(MuestraTexto(*video, 21, y, "A parameter wi"));
    EXPECT_TRUE(MuestraTexto(*video, 141, y, "12345678901234"));
    EXPECT_TRUE(MuestraTexto(*video, 261, y, "decibels per "));
    // Between the columns, and up to the step button, nothing of the texts.
    for (int x0 : {137, 257}) EXPECT_EQ(video->CuentaPixeles(x0, y, 4, 12, colFont2), 0) << x0;
    EXPECT_EQ(video->CuentaPixeles(367, y, 4, 12, colFont2), 0);
}

TEST_F(RackEfectos, ThreeParametersShowThreeRowsAndDoNotScroll) {
    Efecto(0, 3);
    for (int r = 0; r < 3; r++) EXPECT_EQ(ParametroFila(r), r);
    EXPECT_EQ(ParametroFila(3), -1);
    EXPECT_GT(video->CuentaPixeles(21, 311, 110, 14, colFont2), 0);
    EXPECT_EQ(video->CuentaPixeles(21, 311 + 60, 110, 14, colFont2), 0);

    Click(kXScroll, kYScrollMas);
    Frame();
    EXPECT_EQ(m_pEditor->DameActualParamEffect(), 0);
    // The scroll bar has one position: anywhere on it gives row 0.
    Manten(528, 575, 2);
    Frame();
    EXPECT_EQ(m_pEditor->DameActualParamEffect(), 0);
}

TEST_F(RackEfectos, TwentyParametersScrollToRowEight) {
    Efecto(0, 20);
    for (int i = 0; i < 12; i++) Click(kXScroll, kYScrollMas);
    Frame();
    EXPECT_EQ(m_pEditor->DameActualParamEffect(), 8);
    for (int r = 0; r < 12; r++) EXPECT_EQ(ParametroFila(r), 8 + r) << r;
    EXPECT_EQ(ParametroFila(12), -1);

    // The bar maps its whole length to rows 0 .. count - 14.
    Manten(528, 576, 2);
    Frame();
    EXPECT_EQ(m_pEditor->DameActualParamEffect(), 6);
    EXPECT_EQ(ParametroFila(13), 19);
    Manten(528, 323, 2);
    Frame();
    EXPECT_EQ(m_pEditor->DameActualParamEffect(), 0);

    Click(kXScroll, kYScrollMas);
    Click(kXScroll, kYScrollMenos);
    Click(kXScroll, kYScrollMenos);
    Frame();
    EXPECT_EQ(m_pEditor->DameActualParamEffect(), 0);
}

// "+" scrolls to count - 12 while the bar's last position is count - 14.
TEST_F(RackEfectos, TheScrollHandleStaysInsideTheBarForAFirstRowPastItsEnd) {
    Efecto(0, 20);
    for (int i = 0; i < 8; i++) Click(kXScroll, kYScrollMas);
    FrameLimpio();
    EXPECT_EQ(m_pEditor->DameActualParamEffect(), 8);
    int piezas = 0;
    for (const auto& b : video->BlitsDe(static_cast<int>(GetBitmapID(36, false)))) {
        if (b.que != "trozotam" || b.x != 521) continue;
        ++piezas;
        EXPECT_GE(b.y, 323);
        EXPECT_LE(b.y + b.h, 576);
    }
    EXPECT_EQ(piezas, 1);
}

TEST_F(RackEfectos, StepButtonsMoveByAThousandthAndStopAtTheEnds) {
    EfectoPrueba* ef = Efecto(0, 3);
    ef->valores = {0.5f, 0.9995f, 0.0005f};

    Click(kXMas, YFila(0));
    EXPECT_NEAR(ef->valores[0], 0.501f, 1e-6);
    Click(kXMenos, YFila(0));
    Click(kXMenos, YFila(0));
    EXPECT_NEAR(ef->valores[0], 0.499f, 1e-6);

    // Held, they repeat; the value never leaves 0..1.
    Manten(kXMas, YFila(1), 30);
    EXPECT_FLOAT_EQ(ef->valores[1], 1.0f);
    Manten(kXMenos, YFila(2), 30);
    EXPECT_FLOAT_EQ(ef->valores[2], 0.0f);

    // The right button held repeats too.
    Manten(kXMas, YFila(0), 10, true);
    EXPECT_GT(ef->valores[0], 0.5f);
}

TEST_F(RackEfectos, TheValueBarSetsTheFractionUnderThePointerAndShowsTheValue) {
    EfectoPrueba* ef = Efecto(0, 2);
    Manten(XBarra(0.25f), YFila(1) + 1, 2);
    EXPECT_NEAR(ef->valores[1], 0.25f, 0.01f);
    EXPECT_FLOAT_EQ(ef->valores[0], 0.0f);
    // Held beyond the bar's right end it keeps following, at 1.
    Frame();
    Raton(XBarra(0.5f), YFila(1) + 1, true);
    Raton(700, YFila(1) + 1, true);
    Raton(700, YFila(1) + 1, false);
    EXPECT_FLOAT_EQ(ef->valores[1], 1.0f);

    // Knob at x1 + (105 - 21) x trunc(v x 512) / 511.
    ef->valores = {0.5f, 0.0f};
    FrameLimpio();
    EXPECT_EQ(AsasEn(309), std::vector<int>{386 + 84 * 256 / 511});
    EXPECT_EQ(AsasEn(329), std::vector<int>{386});
}

TEST_F(RackEfectos, ValuesOutsideZeroToOneAreShownAtTheNearerEnd) {
    EfectoPrueba* ef = Efecto(0, 3);
    ef->valores = {std::numeric_limits<float>::quiet_NaN(), 7.0f, -3.0f};
    FrameLimpio();
    EXPECT_EQ(AsasEn(309), std::vector<int>{386});
    EXPECT_EQ(AsasEn(329), std::vector<int>{386 + 84});
    EXPECT_EQ(AsasEn(349), std::vector<int>{386});
}

TEST_F(RackEfectos, AnEffectWithItsOwnEditorShowsEditInsteadOfTheRows) {
    EfectoPrueba* ef = Efecto(0, 5);
    ef->editor = true;
    Frame();
    EXPECT_EQ(ParametroFila(0), -1);
    EXPECT_TRUE(Control(450, 260));
    EXPECT_EQ(Piezas(423, 252, 16, 16), 1);
    Click(450, 260);
    EXPECT_TRUE(m_pEditor->DameEditorPluginAbierto());
    EXPECT_EQ(m_pEditor->DameTipoEditorPlugin(), C_Editor::kPluginEfecto);

    // Without its editor the rows come back and nothing asks for the window.
    m_pEditor->PonEditorPluginAbierto(false);
    ef->editor = false;
    Frame();
    EXPECT_EQ(ParametroFila(0), 0);
    EXPECT_EQ(Piezas(423, 252, 16, 16), 0);
    C_ParamBotones p;
    ActivaEditorEfectoMultiFX(&p);
    EXPECT_FALSE(m_pEditor->DameEditorPluginAbierto());
}

TEST_F(RackEfectos, StereoLampsFollowTheEffect) {
    EfectoPrueba* ef = Efecto(0, 1);
    struct Caso {
        bool entrada, salida;
    } casos[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Caso& c : casos) {
        ef->estereoentrada = c.entrada;
        ef->estereosalida = c.salida;
        EXPECT_EQ(Piezas(284, 250, 48, 16), c.entrada ? 1 : 0);
        EXPECT_EQ(Piezas(284, 265, 48, 16), c.salida ? 1 : 0);
    }
}

TEST_F(RackEfectos, DeleteEmptiesTheCurrentSlotOnTheNextFrame) {
    bool uno = false, cinco = false;
    Efecto(0, 2)->destruido = &uno;
    Efecto(4, 2)->destruido = &cinco;
    m_pEditor->PonSubFXActual(5);
    Frame();
    EXPECT_EQ(m_pEditor->DameActualEffect(), 4);
    Click(450, 290);
    Frame();
    EXPECT_EQ(Mixer()->GetEffect(4), nullptr);
    EXPECT_TRUE(cinco);
    EXPECT_NE(Mixer()->GetEffect(0), nullptr);
    EXPECT_FALSE(uno);
    EXPECT_EQ(ParametroFila(0), -1);
}

TEST_F(RackEfectos, ExitClosesThePage) {
    Click(730, 580);
    EXPECT_FALSE(e->EsVisible(kPaginaMultiFX));
    Menu1MultiFX(nullptr);
    EXPECT_TRUE(e->EsVisible(kPaginaMultiFX));
}

TEST_F(RackEfectos, CallbacksWithoutAnEffectOrWithParametersOutOfRangeDoNothing) {
    C_ParamBotones p;
    for (int palabra2 : {-1, 0, 3, 1000}) {
        p.palabra2 = palabra2;
        for (int dir : {0, 1}) {
            p.palabra1 = dir;
            IncDecParmEfMultiFX(&p);
        }
        p.fx = 0.7f;
        PonParmEfMultiFX(&p);
    }
    p.fy = 1.0f;
    PonActualParmEfMultiFX(&p);
    EXPECT_EQ(m_pEditor->DameActualParamEffect(), 0);

    EfectoPrueba* ef = Efecto(0, 3);
    for (int palabra2 : {-1, 3, 1000}) {
        p.palabra2 = palabra2;
        IncDecParmEfMultiFX(&p);
        PonParmEfMultiFX(&p);
    }
    EXPECT_EQ(ef->valores, std::vector<float>(3, 0.0f));
    for (FuncBoton f : {IncDecParmEfMultiFX, PonParmEfMultiFX, IncDecActualParmEfMultiFX, PonActualParmEfMultiFX})
        EXPECT_EQ(f(nullptr), 0);
}

}  // namespace
