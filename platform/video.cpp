/*
 * Keeps the table of surfaces by id and does video work in plain memory: packing colours, loading
 * pictures, clipped copies and shadowed lines. A load takes an id from TomaId, decodes the picture
 * into linebuffer, creates the surface with NEWSurface and writes the packed pixels while it is
 * locked. Decodes share the one linebuffer, so two loads must not run at once. The channel losses
 * and shifts must be set before a colour is packed, and SetLinesBuffer must name the target before
 * lines are drawn. Pixel value 0 serves as the transparent key.
 */
#include "platform/video.h"

#include <cstddef>
#include <cstring>

#include "platform/log.h"
#include "platform/tga.h"

namespace {

// Shifts outside the word and losses outside 0..8 come only from a format that was never
// filled in; they pack to nothing instead of shifting by an undefined amount.
uint32_t Canal(uint32_t v, int perdida, int desp) {
    if (perdida < 0 || perdida > 8 || desp < 0 || desp > 31) return 0;
    return (v >> perdida) << desp;
}

// The surface record owns this copy and frees it with delete[], so the caller's string need not
// outlive the call; null stays null.
char* CopiaNombre(const char* nombre) {
    if (!nombre) return nullptr;
    const size_t n = std::strlen(nombre);
    char* c = new char[n + 1];
    std::memcpy(c, nombre, n + 1);
    return c;
}

// Rounds up to whole bytes: 15 and 16 bits give 2, 24 gives 3. Depths outside 2 to 4 bytes give 0,
// which makes callers skip the pixels.
int BytesPorPixel(int bpp) {
    const int b = (bpp + 7) / 8;
    return b >= 2 && b <= 4 ? b : 0;
}

void EscribePixel(uint8_t* d, int bytes, uint32_t v) {
    if (bytes == 4) {
        std::memcpy(d, &v, 4);
    } else if (bytes == 3) {
        d[0] = static_cast<uint8_t>(v);
        d[1] = static_cast<uint8_t>(v >> 8);
        d[2] = static_cast<uint8_t>(v >> 16);
    } else {
        const uint16_t w = static_cast<uint16_t>(v);
        std::memcpy(d, &w, 2);
    }
}

uint32_t LeePixel(const uint8_t* s, int bytes) {
    if (bytes == 4) {
        uint32_t v;
        std::memcpy(&v, s, 4);
        return v;
    }
    if (bytes == 3) return s[0] | static_cast<uint32_t>(s[1]) << 8 | static_cast<uint32_t>(s[2]) << 16;
    uint16_t w;
    std::memcpy(&w, s, 2);
    return w;
}

// Columns a locked surface can hold: its width, and never more than its pitch.
int AnchoUtil(const LockedSurface& ls, int ancho, int bytes) {
    int a = ancho < ls.ancho ? ancho : ls.ancho;
    // Whole pixels only: a pitch of 100 at 3 bytes holds 33. A negative pitch ends as 0 columns.
    if (bytes > 0 && ls.pitch / bytes < a) a = ls.pitch / bytes;
    return a > 0 ? a : 0;
}

}  // namespace

CVideo::CVideo() {
    // Zeroed, so a colour read whose picture is missing answers black, not stale memory.
    linebuffer = new uint8_t[kTamLineBuffer]();
}

CVideo::~CVideo() {
    delete[] linebuffer;
    for (VSurface& s : surfaces) delete[] s.fichero;
}

void CVideo::InitValues() {
    for (VSurface& s : surfaces) {
        delete[] s.fichero;
        s = VSurface();
    }
    std::memset(liberada, 0, sizeof liberada);
    numsurfaces = 0;
    surfacesrestauradas = false;
}

uint32_t CVideo::DameRGB(uint8_t r, uint8_t g, uint8_t b) const {
    // Example in 5-6-5 with losses 3, 2, 3 and shifts 11, 5, 0: (255, 128, 0) gives 31 << 11 | 32
    // << 5 = 0xFC00.
    return Canal(r, rloss, rshift) | Canal(g, gloss, gshift) | Canal(b, bloss, bshift);
}

