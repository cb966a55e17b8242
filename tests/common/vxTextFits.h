#pragma once
// Checks that a dialog or control shows its texts whole, as a person sees
// it: every visible label, check box, radio button and push button gets at
// least its sizeHint() (a word-wrapped label: at least heightForWidth() of
// the width it got); a group box at least its minimumSizeHint() (its title
// and its contents); a combo box's edit field holds its current text; each
// tab of a tab bar is as wide as its caption asks and lies inside the bar;
// each shown section of a horizontal header holds its caption; a spin box's
// edit field holds its text (prefix, value and suffix); a line edit holds
// its placeholder text while empty; each of them at least as tall as its
// text. At 96 dots per inch with the default application font and again
// with an 11-point one.
//
//     vxExpectTextFits(QStringLiteral("find_dialog"),
//                      [] { return std::make_unique<TvxFindAndReplaceView>(); },
//                      {[](QWidget *) {}, [](QWidget *w) { ... switch the page ... }});
//
// Each state is checked at both fonts; a screenshot of each state at 11
// points goes to <name>_11pt[_<state>].png for a person to look at.

#include "common/vxScreenshots.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>

namespace vxqbtest_fits {

// The width a line edit gives its text: inside its frame and text margins,
// less the two pixels Qt keeps free on each side.
inline int LineEditTextWidth(const QLineEdit *AEdit)
{
    QStyleOptionFrame option;
    option.initFrom(AEdit);
    option.lineWidth = AEdit->hasFrame() ? AEdit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, AEdit) : 0;
    option.rect = AEdit->rect();
    QRect area = AEdit->style()->subElementRect(QStyle::SE_LineEditContents, &option, AEdit);
    area = area.marginsRemoved(AEdit->textMargins());
    return area.width() - 2 * 2;
}

// The width a tab's caption asks for (QTabBar keeps tabSizeHint protected;
// a pointer to it taken through a subclass is called on any tab bar).
struct TTabBarHint : QTabBar {
    static QSize Of(const QTabBar *ABar, int AIndex)
    {
        const auto hint = &TTabBarHint::tabSizeHint;
        return (ABar->*hint)(AIndex);
    }
};

} // namespace vxqbtest_fits

