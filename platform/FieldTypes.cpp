/*
 * Maps field type numbers to their identifiers and back through one table, which both directions
 * share.
 */
#include "platform/FieldTypes.h"

namespace vxplatform {

namespace {

// Indexed by the TFieldType number, so entry 3 must be "ftInteger"; a new type needs its entry at
// the same position, since a short list would leave null pointers at the end.
const char *const kIdentifiers[ftLastFieldType + 1] = {
    "ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat", "ftCurrency",
    "ftBCD", "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes", "ftAutoInc", "ftBlob",
    "ftMemo", "ftGraphic", "ftFmtMemo", "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor", "ftFixedChar",
    "ftWideString", "ftLargeint", "ftADT", "ftArray", "ftReference", "ftDataSet", "ftOraBlob", "ftOraClob",
    "ftVariant", "ftInterface", "ftIDispatch", "ftGuid", "ftTimeStamp", "ftFMTBcd", "ftFixedWideChar", "ftWideMemo",
    "ftOraTimeStamp", "ftOraInterval", "ftLongWord", "ftShortint", "ftByte", "ftExtended", "ftConnection", "ftParams",
    "ftStream", "ftTimeStampOffset", "ftObject", "ftSingle",
};

}  // namespace

QString FieldTypeIdentifier(int AFieldType)
{
    return IsValidFieldType(AFieldType) ? QString::fromLatin1(kIdentifiers[AFieldType]) : QString();
}

TFieldType FieldTypeFromIdentifier(const QString &AIdentifier, bool *AOk)
{
    for (int i = 0; i <= ftLastFieldType; ++i) {
        if (AIdentifier.compare(QLatin1String(kIdentifiers[i]), Qt::CaseInsensitive) == 0) {
            if (AOk)
                *AOk = true;
            return TFieldType(i);
        }
    }
    // Needed to tell a miss from the identifier "ftUnknown", which also returns ftUnknown but sets
    // *AOk true.
    if (AOk)
        *AOk = false;
    return ftUnknown;
}

} // namespace vxplatform
