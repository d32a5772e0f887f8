#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/gen/packwriter.h"
#include "engine/cancion.h"
#include "engine/mixer.h"
#include "pages/fondo.h"
#include "pages/help.h"
#include "plugins/host/plugin.h"
#include "shell/fastfont.h"
#include "tests/pages/entorno_prueba.h"

namespace {

constexpr int kPaginaHelp = 16;
constexpr int kPaginaSongInfo = 19;

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::string Repite(char c, int n) { return std::string(static_cast<size_t>(n), c); }

// "L00\r\n" ... : n numbered lines.
std::string Numeradas(int n) {
    std::string t;
    for (int i = 0; i < n; ++i) {
        char l[16];
        std::snprintf(l, sizeof l, "L%02i\r\n", i);
        t += l;
    }
    return t;
}

class PaginasTexto : public EntornoPrueba {
protected:
    void SetUp() override {
        EntornoPrueba::SetUp();
        DescargaHelpFiles();
        subjecthelp = 0;
        helpdesp = 0;
        songinfodesp = 0;
    }
    void TearDown() override {
        // The texts of a test's own pack must not stay for the next test.
        DescargaHelpFiles();
        subjecthelp = 0;
        helpdesp = 0;
        songinfodesp = 0;
        EntornoPrueba::TearDown();
        propio.reset();
    }

    // A data pack of the test's own holding the given help texts (null: the entry is missing).
    void PackAyuda(const char* efectos, const char* bugs = "b\r\n", const char* faqs = "f\r\n") {
        CPackWriter w;
        const char* textos[3] = {efectos, bugs, faqs};
        for (int i = 0; i < kNumHelpSubjects; ++i) {
            if (textos[i]) {
                ASSERT_TRUE(w.Anyade(HelpFiles[i], Bytes(textos[i])));
            }
        }
        ++numpacks;
        const std::string nombre = "ayuda" + std::to_string(numpacks) + ".dat";
        auto nuevo = std::make_unique<CSuperFile>(dir.Escribe(nombre, w.Construye()).c_str());
        ASSERT_TRUE(nuevo->IsOpen());
        GMain::sfData = nuevo.get();
        propio = std::move(nuevo);
    }

    // The whole screen after `dibuja` ran on a cleared, locked screen with the fonts pointed at it.
    std::vector<uint32_t> Pinta(const std::function<void()>& dibuja) {
        video->Clear(0);
        int pitch = 0;
        auto* px = static_cast<uint8_t*>(video->Lock(&pitch));
        EXPECT_NE(px, nullptr);
        GMain::SetFontsLock(false);
        GMain::SetFontsVideoPointer(px);
        dibuja();
        GMain::SetFontsVideoPointer(nullptr);
        video->UnLock();
        return Pantalla();
    }
    std::vector<uint32_t> Pantalla() const {
        std::vector<uint32_t> v;
        v.reserve(800 * 600);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) v.push_back(video->Pixel(x, y));
        return v;
    }
    std::vector<uint32_t> Zona(int x0, int y0, int x1, int y1) const {
        std::vector<uint32_t> v;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) v.push_back(video->Pixel(x, y));
        return v;
    }

    // Draws a frame and answers the height of the handle that the scroll bar at (782, ybarra)
    // drew from the page's pressed-look picture (-1 when none).
    int AltoAsa(int ybarra) {
        video->blits.clear();
        Frame();
        const int pulsado = e->DamePagina(kPaginaHelp)->visible ? e->DamePagina(kPaginaHelp)->bitmappulsado
                                                                 : e->DamePagina(kPaginaSongInfo)->bitmappulsado;
        int alto = -1;
        for (const auto& b : video->BlitsDe(pulsado))
            if (b.x == 782 && b.y >= ybarra && b.w == 16) alto = b.h;
        return alto;
    }

    std::unique_ptr<CSuperFile> propio;
    int numpacks = 0;
};

// ---- Help texts ------------------------------------------------------------------------------

using TextosAyuda = PaginasTexto;

