#include "core/vxSQLContext.h"

#include "core/vxAST.h"
#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLBuilder.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataProvider.h"

#include <QMutexLocker>

namespace {

std::unique_ptr<TSQLBuilder> NewContextBuilder()
{
    auto builder = std::make_unique<TSQLBuilderFast>(nullptr);
    builder->SetParenthesizeANDGroups(false);
    builder->SetParenthesizeSingleCriterion(false);
    return builder;
}

// The text with every AQuoteEnd doubled, between the quotes.
QString QuoteText(const QString &AText, const QString &AQuoteBegin, const QString &AQuoteEnd)
{
    QString inner = AText;
    if (!AQuoteEnd.isEmpty())
        inner.replace(AQuoteEnd, AQuoteEnd + AQuoteEnd);
    return AQuoteBegin + inner + AQuoteEnd;
}

} // namespace

TvxBaseSQLContext::TvxBaseSQLContext(IvxBatchUpdatable *AParent)
    : TvxUpdatablePersistent(AParent), fOnSyntaxProviderChangedEvent(std::make_unique<TvxNotificationEvent>())
{
    fLog.SetContext(TvxLogHelper::MakeContext(QString::fromLatin1(metaObject()->className()), this));
    fAstNodesList.reserve(2048);

    fSQLBuilderExpression = NewContextBuilder();
    fSQLBuilderExpressionQuoted = NewContextBuilder();
    fSQLBuilderExpressionQuoted->SetQuoteIdentifiers(icAll);
    fSQLBuilderExpressionNonQuoted = NewContextBuilder();
    fSQLBuilderExpressionNonQuoted->SetQuoteIdentifiers(icNone);
    fSQLBuilderExpressionForServer = NewContextBuilder();
    fSQLBuilderExpressionForServer->SetUseAltNames(false);
    fSQLBuilderExpressionForServer->SetExpandVirtualFields(true);
    fSQLBuilderExpressionForServer->SetExpandVirtualObjects(true);
    fSQLBuilderExpressionForServerWithoutQuotes = NewContextBuilder();
    fSQLBuilderExpressionForServerWithoutQuotes->SetUseAltNames(false);
    fSQLBuilderExpressionForServerWithoutQuotes->SetExpandVirtualFields(true);
    fSQLBuilderExpressionForServerWithoutQuotes->SetExpandVirtualObjects(true);
    fSQLBuilderExpressionForServerWithoutQuotes->SetQuoteIdentifiers(icNone);
    fSQLBuilderMetadata = NewContextBuilder();
    fSQLBuilderMetadata->SetQuoteIdentifiers(icNone);
    // Set up first, then report to the context: construction is no change.
    for (TSQLBuilder *builder :
         {fSQLBuilderExpression.get(), fSQLBuilderExpressionQuoted.get(), fSQLBuilderExpressionNonQuoted.get(),
          fSQLBuilderExpressionForServer.get(), fSQLBuilderExpressionForServerWithoutQuotes.get(),
          fSQLBuilderMetadata.get()})
        builder->SetParent(this);
}

TvxBaseSQLContext::~TvxBaseSQLContext()
{
    NotifyDestroying();
    fSQLBuilderMetadata.reset();
    fSQLBuilderExpressionForServerWithoutQuotes.reset();
    fSQLBuilderExpressionForServer.reset();
    fSQLBuilderExpressionNonQuoted.reset();
    fSQLBuilderExpressionQuoted.reset();
    fSQLBuilderExpression.reset();
    SetSyntaxProvider(nullptr);
}

void TvxBaseSQLContext::Assign(QObject *ASource)
{
    auto *source = qobject_cast<TvxBaseSQLContext *>(ASource);
    if (!source) {
        TvxUpdatablePersistent::Assign(ASource);
        return;
    }
    TvxUpdateScope scope(this);
    SetSyntaxProvider(source->SyntaxProvider());
    SetSQLBuilderExpression(source->SQLBuilderExpression());
    SetSQLBuilderExpressionQuoted(source->SQLBuilderExpressionQuoted());
    SetSQLBuilderExpressionNonQuoted(source->SQLBuilderExpressionNonQuoted());
    SetSQLBuilderExpressionForServer(source->SQLBuilderExpressionForServer());
    SetSQLBuilderExpressionForServerWithoutQuotes(source->SQLBuilderExpressionForServerWithoutQuotes());
    SetSQLBuilderMetadata(source->SQLBuilderMetadata());
}

