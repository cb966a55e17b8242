#pragma once
// The options of the SQL editor (code completion and syntax colours) and
// the name helpers that completion relies on.
//
// Both option classes are updatable persistents: a setter stores a changed
// value and reports it once per outermost update; the editor applies all
// options again when they report. A colour change is reported through the
// options that own the colours.

#include "core/vxUpdatable.h"
#include "platform/Graphics.h"

#include <QFlags>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

class TvxBaseScanner;

namespace SqlTextEditorEnums {
Q_NAMESPACE

// Letter case of completed keywords, functions and templates.
enum TvxAutocompletedKeywordsCasing { akcLowercase, akcUppercase, akcCapitalized };
Q_ENUM_NS(TvxAutocompletedKeywordsCasing)

// When the completion pop-up appears.
enum TvxCodeCompletion { ccDisable, ccManual, ccAutomatic };
Q_ENUM_NS(TvxCodeCompletion)

// Keys that complete (a set: each value is one bit).
enum TvxCompleteOnKeys { ckEnter = 0x1, ckTab = 0x2, ckContextKeys = 0x4 };
Q_DECLARE_FLAGS(TvxCompleteOnKeysSet, TvxCompleteOnKeys)
Q_FLAG_NS(TvxCompleteOnKeysSet)

// Filters of the completion list.
enum TvxFiltrationAlgorythms { faInclusion = 0x1, faCamelCase = 0x2 };
Q_DECLARE_FLAGS(TvxFiltrationAlgorythmsSet, TvxFiltrationAlgorythms)
Q_FLAG_NS(TvxFiltrationAlgorythmsSet)

// Kinds of completion rows.
enum TvxSuggestionObjectType { sotNone = 0x1, sotKeyword = 0x2, sotFunc = 0x4, sotMetadataObject = 0x8, sotAlias = 0x10 };
Q_DECLARE_FLAGS(TvxSuggestionObjectTypeSet, TvxSuggestionObjectType)
Q_FLAG_NS(TvxSuggestionObjectTypeSet)

// Kinds the completion offers. The values keep this namespace (stNone names
// other things elsewhere): write SqlTextEditorEnums::stTable.
enum TvxSuggestionType {
    stNone = 0x1,
    stKeyword = 0x2,
    stFunc = 0x4,
    stTable = 0x8,
    stViews = 0x10,
    stProcedures = 0x20,
    stSynonyms = 0x40,
    stAlias = 0x80
};
Q_DECLARE_FLAGS(TvxSuggestionTypeSet, TvxSuggestionType)
Q_FLAG_NS(TvxSuggestionTypeSet)

} // namespace SqlTextEditorEnums

Q_DECLARE_OPERATORS_FOR_FLAGS(SqlTextEditorEnums::TvxCompleteOnKeysSet)
Q_DECLARE_OPERATORS_FOR_FLAGS(SqlTextEditorEnums::TvxFiltrationAlgorythmsSet)
Q_DECLARE_OPERATORS_FOR_FLAGS(SqlTextEditorEnums::TvxSuggestionObjectTypeSet)
Q_DECLARE_OPERATORS_FOR_FLAGS(SqlTextEditorEnums::TvxSuggestionTypeSet)

using SqlTextEditorEnums::TvxAutocompletedKeywordsCasing;
using enum SqlTextEditorEnums::TvxAutocompletedKeywordsCasing;
using SqlTextEditorEnums::TvxCodeCompletion;
using enum SqlTextEditorEnums::TvxCodeCompletion;
using SqlTextEditorEnums::TvxCompleteOnKeys;
using enum SqlTextEditorEnums::TvxCompleteOnKeys;
using SqlTextEditorEnums::TvxCompleteOnKeysSet;
using SqlTextEditorEnums::TvxFiltrationAlgorythms;
using enum SqlTextEditorEnums::TvxFiltrationAlgorythms;
using SqlTextEditorEnums::TvxFiltrationAlgorythmsSet;
using SqlTextEditorEnums::TvxSuggestionObjectType;
using enum SqlTextEditorEnums::TvxSuggestionObjectType;
using SqlTextEditorEnums::TvxSuggestionObjectTypeSet;
using SqlTextEditorEnums::TvxSuggestionType;
using SqlTextEditorEnums::TvxSuggestionTypeSet;

// Every kind but stNone.
constexpr int cvxAllSuggestionTypes = 254;

