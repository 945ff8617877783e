#pragma once

// A bare libmpv handle that presents its first frame: a libmpv render context on an OpenGL
// window of its own, and the time runs until the first frame is drawn into that window and
// swapped. No project code. With sound it opens libmpv's default audio output, falling back to
// none, as the player does (on a machine without an audio server libmpv tries each driver in
// turn first); silent, it opens none, like the decoded-frame baseline.

#include "local_hls.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWindow>

#include <mpv/render_gl.h>

#include <atomic>
#include <memory>

class BarePresenter {
public:
    explicit BarePresenter(QSize size)
    {
        m_window.setSurfaceType(QSurface::OpenGLSurface);
        m_window.resize(size);
        m_window.show();
        m_context.setShareContext(QOpenGLContext::globalShareContext());
        m_context.setFormat(m_window.requestedFormat());
        m_ok = m_context.create() && waitFor([this] { return m_window.isExposed(); }, 5000);
    }
    [[nodiscard]] bool ok() const { return m_ok; }

    // Seconds from creating the handle to its first frame swapped onto the window; -1 when none.
    double secondsToFirstFrame(const QString &url, bool sound)
    {
        const auto start = std::chrono::steady_clock::now();
        if (!m_context.makeCurrent(&m_window))
            return -1;
        mpv_handle *mpv = createBareMpv("libmpv", sound);
        mpv_opengl_init_params glInit{};
        glInit.get_proc_address = [](void *, const char *name) -> void * {
            QOpenGLContext *context = QOpenGLContext::currentContext();
            return context ? reinterpret_cast<void *>(context->getProcAddress(QByteArray(name))) : nullptr;
        };
        char apiType[] = MPV_RENDER_API_TYPE_OPENGL;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, apiType},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context *render = nullptr;
        if (mpv_render_context_create(&render, mpv, params) < 0) {
            mpv_terminate_destroy(mpv);
            m_context.doneCurrent();
            return -1;
        }
        std::atomic<bool> updated{false};
        mpv_render_context_set_update_callback(
            render, [](void *flag) { static_cast<std::atomic<bool> *>(flag)->store(true); }, &updated);
        const QByteArray target = url.toUtf8();
        const char *cmd[] = {"loadfile", target.constData(), nullptr};
        mpv_command(mpv, cmd);
        double seconds = -1;
        const auto deadline = start + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            mpv_event *event = mpv_wait_event(mpv, 0.001);
            if (event->event_id == MPV_EVENT_END_FILE)
                break;
            if (!updated.exchange(false) || !(mpv_render_context_update(render) & MPV_RENDER_UPDATE_FRAME))
                continue;
            const QSize pixels = m_window.size() * m_window.devicePixelRatio();
            mpv_opengl_fbo fbo{};
            fbo.fbo = int(m_context.defaultFramebufferObject());
            fbo.w = pixels.width();
            fbo.h = pixels.height();
            int flipY = 1;
            mpv_render_param renderParams[] = {
                {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                {MPV_RENDER_PARAM_FLIP_Y, &flipY},
                {MPV_RENDER_PARAM_INVALID, nullptr},
            };
            mpv_render_context_render(render, renderParams);
            m_context.swapBuffers(&m_window);
            m_context.functions()->glFinish();
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            break;
        }
        mpv_render_context_free(render);
        m_context.doneCurrent();
        mpv_terminate_destroy(mpv);
        return seconds;
    }

private:
    QWindow m_window;
    QOpenGLContext m_context;
    bool m_ok = false;
};
