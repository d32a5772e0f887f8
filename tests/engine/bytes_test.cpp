/*
 * Exercises the byte reader and writer in memory, then the whole-file save and load on a real
 * temporary folder. The reader tests decode hand-written arrays in sequence, so each check depends
 * on the position the previous read left. The file tests share a fixture that gives them a target
 * path, helpers to read it and count folder entries, and a simulated full disk. They judge a save
 * by its return value and by what it leaves on disk: content, mode, links and leftover temporary
 * files.
 */
#include "engine/bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace {

TEST(Bytes, ReaderDecodesBothByteOrdersAndFailsPastTheEnd) {
    // The reads below consume these 16 bytes in order: 2 + 4 + 2 + 4, then "ab" with its NUL,
    // which leaves only 'z'. The float is little-endian too: 00 00 80 3F is 0x3F800000, or 1.0.
    const uint8_t datos[] = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x12, 0x34, 0x00, 0x00, 0x80, 0x3F, 'a', 'b', 0, 'z'};
    CLectorBytes r(datos, sizeof datos);
    EXPECT_EQ(r.U16(), 0x1234);
    EXPECT_EQ(r.U32(), 0x12345678u);
    EXPECT_EQ(r.U16BE(), 0x1234);
    EXPECT_EQ(r.F32(), 1.0f);
    char s[8];
    EXPECT_TRUE(r.Cadena(s, sizeof s));
    EXPECT_STREQ(s, "ab");
    EXPECT_FALSE(r.Fallo());
    EXPECT_EQ(r.U16(), 'z');  // one byte left: the missing one reads as zero
    EXPECT_TRUE(r.Fallo());
    // Failure is sticky: once a read has run past the end, later reads give zero and skips are
    // refused.
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_FALSE(r.Salta(1));
    EXPECT_FALSE(r.Ve(100));
}

TEST(Bytes, StringsAreCutToTheirFieldAndAlwaysTerminated) {
    const uint8_t datos[] = {'h', 'e', 'l', 'l', 'o', 0, 'x', 'y', 'z'};
    CLectorBytes r(datos, sizeof datos);
    // Room for two characters and the NUL, so "hello" is cut to "he" and the call still succeeds.
    char s[3];
    EXPECT_TRUE(r.Cadena(s, sizeof s));
    EXPECT_STREQ(s, "he");
    EXPECT_EQ(r.Pos(), 6u);  // the rest of the string was skipped
    char t[8];
    // A fixed field of three bytes has no NUL in the data; the reader adds the terminator itself.
    // This read also uses up the array, so the next string starts at the end.
    r.Texto(t, sizeof t, 3);
    EXPECT_STREQ(t, "xyz");
    char u[4];
    EXPECT_FALSE(r.Cadena(u, sizeof u));  // no NUL before the end
    EXPECT_STREQ(u, "");
}

TEST(Bytes, WriterPatchesAndWritesFixedFields) {
    CEscritorBytes w;
    // Holds the place of a value known only later; ParcheaU32 overwrites these four bytes at
    // offset 0 without moving the write position.
    w.U32(0);
    w.Texto("abcdef", 4);
    w.Texto("x", 3);
    w.Cadena(nullptr);
    w.U16BE(0x0102);
    w.ParcheaU32(0, 0xAABBCCDD);
    // The three zeros after 'x' have two sources: two pad "x" to its field of 3, and one is the
    // terminator written for the null string. "abcdef" fills its field of 4 with no NUL.
    const std::vector<uint8_t> esperado = {0xDD, 0xCC, 0xBB, 0xAA, 'a', 'b', 'c', 'd', 'x', 0, 0, 0, 1, 2};
    EXPECT_EQ(w.Datos(), esperado);
}

