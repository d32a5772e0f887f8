// The engine side of the input module: its own replayer on the silent output, the file it plays,
// and one step of the decode loop. The Win32 glue (the player's record, the callbacks, the
// thread) sits on top; this part is the same in every build, so it runs in the native tests too.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class C_SndPlayer;
class C_Cancion;

namespace VexorWinamp {

constexpr int kFramesBloque = 576;
constexpr int kBytesBloque = kFramesBloque * 4;
// A DSP may give back up to twice the frames it was handed.
constexpr int kBytesMaxBloque = 2 * kBytesBloque;

// What the decode loop needs from the player: its output plug-in and the calls of its record.
class ISalidaReproductor {
public:
    virtual int CanWrite() = 0;
    virtual int IsPlaying() = 0;
    virtual int Write(char* datos, int bytes) = 0;
    virtual void Flush(int ms) = 0;
    virtual int DspActivo() = 0;
    // dsp_dosamples over a 16-bit stereo block at kRate: the frames it holds afterwards.
    virtual int DspMuestras(int16_t* muestras, int frames) = 0;
    // The block handed to both analysers, stamped with its time.
    virtual void AnyadeAnalisis(int16_t* muestras, int ms) = 0;
    // End of file, to the player's main window.
    virtual void FinFichero() = 0;

protected:
    ~ISalidaReproductor() = default;
};

class CModuloVexor {
public:
    // Answers of Prepara, as the player reads them from Play.
    static constexpr int kPreparado = 0;
    static constexpr int kSinFichero = -1;

    // What the decode loop does after a step.
    static constexpr int kSeguir = 0;   // step again at once
    static constexpr int kSalir = -1;   // leave the thread
    // (any other answer: milliseconds to sleep first)

    CModuloVexor() = default;
    ~CModuloVexor();
    CModuloVexor(const CModuloVexor&) = delete;
    CModuloVexor& operator=(const CModuloVexor&) = delete;

    // Creates the replayer on the silent output at kRate; no file is current afterwards.
    void Init();
    // Stops the mixer and destroys the replayer.
    void Quit();
    C_SndPlayer* DamePlayer() { return player; }

    // Play's first steps: a new file is loaded (with its folder as the working folder) and made
    // the song; the same file again restarts it from the start through a seek. kSinFichero when
    // the file cannot be loaded (the song and the file that played before stay current) or when
    // no file has ever loaded. Then the transport starts and the position is 0.
    int Prepara(const char* fichero);

    // One turn of the decode loop (the decode thread only).
    int Paso(ISalidaReproductor& salida);
    // Mixes one block into bloque (kBytesBloque bytes at least): its size in bytes, 0 when the
    // song ended inside it.
    int RenderPCMBlock(int16_t* bloque);

    // Called from the player's thread.
    void PideSeek(int ms) { seek.store(ms < 0 ? 0 : ms); }
    int DamePosicionMs() const;
    int64_t DamePosicionFrames() const { return posicion.load(); }
    bool HaySeekPendiente() const { return seek.load() != -1; }
    // The song a file gave, or null while none has loaded.
    C_Cancion* DameCancion();
    const std::string& DameRutaActual() const { return rutaactual; }
    int DameLongitudMs();
    // The title and length of a playlist entry (an empty or null file: the playing one).
    void InfoFichero(const char* fichero, std::string& titulo, int& longitudms);

private:
    bool CargaFichero(const char* fichero);
    void Busca(int ms);
    // Starts the transport at the player's position on a tick boundary.
    void Arranca();

    C_SndPlayer* player = nullptr;
    std::string rutaactual;
    std::atomic<int> seek{-1};
    // Frames handed to the output since the start, or since the start of the pattern a seek
    // landed on: what the player shows as the position.
    std::atomic<int64_t> posicion{0};
    bool acabada = false;
    int16_t bloque[kBytesMaxBloque / 2] = {};
};

}  // namespace VexorWinamp
