/*
 * Gives Qt's accessibility layer an interface for each of two painted widgets. Qt calls the
 * installed factory with a class name and an object, and a null result means that this factory has
 * nothing to offer for that name.
 */
#include "game/ui/accessible_widgets.h"

#include "game/ui/grid_accessible.h"
#include "game/ui/puzzle_grid_view.h"
#include "game/ui/star_rating.h"

#include <QAccessibleWidget>

namespace wordlark {

namespace {

// The stars as a slider from 0 to 5 that screen readers can read and set.
class StarRatingAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit StarRatingAccessible(StarRating *stars) : QAccessibleWidget(stars, QAccessible::Slider) {}

    // Qt reaches the value methods below only through this cast. The static_cast matters because
    // the second base class lies at another address than the object's first, and a void pointer
    // cannot correct that later.
    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Value)
            return QAccessibleWidget::text(t);
        const int value = stars()->value();
        return value > 0 ? QStringLiteral("%1 of 5 stars").arg(value) : QStringLiteral("not rated");
    }

    QVariant currentValue() const override { return stars()->value(); }
    // Only asks for the change: nothing is stored here, and currentValue() keeps reading the
    // widget's own value.
    void setCurrentValue(const QVariant &value) override { emit stars()->changeRequested(value.toInt()); }
    QVariant maximumValue() const override { return 5; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    StarRating *stars() const { return static_cast<StarRating *>(widget()); }
};

QAccessibleInterface *solverFactory(const QString &className, QObject *object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    // The name comes from the meta-object, so it must include the namespace.
    if (className == QLatin1String("wordlark::PuzzleGridView"))
        return new GridAccessible(static_cast<PuzzleGridView *>(object));
    if (className == QLatin1String("wordlark::StarRating"))
        return new StarRatingAccessible(static_cast<StarRating *>(object));
    return nullptr;
}

} // namespace

void installSolverAccessibility() {
    // A local static is initialised once, so later calls do not install the factory a second time.
    static const bool installed = [] {
        QAccessible::installFactory(solverFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace wordlark
