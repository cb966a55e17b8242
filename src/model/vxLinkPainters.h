#pragma once
// Link painters and their registry.
//
// How a link line and its join marks look is delegated to a link painter
// held by the builder. Three styles exist ("Simple", "MS SQL Style" and
// "Access Style", the default); painter classes are registered in one
// process-wide registry from which the builder creates a painter by class, by
// class name or by style name.
//
// This side holds the painters' settings; the drawing is done by the widgets
// library, which installs one drawing routine per painter class
// (SetDrawRoutine). Without one, PaintLink draws nothing.

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

#include "model/vxQBOptionEnums.h"
#include "platform/Graphics.h"

class QPainter;
class TvxLink;
class TvxQueryBuilderCore;

// The 4 points of a link line in the link window's client coordinates: the
// left box's edge, the end of its stub, the end of the right box's stub, the
// right box's edge.
using TvxQueryBuilderPointArray = QList<QPoint>;

class TvxQueryBuilderLinkPainter;

// Draws one link in the style of APainter.
using TvxLinkDrawRoutine =
    std::function<void(TvxQueryBuilderLinkPainter *APainter, QPainter *ACanvas, const TvxQueryBuilderPointArray &ALine,
                       bool AFocused, TvxConnectSide AFirstSide, TvxConnectSide ASecondSide, TvxLink *ALink)>;

// Declared stream defaults of colours are the numbers of the system colours
// (clBtnFace -16777201, clBtnShadow -16777200, clInactiveCaption -16777213,
// clBtnText -16777198, clWindow -16777211).
class TvxQueryBuilderLinkPainter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(vxplatform::TColor MarkColor READ MarkColor WRITE SetMarkColor)
    Q_PROPERTY(vxplatform::TColor MarkColorFocused READ MarkColorFocused WRITE SetMarkColorFocused)
    Q_PROPERTY(vxplatform::TColor NaturalLinkColor READ NaturalLinkColor WRITE SetNaturalLinkColor)
    Q_CLASSINFO("default:MarkColor", "-16777201")
    Q_CLASSINFO("default:MarkColorFocused", "-16777200")
    Q_CLASSINFO("default:NaturalLinkColor", "-16777213")

public:
    // The builder may be nil (the fallback painter has none).
    explicit TvxQueryBuilderLinkPainter(TvxQueryBuilderCore *AQueryBuilder = nullptr);

    TvxQueryBuilderCore *QueryBuilder() const { return fQueryBuilder; }
    // The style's user-visible name.
    virtual QString PainterStyle() const = 0;
    // Draws the link through the routine installed for this class (or its
    // nearest registered ancestor); nothing without one.
    void PaintLink(QPainter *ACanvas, const TvxQueryBuilderPointArray &ALine, bool AFocused,
                   TvxConnectSide AFirstSide, TvxConnectSide ASecondSide, TvxLink *ALink);
    static void SetDrawRoutine(const QMetaObject *AClass, TvxLinkDrawRoutine ARoutine);

    vxplatform::TColor MarkColor() const { return fMarkColor; }
    void SetMarkColor(vxplatform::TColor AValue) { SetColor(fMarkColor, AValue); }
    vxplatform::TColor MarkColorFocused() const { return fMarkColorFocused; }
    void SetMarkColorFocused(vxplatform::TColor AValue) { SetColor(fMarkColorFocused, AValue); }
    vxplatform::TColor NaturalLinkColor() const { return fNaturalLinkColor; }
    void SetNaturalLinkColor(vxplatform::TColor AValue) { SetColor(fNaturalLinkColor, AValue); }

protected:
    // Stores a changed value; the builder then re-applies its view when its
    // controls exist.
    void SetColor(vxplatform::TColor &AField, vxplatform::TColor AValue);
    void Changed();

private:
    TvxQueryBuilderCore *fQueryBuilder = nullptr;
    vxplatform::TColor fMarkColor = vxplatform::clBtnFace;
    vxplatform::TColor fMarkColorFocused = vxplatform::clBtnShadow;
    vxplatform::TColor fNaturalLinkColor = vxplatform::clInactiveCaption;
};

class TvxQueryBuilderLinkPainterSimple : public TvxQueryBuilderLinkPainter
{
    Q_OBJECT
    Q_PROPERTY(vxplatform::TColor LinkColor READ LinkColor WRITE SetLinkColor)
    Q_PROPERTY(vxplatform::TColor LinkShapesColor READ LinkShapesColor WRITE SetLinkShapesColor)
    Q_CLASSINFO("default:LinkColor", "-16777198")
    Q_CLASSINFO("default:LinkShapesColor", "-16777211")

public:
    Q_INVOKABLE explicit TvxQueryBuilderLinkPainterSimple(TvxQueryBuilderCore *AQueryBuilder = nullptr);
    QString PainterStyle() const override;

    vxplatform::TColor LinkColor() const { return fLinkColor; }
    void SetLinkColor(vxplatform::TColor AValue) { SetColor(fLinkColor, AValue); }
    vxplatform::TColor LinkShapesColor() const { return fLinkShapesColor; }
    void SetLinkShapesColor(vxplatform::TColor AValue) { SetColor(fLinkShapesColor, AValue); }

private:
    vxplatform::TColor fLinkColor = vxplatform::clBlack;
    vxplatform::TColor fLinkShapesColor = vxplatform::clWhite;
};