class TvxSqlTextEditorColorProperties : public TvxUpdatablePersistent
{
    Q_OBJECT
    Q_PROPERTY(vxplatform::TColor CommentColor READ CommentColor WRITE SetCommentColor)
    Q_PROPERTY(vxplatform::TColor StringColor READ StringColor WRITE SetStringColor)
    Q_PROPERTY(vxplatform::TColor NumberColor READ NumberColor WRITE SetNumberColor)
    Q_PROPERTY(vxplatform::TColor KeywordColor READ KeywordColor WRITE SetKeywordColor)
    Q_PROPERTY(vxplatform::TColor FunctionColor READ FunctionColor WRITE SetFunctionColor)
    Q_CLASSINFO("default:CommentColor", "32768")
    Q_CLASSINFO("default:StringColor", "16711935")
    Q_CLASSINFO("default:NumberColor", "16711935")
    Q_CLASSINFO("default:KeywordColor", "16711680")
    Q_CLASSINFO("default:FunctionColor", "8388736")

public:
    explicit TvxSqlTextEditorColorProperties(IvxBatchUpdatable *AParent = nullptr);
    // From another colour object; other sources are ignored.
    void Assign(QObject *ASource) override;

    vxplatform::TColor CommentColor() const { return FCommentColor; }
    void SetCommentColor(vxplatform::TColor AValue) { SetOption(FCommentColor, AValue); }
    vxplatform::TColor StringColor() const { return FStringColor; }
    void SetStringColor(vxplatform::TColor AValue) { SetOption(FStringColor, AValue); }
    vxplatform::TColor NumberColor() const { return FNumberColor; }
    void SetNumberColor(vxplatform::TColor AValue) { SetOption(FNumberColor, AValue); }
    vxplatform::TColor KeywordColor() const { return FKeywordColor; }
    void SetKeywordColor(vxplatform::TColor AValue) { SetOption(FKeywordColor, AValue); }
    vxplatform::TColor FunctionColor() const { return FFunctionColor; }
    void SetFunctionColor(vxplatform::TColor AValue) { SetOption(FFunctionColor, AValue); }

private:
    vxplatform::TColor FCommentColor = vxplatform::clGreen;
    vxplatform::TColor FStringColor = vxplatform::clFuchsia;
    vxplatform::TColor FNumberColor = vxplatform::clFuchsia;
    vxplatform::TColor FKeywordColor = vxplatform::clBlue;
    vxplatform::TColor FFunctionColor = vxplatform::clPurple;
};

class TvxSqlTextEditorProperties : public TvxUpdatablePersistent
{
    Q_OBJECT
    Q_PROPERTY(TvxSqlTextEditorColorProperties *Colors READ Colors WRITE SetColors)
    Q_PROPERTY(SqlTextEditorEnums::TvxAutocompletedKeywordsCasing KeywordsCasing READ KeywordsCasing WRITE
                   SetKeywordsCasing)
    Q_PROPERTY(SqlTextEditorEnums::TvxCodeCompletion CodeCompletion READ CodeCompletion WRITE SetCodeCompletion)
    Q_PROPERTY(bool UseAltNames READ UseAltNames WRITE SetUseAltNames)
    Q_PROPERTY(bool ShowOnlyActualObjects READ ShowOnlyActualObjects WRITE SetShowOnlyActualObjects)
    Q_PROPERTY(int SuggestionDelay READ SuggestionDelay WRITE SetSuggestionDelay)
    Q_PROPERTY(SqlTextEditorEnums::TvxCompleteOnKeysSet CompleteOnKeys READ CompleteOnKeys WRITE SetCompleteOnKeys
                   STORED false)
    Q_PROPERTY(SqlTextEditorEnums::TvxFiltrationAlgorythmsSet FiltrationAlgorythms READ FiltrationAlgorythms WRITE
                   SetFiltrationAlgorythms STORED false)
    Q_PROPERTY(int ShowSuggestionAfterCharCount READ ShowSuggestionAfterCharCount WRITE
                   SetShowSuggestionAfterCharCount)
    Q_PROPERTY(int SuggestionMetadataMaxLineCount READ SuggestionMetadataMaxLineCount WRITE
                   SetSuggestionMetadataMaxLineCount)
    Q_PROPERTY(SqlTextEditorEnums::TvxSuggestionTypeSet SuggestionsContent READ SuggestionsContent WRITE
                   SetSuggestionsContent)
    Q_PROPERTY(bool SyncSuggestionsLoading READ SyncSuggestionsLoading WRITE SetSyncSuggestionsLoading)
    Q_CLASSINFO("default:KeywordsCasing", "akcUppercase")
    Q_CLASSINFO("default:CodeCompletion", "ccAutomatic")
    Q_CLASSINFO("default:UseAltNames", "true")
    Q_CLASSINFO("default:ShowOnlyActualObjects", "false")
    Q_CLASSINFO("default:SuggestionDelay", "300")
    Q_CLASSINFO("default:ShowSuggestionAfterCharCount", "1")
    Q_CLASSINFO("default:SuggestionMetadataMaxLineCount", "100")
    Q_CLASSINFO("default:SuggestionsContent", "254")
    Q_CLASSINFO("default:SyncSuggestionsLoading", "false")

public:
    explicit TvxSqlTextEditorProperties(IvxBatchUpdatable *AParent = nullptr);
    ~TvxSqlTextEditorProperties() override;
    // From another options object, inside one update; other sources are ignored.
    void Assign(QObject *ASource) override;

