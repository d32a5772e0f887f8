// The disk page: listing by mode, directories, scrolling, loading the clicked file through the
// main loop, the file names of saves, the overwrite question and the saves themselves.
//
// The fake System lists FakePlatform::ficheros and keeps the working directory as a string; the
// loaders and savers open real files relative to the process's directory. The tests that load or
// save therefore work inside the fixture's temporary folder and mirror it into the fake listing.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/m3saver.h"
#include "engine/samplefiles.h"
#include "pages/opdisk.h"
#include "tests/pages/entorno_prueba.h"

namespace {

namespace fs = std::filesystem;

class OpDisk : public EntornoPrueba {
protected:
    void SetUp() override {
        EntornoPrueba::SetUp();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        antes = cwd;
        carpeta = dir.Ruta("");
        carpeta.pop_back();  // no trailing '/'
        ASSERT_EQ(chdir(carpeta.c_str()), 0);
        FakePlatform::directorio = carpeta;
        std::snprintf(directoriocambio, sizeof directoriocambio, "%s", carpeta.c_str());
        directoriocambiado = true;
        tipograba = 0;
        g_iTypeSave = 0;
        Menu2OpDisco(nullptr);
        ASSERT_TRUE(e->EsVisible(C_EntornoTracker::kPaginaOpDisk));
    }
    void TearDown() override {
        if (!antes.empty()) {
            EXPECT_EQ(chdir(antes.c_str()), 0);
        }
        tipograba = 0;
        g_iTypeSave = 0;
        m_iWAVSampleRate = 44100;
        m_iWAVBitsPerSamples = 16;
        EntornoPrueba::TearDown();
    }