// Keeps visible colours off the key value 0. In 5-6-5, (1, 1, 1) packs to 0 and would vanish, so
// it becomes the lowest bit of each channel, 2048 + 32 + 1 = 2081; pure black stays 0.
uint32_t CVideo::DameRGBAlpha(uint8_t r, uint8_t g, uint8_t b) const {
    const uint32_t v = DameRGB(r, g, b);
    if (v != 0 || (r == 0 && g == 0 && b == 0)) return v;
    return Canal(1, 0, rshift) | Canal(1, 0, gshift) | Canal(1, 0, bshift);
}

namespace {
// The channel's own bits only: the bits above belong to the next channel.
uint32_t Extrae(uint32_t pixel, int bits, int perdida, int desp) {
    if (bits <= 0 || bits > 8 || perdida < 0 || perdida > 8 || desp < 0 || desp > 31) return 0;
    // The low bits lost in packing come back as zeros: in 5-6-5 a red of 255 reads back as 31 << 3
    // = 248.
    return ((pixel >> desp) & ((1u << bits) - 1)) << perdida;
}
}  // namespace

uint32_t CVideo::DameR(uint32_t pixel) const { return Extrae(pixel, rbits, rloss, rshift); }
uint32_t CVideo::DameG(uint32_t pixel) const { return Extrae(pixel, gbits, gloss, gshift); }
uint32_t CVideo::DameB(uint32_t pixel) const { return Extrae(pixel, bbits, bloss, bshift); }

uint32_t CVideo::PixelTGA(CSuperFile* pack, const char* name, int byte) {
    int ancho = 0, alto = 0;
    if (AuxGfxFiles::LoadBitmap_(pack, name, ancho, alto, linebuffer) != 0)
        Log.printf("can't load colour %s\n", name ? name : "");
    return linebuffer[byte];
}

uint32_t CVideo::DameColorPixelTGA(CSuperFile* pack, const char* name) {
    PixelTGA(pack, name, 0);
    return DameRGB(linebuffer[2], linebuffer[1], linebuffer[0]);
}

uint32_t CVideo::DameRPixelTGA(CSuperFile* pack, const char* name) { return PixelTGA(pack, name, 0); }
uint32_t CVideo::DameGPixelTGA(CSuperFile* pack, const char* name) { return PixelTGA(pack, name, 1); }
uint32_t CVideo::DameBPixelTGA(CSuperFile* pack, const char* name) { return PixelTGA(pack, name, 2); }

const VSurface* CVideo::DameSurface(int id) const { return EsValida(id) ? &surfaces[id] : nullptr; }

// Released ids are handed out again, lowest first: a skin change unloads and reloads every
// bitmap, and a table that only grew would be full after a few changes.
int CVideo::TomaId() {
    for (int i = 0; i < numsurfaces; ++i) {
        if (!liberada[i]) continue;
        liberada[i] = false;
        return i;
    }
    // Reached when no released id is left. With 0 to 4 handed out and 2 released, the next calls
    // return 2 and then 5.
    if (numsurfaces >= kMaxSurfaces) return -1;
    return numsurfaces++;
}

// Clears the record only; a live device surface has to be destroyed first, as UnLoadBimap does.
void CVideo::LiberaRegistro(int id) {
    delete[] surfaces[id].fichero;
    surfaces[id] = VSurface();
}

// Stands in for a picture that failed to load: one pixel of value 0 with key 0, so CopyBit2Bit
// draws nothing of it and the caller still gets a usable id.
int CVideo::HazVacia(int id, CSuperFile* pack, const char* name) {
    NEWSurface(id, 1, 1);
    VSurface& s = surfaces[id];
    LockedSurface ls;
    LockSurface(id, &ls);
    const int bytes = BytesPorPixel(ls.bpp);
    if (ls.pixels && bytes > 0 && ls.pitch >= bytes && ls.ancho >= 1) EscribePixel(static_cast<uint8_t*>(ls.pixels), bytes, 0);
    UnLockSurface(id);
    s.ancho = 1;
    s.alto = 1;
    s.pack = pack;
    s.fichero = CopiaNombre(name);
    s.colorkey = 1;
    PonColorKey(id, 0);
    return id;
}

