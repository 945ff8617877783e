/*
 * Puts the newest picture of an engine's render hub on screen. The item joins the hub once it has
 * both an engine and a window, and leaves when either goes. An update notice schedules a repaint,
 * in which updatePaintNode trades its held slot for the next frame and wraps that texture in a
 * node. The held slot is tracked apart from the attachment, so after a detach it goes back at the
 * next paint or on destruction.
 */
#include "platform/media/mpv_video_item.h"

#include "platform/media/mpv_render_hub.h"
#include "platform/media/mpv_video_engine.h"

#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <QtQuick/qsgtexture_platform.h>

namespace {

// The scene graph node of an item: the hub's newest texture, stretched to the item.
class MpvFrameNode : public QSGSimpleTextureNode {
public:
    unsigned int textureId = 0;
    QSize textureSize;
};

} // namespace

MpvVideoItem::MpvVideoItem(QQuickItem *parent)
    : QQuickItem(parent)
    , m_updateRelay(std::make_shared<MpvCallbackRelay>(this, "onRenderUpdate"))
{
    setFlag(ItemHasContents, true);
}

MpvVideoItem::~MpvVideoItem()
{
    // The relay goes first because it points at this item. The slot is given back here since no
    // later paint will do it.
    m_updateRelay->detach();
    detach();
    releaseHeldFrame();
}

VideoPlayerEngine *MpvVideoItem::engine() const { return m_anyEngine; }

void MpvVideoItem::setEngine(VideoPlayerEngine *engine)
{
    if (engine == m_anyEngine)
        return;
    // Must run while m_engine is still the old engine, since detach() takes the view off whatever
    // m_engine points to.
    detach();
    if (m_engine)
        disconnect(m_engine, nullptr, this, nullptr);
    m_anyEngine = engine;
    m_engine = qobject_cast<MpvVideoEngine *>(engine);
    if (m_engine) {
        connect(m_engine, &MpvVideoEngine::disposed, this, [this] {
            detach();
            update();
        });
        // The core is made off the UI thread; the item attaches once it exists.
        connect(m_engine, &MpvVideoEngine::coreChanged, this, [this] { attach(); });
        connect(m_engine, &MpvVideoEngine::renderHubChanged, this, [this] {
            if (m_hub && m_engine && m_hub != m_engine->renderHub()) {
                detach();
                attach();
            }
        });
    }
    if (m_hasFrame) {
        m_hasFrame = false;
        emit hasFrameChanged();
    }
    attach();
    emit engineChanged();
    update();
}

void MpvVideoItem::attach()
{
    // Engine, core and window changes each try this in whatever order they come. A try that gets
    // no hub leaves m_hub null, so a later one can succeed; after that, calls return here.
    if (m_hub || !m_engine || m_engine->isDisposed() || !window())
        return;
    m_hub = m_engine->attachView(m_updateRelay);
    if (m_hub)
        update();
}

void MpvVideoItem::detach()
{
    if (!m_hub)
        return;
    if (m_engine)
        m_engine->detachView(m_updateRelay.get());
    m_hub.reset();
    m_shownSerial = 0;
}

void MpvVideoItem::releaseHeldFrame()
{
    if (const auto held = m_heldHub.lock(); held && m_heldSlot >= 0)
        held->releaseFrame(m_heldSlot);
    m_heldHub.reset();
    m_heldSlot = -1;
}

void MpvVideoItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        // A view outside any window does not hold the engine's render context.
        if (value.window)
            attach();
        else
            detach();
    }
}

void MpvVideoItem::releaseResources() { detach(); }

void MpvVideoItem::onRenderUpdate()
{
    m_updateRelay->rearm();
    update();
}

void MpvVideoItem::onFrameShown(quint64 serial)
{
    if (!m_hub || serial == 0 || m_hasFrame)
        return;
    m_hasFrame = true;
    emit hasFrameChanged();
}

QSGNode *MpvVideoItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<MpvFrameNode *>(oldNode);
    MpvRenderHub::Frame frame;
    if (m_hub) {
        // A slot number belongs to the hub that gave it, so one from a previous hub is returned
        // there and reset to -1 before the new hub is asked.
        if (m_heldHub.lock() != m_hub)
            releaseHeldFrame();
        frame = m_hub->takeFrame(m_heldSlot);
        m_heldHub = m_hub;
        m_heldSlot = frame.slot;
    } else {
        releaseHeldFrame();
    }
    if (!frame.texture || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = new MpvFrameNode();
        // The node deletes the wrapper, also when another replaces it, but not the texture
        // underneath.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
    }
    if (node->textureId != frame.texture || node->textureSize != frame.size) {
        // Wraps the hub's texture; the hub keeps owning it. A window without its rendering
        // context (grabbed while not exposed) gives no wrapper: nothing is drawn this frame.
        auto *texture = QNativeInterface::QSGOpenGLTexture::fromNative(frame.texture, window(), frame.size);
        if (!texture) {
            delete node;
            return nullptr;
        }
        node->setTexture(texture);
        node->textureId = frame.texture;
        node->textureSize = frame.size;
    }
    node->setRect(boundingRect());
    // The same texture may hold a new picture, which its id and size do not reveal.
    node->markDirty(QSGNode::DirtyMaterial);
    if (frame.serial != m_shownSerial) {
        m_shownSerial = frame.serial;
        // Painting may happen on the render thread, so the property change is queued to the item's
        // own thread.
        QMetaObject::invokeMethod(this, "onFrameShown", Qt::QueuedConnection, Q_ARG(quint64, frame.serial));
    }
    return node;
}

#include "moc_mpv_video_item.cpp"
