#pragma once
// Localizers and the language manager.
//
// Every user-visible text is read through a localizer: it asks the current
// language for the text stored under a section and a key and falls back to the
// English text the caller passes in. The process-wide language manager keeps
// the list of languages (17 built in), the current language (none at
// start-up, so every text is the caller's English default) and every live
// localizer; choosing another language re-localizes each of them, once, in
// creation order.
//
// Reading direction is Qt's layout direction: a right-to-left language gives
// Qt::RightToLeft, which the widgets apply to their controls.

#include "platform/Exception.h"

#include <QByteArray>
#include <QList>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

class TvxQBLocalizerBase;
class TvxQBLocalizerStandalone;

// Font character sets named by the language files' "CharSet" setting.
constexpr quint8 ANSI_CHARSET = 0;
constexpr quint8 DEFAULT_CHARSET = 1;
constexpr quint8 SYMBOL_CHARSET = 2;
constexpr quint8 MAC_CHARSET = 77;
constexpr quint8 SHIFTJIS_CHARSET = 128;
constexpr quint8 HANGEUL_CHARSET = 129;
constexpr quint8 JOHAB_CHARSET = 130;
constexpr quint8 GB2312_CHARSET = 134;
constexpr quint8 CHINESEBIG5_CHARSET = 136;
constexpr quint8 GREEK_CHARSET = 161;
constexpr quint8 TURKISH_CHARSET = 162;
constexpr quint8 VIETNAMESE_CHARSET = 163;
constexpr quint8 HEBREW_CHARSET = 177;
constexpr quint8 ARABIC_CHARSET = 178;
constexpr quint8 BALTIC_CHARSET = 186;
constexpr quint8 RUSSIAN_CHARSET = 204;
constexpr quint8 THAI_CHARSET = 222;
constexpr quint8 EASTEUROPE_CHARSET = 238;
constexpr quint8 OEM_CHARSET = 255;

// The character-set byte of a name such as "RUSSIAN_CHARSET" (upper-cased
// first); unknown names, "DEFAULT_CHARSET" included, give DEFAULT_CHARSET.
quint8 vxCharsetFromName(const QString &AName);
// The code page used for the eight-bit text operations of a character set.
quint32 vxCodePageFromCharset(quint8 ACharset);

// Raised when eight-bit text cannot be converted with a language's code page.
class EvxCodePageError : public vxplatform::Exception
{
public:
    using vxplatform::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EvxCodePageError"); }
};

// --- language sources ---------------------------------------------------------

// A language: answers texts by section and key. Owned by the language manager once added.
class TvxQBLanguageSourceBase
{
public:
    explicit TvxQBLanguageSourceBase(const QString &ALanguageName);
    virtual ~TvxQBLanguageSourceBase();
    TvxQBLanguageSourceBase(const TvxQBLanguageSourceBase &) = delete;
    TvxQBLanguageSourceBase &operator=(const TvxQBLanguageSourceBase &) = delete;

    const QString &LanguageName() const { return fLanguageName; }
    void SetLanguageName(const QString &AValue) { fLanguageName = AValue; }
    Qt::LayoutDirection BiDiMode() const
    {
        EnsureLoaded();
        return fBiDiMode;
    }
    quint8 Charset() const
    {
        EnsureLoaded();
        return fCharset;
    }
    quint32 CodePage() const { return vxCodePageFromCharset(Charset()); }

    virtual void SaveLanguage();
    virtual void ClearSection(const QString &ASectionName) = 0;
    virtual void DeleteSection(const QString &ASectionName) = 0;
    // Eight-bit texts, converted with CodePage() to and from the wide-string operations.
    virtual QByteArray ReadAnsiString(const QString &ASectionName, const QString &AStringName,
                                      const QByteArray &ADefaultValue) const;
    virtual void WriteAnsiString(const QString &ASectionName, const QString &AStringName, const QByteArray &AValue);
    virtual void ClearAnsiString(const QString &ASectionName, const QString &AStringName);
    virtual QString ReadWideString(const QString &ASectionName, const QString &AStringName,
                                   const QString &ADefaultValue) const = 0;
    virtual void WriteWideString(const QString &ASectionName, const QString &AStringName, const QString &AValue) = 0;
    virtual void ClearWideString(const QString &ASectionName, const QString &AStringName) = 0;
    // List values; ADefStrings may be null (an empty default list). The base leaves AStrings unchanged.
    virtual void ReadStrings(const QString &ASectionName, const QString &AStringsName, QStringList &AStrings,
                             const QStringList *ADefStrings) const;
    virtual void WriteStrings(const QString &ASectionName, const QString &AStringsName, const QStringList &AStrings);
    virtual void ClearStrings(const QString &ASectionName, const QString &AStringsName);

protected:
    // Reads "CharSet" and "BiDiMode" of section "General Settings".
    void ReadGeneralSettings();
    // The same through AReadSetting(key, default) instead of ReadWideString.
    void ReadGeneralSettings(const std::function<QString(const QString &AKey, const QString &ADefault)> &AReadSetting);
    // A source that reads its texts when they are first needed reads them
    // here; every operation of the source, settings included, calls it first.
    virtual void EnsureLoaded() const {}

