#pragma once

// The painted layers of KelvoBackdrop. No shader effects: the software renderer must draw them,
// so the orbs' blur is computed on the CPU into an image once per colour and diameter.

#include <QColor>
#include <QImage>
#include <QList>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace glow_orb {

// The blur's sigma for an orb of `diameter`.
[[nodiscard]] qreal sigmaFor(qreal diameter);
// Width and height of the orb's picture: the circle plus three sigmas of blur on each side.
[[nodiscard]] qreal extentFor(qreal diameter);
// The orb: a circle with a radial gradient of `color` (48 % opacity at the centre, 16 % at 0.44
// of the radius, transparent at the rim) under a Gaussian blur of sigmaFor(diameter), centred in
// a square of extentFor(diameter) drawn at `scale` (the blur hides the lower resolution).
// Cached: the same arguments give the same shared image.
[[nodiscard]] QImage render(qreal diameter, const QColor &color, qreal scale = 0.25);

} // namespace glow_orb

// One blurred glow orb, its circle centred in the item; never takes pointer input.
class GlowOrb : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal diameter READ diameter WRITE setDiameter NOTIFY diameterChanged)

public:
    explicit GlowOrb(QQuickItem *parent = nullptr);

    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);
    [[nodiscard]] qreal diameter() const { return m_diameter; }
    void setDiameter(qreal diameter);

    void paint(QPainter *painter) override;

signals:
    void colorChanged();
    void diameterChanged();

private:
    QColor m_color{Qt::white};
    qreal m_diameter = 100;
};

// A linear gradient from the top-left to the bottom-right corner (Rectangle gradients of Qt 6.4
// run only vertically or horizontally).
class DiagonalGradient : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QList<QColor> colors READ colors WRITE setColors NOTIFY colorsChanged)
    Q_PROPERTY(QList<qreal> stops READ stops WRITE setStops NOTIFY stopsChanged)

public:
    explicit DiagonalGradient(QQuickItem *parent = nullptr);

    [[nodiscard]] QList<QColor> colors() const { return m_colors; }
    void setColors(const QList<QColor> &colors);
    [[nodiscard]] QList<qreal> stops() const { return m_stops; }
    void setStops(const QList<qreal> &stops);

    void paint(QPainter *painter) override;

signals:
    void colorsChanged();
    void stopsChanged();

private:
    QList<QColor> m_colors;
    QList<qreal> m_stops;
};
