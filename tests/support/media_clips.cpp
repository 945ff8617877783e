/*
 * Produces small test videos by running ffmpeg and returns their bytes. The public functions
 * describe a clip in a recipe string, whose hash names the cache file, and a maker runs only when
 * no kept clip can be read. The makers write into a temporary folder that is removed on return, so
 * the results are read into memory first. An empty result means failure throughout.
 */
#include "support/media_clips.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <functional>

namespace TestSupport {

namespace {

const QString kMovingPicture = QStringLiteral("color=c=red:s=160x90:r=25");

QStringList movingPictureInput(int seconds)
{
    // The hue filter turns the colour by 90 degrees a second, so the plain red picture keeps
    // changing and comes round again after four seconds. A keyframe interval of 5 at 25 frames a
    // second gives one at least every 0.2 seconds.
    return {QStringLiteral("-y"),
            QStringLiteral("-loglevel"),
            QStringLiteral("error"),
            QStringLiteral("-f"),
            QStringLiteral("lavfi"),
            QStringLiteral("-i"),
            kMovingPicture + QStringLiteral(":d=%1,hue=h=t*90").arg(seconds),
            QStringLiteral("-an"),
            QStringLiteral("-c:v"),
            QStringLiteral("libx264"),
            QStringLiteral("-preset"),
            QStringLiteral("ultrafast"),
            QStringLiteral("-g"),
            QStringLiteral("5"),
            QStringLiteral("-pix_fmt"),
            QStringLiteral("yuv420p")};
}

// Returns false as well when ffmpeg is not installed, because waitForFinished fails for a process
// that did not start. The limit is in milliseconds, which makes it five minutes.
bool runFfmpeg(const QStringList &args)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    // Generous: under a loaded machine's test run a long clip can take minutes.
    return ffmpeg.waitForFinished(300000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// Clips are kept in ORVANE_TEST_CLIP_CACHE (the build folder's, set by CTest) under the hash of
// what makes them, so the test programs running side by side make each clip once: the first to
// need one makes it under a lock file while the others wait for it. A clip is written under a
// name of its own and renamed into place: a reader never sees half of one.
using ClipFiles = QMap<QString, QByteArray>;

ClipFiles cachedClip(const QString &recipe, const std::function<ClipFiles()> &make)
{
    const QString folder = qEnvironmentVariable("ORVANE_TEST_CLIP_CACHE");
    if (folder.isEmpty())
        return make();
    const QString path = QDir(folder).filePath(
        QString::fromLatin1(QCryptographicHash::hash(recipe.toUtf8(), QCryptographicHash::Sha1).toHex()));
    // A missing file and a damaged stream both give an empty map, which the code below treats as a
    // clip still to be made.
    const auto read = [&path] {
        ClipFiles files;
        QFile kept(path);
        if (kept.open(QIODevice::ReadOnly)) {
            QDataStream in(&kept);
            in >> files;
            if (in.status() != QDataStream::Ok)
                files.clear();
        }
        return files;
    };
    // Tried without the lock, so programs do not queue for a clip that already exists.
    if (ClipFiles files = read(); !files.isEmpty())
        return files;
    if (!QDir().mkpath(folder))
        return make();
    // Held only by a live process, however long ffmpeg takes.
    QLockFile lock(path + QStringLiteral(".lock"));
    // Zero switches off the age limit. With the default of 30 seconds, a waiting program could
    // take over the lock while a slow ffmpeg is still running.
    lock.setStaleLockTime(0);
    if (!lock.lock())
        return make();
    // Another program may have finished the clip while this one waited for the lock, so the cache
    // is read again before making it.
    if (ClipFiles files = read(); !files.isEmpty())
        return files;
    ClipFiles files = make();
    // Failures are not stored, so the next call tries again.
    if (files.isEmpty())
        return files;
    // If opening or committing fails, only the cache entry is lost; the clip in memory is still
    // returned.
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly)) {
        QDataStream stream(&out);
        stream << files;
        (void)out.commit();
    }
    return files;
}

QMap<QString, QByteArray> makeHlsNow(const HlsClipSpec &spec)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    QStringList args{QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"),     QStringLiteral("-i"),
                     spec.picture};
    // ffmpeg applies options to the file that follows them, so the sine input has to be added
    // before the output options.
    if (spec.withSound) {
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=f=440:sample_rate=22050") << QStringLiteral("-c:a") << QStringLiteral("aac")
             << QStringLiteral("-b:a") << QStringLiteral("16k") << QStringLiteral("-ac") << QStringLiteral("1");
    } else {
        args << QStringLiteral("-an");
    }
    // The sine source has no end of its own, so -t is what stops the output. A list size of 0
    // keeps every segment in the playlist, where ffmpeg would otherwise list only the latest few.
    args << QStringLiteral("-t") << QString::number(spec.seconds) << QStringLiteral("-c:v") << QStringLiteral("libx264")
         << QStringLiteral("-preset") << QStringLiteral("ultrafast") << QStringLiteral("-g") << QStringLiteral("5")
         << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-f") << QStringLiteral("hls")
         << QStringLiteral("-hls_time") << QStringLiteral("1") << QStringLiteral("-hls_list_size")
         << QStringLiteral("0");
    if (spec.vodPlaylist)
        args << QStringLiteral("-hls_playlist_type") << QStringLiteral("vod");
    args << QStringLiteral("-hls_segment_filename") << dir.filePath(QStringLiteral("seg%d.ts"))
         << dir.filePath(QStringLiteral("index.m3u8"));
    if (!runFfmpeg(args))
        return {};
    QMap<QString, QByteArray> files;
    const QStringList names = QDir(dir.path()).entryList(QDir::Files);
    for (const QString &name : names) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        files.insert(name, file.readAll());
    }
    // Segments are of no use without their playlist, so its absence counts as a failure.
    return files.contains(QStringLiteral("index.m3u8")) ? files : QMap<QString, QByteArray>();
}

