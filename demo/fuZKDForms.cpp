#include "demo/fuZKDForms.h"

#include "core/vxQBLocalizer.h"
#include "model/vxQueryBuilderOptions.h"
#include "widgets/vxDialogSizing.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace zkddemo {

QPushButton *NewButton(QWidget *AParent, const QString &AName)
{
    auto *button = new QPushButton(AParent);
    button->setObjectName(AName);
    button->setMinimumWidth(ScaleByDPI(75));
    return button;
}

QLabel *NewNote(QWidget *AParent, const QString &AName)
{
    auto *label = new QLabel(AParent);
    label->setObjectName(AName);
    label->setWordWrap(true);
    return label;
}

QWidget *NewButtonRow(QWidget *AParent, const QString &AName, const QList<QPushButton *> &ALeading,
                      const QList<QPushButton *> &ATrailing)
{
    auto *row = new QWidget(AParent);
    row->setObjectName(AName);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QPushButton *button : ALeading) {
        button->setParent(row);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    for (QPushButton *button : ATrailing) {
        button->setParent(row);
        layout->addWidget(button);
    }
    return row;
}

void ApplyReadingDirection(QWidget *AForm, const TvxQBLocalizerBase *ALocalizer)
{
    AForm->setLayoutDirection(ALocalizer ? ALocalizer->LayoutDirection() : Qt::LeftToRight);
}

void FitDialogToTexts(QWidget *ADialog, const QSize &AMinimum, const QSize &APreferred)
{
    // A hidden dialog, or a hidden page of it, postpones its layouts until it
    // is shown, and meanwhile answers with the sizes of its former texts (a
    // tab widget, which has no layout of its own, with its former tab bar):
    // every part is asked again, the innermost first.
    const QList<QWidget *> widgets = ADialog->findChildren<QWidget *>();
    for (auto it = widgets.crbegin(); it != widgets.crend(); ++it) {
        if (QLayout *layout = (*it)->layout()) {
            layout->invalidate();
            layout->activate();
        }
        (*it)->updateGeometry();
    }
    vxFitDialog(ADialog, AMinimum, APreferred);
}

} // namespace zkddemo
