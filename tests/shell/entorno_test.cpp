/*
 * Drives the tracker's environment through its start, frames, input, dialogs and shutdown against
 * a fake screen, fake input and a fake clock, and checks what reaches the screen and the shared
 * globals. The fixture writes two small packs and leaves the environment unstarted, so a test that
 * needs loaded surfaces or a running screen calls Arranca first. Graba swaps in a page that
 * records the calls a frame makes on it, and Raton feeds one mouse reading at a time. Button
 * clicks work on the list that the last drawn frame registered, hence the repeated pattern of
 * drawing, pressing and releasing. Much of the state is global (bitmap table, button list,
 * configuration, alert texts), so tests put back what would outlast them. The final test exercises
 * the fake screen on its own.
 */
#include "shell/entorno.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assets/gen/contenido.h"
#include "assets/gen/fuentes.h"
#include "assets/gen/packwriter.h"
#include "assets/gen/tgawriter.h"
#include "engine/cancion.h"
#include "engine/instrumento.h"
#include "engine/sndplayer.h"
#include "pages/paginas.h"
#include "platform/superfile.h"
#include "shell/cfgtracker.h"
#include "shell/editor.h"
#include "shell/gmain.h"
#include "tests/pages/entorno_prueba.h"
#include "tests/platform/fake/fake_video.h"
#include "tests/platform/pruebas_ficheros.h"

