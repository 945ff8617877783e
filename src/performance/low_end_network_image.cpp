/*
 * Carries a web image from its address to a QML view through an image provider backed by
 * NetworkImageCache. lowEndImageSource() packs address and decode size into one source; the
 * toolkit hands its id back to requestImageResponse(), which unpacks it and queues the work to the
 * cache's thread. The result lands in a ResponseLink shared by both threads, and finished() tells
 * the toolkit to read it from there. LowEndNetworkImageState builds the source for one view and
 * derives from it, and from the reported status, whether fallback, placeholder or image is shown.
 */
#include "performance/low_end_network_image.h"

#include "core/utils/text_utils.h"
#include "performance/image_cache_policy.h"

#include <QMetaObject>
#include <QRecursiveMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickTextureFactory>

#include <memory>

namespace {

// Shared by a response (toolkit's loading thread) and the cache callback (UI thread).
// The response unhooks itself under the mutex before it dies, so the UI side never emits on
// a destroyed object.
struct ResponseLink {
    // Recursive: finished() may be handled directly on the emitting thread, which then reads the image.
    QRecursiveMutex mutex;
    QQuickImageResponse *response = nullptr;
    QImage image;
    QString error;
    bool done = false;
    // The cache's id of the request; touched on the cache's thread only.
    quint64 cacheId = 0;
};

// Ends through cancel() or deliver(): whichever sets `done` first decides the outcome and the
// other returns early, so finished() is not emitted twice.
class LowEndImageResponse final : public QQuickImageResponse {
public:
    LowEndImageResponse(std::shared_ptr<ResponseLink> link, QPointer<NetworkImageCache> cache)
        : m_link(std::move(link))
        , m_cache(std::move(cache))
    {}

    ~LowEndImageResponse() override
    {
        // Waits for a deliver() that is emitting on another thread. Once the pointer is null, a
        // late deliver() still stores its result but emits nothing.
        QMutexLocker<QRecursiveMutex> lock(&m_link->mutex);
        m_link->response = nullptr;
    }

    QQuickTextureFactory *textureFactory() const override
    {
        QMutexLocker<QRecursiveMutex> lock(&m_link->mutex);
        if (m_link->image.isNull())
            return nullptr;
        return QQuickTextureFactory::textureFactoryForImage(m_link->image);
    }

    QString errorString() const override
    {
        QMutexLocker<QRecursiveMutex> lock(&m_link->mutex);
        return m_link->error;
    }

    // The toolkit no longer needs the image; it still waits for finished().
    void cancel() override
    {
        {
            QMutexLocker<QRecursiveMutex> lock(&m_link->mutex);
            if (m_link->done)
                return;
            m_link->done = true;
            m_link->error = QStringLiteral("Cancelled");
        }
        // Queued behind the request itself, so the cache's id is known by then.
        if (NetworkImageCache *cache = m_cache.data()) {
            QMetaObject::invokeMethod(
                cache,
                [cache, link = m_link] {
                    // Still 0 when the cancellation came before the queued request ran: that
                    // lambda saw `done` and never asked the cache, so there is nothing to drop.
                    if (link->cacheId != 0)
                        cache->cancel(link->cacheId);
                },
                Qt::QueuedConnection);
        }
        emit finished();
    }

    static void deliver(const std::shared_ptr<ResponseLink> &link, const NetworkImageResult &result)
    {
        // Held across the emit as well, so the destructor cannot complete on another thread while
        // finished() is running. A cached image arrives here inside cache->request(), before
        // cacheId is assigned.
        QMutexLocker<QRecursiveMutex> lock(&link->mutex);
        if (link->done)
            return;
        link->done = true;
        // Image and error must be in place before the emit, because a directly connected handler
        // may call textureFactory() at once.
        link->image = result.image;
        link->error = result.isOk() ? QString() : result.error;
        if (link->response)
            emit link->response->finished();
    }

private:
    std::shared_ptr<ResponseLink> m_link;
    QPointer<NetworkImageCache> m_cache;
};

struct ProviderRequest {
    QString url;
    QSize decodeSize;
    bool valid = false;
};

// Reverses lowEndImageSource(). "300x450/..." has its slash at 7 and its x at 3, giving w = 300
// and h = 450; "300x4x5/..." fails because "4x5" is no integer. Every failure returns a default
// ProviderRequest, whose `valid` is false. The first slash is the right one to split at, since the
// base64url alphabet has none.
ProviderRequest parseId(const QString &id)
{
    // "<w>x<h>/<base64url>"
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    if (slash <= 0)
        return {};
    const QStringView size = QStringView(id).left(slash);
    const qsizetype x = size.indexOf(QLatin1Char('x'));
    if (x < 0)
        return {};
    bool okW = false;
    bool okH = false;
    const int w = size.left(x).toInt(&okW);
    const int h = size.mid(x + 1).toInt(&okH);
    if (!okW || !okH)
        return {};
    // Without the abort flag, characters outside the alphabet would be skipped and a damaged id
    // would decode to some other address.
    const auto decoded = QByteArray::fromBase64Encoding(QStringView(id).mid(slash + 1).toLatin1(),
                                                        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals
                                                            | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    return {QString::fromUtf8(*decoded), QSize(qMax(0, w), qMax(0, h)), true};
}

} // namespace

void installLowEndNetworkImage(QQmlEngine &engine, NetworkImageCache *cache)
{
    const QString id = QString::fromLatin1(kLowEndImageProviderId);
    // Replaces a provider already installed under this id. The engine takes ownership of the new
    // one, so it is not deleted here.
    if (engine.imageProvider(id))
        engine.removeImageProvider(id);
    engine.addImageProvider(id, new LowEndImageProvider(cache));
}

QUrl lowEndImageSource(const QString &imageUrl, QSize decodeSize)
{
    const QString trimmed = trimText(imageUrl);
    if (trimmed.isEmpty())
        return {};
    const QUrl url(trimmed);
    if (!NetworkImageCache::isFetchableUrl(url))
        return {};
    // Base64url keeps the address's own '/', '?', '#' and '%' out of the source, where QUrl would
    // otherwise interpret them. It also leaves no '%' that a chained arg() could take for a
    // placeholder.
    const QByteArray encoded = url.toString(QUrl::FullyEncoded)
                                   .toUtf8()
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // Negative dimensions become 0, so a decode size of 300 by -1 gives "300x0" and shares its
    // source with 300 by 0.
    return QUrl(QStringLiteral("image://%1/%2x%3/%4")
                    .arg(QLatin1String(kLowEndImageProviderId))
                    .arg(qMax(0, decodeSize.width()))
                    .arg(qMax(0, decodeSize.height()))
                    .arg(QString::fromLatin1(encoded)));
}

LowEndImageProvider::LowEndImageProvider(NetworkImageCache *cache)
    : m_cache(cache ? cache : &NetworkImageCache::instance())
{}

QQuickImageResponse *LowEndImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    // The size to decode at is already part of the id, so the toolkit's own request is ignored.
    Q_UNUSED(requestedSize);
    auto link = std::make_shared<ResponseLink>();
    QPointer<NetworkImageCache> cache(m_cache);
    const ProviderRequest request = parseId(id);
    auto *response = new LowEndImageResponse(link, cache);
    link->response = response;

