/*
 * Keeps bitmaps as SDL surfaces, blits them to the screen surface and sends the display the rows
 * that changed. Init has to succeed before NEWSurface can make anything, because surfaces copy the
 * screen's pixel format. The drawing methods look up the surface by id and end in Blit, which
 * clips in 64-bit arithmetic before narrowing to SDL's 16-bit rectangles. Flip then compares the
 * screen with mostrado, its copy of the last picture sent. Direct pixel access goes through two
 * lock pairs, one for bitmaps and one for the screen, each with flags recording the locks held.
 */
#include "platform/sdl/sdlvideo.h"

#include <cstring>

#include "platform/log.h"

namespace {

// The largest side a surface may have: SDL keeps positions in 16-bit rectangles, and the
// biggest bitmap the program makes is far below this.
constexpr int kLadoMaximo = 8192;

// These flags mark pixels that cannot be read as plain memory without a lock: video memory,
// asynchronous blits and run-length encoding. DebeBloquear makes the same test as SDL's own
// SDL_MUSTLOCK.
constexpr uint32_t kDebeBloquear = SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_RLEACCEL;

bool DebeBloquear(const SDL_Surface* s) { return s->offset != 0 || (s->flags & kDebeBloquear) != 0; }

}  // namespace

uint16_t GetNumberOfBits(uint32_t mask) {
    // Each pass clears the lowest set bit, so the loop runs once per set bit: 0xF800 takes five
    // passes and gives 5.
    uint16_t n = 0;
    for (; mask; mask &= mask - 1) ++n;
    return n;
}

int GetDesp(uint32_t mask) {
    for (int i = 0; i < 32; ++i)
        if (mask & (1u << i)) return i;
    // An empty mask gives the same 0 as a mask starting at bit 0; only the bit count tells them
    // apart.
    return 0;
}

void DDSetColorKey(void* surface, uint32_t key) {
    if (!surface) return;
    SDL_SetColorKey(static_cast<SDL_Surface*>(surface), SDL_SRCCOLORKEY, key);
}

CVideo* CreateVideoDevice() { return new CSDLVideo(); }

// The screen surface is not freed here, because SDL owns the surface that SDL_SetVideoMode
// returns.
CSDLVideo::~CSDLVideo() {
    // SDL frees a hardware surface through its video driver, which is gone once SDL has shut
    // down; a software surface is plain memory and can always be freed.
    const bool hayvideo = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    for (int id = 0; id < kMaxSurfaces; ++id) {
        SDL_Surface* s = static_cast<SDL_Surface*>(surfaces[id].handle);
        if (!s) continue;
        if (hayvideo || !(s->flags & SDL_HWSURFACE)) {
            if (surfacebloqueada[id]) SDL_UnlockSurface(s);
            SDL_FreeSurface(s);
        }
        // Cleared even when the surface was left unfreed, so that nothing can reach it through
        // this record afterwards.
        surfaces[id].handle = nullptr;
    }
}

SDL_Surface* CSDLVideo::DameSDLSurface(int id) const {
    if (id < 0 || id >= kMaxSurfaces) return nullptr;
    return static_cast<SDL_Surface*>(surfaces[id].handle);
}

int CSDLVideo::Init(int w, int h, int bpp_, void*, bool fullscreen, bool) {
    // Whatever the old mode was, its screen surface is no longer ours to draw on.
    screen = nullptr;
    // An empty copy never matches the new screen's size, so the next comparing Flip sends the
    // whole picture even if the new mode has the same dimensions.
    mostrado.clear();
    inicializado = false;
    pantallabloqueada = false;
    ancho = alto = 0;
    SDL_Surface* s = nullptr;
    // A size out of range never reaches SDL; setting the error text here gives the log line below
    // the reason for this refusal instead of an older one.
    if (w > 0 && h > 0 && w <= kLadoMaximo && h <= kLadoMaximo)
        s = SDL_SetVideoMode(w, h, bpp_, fullscreen ? SDL_FULLSCREEN : 0);
    else
        SDL_SetError("mode %d x %d out of range", w, h);
    if (!s) {
        Log.printf("Couldn't set video mode: %s\n", SDL_GetError());
        return -1;
    }
    screen = s;
    ancho = w;
    alto = h;
    inicializado = true;
    PonTamPantalla(w, h);
    // A trial lock only: a failure is logged, but Init goes on and still answers 0.
    if (SDL_MUSTLOCK(screen)) {
        if (SDL_LockSurface(screen) < 0)
            Log.printf("error: can't lock screen\n");
        else
            SDL_UnlockSurface(screen);
    }
    const SDL_PixelFormat* f = screen->format;
    // For each channel these hold its width, its position and how many low bits an 8-bit value
    // loses. With a red mask of 0xF800 they are 5, 11 and 3, so red 200 becomes 200 >> 3 = 25,
    // stored as 25 << 11.
    rbits = GetNumberOfBits(f->Rmask);
    rshift = GetDesp(f->Rmask);
    rloss = 8 - rbits;
    gbits = GetNumberOfBits(f->Gmask);
    gshift = GetDesp(f->Gmask);
    gloss = 8 - gbits;
    bbits = GetNumberOfBits(f->Bmask);
    bshift = GetDesp(f->Bmask);
    bloss = 8 - bbits;
    bpp = bpp_;
    Log.printf("\tSDL init ok.\n");
    return 0;
}

