#pragma once
// What the demo's dialog tests share: a query builder over the universal
// dialect with a plain-text SQL builder bound to it, and a language with a
// right-to-left reading direction.

#include <gtest/gtest.h>

#include "builder/vxQueryBuilder.h"
#include "core/vxQBLocalizer.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "model/vxSQLBuilderPlainText.h"

#include <QApplication>
#include <QTest>

#include <memory>

namespace demotest {

struct TBuilderWindow {
    TvxUniversalSyntaxProvider Syntax;
    std::unique_ptr<TvxQueryBuilder> Builder = std::make_unique<TvxQueryBuilder>();
    std::unique_ptr<TvxSQLBuilderPlainText> SQLBuilder = std::make_unique<TvxSQLBuilderPlainText>();

    TBuilderWindow()
    {
        Builder->Core()->SetSyntaxProvider(&Syntax);
        SQLBuilder->SetQueryBuilder(Builder->Core());
    }
    ~TBuilderWindow()
    {
        SQLBuilder.reset();
        Builder.reset();
    }
};

// Makes the built-in Farsi language current for the life of the object
// (a right-to-left language).
class TRightToLeft
{
public:
    TRightToLeft()
    {
        TvxQBLanguageManager *manager = LanguageManager();
        fIndex = manager->IndexOfLanguage(QStringLiteral("Farsi"));
        if (fIndex < 0)
            fIndex = manager->AddLanguageFromResource(QStringLiteral("Farsi"), QStringLiteral("FARSI.LNG"));
        manager->SetCurrentLanguageIndex(fIndex);
    }
    ~TRightToLeft() { LanguageManager()->SetCurrentLanguageIndex(-1); }

private:
    int fIndex = -1;
};

} // namespace demotest
