/*
 * Paints soft background decorations for Qt Quick: a blurred, glowing disc and a corner-to-corner
 * gradient. For the disc, a radial gradient is rendered into an image with room for the blur,
 * box-blurred along rows and columns, and cached by diameter, colour and scale. The item then
 * draws that image centred, so repaints with the same values skip the blur. The cache is shared by
 * all callers and guarded by a mutex.
 */
#include "presentation/widgets/backdrop_items.h"

#include <QHash>
#include <QLinearGradient>
#include <QMutex>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>
#include <vector>

namespace glow_orb {
namespace {

// One box blur pass over premultiplied ARGB, along rows (horizontal) or columns.
void boxBlur(QImage &image, int radius, bool horizontal)
{
    if (radius <= 0)
        return;
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const int window = 2 * radius + 1;
    // Holds the unblurred line, because results are written back into the image while the running
    // sum still needs the old pixels.
    std::vector<QRgb> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> QRgb & {
            return horizontal ? reinterpret_cast<QRgb *>(image.scanLine(l))[i]
                              : reinterpret_cast<QRgb *>(image.scanLine(i))[l];
        };
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = at(i);
        int sum[4] = {0, 0, 0, 0};
        auto add = [&](int i, int sign) {
            if (i < 0 || i >= length)
                return; // outside is transparent
            const QRgb p = line[size_t(i)];
            sum[0] += sign * qAlpha(p);
            sum[1] += sign * qRed(p);
            sum[2] += sign * qGreen(p);
            sum[3] += sign * qBlue(p);
        };
        // Fills the window around pixel 0. Each later pixel drops one value and adds one, so the
        // cost does not depend on the radius.
        for (int i = -radius; i <= radius; ++i)
            add(i, 1);
        for (int i = 0; i < length; ++i) {
            // Dividing by the full window even at the edges makes them fade out. No colour channel
            // exceeds alpha, as premultiplied pixels require.
            at(i) = qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
            add(i - radius, -1);
            add(i + radius + 1, 1);
        }
    }
}

struct Key {
    qreal diameter;
    QRgb color;
    qreal scale;
    bool operator==(const Key &) const = default;
};
size_t qHash(const Key &key, size_t seed = 0) { return qHashMulti(seed, key.diameter, key.color, key.scale); }

} // namespace

qreal sigmaFor(qreal diameter) { return diameter / 3.6; }

// Leaves three sigmas on each side for the blur: diameter 36 gives sigma 10 and extent 96.
qreal extentFor(qreal diameter) { return diameter + 6 * sigmaFor(diameter); }

QImage render(qreal diameter, const QColor &color, qreal scale)
{
    static QMutex mutex;
    static QHash<Key, QImage> cache;
    const Key key{diameter, color.rgba(), scale};
    {
        // The lock is released while rendering. Two threads may render the same key at once; the
        // later insert just replaces an equal image.
        QMutexLocker lock(&mutex);
        if (const auto found = cache.constFind(key); found != cache.constEnd())
            return *found;
    }

    const int side = qMax(1, int(std::ceil(extentFor(diameter) * scale)));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(side / 2.0, side / 2.0);
        const qreal radius = diameter * scale / 2;
        QRadialGradient gradient(centre, radius);
        QColor c = color;
        // The stops fix the opacity, so the alpha of the given colour has no effect on the
        // picture.
        c.setAlphaF(0.48f);
        gradient.setColorAt(0, c);
        c.setAlphaF(0.16f);
        gradient.setColorAt(0.44, c);
        c.setAlphaF(0);
        gradient.setColorAt(1, c);
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawEllipse(centre, radius, radius);
    }
    // Three box blurs of width w approximate a Gaussian with sigma^2 = (w^2 - 1) / 4.
    const qreal sigma = sigmaFor(diameter) * scale;
    // Solves that formula for the radius, with w = 2 * radius + 1. Sigma 10 gives about 9.5,
    // rounded to 10, a window of 21.
    const int boxRadius = qMax(0, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(image, boxRadius, true);
        boxBlur(image, boxRadius, false);
    }
    QMutexLocker lock(&mutex);
    cache.insert(key, image);
    return image;
}

} // namespace glow_orb

GlowOrb::GlowOrb(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    // The implicit size covers the whole glow, not just the disc.
    setImplicitSize(glow_orb::extentFor(m_diameter), glow_orb::extentFor(m_diameter));
}

void GlowOrb::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
    emit colorChanged();
}

void GlowOrb::setDiameter(qreal diameter)
{
    if (qFuzzyCompare(m_diameter, diameter))
        return;
    m_diameter = diameter;
    setImplicitSize(glow_orb::extentFor(diameter), glow_orb::extentFor(diameter));
    update();
    emit diameterChanged();
}

void GlowOrb::paint(QPainter *painter)
{
    if (m_diameter <= 0)
        return;
    const QImage image = glow_orb::render(m_diameter, m_color);
    const qreal extent = glow_orb::extentFor(m_diameter);
    // May start at negative coordinates when the item is smaller than the glow, which keeps the
    // glow centred.
    const QRectF target((width() - extent) / 2, (height() - extent) / 2, extent, extent);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, image);
}

DiagonalGradient::DiagonalGradient(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
}

void DiagonalGradient::setColors(const QList<QColor> &colors)
{
    if (m_colors == colors)
        return;
    m_colors = colors;
    update();
    emit colorsChanged();
}

void DiagonalGradient::setStops(const QList<qreal> &stops)
{
    if (m_stops == stops)
        return;
    m_stops = stops;
    update();
    emit stopsChanged();
}

void DiagonalGradient::paint(QPainter *painter)
{
    if (m_colors.isEmpty())
        return;
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    for (qsizetype i = 0; i < m_colors.size(); ++i) {
        // Colours without a stop of their own are spaced evenly: three colours and no stops give
        // 0, 0.5 and 1. A single colour takes 0, avoiding a division by zero.
        const qreal at = i < m_stops.size()     ? m_stops[i]
                         : m_colors.size() == 1 ? 0
                                                : qreal(i) / qreal(m_colors.size() - 1);
        // Clamped because QGradient ignores positions outside 0 to 1, which would lose the colour.
        gradient.setColorAt(qBound(0.0, at, 1.0), m_colors[i]);
    }
    painter->fillRect(QRectF(0, 0, width(), height()), gradient);
}

#include "moc_backdrop_items.cpp"
