// Start-up, clean exit and emergency save of the built tracker, run as a child process in a
// temporary start directory; and the SDL event filter driven with synthetic events.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/cancion.h"
#include "engine/m3loader.h"
#include "platform/input.h"
#include "platform/sdl/sdlinput.h"
#include "shell/botones.h"
#include "shell/cfgtracker.h"
#include "shell/editor.h"
#include "shell/entorno.h"
#include "shell/gmain.h"

int FilterEvents(const SDL_Event* event);

namespace fs = std::filesystem;

namespace {

struct Resultado {
    int codigo = -1;
    std::string salida;
};

// A fresh start directory holding the chosen files from the generated run folder.
class DirectorioInicio {
public:
    DirectorioInicio() {
        char plantilla[] = "/tmp/vx_gmain_XXXXXX";
        const char* d = mkdtemp(plantilla);
        if (d) ruta = d;
    }
    ~DirectorioInicio() {
        std::error_code ec;
        if (!ruta.empty()) fs::remove_all(ruta, ec);
    }
    void Copia(const std::string& nombre) {
        fs::create_directories(fs::path(ruta + "/" + nombre).parent_path());
        fs::copy_file(std::string(VX_RUN_DIR) + "/" + nombre, ruta + "/" + nombre,
                      fs::copy_options::overwrite_existing);
    }
    void CopiaTodo() {
        for (const char* n : {"V@xor.dat", "Skins/Default.vqs", "V@xorLinux.cfg", "KeybLinux.cfg"}) Copia(n);
    }
    void Escribe(const std::string& nombre, const std::string& bytes) {
        fs::create_directories(fs::path(ruta + "/" + nombre).parent_path());
        std::ofstream(ruta + "/" + nombre, std::ios::binary) << bytes;
    }
    std::string Lee(const std::string& nombre) const {
        std::ifstream f(ruta + "/" + nombre, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // Runs the tracker here with the dummy SDL drivers and the extra environment given.
    Resultado Ejecuta(const std::string& entorno, const char* audio = "dummy") const {
        const std::string orden = "cd '" + ruta + "' && env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=" + audio +
                                  " " + entorno + " timeout 60 '" + VX_TRACKER_SDL + "' 2>&1";
        Resultado r;
        FILE* p = popen(orden.c_str(), "r");
        if (!p) return r;
        std::array<char, 256> buf{};
        size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.salida.append(buf.data(), n);
        const int estado = pclose(p);
        r.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
        return r;
    }
    std::string ruta;
};

bool Contiene(const std::string& texto, const std::string& parte) {
    return texto.find(parte) != std::string::npos;
}

// 4-byte entry count followed by the first entry's name field.
std::string CabeceraSkin(uint32_t entradas, const std::string& nombre) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((entradas >> (8 * i)) & 0xFF));
    s += nombre;
    s.resize(4 + 38, '\0');
    return s;
}

}  // namespace

TEST(GMainArranque, CleanStartRunsFramesAndExitsZero) {
    DirectorioInicio d;
    d.CopiaTodo();
    Resultado r = d.Ejecuta("VX_SALIR_TRAS_FRAMES=3");
    EXPECT_EQ(r.codigo, 0) << r.salida;
    EXPECT_TRUE(Contiene(r.salida, "V@xor Tracker beta 0.76w")) << r.salida;
    EXPECT_FALSE(Contiene(r.salida, "Can't")) << r.salida;
    EXPECT_FALSE(fs::exists(d.ruta + "/backup.vqm"));
}

// The loop is paced: without vertical sync it would spin a core. At most 60 frames a second,
// so 200 frames more take about 3.3 s more (the opening and closing wipes take the same time in
// both runs; a slower machine only takes longer).
TEST(GMainArranque, TheMainLoopSleepsBetweenFrames) {
    DirectorioInicio d;
    d.CopiaTodo();
    auto duracion = [&](int frames) {
        const auto inicio = std::chrono::steady_clock::now();
        Resultado r = d.Ejecuta("VX_SALIR_TRAS_FRAMES=" + std::to_string(frames));
        EXPECT_EQ(r.codigo, 0) << r.salida;
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio)
            .count();
    };
    // Paced, 202 frames take at least 201 frames' time (3350 ms), and the run ends with the
    // closing notice's 1500 ms pause: at least 4850 ms however fast or loaded the machine.
    // Unpaced, the same run takes under 3 s here. A bound from below only: a loaded machine can
    // make it slower, never faster, so the check does not depend on another run's start-up time.
    const auto muchos = duracion(202);
    EXPECT_GE(muchos, 4850) << "202 frames in " << muchos << " ms";
}