    QByteArray EncodeAnsi(const QString &AText) const;
    QString DecodeAnsi(const QByteArray &AText) const;

private:
    QString fLanguageName;
    Qt::LayoutDirection fBiDiMode = Qt::LeftToRight;
    quint8 fCharset = DEFAULT_CHARSET;
};

using TvxReadStringEvent = std::function<void(const QString &ASectionName, const QString &AStringName,
                                              const QByteArray &ADefaultValue, QByteArray &AResult)>;
using TvxReadWideStringEvent = std::function<void(const QString &ASectionName, const QString &AStringName,
                                                  const QString &ADefaultValue, QString &AResult)>;
using TvxReadStringsEvent = std::function<void(const QString &ASectionName, const QString &AStringsName,
                                               const QStringList *ADefStrings, QStringList &AResult)>;

// A language answered by the host's handlers; writes, clears and deletes do nothing.
class TvxQBLanguageSourceEvents : public TvxQBLanguageSourceBase
{
public:
    TvxQBLanguageSourceEvents(const QString &ALanguageName, TvxReadStringEvent AReadStringHandler,
                              TvxReadWideStringEvent AReadWideStringHandler, TvxReadStringsEvent AReadStringsHandler);

    void ClearSection(const QString &) override {}
    void DeleteSection(const QString &) override {}
    QByteArray ReadAnsiString(const QString &ASectionName, const QString &AStringName,
                              const QByteArray &ADefaultValue) const override;
    void WriteAnsiString(const QString &, const QString &, const QByteArray &) override {}
    void ClearAnsiString(const QString &, const QString &) override {}
    QString ReadWideString(const QString &ASectionName, const QString &AStringName,
                           const QString &ADefaultValue) const override;
    void WriteWideString(const QString &, const QString &, const QString &) override {}
    void ClearWideString(const QString &, const QString &) override {}
    void ReadStrings(const QString &ASectionName, const QString &AStringsName, QStringList &AStrings,
                     const QStringList *ADefStrings) const override;
    void WriteStrings(const QString &, const QString &, const QStringList &) override {}
    void ClearStrings(const QString &, const QString &) override {}

private:
    TvxReadStringEvent fOnReadString;
    TvxReadWideStringEvent fOnReadWideString;
    TvxReadStringsEvent fOnReadStrings;
};

// --- language manager ----------------------------------------------------------

class TvxQBLanguageManager
{
public:
    TvxQBLanguageManager();
    ~TvxQBLanguageManager();
    TvxQBLanguageManager(const TvxQBLanguageManager &) = delete;
    TvxQBLanguageManager &operator=(const TvxQBLanguageManager &) = delete;

    // Each adds a language and returns its index. A file or string is read at
    // once; a resource is looked up at once and its text read when the
    // language is first used. A file or resource that cannot be read raises,
    // and the language is then not added.
    int AddLanguageFromFile(const QString &ALanguageName, const QString &AFileName, bool ADefault = false);
    int AddLanguageFromResource(const QString &ALanguageName, const QString &AResName,
                                const QString &AResType = QStringLiteral("LANGUAGE"), bool ADefault = false);
    int AddLanguageFromString(const QString &ALanguageName, const QString &AString, bool ADefault = false);
    int AddLanguageEventBased(const QString &ALanguageName, TvxReadStringEvent AReadStringHandler,
                              TvxReadWideStringEvent AReadWideStringHandler, TvxReadStringsEvent AReadStringsHandler,
                              bool ADefault = false);
    // Takes ownership of any language source.
    int AddLanguage(std::unique_ptr<TvxQBLanguageSourceBase> ALanguage, bool ADefault = false);
    // Deleting the current language first makes no language current (which re-localizes).
    void DeleteLanguage(int AIndex);

