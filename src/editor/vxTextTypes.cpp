/*
 * Rejects a text range whose start lies before offset 1.
 */
#include "editor/vxTextTypes.h"

TvxTextRange::TvxTextRange(qint32 AStart, qint32 ALength) : Start(AStart), Length(ALength)
{
    if (AStart <= 0)
        throw EInvalidArgument(QStringLiteral("TextRange: AStart should be > 0"));
}