TEST(GMainArranque, EachMissingOrBrokenFileGivesItsMessageAndExitOne) {
    struct Caso {
        const char* nombre;
        std::vector<std::string> copiar;
        std::string skin;  // written as Skins/Default.vqs when not empty
        const char* mensaje;
    };
    const std::string cabeceraBuena = CabeceraSkin(1, "skin\\Version076w");
    const std::vector<Caso> casos = {
        {"no data pack", {"Skins/Default.vqs", "V@xorLinux.cfg", "KeybLinux.cfg"}, "",
         "Can't open V@xor.dat file\n"},
        {"no config file", {"V@xor.dat", "Skins/Default.vqs", "KeybLinux.cfg"}, "",
         "ERROR: can't open config file. Use Config Utility"},
        {"no keyboard file", {"V@xor.dat", "Skins/Default.vqs", "V@xorLinux.cfg"}, "",
         "ERROR: can't open config file. Use Config Utility"},
        {"no skin", {"V@xor.dat", "V@xorLinux.cfg", "KeybLinux.cfg"}, "", "Default skin file corrupted\n"},
        {"skin too short", {"V@xor.dat", "V@xorLinux.cfg", "KeybLinux.cfg"}, std::string("\1\0\0\0skin", 8),
         "Default skin file corrupted\n"},
        {"version entry second", {"V@xor.dat", "V@xorLinux.cfg", "KeybLinux.cfg"},
         CabeceraSkin(2, "other") + "skin\\Version076w", "Default skin file corrupted\n"},
        // The name test passes but the directory does not fit the file.
        {"skin pack unreadable", {"V@xor.dat", "V@xorLinux.cfg", "KeybLinux.cfg"}, CabeceraSkin(100000, "skin\\Version076w"),
         "Can't open Default skin file\n"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        DirectorioInicio d;
        for (const std::string& n : c.copiar) d.Copia(n);
        if (!c.skin.empty()) d.Escribe("Skins/Default.vqs", c.skin);
        Resultado r = d.Ejecuta("");
        EXPECT_EQ(r.codigo, 1) << r.salida;
        EXPECT_TRUE(Contiene(r.salida, c.mensaje)) << r.salida;
    }
}

TEST(GMainArranque, SoundThatCannotStartEndsWithItsMessage) {
    DirectorioInicio d;
    d.CopiaTodo();
    Resultado r = d.Ejecuta("VX_SALIR_TRAS_FRAMES=3", "nonexistent");
    EXPECT_EQ(r.codigo, 1) << r.salida;
    EXPECT_TRUE(Contiene(r.salida, "Can't init sound. Try with other configuration.")) << r.salida;
}

TEST(GMainArranque, MissingConfiguredSkinFallsBackToDefault) {
    DirectorioInicio d;
    d.CopiaTodo();
    std::string cfg = d.Lee("V@xorLinux.cfg");
    const size_t pos = cfg.find("#SKIN ");
    ASSERT_NE(pos, std::string::npos);
    const size_t fin = cfg.find('\n', pos);
    cfg.replace(pos, fin - pos, "#SKIN \"Missing.vqs\"");
    d.Escribe("V@xorLinux.cfg", cfg);
    Resultado r = d.Ejecuta("VX_SALIR_TRAS_FRAMES=2");
    EXPECT_EQ(r.codigo, 0) << r.salida;
}

TEST(GMainArranque, StartDirectoryPathTooLongIsRefused) {
    DirectorioInicio d;
    const std::string base = d.ruta;
    // Well past the 512 bytes the start directory is kept in, still a valid path.
    std::string hondo = base;
    while (hondo.size() <= 600) hondo += "/" + std::string(60, 'd');
    fs::create_directories(hondo);
    d.ruta = hondo;
    d.CopiaTodo();
    Resultado r = d.Ejecuta("VX_SALIR_TRAS_FRAMES=2");
    d.ruta = base;
    EXPECT_EQ(r.codigo, 1) << r.salida;
    EXPECT_TRUE(Contiene(r.salida, "Can't read the start directory: its path is too long")) << r.salida;
}

TEST(GMainFicheros, EnvelopeMemoriesAreSavedInTheStartDirectoryWhereverTheUserIs) {
    DirectorioInicio inicio;
    DirectorioInicio otro;
    char antes[4096];
    ASSERT_NE(getcwd(antes, sizeof antes), nullptr);
    std::snprintf(GMain::szDirectorioInicio, sizeof GMain::szDirectorioInicio, "%s", inicio.ruta.c_str());
    ASSERT_EQ(chdir(otro.ruta.c_str()), 0);
    C_Editor* editor = new C_Editor();
    m_pEditor = editor;

    GMain::SaveEnvelopes();

    char despues[4096];
    ASSERT_NE(getcwd(despues, sizeof despues), nullptr);
    EXPECT_EQ(std::string(despues), fs::canonical(otro.ruta).string());
    EXPECT_GT(inicio.Lee("Env.cfg").size(), 0u);
    EXPECT_FALSE(fs::exists(otro.ruta + "/Env.cfg"));
    m_pEditor = nullptr;
    delete editor;
    GMain::szDirectorioInicio[0] = '\0';
    ASSERT_EQ(chdir(antes), 0);
}

TEST(GMainFicheros, FailedSavesOfTheSettingsFilesAreShown) {
    DirectorioInicio inicio;
    char antes[4096];
    ASSERT_NE(getcwd(antes, sizeof antes), nullptr);
    std::snprintf(GMain::szDirectorioInicio, sizeof GMain::szDirectorioInicio, "%s", inicio.ruta.c_str());
    C_Editor* editor = new C_Editor();
    m_pEditor = editor;
    CCfgTracker cfg;
    CCfgTracker* cfgprevio = g_pCfgTracker;
    g_pCfgTracker = &cfg;

    ASSERT_TRUE(GMain::SaveConfig());
    ASSERT_TRUE(GMain::SaveEnvelopes());
    mensajealertastr = nullptr;

    // Each file read-only in turn: the save fails, the dialog names the file and the reason.
    const struct {
        const char* fichero;
        bool config;
        const char* texto;
    } casos[] = {
        {"V@xorLinux.cfg", true, "Can't write the configuration file: The file is read-only"},
        {"KeybLinux.cfg", true, "Can't write the keyboard file: The file is read-only"},
        {"Env.cfg", false, "Can't write Env.cfg: The file is read-only"},
    };
    for (const auto& c : casos) {
        const fs::path p = inicio.ruta + "/" + c.fichero;
        fs::permissions(p, fs::perms::owner_read);
        mensajealertastr = nullptr;
        EXPECT_FALSE(c.config ? GMain::SaveConfig() : GMain::SaveEnvelopes()) << c.fichero;
        ASSERT_NE(mensajealertastr, nullptr) << c.fichero;
        EXPECT_STREQ(mensajealertastr, c.texto);
        EXPECT_EQ(editor->DameAlertaAbierta(), 1);
        fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);
    }
    mensajealertastr = nullptr;
    EXPECT_TRUE(GMain::SaveConfig());
    EXPECT_EQ(mensajealertastr, nullptr);

    g_pCfgTracker = cfgprevio;
    m_pEditor = nullptr;
    delete editor;
    GMain::szDirectorioInicio[0] = '\0';
    ASSERT_EQ(chdir(antes), 0);
}

