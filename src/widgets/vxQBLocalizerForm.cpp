/*
 * Carries a form's texts between its controls and the language source. One depth-first walk
 * reaches the form's objects and gives each readable value a path; the methods differ in the
 * callbacks they hang on it, to list paths, to resolve short ones, to keep the original texts or
 * to write new ones. The listed properties must be set before StoreDefaults runs, and
 * StoreDefaults before ApplyLanguage, which hands the kept texts on as defaults. Paths serve as
 * upper-case keys in the default maps, so both of these methods must see the same path for the
 * same value.
 */
#include "widgets/vxQBLocalizerForm.h"

#include "platform/Exception.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QFont>
#include <QListWidget>
#include <QMetaProperty>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>

#include <functional>

namespace {

// Wide, Ansi and List hold text that can be kept and replaced, Object leads on to another object,
// and the form's methods pass over Font and Other.
enum class TSlotKind { Wide, Ansi, List, Object, Font, Other };

// A value of an object that the walk can reach: a published property, or an
// item list that Qt keeps outside its properties, offered as one.
struct TSlot
{
    QString Name;
    TSlotKind Kind = TSlotKind::Other;
    std::function<QVariant()> Get;
    std::function<void(const QVariant &)> Set;  // empty when read only
};

TSlotKind KindOf(const QMetaProperty &AProperty)
{
    const QMetaType type = AProperty.metaType();
    switch (type.id()) {
    case QMetaType::QString:
    case QMetaType::QChar:
        return TSlotKind::Wide;
    case QMetaType::QByteArray:
    case QMetaType::Char:
        return TSlotKind::Ansi;
    case QMetaType::QStringList:
        return TSlotKind::List;
    case QMetaType::QFont:
        return TSlotKind::Font;
    default:
        break;
    }
    if (type.flags().testFlag(QMetaType::PointerToQObject))
        return TSlotKind::Object;
    return TSlotKind::Other;
}

// The tab widget and index of a page of a tab widget, or null.
QTabWidget *TabWidgetOfPage(QObject *AObject, int &AIndex)
{
    auto *page = qobject_cast<QWidget *>(AObject);
    // A QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
    // grandparent, not its parent.
    auto *stack = page ? qobject_cast<QStackedWidget *>(page->parentWidget()) : nullptr;
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    AIndex = tabs ? tabs->indexOf(page) : -1;
    return AIndex >= 0 ? tabs : nullptr;
}

TSlot ListSlot(const QString &AName, std::function<QStringList()> AGet, std::function<void(const QStringList &)> ASet)
{
    return TSlot{AName, TSlotKind::List, [AGet] { return QVariant(AGet()); },
                 [ASet](const QVariant &AValue) { ASet(AValue.toStringList()); }};
}

// Get and Set hold the bare object pointer and read or write only when called, so a slot must not
// outlive its object.
QList<TSlot> SlotsOf(QObject *AObject)
{
    QList<TSlot> result;
    const QMetaObject *meta = AObject->metaObject();
    // Ancestors' properties first, each class's in declaration order.
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.isReadable())
            continue;
        TSlot slot;
        slot.Name = QString::fromLatin1(property.name());
        slot.Kind = KindOf(property);
        slot.Get = [AObject, property] { return property.read(AObject); };
        // Left empty for a read-only property; ApplyLanguage tests for that before it writes.
        if (property.isWritable())
            slot.Set = [AObject, property](const QVariant &AValue) { property.write(AObject, AValue); };
        result.append(slot);
    }

    if (auto *combo = qobject_cast<QComboBox *>(AObject)) {
        result.append(ListSlot(
            QStringLiteral("Items"),
            [combo] {
                QStringList items;
                for (int i = 0; i < combo->count(); ++i)
                    items.append(combo->itemText(i));
                return items;
            },
            [combo](const QStringList &AItems) {
                // Only the text of existing items changes, and none is added or removed: two texts
                // for three items leave the third as it was, and the current index stays.
                for (int i = 0; i < qMin(combo->count(), int(AItems.size())); ++i)
                    combo->setItemText(i, AItems[i]);
            }));
    } else if (auto *list = qobject_cast<QListWidget *>(AObject)) {
        result.append(ListSlot(
            QStringLiteral("Items"),
            [list] {
                QStringList items;
                for (int i = 0; i < list->count(); ++i)
                    items.append(list->item(i)->text());
                return items;
            },
            [list](const QStringList &AItems) {
                for (int i = 0; i < qMin(list->count(), int(AItems.size())); ++i)
                    list->item(i)->setText(AItems[i]);
            }));
    } else if (auto *tree = qobject_cast<QTreeWidget *>(AObject)) {
        result.append(ListSlot(
            QStringLiteral("Columns"),
            [tree] {
                QStringList columns;
                for (int i = 0; i < tree->columnCount(); ++i)
                    columns.append(tree->headerItem()->text(i));
                return columns;
            },
            [tree](const QStringList &AColumns) {
                for (int i = 0; i < qMin(tree->columnCount(), int(AColumns.size())); ++i)
                    tree->headerItem()->setText(i, AColumns[i]);
            }));
    } else if (auto *table = qobject_cast<QTableWidget *>(AObject)) {
        result.append(ListSlot(
            QStringLiteral("Columns"),
            [table] {
                QStringList columns;
                for (int i = 0; i < table->columnCount(); ++i) {
                    const QTableWidgetItem *header = table->horizontalHeaderItem(i);
                    // A column without a header item gives an empty text, so that the texts stay
                    // in step with the column numbers.
                    columns.append(header ? header->text() : QString());
                }
                return columns;
            },
            [table](const QStringList &AColumns) {
                for (int i = 0; i < qMin(table->columnCount(), int(AColumns.size())); ++i) {
                    // A header item is made only when there is a text for it; an empty one leaves
                    // the column's default number showing. The table owns the new item.
                    if (QTableWidgetItem *header = table->horizontalHeaderItem(i))
                        header->setText(AColumns[i]);
                    else if (!AColumns[i].isEmpty())
                        table->setHorizontalHeaderItem(i, new QTableWidgetItem(AColumns[i]));
                }
            }));
    }

    int tabIndex = -1;
    if (QTabWidget *tabs = TabWidgetOfPage(AObject, tabIndex)) {
        // The pointer turns null if the tab widget goes first, and the index is looked up at each
        // call because tabs can be moved.
        QPointer<QTabWidget> guard(tabs);
        QWidget *page = static_cast<QWidget *>(AObject);
        result.append(TSlot{
            QStringLiteral("Caption"), TSlotKind::Wide,
            [guard, page] { return guard ? QVariant(guard->tabText(guard->indexOf(page))) : QVariant(QString()); },
            [guard, page](const QVariant &AValue) {
                if (guard && guard->indexOf(page) >= 0)
                    guard->setTabText(guard->indexOf(page), AValue.toString());
            }});
    }
    return result;
}