// paso 0 loads the whole picture (LoadBitmap); otherwise every paso-th column, always keyed.
int CVideo::CargaEn(int id, CSuperFile* pack, const char* name, bool alpha, uint32_t paso) {
    int ancho = 0, alto = 0, bits = 0;
    const int r = AuxGfxFiles::LoadBitmap_(pack, name, ancho, alto, linebuffer, bits, paso ? false : alpha);
    const uint32_t p = paso ? paso : 1;
    // A step of 3 on 640 columns gives 213, taken from source columns 0, 3 and so on to 636. A
    // step wider than the picture gives 0 and ends in HazVacia. The cap keeps the step positive as
    // an int.
    const int anchosurf = ancho / static_cast<int>(p > 0x7FFFFFFFu ? 0x7FFFFFFFu : p);
    if (r != 0 || ancho <= 0 || alto <= 0 || anchosurf <= 0) {
        Log.printf("can't load bitmap %s\n", name ? name : "");
        return HazVacia(id, pack, name);
    }
    VSurface& s = surfaces[id];
    if (bits == 32) s.colorkey = 1;
    NEWSurface(id, anchosurf, alto);
    LockedSurface ls;
    LockSurface(id, &ls);
    const int bytes = BytesPorPixel(ls.bpp);
    if (ls.pixels && bytes > 0) {
        const int columnas = AnchoUtil(ls, anchosurf, bytes);
        for (int y = 0; y < alto; ++y) {
            uint8_t* fila = static_cast<uint8_t*>(ls.pixels) + static_cast<std::ptrdiff_t>(y) * ls.pitch;
            const uint8_t* fuente = linebuffer + static_cast<size_t>(y) * static_cast<size_t>(ancho) * 3;
            for (int x = 0; x < columnas; ++x) {
                const uint8_t* px = fuente + static_cast<size_t>(x) * p * 3;
                // Only a masked picture has its dark colours kept off 0; in a 24-bit picture
                // loaded with a step, every colour that packs to 0 turns transparent.
                const uint32_t v = bits == 32 ? DameRGBAlpha(px[2], px[1], px[0]) : DameRGB(px[2], px[1], px[0]);
                EscribePixel(fila + x * bytes, bytes, v);
            }
        }
    }
    UnLockSurface(id);
    s.ancho = anchosurf;
    s.alto = alto;
    s.pack = pack;
    s.fichero = CopiaNombre(name);
    if (paso) s.paso = static_cast<int>(p > 0x7FFFFFFFu ? 0x7FFFFFFFu : p);
    if (s.colorkey || paso) PonColorKey(id, 0);
    return id;
}

// The result -1 means just that the table is full: a picture that cannot be decoded still returns
// an id, that of the 1 x 1 surface from HazVacia.
int CVideo::LoadBitmap(CSuperFile* pack, const char* name, bool alpha) {
    const int id = TomaId();
    if (id < 0) {
        Log.printf("no surface left for %s\n", name ? name : "");
        return -1;
    }
    LiberaRegistro(id);
    return CargaEn(id, pack, name, alpha, 0);
}

int CVideo::LoadBitmapTrans(CSuperFile* pack, const char* name, uint32_t paso) {
    const int id = TomaId();
    if (id < 0) {
        Log.printf("no surface left for %s\n", name ? name : "");
        return -1;
    }
    LiberaRegistro(id);
    // A step of 0 would divide by zero; it keeps every column like a step of 1.
    return CargaEn(id, pack, name, false, paso ? paso : 1);
}

int CVideo::CreateSurface(int w, int h) {
    const int id = TomaId();
    if (id < 0) return -1;
    LiberaRegistro(id);
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    NEWSurface(id, w, h);
    // Stored because the copy routines clip to the sizes in the record.
    surfaces[id].ancho = w;
    surfaces[id].alto = h;
    return id;
}

void CVideo::GetSurfaceInfo(int id, VSurface* out) const {
    if (!out) return;
    if (!EsValida(id)) {
        out->fichero = nullptr;
        out->ancho = out->alto = 0;
        out->colorkey = 0;
        out->paso = 0;
        return;
    }
    const VSurface& s = surfaces[id];
    // The name stays owned by the table: the caller must not free it, nor use it after the id is
    // unloaded.
    out->fichero = s.fichero;
    out->ancho = s.ancho;
    out->alto = s.alto;
    out->colorkey = s.colorkey;
    out->paso = s.paso;
}

