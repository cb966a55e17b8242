#pragma once
// Shared fixture of the provider and context tests: a dialect that runs the
// universal scanner and grammar (so parses build real trees), a context whose
// node registry must be empty after every test, and printing helpers.

#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <ostream>

#include "common/printers.h"
#include "common/context_fixture.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/universal/UNIVERSALPars.h"
#include "dialects/universal/UNIVERSALScan.h"

// A dialect with a grammar: the universal scanner and parser.
class TvxGrammarTestSyntaxProvider : public TvxBaseSyntaxProvider
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxGrammarTestSyntaxProvider(QObject *AOwner = nullptr) : TvxBaseSyntaxProvider(AOwner) {}

    TvxBaseScannerClass GetScannerClass() const override { return vxScannerClass<UNIVERSALScanner>(); }
    TvxBaseParserClass GetParserClass() const override { return vxParserClass<UNIVERSALParser>(); }
    std::vector<int> GetStringTokenIds() const override { return {utkString}; }

    // Switches common table expressions on for a test.
    bool CTE = false;
    bool IsSupportCTE() const override { return CTE; }
};

// A grandchild without a keyword list of its own.
class TvxGrammarTestChildSyntaxProvider : public TvxGrammarTestSyntaxProvider
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxGrammarTestChildSyntaxProvider(QObject *AOwner = nullptr)
        : TvxGrammarTestSyntaxProvider(AOwner)
    {
    }
};

class ProviderTest : public TvxContextTest<TvxGrammarTestSyntaxProvider>
{
protected:
    // A node's text in one line, keywords in upper case.
    template <class T>
    QString Sql(T *ANode)
    {
        return ANode ? ANode->SimpleSQL(Fast.get()) : QStringLiteral("<nil>");
    }
};
