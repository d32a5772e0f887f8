// The plug-in editor cycle of the main loop: the window opens on the first frame, the plug-in's
// editor idles every frame and closes after its window on Escape (from the window or from the
// input device), bound to the object it was opened for.
#include <gtest/gtest.h>

#include <string>

#include "engine/mixer.h"
#include "engine/sndplayer.h"
#include "plugins/host/plugin.h"
#include "shell/editorplugin.h"
#include "tests/pages/entorno_prueba.h"

namespace {

// Everything the window and the plug-ins did, in order.
std::string registro;
bool ventanaAbierta = false;
bool sinVentana = false;
bool* pideCierreVisto = nullptr;
bool pantallaCompletaVista = false;
char ventanaFalsa;

void* AbreFalsa(void* padre, bool pantallaCompleta, int nCmdShow, bool* pideCierre) {
    (void)padre;
    (void)nCmdShow;
    if (sinVentana) return nullptr;
    registro += "[W";
    ventanaAbierta = true;
    pideCierreVisto = pideCierre;
    pantallaCompletaVista = pantallaCompleta;
    return &ventanaFalsa;
}
void RepintaFalsa(void* v) {
    EXPECT_EQ(v, &ventanaFalsa);
    EXPECT_TRUE(ventanaAbierta);
    registro += "P";
}
void CierraFalsa(void* v) {
    EXPECT_EQ(v, &ventanaFalsa);
    registro += "W]";
    ventanaAbierta = false;
}

class EfectoEditable : public CEffect {
public:
    explicit EfectoEditable(char nombre) : nombre(nombre) {}
    ~EfectoEditable() override { registro += std::string("~") + nombre; }
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override { return 0; }
    void UnInit() override {}
    const char* GetPath() override { return ""; }
    bool HasEditor() override { return true; }
    void EditOpen(void* w) override {
        EXPECT_EQ(w, &ventanaFalsa);
        registro += std::string("O") + nombre;
    }
    void EditIdle() override { registro += std::string("i") + nombre; }
    // The window is gone before the editor is closed.
    void EditClose() override {
        EXPECT_FALSE(ventanaAbierta);
        registro += std::string("C") + nombre;
    }
    char nombre;
};

class SynthEditable : public CSynth {
public:
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override { return 0; }
    void EditOpen(void*) override { registro += "Os"; }
    void EditIdle() override { registro += "is"; }
    void EditClose() override { registro += "Cs"; }
};

class EditorPlugin : public EntornoPrueba {
protected:
    void SetUp() override {
        EntornoPrueba::SetUp();
        registro.clear();
        ventanaAbierta = sinVentana = false;
        desbloquear = false;
        C_Editor::ventanaEditPlugin = {AbreFalsa, CierraFalsa};
        m_pSndPlayer->DameMixer()->SetEffect(0, new EfectoEditable('a'));
        m_pSndPlayer->DameMixer()->SetEffect(1, new EfectoEditable('b'));
    }
    void TearDown() override {
        // Back to the tracker, so the next test starts a new editing period (unless the test
        // shut the program down).
        if (m_pEditor && m_pEditor->DameEditorPluginAbierto()) {
            desbloquear = true;
            GMain::DrawFrame();
        }
        if (m_pEditor) m_pEditor->PonEditorPluginAbierto(false);
        GMain::DrawFrame();
        desbloquear = false;
        EntornoPrueba::TearDown();
        C_Editor::ventanaEditPlugin = {};
    }
    void Edita(int tipo) {
        m_pEditor->PonTipoEditorPlugin(tipo);
        m_pEditor->PonEditorPluginAbierto(true);
    }
    void EfectoActual(int slot) {
        m_pEditor->PonSubFXActual(slot + 1);
        m_pEditor->Actualiza(0);
    }
};

TEST_F(EditorPlugin, OpensIdlesAndClosesOnEscape) {
    EfectoActual(0);
    Edita(C_Editor::kPluginEfecto);
    GMain::DrawFrame();
    GMain::DrawFrame();
    EXPECT_EQ(registro, "[WOaiaia");
    EXPECT_EQ(pideCierreVisto, &desbloquear);
    EXPECT_TRUE(pantallaCompletaVista);  // the tests' configuration runs full screen
    EXPECT_EQ(m_pEditor->DameEditorPlugin().DameVentana(), &ventanaFalsa);
    // The window's close box or Escape: the next frame closes the window, then the editor.
    *pideCierreVisto = true;
    GMain::DrawFrame();
    EXPECT_EQ(registro, "[WOaiaiaW]Ca");
    EXPECT_FALSE(m_pEditor->DameEditorPluginAbierto());
    EXPECT_FALSE(desbloquear);
    // Back to the tracker: Escape now touches no window.
    desbloquear = true;
    GMain::DrawFrame();
    GMain::DrawFrame();
    EXPECT_EQ(registro, "[WOaiaiaW]Ca");
}

TEST_F(EditorPlugin, EscapeFromTheInputDeviceClosesToo) {
    EfectoActual(0);
    // Held when the editor opens (the key that led here): not a request.
    input->teclasPulsadas[CEditorPlugin::kEscape] = 0x80;
    Edita(C_Editor::kPluginEfecto);
    GMain::DrawFrame();
    GMain::DrawFrame();
    EXPECT_FALSE(desbloquear);
    input->teclasPulsadas[CEditorPlugin::kEscape] = 0;
    GMain::DrawFrame();
    // Pressed again while a plug-in's own window has the keyboard.
    input->teclasPulsadas[CEditorPlugin::kEscape] = 0x80;
    GMain::DrawFrame();
    EXPECT_TRUE(desbloquear);
    GMain::DrawFrame();
    EXPECT_EQ(registro, "[WOaiaiaiaiaW]Ca");
    EXPECT_FALSE(m_pEditor->DameEditorPluginAbierto());
}

TEST_F(EditorPlugin, StaysWithTheObjectItOpened) {
    EfectoActual(0);
    Edita(C_Editor::kPluginEfecto);
    GMain::DrawFrame();
    // A shortcut moves the current effect while the editor is open.
    EfectoActual(1);
    GMain::DrawFrame();
    desbloquear = true;
    GMain::DrawFrame();
    EXPECT_EQ(registro, "[WOaiaiaW]Ca");
}

TEST_F(EditorPlugin, ClosesBeforeItsObjectIsReplacedOrDeleted) {
    struct Caso {
        const char* nombre;
        void (*cambio)();
        const char* esperado;
    } casos[] = {
        {"replaced", [] { m_pEditor->SetFXNEW(0, new EfectoEditable('c')); }, "[WOaiaW]Ca~a"},
        {"all deleted", [] { m_pEditor->DeleteAllFX(); }, "[WOaiaW]Ca~a~b"},
        {"another slot", [] { m_pEditor->SetFXNEW(1, new EfectoEditable('c')); }, "[WOaia~b"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        m_pSndPlayer->DameMixer()->SetEffect(0, new EfectoEditable('a'));
        m_pSndPlayer->DameMixer()->SetEffect(1, new EfectoEditable('b'));
        registro.clear();
        EfectoActual(0);
        Edita(C_Editor::kPluginEfecto);
        GMain::DrawFrame();
        c.cambio();
        m_pEditor->Actualiza(0);
        EXPECT_EQ(registro, c.esperado);
        // Closing now touches nothing that is gone.
        if (m_pEditor->DameEditorPluginAbierto()) {
            desbloquear = true;
            GMain::DrawFrame();
        }
        GMain::DrawFrame();
    }
}

TEST_F(EditorPlugin, NoWindowNoEditor) {
    EfectoActual(0);
    sinVentana = true;
    Edita(C_Editor::kPluginEfecto);
    GMain::DrawFrame();
    EXPECT_EQ(registro, "");
    EXPECT_FALSE(m_pEditor->DameEditorPluginAbierto());
    EXPECT_FALSE(m_pEditor->DameEditorPlugin().Abierto());
}

TEST_F(EditorPlugin, SynthOrEmptySlot) {
    auto* s = new SynthEditable;
    m_pSndPlayer->DameCancionActiva()->PonSynth(2, s);
    m_pEditor->PonSubSynthActual(3);
    m_pEditor->Actualiza(0);
    Edita(C_Editor::kPluginSynth);
    GMain::DrawFrame();
    desbloquear = true;
    GMain::DrawFrame();
    EXPECT_EQ(registro, "[WOsisW]Cs");
    // An empty effect slot gets the window only.
    GMain::DrawFrame();
    registro.clear();
    EfectoActual(5);
    Edita(C_Editor::kPluginEfecto);
    GMain::DrawFrame();
    desbloquear = true;
    GMain::DrawFrame();
    EXPECT_EQ(registro, "[WW]");
}

TEST_F(EditorPlugin, WithoutAWindowOfThePlatformNothingHappens) {
    C_Editor::ventanaEditPlugin = {};
    EfectoActual(0);
    Edita(C_Editor::kPluginEfecto);
    GMain::DrawFrame();
    desbloquear = true;
    GMain::DrawFrame();
    EXPECT_EQ(registro, "");
}

// Leaving the program with an editor open (the exit question answered by key, or the window's
// close request) closes the editor while its plug-in is still there: the replayer frees the
// effects later in the shutdown.
TEST_F(EditorPlugin, TheShutdownClosesAnOpenEditorBeforeFreeingItsPlugin) {
    EfectoActual(0);
    Edita(C_Editor::kPluginEfecto);
    GMain::DrawFrame();
    ASSERT_EQ(registro, "[WOaia");
    // The shutdown frees what the fixture holds: its pointers are handed over first.
    skin.release();
    datos.release();
    GMain::End();
    video = nullptr;
    input = nullptr;
    e = nullptr;
    EXPECT_EQ(m_pEditor, nullptr);
    EXPECT_EQ(m_pSndPlayer, nullptr);
    // The window, then the editor, then the effects as the replayer frees them.
    EXPECT_EQ(registro.substr(0, 10), "[WOaiaW]Ca") << registro;
    EXPECT_NE(registro.find("~a"), std::string::npos) << registro;
    EXPECT_EQ(registro.find("Ca"), registro.rfind("Ca")) << "closed twice: " << registro;
}

// Each turn of the main loop paints the editor's window after the plug-in's idle, and only while
// the window is open; a platform without the hook is left alone.
TEST_F(EditorPlugin, TheMainLoopPaintsTheEditorsWindowEachTurn) {
    C_Editor::ventanaEditPlugin.Repinta = RepintaFalsa;
    EfectoActual(0);
    GMain::Loop();
    EXPECT_EQ(registro, "");
    Edita(C_Editor::kPluginEfecto);
    GMain::Loop();
    GMain::Loop();
    EXPECT_EQ(registro, "[WOaiaPiaP");
    desbloquear = true;
    GMain::Loop();
    GMain::Loop();
    EXPECT_EQ(registro, "[WOaiaPiaPW]Ca");

    registro.clear();
    C_Editor::ventanaEditPlugin.Repinta = nullptr;
    Edita(C_Editor::kPluginEfecto);
    GMain::Loop();
    GMain::Loop();
    EXPECT_EQ(registro, "[WOaiaia");
}

}  // namespace

// A click on the tracker's window while no frame reads the mouse (the editor open, the window
// minimised) is dropped: the first frame that reads the mouse again shows where the pointer is
// now, with no press, not the click made seconds before where the pointer was then.
TEST_F(EditorPlugin, ClicksMadeWhileTheMouseIsNotReadAreNotReplayed) {
    EfectoActual(0);
    Edita(C_Editor::kPluginEfecto);
    GMain::DrawFrame();
    input->AnotaBoton(120, 40, false, true);
    input->AnotaBoton(120, 40, false, false);
    GMain::DrawFrame();
    input->AnotaBoton(130, 50, true, true);
    desbloquear = true;
    GMain::DrawFrame();
    ASSERT_FALSE(m_pEditor->DameEditorPluginAbierto());
    input->AnotaBoton(140, 60, false, true);  // before any frame reads the mouse again
    input->raton = {600, 500, false, false};
    GMain::DrawFrame();
    EXPECT_FALSE(input->GetMouseButtonLeft() || input->GetMouseButtonRight());
    EXPECT_EQ(input->GetXMouse(), 600);
    EXPECT_EQ(input->GetYMouse(), 500);

    // Minimised: the loop waits without drawing, and drops what came meanwhile.
    const bool activa = GMain::bActived;
    GMain::bActived = false;
    input->AnotaBoton(120, 40, false, true);
    GMain::MainLoop();
    GMain::bActived = activa;
    GMain::DrawFrame();
    EXPECT_FALSE(input->GetMouseButtonLeft());
    EXPECT_EQ(input->GetXMouse(), 600);
}