QByteArray makeMovingClipNow(int seconds, const QString &format)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    const QString path = dir.filePath(QStringLiteral("clip"));
    QStringList args = movingPictureInput(seconds);
    // Moves the mp4 index to the front of the file, so a player can start before it has the whole
    // clip.
    if (format == QLatin1String("mp4"))
        args << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    // The output name has no extension to tell ffmpeg the container, so the format is passed
    // explicitly.
    args << QStringLiteral("-f") << format << path;
    if (!runFfmpeg(args))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

QMap<QString, QByteArray> makeHls(const HlsClipSpec &spec)
{
    // The recipe has to hold every parameter that changes the clip, or two different clips would
    // share a cache file. The fixed encoder options are not part of it, so after editing them the
    // cache folder must be emptied to get new clips.
    const QString recipe = QStringLiteral("hls|%1|%2|%3|%4")
                               .arg(spec.picture)
                               .arg(spec.seconds)
                               .arg(int(spec.withSound))
                               .arg(int(spec.vodPlaylist));
    return cachedClip(recipe, [&spec] { return makeHlsNow(spec); });
}

QByteArray makeMovingClip(int seconds, const QString &format)
{
    const QString recipe = QStringLiteral("moving|%1|%2|%3").arg(kMovingPicture).arg(seconds).arg(format);
    return cachedClip(recipe, [&] {
               const QByteArray clip = makeMovingClipNow(seconds, format);
               // cachedClip stores any map that has an entry, so a failed clip must become an
               // empty map, not an entry with no bytes.
               return clip.isEmpty() ? ClipFiles() : ClipFiles{{QStringLiteral("clip"), clip}};
           })
        .value(QStringLiteral("clip"));
}

QMap<QString, QByteArray> makeMovingHls(int seconds)
{
    // This picture sets no duration, unlike the one in movingPictureInput, and relies on the -t
    // that makeHlsNow adds.
    return makeHls({kMovingPicture + QStringLiteral(",hue=h=t*90"), seconds, false, true});
}

} // namespace TestSupport
