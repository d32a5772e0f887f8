// The DirectX probe: answers, and never fails the start-up, whatever is missing.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/dxprobe.h"

TEST(ProbeDirectX, AnswersOnThisMachine) {
    uint32_t version = 0xDEAD, platform = 0xDEAD;
    std::string registro;
    SondeaDirectX(SondaDirectX{}, &version, &platform, &registro);
    EXPECT_EQ(platform, 2u);  // VER_PLATFORM_WIN32_NT
    EXPECT_NE(version, 0xDEADu);
    // DirectInput and DirectDraw are there wherever the tracker runs.
    EXPECT_GE(version, 0x0300u) << registro;
    ProbeDirectXVersion(&version, &platform);
    ProbeDirectXVersion(nullptr, nullptr);
}

TEST(ProbeDirectX, MissingLibrariesEndTheProbeWithWhatWasFound) {
    const struct {
        SondaDirectX sonda;
        const char* mensaje;
    } casos[] = {
        {{"DDRAW.DLL", "vx_no_such_dinput.dll"}, "Couldn't LoadLibrary DInput\r\n"},
        {{"vx_no_such_ddraw.dll", "DINPUT.DLL"}, "Couldn't LoadLibrary DDraw\r\n"},
        // A library without the entry points.
        {{"DDRAW.DLL", "KERNEL32.DLL"}, "Couldn't GetProcAddress DInputCreate\r\n"},
        {{"KERNEL32.DLL", "DINPUT.DLL"}, "Couldn't find DirectDrawCreate\r\n"},
    };
    for (const auto& c : casos) {
        uint32_t version = 0xDEAD, platform = 0;
        std::string registro;
        SondeaDirectX(c.sonda, &version, &platform, &registro);
        EXPECT_EQ(version, 0u) << c.mensaje;
        EXPECT_EQ(registro, c.mensaje);
        EXPECT_EQ(platform, 2u);
    }
}