TEST(GMainEmergencia, SavesBackupInStartDirectoryAndExitsOne) {
    DirectorioInicio d;
    d.CopiaTodo();
    Resultado r = d.Ejecuta("VX_EMERGENCIA_TRAS_FRAMES=2");
    EXPECT_EQ(r.codigo, 1) << r.salida;
    EXPECT_TRUE(Contiene(r.salida, "Internal error, backup.vqm saved")) << r.salida;
    EXPECT_GT(d.Lee("backup.vqm").size(), 0u);
    // Only the backup is new: no temporary file is left behind.
    int ficheros = 0;
    for (const auto& e : fs::directory_iterator(d.ruta)) ficheros += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(ficheros, 4);
}

// A logout, a shutdown or `kill` ends the program promptly, the song saved first.
TEST(GMainEmergencia, TerminationSignalsSaveBackupAndEnd) {
    for (const char* senyal : {"TERM", "INT", "HUP"}) {
        SCOPED_TRACE(senyal);
        DirectorioInicio d;
        d.CopiaTodo();
        // The signal comes after start-up; if the program ignored it, it is killed 15 s later.
        const std::string orden = "cd '" + d.ruta + "' && env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                                  "timeout --preserve-status -k 15 -s " + senyal + " 3 '" + VX_TRACKER_SDL +
                                  "' 2>&1";
        FILE* p = popen(orden.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string salida;
        std::array<char, 256> buf{};
        size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) salida.append(buf.data(), n);
        const int estado = pclose(p);
        ASSERT_TRUE(WIFEXITED(estado)) << salida;
        EXPECT_EQ(WEXITSTATUS(estado), 1) << salida;
        EXPECT_TRUE(Contiene(salida, "backup.vqm saved")) << salida;
        EXPECT_GT(d.Lee("backup.vqm").size(), 0u);
    }
}

