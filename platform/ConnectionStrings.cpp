/*
 * Cuts a connection string into parts in one pass from left to right, noting the offsets of each.
 * Every round starts where the part before ended, so the parts cover the text without gaps and can
 * be replaced in place by their offsets. An empty text gives an empty list.
 */
#include "platform/ConnectionStrings.h"

namespace vxplatform {

QList<TConnectionStringPart> SplitConnectionString(const QString &AText)
{
    QList<TConnectionStringPart> parts;
    qsizetype i = 0;
    const qsizetype n = AText.size();
    while (i < n) {
        TConnectionStringPart p;
        p.Start = i;
        const qsizetype eq = AText.indexOf(QLatin1Char('='), i);
        const qsizetype semi = AText.indexOf(QLatin1Char(';'), i);
        // The nearer of the two separators decides. In "flag;A=1" the "=" is at 6 and the ";" at
        // 4, so "flag" becomes a key alone and the next part starts at 5.
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // A part without "=": a key without a value.
            const qsizetype end = semi < 0 ? n : semi;
            p.Key = AText.mid(i, end - i).trimmed();
            p.ValueStart = p.ValueEnd = end;
            p.End = semi < 0 ? n : semi + 1;
            parts.append(p);
            i = p.End;
            continue;
        }
        p.HasValue = true;
        p.Key = AText.mid(i, eq - i).trimmed();
        p.ValueStart = eq + 1;
        qsizetype j = eq + 1;
        while (j < n && AText[j].isSpace())
            ++j;
        if (j < n && AText[j] == QLatin1Char('{')) {
            ++j;
            while (j < n) {
                if (AText[j] == QLatin1Char('}')) {
                    if (j + 1 < n && AText[j + 1] == QLatin1Char('}')) {
                        p.Value += QLatin1Char('}');
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                p.Value += AText[j++];
            }
            // Text between the closing brace and the ";" counts towards ValueEnd but is left out
            // of Value.
            while (j < n && AText[j] != QLatin1Char(';'))
                ++j;
        } else {
            const qsizetype start = j;
            while (j < n && AText[j] != QLatin1Char(';'))
                ++j;
            p.Value = AText.mid(start, j - start).trimmed();
        }
        p.ValueEnd = j;
        p.End = j < n ? j + 1 : n;
        parts.append(p);
        i = p.End;
    }
    return parts;
}

} // namespace vxplatform
