/*
 * Draws into plain memory and replays input set by the test, in place of a video card, mouse and
 * keyboard. A surface id is usable while its handle is set; Dame checks this for pixel access,
 * surface locks and copies. Drawing calls to the screen go through APantalla, which records the
 * request and then lets Copia clip and move the pixels. Init may replace the screen buffer, and
 * after a failed Init drawing changes no pixels until one succeeds. On the input side, key events
 * wait in a queue that reading leaves intact until BufferTecladoOjeado or Init empties it.
 */
#include "tests/platform/fake/fake_video.h"

#include <algorithm>
#include <new>

namespace {

// Longest side in pixels, which caps one buffer at 4096 x 4096 x 4 bytes = 64 MiB. NEWSurface
// refuses a longer side, while Init falls back to the default size.
constexpr int kLadoMaximo = 4096;
constexpr int kMaxCola = 255;

}  // namespace

// ---------------------------------------------------------------------------------------------
// CFakeVideo

CFakeVideo::CFakeVideo() : superficies(kMaxSurfaces) {
    Formato32();
    pantalla.ancho = ancho;
    pantalla.alto = alto;
    pantalla.px.assign(static_cast<size_t>(ancho) * alto, 0);
}

CFakeVideo::~CFakeVideo() = default;

void CFakeVideo::Formato32() {
    // Eight bits per channel means no loss, so only the shifts place a colour: red 0xFF shifted by
    // 16 gives 0x00FF0000.
    rbits = gbits = bbits = 8;
    rloss = gloss = bloss = 0;
    rshift = 16;
    gshift = 8;
    bshift = 0;
    bpp = 32;
}

CFakeVideo::Superficie* CFakeVideo::Dame(int id) {
    if (id < 0 || id >= kMaxSurfaces) return nullptr;
    // The handle decides, not the pixels: a 0 x 5 surface is found here although its pixel buffer
    // is empty, so code that indexes pixels must check for that as well.
    return surfaces[id].handle ? &superficies[static_cast<size_t>(id)] : nullptr;
}

const CFakeVideo::Superficie* CFakeVideo::Dame(int id) const {
    return const_cast<CFakeVideo*>(this)->Dame(id);
}

bool CFakeVideo::TienePixeles(int id) const {
    const Superficie* s = Dame(id);
    return s && !s->px.empty();
}

int CFakeVideo::NEWSurface(int id, int w, int h) {
    if (id < 0 || id >= kMaxSurfaces) return -1;
    Superficie& s = superficies[static_cast<size_t>(id)];
    // Starting from a fresh record drops the old pixels and the colour key, so reusing an id
    // inherits nothing, even when the new size is then refused.
    s = Superficie();
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    surfaces[id].ancho = w;
    surfaces[id].alto = h;
    if (w > kLadoMaximo || h > kLadoMaximo) {
        surfaces[id].handle = nullptr;
        return -1;
    }
    s.ancho = w;
    s.alto = h;
    s.px.assign(static_cast<size_t>(w) * h, 0);
    // The handle points into superficies, which the constructor sizes once; growing that vector
    // later would leave every handle dangling.
    surfaces[id].handle = &s;
    return 0;
}

void CFakeVideo::DestroySurface(int id) {
    if (id < 0 || id >= kMaxSurfaces) return;
    superficies[static_cast<size_t>(id)] = Superficie();
    surfaces[id].handle = nullptr;
}

