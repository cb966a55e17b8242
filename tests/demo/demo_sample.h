#pragma once
// The sample database the build makes beside the demo program, and a way to
// let the events posted so far run.

#include <QCoreApplication>
#include <QString>

#include "common/test_paths.h"

namespace demotest {

inline const QString kSample = vxqbtest::BinaryDir() + QStringLiteral("/demo/sample.sqlite");

// Lets the events posted so far (layouts, deferred deletions) run.
inline void Settle()
{
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
}

} // namespace demotest
