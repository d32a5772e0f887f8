// The input device's base code, through a device with empty operations.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/input.h"

namespace {

class DispositivoPrueba : public CInput {
public:
    void Uninit() override {}
    void SetMouseCursorPos(int, int) override {}
    void SetMouseCursorVisible(bool) override {}
    void ResetAllKeys() override {
        ++reinicios;
        CInput::ResetAllKeys();
    }
    int GetKeyboard() override { return 1; }
    // As the Windows device: the messages stored the mouse; the reading takes the noted changes.
    void GetMouseState() override { AplicaCambiosRaton(); }
    void BufferTecladoOjeado() override { numteclas = 0; }
    void AnyadeBufRepTeclado(int key, int mod, int fila, uint32_t ticks) override { repeticion[mod][key][fila] = ticks; }
    void BorraBufRepTeclado(int) override {}
    void GetKeybKeys(unsigned char*) override {}
    void GetKeyDown(int, CInputKey*) override {}
    void AddKey(unsigned short, bool) override {}

    int reinicios = 0;
};

bool TodoLibre(const CInput& in) {
    for (const auto& m : in.repeticion)
        for (const auto& k : m)
            for (uint32_t f : k)
                if (f != CInput::kRepeticionLibre) return false;
    return true;
}

}  // namespace

TEST(InputBase, StartsWithFreeCountersAndTheMouseMidScreen) {
    auto in = std::make_unique<DispositivoPrueba>();  // the counters take 2 MB: not on the stack
    EXPECT_TRUE(TodoLibre(*in));
    EXPECT_EQ(in->numteclas, 0);
    EXPECT_EQ(in->GetXMouse(), 400);
    EXPECT_EQ(in->GetYMouse(), 300);
    EXPECT_FALSE(in->GetMouseButtonLeft());
    EXPECT_FALSE(in->GetMouseButtonRight());
    CInputKey k;
    EXPECT_EQ(k.key, kKeyNoKey);
    EXPECT_FALSE(k.pressed);
}

TEST(InputBase, InitResetsThroughTheDevicesOwnReset) {
    auto in = std::make_unique<DispositivoPrueba>();
    in->AnyadeBufRepTeclado(5, 7, 255, 1234);
    in->AnyadeBufRepTeclado(0, 0, 0, 1);
    in->numteclas = 3;
    in->Init(nullptr, nullptr);
    EXPECT_EQ(in->reinicios, 1);
    EXPECT_TRUE(TodoLibre(*in));
    EXPECT_EQ(in->numteclas, 0);
}

TEST(InputBase, MouseSetters) {
    auto in = std::make_unique<DispositivoPrueba>();
    in->SetMouseData(10, 20, true, false);
    EXPECT_EQ(in->GetXMouse(), 10);
    EXPECT_EQ(in->GetYMouse(), 20);
    EXPECT_TRUE(in->GetMouseButtonLeft());
    EXPECT_FALSE(in->GetMouseButtonRight());
    in->SetXMouse(-5);
    in->SetYMouse(799);
    in->SetMouseButtonLeft(false);
    in->SetMouseButtonRight(true);
    EXPECT_EQ(in->GetXMouse(), -5);
    EXPECT_EQ(in->GetYMouse(), 799);
    EXPECT_FALSE(in->GetMouseButtonLeft());
    EXPECT_TRUE(in->GetMouseButtonRight());
}

namespace {

// One step of what reaches the device between frames, as the window procedure hands it over
// (each message stores the pointer and buttons, and a press or release is noted), or a frame's
// reading with what it must show.
struct Paso {
    char que;  // 'p' press, 'r' release, 'm' move, 'd' the device's state alone, 'f' frame
    int x, y;
    char boton;  // 'l' or 'r' for a press or release
    bool izq, der;  // a frame: the buttons it shows
};
Paso Pulsa(char boton, int x, int y) { return {'p', x, y, boton, false, false}; }
Paso Suelta(char boton, int x, int y) { return {'r', x, y, boton, false, false}; }
Paso Mueve(int x, int y) { return {'m', x, y, 0, false, false}; }
Paso Frame(bool izq, bool der, int x, int y) { return {'f', x, y, 0, izq, der}; }
// The device stores a state that no noted change led to: the window saw no release (made outside
// it, the pointer not captured), or the release was dropped with the ring full.
Paso Dispositivo(bool izq, bool der, int x, int y) { return {'d', x, y, 0, izq, der}; }

// Runs the steps from rest and checks every frame; answers the presses the frames saw begin (a
// button shown down that the frame before showed up), as the shell counts clicks.
int Recorre(DispositivoPrueba& in, const std::vector<Paso>& pasos) {
    in.DescartaCambiosRaton();
    in.SetMouseData(0, 0, false, false);
    in.GetMouseState();
    bool izq = false, der = false, antesizq = false, antesder = false;
    int pulsaciones = 0, frame = 0;
    for (const Paso& p : pasos) {
        switch (p.que) {
            case 'p':
            case 'r':
                (p.boton == 'l' ? izq : der) = p.que == 'p';
                in.SetMouseData(p.x, p.y, izq, der);
                in.AnotaBoton(p.x, p.y, p.boton == 'r', p.que == 'p');
                break;
            case 'm': in.SetMouseData(p.x, p.y, izq, der); break;
            case 'd':
                izq = p.izq;
                der = p.der;
                in.SetMouseData(p.x, p.y, izq, der);
                break;
            default: {
                SCOPED_TRACE("frame " + std::to_string(++frame));
                in.GetMouseState();
                EXPECT_EQ(in.GetMouseButtonLeft(), p.izq);
                EXPECT_EQ(in.GetMouseButtonRight(), p.der);
                EXPECT_EQ(in.GetXMouse(), p.x);
                EXPECT_EQ(in.GetYMouse(), p.y);
                pulsaciones += (in.GetMouseButtonLeft() && !antesizq) + (in.GetMouseButtonRight() && !antesder);
                antesizq = in.GetMouseButtonLeft();
                antesder = in.GetMouseButtonRight();
            }
        }
    }
    return pulsaciones;
}

}  // namespace