int CFakeVideo::Init(int w, int h, int bpp_, void* ventana, bool fullscreen, bool forceblit) {
    ++inits;
    initAncho = w;
    initAlto = h;
    initBpp = bpp_;
    initVentana = ventana;
    initFullscreen = fullscreen;
    initForceBlit = forceblit;
    bloqueada = false;
    // The arguments are already recorded and the lock cleared by now, so a test can inspect a
    // failed call too.
    if (fallaInit) {
        hayPantalla = false;
        return -1;
    }
    // One bad side replaces both: 0 x 480 gives the default size, not a mix. initAncho and
    // initAlto keep what was asked for.
    if (w < 1 || h < 1 || w > kLadoMaximo || h > kLadoMaximo) {
        w = kAnchoPantalla;
        h = kAltoPantalla;
    }
    ancho = w;
    alto = h;
    // Pointers obtained from an earlier Lock are invalid from here on, because the old buffer is
    // released.
    pantalla = Superficie();
    pantalla.ancho = w;
    pantalla.alto = h;
    pantalla.px.assign(static_cast<size_t>(w) * h, 0);
    hayPantalla = true;
    PonTamPantalla(w, h);
    Formato32();
    return 0;
}

void CFakeVideo::Flip() {
    ++flips;
    if (alFlip) alFlip(*this);
}

void CFakeVideo::Clear(uint32_t color) {
    ++clears;
    ultimoClear = color;
    if (hayPantalla) std::fill(pantalla.px.begin(), pantalla.px.end(), color);
}

void CFakeVideo::LockSurface(int id, LockedSurface* out) {
    if (!out) return;
    *out = LockedSurface();
    Superficie* s = Dame(id);
    if (!s || s->px.empty()) return;
    out->pixels = s->px.data();
    // The pitch is in bytes, not pixels: a surface 10 pixels wide gives 40.
    out->pitch = s->ancho * 4;
    out->ancho = s->ancho;
    out->rbits = rbits, out->rloss = rloss, out->rshift = rshift;
    out->gbits = gbits, out->gloss = gloss, out->gshift = gshift;
    out->bbits = bbits, out->bloss = bloss, out->bshift = bshift;
    out->bpp = 32;
}

void CFakeVideo::UnLockSurface(int) {}

void* CFakeVideo::Lock(int* pitch) {
    if (fallaLock || !hayPantalla) return nullptr;
    ++locks;
    bloqueada = true;
    if (pitch) *pitch = ancho * 4;
    return pantalla.px.data();
}

void CFakeVideo::UnLock() {
    // Locks do not nest: after two Lock calls the first UnLock releases the screen and a second
    // one is neither counted nor acted on.
    if (!bloqueada) return;
    ++unlocks;
    bloqueada = false;
}

void CFakeVideo::PonColorKey(int id, uint32_t key) {
    Superficie* s = Dame(id);
    if (!s) return;
    s->conclave = true;
    // Copia compares the key with the whole 32-bit pixel, top byte included, so a key of
    // 0xFFFF00FF does not match a pixel of 0x00FF00FF.
    s->clave = key;
}

void CFakeVideo::Copia(const Superficie& src, long long sx, long long sy, long long w, long long h, Superficie& dst,
                       long long dx, long long dy) {
    if (w <= 0 || h <= 0) return;
    // Each cut on one side must shift the other side equally, or the picture would slide. A 10
    // pixel wide source drawn at dx = -3 ends with w = 7, sx = 3, dx = 0, so columns 3 to 9 land
    // on 0 to 6. The offset is set to 0 last because the two steps before it still need its value.
    if (sx < 0) w += sx, dx -= sx, sx = 0;
    if (sy < 0) h += sy, dy -= sy, sy = 0;
    if (sx + w > src.ancho) w = src.ancho - sx;
    if (sy + h > src.alto) h = src.alto - sy;
    if (dx < 0) w += dx, sx -= dx, dx = 0;
    if (dy < 0) h += dy, sy -= dy, dy = 0;
    if (dx + w > dst.ancho) w = dst.ancho - dx;
    if (dy + h > dst.alto) h = dst.alto - dy;
    // Clipping can leave nothing or a negative size, and the row pointers below may only be formed
    // for a rectangle inside both buffers.
    if (w <= 0 || h <= 0) return;
    for (long long fila = 0; fila < h; ++fila) {
        const uint32_t* f = &src.px[static_cast<size_t>((sy + fila) * src.ancho + sx)];
        uint32_t* d = &dst.px[static_cast<size_t>((dy + fila) * dst.ancho + dx)];
        for (long long i = 0; i < w; ++i)
            if (!src.conclave || f[i] != src.clave) d[i] = f[i];
    }
}

