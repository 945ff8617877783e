#include "platform/media/mpv_video_item.h"

#include "platform/log/debug_log.h"
#include "platform/media/mpv_video_engine.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>

#include <mpv/render_gl.h>

namespace {

void *glProcAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(QByteArray(name))) : nullptr;
}

} // namespace

// Lives on the render thread and owns the render context. It holds the core so that the core
// outlives the render context; the context is freed here, with the GL context current.
class MpvVideoRenderer : public QQuickFramebufferObject::Renderer {
public:
    ~MpvVideoRenderer() override { releaseContext(); }

    void synchronize(QQuickFramebufferObject *item) override
    {
        auto *videoItem = static_cast<MpvVideoItem *>(item);
        std::shared_ptr<MpvCore> core = videoItem->coreForRenderer();
        if (core != m_core) {
            releaseContext();
            m_core = std::move(core);
            m_failed = false;
            m_framesSignalled = false;
        }
        m_updateRelay = videoItem->updateRelay();
        m_frameRelay = videoItem->m_frameRelay;
    }

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override
    {
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::NoAttachment);
        return new QOpenGLFramebufferObject(size, format);
    }

    void render() override
    {
        QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
        if (m_core && !m_context && !m_failed)
            createContext();
        if (!m_context) {
            gl->glClearColor(0, 0, 0, 0);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        QOpenGLFramebufferObject *target = framebufferObject();
        mpv_opengl_fbo fbo{};
        fbo.fbo = int(target->handle());
        fbo.w = target->width();
        fbo.h = target->height();
        int flipY = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        const uint64_t flags = mpv_render_context_update(m_context);
        mpv_render_context_render(m_context, params);
        QQuickOpenGLUtils::resetOpenGLState();
        if ((flags & MPV_RENDER_UPDATE_FRAME) && !m_framesSignalled && m_frameRelay) {
            m_framesSignalled = true;
            m_frameRelay->notify();
        }
    }

private:
    void createContext()
    {
        mpv_opengl_init_params glInit{};
        glInit.get_proc_address = &glProcAddress;
        char apiType[] = MPV_RENDER_API_TYPE_OPENGL;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, apiType},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (mpv_render_context_create(&m_context, m_core->handle(), params) < 0) {
            logDebug(u"Media", u"mpv render context could not be created");
            m_context = nullptr;
            m_failed = true;
            return;
        }
        if (m_updateRelay)
            mpv_render_context_set_update_callback(m_context, &MpvCallbackRelay::callback, m_updateRelay.get());
        m_core->setRenderContextAttached(true);
    }

    void releaseContext()
    {
        if (m_context) {
            mpv_render_context_set_update_callback(m_context, nullptr, nullptr);
            mpv_render_context_free(m_context);
            m_context = nullptr;
            if (m_core)
                m_core->setRenderContextAttached(false);
        }
        m_core.reset();
    }

    std::shared_ptr<MpvCore> m_core;
    std::shared_ptr<MpvCallbackRelay> m_updateRelay;
    std::shared_ptr<MpvCallbackRelay> m_frameRelay;
    mpv_render_context *m_context = nullptr;
    bool m_failed = false;
    bool m_framesSignalled = false;
};

MpvVideoItem::MpvVideoItem(QQuickItem *parent)
    : QQuickFramebufferObject(parent)
    , m_updateRelay(std::make_shared<MpvCallbackRelay>(this, "onRenderUpdate"))
    , m_frameRelay(std::make_shared<MpvCallbackRelay>(this, "onFrameRendered"))
{}

MpvVideoItem::~MpvVideoItem()
{
    m_updateRelay->detach();
    m_frameRelay->detach();
}

VideoPlayerEngine *MpvVideoItem::engine() const { return m_anyEngine; }

void MpvVideoItem::setEngine(VideoPlayerEngine *engine)
{
    if (engine == m_anyEngine)
        return;
    if (m_engine)
        disconnect(m_engine, nullptr, this, nullptr);
    m_anyEngine = engine;
    m_engine = qobject_cast<MpvVideoEngine *>(engine);
    if (m_engine)
        connect(m_engine, &MpvVideoEngine::disposed, this, &QQuickItem::update);
    if (m_hasFrame) {
        m_hasFrame = false;
        emit hasFrameChanged();
    }
    emit engineChanged();
    update();
}

std::shared_ptr<MpvCore> MpvVideoItem::coreForRenderer() const
{
    if (!m_engine || m_engine->isDisposed())
        return {};
    return m_engine->core();
}

QQuickFramebufferObject::Renderer *MpvVideoItem::createRenderer() const { return new MpvVideoRenderer(); }

void MpvVideoItem::onRenderUpdate()
{
    m_updateRelay->rearm();
    update();
}

void MpvVideoItem::onFrameRendered()
{
    m_frameRelay->rearm();
    if (!m_hasFrame && coreForRenderer()) {
        m_hasFrame = true;
        emit hasFrameChanged();
    }
}
