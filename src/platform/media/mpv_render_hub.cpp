/*
 * Renders libmpv's video on a thread of its own and hands finished textures to views. start()
 * makes the surface and the thread, then queues setUp(), which creates the contexts and settles
 * the state. From then on libmpv's update callback queues render(), which draws into a free slot,
 * publishes it as the newest frame under m_mutex and notifies the views, who hold and release
 * slots by count. When the last owner lets go, tearDown() is queued; it frees everything in OpenGL
 * and ends the thread, and the hub is then deleted.
 */
#include "platform/media/mpv_render_hub.h"

#include "platform/log/debug_log.h"
#include "platform/media/mpv_video_engine.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QThread>

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <algorithm>
#include <mutex>

namespace {

// Hub threads still running. At exit the windowing system goes away with the application, so
// its teardown waits for hubs that are still releasing their OpenGL context.
std::mutex g_threadsMutex;
QList<QThread *> g_threads;

void waitForHubThreads()
{
    QList<QThread *> running;
    {
        // Copied so that the mutex is not held during the waits, when a hub's destructor may need
        // it.
        std::lock_guard lock(g_threadsMutex);
        running = g_threads;
    }
    // The limit is per thread, so three hubs that do not finish delay the exit by about six
    // seconds, not forever.
    for (QThread *thread : running)
        thread->wait(2000);
}

// Largest picture rendered; views scale it to their size.
constexpr int kMaxSide = 3840;
// Used while libmpv does not know the picture's size yet.
const QSize kFallbackSize(320, 180);

// Gives null unless an OpenGL context is current on the calling thread, which is why setUp() makes
// its context current before creating the render context.
void *glProcAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(QByteArray(name))) : nullptr;
}

} // namespace

std::shared_ptr<MpvRenderHub> MpvRenderHub::start(std::shared_ptr<MpvCore> core,
                                                  std::shared_ptr<MpvCallbackRelay> status)
{
    auto *hub = new MpvRenderHub();
    hub->m_core = std::move(core);
    hub->m_status = std::move(status);
    // An offscreen surface is made (and destroyed) on the UI thread; it is used on the hub's.
    QOpenGLContext *share = QOpenGLContext::globalShareContext();
    hub->m_surface = new QOffscreenSurface();
    // The same format setUp() gives its context, so that the context can be made current on this
    // surface.
    hub->m_surface->setFormat(share ? share->format() : QSurfaceFormat::defaultFormat());
    hub->m_surface->create();
    hub->m_thread = new QThread();
    hub->m_thread->setObjectName(QStringLiteral("mpv render"));
    hub->m_worker = new QObject();
    // Calls queued to the worker run on the hub's thread because the worker lives there.
    hub->m_worker->moveToThread(hub->m_thread);
    // The thread ends after tearDown(); the hub itself is deleted back on the UI thread.
    QObject::connect(
        hub->m_thread, &QThread::finished, QCoreApplication::instance(), [hub] { delete hub; }, Qt::QueuedConnection);
    {
        std::lock_guard lock(g_threadsMutex);
        // The static makes the exit routine register once per process, however many hubs start.
        static const bool routineAdded = [] {
            qAddPostRoutine(&waitForHubThreads);
            return true;
        }();
        Q_UNUSED(routineAdded)
        g_threads.append(hub->m_thread);
    }
    hub->m_thread->start();
    // Posted before the hub is handed out, so it runs ahead of any tearDown(): the worker handles
    // its calls in posting order.
    QMetaObject::invokeMethod(
        hub->m_worker, [hub] { hub->setUp(); }, Qt::QueuedConnection);
    // The deleter only queues the teardown; the delete itself follows from the thread's finished
    // signal.
    return std::shared_ptr<MpvRenderHub>(hub, [](MpvRenderHub *last) {
        QMetaObject::invokeMethod(
            last->m_worker, [last] { last->tearDown(); }, Qt::QueuedConnection);
    });
}

bool MpvRenderHub::canStart() { return QOpenGLContext::globalShareContext() != nullptr; }

MpvRenderHub::~MpvRenderHub()
{
    // UI thread, after the hub's thread has finished.
    m_thread->wait();
    {
        // Unlisted before the delete, so waitForHubThreads() cannot pick up a dangling pointer.
        std::lock_guard lock(g_threadsMutex);
        g_threads.removeAll(m_thread);
    }
    delete m_thread;
    delete m_surface;
}

MpvRenderHub::State MpvRenderHub::state() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