    // Answered from the cache's thread even when the id is unusable, so finished() always comes
    // after this call has returned.
    QMetaObject::invokeMethod(
        m_cache,
        [cache, link, request] {
            if (!request.valid) {
                LowEndImageResponse::deliver(link, NetworkImageResult{{}, QStringLiteral("Unsupported image address")});
                return;
            }
            if (!cache)
                return;
            {
                QMutexLocker<QRecursiveMutex> lock(&link->mutex);
                // Cancelled while this call was queued: finished() has been emitted already, so no
                // download is started.
                if (link->done)
                    return;
            }
            // The callback holds the link and not the response, so the response may be destroyed
            // while the download is still running.
            link->cacheId = cache->request(
                QUrl(request.url, QUrl::StrictMode), request.decodeSize,
                [link](const NetworkImageResult &result) { LowEndImageResponse::deliver(link, result); });
        },
        Qt::QueuedConnection);
    return response;
}

LowEndNetworkImageState::LowEndNetworkImageState(QObject *parent)
    : QObject(parent)
{}

void LowEndNetworkImageState::setImageUrl(const QString &url)
{
    if (url == m_imageUrl)
        return;
    m_imageUrl = url;
    // Reset before any signal goes out, so handlers of imageUrlChanged() and sourceChanged() never
    // see the previous address's flag.
    setFirstFrameShown(false);
    emit imageUrlChanged();
    updateSource();
}

void LowEndNetworkImageState::setDecodeWidth(int width)
{
    if (width == m_decodeSize.width())
        return;
    m_decodeSize.setWidth(width);
    updateSource();
}

void LowEndNetworkImageState::setDecodeHeight(int height)
{
    if (height == m_decodeSize.height())
        return;
    m_decodeSize.setHeight(height);
    updateSource();
}

void LowEndNetworkImageState::setImageStatus(int status)
{
    if (status == m_imageStatus)
        return;
    m_imageStatus = status;
    emit phaseChanged();
    // Only raises the flag. A later return to Loading, for example after a new decode size, leaves
    // it true until the address changes.
    if (status == Ready && !m_source.isEmpty())
        setFirstFrameShown(true);
}

// For the four ImageStatus values exactly one of showsFallback(), showsPlaceholder() and
// showsImage() is true. An empty source always means fallback, whatever the status says.
bool LowEndNetworkImageState::showsFallback() const { return m_source.isEmpty() || m_imageStatus == Error; }

bool LowEndNetworkImageState::showsPlaceholder() const
{
    // Null counts as loading here: a source is set, but the Image item has not reported progress
    // on it yet.
    return !m_source.isEmpty() && (m_imageStatus == Loading || m_imageStatus == Null);
}

bool LowEndNetworkImageState::showsImage() const { return !m_source.isEmpty() && m_imageStatus == Ready; }

void LowEndNetworkImageState::updateSource()
{
    const QUrl source = lowEndImageSource(m_imageUrl, m_decodeSize);
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
    // The phase also depends on whether the source is empty, so it can change without a new image
    // status.
    emit phaseChanged();
}

void LowEndNetworkImageState::setFirstFrameShown(bool shown)
{
    if (shown == m_firstFrameShown)
        return;
    m_firstFrameShown = shown;
    emit firstFrameShownChanged();
}

#include "moc_low_end_network_image.cpp"
