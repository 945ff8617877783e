#pragma once

// When and how LoopingMarqueeText scrolls. The view measures its text and hands the measured
// width and the width it has; this decides whether the text scrolls, the cycle's length and the
// row's shift at a moment of the cycle.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace marquee {

// Scrolls when active and the text is wider than the available width by more than 1 px; an
// unbounded (not positive) width never scrolls.
[[nodiscard]] bool scrolls(bool active, qreal measuredWidth, qreal availableWidth);
// The travel time round((width + gap) / speed * 1000) ms, at least 1200 ms, plus the pause.
[[nodiscard]] int cycleMs(qreal measuredWidth, qreal gap, qreal speedPxPerSecond, int pauseMs);
// The row's shift to the left at `elapsedMs` into a cycle of `cycleMs`: 0 during the pause, then
// linear up to width + gap at the end of the cycle.
[[nodiscard]] qreal shiftAt(qreal elapsedMs, int cycleMs, int pauseMs, qreal measuredWidth, qreal gap);

} // namespace marquee

class MarqueeLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(qreal measuredWidth READ measuredWidth WRITE setMeasuredWidth NOTIFY changed)
    Q_PROPERTY(qreal availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY changed)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY changed)
    Q_PROPERTY(qreal gap READ gap WRITE setGap NOTIFY changed)
    Q_PROPERTY(int pauseMs READ pauseMs WRITE setPauseMs NOTIFY changed)
    Q_PROPERTY(qreal speed READ speed WRITE setSpeed NOTIFY changed)
    Q_PROPERTY(QString displayText READ displayText NOTIFY textChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY textChanged)
    Q_PROPERTY(bool bounded READ bounded NOTIFY availableWidthChanged)
    Q_PROPERTY(bool scrolling READ scrolling NOTIFY changed)
    Q_PROPERTY(int cycleMs READ cycleMs NOTIFY changed)

public:
    explicit MarqueeLayout(QObject *parent = nullptr)
        : QObject(parent)
    {}

    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString &text);
    [[nodiscard]] qreal measuredWidth() const { return m_measuredWidth; }
    void setMeasuredWidth(qreal width);
    [[nodiscard]] qreal availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(qreal width);
    [[nodiscard]] bool active() const { return m_active; }
    void setActive(bool active);
    [[nodiscard]] qreal gap() const { return m_gap; }
    void setGap(qreal gap);
    [[nodiscard]] int pauseMs() const { return m_pauseMs; }
    void setPauseMs(int pauseMs);
    [[nodiscard]] qreal speed() const { return m_speed; }
    void setSpeed(qreal speed);

    // The trimmed text; empty shows nothing.
    [[nodiscard]] QString displayText() const { return m_displayText; }
    [[nodiscard]] bool empty() const { return m_displayText.isEmpty(); }
    [[nodiscard]] bool bounded() const { return m_availableWidth > 0; }
    [[nodiscard]] bool scrolling() const;
    [[nodiscard]] int cycleMs() const;

    [[nodiscard]] Q_INVOKABLE qreal shiftAt(qreal elapsedMs) const;

signals:
    void textChanged();
    void availableWidthChanged();
    // Anything the scrolling decision or its timing depends on.
    void changed();

private:
    QString m_text;
    QString m_displayText;
    qreal m_measuredWidth = 0;
    qreal m_availableWidth = 0;
    bool m_active = true;
    qreal m_gap = 30;
    int m_pauseMs = 900;
    qreal m_speed = 40;
};
