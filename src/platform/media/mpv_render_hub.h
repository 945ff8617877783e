#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class MpvCallbackRelay;
class MpvCore;
class QOffscreenSurface;
class QOpenGLContext;
class QThread;
class QObject;
struct mpv_render_context;

// The one libmpv render context of a core (libmpv allows one per player). It lives on a thread
// and an OpenGL context of its own, which shares its objects with every Qt Quick window (the
// application sets Qt::AA_ShareOpenGLContexts), and renders each new frame once into a texture
// that every view of the core draws. Views come and go freely: a new one draws the current
// frame at once. A view holds the frame it draws, so the hub never renders into a texture that a
// slow window may still be sampling; it makes another one instead.
class MpvRenderHub {
public:
    enum class State { starting, ready, failed };

    // The newest finished frame; texture 0 until the first one.
    struct Frame {
        unsigned int texture = 0;
        QSize size;
        quint64 serial = 0;
        // What the holder hands back; -1 when nothing is held.
        int slot = -1;
    };

    // UI thread. Starts the thread, which makes the render context; `status` hears (queued)
    // when the state changes. The hub is destroyed on its own thread once the last owner lets
    // go of it; nothing blocks the caller.
    [[nodiscard]] static std::shared_ptr<MpvRenderHub> start(std::shared_ptr<MpvCore> core,
                                                             std::shared_ptr<MpvCallbackRelay> status);

    MpvRenderHub(const MpvRenderHub &) = delete;
    MpvRenderHub &operator=(const MpvRenderHub &) = delete;

    // UI thread: whether this process can make one (its windows share OpenGL contexts).
    [[nodiscard]] static bool canStart();

    // Any thread.
    [[nodiscard]] State state() const;
    [[nodiscard]] QString error() const;
    // Takes the newest frame and lets go of `held` (a slot an earlier take returned, or -1). Its
    // texture is not rendered into again until it is let go of.
    [[nodiscard]] Frame takeFrame(int held);
    void releaseFrame(int slot);
    // Runs `task` once the render context exists or cannot be made: at once on the calling
    // thread when that is settled, else on the hub's thread. Replaces a task still waiting.
    void whenSettled(std::function<void()> task);
    // A waiting task never runs; one running now has finished when this returns.
    void cancelWhenSettled();
    // Views hear (queued) of every new frame.
    void addView(std::shared_ptr<MpvCallbackRelay> view);
    void removeView(const MpvCallbackRelay *view);

private:
    struct Slot {
        // Hub thread only.
        unsigned int texture = 0;
        unsigned int framebuffer = 0;
        QSize size;
        // Views drawing it; under m_mutex.
        int holders = 0;
    };

    MpvRenderHub() = default;
    ~MpvRenderHub();

    // Hub thread.
    void setUp();
    void render();
    void tearDown();
    void fail(const QString &message);
    // Sets the state a hub that was starting ends in, and runs the waiting task.
    void settle(State state, const QString &error);
    void requestRender();
    [[nodiscard]] QSize videoSize() const;
    static void onUpdate(void *ctx);

    std::shared_ptr<MpvCore> m_core;
    std::shared_ptr<MpvCallbackRelay> m_status;
    QOffscreenSurface *m_surface = nullptr;
    QThread *m_thread = nullptr;
    QObject *m_worker = nullptr;
    QOpenGLContext *m_context = nullptr;
    mpv_render_context *m_render = nullptr;
    std::atomic<bool> m_renderQueued{false};

    mutable std::mutex m_mutex;
    State m_state = State::starting;
    QString m_error;
    Frame m_frame;
    // Grown (under m_mutex) by the hub thread only: about one per view, and one to render into.
    std::vector<Slot> m_slots;
    QList<std::shared_ptr<MpvCallbackRelay>> m_views;

    // Held while the state leaves `starting` and while the settled task is stored, taken or run.
    std::mutex m_taskMutex;
    std::function<void()> m_settledTask;
};