void CVideo::UnLoadBimap(int id) {
    if (!EsValida(id)) return;
    DestroySurface(id);
    LiberaRegistro(id);
    liberada[id] = true;
}

void CVideo::CopiaBuffer2Surface(int id, uint32_t* pixels, int w, int h) { CopiaBuffer2Surface(id, pixels, w, h, 1); }

void CVideo::CopiaBuffer2Surface(int id, uint32_t* pixels, int w, int h, int modo) {
    if (!EsValida(id) || !pixels || w <= 0 || h <= 0 || (modo != 1 && modo != 2)) return;
    LockedSurface ls;
    LockSurface(id, &ls);
    const int bytes = BytesPorPixel(ls.bpp);
    if (ls.pixels && bytes > 0) {
        // The source may be larger than the surface: only what the surface holds is written.
        const int columnas = AnchoUtil(ls, w < surfaces[id].ancho ? w : surfaces[id].ancho, bytes);
        const int filas = h < surfaces[id].alto ? h : surfaces[id].alto;
        for (int y = 0; y < filas; ++y) {
            uint8_t* fila = static_cast<uint8_t*>(ls.pixels) + static_cast<std::ptrdiff_t>(y) * ls.pitch;
            const uint32_t* fuente = pixels + static_cast<size_t>(y) * static_cast<size_t>(w);
            for (int x = 0; x < columnas; ++x) {
                const uint32_t p = fuente[x];
                const uint8_t b0 = static_cast<uint8_t>(p), b1 = static_cast<uint8_t>(p >> 8),
                              b2 = static_cast<uint8_t>(p >> 16);
                // Mode 1 takes the low byte as blue, mode 2 as red: 0x00FF8000 is (255, 128, 0) in
                // mode 1 and (0, 128, 255) in mode 2. The top byte is ignored.
                const uint32_t v = modo == 1 ? DameRGB(b2, b1, b0) : DameRGB(b0, b1, b2);
                EscribePixel(fila + x * bytes, bytes, v);
            }
        }
    }
    UnLockSurface(id);
}

void CVideo::CopyBit2Bit(int x, int y, int fuente, int destino) {
    if (!EsValida(fuente) || !EsValida(destino) || fuente == destino) return;
    LockedSurface lf, ld;
    LockSurface(fuente, &lf);
    if (!lf.pixels) {
        UnLockSurface(fuente);
        return;
    }
    LockSurface(destino, &ld);
    const int bytes = BytesPorPixel(ld.bpp);
    // Pixels are copied raw, with no conversion, so both surfaces need the same pixel size.
    if (ld.pixels && bytes > 0 && BytesPorPixel(lf.bpp) == bytes) {
        const int anchof = AnchoUtil(lf, surfaces[fuente].ancho, bytes);
        const int altof = surfaces[fuente].alto;
        const int anchod = AnchoUtil(ld, surfaces[destino].ancho, bytes);
        const int altod = surfaces[destino].alto;
        const bool clave = surfaces[fuente].colorkey != 0;
        // Clipped in 64 bits: x and y may lie anywhere.
        const long long x0 = x < 0 ? -static_cast<long long>(x) : 0, y0 = y < 0 ? -static_cast<long long>(y) : 0;
        // Source columns x0 to x1 - 1 are copied. For a source 40 wide on a target 100 wide, x =
        // 80 gives 0 to 19 and x = -10 gives 10 to 39.
        const long long x1 = static_cast<long long>(anchod) - x < anchof ? static_cast<long long>(anchod) - x : anchof;
        const long long y1 = static_cast<long long>(altod) - y < altof ? static_cast<long long>(altod) - y : altof;
        for (long long sy = y0; sy < y1; ++sy) {
            const uint8_t* filaf = static_cast<const uint8_t*>(lf.pixels) + sy * lf.pitch;
            uint8_t* filad = static_cast<uint8_t*>(ld.pixels) + (sy + y) * ld.pitch;
            for (long long sx = x0; sx < x1; ++sx) {
                const uint32_t v = LeePixel(filaf + sx * bytes, bytes);
                if (clave && v == 0) continue;
                EscribePixel(filad + (sx + x) * bytes, bytes, v);
            }
        }
    }
    UnLockSurface(destino);
    UnLockSurface(fuente);
}

