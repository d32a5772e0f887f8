// The multimedia timer that paces the mixer.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/win/timer_win.h"

namespace {

struct Contador : ITimer::ICallback {
    std::atomic<int> llamadas{0};
    void Call() override { ++llamadas; }
};

// Restarts its own timer with a shorter period from inside the call, as the mixer does.
struct Rearma : ITimer::ICallback {
    ITimer* timer = nullptr;
    std::atomic<int> llamadas{0};
    void Call() override {
        ++llamadas;
        timer->Start(3);
    }
};

// Sits in the call until told to leave.
struct Lenta : ITimer::ICallback {
    std::atomic<bool> dentro{false};
    std::atomic<bool> salida{false};
    std::atomic<int> llamadas{0};
    void Call() override {
        ++llamadas;
        dentro = true;
        ::Sleep(80);
        salida = true;
    }
};

// Stops its own timer from inside the call: waiting there for the call to end would never end.
struct SeDetiene : ITimer::ICallback {
    ITimer* timer = nullptr;
    std::atomic<int> llamadas{0};
    std::atomic<bool> volvio{false};
    void Call() override {
        ++llamadas;
        timer->Stop();
        volvio = true;
    }
};

bool Espera(const std::atomic<bool>& flag, int ms) {
    for (int t = 0; t < ms && !flag; t += 5) ::Sleep(5);
    return flag;
}

}  // namespace

TEST(TimerWinMM, InitWithoutCallbackChangesNothing) {
    const int antes = CTimerWinMM::Contados();
    {
        CTimerWinMM t;
        EXPECT_TRUE(t.Init(nullptr, 10));
        EXPECT_EQ(CTimerWinMM::Contados(), antes);
        EXPECT_FALSE(t.IsOn());
        t.Stop();  // nothing pending: returns at once
        EXPECT_FALSE(t.IsOn());
    }
    Contador c;
    {
        std::unique_ptr<ITimer> t(CreateTimer());
        ASSERT_TRUE(t);
        EXPECT_TRUE(t->Init(&c, 10));
        EXPECT_TRUE(t->Init(&c, 10));  // counted once
        EXPECT_EQ(CTimerWinMM::Contados(), antes + 1);
    }
    EXPECT_EQ(CTimerWinMM::Contados(), antes);
}

TEST(TimerWinMM, TenMillisecondsReArmedGiveAboutAHundredCallsASecond) {
    Contador c;
    CTimerWinMM t;
    ASSERT_TRUE(t.Init(&c, 10));
    t.Start(10);
    EXPECT_TRUE(t.IsOn());
    ::Sleep(1000);
    t.Stop();
    EXPECT_FALSE(t.IsOn());
    const int n = c.llamadas;
    // One period after the end of each call; loose bounds for a loaded machine.
    EXPECT_GE(n, 40);
    EXPECT_LE(n, 105);
    ::Sleep(50);
    EXPECT_EQ(c.llamadas, n);  // nothing after Stop
}

TEST(TimerWinMM, StartWhilePendingKeepsThePeriod) {
    Rearma r;
    CTimerWinMM t;
    r.timer = &t;
    ASSERT_TRUE(t.Init(&r, 10));
    t.Start(10);
    t.Start(3);  // pending: ignored
    EXPECT_EQ(t.Periodo(), 10u);
    ::Sleep(200);
    t.Stop();
    EXPECT_EQ(t.Periodo(), 10u);
    EXPECT_GE(r.llamadas, 3);
    // At 3 ms about 60 calls would have run.
    EXPECT_LE(r.llamadas, 25);
    // Not pending: the next Start takes its period.
    t.Start(20);
    EXPECT_EQ(t.Periodo(), 20u);
    t.Stop();
}

TEST(TimerWinMM, StopFromAnotherThreadWaitsForTheRunningCall) {
    Lenta l;
    CTimerWinMM t;
    ASSERT_TRUE(t.Init(&l, 10));
    t.Start(1);
    ASSERT_TRUE(Espera(l.dentro, 2000));
    std::atomic<bool> salidaAlVolver{false};
    std::thread otro([&] {
        t.Stop();
        salidaAlVolver = l.salida.load();
    });
    otro.join();
    EXPECT_TRUE(salidaAlVolver);
    EXPECT_FALSE(t.IsOn());
    const int n = l.llamadas;
    ::Sleep(100);
    EXPECT_EQ(l.llamadas, n);
}

TEST(TimerWinMM, StopFromInsideTheCallReturnsAndEndsTheTimer) {
    SeDetiene s;
    CTimerWinMM t;
    s.timer = &t;
    ASSERT_TRUE(t.Init(&s, 10));
    t.Start(5);
    ASSERT_TRUE(Espera(s.volvio, 2000));
    for (int i = 0; i < 100 && t.IsOn(); ++i) ::Sleep(5);
    EXPECT_FALSE(t.IsOn());
    ::Sleep(60);
    EXPECT_EQ(s.llamadas, 1);
}

TEST(TimerWinMM, DestroyingARunningTimerStopsIt) {
    Contador c;
    {
        CTimerWinMM t;
        ASSERT_TRUE(t.Init(&c, 5));
        t.Start(5);
        ::Sleep(50);
    }
    const int n = c.llamadas;
    EXPECT_GT(n, 0);
    ::Sleep(60);
    EXPECT_EQ(c.llamadas, n);
}
