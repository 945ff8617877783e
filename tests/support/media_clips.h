#pragma once

// Video clips made with ffmpeg while a test runs (ffmpeg is installed by scripts/setup.sh), kept
// in ORVANE_TEST_CLIP_CACHE when it names a folder.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QMap>
#include <QString>

#include <algorithm>
#include <cstdlib>

namespace TestSupport {

// A clip of `seconds` seconds, 160x90 at 25 fps with a key frame every 5 frames, no sound: one
// bright colour over the whole picture whose hue turns all the way round every 4 seconds, so
// that two looks at it a fraction of a second apart differ. `format` is an ffmpeg muxer ("mp4",
// "mpegts"). The clip's bytes, or empty when ffmpeg failed.
[[nodiscard]] QByteArray makeMovingClip(int seconds, const QString &format);

// The same picture as an HLS clip of `seconds` one-second MPEG-TS segments with an end marker:
// "index.m3u8" and "seg0.ts", "seg1.ts", ... by file name; empty when ffmpeg failed.
[[nodiscard]] QMap<QString, QByteArray> makeMovingHls(int seconds);

// An HLS clip of one-second segments, named as makeMovingHls names them.
struct HlsClipSpec {
    // An ffmpeg lavfi video graph with its size and rate ("testsrc2=s=160x90:r=25").
    QString picture;
    int seconds = 10;
    // A quiet 440 Hz tone as a second, AAC, track.
    bool withSound = false;
    // "#EXT-X-PLAYLIST-TYPE:VOD" in the playlist.
    bool vodPlaylist = false;
};
[[nodiscard]] QMap<QString, QByteArray> makeHls(const HlsClipSpec &spec);

// The colour of a grabbed window's picture at a point of the scene (logical pixels: the picture
// may hold more or fewer device pixels per logical one).
[[nodiscard]] inline QColor colourAt(const QImage &frame, QPointF scenePoint)
{
    return frame.pixelColor((scenePoint * frame.devicePixelRatio()).toPoint());
}

// Not black: some channel clearly lit.
[[nodiscard]] inline bool isLit(QColor c) { return std::max({c.red(), c.green(), c.blue()}) > 80; }
// Two looks at a moving picture: the colour has changed clearly.
[[nodiscard]] inline bool hasMoved(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 60;
}

} // namespace TestSupport
