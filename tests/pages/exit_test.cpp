#include <unistd.h>

#include <cstring>
#include <string>

#include "pages/exit.h"
#include "pages/opdisk.h"
#include "plugins/host/plugin.h"
#include "tests/pages/entorno_prueba.h"

namespace {

// The save dialog's corner and the zap dialog's corner.
constexpr int kXS = 150, kYS = 150;
constexpr int kXZ = 280, kYZ = 200;

class Dialogo : public EntornoPrueba {
protected:
    void SetUp() override {
        EntornoPrueba::SetUp();
        g_iTypeSave = 0;
        m_iWAVBitsPerSamples = 16;
        m_iWAVSampleRate = 44100;
    }

    bool Abierto() const { return e->EsVisible(C_EntornoTracker::kPaginaExit); }
    C_Cancion* Cancion() { return m_pSndPlayer->DameCancionActiva(); }

    // The song save dialog as the disk page opens it.
    void AbreGrabar() {
        mensajealertatipo = 3;
        mensajealertabitmap = 0;
        mensajealertabitmapp = 0;
        mensajealertastr = nullptr;
        MensajeAlertaYes = MenuExit;
        MensajeAlertaNo = MenuExit;
        MenuExit(nullptr);
        ASSERT_TRUE(Abierto());
    }

    // Clicks inside a button whose top-left corner is given.
    void Pulsa(int x, int y) { Click(x + 4, y + 4); }

