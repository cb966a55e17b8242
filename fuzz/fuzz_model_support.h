#pragma once
// The query model of the model targets: a builder core over the universal
// dialect, or over another dialect's provider, made once and never freed (see
// Dialect in fuzz_support.h), with a Qt application object as the test
// programs have.

#include <QCoreApplication>
#include <QHash>

#include "fuzz_support.h"
#include "model/vxQueryBuilderCore.h"

namespace vxfuzz {

inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

inline TvxQueryBuilderCore &Model()
{
    static TvxQueryBuilderCore &model = *[] {
        EnsureApplication();
        TDialect &universal = Universal();
        auto *result = new TvxQueryBuilderCore;
        result->SetSyntaxProvider(universal.Provider.get());
        return result;
    }();
    return model;
}

// A builder core over ADialect's provider, one per dialect.
inline TvxQueryBuilderCore &ModelOf(TDialect &ADialect)
{
    static QHash<TDialect *, TvxQueryBuilderCore *> models;
    TvxQueryBuilderCore *&model = models[&ADialect];
    if (!model) {
        EnsureApplication();
        model = new TvxQueryBuilderCore;
        model->SetSyntaxProvider(ADialect.Provider.get());
    }
    return *model;
}

} // namespace vxfuzz
