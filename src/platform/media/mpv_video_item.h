#pragma once

#include "platform/media/video_player_engine.h"

#include <QPointer>
#include <QQuickFramebufferObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class MpvCallbackRelay;
class MpvCore;
class MpvVideoEngine;

// Shows the picture of one engine controller, rendered by libmpv's OpenGL render API into the
// item's framebuffer on the render thread. Shows nothing while it has no libmpv engine or once
// that engine is disposed. Give each engine its own item.
class MpvVideoItem : public QQuickFramebufferObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(VideoPlayerEngine *engine READ engine WRITE setEngine NOTIFY engineChanged)
    // True once the renderer has drawn a frame of the current engine.
    Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY hasFrameChanged)

public:
    explicit MpvVideoItem(QQuickItem *parent = nullptr);
    ~MpvVideoItem() override;

    [[nodiscard]] VideoPlayerEngine *engine() const;
    void setEngine(VideoPlayerEngine *engine);

    [[nodiscard]] bool hasFrame() const { return m_hasFrame; }

    [[nodiscard]] Renderer *createRenderer() const override;

    // For the renderer, during synchronisation (the UI thread is blocked then).
    [[nodiscard]] std::shared_ptr<MpvCore> coreForRenderer() const;
    [[nodiscard]] std::shared_ptr<MpvCallbackRelay> updateRelay() const { return m_updateRelay; }

signals:
    void engineChanged();
    void hasFrameChanged();

private:
    Q_INVOKABLE void onRenderUpdate();
    Q_INVOKABLE void onFrameRendered();

    QPointer<MpvVideoEngine> m_engine;
    QPointer<VideoPlayerEngine> m_anyEngine;
    std::shared_ptr<MpvCallbackRelay> m_updateRelay;
    std::shared_ptr<MpvCallbackRelay> m_frameRelay;
    bool m_hasFrame = false;

    friend class MpvVideoRenderer;
};
