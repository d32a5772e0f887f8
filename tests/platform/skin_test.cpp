// The default skin and the data pack's pictures: every picture the shell asks for by number is in
// its pack, decodes, has the size the pages draw it at and fits the screen where it is laid;
// the knobs are 64 different pictures; the start picture splits into two halves for the wipe.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "assets/gen/contenido.h"
#include "assets/gen/fondos.h"
#include "assets/gen/packwriter.h"
#include "platform/superfile.h"
#include "platform/tga.h"
#include "tests/platform/pruebas_ficheros.h"

namespace {

// Where a picture is laid on the screen: -1 where it moves (marks, keys, handles).
struct Imagen {
    int id;
    const char* nombre;
    int ancho, alto;
    int x, y;
};

// The skin's pictures by number, as the shell names them, and the sizes the pages need.
const Imagen kSkin[] = {
    {1, "skin\\BGrounds\\InfoChan.tga", 343, 248, 0, 0},
    {2, "skin\\BGrounds\\InfoChanp.tga", 343, 248, 0, 0},
    {3, "skin\\BGrounds\\OpLeft.tga", 88, 248, 343, 0},
    {4, "skin\\BGrounds\\OpLeftp.tga", 88, 248, 343, 0},
    {5, "skin\\BGrounds\\OpRight.tga", 88, 248, 431, 0},
    {6, "skin\\BGrounds\\OpRightp.tga", 88, 248, 431, 0},
    {7, "skin\\BGrounds\\InsList.tga", 281, 248, 519, 0},
    {8, "skin\\BGrounds\\InsListp.tga", 281, 248, 519, 0},
    {9, "skin\\BGrounds\\DiskOp.tga", 519, 248, 0, 0},
    {10, "skin\\BGrounds\\DiskOpp.tga", 519, 248, 0, 0},
    {11, "skin\\BGrounds\\InstrEd.tga", 800, 352, 0, 248},
    {12, "skin\\BGrounds\\InstrEdp.tga", 800, 352, 0, 248},
    {13, "skin\\BGrounds\\Pattern.tga", 800, 352, 0, 248},
    {14, "skin\\BGrounds\\Patternp.tga", 800, 352, 0, 248},
    {15, "skin\\BGrounds\\Config.tga", 800, 248, 0, 0},
    {16, "skin\\BGrounds\\Configp.tga", 800, 248, 0, 0},
    {17, "skin\\BGrounds\\SampleEd.tga", 800, 352, 0, 248},
    {18, "skin\\BGrounds\\SampleEdp.tga", 800, 352, 0, 248},
    {19, "skin\\BGrounds\\About.tga", 431, 248, 0, 0},
    {20, "skin\\BGrounds\\Aboutp.tga", 431, 248, 0, 0},
    {21, "skin\\BGrounds\\InstrFlt.tga", 800, 352, 0, 248},
    {22, "skin\\BGrounds\\InstrFltp.tga", 800, 352, 0, 248},
    {23, "skin\\BGrounds\\CPUScan.tga", 431, 248, 0, 0},
    {24, "skin\\BGrounds\\CPUScanp.tga", 431, 248, 0, 0},
    {25, "skin\\BGrounds\\Dialog.tga", 256, 100, 280, 200},
    {26, "skin\\BGrounds\\Dialogp.tga", 256, 100, 280, 200},
    {27, "skin\\BGrounds\\Help.tga", 800, 248, 0, 0},
    {28, "skin\\BGrounds\\Helpp.tga", 800, 248, 0, 0},
    {29, "skin\\BGrounds\\AdvEdit.tga", 519, 248, 0, 0},
    {30, "skin\\BGrounds\\AdvEditp.tga", 519, 248, 0, 0},
    {31, "skin\\BGrounds\\SongInfo.tga", 800, 248, 0, 0},
    {32, "skin\\BGrounds\\SongInfop.tga", 800, 248, 0, 0},
    {33, "skin\\BGrounds\\FunVis.tga", 431, 248, 0, 0},
    {34, "skin\\BGrounds\\FunVisp.tga", 431, 248, 0, 0},
    {35, "skin\\BGrounds\\MultiFX.tga", 800, 352, 0, 248},
    {36, "skin\\BGrounds\\MultiFXp.tga", 800, 352, 0, 248},
    {37, "skin\\BGrounds\\InsEExt.tga", 800, 352, 0, 248},
    {38, "skin\\BGrounds\\InsEExtp.tga", 800, 352, 0, 248},
    {39, "skin\\BGrounds\\FunGame.tga", 800, 248, 0, 0},
    {40, "skin\\BGrounds\\FunGamep.tga", 800, 248, 0, 0},
    {41, "skin\\BGrounds\\Mixer.tga", 800, 352, 0, 248},
    {42, "skin\\BGrounds\\Mixerp.tga", 800, 352, 0, 248},
    {43, "skin\\BGrounds\\Message.tga", 256, 100, 280, 200},
    {44, "skin\\BGrounds\\Messagep.tga", 256, 100, 280, 200},
    {45, "skin\\Misc\\loopini.tga", 19, 263, -1, 248},
    {46, "skin\\Misc\\loopfin.tga", 19, 263, -1, 248},
    {48, "skin\\BGrounds\\Zap.tga", 256, 100, 280, 200},
    {49, "skin\\BGrounds\\Zapp.tga", 256, 100, 280, 200},
    {50, "skin\\Misc\\eloopini.tga", 5, 107, -1, -1},
    {51, "skin\\Misc\\eloopfin.tga", 5, 107, -1, -1},
    {52, "skin\\Misc\\esustain.tga", 5, 107, -1, -1},
    {53, "skin\\Misc\\epoint2.tga", 7, 7, -1, -1},
    {54, "skin\\Misc\\epoint.tga", 9, 9, -1, -1},
    {55, "skin\\BGrounds\\Loading.tga", 252, 60, 280, 280},
    {56, "skin\\Misc\\PatExt.tga", 257, 13, 255, -1},
    {57, "skin\\Misc\\PatExtp.tga", 257, 13, 255, -1},
    {58, "skin\\Misc\\PatVolExt.tga", 130, 13, 118, -1},
    {59, "skin\\Misc\\PatVolExtp.tga", 130, 13, 118, -1},
    {60, "skin\\BGrounds\\ChanEd.tga", 258, 352, 542, 248},
    {61, "skin\\BGrounds\\ChanEdp.tga", 258, 352, 542, 248},
    {62, "skin\\Misc\\PatScroll.tga", 800, 16, 0, 584},
    {63, "skin\\Misc\\PatScrollp.tga", 800, 16, 0, 584},
    {64, "skin\\BGrounds\\Save.tga", 500, 256, 150, 150},
    {65, "skin\\BGrounds\\Savep.tga", 500, 256, 150, 150},
    {66, "skin\\Misc\\RecChnl.tga", 8, 8, -1, 238},
    {67, "skin\\Misc\\RecChnlp.tga", 8, 8, -1, 238},
    {68, "skin\\Misc\\Chmo.tga", 6, 6, -1, 237},
    {69, "skin\\Misc\\Chmop.tga", 6, 6, -1, 237},
    {70, "skin\\Misc\\Synth.tga", 26, 9, 703, -1},
    {71, "skin\\Misc\\Midi.tga", 26, 9, 703, -1},
    {72, "skin\\Misc\\lineV1.tga", 1, 114, -1, 134},
    {73, "skin\\Misc\\lineV2.tga", 2, 46, 231, 0},
    {74, "skin\\Misc\\lineH1.tga", 800, 13, 0, -1},
    {75, "skin\\Misc\\lineH2.tga", 800, 13, 0, -1},
    {76, "skin\\Misc\\lineH3.tga", 800, 13, 0, 417},
    {77, "skin\\Misc\\blackk.tga", 9, 56, -1, 512},
    {78, "skin\\Misc\\whitek.tga", 14, 88, -1, 512},
    {79, "skin\\Misc\\blackkpress.tga", 9, 56, -1, 512},
    {80, "skin\\Misc\\whitekpress.tga", 14, 88, -1, 512},
    {81, "skin\\Misc\\lineV3.tga", 2, 352, -1, 248},
    {82, "skin\\Misc\\cursor.tga", 84, 13, -1, 417},
    {120, "skin\\Misc\\REC.tga", 800, 6, 0, 594},
    {190, "skin\\Buttons\\C1.tga", 9, 16, -1, -1},
    {191, "skin\\Buttons\\MixerDesp.tga", 16, 20, -1, -1},
    {192, "skin\\Misc\\lineH4.tga", 800, 13, 0, -1},
};

// Both packs, built once for the whole file.
struct Packs {
    CarpetaTemporal dir;
    CSuperFile datos;
    CSuperFile skin;
    Packs()
        : datos(dir.Escribe("V@xor.dat", ConstruyePackDatos()).c_str()),
          skin(dir.Escribe("Default.vqs", ConstruyePackSkin()).c_str()) {}
};

Packs& LosPacks() {
    static Packs p;
    return p;
}

struct Decodificada {
    int r = -1, ancho = 0, alto = 0, bits = 0;
    std::vector<uint8_t> pixeles;
    const uint8_t* Pixel(int x, int y) const { return &pixeles[(static_cast<size_t>(y) * ancho + x) * 3]; }
    bool Negro(int x, int y) const {
        const uint8_t* p = Pixel(x, y);
        return p[0] == 0 && p[1] == 0 && p[2] == 0;
    }
};

Decodificada Decodifica(CSuperFile& pack, const char* nombre, bool alpha = false) {
    Decodificada d;
    d.pixeles.assign(kTamBufferGfx, 0xEE);
    d.r = AuxGfxFiles::LoadBitmap_(&pack, nombre, d.ancho, d.alto, d.pixeles.data(), d.bits, alpha);
    if (d.r == 0) d.pixeles.resize(static_cast<size_t>(d.ancho) * d.alto * 3);
    return d;
}

const Imagen* Busca(int id) {
    for (const Imagen& i : kSkin)
        if (i.id == id) return &i;
    return nullptr;
}

}  // namespace

