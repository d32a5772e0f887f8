// System on Linux: directory listing, working directory, messages and the small services.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include "platform/system.h"

namespace {

// A temporary folder made the working directory for one test, removed afterwards.
class SystemDir : public ::testing::Test {
protected:
    // The old working directory is saved before anything else because TearDown returns to it. A
    // failed ASSERT ends SetUp at once, and GoogleTest then skips the test body but still runs
    // TearDown.
    void SetUp() override {
        ASSERT_NE(getcwd(antes, sizeof antes), nullptr);
        // mkdtemp replaces the six X in place, so the template is a writable array and not a
        // pointer to a literal.
        char plantilla[] = "/tmp/vx_system_XXXXXX";
        ASSERT_NE(mkdtemp(plantilla), nullptr);
        carpeta = plantilla;
        System::SetCurrentDir(carpeta.c_str());
    }
    void TearDown() override {
        // A listing belongs to System and not to the fixture: FindNextFile_ takes no handle. A
        // test that leaves one open, or stops at a failed ASSERT, would otherwise pass it on to
        // the next test.
        System::FindClose();
        // Leave the folder before it is deleted; the next SetUp calls getcwd, which fails in a
        // directory that no longer exists.
        ASSERT_EQ(chdir(antes), 0);
        std::string orden = "rm -rf '" + carpeta + "'";
        ASSERT_EQ(std::system(orden.c_str()), 0);
    }
    // The name is relative, so the file lands in the current working directory. A failed ASSERT
    // here ends only this helper and not the calling test.
    void Fichero(const char* nombre, size_t bytes = 0) {
        FILE* f = std::fopen(nombre, "wb");
        ASSERT_NE(f, nullptr);
        std::string s(bytes, 'x');
        std::fwrite(s.data(), 1, s.size(), f);
        std::fclose(f);
    }
    // Every name the listing gives for a pattern, in order.
    static std::vector<std::string> Lista(const char* patron) {
        std::vector<std::string> v;
        CFileAttribs a;
        // One CFileAttribs is reused for all entries; push_back makes a std::string of each name
        // before the next call overwrites it.
        for (bool ok = System::FindFirstFile_(patron, &a); ok; ok = System::FindNextFile_(&a)) v.push_back(a.nombre);
        System::FindClose();
        return v;
    }
    // The order in which the directory lists its entries.
    static std::vector<std::string> OrdenDirectorio() {
        // Read with readdir and without System, so it gives an independent expected order. That
        // order is not sorted, and it includes "." and "..".
        std::vector<std::string> v;
        DIR* d = opendir(".");
        while (dirent* e = readdir(d)) v.push_back(e->d_name);
        closedir(d);
        return v;
    }

    char antes[4096];
    std::string carpeta;
};

}  // namespace

TEST_F(SystemDir, PatternsMatchCaseSensitiveSubstringsInDirectoryOrder) {
    Fichero("SONG.XM");
    Fichero("a.vqm");
    Fichero("b.vqm.bak");
    Fichero("readme");
    ASSERT_EQ(mkdir("sub", 0755), 0);

    // Taken once all entries exist, because creating another one may change the order in which the
    // directory lists them.
    const std::vector<std::string> orden = OrdenDirectorio();
    // Sorts the expected names by filtering the real listing, so the table may name them in any
    // order: if the directory gives "b.vqm.bak" before "a.vqm", so does the result. A name that
    // isn't in the directory silently drops out.
    auto EnOrden = [&](std::vector<std::string> nombres) {
        std::vector<std::string> v;
        for (const std::string& n : orden)
            if (std::find(nombres.begin(), nombres.end(), n) != nombres.end()) v.push_back(n);
        return v;
    };
    const struct {
        const char* patron;
        std::vector<std::string> nombres;
    } casos[] = {
        {"*.xm", {}},                                // the module's extension is upper case
        {"*.XM", {"SONG.XM"}},
        {"*.vqm", {"a.vqm", "b.vqm.bak"}},           // contained anywhere in the name
        {"*.*", orden},                              // everything, "." and ".." included
        {"*", orden},
        {"readme", {"readme"}},                      // no '*': the exact name
        {"read", {}},
        {"/elsewhere/*.XM", {"SONG.XM"}},            // the folder part is not used
        {"", {}},
    };
    for (const auto& c : casos) EXPECT_EQ(Lista(c.patron), EnOrden(c.nombres)) << '"' << c.patron << '"';
    // "*.*" hands the entries out in the directory's own order, "." wherever it stands.
    EXPECT_EQ(Lista("*.*"), orden);
}

