// An in-memory video device and a scriptable input device for tests of the shell and the pages.
//
// CFakeVideo keeps real pixels: the screen (800 x 600 unless Init asks for another size) and
// every surface are 32-bit buffers in the format 0x00RRGGBB (red shift 16, green 8, blue 0), so
// the portable code of CVideo (bitmap loads, colour reads, lines) and the fonts work on it
// unchanged. Whatever depth Init is asked for is recorded in initBpp; the device itself stays 32
// bits, so fonts and loads always step through 4-byte pixels.
//
//   CFakeVideo v;                        // or CFakeVideo::Ultimo() after CreateVideoDevice
//   int id = v.CreaSurfaceColor(10, 10, 0x00FF0000);
//   v.DibujaBitmap(5, 5, id);
//   v.Pixel(5, 5)                        // 0x00FF0000
//   v.fallaLock = true;                  // the next Lock answers null
//   v.alFlip = [](CFakeVideo&) { FakeClock::Advance(20); };   // e.g. let time pass per frame
//
// Blits are clipped to both surfaces; a colour-keyed source (PonColorKey, or a load of a picture
// with a mask) skips its pixels of exactly the key. Every blit to the screen is also recorded in
// `blits`, so a test can ask what was drawn where without reading pixels.
//
// CFakeInput is a CInput whose mouse the test sets in `raton` (GetMouseState copies it into the
// device's mouse fields, as a real device reads the hardware when polled, then takes the button
// changes a test noted with AnotaBoton, as both real devices do) and whose key queue
// the test fills with AddKey or Pulsa.
//
// CreateVideoDevice and CreateInputDevice answer new fakes (reach them with Ultimo()).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/video.h"
#include "tests/platform/fake/fake_platform.h"

class CFakeVideo : public CVideo, public FakeRegistro<CFakeVideo> {
public:
    // One drawing call that reached the screen: the source rectangle (sx, sy, w, h) of surface
    // id drawn at (x, y), before clipping. `que` names the operation ("bitmap", "tam", "trozo1",
    // "trozotam", "vga").
    struct Blit {
        std::string que;
        int id = 0;
        int x = 0, y = 0;
        int sx = 0, sy = 0, w = 0, h = 0;
    };

    CFakeVideo();
    ~CFakeVideo() override;

    int NEWSurface(int id, int w, int h) override;
    void DestroySurface(int id) override;
    // Records the call; answers -1 when fallaInit is set (the screen is then gone until an Init
    // succeeds), else sets up a w x h screen (sizes outside 1..4096 give 800 x 600) and answers 0.
    int Init(int w, int h, int bpp, void* ventana, bool fullscreen, bool forceblit) override;
    void Uninit() override { ++uninits; }
    void Flip() override;
    void Clear(uint32_t color) override;
    bool IsWrongMode() override { return modoErroneo; }
    void MuestraPrimaria() override { ++primarias; }
    void LockSurface(int id, LockedSurface* out) override;
    void UnLockSurface(int id) override;
    void* Lock(int* pitch) override;
    void UnLock() override;
    void CopyBit2Bit(int x, int y, int fuente, int destino) override;
    void DibujaBitmap(int x, int y, int id) override;
    void DibujaBitmapTam(int x, int y, int w, int h, int id, int) override;
    void DibujaTrozo1Bitmap(int x, int y, int sx, int w, int id) override;
    void DibujaBitmapTrozoTam(int x, int y, int bx, int by, int w, int h, int id, int key) override;
    void CopiaTrozoBitmap2vga(int id, RECT_* fuente, RECT_* destino) override;
    void CopiaTrozoBitmap2Bitmap(int id, RECT_* fuente, RECT_* destino) override;
    int RestoreSurface(int) override { return 0; }
    void PonColorKey(int id, uint32_t key) override;

