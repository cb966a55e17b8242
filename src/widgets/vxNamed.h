#pragma once

// Object names: forms are localised, and their controls found, by them.

#include <QString>
#include <QWidget>

#include "widgets/vxQBGraphics.h"

// Names AObject and returns it, so that a control is made and named in one
// expression.
template <class T>
T *vxNamed(T *AObject, const QString &AName)
{
    AObject->setObjectName(AName);
    return AObject;
}

template <class T>
T *vxNamed(T *AObject, const char *AName)
{
    AObject->setObjectName(QString::fromLatin1(AName));
    return AObject;
}

// A borderless named panel at least AHeight design pixels high (scaled to the
// screen), around a group box or a row of controls.
inline QWidget *vxDesignPanel(QWidget *AParent, const char *AName, int AHeight)
{
    auto *panel = vxNamed(new QWidget(AParent), AName);
    panel->setMinimumHeight(ScaleByDPI(AHeight));
    return panel;
}