    // Buttons drawn "on" in the next frame: pieces of the save dialog's pressed look cut out at
    // these corners.
    bool Encendido(int x, int y, int w) {
        video->blits.clear();
        Frame();
        const int pulsado = static_cast<int>(GetBitmapID(65, false));
        for (const auto& b : video->BlitsDe(pulsado))
            if (b.que == "trozotam" && b.x == x && b.y == y && b.w == w && b.h == 20) return true;
        return false;
    }
};

// The dialog refuses MIDI and 24 bits, and steps the rate through its list without wrapping.
TEST_F(Dialogo, SaveSettingsKeepToWhatCanBeWritten) {
    C_ParamBotones p;
    const int formatos[][2] = {{1, 1}, {3, 1}, {4, 4}, {2, 2}, {3, 2}, {0, 0}};
    for (const auto& f : formatos) {
        p.palabra1 = f[0];
        PonTypeSave(&p);
        EXPECT_EQ(g_iTypeSave, f[1]) << "word " << f[0];
    }
    const int bits[][2] = {{8, 8}, {24, 8}, {32, 32}, {24, 32}, {16, 16}};
    for (const auto& b : bits) {
        p.palabra1 = b[0];
        PonWAVBitsPerSample(&p);
        EXPECT_EQ(m_iWAVBitsPerSamples, b[1]) << "word " << b[0];
    }
    struct Paso {
        int desde, palabra, hasta;
    };
    const Paso pasos[] = {{192000, 1, 192000}, {8000, 0, 8000},   {44100, 1, 48000},   {44100, 0, 22050},
                          {8000, 1, 11025},    {96000, 1, 192000}, {12345, 1, 12345},  {12345, 0, 12345}};
    for (const Paso& s : pasos) {
        m_iWAVSampleRate = s.desde;
        p.palabra1 = s.palabra;
        PonWAVSampleRate(&p);
        EXPECT_EQ(m_iWAVSampleRate, s.hasta) << s.desde << " word " << s.palabra;
    }
}

// The save dialog draws its own background, lights the chosen format and bit depth, and its
// buttons reach the settings.
TEST_F(Dialogo, SaveDialogButtonsChooseFormatBitsAndRate) {
    AbreGrabar();
    video->blits.clear();
    Frame();
    const auto fondo = video->BlitsDe(static_cast<int>(GetBitmapID(64, false)));
    ASSERT_FALSE(fondo.empty());
    EXPECT_EQ(fondo.back().x, kXS);
    EXPECT_EQ(fondo.back().y, kYS);
    EXPECT_TRUE(Encendido(kXS + 5, kYS + 20, 17));    // native
    EXPECT_TRUE(Encendido(kXS + 171, kYS + 97, 33));  // 16 bits

    Pulsa(kXS + 5, kYS + 180);  // XM
    EXPECT_EQ(g_iTypeSave, 1);
    EXPECT_TRUE(Encendido(kXS + 5, kYS + 180, 17));
    EXPECT_FALSE(Encendido(kXS + 5, kYS + 20, 17));
    Pulsa(kXS + 5, kYS + 220);  // MID: refused
    EXPECT_EQ(g_iTypeSave, 1);
    Pulsa(kXS + 5, kYS + 97);  // WAV
    EXPECT_EQ(g_iTypeSave, 4);
    Pulsa(kXS + 5, kYS + 200);  // MOD
    EXPECT_EQ(g_iTypeSave, 2);

    Pulsa(kXS + 228, kYS + 97);
    EXPECT_EQ(m_iWAVBitsPerSamples, 8);
    EXPECT_TRUE(Encendido(kXS + 228, kYS + 97, 33));
    Pulsa(kXS + 114, kYS + 97);  // 24: refused
    EXPECT_EQ(m_iWAVBitsPerSamples, 8);
    Pulsa(kXS + 57, kYS + 97);
    EXPECT_EQ(m_iWAVBitsPerSamples, 32);

    Pulsa(kXS + 237, kYS + 120);  // up
    EXPECT_EQ(m_iWAVSampleRate, 48000);
    Pulsa(kXS + 255, kYS + 120);  // down
    Pulsa(kXS + 255, kYS + 120);
    EXPECT_EQ(m_iWAVSampleRate, 22050);

    EXPECT_TRUE(Abierto());
    Pulsa(kXS + 306, kYS + 227);  // leave without saving
    EXPECT_FALSE(Abierto());
    EXPECT_FALSE(m_pEditor->DameGrabaPendiente());
}

// While the save dialog is up, the keys' "yes" saves and "no" leaves; the save button saves and
// closes the dialog when there is nothing to overwrite.
TEST_F(Dialogo, SaveDialogYesSavesAndNoCloses) {
    char antes[4096];
    ASSERT_NE(getcwd(antes, sizeof antes), nullptr);
    ASSERT_EQ(chdir(dir.Ruta("").c_str()), 0);

    AbreGrabar();
    Frame();
    EXPECT_EQ(MensajeAlertaYes, &GrabarCancion);
    EXPECT_EQ(MensajeAlertaNo, &MenuExit);
    MensajeAlertaNo(nullptr);
    EXPECT_FALSE(Abierto());

    g_iTypeSave = 1;
    AbreGrabar();
    Pulsa(kXS + 396, kYS + 227);
    EXPECT_FALSE(Abierto());
    EXPECT_TRUE(m_pEditor->DameGrabaPendiente());
    EXPECT_STREQ(nombregraba, "noname.xm");

    EXPECT_EQ(chdir(antes), 0);
}

// The exit question's buttons answer it.
TEST_F(Dialogo, QuestionButtonsRunYesAndNo) {
    FuncionExit(nullptr);
    Pulsa(kXZ + 145, kYZ + 61);
    EXPECT_FALSE(Abierto());
    EXPECT_FALSE(m_pEditor->DameSalir());
    FuncionExit(nullptr);
    Pulsa(kXZ + 48, kYZ + 61);
    EXPECT_TRUE(m_pEditor->DameSalir());
}

// The zap dialog: its own background, one callback for five buttons, and cancel closes it.
TEST_F(Dialogo, ZapOpensItsDialogAndCancelCloses) {
    Menu1Zap(nullptr);
    EXPECT_TRUE(Abierto());
    EXPECT_EQ(m_pEditor->DameAlertaAbierta(), 1);
    EXPECT_EQ(mensajealertatipo, 2);
    EXPECT_EQ(mensajealertastr, nullptr);
    EXPECT_EQ(MensajeAlertaYes, nullptr);
    EXPECT_EQ(MensajeAlertaNo, nullptr);
    EXPECT_EQ(MensajeAlertaGenerico, &MensajeZap);

    video->blits.clear();
    Frame();
    const auto fondo = video->BlitsDe(static_cast<int>(GetBitmapID(48, false)));
    ASSERT_FALSE(fondo.empty());
    EXPECT_EQ(fondo.back().x, kXZ);
    EXPECT_EQ(fondo.back().y, kYZ);

    Pulsa(kXZ + 176, kYZ + 62);
    EXPECT_FALSE(Abierto());
}

TEST_F(Dialogo, ZapPatternsLeavesOneOrderEntryAndTheCursorAtTheTop) {
    C_Cancion* c = Cancion();
    for (int i = 0; i < 4; ++i) c->AnyadePatron(new C_Patron);
    c->SetPattern(200, new C_Patron);
    c->PonOrdenPatrones(1, 3);
    c->PonOrdenPatrones(2, 200);
    c->PonTamOrdenPatrones(3);
    c->PonRestart(2);
    m_pEditor->PonPosActualOrdenPats(2);
    m_pSndPlayer->PonLineaActual(10);
    m_pSndPlayer->Play(2);

    Menu1Zap(nullptr);
    Pulsa(kXZ + 94, kYZ + 50);

    EXPECT_FALSE(Abierto());
    EXPECT_FALSE(m_pSndPlayer->DamePlay());
    EXPECT_EQ(c->DameNumPatrones(), 0);
    for (int i = 0; i < kMaxPatrones; ++i) ASSERT_EQ(c->DamePatron(i), nullptr) << i;
    EXPECT_EQ(c->DameTamOrdenPatrones(), 1);
    EXPECT_EQ(c->DameRestart(), 0);
    for (int i = 0; i < kMaxOrdenes; ++i) ASSERT_EQ(c->DameOrdenPatrones(i), 0) << i;
    EXPECT_EQ(m_pSndPlayer->DamePosActualOrdenPats(), 0);
    EXPECT_EQ(m_pSndPlayer->DameLineaActual(), 0);
    // The next pattern made goes into slot 0 again.
    EXPECT_TRUE(c->AnyadePatron(new C_Patron));
    EXPECT_NE(c->DamePatron(0), nullptr);
    // A frame after the zap draws from the empty song.
    Frame();
    EXPECT_EQ(m_pEditor->DamePosActualOrdenPats(), 0);
}

TEST_F(Dialogo, ZapAllStartsAFreshSongCalledNEWsong) {
    C_Cancion* vieja = Cancion();
    vieja->PonInstrumento(0, new C_Instrumento);
    vieja->PonNumCanales(32);
    vieja->PonBPM(140);
    m_pSndPlayer->Play(0);

    Menu1Zap(nullptr);
    Pulsa(kXZ + 11, kYZ + 50);
    EXPECT_FALSE(Abierto());
    EXPECT_FALSE(m_pSndPlayer->DamePlay());
    Frame();  // the new song is swapped in at the start of a frame

    C_Cancion* c = Cancion();
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(m_pEditor->DameNombreUltimaCancion(), "NEWsong");
    EXPECT_EQ(c->DameNumCanales(), 10);
    EXPECT_EQ(c->DameBPM(), 125);
    EXPECT_EQ(c->DameTempo(), 6);
    EXPECT_EQ(c->DameTamOrdenPatrones(), 1);
    EXPECT_EQ(c->DameRestart(), 0);
    EXPECT_EQ(c->DameOrdenPatrones(0), 0);
    EXPECT_EQ(c->DameNumPatrones(), 1);
    ASSERT_NE(c->DamePatron(0), nullptr);
    EXPECT_EQ(c->DamePatron(0)->DameNumLineas(), 64);
    EXPECT_EQ(c->DamePatron(0)->DameNumCanales(), 64);
    EXPECT_EQ(c->DamePatron(1), nullptr);
    EXPECT_EQ(c->DameInstrumento(0), nullptr);
}

TEST_F(Dialogo, ZapInstrumentsEmptiesEverySlotAndPlayingGoesOn) {
    C_Cancion* c = Cancion();
    for (int slot : {0, 5, 127}) c->PonInstrumento(static_cast<unsigned short>(slot), new C_Instrumento);
    m_pSndPlayer->Play(0);

    Menu1Zap(nullptr);
    Pulsa(kXZ + 11, kYZ + 73);
    EXPECT_FALSE(Abierto());
    for (int i = 0; i < kMaxInstrumentos; ++i) ASSERT_EQ(c->DameInstrumento(i), nullptr) << i;
    EXPECT_TRUE(m_pSndPlayer->DamePlay());
    EXPECT_EQ(c->DameNumPatrones(), 1);
}

class EfectoPrueba : public CEffect {
public:
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override { return 0; }
    void UnInit() override {}
    const char* GetPath() override { return ""; }
};

TEST_F(Dialogo, ZapEffectsEmptiesTheSlotsAtTheNextFrame) {
    C_Mixer* mixer = m_pSndPlayer->DameMixer();
    mixer->SetEffect(0, new EfectoPrueba);
    mixer->SetEffect(9, new EfectoPrueba);

    // Asked for now, done as the next frame starts.
    Menu1Zap(nullptr);
    C_ParamBotones p;
    p.palabra1 = 3;
    MensajeZap(&p);
    EXPECT_FALSE(Abierto());
    EXPECT_NE(mixer->GetEffect(0), nullptr);
    Frame();
    for (int i = 0; i < kNumEfectos; ++i) EXPECT_EQ(mixer->GetEffect(i), nullptr) << i;

    mixer->SetEffect(4, new EfectoPrueba);
    Menu1Zap(nullptr);
    Pulsa(kXZ + 94, kYZ + 73);
    EXPECT_FALSE(Abierto());
    EXPECT_EQ(mixer->GetEffect(4), nullptr);
}

}  // namespace

