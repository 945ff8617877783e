/*
 * Downloads images, decodes them on a worker thread at the wanted size and keeps them in a
 * least-recently-used cache limited by count and bytes. request() answers from the cache, joins a
 * running download of the same key, or starts fetch(), whose result finish() stores and hands to
 * the waiters. The entry list, its index and the byte total describe the same contents and must
 * change together. After each suspension fetch() has to check that the cache still exists before
 * it touches a member.
 */
#include "performance/image_cache_policy.h"

#include "platform/http/http_client.h"
#include "platform/http/http_engine.h"
#include "platform/log/credential_mask.h"
#include "platform/log/debug_log.h"

#include <QBuffer>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <utility>

namespace {

const auto kImageCacheTag = u"ImageCache";

// Fills in a missing dimension from the source's aspect ratio: 1920x1080 decoded for width 320
// gives 320x180. Two given dimensions are used as they are, even if they distort. An invalid size
// means "do not scale". The minimum of 1 stops very flat images from rounding to zero.
QSize scaledSizeFor(QSize source, QSize decode)
{
    const int w = decode.width() > 0 ? decode.width() : 0;
    const int h = decode.height() > 0 ? decode.height() : 0;
    if (w > 0 && h > 0)
        return {w, h};
    if (!source.isValid() || source.isEmpty() || (w == 0 && h == 0))
        return {};
    if (w > 0)
        return {w, qMax(1, int(qRound64(double(source.height()) * w / source.width())))};
    return {qMax(1, int(qRound64(double(source.width()) * h / source.height()))), h};
}

// Runs on a worker thread: touches nothing but its arguments.
QImage decodeAtSize(const QByteArray &bytes, QSize decodeSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize target = scaledSizeFor(reader.size(), decodeSize);
    if (target.isValid())
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Makes the result match the target exactly when the reader delivered another size.
    if (target.isValid() && image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

// The decode size is part of the key, so one URL shown at two sizes takes two entries and two
// downloads.
size_t qHash(const NetworkImageCache::Key &key, size_t seed) noexcept
{
    return qHashMulti(seed, key.url, key.decodeSize.width(), key.decodeSize.height());
}

void configureImageCacheForLowEnd()
{
    // Both setters evict at once, so this also trims a cache that is already filled.
    NetworkImageCache &cache = NetworkImageCache::instance();
    cache.setMaximumSize(kLowEndImageCacheMaximumSize);
    cache.setMaximumSizeBytes(kLowEndImageCacheMaximumSizeBytes);
}

NetworkImageCache::NetworkImageCache(HttpClient *client, QObject *parent)
    : QObject(parent)
    , m_client(client)
{
    // A client passed in is borrowed and must outlive the cache's use of it; without one the cache
    // creates and owns an engine.
    if (!m_client) {
        m_ownedClient = std::make_unique<HttpEngine>();
        m_client = m_ownedClient.get();
    }
}

NetworkImageCache::~NetworkImageCache()
{
    for (const auto &pending : std::as_const(m_pending))
        pending->cancelToken.cancel();
}

NetworkImageCache &NetworkImageCache::instance()
{
    // Deliberately never destroyed: views and image providers may ask for images until exit.
    static NetworkImageCache *cache = new NetworkImageCache();
    return *cache;
}

// Relative, file and data URLs are refused, so request() answers them with an error and starts no
// download.
bool NetworkImageCache::isFetchableUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

void NetworkImageCache::setMaximumSize(int count)
{
    m_maximumSize = qMax(0, count);
    evict();
}

void NetworkImageCache::setMaximumSizeBytes(qint64 bytes)
{
    m_maximumSizeBytes = qMax<qint64>(0, bytes);
    evict();
}

bool NetworkImageCache::contains(const QUrl &url, QSize decodeSize) const
{
    // Looks without touching the entry, so its place in the eviction order stays the same.
    return m_index.contains(Key{url.toString(QUrl::FullyEncoded), decodeSize});
}

void NetworkImageCache::clear()
{
    // Downloads of the old generation still answer, but no longer fill the cache.
    ++m_generation;
    const bool changed = !m_entries.empty();
    m_entries.clear();
    m_index.clear();
    m_currentSizeBytes = 0;
    logDebug(kImageCacheTag, QStringLiteral("cleared"));
    if (changed)
        emit sizeChanged();
}

// An invalid address or a cache hit runs the callback before this function returns, so the caller
// does not have the id yet at that moment. Other requests are answered later, through finish().
quint64 NetworkImageCache::request(const QUrl &url, QSize decodeSize, NetworkImageCallback callback)
{
    const quint64 id = m_nextRequestId++;
    if (!isFetchableUrl(url)) {
        if (callback)
            callback(NetworkImageResult{
                {}, url.isEmpty() ? QStringLiteral("No image") : QStringLiteral("Unsupported image address")});
        return id;
    }
    const Key key{url.toString(QUrl::FullyEncoded), decodeSize};

    if (const auto hit = m_index.constFind(key); hit != m_index.constEnd()) {
        // Most recently used moves to the front.
        m_entries.splice(m_entries.begin(), m_entries, hit.value());
        // Copied before the callback runs, because the callback may clear the cache and remove the
        // entry.
        const QImage image = m_entries.front().image;
        if (callback)
            callback(NetworkImageResult{image, {}});
        return id;
    }

    // Lets cancel() find the download from the id alone; finish() or cancel() removes it again.
    m_requestKeys.insert(id, key);
    // Requests for the same key share one download, and each keeps its own id and callback.
    if (const auto running = m_pending.constFind(key); running != m_pending.constEnd()) {
        running.value()->waiters.append(Waiter{id, std::move(callback)});
        return id;
    }
    auto pending = std::make_shared<Pending>();
    pending->generation = m_generation;
    pending->waiters.append(Waiter{id, std::move(callback)});
    m_pending.insert(key, pending);
    fetch(key, pending);
    return id;
}

void NetworkImageCache::cancel(quint64 requestId)
{
    const auto found = m_requestKeys.constFind(requestId);
    if (found == m_requestKeys.constEnd())
        return;
    const Key key = found.value();
    m_requestKeys.erase(found);
    const auto running = m_pending.constFind(key);
    if (running == m_pending.constEnd())
        return;
    const std::shared_ptr<Pending> pending = running.value();
    // Other waiters keep the download alive; it stops when the last one leaves.
    pending->waiters.removeIf([requestId](const Waiter &w) { return w.id == requestId; });
    if (pending->waiters.isEmpty()) {
        // Nobody waits any more: stop the download; a new request starts afresh.
        m_pending.remove(key);
        pending->cancelToken.cancel();
    }
}

QCoro::Task<> NetworkImageCache::fetch(Key key, std::shared_ptr<Pending> pending)
{
    const LifetimeToken token = m_guard.token();
    // The key holds the fully encoded form, so strict parsing restores the same URL.
    const QUrl url(key.url, QUrl::StrictMode);
    NetworkImageResult result;
    try {
        HttpRequest request;
        request.url = url;
        request.cancelToken = pending->cancelToken;
        request.totalTimeout = kImageFetchTimeout;
        const HttpResponse response = co_await m_client->send(std::move(request));
        // The cache may have been destroyed or the request cancelled during the wait. The lifetime
        // token is tested first, and the pending record is kept alive by this coroutine's own
        // pointer.
        if (!token.isAlive() || pending->cancelToken.isCancelled())
            co_return;
        const QSize decodeSize = key.decodeSize;
        result.image = co_await QtConcurrent::run(decodeAtSize, response.body, decodeSize);
        if (!token.isAlive() || pending->cancelToken.isCancelled())
            co_return;
        if (result.image.isNull())
            result.error = QStringLiteral("The image could not be decoded");
    } catch (const HttpException &error) {
        // A cancelled download skips finish(): cancel() has already removed its record and its
        // last waiter.
        if (!token.isAlive() || error.kind() == HttpFailureKind::cancelled)
            co_return;
        result.error = error.kind() == HttpFailureKind::badResponse && error.statusCode()
                           ? QStringLiteral("The image server answered %1").arg(*error.statusCode())
                           : QStringLiteral("The image could not be downloaded");
    } catch (...) {
        if (!token.isAlive())
            co_return;
        result.error = QStringLiteral("The image could not be downloaded");
    }
    if (!result.isOk())
        logDebug(kImageCacheTag, result.error + QStringLiteral(": ") + maskCredentials(url));
    finish(key, pending, result);
}

void NetworkImageCache::finish(const Key &key, const std::shared_ptr<Pending> &pending,
                               const NetworkImageResult &result)
{
    // A cancelled download that failed with some other error can still arrive here, when a newer
    // request may have registered its own record under the same key. Comparing the pointers leaves
    // that one in place.
    if (const auto running = m_pending.constFind(key); running != m_pending.constEnd() && running.value() == pending)
        m_pending.erase(running);
    // Stored before the waiters are told, so a callback that asks for the same image again can get
    // it from the cache. A clear() since the start has raised the generation, and the image is
    // then delivered without being stored.
    if (result.isOk() && pending->generation == m_generation)
        store(key, result.image);
    // Taken out of the record first, since a callback may call back into the cache while this loop
    // runs.
    const QList<Waiter> waiters = std::exchange(pending->waiters, {});
    for (const Waiter &waiter : waiters) {
        m_requestKeys.remove(waiter.id);
        if (!waiter.callback)
            continue;
        // An exception from one callback must not keep the remaining waiters from their answer.
        try {
            waiter.callback(result);
        } catch (...) {
            logDebug(kImageCacheTag, QStringLiteral("an image callback failed"));
        }
    }
}

void NetworkImageCache::store(const Key &key, const QImage &image)
{
    const qint64 bytes = image.sizeInBytes();
    // An image larger than the whole byte limit is not stored, as it would push out every other
    // entry and then itself. Its waiters still receive it.
    if (m_maximumSize == 0 || bytes > m_maximumSizeBytes)
        return;
    // Replacing an entry first takes its old bytes off the total; otherwise they would be counted
    // twice.
    if (const auto old = m_index.constFind(key); old != m_index.constEnd()) {
        m_currentSizeBytes -= old.value()->bytes;
        m_entries.erase(old.value());
        m_index.remove(key);
    }
    m_entries.push_front(Entry{key, image, bytes});
    m_index.insert(key, m_entries.begin());
    m_currentSizeBytes += bytes;
    evict();
    emit sizeChanged();
}

void NetworkImageCache::evict()
{
    bool changed = false;
    // Removes from the back, where the least recently used entry sits, until both limits hold.
    // With a limit of 2 and three entries, one goes.
    while (!m_entries.empty() && (currentSize() > m_maximumSize || m_currentSizeBytes > m_maximumSizeBytes)) {
        const Entry &last = m_entries.back();
        m_currentSizeBytes -= last.bytes;
        // The index entry goes before the list entry, because last refers into the element that
        // pop_back() destroys.
        m_index.remove(last.key);
        m_entries.pop_back();
        changed = true;
    }
    if (changed)
        emit sizeChanged();
}

#include "moc_image_cache_policy.cpp"
