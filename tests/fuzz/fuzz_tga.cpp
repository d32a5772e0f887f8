// TGA pictures from arbitrary bytes, as a plain file and as a pack entry, 24-bit and masked,
// and as the shell cuts bitmap fonts from them: no decode may write past the buffer it was
// given, and a refused picture reports no size.
#include <cstring>
#include <vector>

#include "engine/bytes.h"
#include "platform/superfile.h"
#include "platform/tga.h"
#include "shell/fastfont.h"
#include "tests/fuzz/fuzz_comun.h"

using fuzzcomun::Comprueba;

namespace {

// The decoders are told their buffer is this much smaller than the screen's, so a fault shows
// as an overrun of the heap block instead of a write into spare room.
constexpr uint32_t kTamPrueba = 64 * 1024;

void Decodifica(CSuperFile* pack, const char* nombre) {
    std::vector<unsigned char> buffer(kTamPrueba);
    int ancho = -1, alto = -1, bits = -1;
    const int r = CargaTGA(pack, nombre, ancho, alto, buffer.data(), bits, kTamPrueba);
    if (r == kTGAOk)
        Comprueba(ancho > 0 && alto > 0 && static_cast<uint64_t>(ancho) * alto * 3 <= kTamPrueba);
    else
        Comprueba(ancho == 0 && alto == 0);
    for (bool alpha : {false, true}) {
        ancho = alto = bits = -1;
        const int m = CargaTGAMask(pack, nombre, ancho, alto, buffer.data(), bits, alpha, kTamPrueba);
        if (m == kTGAOk)
            Comprueba(ancho > 0 && alto > 0 && static_cast<uint64_t>(ancho) * alto * 3 <= kTamPrueba);
        else
            Comprueba(ancho == 0 && alto == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t tam) {
    static const std::string path = fuzzcomun::Ruta(".tga");
    static const std::string pathpack = fuzzcomun::Ruta(".vqs");
    if (!fuzzcomun::Escribe(path, datos, tam)) return 0;
    Decodifica(nullptr, path.c_str());

    // The same bytes as the only entry of a pack, which the skin pictures come through.
    CEscritorBytes w;
    w.U32(1);
    w.Texto("skin\\pic.tga", CSuperFile::kLargoNombre);
    w.U32(4 + CSuperFile::kTamRegistro);
    w.U32(static_cast<uint32_t>(tam));
    w.Bytes(datos, tam);
    if (fuzzcomun::Escribe(pathpack, w.Datos().data(), w.Datos().size())) {
        CSuperFile pack(pathpack.c_str());
        Comprueba(pack.IsOpen());
        Decodifica(&pack, "skin\\pic.tga");
        // Fonts are cut from the picture for a screen depth the input chooses (decoding a large
        // picture three times over would only slow the search down).
        static CFastFont fuente;
        const int bpp = 16 + 8 * static_cast<int>(tam % 3);
        if (fuente.Init(bpp, 800 * bpp / 8, &pack, "skin\\pic.tga", 16, 8) == 0) {
            for (int c = 0; c < 256; c++) {
                const CFastFont::Glifo& g = fuente.DameGlifo(static_cast<unsigned char>(c));
                Comprueba(g.numpuntos <= CFastFont::kMaxPuntos && g.ancho <= 16 && g.alto <= CFastFont::kAltoGlifo);
            }
        }
    }
    return 0;
}
