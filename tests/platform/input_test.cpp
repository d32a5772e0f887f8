// The input device's base code, through a device with empty operations.
#include <gtest/gtest.h>

#include <memory>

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
    void GetMouseState() override {}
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

// The press noted between frames, as both devices' readings apply it after storing what they
// read (here the reading changes nothing but the noted press).
TEST(InputBase, ANotedPressIsSeenOnceWhereItWasMade) {
    auto in = std::make_unique<DispositivoPrueba>();
    struct Caso {
        const char* que;
        struct Pulsacion {
            int x, y;
            bool izq, der;
        } pulsaciones[2];
        int n;
        bool izq, der;
        int x, y;
    };
    const Caso casos[] = {
        {"left", {{10, 20, true, false}}, 1, true, false, 10, 20},
        {"right", {{30, 40, false, true}}, 1, false, true, 30, 40},
        {"a second press keeps the first's place", {{10, 20, true, false}, {50, 60, false, true}}, 2, true, true, 10, 20},
        {"no button: nothing noted", {{10, 20, false, false}}, 1, false, false, 700, 500},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        in->SetMouseData(700, 500, false, false);
        for (int i = 0; i < c.n; i++) {
            const auto& p = c.pulsaciones[i];
            in->AnotaPulsacion(p.x, p.y, p.izq, p.der);
        }
        in->AplicaPulsacionAnotada();
        EXPECT_EQ(in->GetMouseButtonLeft(), c.izq);
        EXPECT_EQ(in->GetMouseButtonRight(), c.der);
        EXPECT_EQ(in->GetXMouse(), c.x);
        EXPECT_EQ(in->GetYMouse(), c.y);
        // Only once: the next reading shows the state the device last stored, whether it stored
        // it again (as SDL's reading does) or not (as the window procedure, only on a message).
        in->AplicaPulsacionAnotada();
        EXPECT_FALSE(in->GetMouseButtonLeft() || in->GetMouseButtonRight());
        EXPECT_EQ(in->GetXMouse(), 700);
        EXPECT_EQ(in->GetYMouse(), 500);
        in->AnotaPulsacion(1, 1, c.izq, c.der);
        in->AplicaPulsacionAnotada();
        in->SetMouseData(3, 4, false, false);
        in->AplicaPulsacionAnotada();
        EXPECT_FALSE(in->GetMouseButtonLeft() || in->GetMouseButtonRight());
        EXPECT_EQ(in->GetXMouse(), 3);
    }
    // A button still held keeps its state: the noted press adds, never takes away.
    in->SetMouseData(1, 2, true, true);
    in->AnotaPulsacion(5, 6, true, false);
    in->AplicaPulsacionAnotada();
    EXPECT_TRUE(in->GetMouseButtonLeft() && in->GetMouseButtonRight());
}