class GuardaSeguro : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        dir = std::filesystem::temp_directory_path() / ("vx_bytes_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        destino = (dir / "song.vqm").string();
    }
    void TearDown() override {
        // The simulated limit outlives the call that set it, so it is lifted here even when a test
        // stops early; otherwise the next test's saves would fail.
        SimulaDiscoLlenoTrasBytes(-1);
        std::filesystem::remove_all(dir);
    }
    std::string Lee() {
        std::ifstream f(destino, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // Counts direct entries of any kind, links and subfolders included, without descending into
    // them.
    size_t Ficheros() { return std::distance(std::filesystem::directory_iterator(dir), {}); }
    std::filesystem::path dir;
    std::string destino;
};

TEST_F(GuardaSeguro, ReplacesTheFileOnlyWhenTheNewOneIsComplete) {
    const std::vector<uint8_t> viejo(100, 'o');
    ASSERT_TRUE(GuardaFicheroSeguro(destino.c_str(), viejo));
    EXPECT_EQ(Lee(), std::string(100, 'o'));

    const std::vector<uint8_t> nuevo(5000, 'n');
    SimulaDiscoLlenoTrasBytes(1000);  // the disk fills up part way
    EXPECT_FALSE(GuardaFicheroSeguro(destino.c_str(), nuevo));
    EXPECT_EQ(Lee(), std::string(100, 'o'));
    EXPECT_EQ(Ficheros(), 1u);  // no temporary file left behind

    SimulaDiscoLlenoTrasBytes(-1);
    EXPECT_TRUE(GuardaFicheroSeguro(destino.c_str(), nuevo));
    EXPECT_EQ(Lee(), std::string(5000, 'n'));
    EXPECT_EQ(Ficheros(), 1u);
}

TEST_F(GuardaSeguro, AFolderThatDoesNotExistFails) {
    const std::vector<uint8_t> d(4, 1);
    EXPECT_FALSE(GuardaFicheroSeguro((dir / "nope" / "x.vqm").string().c_str(), d));
    EXPECT_FALSE(GuardaFicheroSeguro("", d));
    EXPECT_FALSE(GuardaFicheroSeguro(nullptr, d));
}

TEST_F(GuardaSeguro, ReadsWholeFilesWithALimit) {
    const std::vector<uint8_t> d(300, 7);
    ASSERT_TRUE(GuardaFicheroSeguro(destino.c_str(), d));
    std::vector<uint8_t> leido;
    EXPECT_TRUE(LeeFicheroEntero(destino.c_str(), leido));
    EXPECT_EQ(leido, d);
    // One byte under the file's 300. The vector still holds the previous read, so finding it empty
    // shows that a refused read clears its output.
    EXPECT_FALSE(LeeFicheroEntero(destino.c_str(), leido, 299));
    EXPECT_TRUE(leido.empty());
    EXPECT_FALSE(LeeFicheroEntero((dir / "missing").string().c_str(), leido));
}

TEST_F(GuardaSeguro, RemovesWhatKilledSavesOfTheSameTargetLeftBehind) {
    auto crea = [&](const std::string& nombre, size_t tam) {
        std::ofstream(dir / nombre, std::ios::binary) << std::string(tam, 'x');
    };
    // A killed save leaves the full-size temporary file between mkstemp and the rename.
    crea("song.vqm.tmpAb12Zq", 70000);
    crea("song.vqm.tmp000000", 10);
    // Files that only look alike belong to someone else.
    const char* ajenos[] = {"other.vqm.tmpAb12Zq", "song.vqm.tmpAb12", "song.vqm.tmpAb12Zq7", "song.vqm.tmp-b12Zq",
                            "song.vqm.bak", "xsong.vqm.tmpAb12Zq"};
    // Each name misses the pattern in one way: another target, four or seven characters after
    // ".tmp" instead of six, a '-' among them, another suffix, or an extra leading letter.
    for (const char* a : ajenos) crea(a, 5);
    // The name does fit, with six letters after ".tmp"; only being a directory spares it.
    std::filesystem::create_directory(dir / "song.vqm.tmpDIRECT");

    ASSERT_TRUE(GuardaFicheroSeguro(destino.c_str(), std::vector<uint8_t>(10, 'n')));
    EXPECT_FALSE(std::filesystem::exists(dir / "song.vqm.tmpAb12Zq"));
    EXPECT_FALSE(std::filesystem::exists(dir / "song.vqm.tmp000000"));
    for (const char* a : ajenos) EXPECT_TRUE(std::filesystem::exists(dir / a)) << a;
    EXPECT_TRUE(std::filesystem::is_directory(dir / "song.vqm.tmpDIRECT"));
    EXPECT_EQ(Lee(), std::string(10, 'n'));

    // A relative target in the current folder is cleaned the same way.
    crea("song.vqm.tmpQQQQQQ", 3);
    char previo[4096];
    ASSERT_NE(getcwd(previo, sizeof previo), nullptr);
    // The current folder belongs to the whole process, so it is restored before the result is
    // checked.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    const bool ok = GuardaFicheroSeguro("song.vqm", std::vector<uint8_t>(2, 'r'));
    ASSERT_EQ(chdir(previo), 0);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(std::filesystem::exists(dir / "song.vqm.tmpQQQQQQ"));
}

TEST_F(GuardaSeguro, ARefusedOrFailedSaveLeavesNoTemporaryFile) {
    ASSERT_TRUE(GuardaFicheroSeguro(destino.c_str(), std::vector<uint8_t>(10, 'o')));
    SimulaDiscoLlenoTrasBytes(0);
    EXPECT_FALSE(GuardaFicheroSeguro(destino.c_str(), std::vector<uint8_t>(10, 'n')));
    EXPECT_NE(std::string(DameErrorGuardado()), "");
    SimulaDiscoLlenoTrasBytes(-1);
    EXPECT_EQ(Ficheros(), 1u);
    EXPECT_TRUE(GuardaFicheroSeguro(destino.c_str(), std::vector<uint8_t>(10, 'n')));
    // A successful save clears the text left by the failed one.
    EXPECT_STREQ(DameErrorGuardado(), "");
}

TEST_F(GuardaSeguro, RefusesReadOnlyTargetsAndKeepsTheOldMode) {
    namespace fs = std::filesystem;
    ASSERT_TRUE(GuardaFicheroSeguro(destino.c_str(), std::vector<uint8_t>(10, 'o')));
    const struct {
        fs::perms modo;
        bool guarda;
    } casos[] = {
        {fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, false},
        {fs::perms::owner_read, false},
        {fs::perms::owner_read | fs::perms::owner_write, true},
        {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write, true},
        {fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read, true},
    };
    for (const auto& c : casos) {
        fs::permissions(destino, c.modo);
        const std::vector<uint8_t> nuevo(20, c.guarda ? 'g' : 'n');
        EXPECT_EQ(GuardaFicheroSeguro(destino.c_str(), nuevo), c.guarda) << static_cast<int>(c.modo);
        // The mode must survive both outcomes. A file made by mkstemp starts as owner read and
        // write only, so a successful save has to carry the old mode over.
        EXPECT_EQ(fs::status(destino).permissions(), c.modo);
        if (c.guarda) {
            EXPECT_EQ(Lee(), std::string(20, 'g'));
        } else {
            EXPECT_STREQ(DameErrorGuardado(), "The file is read-only");
            EXPECT_NE(Lee(), std::string(20, 'n'));
        }
        EXPECT_EQ(Ficheros(), 1u);
    }
}

TEST_F(GuardaSeguro, SavesThroughALinkToTheFileItPointsAt) {
    namespace fs = std::filesystem;
    fs::create_directory(dir / "real");
    const fs::path real = dir / "real" / "song.vqm";
    std::ofstream(real) << "old";
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real/song.vqm", destino);          // relative, from the link's folder
    fs::create_symlink(dir / "song.vqm", dir / "second");  // a chain of two

    ASSERT_TRUE(GuardaFicheroSeguro((dir / "second").string().c_str(), std::vector<uint8_t>(3, 'n')));
    // Renaming onto the link's own path would replace the link with a plain file, so both links
    // must still be links afterwards.
    EXPECT_TRUE(fs::is_symlink(destino));
    EXPECT_TRUE(fs::is_symlink(dir / "second"));
    EXPECT_EQ(Lee(), "nnn");
    EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Ficheros does not look inside this subfolder, so a leftover temporary file beside the real
    // target has to be counted here.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), {}), 1);

    // A link to a file that does not exist yet creates that file.
    fs::create_symlink("real/new.vqm", dir / "dangling");
    ASSERT_TRUE(GuardaFicheroSeguro((dir / "dangling").string().c_str(), std::vector<uint8_t>(2, 'd')));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
    EXPECT_EQ(fs::file_size(dir / "real" / "new.vqm"), 2u);

    // A loop of links is refused without creating anything.
    fs::create_symlink("loop2", dir / "loop1");
    fs::create_symlink("loop1", dir / "loop2");
    const size_t antes = Ficheros();
    EXPECT_FALSE(GuardaFicheroSeguro((dir / "loop1").string().c_str(), std::vector<uint8_t>(2, 'l')));
    EXPECT_EQ(Ficheros(), antes);
}

}  // namespace
