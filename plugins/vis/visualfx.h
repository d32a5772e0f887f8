// The objects that visual effect libraries and game libraries make for the host, and the key state
// the host hands to a game. They cross the library boundary, so each table holds exactly the
// operations below in this order: no virtual destructor (it would add slots), single inheritance
// only. The host never deletes these objects: they come from the library's own allocator, and the
// interface has no operation that would give them back.
#pragma once

#include <cstddef>
#include <cstdint>

// Pixel formats a visual effect names in its header.
constexpr int kFormatoVisualRGB = 1;  // each pixel 0x00RRGGBB
constexpr int kFormatoVisualBGR = 2;  // each pixel 0x00BBGGRR

// The picture sizes the host always uses, whatever a header says.
constexpr int kAnchoVisualFX = 320;
constexpr int kAltoVisualFX = 240;
constexpr int kAnchoGame = 506;
constexpr int kAltoGame = 242;
// Values handed to Render: 512 left ones, then 512 right ones, full level 32768.
constexpr int kMuestrasVisualFX = 1024;
// The 16-bit value every header carries.
constexpr uint16_t kVersionVisualFX = 256;

class CVisualFX {
public:
    // Allocates and prepares; 0 = ready.
    virtual int Init() = 0;
    // Releases what Init allocated. The object itself stays (it is the library's).
    virtual void Free() = 0;
    // One frame from kMuestrasVisualFX values: 320 x 240 pixels, rows top to bottom, in the
    // header's pixel format. The host passes reservado = 0.
    virtual const uint32_t* Render(int reservado, const float* muestras) = 0;
    // Never called by the host.
    virtual void Notify(int valor) = 0;

    // The header the host and the libraries share; with 32-bit pointers its byte layout is fixed
    // (checked below). Only pixelformat is read by the host, every frame.
    uint16_t version;
    int width;
    int height;
    const char* name;
    const char* author;
    int pixelformat;
    // The library's own fields follow.

protected:
    CVisualFX() : version(kVersionVisualFX), width(kAnchoVisualFX), height(kAltoVisualFX), name(nullptr),
                  author(nullptr), pixelformat(kFormatoVisualRGB) {}
    ~CVisualFX() = default;
};

// What a game reads its keys through. Keys 1 to 20 are Up, Down, Left, Right, I, O, K, L, R, F,
// D, G, Q, W, A, S, 1, 2, 3, 4; any other number is never pressed.
class CGameKeys {
public:
    virtual bool GetKey(int tecla) = 0;

protected:
    ~CGameKeys() = default;
};

class CGame {
public:
    // 0 = ready.
    virtual int Init() = 0;
    // Called before a newly loaded game replaces this one.
    virtual void Free() = 0;
    // Advances and draws one frame: 506 x 242 pixels 0x00RRGGBB, rows top to bottom; null draws
    // nothing.
    virtual const uint32_t* Render(CGameKeys* teclas) = 0;
    // Starts the game over.
    virtual void Reset() = 0;

protected:
    ~CGame() = default;
};

// The exports: "GetVisualFX" of a visual effect library; "GetGame" (or "_GetGame") of a game.
extern "C" {
typedef CVisualFX* (*GetVisualFXFn)();
typedef CGame* (*GetGameFn)();
}

#if defined(__GNUC__)
#pragma GCC diagnostic push
// The header is a byte layout shared with other compilers; offsetof of a class with a table is
// what pins it.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(CVisualFX, version) == 4, "header: 16-bit value at 4");
static_assert(offsetof(CVisualFX, width) == 8, "header: width at 8");
static_assert(offsetof(CVisualFX, height) == 12, "header: height at 12");
static_assert(offsetof(CVisualFX, name) == 16, "header: name at 16");
static_assert(offsetof(CVisualFX, author) == 20, "header: author at 20");
static_assert(offsetof(CVisualFX, pixelformat) == 24, "header: pixel format at 24");
static_assert(sizeof(CVisualFX) == 28, "library fields start at 28");
#else
// 64-bit test builds: the same fields in the same order, naturally aligned.
static_assert(offsetof(CVisualFX, version) == sizeof(void*), "header order");
static_assert(offsetof(CVisualFX, version) < offsetof(CVisualFX, width) &&
                  offsetof(CVisualFX, width) < offsetof(CVisualFX, height) &&
                  offsetof(CVisualFX, height) < offsetof(CVisualFX, name) &&
                  offsetof(CVisualFX, name) < offsetof(CVisualFX, author) &&
                  offsetof(CVisualFX, author) < offsetof(CVisualFX, pixelformat),
              "header order");
#endif
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