namespace {

// Colours of the test skin, as the fake screen packs them (0x00RRGGBB).
constexpr uint32_t kColorPattern = 0x00204060;
// The background, key, mark and pointer colours all differ, so one pixel read back from a surface
// is enough to tell which picture it came from.
constexpr uint32_t kColorInstrEd = 0x00808080;
constexpr uint32_t kColorBlanca = 0x00F0F0F0;
constexpr uint32_t kColorNegra = 0x00101018;
constexpr uint32_t kColorRec = 0x00E02020;
constexpr uint32_t kColorCargando = 0x00305070;
constexpr uint32_t kColorPuntero = 0x00FFFF00;
constexpr uint32_t kColorCarga = 0x00405060;  // the loading picture

// Splits 0x00RRGGBB into its three channels for Rect: 0x00204060 gives red 0x20, green 0x40 and
// blue 0x60. The top byte is dropped by the shifts and masks.
std::vector<uint8_t> Lleno(int w, int h, uint32_t color) {
    CLienzo l(w, h);
    l.Rect(0, 0, w, h, (color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
    return l.TGA(24);
}

// A skin colour is stored as a one-pixel picture: Color(0x11, 0x22, 0x33) must come back from
// LoadColors as 0x00112233.
std::vector<uint8_t> Color(uint8_t r, uint8_t g, uint8_t b) {
    CLienzo l(1, 1);
    l.Pon(0, 0, r, g, b);
    return l.TGA(24);
}

// Small packs of their own, so the tests do not depend on how the default skin looks.
std::vector<uint8_t> PackSkin() {
    // The sizes here are part of the expectations further down: changing a width or height means
    // changing the tests that read it back. Pictures left out are used too, since bitmap 41 has to
    // cope with its file being absent.
    CPackWriter w;
    w.Anyade(kEntradaVersionSkin, {'v'});
    w.Anyade("skin\\Colors\\font1.tga", Color(0x11, 0x22, 0x33));
    w.Anyade("skin\\Colors\\font2.tga", Color(0x9C, 0xC8, 0xF0));
    w.Anyade("skin\\Colors\\font3.tga", Color(0xF0, 0xC0, 0x50));
    w.Anyade("skin\\Colors\\lines.tga", Color(0x60, 0xD0, 0x80));
    w.Anyade("skin\\Colors\\points.tga", Color(0xF0, 0x60, 0x50));
    w.Anyade("skin\\Colors\\Selection.tga", Color(0x30, 0x48, 0x70));
    w.Anyade("skin\\Fonts\\Std.tga", FuenteTGA(8));
    w.Anyade("skin\\BGrounds\\Pattern.tga", Lleno(40, 30, kColorPattern));
    w.Anyade("skin\\BGrounds\\InstrEd.tga", Lleno(800, 300, kColorInstrEd));
    w.Anyade("skin\\BGrounds\\Loading.tga", Lleno(240, 40, kColorCargando));
    // Key sizes fix the piano's geometry: white keys sit 14 pixels apart, and a 9 x 25 black key
    // placed at (17, 264) ends at (25, 288).
    w.Anyade("skin\\Misc\\whitek.tga", Lleno(14, 40, kColorBlanca));
    w.Anyade("skin\\Misc\\blackk.tga", Lleno(9, 25, kColorNegra));
    w.Anyade("skin\\Misc\\REC.tga", Lleno(20, 6, kColorRec));
    // 64 wide because the mute pictures are cut from it by division: id 83 gets 64 / 1 = 64 pixels
    // and id 114 gets 64 / 32 = 2.
    w.Anyade("skin\\Misc\\chanmut.tga", Lleno(64, 8, 0x00FFFFFF));
    w.Anyade("skin\\Buttons\\rw\\00.tga", Lleno(16, 16, 0x00010203));
    // One row taller than 00.tga, so that the height alone proves which of the two knob files was
    // loaded.
    w.Anyade("skin\\Buttons\\rw\\63.tga", Lleno(16, 17, 0x00010203));
    return w.Construye();
}

std::vector<uint8_t> PackDatos() {
    CPackWriter w;
    // As large as the screen, so a finished closing wipe can be checked by counting 800 * 600
    // pixels of this colour.
    w.Anyade("data\\loading.tga", Lleno(800, 600, kColorCarga));
    w.Anyade("data\\rect.tga", Lleno(8, 8, 0x00C0C0C0));
    w.Anyade("data\\mouse.tga", Lleno(11, 20, kColorPuntero));
    // The odd size 33 x 44 appears in no other picture of either pack, which lets a test prove
    // that id 47 was read from this one.
    w.Anyade("data\\aboutgfx.tga", Lleno(33, 44, 0x00ABCDEF));
    return w.Construye();
}

// A page that writes down what the frame asked of it.
struct Llamada {
    // Holds "fon", "gra" or "tex", after the drawing method that was called; the other fields are
    // the state at the moment of that call.
    std::string que;
    bool fuentesbloqueadas;
    int modo;
    bool pantallabloqueada;
    // Empty both when no field is being edited and when the edited text is itself empty; the two
    // cases cannot be told apart here.
    std::string editado;
};

// Each drawing method appends one record to a list owned by the test, so the order of the records
// is the order of the calls. Both pointers are borrowed and must outlive the page.
class PaginaGrabadora : public CEnvMenu {
public:
    explicit PaginaGrabadora(std::vector<Llamada>* l, CFakeVideo* v) : llamadas(l), video(v) {}
    void DrawFon() override { Anota("fon"); }
    void DrawGra() override { Anota("gra"); }
    void DrawTex() override { Anota("tex"); }
    // Counts instead of recording, so that a restart can be checked for not initialising the page
    // a second time.
    void Init() override { ++inits; }
    int inits = 0;
    // A button the page registers in DrawFon, covering (x1, y1)..(x2, y2).
    bool conboton = false;
    C_PosBoton boton;
    // Static because the button callback is a plain function with no page to refer to. It
    // therefore survives from test to test, and SetUp clears it.
    static int pulsaciones;

private:
    // Takes the snapshot first and registers the button afterwards, and does so in the background
    // pass alone; registering in both "gra" passes as well would put the button in the list
    // several times per frame.
    void Anota(const char* que) {
        // The edited text is asked for only while an edit is running; otherwise the null is turned
        // into an empty string below, because a std::string must not be built from a null pointer.
        const char* t = botones.Editando() ? botones.TextoEditado() : nullptr;
        llamadas->push_back({que, GMain::FontStd.GetLock(), botones.GetMode(), video->bloqueada, t ? t : ""});
        if (std::string(que) == "fon" && conboton)
            botones.Incluye(boton.x1, boton.y1, boton.x2, boton.y2, Cuenta, nullptr);
    }
    // Has the signature the button list expects and ignores its parameters, since the page
    // registers it with a null parameter block.
    static int Cuenta(C_ParamBotones*) {
        ++pulsaciones;
        return 0;
    }
    std::vector<Llamada>* llamadas;
    CFakeVideo* video;
};
int PaginaGrabadora::pulsaciones = 0;

// The environment on small packs of its own, so the tests do not depend on how the default skin
// looks; each test starts it (Arranca) when it needs it started.
class Entorno : public EntornoPrueba {
protected:
    void SetUp() override {
        PaginaGrabadora::pulsaciones = 0;
        EntornoPrueba::SetUp();
    }
    // Writes the pack into the test's directory on request and hands back its path, so the
    // environment reads real files through its normal loading code.
    std::string RutaSkin() override { return dir.Escribe("skin.vqs", PackSkin()); }
    std::string RutaDatos() override { return dir.Escribe("datos.dat", PackDatos()); }
    // Keeps the bitmap table empty until a test asks for something, which tests that count
    // surfaces or look at first-time loading rely on.
    bool ArrancaAlEmpezar() override { return false; }

    // Puts a recording page in place of page i.
    PaginaGrabadora* Graba(int i) {
        // The test keeps using the returned pointer after the environment has taken the page, and
        // does not delete it.
        auto* p = new PaginaGrabadora(&llamadas, video);
        EXPECT_TRUE(e->SustituyePagina(i, p));
        return p;
    }
    std::vector<int> PaginasVisibles() const {
        // Collects the page numbers in ascending order, so the expected lists have to be written
        // sorted.
        std::vector<int> v;
        for (int i = 0; i < C_EntornoTracker::kNumPaginas; ++i)
            if (e->EsVisible(i)) v.push_back(i);
        return v;
    }
    // One frame of mouse input at (x, y) with the left button as given.
    void Raton(int x, int y, bool izquierdo, bool derecho = false) {
        // A press or release is recognised by comparison with the reading before, so a full click
        // takes two calls: one with the button down and one with it up.
        input->raton = {x, y, izquierdo, derecho};
        e->ActualizaRaton();
    }

    std::vector<Llamada> llamadas;
};

// ---------------------------------------------------------------------------------------------
// Pages and their sections

TEST_F(Entorno, BuildsTheTwentyFourPagesWithTheirSectionsAndStartLayout) {
    // Indexed by page number. A section can hold several pages, and even two visible ones at once:
    // pages 4 and 8 of the start layout both belong to section 5.
    const int secciones[] = {2, 4, 3, 3, 5, 2, 6, 2, 5, 4, 1, 2, 2, 2, 4, 1, 1, 2, 3, 1, 4, 2, 7, 2};
    for (int i = 0; i < C_EntornoTracker::kNumPaginas; ++i) {
        ASSERT_NE(e->DamePagina(i), nullptr) << i;
        EXPECT_EQ(e->DamePagina(i)->section, secciones[i]) << "page " << i;
        // No page has been drawn yet. DrawFon is what fills in the origin and the pressed bitmap,
        // so both still carry -1.
        EXPECT_EQ(e->DamePagina(i)->xorigen, -1);
        EXPECT_EQ(e->DamePagina(i)->bitmappulsado, -1);
    }
    EXPECT_EQ(PaginasVisibles(), (std::vector<int>{0, 1, 2, 4, 6, 8}));
    EXPECT_NE(dynamic_cast<CEnvMenuPattern*>(e->DamePagina(0)), nullptr);
    EXPECT_NE(dynamic_cast<CEnvMenuExit*>(e->DamePagina(22)), nullptr);
    EXPECT_NE(dynamic_cast<CEnvMenuSynth*>(e->DamePagina(23)), nullptr);
    // Valid numbers run from 0 to 23; one step beyond either end must give null rather than a read
    // outside the table.
    EXPECT_EQ(e->DamePagina(-1), nullptr);
    EXPECT_EQ(e->DamePagina(24), nullptr);
    EXPECT_EQ(e->DamePianoVoz(0), 256);
    EXPECT_EQ(e->DamePianoVoz(127), 256);
    EXPECT_EQ(e->DamePianoNota(60), 0);
}

// Runs short scripts of page operations and compares the whole set of visible pages, so a page
// wrongly left on shows up as well as one wrongly hidden. Example: page 9 is in section 4; showing
// it removes page 1 of the same section and pages 4 and 8 of section 5, but keeps 2 and 6, giving
// {0, 2, 6, 9}.
TEST_F(Entorno, PageSwitchingFollowsTheSectionRules) {
    struct Paso {
        const char* op;
        int arg;
    };
    struct Caso {
        const char* nombre;
        std::vector<Paso> pasos;
        std::vector<int> visibles;
    };
    // Each row holds a name for failure messages, the operations in order, and the pages visible
    // at the end. Rows are independent, as the layout is reset before each one.
    const std::vector<Caso> casos = {
        {"ChangeMenu on the visible pattern page leaves section 2 empty", {{"change", 0}}, {1, 2, 4, 6, 8}},
        {"ChangeMenu twice brings it back", {{"change", 0}, {"change", 0}}, {0, 1, 2, 4, 6, 8}},
        {"sample editor activated from the instrument editor",
         {{"show", 5}, {"activa", 7}},
         {1, 2, 4, 6, 7, 8}},
        {"configuration replaces the whole upper area", {{"activa", 10}}, {0, 10}},
        {"disk page takes section 3 and its neighbours", {{"show", 3}}, {0, 3, 6}},
        {"closing the disk page restores section 3's layout", {{"show", 3}, {"change", 3}}, {0, 1, 2, 4, 6, 8}},
        {"about page in section 4", {{"show", 9}}, {0, 2, 6, 9}},
        {"advanced edit takes the areas below section 1 but the list", {{"show", 18}}, {0, 6, 18}},
        {"ShowMenu of a visible page does nothing", {{"show", 1}}, {0, 1, 2, 4, 6, 8}},
        {"ShowSection 1 after the configuration", {{"activa", 10}, {"section", 1}}, {0, 1, 2, 4, 6, 8}},
        {"ActivaMenu of the info page restores the upper layout first", {{"show", 3}, {"activa", 4}},
         {0, 1, 2, 4, 6, 8}},
        {"the exit page leaves the others alone", {{"show", 22}}, {0, 1, 2, 4, 6, 8, 22}},
        {"HideSection 6 hides the instrument list, ShowSection 6 shows it", {{"hide", 6}}, {0, 1, 2, 4, 8}},
        {"HideSection 1 empties the upper area", {{"hide", 1}}, {0}},
        {"HideSection 5", {{"hide", 5}}, {0, 1, 2, 6}},
        {"ShowSection 5", {{"hide", 1}, {"section", 5}}, {0, 4, 8}},
        {"ShowSection 4", {{"hide", 1}, {"section", 4}}, {0, 1, 4, 8}},
        {"ShowSection 3", {{"hide", 1}, {"section", 3}}, {0, 1, 2, 4, 8}},
        {"ShowSection 2 after the mixer", {{"show", 17}, {"section", 2}}, {0, 1, 2, 4, 6, 8}},
        // Out of range: nothing changes and nothing breaks.
        {"bad page and section numbers",
         {{"show", -1}, {"show", 24}, {"change", INT_MIN}, {"activa", 99}, {"section", 0}, {"section", 8},
          {"hide", -3}, {"hide", 7}, {"section", INT_MAX}},
         {0, 1, 2, 4, 6, 8}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Sets the start layout flag by flag, without going through the section rules. Without
        // this reset a row would begin with whatever the row before left visible.
        for (int i = 0; i < C_EntornoTracker::kNumPaginas; ++i) e->PonVisible(i, i == 0 || i == 1 || i == 2 || i == 4 || i == 6 || i == 8);
        for (const Paso& p : c.pasos) {
            // Copied into a std::string so that == compares the text; comparing the char pointers
            // would compare addresses.
            const std::string op = p.op;
            if (op == "show") e->ShowMenu(p.arg);
            if (op == "change") e->ChangeMenu(p.arg);
            if (op == "activa") e->ActivaMenu(p.arg);
            if (op == "section") e->ShowSection(p.arg);
            if (op == "hide") e->HideSection(p.arg);
        }
        EXPECT_EQ(PaginasVisibles(), c.visibles);
    }
}

TEST_F(Entorno, FreeSectionHelpersWorkOnTheEnvironment) {
    g_section = 5;
    EXPECT_EQ(getEntornoSection(), 5);
    EntornoHideSection(1);
    EXPECT_EQ(PaginasVisibles(), (std::vector<int>{0}));
    EntornoShowSection(1);
    EXPECT_EQ(PaginasVisibles(), (std::vector<int>{0, 1, 2, 4, 6, 8}));
    // The free functions reach the environment through this global, so clearing it simulates
    // having none. It is put back before the test ends because it is shared with the rest of the
    // program.
    C_EntornoTracker* guardado = m_pEntorno;
    m_pEntorno = nullptr;
    EntornoHideSection(1);  // without an environment: nothing
    m_pEntorno = guardado;
    EXPECT_EQ(PaginasVisibles(), (std::vector<int>{0, 1, 2, 4, 6, 8}));
}

// ---------------------------------------------------------------------------------------------
// Exit dialog

TEST_F(Entorno, FuncionExitOpensTheExitQuestionAndMenuExitTogglesIt) {
    // Opening does not leave the program: it sets up the alert's type, pictures, text and two
    // answer functions, and shows page 22. The leave flag changes only once Salir is called.
    EXPECT_EQ(FuncionExit(nullptr), 1);
    EXPECT_TRUE(e->EsVisible(C_EntornoTracker::kPaginaExit));
    EXPECT_EQ(m_pEditor->DameAlertaAbierta(), 1);
    EXPECT_EQ(mensajealertatipo, 1);
    EXPECT_EQ(mensajealertabitmap, 25);
    EXPECT_EQ(mensajealertabitmapp, 26);
    EXPECT_EQ(MensajeAlertaYes, &Salir);
    // The No answer is the same function that toggles the dialog, so calling it while the dialog
    // is open closes it.
    EXPECT_EQ(MensajeAlertaNo, &MenuExit);
    EXPECT_STREQ(mensajealertastr, "           Gotta go??");
    EXPECT_FALSE(m_pEditor->DameSalir());

    EXPECT_EQ(MenuExit(nullptr), 0);
    EXPECT_FALSE(e->EsVisible(C_EntornoTracker::kPaginaExit));
    EXPECT_EQ(PaginasVisibles(), (std::vector<int>{0, 1, 2, 4, 6, 8}));

    EXPECT_EQ(Salir(nullptr), 0);
    EXPECT_TRUE(m_pEditor->DameSalir());
}

TEST_F(Entorno, ExitQuestionYesLeavesAndNoCloses) {
    Arranca();
    // Inside " Yes " (registered at (xexit + 48, yexit + 61), 7 characters wide, 20 high).
    const int sx = xexit + 48 + 10, sy = yexit + 61 + 5;
    // Inside " No  ".
    const int nx = xexit + 145 + 10, ny = yexit + 61 + 5;

    FuncionExit(nullptr);
    // The dialog's buttons can be clicked only after a frame has registered them, so a draw has to
    // come between opening the question and the press.
    e->Dibuja();
    Raton(nx, ny, true);
    e->Dibuja();
    Raton(nx, ny, false);
    // No must close the page and leave the flag alone; the second half of the test then reopens
    // the same question and answers Yes.
    EXPECT_FALSE(e->EsVisible(C_EntornoTracker::kPaginaExit));
    EXPECT_FALSE(m_pEditor->DameSalir());

    FuncionExit(nullptr);
    e->Dibuja();
    // The question is printed over the dialog's background.
    EXPECT_FALSE(video->BlitsDe(static_cast<int>(GetBitmapID(25, false))).empty());
    Raton(sx, sy, true);
    e->Dibuja();
    Raton(sx, sy, false);
    EXPECT_TRUE(m_pEditor->DameSalir());
}

TEST_F(Entorno, PagesLayTheirBackgroundAtTheirOriginAndHandOverThePressedLook) {
    // Expected background id, pressed-look id and origin for one page.
    struct Caso {
        int pagina, fondo, pulsado, x, y;
    };
    // Read {1, 3, 4, 343, 0} as: page 1 blits bitmap 3 at (343, 0), stores that point as its
    // origin and hands over bitmap 4 as its pressed look. Pages 12 and 23 share bitmaps 35 and 36.
    // Pages 8 and 22 have no row.
    const Caso casos[] = {
        {0, 13, 14, 0, 248},   {1, 3, 4, 343, 0},     {2, 5, 6, 431, 0},     {3, 9, 10, 0, 0},
        {4, 1, 2, 0, 0},       {5, 11, 12, 0, 248},   {6, 7, 8, 519, 0},     {7, 17, 18, 0, 248},
        {9, 19, 20, 0, 0},     {10, 15, 16, 0, 0},    {11, 37, 38, 0, 248},  {12, 35, 36, 0, 248},
        {13, 21, 22, 0, 248},  {14, 23, 24, 0, 0},    {15, 39, 40, 0, 0},    {16, 27, 28, 0, 0},
        {17, 41, 42, 0, 248},  {18, 29, 30, 0, 0},    {19, 31, 32, 0, 0},    {20, 33, 34, 0, 0},
        {21, 60, 61, 542, 248}, {23, 35, 36, 0, 248},
    };
    Arranca();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pagina);
        // A fresh page outside the environment, so its drawing can be tested whether or not that
        // page number is visible.
        std::unique_ptr<CEnvMenu> pagina(CreaPagina(c.pagina));
        ASSERT_NE(pagina, nullptr);
        // Forgets earlier drawing, so a blit found below must come from this page.
        video->blits.clear();
        pagina->DrawFon();
        const int fondo = static_cast<int>(GetBitmapID(c.fondo, false));
        bool visto = false;
        // One blit at the expected place is enough; the page may draw the same picture elsewhere
        // too.
        for (const auto& b : video->BlitsDe(fondo)) visto = visto || (b.x == c.x && b.y == c.y);
        EXPECT_TRUE(visto);
        EXPECT_EQ(pagina->xorigen, c.x);
        EXPECT_EQ(pagina->yorigen, c.y);
        EXPECT_EQ(pagina->bitmappulsado, static_cast<int>(GetBitmapID(c.pulsado, false)));
    }
    // The extension page lies over the pattern view's ground and cursor bar.
    std::unique_ptr<CEnvMenu> ext(CreaPagina(21));
    video->blits.clear();
    ext->DrawFon();
    EXPECT_FALSE(video->BlitsDe(static_cast<int>(GetBitmapID(13, false))).empty());
    EXPECT_FALSE(video->BlitsDe(static_cast<int>(GetBitmapID(76, false))).empty());
}

TEST_F(Entorno, TheToolkitLoadsItsOwnSkinPicturesOnFirstUse) {
    Arranca();
    // Precondition of the test: start-up has not loaded this picture, so a nonzero entry
    // afterwards can come only from the bar being drawn.
    ASSERT_EQ(BitmapsId[190], 0u);
    // Mode 1 is the pass in which buttons draw with pictures. It is set back to 0 after the bar
    // because the button list is shared.
    botones.SetMode(1);
    botones.DrawHBar(100, 100, 300, 110, 10, 4, 3, nullptr, 0, nullptr);
    botones.SetMode(0);
    ASSERT_NE(BitmapsId[190], 0u);
    EXPECT_FALSE(video->BlitsDe(static_cast<int>(BitmapsId[190])).empty());
}

TEST_F(Entorno, ExitMessageIndexIsClamped) {
    // Values below, beyond and at the extremes of int must all end in the same text, with no read
    // outside the message table.
    for (int n : {-5, 3, 4, 1000, INT_MAX, INT_MIN}) {
        nexitmessage = n;
        FuncionExit(nullptr);
        ASSERT_NE(mensajealertastr, nullptr);
        EXPECT_STREQ(mensajealertastr, "           Gotta go??") << n;
        // Toggles the dialog shut, so every number is tried from the same closed state.
        MenuExit(nullptr);
    }
}

TEST_F(Entorno, DeleteAnswersCloseTheDialogAndReturnTheirCodes) {
    struct Caso {
        FuncBoton f;
        int codigo;
    };
    for (const Caso& c : {Caso{EliminaInstrumentoActual, 1}, Caso{EliminaSampleActual, 1},
                          Caso{EliminaEfectoActual, 0}, Caso{EliminaSynthActual, 0}}) {
        // Shows the dialog page directly, without preparing a question, since the answer functions
        // only have to close it and return their code. Deleting an instrument or sample answers 1;
        // an effect or synth answers 0.
        e->ShowMenu(C_EntornoTracker::kPaginaExit);
        EXPECT_EQ(c.f(nullptr), c.codigo);
        EXPECT_FALSE(e->EsVisible(C_EntornoTracker::kPaginaExit));
    }
}

// ---------------------------------------------------------------------------------------------
// Skin bitmaps and colours

TEST_F(Entorno, GetBitmapIDLoadsOnceFromTheRightPackAndFile) {
    // GetBitmapID uses 0 to say "no picture", so number 0 is used up here. Otherwise the first
    // picture loaded could get it and look as if it had failed.
    video->CreateSurface(1, 1);  // surface 0 is never a skin bitmap
    const int antes = video->DameNumSurfaces();
    const uint32_t patron = GetBitmapID(13, false);
    ASSERT_NE(patron, 0u);
    EXPECT_EQ(BitmapsId[13], patron);
    VSurface info;
    video->GetSurfaceInfo(static_cast<int>(patron), &info);
    EXPECT_EQ(info.ancho, 40);
    EXPECT_EQ(info.alto, 30);
    EXPECT_STREQ(info.fichero, "skin\\BGrounds\\Pattern.tga");
    EXPECT_EQ(video->PixelSurface(static_cast<int>(patron), 5, 5), kColorPattern);
    // Asks again with the other value of the second argument: the same surface must come back, and
    // the count below grows by exactly one over both calls.
    EXPECT_EQ(GetBitmapID(13, true), patron);
    EXPECT_EQ(video->DameNumSurfaces(), antes + 1);

    // Id 47 lives in the data pack.
    video->GetSurfaceInfo(static_cast<int>(GetBitmapID(47, false)), &info);
    EXPECT_EQ(info.ancho, 33);
    EXPECT_EQ(info.alto, 44);
    // Channel-mute widths: 64 / (id - 82).
    video->GetSurfaceInfo(static_cast<int>(GetBitmapID(83, false)), &info);
    EXPECT_EQ(info.ancho, 64);
    video->GetSurfaceInfo(static_cast<int>(GetBitmapID(114, false)), &info);
    // 114 - 82 = 32, so the width is 64 / 32 = 2, and the same 32 is kept with the surface as its
    // step.
    EXPECT_EQ(info.ancho, 2);
    EXPECT_EQ(info.paso, 32);
    // Knobs 121..184 are rw\00..rw\63.
    video->GetSurfaceInfo(static_cast<int>(GetBitmapID(184, false)), &info);
    // 184 - 121 = 63 selects the file name; the height of 17 confirms that its contents came along
    // too.
    EXPECT_STREQ(info.fichero, "skin\\Buttons\\rw\\63.tga");
    EXPECT_EQ(info.alto, 17);
    // A named picture the skin lacks still gets a surface that can be drawn.
    const uint32_t falta = GetBitmapID(41, false);
    EXPECT_NE(falta, 0u);
    video->GetSurfaceInfo(static_cast<int>(falta), &info);
    EXPECT_EQ(info.ancho, 1);

    // Numbers without a picture, and numbers outside the table, stay 0 and load nothing.
    const int cuenta = video->DameNumSurfaces();
    // Mixes gaps inside the table (115, 185, 193) with numbers outside it (-1, 256 and the int
    // limits). The surface count afterwards shows that not even a placeholder was made.
    for (int id : {0, 115, 119, 185, 189, 193, 255, -1, 256, INT_MIN, INT_MAX}) {
        EXPECT_EQ(GetBitmapID(id, true), 0u) << id;
    }
    EXPECT_EQ(video->DameNumSurfaces(), cuenta);
}

TEST_F(Entorno, LoadColorsReadsTheSkinColours) {
    // Works without Arranca, because the colours need just the skin pack and no screen.
    e->LoadColors();
    EXPECT_EQ(colFont1, 0x00112233u);
    EXPECT_EQ(colFont2, 0x009CC8F0u);
    EXPECT_EQ(colFont3, 0x00F0C050u);
    EXPECT_EQ(collines, 0x0060D080u);
    EXPECT_EQ(colSelection, 0x00304870u);
    EXPECT_EQ(colpoints, 0x00F06050u);
}

TEST_F(Entorno, PianoKeysAreCopiedIntoTheInstrumentBackground) {
    // Also loads bitmap 11 by itself, as the environment has not been started here.
    e->CreatePianoKeybBitmap();
    const int fondo = static_cast<int>(BitmapsId[11]);
    ASSERT_TRUE(video->TienePixeles(fondo));
    struct Caso {
        int x, y;
        uint32_t color;
    };
    // White key n starts at x = 8 + 14 * n and the top row is y = 264. There are 56 white keys, so
    // the last one covers x 778 to 791 and 792 is background again. Black keys start at 17 + 14 *
    // n, except after white keys 2 and 6 of each octave of seven; 17 + 98 is the first black key
    // of the second octave.
    const Caso casos[] = {
        {7, 270, kColorInstrEd},    // left of the first key
        {8, 290, kColorBlanca},     // white key 0, below the black keys
        {17, 264, kColorNegra},     // black key after white 0
        {25, 288, kColorNegra},     // its last pixel
        {26, 264, kColorBlanca},
        {17 + 28, 270, kColorBlanca},  // no black key after white 2
        {17 + 84, 270, kColorBlanca},  // nor after white 6
        {17 + 98, 270, kColorNegra},   // the next octave's first
        {8 + 14 * 55 + 13, 300 - 1, kColorBlanca},  // the last white key's corner
        {8 + 14 * 55 + 14, 270, kColorInstrEd},
        {100, 263, kColorInstrEd},  // above the keys
    };
    for (const Caso& c : casos)
        EXPECT_EQ(video->PixelSurface(fondo, c.x, c.y), c.color) << c.x << "," << c.y;
}

// ---------------------------------------------------------------------------------------------
// Start-up, restart and shutdown

TEST_F(Entorno, InitSetsUpVideoInputFontsColoursAndSurfaces) {
    // The hardware mouse flag is absent, which is what makes the editor report a software pointer
    // below.
    g_pCfgTracker->flags = CFG_FULLSCREEN | CFG_FORCE_TO_BLIT;  // software pointer
    g_pCfgTracker->fullscreenBits = 2;
    g_pCfgTracker->patternNumMode = 1;
    // Put in before the start, because the first start is when pages are initialised.
    auto* pagina = Graba(9);
    Arranca();
    EXPECT_EQ(pagina->inits, 1);
    EXPECT_FALSE(s_bPrimeraVez);
    // A start shuts the video down before initialising it, so at least one shutdown is already
    // counted.
    EXPECT_GE(video->uninits, 1);
    EXPECT_EQ(video->inits, 1);
    EXPECT_EQ(video->initAncho, 800);
    EXPECT_EQ(video->initAlto, 600);
    EXPECT_EQ(video->initBpp, 32);
    EXPECT_TRUE(video->initFullscreen);
    EXPECT_TRUE(video->initForceBlit);
    EXPECT_EQ(input->inits, 1);
    EXPECT_EQ(m_pEditor->DameRatonSoftware(), 1);
    EXPECT_EQ(colFont2, 0x009CC8F0u);
    EXPECT_GE(e->DameBitmapCarga(), 0);
    EXPECT_GE(e->DameBitmapProgreso(), 0);
    VSurface info;
    video->GetSurfaceInfo(e->DameBitmapPuntero(), &info);
    EXPECT_STREQ(info.fichero, "data\\mouse.tga");
    video->GetSurfaceInfo(bitVisual, &info);
    EXPECT_EQ(info.ancho, 320);
    EXPECT_EQ(info.alto, 240);
    video->GetSurfaceInfo(bitGame, &info);
    EXPECT_EQ(info.ancho, 506);
    EXPECT_EQ(info.alto, 242);
    // The opening wipe asked for the first backgrounds.
    for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 13, 14}) EXPECT_NE(BitmapsId[id], 0u) << id;
    // The fonts print in the second skin colour.
    int pitch = 0;
    // The fonts write straight into screen memory, so they need the address from this lock; it is
    // valid only until UnLock.
    GMain::SetFontsVideoPointer(static_cast<uint8_t*>(video->Lock(&pitch)));
    video->Clear(0);
    GMain::FontStd.Print(100, 100, "Hello");
    video->UnLock();
    // A lower limit rather than an exact count, so that the shape of the letters can change
    // without breaking the test.
    EXPECT_GT(video->CuentaPixeles(100, 100, 40, 16, 0x009CC8F0), 10);

