#pragma once
// Made-up languages that show, as a person would see it, which texts of a
// window do not go through the localizer, and whether the layouts hold texts
// longer than the English ones (widget tests).
//
//     TvxPseudoLanguage pseudo;                 // every text read comes back "[...]"
//     auto dialog = std::make_unique<...>();
//     EXPECT_EQ(vxUnwrappedTexts(dialog.get(), {QStringLiteral("Orders")}), QStringList());
//
//     TvxPseudoLanguage longer(0.4);            // "[...####]": 40 % longer
//     vxExpectLongTextsFit(QStringLiteral("join_dialog"), [] { return ...; });
//
// A pseudo-language is added to the language manager and made current for its
// life; on destruction the language that was current before is current again
// (which re-localizes every live localizer) and the pseudo-language goes.

#include "common/vxScreenshots.h"
#include "common/vxTextFits.h"
#include "core/vxQBLocalizer.h"
#include "model/vxQueryBuilderOptions.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>

#include <cmath>
#include <functional>
#include <memory>

class TvxPseudoLanguage
{
public:
    // AGrowth: how much longer than the English text each text becomes (0.4: 40 %),
    // padded with "#" inside the brackets.
    explicit TvxPseudoLanguage(double AGrowth = 0, const QString &AName = QStringLiteral("Pseudo"))
        : fGrowth(AGrowth), fName(AName)
    {
        TvxQBLanguageManager *manager = LanguageManager();
        fPrevious = manager->CurrentLanguage();
        const double growth = fGrowth;
        const int index = manager->AddLanguageEventBased(
            fName,
            [growth](const QString &, const QString &, const QByteArray &ADefault, QByteArray &AResult) {
                AResult = Wrap(QString::fromUtf8(ADefault), growth).toUtf8();
            },
            [growth](const QString &, const QString &, const QString &ADefault, QString &AResult) {
                AResult = Wrap(ADefault, growth);
            },
            [growth](const QString &, const QString &, const QStringList *ADefaults, QStringList &AResult) {
                AResult.clear();
                if (ADefaults)
                    for (const QString &item : *ADefaults)
                        AResult.append(Wrap(item, growth));
            });
        fLanguage = manager->GetLanguage(index);
        manager->SetCurrentLanguage(fLanguage);
    }

    ~TvxPseudoLanguage()
    {
        TvxQBLanguageManager *manager = LanguageManager();
        manager->SetCurrentLanguage(fPrevious);
        for (int i = 0; i < manager->LanguagesCount(); ++i)
            if (manager->GetLanguage(i) == fLanguage) {
                manager->DeleteLanguage(i);
                break;
            }
    }

    TvxPseudoLanguage(const TvxPseudoLanguage &) = delete;
    TvxPseudoLanguage &operator=(const TvxPseudoLanguage &) = delete;

    // An English text as the pseudo-language gives it; the empty text stays
    // empty, and each part of a "caption|hint" pair is wrapped alone.
    static QString Wrap(const QString &AText, double AGrowth = 0)
    {
        if (AText.isEmpty())
            return AText;
        if (AText.contains(QLatin1Char('|'))) {
            QStringList parts = AText.split(QLatin1Char('|'));
            for (QString &part : parts)
                part = Wrap(part, AGrowth);
            return parts.join(QLatin1Char('|'));
        }
        const int pad = int(std::ceil(AText.size() * AGrowth));
        return QLatin1Char('[') + AText + QString(pad, QLatin1Char('#')) + QLatin1Char(']');
    }

private:
    double fGrowth;
    QString fName;
    TvxQBLanguageSourceBase *fLanguage = nullptr;
    TvxQBLanguageSourceBase *fPrevious = nullptr;
};

// Whether a shown text came through the localizer: what is left after taking
// out the bracketed parts (innermost first) and the whole words of AData
// (names of the query's objects and fields, SQL words) holds no letter.
inline bool vxIsLocalizedText(const QString &AText, const QStringList &AData = {})
{
    QString rest = AText;
    for (;;) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0)
            break;
        const qsizetype open = rest.lastIndexOf(QLatin1Char('['), close);
        if (open < 0)
            break;
        rest.remove(open, close - open + 1);
    }
    for (const QString &data : AData)
        if (!data.isEmpty())
            rest.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(data))),
                         QStringLiteral(" "));
    for (const QChar c : rest)
        if (c.isLetter())
            return false;
    return true;
}

namespace vxqbtest_detail {

inline QString WidgetName(const QWidget *AWidget)
{
    QStringList names;
    for (const QWidget *w = AWidget; w; w = w->parentWidget()) {
        if (!w->objectName().isEmpty())
            names.prepend(w->objectName());
        if (w->isWindow())
            break;
    }
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(AWidget->metaObject()->className()),
                                       names.join(QLatin1Char('.')));
}