int CSDLVideo::NEWSurface(int id, int w, int h) {
    if (id < 0 || id >= kMaxSurfaces) return -1;
    // A reused id may still hold the surface of an earlier bitmap.
    DestroySurface(id);
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    // The record gets its size before the checks below, so after a failure it has dimensions but
    // no surface.
    surfaces[id].ancho = w;
    surfaces[id].alto = h;
    if (!screen || w > kLadoMaximo || h > kLadoMaximo) return -1;
    const SDL_PixelFormat* f = screen->format;
    // Taking the screen's depth and masks lets blits to it go without pixel conversion, and lets
    // LockSurface describe the surface with the channel values Init worked out.
    SDL_Surface* s =
        SDL_CreateRGBSurface(SDL_HWSURFACE, w, h, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask);
    if (!s) {
        Log.printf("can't create surface %d x %d: %s\n", w, h, SDL_GetError());
        return -1;
    }
    surfaces[id].handle = s;
    return 0;
}

void CSDLVideo::DestroySurface(int id) {
    SDL_Surface* s = DameSDLSurface(id);
    if (!s) return;
    if (surfacebloqueada[id]) SDL_UnlockSurface(s);
    // Without this, the next surface made under the same id would pass for locked and LockSurface
    // would not lock it.
    surfacebloqueada[id] = false;
    SDL_FreeSurface(s);
    surfaces[id].handle = nullptr;
}

void CSDLVideo::PonColorKey(int id, uint32_t key) { DDSetColorKey(DameSDLSurface(id), key); }

std::vector<BandaFilas> BandasCambiadas(const uint8_t* nueva, int pitchnueva, const uint8_t* vieja, int pitchvieja,
                                        int bytesfila, int filas, int hueco) {
    std::vector<BandaFilas> bandas;
    if (!nueva || !vieja || bytesfila <= 0) return bandas;
    for (int y = 0; y < filas; ++y) {
        // The two pitches are separate because SDL may pad its rows while the saved copy has no
        // padding; only bytesfila bytes of each row are compared.
        const uint8_t* a = nueva + static_cast<ptrdiff_t>(y) * pitchnueva;
        const uint8_t* b = vieja + static_cast<ptrdiff_t>(y) * pitchvieja;
        if (std::memcmp(a, b, static_cast<size_t>(bytesfila)) == 0) continue;
        // Joining also takes in the unchanged rows between, trading a few extra rows for fewer
        // rectangles. With hueco 8 and changed rows 2, 5 and 20, row 5 is 2 rows past the first
        // band and extends it to {2, 4}; row 20 is 14 rows past that and starts {20, 1}.
        if (!bandas.empty() && y - (bandas.back().primera + bandas.back().filas) < hueco)
            bandas.back().filas = y - bandas.back().primera + 1;
        else
            bandas.push_back({y, 1});
    }
    return bandas;
}

