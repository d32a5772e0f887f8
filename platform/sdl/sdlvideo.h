// The SDL build's video device: an SDL 1.2 video mode, one SDL surface per bitmap of the table,
// clipped blits to the screen and one flip per frame.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/video.h"

// Number of set bits of a channel mask.
uint16_t GetNumberOfBits(uint32_t mask);
// Index of the mask's lowest set bit; 0 for an empty mask.
int GetDesp(uint32_t mask);
// Gives an SDL surface the source colour key: blits then skip source pixels of exactly key.
void DDSetColorKey(void* surface, uint32_t key);

// The bands of rows (first row, number of rows) in which two pictures of `filas` rows of
// `bytesfila` bytes differ; bands less than `hueco` rows apart are joined into one.
struct BandaFilas {
    int primera;
    int filas;
};
std::vector<BandaFilas> BandasCambiadas(const uint8_t* nueva, int pitchnueva, const uint8_t* vieja, int pitchvieja,
                                        int bytesfila, int filas, int hueco);

class CSDLVideo : public CVideo {
public:
    CSDLVideo() = default;
    ~CSDLVideo() override;

    // Creates the SDL surface of record id in the screen's format. Answers 0, or -1 when no
    // surface could be made (no screen yet, id out of range, size SDL cannot hold).
    int NEWSurface(int id, int w, int h) override;
    void DestroySurface(int id) override;
    // Answers 0 when the mode is set, -1 when it was refused; the device then has no screen and
    // every drawing operation does nothing until a later Init succeeds.
    int Init(int w, int h, int bpp, void* ventana, bool fullscreen, bool forceblit) override;
    void Uninit() override {}
    void Flip() override;
    void MuestraPrimaria() override {}
    void LockSurface(int id, LockedSurface* out) override;
    void UnLockSurface(int id) override;
    int RestoreAll() override { return 0; }
    void* Lock(int* pitch) override;
    void UnLock() override;
    void CopyBit2Bit(int x, int y, int fuente, int destino) override;
    void DibujaBitmap(int x, int y, int id) override;
    void DibujaBitmapTam(int x, int y, int w, int h, int id, int) override;
    void DibujaTrozo1Bitmap(int x, int y, int sx, int w, int id) override;
    void DibujaTrozo2Bitmap(int, int, int, int, int) override {}
    void DibujaBitmapTrozoTam(int x, int y, int bx, int by, int w, int h, int id, int key) override;
    void CopiaTrozoBitmap2vga(int id, RECT_* fuente, RECT_* destino) override;
    void CopiaTrozoBitmap2Bitmap(int id, RECT_* fuente, RECT_* destino) override;
    int RestoreSurface(int) override { return 0; }
    void PonColorKey(int id, uint32_t key) override;

    SDL_Surface* DameScreen() const { return screen; }
    bool DameInicializado() const { return inicializado; }
    int DameAncho() const { return ancho; }
    int DameAlto() const { return alto; }
    // The SDL surface of record id, or null.
    SDL_Surface* DameSDLSurface(int id) const;

private:
    // Blits the source rectangle (sx, sy, w, h) of src to dst at (dx, dy), clipped to both
    // surfaces first so that no coordinate outside SDL's 16-bit rectangles ever reaches SDL.
    // Answers false when SDL refused the blit.
    static bool Blit(SDL_Surface* src, long long sx, long long sy, long long w, long long h, SDL_Surface* dst,
                     long long dx, long long dy);
    void BlitPantalla(int id, long long sx, long long sy, long long w, long long h, long long dx, long long dy,
                      const char* error);

    SDL_Surface* screen = nullptr;
    // What the last present showed. SDL 1.2 has no page flip here: a present converts the whole
    // screen to the display's pixels, which is most of an idle frame's cost. Only the rows that
    // changed since are sent to the display; a frame that changed nothing sends nothing.
    std::vector<uint8_t> mostrado;
    int ancho = 0;
    int alto = 0;
    bool inicializado = false;
    // Which locks this device holds, so that an unlock never undoes a lock it did not take.
    bool surfacebloqueada[kMaxSurfaces] = {};
    bool pantallabloqueada = false;
};
