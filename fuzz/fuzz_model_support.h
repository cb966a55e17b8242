#pragma once
// The query model of the model targets: a builder core over the universal
// dialect, made once and never freed (see Dialect in fuzz_support.h), with a
// Qt application object as the test programs have.

#include <QCoreApplication>

#include "fuzz_support.h"
#include "model/vxQueryBuilderCore.h"

namespace vxfuzz {

inline TvxQueryBuilderCore &Model()
{
    static TvxQueryBuilderCore &model = *[] {
        static int argc = 1;
        static char name[] = "fuzz";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        TDialect &universal = Universal();
        auto *result = new TvxQueryBuilderCore;
        result->SetSyntaxProvider(universal.Provider.get());
        return result;
    }();
    return model;
}

} // namespace vxfuzz
