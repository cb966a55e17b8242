#pragma once
// Small dialects that answer dialect detection as a test tells them and
// record, in order, which of them was asked; and a metadata provider that
// cannot run SQL.

#include <QObject>
#include <QStringList>

#include "core/vxBaseSyntaxProvider.h"
#include "metadata/vxMetadataProvider.h"
#include "platform/Exception.h"

struct TProbeRecord
{
    static inline TvxSyntaxSupportConectedServer Answers[3] = {scsDontKnow, scsDontKnow, scsDontKnow};
    static inline bool Raise = false; // the second dialect's probe raises
    static inline QStringList Asked;
};

class TvxProbeOneSyntaxProvider : public TvxBaseSyntaxProvider
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxProbeOneSyntaxProvider(QObject *AOwner = nullptr) : TvxBaseSyntaxProvider(AOwner) {}
    TvxSyntaxSupportConectedServer IsSupportConnectedServer(TvxBaseMetadataProvider *, QObject *) override
    {
        TProbeRecord::Asked << ServerName();
        return TProbeRecord::Answers[Index()];
    }
    QString ServerName() const override { return QStringLiteral("probe %1").arg(Index() + 1); }

protected:
    virtual int Index() const { return 0; }
};

class TvxProbeTwoSyntaxProvider : public TvxProbeOneSyntaxProvider
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxProbeTwoSyntaxProvider(QObject *AOwner = nullptr) : TvxProbeOneSyntaxProvider(AOwner) {}
    TvxSyntaxSupportConectedServer IsSupportConnectedServer(TvxBaseMetadataProvider *AMetadata, QObject *AConnection) override
    {
        const TvxSyntaxSupportConectedServer answer = TvxProbeOneSyntaxProvider::IsSupportConnectedServer(AMetadata, AConnection);
        if (TProbeRecord::Raise)
            throw vxplatform::Exception(QStringLiteral("probe failed"));
        return answer;
    }

protected:
    int Index() const override { return 1; }
};

class TvxProbeThreeSyntaxProvider : public TvxProbeOneSyntaxProvider
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxProbeThreeSyntaxProvider(QObject *AOwner = nullptr) : TvxProbeOneSyntaxProvider(AOwner) {}

protected:
    int Index() const override { return 2; }
};

// A metadata provider without SQL (a catalog read from a file, say).
class TvxNoSqlMetadataProvider : public TvxBaseMetadataProvider
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxNoSqlMetadataProvider(QObject *AOwner = nullptr) : TvxBaseMetadataProvider(AOwner) {}
    bool CanExecSQL() const override { return false; }
};
