/*
 * Checks that GetKeyName gives printable text for any int: a table name, the number itself in a
 * shared buffer for codes above the table, or an empty string for negative ones.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "platform/keys.h"

TEST(KeyNames, NamedCodes) {
    const struct {
        int code;
        const char* nombre;
    } casos[] = {{0, "A"},        {25, "Z"},     {26, "0"},          {35, "9"},   {36, ","},
                 {37, "Enter"},   {40, "F1"},    {51, "F12"},        {65, "Space"}, {87, "Numpad 9"},
                 {88, "88"},      {97, "97"},    {98, "Right Enter"}, {99, "No Key"}};
    for (const auto& c : casos) EXPECT_STREQ(GetKeyName(c.code), c.nombre) << c.code;
    EXPECT_EQ(kKeyNoKey, 99);
}

TEST(KeyNames, EveryTableNameIsATerminatedNonEmptyString) {
    for (int i = 0; i < kNumKeyCodes; ++i) {
        EXPECT_GT(std::strlen(GetKeyName(i)), 0u) << i;
        EXPECT_LT(strnlen(m_aszKeyNames[i], 256), 256u) << i;
    }
}

TEST(KeyNames, CodesAboveTheTableShareOneBuffer) {
    const char* cien = GetKeyName(100);
    EXPECT_STREQ(cien, "100");
    const char* otro = GetKeyName(123);
    EXPECT_STREQ(otro, "123");
    EXPECT_STREQ(cien, "123");  // the next such call overwrote it
    // The longest number an int can give: ten digits and a terminator must fit the shared buffer.
    EXPECT_STREQ(GetKeyName(INT_MAX), "2147483647");
}

TEST(KeyNames, NegativeCodesAreNotKeys) {
    // Negative codes must be caught before they index the table.
    for (int code : {-1, -100, INT_MIN}) EXPECT_STREQ(GetKeyName(code), "") << code;
}
