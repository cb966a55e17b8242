/*
 * Keeps the program's texts translatable: a manager owns the language sources, and localizers
 * registered with it read their texts from the current one. A read goes from a localizer, which
 * supplies its section name unless the caller gives one, to the current source; with no language
 * selected the caller's default comes back. By default the byte-string calls are the Unicode calls
 * with a code page conversion around them. Selecting another language makes the manager call
 * Localize() on the registered localizers. The manager and one global localizer are created on
 * first use under gStartupLock and last until ShutdownLocalizer().
 */
#include "core/vxQBLocalizer.h"

#include "core/vxQBLanguageFile.h"
#include "platform/Format.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <atomic>
#include <mutex>

using namespace vxplatform;

// --- character sets -------------------------------------------------------------

quint8 vxCharsetFromName(const QString &AName)
{
    // Built once, on the first call. The keys are upper case, so the lookup upper-cases the name
    // first: "russian_charset" finds RUSSIAN_CHARSET. An unknown or empty name gives
    // DEFAULT_CHARSET instead of an error.
    static const QHash<QString, quint8> kNames = {
        {QStringLiteral("ANSI_CHARSET"), ANSI_CHARSET},
        {QStringLiteral("SYMBOL_CHARSET"), SYMBOL_CHARSET},
        {QStringLiteral("MAC_CHARSET"), MAC_CHARSET},
        {QStringLiteral("SHIFTJIS_CHARSET"), SHIFTJIS_CHARSET},
        {QStringLiteral("HANGEUL_CHARSET"), HANGEUL_CHARSET},
        {QStringLiteral("JOHAB_CHARSET"), JOHAB_CHARSET},
        {QStringLiteral("GB2312_CHARSET"), GB2312_CHARSET},
        {QStringLiteral("CHINESEBIG5_CHARSET"), CHINESEBIG5_CHARSET},
        {QStringLiteral("GREEK_CHARSET"), GREEK_CHARSET},
        {QStringLiteral("TURKISH_CHARSET"), TURKISH_CHARSET},
        {QStringLiteral("VIETNAMESE_CHARSET"), VIETNAMESE_CHARSET},
        {QStringLiteral("HEBREW_CHARSET"), HEBREW_CHARSET},
        {QStringLiteral("ARABIC_CHARSET"), ARABIC_CHARSET},
        {QStringLiteral("BALTIC_CHARSET"), BALTIC_CHARSET},
        {QStringLiteral("RUSSIAN_CHARSET"), RUSSIAN_CHARSET},
        {QStringLiteral("THAI_CHARSET"), THAI_CHARSET},
        {QStringLiteral("EASTEUROPE_CHARSET"), EASTEUROPE_CHARSET},
        {QStringLiteral("OEM_CHARSET"), OEM_CHARSET},
    };
    return kNames.value(AName.toUpper(), DEFAULT_CHARSET);
}

// Charsets without a case of their own, DEFAULT_CHARSET and ANSI_CHARSET among them, end at 1250,
// so a caller gets a number for whatever byte it passes.
quint32 vxCodePageFromCharset(quint8 ACharset)
{
    switch (ACharset) {
    case SHIFTJIS_CHARSET: return 932;
    case HANGEUL_CHARSET: return 949;
    case JOHAB_CHARSET: return 1361;
    case GB2312_CHARSET: return 936;
    case CHINESEBIG5_CHARSET: return 950;
    case GREEK_CHARSET: return 1253;
    case TURKISH_CHARSET: return 1254;
    case VIETNAMESE_CHARSET: return 1258;
    case HEBREW_CHARSET: return 1255;
    case ARABIC_CHARSET: return 1256;
    case BALTIC_CHARSET: return 1257;
    case RUSSIAN_CHARSET: return 1251;
    case THAI_CHARSET: return 874;
    case EASTEUROPE_CHARSET: return 28592;
    default: return 1250;
    }
}