void CFakeVideo::APantalla(const char* que, int id, long long sx, long long sy, long long w, long long h,
                           long long dx, long long dy) {
    Blit b;
    b.que = que;
    b.id = id;
    b.x = static_cast<int>(dx);
    b.y = static_cast<int>(dy);
    b.sx = static_cast<int>(sx);
    b.sy = static_cast<int>(sy);
    b.w = static_cast<int>(w);
    b.h = static_cast<int>(h);
    // Recorded before the surface and the screen are checked, so a call with an unknown id or
    // without a screen still appears in blits.
    blits.push_back(b);
    const Superficie* s = Dame(id);
    if (!s || !hayPantalla) return;
    Copia(*s, sx, sy, w, h, pantalla, dx, dy);
}

void CFakeVideo::CopyBit2Bit(int x, int y, int fuente, int destino) {
    // Copying a surface onto itself does nothing, which keeps Copia from reading pixels it has
    // just overwritten.
    if (fuente == destino) return;
    const Superficie* f = Dame(fuente);
    Superficie* d = Dame(destino);
    if (!f || !d) return;
    Copia(*f, 0, 0, f->ancho, f->alto, *d, x, y);
}

void CFakeVideo::DibujaBitmap(int x, int y, int id) {
    const Superficie* s = Dame(id);
    APantalla("bitmap", id, 0, 0, s ? s->ancho : 0, s ? s->alto : 0, x, y);
}

void CFakeVideo::DibujaBitmapTam(int x, int y, int w, int h, int id, int) {
    // Nothing is scaled: w and h select a piece from the top left corner, and anything beyond the
    // surface is clipped.
    APantalla("tam", id, 0, 0, w, h, x, y);
}

void CFakeVideo::DibujaTrozo1Bitmap(int x, int y, int sx, int w, int id) {
    const Superficie* s = Dame(id);
    APantalla("trozo1", id, sx, 0, w, s ? s->alto : 0, x, y);
}

void CFakeVideo::DibujaBitmapTrozoTam(int x, int y, int bx, int by, int w, int h, int id, int) {
    // bx and by are where the bitmap's own corner would lie on the screen. With bx = 100 and x =
    // 120 the piece starts at source column 20. Widening before subtracting avoids int overflow.
    APantalla("trozotam", id, static_cast<long long>(x) - bx, static_cast<long long>(y) - by, w, h, x, y);
}

void CFakeVideo::CopiaTrozoBitmap2vga(int id, RECT_* fuente, RECT_* destino) {
    if (!fuente || !destino) return;
    // The source's right and bottom are passed on as width and height, not as edges; the
    // destination supplies only its corner.
    APantalla("vga", id, fuente->left, fuente->top, fuente->right, fuente->bottom, destino->left, destino->top);
}

void CFakeVideo::CopiaTrozoBitmap2Bitmap(int id, RECT_* fuente, RECT_* destino) {
    // This also draws to the screen and is recorded as "vga".
    CopiaTrozoBitmap2vga(id, fuente, destino);
}

uint32_t CFakeVideo::Pixel(int x, int y) const {
    if (!hayPantalla || x < 0 || y < 0 || x >= ancho || y >= alto) return 0;
    return pantalla.px[static_cast<size_t>(y) * ancho + x];
}

uint32_t CFakeVideo::PixelSurface(int id, int x, int y) const {
    const Superficie* s = Dame(id);
    if (!s || x < 0 || y < 0 || x >= s->ancho || y >= s->alto || s->px.empty()) return 0;
    return s->px[static_cast<size_t>(y) * s->ancho + x];
}

void CFakeVideo::PonPixelSurface(int id, int x, int y, uint32_t color) {
    Superficie* s = Dame(id);
    if (!s || x < 0 || y < 0 || x >= s->ancho || y >= s->alto || s->px.empty()) return;
    s->px[static_cast<size_t>(y) * s->ancho + x] = color;
}

