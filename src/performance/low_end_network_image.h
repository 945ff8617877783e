// C++ side of LowEndNetworkImage: the image provider URL scheme and per-view first-frame state.
#pragma once

#include <QObject>
#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class NetworkImageCache;
class QQmlEngine;

// Name under which the provider is installed: sources look like "image://lowend/...".
inline constexpr auto kLowEndImageProviderId = "lowend";

// Installs the image provider through which LowEndNetworkImage loads, backed by
// NetworkImageCache::instance() (or `cache`, which must outlive the engine). Call once per
// engine, before loading QML that shows network images.
void installLowEndNetworkImage(QQmlEngine &engine, NetworkImageCache *cache = nullptr);

// The provider source for `imageUrl` decoded at `decodeSize`, or an empty URL when the address
// must not be fetched (empty, or not http/https). The decode size travels in the source itself,
// so the toolkit's device-pixel-ratio scaling of sourceSize never changes it.
[[nodiscard]] QUrl lowEndImageSource(const QString &imageUrl, QSize decodeSize);

// Serves "image://lowend/<w>x<h>/<base64url of the address>" from a NetworkImageCache.
//
// The toolkit calls requestImageResponse() on its image-loading thread; the request is passed
// to the cache on the cache's (UI) thread and the response finishes from there.
class LowEndImageProvider final : public QQuickAsyncImageProvider {
public:
    explicit LowEndImageProvider(NetworkImageCache *cache = nullptr);

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

private:
    NetworkImageCache *m_cache = nullptr;
};

// State of one LowEndNetworkImage view: what to show for its address and the image's loading
// status, and the first-frame flag (false at creation and whenever the address changes).
class LowEndNetworkImageState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString imageUrl READ imageUrl WRITE setImageUrl NOTIFY imageUrlChanged)
    Q_PROPERTY(int decodeWidth READ decodeWidth WRITE setDecodeWidth NOTIFY sourceChanged)
    Q_PROPERTY(int decodeHeight READ decodeHeight WRITE setDecodeHeight NOTIFY sourceChanged)
    // Status of the Image item showing `source` (the values of Image.status).
    Q_PROPERTY(int imageStatus READ imageStatus WRITE setImageStatus NOTIFY phaseChanged)
    Q_PROPERTY(QUrl source READ source NOTIFY sourceChanged)
    Q_PROPERTY(bool showsFallback READ showsFallback NOTIFY phaseChanged)
    Q_PROPERTY(bool showsPlaceholder READ showsPlaceholder NOTIFY phaseChanged)
    Q_PROPERTY(bool showsImage READ showsImage NOTIFY phaseChanged)
    Q_PROPERTY(bool firstFrameShown READ firstFrameShown NOTIFY firstFrameShownChanged)

public:
    // Mirrors QQuickImageBase::Status.
    enum ImageStatus { Null = 0, Ready = 1, Loading = 2, Error = 3 };
    Q_ENUM(ImageStatus)

    explicit LowEndNetworkImageState(QObject *parent = nullptr);

    [[nodiscard]] QString imageUrl() const { return m_imageUrl; }
    void setImageUrl(const QString &url);
    [[nodiscard]] int decodeWidth() const { return m_decodeSize.width(); }
    void setDecodeWidth(int width);
    [[nodiscard]] int decodeHeight() const { return m_decodeSize.height(); }
    void setDecodeHeight(int height);
    [[nodiscard]] int imageStatus() const { return m_imageStatus; }
    void setImageStatus(int status);

    [[nodiscard]] QUrl source() const { return m_source; }
    [[nodiscard]] bool showsFallback() const;
    [[nodiscard]] bool showsPlaceholder() const;
    [[nodiscard]] bool showsImage() const;
    [[nodiscard]] bool firstFrameShown() const { return m_firstFrameShown; }

signals:
    void imageUrlChanged();
    void sourceChanged();
    void phaseChanged();
    void firstFrameShownChanged();

private:
    void updateSource();
    void setFirstFrameShown(bool shown);

    QString m_imageUrl;
    QSize m_decodeSize{0, 0};
    QUrl m_source;
    int m_imageStatus = Null;
    bool m_firstFrameShown = false;
};
