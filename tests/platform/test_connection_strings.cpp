// The connection-string splitter the ODBC connection and the demo's
// connection factories share: keys and values, braces, parts without "=",
// and where each part and value sit in the text.

#include "platform/ConnectionStrings.h"

#include <gtest/gtest.h>

using namespace vxplatform;

namespace {

// Each part as "key=value" ("key" alone without "="), joined by "|".
QString Parts(const QString &AText)
{
    QStringList result;
    for (const TConnectionStringPart &p : SplitConnectionString(AText))
        result << (p.HasValue ? p.Key + QLatin1Char('=') + p.Value : p.Key);
    return result.join(QLatin1Char('|'));
}

TEST(ConnectionStringParts, SplitsKeysAndValues)
{
    const struct {
        const char *Text;
        const char *Parts;
    } cases[] = {
        {"", ""},
        {"Driver={SQLite3};Database=a.db", "Driver=SQLite3|Database=a.db"},
        {" UID = me ; PWD = x ;", "UID=me|PWD=x"},
        {"PWD={a;b}}c};Server=h", "PWD=a;b}c|Server=h"},
        {"PWD= {x y} ;Port=1", "PWD=x y|Port=1"},
        {"DSN=a;Trusted;Port=5", "DSN=a|Trusted|Port=5"},
        {"abc;PWD=x", "abc|PWD=x"},
        {"Empty=;Next=1", "Empty=|Next=1"},
        {"A=1=2", "A=1=2"},
        {"Open={unclosed", "Open=unclosed"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Parts(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Parts)) << c.Text;
}

TEST(ConnectionStringParts, PartsAndValuesKnowWhereTheyAre)
{
    const QString text = QStringLiteral("UID=me; PWD= {s;e} ;Flag;Port=5");
    const QList<TConnectionStringPart> parts = SplitConnectionString(text);
    ASSERT_EQ(parts.size(), 4);
    QStringList whole, values;
    for (const TConnectionStringPart &p : parts) {
        whole << text.mid(p.Start, p.End - p.Start);
        values << text.mid(p.ValueStart, p.ValueEnd - p.ValueStart);
    }
    EXPECT_EQ(whole, QStringList({"UID=me;", " PWD= {s;e} ;", "Flag;", "Port=5"}));
    EXPECT_EQ(values, QStringList({"me", " {s;e} ", "", "5"}));
    EXPECT_FALSE(parts.at(2).HasValue);
}

} // namespace
