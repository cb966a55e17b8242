/*
 * Lets a test set in advance what three syntax providers answer when asked whether they support
 * the connected server. The answers and the instance counters are static fields of one struct, so
 * they reach instances the test did not make itself, and they keep their values until something
 * sets them again. The first provider's constructor and destructor do the counting, and the other
 * two inherit it by deriving from it. A small metadata provider adds a switch for whether it can
 * run SQL.
 */
#pragma once
// Test dialects whose answers to dialect detection a test scripts, a test
// metadata provider, and counters of the instances made.

#include <QObject>

#include "core/vxBaseSyntaxProvider.h"
#include "metadata/vxMetadataProvider.h"
#include "platform/Exception.h"

// What each test dialect answers, and how many instances were made.
struct TDetectionScript
{
    static inline TvxSyntaxSupportConectedServer First = scsDontKnow;
    static inline TvxSyntaxSupportConectedServer Second = scsDontKnow;
    static inline TvxSyntaxSupportConectedServer Third = scsDontKnow;
    // Created only grows, while Alive falls again on destruction, so the difference is the number
    // of instances already destroyed.
    static inline int Created = 0;
    static inline int Alive = 0;
};

class TvxFirstTestSyntaxProvider : public TvxBaseSyntaxProvider
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxFirstTestSyntaxProvider(QObject *AOwner = nullptr) : TvxBaseSyntaxProvider(AOwner)
    {
        ++TDetectionScript::Created;
        ++TDetectionScript::Alive;
    }
    ~TvxFirstTestSyntaxProvider() override { --TDetectionScript::Alive; }
    TvxSyntaxSupportConectedServer IsSupportConnectedServer(TvxBaseMetadataProvider *, QObject *) override
    {
        return TDetectionScript::First;
    }
};

class TvxSecondTestSyntaxProvider : public TvxFirstTestSyntaxProvider
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxSecondTestSyntaxProvider(QObject *AOwner = nullptr) : TvxFirstTestSyntaxProvider(AOwner) {}
    TvxSyntaxSupportConectedServer IsSupportConnectedServer(TvxBaseMetadataProvider *, QObject *) override
    {
        return TDetectionScript::Second;
    }
};

class TvxThirdTestSyntaxProvider : public TvxFirstTestSyntaxProvider
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxThirdTestSyntaxProvider(QObject *AOwner = nullptr) : TvxFirstTestSyntaxProvider(AOwner) {}
    TvxSyntaxSupportConectedServer IsSupportConnectedServer(TvxBaseMetadataProvider *, QObject *) override
    {
        // For this dialect scsNotSupport makes the call throw instead of returning, which gives a
        // test a failing probe.
        if (TDetectionScript::Third == scsNotSupport)
            throw vxplatform::Exception(QStringLiteral("probe failed"));
        return TDetectionScript::Third;
    }
};

class TvxTestMetadataProvider : public TvxBaseMetadataProvider
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxTestMetadataProvider(QObject *AOwner = nullptr) : TvxBaseMetadataProvider(AOwner) {}
    bool ExecSQL = true;
    bool CanExecSQL() const override { return ExecSQL; }
};
