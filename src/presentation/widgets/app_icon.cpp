#include "presentation/widgets/app_icon.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>
#include <unordered_map>

namespace {

// Each icon is drawn on a 24 x 24 grid with 2-unit strokes.
using Shape = std::function<void(QPainter &)>;

void roundRect(QPainter &p, qreal x, qreal y, qreal w, qreal h, qreal r)
{
    p.drawRoundedRect(QRectF(x, y, w, h), r, r);
}

const std::unordered_map<QString, Shape> &shapes()
{
    static const std::unordered_map<QString, Shape> table{
        {QStringLiteral("inbox"),
         [](QPainter &p) {
             roundRect(p, 3, 4, 18, 16, 2);
             QPainterPath tray;
             tray.moveTo(3, 14);
             tray.lineTo(8, 14);
             tray.quadTo(9, 17, 12, 17);
             tray.quadTo(15, 17, 16, 14);
             tray.lineTo(21, 14);
             p.drawPath(tray);
         }},
        {QStringLiteral("error_outline"),
         [](QPainter &p) {
             p.drawEllipse(QPointF(12, 12), 9, 9);
             p.drawLine(QPointF(12, 7), QPointF(12, 13));
             p.drawPoint(QPointF(12, 16.5));
         }},
        {QStringLiteral("refresh"),
         [](QPainter &p) {
             p.drawArc(QRectF(4.5, 4.5, 15, 15), 45 * 16, 290 * 16);
             QPainterPath head;
             head.moveTo(19, 3.5);
             head.lineTo(19, 8.5);
             head.lineTo(14, 8.5);
             p.drawPath(head);
         }},
        {QStringLiteral("arrow_upward"),
         [](QPainter &p) {
             p.drawLine(QPointF(12, 20), QPointF(12, 5));
             QPainterPath head;
             head.moveTo(6, 11);
             head.lineTo(12, 5);
             head.lineTo(18, 11);
             p.drawPath(head);
         }},
        {QStringLiteral("caps_lock"),
         [](QPainter &p) {
             QPainterPath arrow;
             arrow.moveTo(12, 3.5);
             arrow.lineTo(19, 11);
             arrow.lineTo(15, 11);
             arrow.lineTo(15, 15);
             arrow.lineTo(9, 15);
             arrow.lineTo(9, 11);
             arrow.lineTo(5, 11);
             arrow.closeSubpath();
             p.drawPath(arrow);
             p.drawLine(QPointF(8, 19.5), QPointF(16, 19.5));
         }},
        {QStringLiteral("translate"),
         [](QPainter &p) {
             // A Latin letter beside a script stroke.
             p.drawLine(QPointF(3, 6), QPointF(12, 6));
             p.drawLine(QPointF(7.5, 3.5), QPointF(7.5, 6));
             QPainterPath glyph;
             glyph.moveTo(10, 6);
             glyph.quadTo(9, 12, 3.5, 15);
             p.drawPath(glyph);
             p.drawLine(QPointF(6, 9), QPointF(11, 14));
             QPainterPath a;
             a.moveTo(12, 21);
             a.lineTo(16.5, 10);
             a.lineTo(21, 21);
             p.drawPath(a);
             p.drawLine(QPointF(13.6, 17.5), QPointF(19.4, 17.5));
         }},
        {QStringLiteral("numbers"),
         [](QPainter &p) {
             p.drawLine(QPointF(9, 4), QPointF(7, 20));
             p.drawLine(QPointF(17, 4), QPointF(15, 20));
             p.drawLine(QPointF(4, 9), QPointF(20, 9));
             p.drawLine(QPointF(4, 15), QPointF(20, 15));
         }},
        {QStringLiteral("keyboard"),
         [](QPainter &p) {
             roundRect(p, 2.5, 5.5, 19, 13, 2);
             for (qreal x : {6.5, 10.0, 13.5, 17.0}) {
                 p.drawPoint(QPointF(x, 9.5));
                 p.drawPoint(QPointF(x, 12.5));
             }
             p.drawLine(QPointF(8, 15.5), QPointF(16, 15.5));
         }},
        {QStringLiteral("backspace"),
         [](QPainter &p) {
             QPainterPath body;
             body.moveTo(8, 5);
             body.lineTo(21, 5);
             body.lineTo(21, 19);
             body.lineTo(8, 19);
             body.lineTo(2.5, 12);
             body.closeSubpath();
             p.drawPath(body);
             p.drawLine(QPointF(11.5, 9), QPointF(17.5, 15));
             p.drawLine(QPointF(17.5, 9), QPointF(11.5, 15));
         }},
        {QStringLiteral("clear_all"),
         [](QPainter &p) {
             p.drawLine(QPointF(4, 7), QPointF(18, 7));
             p.drawLine(QPointF(6, 12), QPointF(20, 12));
             p.drawLine(QPointF(8, 17), QPointF(22, 17));
         }},
        {QStringLiteral("content_paste"),
         [](QPainter &p) {
             roundRect(p, 4.5, 4.5, 15, 17, 2);
             roundRect(p, 8.5, 2.5, 7, 4, 1);
         }},
        {QStringLiteral("space_bar"),
         [](QPainter &p) {
             QPainterPath bar;
             bar.moveTo(4, 10);
             bar.lineTo(4, 15);
             bar.lineTo(20, 15);
             bar.lineTo(20, 10);
             p.drawPath(bar);
         }},
        {QStringLiteral("check"),
         [](QPainter &p) {
             QPainterPath tick;
             tick.moveTo(4.5, 12.5);
             tick.lineTo(9.5, 17.5);
             tick.lineTo(19.5, 6.5);
             p.drawPath(tick);
         }},
        {QStringLiteral("language"),
         [](QPainter &p) {
             p.drawEllipse(QPointF(12, 12), 9, 9);
             p.drawEllipse(QPointF(12, 12), 4, 9);
             p.drawLine(QPointF(3, 12), QPointF(21, 12));
             p.drawLine(QPointF(4.5, 7.5), QPointF(19.5, 7.5));
             p.drawLine(QPointF(4.5, 16.5), QPointF(19.5, 16.5));
         }},
        {QStringLiteral("arrow_drop_down"),
         [](QPainter &p) {
             QPainterPath head;
             head.moveTo(7, 10);
             head.lineTo(12, 15);
             head.lineTo(17, 10);
             head.closeSubpath();
             p.drawPath(head);
         }},
        {QStringLiteral("lock"),
         [](QPainter &p) {
             roundRect(p, 5, 10.5, 14, 10, 2);
             p.drawArc(QRectF(8, 3.5, 8, 10), 0, 180 * 16);
             p.drawLine(QPointF(8, 8.5), QPointF(8, 10.5));
             p.drawLine(QPointF(16, 8.5), QPointF(16, 10.5));
             p.drawPoint(QPointF(12, 15.5));
         }},
        {QStringLiteral("link"),
         [](QPainter &p) {
             roundRect(p, 2.5, 8, 10, 8, 4);
             roundRect(p, 11.5, 8, 10, 8, 4);
             p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
         }},
        {QStringLiteral("login"),
         [](QPainter &p) {
             QPainterPath door;
             door.moveTo(13, 4);
             door.lineTo(19, 4);
             door.lineTo(19, 20);
             door.lineTo(13, 20);
             p.drawPath(door);
             p.drawLine(QPointF(4, 12), QPointF(14, 12));
             QPainterPath head;
             head.moveTo(10.5, 8.5);
             head.lineTo(14, 12);
             head.lineTo(10.5, 15.5);
             p.drawPath(head);
         }},
        {QStringLiteral("visibility"),
         [](QPainter &p) {
             QPainterPath eye;
             eye.moveTo(2.5, 12);
             eye.quadTo(12, 2, 21.5, 12);
             eye.quadTo(12, 22, 2.5, 12);
             p.drawPath(eye);
             p.drawEllipse(QPointF(12, 12), 3, 3);
         }},
        {QStringLiteral("visibility_off"),
         [](QPainter &p) {
             QPainterPath eye;
             eye.moveTo(2.5, 12);
             eye.quadTo(12, 2, 21.5, 12);
             eye.quadTo(12, 22, 2.5, 12);
             p.drawPath(eye);
             p.drawEllipse(QPointF(12, 12), 3, 3);
             p.drawLine(QPointF(4, 4), QPointF(20, 20));
         }},
        {QStringLiteral("account_circle"),
         [](QPainter &p) {
             p.drawEllipse(QPointF(12, 12), 9, 9);
             p.drawEllipse(QPointF(12, 9.5), 3, 3);
             QPainterPath shoulders;
             shoulders.moveTo(6.5, 18.5);
             shoulders.quadTo(12, 12.5, 17.5, 18.5);
             p.drawPath(shoulders);
         }},
        {QStringLiteral("check_circle"),
         [](QPainter &p) {
             p.drawEllipse(QPointF(12, 12), 9, 9);
             QPainterPath tick;
             tick.moveTo(7.5, 12.5);
             tick.lineTo(10.5, 15.5);
             tick.lineTo(16.5, 9);
             p.drawPath(tick);
         }},
        {QStringLiteral("delete"),
         [](QPainter &p) {
             p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
             p.drawLine(QPointF(9.5, 6.5), QPointF(10, 3.5));
             p.drawLine(QPointF(10, 3.5), QPointF(14, 3.5));
             p.drawLine(QPointF(14, 3.5), QPointF(14.5, 6.5));
             QPainterPath bin;
             bin.moveTo(6, 6.5);
             bin.lineTo(7, 20.5);
             bin.lineTo(17, 20.5);
             bin.lineTo(18, 6.5);
             p.drawPath(bin);
             p.drawLine(QPointF(10, 10), QPointF(10, 17));
             p.drawLine(QPointF(14, 10), QPointF(14, 17));
         }},
        {QStringLiteral("manage_accounts"),
         [](QPainter &p) {
             p.drawEllipse(QPointF(9.5, 8), 3.5, 3.5);
             QPainterPath body;
             body.moveTo(3, 20);
             body.quadTo(3.5, 13.5, 9.5, 13.5);
             body.quadTo(11.5, 13.5, 13, 14.5);
             p.drawPath(body);
             p.drawEllipse(QPointF(17.5, 17.5), 2.5, 2.5);
             for (int i = 0; i < 6; ++i) {
                 const qreal a = i * 3.14159265 / 3;
                 p.drawLine(QPointF(17.5 + 3.3 * std::cos(a), 17.5 + 3.3 * std::sin(a)),
                            QPointF(17.5 + 4.3 * std::cos(a), 17.5 + 4.3 * std::sin(a)));
             }
         }},
        {QStringLiteral("play_arrow"),
         [](QPainter &p) {
             QPainterPath play;
             play.moveTo(8, 5);
             play.lineTo(19, 12);
             play.lineTo(8, 19);
             play.closeSubpath();
             p.fillPath(play, p.pen().color());
             p.drawPath(play);
         }},
        {QStringLiteral("pause"),
         [](QPainter &p) {
             p.fillRect(QRectF(6.5, 5, 3.5, 14), p.pen().color());
             p.fillRect(QRectF(14, 5, 3.5, 14), p.pen().color());
         }},
        {QStringLiteral("replay_10"),
         [](QPainter &p) {
             p.drawArc(QRectF(3.5, 3.5, 17, 17), 100 * 16, 300 * 16);
             QPainterPath head;
             head.moveTo(10.5, 1.5);
             head.lineTo(7.5, 4);
             head.lineTo(10.5, 6.5);
             p.drawPath(head);
             QFont font = p.font();
             font.setPixelSize(7);
             font.setBold(true);
             p.setFont(font);
             p.drawText(QRectF(4, 7, 16, 10), Qt::AlignCenter, QStringLiteral("10"));
         }},
        {QStringLiteral("forward_10"),
         [](QPainter &p) {
             p.drawArc(QRectF(3.5, 3.5, 17, 17), 140 * 16, 300 * 16);
             QPainterPath head;
             head.moveTo(13.5, 1.5);
             head.lineTo(16.5, 4);
             head.lineTo(13.5, 6.5);
             p.drawPath(head);
             QFont font = p.font();
             font.setPixelSize(7);
             font.setBold(true);
             p.setFont(font);
             p.drawText(QRectF(4, 7, 16, 10), Qt::AlignCenter, QStringLiteral("10"));
         }},
        {QStringLiteral("closed_caption"),
         [](QPainter &p) {
             roundRect(p, 2.5, 5, 19, 14, 2);
             QFont font = p.font();
             font.setPixelSize(8);
             font.setBold(true);
             p.setFont(font);
             p.drawText(QRectF(2.5, 5, 19, 14), Qt::AlignCenter, QStringLiteral("CC"));
         }},
        {QStringLiteral("closed_caption_off"),
         [](QPainter &p) {
             roundRect(p, 2.5, 5, 19, 14, 2);
             QFont font = p.font();
             font.setPixelSize(8);
             font.setBold(true);
             p.setFont(font);
             p.drawText(QRectF(2.5, 5, 19, 14), Qt::AlignCenter, QStringLiteral("CC"));
             p.drawLine(QPointF(3, 3), QPointF(21, 21));
         }},
        {QStringLiteral("music_note"),
         [](QPainter &p) {
             p.drawEllipse(QPointF(9, 17), 3, 3);
             p.drawLine(QPointF(12, 17), QPointF(12, 4));
             p.drawLine(QPointF(12, 4), QPointF(18, 6.5));
             p.drawLine(QPointF(12, 8), QPointF(18, 10.5));
         }},
        {QStringLiteral("fullscreen"),
         [](QPainter &p) {
             QPainterPath corners;
             corners.moveTo(4, 9);
             corners.lineTo(4, 4);
             corners.lineTo(9, 4);
             corners.moveTo(15, 4);
             corners.lineTo(20, 4);
             corners.lineTo(20, 9);
             corners.moveTo(20, 15);
             corners.lineTo(20, 20);
             corners.lineTo(15, 20);
             corners.moveTo(9, 20);
             corners.lineTo(4, 20);
             corners.lineTo(4, 15);
             p.drawPath(corners);
         }},
        {QStringLiteral("fullscreen_exit"),
         [](QPainter &p) {
             QPainterPath corners;
             corners.moveTo(4, 9);
             corners.lineTo(9, 9);
             corners.lineTo(9, 4);
             corners.moveTo(15, 4);
             corners.lineTo(15, 9);
             corners.lineTo(20, 9);
             corners.moveTo(20, 15);
             corners.lineTo(15, 15);
             corners.lineTo(15, 20);
             corners.moveTo(9, 20);
             corners.lineTo(9, 15);
             corners.lineTo(4, 15);
             p.drawPath(corners);
         }},
        {QStringLiteral("arrow_back"),
         [](QPainter &p) {
             p.drawLine(QPointF(20, 12), QPointF(5, 12));
             QPainterPath head;
             head.moveTo(11, 6);
             head.lineTo(5, 12);
             head.lineTo(11, 18);
             p.drawPath(head);
         }},
        {QStringLiteral("chevron_right"),
         [](QPainter &p) {
             QPainterPath chevron;
             chevron.moveTo(9.5, 6);
             chevron.lineTo(15.5, 12);
             chevron.lineTo(9.5, 18);
             p.drawPath(chevron);
         }},
        {QStringLiteral("progress_arc"), [](QPainter &p) { p.drawArc(QRectF(3, 3, 18, 18), 90 * 16, 270 * 16); }},
    };
    return table;
}

} // namespace