namespace {

// Finds a codec name that Qt can really open, since the set of codecs depends on how Qt was built.
// Code page 1251 is tried as "windows-1251", then as "cp1251"; 28592 has a single candidate, its
// ISO name. When none opens it raises, so the conversions below can rely on a valid codec.
QByteArray CodecName(quint32 ACodePage, bool ADecoder)
{
    QList<QByteArray> candidates;
    if (ACodePage == 28592)
        candidates = {"ISO-8859-2"};
    else
        candidates = {"windows-" + QByteArray::number(ACodePage), "cp" + QByteArray::number(ACodePage)};
    for (const QByteArray &name : candidates) {
        // Encoder and decoder are probed separately: the name has to be valid for the direction
        // the caller is about to use.
        const bool valid = ADecoder ? QStringDecoder(name.constData()).isValid()
                                    : QStringEncoder(name.constData()).isValid();
        if (valid)
            return name;
    }
    throw EvxCodePageError(QStringLiteral("No conversion for code page %1").arg(ACodePage));
}

} // namespace

// --- TvxQBLanguageSourceBase ----------------------------------------------------------

TvxQBLanguageSourceBase::TvxQBLanguageSourceBase(const QString &ALanguageName) : fLanguageName(ALanguageName) {}

TvxQBLanguageSourceBase::~TvxQBLanguageSourceBase() = default;

// Nothing to store by default; a source with a file behind it overrides this.
void TvxQBLanguageSourceBase::SaveLanguage() {}

// Raises EvxCodePageError through CodecName() when the code page has no codec. The encoder is made
// anew for each call because it carries state from one piece of text to the next.
QByteArray TvxQBLanguageSourceBase::EncodeAnsi(const QString &AText) const
{
    QStringEncoder encoder(CodecName(CodePage(), false).constData());
    // encode() yields a lazy object; the conversion to QByteArray happens in this return, while
    // the encoder it refers to still exists.
    return encoder.encode(AText);
}

QString TvxQBLanguageSourceBase::DecodeAnsi(const QByteArray &AText) const
{
    QStringDecoder decoder(CodecName(CodePage(), true).constData());
    return decoder.decode(AText);
}

// The default makes a round trip too: it is decoded, handed to the Unicode read and encoded again
// with whatever that returns. Thus the virtual ReadWideString() is the one place a source has to
// implement for both kinds of string, and a code page without a codec raises even when the default
// would be the answer.
QByteArray TvxQBLanguageSourceBase::ReadAnsiString(const QString &ASectionName, const QString &AStringName,
                                                   const QByteArray &ADefaultValue) const
{
    return EncodeAnsi(ReadWideString(ASectionName, AStringName, DecodeAnsi(ADefaultValue)));
}

void TvxQBLanguageSourceBase::WriteAnsiString(const QString &ASectionName, const QString &AStringName,
                                              const QByteArray &AValue)
{
    WriteWideString(ASectionName, AStringName, DecodeAnsi(AValue));
}

// No conversion is needed here, as an entry is found by section and name and both are Unicode
// already.
void TvxQBLanguageSourceBase::ClearAnsiString(const QString &ASectionName, const QString &AStringName)
{
    ClearWideString(ASectionName, AStringName);
}

// List operations are optional for a source. This default leaves AStrings as the caller passed it
// and does not copy ADefStrings into it, so a caller that reaches it must have filled the list
// beforehand.
void TvxQBLanguageSourceBase::ReadStrings(const QString &, const QString &, QStringList &, const QStringList *) const
{
}

void TvxQBLanguageSourceBase::WriteStrings(const QString &, const QString &, const QStringList &) {}

void TvxQBLanguageSourceBase::ClearStrings(const QString &, const QString &) {}

// Supplies the settings from the source's own "General Settings" section. ReadWideString() is
// virtual, so the values come from the derived source; the other overload takes them from any
// function.
void TvxQBLanguageSourceBase::ReadGeneralSettings()
{
    ReadGeneralSettings([this](const QString &AKey, const QString &ADefault) {
        return ReadWideString(QStringLiteral("General Settings"), AKey, ADefault);
    });
}

