// Sample data (values, length, loop) and the sample header over it, including clones that play
// another sample's data.
#pragma once

#include <cstdint>
#include <vector>

// Values around the data that interpolation may read without bounds tests.
constexpr uint32_t kSampleHuecoAntes = 2;
constexpr uint32_t kSampleHuecoDespues = 6;
// Largest number of values a sample may hold (512 MiB of floats). Lengths read from files are
// checked against it before anything is allocated.
constexpr uint32_t kMaxValoresSample = 0x08000000u;

constexpr uint8_t kLoopNinguno = 0;
constexpr uint8_t kLoopNormal = 1;
constexpr uint8_t kLoopPingPong = 2;

constexpr uint8_t kSampleNormal = 0;
constexpr uint8_t kSampleClon = 1;
constexpr uint8_t kClonSinInstrumento = 255;

class C_SampleData {
public:
    C_SampleData() = default;
    // Clones still reading this block are not left on freed memory: when the block owns values
    // each of them gets its own copy, when it is itself a clone they follow its link.
    ~C_SampleData();
    C_SampleData(const C_SampleData&) = delete;
    C_SampleData& operator=(const C_SampleData&) = delete;

    // Replaces the values (unlinking a clone, which becomes a normal block). A null array gives
    // length zero values. When take is true the array (allocated with new[]) becomes ours or is
    // freed. Returns false, with the block unchanged, when the length is above kMaxValoresSample
    // or memory runs out.
    bool SetData(float* valores, uint32_t longitud, bool stereo, bool take);
    // First value (after the leading spare values), following clone links; null without values.
    float* GetData();
    const float* GetData() const;
    uint32_t GetLenght() const;
    uint8_t GetStereo() const;

    // Own buffer including the spare values; null when the block has none.
    float* DameBuffer() { return buffer; }
    uint32_t DameLongitudPropia() const { return longitud; }
    bool TieneDatosPropios() const { return buffer != nullptr; }

    // Clone link. Enlaza refuses (leaves the block without link and returns false) a source
    // that is this block or that already reads from this block, so links never form a cycle.
    bool Enlaza(C_SampleData* fuente);
    void Desenlaza();
    C_SampleData* DameLink() const { return link; }
    // Frees the own values (a clone keeps its link).
    void LiberaDatos();

    // Loop and clone fields, as stored by the file formats.
    uint32_t usos = 0;  // clones linking here, counted while this block is not a clone itself
    uint32_t loopini = 0;
    uint32_t loopfin = 0;
    uint8_t tipoloop = kLoopNinguno;
    uint8_t tipo = kSampleNormal;
    uint8_t clonsample = 0;
    uint8_t cloninstr = 0;

private:
    const C_SampleData* Raiz() const;

    float* buffer = nullptr;
    uint32_t longitud = 0;
    uint8_t stereo = 0;
    C_SampleData* link = nullptr;
    std::vector<C_SampleData*> dependientes;  // blocks whose link points here
};

class C_Sample {
public:
    C_Sample();
    ~C_Sample();
    C_Sample(const C_Sample&) = delete;
    C_Sample& operator=(const C_Sample&) = delete;

    void PonNombre(const char* nombre);
    const char* GetName() const { return nombre; }
    int GetType() const { return kind; }
    void PonRelNota(int8_t v) { relnota = v; }
    int8_t DameRelNota() const { return relnota; }
    void PonFineTune(int8_t v) { finetune = v; }
    int8_t DameFineTune() const { return finetune; }
    void PonVolumen(uint8_t v) { volumen = v; }
    uint8_t DameVolumen() const { return volumen; }
    void PonPan(uint8_t v) { pan = v; }
    uint8_t DamePan() const { return pan; }
    void PonBitsOriginales(uint8_t v) { bits = v; }
    uint8_t DameBitsOriginales() const { return bits; }

    void PonTipoLoop(uint8_t v) { data->tipoloop = v; }
    uint8_t DameTipoLoop() const { return data->tipoloop; }
    void PonLoopIni(uint32_t v) { data->loopini = v; }
    uint32_t DameLoopIni() const { return data->loopini; }
    void PonLoopFin(uint32_t v) { data->loopfin = v; }
    uint32_t DameLoopFin() const { return data->loopfin; }
    uint8_t GetSampleType() const { return data->tipo; }
    uint8_t GetClonedSample() const { return data->clonsample; }
    uint8_t GetClonedInstr() const { return data->cloninstr; }
    C_SampleData* DameSampleData() { return data; }

    // Selection used by the editing operations: values [start, end).
    void PonSeleccion(uint32_t ini, uint32_t fin, bool on);
    uint32_t DameSelIni() const { return selini; }
    uint32_t DameSelFin() const { return selfin; }
    bool DameSelActiva() const { return selon != 0; }

    // canales: 1 mono, anything else stereo. Returns false (sample unchanged) when refused.
    bool PonMuestra(float* valores, uint32_t longitud, uint8_t canales, bool take);
    float* DameMuestra();
    const float* DameMuestra() const;
    uint32_t DameTamMuestra() const;
    uint8_t DameMonoStereo() const;

    void SetSampleType(uint8_t tipo);
    void SetClonedID(C_Sample* fuente, uint8_t instrumento, uint8_t sample);
    C_SampleData* CreateNEWSampleData();
    void SetNEWSampleData(C_SampleData* nueva);

    void ConvertSignedUnsigned();
    void ConvertIntelMotorola() {}
    void Revisar();

    float* CopySelection(uint32_t& size, uint32_t& canales);
    float* CutSelection(uint32_t& size, uint32_t& canales);
    void PasteSelection(const float* valores, uint32_t size, uint32_t canales);
    void DeleteSelection();
    void CropSelection();

    C_Sample* Duplicar() const;
    bool PuedeGrabarseA8bit() const;
    bool PuedeGrabarseA16bit() const;

    static constexpr int kMaxNombre = 256;

private:
    // Replaces the values by [0, a) + insert + [b, length) of the current ones; false when refused.
    bool Recompone(uint32_t a, uint32_t b, const float* insertar, uint32_t ninsertar);
    void ReiniciaLoopYSeleccion(uint32_t finsel);

    C_SampleData* data;
    int8_t relnota = 0;
    int8_t finetune = 0;
    uint8_t volumen = 0;
    uint8_t pan = 128;
    uint8_t bits = 8;
    char nombre[kMaxNombre] = {};
    int kind = 1;
    uint32_t selini = 0;
    uint32_t selfin = 0;
    uint8_t selon = 0;
};