QString MpvRenderHub::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

MpvRenderHub::Frame MpvRenderHub::takeFrame(int held)
{
    std::lock_guard lock(m_mutex);
    // Taking the slot already held raises its count from 1 to 2 and the release below brings it
    // back to 1, so a view that redraws the same frame keeps one hold. Before the first frame the
    // slot is -1 and nothing is counted.
    if (m_frame.slot >= 0)
        ++m_slots[size_t(m_frame.slot)].holders;
    if (held >= 0 && size_t(held) < m_slots.size())
        --m_slots[size_t(held)].holders;
    return m_frame;
}

// Only lowers the count, so that render() may pick the slot again; its texture lives on until
// tearDown().
void MpvRenderHub::releaseFrame(int slot)
{
    std::lock_guard lock(m_mutex);
    if (slot >= 0 && size_t(slot) < m_slots.size())
        --m_slots[size_t(slot)].holders;
}

void MpvRenderHub::addView(std::shared_ptr<MpvCallbackRelay> view)
{
    std::lock_guard lock(m_mutex);
    if (!m_views.contains(view))
        m_views.append(std::move(view));
}

void MpvRenderHub::removeView(const MpvCallbackRelay *view)
{
    std::lock_guard lock(m_mutex);
    m_views.removeIf([view](const std::shared_ptr<MpvCallbackRelay> &v) { return v.get() == view; });
}

void MpvRenderHub::whenSettled(std::function<void()> task)
{
    // Checking the state and storing the task under one lock means settle() cannot slip in between
    // and leave the task waiting forever. The task runs with this mutex held, so it must not call
    // whenSettled() or cancelWhenSettled() itself. Lock order is m_taskMutex, then m_mutex.
    std::lock_guard taskLock(m_taskMutex);
    if (state() == State::starting) {
        m_settledTask = std::move(task);
        return;
    }
    m_settledTask = nullptr;
    task();
}

void MpvRenderHub::cancelWhenSettled()
{
    std::lock_guard taskLock(m_taskMutex);
    m_settledTask = nullptr;
}

void MpvRenderHub::settle(State state, const QString &error)
{
    std::lock_guard taskLock(m_taskMutex);
    {
        // Let go before the task runs, so the task may call state() or error().
        std::lock_guard lock(m_mutex);
        m_state = state;
        m_error = error;
    }
    if (auto task = std::exchange(m_settledTask, nullptr))
        task();
}

void MpvRenderHub::fail(const QString &message)
{
    logDebug(u"Media", QStringLiteral("mpv render context could not be created: ") + message);
    // A waiting task runs on failure too, so a load held back for the context still starts. The
    // state is final before the status relay is notified.
    settle(State::failed, message);
    if (m_status)
        m_status->notify();
}

void MpvRenderHub::setUp()
{
    QOpenGLContext *share = QOpenGLContext::globalShareContext();
    if (!share) {
        fail(QStringLiteral("OpenGL contexts are not shared with the windows"));
        return;
    }
    if (!m_surface->isValid()) {
        fail(QStringLiteral("no offscreen OpenGL surface"));
        return;
    }
    // Made here and not in start(), because a QOpenGLContext can be made current only on the
    // thread it belongs to.
    m_context = new QOpenGLContext();
    m_context->setShareContext(share);
    m_context->setFormat(share->format());
    if (!m_context->create() || !m_context->makeCurrent(m_surface)) {
        fail(QStringLiteral("no OpenGL context"));
        return;
    }
    mpv_opengl_init_params glInit{};
    glInit.get_proc_address = &glProcAddress;
    char apiType[] = MPV_RENDER_API_TYPE_OPENGL;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, apiType},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    const int result = mpv_render_context_create(&m_render, m_core->handle(), params);
    if (result < 0) {
        // render() and tearDown() take null to mean that there is no render context.
        m_render = nullptr;
        fail(QString::fromUtf8(mpv_error_string(result)));
        return;
    }
    mpv_render_context_set_update_callback(m_render, &MpvRenderHub::onUpdate, this);
    // The video output is switched before a waiting load is let go.
    m_core->setRenderContextAttached(true);
    settle(State::ready, {});
    if (m_status)
        m_status->notify();
    requestRender();
}

// libmpv may call this from any thread and forbids calling its API inside, so it only queues work.
void MpvRenderHub::onUpdate(void *ctx) { static_cast<MpvRenderHub *>(ctx)->requestRender(); }