// ---------------------------------------------------------------------------
// Links

void TvxBaseSQLContext::SetSyntaxProvider(TvxBaseSyntaxProvider *AValue)
{
    if (AValue == fSyntaxProvider)
        return;
    TvxUpdateScope scope(this);
    if (fSyntaxProvider) {
        fSyntaxProvider->OnDestroyEvent()->RemoveHandler(
            vxMethod<&TvxBaseSQLContext::SyntaxProviderDestroying>(this));
        fSyntaxProvider->OnChangedEvent()->RemoveHandler(
            vxMethod<&TvxBaseSQLContext::SyntaxProviderOptionsChanged>(this));
    }
    fSyntaxProvider = AValue;
    if (fSyntaxProvider) {
        fSyntaxProvider->OnDestroyEvent()->AddHandler(vxMethod<&TvxBaseSQLContext::SyntaxProviderDestroying>(this));
        fSyntaxProvider->OnChangedEvent()->AddHandler(
            vxMethod<&TvxBaseSQLContext::SyntaxProviderOptionsChanged>(this));
    }
    DoSyntaxProviderChanged();
}

TvxBaseMetadataProvider *TvxBaseSQLContext::MetadataProvider() const
{
    return static_cast<TvxBaseMetadataProvider *>(fMetadataProvider.data());
}

void TvxBaseSQLContext::SetMetadataProvider(TvxBaseMetadataProvider *AValue)
{
    if (AValue == MetadataProvider())
        return;
    fMetadataProvider = AValue;
    NotifyUpdated();
}

TvxMetadataContainer *TvxBaseSQLContext::MetadataContainer() const
{
    return static_cast<TvxMetadataContainer *>(fMetadataContainer.data());
}

void TvxBaseSQLContext::SetMetadataContainer(TvxMetadataContainer *AValue)
{
    if (AValue == MetadataContainer())
        return;
    fMetadataContainer = AValue;
    NotifyUpdated();
}

void TvxBaseSQLContext::SyntaxProviderDestroying(QObject *ASender)
{
    SetSyntaxProvider(nullptr);
}

void TvxBaseSQLContext::SyntaxProviderOptionsChanged(QObject *ASender)
{
    TvxUpdateScope scope(this);
    DoSyntaxProviderChanged();
}

void TvxBaseSQLContext::DoSyntaxProviderChanged()
{
    VX_ASSERT(IsUpdating());
    fSyntaxProviderChangedFlag = true;

    // Cells are read one at a time under the lock, so a node freed while the
    // walk runs (for example with an extender it owned) is never visited.
    // Cells filled after the walk began beyond its starting count are not
    // visited either.
    int count;
    {
        QMutexLocker lock(&fAstNodesListLock);
        count = static_cast<int>(fAstNodesList.size());
    }
    for (int i = 0; i < count; ++i) {
        TastNode *node;
        {
            QMutexLocker lock(&fAstNodesListLock);
            node = i < fAstNodesList.size() ? fAstNodesList[i] : nullptr;
        }
        if (node)
            node->SyntaxProviderChanged();
    }
    NotifyUpdated();
}

void TvxBaseSQLContext::DoUpdated()
{
    if (fSyntaxProviderChangedFlag)
        fOnSyntaxProviderChangedEvent->Fire(this);
    fSyntaxProviderChangedFlag = false;
    TvxUpdatablePersistent::DoUpdated();
}

// ---------------------------------------------------------------------------
// Builders

void TvxBaseSQLContext::CopyBuilder(TSQLBuilder *ATarget, TSQLBuilder *ASource)
{
    if (!ASource || ASource == ATarget)
        return;
    ATarget->Assign(ASource);
    NotifyUpdated();
}