TEST(GMainEmergencia, FaultInMainLoopOrMixPassSavesBackup) {
    // A real fault signal on the main thread, then on SDL's audio thread inside a mix pass.
    for (const char* entorno : {"VX_FALLO_TRAS_FRAMES=3", "VX_FALLO_MEZCLA_TRAS_FRAMES=3"}) {
        SCOPED_TRACE(entorno);
        DirectorioInicio d;
        d.CopiaTodo();
        Resultado r = d.Ejecuta(entorno);
        EXPECT_EQ(r.codigo, 1) << r.salida;
        EXPECT_TRUE(Contiene(r.salida, "Internal error, backup.vqm saved")) << r.salida;
        // The backup is the song that was playing: the default song, readable again.
        const std::string backup = d.Lee("backup.vqm");
        C_LoaderM3 lector;
        TLoaderModsError errores;
        std::unique_ptr<C_Cancion> cancion(lector.LoadDesdeMemoria(
            reinterpret_cast<const uint8_t*>(backup.data()), backup.size(), &errores));
        ASSERT_NE(cancion, nullptr);
        EXPECT_EQ(cancion->DameBPM(), 125);
        EXPECT_EQ(cancion->DameNumCanales(), 10);
    }
}

TEST(GMainEmergencia, FailedSaveSaysSoAndKeepsOldBackup) {
    DirectorioInicio d;
    d.CopiaTodo();
    // A directory in the backup's place: the rename over it fails.
    fs::create_directories(d.ruta + "/backup.vqm/keep");
    Resultado r = d.Ejecuta("VX_EMERGENCIA_TRAS_FRAMES=1");
    EXPECT_EQ(r.codigo, 1) << r.salida;
    EXPECT_TRUE(Contiene(r.salida, "Internal error, backup.vqm could not be saved")) << r.salida;
    EXPECT_FALSE(Contiene(r.salida, "backup.vqm saved\n")) << r.salida;
    EXPECT_TRUE(fs::exists(d.ruta + "/backup.vqm/keep"));
}

// A fault in the emergency save itself, or after it, whichever way the save began (a request, a
// fault of the main loop, a fault of the mix pass): the program ends at once with 1 and says
// whether the backup was written, never entering the save again and waiting for ever.
TEST(GMainEmergencia, AFaultInOrAfterTheSaveEndsTheProgramSayingWhetherItSaved) {
    for (const char* inicio : {"VX_EMERGENCIA_TRAS_FRAMES=2", "VX_FALLO_TRAS_FRAMES=3", "VX_FALLO_MEZCLA_TRAS_FRAMES=3"}) {
        for (const bool tras : {false, true}) {
            const std::string entorno =
                std::string(inicio) + (tras ? " VX_FALLO_TRAS_GUARDADO=1" : " VX_FALLO_EN_GUARDADO=1");
            SCOPED_TRACE(entorno);
            DirectorioInicio d;
            d.CopiaTodo();
            Resultado r = d.Ejecuta(entorno);
            EXPECT_EQ(r.codigo, 1) << r.salida;
            if (tras) {
                EXPECT_TRUE(Contiene(r.salida, "Internal error, backup.vqm saved\n")) << r.salida;
                EXPECT_FALSE(Contiene(r.salida, "could not be saved")) << r.salida;
                EXPECT_GT(d.Lee("backup.vqm").size(), 0u);
            } else {
                EXPECT_TRUE(Contiene(r.salida, "Internal error, backup.vqm could not be saved\n")) << r.salida;
                EXPECT_FALSE(Contiene(r.salida, "backup.vqm saved\n")) << r.salida;
                EXPECT_FALSE(fs::exists(d.ruta + "/backup.vqm"));
            }
        }
    }
}