TEST_F(SystemDir, EntriesTellDirectoriesAndSizes) {
    Fichero("five.raw", 5);
    ASSERT_EQ(mkdir("carpeta", 0755), 0);
    CFileAttribs a;
    int vistos = 0;
    for (bool ok = System::FindFirstFile_("*.*", &a); ok; ok = System::FindNextFile_(&a)) {
        ++vistos;
        const std::string n = a.nombre;
        EXPECT_EQ(a.tamalto, 0u) << n;
        if (n == "five.raw") {
            EXPECT_EQ(a.directorio, 0u);
            EXPECT_EQ(a.tambajo, 5u);
        } else {
            // tambajo is checked for the file only, since the size reported for a directory
            // depends on the file system.
            EXPECT_EQ(a.directorio, 1u) << n;  // ".", "..", "carpeta"
        }
    }
    // "five.raw", "carpeta", "." and ".." make four. The count also keeps the test from passing on
    // an empty listing, where the loop body would not run.
    EXPECT_EQ(vistos, 4);
}

TEST_F(SystemDir, ListingRefusesBadCalls) {
    Fichero("a.xm");
    CFileAttribs a;
    EXPECT_FALSE(System::FindNextFile_(&a));  // no listing yet
    EXPECT_FALSE(System::FindFirstFile_(nullptr, &a));
    EXPECT_FALSE(System::FindFirstFile_("*.xm", nullptr));
    EXPECT_FALSE(System::FindFirstFile_("", &a));

    ASSERT_TRUE(System::FindFirstFile_("*.xm", &a));
    EXPECT_STREQ(a.nombre, "a.xm");
    EXPECT_FALSE(System::FindNextFile_(nullptr));
    EXPECT_FALSE(System::FindNextFile_(&a));
    EXPECT_FALSE(System::FindNextFile_(&a));  // stays at the end
    System::FindClose();
    EXPECT_FALSE(System::FindNextFile_(&a));
    System::FindClose();  // twice: harmless

    // A new listing replaces an unfinished one.
    Fichero("b.xm");
    ASSERT_TRUE(System::FindFirstFile_("*.*", &a));
    ASSERT_TRUE(System::FindFirstFile_("*.xm", &a));
    // FindFirstFile_ has already delivered one match, so counting starts at 1 and the loop adds
    // the other of "a.xm" and "b.xm". Had the "*.*" listing continued instead, "." and ".." could
    // be counted too.
    int n = 1;
    while (System::FindNextFile_(&a)) ++n;
    EXPECT_EQ(n, 2);
}

TEST_F(SystemDir, WorkingDirectoryThatIsGoneListsNothing) {
    ASSERT_EQ(mkdir("gone", 0755), 0);
    System::SetCurrentDir("gone");
    // Linux lets a process remove the directory it stands in. The absolute path is needed because
    // the working directory is now "gone" itself. "*.*" matches even "." and ".." elsewhere, so an
    // empty result here shows that nothing is listed.
    ASSERT_EQ(rmdir((carpeta + "/gone").c_str()), 0);
    CFileAttribs a;
    EXPECT_FALSE(System::FindFirstFile_("*.*", &a));
    EXPECT_FALSE(System::FindNextFile_(&a));
}

