// The timer that paces the mixer in the Windows build: one-shot multimedia timer events, re-armed
// after each call, so a call starts one period after the previous one ended.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/sound.h"

class CTimerWinMM : public ITimer {
public:
    CTimerWinMM() = default;
    ~CTimerWinMM() override;
    CTimerWinMM(const CTimerWinMM&) = delete;
    CTimerWinMM& operator=(const CTimerWinMM&) = delete;

    bool Init(ICallback* callback, uint32_t periodo) override;
    // Does nothing while an event is pending, so a Start from the callback keeps the period.
    void Start(uint32_t ms) override;
    // Waits until no event is pending. Called from the callback itself (any code of the mixing
    // pass that switches mixing off) it only asks for the stop: waiting there would never end.
    void Stop() override;
    bool IsOn() override;

    uint32_t Periodo() const { return periodo.load(std::memory_order_relaxed); }
    // Timers with a callback in the process; while any exists the timer resolution is 1 ms.
    static int Contados();

    // The multimedia timer's callback; user is the timer.
    static void __stdcall TimeProc(unsigned int evento, unsigned int mensaje, uintptr_t user, uintptr_t p1,
                                   uintptr_t p2);

private:
    std::atomic<ITimer::ICallback*> callback{nullptr};
    std::atomic<uint32_t> periodo{0};
    std::atomic<unsigned int> evento{0};  // 0: none pending
    std::atomic<bool> parar{false};
    std::atomic<unsigned long> hilollamada{0};  // thread running the callback, 0 outside it
    bool contado = false;
};

// Every Windows sound driver makes its timer here.
ITimer* CreateTimer();