    // A restart keeps the pages and does not initialise them again; the surfaces of the first
    // start are given back, so the table does not grow.
    const int surfaces = video->DameNumSurfaces();
    Arranca();
    EXPECT_EQ(pagina->inits, 1);
    EXPECT_EQ(video->inits, 2);
    EXPECT_EQ(video->DameNumSurfaces(), surfaces);
    // The loading picture is number 0 this time, which shows that the table had been emptied and
    // numbering began again.
    EXPECT_EQ(e->DameBitmapCarga(), 0);
}

TEST_F(Entorno, ColourDepthComesFromTheFullScreenSettingOrTheDesktop) {
    struct Caso {
        uint32_t flags;
        uint32_t bits;
        int profundidad;
    };
    // Full-screen settings 0, 1 and 2 mean 16, 24 and 32 bits, and an unknown value such as 7
    // falls back to 16. In the window row the setting is 2, yet 16 is expected, so the setting
    // must be ignored there.
    const Caso casos[] = {
        {CFG_FULLSCREEN | CFG_HARDWARE_MOUSE, 0, 16}, {CFG_FULLSCREEN | CFG_HARDWARE_MOUSE, 1, 24},
        {CFG_FULLSCREEN | CFG_HARDWARE_MOUSE, 2, 32}, {CFG_FULLSCREEN | CFG_HARDWARE_MOUSE, 7, 16},
        {CFG_HARDWARE_MOUSE, 2, 16},  // a window takes the desktop's depth (16 here)
    };
    for (const Caso& c : casos) {
        g_pCfgTracker->flags = c.flags;
        g_pCfgTracker->fullscreenBits = c.bits;
        // Every row restarts the same environment, which also shows that a new setting takes
        // effect on restart.
        Arranca();
        EXPECT_EQ(e->DameProfundidad(), c.profundidad) << c.flags << " " << c.bits;
        EXPECT_EQ(video->initBpp, c.profundidad);
        EXPECT_EQ(video->initFullscreen, (c.flags & CFG_FULLSCREEN) != 0);
        EXPECT_FALSE(video->initForceBlit);
        EXPECT_EQ(m_pEditor->DameRatonSoftware(), 0);
    }
}