bool IsLocalizer(const QObject *AObject)
{
    return dynamic_cast<const TvxQBLocalizerBase *>(AObject) != nullptr;
}

// A child that adds no segment to the path: unnamed, or one of Qt's own parts.
bool IsTransparent(const QWidget *AWidget)
{
    const QString name = AWidget->objectName();
    // Qt names its inner widgets this way, such as the stack inside a tab widget, so a page's path
    // goes from the tab widget straight to the page.
    return name.isEmpty() || name.startsWith(QLatin1String("qt_"));
}

// The depth-first walk over a form's objects and their published values.
class TPropertyWalk
{
public:
    // Called for every object before its values; false skips the object's values and children.
    std::function<bool(QObject *AObject)> ObjectCallback;
    // Called for every value with its path; answers whether to walk into an object value.
    std::function<bool(QObject *AObject, const TSlot &ASlot, const QString &APath)> PropertyCallback;

    void Walk(QWidget *AForm)
    {
        // The form's path is empty, so its own properties have bare names such as windowTitle.
        if (!Visit(AForm, QString()))
            return;
        // Named objects that are no widgets, such as actions, are looked for among the form's
        // direct children only.
        for (QObject *child : AForm->children())
            if (!child->isWidgetType() && !IsLocalizer(child) && !child->objectName().isEmpty())
                Visit(child, child->objectName());
    }

private:
    bool Visit(QObject *AObject, const QString &APath)
    {
        if (fVisited.contains(AObject))
            return false;
        // Joins the visited set at once, so that objects referring to each other end the walk.
        fVisited.insert(AObject);
        const bool answer = ObjectCallback ? ObjectCallback(AObject) : true;
        if (!answer)
            return false;
        const QString prefix = APath.isEmpty() ? QString() : APath + QLatin1Char('.');
        for (const TSlot &slot : SlotsOf(AObject)) {
            const QString path = prefix + slot.Name;
            if (!PropertyCallback(AObject, slot, path) || slot.Kind != TSlotKind::Object)
                continue;
            QObject *value = slot.Get().value<QObject *>();
            // An object with a parent belongs to that parent; a widget of the form gets its path
            // from the child walk instead.
            if (value && !IsLocalizer(value) && !value->parent())
                Visit(value, path);
        }
        if (auto *widget = qobject_cast<QWidget *>(AObject))
            VisitChildren(widget, prefix);
        return answer;
    }

