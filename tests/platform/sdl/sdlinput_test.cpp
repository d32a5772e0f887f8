// The SDL input device: key symbol translation, the key queue, repeat counters and the mouse.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <vector>

#include "platform/sdl/sdlinput.h"

namespace {

struct Rango {
    uint32_t primerSimbolo;
    uint32_t ultimoSimbolo;
    int primerCodigo;
};

// Every row of the translation, with the symbols as numbers so a wrong SDL constant shows too.
const Rango kTabla[] = {
    {97, 122, 0},    // a..z
    {48, 57, 26},    // 0..9
    {44, 44, 36},    // comma
    {13, 13, 37},    // return
    {282, 293, 40},  // F1..F12
    {278, 278, 52},  // home
    {279, 279, 53},  // end
    {304, 304, 54},  // left shift
    {303, 303, 55},  // right shift
    {306, 306, 56},  // left ctrl
    {305, 305, 57},  // right ctrl
    {273, 273, 60},  // up
    {274, 274, 61},  // down
    {9, 9, 62},      // tab
    {275, 275, 63},  // right
    {276, 276, 64},  // left
    {32, 32, 65},    // space
    {307, 307, 66},  // right alt
    {308, 308, 67},  // left alt
    {127, 127, 68},  // delete
    {301, 301, 69},  // caps lock
    {8, 8, 70},      // backspace
    {277, 277, 71},  // insert
    {280, 280, 72},  // page up
    {281, 281, 73},  // page down
    {300, 300, 74},  // num lock
    {267, 267, 75},  // keypad /
    {268, 268, 76},  // keypad *
    {269, 269, 77},  // keypad -
    {256, 265, 78},  // keypad 0..9
};

int CodigoEsperado(uint32_t s) {
    for (const Rango& r : kTabla)
        if (s >= r.primerSimbolo && s <= r.ultimoSimbolo) return r.primerCodigo + static_cast<int>(s - r.primerSimbolo);
    return kKeyNoKey;
}

std::unique_ptr<CSDLInput> NuevoDispositivo() {
    // The repeat counters take 2 MB: never on the stack.
    return std::unique_ptr<CSDLInput>(static_cast<CSDLInput*>(CreateInputDevice()));
}

bool TodoLibre(const CInput& in) {
    for (const auto& m : in.repeticion)
        for (const auto& k : m)
            for (uint32_t f : k)
                if (f != CInput::kRepeticionLibre) return false;
    return true;
}

}  // namespace

TEST(TraduceTeclaSDL, EveryMappedRowAndItsEnds) {
    for (const Rango& r : kTabla)
        for (uint32_t s = r.primerSimbolo; s <= r.ultimoSimbolo; ++s)
            EXPECT_EQ(TraduceTeclaSDL(s), r.primerCodigo + static_cast<int>(s - r.primerSimbolo)) << "symbol " << s;
    // The SDL constants themselves, for the rows named in the code.
    EXPECT_EQ(TraduceTeclaSDL(SDLK_a), 0);
    EXPECT_EQ(TraduceTeclaSDL(SDLK_z), 25);
    EXPECT_EQ(TraduceTeclaSDL(SDLK_KP9), 87);
    EXPECT_EQ(TraduceTeclaSDL(SDLK_F12), 51);
}

TEST(TraduceTeclaSDL, UnknownSymbolsAreNoKey) {
    const uint32_t desconocidos[] = {0,     1,     27 /* escape */, 45 /* minus */, 46, 47, 58, 65 /* 'A' */,
                                     96,    123,   255,             266 /* kp . */, 270 /* kp + */, 271, 272,
                                     294,   299,   302,             309,            310, 322, 323, 65535,
                                     65536, 70000, 0x10061 /* 'a' above 16 bits */, 0xFFFFFFFFu};
    for (uint32_t s : desconocidos) EXPECT_EQ(TraduceTeclaSDL(s), kKeyNoKey) << "symbol " << s;
    // No symbol of the 16-bit range gives a code the SDL build does not produce.
    for (uint32_t s = 0; s <= 65535; ++s) {
        const int c = TraduceTeclaSDL(s);
        ASSERT_EQ(c, CodigoEsperado(s)) << "symbol " << s;
        ASSERT_TRUE(c == kKeyNoKey || (c >= 0 && c <= 87 && c != 38 && c != 39 && c != 58 && c != 59)) << s;
    }
}