TEST_F(Entorno, LoadingEverythingAtStartGrowsTheProgressBarUpTo78Blocks) {
    g_pCfgTracker->flags |= CFG_LOADGFX_AT_INIT;
    Arranca();
    EXPECT_EQ(e->DamePasosProgreso(), 78);
    // Samples one id from several groups: backgrounds, the data pack, channel mutes, knobs and the
    // toolkit's own pictures.
    for (int id : {1, 11, 47, 83, 121, 190}) EXPECT_NE(BitmapsId[id], 0u) << id;
    EXPECT_EQ(BitmapsId[0], 0u);
    // The last loading screen drew a full bar: 78 blocks, the last at x = 5 + 770.
    video->blits.clear();
    // The step count stays at its final value after loading, so one more loading screen draws the
    // complete bar. Blocks are 10 pixels apart: block 77, counted from 0, lies at 5 + 77 * 10 =
    // 775.
    e->DrawLoading("x");
    const auto bloques = video->BlitsDe(e->DameBitmapProgreso());
    ASSERT_EQ(bloques.size(), 78u);
    EXPECT_EQ(bloques.back().x, 775);
    EXPECT_EQ(bloques.back().y, 585);

    // Without the setting there is no bar.
    g_pCfgTracker->flags &= ~CFG_LOADGFX_AT_INIT;
    video->blits.clear();
    e->DrawLoading("x");
    EXPECT_TRUE(video->BlitsDe(e->DameBitmapProgreso()).empty());
}