    TvxQBLanguageSourceBase *GetLanguage(int AIndex) const;
    int LanguagesCount() const { return int(fLanguages.size()); }
    // The index of the first language with that display name (case ignored), or -1.
    int IndexOfLanguage(const QString &ALanguageName) const;

    TvxQBLanguageSourceBase *DefaultLanguage() const { return fDefaultLanguage; }
    TvxQBLanguageSourceBase *CurrentLanguage() const { return fCurrentLanguage; }
    void SetCurrentLanguage(TvxQBLanguageSourceBase *AValue);
    int CurrentLanguageIndex() const { return fCurrentLanguageIndex; }
    // -1 for none; re-localizes every registered localizer once, in creation order, when it changes.
    void SetCurrentLanguageIndex(int AValue);

    // The reading direction of the current language (left to right when there is none).
    Qt::LayoutDirection LayoutDirection() const;

    // Called only by the localizers' constructors and destructors.
    void AddLocalizer(TvxQBLocalizerBase *ALocalizer);
    void RemoveLocalizer(TvxQBLocalizerBase *ALocalizer);
    const QList<TvxQBLocalizerBase *> &Localizers() const { return fLocalizers; }

private:
    std::vector<std::unique_ptr<TvxQBLanguageSourceBase>> fLanguages;
    TvxQBLanguageSourceBase *fDefaultLanguage = nullptr;
    TvxQBLanguageSourceBase *fCurrentLanguage = nullptr;
    int fCurrentLanguageIndex = -1;
    QList<TvxQBLocalizerBase *> fLocalizers;
};

// --- localizers ----------------------------------------------------------------------

using TvxNotifyEvent = std::function<void(QObject *ASender)>;

// A QObject so that an owner (a form, a frame, a component) frees it; it has
// no signals or published properties of its own.
class TvxQBLocalizerBase : public QObject
{
public:
    explicit TvxQBLocalizerBase(QObject *AOwner = nullptr);
    ~TvxQBLocalizerBase() override;

    // The process-wide manager this localizer registered with (null once the manager is gone).
    TvxQBLanguageManager *LanguageManager() const { return fLanguageManager; }

    // The section of the language file that this localizer reads.
    virtual QString GetSectionName() const = 0;

    // The text of a key in this localizer's section (or the given one) of the
    // current language, or ADefValue when no language is current or the key is absent.
    QString ReadWideString(const QString &AStringName, const QString &ADefValue) const;
    QString ReadWideString(const QString &ASectionName, const QString &AStringName, const QString &ADefValue) const;
    QString ReadWideStringFromLanguage(TvxQBLanguageSourceBase *ALanguage, const QString &AStringName,
                                       const QString &ADefValue) const;
    QString ReadWideStringFromLanguage(TvxQBLanguageSourceBase *ALanguage, const QString &ASectionName,
                                       const QString &AStringName, const QString &ADefValue) const;
    // ReadWideString, then Format with AArgs. A translation whose placeholders do not
    // fit the arguments shows them as written; it never throws.
    QString FormatWideString(const QString &AStringName, const QString &ADefValue, const QVariantList &AArgs) const;

    QByteArray ReadString(const QString &AStringName, const QByteArray &ADefValue) const;
    QByteArray ReadString(const QString &ASectionName, const QString &AStringName, const QByteArray &ADefValue) const;
    QByteArray ReadStringFromLanguage(TvxQBLanguageSourceBase *ALanguage, const QString &AStringName,
                                      const QByteArray &ADefValue) const;
    QByteArray ReadStringFromLanguage(TvxQBLanguageSourceBase *ALanguage, const QString &ASectionName,
                                      const QString &AStringName, const QByteArray &ADefValue) const;

    // List values: AStrings always gets as many items as ADefStrings (null: none).
    void ReadStrings(const QString &AStringsName, QStringList &AStrings, const QStringList *ADefStrings) const;
    void ReadStrings(const QString &ASectionName, const QString &AStringsName, QStringList &AStrings,
                     const QStringList *ADefStrings) const;
    void ReadStringsFromLanguage(TvxQBLanguageSourceBase *ALanguage, const QString &AStringsName,
                                 QStringList &AStrings, const QStringList *ADefStrings) const;
    void ReadStringsFromLanguage(TvxQBLanguageSourceBase *ALanguage, const QString &ASectionName,
                                 const QString &AStringsName, QStringList &AStrings,
                                 const QStringList *ADefStrings) const;