// The filter's view of the input device: every queued key in order.
class InputGrabador : public CInput {
public:
    struct Tecla {
        unsigned short simbolo;
        bool down;
    };
    std::vector<Tecla> teclas;
    void Uninit() override {}
    void SetMouseCursorPos(int, int) override {}
    void SetMouseCursorVisible(bool) override {}
    int GetKeyboard() override { return 1; }
    void GetMouseState() override {}
    void BufferTecladoOjeado() override {}
    void AnyadeBufRepTeclado(int, int, int, uint32_t) override {}
    void BorraBufRepTeclado(int) override {}
    void GetKeybKeys(unsigned char*) override {}
    void GetKeyDown(int, CInputKey*) override {}
    void AddKey(unsigned short simbolo, bool down) override { teclas.push_back({simbolo, down}); }
};

class FiltroEventos : public ::testing::Test {
protected:
    void SetUp() override {
        GMain::m_pInput = &input;
        m_pEditor = new C_Editor();
        m_pEntorno = new C_EntornoTracker();
        desbloquear = false;
    }
    void TearDown() override {
        GMain::m_pInput = nullptr;
        delete m_pEntorno;
        m_pEntorno = nullptr;
        delete m_pEditor;
        m_pEditor = nullptr;
        desbloquear = false;
    }
    bool DialogoSalida() const { return m_pEntorno->EsVisible(C_EntornoTracker::kPaginaExit); }
    static SDL_Event Tecla(Uint8 tipo, SDLKey simbolo, Uint16 unicode = 0) {
        SDL_Event e{};
        e.type = tipo;
        e.key.type = tipo;
        e.key.state = tipo == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = simbolo;
        e.key.keysym.unicode = unicode;
        return e;
    }
    InputGrabador input;
};

TEST_F(FiltroEventos, KeyEventsAreQueuedInOrderAndKept) {
    SDL_Event abajo = Tecla(SDL_KEYDOWN, SDLK_a, 'a');
    SDL_Event arriba = Tecla(SDL_KEYUP, SDLK_a);
    SDL_Event menos = Tecla(SDL_KEYDOWN, SDLK_MINUS, '-');
    EXPECT_EQ(FilterEvents(&abajo), 1);
    EXPECT_EQ(FilterEvents(&arriba), 1);
    EXPECT_EQ(FilterEvents(&menos), 1);
    ASSERT_EQ(input.teclas.size(), 3u);
    EXPECT_EQ(input.teclas[0].simbolo, SDLK_a);
    EXPECT_TRUE(input.teclas[0].down);
    EXPECT_EQ(input.teclas[1].simbolo, SDLK_a);
    EXPECT_FALSE(input.teclas[1].down);
    EXPECT_EQ(input.teclas[2].simbolo, SDLK_MINUS);
    EXPECT_FALSE(GMain::SalidaPedida());
}

TEST_F(FiltroEventos, EscapeAsksTheExitQuestionAndIsNotQueued) {
    SDL_Event esc = Tecla(SDL_KEYDOWN, SDLK_ESCAPE, 27);
    EXPECT_EQ(FilterEvents(&esc), 1);
    EXPECT_TRUE(input.teclas.empty());
    EXPECT_TRUE(desbloquear);
    EXPECT_TRUE(DialogoSalida());
    EXPECT_STREQ(mensajealertastr, "           Gotta go??");
    EXPECT_FALSE(GMain::SalidaPedida());
    // Asked again, the question closes; leaving takes a "yes".
    desbloquear = false;
    EXPECT_EQ(FilterEvents(&esc), 1);
    EXPECT_TRUE(desbloquear);
    EXPECT_FALSE(DialogoSalida());
    EXPECT_FALSE(GMain::SalidaPedida());
    EXPECT_TRUE(input.teclas.empty());
}

TEST_F(FiltroEventos, CloseRequestAsksTheExitQuestionAndIsDropped) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(FilterEvents(&quit), 0);
    EXPECT_TRUE(DialogoSalida());
    EXPECT_FALSE(GMain::SalidaPedida());
    EXPECT_EQ(FilterEvents(&quit), 0);
    EXPECT_FALSE(DialogoSalida());
    EXPECT_FALSE(GMain::SalidaPedida());
    EXPECT_TRUE(input.teclas.empty());
    EXPECT_FALSE(desbloquear);
}