class TvxQueryBuilderLinkPainterMSSQL : public TvxQueryBuilderLinkPainter
{
    Q_OBJECT
    Q_PROPERTY(vxplatform::TColor LinkColor READ LinkColor WRITE SetLinkColor)
    Q_PROPERTY(vxplatform::TColor LinkColorFocused READ LinkColorFocused WRITE SetLinkColorFocused)
    Q_PROPERTY(vxplatform::TColor LinkBorderColor READ LinkBorderColor WRITE SetLinkBorderColor)
    Q_CLASSINFO("default:LinkColor", "-16777198")
    Q_CLASSINFO("default:LinkColorFocused", "-16777200")
    Q_CLASSINFO("default:LinkBorderColor", "-16777198")

public:
    Q_INVOKABLE explicit TvxQueryBuilderLinkPainterMSSQL(TvxQueryBuilderCore *AQueryBuilder = nullptr);
    QString PainterStyle() const override;

    vxplatform::TColor LinkColor() const { return fLinkColor; }
    void SetLinkColor(vxplatform::TColor AValue) { SetColor(fLinkColor, AValue); }
    vxplatform::TColor LinkColorFocused() const { return fLinkColorFocused; }
    void SetLinkColorFocused(vxplatform::TColor AValue) { SetColor(fLinkColorFocused, AValue); }
    vxplatform::TColor LinkBorderColor() const { return fLinkBorderColor; }
    void SetLinkBorderColor(vxplatform::TColor AValue) { SetColor(fLinkBorderColor, AValue); }

private:
    vxplatform::TColor fLinkColor = vxplatform::clBlack;
    vxplatform::TColor fLinkColorFocused = vxplatform::clBtnShadow;
    vxplatform::TColor fLinkBorderColor = vxplatform::clBlack;
};

class TvxQueryBuilderLinkPainterAccess : public TvxQueryBuilderLinkPainter
{
    Q_OBJECT
    Q_PROPERTY(vxplatform::TColor LinkColor READ LinkColor WRITE SetLinkColor)
    Q_PROPERTY(QBOptionEnums::TvxMarkStyle MarkStyle READ MarkStyle WRITE SetMarkStyle)
    Q_CLASSINFO("default:LinkColor", "-16777198")
    Q_CLASSINFO("default:MarkStyle", "msAccess")

public:
    Q_INVOKABLE explicit TvxQueryBuilderLinkPainterAccess(TvxQueryBuilderCore *AQueryBuilder = nullptr);
    QString PainterStyle() const override;

    vxplatform::TColor LinkColor() const { return fLinkColor; }
    void SetLinkColor(vxplatform::TColor AValue) { SetColor(fLinkColor, AValue); }
    TvxMarkStyle MarkStyle() const { return fMarkStyle; }
    void SetMarkStyle(TvxMarkStyle AValue);

private:
    vxplatform::TColor fLinkColor = vxplatform::clBlack;
    TvxMarkStyle fMarkStyle = msAccess;
};

// The process-wide list of painter classes.
class TvxQueryBuilderLinkPainters
{
public:
    using TFactory = std::function<TvxQueryBuilderLinkPainter *(TvxQueryBuilderCore *AQueryBuilder)>;

    // The registry, made on first use with Simple, MS SQL and Access
    // registered in that order.
    static TvxQueryBuilderLinkPainters &Instance();
    // An Access-style painter without a builder.
    static TvxQueryBuilderLinkPainter *FallbackPainter();

    // Appends the class (no check for duplicates).
    void RegisterPainter(const QMetaObject *AClass, TFactory AFactory);
    template <typename T>
    void RegisterPainter()
    {
        RegisterPainter(&T::staticMetaObject,
                        [](TvxQueryBuilderCore *AQueryBuilder) -> TvxQueryBuilderLinkPainter * {
                            return new T(AQueryBuilder);
                        });
    }
    QList<const QMetaObject *> Classes() const;

    // The caller owns what these return.
    // A painter of that class when it is registered; nil otherwise.
    TvxQueryBuilderLinkPainter *CreateByType(const QMetaObject *AClass, TvxQueryBuilderCore *AQueryBuilder) const;
    // The first registered class of that exact class name; else Access style.
    TvxQueryBuilderLinkPainter *CreateByName(const QString &AName, TvxQueryBuilderCore *AQueryBuilder) const;
    // The first registered class of that exact style name; else Access style.
    TvxQueryBuilderLinkPainter *CreateByUserName(const QString &AName, TvxQueryBuilderCore *AQueryBuilder) const;
    // Calls AProc with each registered class's style name, in registration
    // order.
    void GetUserNames(const std::function<void(const QString &AName)> &AProc) const;

private:
    TvxQueryBuilderLinkPainters();
    struct TEntry
    {
        const QMetaObject *Class;
        TFactory Factory;
    };
    QList<TEntry> fEntries;
};
