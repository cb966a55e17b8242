#pragma once
// A catalog over a live SQL context with the base dialect (schemas and
// databases, double-quote quoting, unquoted names folded to upper case).

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <ostream>
#include <memory>

#include "common/printers.h"
#include "core/vxASTLists.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataStats.h"

class MetadataFixture : public ::testing::Test
{
protected:
    MetadataFixture()
    {
        Context.SetSyntaxProvider(&Provider);
        Catalog = std::make_unique<TvxMetadataContainer>(nullptr, &Context);
    }
    ~MetadataFixture() override { Catalog.reset(); }

    // A name from its parts, outermost first: Name({"DB", "", "T"}) is DB..T.
    std::unique_ptr<TSQLQualifiedName> Name(std::initializer_list<QString> AParts, bool ACaseSensitive = false)
    {
        std::unique_ptr<TSQLQualifiedName> result(TSQLQualifiedName::Create(&Context));
        for (const QString &part : AParts)
            result->AddName(part, ACaseSensitive);
        return result;
    }

    std::unique_ptr<TastTokenIdentifier> Id(const QString &AText, bool ACaseSensitive = false)
    {
        return std::unique_ptr<TastTokenIdentifier>(TastTokenIdentifier::Create(&Context, AText, ACaseSensitive));
    }

    // The parts of a name outermost first, joined by "." (empty parts stay
    // visible as ".."), with "@link" when there is a database link.
    static QString Parts(TSQLQualifiedName *AName)
    {
        QStringList parts;
        for (int i = AName->Count() - 1; i >= 0; --i)
            parts.append(AName->Items(i)->Token());
        QString result = parts.join(QLatin1Char('.'));
        if (AName->DBLink && AName->DBLink->Count() > 0)
            result += QLatin1Char('@') + Parts(AName->DBLink);
        return result;
    }

    // A table added with its parts (empty texts give empty parts).
    TvxMetadataTable *AddTable(const QString &ADatabase, const QString &ASchema, const QString &AName)
    {
        auto schema = Id(ASchema);
        auto name = Id(AName);
        std::unique_ptr<TSQLQualifiedName> database(TSQLQualifiedName::Create(&Context));
        if (!ADatabase.isEmpty())
            database->AddName(ADatabase, false);
        return Catalog->AddTable(schema.get(), name.get(), false, database.get());
    }

    TvxBaseSyntaxProvider Provider;
    TvxBaseSQLContext Context;
    std::unique_ptr<TvxMetadataContainer> Catalog;
};