// One line for every visible text control of ATop smaller than its text asks.
inline QStringList vxClippedTexts(QWidget *ATop)
{
    QStringList clipped;
    const auto describe = [](QWidget *AWidget, const QString &AText, const QSize &AHas, const QSize &AWants) {
        return QStringLiteral("%1 \"%2\" (%3) is %4x%5, wants %6x%7")
            .arg(AWidget->objectName(), AText, QString::fromLatin1(AWidget->metaObject()->className()))
            .arg(AHas.width())
            .arg(AHas.height())
            .arg(AWants.width())
            .arg(AWants.height());
    };
    const auto check = [&](QWidget *AWidget, const QString &AText, const QSize &AHas, const QSize &AWants) {
        if (AHas.width() < AWants.width() || AHas.height() < AWants.height())
            clipped << describe(AWidget, AText, AHas, AWants);
    };
    for (QWidget *child : ATop->findChildren<QWidget *>()) {
        if (!child->isVisibleTo(ATop))
            continue;
        const QSize has = child->size();
        if (auto *label = qobject_cast<QLabel *>(child)) {
            if (label->text().isEmpty())
                continue;
            if (label->wordWrap()) {
                // Wrapped text may take any width that holds its longest word.
                check(label, label->text(), has,
                      QSize(label->minimumSizeHint().width(), label->heightForWidth(has.width())));
                continue;
            }
            check(label, label->text(), has, label->sizeHint());
        } else if (qobject_cast<QCheckBox *>(child) || qobject_cast<QRadioButton *>(child) ||
                   qobject_cast<QPushButton *>(child)) {
            auto *button = static_cast<QAbstractButton *>(child);
            check(button, button->text(), has, button->sizeHint());
        } else if (auto *group = qobject_cast<QGroupBox *>(child)) {
            if (!group->title().isEmpty())
                check(group, group->title(), has, group->minimumSizeHint());
        } else if (auto *combo = qobject_cast<QComboBox *>(child)) {
            // An editable combo box's text is its line edit's (below).
            if (combo->isEditable() || combo->currentText().isEmpty())
                continue;
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = false;
            option.currentText = combo->currentText();
            option.currentIcon = combo->itemIcon(combo->currentIndex());
            option.iconSize = combo->iconSize();
            const QRect field =
                combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            int wants = combo->fontMetrics().horizontalAdvance(combo->currentText());
            if (!option.currentIcon.isNull())
                wants += combo->iconSize().width() + 4;
            if (field.width() < wants || has.height() < combo->minimumSizeHint().height())
                clipped << describe(combo, combo->currentText(), QSize(field.width(), has.height()),
                                    QSize(wants, combo->minimumSizeHint().height()));
        } else if (auto *tabs = qobject_cast<QTabBar *>(child)) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabVisible(i) || tabs->tabText(i).isEmpty())
                    continue;
                const QRect tab = tabs->tabRect(i);
                const QSize wants = vxqbtest_fits::TTabBarHint::Of(tabs, i);
                // A tab scrolled out of the bar shows no caption at all.
                const bool inside = tabs->rect().contains(tab);
                if (tab.width() < wants.width() || tab.height() < wants.height() || !inside)
                    clipped << describe(tabs, tabs->tabText(i) + (inside ? QString() : QStringLiteral(" (outside the bar)")),
                                        tab.size(), wants);
            }
        } else if (auto *header = qobject_cast<QHeaderView *>(child)) {
            if (header->orientation() != Qt::Horizontal || !header->model())
                continue;
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i))
                    continue;
                const QString text = header->model()->headerData(i, Qt::Horizontal).toString();
                if (text.isEmpty())
                    continue;
                const QSize section(header->sectionSize(i), header->height());
                check(header, text, section, header->sectionSizeHint(i) > 0
                                                 ? QSize(header->sectionSizeHint(i), header->sizeHint().height())
                                                 : header->sizeHint());
            }
        } else if (auto *spin = qobject_cast<QAbstractSpinBox *>(child)) {
            const QLineEdit *edit = spin->findChild<QLineEdit *>();
            if (!edit || edit->text().isEmpty())
                continue;
            const int wants = edit->fontMetrics().horizontalAdvance(edit->text());
            const int width = vxqbtest_fits::LineEditTextWidth(edit);
            if (width < wants || has.height() < spin->minimumSizeHint().height())
                clipped << describe(spin, edit->text(), QSize(width, has.height()),
                                    QSize(wants, spin->minimumSizeHint().height()));
        } else if (auto *edit = qobject_cast<QLineEdit *>(child)) {
            // Typed text may scroll; the placeholder says what to type.
            if (!edit->text().isEmpty() || edit->placeholderText().isEmpty() ||
                qobject_cast<QAbstractSpinBox *>(edit->parentWidget()))
                continue;
            const int wants = edit->fontMetrics().horizontalAdvance(edit->placeholderText());
            const int width = vxqbtest_fits::LineEditTextWidth(edit);
            if (width < wants || has.height() < edit->minimumSizeHint().height())
                clipped << describe(edit, edit->placeholderText(), QSize(width, has.height()),
                                    QSize(wants, edit->minimumSizeHint().height()));
        }
    }
    return clipped;
}

// Makes the widget with AMake at the default font and at an 11-point
// application font, shows it, and for each of AStates (applied in turn;
// none: the widget as made) fails the test for every clipped text.
inline void vxExpectTextFits(const QString &AName, const std::function<std::unique_ptr<QWidget>()> &AMake,
                             const QList<std::function<void(QWidget *)>> &AStates = {})
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(qRound(screen->logicalDotsPerInch()), 96) << "the size check runs at 96 dots per inch";
    const QFont original = QApplication::font();
    const QList<std::function<void(QWidget *)>> states =
        AStates.isEmpty() ? QList<std::function<void(QWidget *)>>{[](QWidget *) {}} : AStates;
    for (const bool large : {false, true}) {
        QFont font = original;
        if (large)
            font.setPointSize(11);
        QApplication::setFont(font);
        {
            std::unique_ptr<QWidget> widget = AMake();
            widget->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
            for (int i = 0; i < states.size(); ++i) {
                states[i](widget.get());
                QApplication::processEvents();
                const QString where =
                    QStringLiteral("%1, state %2, %3").arg(AName).arg(i).arg(large ? "11 points" : "default font");
                for (const QString &line : vxClippedTexts(widget.get()))
                    ADD_FAILURE() << qPrintable(where) << ": " << qPrintable(line);
                if (large)
                    vxSaveScreenshot(widget.get(), states.size() == 1 ? AName + QStringLiteral("_11pt")
                                                                      : AName + QStringLiteral("_11pt_%1").arg(i));
            }
        }
        QApplication::setFont(original);
    }
}