// Escape (or the close request) asks, and the keys of the next frame answer: 'y' and Enter
// leave, 'n' closes the question and stays.
TEST_F(FiltroEventos, TheExitQuestionIsAnsweredFromTheKeyboard) {
    struct Caso {
        bool cierreVentana;
        SDLKey respuesta;
        bool sale;
    };
    const Caso casos[] = {
        {false, SDLK_y, true}, {false, SDLK_RETURN, true}, {true, SDLK_y, true}, {false, SDLK_n, false},
        {true, SDLK_n, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << "close " << c.cierreVentana << " key " << c.respuesta);
        CSDLInput dispositivo;
        GMain::m_pInput = &dispositivo;
        m_pEditor->PonSalir(false);
        SDL_Event pregunta = c.cierreVentana ? SDL_Event{} : Tecla(SDL_KEYDOWN, SDLK_ESCAPE, 27);
        if (c.cierreVentana) pregunta.type = SDL_QUIT;
        FilterEvents(&pregunta);
        ASSERT_TRUE(DialogoSalida());
        SDL_Event abajo = Tecla(SDL_KEYDOWN, c.respuesta, static_cast<Uint16>(c.respuesta));
        SDL_Event arriba = Tecla(SDL_KEYUP, c.respuesta);
        FilterEvents(&abajo);
        FilterEvents(&arriba);
        m_pEntorno->ActualizaTeclas();
        EXPECT_EQ(GMain::SalidaPedida(), c.sale);
        EXPECT_EQ(m_pEditor->DameAlertaAbierta(), 0);
        if (!c.sale) {
            EXPECT_FALSE(DialogoSalida());
        }
        GMain::m_pInput = &input;
        m_pEntorno->PonVisible(C_EntornoTracker::kPaginaExit, false);
    }
}

TEST_F(FiltroEventos, OtherEventsAreKeptUntouched) {
    SDL_Event raton{};
    raton.type = SDL_MOUSEMOTION;
    SDL_Event boton{};
    boton.type = SDL_MOUSEBUTTONDOWN;
    EXPECT_EQ(FilterEvents(&raton), 1);
    EXPECT_EQ(FilterEvents(&boton), 1);
    EXPECT_EQ(FilterEvents(nullptr), 1);
    EXPECT_TRUE(input.teclas.empty());
    EXPECT_FALSE(GMain::SalidaPedida());
    EXPECT_FALSE(DialogoSalida());
}

TEST_F(FiltroEventos, WithoutInputDeviceKeysAreKeptAndNothingBreaks) {
    GMain::m_pInput = nullptr;
    SDL_Event abajo = Tecla(SDL_KEYDOWN, SDLK_b, 'b');
    EXPECT_EQ(FilterEvents(&abajo), 1);
}

TEST_F(FiltroEventos, TypingIntoTextFieldEditsItAndStillQueuesTheKeys) {
    char campo[C_Botones::kMaxEditado + 8] = "ab";
    botones.EmpiezaEdicion(campo);
    m_pEntorno->PonFinEdicionTexto(false);
    struct Caso {
        SDLKey simbolo;
        Uint16 unicode;
        const char* despues;
    };
    const Caso casos[] = {
        {SDLK_c, 'c', "abc"},
        {SDLK_BACKSPACE, 8, "ab"},
        {SDLK_a, 1, "ab"},       // Ctrl+A: a control character never enters the text
        {SDLK_TAB, 9, "ab"},
        {SDLK_DELETE, 127, "ab"},
        {SDLK_WORLD_64, 0xE9, "ab\xE9"},  // a Latin-1 letter is kept as its byte
        {SDLK_z, 0x107A, "ab\xE9z"},      // only the low 8 bits of the character count
    };
    for (const Caso& c : casos) {
        SDL_Event e = Tecla(SDL_KEYDOWN, c.simbolo, c.unicode);
        EXPECT_EQ(FilterEvents(&e), 1);
        EXPECT_STREQ(campo, c.despues) << "unicode " << c.unicode;
    }
    EXPECT_EQ(input.teclas.size(), std::size(casos));
    EXPECT_FALSE(m_pEntorno->DameFinEdicionTexto());

    // Full at 24 characters: the letter is not appended but is still queued.
    std::string lleno(C_Botones::kMaxEditado, 'x');
    std::snprintf(campo, sizeof campo, "%s", lleno.c_str());
    SDL_Event letra = Tecla(SDL_KEYDOWN, SDLK_q, 'q');
    FilterEvents(&letra);
    EXPECT_EQ(std::string(campo), lleno);
    EXPECT_EQ(input.teclas.back().simbolo, SDLK_q);

    SDL_Event intro = Tecla(SDL_KEYDOWN, SDLK_RETURN, 13);
    FilterEvents(&intro);
    EXPECT_TRUE(m_pEntorno->DameFinEdicionTexto());
    EXPECT_EQ(std::string(campo), lleno);
    // The next frame ends the edit.
    m_pEntorno->ActualizaTeclas();
    EXPECT_FALSE(botones.Editando());
    EXPECT_FALSE(m_pEntorno->DameFinEdicionTexto());

    // Without a field being edited nothing is written anywhere.
    FilterEvents(&letra);
    EXPECT_EQ(std::string(campo), lleno);
}

