#include "assets/gen/contenido.h"

#include <string>

#include "assets/gen/fondos.h"
#include "assets/gen/fuentes.h"
#include "assets/gen/tgawriter.h"

namespace {

std::vector<uint8_t> Texto(const char* t) {
    const std::string s(t);
    return std::vector<uint8_t>(s.begin(), s.end());
}

// A one-pixel picture: how the skin names a colour.
std::vector<uint8_t> Color(uint8_t r, uint8_t g, uint8_t b) {
    CLienzo l(1, 1);
    l.Pon(0, 0, r, g, b);
    return l.TGA(24);
}

// The progress block of the loading screen: a filled square with a lighter edge.
std::vector<uint8_t> BloqueProgreso() {
    CLienzo l(8, 8);
    l.Rect(0, 0, 8, 8, 0x9C, 0xC8, 0xF0);
    l.Rect(1, 1, 6, 6, 0x3C, 0x78, 0xC8);
    return l.TGA(24);
}

// The channel mute mark, cut into narrower variants by taking every n-th column: a bar with a
// transparent surround, its dark outline kept visible.
std::vector<uint8_t> MarcaMute() {
    CLienzo l(64, 12);
    l.Rect(0, 0, 64, 12, 0, 0, 0, 0);
    l.Rect(1, 2, 62, 8, 0, 0, 0);
    l.Rect(2, 3, 60, 6, 0xD0, 0x40, 0x30);
    return l.TGA(32);
}

}  // namespace

bool LlenaPackDatos(CPackWriter& pack) {
    bool ok = true;
    ok = pack.Anyade("data\\effects.txt", Texto("Pattern effect commands\r\n\r\n"
                                                 "Each cell holds an effect letter and a parameter.\r\n")) && ok;
    ok = pack.Anyade("data\\bugs.txt", Texto("Known problems\r\n\r\nNone listed yet.\r\n")) && ok;
    ok = pack.Anyade("data\\faqs.txt", Texto("Questions and answers\r\n\r\nNone listed yet.\r\n")) && ok;
    ok = pack.Anyade("data\\rect.tga", BloqueProgreso()) && ok;
    ok = AnyadeImagenesDatos(pack) && ok;
    return ok;
}

bool LlenaPackSkin(CPackWriter& pack) {
    bool ok = true;
    ok = pack.Anyade(kEntradaVersionSkin, Texto("V@xor Tracker default skin\r\n")) && ok;
    ok = pack.Anyade("skin\\Colors\\font1.tga", Color(0xE8, 0xE8, 0xE8)) && ok;
    ok = pack.Anyade("skin\\Colors\\font2.tga", Color(0x9C, 0xC8, 0xF0)) && ok;
    ok = pack.Anyade("skin\\Colors\\font3.tga", Color(0xF0, 0xC0, 0x50)) && ok;
    ok = pack.Anyade("skin\\Colors\\lines.tga", Color(0x60, 0xD0, 0x80)) && ok;
    ok = pack.Anyade("skin\\Colors\\points.tga", Color(0xF0, 0x60, 0x50)) && ok;
    ok = pack.Anyade("skin\\Colors\\Selection.tga", Color(0x30, 0x48, 0x70)) && ok;
    ok = pack.Anyade("skin\\Misc\\chanmut.tga", MarcaMute()) && ok;
    ok = pack.Anyade("skin\\Fonts\\StdBig.tga", FuenteTGA(8, true)) && ok;
    ok = pack.Anyade("skin\\Fonts\\Std.tga", FuenteTGA(8)) && ok;
    ok = pack.Anyade("skin\\Fonts\\Small.tga", FuenteTGA(7)) && ok;
    ok = pack.Anyade("skin\\Fonts\\Mini.tga", FuenteTGA(5)) && ok;
    ok = pack.Anyade("skin\\Fonts\\Big.tga", FuenteTGA(12)) && ok;
    ok = pack.Anyade("skin\\Fonts\\Bigger.tga", FuenteTGA(28)) && ok;
    ok = AnyadeImagenesSkin(pack) && ok;
    return ok;
}

std::vector<uint8_t> ConstruyePackDatos() {
    CPackWriter pack;
    if (!LlenaPackDatos(pack)) return {};
    return pack.Construye();
}

std::vector<uint8_t> ConstruyePackSkin() {
    CPackWriter pack;
    if (!LlenaPackSkin(pack)) return {};
    return pack.Construye();
}