TEST(CSDLInput, CreatedIdle) {
    auto in = NuevoDispositivo();
    EXPECT_EQ(in->GetXMouse(), 400);
    EXPECT_EQ(in->GetYMouse(), 300);
    EXPECT_FALSE(in->GetMouseButtonLeft());
    EXPECT_FALSE(in->GetMouseButtonRight());
    EXPECT_EQ(in->numteclas, 0);
    EXPECT_EQ(in->GetKeyboard(), 1);
    EXPECT_TRUE(TodoLibre(*in));
}

TEST(CSDLInput, PressAndReleaseInOneFrameGiveTwoEvents) {
    auto in = NuevoDispositivo();
    in->AddKey(SDLK_a, true);
    in->AddKey(SDLK_a, false);
    in->AddKey(SDLK_MINUS, true);
    ASSERT_EQ(in->numteclas, 3);
    CInputKey k;
    in->GetKeyDown(0, &k);
    EXPECT_EQ(k.key, 0);
    EXPECT_TRUE(k.pressed);
    in->GetKeyDown(1, &k);
    EXPECT_EQ(k.key, 0);
    EXPECT_FALSE(k.pressed);
    in->GetKeyDown(2, &k);
    EXPECT_EQ(k.key, kKeyNoKey);
    EXPECT_TRUE(k.pressed);
    // The frame's keyboard step empties the queue; the next frame starts at index 0.
    in->BufferTecladoOjeado();
    EXPECT_EQ(in->numteclas, 0);
    in->AddKey(SDLK_RETURN, false);
    in->GetKeyDown(0, &k);
    EXPECT_EQ(k.key, 37);
    EXPECT_FALSE(k.pressed);
}

TEST(CSDLInput, IndexesOutsideTheQueueLeaveTheRecordUnchanged) {
    auto in = NuevoDispositivo();
    for (int i = 0; i < 5; ++i) in->AddKey(SDLK_b, true);
    for (int indice : {5, 6, -1, 254, 255, 256, 100000, -100000}) {
        CInputKey k;
        k.key = 42;
        k.pressed = false;
        in->GetKeyDown(indice, &k);
        EXPECT_EQ(k.key, 42) << indice;
        EXPECT_FALSE(k.pressed) << indice;
    }
    in->GetKeyDown(0, nullptr);  // no record: nothing to write, no crash
    // After the queue is emptied, index 0 is outside too.
    in->BufferTecladoOjeado();
    CInputKey k;
    k.key = 7;
    in->GetKeyDown(0, &k);
    EXPECT_EQ(k.key, 7);
}

TEST(CSDLInput, FullQueueDropsNewEvents) {
    auto in = NuevoDispositivo();
    for (int i = 0; i < CSDLInput::kMaxEventos; ++i) in->AddKey(static_cast<unsigned short>(SDLK_a + i % 26), true);
    ASSERT_EQ(in->numteclas, 255);
    in->AddKey(SDLK_0, false);  // the 256th event of the frame
    in->AddKey(SDLK_1, false);
    EXPECT_EQ(in->numteclas, 255);
    CInputKey k;
    in->GetKeyDown(254, &k);  // the last kept event, not the dropped ones
    EXPECT_EQ(k.key, 254 % 26);
    EXPECT_TRUE(k.pressed);
    in->BufferTecladoOjeado();
    in->AddKey(SDLK_0, false);
    EXPECT_EQ(in->numteclas, 1);
}

TEST(CSDLInput, CountLeftOutOfRangeByTheShellNeverIndexesOutside) {
    auto in = NuevoDispositivo();
    in->numteclas = 100000;
    in->AddKey(SDLK_a, true);
    EXPECT_EQ(in->numteclas, 100000);
    CInputKey k;
    k.key = 11;
    in->GetKeyDown(300, &k);
    EXPECT_EQ(k.key, 11);
    in->numteclas = -3;
    in->AddKey(SDLK_c, true);
    EXPECT_EQ(in->numteclas, 1);
    in->GetKeyDown(0, &k);
    EXPECT_EQ(k.key, 2);
}

