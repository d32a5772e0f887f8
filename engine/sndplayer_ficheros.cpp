// The replayer's load chains and its song save: which reader or writer handles which file.

#include <memory>

#include "engine/loaders.h"
#include "engine/m3loader.h"
#include "engine/mod.h"
#include "engine/render.h"
#include "engine/samplefiles.h"
#include "engine/sndplayer.h"
#include "engine/xm.h"
#include "platform/log.h"

namespace {

// Empty text is dropped, so callers can pass a reader's DameError() without first asking whether
// anything went wrong. The record itself is optional.
void Anota(TLoaderModsError* err, const char* texto) {
    if (err && texto && *texto) err->Anyade(texto);
}

}  // namespace

// newChunks is written on success alone; after a null return it still holds what the caller put
// there.
C_Cancion* C_SndPlayer::LoadSong(const char* path, bool& newChunks, TLoaderModsError* err) {
    Log.printf("* Trying Load Song (%s)\n", path ? path : "");
    if (!path) {
        Anota(err, "No file name was given");
        return nullptr;
    }
    // The rate has to be set while m3 still owns the reader: moving it into the chain leaves m3
    // empty.
    auto m3 = std::make_unique<C_LoaderM3>();
    m3->PonSampleRate(mixer.DameHz());
    std::unique_ptr<C_LoaderMods> cadena[] = {std::move(m3), std::make_unique<C_LoaderXM>(),
                                              std::make_unique<C_LoaderMOD>()};
    for (auto& loader : cadena) {
        if (!loader->Is(path)) continue;
        // The first reader that knows the file has the only say: a failure is not passed on.
        C_Cancion* song = loader->Load(path, err);
        if (!song) {
            // The general message goes in when the reader recorded nothing, so a specific reason
            // is not followed by a vague one.
            if (err && err->count == 0) err->Anyade("The song file could not be loaded");
            return nullptr;
        }
        newChunks = loader->NEWChunksFound();
        song->Revisar();
        return song;
    }
    Log.printf("\t- Song format not supported\n");
    Anota(err, "Song format not supported");
    return nullptr;
}

C_Sample* C_SndPlayer::LoadSample(const char* path, bool tune, TLoaderModsError* err) {
    Log.printf("* Trying Load Sample (%s)\n", path ? path : "");
    C_LoaderWAV wav;
    C_LoaderIFF iff;
    C_LoaderSMP smp;
    C_Sample* sample = nullptr;
    // Tells two failures apart: still null below means no reader knew the file, while a reader
    // with a null sample has already had its own error noted.
    C_LoaderSamples* loader = nullptr;
    // The first reader that knows the file has the only say, as for songs.
    if (path && wav.Is(path)) {
        loader = &wav;
        sample = wav.Load(path);
        Anota(err, wav.DameError());
    } else if (path && iff.Is(path)) {
        loader = &iff;
        sample = iff.Load(path);
        Anota(err, iff.DameError());
    } else if (path && smp.Is(path)) {
        loader = &smp;
        sample = smp.Load(path);
        Anota(err, smp.DameError());
    }
    if (!loader) {
        Log.printf("\t- Sample format not supported\n");
        Anota(err, "Sample format not supported");
        return nullptr;
    }
    if (!sample) return nullptr;
    int8_t relnota = 0, finetune = 0;
    // Without tune, or when the rate gives no tuning, the sample keeps the pitch values its reader
    // set.
    if (tune && AfinacionDeFrecuencia(loader->GetFreq(), relnota, finetune)) {
        sample->PonRelNota(relnota);
        sample->PonFineTune(finetune);
    }
    sample->Revisar();
    return sample;
}

C_Instrumento* C_SndPlayer::LoadInstrument(const char* path, TLoaderModsError* err) {
    Log.printf("* Trying Load Instrument (%s)\n", path ? path : "");
    if (!path) {
        Anota(err, "No file name was given");
        return nullptr;
    }
    C_LoaderM3 m3;
    m3.PonSampleRate(mixer.DameHz());
    C_Instrumento* ins = m3.LoadInstrument(path);
    // There is no Is() test here, unlike for songs: a null result from the native reader is what
    // sends the file on to the XI reader.
    if (!ins) {
        C_LoaderXI xi;
        if (xi.Is(path)) {
            ins = xi.Load(path);
            Anota(err, xi.DameError());
        }
    }
    if (!ins) {
        Log.printf("\t- Instrument format not supported\n");
        // An XI error noted above stays as the reason; this text covers the case where neither
        // reader left one.
        if (err && err->count == 0) err->Anyade("Instrument format not supported");
        return nullptr;
    }
    ins->Revisar();
    return ins;
}

int C_SndPlayer::SaveSong(const char* path, unsigned char format, void* data) {
    C_SaverMods saver;
    return saver.Save(path, format, cancion, data);
}
