// The program's own key codes (0..99), their names, and one key event.
#pragma once

constexpr int kNumKeyCodes = 100;
constexpr int kKeyNoKey = 99;  // a key the device does not know

extern char m_aszKeyNames[kNumKeyCodes][256];

// Name of a key code. Codes above 99 are printed as a number into one static buffer that the
// next such call overwrites; negative codes are not key codes and answer "".
const char* GetKeyName(int code);

struct CInputKey {
    int key = kKeyNoKey;
    bool pressed = false;
};