TEST_F(Entorno, WipesEndEvenWhenTheClockStands) {
    // Without a loading picture each of the many frames below is cheap.
    CPackWriter w;
    w.Anyade("data\\rect.tga", Lleno(8, 8, 0x00C0C0C0));
    CSuperFile sincarga(dir.Escribe("sincarga.dat", w.Construye()).c_str());
    // Points the global at a local pack, so it has to be set back before this function returns and
    // the pack is destroyed.
    GMain::sfData = &sincarga;
    Arranca();
    // The wipe's position is the square of the frame number at 20 ms a frame: frame 28 gives 784,
    // and 29 * 29 = 841 would be past the 800-pixel screen. Frames 0 to 28 make 29.
    EXPECT_EQ(e->DameFramesUltimoEfecto(), 29);  // x = 0, 1, 4, ... 784: 29 frames of 20 ms

    // Zeroed so that the flip count can be compared with the frames of the opening wipe alone.
    video->flips = 0;
    e->EfectoInicio();  // the clock does not move at all
    EXPECT_EQ(e->DameFramesUltimoEfecto(), C_EntornoTracker::kMaxFramesEfecto);
    EXPECT_EQ(video->flips, C_EntornoTracker::kMaxFramesEfecto);
    e->EfectoFinal();
    EXPECT_EQ(e->DameFramesUltimoEfecto(), C_EntornoTracker::kMaxFramesEfecto);
    GMain::sfData = datos.get();
}

