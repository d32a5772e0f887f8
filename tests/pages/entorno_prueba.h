// A running screen environment for page tests: the default skin and data pack from the
// generator, the in-memory video and input devices, a replayer with its default song, the edit
// model and the environment, all started as at program start (without sound output: the replayer
// is driven on the test's thread). Derive a fixture from it:
//
//   class PatternView : public EntornoPrueba {};
//   TEST_F(PatternView, Something) {
//       Frame();                       // one whole frame: keys, mouse, drawing
//       Click(100, 300);               // press and release the left button there, frame by frame
//       video->Pixel(x, y) ...         // what is on the fake screen (0x00RRGGBB)
//   }
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assets/gen/contenido.h"
#include "engine/sndplayer.h"
#include "platform/superfile.h"
#include "shell/botones.h"
#include "shell/cfgtracker.h"
#include "shell/editor.h"
#include "shell/entorno.h"
#include "shell/gmain.h"
#include "shell/skin.h"
#include "tests/platform/fake/fake_platform.h"
#include "tests/platform/fake/fake_video.h"
#include "tests/platform/pruebas_ficheros.h"

// Whether the screen shows `texto` printed at (x, y) in FontStd's colour: inside the text's
// cells, the pixels of that colour are exactly those a print of the text on a blank sheet lights.
// A text of spaces only is shown by lighting nothing.
inline bool MuestraTexto(const CFakeVideo& video, int x, int y, const std::string& texto) {
    CFastFont& f = GMain::FontStd;
    std::vector<uint32_t> hoja(800 * 600, 0x00ABCDEFu);
    f.SetVideoPointer(reinterpret_cast<uint8_t*>(hoja.data()));
    f.PrintColor(x, y, colFont2, texto.c_str());
    f.SetVideoPointer(nullptr);
    const int ancho = static_cast<int>(texto.size()) * f.DameAvancePixeles() + 2;
    int encendidos = 0;
    for (int yy = y; yy < y + CFastFont::kAltoGlifo; ++yy)
        for (int xx = x; xx < x + ancho; ++xx) {
            if (xx < 0 || yy < 0 || xx >= 800 || yy >= 600) continue;
            const bool esperado = hoja[yy * 800 + xx] == colFont2;
            if (esperado) ++encendidos;
            if (esperado != (video.Pixel(xx, yy) == colFont2)) return false;
        }
    return encendidos > 0 || texto.find_first_not_of(' ') == std::string::npos;
}

class EntornoPrueba : public ::testing::Test {
protected:
    void SetUp() override {
        FakePlatform::Reset();
        FakeClock::Set(100000);
        std::memcpy(guardados, BitmapsId, sizeof guardados);
        std::memset(BitmapsId, 0, sizeof BitmapsId);
        s_bPrimeraVez = true;
        nexitmessage = 0;
        MensajeAlertaYes = MensajeAlertaNo = MensajeAlertaGenerico = nullptr;
        mensajealertastr = nullptr;
        mensajealertatipo = 0;

        g_pCfgTracker = new CCfgTracker();
        g_pCfgTracker->flags = CFG_HARDWARE_MOUSE | CFG_FULLSCREEN;
        video = new CFakeVideo;
        input = new CFakeInput;
        GMain::m_pVideo = video;
        GMain::m_pInput = input;
        skin = std::make_unique<CSuperFile>(RutaSkin().c_str());
        datos = std::make_unique<CSuperFile>(RutaDatos().c_str());
        ASSERT_TRUE(skin->IsOpen());
        ASSERT_TRUE(datos->IsOpen());
        GMain::sfSkin = skin.get();
        GMain::sfData = datos.get();
        m_pSndPlayer = new C_SndPlayer();
        m_pSndPlayer->ActivaCancion(nullptr);
        m_pEditor = new C_Editor();
        m_pEntorno = new C_EntornoTracker();
        e = m_pEntorno;
        botones.TerminaEdicion();
        botones.Init();
        botones.Clear();
        botones.PonVideo(video);
        if (ArrancaAlEmpezar()) {
            ArrancaDeUnaVez();
            m_pEditor->Actualiza(1);
        }
    }
    void TearDown() override {
        botones.Pulsa(-1, -1, false, false, false, false, 0);
        botones.Clear();
        botones.TerminaEdicion();
        botones.PonVideo(nullptr);
        GMain::SetFontsVideoPointer(nullptr);
        GMain::SetFontsLock(false);
        delete m_pEntorno;
        m_pEntorno = nullptr;
        delete m_pEditor;
        m_pEditor = nullptr;
        delete m_pSndPlayer;
        m_pSndPlayer = nullptr;
        GMain::sfSkin = nullptr;
        GMain::sfData = nullptr;
        GMain::m_pVideo = nullptr;
        GMain::m_pInput = nullptr;
        delete video;
        delete input;
        delete g_pCfgTracker;
        g_pCfgTracker = nullptr;
        std::memcpy(BitmapsId, guardados, sizeof guardados);
        s_bPrimeraVez = true;
    }

