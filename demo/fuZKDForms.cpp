#include "demo/fuZKDForms.h"

#include "core/vxQBLocalizer.h"
#include "model/vxQueryBuilderOptions.h"

#include <QHBoxLayout>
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

} // namespace zkddemo