void TvxQBLanguageSourceBase::ReadGeneralSettings(
    const std::function<QString(const QString &AKey, const QString &ADefault)> &AReadSetting)
{
    // The charset is read first because it decides the default direction below: with
    // ARABIC_CHARSET and no "BiDiMode" entry the mode becomes "BiDiRightToLeft", with
    // GREEK_CHARSET it becomes "BiDiLeftToRight".
    fCharset = vxCharsetFromName(AReadSetting(QStringLiteral("CharSet"), QStringLiteral("DEFAULT_CHARSET")));
    const QString defaultMode = (fCharset == HEBREW_CHARSET || fCharset == ARABIC_CHARSET)
                                    ? QStringLiteral("BiDiRightToLeft")
                                    : QStringLiteral("BiDiLeftToRight");
    const QString mode = AReadSetting(QStringLiteral("BiDiMode"), defaultMode);
    // The comparison is exact, and any text other than "BiDiLeftToRight" counts as right to left,
    // a different spelling or an empty value included.
    fBiDiMode = mode == QLatin1String("BiDiLeftToRight") ? Qt::LeftToRight : Qt::RightToLeft;
}

// --- TvxQBLanguageSourceEvents ----------------------------------------------------------

TvxQBLanguageSourceEvents::TvxQBLanguageSourceEvents(const QString &ALanguageName,
                                                     TvxReadStringEvent AReadStringHandler,
                                                     TvxReadWideStringEvent AReadWideStringHandler,
                                                     TvxReadStringsEvent AReadStringsHandler)
    : TvxQBLanguageSourceBase(ALanguageName), fOnReadString(std::move(AReadStringHandler)),
      fOnReadWideString(std::move(AReadWideStringHandler)), fOnReadStrings(std::move(AReadStringsHandler))
{
}

// Without a byte-string handler the base version takes over and ends in ReadWideString() below, so
// a source with just the Unicode handler still answers both kinds of read.
QByteArray TvxQBLanguageSourceEvents::ReadAnsiString(const QString &ASectionName, const QString &AStringName,
                                                     const QByteArray &ADefaultValue) const
{
    if (!fOnReadString)
        return TvxQBLanguageSourceBase::ReadAnsiString(ASectionName, AStringName, ADefaultValue);
    // Preset with the default, so a handler that does not know the string can simply leave the
    // result alone.
    QByteArray result = ADefaultValue;
    fOnReadString(ASectionName, AStringName, ADefaultValue, result);
    return result;
}

QString TvxQBLanguageSourceEvents::ReadWideString(const QString &ASectionName, const QString &AStringName,
                                                  const QString &ADefaultValue) const
{
    QString result = ADefaultValue;
    if (fOnReadWideString)
        fOnReadWideString(ASectionName, AStringName, ADefaultValue, result);
    return result;
}

void TvxQBLanguageSourceEvents::ReadStrings(const QString &ASectionName, const QString &AStringsName,
                                            QStringList &AStrings, const QStringList *ADefStrings) const
{
    // With no handler the caller's list stays untouched; with one, it is first replaced by the
    // defaults, or emptied when there are none, and the handler then edits or keeps it.
    if (!fOnReadStrings)
        return;
    AStrings = ADefStrings ? *ADefStrings : QStringList();
    fOnReadStrings(ASectionName, AStringsName, ADefStrings, AStrings);
}

// --- TvxQBLanguageManager -----------------------------------------------------------------

TvxQBLanguageManager::TvxQBLanguageManager() = default;

// Clearing the back pointer also keeps a localizer's own destructor from calling RemoveLocalizer()
// later. No Localize() runs here, so texts already applied stay as they are.
TvxQBLanguageManager::~TvxQBLanguageManager()
{
    // Localizers that outlive the manager stop reading languages instead of
    // reaching a freed manager.
    for (TvxQBLocalizerBase *localizer : std::as_const(fLocalizers))
        localizer->fLanguageManager = nullptr;
    fLocalizers.clear();
    fCurrentLanguage = nullptr;
    fDefaultLanguage = nullptr;
}

// Takes ownership and returns the index of the new entry, which drops by one whenever an entry
// before it is deleted. Names are not checked for duplicates; IndexOfLanguage() finds the first.
// ADefault records the default language and replaces an earlier one, but does not select it as
// current.
int TvxQBLanguageManager::AddLanguage(std::unique_ptr<TvxQBLanguageSourceBase> ALanguage, bool ADefault)
{
    VX_ASSERT(ALanguage != nullptr);
    // The raw pointer must be taken before the move below, which leaves ALanguage null.
    if (ADefault)
        fDefaultLanguage = ALanguage.get();
    fLanguages.push_back(std::move(ALanguage));
    return int(fLanguages.size()) - 1;
}