    // The real folder as the fake listing sees it.
    void Refleja() {
        FakePlatform::ficheros = {{".", true, 0}, {"..", true, 0}};
        for (const auto& entrada : fs::directory_iterator(carpeta)) {
            FakeFile f;
            f.nombre = entrada.path().filename().string();
            f.directorio = entrada.is_directory();
            f.tam = f.directorio ? 0 : static_cast<uint32_t>(entrada.file_size());
            FakePlatform::ficheros.push_back(f);
        }
        directoriocambiado = true;
    }
    void Lista(std::vector<FakeFile> ficheros) {
        FakePlatform::ficheros = std::move(ficheros);
        directoriocambiado = true;
        Frame();
    }
    std::vector<std::string> Textos(const C_ListaStrings* l) const {
        std::vector<std::string> v;
        for (int i = 0; l && i < l->DameNum(); ++i) v.push_back(l->DameTexto(i));
        return v;
    }
    // The visible row (0..16) whose text is t, or -1.
    int Fila(const std::string& t) const {
        for (int r = 0; r < kFilasOpDisc; ++r)
            if (t == pszStrDiskOp[r]) return r;
        return -1;
    }
    static int YFila(int r) { return 15 + 14 * r; }
    // One turn of the main loop: the frame, then the disk work it left pending.
    void Vuelta() {
        FakeClock::Advance(20);
        GMain::Loop();
    }
    C_Cancion* Cancion() { return m_pSndPlayer->DameCancionActiva(); }
    char* NombreCancion() { return const_cast<char*>(m_pEditor->DameNombreUltimaCancion()); }
    char* NombreInstrumento() { return const_cast<char*>(m_pEditor->DameNombreUltimoInstrumento()); }
    char* NombreSample() { return const_cast<char*>(m_pEditor->DameNombreUltimoSample()); }
    std::vector<uint8_t> Lee(const std::string& nombre) {
        std::ifstream f(dir.Ruta(nombre), std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    void Modo(int m) {
        C_ParamBotones p;
        p.palabra1 = m;
        CambiaModoActivoOpDisc(&p);
        Frame();
    }
    bool AlertaVisible() const { return e->EsVisible(C_EntornoTracker::kPaginaExit); }

    std::string antes, carpeta;
};

std::vector<FakeFile> Mezcla() {
    return {{".", true, 0},       {"..", true, 0},       {"sub", true, 0},       {"b.xm", false, 10},
            {"A.mod", false, 20}, {"c.vqm", false, 30},  {"x.wav", false, 40},   {"readme.txt", false, 50},
            {"i.xi", false, 60},  {"p.dll", false, 70},  {"k.vqs", false, 80}};
}

// ---------------------------------------------------------------------------------------------
// Listing

TEST_F(OpDisk, EachModeListsItsMasksAfterTheSortedDirectories) {
    Lista(Mezcla());
    EXPECT_TRUE(listaficheros);
    EXPECT_EQ(Textos(m_pListadir), (std::vector<std::string>{"\\..", "\\sub"}));
    EXPECT_EQ(Textos(m_pListafich), (std::vector<std::string>{"A.mod", "b.xm", "c.vqm"}));
    EXPECT_EQ(m_pListafich->DameNodo(0)->valor, 20u);
    EXPECT_EQ(std::string(pszStrDiskOp[0]), "\\..");
    EXPECT_EQ(funcionesDiskOp[0], CambiaDirectorio);
    EXPECT_EQ(std::string(pszStrDiskOp[2]), "A.mod");
    EXPECT_EQ(funcionesDiskOp[2], CargaNuevaCancion);
    EXPECT_EQ(funcionesDiskOp[5], nullptr);
    EXPECT_STREQ(directorio, carpeta.c_str());

    struct Caso {
        int modo;
        std::vector<std::string> ficheros;
        FuncBoton funcion;
    } casos[] = {
        {1, {"i.xi"}, CargaNuevoInstrumento}, {2, {"x.wav"}, CargaNuevoSample}, {3, {"p.dll"}, CargaNuevoSynth},
        {4, {"p.dll"}, CargaNuevoFX},         {5, {"p.dll"}, CargaNuevoVisualFX}, {6, {"p.dll"}, CargaNuevoGame},
        {10, {"p.dll"}, CargaNuevoDemoSystem},
    };
    for (const Caso& c : casos) {
        Modo(c.modo);
        EXPECT_EQ(Textos(m_pListafich), c.ficheros) << c.modo;
        EXPECT_EQ(funcionesDiskOp[2], c.funcion) << c.modo;
    }
}

// The folder is read again each time the page is opened: files added or deleted meanwhile show
// as they are; while the page stays open the listing stays as it was read.
TEST_F(OpDisk, OpeningThePageAgainReadsTheFolderAgain) {
    Lista(Mezcla());
    EXPECT_EQ(Textos(m_pListafich), (std::vector<std::string>{"A.mod", "b.xm", "c.vqm"}));
    auto otros = Mezcla();
    otros.erase(std::remove_if(otros.begin(), otros.end(), [](const FakeFile& f) { return f.nombre == "b.xm"; }),
                otros.end());
    otros.push_back({"new.xm", false, 5});
    FakePlatform::ficheros = otros;
    Frame();
    EXPECT_EQ(Textos(m_pListafich), (std::vector<std::string>{"A.mod", "b.xm", "c.vqm"}));

    Menu2OpDisco(nullptr);
    ASSERT_FALSE(e->EsVisible(C_EntornoTracker::kPaginaOpDisk));
    Frame();
    Menu2OpDisco(nullptr);
    ASSERT_TRUE(e->EsVisible(C_EntornoTracker::kPaginaOpDisk));
    Frame();
    EXPECT_EQ(Textos(m_pListafich), (std::vector<std::string>{"A.mod", "c.vqm", "new.xm"}));
    EXPECT_EQ(FakePlatform::directorio, carpeta);
}

TEST_F(OpDisk, ShowAllListsEveryFileInSampleModeToo) {
    Lista(Mezcla());
    Modo(2);
    CambiaModoVerTodo(nullptr);
    Frame();
    EXPECT_EQ(m_pListafich->DameNum(), 8);
    EXPECT_NE(Fila("readme.txt"), -1);
    CambiaModoVerTodo(nullptr);
    Frame();
    EXPECT_EQ(Textos(m_pListafich), (std::vector<std::string>{"x.wav"}));
}

TEST_F(OpDisk, ModesKeepTheirOwnDirectory) {
    Lista(Mezcla());
    Modo(2);
    CambiaDirectorio(nullptr);  // no row text: nothing
    C_ParamBotones p;
    char sub[] = "\\samples";
    p.usuario.puntero = sub;
    CambiaDirectorio(&p);
    EXPECT_STREQ(directoriocambio, "samples");
    Frame();
    EXPECT_EQ(FakePlatform::directorio, "samples");
    // Back in module mode the listing is of the module directory again, and the sample mode
    // still has its own.
    Click(8, 21 + 4);
    EXPECT_EQ(modoactivoopdisc, 0);
    EXPECT_EQ(FakePlatform::directorio, carpeta);
    EXPECT_EQ(Textos(m_pListafich), (std::vector<std::string>{"A.mod", "b.xm", "c.vqm"}));
    Click(8, 21 + 18 * 2 + 4);
    EXPECT_EQ(modoactivoopdisc, 2);
    EXPECT_EQ(FakePlatform::directorio, "samples");
    // A word that is no mode keeps the mode.
    Modo(8);
    EXPECT_EQ(modoactivoopdisc, 2);
}

TEST_F(OpDisk, SkinModeListsTheStartFoldersSkinsWithoutParent) {
    const std::string inicio = GMain::szDirectorioInicio;
    std::snprintf(GMain::szDirectorioInicio, sizeof GMain::szDirectorioInicio, "/inicio");
    Lista(Mezcla());
    CambiaDirectorioAnterior(nullptr);
    Modo(7);
    EXPECT_EQ(FakePlatform::directorio, "/inicio/Skins");
    EXPECT_EQ(Textos(m_pListadir), (std::vector<std::string>{"\\sub"}));
    EXPECT_EQ(Textos(m_pListafich), (std::vector<std::string>{"k.vqs"}));
    EXPECT_EQ(funcionesDiskOp[1], CargaNuevoSkin);
    std::snprintf(GMain::szDirectorioInicio, sizeof GMain::szDirectorioInicio, "%s", inicio.c_str());
}

TEST_F(OpDisk, ThirtyEntriesScrollToRowThirteen) {
    std::vector<FakeFile> f = {{".", true, 0}};
    for (int i = 0; i < 30; ++i) {
        char n[16];
        std::snprintf(n, sizeof n, "s%02d.xm", i);
        f.push_back({n, false, 1});
    }
    Lista(f);
    EXPECT_EQ(std::string(pszStrDiskOp[16]), "s16.xm");
    for (int i = 0; i < 20; ++i) Click(503, 230);  // "+"
    EXPECT_EQ(desplvopdisc, 13);
    Frame();
    EXPECT_EQ(std::string(pszStrDiskOp[0]), "s13.xm");
    EXPECT_EQ(std::string(pszStrDiskOp[16]), "s29.xm");
    for (int i = 0; i < 20; ++i) Click(503, 6);  // "-"
    EXPECT_EQ(desplvopdisc, 0);

    // The bar maps its whole height onto the 13 steps.
    C_ParamBotones p;
    p.fy = 1.0f;
    CambiaDesplOpDisc(&p);
    EXPECT_EQ(desplvopdisc, 13);
    p.fy = 0.5f;
    CambiaDesplOpDisc(&p);
    EXPECT_EQ(desplvopdisc, 6);

    // Dragging below the list scrolls down to the end and not beyond; near its top, back up.
    p.izquierdopulsado = 1;
    p.palabra1 = 13;
    for (int i = 0; i < 20; ++i) ListaGiganteFuera(&p, 300, 250, nullptr);
    EXPECT_EQ(desplvopdisc, 13);
    for (int i = 0; i < 20; ++i) ListaGiganteFuera(&p, 300, 2, nullptr);
    EXPECT_EQ(desplvopdisc, 0);
}

TEST_F(OpDisk, ConfiguredDirectoriesBecomeEachModesStart) {
    std::snprintf(g_pCfgTracker->directories[0], kLongTextoCfg, "/songs");
    std::snprintf(g_pCfgTracker->directories[2], kLongTextoCfg, "/samples");
    e->DamePagina(C_EntornoTracker::kPaginaOpDisk)->Init();
    EXPECT_STREQ(directoriocambio, "/songs");
    EXPECT_STREQ(Directorios[0][2], "/samples");
    EXPECT_STREQ(Directorios[31][0], "/songs");
    Lista(Mezcla());
    EXPECT_EQ(FakePlatform::directorio, "/songs");
    Modo(2);
    EXPECT_EQ(FakePlatform::directorio, "/samples");
    Modo(1);  // not configured: where the program started
    EXPECT_EQ(FakePlatform::directorio, "/fake");
}

TEST_F(OpDisk, DriveButtonsGoToTheRememberedDirectoryOfThatDrive) {
    C_ParamBotones p;
    p.palabra1 = 'D';
    p.palabra2 = 3;
    CambiaUnidad(&p);
    EXPECT_STREQ(directoriocambio, "D:");
    EXPECT_EQ(UnidadModoActivoOpDisc[0], 3);
    std::snprintf(Directorios[2][0], kLargoDirOpDisc, "C:\\music");
    p.palabra1 = 'C';
    p.palabra2 = 2;
    CambiaUnidad(&p);
    EXPECT_STREQ(directoriocambio, "C:\\music");
    p.palabra2 = 99;  // no such drive
    CambiaUnidad(&p);
    EXPECT_EQ(UnidadModoActivoOpDisc[0], 2);

    p.palabra1 = 1;
    for (int i = 0; i < 40; ++i) CambiaDesplUD(&p);
    EXPECT_EQ(desplud, kNumUnidades - 1);
    p.palabra1 = 0;
    for (int i = 0; i < 40; ++i) CambiaDesplUD(&p);
    EXPECT_EQ(desplud, 0);
}

// ---------------------------------------------------------------------------------------------
// Loading

// A song file in the folder whose BPM tells it apart from the song playing.
void GrabaCancionDePrueba(const std::string& ruta, int bpm) {
    C_Cancion c;
    c.PonBPM(bpm);
    c.PonNumCanales(8);
    c.PonTamOrdenPatrones(1);
    c.AnyadePatron(new C_Patron);
    ASSERT_EQ(CM3Saver().Save(ruta.c_str(), &c), 0u);
}

TEST_F(OpDisk, ClickingASongRowLoadsItThroughTheMainLoop) {
    GrabaCancionDePrueba(dir.Ruta("tune.vqm"), 99);
    Refleja();
    Frame();
    const int r = Fila("tune.vqm");
    ASSERT_GE(r, 0);
    Raton(300, YFila(r), true);
    Raton(300, YFila(r), false);
    EXPECT_TRUE(m_pEditor->DameCargaPendiente());
    EXPECT_EQ(tipocarga, 1);
    EXPECT_STREQ(nombrecarga, "tune.vqm");
    Vuelta();  // the load runs after the frame
    EXPECT_FALSE(m_pEditor->DameCargaPendiente());
    EXPECT_FALSE(cargando);
    Frame();  // and the next frame swaps the song in
    EXPECT_EQ(Cancion()->DameBPM(), 99);
    EXPECT_STREQ(m_pEditor->DameNombreUltimaCancion(), "tune.vqm");
    EXPECT_FALSE(AlertaVisible());
}

TEST_F(OpDisk, AHeldPressLoadsOnReleaseAndDraggingAwayCancels) {
    GrabaCancionDePrueba(dir.Ruta("tune.vqm"), 99);
    Refleja();
    Frame();
    const int r = Fila("tune.vqm");
    ASSERT_GE(r, 0);
    // Held long enough for the repeat to pick the row, which then shows pressed.
    for (int i = 0; i < 20; ++i) Raton(300, YFila(r), true);
    EXPECT_EQ(iNumSelFichero, r);
    Raton(300, YFila(r), false);
    EXPECT_TRUE(m_pEditor->DameCargaPendiente());
    m_pEditor->PonCargaPendiente(false);

    for (int i = 0; i < 20; ++i) Raton(300, YFila(r), true);
    for (int i = 0; i < 3; ++i) Raton(600, YFila(r), true);
    EXPECT_EQ(iNumSelFichero, -1);
    Raton(600, YFila(r), false);
    EXPECT_FALSE(m_pEditor->DameCargaPendiente());

    // Below the last entry there is nothing to load.
    Click(300, YFila(16));
    EXPECT_FALSE(m_pEditor->DameCargaPendiente());
}

TEST_F(OpDisk, ABrokenSongShowsWhyAndKeepsTheSong) {
    const std::vector<uint8_t> roto = {'E', 'x', 't', 'e', 'n', 'd', 'e', 'd', ' ', 'M', 'o', 'd', 'u', 'l', 'e', ':', ' ', 0, 1};
    dir.Escribe("broken.xm", roto);
    Refleja();
    Frame();
    C_Cancion* antes = Cancion();
    Cancion()->PonBPM(111);
    Click(300, YFila(Fila("broken.xm")));
    ASSERT_TRUE(m_pEditor->DameCargaPendiente());
    Vuelta();
    Frame();
    EXPECT_EQ(Cancion(), antes);
    EXPECT_EQ(Cancion()->DameBPM(), 111);
    EXPECT_FALSE(m_pEditor->HayObjetosPendientes());
    ASSERT_TRUE(AlertaVisible());
    ASSERT_NE(mensajealertastr, nullptr);
    EXPECT_GT(std::strlen(mensajealertastr), 0u);
    // "Yes" goes through the reasons and then closes the dialog.
    for (int i = 0; i < TLoaderModsError::kMaxTextos + 1 && AlertaVisible(); ++i) MensajeAlertaYes(nullptr);
    EXPECT_FALSE(AlertaVisible());
    EXPECT_EQ(m_pEditor->DameAlertaAbierta(), 0);
}

// A song is started from samples: a sample loaded onto an empty instrument slot (the start-up
// song, or after Zap All) makes an instrument named after the file; a filled slot keeps its
// instrument and takes the sample into the current sample slot.
TEST_F(OpDisk, SamplesLoadIntoTheCurrentInstrumentMakingOneInAnEmptySlot) {
    std::vector<float> v(100, 1000.0f);
    C_Sample s;
    ASSERT_TRUE(s.PonMuestra(v.data(), 100, 1, false));
    ASSERT_EQ(CSampleSaver().Save(dir.Ruta("kick.wav").c_str(), &s), 0u);
    ASSERT_EQ(CSampleSaver().Save(dir.Ruta("snare.wav").c_str(), &s), 0u);
    Refleja();
    Modo(2);
    const int r = Fila("kick.wav");
    ASSERT_GE(r, 0);

    const unsigned short slot = static_cast<unsigned short>(m_pEditor->DameInstrActual() - 1);
    ASSERT_EQ(Cancion()->DameInstrumento(slot), nullptr);
    ASSERT_EQ(m_pEditor->DameSampleActual(), 0);
    Click(300, YFila(r));
    ASSERT_TRUE(m_pEditor->DameCargaPendiente());
    Vuelta();
    Frame();
    EXPECT_FALSE(m_pEditor->HayObjetosPendientes());
    EXPECT_FALSE(AlertaVisible());
    C_Instrumento* ins = Cancion()->DameInstrumento(slot);
    ASSERT_NE(ins, nullptr);
    EXPECT_STREQ(ins->DameNombre(), "kick");
    C_Sample* cargado = ins->DameSample(0);
    ASSERT_NE(cargado, nullptr);
    EXPECT_EQ(cargado->DameTamMuestra(), 100u);
    EXPECT_STREQ(cargado->GetName(), "kick.wav");
    EXPECT_STREQ(m_pEditor->DameNombreUltimoSample(), "kick.wav");

    // The instrument now there keeps itself and takes the next sample.
    const int r2 = Fila("snare.wav");
    ASSERT_GE(r2, 0);
    Click(300, YFila(r2));
    Vuelta();
    Frame();
    EXPECT_EQ(Cancion()->DameInstrumento(slot), ins);
    ASSERT_NE(ins->DameSample(0), nullptr);
    EXPECT_STREQ(ins->DameSample(0)->GetName(), "snare.wav");
}

TEST_F(OpDisk, InstrumentsLoadIntoTheCurrentSlot) {
    C_Instrumento fuente;
    fuente.PonNombre("lead");
    ASSERT_EQ(CM3Saver().SaveOnlyInstrument(dir.Ruta("lead.vqi").c_str(), &fuente), 0u);
    dir.Escribe("junk.vqi", {1, 2, 3});
    Refleja();
    Modo(1);
    Click(300, YFila(Fila("lead.vqi")));
    Vuelta();
    Frame();
    C_Instrumento* ins = Cancion()->DameInstrumento(m_pEditor->DameInstrActual() - 1);
    ASSERT_NE(ins, nullptr);
    EXPECT_STREQ(ins->DameNombre(), "lead");
    EXPECT_STREQ(m_pEditor->DameNombreUltimoInstrumento(), "lead.vqi");

    Click(300, YFila(Fila("junk.vqi")));
    Vuelta();
    Frame();
    EXPECT_EQ(Cancion()->DameInstrumento(m_pEditor->DameInstrActual() - 1), ins);
    EXPECT_TRUE(AlertaVisible());
}

TEST_F(OpDisk, PlugInLoadsFailCleanlyWithoutAHost) {
    Lista(Mezcla());
    struct Caso {
        int modo;
        const char* mensaje;  // null: nothing is said
    } casos[] = {{3, "Can't load Synth p.dll"}, {4, "Can't load effect p.dll"}, {5, nullptr}, {6, nullptr}};
    for (const Caso& c : casos) {
        Modo(c.modo);
        Click(300, YFila(Fila("p.dll")));
        ASSERT_TRUE(m_pEditor->DameCargaPendiente()) << c.modo;
        Vuelta();
        EXPECT_FALSE(m_pEditor->HayObjetosPendientes()) << c.modo;
        EXPECT_FALSE(e->EsVisible(15)) << c.modo;
        EXPECT_FALSE(e->EsVisible(20)) << c.modo;
        if (c.mensaje) {
            ASSERT_TRUE(AlertaVisible()) << c.modo;
            EXPECT_STREQ(mensajealertastr, c.mensaje);
            MensajeAlertaNo(nullptr);
        }
        EXPECT_FALSE(AlertaVisible()) << c.modo;
        Menu2OpDisco(nullptr);  // the dialog may have covered the page
        if (!e->EsVisible(C_EntornoTracker::kPaginaOpDisk)) Menu2OpDisco(nullptr);
        Frame();
    }
}

// ---------------------------------------------------------------------------------------------
// Saving

TEST_F(OpDisk, SaveNamesGetTheirExtension) {
    struct Caso {
        int tipo;  // 1 song, 2 instrument, 3 sample
        int formato;
        const char* buffer;
        const char* nombre;
    } casos[] = {
        {1, 1, "", "noname.xm"},          {1, 2, "tune.old", "tune.mod"},  {1, 0, "tune", "tune.vqm"},
        {1, 4, "a.b.c", "a.b.wav"},       {1, 3, "x.xm", "x.mid"},         {1, 9, "odd", "odd.vqm"},
        // Only the file name's own last '.' starts an extension, never a folder's.
        {1, 1, "../up/tune", "../up/tune.xm"}, {1, 2, "../up/tune.old", "../up/tune.mod"},
        {1, 0, "sub.d/", "sub.d/noname.vqm"},  {2, 0, "../up/lead", "../up/lead.vqi"},
        {3, 0, "sub.d/kick", "sub.d/kick.wav"}, {3, 0, "sub.d\\kick", "sub.d\\kick.wav"},
        {2, 0, "lead", "lead.vqi"},       {2, 0, "lead.xi", "lead.xi"},   {2, 0, "", "noname.vqi"},
        {3, 0, "", "noname.wav"},         {3, 0, "kick", "kick.wav"},     {3, 0, "kick.raw", "kick.raw"},
    };
    for (const Caso& c : casos) {
        m_pEditor->PonGrabaPendiente(false);
        g_iTypeSave = c.formato;
        char* buffer = c.tipo == 1 ? NombreCancion() : c.tipo == 2 ? NombreInstrumento() : NombreSample();
        std::snprintf(buffer, C_Editor::kLargoNombre, "%s", c.buffer);
        if (c.tipo == 1) GrabaCancion(nullptr);
        if (c.tipo == 2) GrabaInstrumento(nullptr);
        if (c.tipo == 3) GrabaSample(nullptr);
        EXPECT_EQ(tipograba, c.tipo) << c.buffer;
        EXPECT_STREQ(nombregraba, c.nombre) << c.buffer;
        EXPECT_STREQ(buffer, c.nombre) << c.buffer;
        // No such file here: the save is pending at once, without a question.
        EXPECT_TRUE(m_pEditor->DameGrabaPendiente()) << c.buffer;
        EXPECT_FALSE(AlertaVisible()) << c.buffer;
    }
    // A name that fills the buffer still ends in its extension.
    std::string largo(C_Editor::kLargoNombre - 1, 'n');
    std::snprintf(NombreSample(), C_Editor::kLargoNombre, "%s", largo.c_str());
    GrabaSample(nullptr);
    EXPECT_EQ(std::strlen(nombregraba), static_cast<size_t>(C_Editor::kLargoNombre - 1));
    EXPECT_EQ(std::string(nombregraba).substr(C_Editor::kLargoNombre - 5), ".wav");
}

// Whether the target is there is asked of the folder: a file that cannot be read still gets the
// question, and a folder of that name is refused with a message.
TEST_F(OpDisk, TheTargetIsCheckedWithoutOpeningItAndAFolderIsRefused) {
    fs::create_directory(dir.Ruta("song.xm"));
    g_iTypeSave = 1;
    std::snprintf(NombreCancion(), C_Editor::kLargoNombre, "song");
    GrabaCancion(nullptr);
    EXPECT_FALSE(m_pEditor->DameGrabaPendiente());
    ASSERT_TRUE(AlertaVisible());
    EXPECT_EQ(mensajealertatipo, kAlertaMensaje);
    EXPECT_STREQ(mensajealertastr, "That name is a folder: nothing was saved");
    MensajeAlertaYes(nullptr);
    EXPECT_FALSE(AlertaVisible());
    EXPECT_TRUE(fs::is_directory(dir.Ruta("song.xm")));

    // Unreadable (permissions do not hold back root, who reads everything anyway).
    dir.Escribe("locked.wav", {1, 2, 3});
    fs::permissions(dir.Ruta("locked.wav"), fs::perms::none);
    std::snprintf(NombreSample(), C_Editor::kLargoNombre, "locked");
    GrabaSample(nullptr);
    EXPECT_FALSE(m_pEditor->DameGrabaPendiente());
    ASSERT_TRUE(AlertaVisible());
    EXPECT_STREQ(mensajealertastr, "       Overwrite file??");
    MensajeAlertaNo(nullptr);
    fs::permissions(dir.Ruta("locked.wav"), fs::perms::owner_all);
}

TEST_F(OpDisk, OverwritingAsksFirstAndNoLeavesTheFile) {
    dir.Escribe("old.vqm", {'k', 'e', 'e', 'p'});
    std::snprintf(NombreCancion(), C_Editor::kLargoNombre, "old.vqm");
    GrabaCancion(nullptr);
    EXPECT_FALSE(m_pEditor->DameGrabaPendiente());
    ASSERT_TRUE(AlertaVisible());
    EXPECT_EQ(mensajealertatipo, 1);
    EXPECT_EQ(mensajealertabitmap, 25);
    EXPECT_EQ(mensajealertabitmapp, 26);
    EXPECT_STREQ(mensajealertastr, "       Overwrite file??");
    EXPECT_EQ(m_pEditor->DameAlertaAbierta(), 1);

    MensajeAlertaNo(nullptr);
    EXPECT_FALSE(AlertaVisible());
    Vuelta();
    EXPECT_EQ(Lee("old.vqm"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));

    GrabaCancion(nullptr);
    ASSERT_EQ(MensajeAlertaYes, ConfirmarGrabar);
    MensajeAlertaYes(nullptr);
    EXPECT_FALSE(AlertaVisible());
    EXPECT_TRUE(m_pEditor->DameGrabaPendiente());
    Vuelta();
    EXPECT_FALSE(m_pEditor->DameGrabaPendiente());
    const std::vector<uint8_t> nuevo = Lee("old.vqm");
    ASSERT_GT(nuevo.size(), 16u);
    EXPECT_EQ(std::string(nuevo.begin() + 8, nuevo.begin() + 13), "REVI3");
}

TEST_F(OpDisk, SongsSaveInTheChosenFormatAndLoadBack) {
    Cancion()->PonBPM(77);
    struct Caso {
        int formato;
        const char* nombre;
        int bpm;  // 0: a WAV render
    } casos[] = {{0, "s.vqm", 77}, {1, "s.xm", 77}, {2, "s.mod", 125}, {4, "s.wav", 0}};
    m_iWAVSampleRate = 8000;
    for (const Caso& c : casos) {
        g_iTypeSave = c.formato;
        std::snprintf(NombreCancion(), C_Editor::kLargoNombre, "s");
        GrabaCancion(nullptr);
        ASSERT_TRUE(m_pEditor->DameGrabaPendiente());
        directoriocambiado = false;
        Vuelta();
        EXPECT_TRUE(directoriocambiado);
        ASSERT_TRUE(fs::exists(dir.Ruta(c.nombre))) << c.nombre;
        if (c.bpm) {
            bool nuevos = false;
            std::unique_ptr<C_Cancion> leida(m_pSndPlayer->LoadSong(c.nombre, nuevos, nullptr));
            ASSERT_NE(leida, nullptr) << c.nombre;
            // MOD files keep no tempo of their own.
            EXPECT_EQ(leida->DameBPM(), c.bpm) << c.nombre;
        } else {
            const std::vector<uint8_t> wav = Lee(c.nombre);
            ASSERT_GE(wav.size(), 44u);
            EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
            EXPECT_EQ(wav[24] | wav[25] << 8, 8000);
        }
    }
}

TEST_F(OpDisk, InstrumentAndSampleSavesWriteTheCurrentOnes) {
    const unsigned short slot = static_cast<unsigned short>(m_pEditor->DameInstrActual() - 1);
    // Nothing to save: nothing is written, and nothing is said.
    std::snprintf(NombreInstrumento(), C_Editor::kLargoNombre, "none");
    GrabaInstrumento(nullptr);
    Vuelta();
    EXPECT_FALSE(fs::exists(dir.Ruta("none.vqi")));
    EXPECT_FALSE(AlertaVisible());

    auto* ins = new C_Instrumento;
    ins->PonNombre("lead");
    std::vector<float> v(64, -500.0f);
    auto* s = new C_Sample;
    ASSERT_TRUE(s->PonMuestra(v.data(), 64, 1, false));
    ins->PonSample(static_cast<unsigned short>(m_pEditor->DameSampleActual()), s, false);
    Cancion()->PonInstrumento(slot, ins);

    std::snprintf(NombreInstrumento(), C_Editor::kLargoNombre, "lead.xi");
    GrabaInstrumento(nullptr);
    Vuelta();
    std::unique_ptr<C_Instrumento> leido(m_pSndPlayer->LoadInstrument("lead.xi"));
    ASSERT_NE(leido, nullptr);
    EXPECT_STREQ(leido->DameNombre(), "lead");
    EXPECT_FALSE(C_LoaderXI().Is("lead.xi"));  // the native format, whatever the name says

    std::snprintf(NombreSample(), C_Editor::kLargoNombre, "snare");
    GrabaSample(nullptr);
    Vuelta();
    std::unique_ptr<C_Sample> muestra(m_pSndPlayer->LoadSample("snare.wav", false));
    ASSERT_NE(muestra, nullptr);
    EXPECT_EQ(muestra->DameTamMuestra(), 64u);
}

TEST_F(OpDisk, AFailedSaveSaysSoAndKeepsNothingHalfWritten) {
    std::snprintf(NombreCancion(), C_Editor::kLargoNombre, "missing/tune");
    GrabaCancion(nullptr);
    ASSERT_TRUE(m_pEditor->DameGrabaPendiente());
    Vuelta();
    EXPECT_FALSE(fs::exists(dir.Ruta("missing")));
    EXPECT_TRUE(AlertaVisible());
    MensajeAlertaNo(nullptr);
    EXPECT_FALSE(AlertaVisible());
}

TEST_F(OpDisk, TheFieldAndSaveWorkOnlyInModuleInstrumentAndSampleModes) {
    Lista(Mezcla());
    for (int modo : {3, 4, 5, 6, 7, 10}) {
        Modo(modo);
        tipograba = 0;
        Click(90, 10);  // "  Save"
        EXPECT_EQ(tipograba, 0) << modo;
        EXPECT_FALSE(AlertaVisible()) << modo;
        EXPECT_FALSE(m_pEditor->DameGrabaPendiente()) << modo;
        Click(20, 236);  // the file-name field
        EXPECT_FALSE(botones.Editando()) << modo;
    }
    Modo(1);
    Click(20, 236);
    EXPECT_TRUE(botones.Editando());
    EXPECT_EQ(botones.TextoEditado(), m_pEditor->DameNombreUltimoInstrumento());
    botones.TerminaEdicion();

    // In module mode "  Save" opens the save dialog.
    Modo(0);
    Click(90, 10);
    EXPECT_TRUE(AlertaVisible());
    EXPECT_EQ(mensajealertatipo, 3);
}

TEST_F(OpDisk, TheMainLoopSavesBeforeItLoadsAndClearsBoth) {
    std::snprintf(NombreCancion(), C_Editor::kLargoNombre, "first");
    g_iTypeSave = 0;
    GrabaCancion(nullptr);
    m_pEditor->PonCargaPendiente(true);
    tipocarga = 1;
    std::snprintf(nombrecarga, sizeof nombrecarga, "first.vqm");
    C_Cancion* antes = Cancion();
    Vuelta();
    EXPECT_TRUE(fs::exists(dir.Ruta("first.vqm")));
    EXPECT_FALSE(m_pEditor->DameGrabaPendiente());
    EXPECT_FALSE(m_pEditor->DameCargaPendiente());
    EXPECT_FALSE(m_pEditor->HayObjetosPendientes());
    Frame();
    EXPECT_EQ(Cancion(), antes);
}

}  // namespace

// A skin loaded from the disk page (possibly in the middle of a frame) takes over at the start of
// the next frame: until then the old pack and its surfaces stay; then the fonts print in the new
// skin's text colour.
TEST_F(OpDisk, ALoadedSkinTakesOverAtTheNextFrameWithItsTextColour) {
    const std::string ruta = dir.Escribe("Other.vqs", ConstruyePackSkin());
    Frame();
    CSuperFile* antes = GMain::sfSkin;
    const uint32_t fondo = GetBitmapID(13, false);
    ASSERT_NE(fondo, 0u);
    GMain::SetFontsColor(0x00010203);
    m_pEditor->LoadSkin("not a skin.vqs");
    EXPECT_EQ(GMain::sfSkin, antes);
    m_pEditor->LoadSkin(ruta.c_str());
    EXPECT_EQ(GMain::sfSkin, antes);
    EXPECT_EQ(BitmapsId[13], fondo);

    Frame();
    ASSERT_NE(GMain::sfSkin, antes);
    // The fixture now owns the new pack; the old one went with the swap.
    skin.release();
    skin.reset(GMain::sfSkin);
    EXPECT_STREQ(g_pCfgTracker->skin, ruta.c_str());
    std::vector<uint32_t> hoja(800 * 600, 0);
    GMain::FontStd.SetVideoPointer(reinterpret_cast<uint8_t*>(hoja.data()));
    GMain::FontStd.Print(10, 10, "A");
    GMain::FontStd.SetVideoPointer(nullptr);
    EXPECT_GT(std::count(hoja.begin(), hoja.end(), colFont2), 0);
    EXPECT_EQ(std::count(hoja.begin(), hoja.end(), 0x00010203u), 0);
}