    // Screen pixels; 0 outside the screen.
    uint32_t Pixel(int x, int y) const;
    int DameAncho() const { return ancho; }
    int DameAlto() const { return alto; }
    // Surface pixels; 0 outside the surface or for an id without pixels.
    uint32_t PixelSurface(int id, int x, int y) const;
    void PonPixelSurface(int id, int x, int y, uint32_t color);
    // A new surface filled with one colour; answers its id (-1 when the table is full).
    int CreaSurfaceColor(int w, int h, uint32_t color);
    void RellenaSurface(int id, uint32_t color);
    // Screen pixels of exactly this colour inside the rectangle (clipped to the screen).
    int CuentaPixeles(int x, int y, int w, int h, uint32_t color) const;
    // Screen pixels inside the rectangle that are not 0.
    int CuentaNoNegros(int x, int y, int w, int h) const;
    // Blits of surface id recorded so far.
    std::vector<Blit> BlitsDe(int id) const;
    bool TienePixeles(int id) const;

    // Test controls.
    bool fallaInit = false;    // Init answers -1
    bool fallaLock = false;    // Lock answers null
    bool modoErroneo = false;  // IsWrongMode
    std::function<void(CFakeVideo&)> alFlip;  // called at every Flip, after counting it

    // What happened.
    int inits = 0;
    int uninits = 0;
    int flips = 0;
    int clears = 0;
    int locks = 0;      // Lock calls that answered the screen
    int unlocks = 0;
    int primarias = 0;  // MuestraPrimaria calls
    bool bloqueada = false;  // the screen is locked now
    uint32_t ultimoClear = 0;
    int initAncho = 0, initAlto = 0, initBpp = 0;
    void* initVentana = nullptr;
    bool initFullscreen = false, initForceBlit = false;
    std::vector<Blit> blits;

private:
    struct Superficie {
        int ancho = 0, alto = 0;
        std::vector<uint32_t> px;
        bool conclave = false;
        uint32_t clave = 0;
    };
    Superficie* Dame(int id);
    const Superficie* Dame(int id) const;
    // Copies the source rectangle of src into dst at (dx, dy), clipped to both.
    static void Copia(const Superficie& src, long long sx, long long sy, long long w, long long h, Superficie& dst,
                      long long dx, long long dy);
    void APantalla(const char* que, int id, long long sx, long long sy, long long w, long long h, long long dx,
                   long long dy);
    void Formato32();

    Superficie pantalla;
    bool hayPantalla = true;
    int ancho = kAnchoPantalla;
    int alto = kAltoPantalla;
    std::vector<Superficie> superficies;  // by id
};

class CFakeInput : public CInput, public FakeRegistro<CFakeInput> {
public:
    struct Raton {
        int x = 400, y = 300;
        bool izquierdo = false, derecho = false;
    };

    void Init(void* instance, void* ventana) override;
    void Uninit() override { ++uninits; }
    void SetMouseCursorPos(int x, int y) override;
    void SetMouseCursorVisible(bool v) override { cursorVisible = v; }
    // Answers the number of queued events.
    int GetKeyboard() override;
    void GetMouseState() override;
    // The frame has read the queue: it is emptied.
    void BufferTecladoOjeado() override;
    void AnyadeBufRepTeclado(int, int, int, uint32_t) override {}
    void BorraBufRepTeclado(int) override {}
    void GetKeybKeys(unsigned char* estado) override;
    // Index outside the queue: the record is left alone.
    void GetKeyDown(int indice, CInputKey* out) override;
    // Queues the key as the SDL device would (its key code through the SDL translation is not
    // known here: the symbol is stored as the code). At most 255 events are kept.
    void AddKey(unsigned short simbolo, bool down) override;

    // Queues a key code directly.
    void Pulsa(int codigo, bool down);

    Raton raton;
    std::vector<CInputKey> cola;
    unsigned char teclasPulsadas[256] = {};  // what GetKeybKeys copies
    int inits = 0;
    int uninits = 0;
    int lecturasRaton = 0;
    int lecturasTeclado = 0;
    int vaciados = 0;  // BufferTecladoOjeado calls
    bool cursorVisible = true;
    void* initVentana = nullptr;
};