int TvxQBLanguageManager::AddLanguageFromFile(const QString &ALanguageName, const QString &AFileName, bool ADefault)
{
    return AddLanguage(std::make_unique<TvxQBLanguageSourceFile>(ALanguageName, AFileName), ADefault);
}

int TvxQBLanguageManager::AddLanguageFromResource(const QString &ALanguageName, const QString &AResName,
                                                  const QString &AResType, bool ADefault)
{
    return AddLanguage(std::make_unique<TvxQBLanguageSourceResource>(ALanguageName, AResName, AResType), ADefault);
}

int TvxQBLanguageManager::AddLanguageFromString(const QString &ALanguageName, const QString &AString, bool ADefault)
{
    return AddLanguage(std::make_unique<TvxQBLanguageSourceString>(ALanguageName, AString), ADefault);
}

int TvxQBLanguageManager::AddLanguageEventBased(const QString &ALanguageName, TvxReadStringEvent AReadStringHandler,
                                                TvxReadWideStringEvent AReadWideStringHandler,
                                                TvxReadStringsEvent AReadStringsHandler, bool ADefault)
{
    return AddLanguage(std::make_unique<TvxQBLanguageSourceEvents>(ALanguageName, std::move(AReadStringHandler),
                                                                   std::move(AReadWideStringHandler),
                                                                   std::move(AReadStringsHandler)),
                       ADefault);
}

// Frees the source, so pointers to it obtained from GetLanguage() end here. When it is the current
// language it is deselected first, while it still exists, and the localizers are localized with no
// language. Otherwise they are not notified: with index 3 current, deleting entry 1 just turns the
// index into 2, and fCurrentLanguage stays valid because erasing moves the owning pointers, not
// the sources.
void TvxQBLanguageManager::DeleteLanguage(int AIndex)
{
    VX_ASSERT(AIndex >= 0 && AIndex < LanguagesCount());
    if (AIndex == fCurrentLanguageIndex)
        SetCurrentLanguageIndex(-1);
    TvxQBLanguageSourceBase *language = fLanguages[size_t(AIndex)].get();
    if (language == fDefaultLanguage)
        fDefaultLanguage = nullptr;
    fLanguages.erase(fLanguages.begin() + AIndex);
    // The index follows the current language when an entry before it goes.
    if (fCurrentLanguageIndex > AIndex)
        --fCurrentLanguageIndex;
}

TvxQBLanguageSourceBase *TvxQBLanguageManager::GetLanguage(int AIndex) const
{
    VX_ASSERT(AIndex >= 0 && AIndex < LanguagesCount());
    return fLanguages[size_t(AIndex)].get();
}