TEST_F(Entorno, ClosingWipeFadesTheSoundToSilenceAndCoversTheScreen) {
    Arranca();
    m_pSndPlayer->PonAmplificacion(0.8f);
    std::vector<float> amplificaciones;
    // Runs at every flip: notes the volume of that frame, then moves the clock on by 20 ms.
    // Without the advance the wipe would end at its frame limit instead of by time.
    video->alFlip = [&](CFakeVideo&) {
        amplificaciones.push_back(m_pSndPlayer->DameAmplificacion());
        FakeClock::Advance(20);
    };
    e->EfectoFinal();
    // The hook refers to a local vector, so it is removed before that vector goes out of scope.
    video->alFlip = nullptr;
    // Has to stop the test on failure, because front() and back() on an empty vector are
    // undefined.
    ASSERT_GE(amplificaciones.size(), 30u);
    // The first frame is already one 800th quieter: 0.8 * 799 / 800 = 0.799.
    EXPECT_FLOAT_EQ(amplificaciones.front(), 0.8f * 799.0f / 800.0f);
    // Equal neighbours are allowed; the volume just may not rise again during the wipe.
    for (size_t i = 1; i < amplificaciones.size(); ++i) EXPECT_LE(amplificaciones[i], amplificaciones[i - 1]);
    EXPECT_FLOAT_EQ(amplificaciones.back(), 0.0f);
    // The loading picture covers the whole screen at the end.
    EXPECT_EQ(video->CuentaPixeles(0, 0, 800, 600, kColorCarga), 800 * 600);
}

TEST_F(Entorno, UninitReleasesTheCachedBitmapsAndTheDevices) {
    Arranca();
    // Remembered before the table is cleared, since afterwards nothing else leads to the surface
    // whose pixels must be gone.
    const int patron = static_cast<int>(BitmapsId[13]);
    ASSERT_TRUE(video->TienePixeles(patron));
    const int videouninits = video->uninits;

    e->Uninit(true);  // keep: nothing
    EXPECT_EQ(video->uninits, videouninits);
    EXPECT_EQ(input->uninits, 0);
    EXPECT_NE(BitmapsId[13], 0u);

    e->Uninit(false);
    EXPECT_EQ(video->uninits, videouninits + 1);
    EXPECT_EQ(input->uninits, 1);
    // Every entry has to be 0 again; a stale number would make GetBitmapID hand out a surface that
    // no longer exists.
    for (uint32_t id : BitmapsId) EXPECT_EQ(id, 0u);
    EXPECT_FALSE(video->TienePixeles(patron));
}

TEST_F(Entorno, EmergencyShutsTheScreenDownOnlyInFullScreenAndRestartAsksForANewMode) {
    g_pCfgTracker->flags = CFG_HARDWARE_MOUSE;
    Arranca();
    // Read after the start, because starting shuts the video down too and would otherwise be
    // counted.
    int antes = video->uninits;
    e->UnInitEmergency();
    EXPECT_EQ(video->uninits, antes);
    g_pCfgTracker->flags = CFG_HARDWARE_MOUSE | CFG_FULLSCREEN;
    Arranca();
    antes = video->uninits;
    e->UnInitEmergency();
    EXPECT_EQ(video->uninits, antes + 1);

    // Cleared first, so the true found below must have been set by Restart.
    GMain::bChangeWindowMode = false;
    e->Restart();
    // One in total, over two starts, two emergency calls and this restart.
    EXPECT_EQ(input->uninits, 1);
    EXPECT_TRUE(GMain::bChangeWindowMode);
    GMain::bChangeWindowMode = false;
}

// ---------------------------------------------------------------------------------------------
// One frame

TEST_F(Entorno, FrameAsksVisiblePagesForBackgroundGraphicsTwiceAndText) {
    Arranca();
    Graba(0);
    Graba(3);  // hidden: never asked
    // Drops whatever was recorded before, so the indices below count from the first call of this
    // frame.
    llamadas.clear();
    const int locks = video->locks;
    e->Dibuja();
    ASSERT_EQ(llamadas.size(), 4u);
    EXPECT_EQ(llamadas[0].que, "fon");
    EXPECT_EQ(llamadas[0].modo, 0);
    // The blit pass: buttons draw their pictures, fonts are locked, the screen is not.
    EXPECT_EQ(llamadas[1].que, "gra");
    EXPECT_EQ(llamadas[1].modo, 1);
    EXPECT_TRUE(llamadas[1].fuentesbloqueadas);
    EXPECT_FALSE(llamadas[1].pantallabloqueada);
    // The pixel pass and the text, on the locked screen.
    EXPECT_EQ(llamadas[2].que, "gra");
    EXPECT_EQ(llamadas[2].modo, 0);
    EXPECT_FALSE(llamadas[2].fuentesbloqueadas);
    EXPECT_TRUE(llamadas[2].pantallabloqueada);
    EXPECT_EQ(llamadas[3].que, "tex");
    EXPECT_TRUE(llamadas[3].pantallabloqueada);
    EXPECT_EQ(video->locks, locks + 1);
    EXPECT_FALSE(video->bloqueada);
    // The exit hook is the last button of the frame.
    const uint32_t n = botones.DameNumBotones();
    ASSERT_GE(n, 1u);
    // The hook covers just the corner pixel and comes after the pages' buttons, which is why a
    // page button on the same pixel takes the click instead.
    EXPECT_EQ(botones.DamePosBoton(static_cast<int>(n) - 1).x2, 0);
    EXPECT_EQ(botones.DameParams(static_cast<int>(n) - 1).mascara, 16u);

    // A failed lock skips the pixel pass, the text and the hook.
    video->fallaLock = true;
    llamadas.clear();
    e->Dibuja();
    ASSERT_EQ(llamadas.size(), 2u);
    EXPECT_EQ(llamadas[1].que, "gra");
    // Zero although real pages are still visible: a frame whose lock fails leaves nothing to
    // click.
    EXPECT_EQ(botones.DameNumBotones(), 0u);
}