void TvxBaseSQLContext::SetSQLBuilderExpression(TSQLBuilder *AValue)
{
    CopyBuilder(fSQLBuilderExpression.get(), AValue);
}

void TvxBaseSQLContext::SetSQLBuilderExpressionQuoted(TSQLBuilder *AValue)
{
    CopyBuilder(fSQLBuilderExpressionQuoted.get(), AValue);
}

void TvxBaseSQLContext::SetSQLBuilderExpressionNonQuoted(TSQLBuilder *AValue)
{
    CopyBuilder(fSQLBuilderExpressionNonQuoted.get(), AValue);
}

void TvxBaseSQLContext::SetSQLBuilderExpressionForServer(TSQLBuilder *AValue)
{
    CopyBuilder(fSQLBuilderExpressionForServer.get(), AValue);
}

void TvxBaseSQLContext::SetSQLBuilderExpressionForServerWithoutQuotes(TSQLBuilder *AValue)
{
    CopyBuilder(fSQLBuilderExpressionForServerWithoutQuotes.get(), AValue);
}

void TvxBaseSQLContext::SetSQLBuilderMetadata(TSQLBuilder *AValue)
{
    CopyBuilder(fSQLBuilderMetadata.get(), AValue);
}

// ---------------------------------------------------------------------------
// Registry of live nodes

int TvxBaseSQLContext::RegisterAstNode(TastNode *ANode)
{
    QMutexLocker lock(&fAstNodesListLock);
    if (!fAstNodesListEmptyCells.isEmpty()) {
        const int index = fAstNodesListEmptyCells.takeLast();
        fAstNodesList[index] = ANode;
        return index;
    }
    fAstNodesList.append(ANode);
    return static_cast<int>(fAstNodesList.size()) - 1;
}

void TvxBaseSQLContext::UnregisterAstNode(TastNode *ANode, int ARegisterIndex)
{
    QMutexLocker lock(&fAstNodesListLock);
    VX_ASSERT(ARegisterIndex >= 0 && ARegisterIndex < fAstNodesList.size());
    VX_ASSERT(fAstNodesList[ARegisterIndex] == ANode);
    fAstNodesList[ARegisterIndex] = nullptr;
    fAstNodesListEmptyCells.append(ARegisterIndex);
}

int TvxBaseSQLContext::AstNodesCount() const
{
    QMutexLocker lock(&fAstNodesListLock);
    return static_cast<int>(fAstNodesList.size() - fAstNodesListEmptyCells.size());
}

// ---------------------------------------------------------------------------
// Identifier services

QString TvxBaseSQLContext::QuoteIdentifier(const QString &AIdent, bool ACaseSensitive) const
{
    VX_ASSERT(fSyntaxProvider != nullptr);
    QString text = AIdent;
    if (!ACaseSensitive && fSyntaxProvider->IsIdentifiersCaseSensitive())
        text = fSyntaxProvider->IsNonQuotedIdentifiersToUpperCase() ? text.toUpper() : text.toLower();
    return QuoteText(text, fSyntaxProvider->QuoteBegin(), fSyntaxProvider->QuoteEnd());
}

bool TvxBaseSQLContext::IsValidIdent(const QString &AIdent) const
{
    if (AIdent.isEmpty() || !fSyntaxProvider)
        return false;
    const QString quoteBegin = fSyntaxProvider->QuoteBegin();
    if (quoteBegin.isEmpty() || AIdent.startsWith(quoteBegin))
        return false;
    // One plain word: a letter or "_" first, then letters, digits, "_", "$"
    // and "#". The dialect has the last word.
    const QChar first = AIdent.at(0);
    if (!first.isLetter() && first != QLatin1Char('_'))
        return false;
    for (const QChar c : AIdent)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('$') && c != QLatin1Char('#'))
            return false;
    return fSyntaxProvider->IsValidIdentInternal(AIdent);
}