// Answers from the keyboard: 'Y' in the save dialog over an existing file brings up the overwrite
// question with live buttons, and its 'Y' saves; keys leave the zap dialog's buttons working.
TEST_F(Dialogo, KeyboardAnswersLeaveTheNextDialogAlive) {
    struct Vuelve {
        char antes[4096] = {};
        ~Vuelve() { EXPECT_EQ(chdir(antes), 0); }
    } vuelve;
    ASSERT_NE(getcwd(vuelve.antes, sizeof vuelve.antes), nullptr);
    ASSERT_EQ(chdir(dir.Ruta("").c_str()), 0);
    dir.Escribe("noname.vqm", std::vector<uint8_t>{1, 2, 3});

    DialogoGrabaCancion(nullptr);
    ASSERT_TRUE(Abierto());
    Frame();
    input->Pulsa(24, true);  // Y
    Frame();
    input->Pulsa(24, false);
    Frame();
    ASSERT_TRUE(Abierto());
    EXPECT_EQ(mensajealertatipo, 1);
    EXPECT_STREQ(mensajealertastr, "       Overwrite file??");
    EXPECT_NE(MensajeAlertaYes, nullptr);
    EXPECT_NE(MensajeAlertaNo, nullptr);
    EXPECT_EQ(m_pEditor->DameAlertaAbierta(), 1);
    EXPECT_FALSE(m_pEditor->DameGrabaPendiente());
    // Its "Yes" button answers it.
    Pulsa(kXZ + 48, kYZ + 61);
    EXPECT_FALSE(Abierto());
    EXPECT_TRUE(m_pEditor->DameGrabaPendiente());
    m_pEditor->PonGrabaPendiente(false);

    // The zap dialog: keys do not kill its buttons; Cancel still closes it.
    Menu1Zap(nullptr);
    Frame();
    for (int k : {24, 13, 37, 0}) {
        input->Pulsa(k, true);
        Frame();
        input->Pulsa(k, false);
        Frame();
    }
    ASSERT_TRUE(Abierto());
    EXPECT_EQ(MensajeAlertaGenerico, &MensajeZap);
    EXPECT_EQ(m_pEditor->DameAlertaAbierta(), 1);
    Pulsa(kXZ + 176, kYZ + 62);
    EXPECT_FALSE(Abierto());
}

