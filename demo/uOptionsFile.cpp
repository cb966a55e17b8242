/*
 * Copies one SQL layout between a section of an ini file and a TSQLBuilderSelectFormat. Loading
 * and saving use the same twelve keys, and nothing but the key text ties them together, so a
 * renamed or added key must be changed in both functions. Numbers are checked on loading only;
 * saving writes whatever the format holds.
 */
#include "demo/uOptionsFile.h"

#include "core/vxSQLBuilder.h"
#include "platform/IniFile.h"

using vxplatform::TIniFile;

namespace zkdoptions {

void LoadSelectFormat(const TIniFile &s, const QString &ASection, TSQLBuilderSelectFormat *AFormat)
{
    // A stored indent outside what the format takes (0..vxMaxIndent, the
    // range of the formatting dialog's boxes) gives the default.
    const auto indent = [&](const QString &AKey, int ADefault) {
        // A missing key yields ADefault as well. For PartIndent, a stored -1 or vxMaxIndent + 1
        // gives 2, while a stored 0 is valid and kept.
        const int value = s.ReadInteger(ASection, AKey, ADefault);
        return value >= 0 && value <= vxMaxIndent ? value : ADefault;
    };
    // The setters run as one update, so a return added before EndUpdate would leave it open.
    AFormat->BeginUpdate();
    AFormat->SetMainPartsFromNewLine(s.ReadBool(ASection, QStringLiteral("MainPartNewLine"), true));
    AFormat->SetNewLineAfterPartKeywords(s.ReadBool(ASection, QStringLiteral("KeywordsNewLine"), true));
    AFormat->SetIndentInPart(indent(QStringLiteral("PartIndent"), 2));
    AFormat->SetIndentGlobal(indent(QStringLiteral("GlobalIndent"), 0));
    AFormat->SelectListFormat()->SetNewLineAfterItem(s.ReadBool(ASection, QStringLiteral("SelectItemNewLine"), true));
    AFormat->FromClauseFormat()->SetNewLineAfterDatasource(
        s.ReadBool(ASection, QStringLiteral("FromObjectNewLine"), false));
    AFormat->FromClauseFormat()->SetNewLineAfterJoin(s.ReadBool(ASection, QStringLiteral("FromJoinNewLine"), true));
    // A stored number outside the four kinds of line breaks gives the default.
    const auto newLine = [&](const QString &AKey) {
        // The number is read as an int and cast to the enum only after the range check. The check
        // relies on nlNone being the lowest value and nlAllLogical the highest.
        const int value = s.ReadInteger(ASection, AKey, int(nlAllLogical));
        return value >= int(nlNone) && value <= int(nlAllLogical) ? TSQLBuilderConditionFormatNL(value) : nlAllLogical;
    };
    AFormat->WhereFormat()->SetNewLineAfter(newLine(QStringLiteral("WhereNewLine")));
    AFormat->WhereFormat()->SetIndentNestedConditions(indent(QStringLiteral("WhereIndent"), 2));
    AFormat->GroupByFormat()->SetNewLineAfterItem(s.ReadBool(ASection, QStringLiteral("GroupItemNewLine"), false));
    AFormat->HavingFormat()->SetNewLineAfter(newLine(QStringLiteral("HavingNewLine")));
    AFormat->HavingFormat()->SetIndentNestedConditions(indent(QStringLiteral("HavingIndent"), 2));
    AFormat->EndUpdate();
}

void SaveSelectFormat(TIniFile &s, const QString &ASection, const TSQLBuilderSelectFormat *AFormat)
{
    s.WriteBool(ASection, QStringLiteral("MainPartNewLine"), AFormat->MainPartsFromNewLine());
    s.WriteBool(ASection, QStringLiteral("KeywordsNewLine"), AFormat->NewLineAfterPartKeywords());
    s.WriteInteger(ASection, QStringLiteral("PartIndent"), AFormat->IndentInPart());
    s.WriteInteger(ASection, QStringLiteral("GlobalIndent"), AFormat->IndentGlobal());
    s.WriteBool(ASection, QStringLiteral("SelectItemNewLine"), AFormat->SelectListFormat()->NewLineAfterItem());
    s.WriteBool(ASection, QStringLiteral("FromObjectNewLine"), AFormat->FromClauseFormat()->NewLineAfterDatasource());
    s.WriteBool(ASection, QStringLiteral("FromJoinNewLine"), AFormat->FromClauseFormat()->NewLineAfterJoin());
    // The break kind is stored as its enum number, so renumbering TSQLBuilderConditionFormatNL
    // would change the meaning of files already written.
    s.WriteInteger(ASection, QStringLiteral("WhereNewLine"), int(AFormat->WhereFormat()->NewLineAfter()));
    s.WriteInteger(ASection, QStringLiteral("WhereIndent"), AFormat->WhereFormat()->IndentNestedConditions());
    s.WriteBool(ASection, QStringLiteral("GroupItemNewLine"), AFormat->GroupByFormat()->NewLineAfterItem());
    s.WriteInteger(ASection, QStringLiteral("HavingNewLine"), int(AFormat->HavingFormat()->NewLineAfter()));
    s.WriteInteger(ASection, QStringLiteral("HavingIndent"), AFormat->HavingFormat()->IndentNestedConditions());
}

} // namespace zkdoptions