void CSDLVideo::Flip() {
    if (!screen) return;
    // A real page flip (or a hardware screen) shows the back page: it must always be flipped.
    if ((screen->flags & (SDL_DOUBLEBUF | SDL_HWSURFACE)) || screen->w <= 0 || screen->h <= 0) {
        SDL_Flip(screen);
        return;
    }
    const int bytesfila = screen->w * screen->format->BytesPerPixel;
    const size_t tam = static_cast<size_t>(bytesfila) * static_cast<size_t>(screen->h);
    // A lock already held through Lock is enough for reading the pixels, and it must stay held
    // until UnLock, so only a lock taken here is released below.
    const bool bloquear = SDL_MUSTLOCK(screen) && !pantallabloqueada;
    if (bloquear && SDL_LockSurface(screen) < 0) {
        SDL_Flip(screen);
        return;
    }
    const uint8_t* pixeles = static_cast<const uint8_t*>(screen->pixels);
    std::vector<BandaFilas> bandas;
    if (mostrado.size() != tam) {
        // The first present of this mode: all of it.
        mostrado.assign(tam, 0);
        bandas.push_back({0, screen->h});
    } else {
        bandas = BandasCambiadas(pixeles, screen->pitch, mostrado.data(), bytesfila, bytesfila, screen->h, 8);
    }
    std::vector<SDL_Rect> rects;
    for (const BandaFilas& b : bandas) {
        rects.push_back(
            SDL_Rect{0, static_cast<Sint16>(b.primera), static_cast<Uint16>(screen->w), static_cast<Uint16>(b.filas)});
        // Only the rows in the bands are copied; the others already equal the saved picture, so
        // afterwards mostrado matches the whole screen.
        for (int y = b.primera; y < b.primera + b.filas; ++y)
            std::memcpy(&mostrado[static_cast<size_t>(y) * bytesfila], pixeles + static_cast<ptrdiff_t>(y) * screen->pitch,
                        static_cast<size_t>(bytesfila));
    }
    // Released before the update, since SDL does not want the screen locked while it sends rows to
    // the display.
    if (bloquear) SDL_UnlockSurface(screen);
    if (!rects.empty()) SDL_UpdateRects(screen, static_cast<int>(rects.size()), rects.data());
}

void CSDLVideo::LockSurface(int id, LockedSurface* out) {
    if (!out) return;
    *out = LockedSurface();
    SDL_Surface* s = DameSDLSurface(id);
    if (!s) return;
    // Locks do not nest: a second call for the same id returns the pixels again, and one
    // UnLockSurface ends them both. A surface that needs no lock never sets the flag.
    if (!surfacebloqueada[id] && DebeBloquear(s)) {
        Log.printf("\t\tlocking surface\n");
        if (SDL_LockSurface(s) < 0) {
            Log.printf("error: can't lock surface\n");
            return;
        }
        surfacebloqueada[id] = true;
    }
    out->pixels = s->pixels;
    out->pitch = s->pitch;
    // Never wider than the SDL surface really is, whatever the record says.
    out->ancho = surfaces[id].ancho < s->w ? surfaces[id].ancho : s->w;
    out->rbits = rbits;
    out->rloss = rloss;
    out->rshift = rshift;
    out->gbits = gbits;
    out->gloss = gloss;
    out->gshift = gshift;
    out->bbits = bbits;
    out->bloss = bloss;
    out->bshift = bshift;
    // The surface's own pixel size: writers step through its memory with it.
    out->bpp = s->format->BitsPerPixel;
    Log.printf("\t\tsurface locked\n");
}

void CSDLVideo::UnLockSurface(int id) {
    SDL_Surface* s = DameSDLSurface(id);
    if (!s || !surfacebloqueada[id]) return;
    SDL_UnlockSurface(s);
    surfacebloqueada[id] = false;
}

// Rows must be stepped with the returned pitch, which may be larger than the width in bytes. On
// failure the result is null and pitch is left untouched.
void* CSDLVideo::Lock(int* pitch) {
    if (!screen) return nullptr;
    if (!pantallabloqueada && SDL_MUSTLOCK(screen)) {
        if (SDL_LockSurface(screen) < 0) {
            Log.printf("error: can't lock screen\n");
            return nullptr;
        }
        pantallabloqueada = true;
    }
    if (pitch) *pitch = screen->pitch;
    return screen->pixels;
}

void CSDLVideo::UnLock() {
    if (!screen || !pantallabloqueada) return;
    SDL_UnlockSurface(screen);
    pantallabloqueada = false;
}