// The shipped texts: every line fits the page, so none is ever cut in two, every title fits the
// big font's width, and the effect text covers each effect command of the replayer.
TEST_F(TextosAyuda, ShippedTextsLoadFitThePageAndCoverEveryEffect) {
    ASSERT_EQ(LoadHelpFiles(), 0);
    for (int s = 0; s < kNumHelpSubjects; ++s) {
        SCOPED_TRACE(s);
        const char* t = DameHelpSubject(s);
        ASSERT_NE(t, nullptr);
        EXPECT_GT(CuentaLineasHelp(t), 5);
        const std::string texto(t);
        size_t inicio = 0;
        while (inicio < texto.size()) {
            size_t fin = texto.find("\r\n", inicio);
            ASSERT_NE(fin, std::string::npos) << "a text ends with a line end";
            const std::string linea = texto.substr(inicio, fin - inicio);
            EXPECT_LT(linea.size(), static_cast<size_t>(kAnchoLineaHelp)) << linea;
            EXPECT_EQ(linea.find('\r'), std::string::npos);
            EXPECT_EQ(linea.find('\n'), std::string::npos);
            // The fonts draw these as the pattern view's marks.
            EXPECT_EQ(linea.find_first_of("$*+,"), std::string::npos) << linea;
            // Glyphs of the big font are 28 pixels apart; the text area ends at x 778.
            if (!linea.empty() && linea[0] == '>') {
                EXPECT_LE(170 + 28 * static_cast<int>(linea.size() - 1), 778) << linea;
            }
            inicio = fin + 2;
        }
    }
    const std::string efectos(DameHelpSubject(0));
    for (const char* orden : {"<0xy", "<1xx", "<2xx", "<3xx", "<4xy", "<5xy", "<6xy", "<7xy", "<8xx", "<9xx",
                              "<Axy", "<Bxx", "<Cxx", "<Dxy", "<E1x", "<E2x", "<E6x", "<E9x", "<EAx", "<EBx",
                              "<ECx", "<EDx", "<EEx", "<Fxx", "<Gxy", "<H0y", "<Ixx", "<Jxx", ">Keys",
                              ">Volume column", ">Known limits"})
        EXPECT_NE(efectos.find(orden), std::string::npos) << orden;
}

TEST_F(TextosAyuda, LinesEndAtEveryCarriageReturnAndEvery74Characters) {
    const struct {
        std::string texto;
        int lineas;
    } casos[] = {
        {"", 0},
        {"abc", 0},  // a last line without a line end is not counted
        {"abc\r\n", 1},
        {"\r\n\r\n\r\n", 3},
        {Repite('x', 73) + "\r\n", 1},
        {Repite('x', 74), 1},
        {Repite('x', 74) + "\r\n", 2},  // the cut, then the empty line its CR ends
        {Repite('x', 100), 1},
        {Repite('x', 148) + "\r\n", 3},
        {Numeradas(16), 16},
        {"a\rb\rc\r", 3},
    };
    for (const auto& c : casos) EXPECT_EQ(CuentaLineasHelp(c.texto.c_str()), c.lineas) << c.texto;
    EXPECT_EQ(CuentaLineasHelp(nullptr), 0);
}