// Every numbered picture: in the skin pack, decodable, of its size, inside the screen where it is
// laid; the pages' pairs differ between the normal and the pressed look.
TEST(DefaultSkin, EveryNumberedPictureIsThereWithItsSize) {
    Packs& p = LosPacks();
    ASSERT_TRUE(p.skin.IsOpen());
    std::set<int> ids;
    for (const Imagen& i : kSkin) {
        SCOPED_TRACE(i.nombre);
        ids.insert(i.id);
        const Decodificada d = Decodifica(p.skin, i.nombre);
        ASSERT_EQ(d.r, 0);
        EXPECT_EQ(d.ancho, i.ancho);
        EXPECT_EQ(d.alto, i.alto);
        EXPECT_EQ(d.bits, 24) << "pictures loaded without a colour key are plain true colour";
        if (i.x >= 0) {
            EXPECT_LE(i.x + d.ancho, 800);
        }
        if (i.y >= 0) {
            EXPECT_LE(i.y + d.alto, 600);
        }
    }
    // Ids 1 to 82 have names except 47 (the data pack's); then 120 and 190 to 192.
    for (int id = 1; id <= 82; ++id)
        if (id != 47) {
            EXPECT_TRUE(ids.count(id)) << id;
        }
    for (int id : {120, 190, 191, 192}) EXPECT_TRUE(ids.count(id)) << id;

    // Backgrounds come in pairs, normal then pressed: same size, different look.
    int pares = 0;
    for (const Imagen& i : kSkin) {
        const std::string nombre = i.nombre;
        const Imagen* pulsado = Busca(i.id + 1);
        if (!pulsado || nombre.compare(0, 14, "skin\\BGrounds\\") != 0) continue;
        if (pulsado->nombre != nombre.substr(0, nombre.size() - 4) + "p.tga") continue;
        ++pares;
        SCOPED_TRACE(i.nombre);
        const Decodificada a = Decodifica(p.skin, i.nombre);
        const Decodificada b = Decodifica(p.skin, pulsado->nombre);
        EXPECT_EQ(a.ancho, b.ancho);
        EXPECT_EQ(a.alto, b.alto);
        EXPECT_NE(a.pixeles, b.pixeles);
    }
    EXPECT_EQ(pares, 25);
}

