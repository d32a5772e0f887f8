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
    static constexpr int kMaxSurfaces = 2000;
    static constexpr uint32_t kTamLineBuffer = 1920000;  // 800 x 600 x 4: the decode buffer
    static constexpr int kAnchoPantalla = 800;
    static constexpr int kAltoPantalla = 600;

    CVideo();
    CVideo(const CVideo&) = delete;
    CVideo& operator=(const CVideo&) = delete;

    virtual int NEWSurface(int id, int w, int h) = 0;
    virtual void DestroySurface(int id) = 0;
    virtual ~CVideo();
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
    // Base body: a software copy through LockSurface, clipped to the target, skipping the
    // colour key 0 when the source is colour-keyed (as a keyed blit does).
    virtual void CopyBit2Bit(int x, int y, int fuente, int destino);
    virtual void DibujaBitmap(int x, int y, int id) = 0;
    virtual void DibujaBitmapTam(int x, int y, int w, int h, int id, int) = 0;
    virtual void DibujaTrozo1Bitmap(int x, int y, int sx, int w, int id) = 0;
    virtual void DibujaTrozo2Bitmap(int, int, int, int, int) {}
    virtual void DibujaBitmapTrozoTam(int x, int y, int bx, int by, int w, int h, int id, int key) = 0;
    virtual void CopiaTrozoBitmap2vga(int, RECT_*, RECT_*) {}
    virtual void CopiaTrozoBitmap2Bitmap(int, RECT_*, RECT_*) {}
    // Base bodies: lock the surface, convert through DameRGB (mode 1: byte 2 red, byte 0 blue;
    // mode 2: byte 0 red, byte 2 blue; other modes write nothing) into 2-, 3- or 4-byte pixels,
    // never past the surface's own width and height, and unlock.
    virtual void CopiaBuffer2Surface(int id, uint32_t* pixels, int w, int h);
    virtual void CopiaBuffer2Surface(int id, uint32_t* pixels, int w, int h, int modo);
    virtual void ReLoad(VSurface*) {}
    virtual int RestoreSurface(int id) = 0;
    // Gives surface id the source colour key (blits then skip pixels of exactly that value).
    // The loads below call it; each build forwards it to its DDSetColorKey.
    virtual void PonColorKey(int, uint32_t) {}

    // Forgets every surface record (the build releases its platform surfaces first) and the flags.
    void InitValues();

    uint32_t DameRGB(uint8_t r, uint8_t g, uint8_t b) const;
    // As DameRGB, but a visible colour never packs to the transparent value 0.
    uint32_t DameRGBAlpha(uint8_t r, uint8_t g, uint8_t b) const;
    // One channel of a pixel value back as an 8-bit level.
    uint32_t DameR(uint32_t pixel) const;
    uint32_t DameG(uint32_t pixel) const;
    uint32_t DameB(uint32_t pixel) const;

    // Skin colours from one-pixel pictures: the packed first pixel, or one stored byte of it
    // (the file stores blue, green, red, so R answers the blue byte and B the red one).
    uint32_t DameColorPixelTGA(CSuperFile* pack, const char* name);
    uint32_t DameRPixelTGA(CSuperFile* pack, const char* name);
    uint32_t DameGPixelTGA(CSuperFile* pack, const char* name);
    uint32_t DameBPixelTGA(CSuperFile* pack, const char* name);

    // New surfaces; each answers its id, or -1 when all 2000 records are in use. A picture that
    // cannot be decoded gives a 1 x 1 transparent surface, so the id is safe to draw.
    int LoadBitmap(CSuperFile* pack, const char* name, bool alpha);
    int LoadBitmapTrans(CSuperFile* pack, const char* name, uint32_t paso);
    int CreateSurface(int w, int h);
    // Copies name, width, height, colour-keyed flag and step of record id; out of range, or a
    // released id, gives an empty record.
    void GetSurfaceInfo(int id, VSurface* out) const;
    // Releases the surface; its id is handed out again by a later load.
    void UnLoadBimap(int id);

    // Where lines are drawn: the locked screen (800 x 600, or the size the build set) or any
    // locked buffer of the given size in pixels. Nothing is ever drawn outside it.
    void SetLinesBuffer(void* pixels, int pitch);
    void SetLinesBuffer(void* pixels, int pitch, int ancho, int alto);
    void DrawRect(RECT_& r, uint32_t colour);
    void Polyline(POINT_* points, int count, uint32_t colour);
    // A line without its end point, each pixel with a black shadow two pixels right and one
    // down; pixels and shadows outside the line target are left out.
    void drawline2dW(int x1, int y1, int x2, int y2, uint16_t colour);
    void drawline2dDW(int x1, int y1, int x2, int y2, uint32_t colour);
    void drawline2d3C(int x1, int y1, int x2, int y2, uint32_t colour);

    // Clips a blit of the source rectangle (sx, sy, w, h) of an anchof x altof surface placed at
    // (dx, dy) on an anchod x altod target, moving the other corner along with each cut, so that
    // every build draws the same visible part of a bitmap that hangs over an edge. False when
    // nothing is left to draw.
    static bool RecortaBlit(long long& sx, long long& sy, long long& w, long long& h, long long anchof,
                            long long altof, long long& dx, long long& dy, long long anchod, long long altod);

    int DameNumSurfaces() const { return numsurfaces; }
    int DameBpp() const { return bpp; }
    bool DameSurfacesRestauradas() const { return surfacesrestauradas; }
    void PonSurfacesRestauradas(bool v) { surfacesrestauradas = v; }
    // The record of a live surface, or null (out of range, never handed out, or released).
    const VSurface* DameSurface(int id) const;

protected:
    // The build's Init tells the screen size the lines are clipped to.
    void PonTamPantalla(int ancho, int alto) {
        anchopantalla = ancho;
        altopantalla = alto;
    }
    bool EsValida(int id) const { return id >= 0 && id < numsurfaces && !liberada[id]; }

    int numsurfaces = 0;
    int rbits = 0, rloss = 0, rshift = 0;
    int gbits = 0, gloss = 0, gshift = 0;
    int bbits = 0, bloss = 0, bshift = 0;
    int bpp = 0;
    uint8_t* linebuffer = nullptr;
    VSurface surfaces[kMaxSurfaces];
    bool surfacesrestauradas = false;
    uint8_t* lineas3 = nullptr;
    int pitch3 = 0;
    uint16_t* lineas2 = nullptr;
    int pitch2 = 0;
    uint32_t* lineas4 = nullptr;
    int pitch4 = 0;

private:
    int TomaId();
    void LiberaRegistro(int id);
    int HazVacia(int id, CSuperFile* pack, const char* name);
    int CargaEn(int id, CSuperFile* pack, const char* name, bool alpha, uint32_t paso);
    uint32_t PixelTGA(CSuperFile* pack, const char* name, int byte);
    template <class Escribe>
    void Linea(int x1, int y1, int x2, int y2, Escribe escribe);

    bool liberada[kMaxSurfaces] = {};
    int anchopantalla = kAnchoPantalla;
    int altopantalla = kAltoPantalla;
    int ancholineas = 0;  // size of the line target in pixels
    int altolineas = 0;
};

CVideo* CreateVideoDevice();
