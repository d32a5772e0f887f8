// Per-voice channel filters. Each works in place on one channel of interleaved stereo floats
// (every second value), with its coefficients set each tick from a cut-off in Hz and a second
// knob (resonance or amount).
#pragma once

// Highest resonance (pole radius or feedback) any kind accepts. It is the top of what the
// resonance effect gives; at 1.0 the recursions lose their damping and ring or grow forever.
constexpr float kMaxResonancia = 0.9999f;

// Neutral filter: leaves the data alone and has no names.
class C_FiltroCanal {
public:
    virtual ~C_FiltroCanal() = default;
    // Filters frames values at data[0], data[2], ... data[2 * (frames - 1)].
    virtual void Process(float* data, int frames);
    virtual void SetCutOff(float f);
    virtual void SetQ(float q);
    virtual void Reset();
    // 1 and 2 name the two knobs; any other value names the filter.
    virtual const char* GetName(int which);
    // The kind under which ProcesaLote runs this filter side by side with others of its kind;
    // 0 for a filter that only runs through Process.
    virtual int Lote() const { return 0; }
};

// Runs n filters of one Lote() kind (not 0), filter i over frames values of datos[i] (every
// second value), several at a time in vector lanes. Each gives exactly what its own Process
// would give, state and all.
void ProcesaLote(C_FiltroCanal* const* filtros, float* const* datos, int n, int frames);

// Two-pole low-pass with resonance feedback.
class C_FC_LPF2P : public C_FiltroCanal {
public:
    int Lote() const override { return 1; }
    friend struct Lote1;
    C_FC_LPF2P();
    void Process(float* data, int frames) override;
    void SetCutOff(float f) override;
    void SetQ(float q) override;
    void Reset() override;
    const char* GetName(int which) override;

private:
    void CalculaRealimentacion();

    float cutoff = 500.0f;
    float q = 0.95f;
    float c = 0.0f;    // share of the new value in each pole
    float c1 = 1.0f;   // 1 - c
    float realim = 0.0f;
    float y1 = 0.0f, y2 = 0.0f;
};

// Resonant low-pass (position and velocity).
class C_FC_LPF : public C_FiltroCanal {
public:
    int Lote() const override { return 2; }
    friend struct Lote2;
    C_FC_LPF();
    void Process(float* data, int frames) override;
    void SetCutOff(float f) override;
    void SetQ(float q) override;
    void Reset() override;
    const char* GetName(int which) override;

private:
    float cutoff = 500.0f;
    float q = 0.95f;
    float c = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
};

// The resonant low-pass with its feedback derived from the cut-off and the knob.
class C_FC_LPF2 : public C_FiltroCanal {
public:
    int Lote() const override { return 3; }
    friend struct Lote3;
    C_FC_LPF2();
    void Process(float* data, int frames) override;
    void SetCutOff(float f) override;
    void SetQ(float q) override;
    void Reset() override;
    const char* GetName(int which) override;

private:
    float cutoff = 500.0f;
    float q = 0.95f;
    float cosw = 1.0f;
    float c = 0.0f;
    float realim = 0.01f;
    float s1 = 0.0f, s2 = 0.0f;
};

// Two-pole resonator with unity gain at its centre frequency.
class C_FC_BandPass : public C_FiltroCanal {
public:
    int Lote() const override { return 4; }
    friend struct Lote4;
    C_FC_BandPass();
    void Process(float* data, int frames) override;
    void SetCutOff(float f) override;
    void SetQ(float r) override;
    void Reset() override;
    const char* GetName(int which) override;

private:
    float cutoff = 500.0f;
    float r = 0.95f;
    float cosw = 1.0f;
    float b0 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float y1 = 0.0f, y2 = 0.0f;
};

class C_FC_Notch : public C_FiltroCanal {
public:
    int Lote() const override { return 5; }
    friend struct Lote5;
    C_FC_Notch();
    void Process(float* data, int frames) override;
    void SetCutOff(float f) override;
    void SetQ(float r) override;
    void Reset() override;
    const char* GetName(int which) override;

private:
    float cutoff = 500.0f;
    float r = 0.95f;
    float cosw = 1.0f;
    float a0 = 0.0f, b1 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
};

// One-pole smoother; the cut-off is ignored.
class C_FC_LPF3 : public C_FiltroCanal {
public:
    int Lote() const override { return 6; }
    friend struct Lote6;
    C_FC_LPF3();
    void Process(float* data, int frames) override;
    void SetQ(float a) override;
    void Reset() override;
    const char* GetName(int which) override;

private:
    float a = 0.95f;
    float y = 0.0f;
};

// Second-order all-pass: shifts phase around its frequency, keeps the level.
class C_FC_Allpass : public C_FiltroCanal {
public:
    int Lote() const override { return 7; }
    friend struct Lote7;
    C_FC_Allpass();
    void Process(float* data, int frames) override;
    void SetCutOff(float f) override;
    void SetQ(float r) override;
    void Reset() override;
    const char* GetName(int which) override;

private:
    float cutoff = 500.0f;
    float r = 0.95f;
    float cosw = 1.0f, sinw = 0.0f;
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
};

// DC blocker; no parameters.
class C_FC_DCremoval : public C_FiltroCanal {
public:
    int Lote() const override { return 8; }
    friend struct Lote8;
    void Process(float* data, int frames) override;
    void Reset() override;
    const char* GetName(int which) override;

private:
    float s = 0.0f, m = 0.0f;
};

// Two-band shelving equaliser: SetCutOff sets the low band's knob, SetQ the high band's knob and
// recomputes both shelves. Not one of the voice filters. Flat (0 dB both) as constructed.
class C_FC_LowSelf : public C_FiltroCanal {
public:
    C_FC_LowSelf();
    void Process(float* data, int frames) override;
    void SetCutOff(float v) override;
    void SetQ(float v) override;
    void Reset() override;
    const char* GetName(int which) override;

private:
    struct Biquad {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };
    void CalculaEstantes();

    float valorgraves = 0.0f;
    float gananciagraves = 0.0f;  // dB
    float gananciaagudos = 0.0f;  // dB
    Biquad agudos, graves;
};

// New filter of a voice bank entry: kinds 1..8 as above (1..3 preset to 500 Hz and Q 0.95, as
// a voice builds them), anything else the neutral filter. The caller owns the object.
C_FiltroCanal* CreaFiltroCanal(int kind);
