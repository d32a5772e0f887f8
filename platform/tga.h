// Picture decoding: a registry of loaders and the TGA readers behind it.
//
// Decoded pictures are 3 bytes a pixel in the file's order blue, green, red, top row first,
// rows without padding.
#pragma once

#include <cstdint>

class CSuperFile;

// The bytes a decode may write at most: the video device's line buffer, 800 x 600 x 4.
constexpr uint32_t kTamBufferGfx = 1920000;

struct GfxFilesInfo {
    CSuperFile* pack = nullptr;  // null: a plain file of that name on disk
    const char* nombre = nullptr;
    int ancho = 0;               // out
    int alto = 0;                // out
    int bits = 0;                // out: 24, or 32 for a picture with a mask
    unsigned char* buffer = nullptr;
    bool alpha = false;
    uint32_t tambuffer = kTamBufferGfx;  // what buffer holds; larger pictures are refused
};

class CGfxFilesLoader {
public:
    static constexpr int kMaxLoaders = 256;

    CGfxFilesLoader();
    virtual ~CGfxFilesLoader();
    CGfxFilesLoader(const CGfxFilesLoader&) = delete;
    CGfxFilesLoader& operator=(const CGfxFilesLoader&) = delete;

    // 0 when this loader decoded the request.
    virtual int _Load(GfxFilesInfo* info);

    // Asks every registered loader in registration order: 0 at the first that decodes, else 1.
    static int Load(GfxFilesInfo* info);

    static CGfxFilesLoader* m_loaders[kMaxLoaders];
    static int m_nloaders;
};

class CGfxFilesTGALoader : public CGfxFilesLoader {
public:
    int _Load(GfxFilesInfo* info) override;
};

class CGfxFiles {
public:
    static int Load(GfxFilesInfo* info) { return CGfxFilesLoader::Load(info); }
};

extern CGfxFilesLoader GfxFiles;
extern CGfxFilesTGALoader GfxFilesTGALoader;

namespace AuxGfxFiles {
// Decodes a picture through the registry into buffer (at most kTamBufferGfx bytes); 0 when
// decoded. On failure width and height are 0.
int LoadBitmap_(CSuperFile* pack, const char* name, int& ancho, int& alto, unsigned char* buffer, int& bits,
                bool alpha);
int LoadBitmap_(CSuperFile* pack, const char* name, int& ancho, int& alto, unsigned char* buffer);
}  // namespace AuxGfxFiles

// Results of the TGA readers.
enum : int {
    kTGAOk = 0,
    kTGANoAbre = 1,        // entry not in the pack, or file not found
    kTGATipo = 2,          // neither uncompressed (2) nor run-length (10) true colour
    kTGAProfundidad = 3,   // not the pixel depth this reader takes
    kTGATamanyo = 4,       // sizes not positive, larger than the buffer, or more than the data holds
};

// 24-bit pictures. Both readers honour the ID field, a colour map that precedes the pixels,
// run-length packets and the picture's origin corner. On failure width and height are 0.
int CargaTGA(CSuperFile* pack, const char* name, int& ancho, int& alto, unsigned char* buffer, int& bits,
             uint32_t tambuffer = kTamBufferGfx);
// 32-bit pictures with a mask. From a pack, black becomes (1, 1, 1) so it stays visible, and a
// pixel with alpha below 128 (with alpha true: above 128) becomes the transparent (0, 0, 0).
// From a plain file only alpha below 128 turns a pixel transparent.
int CargaTGAMask(CSuperFile* pack, const char* name, int& ancho, int& alto, unsigned char* buffer, int& bits,
                 bool alpha, uint32_t tambuffer = kTamBufferGfx);