TEST_F(SystemDir, CurrentDirRoundTripAndShortBuffers) {
    char buf[4096];
    System::GetCurrentDir(sizeof buf, buf);
    char real[4096];
    // The working directory is reported with symbolic links resolved, so the expected path goes
    // through realpath; it would differ from carpeta where /tmp is a link.
    ASSERT_NE(realpath(carpeta.c_str(), real), nullptr);
    EXPECT_STREQ(buf, real);

    ASSERT_EQ(mkdir("sub", 0755), 0);
    System::SetCurrentDir("sub");
    System::GetCurrentDir(sizeof buf, buf);
    EXPECT_EQ(std::string(buf), std::string(real) + "/sub");
    System::SetCurrentDir("no-such-folder");  // stays where it was
    System::SetCurrentDir(nullptr);
    System::GetCurrentDir(sizeof buf, buf);
    EXPECT_EQ(std::string(buf), std::string(real) + "/sub");

    // Filled with 'x' to show which bytes are touched: the first must become the terminator and
    // the last must survive.
    char corto[4] = {'x', 'x', 'x', 'x'};
    EXPECT_FALSE(System::GetCurrentDir(sizeof corto, corto));  // does not fit: empty, nothing beyond
    EXPECT_EQ(corto[0], '\0');
    EXPECT_EQ(corto[3], 'x');
    char nada = 'y';
    // With size 0 there is no room even for a terminator, so the byte must stay as it is.
    EXPECT_FALSE(System::GetCurrentDir(0, &nada));
    EXPECT_EQ(nada, 'y');
    EXPECT_FALSE(System::GetCurrentDir(10, nullptr));
    EXPECT_TRUE(System::GetCurrentDir(sizeof buf, buf));
}

TEST(SystemSdl, MessageBoxWritesTheTextAndANewline) {
    testing::internal::CaptureStdout();
    System::MessageBox_("Can't init sound. Try with other configuration.");
    System::MessageBox_(nullptr);
    // The first newline ends the message; the second is the whole output of the null call, which
    // prints an empty line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't init sound. Try with other configuration.\n\n");
}

TEST(SystemSdl, StriCmpIsExact) {
    const struct {
        const char *a, *b;
        int signo;
    } casos[] = {{"abc", "abc", 0}, {"abc", "ABC", 1}, {"ABC", "abc", -1}, {"a", "ab", -1},
                 {"", "", 0},       {nullptr, "a", -1}, {"a", nullptr, 1}, {nullptr, nullptr, 0}};
    for (const auto& c : casos) {
        const int r = System::StriCmp(c.a, c.b);
        // Only the sign of the result is compared, reduced to -1, 0 or 1: a difference of 32 gives
        // 1 - 0 = 1. Null sorts before any string and equals another null.
        EXPECT_EQ((r > 0) - (r < 0), c.signo) << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
    }
}

TEST(SystemSdl, FixedAnswersAndTheIncrement) {
    EXPECT_EQ(System::GetLogicalDrives(), 0u);
    EXPECT_EQ(System::GetBPPDesktop(), 16);
    // Passes simply by returning; a version that waited for an event would hang here.
    System::WaitMessage();
    long volatile guarda = 0;
    EXPECT_EQ(System::InterlockedIncrement(&guarda), 1);
    EXPECT_EQ(System::InterlockedIncrement(&guarda), 2);
    EXPECT_EQ(guarda, 2);
    EXPECT_EQ(System::InterlockedIncrement(nullptr), 0);
}

TEST(SystemSdl, TickCountFollowsSdlAndSleepWaits) {
    // SDL's tick counter starts with the library, so SDL has to be up before the first reading.
    ASSERT_EQ(SDL_Init(SDL_INIT_TIMER | SDL_INIT_NOPARACHUTE), 0);
    const uint32_t t0 = System::GetTickCount();
    System::Sleep(15);
    const uint32_t t1 = System::GetTickCount();
    // Unsigned subtraction stays right even if the counter wraps between the readings. There is no
    // upper limit, because a busy machine may wake the thread late.
    EXPECT_GE(t1 - t0, 15u);
    EXPECT_LE(t1, SDL_GetTicks());
    SDL_Quit();
}

TEST(SystemSdlDeathTest, ExitEndsWithCodeOne) {
    // The threadsafe style starts the program afresh for the child instead of only forking, so
    // threads left by earlier tests can't disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit happens in the child process, so the test run goes on. Both 0 and 7 must end in
    // code 1: the argument has no effect on the code.
    EXPECT_EXIT(System::exit(0), testing::ExitedWithCode(1), "");
    EXPECT_EXIT(System::exit(7), testing::ExitedWithCode(1), "");
}