int TvxBaseSQLContext::CompareIdentifiers(TastTokenIdentifier *Id1, TastTokenIdentifier *Id2) const
{
    VX_ASSERT(Id1 != nullptr && Id2 != nullptr);
    return Id1->GetIdString().compare(Id2->GetIdString(), Qt::CaseSensitive);
}

bool TvxBaseSQLContext::IsIdentifiersEqual(TastTokenIdentifier *Id1, TastTokenIdentifier *Id2) const
{
    if (Id1 == Id2)
        return true;
    return CompareIdentifiers(Id1, Id2) == 0;
}

int TvxBaseSQLContext::CompareTokens(TastToken *t1, TastToken *t2) const
{
    VX_ASSERT(t1 != nullptr && t2 != nullptr);
    auto *id1 = dynamic_cast<TastTokenIdentifier *>(t1);
    auto *id2 = dynamic_cast<TastTokenIdentifier *>(t2);
    if (id1 && id2)
        return CompareIdentifiers(id1, id2);
    return t1->Token().compare(t2->Token(), Qt::CaseInsensitive);
}

namespace {

int CompareTokenLists(const TvxBaseSQLContext *AContext, const QList<TastToken *> &A, const QList<TastToken *> &B)
{
    if (A.size() != B.size())
        return A.size() < B.size() ? -1 : 1;
    for (qsizetype i = A.size() - 1; i >= 0; --i) {
        const int result = AContext->CompareTokens(A[i], B[i]);
        if (result != 0)
            return result;
    }
    return 0;
}

} // namespace

int TvxBaseSQLContext::CompareQualifiedNames(TSQLQualifiedName *AName1, TSQLQualifiedName *AName2) const
{
    VX_ASSERT(AName1 != nullptr && AName2 != nullptr);
    QList<TastToken *> a, b;
    AName1->GetTokensToCompare(a);
    AName2->GetTokensToCompare(b);
    return CompareTokenLists(this, a, b);
}

int TvxBaseSQLContext::CompareQualifiedNamesFull(TSQLQualifiedName *AName1, TSQLQualifiedName *AName2) const
{
    VX_ASSERT(AName1 != nullptr && AName2 != nullptr);
    QList<TastToken *> a, b;
    AName1->GetAllTokensToCompare(a);
    AName2->GetAllTokensToCompare(b);
    return CompareTokenLists(this, a, b);
}

bool TvxBaseSQLContext::IsQualifiedNamesEqual(TSQLQualifiedName *Name1, TSQLQualifiedName *Name2) const
{
    if (Name1 == Name2)
        return true;
    if ((!Name1 && Name2->Count() == 0) || (!Name2 && Name1->Count() == 0))
        return true;
    if (!Name1 || !Name2)
        return false;
    if (Name1->Count() == 0 && Name2->Count() == 0 && !Name1->DBLink && !Name2->DBLink)
        return true;
    if (Name1->Count() != Name2->Count())
        return false;
    if (Name1->DBLink || Name2->DBLink)
        return CompareQualifiedNames(Name1, Name2) == 0;
    TastToken *object1 = Name1->Items(0);
    TastToken *object2 = Name2->Items(0);
    if (object1 && object2 && object1->Token().compare(object2->Token(), Qt::CaseInsensitive) != 0)
        return false;
    return CompareQualifiedNames(Name1, Name2) == 0;
}

bool TvxBaseSQLContext::IsQualifiedNamesFullEqual(TSQLQualifiedName *Name1, TSQLQualifiedName *Name2) const
{
    if (Name1 == Name2)
        return true;
    if (!Name1 || !Name2)
        return false;
    return CompareQualifiedNamesFull(Name1, Name2) == 0;
}

// ---------------------------------------------------------------------------
// Name-level parsing
//
// A name is read part by part: a part in the dialect's quotes (end quotes
// doubled inside) is a case-sensitive identifier, any other part must be
// valid unquoted (IsValidIdent). Parts are separated by ".".