    // The packs the environment starts with: the default skin and data pack the build generated
    // for the tests.
    virtual std::string RutaSkin() { return RutaPacks() + "/Skins/Default.vqs"; }
    virtual std::string RutaDatos() { return RutaPacks() + "/V@xor.dat"; }
    // Whether SetUp already runs the environment's Init (else the test calls Arranca).
    virtual bool ArrancaAlEmpezar() { return true; }

    // Starts the environment with every frame of its opening wipe moving the clock on 20 ms.
    void Arranca() {
        video->alFlip = [](CFakeVideo&) { FakeClock::Advance(20); };
        e->Init();
        video->alFlip = nullptr;
    }

    // Starts the environment as Arranca does and leaves the clock where Arranca leaves it, but
    // with the opening wipe drawn in a single frame: the page tests do not look at the wipe, and
    // its 29 frames cost more than most tests. Every frame moves the clock on by the wipe's whole
    // length, so the loading notices pass as before and the wipe ends at its first frame.
    void ArrancaDeUnaVez() {
        constexpr uint32_t kFramesCortina = 29, kMsFrame = 20;
        const uint32_t t0 = FakeClock::Now();
        uint32_t frames = 0;
        video->alFlip = [&frames](CFakeVideo&) {
            ++frames;
            FakeClock::Advance(kFramesCortina * kMsFrame);
        };
        e->Init();
        video->alFlip = nullptr;
        // The frames before the wipe are the loading notices; Arranca gives each 20 ms.
        const uint32_t avisos = frames > 0 ? frames - 1 : 0;
        FakeClock::Set(t0 + (avisos + kFramesCortina) * kMsFrame);
    }

    // One frame as the main loop runs it (keys, mouse, drawing), the clock moved on 20 ms.
    void Frame() {
        FakeClock::Advance(20);
        e->ActualizaTeclas();
        e->ActualizaRaton();
        e->Dibuja();
    }
    // The mouse at (x, y) with the buttons as given, for one frame.
    void Raton(int x, int y, bool izquierdo, bool derecho = false) {
        input->raton = {x, y, izquierdo, derecho};
        Frame();
    }
    // A left click: press in one frame, release in the next (the buttons of the previous frame
    // are the ones tested, so a frame is drawn first).
    void Click(int x, int y) {
        Frame();
        Raton(x, y, true);
        Raton(x, y, false);
    }
    void ClickDerecho(int x, int y) {
        Frame();
        Raton(x, y, false, true);
        Raton(x, y, false, false);
    }

    static std::string RutaPacks() { return VX_TEST_PACKS_DIR; }

    uint32_t guardados[kNumBitmapsSkin] = {};
    CarpetaTemporal dir;  // a folder of the test's own
    std::unique_ptr<CSuperFile> skin, datos;
    CFakeVideo* video = nullptr;
    CFakeInput* input = nullptr;
    C_EntornoTracker* e = nullptr;
};
