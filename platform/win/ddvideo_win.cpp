/*
 * Runs the screen and the bitmap surfaces on DirectDraw 7. Init asks the presenter for a
 * full-screen flipping pair or, failing that, a window with an off-screen back surface, then
 * derives the pixel layout from that back surface. Drawing calls go through Blit, which clips and
 * copies into the back surface, and Presenta brings the result to the front. The handles in the
 * surface records and the conclave flags are the shared state: a null handle draws nothing, and a
 * flag tells whether a key was really set. EligeRenderizadorWine only has an effect before the
 * first DirectDraw object is created.
 */
#include "platform/win/ddvideo_win.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "platform/log.h"

namespace {

constexpr DWORD kEstiloMarco = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;  // 0xCA0000
// A lock still drawing is asked again; a device that never finishes gives up after this many.
constexpr int kMaxEsperasLock = 1000;

// Clears the pointer after releasing it, so a second call on the same pointer does nothing.
template <class T>
void Suelta(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

int BitsDe(DWORD mascara) {
    int n = 0;
    // Each step clears the lowest set bit, so the loop runs once per bit: 0xF800 gives 5.
    for (; mascara; mascara &= mascara - 1) ++n;
    return n;
}

// Position of the lowest set bit: 0x07E0 gives 5. An empty mask gives 0, the same as a mask that
// starts at bit 0.
int DesplazamientoDe(DWORD mascara) {
    for (int i = 0; i < 32; ++i)
        if (mascara & (1u << i)) return i;
    return 0;
}

// DirectDraw is loaded when first needed, not imported: under wine the renderer it runs on is
// read from the environment as the library loads (EligeRenderizadorWine), which must come first.
// The same search as an imported library's.
HRESULT CreaDirectDraw(IDirectDraw7** dd) {
    using Crea = HRESULT(WINAPI*)(GUID*, LPVOID*, REFIID, IUnknown*);
    // Looked up once, on the first call. The answer is kept for the whole run, including a failed
    // one, and the library is never unloaded because the pointer stays in use.
    static const Crea crea = [] {
        HMODULE ddraw = LoadLibraryA("ddraw.dll");
        return ddraw ? reinterpret_cast<Crea>(reinterpret_cast<void*>(GetProcAddress(ddraw, "DirectDrawCreateEx")))
                     : nullptr;
    }();
    if (!crea) return DDERR_NODIRECTDRAWSUPPORT;
    return crea(nullptr, reinterpret_cast<void**>(dd), IID_IDirectDraw7, nullptr);
}

// Whether wine's registry holds a Direct3D setting that decides the renderer or its thread.
bool AjusteD3DEnRegistro(const char* clave) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, clave, 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return false;
    bool hay = false;
    // Only the presence of a value counts; its contents are not read.
    for (const char* valor : {"renderer", "csmt"})
        hay = hay || RegQueryValueExA(k, valor, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(k);
    return hay;
}

// On success the surface stays locked and the caller must unlock it; on failure there is nothing
// to unlock. The descriptor is cleared here, so callers may pass it uninitialised.
HRESULT BloqueaSurface(IDirectDrawSurface7* s, DDSURFACEDESC2* desc, DWORD flags) {
    std::memset(desc, 0, sizeof *desc);
    desc->dwSize = sizeof *desc;
    HRESULT hr = DDERR_WASSTILLDRAWING;
    for (int i = 0; i < kMaxEsperasLock && hr == DDERR_WASSTILLDRAWING; ++i) {
        hr = s->Lock(nullptr, desc, flags | DDLOCK_WAIT, nullptr);
        // Gives up the rest of the time slice so that the wait does not hold the processor.
        if (hr == DDERR_WASSTILLDRAWING) Sleep(0);
    }
    return hr;
}

}  // namespace

// Maps the back surface onto the client area, given in screen coordinates, and keeps what is on
// the screen. With a client area from -100 to 300 and a source 800 wide, destino runs from 0 to
// 300 and fuente from 100 * 800 / 400 = 200 to 800. On false destino is untouched, but fuente may
// already have been written.
bool RecortaPresentacion(const RECT& cliente, int anchopantalla, int altopantalla, int anchofuente, int altofuente,
                         RECT* destino, RECT* fuente) {
    const long long cw = cliente.right - cliente.left, ch = cliente.bottom - cliente.top;
    if (cw <= 0 || ch <= 0 || anchofuente <= 0 || altofuente <= 0 || !destino || !fuente) return false;
    RECT d;
    d.left = cliente.left > 0 ? cliente.left : 0;
    d.top = cliente.top > 0 ? cliente.top : 0;
    d.right = cliente.right < anchopantalla ? cliente.right : anchopantalla;
    d.bottom = cliente.bottom < altopantalla ? cliente.bottom : altopantalla;
    if (d.right <= d.left || d.bottom <= d.top) return false;
    // The part of the frame that lands on the visible part of the client area, at the same scale.
    fuente->left = static_cast<LONG>((d.left - cliente.left) * anchofuente / cw);
    fuente->top = static_cast<LONG>((d.top - cliente.top) * altofuente / ch);
    fuente->right = static_cast<LONG>((d.right - cliente.left) * anchofuente / cw);
    fuente->bottom = static_cast<LONG>((d.bottom - cliente.top) * altofuente / ch);
    // A thin visible strip can round down to no source at all: one visible pixel at the left of a
    // client area 1600 wide, from a source 800 wide, ends at 1 * 800 / 1600 = 0.
    if (fuente->right <= fuente->left || fuente->bottom <= fuente->top) return false;
    *destino = d;
    return true;
}

// True only for an odd count in full screen. The second presentation makes the count even, so
// presentations under the rule always end on an even count.
bool PideSegundaPresentacion(bool regla, bool enventana, int presentaciones) {
    return regla && !enventana && (presentaciones & 1) != 0;
}

// Finds the raw pixel value for a colour by letting GDI write it to the top left pixel and reading
// the memory back, which leaves the conversion to the surface's format to the system. CLR_INVALID
// writes nothing and answers the value of the pixel already there. A null surface or a failed lock
// gives 0xFFFFFFFF.
uint32_t DDColorToSurfaceValue(IDirectDrawSurface7* surface, COLORREF colour) {
    if (!surface) return 0xFFFFFFFFu;
    COLORREF anterior = CLR_INVALID;
    HDC dc = nullptr;
    if (colour != CLR_INVALID && SUCCEEDED(surface->GetDC(&dc))) {
        anterior = GetPixel(dc, 0, 0);
        SetPixel(dc, 0, 0, colour);
        // The device context must be released before the lock below, since DirectDraw won't lock a
        // surface while one is held.
        surface->ReleaseDC(dc);
    }
    uint32_t valor = 0xFFFFFFFFu;
    DDSURFACEDESC2 desc;
    if (SUCCEEDED(BloqueaSurface(surface, &desc, DDLOCK_READONLY)) && desc.lpSurface) {
        std::memcpy(&valor, desc.lpSurface, sizeof valor);
        const DWORD bits = desc.ddpfPixelFormat.dwRGBBitCount;
        // Four bytes were read whatever the depth, so the bits of neighbouring pixels are cut off:
        // at 16 bits the mask is 0xFFFF. At 32 the shift would be undefined, hence the test.
        if (bits < 32) valor &= (1u << bits) - 1;
        surface->Unlock(nullptr);
    } else {
        Log.printf("* ERROR reading a colour key: the surface can't be locked\n");
    }
    // Puts the borrowed pixel back, unless it was never written or its old colour could not be
    // read.
    if (colour != CLR_INVALID && anterior != CLR_INVALID && SUCCEEDED(surface->GetDC(&dc))) {
        SetPixel(dc, 0, 0, anterior);
        surface->ReleaseDC(dc);
    }
    return valor;
}

HRESULT DDSetColorKey(IDirectDrawSurface7* surface, COLORREF colour) {
    if (!surface) return E_POINTER;
    DDCOLORKEY clave;
    clave.dwColorSpaceLowValue = DDColorToSurfaceValue(surface, colour);
    // Equal low and high values make the key a single colour, not a range.
    clave.dwColorSpaceHighValue = clave.dwColorSpaceLowValue;
    return surface->SetColorKey(DDCKEY_SRCBLT, &clave);
}

// Selects wine's GDI renderer unless the user has already chosen something. Answers true only when
// the setting was made; on real Windows it does nothing, because ntdll lacks the export tested
// here.
bool EligeRenderizadorWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (!ntdll || !GetProcAddress(ntdll, "wine_get_version")) return false;
    char valor[2];
    // A result of 0 alone does not prove the variable is absent, so the error code decides. It is
    // cleared first to keep an older error from being taken for the answer. The two-byte buffer is
    // enough, as a longer value still returns a size above 0.
    SetLastError(ERROR_SUCCESS);
    if (GetEnvironmentVariableA("WINE_D3D_CONFIG", valor, sizeof valor) > 0 ||
        GetLastError() != ERROR_ENVVAR_NOT_FOUND)
        return false;
    if (AjusteD3DEnRegistro("Software\\Wine\\Direct3D")) return false;
    char exe[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    // A result of MAX_PATH means the path was cut short, so the per-program key is not looked up
    // with a wrong name.
    if (n > 0 && n < MAX_PATH) {
        const char* nombre = exe;
        for (const char* c = exe; *c; ++c)
            if (*c == '\\' || *c == '/') nombre = c + 1;
        // The fixed text around the name takes 35 characters, so the extra 64 leave room for it
        // and the terminator.
        char clave[MAX_PATH + 64];
        wsprintfA(clave, "Software\\Wine\\AppDefaults\\%s\\Direct3D", nombre);
        if (AjusteD3DEnRegistro(clave)) return false;
    }
    if (!SetEnvironmentVariableA("WINE_D3D_CONFIG", "renderer=gdi")) return false;
    // wined3d reads it through its C library, which copied the environment when it started: a
    // library already loaded is given the setting too.
    using PonEntorno = int(__cdecl*)(const char*);
    for (const char* crt : {"ucrtbase.dll", "msvcrt.dll"}) {
        // Finds a library only if it is already loaded and never loads one, so an absent C library
        // is skipped.
        HMODULE m = GetModuleHandleA(crt);
        auto pon = m ? reinterpret_cast<PonEntorno>(reinterpret_cast<void*>(GetProcAddress(m, "_putenv"))) : nullptr;
        if (pon) pon("WINE_D3D_CONFIG=renderer=gdi");
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// CDDPresenter

CDDPresenter::~CDDPresenter() {
    // Leaves exclusive mode while the DirectDraw object still exists; Libera drops it next.
    if (dd) dd->SetCooperativeLevel(ventana, DDSCL_NORMAL);
    Libera();
}

// Releases the DirectDraw object last, after what was created from it. Can be called on a
// half-built or already empty presenter, so it also serves to clean up after a failed setup.
void CDDPresenter::Libera() {
    Suelta(clipper);
    Suelta(trasera);
    Suelta(frontal);
    Suelta(dd);
}

// Builds the front surface with one back buffer attached, for flipping. A failure can leave some
// of the objects in place; Init calls Libera before it tries a window.
HRESULT CDDPresenter::PantallaCompleta(HWND v, int w, int h, int bpp) {
    Libera();
    if (v) SetWindowLongA(v, GWL_STYLE, GetWindowLongA(v, GWL_STYLE) & ~static_cast<LONG>(kEstiloMarco));
    HRESULT hr = CreaDirectDraw(&dd);
    if (FAILED(hr) || !dd) {
        dd = nullptr;
        return E_FAIL;
    }
    // Exclusive mode has to come before the mode change, and both before the surfaces, which take
    // their size and depth from the current mode.
    if (FAILED(dd->SetCooperativeLevel(v, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE))) return E_FAIL;
    if (FAILED(dd->SetDisplayMode(w, h, bpp, 0, 0))) return E_FAIL;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    desc.dwBackBufferCount = 1;
    if (FAILED(dd->CreateSurface(&desc, &frontal, nullptr)) || !frontal) {
        frontal = nullptr;
        return E_FAIL;
    }
    DDSCAPS2 caps{};
    caps.dwCaps = DDSCAPS_BACKBUFFER;
    // GetAttachedSurface adds a reference, so trasera is released like the separately created one
    // in window mode.
    if (FAILED(frontal->GetAttachedSurface(&caps, &trasera)) || !trasera) {
        trasera = nullptr;
        return E_FAIL;
    }
    ventana = v;
    enventana = 0;
    ActualizaLimites();
    return S_OK;
}

// Here the front surface is the whole desktop and can't be flipped, so a separate back surface of
// w by h is created and later copied into the window's client area.
HRESULT CDDPresenter::EnVentana(HWND v, int w, int h) {
    Libera();
    HRESULT hr = CreaDirectDraw(&dd);
    if (FAILED(hr) || !dd) {
        dd = nullptr;
        return E_FAIL;
    }
    if (FAILED(dd->SetCooperativeLevel(v, DDSCL_NORMAL))) return E_FAIL;
    if (v) {
        const LONG estilo = GetWindowLongA(v, GWL_STYLE) | static_cast<LONG>(kEstiloMarco);
        SetWindowLongA(v, GWL_STYLE, estilo);
        // Grows the wanted client size by the frame and caption, so that the drawing area itself
        // measures w by h. SWP_FRAMECHANGED makes the new style take effect.
        RECT r{0, 0, w, h};
        AdjustWindowRectEx(&r, static_cast<DWORD>(estilo), FALSE, 0);
        SetWindowPos(v, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_FRAMECHANGED);
    }
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (FAILED(dd->CreateSurface(&desc, &frontal, nullptr)) || !frontal) {
        frontal = nullptr;
        return E_FAIL;
    }
    DDSURFACEDESC2 back{};
    back.dwSize = sizeof back;
    back.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    back.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    back.dwWidth = static_cast<DWORD>(w);
    back.dwHeight = static_cast<DWORD>(h);
    if (FAILED(dd->CreateSurface(&back, &trasera, nullptr)) || !trasera) {
        trasera = nullptr;
        return E_FAIL;
    }
    // The clipper keeps copies to the desktop inside the visible parts of this window, so windows
    // lying over it are not painted on.
    IDirectDrawClipper* c = nullptr;
    if (FAILED(dd->CreateClipper(0, &c, nullptr)) || !c) return E_FAIL;
    if (FAILED(c->SetHWnd(0, v)) || FAILED(frontal->SetClipper(c))) {
        c->Release();
        return E_FAIL;
    }
    // The front surface holds the clipper now.
    c->Release();
    ventana = v;
    enventana = 1;
    ActualizaLimites();
    return S_OK;
}

// Caches where the frame goes, in screen coordinates. Window presentations use this rectangle
// without asking the window again, so it must be refreshed after the window moves or changes size.
void CDDPresenter::ActualizaLimites() {
    if (!enventana || !ventana) {
        SetRect(&pantalla, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        return;
    }
    GetClientRect(ventana, &pantalla);
    POINT a{pantalla.left, pantalla.top};
    POINT b{pantalla.right, pantalla.bottom};
    ClientToScreen(ventana, &a);
    ClientToScreen(ventana, &b);
    SetRect(&pantalla, a.x, a.y, b.x, b.y);
}

// Sizes come from the surfaces themselves: the front one gives the desktop's limits, the back one
// the frame to scale from. Both pointers must be set, which Presenta checks first.
bool CDDPresenter::RectangulosVentana(RECT* destino, RECT* fuente) const {
    DDSURFACEDESC2 fd{}, bd{};
    fd.dwSize = sizeof fd;
    bd.dwSize = sizeof bd;
    if (FAILED(frontal->GetSurfaceDesc(&fd)) || FAILED(trasera->GetSurfaceDesc(&bd))) return false;
    return RecortaPresentacion(pantalla, static_cast<int>(fd.dwWidth), static_cast<int>(fd.dwHeight),
                               static_cast<int>(bd.dwWidth), static_cast<int>(bd.dwHeight), destino, fuente);
}

// Flips in full screen and copies in a window, trying again only while the device is busy, up to
// kMaxReintentos more times. The result is that of the first presentation, even when a second
// follows.
HRESULT CDDPresenter::Presenta(bool reglaDoble) {
    if (!frontal || !trasera) return E_POINTER;
    HRESULT hr = S_OK;
    for (int intento = 0; intento <= kMaxReintentos; ++intento) {
        if (enventana) {
            RECT destino, fuente;
            // With no part of the window on the screen there is nothing to copy, and that is not
            // an error: hr is still S_OK on the first pass.
            if (!RectangulosVentana(&destino, &fuente)) break;
            hr = frontal->Blt(&destino, trasera, &fuente, DDBLT_WAIT, nullptr);
        } else {
            hr = frontal->Flip(nullptr, DDFLIP_WAIT);
        }
        if (hr == DDERR_WASSTILLDRAWING) continue;
        if (hr == DDERR_SURFACELOST) {
            frontal->Restore();
            trasera->Restore();
        }
        break;
    }
    ++presentaciones;
    // The nested call passes false, so it can't recurse further, and it raises the count itself.
    // From 0, a call under the rule in full screen presents twice and ends at 2.
    if (PideSegundaPresentacion(reglaDoble, enventana != 0, presentaciones)) Presenta(false);
    return hr;
}

// ---------------------------------------------------------------------------------------------
// CDDVideo

CVideo* CreateVideoDevice() { return new (std::nothrow) CDDVideo(); }

CDDVideo::~CDDVideo() {
    for (int id = 0; id < kMaxSurfaces; ++id) {
        IDirectDrawSurface7* s = DameDDSurface(id);
        if (s) s->Release();
        surfaces[id].handle = nullptr;
    }
}

IDirectDrawSurface7* CDDVideo::DameDDSurface(int id) const {
    if (id < 0 || id >= kMaxSurfaces) return nullptr;
    return static_cast<IDirectDrawSurface7*>(surfaces[id].handle);
}

// Can be called again to change mode. Answers 0, or -1 with the presenter emptied when neither
// full screen nor a window could be set up.
int CDDVideo::Init(int w, int h, int bpp_, void* v, bool fullscreen, bool) {
    // Surfaces go first: InitValues forgets the records, and a handle still in one would never be
    // released.
    for (int id = 0; id < kMaxSurfaces; ++id) DestroySurface(id);
    InitValues();
    restauradas = false;
    anchopantalla = altopantalla = 0;
    HWND ventana = static_cast<HWND>(v);
    HRESULT hr = E_FAIL;
    if (w > 0 && h > 0) {
        if (fullscreen) {
            hr = presentador.PantallaCompleta(ventana, w, h, bpp_);
            if (FAILED(hr)) {
                Log.printf("* ERROR: can't set the full-screen mode %d x %d x %d; trying a window\n", w, h, bpp_);
                presentador.Libera();
            }
        }
        if (!fullscreen || FAILED(hr)) hr = presentador.EnVentana(ventana, w, h);
    }
    if (FAILED(hr) || !presentador.trasera) {
        Log.printf("* ERROR: can't set up DirectDraw\n");
        presentador.Libera();
        return -1;
    }
    DDPIXELFORMAT formato{};
    formato.dwSize = sizeof formato;
    if (FAILED(presentador.trasera->GetPixelFormat(&formato))) {
        Log.printf("* ERROR: can't read the screen's pixel format\n");
        presentador.Libera();
        return -1;
    }
    // Bits, position and lost bits of each channel, used to pack 8-bit levels. A red mask of
    // 0xF800 gives 5 bits at shift 11 and a loss of 3.
    rbits = BitsDe(formato.dwRBitMask);
    rshift = DesplazamientoDe(formato.dwRBitMask);
    rloss = 8 - rbits;
    gbits = BitsDe(formato.dwGBitMask);
    gshift = DesplazamientoDe(formato.dwGBitMask);
    gloss = 8 - gbits;
    bbits = BitsDe(formato.dwBBitMask);
    bshift = DesplazamientoDe(formato.dwBBitMask);
    bloss = 8 - bbits;
    // The depth the back surface really has: drawing code steps through its memory with it.
    bpp = formato.dwRGBBitCount ? static_cast<int>(formato.dwRGBBitCount) : bpp_;
    // Blit clips to these two; the base class keeps its own private pair for the lines, which
    // PonTamPantalla sets.
    anchopantalla = w;
    altopantalla = h;
    PonTamPantalla(w, h);
    return 0;
}

void CDDVideo::Uninit() {
    // Surfaces are released while the DirectDraw object that made them still exists.
    for (int id = 0; id < kMaxSurfaces; ++id) DestroySurface(id);
    if (presentador.dd) presentador.dd->SetCooperativeLevel(presentador.ventana, DDSCL_NORMAL);
    presentador.Libera();
}

// Answers -1 only for an id out of range. When no platform surface can be made the record keeps
// its size with a null handle, the answer is still 0, and drawing that id does nothing.
int CDDVideo::NEWSurface(int id, int w, int h) {
    if (id < 0 || id >= kMaxSurfaces) return -1;
    DestroySurface(id);
    surfaces[id].ancho = w > 0 ? w : 0;
    surfaces[id].alto = h > 0 ? h : 0;
    if (!presentador.dd || w <= 0 || h <= 0) return 0;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
    desc.dwWidth = static_cast<DWORD>(w);
    desc.dwHeight = static_cast<DWORD>(h);
    IDirectDrawSurface7* s = nullptr;
    if (FAILED(presentador.dd->CreateSurface(&desc, &s, nullptr)) || !s) {
        Log.printf("\t\t\t- video memory failed\n");
        s = nullptr;
        // Second try without asking for video memory, which lets DirectDraw place the surface in
        // system memory.
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        if (FAILED(presentador.dd->CreateSurface(&desc, &s, nullptr)) || !s) {
            Log.printf("can't create a surface\n");
            s = nullptr;
        }
    }
    surfaces[id].handle = s;
    return 0;
}

void CDDVideo::DestroySurface(int id) {
    IDirectDrawSurface7* s = DameDDSurface(id);
    if (!s) return;
    s->Release();
    surfaces[id].handle = nullptr;
    // The id may be reused, and its next surface must not be blitted as keyed before it has a key.
    conclave[id] = false;
}

// The flag is raised only once DirectDraw has accepted the key, since the drawing calls use it to
// choose a keyed blit.
void CDDVideo::PonColorKey(int id, uint32_t key) {
    IDirectDrawSurface7* s = DameDDSurface(id);
    if (s && SUCCEEDED(DDSetColorKey(s, static_cast<COLORREF>(key)))) conclave[id] = true;
}

void CDDVideo::Flip() { presentador.Presenta(false); }

void CDDVideo::Clear(uint32_t colour) {
    if (!presentador.trasera) return;
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    // This is a raw pixel value in the back surface's format, not a COLORREF.
    fx.dwFillColor = colour;
    presentador.trasera->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}

// Also true after any RestoreAll, even a failed one; Init clears that mark. Without a DirectDraw
// object it answers false.
bool CDDVideo::IsWrongMode() {
    if (restauradas) return true;
    if (!presentador.dd) return false;
    const HRESULT hr = presentador.dd->TestCooperativeLevel();
    if (hr == DDERR_WRONGMODE) return true;
    // Another program holds exclusive mode; the pause keeps a caller that polls from spinning.
    if (hr == DDERR_EXCLUSIVEMODEALREADYSET) Sleep(10);
    return false;
}

void CDDVideo::UpdateBounds() { presentador.ActualizaLimites(); }

// Clears and presents twice so that both buffers of the flipping pair end up filled with 0. The
// doubling rule on the last call can add a third presentation to make the count even.
void CDDVideo::MuestraPrimaria() {
    Clear(0);
    presentador.Presenta(false);
    Clear(0);
    presentador.Presenta(true);
}

// out is emptied before anything can fail, so null pixels tell the caller that there is no lock.
// Only a lock that gave pixels needs UnLockSurface.
void CDDVideo::LockSurface(int id, LockedSurface* out) {
    if (!out) return;
    *out = LockedSurface();
    IDirectDrawSurface7* s = DameDDSurface(id);
    if (!s) return;
    DDSURFACEDESC2 desc;
    const HRESULT hr = Perdida(BloqueaSurface(s, &desc, 0));
    if (hr == DDERR_SURFACELOST) {
        if (SUCCEEDED(hr)) s->Unlock(nullptr);
        RestoreAll();
        return;
    }
    if (FAILED(hr) || !desc.lpSurface) {
        if (SUCCEEDED(hr)) s->Unlock(nullptr);
        Log.printf("* ERROR locking surface\n");
        return;
    }
    out->pixels = desc.lpSurface;
    out->pitch = static_cast<int>(desc.lPitch);
    out->ancho = static_cast<int>(desc.dwWidth);
    out->rbits = rbits;
    out->rloss = rloss;
    out->rshift = rshift;
    out->gbits = gbits;
    out->gloss = gloss;
    out->gshift = gshift;
    out->bbits = bbits;
    out->bloss = bloss;
    out->bshift = bshift;
    out->bpp = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount);
}

void CDDVideo::UnLockSurface(int id) {
    IDirectDrawSurface7* s = DameDDSurface(id);
    if (s) s->Unlock(nullptr);
}

// Restores the front surface, then the back one, then the bitmaps, and stops at the first failure
// with 1. Restoring brings back memory but not the pictures in it, so the flags are raised before
// the work starts, whatever its result.
int CDDVideo::RestoreAll() {
    Log.printf("* Restoring surfaces...\n");
    ++restauraciones;
    restauradas = true;
    PonSurfacesRestauradas(true);
    if (presentador.frontal && FAILED(presentador.frontal->Restore())) {
        Log.printf("error: can't restore primary surface\n");
        return 1;
    }
    if (presentador.trasera && FAILED(presentador.trasera->Restore())) {
        Log.printf("error: can't restore secondary surface\n");
        return 1;
    }
    for (int id = 0; id < numsurfaces; ++id)
        if (RestoreSurface(id) != 0) return 1;
    Log.printf("\t- Surfaces restored\n");
    return 0;
}

int CDDVideo::RestoreSurface(int id) {
    IDirectDrawSurface7* s = DameDDSurface(id);
    // No surface, or one that is not lost, counts as success, so RestoreAll carries on to the next
    // id.
    if (!s || s->IsLost() != DDERR_SURFACELOST) return 0;
    return FAILED(s->Restore()) ? 1 : 0;
}

// Locks the back surface for writing only, so its old contents must not be relied on. A lost
// surface is restored and tried again, up to kMaxReintentos more times. On null the pitch is not
// written and UnLock is not needed.
void* CDDVideo::Lock(int* pitch) {
    if (!presentador.trasera) return nullptr;
    for (int intento = 0; intento <= CDDPresenter::kMaxReintentos; ++intento) {
        DDSURFACEDESC2 desc;
        const HRESULT hr = Perdida(BloqueaSurface(presentador.trasera, &desc, DDLOCK_WRITEONLY));
        if (hr == DDERR_SURFACELOST) {
            if (RestoreAll() != 0) return nullptr;
            continue;
        }
        if (FAILED(hr) || !desc.lpSurface) return nullptr;
        if (pitch) *pitch = static_cast<int>(desc.lPitch);
        return desc.lpSurface;
    }
    return nullptr;
}

void CDDVideo::UnLock() {
    if (presentador.trasera) presentador.trasera->Unlock(nullptr);
}

// The common path of the drawing calls; a negative destino means the back surface. Coordinates are
// long long so that sums of int positions and sizes can't overflow before the clipping. A surface
// is never copied onto itself.
void CDDVideo::Blit(int id, long long sx, long long sy, long long w, long long h, long long x, long long y, bool clave,
                    int destino) {
    IDirectDrawSurface7* s = DameDDSurface(id);
    IDirectDrawSurface7* d = destino < 0 ? presentador.trasera : DameDDSurface(destino);
    if (!s || !d || s == d) return;
    const long long anchod = destino < 0 ? anchopantalla : surfaces[destino].ancho;
    const long long altod = destino < 0 ? altopantalla : surfaces[destino].alto;
    // DirectDraw refuses a rectangle that leaves either surface; the visible part is drawn.
    if (!RecortaBlit(sx, sy, w, h, surfaces[id].ancho, surfaces[id].alto, x, y, anchod, altod)) return;
    RECT r;
    r.left = static_cast<LONG>(sx);
    r.top = static_cast<LONG>(sy);
    r.right = static_cast<LONG>(sx + w);
    r.bottom = static_cast<LONG>(sy + h);
    const DWORD flags = DDBLTFAST_WAIT | (clave ? DDBLTFAST_SRCCOLORKEY : DDBLTFAST_NOCOLORKEY);
    for (int intento = 0; intento <= CDDPresenter::kMaxReintentos; ++intento) {
        const HRESULT hr =
            Perdida(d->BltFast(static_cast<DWORD>(x), static_cast<DWORD>(y), s, &r, flags));
        // Only a lost surface is worth another try, after everything has been restored; success
        // and other errors both end here.
        if (hr != DDERR_SURFACELOST) return;
        if (RestoreAll() != 0) return;
    }
}

void CDDVideo::CopyBit2Bit(int x, int y, int fuente, int destino) {
    // A valid destino is never negative, so this call can't reach the back surface by accident.
    if (!EsValida(fuente) || !EsValida(destino) || fuente == destino) return;
    Blit(fuente, 0, 0, surfaces[fuente].ancho, surfaces[fuente].alto, x, y, conclave[fuente], destino);
}

void CDDVideo::DibujaBitmap(int x, int y, int id) {
    if (!EsValida(id)) return;
    Blit(id, 0, 0, surfaces[id].ancho, surfaces[id].alto, x, y, conclave[id]);
}

void CDDVideo::DibujaBitmapTam(int x, int y, int w, int h, int id, int) {
    if (!EsValida(id) || w < 1 || h < 1) return;
    // w and h select a part from the top left corner and nothing is stretched; a size beyond the
    // bitmap is cut to it.
    Blit(id, 0, 0, w, h, x, y, conclave[id]);
}

// Keyed whenever the surface has a key; one without draws whole, as on the SDL device.
void CDDVideo::DibujaTrozo1Bitmap(int x, int y, int sx, int w, int id) {
    if (!EsValida(id)) return;
    // A strip of full height starting at column sx. A width of zero or less is left for the
    // clipping to reject.
    Blit(id, sx, 0, w, surfaces[id].alto, x, y, conclave[id]);
}

// A key asked of a surface that has none draws it unkeyed: DirectDraw would refuse the blit.
void CDDVideo::DibujaBitmapTrozoTam(int x, int y, int bx, int by, int w, int h, int id, int) {
    if (!EsValida(id) || w < 1 || h < 1) return;
    // bx and by are where the whole bitmap's corner would lie on the target, and the piece is cut
    // to match. With x 120, bx 100 and w 32, columns 20 to 51 are drawn at 120.
    const long long sx = static_cast<long long>(x) - bx, sy = static_cast<long long>(y) - by;
    Blit(id, sx, sy, w, h, x, y, conclave[id]);
}
