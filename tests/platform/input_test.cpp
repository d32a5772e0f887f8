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