// SDL refuses to blit while either surface is locked, so pixel access must be finished first. A
// missing surface or a rectangle clipped away entirely counts as success, because there was
// nothing to draw.
bool CSDLVideo::Blit(SDL_Surface* src, long long sx, long long sy, long long w, long long h, SDL_Surface* dst,
                     long long dx, long long dy) {
    if (!src || !dst) return true;
    if (!RecortaBlit(sx, sy, w, h, src->w, src->h, dx, dy, dst->w, dst->h)) return true;
    SDL_Rect fr;
    // The casts are only valid after the clipping above: sides are at most 8192, which fits both
    // 16-bit types.
    fr.x = static_cast<Sint16>(sx);
    fr.y = static_cast<Sint16>(sy);
    fr.w = static_cast<Uint16>(w);
    fr.h = static_cast<Uint16>(h);
    SDL_Rect dr;
    dr.x = static_cast<Sint16>(dx);
    dr.y = static_cast<Sint16>(dy);
    dr.w = fr.w;
    dr.h = fr.h;
    return SDL_UpperBlit(src, &fr, dst, &dr) == 0;
}

void CSDLVideo::BlitPantalla(int id, long long sx, long long sy, long long w, long long h, long long dx, long long dy,
                             const char* error) {
    SDL_Surface* s = DameSDLSurface(id);
    if (!s || !screen) return;
    // The text goes through "%s" so that a percent sign in it could not be read as a format.
    if (!Blit(s, sx, sy, w, h, screen, dx, dy)) Log.printf("%s", error);
}

void CSDLVideo::CopyBit2Bit(int x, int y, int fuente, int destino) {
    // A surface onto itself would overlap source and target.
    if (fuente == destino) return;
    SDL_Surface* f = DameSDLSurface(fuente);
    SDL_Surface* d = DameSDLSurface(destino);
    if (!f || !d) return;
    // The result is dropped, so unlike the blits to the screen a refusal here is not logged.
    Blit(f, 0, 0, f->w, f->h, d, x, y);
}

void CSDLVideo::DibujaBitmap(int x, int y, int id) {
    SDL_Surface* s = DameSDLSurface(id);
    if (!s) return;
    BlitPantalla(id, 0, 0, s->w, s->h, x, y, "blit Dibuja Bitmap failed\n");
}

// Cuts rather than scales: for a bitmap 100 pixels wide, w = 40 draws its left 40 columns and w =
// 150 draws no more than the 100 it has.
void CSDLVideo::DibujaBitmapTam(int x, int y, int w, int h, int id, int) {
    BlitPantalla(id, 0, 0, w > 0 ? w : 0, h > 0 ? h : 0, x, y, "blit DibujaBitmapTam failed\n");
}

void CSDLVideo::DibujaTrozo1Bitmap(int x, int y, int sx, int w, int id) {
    SDL_Surface* s = DameSDLSurface(id);
    if (!s) return;
    BlitPantalla(id, sx, 0, w, s->h, x, y, "blit DibujaTrozo1Bitmap failed\n");
}

void CSDLVideo::DibujaBitmapTrozoTam(int x, int y, int bx, int by, int w, int h, int id, int) {
    if (w <= 0 || h <= 0) return;
    // (bx, by) is the screen point where the bitmap's corner would lie, so x = 110 with bx = 100
    // starts at source column 10. Widening first keeps the subtraction from overflowing int.
    const long long sx = static_cast<long long>(x) - bx, sy = static_cast<long long>(y) - by;
    BlitPantalla(id, sx, sy, w, h, x, y, "blit DibujaBitmapTrozoTam failed\n");
}

void CSDLVideo::CopiaTrozoBitmap2vga(int id, RECT_* fuente, RECT_* destino) {
    if (!fuente || !destino) return;
    // The right and bottom of fuente are used as width and height, not as edges: left 10 and right
    // 30 copy 30 columns starting at 10. Only the left and top of destino are read.
    BlitPantalla(id, fuente->left, fuente->top, fuente->right, fuente->bottom, destino->left, destino->top,
                 "blit CopiaTrozoBitmap2vga failed\n");
}

// Draws to the screen just as CopiaTrozoBitmap2vga does, with the same reading of both rectangles;
// only the logged text differs.
void CSDLVideo::CopiaTrozoBitmap2Bitmap(int id, RECT_* fuente, RECT_* destino) {
    if (!fuente || !destino) return;
    BlitPantalla(id, fuente->left, fuente->top, fuente->right, fuente->bottom, destino->left, destino->top,
                 "blit CopiaTrozoBitmap2Bitmap failed\n");
}