    TvxSqlTextEditorColorProperties *Colors() const { return FColors.get(); }
    // Copies the given colours (the options keep their own object).
    void SetColors(TvxSqlTextEditorColorProperties *AValue);
    TvxAutocompletedKeywordsCasing KeywordsCasing() const { return FKeywordsCasing; }
    void SetKeywordsCasing(TvxAutocompletedKeywordsCasing AValue) { SetOption(FKeywordsCasing, AValue); }
    TvxCodeCompletion CodeCompletion() const { return FCodeCompletion; }
    void SetCodeCompletion(TvxCodeCompletion AValue) { SetOption(FCodeCompletion, AValue); }
    bool UseAltNames() const { return FUseAltNames; }
    void SetUseAltNames(bool AValue) { SetOption(FUseAltNames, AValue); }
    // Stored and copied; nothing consults it yet.
    bool ShowOnlyActualObjects() const { return FShowOnlyActualObjects; }
    void SetShowOnlyActualObjects(bool AValue) { SetOption(FShowOnlyActualObjects, AValue); }
    int SuggestionDelay() const { return FSuggestionDelay; }
    void SetSuggestionDelay(int AValue) { SetOption(FSuggestionDelay, AValue); }
    TvxCompleteOnKeysSet CompleteOnKeys() const { return FCompleteOnKeys; }
    void SetCompleteOnKeys(TvxCompleteOnKeysSet AValue) { SetOption(FCompleteOnKeys, AValue); }
    TvxFiltrationAlgorythmsSet FiltrationAlgorythms() const { return FFiltrationAlgorythms; }
    // Written directly, without a change report.
    void SetFiltrationAlgorythms(TvxFiltrationAlgorythmsSet AValue) { FFiltrationAlgorythms = AValue; }
    int ShowSuggestionAfterCharCount() const { return FShowSuggestionAfterCharCount; }
    void SetShowSuggestionAfterCharCount(int AValue) { SetOption(FShowSuggestionAfterCharCount, AValue); }
    int SuggestionMetadataMaxLineCount() const { return FSuggestionMetadataMaxLineCount; }
    void SetSuggestionMetadataMaxLineCount(int AValue) { SetOption(FSuggestionMetadataMaxLineCount, AValue); }
    // Write-only: sets SuggestionsContent from row kinds (a catalog object
    // stands for tables, views, procedures and synonyms).
    void SetSuggestionListContent(TvxSuggestionObjectTypeSet AValue);
    TvxSuggestionTypeSet SuggestionsContent() const { return FSuggestionsContent; }
    void SetSuggestionsContent(TvxSuggestionTypeSet AValue) { SetOption(FSuggestionsContent, AValue); }
    bool SyncSuggestionsLoading() const { return FSyncSuggestionsLoading; }
    void SetSyncSuggestionsLoading(bool AValue) { SetOption(FSyncSuggestionsLoading, AValue); }

private:
    std::unique_ptr<TvxSqlTextEditorColorProperties> FColors;
    TvxAutocompletedKeywordsCasing FKeywordsCasing = akcUppercase;
    TvxCodeCompletion FCodeCompletion = ccAutomatic;
    bool FUseAltNames = true;
    bool FShowOnlyActualObjects = false;
    int FSuggestionDelay = 300;
    TvxCompleteOnKeysSet FCompleteOnKeys = TvxCompleteOnKeysSet(ckEnter | ckTab | ckContextKeys);
    TvxFiltrationAlgorythmsSet FFiltrationAlgorythms = TvxFiltrationAlgorythmsSet(faInclusion | faCamelCase);
    int FShowSuggestionAfterCharCount = 1;
    int FSuggestionMetadataMaxLineCount = 100;
    TvxSuggestionTypeSet FSuggestionsContent = TvxSuggestionTypeSet::fromInt(cvxAllSuggestionTypes);
    bool FSyncSuggestionsLoading = false;
};

// The name being typed and the casing of completed words. Name parts are
// kept innermost first: the part at the caret has index 0.
class TvxSqlTextEditorHelpers
{
public:
    // The parts from the outermost down to index ASkipNames joined with
    // "."; empty when there are no more than ASkipNames parts.
    static QString CollectNameParts(const QStringList &ANameParts, int ASkipNames);
    // The parts of the dotted name that ends at the end of the scanned text;
    // ALastNameStartPos is the 0-based position where the part at the caret
    // begins. Nothing being typed gives one empty part.
    static QStringList CollectQualifiedName(TvxBaseScanner *AScanner, int &ALastNameStartPos);
    // Every character of the token is one of |*\/-+=<>()!?,:;{}&#^%`$_ (an
    // empty token too).
    static bool IsStopToken(QStringView AToken);
    // The first character and every one after a blank in upper case; nothing is lowered.
    static QString Capitalized(const QString &AText);
};