// Clips a copy in place to both rectangles. False means nothing is left, and the arguments may
// have changed by then. Example: sx = -5, w = 20, dx = 10 becomes sx = 0, w = 15, dx = 15.
bool CVideo::RecortaBlit(long long& sx, long long& sy, long long& w, long long& h, long long anchof, long long altof,
                         long long& dx, long long& dy, long long anchod, long long altod) {
    if (w <= 0 || h <= 0) return false;
    // Into the source first, moving the target corner along.
    if (sx < 0) {
        w += sx;
        dx -= sx;
        sx = 0;
    }
    if (sy < 0) {
        h += sy;
        dy -= sy;
        sy = 0;
    }
    if (sx + w > anchof) w = anchof - sx;
    if (sy + h > altof) h = altof - sy;
    // Then into the target, moving the source corner along.
    if (dx < 0) {
        // w shrinks by as much as sx grows, so the source's right edge stays where the first step
        // put it.
        w += dx;
        sx -= dx;
        dx = 0;
    }
    if (dy < 0) {
        h += dy;
        sy -= dy;
        dy = 0;
    }
    if (dx + w > anchod) w = anchod - dx;
    if (dy + h > altod) h = altod - dy;
    return w > 0 && h > 0;
}

void CVideo::SetLinesBuffer(void* pixels, int pitch) { SetLinesBuffer(pixels, pitch, anchopantalla, altopantalla); }

// The three pointers are views of the same borrowed memory, with the pitch in units of each: 1600
// bytes are 800 words or 400 double words. Null pixels or a pitch not above 0 leave a target of
// size 0, where Linea draws nothing.
void CVideo::SetLinesBuffer(void* pixels, int pitch, int ancho, int alto) {
    lineas3 = static_cast<uint8_t*>(pixels);
    lineas2 = static_cast<uint16_t*>(pixels);
    lineas4 = static_cast<uint32_t*>(pixels);
    pitch3 = pitch;
    pitch2 = pitch >> 1;
    pitch4 = pitch >> 2;
    ancholineas = pixels && pitch > 0 && ancho > 0 ? ancho : 0;
    altolineas = pixels && pitch > 0 && alto > 0 ? alto : 0;
}

void CVideo::DrawRect(RECT_& r, uint32_t colour) {
    // Each side leaves out its end point and the next side starts there, so the corners are not
    // skipped; right and bottom lie on the outline.
    POINT_ p[5] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
    Polyline(p, 5, colour);
}

void CVideo::Polyline(POINT_* points, int count, uint32_t colour) {
    if (!points) return;
    // The last point is not plotted, so an open line ends one pixel short of it. Fewer than two
    // points draw nothing.
    for (int i = 0; i + 1 < count; ++i) {
        const POINT_& a = points[i];
        const POINT_& b = points[i + 1];
        switch (bpp) {
        case 16: drawline2dW(a.x, a.y, b.x, b.y, static_cast<uint16_t>(colour)); break;
        case 32: drawline2dDW(a.x, a.y, b.x, b.y, colour); break;
        case 24: drawline2d3C(a.x, a.y, b.x, b.y, colour); break;
        default: return;
        }
    }
}

