/*
 * Table-driven checks of Format, which fills percent placeholders in a text from a list of
 * QVariant arguments. Each row is a TFormatCase, and the single FormatTable test body serves two
 * suites: one of conversions that succeed, one where something in the text or arguments does not
 * fit and the placeholder stays as written. FormatArgs, which takes its arguments directly instead
 * of in a list, has a test of its own.
 */
#include "platform/Format.h"

#include <gtest/gtest.h>

#include <QString>
#include <QVariant>

using namespace vxplatform;

namespace {

struct TFormatCase
{
    // Both texts are UTF-8 bytes that the test decodes with fromUtf8, so the expected é is spelled
    // as the two bytes C3 A9.
    const char *Format;
    QVariantList Args;
    const char *Expected;
};

// GoogleTest finds this function by argument-dependent lookup and prints a failing row by its
// format text. It must stay in the namespace of TFormatCase to be found.
void PrintTo(const TFormatCase &ACase, std::ostream *AOut)
{
    *AOut << '"' << ACase.Format << '"';
}

class FormatTable : public ::testing::TestWithParam<TFormatCase>
{
};

TEST_P(FormatTable, ProducesText)
{
    const TFormatCase &c = GetParam();
    EXPECT_EQ(Format(QString::fromUtf8(c.Format), c.Args), QString::fromUtf8(c.Expected));
}

const QString kName = QStringLiteral("FROM");

// Under %u a negative number wraps at the width of its own type: int -1 gives 4294967295,
// qlonglong -1 gives 18446744073709551615. Precision counts digits without the sign, so %.3d turns
// -7 into -007. A star takes its number from the argument before the value. An index also moves
// the position for what follows: "%1:s %s %0:s %s" takes b, goes on to c, jumps back to a and goes
// on to b.
INSTANTIATE_TEST_SUITE_P(
    Conversions, FormatTable,
    ::testing::Values(
        TFormatCase{"plain text", {}, "plain text"},
        TFormatCase{"100%%", {}, "100%"},
        TFormatCase{"%s", {kName}, "FROM"},
        TFormatCase{"%S|%D", {kName, 3}, "FROM|3"},
        TFormatCase{"%d", {-42}, "-42"},
        TFormatCase{"%d", {qlonglong(9000000000LL)}, "9000000000"},
        TFormatCase{"%u", {-1}, "4294967295"},
        TFormatCase{"%u", {qlonglong(-1)}, "18446744073709551615"},
        TFormatCase{"%x", {255}, "FF"},
        TFormatCase{"%x", {-1}, "FFFFFFFF"},
        TFormatCase{"%8.8x", {0x1A2B}, "00001A2B"},
        TFormatCase{"%.3d", {-7}, "-007"},
        TFormatCase{"%5d|%-5d|", {42, 42}, "   42|42   |"},
        TFormatCase{"%-10s|", {kName}, "FROM      |"},
        TFormatCase{"%10s|", {kName}, "      FROM|"},
        TFormatCase{"%.2s", {kName}, "FR"},
        TFormatCase{"%*d|", {6, 12}, "    12|"},
        TFormatCase{"%-*d|", {4, 1}, "1   |"},
        TFormatCase{"%.*f", {1, 2.25}, "2.3"},
        TFormatCase{"%f", {3.14159}, "3.14"},
        TFormatCase{"%f", {2}, "2.00"},
        TFormatCase{"%.0f", {2.5}, "3"},
        TFormatCase{"%g", {0.5}, "0.5"},
        TFormatCase{"%g", {1.5e20}, "1.5E20"},
        TFormatCase{"%n", {1234567.891}, "1,234,567.89"},
        TFormatCase{"%n", {-1234.5}, "-1,234.50"},
        TFormatCase{"%e", {1234.5}, "1.23450000000000E+003"},
        TFormatCase{"%.3e", {-0.00012}, "-1.20E-004"},
        TFormatCase{"%p", {QVariant::fromValue(reinterpret_cast<void *>(0xBEEF))}, "0000BEEF"},
        TFormatCase{"%p", {QVariant::fromValue(static_cast<void *>(nullptr))}, "00000000"},
        TFormatCase{"%s", {12}, "12"},
        TFormatCase{"%s", {QVariant(QChar(0x00E9))}, "\xC3\xA9"},
        // index specifiers, reordering and continuation after an index
        TFormatCase{"%1:s %0:s", {QStringLiteral("a"), QStringLiteral("b")}, "b a"},
        TFormatCase{"%1:s %s %0:s %s", {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                    "b c a b"},
        TFormatCase{" Unexpected token \"%0:s\" at line %1:d, pos %2:d", {QStringLiteral("SELEC"), 3, 14},
                    " Unexpected token \"SELEC\" at line 3, pos 14"},
        TFormatCase{"%0:s%0:s", {QStringLiteral("ab")}, "abab"}));

// Outside input: wrong placeholders stay visible; nothing throws or crashes.
INSTANTIATE_TEST_SUITE_P(
    FaultyInput, FormatTable,
    ::testing::Values(
        TFormatCase{"%s and %s", {kName}, "FROM and %s"},
        TFormatCase{"line %1:d", {QStringLiteral("x")}, "line %1:d"},
        TFormatCase{"line %1:d pos %0:s", {QStringLiteral("x")}, "line %1:d pos x"},
        TFormatCase{"%d", {kName}, "%d"},
        TFormatCase{"%d|%s", {kName, kName}, "%d|FROM"},
        TFormatCase{"%x", {2.5}, "%x"},
        TFormatCase{"%f", {kName}, "%f"},
        TFormatCase{"%p", {kName}, "%p"},
        TFormatCase{"%s", {QVariant()}, "%s"},
        TFormatCase{"%d", {}, "%d"},
        TFormatCase{"%*d", {kName, 1}, "%*d"},
        TFormatCase{"%99:s", {kName}, "%99:s"},
        TFormatCase{"50% off", {}, "50% off"},
        TFormatCase{"ends with %", {}, "ends with %"},
        TFormatCase{"%5", {1}, "%5"},
        TFormatCase{"%.s", {kName}, "%.s"},
        TFormatCase{"%q %s", {kName}, "%q FROM"},
        TFormatCase{"%99999999999d|%s", {1, kName}, "%99999999999d|FROM"},
        TFormatCase{"%*s", {1 << 30, kName}, "%*s"}));

TEST(Format, VariadicConvenience)
{
    int value = 0;
    EXPECT_EQ(FormatArgs(QStringLiteral("%s:%d:%s"), QStringLiteral("a"), 5, "lit"), QStringLiteral("a:5:lit"));
    const QString p = FormatArgs(QStringLiteral("%p"), &value);
    // The address differs between runs and pointer sizes, so only the minimum of eight digits and
    // their upper case can be checked.
    EXPECT_GE(p.size(), 8);
    EXPECT_EQ(p, p.toUpper());
}

} // namespace
