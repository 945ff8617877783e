/*
 * Draws a named line icon into a Qt Quick item with QPainter, without image files. A lookup table
 * maps each name to a small drawing function that works in 24-unit grid coordinates. The draw step
 * scales the painter to the wanted size, sets pen and brush, and only then calls that function, so
 * the functions depend on this prepared state. The item's paint step centres a square, flips it
 * for directional icons in mirrored mode, and hands over to draw. The setters store a property,
 * ask for a repaint where the picture changes, and notify.
 */
#include "presentation/widgets/app_icon.h"

#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>
#include <functional>
#include <unordered_map>

namespace {

// Each icon is drawn on a 24 x 24 grid with 2-unit strokes.
using Shape = std::function<void(QPainter &)>;

// All values are grid units, the corner radius included, so corners scale with the icon. The fill
// comes from the painter's current brush, which draw leaves empty unless the icon sets one.
void roundRect(QPainter &p, qreal x, qreal y, qreal w, qreal h, qreal r)
{
    p.drawRoundedRect(QRectF(x, y, w, h), r, r);
}

// Runs from the bottom tip up the left side to the notch at (12, 6.2), then down the right side.
// The right half repeats the left with x replaced by 24 - x, for example 2.5 and 21.5, so an edit
// on one side needs its twin on the other. The filled and the outlined heart share this path.
QPainterPath appIconHeartPath()
{
    QPainterPath heart;
    heart.moveTo(12, 20.5);
    heart.cubicTo(4, 15, 2.5, 11.5, 2.5, 8.5);
    heart.cubicTo(2.5, 5.5, 4.8, 3.5, 7.5, 3.5);
    heart.cubicTo(9.4, 3.5, 11, 4.6, 12, 6.2);
    heart.cubicTo(13, 4.6, 14.6, 3.5, 16.5, 3.5);
    heart.cubicTo(19.2, 3.5, 21.5, 5.5, 21.5, 8.5);
    heart.cubicTo(21.5, 11.5, 20, 15, 12, 20.5);
    return heart;
}

// Builds ten corners 36 degrees apart, alternating between the outer radius 9.5 and the inner
// radius 4.2. The filled and the outlined star share it.
QPolygonF appIconStarPolygon()
{
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        // Since y grows downwards, starting at minus 90 degrees puts the first point at the top: i
        // = 0 gives (12, 3), and i = 1 gives about (14.5, 9.1).
        const qreal angle = -3.14159265 / 2 + i * 3.14159265 / 5;
        const qreal radius = i % 2 == 0 ? 9.5 : 4.2;
        // The centre lies at y = 12.5, not 12, because the lower points reach down less than the
        // top one reaches up: the star spans y from 3 to about 20.2.
        star << QPointF(12 + radius * std::cos(angle), 12.5 + radius * std::sin(angle));
    }
    return star;
}

