// The edit model's plug-in libraries: visual effects and games made current and handed to their
// pages, the key state games read, and the plug-in editor window.
#include <cstring>
#include <vector>

#include "engine/mixer.h"
#include "engine/sndplayer.h"
#include "pages/fun.h"
#include "platform/input.h"
#include "plugins/host/plugin.h"
#include "shell/editor.h"
#include "shell/entorno.h"
#include "shell/gmain.h"

#if defined(_WIN32)
#include "plugins/host/visgame.h"
#include "shell/ventanaedit_win.h"
int (*C_Editor::cargaVisualFX)(const char*, CVisualFX*&) = CargaVisualFX;
int (*C_Editor::cargaGame)(const char*, CGame*&) = CargaGame;
TVentanaEditPlugin C_Editor::ventanaEditPlugin = {AbreVentanaEditPluginWin, CierraVentanaEditPluginWin,
                                                  RepintaVentanaEditPluginWin};
#else
int (*C_Editor::cargaVisualFX)(const char*, CVisualFX*&) = nullptr;
int (*C_Editor::cargaGame)(const char*, CGame*&) = nullptr;
TVentanaEditPlugin C_Editor::ventanaEditPlugin;
#endif

namespace {

// Up, Down, Left, Right, I, O, K, L, R, F, D, G, Q, W, A, S, 1, 2, 3, 4 as the keyboard device
// numbers them in its key-state array.
constexpr int kScanJuego[20] = {0xC8, 0xD0, 0xCB, 0xCD, 0x17, 0x18, 0x25, 0x26, 0x13, 0x21,
                                0x20, 0x22, 0x10, 0x11, 0x1E, 0x1F, 0x02, 0x03, 0x04, 0x05};

// The whole key state of the input device; all up without a device or where the device keeps
// none (SDL).
void LeeTeclas(unsigned char* teclas) {
    std::memset(teclas, 0, CInput::kTeclas);
    if (CInput* in = GMain::GetInput()) in->GetKeybKeys(teclas);
}

// The page reaches the objects of the edit model through these.
const uint32_t* RenderVisualActual(int reservado, const float* muestras) {
    CVisualFX* v = m_pEditor ? m_pEditor->DameVisualFX() : nullptr;
    return v ? v->Render(reservado, muestras) : nullptr;
}
int FormatoVisualActual() {
    CVisualFX* v = m_pEditor ? m_pEditor->DameVisualFX() : nullptr;
    return v ? v->pixelformat : kFormatoVisualRGB;
}
const uint32_t* RenderGameActual(CGameKeys2* teclas) {
    CGame* g = m_pEditor ? m_pEditor->DameGame() : nullptr;
    return g ? g->Render(teclas) : nullptr;
}
void ResetGameActual() {
    if (CGame* g = m_pEditor ? m_pEditor->DameGame() : nullptr) g->Reset();
}

// Objects the edit model let go of: their libraries own them and no operation gives them back,
// so they are kept where they can be found to the end of the process.
void Deja(void* objeto) {
    static auto* dejados = new std::vector<void*>;
    if (objeto) dejados->push_back(objeto);
}

}  // namespace

int TeclaJuegoScan(int tecla) { return (tecla >= 1 && tecla <= 20) ? kScanJuego[tecla - 1] : -1; }

bool CGameKeys2::GetKey(int tecla) {
    const int scan = TeclaJuegoScan(tecla);
    if (scan < 0) return false;
    unsigned char teclas[CInput::kTeclas];
    LeeTeclas(teclas);
    return teclas[scan] != 0;
}

int C_Editor::LoadVisualFX(const char* ruta) {
    if (!cargaVisualFX) return 0;
    CVisualFX* v = visualfx;
    const int r = cargaVisualFX(ruta, v);
    PonVisualFX(v);
    return r;
}

int C_Editor::LoadGame(const char* ruta) {
    if (!cargaGame) return 0;
    CGame* g = game;
    const int r = cargaGame(ruta, g);
    PonGame(g);
    if (r == 0) juegoactivo = 1;
    return r;
}

void C_Editor::PonVisualFX(CVisualFX* v) {
    visualfx = v;
    if (m_pEditor != this) return;
    enlaceFun.RenderVisual = v ? RenderVisualActual : nullptr;
    enlaceFun.FormatoVisual = v ? FormatoVisualActual : nullptr;
}

void C_Editor::PonGame(CGame* g) {
    game = g;
    if (m_pEditor != this) return;
    enlaceFun.RenderGame = g ? RenderGameActual : nullptr;
    enlaceFun.ResetGame = g ? ResetGameActual : nullptr;
}

void C_Editor::DejaLibrerias() {
    if (visualfx) visualfx->Free();
    if (game) game->Free();
    Deja(visualfx);
    Deja(game);
    PonVisualFX(nullptr);
    PonGame(nullptr);
}

void C_Editor::BloqueaEdit(void* padre) {
    if (!ventanaEditPlugin.Abre) return;
    CEffect* efecto = nullptr;
    CSynth* synth = nullptr;
    if (tipoeditorplugin == kPluginSynth) {
        C_Cancion* c = m_pSndPlayer ? m_pSndPlayer->DameCancionActiva() : nullptr;
        if (c) synth = c->DameSynth(DameSynthActual() - 1);
    } else if (m_pSndPlayer) {
        const int slot = DameActualEffect();
        if (slot >= 0 && slot < kNumEfectos) efecto = m_pSndPlayer->DameMixer()->GetEffect(slot);
    }
    unsigned char teclas[CInput::kTeclas];
    LeeTeclas(teclas);
    const bool pantallaCompleta = m_pEntorno && m_pEntorno->DameFullScreen();
    if (!editorplugin.Abre(padre, pantallaCompleta, GMain::nCmdShow, &desbloquear, efecto, synth, teclas)) {
        // No window to show the editor in: back to the tracker.
        editorpluginabierto = false;
        return;
    }
    // An Escape from before the editor existed is not meant for it.
    desbloquear = false;
}

void C_Editor::BloqueaIdle() {
    if (!editorplugin.Abierto()) return;
    unsigned char teclas[CInput::kTeclas];
    LeeTeclas(teclas);
    editorplugin.Idle(teclas);
}

void C_Editor::BloqueaCloseEdit() { editorplugin.Cierra(); }

void C_Editor::RepintaEditorPlugin() { editorplugin.Repinta(); }

void C_Editor::CierraEditorPlugin() {
    if (!editorplugin.Abierto()) return;
    editorplugin.Cierra();
    editorpluginabierto = false;
    desbloquear = false;
}
