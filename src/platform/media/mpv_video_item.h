#pragma once

#include "platform/media/video_player_engine.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

class MpvCallbackRelay;
class MpvRenderHub;
class MpvVideoEngine;

// Shows the picture of one engine controller. Every item of an engine draws the one texture its
// render hub renders each frame into, so any number of items may show one engine, at once or in
// turn, and a new item shows the current picture at once. Shows nothing while it has no libmpv
// engine, before the engine's first frame, or once the engine is disposed.
class MpvVideoItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(VideoPlayerEngine *engine READ engine WRITE setEngine NOTIFY engineChanged)
    // True once this item has drawn a frame of the current engine.
    Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY hasFrameChanged)

public:
    explicit MpvVideoItem(QQuickItem *parent = nullptr);
    ~MpvVideoItem() override;

    [[nodiscard]] VideoPlayerEngine *engine() const;
    void setEngine(VideoPlayerEngine *engine);

    [[nodiscard]] bool hasFrame() const { return m_hasFrame; }

signals:
    void engineChanged();
    void hasFrameChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void releaseResources() override;

private:
    Q_INVOKABLE void onRenderUpdate();
    Q_INVOKABLE void onFrameShown(quint64 serial);
    void attach();
    void detach();
    void releaseHeldFrame();

    QPointer<MpvVideoEngine> m_engine;
    QPointer<VideoPlayerEngine> m_anyEngine;
    std::shared_ptr<MpvCallbackRelay> m_updateRelay;
    // Set and cleared on the UI thread; read by updatePaintNode while the UI thread waits.
    std::shared_ptr<MpvRenderHub> m_hub;
    // The frame the scene graph draws (render thread, or the UI thread once the item goes). Weak:
    // a held frame does not keep a disposed engine's render context.
    std::weak_ptr<MpvRenderHub> m_heldHub;
    int m_heldSlot = -1;
    quint64 m_shownSerial = 0;
    bool m_hasFrame = false;
};
