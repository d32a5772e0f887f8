// The video device: surfaces, screen lock and blits. The portable drawing code built on these
// operations lives with the base class; each build supplies the device.
#pragma once

#include <cstdint>

class CSuperFile;

struct LockedSurface {
    void* pixels = nullptr;
    int pitch = 0;  // bytes
    int ancho = 0;  // pixels
    int rbits = 0, rloss = 0, rshift = 0;
    int gbits = 0, gloss = 0, gshift = 0;
    int bbits = 0, bloss = 0, bshift = 0;
    int bpp = 0;
};

struct RECT_ {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
};

struct POINT_ {
    int x = 0;
    int y = 0;
};

struct VSurface {
    char* fichero = nullptr;      // owned copy of the bitmap's file name; null for made surfaces
    CSuperFile* pack = nullptr;
    void* handle = nullptr;       // the platform surface
    int ancho = 0;
    int alto = 0;
    uint8_t colorkey = 0;
    int paso = 0;                 // horizontal step LoadBitmapTrans cut with, else 0
};

class CVideo {
public:
    virtual int NEWSurface(int id, int w, int h) = 0;
    virtual void DestroySurface(int id) = 0;
    virtual ~CVideo() = default;
    virtual int Init(int w, int h, int bpp, void* ventana, bool fullscreen, bool forceblit) = 0;
    virtual void Uninit() = 0;
    virtual void Flip() = 0;
    virtual void Clear(uint32_t) {}
    virtual bool IsWrongMode() { return false; }
    virtual void UpdateBounds() {}
    virtual void MuestraPrimaria() {}
    virtual void LockSurface(int id, LockedSurface* out) = 0;
    virtual void UnLockSurface(int id) = 0;
    virtual int RestoreAll() { return 0; }
    virtual void* Lock(int* pitch) = 0;
    virtual void UnLock() = 0;
    virtual void CopyBit2Bit(int x, int y, int fuente, int destino) = 0;
    virtual void DibujaBitmap(int x, int y, int id) = 0;
    virtual void DibujaBitmapTam(int x, int y, int w, int h, int id, int) = 0;
    virtual void DibujaTrozo1Bitmap(int x, int y, int sx, int w, int id) = 0;
    virtual void DibujaTrozo2Bitmap(int, int, int, int, int) {}
    virtual void DibujaBitmapTrozoTam(int x, int y, int bx, int by, int w, int h, int id, int key) = 0;
    virtual void CopiaTrozoBitmap2vga(int, RECT_*, RECT_*) {}
    virtual void CopiaTrozoBitmap2Bitmap(int, RECT_*, RECT_*) {}
    virtual void CopiaBuffer2Surface(int id, uint32_t* pixels, int w, int h) = 0;
    virtual void CopiaBuffer2Surface(int id, uint32_t* pixels, int w, int h, int modo) = 0;
    virtual void ReLoad(VSurface*) {}
    virtual int RestoreSurface(int id) = 0;
};

CVideo* CreateVideoDevice();
