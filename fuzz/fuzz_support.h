#pragma once
// Shared helpers of the libFuzzer targets: a finding prints the input and
// what went wrong, then aborts, so that libFuzzer keeps the input as a crash
// file; resources are checked once, since a target that runs without its
// grammars or language files would test nothing.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/vxSQLContext.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "dialects/vxStartup.h"

namespace vxfuzz {

[[noreturn]] inline void Fail(const char *AWhat, const QString &AInput, const QString &AFirst = QString(),
                              const QString &ASecond = QString())
{
    std::fprintf(stderr, "\n*** %s\n--- input:\n%s\n", AWhat, AInput.toUtf8().constData());
    if (!AFirst.isNull())
        std::fprintf(stderr, "--- first:\n%s\n", AFirst.toUtf8().constData());
    if (!ASecond.isNull())
        std::fprintf(stderr, "--- second:\n%s\n", ASecond.toUtf8().constData());
    std::abort();
}

inline void RequireResource(const char *APath)
{
    if (!QFile::exists(QString::fromLatin1(APath))) {
        std::fprintf(stderr, "resource %s is missing: the target was linked without the resource objects\n", APath);
        std::abort();
    }
}

// The syntax core started, with a SQL context of one dialect.
struct TDialect
{
    std::unique_ptr<TvxBaseSyntaxProvider> Provider;
    std::unique_ptr<TvxBaseSQLContext> Context;
};

// A context of the dialect of TProvider, whose grammar is the resource
// AGrammar. Made on first use and never freed: the context's parser must go
// before the thread's way-point pools, which end before static objects do.
template <class TProvider>
TDialect &Dialect(const char *AGrammar)
{
    static TDialect &dialect = *[AGrammar] {
        StartupSyntaxCore();
        RequireResource(AGrammar);
        auto *result = new TDialect;
        result->Provider = std::make_unique<TProvider>();
        result->Context = std::make_unique<TvxBaseSQLContext>();
        result->Context->SetSyntaxProvider(result->Provider.get());
        return result;
    }();
    return dialect;
}

inline TDialect &Universal()
{
    return Dialect<TvxUniversalSyntaxProvider>(":/GRAMMAR/UNIVERSAL");
}

inline QString Text(const uint8_t *AData, size_t ASize)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(AData), static_cast<qsizetype>(ASize));
}

inline QByteArray Bytes(const uint8_t *AData, size_t ASize)
{
    return QByteArray(reinterpret_cast<const char *>(AData), static_cast<qsizetype>(ASize));
}

} // namespace vxfuzz
