/*
 * Finds the highest DirectX level present by trying components in turn: DirectInput, then the
 * DirectDraw interfaces, then DirectMusic. SondeaDirectX loads each library, hands the DirectDraw
 * part to SondeaDirectDraw and stops early when a level needed for the next step is absent.
 * Failures become messages through CPaso, not errors for the caller. Whatever the probe loads or
 * creates it releases before returning.
 */
#include "platform/win/dxprobe.h"

#include <windows.h>
#include <ddraw.h>
#include <dmusici.h>

namespace {

// Sends each message to the debugger and, when a string was given, appends it there too. The
// string is borrowed and must outlive this object.
class CPaso {
public:
    explicit CPaso(std::string* r) : registro(r) {}
    void Falla(const char* texto) {
        OutputDebugStringA(texto);
        if (registro) registro->append(texto);
    }

private:
    std::string* registro;
};

using DirectDrawCreateFn = HRESULT(WINAPI*)(GUID*, LPDIRECTDRAW*, IUnknown*);

// Returns 0 without a DirectDraw object, otherwise the level its interfaces prove. Each queried
// interface is released at once, since only its existence counts. The surface test at the end can
// add messages but does not change the version.
uint32_t SondeaDirectDraw(HMODULE ddraw, CPaso& paso) {
    auto crea = reinterpret_cast<DirectDrawCreateFn>(reinterpret_cast<void*>(GetProcAddress(ddraw, "DirectDrawCreate")));
    if (!crea) {
        paso.Falla("Couldn't find DirectDrawCreate\r\n");
        return 0;
    }
    LPDIRECTDRAW dd = nullptr;
    if (FAILED(crea(nullptr, &dd, nullptr)) || !dd) {
        paso.Falla("Couldn't create DDraw\r\n");
        return 0;
    }
    uint32_t version = 0x0100;
    IDirectDraw2* dd2 = nullptr;
    if (FAILED(dd->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd2))) || !dd2) {
        paso.Falla("Couldn't QI DDraw2\r\n");
        dd->Release();
        return version;
    }
    dd2->Release();
    version = 0x0200;

    IDirectDraw4* dd4 = nullptr;
    if (SUCCEEDED(dd->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd4))) && dd4) {
        dd4->Release();
        version = 0x0600;
    } else {
        paso.Falla("Couldn't QI DDraw4\r\n");
    }
    if (GetProcAddress(ddraw, "DirectDrawCreateEx")) {
        IDirectDraw7* dd7 = nullptr;
        if (SUCCEEDED(dd->QueryInterface(IID_IDirectDraw7, reinterpret_cast<void**>(&dd7))) && dd7) {
            dd7->Release();
            // Level 7 counts only on top of IDirectDraw4: if that query failed, version stays at
            // 0x0200 even though IDirectDraw7 answered.
            if (version >= 0x0600) version = 0x0700;
        } else {
            paso.Falla("Couldn't QI DDraw7\r\n");
        }
    } else {
        paso.Falla("Couldn't find DirectDrawCreateEx\r\n");
    }

    // A test surface: a DirectDraw that cannot make the primary surface is of no use either.
    if (SUCCEEDED(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL))) {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        LPDIRECTDRAWSURFACE s = nullptr;
        if (SUCCEEDED(dd->CreateSurface(&desc, &s, nullptr)) && s)
            s->Release();
        else
            paso.Falla("Couldn't CreateSurface\r\n");
    } else {
        paso.Falla("Couldn't SetCooperativeLevel\r\n");
    }
    dd->Release();
    return version;
}

}  // namespace

void SondeaDirectX(const SondaDirectX& sonda, uint32_t* version, uint32_t* platform, std::string* registro) {
    uint32_t v = 0;
    uint32_t p = 0;
    CPaso paso(registro);
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (GetVersionExA(&info)) p = info.dwPlatformId;
#pragma GCC diagnostic pop

    // Wrapped in a lambda so that an early return ends only the probing; the outputs below are
    // still written with the version reached so far.
    [&] {
        HMODULE dinput = LoadLibraryA(sonda.dinput);
        if (!dinput) {
            paso.Falla("Couldn't LoadLibrary DInput\r\n");
            return;
        }
        const bool di = GetProcAddress(dinput, "DirectInputCreateA") != nullptr;
        FreeLibrary(dinput);
        if (!di) {
            paso.Falla("Couldn't GetProcAddress DInputCreate\r\n");
            return;
        }

        HMODULE ddraw = LoadLibraryA(sonda.ddraw);
        if (!ddraw) {
            paso.Falla("Couldn't LoadLibrary DDraw\r\n");
            return;
        }
        v = SondeaDirectDraw(ddraw, paso);
        // Comes after SondeaDirectDraw has released its objects, whose code lives in this library.
        FreeLibrary(ddraw);
        if (v < 0x0200) return;
        // Raises 0x0200 to 0x0300, while 0x0600 and 0x0700 pass unchanged.
        if (v < 0x0300) v = 0x0300;  // DirectInput is there
        if (v < 0x0700) return;

        const HRESULT com = CoInitialize(nullptr);
        IDirectMusic* musica = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_DirectMusic, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusic,
                                       reinterpret_cast<void**>(&musica))) &&
            musica) {
            musica->Release();
            v = 0x0800;
        } else {
            paso.Falla("Couldn't create DirectMusic\r\n");
        }
        // Balances only a successful CoInitialize, which includes the answer that COM was already
        // initialised on this thread. A failed one must not be undone, though DirectMusic is still
        // tried after it.
        if (SUCCEEDED(com)) CoUninitialize();
    }();

    if (version) *version = v;
    if (platform) *platform = p;
}

// Uses the default library names and no log string, so failures reach only the debugger.
void ProbeDirectXVersion(uint32_t* version, uint32_t* platform) { SondeaDirectX(SondaDirectX{}, version, platform, nullptr); }