namespace {

// Reads one part at APos; false when there is none.
bool ReadNamePart(const TvxBaseSQLContext *AContext, const QString &AText, qsizetype &APos, QString &APart,
                  bool &ACaseSensitive)
{
    const TvxBaseSyntaxProvider *provider = AContext->SyntaxProvider();
    const QString quoteBegin = provider->QuoteBegin();
    const QString quoteEnd = provider->QuoteEnd();
    if (!quoteBegin.isEmpty() && !quoteEnd.isEmpty() && QStringView(AText).mid(APos).startsWith(quoteBegin)) {
        qsizetype i = APos + quoteBegin.size();
        QString part;
        for (;;) {
            const qsizetype end = AText.indexOf(quoteEnd, i);
            if (end < 0)
                return false;
            part += QStringView(AText).mid(i, end - i);
            i = end + quoteEnd.size();
            if (QStringView(AText).mid(i).startsWith(quoteEnd)) {
                part += quoteEnd;
                i += quoteEnd.size();
                continue;
            }
            break;
        }
        if (part.isEmpty())
            return false;
        APart = part;
        ACaseSensitive = true;
        APos = i;
        return true;
    }
    qsizetype end = AText.indexOf(QLatin1Char('.'), APos);
    if (end < 0)
        end = AText.size();
    const QString word = AText.mid(APos, end - APos);
    if (!AContext->IsValidIdent(word))
        return false;
    APart = word;
    ACaseSensitive = false;
    APos = end;
    return true;
}

} // namespace

TastTokenIdentifier *TvxBaseSQLContext::ParseIdentifier(const QString &AIdentifier)
{
    if (AIdentifier.isEmpty())
        return nullptr;
    if (!fSyntaxProvider)
        return TastTokenIdentifier::Create(this, AIdentifier, false);
    qsizetype pos = 0;
    QString part;
    bool caseSensitive = false;
    if (!ReadNamePart(this, AIdentifier, pos, part, caseSensitive) || pos != AIdentifier.size())
        return nullptr;
    return TastTokenIdentifier::Create(this, part, caseSensitive);
}

TastTokenIdentifier *TvxBaseSQLContext::ParseIdentifierQuoteIfNeed(const QString &AIdentifier)
{
    if (TastTokenIdentifier *result = ParseIdentifier(AIdentifier))
        return result;
    if (!fSyntaxProvider)
        return nullptr;
    const QString quoteBegin = fSyntaxProvider->QuoteBegin();
    const QString quoteEnd = fSyntaxProvider->QuoteEnd();
    if (TastTokenIdentifier *result = ParseIdentifier(quoteBegin + AIdentifier + quoteEnd))
        return result;
    if (!quoteBegin.isEmpty() && !quoteEnd.isEmpty() && !AIdentifier.isEmpty())
        return ParseIdentifier(QuoteText(AIdentifier, quoteBegin, quoteEnd));
    return nullptr;
}

TSQLQualifiedName *TvxBaseSQLContext::ParseQualifiedName(const QString &AQualifiedName)
{
    if (AQualifiedName.isEmpty())
        return nullptr;
    std::unique_ptr<TSQLQualifiedName> result(TSQLQualifiedName::Create(this));
    if (!fSyntaxProvider) {
        result->AddName(AQualifiedName, false);
        return result.release();
    }
    qsizetype pos = 0;
    for (;;) {
        QString part;
        bool caseSensitive = false;
        if (!ReadNamePart(this, AQualifiedName, pos, part, caseSensitive))
            return nullptr;
        result->AddName(part, caseSensitive);
        if (pos == AQualifiedName.size())
            break;
        if (AQualifiedName.at(pos) != QLatin1Char('.'))
            return nullptr;
        ++pos;
    }
    return result.release();
}

TSQLQualifiedName *TvxBaseSQLContext::ParseQualifiedNameQuoteIfNeed(const QString &AQualifiedName)
{
    if (AQualifiedName.isEmpty())
        return nullptr;
    if (TSQLQualifiedName *result = ParseQualifiedName(AQualifiedName))
        return result;
    if (!fSyntaxProvider)
        return nullptr;
    return ParseQualifiedName(fSyntaxProvider->QuoteBegin() + AQualifiedName + fSyntaxProvider->QuoteEnd());
}
