#pragma once
// Menus a person can walk with the keyboard: every item of a menu, and
// every menu of a menu bar, gets an accelerator ("&") of its own, in
// whatever language its texts come in.

#include <QChar>
#include <QString>

class QMenu;
class QMenuBar;

// The character a menu text's "&" marks (its accelerator), or a null QChar.
QChar vxMenuMnemonic(const QString &AText);
// A menu text with the accelerator marks taken out: "&&" stays one "&",
// and a mark in brackets of its own ("(&A)") goes whole.
QString vxPlainMenuText(const QString &AText);
// Gives every shown item of AMenu (and of its submenus) an accelerator of
// its own: an item that has none, or one an earlier item of the menu
// already uses, takes the first free letter or digit of its text; a text in
// a script that keyboards do not type letter by letter (Chinese, Japanese,
// Korean) takes a free Latin letter in brackets, "(&A)", before a closing
// ellipsis. Items already marked keep their letters when free.
void vxAssignMenuAccelerators(QMenu *AMenu);
// The same for the titles of a menu bar's menus, and for each of its menus.
void vxAssignMenuAccelerators(QMenuBar *ABar);