// The sizes fit what the shell and the pages do with them.
TEST(DefaultSkin, PianoKeysFitTheInstrumentEditor) {
    Packs& p = LosPacks();
    const Decodificada fondo = Decodifica(p.skin, "skin\\BGrounds\\InstrEd.tga");
    const Decodificada blanca = Decodifica(p.skin, "skin\\Misc\\whitek.tga");
    const Decodificada negra = Decodifica(p.skin, "skin\\Misc\\blackk.tga");
    ASSERT_EQ(fondo.r, 0);
    ASSERT_EQ(blanca.r, 0);
    ASSERT_EQ(negra.r, 0);
    // 56 white keys copied at x = 8 + 14 i, y = 264, black ones at 17 + 14 i.
    EXPECT_EQ(blanca.ancho, 14) << "white keys touch without gaps or overlap";
    EXPECT_LE(8 + 14 * 55 + blanca.ancho, fondo.ancho);
    EXPECT_LE(264 + blanca.alto, fondo.alto);
    EXPECT_LE(17 + 14 * 54 + negra.ancho, 8 + 14 * 56) << "the last black key stays on the keyboard";
    EXPECT_LT(negra.alto, blanca.alto);
    // A black key, laid at 17 + 14 i, covers the boundary of its two white keys (x = 22 + 14 i).
    EXPECT_GT(17 + negra.ancho, 22);
    // The digits printed on the keys (8 x 8 font) sit on them.
    EXPECT_LE(550 - 512 + 8, negra.alto);
    EXPECT_LE(582 - 512 + 8, blanca.alto);
}