AppIcon::AppIcon(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(m_size, m_size);
}

void AppIcon::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    update();
    emit nameChanged();
}

void AppIcon::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
    emit colorChanged();
}

void AppIcon::setSize(qreal size)
{
    if (qFuzzyCompare(m_size, size))
        return;
    m_size = size;
    setImplicitSize(size, size);
    update();
    emit sizeChanged();
}

void AppIcon::setStrokeWidth(qreal width)
{
    if (qFuzzyCompare(m_strokeWidth, width))
        return;
    m_strokeWidth = width;
    update();
    emit strokeWidthChanged();
}

void AppIcon::setMirrored(bool mirrored)
{
    if (m_mirrored == mirrored)
        return;
    m_mirrored = mirrored;
    emit mirroredChanged();
    if (isDirectional(m_name))
        update();
}

bool AppIcon::isKnown(const QString &name) { return shapes().count(name) > 0; }

bool AppIcon::isDirectional(const QString &name)
{
    return name == QLatin1String("login") || name == QLatin1String("arrow_back")
           || name == QLatin1String("chevron_right");
}

void AppIcon::draw(QPainter &painter, const QString &name, qreal size, const QColor &color, qreal strokeWidth)
{
    const auto found = shapes().find(name);
    if (found == shapes().end() || size <= 0)
        return;
    const qreal factor = size / 24.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(factor, factor);
    QPen pen(color, strokeWidth > 0 ? strokeWidth / factor : 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    found->second(painter);
    painter.restore();
}

void AppIcon::paint(QPainter *painter)
{
    const qreal side = qMin(width(), height());
    painter->translate((width() - side) / 2, (height() - side) / 2);
    if (m_mirrored && isDirectional(m_name)) {
        painter->translate(side, 0);
        painter->scale(-1, 1);
    }
    draw(*painter, m_name, side, m_color, m_strokeWidth);
}

#include "moc_app_icon.cpp"