// A message that asks nothing (a load error) shows its own picture with one "OK" button; a long
// one is wrapped inside the box instead of running out of it.
TEST_F(Dialogo, MessagesShowOneButtonAndFitTheirBox) {
    MuestraMensajeDisco("short");
    ASSERT_TRUE(Abierto());
    EXPECT_EQ(mensajealertatipo, kAlertaMensaje);
    video->blits.clear();
    Frame();
    const auto fondo = video->BlitsDe(static_cast<int>(GetBitmapID(kBitmapMensaje, false)));
    ASSERT_FALSE(fondo.empty());
    EXPECT_EQ(fondo.back().x, kXZ);
    EXPECT_EQ(fondo.back().y, kYZ);
    EXPECT_TRUE(MuestraTexto(*video, kXZ + 4, kYZ + 28, "short"));
    // One button: where the question's "Yes" and "No" are, nothing answers.
    int botonesdialogo = 0;
    for (uint32_t i = 0; i < botones.DameNumBotones(); ++i) ++botonesdialogo;
    EXPECT_EQ(botonesdialogo, 1);
    Pulsa(kXZ + 48, kYZ + 61);
    Pulsa(kXZ + 145, kYZ + 61);
    EXPECT_TRUE(Abierto());
    const int fuera = video->CuentaPixeles(kXZ + 256, kYZ, 800 - kXZ - 256, 100, colFont2) +
                      video->CuentaPixeles(0, kYZ, kXZ, 100, colFont2);
    Pulsa(kXZ + 95, kYZ + 73);  // OK
    EXPECT_FALSE(Abierto());
    EXPECT_EQ(m_pEditor->DameAlertaAbierta(), 0);

    // A long text: wrapped at blanks onto lines inside the box, nothing outside it.
    MuestraMensajeDisco("The sample file could not be loaded: its header names more data than it holds");
    Frame();
    // The lines are 12 pixels apart, so each is compared on its own 12 rows.
    auto linea = [&](int y, const std::string& t) {
        std::vector<uint32_t> hoja(800 * 600, 0x00ABCDEFu);
        GMain::FontStd.SetVideoPointer(reinterpret_cast<uint8_t*>(hoja.data()));
        GMain::FontStd.PrintColor(kXZ + 4, y, colFont2, t.c_str());
        GMain::FontStd.SetVideoPointer(nullptr);
        int encendidos = 0;
        for (int yy = y; yy < y + 12; ++yy)
            for (int xx = kXZ + 4; xx < kXZ + 4 + 8 * static_cast<int>(t.size()) + 2; ++xx) {
                const bool esperado = hoja[static_cast<size_t>(yy) * 800 + static_cast<size_t>(xx)] == colFont2;
                encendidos += esperado;
                if (esperado != (video->Pixel(xx, yy) == colFont2)) return false;
            }
        return encendidos > 0;
    };
    EXPECT_TRUE(linea(kYZ + 20, "The sample file could not be"));
    EXPECT_TRUE(linea(kYZ + 32, "loaded: its header names more"));
    EXPECT_TRUE(linea(kYZ + 44, "data than it holds"));
    EXPECT_EQ(video->CuentaPixeles(kXZ + 256, kYZ, 800 - kXZ - 256, 100, colFont2) +
                  video->CuentaPixeles(0, kYZ, kXZ, 100, colFont2),
              fuera);
    // The keys answer it too.
    input->Pulsa(37, true);  // Enter
    Frame();
    EXPECT_FALSE(Abierto());
}