TEST(DefaultSkin, KnobsAreSixtyFourDifferentPictures) {
    Packs& p = LosPacks();
    std::set<std::vector<uint8_t>> vistos;
    for (int i = 0; i < 64; ++i) {
        char nombre[32];
        std::snprintf(nombre, sizeof nombre, "skin\\Buttons\\rw\\%02i.tga", i);
        SCOPED_TRACE(nombre);
        const Decodificada d = Decodifica(p.skin, nombre);
        ASSERT_EQ(d.r, 0);
        EXPECT_EQ(d.ancho, 16);
        EXPECT_EQ(d.alto, 16);
        EXPECT_TRUE(vistos.insert(d.pixeles).second) << "the same picture as an earlier knob";
    }
    char fuera[32];
    std::snprintf(fuera, sizeof fuera, "skin\\Buttons\\rw\\%02i.tga", 64);
    EXPECT_FALSE(p.skin.open(fuera)) << "only 64 positions";
}

TEST(DataPack, PicturesOfTheDataPack) {
    Packs& p = LosPacks();
    ASSERT_TRUE(p.datos.IsOpen());
    const struct {
        const char* nombre;
        int ancho, alto, bits;
    } casos[] = {{"data\\loading.tga", 800, 600, 32}, {"data\\mouse.tga", 11, 20, 32}, {"data\\aboutgfx.tga", 342, 104, 24}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const Decodificada d = Decodifica(p.datos, c.nombre);
        ASSERT_EQ(d.r, 0);
        EXPECT_EQ(d.ancho, c.ancho);
        EXPECT_EQ(d.alto, c.alto);
        EXPECT_EQ(d.bits, c.bits);
    }
    // Id 47 belongs to the data pack only.
    EXPECT_FALSE(p.skin.open("data\\aboutgfx.tga"));
}

// The start picture is loaded plainly and with the mask reversed; the wipe slides the two apart.
// Between them they show every pixel, and each shows a good part of the picture.
TEST(DataPack, StartPictureSplitsIntoTwoHalves) {
    Packs& p = LosPacks();
    const Decodificada llano = Decodifica(p.datos, "data\\loading.tga", false);
    const Decodificada clave = Decodifica(p.datos, "data\\loading.tga", true);
    ASSERT_EQ(llano.r, 0);
    ASSERT_EQ(clave.r, 0);
    int enllano = 0, enclave = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const bool a = !llano.Negro(x, y), b = !clave.Negro(x, y);
            ASSERT_TRUE(a || b) << "pixel (" << x << ", " << y << ") shows in neither load";
            enllano += a;
            enclave += b;
        }
    EXPECT_GT(enllano, 800 * 600 / 4);
    EXPECT_GT(enclave, 800 * 600 / 4);
}

