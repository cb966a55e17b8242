#pragma once
// A catalog over a SQL context of the base dialect (double-quote quoting,
// schemas and databases) whose metadata provider reaches an in-memory
// database; tests answer the provider's SQL texts with results of their own.

#include <gtest/gtest.h>

#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataProvider.h"
#include "platform/DataSet.h"

#include <QStringList>

#include <memory>
#include <ostream>

inline void PrintTo(const QString &AText, std::ostream *AStream)
{
    *AStream << '"' << AText.toStdString() << '"';
}

inline vxplatform::TMemResult MemRows(const vxplatform::TFieldDefs &ADefs, const QList<QVariantList> &ARows = {})
{
    vxplatform::TMemResult r;
    r.Defs = ADefs;
    r.Rows = ARows;
    return r;
}

inline vxplatform::TMemResult MemError(const QString &AText)
{
    vxplatform::TMemResult r;
    r.Error = AText;
    return r;
}

// Field definitions from names (all wide strings).
inline vxplatform::TFieldDefs TextDefs(const QStringList &ANames)
{
    vxplatform::TFieldDefs defs;
    for (const QString &n : ANames)
        defs.Add(vxplatform::TFieldDef(n, vxplatform::ftWideString, 50));
    return defs;
}

// The four lines of an "Error executing query" text.
inline QStringList ErrorLines(const QString &AText)
{
    return AText.split(QLatin1Char('\n'));
}

class DatasetFixture : public ::testing::Test
{
protected:
    DatasetFixture()
    {
        static int counter = 0;
        DbName = QStringLiteral("fixture-db-%1").arg(++counter);
        Db = vxplatform::TMemDatabase::Create(DbName);
        Connection.SetDatabaseName(DbName);
        Provider.SetConnection(&Connection);
        Context.SetSyntaxProvider(&Syntax);
        Context.SetMetadataProvider(&Provider);
        Catalog = std::make_unique<TvxMetadataContainer>(nullptr, &Context);
    }
    ~DatasetFixture() override
    {
        Catalog.reset();
        Context.SetMetadataProvider(nullptr);
    }

    TvxMetadataTable *AddTable(const QString &AName)
    {
        return Catalog->AddTable(QString(), AName, false, QString());
    }

    // Names of the fields of a list, in order.
    static QStringList FieldNames(TvxMetadataFieldsList *AList)
    {
        QStringList names;
        for (int i = 0; i < AList->Count(); ++i)
            names.append(AList->Items(i)->NameStrNotQuoted());
        return names;
    }

    QString DbName;
    std::shared_ptr<vxplatform::TMemDatabase> Db;
    vxplatform::TMemConnection Connection;
    TvxBaseMetadataProvider Provider;
    TvxBaseSyntaxProvider Syntax;
    TvxBaseSQLContext Context;
    std::unique_ptr<TvxMetadataContainer> Catalog;
};
