#pragma once
// Checks that a dialog or control shows its texts whole, as a person sees
// it: every visible label, check box, radio button and push button gets at
// least its sizeHint() (a word-wrapped label: at least heightForWidth() of
// the width it got), at 96 dots per inch with the default application font
// and again with an 11-point one.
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
#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>

// One line for every visible text control of ATop smaller than it asks to be.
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
    for (QWidget *child : ATop->findChildren<QWidget *>()) {
        if (!child->isVisibleTo(ATop))
            continue;
        const QSize has = child->size();
        if (auto *label = qobject_cast<QLabel *>(child)) {
            if (label->text().isEmpty())
                continue;
            if (label->wordWrap()) {
                // Wrapped text may take any width that holds its longest word.
                const QSize wants(label->minimumSizeHint().width(), label->heightForWidth(has.width()));
                if (has.width() < wants.width() || has.height() < wants.height())
                    clipped << describe(label, label->text(), has, wants);
                continue;
            }
            const QSize wants = label->sizeHint();
            if (has.width() < wants.width() || has.height() < wants.height())
                clipped << describe(label, label->text(), has, wants);
        } else if (qobject_cast<QCheckBox *>(child) || qobject_cast<QRadioButton *>(child) ||
                   qobject_cast<QPushButton *>(child)) {
            auto *button = static_cast<QAbstractButton *>(child);
            const QSize wants = button->sizeHint();
            if (has.width() < wants.width() || has.height() < wants.height())
                clipped << describe(button, button->text(), has, wants);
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
