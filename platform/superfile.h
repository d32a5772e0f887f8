// Packs: one read-only file holding many named files (the data pack and the skins).
//
// Layout, little-endian, no signature: u32 entry count n, then n records of 38 bytes (a name of
// 30 bytes, NUL-padded, without terminator when it fills all 30; u32 offset of the data from the
// start of the pack; u32 size), then the data wherever the records point.
#pragma once

#include <cstdint>
#include <cstdio>

class CSuperFile {
public:
    static constexpr int kLargoNombre = 30;
    static constexpr int kTamRegistro = 38;
    static constexpr int kTamLineaPorDefecto = 10000;

    struct Entrada {
        char nombre[kLargoNombre];  // not terminated when the name fills the field
        uint32_t offset;
        uint32_t fin;               // offset + size
    };

    // Opens the pack. When the file cannot be opened, or its directory does not fit the file
    // (count too large for the file, truncated table, an entry whose data lies past the end),
    // the pack is refused: `file` is null and the directory is empty.
    explicit CSuperFile(const char* path);
    ~CSuperFile();
    CSuperFile(const CSuperFile&) = delete;
    CSuperFile& operator=(const CSuperFile&) = delete;

    // Makes the first entry whose name equals name (compared in its first 30 characters) the
    // open entry. False leaves the previous entry open.
    bool open(const char* name);
    // 1 and size bytes of the open entry; 0 without reading when they would pass its end. The
    // cursor moves even for a refused read, so the rest of the entry is refused too until the
    // next open.
    int read(void* buffer, uint32_t size);
    // One text line (up to and including its line feed, at most n - 1 characters, always
    // terminated), never reaching past the open entry. 1 while a line was read inside the entry,
    // 0 at its end (buffer then empty).
    int readline(char* buffer);
    int readline(char* buffer, int n);
    // Size of the open entry.
    uint32_t filesize();

    bool IsOpen() const { return file != nullptr; }
    int DameNumEntradas() const { return numentradas; }
    // Directory record i, or null out of range.
    const Entrada* DameEntrada(int i) const;
    uint32_t DameCursor() const { return cursor; }

    FILE* file = nullptr;
    uint32_t cursor = 0;
    uint32_t fin = 0;
    uint32_t inicio = 0;
    Entrada* directorio = nullptr;
    int numentradas = 0;

private:
    void Rechaza();
};