TEST(CSDLInput, RepeatCountersArmAndClearPerKey) {
    auto in = NuevoDispositivo();
    in->AnyadeBufRepTeclado(10, 0, 0, 5);
    in->AnyadeBufRepTeclado(10, 7, 255, 6);
    in->AnyadeBufRepTeclado(255, 3, 17, 7);
    EXPECT_EQ(in->repeticion[0][10][0], 5u);
    EXPECT_EQ(in->repeticion[7][10][255], 6u);
    EXPECT_EQ(in->repeticion[3][255][17], 7u);

    in->BorraBufRepTeclado(10);  // every modifier state and row of key 10, nothing else
    EXPECT_EQ(in->repeticion[0][10][0], CInput::kRepeticionLibre);
    EXPECT_EQ(in->repeticion[7][10][255], CInput::kRepeticionLibre);
    EXPECT_EQ(in->repeticion[3][255][17], 7u);

    in->ResetAllKeys();
    EXPECT_TRUE(TodoLibre(*in));
}

TEST(CSDLInput, RepeatCountersRefuseOutOfRangeIndexes) {
    auto in = NuevoDispositivo();
    const int malos[][3] = {{-1, 0, 0}, {256, 0, 0}, {0, -1, 0}, {0, 8, 0}, {0, 0, -1}, {0, 0, 256}, {1000, 1000, 1000}};
    for (const auto& m : malos) in->AnyadeBufRepTeclado(m[0], m[1], m[2], 1);
    for (int key : {-1, 256, 100000}) in->BorraBufRepTeclado(key);
    EXPECT_TRUE(TodoLibre(*in));
}

TEST(CSDLInput, InitAndResetEmptyTheQueue) {
    auto in = NuevoDispositivo();
    in->AddKey(SDLK_a, true);
    in->AnyadeBufRepTeclado(1, 1, 1, 1);
    in->Init(nullptr, nullptr);
    EXPECT_EQ(in->numteclas, 0);
    EXPECT_TRUE(TodoLibre(*in));
    in->AddKey(SDLK_a, true);
    in->AnyadeBufRepTeclado(1, 1, 1, 1);
    in->Init();
    EXPECT_EQ(in->numteclas, 0);
    EXPECT_TRUE(TodoLibre(*in));
    EXPECT_EQ(SDL_EnableUNICODE(-1), 1);
    SDL_EnableUNICODE(0);
}

TEST(CSDLInput, MouseButtonMasks) {
    auto in = NuevoDispositivo();
    struct Caso {
        uint8_t mascara;
        bool izq, der;
    };
    const Caso casos[] = {
        {0, false, false},
        {SDL_BUTTON(SDL_BUTTON_LEFT), true, false},
        {SDL_BUTTON(SDL_BUTTON_RIGHT), false, true},  // right alone
        {SDL_BUTTON(SDL_BUTTON_MIDDLE), false, false},
        {static_cast<uint8_t>(SDL_BUTTON(SDL_BUTTON_LEFT) | SDL_BUTTON(SDL_BUTTON_RIGHT)), true, true},
        {0xFF, true, true},
    };
    for (const Caso& c : casos) {
        in->PonEstadoRaton(12, 34, c.mascara);
        EXPECT_EQ(in->GetXMouse(), 12);
        EXPECT_EQ(in->GetYMouse(), 34);
        EXPECT_EQ(in->GetMouseButtonLeft(), c.izq) << int(c.mascara);
        EXPECT_EQ(in->GetMouseButtonRight(), c.der) << int(c.mascara);
    }
}

TEST(CSDLInput, MouseStateFromSdlUnderTheDummyDriver) {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_NE(SDL_SetVideoMode(800, 600, 32, SDL_SWSURFACE), nullptr) << SDL_GetError();
    // The dummy driver has no pointer of its own, so warping moves SDL's recorded position.
    SDL_WarpMouse(123, 456);
    auto in = NuevoDispositivo();
    in->SetMouseData(1, 2, true, true);
    in->GetMouseState();
    EXPECT_EQ(in->GetXMouse(), 123);
    EXPECT_EQ(in->GetYMouse(), 456);
    EXPECT_FALSE(in->GetMouseButtonLeft());  // nothing pressed
    EXPECT_FALSE(in->GetMouseButtonRight());
    SDL_Quit();
}

TEST(CSDLInput, EmptyOperationsChangeNothing) {
    auto in = NuevoDispositivo();
    in->AddKey(SDLK_a, true);
    in->SetMouseCursorPos(5, 5);
    in->SetMouseCursorVisible(false);
    unsigned char estado[256] = {};
    in->GetKeybKeys(estado);
    in->Uninit();
    EXPECT_EQ(in->numteclas, 1);
    EXPECT_EQ(in->GetXMouse(), 400);
    for (unsigned char e : estado) EXPECT_EQ(e, 0);
}