// Returns the one table that both isKnown and draw consult, so a name is known exactly when it can
// be drawn.
const std::unordered_map<QString, Shape> &shapes()
{
    // Built on the first call and constant afterwards. The functions capture nothing and take all
    // their state from the painter. Each name must appear once, because a repeated key is dropped
    // without a message.
    static const std::unordered_map<QString, Shape> table{
        {QStringLiteral("closed_caption"),
         [](QPainter &p) {
             roundRect(p, 2.5, 5, 19, 14, 2);
             QFont font = p.font();
             // The font size is in grid units too, so the painter's scale enlarges the text with
             // the frame: at icon size 48 the letters are 16 pixels high.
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
             // The slash is the only difference from "closed_caption"; a change to the frame or
             // the text has to be made in both entries.
             p.drawLine(QPointF(3, 3), QPointF(21, 21));
         }},
        {QStringLiteral("music_note"),
         [](QPainter &p) {
             // The note head has radius 3 around x = 9, so its right edge touches the stem at x =
             // 12.
             p.drawEllipse(QPointF(9, 17), 3, 3);
             p.drawLine(QPointF(12, 17), QPointF(12, 4));
             p.drawLine(QPointF(12, 4), QPointF(18, 6.5));
             p.drawLine(QPointF(12, 8), QPointF(18, 10.5));
         }},
        {QStringLiteral("chevron_right"),
         [](QPainter &p) {
             // One path instead of two lines gives the corner a proper round join and paints it
             // once, which matters for translucent colours, where overlapping strokes would look
             // darker.
             QPainterPath chevron;
             chevron.moveTo(9.5, 6);
             chevron.lineTo(15.5, 12);
             chevron.lineTo(9.5, 18);
             p.drawPath(chevron);
         }},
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
             // A point drawn with the round-capped pen from draw becomes a dot as wide as the
             // stroke.
             p.drawPoint(QPointF(12, 16.5));
         }},
        {QStringLiteral("refresh"),
         [](QPainter &p) {
             // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock.
             // This arc runs from 45 to 335 degrees and leaves a 70 degree gap on the right, with
             // the arrow head at its upper end.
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
             // The crossbar stops just inside the legs, which at y = 17.5 stand at about x = 13.4
             // and 19.6; the round caps close the small gap.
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
             // Nothing is filled, so the top edge of the board at y = 4.5 stays visible through
             // the clip.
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
             // The narrow ellipse shares centre and height with the outer circle, so the two meet
             // at the top and bottom like meridians on a globe.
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
             // The upper half of an ellipse centred on (12, 8.5). It ends at (8, 8.5) and (16,
             // 8.5), where the two short lines carry the shackle down to the body's top edge at
             // 10.5.
             p.drawArc(QRectF(8, 3.5, 8, 10), 0, 180 * 16);
             p.drawLine(QPointF(8, 8.5), QPointF(8, 10.5));
             p.drawLine(QPointF(16, 8.5), QPointF(16, 10.5));
             p.drawPoint(QPointF(12, 15.5));
         }},
        {QStringLiteral("link"),
         [](QPainter &p) {
             // The radius is half the height, so both ends are full half circles. The two links
             // overlap between x = 11.5 and 12.5.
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
             // The tip coincides with the end of the shaft at (14, 12); move both together.
             head.lineTo(14, 12);
             head.lineTo(10.5, 15.5);
             p.drawPath(head);
         }},
        {QStringLiteral("visibility"),
         [](QPainter &p) {
             QPainterPath eye;
             eye.moveTo(2.5, 12);
             // A quadratic curve goes only halfway towards its control point: with ends at y = 12
             // and the control at y = 2, the lid peaks at y = 7. The lower lid reaches 17 in the
             // same way.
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
             // Apart from this slash the eye repeats "visibility", so toggling between the two
             // names does not shift the picture.
             p.drawLine(QPointF(4, 4), QPointF(20, 20));
         }},
        {QStringLiteral("account_circle"),
         [](QPainter &p) {
             p.drawEllipse(QPointF(12, 12), 9, 9);
             p.drawEllipse(QPointF(12, 9.5), 3, 3);
             QPainterPath shoulders;
             shoulders.moveTo(6.5, 18.5);
             // The curve peaks at y = 15.5, halfway to its control point, and its ends stay just
             // inside the outer circle, whose edge at x = 6.5 lies at about y = 19.1.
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
             // Six gear teeth, 60 degrees apart, run from radius 3.3 to 4.3 around the small
             // circle. The first goes from (20.8, 17.5) to (21.8, 17.5).
             for (int i = 0; i < 6; ++i) {
                 const qreal a = i * 3.14159265 / 3;
                 p.drawLine(QPointF(17.5 + 3.3 * std::cos(a), 17.5 + 3.3 * std::sin(a)),
                            QPointF(17.5 + 4.3 * std::cos(a), 17.5 + 4.3 * std::sin(a)));
             }
         }},
        // Media, library and settings icons. Filled glyphs fill with the stroke colour.
        {QStringLiteral("play_arrow"),
         [](QPainter &p) {
             // draw sets an empty brush, so a solid icon must choose its own. Taking the pen's
             // colour keeps fill and outline equal, and draw's restore removes the brush again.
             p.setBrush(p.pen().color());
             p.drawPolygon(QPolygonF({QPointF(8, 5), QPointF(19, 12), QPointF(8, 19)}));
         }},
        {QStringLiteral("pause"),
         [](QPainter &p) {
             p.setBrush(p.pen().color());
             roundRect(p, 6.5, 5, 3, 14, 0.5);
             roundRect(p, 14.5, 5, 3, 14, 0.5);
         }},
        {QStringLiteral("replay_10"),
         [](QPainter &p) {
             // Runs from 100 degrees round to 40 degrees, leaving a 60 degree gap at the upper
             // right. The head at the top points left, against the clock.
             p.drawArc(QRectF(4, 4, 16, 16), 100 * 16, 300 * 16);
             QPainterPath head;
             head.moveTo(12, 1.5);
             head.lineTo(9, 4);
             head.lineTo(12, 6.5);
             p.drawPath(head);
             p.drawLine(QPointF(9.5, 10), QPointF(9.5, 15));
             p.drawEllipse(QRectF(12, 10, 3, 5));
         }},
        {QStringLiteral("forward_10"),
         [](QPainter &p) {
             // The mirror image of the "replay_10" arc: it runs from 140 round to 80 degrees, so
             // the gap is at the upper left and the head points right. The digits below keep the
             // same coordinates in both icons, as mirroring them would make them unreadable.
             p.drawArc(QRectF(4, 4, 16, 16), 140 * 16, 300 * 16);
             QPainterPath head;
             head.moveTo(12, 1.5);
             head.lineTo(15, 4);
             head.lineTo(12, 6.5);
             p.drawPath(head);
             p.drawLine(QPointF(9.5, 10), QPointF(9.5, 15));
             p.drawEllipse(QRectF(12, 10, 3, 5));
         }},
        {QStringLiteral("subtitles"),
         [](QPainter &p) {
             roundRect(p, 2.5, 4.5, 19, 15, 2);
             p.drawLine(QPointF(6, 12), QPointF(9, 12));
             p.drawLine(QPointF(11.5, 12), QPointF(18, 12));
             p.drawLine(QPointF(6, 15.5), QPointF(13, 15.5));
             p.drawLine(QPointF(15.5, 15.5), QPointF(18, 15.5));
         }},
        {QStringLiteral("audiotrack"),
         [](QPainter &p) {
             p.drawLine(QPointF(14, 17), QPointF(14, 4));
             p.drawLine(QPointF(14, 4), QPointF(19, 6.5));
             // Set after the stem and flag, which are plain lines and need no brush; only the note
             // head is filled. Its right edge, 10.5 + 3.5, meets the stem at x = 14.
             p.setBrush(p.pen().color());
             p.drawEllipse(QPointF(10.5, 17), 3.5, 3);
         }},
        {QStringLiteral("fullscreen"),
         [](QPainter &p) {
             // Each entry holds a corner and the direction of its two 5-unit arms. The entry (20,
             // 4, -1, 1) draws from (20, 4) to (15, 4) and to (20, 9), towards the middle of each
             // side.
             for (const auto &[x, y, dx, dy] :
                  {std::array<qreal, 4>{4, 4, 1, 1}, std::array<qreal, 4>{20, 4, -1, 1},
                   std::array<qreal, 4>{4, 20, 1, -1}, std::array<qreal, 4>{20, 20, -1, -1}}) {
                 p.drawLine(QPointF(x, y), QPointF(x + 5 * dx, y));
                 p.drawLine(QPointF(x, y), QPointF(x, y + 5 * dy));
             }
         }},
        {QStringLiteral("fullscreen_exit"),
         [](QPainter &p) {
             // Same scheme as "fullscreen", but the corners sit near the centre and the arms point
             // outwards: (9, 9, -1, -1) reaches (4, 9) and (9, 4).
             for (const auto &[x, y, dx, dy] :
                  {std::array<qreal, 4>{9, 9, -1, -1}, std::array<qreal, 4>{15, 9, 1, -1},
                   std::array<qreal, 4>{9, 15, -1, 1}, std::array<qreal, 4>{15, 15, 1, 1}}) {
                 p.drawLine(QPointF(x, y), QPointF(x + 5 * dx, y));
                 p.drawLine(QPointF(x, y), QPointF(x, y + 5 * dy));
             }
         }},
        {QStringLiteral("arrow_back"),
         [](QPainter &p) {
             p.drawLine(QPointF(5, 12), QPointF(20, 12));
             QPainterPath head;
             head.moveTo(11, 6);
             head.lineTo(5, 12);
             head.lineTo(11, 18);
             p.drawPath(head);
         }},
        {QStringLiteral("skip_next"),
         [](QPainter &p) {
             p.setBrush(p.pen().color());
             p.drawPolygon(QPolygonF({QPointF(6, 6), QPointF(15, 12), QPointF(6, 18)}));
             p.drawLine(QPointF(18, 6), QPointF(18, 18));
         }},
        {QStringLiteral("skip_previous"),
         [](QPainter &p) {
             p.setBrush(p.pen().color());
             // The "skip_next" triangle and bar with x replaced by 24 - x.
             p.drawPolygon(QPolygonF({QPointF(18, 6), QPointF(9, 12), QPointF(18, 18)}));
             p.drawLine(QPointF(6, 6), QPointF(6, 18));
         }},
        {QStringLiteral("list"),
         [](QPainter &p) {
             for (qreal y : {7.0, 12.0, 17.0}) {
                 p.drawPoint(QPointF(4.5, y));
                 p.drawLine(QPointF(8, y), QPointF(20, y));
             }
         }},
        {QStringLiteral("menu"),
         [](QPainter &p) {
             for (qreal y : {7.0, 12.0, 17.0})
                 p.drawLine(QPointF(4, y), QPointF(20, y));
         }},
        {QStringLiteral("filter_list"),
         [](QPainter &p) {
             p.drawLine(QPointF(4, 7), QPointF(20, 7));
             p.drawLine(QPointF(7, 12), QPointF(17, 12));
             p.drawLine(QPointF(10, 17), QPointF(14, 17));
         }},
        {QStringLiteral("movie"),
         [](QPainter &p) {
             roundRect(p, 3, 5, 18, 14, 1.5);
             p.drawLine(QPointF(3, 9), QPointF(21, 9));
             for (qreal x : {7.0, 12.0, 17.0})
                 p.drawLine(QPointF(x - 1.5, 5), QPointF(x + 1.5, 9));
         }},
        {QStringLiteral("video_collection"),
         [](QPainter &p) {
             roundRect(p, 7, 3, 14, 14, 1.5);
             // Only the left and bottom edges of the rear frame are drawn. The front frame is not
             // filled and could not hide the rest.
             QPainterPath back;
             back.moveTo(3, 7);
             back.lineTo(3, 21);
             back.lineTo(17, 21);
             p.drawPath(back);
             p.drawPolygon(QPolygonF({QPointF(12, 7), QPointF(17, 10), QPointF(12, 13)}));
         }},
        {QStringLiteral("tv"),
         [](QPainter &p) {
             roundRect(p, 2.5, 5, 19, 12.5, 1.5);
             p.drawLine(QPointF(8, 21), QPointF(16, 21));
             p.drawLine(QPointF(12, 17.5), QPointF(12, 21));
         }},
        {QStringLiteral("smartphone"),
         [](QPainter &p) {
             roundRect(p, 6.5, 2.5, 11, 19, 2);
             p.drawLine(QPointF(10.5, 18.5), QPointF(13.5, 18.5));
         }},
        {QStringLiteral("storage"),
         [](QPainter &p) {
             roundRect(p, 3, 4, 18, 6, 1.5);
             roundRect(p, 3, 14, 18, 6, 1.5);
             p.drawLine(QPointF(6.5, 7), QPointF(8, 7));
             p.drawLine(QPointF(6.5, 17), QPointF(8, 17));
         }},
        {QStringLiteral("history_off"),
         [](QPainter &p) {
             // Runs from -150 to 170 degrees, the same arc as "history", leaving a 40 degree gap
             // on the left. The slash takes the place of the arrow head and the second hand of the
             // clock.
             p.drawArc(QRectF(4, 3.5, 17, 17), -150 * 16, 320 * 16);
             p.drawLine(QPointF(12.5, 8), QPointF(12.5, 12.5));
             p.drawLine(QPointF(3, 3), QPointF(21, 21));
         }},
        {QStringLiteral("favorite"),
         [](QPainter &p) {
             p.setBrush(p.pen().color());
             p.drawPath(appIconHeartPath());
         }},
        {QStringLiteral("favorite_border"), [](QPainter &p) { p.drawPath(appIconHeartPath()); }},
        {QStringLiteral("history"),
         [](QPainter &p) {
             p.drawArc(QRectF(4, 3.5, 17, 17), -150 * 16, 320 * 16);
             QPainterPath head;
             head.moveTo(2, 10);
             // The head's tip points down into the gap on the left, between the arc's ends at
             // about (4.1, 10.5) and (5.1, 16.3), so the motion reads as counter-clockwise.
             head.lineTo(4.6, 13.5);
             head.lineTo(7.6, 10.6);
             p.drawPath(head);
             p.drawLine(QPointF(12.5, 8), QPointF(12.5, 12.5));
             p.drawLine(QPointF(12.5, 12.5), QPointF(15.5, 14.5));
         }},
        {QStringLiteral("folder"),
         [](QPainter &p) {
             QPainterPath f;
             f.moveTo(3, 6);
             f.lineTo(9, 6);
             f.lineTo(11, 8);
             f.lineTo(21, 8);
             f.lineTo(21, 19);
             f.lineTo(3, 19);
             f.closeSubpath();
             p.drawPath(f);
         }},
        {QStringLiteral("folder_open"),
         [](QPainter &p) {
             QPainterPath f;
             f.moveTo(3, 19);
             f.lineTo(3, 6);
             f.lineTo(9, 6);
             f.lineTo(11, 8);
             f.lineTo(19, 8);
             f.lineTo(19, 11);
             // The back panel stays open and ends at (19, 11), on the top edge of the slanted
             // front panel drawn next. Closing it would put lines behind the unfilled front.
             p.drawPath(f);
             p.drawPolygon(QPolygonF({QPointF(3, 19), QPointF(6.5, 11), QPointF(22, 11), QPointF(18.5, 19)}));
         }},
        {QStringLiteral("star"),
         [](QPainter &p) {
             p.setBrush(p.pen().color());
             p.drawPolygon(appIconStarPolygon());
         }},
        {QStringLiteral("star_border"), [](QPainter &p) { p.drawPolygon(appIconStarPolygon()); }},
        {QStringLiteral("calendar_today"),
         [](QPainter &p) {
             roundRect(p, 3.5, 5, 17, 15.5, 2);
             p.drawLine(QPointF(3.5, 10), QPointF(20.5, 10));
             p.drawLine(QPointF(8, 3), QPointF(8, 7));
             p.drawLine(QPointF(16, 3), QPointF(16, 7));
         }},
        {QStringLiteral("schedule"),
         [](QPainter &p) {
             p.drawEllipse(QPointF(12, 12), 9, 9);
             p.drawLine(QPointF(12, 7), QPointF(12, 12));
             p.drawLine(QPointF(12, 12), QPointF(15.5, 14.5));
         }},
        {QStringLiteral("category"),
         [](QPainter &p) {
             p.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(17, 11), QPointF(7, 11)}));
             p.drawEllipse(QPointF(17, 17), 3.5, 3.5);
             p.drawRect(QRectF(3.5, 13.5, 7, 7));
         }},
        {QStringLiteral("person"),
         [](QPainter &p) {
             p.drawEllipse(QPointF(12, 8), 4, 4);
             QPainterPath body;
             body.moveTo(4, 20.5);
             body.quadTo(4.5, 14, 12, 14);
             body.quadTo(19.5, 14, 20, 20.5);
             p.drawPath(body);
         }},
        {QStringLiteral("sync"),
         [](QPainter &p) {
             // Two arcs of 150 degrees, from 30 to 180 and from 210 to 360, with 30 degree gaps
             // for the heads. The second half of the icon is the first turned by 180 degrees: a
             // head point (x, y) becomes (24 - x, 24 - y), as (15.5, 2.5) becomes (8.5, 21.5).
             p.drawArc(QRectF(4.5, 4.5, 15, 15), 30 * 16, 150 * 16);
             p.drawArc(QRectF(4.5, 4.5, 15, 15), 210 * 16, 150 * 16);
             QPainterPath a;
             a.moveTo(15.5, 2.5);
             a.lineTo(18.5, 6);
             a.lineTo(14.5, 7.5);
             p.drawPath(a);
             QPainterPath b;
             b.moveTo(8.5, 21.5);
             b.lineTo(5.5, 18);
             b.lineTo(9.5, 16.5);
             p.drawPath(b);
         }},
        {QStringLiteral("brush"),
         [](QPainter &p) {
             p.drawLine(QPointF(20.5, 3.5), QPointF(11, 13));
             QPainterPath tip;
             tip.moveTo(11, 13);
             tip.quadTo(7, 12, 6, 16);
             tip.quadTo(5.5, 19, 3, 20.5);
             tip.quadTo(9, 21.5, 11, 18.5);
             // Ends where the tip began, at the lower end of the handle, so the outline is closed
             // without closeSubpath.
             tip.quadTo(12.5, 16, 11, 13);
             p.drawPath(tip);
         }},
        {QStringLiteral("bookmarks"),
         [](QPainter &p) {
             QPainterPath front;
             front.moveTo(5, 7);
             front.lineTo(15, 7);
             front.lineTo(15, 21);
             front.lineTo(10, 17.5);
             front.lineTo(5, 21);
             front.closeSubpath();
             p.drawPath(front);
             QPainterPath back;
             // Only the top and right edges of the rear bookmark are drawn, since the unfilled
             // front one would not cover the others.
             back.moveTo(9, 3);
             back.lineTo(19, 3);
             back.lineTo(19, 17);
             p.drawPath(back);
         }},
        {QStringLiteral("logout"),
         [](QPainter &p) {
             QPainterPath door;
             door.moveTo(10, 4);
             door.lineTo(4, 4);
             door.lineTo(4, 20);
             door.lineTo(10, 20);
             p.drawPath(door);
             p.drawLine(QPointF(9, 12), QPointF(20, 12));
             QPainterPath head;
             head.moveTo(16, 8);
             head.lineTo(20, 12);
             head.lineTo(16, 16);
             p.drawPath(head);
         }},
        {QStringLiteral("add"),
         [](QPainter &p) {
             p.drawLine(QPointF(12, 5), QPointF(12, 19));
             p.drawLine(QPointF(5, 12), QPointF(19, 12));
         }},
        {QStringLiteral("close"),
         [](QPainter &p) {
             p.drawLine(QPointF(6, 6), QPointF(18, 18));
             p.drawLine(QPointF(18, 6), QPointF(6, 18));
         }},
        {QStringLiteral("search"),
         [](QPainter &p) {
             // The circle's edge on the diagonal lies at about (14.2, 14.2), so the handle starts
             // right at the rim.
             p.drawEllipse(QPointF(10, 10), 6, 6);
             p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
         }},
        {QStringLiteral("expand_more"),
         [](QPainter &p) {
             QPainterPath c;
             c.moveTo(6, 9.5);
             c.lineTo(12, 15.5);
             c.lineTo(18, 9.5);
             p.drawPath(c);
         }},
        {QStringLiteral("expand_less"),
         [](QPainter &p) {
             QPainterPath c;
             c.moveTo(6, 14.5);
             c.lineTo(12, 8.5);
             c.lineTo(18, 14.5);
             p.drawPath(c);
         }},
        {QStringLiteral("progress_arc"), [](QPainter &p) { p.drawArc(QRectF(3, 3, 18, 18), 90 * 16, 270 * 16); }},
    };
    return table;
}

} // namespace