// Names are compared without regard to case, and the first match wins; -1 means that no language
// has this name.
int TvxQBLanguageManager::IndexOfLanguage(const QString &ALanguageName) const
{
    for (int i = 0; i < LanguagesCount(); ++i)
        if (fLanguages[size_t(i)]->LanguageName().compare(ALanguageName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Turns the pointer into an index and leaves the switch to SetCurrentLanguageIndex(). Null selects
// no language (-1); any other pointer has to belong to this manager's list.
void TvxQBLanguageManager::SetCurrentLanguage(TvxQBLanguageSourceBase *AValue)
{
    int index = -1;
    if (AValue) {
        for (int i = 0; i < LanguagesCount() && index < 0; ++i)
            if (fLanguages[size_t(i)].get() == AValue)
                index = i;
        VX_ASSERT_MSG(index >= 0, QStringLiteral("The language is not in the language manager's list"));
    }
    if (AValue != fCurrentLanguage)
        SetCurrentLanguageIndex(index);
}

// Selecting the index that is already current does nothing, so this cannot be used to force the
// localizers to refresh. -1 stands for no language.
void TvxQBLanguageManager::SetCurrentLanguageIndex(int AValue)
{
    if (AValue == fCurrentLanguageIndex)
        return;
    VX_ASSERT(AValue >= -1 && AValue < LanguagesCount());
    // Index and pointer describe the same choice and are both set before the walk, because the
    // localizers read the new language through the pointer while they localize.
    fCurrentLanguageIndex = AValue;
    fCurrentLanguage = AValue < 0 ? nullptr : fLanguages[size_t(AValue)].get();
    // A handler may free localizers (or create new ones): walk a snapshot and
    // skip those that left in the meantime.
    const QList<TvxQBLocalizerBase *> snapshot = fLocalizers;
    // The membership test compares addresses without touching the localizer, so it works for one
    // already freed. Localizers created during the walk are not in the snapshot and are not called
    // here.
    for (TvxQBLocalizerBase *localizer : snapshot)
        if (fLocalizers.contains(localizer))
            localizer->Localize();
}

Qt::LayoutDirection TvxQBLanguageManager::LayoutDirection() const
{
    return fCurrentLanguage ? fCurrentLanguage->BiDiMode() : Qt::LeftToRight;
}

// Stores the pointer without owning it. A localizer may be registered once; its base constructor
// and destructor make the matching calls.
void TvxQBLanguageManager::AddLocalizer(TvxQBLocalizerBase *ALocalizer)
{
    VX_ASSERT(ALocalizer && !fLocalizers.contains(ALocalizer));
    fLocalizers.append(ALocalizer);
}

void TvxQBLanguageManager::RemoveLocalizer(TvxQBLocalizerBase *ALocalizer)
{
    const qsizetype i = fLocalizers.indexOf(ALocalizer);
    VX_ASSERT(i >= 0);
    fLocalizers.removeAt(i);
}

// --- TvxQBLocalizerBase -----------------------------------------------------------------

TvxQBLocalizerBase::TvxQBLocalizerBase(QObject *AOwner) : QObject(AOwner), fLanguageManager(::LanguageManager())
{
    // Registration must not call into the localizer, since the derived class is not constructed
    // yet. Its first Localize() comes later, from Loaded() or a change of language.
    fLanguageManager->AddLocalizer(this);
}

// The pointer is null when the manager was destroyed first; there is then no list left to leave.
TvxQBLocalizerBase::~TvxQBLocalizerBase()
{
    if (fLanguageManager)
        fLanguageManager->RemoveLocalizer(this);
}

// Null both when no language is selected and when the manager is gone. Reads answer this with the
// default, while the write and clear calls require a language.
TvxQBLanguageSourceBase *TvxQBLocalizerBase::CurrentLanguageOrNone() const
{
    return fLanguageManager ? fLanguageManager->CurrentLanguage() : nullptr;
}

QString TvxQBLocalizerBase::ReadWideString(const QString &AStringName, const QString &ADefValue) const
{
    return ReadWideStringFromLanguage(CurrentLanguageOrNone(), AStringName, ADefValue);
}

QString TvxQBLocalizerBase::ReadWideString(const QString &ASectionName, const QString &AStringName,
                                           const QString &ADefValue) const
{
    return ReadWideStringFromLanguage(CurrentLanguageOrNone(), ASectionName, AStringName, ADefValue);
}

QString TvxQBLocalizerBase::ReadWideStringFromLanguage(TvxQBLanguageSourceBase *ALanguage, const QString &AStringName,
                                                       const QString &ADefValue) const
{
    return ReadWideStringFromLanguage(ALanguage, GetSectionName(), AStringName, ADefValue);
}

// The other Unicode reads of this class end here. Names are checked before the language, so an
// empty section or string name is caught even while no language is selected.
QString TvxQBLocalizerBase::ReadWideStringFromLanguage(TvxQBLanguageSourceBase *ALanguage, const QString &ASectionName,
                                                       const QString &AStringName, const QString &ADefValue) const
{
    VX_ASSERT(!AStringName.isEmpty() && !ASectionName.isEmpty());
    if (!ALanguage)
        return ADefValue;
    return ALanguage->ReadWideString(ASectionName, AStringName, ADefValue);
}

// The translated text itself serves as the format pattern, so the placeholders in every language
// have to fit the arguments given here.
QString TvxQBLocalizerBase::FormatWideString(const QString &AStringName, const QString &ADefValue,
                                             const QVariantList &AArgs) const
{
    return Format(ReadWideString(AStringName, ADefValue), AArgs);
}

QByteArray TvxQBLocalizerBase::ReadString(const QString &AStringName, const QByteArray &ADefValue) const
{
    return ReadStringFromLanguage(CurrentLanguageOrNone(), AStringName, ADefValue);
}

QByteArray TvxQBLocalizerBase::ReadString(const QString &ASectionName, const QString &AStringName,
                                          const QByteArray &ADefValue) const
{
    return ReadStringFromLanguage(CurrentLanguageOrNone(), ASectionName, AStringName, ADefValue);
}

QByteArray TvxQBLocalizerBase::ReadStringFromLanguage(TvxQBLanguageSourceBase *ALanguage, const QString &AStringName,
                                                      const QByteArray &ADefValue) const
{
    return ReadStringFromLanguage(ALanguage, GetSectionName(), AStringName, ADefValue);
}

// With no language the default bytes come back unchanged; with one, ReadAnsiString() of the source
// decides, and its default version passes them through the code page.
QByteArray TvxQBLocalizerBase::ReadStringFromLanguage(TvxQBLanguageSourceBase *ALanguage, const QString &ASectionName,
                                                      const QString &AStringName, const QByteArray &ADefValue) const
{
    VX_ASSERT(!AStringName.isEmpty() && !ASectionName.isEmpty());
    if (!ALanguage)
        return ADefValue;
    return ALanguage->ReadAnsiString(ASectionName, AStringName, ADefValue);
}

void TvxQBLocalizerBase::ReadStrings(const QString &AStringsName, QStringList &AStrings,
                                     const QStringList *ADefStrings) const
{
    ReadStringsFromLanguage(CurrentLanguageOrNone(), AStringsName, AStrings, ADefStrings);
}

void TvxQBLocalizerBase::ReadStrings(const QString &ASectionName, const QString &AStringsName, QStringList &AStrings,
                                     const QStringList *ADefStrings) const
{
    ReadStringsFromLanguage(CurrentLanguageOrNone(), ASectionName, AStringsName, AStrings, ADefStrings);
}

void TvxQBLocalizerBase::ReadStringsFromLanguage(TvxQBLanguageSourceBase *ALanguage, const QString &AStringsName,
                                                 QStringList &AStrings, const QStringList *ADefStrings) const
{
    ReadStringsFromLanguage(ALanguage, GetSectionName(), AStringsName, AStrings, ADefStrings);
}

// With no language the old content of AStrings is always replaced, by the defaults or by an empty
// list. With a language the result is up to the source.
void TvxQBLocalizerBase::ReadStringsFromLanguage(TvxQBLanguageSourceBase *ALanguage, const QString &ASectionName,
                                                 const QString &AStringsName, QStringList &AStrings,
                                                 const QStringList *ADefStrings) const
{
    VX_ASSERT(!AStringsName.isEmpty() && !ASectionName.isEmpty());
    if (!ALanguage) {
        AStrings = ADefStrings ? *ADefStrings : QStringList();
        return;
    }
    ALanguage->ReadStrings(ASectionName, AStringsName, AStrings, ADefStrings);
}

void TvxQBLocalizerBase::WriteString(const QString &AStringName, const QByteArray &AValue)
{
    WriteStringToLanguage(CurrentLanguageOrNone(), AStringName, AValue);
}

void TvxQBLocalizerBase::WriteWideString(const QString &AStringName, const QString &AValue)
{
    WriteWideStringToLanguage(CurrentLanguageOrNone(), AStringName, AValue);
}

void TvxQBLocalizerBase::WriteStrings(const QString &AStringsName, const QStringList &AStrings)
{
    WriteStringsToLanguage(CurrentLanguageOrNone(), AStringsName, AStrings);
}

// Unlike a read, a write has no fallback: ALanguage must not be null, so the short forms above
// need a current language. Writing does not call SaveLanguage(); keeping the change is a separate
// step.
void TvxQBLocalizerBase::WriteStringToLanguage(TvxQBLanguageSourceBase *ALanguage, const QString &AStringName,
                                               const QByteArray &AValue)
{
    VX_ASSERT(ALanguage && !AStringName.isEmpty());
    ALanguage->WriteAnsiString(GetSectionName(), AStringName, AValue);
}

void TvxQBLocalizerBase::WriteWideStringToLanguage(TvxQBLanguageSourceBase *ALanguage, const QString &AStringName,
                                                   const QString &AValue)
{
    VX_ASSERT(ALanguage && !AStringName.isEmpty());
    ALanguage->WriteWideString(GetSectionName(), AStringName, AValue);
}

void TvxQBLocalizerBase::WriteStringsToLanguage(TvxQBLanguageSourceBase *ALanguage, const QString &AStringsName,
                                                const QStringList &AStrings)
{
    VX_ASSERT(ALanguage && !AStringsName.isEmpty());
    ALanguage->WriteStrings(GetSectionName(), AStringsName, AStrings);
}

void TvxQBLocalizerBase::ClearString(const QString &AStringName)
{
    ClearStringInLanguage(CurrentLanguageOrNone(), AStringName);
}

// One clear serves both kinds of string, as the default ClearAnsiString() forwards to
// ClearWideString().
void TvxQBLocalizerBase::ClearStringInLanguage(TvxQBLanguageSourceBase *ALanguage, const QString &AStringName)
{
    VX_ASSERT(ALanguage && !AStringName.isEmpty());
    ALanguage->ClearAnsiString(GetSectionName(), AStringName);
}

Qt::LayoutDirection TvxQBLocalizerBase::LayoutDirection() const
{
    TvxQBLanguageSourceBase *language = CurrentLanguageOrNone();
    return language ? language->BiDiMode() : Qt::LeftToRight;
}

// The flag is set after StoreDefaults() returns, so an exception there leaves Localize() blocked
// for a localizer that needs its defaults.
void TvxQBLocalizerBase::SaveDefaults()
{
    StoreDefaults();
    fDefaultsStored = true;
}

// A language change can arrive before Loaded(). A localizer that needs defaults then does nothing,
// so ApplyLanguage() does not run ahead of StoreDefaults(); Loaded() catches up with the language
// current by then.
void TvxQBLocalizerBase::Localize()
{
    if (NeedsDefaults() && !fDefaultsStored)
        return;
    ApplyLanguage();
    // A handler may unregister others: call a snapshot.
    const std::vector<TNotification> notifications = fOnLocalizeList;
    // Handlers run after ApplyLanguage(), in list order, with OnLocalize last, so they see the new
    // texts. Since a copy is walked, a handler unregistered midway is still called in this pass.
    for (const TNotification &notification : notifications)
        notification.Handler(this);
    if (OnLocalize)
        OnLocalize(this);
}

// The order matters: Localize() returns early for a localizer that needs defaults until
// SaveDefaults() has run.
void TvxQBLocalizerBase::Loaded()
{
    SaveDefaults();
    Localize();
}

// Searches from the end and removes one entry, the last that matches both object and method; a
// pair registered twice needs two calls. A pair that is not found is ignored.
void TvxQBLocalizerBase::RemoveNotification(const void *AObject, const QByteArray &AMethod)
{
    for (auto it = fOnLocalizeList.rbegin(); it != fOnLocalizeList.rend(); ++it) {
        if (it->Object == AObject && it->Method == AMethod) {
            // erase() needs a forward iterator, and base() of a reverse iterator points one place
            // past its element. Stepping on first corrects this: for the last of three entries
            // base() is position 3, and std::next(it).base() is position 2, the entry itself.
            fOnLocalizeList.erase(std::next(it).base());
            return;
        }
    }
}

// --- TvxQBLocalizerStandalone ----------------------------------------------------------

TvxQBLocalizerStandalone::TvxQBLocalizerStandalone(QObject *AOwner, const QString &ASectionName)
    : TvxQBLocalizerBase(AOwner), fSectionName(ASectionName)
{
}

// --- process-wide objects -----------------------------------------------------------------

namespace {

// Both texts are read as Latin-1. The table fills indexes 0 (English) to 16 (Dutch), so languages
// added afterwards start at 17; inserting a row in the middle shifts the indexes behind it.
struct TBuiltInLanguage
{
    const char *Name;
    const char *ResourceName;
};

// In this order; the index of each is its place in the language manager's list.
constexpr TBuiltInLanguage kBuiltInLanguages[] = {
    {"English", "ENGLISH.LNG"},
    {"German", "GERMAN.LNG"},
    {"Spanish", "SPANISH.LNG"},
    {"Italian", "ITALIAN.LNG"},
    {"Chinese", "CHINESE.LNG"},
    {"Czech", "CZECH.LNG"},
    {"Portuguese(Brazil)", "PORTUGUESE_BRAZIL.LNG"},
    {"Turkish", "TURKISH.LNG"},
    {"Japanese", "JAPANESE.LNG"},
    {"Russian", "RUSSIAN.LNG"},
    {"Swedish", "SWEDISH.LNG"},
    {"French", "FRENCH.LNG"},
    {"Bulgarian", "BULGARIAN.LNG"},
    {"Greek", "GREEK.LNG"},
    {"Farsi", "FARSI.LNG"},
    {"Polish", "POLISH.LNG"},
    {"Dutch", "DUTCH.LNG"},
};

// Guards creation and destruction of the two objects below. It is recursive so that a thread
// already holding it can enter LanguageManager() or StartupLocalizer() again without blocking
// itself.
std::recursive_mutex gStartupLock;
// Atomic because LanguageManager() reads it without the lock once it is set.
std::atomic<TvxQBLanguageManager *> gLanguageManager = nullptr;
std::atomic<TvxQBLocalizerStandalone *> gGlobalLocalizer = nullptr;

// Creates the manager with the built-in languages; gStartupLock is held.
void CreateLanguageManager()
{
    // Checked again under the lock: another thread may have created the manager between the
    // caller's unlocked test and its turn.
    if (gLanguageManager)
        return;
    auto manager = std::make_unique<TvxQBLanguageManager>();
    // Compiled in with this library: each is looked up when first read.
    for (const TBuiltInLanguage &language : kBuiltInLanguages)
        manager->AddLanguage(std::make_unique<TvxQBLanguageSourceResource>(
                                 TvxQBLanguageSourceResource::TBuiltIn{}, QString::fromLatin1(language.Name),
                                 QString::fromLatin1(language.ResourceName), QStringLiteral("LANGUAGE")),
                             false);
    // Published last, so a thread that reads the pointer without the lock finds the complete list.
    // Ownership passes to the global pointer, and ShutdownLocalizer() deletes the manager.
    gLanguageManager = manager.release();
}

} // namespace

// May be called repeatedly; what exists already is kept. The manager comes first because the
// localizer registers with it in its constructor.
void StartupLocalizer()
{
    std::lock_guard lock(gStartupLock);
    CreateLanguageManager();
    if (!gGlobalLocalizer)
        gGlobalLocalizer = new TvxQBLocalizerStandalone(nullptr, QStringLiteral("Zentiq"));
}

// The localizer goes first and takes itself off the list of the manager it is registered with.
// Other localizers still alive are detached by the manager's destructor and return defaults from
// then on. A later call of LanguageManager() creates a new manager, which they do not join.
void ShutdownLocalizer()
{
    std::lock_guard lock(gStartupLock);
    delete gGlobalLocalizer.exchange(nullptr);
    delete gLanguageManager.exchange(nullptr);
}

// The usual call takes no lock; the lock is needed just while no manager exists.
TvxQBLanguageManager *LanguageManager()
{
    if (TvxQBLanguageManager *manager = gLanguageManager)
        return manager;
    std::lock_guard lock(gStartupLock);
    CreateLanguageManager();
    return gLanguageManager;
}

// The first call also creates the language manager, through StartupLocalizer(), which takes the
// lock and tests the pointer again.
TvxQBLocalizerStandalone *GlobalLocalizer()
{
    if (TvxQBLocalizerStandalone *localizer = gGlobalLocalizer)
        return localizer;
    StartupLocalizer();
    return gGlobalLocalizer;
}
