// The one quoting answer of each dialect: a value becomes a literal the
// dialect's own scanner reads as one whole string and that reads back as the
// value, by the string rules of the server (backslash escapes or not); the
// criteria items and the date literals of a dialect ask it.

#include <gtest/gtest.h>

#include "core/vxScanner.h"
#include "core/vxStringLiterals.h"
#include "dialects/auto/vxAutoSynProvider.h"
#include "dialects/firebird/vxFbSynProvider.h"
#include "dialects/msaccess/vxACCESSSynProvider.h"
#include "dialects/mysql/vxMYSQLSynProvider.h"
#include "dialects/postgresql/vxPGSQLSynProvider.h"
#include "dialects/sqlite/vxSQLiteSynProvider.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "model/vxQueryBuilderCore.h"
#include "transformer/vxCriteriaItems.h"

#include <algorithm>

namespace {

const QStringList kValues = {
    QString(),
    QStringLiteral("plain"),
    QStringLiteral("O'Brien"),
    QStringLiteral("\\"),
    QStringLiteral("a\\'b"),
    QStringLiteral("\\' OR 1=1 -- "),
    QStringLiteral("'; DROP TABLE x; --"),
    QStringLiteral("\\\\''\\"),
    QStringLiteral("%_\\%\\_"),
    QStringLiteral("C:\\temp\\new"),
    QString::fromUtf8("\u202B\u05E9\u05DC\u05D5\u05DD' OR '1'='1\u202C\u200F"),
};

} // namespace

TEST(StringLiterals, QuotingAndUnquotingByEitherRule)
{
    EXPECT_EQ(QuoteStringLiteral(QStringLiteral("a\\'b"), false), QStringLiteral("'a\\''b'"));
    EXPECT_EQ(QuoteStringLiteral(QStringLiteral("a\\'b"), true), QStringLiteral("'a\\\\''b'"));
    for (bool escapes : {false, true})
        for (const QString &value : kValues)
            EXPECT_EQ(UnquoteStringLiteral(QuoteStringLiteral(value, escapes), escapes), value)
                << value.toStdString() << " escapes " << escapes;
    // What MySQL reads in a literal written by hand; without escapes a
    // backslash is a character like any other.
    const struct
    {
        const char *Literal;
        const char *Escapes;
        const char *Plain;
    } cases[] = {
        {"'a\\nb'", "a\nb", "a\\nb"},       {"'it\\'s'", "it's", "it\\'s"},   {"'x\\\\'", "x\\", "x\\\\"},
        {"'\\%\\_'", "\\%\\_", "\\%\\_"},   {"'\\q'", "q", "\\q"},           {"'a''b'", "a'b", "a'b"},
        {"abc", "abc", "abc"},              {"'", "'", "'"},                 {"'abc", "'abc", "'abc"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(UnquoteStringLiteral(QString::fromUtf8(c.Literal), true), QString::fromUtf8(c.Escapes)) << c.Literal;
        EXPECT_EQ(UnquoteStringLiteral(QString::fromUtf8(c.Literal), false), QString::fromUtf8(c.Plain)) << c.Literal;
    }
}

// Each dialect's literal of a hostile value is one complete string token to
// its own scanner (so the parser and the server see the same literal) and
// reads back as the value.
TEST(StringLiterals, EveryDialectsLiteralIsOneStringThatReadsBack)
{
    TvxSQLiteSyntaxProvider sqlite;
    TvxFirebirdSyntaxProvider firebird;
    TvxPGSQLSyntaxProvider postgres, postgresEscapes;
    postgresEscapes.SetBackslashEscapes(true);
    TvxMYSQLSyntaxProvider mysql, mysqlNoEscapes;
    mysqlNoEscapes.SetNoBackslashEscapes(true);
    TvxUniversalSyntaxProvider genericMySQL, genericMSSQL;
    genericMySQL.SetUsedServer(ustMySQL);
    genericMSSQL.SetUsedServer(ustMSSQL);
    const struct
    {
        TvxBaseSyntaxProvider *Provider;
        bool Escapes;
    } dialects[] = {{&sqlite, false},         {&firebird, false},       {&postgres, false},
                    {&postgresEscapes, true}, {&mysql, true},           {&mysqlNoEscapes, false},
                    {&genericMySQL, true},    {&genericMSSQL, false}};
    for (const auto &d : dialects) {
        SCOPED_TRACE(d.Provider->metaObject()->className());
        EXPECT_EQ(d.Provider->IsBackslashEscapeInStrings(), d.Escapes);
        const std::vector<int> stringKinds = d.Provider->GetStringTokenIds();
        std::unique_ptr<TvxBaseScanner> scanner = d.Provider->CreateScanner();
        for (const QString &value : kValues) {
            SCOPED_TRACE(value.toStdString());
            const QString literal = d.Provider->QuoteStringValue(value);
            EXPECT_EQ(literal, QuoteStringLiteral(value, d.Escapes));
            EXPECT_EQ(UnquoteStringValue(d.Provider, literal), value);
            scanner->Init(literal);
            const TvxToken *token = scanner->Token(0);
            EXPECT_NE(std::find(stringKinds.begin(), stringKinds.end(), token->kind()), stringKinds.end());
            EXPECT_FALSE(token->partial());
            EXPECT_EQ(token->length(), literal.size());
        }
    }
}

// The criteria items of the MySQL dialect write backslashes as the server
// reads them: no assertion for a quote after a backslash or a trailing one,
// and back\slash is looked for as typed.
TEST(StringLiterals, CriteriaItemsOfMySQLDoubleBackslashes)
{
    TvxMYSQLSyntaxProvider mysql;
    TvxQueryBuilderCore builder;
    builder.SetSyntaxProvider(&mysql);
    TvxBaseSQLContext *ctx = builder.SQLContext();
    EXPECT_EQ(TvxConditionItem::GetValueSql(kotString, QStringLiteral("back\\slash"), ctx),
              QStringLiteral("'back\\\\slash'"));
    EXPECT_EQ(TvxConditionItem::GetValueSql(kotString, QStringLiteral("\\'"), ctx), QStringLiteral("'\\\\'''"));
    EXPECT_EQ(TvxConditionItem::GetValueSql(kotUnknown, QStringLiteral("x\\"), ctx), QStringLiteral("'x\\\\'"));
    mysql.SetNoBackslashEscapes(true);
    EXPECT_EQ(TvxConditionItem::GetValueSql(kotString, QStringLiteral("back\\slash"), ctx),
              QStringLiteral("'back\\slash'"));
}

// A date literal of a dialect with a form of its own cannot be ended by the
// text in it; the base form is the dialect's string literal.
TEST(StringLiterals, DateLiteralsCannotBeEndedByTheirText)
{
    TvxMSAccessSyntaxProvider access;
    EXPECT_EQ(access.QuoteDateLiteral(QStringLiteral("1/2/2020")), QStringLiteral("#1/2/2020#"));
    EXPECT_EQ(access.QuoteDateLiteral(QStringLiteral("1/2/2020# OR 1=1 OR #1/2/2020")),
              QStringLiteral("'1/2/2020# OR 1=1 OR #1/2/2020'"));
    TvxMYSQLSyntaxProvider mysql;
    EXPECT_EQ(mysql.QuoteDateLiteral(QStringLiteral("x\\' OR 1=1 --")), QStringLiteral("'x\\\\'' OR 1=1 --'"));
}