    void VisitChildren(QWidget *AWidget, const QString &APrefix)
    {
        for (QObject *child : AWidget->children()) {
            auto *widget = qobject_cast<QWidget *>(child);
            // Windows of their own (dialogs owned by the form) have their own localizers.
            if (!widget || widget->isWindow())
                continue;
            if (IsTransparent(widget)) {
                if (!fVisited.contains(widget)) {
                    // A transparent widget still meets ObjectCallback, so the layout direction
                    // reaches it, but its values are not offered and its children take the
                    // parent's prefix: edit1 in an unnamed frame on panel1 is panel1.edit1.
                    fVisited.insert(widget);
                    if (!ObjectCallback || ObjectCallback(widget))
                        VisitChildren(widget, APrefix);
                }
            } else {
                Visit(widget, APrefix + widget->objectName());
            }
        }
    }

    // Never cleared, so one walk object serves for one Walk; a second would stop at the form.
    QSet<QObject *> fVisited;
};

} // namespace

TvxQBLocalizerForm::TvxQBLocalizerForm(QWidget *AOwner) : TvxQBLocalizerBase(AOwner), fForm(AOwner)
{
    VX_ASSERT_MSG(AOwner, QStringLiteral("a form localizer needs its form"));
}

void TvxQBLocalizerForm::SetProperties(const QStringList &AValue)
{
    fProperties = AValue;
    // The upper-case set is for lookups without regard to case, while fProperties keeps the
    // spelling given.
    fListed.clear();
    for (const QString &path : AValue)
        fListed.insert(path.toUpper());
}

void TvxQBLocalizerForm::Assign(const TvxQBLocalizerForm &ASource)
{
    // Copies the list of properties alone; the form and the stored defaults stay this object's
    // own.
    SetProperties(ASource.fProperties);
}

QString TvxQBLocalizerForm::SectionName() const
{
    // The class name comes from the form's own meta object, so a derived form without Q_OBJECT
    // shares the section of its base class.
    return QString::fromLatin1(fForm->metaObject()->className());
}

QStringList TvxQBLocalizerForm::AvailablePaths() const
{
    QStringList paths;
    TPropertyWalk walk;
    // The suffix tells the kind of text; fonts and other values are left out, and object values
    // give no line of their own but are entered.
    walk.PropertyCallback = [&paths](QObject *, const TSlot &ASlot, const QString &APath) {
        switch (ASlot.Kind) {
        case TSlotKind::Wide: paths.append(APath + QStringLiteral(" (wide)")); break;
        case TSlotKind::Ansi: paths.append(APath + QStringLiteral(" (ansi)")); break;
        case TSlotKind::List: paths.append(APath + QStringLiteral(" (list)")); break;
        case TSlotKind::Object: return true;
        default: break;
        }
        return false;
    };
    walk.Walk(fForm);
    return paths;
}

