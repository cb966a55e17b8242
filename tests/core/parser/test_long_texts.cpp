// One context parsing long and short statements in turn: a scanner that read
// a long text is not kept for the next parse, one that read a short text is,
// and either way every statement comes out as written.
#include <gtest/gtest.h>

#include <QString>

#include <memory>

#include "core/vxASTStatements.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/universal/vxUniversalSynProvider.h"

namespace {

// SELECT a FROM t WHERE a = AFirst OR a = AFirst + 1 ... of at least AChars
// characters (the builder prints it so on one line, keywords in its own case).
QString LongTextsOrChain(int AFirst, qsizetype AChars)
{
    QString text = QStringLiteral("SELECT a FROM t WHERE a = ") + QString::number(AFirst);
    for (int i = AFirst + 1; text.size() < AChars; ++i)
        text += QStringLiteral(" OR a = ") + QString::number(i);
    return text;
}

} // namespace

TEST(LongTexts, OneContextParsesLongAndShortStatementsInTurn)
{
    TvxUniversalSyntaxProvider provider;
    TvxBaseSQLContext context;
    context.SetSyntaxProvider(&provider);
    TSQLBuilderFast builder;

    // Longer than the scanner a context keeps (256 K characters), then short,
    // then long again with other numbers and of another length.
    const QString texts[] = {
        LongTextsOrChain(0, 300000),
        QStringLiteral("SELECT b FROM u WHERE b = 1"),
        QStringLiteral("SELECT c FROM v WHERE c = 2 OR c = 3"),
        LongTextsOrChain(700000, 280000),
        QStringLiteral("SELECT d FROM w"),
        LongTextsOrChain(5, 1000),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.left(60).toStdString());
        std::unique_ptr<TSQLSelectStatement> tree(context.ParseSelect(text));
        ASSERT_TRUE(tree);
        EXPECT_EQ(tree->SimpleSQL(&builder).toUpper(), text.toUpper());
    }
}