TEST_F(Entorno, ReleaseOnTheTopLeftPixelOpensTheExitDialogUnlessAPageButtonCoversIt) {
    Arranca();
    // Registers the corner hook; before a frame is drawn there is nothing at (0, 0) to press.
    e->Dibuja();
    Raton(0, 0, true);
    e->Dibuja();
    Raton(0, 0, false);
    EXPECT_TRUE(e->EsVisible(C_EntornoTracker::kPaginaExit));
    EXPECT_EQ(m_pEditor->DameAlertaAbierta(), 1);

    // With the dialog open only its buttons count: the pages' buttons are gone from the list and
    // the question's Yes and No are all there is.
    auto* p = Graba(0);
    p->conboton = true;
    p->boton = {100, 100, 200, 200};
    e->Dibuja();
    // The recording page did register its button in DrawFon during this frame, yet just Yes and No
    // are left.
    EXPECT_EQ(botones.DameNumBotones(), 2u);
    Raton(150, 150, true);
    Raton(150, 150, false);
    EXPECT_EQ(PaginaGrabadora::pulsaciones, 0);

    MenuExit(nullptr);
    // Now the page's button includes the corner pixel, so both it and the hook match (0, 0); the
    // one registered earlier must win.
    p->boton = {0, 0, 10, 10};
    e->Dibuja();
    Raton(0, 0, true);
    e->Dibuja();
    Raton(0, 0, false);
    EXPECT_EQ(PaginaGrabadora::pulsaciones, 1);
    EXPECT_FALSE(e->EsVisible(C_EntornoTracker::kPaginaExit));
}

TEST_F(Entorno, RecordMarksLoadingNoticeAndSoftwarePointer) {
    Arranca();
    m_pEditor->CambiaEstadoRec();
    m_pEditor->PonCargaPendiente(true);
    std::strcpy(nombrecarga, "song.xm");
    video->blits.clear();
    // A black screen, so the colours checked below must have been drawn by this frame.
    video->Clear(0);
    e->Dibuja();
    const auto rec = video->BlitsDe(static_cast<int>(BitmapsId[120]));
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[0].y, 0);
    // The mark is 6 rows high, so at the bottom it starts at 600 - 6 = 594. Its far corner is then
    // (19, 599), checked below.
    EXPECT_EQ(rec[1].y, 594);
    EXPECT_EQ(video->Pixel(0, 0), kColorRec);
    EXPECT_EQ(video->Pixel(19, 599), kColorRec);
    EXPECT_EQ(video->Pixel(280, 280), kColorCargando);
    // "Loading data..." printed over the notice in the text colour.
    EXPECT_GT(video->CuentaPixeles(286, 305, 120, 12, colFont2), 10);
    m_pEditor->PonCargaPendiente(false);
    // The name is a global buffer, so it is emptied for the tests that follow.
    nombrecarga[0] = '\0';

    // The software pointer: drawn at the mouse, held on the screen, nothing past the edges.
    m_pEditor->PonRatonSoftware(1);
    // The mouse position fed in, then the position and size the pointer must be drawn with.
    struct Caso {
        int mx, my;
        int x, y, w, h;
    };
    // Near an edge, as at (795, 590), the full 11 x 20 is passed on and the screen clips it.
    // Beyond the right edge, x is held at 799 and the width becomes 0; beyond the bottom, y is
    // held at 599 and the height becomes 0. Negative positions are held at 0 with the full size.
    const Caso casos[] = {
        {100, 50, 100, 50, 11, 20}, {795, 590, 795, 590, 11, 20}, {900, 50, 799, 50, 0, 20},
        {10, 700, 10, 599, 11, 0},  {-40, -3, 0, 0, 11, 20},      {INT_MAX, INT_MIN, 799, 0, 0, 20},
    };
    for (const Caso& c : casos) {
        input->SetMouseCursorPos(c.mx, c.my);
        video->blits.clear();
        e->Dibuja();
        const auto p = video->BlitsDe(e->DameBitmapPuntero());
        // Even with a zero width or height one blit is still issued; it simply covers nothing.
        ASSERT_EQ(p.size(), 1u) << c.mx;
        EXPECT_EQ(p[0].x, c.x) << c.mx << "," << c.my;
        EXPECT_EQ(p[0].y, c.y);
        EXPECT_EQ(p[0].w, c.w);
        EXPECT_EQ(p[0].h, c.h);
    }
}

TEST_F(Entorno, EditedFieldShowsABlinkingCursorThatNeverOverrunsItsBuffer) {
    Arranca();
    Graba(0);
    struct {
        // Room for the longest text plus its terminator. The guard bytes follow directly, as char
        // arrays have no padding between them, so a write past the end lands there.
        char campo[C_Botones::kMaxEditado + 1];
        char guarda[8];
    } buffer;
    std::memset(buffer.guarda, 0x5A, sizeof buffer.guarda);
    std::strcpy(buffer.campo, "abc");
    botones.EmpiezaEdicion(buffer.campo);

    // Bit 8 of a millisecond clock changes every 256 ms, so the cursor shows for 256 ms and then
    // hides for 256 ms.
    FakeClock::Set(0x100);  // bit 8 set: the cursor shows
    llamadas.clear();
    e->Dibuja();
    ASSERT_FALSE(llamadas.empty());
    // The last record is the text pass. The page sees the cursor there, while the field itself
    // holds only "abc" once the frame is over.
    EXPECT_EQ(llamadas.back().editado, "abc_");
    EXPECT_STREQ(buffer.campo, "abc");

    FakeClock::Set(0x200);  // bit 8 clear: no cursor
    llamadas.clear();
    e->Dibuja();
    EXPECT_EQ(llamadas.back().editado, "abc");

    // A full field has no room for the cursor.
    std::memset(buffer.campo, 'x', C_Botones::kMaxEditado);
    buffer.campo[C_Botones::kMaxEditado] = '\0';
    FakeClock::Set(0x100);
    llamadas.clear();
    e->Dibuja();
    EXPECT_EQ(llamadas.back().editado, std::string(C_Botones::kMaxEditado, 'x'));
    EXPECT_EQ(buffer.campo[C_Botones::kMaxEditado], '\0');
    for (char g : buffer.guarda) EXPECT_EQ(g, 0x5A);
    // The shared button list holds on to the edited field, so the edit is ended before this local
    // buffer disappears.
    botones.TerminaEdicion();
}

