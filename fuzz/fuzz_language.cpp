// Language files: read as a language (only a clean error may stop it), look
// up every entry as the localizer does, single texts and lists, and fill every
// text as the format string it is for messages; then write the file, read the
// written bytes and write again: the same sections, entries and bytes.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

#include "core/vxQBLanguageFile.h"
#include "fuzz_support.h"
#include "platform/Exception.h"
#include "platform/Format.h"

using namespace vxplatform;

namespace {

QString Dump(const TvxWideStringMemIniFile &AFile)
{
    QString out;
    for (const QString &section : AFile.SectionNames()) {
        out += QLatin1Char('[') + section + QStringLiteral("]\n");
        for (const QString &line : AFile.ReadSection(section))
            out += line + QLatin1Char('\n');
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    static const bool resources = [] {
        vxfuzz::RequireResource(":/LANGUAGE/ENGLISH.LNG");
        return true;
    }();
    (void)resources;
    if (ASize > 16384)
        return 0;
    const QString text = vxfuzz::Text(AData, ASize);
    std::unique_ptr<TvxQBLanguageSourceString> language;
    try {
        language = std::make_unique<TvxQBLanguageSourceString>(QStringLiteral("Fuzz"), text);
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const Exception &) {
        return 0;
    }

    const QVariantList args{QStringLiteral("name"), 42, 2.5, QStringLiteral("x")};
    const TvxWideStringMemIniFile &file = language->Language();
    for (const QString &section : file.SectionNames()) {
        const TvxWideStrings *entries = file.Section(section);
        if (!entries)
            vxfuzz::Fail("a listed section is not found", text, section);
        for (int i = 0; i < entries->Count(); ++i) {
            // The localizer asks only for names its code defines, never empty ones.
            const QString key = entries->Names(i);
            if (section.isEmpty() || key.isEmpty())
                continue;
            const QString value = language->ReadWideString(section, key, QString());
            (void)Format(value, args);
            QStringList list;
            language->ReadStrings(section, key, list, nullptr);
        }
    }

    const QByteArray once = file.SaveToBytes();
    TvxWideStringMemIniFile second;
    second.LoadFromBytes(once);
    if (Dump(second) != Dump(file))
        vxfuzz::Fail("the written file reads back as other entries", text, Dump(file), Dump(second));
    const QByteArray twice = second.SaveToBytes();
    if (twice != once)
        vxfuzz::Fail("the file read back writes another text", text, QString::fromUtf8(once),
                     QString::fromUtf8(twice));
    return 0;
}
