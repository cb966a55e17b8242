#include "widgets/vxMenuAccelerators.h"

#include <QAction>
#include <QByteArray>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

QChar vxMenuMnemonic(const QString &AText)
{
    for (qsizetype i = 0; i + 1 < AText.size(); ++i)
        if (AText.at(i) == QLatin1Char('&')) {
            if (AText.at(i + 1) != QLatin1Char('&'))
                return AText.at(i + 1);
            ++i;
        }
    return QChar();
}

QString vxPlainMenuText(const QString &AText)
{
    QString text = AText;
    // A mark in brackets of its own, "(&A)", goes whole.
    static const QRegularExpression bracketed(QStringLiteral("\\(&[^&]\\)"));
    text.remove(bracketed);
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
                plain += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        plain += text.at(i);
    }
    return plain;
}

namespace vxmenukeys_detail {

// Whether a key of a keyboard types ACharacter: letters of scripts written
// by ideographs or syllables are typed through an input method instead.
bool TypedByAKey(QChar ACharacter)
{
    if (!ACharacter.isLetterOrNumber())
        return false;
    switch (ACharacter.script()) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
    case QChar::Script_Yi: return false;
    default: return true;
    }
}

QChar KeyOf(QChar ACharacter)
{
    return ACharacter.toCaseFolded();
}

// A text without its mark; "&&" kept as written.
QString WithoutMark(const QString &AMarked)
{
    QString marked = AMarked;
    static const QRegularExpression bracketed(QStringLiteral("\\(&[^&]\\)"));
    marked.remove(bracketed);
    const QString &AText = marked;
    QString text;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        if (AText.at(i) == QLatin1Char('&')) {
            if (i + 1 < AText.size() && AText.at(i + 1) == QLatin1Char('&')) {
                text += QStringLiteral("&&");
                ++i;
            }
            continue;
        }
        text += AText.at(i);
    }
    return text;
}

// ATexts with an accelerator each, unique among them where letters allow.
QStringList WithAccelerators(const QStringList &ATexts)
{
    QStringList result = ATexts;
    QSet<QChar> used;
    QList<int> unmarked;
    for (int i = 0; i < result.size(); ++i) {
        const QChar mark = vxMenuMnemonic(result.at(i));
        if (!mark.isNull() && TypedByAKey(mark) && !used.contains(KeyOf(mark)))
            used.insert(KeyOf(mark));
        else if (!result.at(i).isEmpty())
            unmarked.append(i);
    }
    for (const int i : unmarked) {
        const QString text = WithoutMark(result.at(i));
        qsizetype at = -1;
        for (qsizetype k = 0; k < text.size(); ++k) {
            if (text.at(k) == QLatin1Char('&')) {
                ++k; // "&&": a literal ampersand
                continue;
            }
            if (TypedByAKey(text.at(k)) && !used.contains(KeyOf(text.at(k)))) {
                at = k;
                break;
            }
        }
        if (at >= 0) {
            used.insert(KeyOf(text.at(at)));
            result[i] = text.left(at) + QLatin1Char('&') + text.mid(at);
            continue;
        }
        // No letter of the text is free (or none is typed by a key): a
        // free Latin letter or digit in brackets, before a closing ellipsis.
        QChar key;
        for (const char c : QByteArrayLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
            if (!used.contains(KeyOf(QLatin1Char(c)))) {
                key = QLatin1Char(c);
                break;
            }
        if (key.isNull())
            continue;
        used.insert(KeyOf(key));
        qsizetype end = text.size();
        for (const QString &ellipsis : {QStringLiteral("..."), QStringLiteral("\u2026")})
            if (text.endsWith(ellipsis)) {
                end = text.size() - ellipsis.size();
                break;
            }
        result[i] = text.left(end) + QStringLiteral("(&") + key + QLatin1Char(')') + text.mid(end);
    }
    return result;
}

} // namespace vxmenukeys_detail

namespace {

// Marks the visible commands of a menu or a menu bar (QWidget::actions()),
// then those of each sub-menu.
void AssignAcceleratorsOf(QWidget *AOwner)
{
    if (!AOwner)
        return;
    QList<QAction *> items;
    QStringList texts;
    for (QAction *action : AOwner->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        items.append(action);
        texts.append(action->text());
    }
    const QStringList marked = vxmenukeys_detail::WithAccelerators(texts);
    for (int i = 0; i < items.size(); ++i) {
        if (marked.at(i) != texts.at(i))
            items.at(i)->setText(marked.at(i));
        if (QMenu *sub = items.at(i)->menu())
            AssignAcceleratorsOf(sub);
    }
}

} // namespace

void vxAssignMenuAccelerators(QMenu *AMenu)
{
    AssignAcceleratorsOf(AMenu);
}

void vxAssignMenuAccelerators(QMenuBar *ABar)
{
    AssignAcceleratorsOf(ABar);
}