TEST_F(Entorno, SoloMutesEveryOtherInstrumentAndTurningItOffUnmutesAll) {
    Arranca();
    C_Cancion* cancion = m_pSndPlayer->DameCancionActiva();
    ASSERT_NE(cancion, nullptr);
    for (int i = 0; i < 4; ++i) cancion->PonInstrumento(static_cast<unsigned short>(i), new C_Instrumento);
    cancion->DameInstrumento(2)->PonMuted(1);  // muted before solo
    auto Muteados = [&] {
        std::vector<int> v;
        for (int i = 0; i < 4; ++i) v.push_back(cancion->DameInstrumento(i)->DameMuted());
        return v;
    };
    // A frame without solo leaves the mutes as the user set them.
    e->Dibuja();
    EXPECT_EQ(Muteados(), (std::vector<int>{0, 0, 1, 0}));

    m_pEditor->PonSubInstrActual(2);  // instrument 2 is slot 1
    m_pEditor->ActivaDesactivaSolo();
    // Solo reaches the instruments while a frame is drawn, so the mutes are read after a draw and
    // not right after the toggle.
    e->Dibuja();
    EXPECT_EQ(Muteados(), (std::vector<int>{1, 0, 1, 1}));

    m_pEditor->PonSubInstrActual(3);
    e->Dibuja();
    // The solo follows the selected instrument: slot 2 is opened although it was muted beforehand,
    // and slot 1 is closed.
    EXPECT_EQ(Muteados(), (std::vector<int>{1, 1, 0, 1}));

    m_pEditor->ActivaDesactivaSolo();
    e->Dibuja();
    // Slot 2 ends unmuted as well: the mute it had before solo is not remembered.
    EXPECT_EQ(Muteados(), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(Entorno, RestoredSurfacesGetThePianoBack) {
    Arranca();
    const int fondo = static_cast<int>(BitmapsId[11]);
    // Wipes the background to stand for a surface whose contents were lost; the flag on the next
    // line is what makes the frame rebuild the keys.
    video->RellenaSurface(fondo, 0);
    video->PonSurfacesRestauradas(true);
    e->Dibuja();
    EXPECT_FALSE(video->DameSurfacesRestauradas());
    // Pixel (8, 290) belongs to the first white key, below the black ones.
    EXPECT_EQ(video->PixelSurface(fondo, 8, 290), kColorBlanca);
}

// ---------------------------------------------------------------------------------------------
// Input

namespace {
// Global because the callback is a plain function. Tests that use it set it to 0 first.
int g_clicks = 0;
int CuentaClicks(C_ParamBotones*) {
    ++g_clicks;
    return 0;
}
}  // namespace

TEST_F(Entorno, MouseRepeatTicksKeepTheRemainderAndAreCappedAtTen) {
    // 1000 / 25 gives a tick length of 40 ms.
    g_pCfgTracker->ticksPerSecMouse = 25;  // 40 ms
    g_clicks = 0;
    C_ParamBotones p;
    p.mascara = kBotonDerechoMantenido;
    FakeClock::Set(5000);
    Raton(0, 0, false);  // sets the clock's start
    botones.Incluye(0, 0, 50, 50, CuentaClicks, &p);
    // The press begins the hold; ticks are handed out from the next reading on, according to the
    // time that has passed.
    Raton(10, 10, false, true);  // the press: no held tick yet
    EXPECT_EQ(g_clicks, 0);
    struct Paso {
        uint32_t ms;
        int llamadas;
    };
    // 100 ms: 2 ticks, 20 left; 25 ms: 45 -> 1 tick, 5 left; 35 ms: 40 -> 1; 1000 ms: 25 -> 10.
    for (const Paso& paso : {Paso{100, 2}, Paso{25, 1}, Paso{35, 1}, Paso{10, 0}, Paso{1000, 10}}) {
        g_clicks = 0;
        FakeClock::Advance(paso.ms);
        Raton(10, 10, false, true);
        EXPECT_EQ(g_clicks, paso.llamadas) << paso.ms;
    }
    Raton(10, 10, false, false);

    // A rate below 2 means one tick a second.
    g_pCfgTracker->ticksPerSecMouse = 1;
    Raton(10, 10, false, true);
    g_clicks = 0;
    // One tick now lasts 1000 ms, so 1995 ms gives exactly one, 5 ms short of a second.
    FakeClock::Advance(1985);  // with the 10 ms left over: 1995 ms
    Raton(10, 10, false, true);
    EXPECT_EQ(g_clicks, 1);
    Raton(10, 10, false, false);
}

TEST_F(Entorno, OnlyTheFirstFrameOfAHeldButtonIsANewPress) {
    g_clicks = 0;
    C_ParamBotones p;
    p.mascara = kBotonIzquierdo;
    botones.Incluye(0, 0, 50, 50, CuentaClicks, &p);
    // Three readings with the button held count as one click; the release in between is what makes
    // the next press count again.
    for (int i = 0; i < 3; ++i) Raton(10, 10, true);
    EXPECT_EQ(g_clicks, 1);
    Raton(10, 10, false);
    Raton(10, 10, true);
    EXPECT_EQ(g_clicks, 2);
    Raton(10, 10, false);
    // Three held readings, a release, a press and a release: each call reads the mouse exactly
    // once.
    EXPECT_EQ(input->lecturasRaton, 6);
}

TEST_F(Entorno, KeysAreReadAndDroppedAndTheEndOfAnEditIsApplied) {
    Arranca();
    input->Pulsa(5, true);
    input->Pulsa(5, false);
    char campo[C_Botones::kMaxEditado + 1] = "name";
    botones.EmpiezaEdicion(campo);
    // With no end pending, the queued key events are emptied but the edit carries on.
    e->PonFinEdicionTexto(false);
    e->ActualizaTeclas();
    EXPECT_TRUE(input->cola.empty());
    EXPECT_TRUE(botones.Editando());
    e->PonFinEdicionTexto(true);
    e->ActualizaTeclas();
    EXPECT_FALSE(botones.Editando());
    // The request is used up when it is applied, so it cannot end the next edit as well.
    EXPECT_FALSE(e->DameFinEdicionTexto());
}

TEST(FakeVideo, BlitsAreClippedAndSkipTheColourKey) {
    CFakeVideo v;
    const int a = v.CreaSurfaceColor(4, 4, 0x00112233);
    // One black pixel at (1, 1) marks a known place in the picture and later serves as the
    // keyed-out pixel.
    v.PonPixelSurface(a, 1, 1, 0);
    v.DibujaBitmap(-2, -2, a);
    // Drawn at (-2, -2), the source's (2, 2) lands on the corner and just its lower right 2 x 2
    // pixels are on the screen.
    EXPECT_EQ(v.Pixel(0, 0), 0x00112233u);
    EXPECT_EQ(v.Pixel(2, 2), 0u);
    v.DibujaBitmap(798, 598, a);
    EXPECT_EQ(v.Pixel(799, 599), 0u);  // the source's (1, 1), black
    EXPECT_EQ(v.Pixel(798, 598), 0x00112233u);
    // White, so a skipped pixel can be told from a black one that was drawn.
    v.Clear(0x00FFFFFF);
    v.PonColorKey(a, 0);
    v.DibujaBitmap(10, 10, a);
    EXPECT_EQ(v.Pixel(11, 11), 0x00FFFFFFu);  // keyed: skipped
    EXPECT_EQ(v.Pixel(10, 10), 0x00112233u);
    // The second pair says where the whole picture's corner would lie, so the piece starts at 20 -
    // 19 = 1 in both directions and its first pixel is the keyed one.
    v.DibujaBitmapTrozoTam(20, 20, 19, 19, 2, 2, a, 0);  // piece from (1, 1)
    EXPECT_EQ(v.Pixel(20, 20), 0x00FFFFFFu);
    EXPECT_EQ(v.Pixel(21, 21), 0x00112233u);
    v.DibujaBitmapTam(30, 30, 100, 100, a, 0);  // larger than the source: clipped to it
    // The 4 x 4 source has 16 pixels and the keyed one is skipped, which leaves 15.
    EXPECT_EQ(v.CuentaPixeles(30, 30, 100, 100, 0x00112233u), 15);
    v.DibujaTrozo1Bitmap(INT_MAX, INT_MIN, INT_MIN, INT_MAX, a);  // nothing, no overflow
    v.DibujaBitmap(0, 0, 1999);
    v.DibujaBitmap(0, 0, -7);
    int pitch = 0;
    EXPECT_NE(v.Lock(&pitch), nullptr);
    // 800 pixels of 4 bytes each per row.
    EXPECT_EQ(pitch, 3200);
    v.UnLock();
    v.fallaLock = true;
    EXPECT_EQ(v.Lock(&pitch), nullptr);
    v.fallaInit = true;
    EXPECT_EQ(v.Init(800, 600, 16, nullptr, false, false), -1);
    // The requested depth is recorded even when Init reports failure.
    EXPECT_EQ(v.initBpp, 16);
    v.DibujaBitmap(0, 0, a);
    // This pixel was white before; after the failed Init it reads 0 and a blit no longer changes
    // it.
    EXPECT_EQ(v.Pixel(0, 0), 0u);
}

}  // namespace
