/*
 * Keeps the settings of the link painters, hands the drawing to routines installed per class, and
 * creates painters from a registry. A setter that changes a value ends in Changed, which asks the
 * builder to apply its view again. PaintLink finds its routine through the painter's meta-object,
 * in a table shared by the whole process and guarded by a mutex. The registry pairs meta-objects
 * with factories, so a painter can be asked for by class, class name or style name.
 */
#include "model/vxLinkPainters.h"

#include "model/vxQueryBuilderCore.h"

#include <QHash>
#include <QMutex>

using namespace vxplatform;

namespace {

// A function-local static is built on the first call, so SetDrawRoutine also works while the
// static objects of other units are being initialised.
QMutex &DrawRoutinesMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<const QMetaObject *, TvxLinkDrawRoutine> &DrawRoutines()
{
    static QHash<const QMetaObject *, TvxLinkDrawRoutine> routines;
    return routines;
}

} // namespace

// ---------------------------------------------------------------------------
// TvxQueryBuilderLinkPainter

TvxQueryBuilderLinkPainter::TvxQueryBuilderLinkPainter(TvxQueryBuilderCore *AQueryBuilder)
    : fQueryBuilder(AQueryBuilder)
{
}

void TvxQueryBuilderLinkPainter::SetDrawRoutine(const QMetaObject *AClass, TvxLinkDrawRoutine ARoutine)
{
    QMutexLocker lock(&DrawRoutinesMutex());
    // A second call for the same class replaces its routine. An empty routine makes PaintLink go
    // on to the superclass.
    DrawRoutines().insert(AClass, std::move(ARoutine));
}

void TvxQueryBuilderLinkPainter::PaintLink(QPainter *ACanvas, const TvxQueryBuilderPointArray &ALine, bool AFocused,
                                           TvxConnectSide AFirstSide, TvxConnectSide ASecondSide, TvxLink *ALink)
{
    // The routine is copied out and called after the lock is released. QMutex is not recursive, so
    // a routine that called SetDrawRoutine or painted another link under the lock would deadlock.
    TvxLinkDrawRoutine routine;
    {
        QMutexLocker lock(&DrawRoutinesMutex());
        // The walk starts at the painter's own class. value() gives an empty function for a class
        // without an entry, so a routine installed for the base class serves each style that has
        // none of its own.
        for (const QMetaObject *meta = metaObject(); meta && !routine; meta = meta->superClass())
            routine = DrawRoutines().value(meta);
    }
    if (routine)
        routine(this, ACanvas, ALine, AFocused, AFirstSide, ASecondSide, ALink);
}

void TvxQueryBuilderLinkPainter::SetColor(TColor &AField, TColor AValue)
{
    if (AField == AValue)
        return;
    AField = AValue;
    Changed();
}

void TvxQueryBuilderLinkPainter::Changed()
{
    // The fallback painter and the probes made by the registry have no builder to notify.
    if (fQueryBuilder)
        fQueryBuilder->RequestApplyView(this);
}

TvxQueryBuilderLinkPainterSimple::TvxQueryBuilderLinkPainterSimple(TvxQueryBuilderCore *AQueryBuilder)
    : TvxQueryBuilderLinkPainter(AQueryBuilder)
{
}

QString TvxQueryBuilderLinkPainterSimple::PainterStyle() const
{
    return QStringLiteral("Simple");
}

TvxQueryBuilderLinkPainterMSSQL::TvxQueryBuilderLinkPainterMSSQL(TvxQueryBuilderCore *AQueryBuilder)
    : TvxQueryBuilderLinkPainter(AQueryBuilder)
{
}

QString TvxQueryBuilderLinkPainterMSSQL::PainterStyle() const
{
    return QStringLiteral("MS SQL Style");
}

TvxQueryBuilderLinkPainterAccess::TvxQueryBuilderLinkPainterAccess(TvxQueryBuilderCore *AQueryBuilder)
    : TvxQueryBuilderLinkPainter(AQueryBuilder)
{
}

QString TvxQueryBuilderLinkPainterAccess::PainterStyle() const
{
    return QStringLiteral("Access Style");
}

void TvxQueryBuilderLinkPainterAccess::SetMarkStyle(TvxMarkStyle AValue)
{
    if (fMarkStyle == AValue)
        return;
    fMarkStyle = AValue;
    Changed();
}

// ---------------------------------------------------------------------------
// TvxQueryBuilderLinkPainters

TvxQueryBuilderLinkPainters::TvxQueryBuilderLinkPainters()
{
    // The order counts: Classes and GetUserNames report it, and the lookups return the first
    // match.
    RegisterPainter<TvxQueryBuilderLinkPainterSimple>();
    RegisterPainter<TvxQueryBuilderLinkPainterMSSQL>();
    RegisterPainter<TvxQueryBuilderLinkPainterAccess>();
}

TvxQueryBuilderLinkPainters &TvxQueryBuilderLinkPainters::Instance()
{
    static TvxQueryBuilderLinkPainters instance;
    return instance;
}

TvxQueryBuilderLinkPainter *TvxQueryBuilderLinkPainters::FallbackPainter()
{
    // One shared static object, so callers must not delete it, unlike the painters the Create
    // methods return.
    static TvxQueryBuilderLinkPainterAccess painter(nullptr);
    return &painter;
}

void TvxQueryBuilderLinkPainters::RegisterPainter(const QMetaObject *AClass, TFactory AFactory)
{
    fEntries.append(TEntry{AClass, std::move(AFactory)});
}

QList<const QMetaObject *> TvxQueryBuilderLinkPainters::Classes() const
{
    QList<const QMetaObject *> classes;
    for (const TEntry &entry : fEntries)
        classes.append(entry.Class);
    return classes;
}

TvxQueryBuilderLinkPainter *TvxQueryBuilderLinkPainters::CreateByType(const QMetaObject *AClass,
                                                                      TvxQueryBuilderCore *AQueryBuilder) const
{
    // The meta-object must be the registered one itself; a subclass of a registered class is not
    // matched.
    for (const TEntry &entry : fEntries)
        if (entry.Class == AClass)
            return entry.Factory(AQueryBuilder);
    return nullptr;
}

TvxQueryBuilderLinkPainter *TvxQueryBuilderLinkPainters::CreateByName(const QString &AName,
                                                                      TvxQueryBuilderCore *AQueryBuilder) const
{
    for (const TEntry &entry : fEntries)
        if (QString::fromLatin1(entry.Class->className()) == AName)
            return entry.Factory(AQueryBuilder);
    return new TvxQueryBuilderLinkPainterAccess(AQueryBuilder);
}

TvxQueryBuilderLinkPainter *TvxQueryBuilderLinkPainters::CreateByUserName(const QString &AName,
                                                                          TvxQueryBuilderCore *AQueryBuilder) const
{
    for (const TEntry &entry : fEntries) {
        // The style name comes from a virtual method, so an instance is needed to read it. The
        // probe is freed here, and a match is created a second time with the real builder.
        const std::unique_ptr<TvxQueryBuilderLinkPainter> probe(entry.Factory(nullptr));
        if (probe->PainterStyle() == AName)
            return entry.Factory(AQueryBuilder);
    }
    return new TvxQueryBuilderLinkPainterAccess(AQueryBuilder);
}

void TvxQueryBuilderLinkPainters::GetUserNames(const std::function<void(const QString &AName)> &AProc) const
{
    for (const TEntry &entry : fEntries) {
        const std::unique_ptr<TvxQueryBuilderLinkPainter> probe(entry.Factory(nullptr));
        AProc(probe->PainterStyle());
    }
}