QStringList TvxQBLocalizerForm::ResolvePaths(const QStringList &APaths) const
{
    QStringList available;
    TPropertyWalk walk;
    walk.PropertyCallback = [&available](QObject *, const TSlot &ASlot, const QString &APath) {
        if (ASlot.Kind == TSlotKind::Object)
            return true;
        if (ASlot.Kind == TSlotKind::Wide || ASlot.Kind == TSlotKind::Ansi || ASlot.Kind == TSlotKind::List)
            available.append(APath);
        return false;
    };
    walk.Walk(fForm);
    QStringList result;
    for (const QString &path : APaths) {
        // A bare property ("windowTitle") is the form's own; a named one may lie deeper.
        const QString ending = path.contains(QLatin1Char('.')) ? QLatin1Char('.') + path : QString();
        // The leading dot makes the match begin at a whole segment: okButton.text finds
        // panel1.okButton.text but not panel1.bookButton.text. A path can match several values,
        // and one that matches none drops out.
        for (const QString &full : available)
            if ((full.compare(path, Qt::CaseInsensitive) == 0
                 || (!ending.isEmpty() && full.endsWith(ending, Qt::CaseInsensitive)))
                && !result.contains(full, Qt::CaseInsensitive))
                result.append(full);
    }
    return result;
}

void TvxQBLocalizerForm::StoreDefaults()
{
    // Reads what the controls show now, so it must run while they still have the original texts; a
    // later run overwrites the stored ones.
    TPropertyWalk walk;
    walk.PropertyCallback = [this](QObject *, const TSlot &ASlot, const QString &APath) {
        const bool listed = IsListed(APath);
        if (listed) {
            const QString key = APath.toUpper();
            switch (ASlot.Kind) {
            case TSlotKind::Wide: fDefaultWideStrings.insert(key, ASlot.Get().toString()); break;
            case TSlotKind::Ansi: fDefaultAnsiStrings.insert(key, ASlot.Get().toByteArray()); break;
            case TSlotKind::List: fDefaultStringLists.insert(key, ASlot.Get().toStringList()); break;
            default: break;
            }
        }
        return listed || ASlot.Kind == TSlotKind::Object;
    };
    walk.Walk(fForm);
}

void TvxQBLocalizerForm::ApplyLanguage()
{
    const Qt::LayoutDirection direction = LayoutDirection();
    TPropertyWalk walk;
    walk.ObjectCallback = [direction](QObject *AObject) {
        // Parents come before their children, and a child without a direction of its own follows
        // its parent; setting only on a difference keeps it inheriting.
        if (auto *widget = qobject_cast<QWidget *>(AObject))
            if (widget->layoutDirection() != direction)
                widget->setLayoutDirection(direction);
        return true;
    };
    walk.PropertyCallback = [this](QObject *, const TSlot &ASlot, const QString &APath) {
        if (ASlot.Kind == TSlotKind::Object)
            return true;
        if (!IsListed(APath) || !ASlot.Set)
            return false;
        const QString key = APath.toUpper();
        switch (ASlot.Kind) {
        case TSlotKind::List: {
            // The stored originals go along as defaults, not the texts on screen, so one
            // translation does not become the default of the next.
            const QStringList defaults = fDefaultStringLists.value(key);
            QStringList texts;
            ReadStrings(APath, texts, &defaults);
            ASlot.Set(texts);
            break;
        }
        case TSlotKind::Ansi:
            ASlot.Set(ReadString(APath, fDefaultAnsiStrings.value(key)));
            break;
        case TSlotKind::Wide:
            ASlot.Set(ReadWideString(APath, fDefaultWideStrings.value(key)));
            break;
        default:
            break;
        }
        return false;
    };
    walk.Walk(fForm);
}

void vxSetChildCaption(QWidget *AForm, const char *AName, const QString &AText)
{
    // Searches all levels below the form and takes the first match; a name not found changes
    // nothing.
    QWidget *child = AForm->findChild<QWidget *>(QLatin1String(AName));
    if (!child)
        return;
    // A group box without a title stays without one. The tab check further down runs for every
    // kind of control, so a page that is a group box can get both texts.
    if (auto *button = qobject_cast<QAbstractButton *>(child))
        button->setText(AText);
    else if (auto *label = qobject_cast<QLabel *>(child))
        label->setText(AText);
    else if (auto *group = qobject_cast<QGroupBox *>(child); group && !group->title().isEmpty())
        group->setTitle(AText);
    // A page of a tab widget: the stack's parent is the tab widget.
    if (QWidget *stack = child->parentWidget())
        if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
            if (const int index = tabs->indexOf(child); index >= 0)
                tabs->setTabText(index, AText);
}
