/*
 * Decides whether a video surface shows a spinner, the video or an error, by combining the
 * controller's current value with a remembered playback error and the owner's own error text.
 * Controller changes arrive in onValueChanged(), which updates the remembered error and announces
 * shownChanged(). The getters then work out the mode, text and size afresh on each call, so a
 * change to anything they read has to be followed by that signal.
 */
#include "presentation/screens/player/widgets/video_surface_state.h"

#include "presentation/playback/video_player_adapter.h"

#include <cmath>

VideoSurfaceState::VideoSurfaceState(QObject *parent)
    : QObject(parent)
{}

void VideoSurfaceState::setController(VideoPlayerController *controller)
{
    if (m_controller == controller)
        return;
    disconnect(m_valueConnection);
    disconnect(m_destroyedConnection);
    m_controller = controller;
    // The remembered error belongs to the former controller and must not show over the new one.
    m_playbackError.reset();
    if (controller) {
        m_valueConnection =
            connect(controller, &VideoPlayerController::valueChanged, this, &VideoSurfaceState::onValueChanged);
        // QPointer is already null when destroyed() arrives, so mode() read from this signal falls
        // back to the spinner, or to the external error if one is set.
        m_destroyedConnection = connect(controller, &QObject::destroyed, this, [this] {
            m_playbackError.reset();
            emit shownChanged();
        });
    }
    emit controllerChanged();
    if (controller)
        onValueChanged();
    else
        emit shownChanged();
}

void VideoSurfaceState::setExternalError(const QString &text)
{
    if (m_externalError == text)
        return;
    m_externalError = text;
    emit shownChanged();
}

void VideoSurfaceState::setUnavailableText(const QString &text)
{
    if (m_unavailableText == text)
        return;
    m_unavailableText = text;
    emit shownChanged();
}

QString VideoSurfaceState::normalizeErrorMessage(const std::optional<QString> &description) const
{
    const QString text = description.value_or(QString()).trimmed();
    // A blank description still counts as an error and gets the general text.
    return text.isEmpty() ? m_unavailableText : text;
}

std::optional<QString> VideoSurfaceState::pickError(const std::optional<QString> &first,
                                                    const std::optional<QString> &second)
{
    if (first && !first->trimmed().isEmpty())
        return first;
    if (second && !second->trimmed().isEmpty())
        return second;
    return std::nullopt;
}

void VideoSurfaceState::onValueChanged()
{
    if (!m_controller)
        return;
    const VideoPlayerValue &value = m_controller->value();
    if (value.errorDescription) {
        emitPlaybackError(normalizeErrorMessage(value.errorDescription));
    } else if (m_playbackError && value.isInitialized) {
        m_playbackError.reset();
    }
    emit shownChanged();
}

void VideoSurfaceState::emitPlaybackError(const QString &text)
{
    if (m_playbackError != text)
        m_playbackError = text;
    // Emitted even when the text is unchanged, so the owner hears about each failing update.
    emit playbackError(text);
}

void VideoSurfaceState::reportViewFailure()
{
    emitPlaybackError(m_unavailableText);
    emit shownChanged();
}

int VideoSurfaceState::mode() const
{
    const std::optional<QString> external = m_externalError.isEmpty() ? std::nullopt : std::optional(m_externalError);
    const std::optional<QString> error = pickError(m_playbackError, external);
    // Tested before value() is read; without a usable controller only the remembered or external
    // error can replace the spinner.
    if (!m_controller || m_controller->isDisposed())
        return error ? Error : Spinner;
    const VideoPlayerValue &value = m_controller->value();
    // Presence alone decides here, so a blank description also gives Error, and errorText()
    // supplies the general text for it.
    if (value.errorDescription || error)
        return Error;
    return value.isInitialized ? Video : Spinner;
}

QString VideoSurfaceState::errorText() const
{
    // The controller's current description takes precedence over the remembered error, and that
    // over the external one.
    if (m_controller && !m_controller->isDisposed() && m_controller->value().errorDescription)
        return normalizeErrorMessage(m_controller->value().errorDescription);
    const std::optional<QString> external = m_externalError.isEmpty() ? std::nullopt : std::optional(m_externalError);
    return pickError(m_playbackError, external).value_or(QString()).trimmed();
}

// Video mode implies a live controller, so the order of the two tests keeps the pointer access
// valid.
bool VideoSurfaceState::buffering() const { return mode() == Video && m_controller->value().isBuffering; }

QSizeF VideoSurfaceState::displaySize() const
{
    if (m_controller) {
        const VideoPlayerValue &value = m_controller->value();
        const QSizeF size = value.size;
        if (size.width() > 0 && size.height() > 0 && std::isfinite(size.width()) && std::isfinite(size.height()))
            return size;
        // Used when the size is empty or not finite; an aspect of 2 gives 2000 by 1000.
        const double aspect = value.aspectRatio();
        if (aspect > 0 && std::isfinite(aspect))
            return {aspect * 1000, 1000};
    }
    return {1600, 900};
}

#include "moc_video_surface_state.cpp"
