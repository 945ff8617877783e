#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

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
// frame at once.
class MpvRenderHub {
public:
    enum class State { starting, ready, failed };

    // The newest finished frame; texture 0 until the first one.
    struct Frame {
        unsigned int texture = 0;
        QSize size;
        quint64 serial = 0;
    };

    // UI thread. Starts the thread, which makes the render context; `status` hears (queued)
    // when the state changes. The hub is destroyed on its own thread once the last owner lets
    // go of it; nothing blocks the caller.
    [[nodiscard]] static std::shared_ptr<MpvRenderHub> start(std::shared_ptr<MpvCore> core,
                                                             std::shared_ptr<MpvCallbackRelay> status);

    MpvRenderHub(const MpvRenderHub &) = delete;
    MpvRenderHub &operator=(const MpvRenderHub &) = delete;

    // Any thread.
    [[nodiscard]] State state() const;
    [[nodiscard]] QString error() const;
    [[nodiscard]] Frame frame() const;
    // Views hear (queued) of every new frame.
    void addView(std::shared_ptr<MpvCallbackRelay> view);
    void removeView(const MpvCallbackRelay *view);

private:
    static constexpr int kSlots = 3;
    struct Slot {
        unsigned int texture = 0;
        unsigned int framebuffer = 0;
        QSize size;
    };

    MpvRenderHub() = default;
    ~MpvRenderHub();

    // Hub thread.
    void setUp();
    void render();
    void tearDown();
    void fail(const QString &message);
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
    Slot m_slots[kSlots];
    int m_previous = -1;
    std::atomic<bool> m_renderQueued{false};

    mutable std::mutex m_mutex;
    State m_state = State::starting;
    QString m_error;
    Frame m_frame;
    int m_front = -1;
    QList<std::shared_ptr<MpvCallbackRelay>> m_views;
};