void MpvRenderHub::requestRender()
{
    // Collapses bursts: ten updates before render() gets its turn queue one call.
    if (m_renderQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        m_worker, [this] { render(); }, Qt::QueuedConnection);
}

QSize MpvRenderHub::videoSize() const
{
    const qint64 width = m_core->videoWidth();
    const qint64 height = m_core->videoHeight();
    if (width <= 0 || height <= 0)
        return {};
    // Scales down only, keeping the proportions: 7680x4320 gives 0.5 and so 3840x2160, while
    // 1920x1080 stays as it is. The lower bound of 2 keeps a very thin picture from rounding to
    // nothing.
    const double scale = std::min(1.0, double(kMaxSide) / double(std::max(width, height)));
    return QSize(std::max(2, int(double(width) * scale)), std::max(2, int(double(height) * scale)));
}

void MpvRenderHub::render()
{
    // Cleared before any work, so an update that arrives during this pass queues another one.
    m_renderQueued.store(false);
    if (!m_render || !m_context->makeCurrent(m_surface))
        return;
    if (!(mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME))
        return;
    QSize size = videoSize();
    // m_frame is read without the lock because only this thread writes it.
    if (size.isEmpty())
        size = m_frame.size.isEmpty() ? kFallbackSize : m_frame.size;

    // Never the newest frame (a view may take it at any time) nor one a view still draws.
    size_t target = 0;
    {
        std::lock_guard lock(m_mutex);
        // With one view, the first frame makes slot 0 and the second makes slot 1, as 0 is the
        // newest. The third reuses slot 0 if the view has moved on, else it adds slot 2.
        while (target < m_slots.size() && (int(target) == m_frame.slot || m_slots[target].holders > 0))
            ++target;
        if (target == m_slots.size())
            m_slots.emplace_back();
    }
    // Used without the lock: takeFrame() hands out only the newest frame's slot, which this is
    // not, and only this thread grows the vector, so the reference holds.
    Slot &slot = m_slots[target];
    QOpenGLFunctions *gl = m_context->functions();
    // Storage is allocated again only when the size changes; the texture and framebuffer names are
    // kept.
    if (slot.size != size) {
        if (!slot.texture)
            gl->glGenTextures(1, &slot.texture);
        gl->glBindTexture(GL_TEXTURE_2D, slot.texture);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        if (!slot.framebuffer)
            gl->glGenFramebuffers(1, &slot.framebuffer);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, slot.framebuffer);
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, slot.texture, 0);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        slot.size = size;
    }
    mpv_opengl_fbo fbo{};
    fbo.fbo = int(slot.framebuffer);
    fbo.w = size.width();
    fbo.h = size.height();
    int flipY = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flipY},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(m_render, params);
    // The frame is complete before any window samples it.
    gl->glFinish();

    QList<std::shared_ptr<MpvCallbackRelay>> views;
    {
        std::lock_guard lock(m_mutex);
        m_frame = Frame{slot.texture, size, m_frame.serial + 1, int(target)};
        // Copied so that notify() runs outside m_mutex; the shared pointers keep a relay alive if
        // its view is removed meanwhile.
        views = m_views;
    }
    for (const auto &view : views)
        view->notify();
    mpv_render_context_report_swap(m_render);
}

void MpvRenderHub::tearDown()
{
    // Freeing the render context and the textures needs this OpenGL context current, so it is
    // deleted only after both.
    const bool current = m_context && m_context->makeCurrent(m_surface);
    if (m_render) {
        mpv_render_context_set_update_callback(m_render, nullptr, nullptr);
        mpv_render_context_free(m_render);
        // A render() still queued behind this call finds null and returns.
        m_render = nullptr;
        if (m_core)
            m_core->setRenderContextAttached(false);
    }
    if (current) {
        QOpenGLFunctions *gl = m_context->functions();
        for (Slot &slot : m_slots) {
            if (slot.framebuffer)
                gl->glDeleteFramebuffers(1, &slot.framebuffer);
            if (slot.texture)
                gl->glDeleteTextures(1, &slot.texture);
        }
        m_context->doneCurrent();
    }
    delete m_context;
    m_context = nullptr;
    // The core goes after its render context.
    m_core.reset();
    {
        std::lock_guard lock(m_mutex);
        m_views.clear();
        m_frame = Frame();
        m_slots.clear();
    }
    m_status.reset();
    // The worker belongs to this thread, so its deletion is carried out here, at the latest as the
    // thread finishes.
    m_worker->deleteLater();
    m_thread->quit();
}
