// The keyboard shortcut table: one row per command, the row's number being the command.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kNumShortcuts = 201;
constexpr int kNumShortcutTypes = 10;
constexpr int kLongNombreShortcut = 259;

// Category names, shown by the configuration tools; the dispatcher never looks at them.
extern char m_aszShortcutTypes[kNumShortcutTypes][256];

// Category name n (0 to 9); null for any other n.
const char* GetShortcutTypeName(int n);

struct TShortcutData {
    uint32_t category = 0;  // 0 to 9
    uint32_t key = 0;       // key code 0 to 99
    uint8_t ctrl = 0;       // each modifier must be held (1) or must not be held (0)
    uint8_t alt = 0;
    uint8_t shift = 0;
    uint8_t repeat = 0;     // repeats while its key is held
    uint8_t repeatRec = 0;  // repeats while held, only while recording and not playing
    char name[kLongNombreShortcut] = {};

    // Copies the text, cut to 258 characters; null empties the name.
    void SetName(const char* texto);
};

class TKeybShortcutDataList {
public:
    // Every row cleared, then the defaults written.
    TKeybShortcutDataList();

    // Writes the default row of every command: category, key, modifiers, repeat flags and name.
    void Reset();

    static constexpr int GetNumShortcuts() { return kNumShortcuts; }
    // Row 0 to 200; null for any other row.
    TShortcutData* GetShortcut(int fila);
    const TShortcutData* GetShortcut(int fila) const;

private:
    std::vector<TShortcutData> filas;
};
