// Format: format strings come from language files, so any text must format
// without an exception or a fault, with any mix of arguments. The first bytes
// choose the arguments, the rest is the format string.

#include <QString>
#include <QVariantList>

#include "fuzz_support.h"
#include "platform/Exception.h"
#include "platform/Format.h"

using namespace vxplatform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    if (ASize < 1 || ASize > 4096)
        return 0;
    const int count = AData[0] % 5;
    if (ASize < static_cast<size_t>(1 + count))
        return 0;
    QVariantList args;
    for (int i = 0; i < count; ++i) {
        const uint8_t b = AData[1 + i];
        switch (b % 8) {
        case 0: args << QVariant(int(b) - 128); break;
        case 1: args << QVariant(qint64(b) << 40 | b); break;
        case 2: args << QVariant(double(b) / 7.0 - 10.0); break;
        case 3: args << QVariant(QStringLiteral("s%1").arg(b)); break;
        case 4: args << QVariant(b % 2 == 0); break;
        case 5: args << QVariant(QChar(u'A' + b % 26)); break;
        case 6: args << QVariant::fromValue(static_cast<void *>(nullptr)); break;
        default: args << QVariant(); break;
        }
    }
    const QString format = vxfuzz::Text(AData + 1 + count, ASize - 1 - count);
    try {
        (void)Format(format, args);
    } catch (const std::exception &e) {
        vxfuzz::Fail("Format raised an exception", format, QString::fromUtf8(e.what()));
    }
    return 0;
}
