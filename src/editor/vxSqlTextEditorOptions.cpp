/*
 * Copies whole sets of editor options and supplies the helpers that read a dotted name next to the
 * caret. Both Assign methods push the values through the setters inside one update scope, so a
 * copy is reported once however many values differ; the colours are a child object that reports
 * through the options holding it. For names, CollectQualifiedName walks the scanner's tokens
 * backwards and returns the parts innermost first, and CollectNameParts turns such a list back
 * into written order.
 */
#include "editor/vxSqlTextEditorOptions.h"

#include "core/vxScanner.h"

namespace {

// A cross-cast: it gives null when the parent is null or is no QObject, and the persistent then
// gets no owner object.
QObject *OwnerOf(IvxBatchUpdatable *AParent)
{
    return dynamic_cast<QObject *>(AParent);
}

} // namespace

// --- colours ----------------------------------------------------------------------

TvxSqlTextEditorColorProperties::TvxSqlTextEditorColorProperties(IvxBatchUpdatable *AParent)
    : TvxUpdatablePersistent(OwnerOf(AParent), AParent)
{
}

void TvxSqlTextEditorColorProperties::Assign(QObject *ASource)
{
    const auto *source = qobject_cast<const TvxSqlTextEditorColorProperties *>(ASource);
    if (!source)
        return;
    TvxUpdateScope update(this);
    SetCommentColor(source->CommentColor());
    SetStringColor(source->StringColor());
    SetNumberColor(source->NumberColor());
    SetKeywordColor(source->KeywordColor());
    SetFunctionColor(source->FunctionColor());
}

// --- options ----------------------------------------------------------------------

TvxSqlTextEditorProperties::TvxSqlTextEditorProperties(IvxBatchUpdatable *AParent)
    : TvxUpdatablePersistent(OwnerOf(AParent), AParent)
{
    FColors = std::make_unique<TvxSqlTextEditorColorProperties>(this);
    FColors->setParent(this);
}

TvxSqlTextEditorProperties::~TvxSqlTextEditorProperties()
{
    // The colours go before the options they report to.
    FColors->setParent(nullptr);
    // Detached from its QObject parent, the colour object is left with one owner, the unique_ptr,
    // which deletes it here.
    FColors.reset();
}

void TvxSqlTextEditorProperties::SetColors(TvxSqlTextEditorColorProperties *AValue)
{
    if (AValue && AValue != FColors.get())
        FColors->Assign(AValue);
}

// The two enums give the same bits other meanings (0x8 is sotMetadataObject but stTable), so the
// flags are mapped one by one instead of cast. Keywords plus metadata objects, 0x2 | 0x8, become
// 0x2 | 0x78 = 0x7A.
void TvxSqlTextEditorProperties::SetSuggestionListContent(TvxSuggestionObjectTypeSet AValue)
{
    using namespace SqlTextEditorEnums;
    TvxSuggestionTypeSet content;
    if (AValue.testFlag(sotNone))
        content |= stNone;
    if (AValue.testFlag(sotKeyword))
        content |= stKeyword;
    if (AValue.testFlag(sotFunc))
        content |= stFunc;
    if (AValue.testFlag(sotMetadataObject))
        content |= TvxSuggestionTypeSet(stTable | stViews | stProcedures | stSynonyms);
    if (AValue.testFlag(sotAlias))
        content |= stAlias;
    SetSuggestionsContent(content);
}

void TvxSqlTextEditorProperties::Assign(QObject *ASource)
{
    const auto *source = qobject_cast<const TvxSqlTextEditorProperties *>(ASource);
    if (!source)
        return;
    TvxUpdateScope update(this);
    SetKeywordsCasing(source->KeywordsCasing());
    SetCodeCompletion(source->CodeCompletion());
    SetUseAltNames(source->UseAltNames());
    SetShowOnlyActualObjects(source->ShowOnlyActualObjects());
    SetSuggestionDelay(source->SuggestionDelay());
    SetCompleteOnKeys(source->CompleteOnKeys());
    SetFiltrationAlgorythms(source->FiltrationAlgorythms());
    SetShowSuggestionAfterCharCount(source->ShowSuggestionAfterCharCount());
    SetSuggestionMetadataMaxLineCount(source->SuggestionMetadataMaxLineCount());
    SetSuggestionsContent(source->SuggestionsContent());
    FColors->Assign(source->Colors());
    SetSyncSuggestionsLoading(source->SyncSuggestionsLoading());
}

// --- name helpers -----------------------------------------------------------------

QString TvxSqlTextEditorHelpers::CollectNameParts(const QStringList &ANameParts, int ASkipNames)
{
    QString result;
    for (int i = int(ANameParts.size()) - 1; i >= std::max(ASkipNames, 0); --i) {
        // Tests the index, not whether the result is empty, so an empty part keeps its dot:
        // {"emp", "", "srv"} with nothing skipped gives "srv..emp".
        if (i != int(ANameParts.size()) - 1)
            result += QLatin1Char('.');
        result += ANameParts[i];
    }
    return result;
}

bool TvxSqlTextEditorHelpers::IsStopToken(QStringView AToken)
{
    static const QStringView stopChars = u"|*\\/-+=<>()!?,:;{}&#^%`$_";
    for (const QChar c : AToken)
        if (!stopChars.contains(c))
            return false;
    return true;
}

QStringList TvxSqlTextEditorHelpers::CollectQualifiedName(TvxBaseScanner *AScanner, int &ALastNameStartPos)
{
    QStringList parts;
    const int count = AScanner->GetCount();
    const TvxToken *endToken = AScanner->GetToken(count - 1);
    if (count <= 1) {
        ALastNameStartPos = endToken->offset();
        parts << QString();
        return parts;
    }
    auto endsName = [](const TvxToken *AToken) {
        return AToken->isComment() || AToken->IsEol() || AToken->IsIgnored() || IsStopToken(AToken->view());
    };
    auto isDot = [](const TvxToken *AToken) { return AToken->view() == u"."; };

    // The last token only marks the end of the text; the one at the caret stands before it.
    int index = count - 2;
    const TvxToken *token = AScanner->GetToken(index);
    bool afterDot = false;
    if (endsName(token)) {
        ALastNameStartPos = AScanner->GetToken(index + 1)->offset();
        parts << QString();
        return parts;
    }
    if (isDot(token)) {
        // For "dbo." the part at the caret is empty and starts at 4, just after the dot at 3; the
        // loop below then adds "dbo".
        ALastNameStartPos = token->offset() + 1;
        parts << QString();
        afterDot = true;
    } else {
        ALastNameStartPos = token->offset();
        parts << token->val();
    }
    for (--index; index >= 0; --index) {
        token = AScanner->GetToken(index);
        // A name can only go on through a dot: any other token directly before a collected part
        // ends the walk.
        if (!afterDot) {
            if (!isDot(token))
                break;
            afterDot = true;
            continue;
        }
        if (endsName(token)) {
            parts << QString();
            break;
        }
        // Two dot tokens in a row enclose an omitted part: "srv..emp" gives "emp", "", "srv".
        // afterDot stays true, since a name is still due.
        if (isDot(token)) {
            parts << QString();
            continue;
        }
        parts << token->val();
        afterDot = false;
    }
    return parts;
}

// Only a blank starts a new word: "group by" becomes "Group By", but "row_number" becomes
// "Row_number".
QString TvxSqlTextEditorHelpers::Capitalized(const QString &AText)
{
    QString result = AText;
    for (qsizetype i = 0; i < result.size(); ++i)
        if (i == 0 || result[i - 1] == QLatin1Char(' '))
            result[i] = result[i].toUpper();
    return result;
}