int CFakeVideo::CreaSurfaceColor(int w, int h, uint32_t color) {
    const int id = CreateSurface(w, h);
    // When no surface could be made, id is -1 and the fill ignores it.
    RellenaSurface(id, color);
    return id;
}

void CFakeVideo::RellenaSurface(int id, uint32_t color) {
    Superficie* s = Dame(id);
    if (s) std::fill(s->px.begin(), s->px.end(), color);
}

int CFakeVideo::CuentaPixeles(int x, int y, int w, int h, uint32_t color) const {
    int n = 0;
    // Clipping the loop bounds first keeps a huge rectangle from visiting pixels off the screen.
    for (int j = std::max(y, 0); j < std::min(y + h, alto); ++j)
        for (int i = std::max(x, 0); i < std::min(x + w, ancho); ++i) n += Pixel(i, j) == color ? 1 : 0;
    return n;
}

int CFakeVideo::CuentaNoNegros(int x, int y, int w, int h) const {
    int n = 0;
    for (int j = std::max(y, 0); j < std::min(y + h, alto); ++j)
        for (int i = std::max(x, 0); i < std::min(x + w, ancho); ++i) n += Pixel(i, j) != 0 ? 1 : 0;
    return n;
}

std::vector<CFakeVideo::Blit> CFakeVideo::BlitsDe(int id) const {
    std::vector<Blit> v;
    for (const Blit& b : blits)
        if (b.id == id) v.push_back(b);
    return v;
}

// ---------------------------------------------------------------------------------------------
// CFakeInput

void CFakeInput::Init(void* instance, void* ventana) {
    CInput::Init(instance, ventana);
    ++inits;
    initVentana = ventana;
    cola.clear();
}

void CFakeInput::SetMouseCursorPos(int x, int y) {
    raton.x = x;
    raton.y = y;
    // Both copies of the position change together; otherwise the next GetMouseState would bring
    // back the old one from raton.
    mousex = x;
    mousey = y;
}

int CFakeInput::GetKeyboard() {
    ++lecturasTeclado;
    // Takes the count afresh, so events a test put straight into cola are included.
    numteclas = static_cast<int>(cola.size());
    return numteclas;
}

void CFakeInput::GetMouseState() {
    ++lecturasRaton;
    SetMouseData(raton.x, raton.y, raton.izquierdo, raton.derecho);
    AplicaCambiosRaton();
}

void CFakeInput::BufferTecladoOjeado() {
    ++vaciados;
    cola.clear();
    numteclas = 0;
}

void CFakeInput::GetKeybKeys(unsigned char* estado) {
    if (!estado) return;
    // Copies all 256 entries, so the caller's array must hold at least that many bytes.
    for (int i = 0; i < 256; ++i) estado[i] = teclasPulsadas[i];
}

void CFakeInput::GetKeyDown(int indice, CInputKey* out) {
    if (!out || indice < 0 || static_cast<size_t>(indice) >= cola.size()) return;
    *out = cola[static_cast<size_t>(indice)];
}

void CFakeInput::AddKey(unsigned short simbolo, bool down) { Pulsa(simbolo, down); }

void CFakeInput::Pulsa(int codigo, bool down) {
    // When the queue is full the new event is dropped and the older ones stay.
    if (static_cast<int>(cola.size()) >= kMaxCola) return;
    CInputKey k;
    k.key = codigo;
    k.pressed = down;
    cola.push_back(k);
    numteclas = static_cast<int>(cola.size());
}

// ---------------------------------------------------------------------------------------------
// Factories

CVideo* CreateVideoDevice() { return new (std::nothrow) CFakeVideo; }
// Answers null if the object's own memory cannot be allocated; otherwise the caller owns the new
// device.
CInput* CreateInputDevice() { return new (std::nothrow) CFakeInput; }
