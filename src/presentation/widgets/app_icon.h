#pragma once

// The application's icons, drawn as vector strokes (no icon font or image files are shipped and
// the software renderer must draw them). `name` picks one by role: "inbox", "error_outline",
// "refresh", "caps_lock", "arrow_upward", "translate", "numbers", "keyboard", "backspace",
// "clear_all", "content_paste", "space_bar", "check", "progress_arc", "language", "arrow_drop_down",
// "lock", "link", "login", "visibility", "visibility_off", "account_circle", "check_circle", "delete",
// "manage_accounts"; media: "play_arrow", "pause", "replay_10", "forward_10", "subtitles",
// "audiotrack", "fullscreen", "fullscreen_exit", "arrow_back", "skip_next", "skip_previous";
// libraries and settings: "list", "movie", "video_collection", "tv", "favorite" (filled),
// "favorite_border", "history", "folder", "folder_open", "star" (filled), "star_border",
// "calendar_today", "schedule", "category", "person", "sync", "brush", "bookmarks", "logout",
// "add", "close", "search", "expand_more", "expand_less"; the movie player's "closed_caption",
// "closed_caption_off", "music_note", "chevron_right". An unknown name draws nothing.

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QPainter;

class AppIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
    // Right-to-left layouts set it: icons that point along the reading direction ("login",
    // "logout", "arrow_back") draw flipped; the others are drawn as they are.
    Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY mirroredChanged)

public:
    explicit AppIcon(QQuickItem *parent = nullptr);

    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString &name);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);
    [[nodiscard]] qreal size() const { return m_size; }
    void setSize(qreal size);
    // In pixels of the drawn icon; 0 scales the design's stroke (2 of 24) with the size.
    [[nodiscard]] qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal width);
    [[nodiscard]] bool mirrored() const { return m_mirrored; }
    void setMirrored(bool mirrored);

    [[nodiscard]] static bool isKnown(const QString &name);
    [[nodiscard]] static bool isDirectional(const QString &name);
    // Draws `name` into a square of `size` at the painter's origin.
    static void draw(QPainter &painter, const QString &name, qreal size, const QColor &color, qreal strokeWidth);

    void paint(QPainter *painter) override;

signals:
    void nameChanged();
    void colorChanged();
    void sizeChanged();
    void strokeWidthChanged();
    void mirroredChanged();

private:
    QString m_name;
    QColor m_color{Qt::white};
    qreal m_size = 24;
    qreal m_strokeWidth = 0;
    bool m_mirrored = false;
};
