/*
 * Works out whether a text scrolls, how long one cycle lasts and how far the row has moved at a
 * moment of it. The free functions hold the arithmetic, and the class stores the inputs and passes
 * them on. Derived values are computed on each read, so a setter only has to store its input and
 * signal the change.
 */
#include "presentation/utils/marquee_layout.h"

#include "core/utils/text_utils.h"

#include <cmath>

namespace marquee {

bool scrolls(bool active, qreal measuredWidth, qreal availableWidth)
{
    return active && availableWidth > 0 && measuredWidth - availableWidth > 1;
}

int cycleMs(qreal measuredWidth, qreal gap, qreal speedPxPerSecond, int pauseMs)
{
    // A zero or negative speed counts as 1 px/s, which keeps the division below defined.
    const qreal speed = speedPxPerSecond > 0 ? speedPxPerSecond : 1;
    // With width 370, gap 30 and speed 40 the travel is 400 / 40 * 1000 = 10000 ms; a pause of 900
    // makes the cycle 10900 ms.
    const int travel = int(std::lround((measuredWidth + gap) / speed * 1000));
    return qMax(travel, 1200) + qMax(pauseMs, 0);
}

qreal shiftAt(qreal elapsedMs, int cycleMs, int pauseMs, qreal measuredWidth, qreal gap)
{
    // The second test also keeps the divisor below above zero.
    if (elapsedMs <= pauseMs || cycleMs <= pauseMs)
        return 0;
    // In a 10900 ms cycle with a 900 ms pause, 5900 ms gives f = 0.5, so a width plus gap of 400
    // is shifted by 200.
    const qreal f = qBound(0.0, (elapsedMs - pauseMs) / qreal(cycleMs - pauseMs), 1.0);
    return (measuredWidth + gap) * f;
}

} // namespace marquee

void MarqueeLayout::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    m_displayText = trimText(text);
    // Both signals are needed: displayText and empty notify through textChanged, scrolling through
    // changed.
    emit textChanged();
    emit changed();
}

void MarqueeLayout::setMeasuredWidth(qreal width)
{
    // The comparison is relative, so tiny rounding differences are ignored, while any step from 0
    // to another width counts as a change.
    if (qFuzzyCompare(m_measuredWidth, width))
        return;
    m_measuredWidth = width;
    emit changed();
}

void MarqueeLayout::setAvailableWidth(qreal width)
{
    if (qFuzzyCompare(m_availableWidth, width))
        return;
    m_availableWidth = width;
    // The bounded property listens to this signal only.
    emit availableWidthChanged();
    emit changed();
}

void MarqueeLayout::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit changed();
}

void MarqueeLayout::setGap(qreal gap)
{
    if (qFuzzyCompare(m_gap, gap))
        return;
    m_gap = gap;
    emit changed();
}

void MarqueeLayout::setPauseMs(int pauseMs)
{
    if (m_pauseMs == pauseMs)
        return;
    m_pauseMs = pauseMs;
    emit changed();
}

void MarqueeLayout::setSpeed(qreal speed)
{
    if (qFuzzyCompare(m_speed, speed))
        return;
    m_speed = speed;
    emit changed();
}

bool MarqueeLayout::scrolling() const
{
    return !empty() && marquee::scrolls(m_active, m_measuredWidth, m_availableWidth);
}

int MarqueeLayout::cycleMs() const { return marquee::cycleMs(m_measuredWidth, m_gap, m_speed, m_pauseMs); }

qreal MarqueeLayout::shiftAt(qreal elapsedMs) const
{
    if (!scrolling())
        return 0;
    return marquee::shiftAt(elapsedMs, cycleMs(), m_pauseMs, m_measuredWidth, m_gap);
}

#include "moc_marquee_layout.cpp"