// Plots the line one step of its longer axis at a time; the shorter axis follows the rounded
// slope, as Bresenham's stepping does. escribe(x, y, shadow) gets only places inside the target.
// Only the steps whose pixel or shadow can fall inside are visited, so a line with far-off end
// points costs no more than one across the target.
template <class Escribe>
void CVideo::Linea(int x1, int y1, int x2, int y2, Escribe escribe) {
    const int ancho = ancholineas, alto = altolineas;
    if (ancho <= 0 || alto <= 0) return;
    const long long dx = static_cast<long long>(x2) - x1, dy = static_cast<long long>(y2) - y1;
    const long long adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool xmayor = adx >= ady;
    const long long n = xmayor ? adx : ady;  // pixels plotted: the end point is not one of them
    if (n == 0) return;
    const long long dm = xmayor ? ady : adx;
    const int sm = (xmayor ? dy : dx) < 0 ? -1 : 1;
    const int sM = (xmayor ? dx : dy) < 0 ? -1 : 1;
    const long long a1 = xmayor ? x1 : y1;
    const long long b1 = xmayor ? y1 : x1;
    // A pixel at major coordinate m matters while m (or its shadow, 2 right or 1 down) is inside.
    const long long lo = xmayor ? -2 : -1;
    const long long hi = xmayor ? ancho : alto;  // exclusive
    long long i0, i1;  // steps [i0, i1)
    if (sM > 0) {
        // Rightward from a1 = -1000 on a target 640 wide, i0 = 998 and i1 = 1640: the first step
        // visited is at -2, whose shadow falls on column 0.
        i0 = lo - a1;
        i1 = hi - a1;
    } else {
        i0 = a1 - hi + 1;
        i1 = a1 - lo + 1;
    }
    if (i0 < 0) i0 = 0;
    if (i1 > n) i1 = n;
    for (long long i = i0; i < i1; ++i) {
        // round(i * dm / n), halves up; i * dm < n * n < 2^64, so the product cannot overflow.
        const unsigned long long t = static_cast<unsigned long long>(i) * static_cast<unsigned long long>(dm);
        const unsigned long long un = static_cast<unsigned long long>(n);
        // From (0, 0) to (5, 2), n is 5 and dm 2, so steps 0 to 4 give y = 0, 0, 1, 1, 2.
        const long long paso = static_cast<long long>(t / un + (2 * (t % un) >= un ? 1 : 0));
        const long long a = a1 + sM * i;
        const long long b = b1 + sm * paso;
        const long long x = xmayor ? a : b;
        const long long y = xmayor ? b : a;
        // Only the longer axis has been limited, so the other coordinate may lie outside; the
        // sinks test the pixel and its shadow separately.
        escribe(x, y);
    }
}

void CVideo::drawline2dW(int x1, int y1, int x2, int y2, uint16_t colour) {
    if (!lineas2) return;
    // Also held to the pitch, so a pixel cannot run on into the next row.
    const long long ancho = ancholineas < pitch2 ? ancholineas : pitch2, alto = altolineas;
    Linea(x1, y1, x2, y2, [&](long long x, long long y) {
        // The black shadow, two right and one down. A later step may paint over it: from (0, 0) to
        // (10, 5) the shadow of step 0 at (2, 1) is covered by step 2.
        if (x + 2 >= 0 && x + 2 < ancho && y + 1 >= 0 && y + 1 < alto) lineas2[(y + 1) * pitch2 + x + 2] = 0;
        if (x >= 0 && x < ancho && y >= 0 && y < alto) lineas2[y * pitch2 + x] = colour;
    });
}

void CVideo::drawline2dDW(int x1, int y1, int x2, int y2, uint32_t colour) {
    if (!lineas4) return;
    const long long ancho = ancholineas < pitch4 ? ancholineas : pitch4, alto = altolineas;
    Linea(x1, y1, x2, y2, [&](long long x, long long y) {
        if (x + 2 >= 0 && x + 2 < ancho && y + 1 >= 0 && y + 1 < alto) lineas4[(y + 1) * pitch4 + x + 2] = 0;
        if (x >= 0 && x < ancho && y >= 0 && y < alto) lineas4[y * pitch4 + x] = colour;
    });
}

void CVideo::drawline2d3C(int x1, int y1, int x2, int y2, uint32_t colour) {
    if (!lineas3) return;
    // Whole 3-byte pixels in a row: a pitch of 1000 bytes holds 333.
    const long long ancho = ancholineas < pitch3 / 3 ? ancholineas : pitch3 / 3, alto = altolineas;
    Linea(x1, y1, x2, y2, [&](long long x, long long y) {
        if (x >= 0 && x < ancho && y >= 0 && y < alto) EscribePixel(lineas3 + y * pitch3 + x * 3, 3, colour);
        if (x + 2 >= 0 && x + 2 < ancho && y + 1 >= 0 && y + 1 < alto)
            EscribePixel(lineas3 + (y + 1) * pitch3 + (x + 2) * 3, 3, 0);
    });
}
