// Start-up probe of the installed DirectX components. Nothing uses its answer; it only must never
// fail the start-up, whatever is missing.
#pragma once

#include <cstdint>
#include <string>

// Versions as major << 8 | minor: 0 none found, 0x0100 DirectDraw, 0x0200 IDirectDraw2,
// 0x0300 DirectInput, 0x0600 IDirectDraw4, 0x0700 IDirectDraw7, 0x0800 DirectMusic.
void ProbeDirectXVersion(uint32_t* version, uint32_t* platform);

struct SondaDirectX {
    const char* ddraw = "DDRAW.DLL";
    const char* dinput = "DINPUT.DLL";
};

// The probe with the libraries it loads; each failed step adds its debugger message to
// registro (when given) and ends the probe with the version found so far.
void SondeaDirectX(const SondaDirectX& sonda, uint32_t* version, uint32_t* platform, std::string* registro);