TEST(FiltroEventosSDL, PressAndReleaseInOneFrameGiveTwoKeyCodes) {
    CSDLInput dispositivo;
    GMain::m_pInput = &dispositivo;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_a;
    FilterEvents(&e);
    e.type = SDL_KEYUP;
    FilterEvents(&e);
    GMain::m_pInput = nullptr;
    ASSERT_EQ(dispositivo.numteclas, 2);
    CInputKey k0, k1;
    dispositivo.GetKeyDown(0, &k0);
    dispositivo.GetKeyDown(1, &k1);
    EXPECT_EQ(k0.key, 0);
    EXPECT_TRUE(k0.pressed);
    EXPECT_EQ(k1.key, 0);
    EXPECT_FALSE(k1.pressed);
}

// Clicks whose presses and releases all fall between two frames (a quick double click, a busy
// machine) each reach the frames, where they were made: one change per button and frame, in
// order; then the pointer where SDL has it.
TEST(FiltroEventosSDL, QuickClicksBetweenFramesAreEachSeen) {
    CSDLInput dispositivo;
    GMain::m_pInput = &dispositivo;
    dispositivo.GetMouseState();
    EXPECT_FALSE(dispositivo.GetMouseButtonLeft());
    const int xsdl = dispositivo.GetXMouse(), ysdl = dispositivo.GetYMouse();
    auto evento = [](Uint8 tipo, Uint8 boton, int x, int y) {
        SDL_Event e{};
        e.type = tipo;
        e.button.button = boton;
        e.button.x = static_cast<Uint16>(x);
        e.button.y = static_cast<Uint16>(y);
        return FilterEvents(&e);
    };
    for (Uint8 boton : {Uint8(SDL_BUTTON_LEFT), Uint8(SDL_BUTTON_RIGHT)}) {
        SCOPED_TRACE(int(boton));
        EXPECT_EQ(evento(SDL_MOUSEBUTTONDOWN, boton, 123, 456), 1);
        EXPECT_EQ(evento(SDL_MOUSEBUTTONUP, boton, 124, 457), 1);
        EXPECT_EQ(evento(SDL_MOUSEBUTTONDOWN, boton, 200, 300), 1);
        EXPECT_EQ(evento(SDL_MOUSEBUTTONUP, boton, 201, 301), 1);
        const struct {
            bool abajo;
            int x, y;
        } frames[] = {{true, 123, 456}, {false, 124, 457}, {true, 200, 300}, {false, 201, 301}, {false, xsdl, ysdl}};
        for (const auto& f : frames) {
            dispositivo.GetMouseState();
            EXPECT_EQ(dispositivo.GetMouseButtonLeft(), f.abajo && boton == SDL_BUTTON_LEFT);
            EXPECT_EQ(dispositivo.GetMouseButtonRight(), f.abajo && boton == SDL_BUTTON_RIGHT);
            EXPECT_EQ(dispositivo.GetXMouse(), f.x);
            EXPECT_EQ(dispositivo.GetYMouse(), f.y);
        }
    }
    // The middle button and the wheel press nothing the program reads.
    for (Uint8 boton : {Uint8(SDL_BUTTON_MIDDLE), Uint8(SDL_BUTTON_WHEELUP), Uint8(SDL_BUTTON_WHEELDOWN)})
        evento(SDL_MOUSEBUTTONDOWN, boton, 7, 8);
    EXPECT_EQ(dispositivo.DameCambiosRaton(), 0);
    dispositivo.GetMouseState();
    EXPECT_FALSE(dispositivo.GetMouseButtonLeft() || dispositivo.GetMouseButtonRight());
    EXPECT_EQ(dispositivo.GetXMouse(), xsdl);
    GMain::m_pInput = nullptr;
}
