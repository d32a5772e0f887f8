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
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_FALSE(r.Salta(1));
    EXPECT_FALSE(r.Ve(100));
}

TEST(Bytes, StringsAreCutToTheirFieldAndAlwaysTerminated) {
    const uint8_t datos[] = {'h', 'e', 'l', 'l', 'o', 0, 'x', 'y', 'z'};
    CLectorBytes r(datos, sizeof datos);
    char s[3];
    EXPECT_TRUE(r.Cadena(s, sizeof s));
    EXPECT_STREQ(s, "he");
    EXPECT_EQ(r.Pos(), 6u);  // the rest of the string was skipped
    char t[8];
    r.Texto(t, sizeof t, 3);
    EXPECT_STREQ(t, "xyz");
    char u[4];
    EXPECT_FALSE(r.Cadena(u, sizeof u));  // no NUL before the end
    EXPECT_STREQ(u, "");
}

TEST(Bytes, WriterPatchesAndWritesFixedFields) {
    CEscritorBytes w;
    w.U32(0);
    w.Texto("abcdef", 4);
    w.Texto("x", 3);
    w.Cadena(nullptr);
    w.U16BE(0x0102);
    w.ParcheaU32(0, 0xAABBCCDD);
    const std::vector<uint8_t> esperado = {0xDD, 0xCC, 0xBB, 0xAA, 'a', 'b', 'c', 'd', 'x', 0, 0, 0, 1, 2};
    EXPECT_EQ(w.Datos(), esperado);
}

class GuardaSeguro : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("vx_bytes_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        destino = (dir / "song.vqm").string();
    }
    void TearDown() override {
        SimulaDiscoLlenoTrasBytes(-1);
        std::filesystem::remove_all(dir);
    }
    std::string Lee() {
        std::ifstream f(destino, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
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
    EXPECT_FALSE(LeeFicheroEntero(destino.c_str(), leido, 299));
    EXPECT_TRUE(leido.empty());
    EXPECT_FALSE(LeeFicheroEntero((dir / "missing").string().c_str(), leido));
}

}  // namespace
