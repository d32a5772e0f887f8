// The engine on each Windows output: the player starts every driver number, and on the disk
// writer a song played in real time lands in "diskwritter.raw" as the offline render has it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/render.h"
#include "engine/sndplayer.h"
#include "platform/drvsimulados.h"
#include "platform/win/sound_win.h"
#include "tests/engine/cancion_sonando.h"

namespace {

// Runs the test in a folder of its own: the disk writer writes into the current folder.
class CarpetaPropia {
public:
    CarpetaPropia() {
        char actual[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, actual);
        anterior = actual;
        char tmp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, tmp);
        carpeta = std::string(tmp) + "vx_snd_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(carpeta.c_str(), nullptr);
        SetCurrentDirectoryA(carpeta.c_str());
    }
    ~CarpetaPropia() {
        SetCurrentDirectoryA(anterior.c_str());
        DeleteFileA((carpeta + "\\diskwritter.raw").c_str());
        RemoveDirectoryA(carpeta.c_str());
    }
    std::string carpeta, anterior;
};

}  // namespace

TEST(EngineSoundWin, EveryDriverNumberStartsItsOutput) {
    CarpetaPropia carpeta;
    struct Caso {
        int numero, modo;
        const char* nombre;  // DameNombreDeviceInit; null: the enumerated device's
    };
    const Caso casos[] = {{1, 1, nullptr}, {2, 3, "No Sound"}, {3, 2, "Wave Out"}, {4, 3, "DiskWritter"}};
    for (const Caso& c : casos) {
        auto sp = std::make_unique<C_SndPlayer>();
        ASSERT_EQ(sp->Init(nullptr, c.numero, 0, nullptr, 44100), 0) << c.numero;
        EXPECT_EQ(sp->GetMixerMode(), c.modo) << c.numero;
        C_DriverSnd* drv = sp->DameMixer()->DameDriver();
        ASSERT_NE(drv, nullptr);
        if (c.nombre) {
            EXPECT_STREQ(drv->DameNombreDeviceInit(), c.nombre);
        }
        sp->SetMixerEngine(true);
        Sleep(100);
        sp->SetMixerEngine(false);
        sp->UnInit();
    }
    for (int numero : {5, -1}) {
        C_SndPlayer sp;
        EXPECT_EQ(sp.Init(nullptr, numero, 0, nullptr, 44100), 1) << numero;
    }
    // A rate no driver accepts ends with the sound error instead of a huge ring or a division by 0.
    for (int numero : {1, 2, 3, 4})
        for (uint32_t rate : {7999u, 96001u, 200000u}) {
            C_SndPlayer sp;
            EXPECT_EQ(sp.Init(nullptr, numero, 0, nullptr, rate), 1) << numero << " " << rate;
            sp.UnInit();
        }
}

TEST(EngineSoundWin, DiskWriterRecordsWhatTheOfflineRenderMakes) {
    CarpetaPropia carpeta;
    auto sp = std::make_unique<C_SndPlayer>();
    ASSERT_EQ(sp->Init(nullptr, 4, 0, nullptr, 44100), 0);
    CancionSonando::Crea(sp.get());
    std::vector<uint8_t> wav;
    CSaverSongWAV saver;
    CSaverSongWAV::TData d;
    d.rate = 44100;
    d.bits = 32;
    ASSERT_EQ(saver.Renderiza(nullptr, &d, wav), 0) << saver.DameError();
    const CancionSonando::Render16 render = CancionSonando::DatosWAV32(wav);

    sp->SetMixerEngine(true);
    Sleep(50);
    sp->Play(0);
    const size_t necesarios = render.valores.size() + 2 * 8192;
    for (int i = 0; i < 1000 && CancionSonando::LeeRaw("diskwritter.raw").size() < necesarios; i++) Sleep(20);
    sp->SetMixerEngine(false);
    sp->Stop(false, 1);
    sp->UnInit();
    CancionSonando::ComparaConRender(CancionSonando::LeeRaw("diskwritter.raw"), render);
}
