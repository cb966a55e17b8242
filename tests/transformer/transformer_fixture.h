/*
 * Tests built on TransformerTest get a fresh builder, catalog, transformer and logger each time,
 * so no state passes from one test to the next. SetUp leaves the transformer unbound: a test calls
 * Load with its SQL first and then picks output columns through Column. What the transformer logs
 * collects in the shared TLinesLogger, and LogLines returns it in a form that can be compared with
 * plain text.
 */
#pragma once
// A builder core over the SQLite dialect with a small catalog (tables t and
// u), a transformer bound to it, and a logger that keeps its lines.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "common/printers.h"
#include "core/vxLog.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/sqlite/vxSQLiteSynProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxQueryBuilderCore.h"
#include "platform/Exception.h"
#include "transformer/vxQueryTransformations.h"

namespace transformertest {

// The message of what AAction raises, or "<no exception>".
inline QString Message(const std::function<void()> &AAction)
{
    // Only the platform's exception type is turned into text; any other exception passes through
    // and fails the calling test.
    try {
        AAction();
    } catch (const vxplatform::Exception &e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}

// The level goes in front of each message, so one list keeps the order across levels and LogLines
// can still filter by level.
class TLinesLogger : public IvxLogger
{
public:
    void Debug(const QString &AMessage) override { Lines << QStringLiteral("debug: ") + AMessage; }
    void Info(const QString &AMessage) override { Lines << QStringLiteral("info: ") + AMessage; }
    void Warn(const QString &AMessage) override { Lines << QStringLiteral("warn: ") + AMessage; }
    void Error(const QString &AMessage) override { Lines << QStringLiteral("error: ") + AMessage; }
    void Fatal(const QString &AMessage) override { Lines << QStringLiteral("fatal: ") + AMessage; }
    QStringList Lines;
};

class TransformerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Builder = std::make_unique<TvxQueryBuilderCore>();
        Builder->SetSyntaxProvider(&Provider);
        Builder->SQLContext()->SQLBuilderExpression()->SetKeywordFormat(akfUpperCase);
        Builder->SQLContext()->SQLBuilderExpressionForServer()->SetKeywordFormat(akfUpperCase);
        TvxMetadataContainer *catalog = Builder->MetadataContainer();
        for (const char *table : {"t", "u"}) {
            TvxMetadataTable *object = catalog->AddTable(table);
            for (const char *field : {"a", "b", "c", "g", "x", "id"})
                object->Fields()->AddField(field)->SetFieldType(vxplatform::ftInteger);
            object->Fields()->AddField("s")->SetFieldType(vxplatform::ftString);
        }
        Transformer = std::make_unique<TvxQueryTransformer>();
        Logger = std::make_shared<TLinesLogger>();
        Transformer->SetLogger(Logger);
    }
    void TearDown() override
    {
        // Load gave the transformer a raw pointer to the builder, so the transformer has to go
        // first.
        Transformer.reset();
        Builder.reset();
    }

    // Loads ASql and binds the transformer.
    void Load(const QString &ASql)
    {
        Builder->SetSQL(ASql);
        Transformer->SetQueryBuilder(Builder.get());
    }

    TvxOutputColumn *Column(const char *AName) { return Transformer->Columns()->ColumnByOriginalName(AName); }

    // The log lines without the debug ones and without the context prefix.
    QStringList LogLines() const
    {
        QStringList lines;
        const QString context = Transformer->Log().Context();
        // Each line is a copy, so cutting out the context leaves the logger's own lines intact.
        // The level prefix stays in the result.
        for (QString line : Logger->Lines) {
            if (line.startsWith(QStringLiteral("debug: ")))
                continue;
            line.replace(context, QString());
            lines << line;
        }
        return lines;
    }

    TvxSQLiteSyntaxProvider Provider;
    std::unique_ptr<TvxQueryBuilderCore> Builder;
    std::unique_ptr<TvxQueryTransformer> Transformer;
    std::shared_ptr<TLinesLogger> Logger;
};

} // namespace transformertest