// Every press and release that reaches the device counts, however the frames fall between them:
// each frame takes at most one change per button, in order, where it happened; both buttons'
// changes only when they happened at one place.
TEST(InputBase, EveryClickIsSeenOnceWhateverTheFrameTiming) {
    auto in = std::make_unique<DispositivoPrueba>();
    const struct Caso {
        const char* que;
        std::vector<Paso> pasos;
        int pulsaciones;
    } casos[] = {
        {"press and release before one frame: one click over two frames",
         {Pulsa('l', 10, 20), Suelta('l', 11, 21), Mueve(50, 60), Frame(true, false, 10, 20),
          Frame(false, false, 11, 21), Frame(false, false, 50, 60)},
         1},
        {"two clicks before one frame: two clicks over four frames",
         {Pulsa('l', 10, 20), Suelta('l', 11, 21), Pulsa('l', 30, 40), Suelta('l', 31, 41),
          Frame(true, false, 10, 20), Frame(false, false, 11, 21), Frame(true, false, 30, 40),
          Frame(false, false, 31, 41), Frame(false, false, 31, 41)},
         2},
        {"a frame showing the button held, then a release and a new press: the press is seen",
         {Pulsa('l', 10, 20), Frame(true, false, 10, 20), Suelta('l', 12, 22), Pulsa('l', 14, 24),
          Frame(false, false, 12, 22), Frame(true, false, 14, 24), Frame(true, false, 14, 24),
          Suelta('l', 15, 25), Frame(false, false, 15, 25)},
         2},
        {"the same with the right button",
         {Pulsa('r', 10, 20), Frame(false, true, 10, 20), Suelta('r', 12, 22), Pulsa('r', 14, 24),
          Frame(false, false, 12, 22), Frame(false, true, 14, 24), Suelta('r', 15, 25),
          Frame(false, false, 15, 25)},
         2},
        {"left and right held together, pressed and released at one place: both in one frame",
         {Pulsa('l', 10, 20), Pulsa('r', 10, 20), Suelta('r', 10, 20), Suelta('l', 10, 20),
          Frame(true, true, 10, 20), Frame(false, false, 10, 20), Frame(false, false, 10, 20)},
         2},
        {"left and right held together, pressed and released at different places: a frame each",
         {Pulsa('l', 10, 20), Pulsa('r', 30, 40), Suelta('r', 31, 41), Suelta('l', 11, 21),
          Frame(true, false, 10, 20), Frame(true, true, 30, 40), Frame(true, false, 31, 41),
          Frame(false, false, 11, 21)},
         2},
        {"a left click, then a right click elsewhere: the left release is shown where it was made",
         {Pulsa('l', 10, 20), Suelta('l', 11, 21), Pulsa('r', 30, 40), Suelta('r', 31, 41),
          Frame(true, false, 10, 20), Frame(false, false, 11, 21), Frame(false, true, 30, 40),
          Frame(false, false, 31, 41)},
         2},
        {"a frame showing the left button held, then its release and a right press elsewhere",
         {Pulsa('l', 400, 300), Frame(true, false, 400, 300), Suelta('l', 400, 300), Mueve(10, 10),
          Pulsa('r', 10, 10), Frame(false, false, 400, 300), Frame(false, true, 10, 10), Suelta('r', 10, 10),
          Frame(false, false, 10, 10)},
         2},
        {"a left release and a right press at one place: one frame",
         {Pulsa('l', 10, 20), Frame(true, false, 10, 20), Suelta('l', 30, 40), Pulsa('r', 30, 40),
          Frame(false, true, 30, 40), Suelta('r', 30, 40), Frame(false, false, 30, 40)},
         2},
        {"a held drag follows the pointer and ends where it was let go",
         {Pulsa('l', 10, 20), Mueve(100, 120), Frame(true, false, 10, 20), Mueve(200, 220),
          Mueve(300, 320), Frame(true, false, 300, 320), Suelta('l', 310, 330), Mueve(400, 420),
          Frame(false, false, 310, 330), Frame(false, false, 400, 420)},
         1},
        {"a press repeated while shown down is no new change",
         {Pulsa('l', 10, 20), Frame(true, false, 10, 20), Pulsa('l', 30, 40), Frame(true, false, 30, 40)},
         1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        EXPECT_EQ(Recorre(*in, c.pasos), c.pulsaciones);
    }
}

// With nothing waiting, a reading shows the device's own state: a button shown down whose release
// never came as a change (the window did not see it, or the ring had no room for it) ends there.
TEST(InputBase, WithNothingWaitingTheDevicesStateEndsAButtonLeftDown) {
    auto in = std::make_unique<DispositivoPrueba>();
    std::vector<Paso> lleno = {Pulsa('l', 1, 1), Frame(true, false, 1, 1)};
    // A release, then presses and releases in turn, one more than the ring keeps: the last
    // change, a release, is dropped, and the last one kept is a press.
    for (int i = 0; i <= CInput::kMaxCambiosRaton; i++)
        lleno.push_back(i % 2 == 0 ? Suelta('l', 100 + i, 100) : Pulsa('l', 100 + i, 100));
    for (int i = 0; i < CInput::kMaxCambiosRaton; i++) lleno.push_back(Frame(i % 2 != 0, false, 100 + i, 100));
    lleno.push_back(Frame(false, false, 100 + CInput::kMaxCambiosRaton, 100));
    const struct Caso {
        const char* que;
        std::vector<Paso> pasos;
        int pulsaciones;
    } casos[] = {
        {"a release made outside the window: the pointer comes back with the button up",
         {Pulsa('l', 10, 20), Frame(true, false, 10, 20), Dispositivo(false, false, 0, 599),
          Frame(false, false, 0, 599), Frame(false, false, 0, 599)},
         1},
        {"the right button, released outside the window while the left stays held",
         {Pulsa('l', 10, 20), Pulsa('r', 10, 20), Frame(true, true, 10, 20), Dispositivo(true, false, 799, 5),
          Frame(true, false, 799, 5)},
         2},
        {"a release dropped with the ring full", lleno, 1 + CInput::kMaxCambiosRaton / 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        EXPECT_EQ(Recorre(*in, c.pasos), c.pulsaciones);
    }
}

// More changes than the device keeps before a frame: the ones kept are shown in turn, and once
// they are all shown the frame shows the device's state again, never a button stuck down.
TEST(InputBase, ChangesBeyondWhatIsKeptLeaveNothingStuck) {
    auto in = std::make_unique<DispositivoPrueba>();
    in->SetMouseData(0, 0, false, false);
    for (int i = 0; i < CInput::kMaxCambiosRaton + 1; i++)
        in->AnotaBoton(i, i, false, i % 2 == 0);  // the last press is the one dropped
    EXPECT_EQ(in->DameCambiosRaton(), CInput::kMaxCambiosRaton);
    int pulsaciones = 0;
    bool antes = false;
    for (int i = 0; i < CInput::kMaxCambiosRaton; i++) {
        in->GetMouseState();
        pulsaciones += in->GetMouseButtonLeft() && !antes;
        antes = in->GetMouseButtonLeft();
    }
    EXPECT_EQ(pulsaciones, CInput::kMaxCambiosRaton / 2);
    in->GetMouseState();
    EXPECT_FALSE(in->GetMouseButtonLeft());
    EXPECT_EQ(in->GetXMouse(), 0);
}

// Changes noted while no frame read the mouse, up to the reading that resumes, are not shown; the
// ones after it are.
TEST(InputBase, ChangesNotedWhileTheMouseIsNotReadAreDropped) {
    auto in = std::make_unique<DispositivoPrueba>();
    in->SetMouseData(0, 0, false, false);
    in->GetMouseState();
    auto clic = [&](int x, int y) {
        in->SetMouseData(x, y, true, false);
        in->AnotaBoton(x, y, false, true);
        in->SetMouseData(x, y, false, false);
        in->AnotaBoton(x, y, false, false);
    };
    clic(10, 20);
    in->DescartaCambiosRaton();  // a frame that does not read the mouse
    clic(30, 40);
    in->SetMouseData(70, 80, false, false);
    in->GetMouseState();  // reading resumes
    EXPECT_FALSE(in->GetMouseButtonLeft());
    EXPECT_EQ(in->GetXMouse(), 70);
    EXPECT_EQ(in->GetYMouse(), 80);
    clic(50, 60);
    in->GetMouseState();
    EXPECT_TRUE(in->GetMouseButtonLeft());
    EXPECT_EQ(in->GetXMouse(), 50);
}
