// The Windows build's video device over DirectDraw 7: every bitmap an off-screen surface, frames
// composed on a back surface and shown by a full-screen flip or, in a window, by a stretching
// blit onto the client area.
#pragma once

#include <windows.h>
#include <ddraw.h>

#include <cstdint>

#include "platform/video.h"

// The pixel value a surface stores for a GDI colour, read back through a lock; 0xFFFFFFFF when the
// surface cannot be locked (or the colour is CLR_INVALID, which leaves the surface alone).
uint32_t DDColorToSurfaceValue(IDirectDrawSurface7* surface, COLORREF colour);
// The surface's source blit colour key, both ends, at that colour's pixel value.
HRESULT DDSetColorKey(IDirectDrawSurface7* surface, COLORREF colour);

// The windowed present stretches the frame (anchofuente x altofuente) onto the client area, in
// screen coordinates; DirectDraw refuses a target that leaves the screen, so the part of the
// client area outside the screen is cut off together with the part of the frame that maps to it.
// False when nothing of the client area is on the screen.
bool RecortaPresentacion(const RECT& cliente, int anchopantalla, int altopantalla, int anchofuente, int altofuente,
                         RECT* destino, RECT* fuente);

// Under wine, DirectDraw runs on wined3d, whose default renderer hands every call to a command
// thread that busy-waits for about 50 ms after its last command: a program drawing 60 frames a
// second keeps that thread spinning a whole core while nothing changes on its screen. wined3d's
// 2D renderer (GDI) draws on the calling thread and is the one made for DirectDraw programs.
// This picks it for this process only, and only when the user has chosen no wined3d setting of
// their own (the WINE_D3D_CONFIG variable, or wine's Direct3D settings in the registry, general
// or for this program). Must run before anything loads DirectDraw; does nothing on Windows.
// True when it picked the renderer.
bool EligeRenderizadorWine();

// After a present: whether the double-flip rule asks for one more present, so that a full-screen
// frame ends up in both buffers of the flip chain.
bool PideSegundaPresentacion(bool regla, bool enventana, int presentaciones);

class CDDPresenter {
public:
    // Lost surfaces are restored at most this many times within one call.
    static constexpr int kMaxReintentos = 3;

    CDDPresenter() = default;
    virtual ~CDDPresenter();
    CDDPresenter(const CDDPresenter&) = delete;
    CDDPresenter& operator=(const CDDPresenter&) = delete;

    HRESULT PantallaCompleta(HWND ventana, int w, int h, int bpp);
    HRESULT EnVentana(HWND ventana, int w, int h);
    HRESULT Presenta(bool reglaDoble);
    void ActualizaLimites();
    void Libera();
    bool RectangulosVentana(RECT* destino, RECT* fuente) const;

    IDirectDraw7* dd = nullptr;
    IDirectDrawSurface7* frontal = nullptr;
    IDirectDrawSurface7* trasera = nullptr;
    IDirectDrawClipper* clipper = nullptr;
    HWND ventana = nullptr;
    RECT pantalla{};
    int enventana = 0;
    int presentaciones = 0;
};

class CDDVideo : public CVideo {
public:
    CDDVideo() = default;
    ~CDDVideo() override;

    int NEWSurface(int id, int w, int h) override;
    void DestroySurface(int id) override;
    // 0 when the display is set up; -1 when neither the mode asked for nor a window could be set
    // up (nothing is drawn then). A full screen that cannot be set falls back to a window.
    int Init(int w, int h, int bpp, void* ventana, bool fullscreen, bool forceblit) override;
    void Uninit() override;
    void Flip() override;
    void Clear(uint32_t colour) override;
    bool IsWrongMode() override;
    void UpdateBounds() override;
    void MuestraPrimaria() override;
    // The record is emptied first: a failed lock leaves a null pixel pointer.
    void LockSurface(int id, LockedSurface* out) override;
    void UnLockSurface(int id) override;
    int RestoreAll() override;
    void* Lock(int* pitch) override;
    void UnLock() override;
    void CopyBit2Bit(int x, int y, int fuente, int destino) override;
    void DibujaBitmap(int x, int y, int id) override;
    void DibujaBitmapTam(int x, int y, int w, int h, int id, int) override;
    void DibujaTrozo1Bitmap(int x, int y, int sx, int w, int id) override;
    void DibujaBitmapTrozoTam(int x, int y, int bx, int by, int w, int h, int id, int) override;
    int RestoreSurface(int id) override;
    void PonColorKey(int id, uint32_t key) override;

    const CDDPresenter& DamePresentador() const { return presentador; }
    bool DameRestauradas() const { return restauradas; }
    bool DamePantallaCompleta() const { return presentador.trasera && !presentador.enventana; }
    IDirectDrawSurface7* DameDDSurface(int id) const;
    // Test hook: makes every later present, blit and lock see its surfaces lost, as after another
    // program took the display, until cleared; restores then succeed but the loss comes back.
    void SimulaPerdida(bool siempre) { perdidasimulada = siempre; }
    int DameRestauraciones() const { return restauraciones; }

private:
    // Blits the clipped rectangle of surface id onto target (the back surface when null).
    void Blit(int id, long long sx, long long sy, long long w, long long h, long long x, long long y, bool clave,
              int destino = -1);
    HRESULT Perdida(HRESULT hr) const { return perdidasimulada ? DDERR_SURFACELOST : hr; }

    CDDPresenter presentador;
    bool restauradas = false;
    int anchopantalla = 0;
    int altopantalla = 0;
    bool perdidasimulada = false;
    int restauraciones = 0;
    bool conclave[kMaxSurfaces] = {};
};
