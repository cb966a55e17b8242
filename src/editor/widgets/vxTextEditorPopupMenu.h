#pragma once
// The editor's built-in context menu: Undo, Redo | Cut, Copy, Paste |
// Select All | Find, Search Again, Replace | Indent, Unindent | Comment,
// Uncomment | Make Upper, Make Lower, each item bound to a new editor action.

class QMenu;
class QPoint;
class QWidget;

// A new menu owned by AEditor; its actions are owned by AEditor too.
QMenu *vxCreateTextEditorPopupMenu(QWidget *AEditor);
// Brings the menu's editor actions up to date and shows it at AGlobalPos.
void vxPopupTextEditorMenu(QMenu *AMenu, const QPoint &AGlobalPos);