    // Writes into the current language (or the given one) under GetSectionName().
    void WriteString(const QString &AStringName, const QByteArray &AValue);
    void WriteWideString(const QString &AStringName, const QString &AValue);
    void WriteStrings(const QString &AStringsName, const QStringList &AStrings);
    void WriteStringToLanguage(TvxQBLanguageSourceBase *ALanguage, const QString &AStringName, const QByteArray &AValue);
    void WriteWideStringToLanguage(TvxQBLanguageSourceBase *ALanguage, const QString &AStringName,
                                   const QString &AValue);
    void WriteStringsToLanguage(TvxQBLanguageSourceBase *ALanguage, const QString &AStringsName,
                                const QStringList &AStrings);
    void ClearString(const QString &AStringName);
    void ClearStringInLanguage(TvxQBLanguageSourceBase *ALanguage, const QString &AStringName);

    // The reading direction of the current language.
    Qt::LayoutDirection LayoutDirection() const;

    void SaveDefaults();
    bool DefaultsStored() const { return fDefaultsStored; }
    // Applies the current language, then the registered notifications in
    // registration order, then OnLocalize. Waits for the defaults where they are needed.
    void Localize();
    // After the owner has been built: stores the defaults, then localizes.
    virtual void Loaded();

    // Notifications are identified by object and method, so the same method of
    // another object stays registered when one is removed.
    template <typename T>
    void RegisterLocalizeNotification(T *AObject, void (T::*AMethod)(QObject *ASender))
    {
        fOnLocalizeList.push_back(
            TNotification{AObject, MethodKey(AMethod), [AObject, AMethod](QObject *ASender) { (AObject->*AMethod)(ASender); }});
    }
    // Removes the last registered entry for that object and method; nothing when there is none.
    template <typename T>
    void UnregisterLocalizeNotification(T *AObject, void (T::*AMethod)(QObject *ASender))
    {
        RemoveNotification(AObject, MethodKey(AMethod));
    }
    int LocalizeNotificationsCount() const { return int(fOnLocalizeList.size()); }

    TvxNotifyEvent OnLocalize;

    QObject *LocalizerDesigner() const { return fLocalizerDesigner; }
    void SetLocalizerDesigner(QObject *AValue) { fLocalizerDesigner = AValue; }

protected:
    // Whether localizing must wait until the defaults are stored.
    virtual bool NeedsDefaults() const { return false; }
    virtual void StoreDefaults() {}
    virtual void ApplyLanguage() {}

    // Defaults recorded from the owner as built, keyed by the upper-cased key.
    QHash<QString, QByteArray> fDefaultAnsiStrings;
    QHash<QString, QString> fDefaultWideStrings;
    QHash<QString, QStringList> fDefaultStringLists;

private:
    friend class TvxQBLanguageManager;

    struct TNotification
    {
        const void *Object;
        QByteArray Method;
        TvxNotifyEvent Handler;
    };
    template <typename M>
    static QByteArray MethodKey(M AMethod)
    {
        QByteArray key(int(sizeof(M)), Qt::Uninitialized);
        std::memcpy(key.data(), &AMethod, sizeof(M));
        return key;
    }
    void RemoveNotification(const void *AObject, const QByteArray &AMethod);

    TvxQBLanguageSourceBase *CurrentLanguageOrNone() const;

    TvxQBLanguageManager *fLanguageManager = nullptr;
    std::vector<TNotification> fOnLocalizeList;
    QObject *fLocalizerDesigner = nullptr;
    bool fDefaultsStored = false;
};

// A localizer with a fixed section, for code that is not a form.
class TvxQBLocalizerStandalone : public TvxQBLocalizerBase
{
public:
    explicit TvxQBLocalizerStandalone(QObject *AOwner = nullptr, const QString &ASectionName = QString());

    const QString &SectionName() const { return fSectionName; }
    void SetSectionName(const QString &AValue) { fSectionName = AValue; }
    QString GetSectionName() const override { return fSectionName; }

private:
    QString fSectionName;
};

// --- process-wide objects ---------------------------------------------------------

// Creates the language manager with the 17 built-in languages (none current;
// each reads its resource when first used) and then the global localizer
// (section "Zentiq"). Does nothing when they exist.
void StartupLocalizer();
// Frees the global localizer, then the manager with every language.
void ShutdownLocalizer();

// The process-wide manager and the localizer of every message of the syntax
// core; both start the localizer up on first use.
TvxQBLanguageManager *LanguageManager();
TvxQBLocalizerStandalone *GlobalLocalizer();