inline void CheckActions(const QString &AWhere, const QList<QAction *> &AActions, const QStringList &AData,
                         QSet<const QObject *> &ASeen, QStringList &AOut)
{
    for (QAction *action : AActions) {
        if (ASeen.contains(action))
            continue;
        ASeen.insert(action);
        if (action->isSeparator())
            continue;
        const QString text = action->text();
        if (!vxIsLocalizedText(text, AData))
            AOut << QStringLiteral("%1: action \"%2\"").arg(AWhere, text);
        // A tool tip of its own (Qt makes one from the text when there is none).
        const QString tip = action->toolTip();
        if (tip != QString(text).remove(QLatin1Char('&')) && !vxIsLocalizedText(tip, AData))
            AOut << QStringLiteral("%1: tool tip of action \"%2\": \"%3\"").arg(AWhere, text, tip);
        if (QMenu *menu = action->menu())
            CheckActions(AWhere + QStringLiteral(" > ") + text, menu->actions(), AData, ASeen, AOut);
    }
}

} // namespace vxqbtest_detail

// One line for every text of ATop and the widgets in it (shown or not) that
// did not come through the localizer: window titles, labels, buttons, check
// boxes, radio buttons, group titles, tab texts and tips, the actions of the
// widgets and of their menus (with submenus), header texts of item views,
// placeholder texts and tool tips. A current pseudo-language is assumed.
inline QStringList vxUnwrappedTexts(QWidget *ATop, const QStringList &AData = {})
{
    using namespace vxqbtest_detail;
    QStringList out;
    QSet<const QObject *> seen;
    auto check = [&](const QWidget *AWidget, const char *AKind, const QString &AText) {
        if (!vxIsLocalizedText(AText, AData))
            out << QStringLiteral("%1: %2 \"%3\"").arg(WidgetName(AWidget), QLatin1String(AKind), AText);
    };
    QList<QWidget *> widgets{ATop};
    widgets += ATop->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (w->isWindow() && !qobject_cast<QMenu *>(w))
            check(w, "window title", w->windowTitle());
        check(w, "tool tip", w->toolTip());
        if (auto *label = qobject_cast<QLabel *>(w))
            check(w, "label", label->text());
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            check(w, "button", button->text());
        else if (auto *group = qobject_cast<QGroupBox *>(w))
            check(w, "group title", group->title());
        else if (auto *tabs = qobject_cast<QTabBar *>(w))
            for (int i = 0; i < tabs->count(); ++i) {
                check(w, "tab", tabs->tabText(i));
                check(w, "tab tip", tabs->tabToolTip(i));
            }
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            check(w, "placeholder", edit->placeholderText());
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
            check(w, "placeholder", plain->placeholderText());
        if (auto *tree = qobject_cast<QTreeWidget *>(w)) {
            if (!tree->isHeaderHidden())
                for (int i = 0; i < tree->columnCount(); ++i)
                    check(w, "header", tree->headerItem()->text(i));
        } else if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model()) {
            const auto *header = view->findChild<QHeaderView *>();
            if (header && header->orientation() == Qt::Horizontal && !header->isHidden())
                for (int i = 0; i < view->model()->columnCount(); ++i)
                    check(w, "header", view->model()->headerData(i, Qt::Horizontal).toString());
        }
        CheckActions(WidgetName(w), w->actions(), AData, seen, out);
    }
    return out;
}

// The same for the actions of a menu and its submenus.
inline QStringList vxUnwrappedMenuTexts(QMenu *AMenu, const QStringList &AData = {})
{
    QStringList out;
    QSet<const QObject *> seen;
    vxqbtest_detail::CheckActions(QStringLiteral("menu"), AMenu->actions(), AData, seen, out);
    return out;
}

// Every text 40 % longer: makes the widget with AMake at 96 and at 144 dots
// per inch (the application font and the sizes of ScaleByDPI grown to match)
// and fails, for each of AStates, for every clipped label, check box, radio
// button or push button (vxClippedTexts). A screenshot of each state at 144
// goes to <name>_long144[_<state>].png.
inline void vxExpectLongTextsFit(const QString &AName, const std::function<std::unique_ptr<QWidget>()> &AMake,
                                 const QList<std::function<void(QWidget *)>> &AStates = {})
{
    TvxPseudoLanguage longer(0.4, QStringLiteral("Pseudo (long)"));
    const QFont original = QApplication::font();
    const int originalDpi = vxScreenPixelsPerInch();
    const QList<std::function<void(QWidget *)>> states =
        AStates.isEmpty() ? QList<std::function<void(QWidget *)>>{[](QWidget *) {}} : AStates;
    for (const int dpi : {96, 144}) {
        QFont font = original;
        font.setPointSizeF(original.pointSizeF() * dpi / 96.0);
        QApplication::setFont(font);
        vxSetScreenPixelsPerInch(dpi);
        {
            std::unique_ptr<QWidget> widget = AMake();
            widget->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
            for (int i = 0; i < states.size(); ++i) {
                states[i](widget.get());
                QApplication::processEvents();
                const QString where = QStringLiteral("%1, state %2, long texts at %3 dpi").arg(AName).arg(i).arg(dpi);
                for (const QString &line : vxClippedTexts(widget.get()))
                    ADD_FAILURE() << qPrintable(where) << ": " << qPrintable(line);
                if (dpi == 144)
                    vxSaveScreenshot(widget.get(), states.size() == 1 ? AName + QStringLiteral("_long144")
                                                                      : AName + QStringLiteral("_long144_%1").arg(i));
            }
        }
        vxSetScreenPixelsPerInch(originalDpi);
        QApplication::setFont(original);
    }
}
