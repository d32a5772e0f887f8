/*
 * Holds the table of key names and looks a name up by its code.
 */
#include "platform/keys.h"

#include <cstdio>

// The position in the list is the key code, so the order must not change: "A" is 0, "0" is 26,
// "Enter" is 37 and "No Key" is 99. Codes 88 to 97 have their own number as name.
char m_aszKeyNames[kNumKeyCodes][256] = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
    "T", "U", "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ",",
    "Enter", "Numpad Supr", "Grave", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10",
    "F11", "F12", "Home", "End", "Left Shift", "Right Shift", "Left Control", "Right Control",
    "Left Alt", "Right Alt", "Up", "Down", "Tab", "Right", "Left", "Space", "Alt Gr", "Alt",
    "Delete", "Caps", "Back", "Insert", "Page Up", "Page Down", "NumLock", "Numpad Divide",
    "Numpad Multiply", "Numpad Subtract", "Numpad 0", "Numpad 1", "Numpad 2", "Numpad 3",
    "Numpad 4", "Numpad 5", "Numpad 6", "Numpad 7", "Numpad 8", "Numpad 9", "88", "89", "90",
    "91", "92", "93", "94", "95", "96", "97", "Right Enter", "No Key",
};

const char* GetKeyName(int code) {
    static char numero[256];
    // Tested first, because a negative code would pass the next test and index before the table.
    if (code < 0) return "";
    if (code < kNumKeyCodes) return m_aszKeyNames[code];
    std::snprintf(numero, sizeof numero, "%i", code);
    return numero;
}