// The pointer's tip is its top-left pixel; what lies around the arrow is masked out.
TEST(DataPack, PointerIsAnArrowOnTransparentGround) {
    Packs& p = LosPacks();
    const Decodificada d = Decodifica(p.datos, "data\\mouse.tga", false);
    ASSERT_EQ(d.r, 0);
    EXPECT_FALSE(d.Negro(0, 0)) << "the outline stays visible";
    EXPECT_FALSE(d.Negro(1, 5));
    EXPECT_TRUE(d.Negro(10, 0));
    EXPECT_TRUE(d.Negro(0, 19));
}

TEST(GeneratedPictures, TwoRunsGiveTheSameBytes) {
    CPackWriter a, b, c, d;
    ASSERT_TRUE(AnyadeImagenesSkin(a));
    ASSERT_TRUE(AnyadeImagenesSkin(b));
    ASSERT_TRUE(AnyadeImagenesDatos(c));
    ASSERT_TRUE(AnyadeImagenesDatos(d));
    EXPECT_EQ(a.Construye(), b.Construye());
    EXPECT_EQ(c.Construye(), d.Construye());
    // Generous bounds on what the build writes.
    EXPECT_LT(ConstruyePackSkin().size(), 26u << 20);
    EXPECT_LT(ConstruyePackDatos().size(), 4u << 20);
}

// The steppers' and scroll buttons' labels: "+" is a cross, "-" its bar alone, so the two
// buttons of a pair look different (the fonts' own '+' is a piece of the key-off bar).
TEST(DefaultSkin, IncrementButtonsShowAPlusAndDecrementButtonsAMinus) {
    Packs& p = LosPacks();
    const struct {
        const char* nombre;
        int ox, oy;            // where the picture lies on the screen
        int xmenos, ymenos;    // the "-" button
        int xmas, ymas;        // the "+" button
        int ancho, alto;
    } casos[] = {
        {"skin\\BGrounds\\DiskOp.tga", 0, 0, 499, 3, 499, 225, 16, 16},  // list up / down
        {"skin\\BGrounds\\Help.tga", 0, 0, 782, 4, 782, 230, 16, 16},    // help scroll
        {"skin\\BGrounds\\InstrEd.tga", 0, 248, 546, 336, 526, 336, 16, 16},  // loop start stepper
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        Decodificada d = Decodifica(p.skin, c.nombre);
        ASSERT_EQ(d.r, 0);
        // The label's pixels: the lightest colour inside the button.
        auto etiqueta = [&](int x0, int y0) {
            std::vector<std::pair<int, int>> v;
            for (int y = 1; y < c.alto - 1; ++y)
                for (int x = 1; x < c.ancho - 1; ++x) {
                    const uint8_t* px = d.Pixel(x0 - c.ox + x, y0 - c.oy + y);
                    if (px[0] > 0xD0 && px[1] > 0xD0 && px[2] > 0xD0) v.push_back({x, y});
                }
            return v;
        };
        const auto menos = etiqueta(c.xmenos, c.ymenos);
        const auto mas = etiqueta(c.xmas, c.ymas);
        ASSERT_FALSE(menos.empty());
        ASSERT_FALSE(mas.empty());
        // "-": one row. "+": the same bar with a stroke through its middle, above and below it.
        std::set<int> filasmenos, filasmas;
        for (auto [x, y] : menos) filasmenos.insert(y);
        for (auto [x, y] : mas) filasmas.insert(y);
        EXPECT_EQ(filasmenos.size(), 1u);
        EXPECT_GE(filasmas.size(), 3u);
        const int barra = *filasmenos.begin();
        EXPECT_TRUE(filasmas.count(barra));
        EXPECT_TRUE(filasmas.count(barra - 1) && filasmas.count(barra + 1));
        EXPECT_GT(mas.size(), menos.size());
    }
}