// Drawing a text is the same as printing each of its lines alone where the layout puts it.
TEST_F(TextosAyuda, LayoutPrintsEachLineWithItsFontAndColour) {
    const std::string cien = Repite('w', 100);
    const struct {
        std::string texto;
        int desp;
        std::function<void()> esperado;
    } casos[] = {
        {">Title\r\n<Marked\r\nplain\r\n", 0,
         [] {
             GMain::FontBigger.PrintColor(170, 5, colFont2, "Title");
             GMain::FontStd.PrintColor(170, 19, colFont2, "Marked");
             GMain::FontStd.PrintColor(170, 33, colFont3, "plain");
         }},
        {cien + "\r\nnext\r\n", 0,
         [&cien] {
             GMain::FontStd.PrintColor(170, 5, colFont3, cien.substr(0, 74).c_str());
             GMain::FontStd.PrintColor(170, 19, colFont3, cien.substr(74).c_str());
             GMain::FontStd.PrintColor(170, 33, colFont3, "next");
         }},
        // The LF after a CR is skipped, a lone CR ends a line too, and an empty line is a step.
        {"a\r\nb\rc\r\n\r\nd", 0,
         [] {
             GMain::FontStd.PrintColor(170, 5, colFont3, "a");
             GMain::FontStd.PrintColor(170, 19, colFont3, "b");
             GMain::FontStd.PrintColor(170, 33, colFont3, "c");
             GMain::FontStd.PrintColor(170, 61, colFont3, "d");
         }},
        // From line 2 on, 17 lines fit (y 5 to 229).
        {Numeradas(30), 2,
         [] {
             for (int i = 0; i < 17; ++i) {
                 char l[16];
                 std::snprintf(l, sizeof l, "L%02i", i + 2);
                 GMain::FontStd.PrintColor(170, 5 + 14 * i, colFont3, l);
             }
         }},
        // A scroll past the end shows nothing.
        {Numeradas(3), 5, [] {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const auto dibujado = Pinta([&] { PrintText(c.texto.c_str(), c.desp); });
        const auto esperado = Pinta(c.esperado);
        EXPECT_EQ(dibujado, esperado);
    }
}

TEST_F(TextosAyuda, AMissingFileLeavesThePageEmptyAndIsTriedAgain) {
    PackAyuda("effects\r\n", nullptr, "faqs\r\n");
    EXPECT_EQ(LoadHelpFiles(), 1);
    EXPECT_EQ(DameHelpSubject(0), nullptr);
    EXPECT_EQ(GetNumLinesHelpText(), 0);
    e->ChangeMenu(kPaginaHelp);
    Frame();
    EXPECT_EQ(video->CuentaPixeles(166, 2, 612, 244, colFont3), 0);
    EXPECT_EQ(AltoAsa(20), 209);  // the whole bar: nothing to scroll

    // The next frame reads the pack again and now finds the three files.
    PackAyuda(Numeradas(20).c_str());
    Frame();
    ASSERT_NE(DameHelpSubject(1), nullptr);
    EXPECT_STREQ(DameHelpSubject(1), "b\r\n");
    EXPECT_EQ(GetNumLinesHelpText(), 20);
    Frame();
    EXPECT_GT(video->CuentaPixeles(166, 2, 612, 244, colFont3), 0);
    EXPECT_EQ(AltoAsa(20), 209 - 2 * 5 + 2);  // 20 lines: 5 steps
}

TEST_F(TextosAyuda, NoDataPackMeansNoText) {
    GMain::sfData = nullptr;
    EXPECT_EQ(LoadHelpFiles(), 1);
    e->ChangeMenu(kPaginaHelp);
    Frame();
    EXPECT_EQ(video->CuentaPixeles(166, 2, 612, 244, colFont3), 0);
}

// ---- Help page controls ----------------------------------------------------------------------

using PaginaHelp = PaginasTexto;

TEST_F(PaginaHelp, ScrollingStopsWhereTheLastLinesFillThePage) {
    PackAyuda(Numeradas(20).c_str());
    C_ParamBotones p;
    for (int i = 0; i < 8; ++i) AumentaHelpDesp(&p);
    EXPECT_EQ(helpdesp, 5);
    for (int i = 0; i < 8; ++i) DecrementaHelpDesp(&p);
    EXPECT_EQ(helpdesp, 0);

    const struct {
        float fy;
        int desp;
    } barra[] = {{0.0f, 0}, {0.5f, 2}, {0.99f, 4}, {1.0f, 5}, {3.0f, 5}, {-1.0f, 0}};
    for (const auto& b : barra) {
        p.fy = b.fy;
        PonHelpDesp(&p);
        EXPECT_EQ(helpdesp, b.desp) << b.fy;
    }
}

TEST_F(PaginaHelp, AShortTextCannotBeScrolled) {
    PackAyuda(Numeradas(15).c_str());
    C_ParamBotones p;
    AumentaHelpDesp(&p);
    EXPECT_EQ(helpdesp, 0);
    p.fy = 1.0f;
    PonHelpDesp(&p);
    EXPECT_EQ(helpdesp, 0);
    e->ChangeMenu(kPaginaHelp);
    Frame();
    EXPECT_EQ(AltoAsa(20), 209);
}

TEST_F(PaginaHelp, ButtonsScrollChooseTheSubjectAndClose) {
    PackAyuda(Numeradas(40).c_str(), Numeradas(2).c_str());
    e->ChangeMenu(kPaginaHelp);
    ASSERT_TRUE(e->EsVisible(kPaginaHelp));
    Click(786, 234);  // "+"
    EXPECT_EQ(helpdesp, 1);
    Click(786, 234);
    EXPECT_EQ(helpdesp, 2);
    Click(786, 8);  // "-"
    EXPECT_EQ(helpdesp, 1);

    C_ParamBotones p;
    p.palabra1 = 1;
    SelectSubjectHelp(&p);
    EXPECT_EQ(subjecthelp, 1);
    EXPECT_EQ(helpdesp, 0);
    EXPECT_EQ(GetNumLinesHelpText(), 2);
    p.palabra1 = 7;  // no such subject
    SelectSubjectHelp(&p);
    EXPECT_EQ(subjecthelp, 1);

    Click(10, 33);  // the subject button
    EXPECT_EQ(subjecthelp, 0);
    EXPECT_EQ(GetNumLinesHelpText(), 40);

    Click(20, 230);  // " Exit "
    EXPECT_FALSE(e->EsVisible(kPaginaHelp));
}

// ---- Song information ------------------------------------------------------------------------

using PaginaSongInfo = PaginasTexto;

TEST_F(PaginaSongInfo, CommentLinesEndAtEveryCarriageReturnAndEvery51Characters) {
    const struct {
        std::string texto;
        int lineas;
    } casos[] = {
        {"", 0},     {"abc", 0},
        {"abc\r", 1}, {Repite('x', 51), 1},
        {Repite('x', 60), 1}, {Repite('x', 102) + "\r", 3},
        {"a\r\nb\r", 2},  // an LF is a character of the next line here
    };
    for (const auto& c : casos) EXPECT_EQ(GetNumLinesText2(c.texto.c_str()), c.lineas) << c.texto;
}

TEST_F(PaginaSongInfo, ALongCommentLineIsCutAndTheCommentsStayUnchanged) {
    const std::string sesenta = Repite('c', 60);
    const std::string texto = sesenta + "\rnext\r";
    std::vector<char> comentario(texto.begin(), texto.end());
    comentario.push_back('\0');
    const auto dibujado = Pinta([&] { PrintText2(comentario.data(), 0); });
    const auto esperado = Pinta([&] {
        GMain::FontStd.PrintColor(355, 21, colFont1, sesenta.substr(0, 51).c_str());
        GMain::FontStd.PrintColor(355, 35, colFont1, sesenta.substr(51).c_str());
        GMain::FontStd.PrintColor(355, 49, colFont1, "next");
    });
    EXPECT_EQ(dibujado, esperado);
    EXPECT_EQ(std::string(comentario.data()), texto);

    // From line 3 on, 16 lines fit (y 21 to 231).
    std::string largo;
    for (int i = 0; i < 30; ++i) largo += "N" + std::to_string(i) + "\r";
    const auto desde3 = Pinta([&] { PrintText2(largo.c_str(), 3); });
    const auto desde3esperado = Pinta([] {
        for (int i = 0; i < 16; ++i) GMain::FontStd.PrintColor(355, 21 + 14 * i, colFont1, ("N" + std::to_string(i + 3)).c_str());
    });
    EXPECT_EQ(desde3, desde3esperado);
}

class EfectoDePrueba : public CEffect {
public:
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override { return 0; }
    void UnInit() override {}
    const char* GetPath() override { return ""; }
};

// The page shows the song's name and counts over its background and the comments beside them.
TEST_F(PaginaSongInfo, ShowsNameCountsAndComments) {
    C_Cancion* c = m_pSndPlayer->DameCancionActiva();
    ASSERT_NE(c, nullptr);
    c->PonNombre("Night drive");
    c->PonNumCanales(12);
    const char texto[] = "first\rsecond\r";
    char* comentarios = new char[sizeof texto];
    std::memcpy(comentarios, texto, sizeof texto);
    c->PonComments(comentarios);
    m_pSndPlayer->DameMixer()->SetEffect(3, new EfectoDePrueba);
    m_pSndPlayer->DameMixer()->SetEffect(9, new EfectoDePrueba);

    e->ChangeMenu(kPaginaSongInfo);
    ASSERT_TRUE(e->EsVisible(kPaginaSongInfo));
    Frame();
    Frame();
    const auto pagina = Zona(0, 0, 780, 248);

    char instr[8], samples[8];
    std::snprintf(instr, sizeof instr, "%3i", c->GetNumInstruments());
    std::snprintf(samples, sizeof samples, "%3i", c->GetNumSamples());
    // The same page drawn by hand: its background, then each text where it belongs.
    video->Clear(0);
    DibujaSkin(0, 0, 31);
    int pitch = 0;
    auto* px = static_cast<uint8_t*>(video->Lock(&pitch));
    GMain::SetFontsVideoPointer(px);
    GMain::FontStd.Print(80, 30, "Night drive");
    GMain::FontStd.Print(80, 122, " 12");
    GMain::FontStd.Print(80, 140, instr);
    GMain::FontStd.Print(80, 158, samples);
    GMain::FontStd.Print(80, 177, "  2");
    GMain::FontStd.Print(80, 196, "  0");
    GMain::FontStd.PrintColor(355, 21, colFont1, "first");
    GMain::FontStd.PrintColor(355, 35, colFont1, "second");
    GMain::SetFontsVideoPointer(nullptr);
    video->UnLock();
    EXPECT_EQ(pagina, Zona(0, 0, 780, 248));

    m_pSndPlayer->DameMixer()->SetEffect(3, nullptr);
    m_pSndPlayer->DameMixer()->SetEffect(9, nullptr);
}

// A long song name stops before the comments' box instead of running into it.
TEST_F(PaginaSongInfo, ALongNameStopsBeforeTheComments) {
    C_Cancion* c = m_pSndPlayer->DameCancionActiva();
    ASSERT_NE(c, nullptr);
    const std::string largo = "A very long song name that goes on and on past the comments box";
    c->PonNombre(largo.c_str());
    e->ChangeMenu(kPaginaSongInfo);
    ASSERT_TRUE(e->EsVisible(kPaginaSongInfo));
    Frame();
    Frame();
    EXPECT_TRUE(MuestraTexto(*video, 80, 30, largo.substr(0, 32)));
    EXPECT_EQ(video->CuentaPixeles(80 + 32 * 8, 28, 800 - 80 - 32 * 8, 18, colFont2), 0);
    EXPECT_STREQ(c->DameNombre(), largo.c_str());
}

TEST_F(PaginaSongInfo, ASongWithoutCommentsShowsTheCountsAndNoText) {
    C_Cancion* c = m_pSndPlayer->DameCancionActiva();
    ASSERT_NE(c, nullptr);
    c->PonComments(nullptr);
    e->ChangeMenu(kPaginaSongInfo);
    Frame();
    EXPECT_EQ(video->CuentaPixeles(351, 18, 427, 208, colFont1), 0);
    EXPECT_GT(video->CuentaNoNegros(80, 122, 30, 90), 0);
    EXPECT_EQ(AltoAsa(35), 229 - 35);  // one step: the whole bar

    C_ParamBotones p;
    p.fy = 1.0f;
    AumentaSongInfoDesp(&p);
    PonSongInfoDesp(&p);
    EXPECT_EQ(songinfodesp, 0);
    songinfodesp = 3;
    DecrementaSongInfoDesp(&p);
    EXPECT_EQ(songinfodesp, 3);
}

TEST_F(PaginaSongInfo, ScrollingTheCommentsAndClosing) {
    C_Cancion* c = m_pSndPlayer->DameCancionActiva();
    ASSERT_NE(c, nullptr);
    std::string texto;
    for (int i = 0; i < 20; ++i) texto += "line " + std::to_string(i) + "\r";
    char* comentarios = new char[texto.size() + 1];
    std::memcpy(comentarios, texto.c_str(), texto.size() + 1);
    c->PonComments(comentarios);

    C_ParamBotones p;
    for (int i = 0; i < 10; ++i) AumentaSongInfoDesp(&p);
    EXPECT_EQ(songinfodesp, 7);  // 20 lines - 13
    p.fy = 0.5f;
    PonSongInfoDesp(&p);
    EXPECT_EQ(songinfodesp, 3);
    DecrementaSongInfoDesp(&p);
    EXPECT_EQ(songinfodesp, 2);

    e->ChangeMenu(kPaginaSongInfo);
    Click(786, 234);  // "+"
    EXPECT_EQ(songinfodesp, 3);
    Click(786, 23);  // "-"
    EXPECT_EQ(songinfodesp, 2);
    Frame();
    EXPECT_EQ(AltoAsa(35), 229 - 35 - 2 * 7 + 2);

    // Shorter comments of another song bring the view back inside them.
    songinfodesp = 7;
    char* cortos = new char[3];
    std::memcpy(cortos, "a\r", 3);
    c->PonComments(cortos);
    Frame();
    EXPECT_EQ(songinfodesp, 0);

    Click(20, 230);  // " Exit "
    EXPECT_FALSE(e->EsVisible(kPaginaSongInfo));
}

}  // namespace