// The implicit size is set here because setSize returns early when given the default value, so it
// would not set it.
AppIcon::AppIcon(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(m_size, m_size);
}

// Any text is accepted; a name missing from the table leaves the item blank until a known one is
// set.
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

// Changes only the implicit size. What is painted follows the item's real width and height, so an
// explicit size or a layout can override this value.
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
    // The comparison is relative, so any step away from the default 0 counts as a change, however
    // small.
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
    // For other icons the flag does not alter the picture, so no repaint is requested. If the name
    // later becomes a directional one, setName repaints and paint reads the stored flag.
    if (isDirectional(m_name))
        update();
}

bool AppIcon::isKnown(const QString &name) { return shapes().count(name) > 0; }

// Used by both setMirrored and paint, so the repaint decision and the flip agree. A new icon that
// should flip has to be added here as well as to the table.
bool AppIcon::isDirectional(const QString &name)
{
    return name == QLatin1String("login") || name == QLatin1String("logout") || name == QLatin1String("arrow_back");
}

void AppIcon::draw(QPainter &painter, const QString &name, qreal size, const QColor &color, qreal strokeWidth)
{
    const auto found = shapes().find(name);
    // This also protects the division by the scale factor below from a zero size.
    if (found == shapes().end() || size <= 0)
        return;
    const qreal factor = size / 24.0;
    // Paired with restore at the end, so the scale, pen, brush and font set here or by an icon do
    // not leak to the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(factor, factor);
    // The pen is scaled along with the grid, so a width in pixels is divided by the factor first.
    // At size 48 the factor is 2: a width of 3 becomes 1.5 units and shows as 3 pixels, while 0
    // selects 2 units and shows as 4.
    QPen pen(color, strokeWidth > 0 ? strokeWidth / factor : 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Must come before the icon's function, because filled icons read their fill colour from this
    // pen.
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    found->second(painter);
    painter.restore();
}

void AppIcon::paint(QPainter *painter)
{
    // The largest square that fits is centred in the item; a 40 by 24 item gets a 24 square moved
    // 8 to the right.
    const qreal side = qMin(width(), height());
    painter->translate((width() - side) / 2, (height() - side) / 2);
    if (m_mirrored && isDirectional(m_name)) {
        // Moving by the side before flipping maps x to side - x, which keeps the icon inside its
        // square. With a scale alone it would land left of the origin.
        painter->translate(side, 0);
        painter->scale(-1, 1);
    }
    draw(*painter, m_name, side, m_color, m_strokeWidth);
}

#include "moc_app_icon.cpp"
