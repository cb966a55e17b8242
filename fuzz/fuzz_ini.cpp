// INI files: load, write, load the written text, write again. Loading never
// fails on text; what was written must load to the same sections, keys and
// values and write the same text.

#include <QByteArray>
#include <QString>

#include "fuzz_support.h"
#include "platform/IniFile.h"

using namespace vxplatform;

namespace {

// Every section with its "key=value" lines, one per line.
QString Dump(const TMemIniFile &AFile)
{
    QString out;
    for (const QString &section : AFile.ReadSections()) {
        out += QLatin1Char('[') + section + QStringLiteral("]\n");
        for (const QString &line : AFile.ReadSectionValues(section))
            out += line + QLatin1Char('\n');
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    if (ASize > 16384)
        return 0;
    TMemIniFile first;
    first.LoadFromBytes(vxfuzz::Bytes(AData, ASize));
    const QByteArray once = first.SaveToBytes();
    TMemIniFile second;
    second.LoadFromBytes(once);
    if (Dump(second) != Dump(first))
        vxfuzz::Fail("the written file reads back as other entries", vxfuzz::Text(AData, ASize), Dump(first),
                     Dump(second));
    const QByteArray twice = second.SaveToBytes();
    if (twice != once)
        vxfuzz::Fail("the file read back writes another text", vxfuzz::Text(AData, ASize), QString::fromUtf8(once),
                     QString::fromUtf8(twice));
    return 0;
}
