/*
 * Opens the on-screen keyboard as a modal QML popup over a window and ties it to a
 * TvKeyboardController. openTvKeyboardDialog builds both; the dialog then owns the controller, and
 * the window's content item owns the dialog. The QML singleton and the coroutine both go through
 * it: one hands the controller back, the other waits for its finished signal. While the popup is
 * open, the key area passes unconsumed physical keys to the controller and turns the answer into a
 * focus move, a back request or nothing.
 */
#include "presentation/widgets/tv_keyboard_dialog.h"

#include "platform/system/desktop_services.h"
#include "presentation/utils/tv_directional_focus.h"

#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <QCoroSignal>

void TvKeyboardDialogMetrics::setScreenSize(QSizeF size)
{
    if (size == m_screen)
        return;
    m_screen = size;
    // The metric properties share the one changed signal, so all the values have to be new before
    // it is emitted.
    m_m = tv_keyboard::dialogMetricsFor(size);
    emit changed();
}

TvKeyboardKeyArea::TvKeyboardKeyArea(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemIsFocusScope);
}

void TvKeyboardKeyArea::setController(TvKeyboardController *controller)
{
    if (m_controller == controller)
        return;
    m_controller = controller;
    emit controllerChanged();
}

// By the time handleKeyEvent returns, an edit or cancel is done and a paste has been started; what
// is left here is focus. Only Ignored passes the event on to the parents: a move that finds no
// target still counts as handled.
void TvKeyboardKeyArea::keyPressEvent(QKeyEvent *event)
{
    const auto key = TvKeyEvent::fromQt(*event);
    if (!key || !m_controller) {
        event->ignore();
        return;
    }
    const auto move = [this](TvDirection direction) {
        // The item to move from is the one focused at this moment, so the window is asked for it
        // at each key.
        QQuickItem *focused = window() ? window()->activeFocusItem() : nullptr;
        QQuickItem *boundary = TvDirectionalFocus::focusBoundary(this, this);
        TvDirectionalFocus::moveFocus(boundary, focused, direction, true);
    };
    switch (m_controller->handleKeyEvent(*key)) {
    case TvKeyboardKeyAction::Ignored: event->ignore(); return;
    case TvKeyboardKeyAction::Consumed: break;
    case TvKeyboardKeyAction::LeftToPlatform:
        // Inside a modal popup the platform's back reaches no page: it is the dialog's back request.
        emit backRequested();
        break;
    case TvKeyboardKeyAction::MoveLeft: move(TvDirection::Left); break;
    case TvKeyboardKeyAction::MoveRight: move(TvDirection::Right); break;
    case TvKeyboardKeyAction::MoveUp: move(TvDirection::Up); break;
    case TvKeyboardKeyAction::MoveDown: move(TvDirection::Down); break;
    }
    event->accept();
}

void TvKeyboardKeyArea::keyReleaseEvent(QKeyEvent *event) { event->ignore(); }

// The controller must exist before the dialog, which takes it as an initial property, so until
// setParent below this function has to free it itself. A QML error also gives null, after a
// warning.
TvKeyboardController *openTvKeyboardDialog(QQuickItem *context, const TvKeyboardDialogRequest &request)
{
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    QQuickWindow *window = context ? context->window() : nullptr;
    if (!engine || !window) {
        qWarning("TvKeyboard: no window or engine to open the keyboard in");
        return nullptr;
    }
    // Qt 6.4 has no (module, type) constructor: a one-line document that names the type.
    QQmlComponent component(engine);
    component.setData(QByteArrayLiteral("import Orvane\nTvKeyboardDialog {}\n"),
                      QUrl(QStringLiteral("qrc:/Orvane/TvKeyboardDialogLoader.qml")));
    if (component.isError()) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    const QSizeF screen = window->size();
    TvKeyboardController::Options options;
    options.initialText = request.initialText;
    options.obscureText = request.obscureText;
    options.startUppercase = request.startUppercase;
    options.language = request.language;
    options.doneLabel = request.doneLabel;
    // Taken once, from the window's size at opening. For example 960 by 540 is compact, so the
    // controller labels its keys Back and Clr instead of Backspace and Clear.
    options.compact = tv_keyboard::dialogMetricsFor(screen).compact;
    auto *controller = new TvKeyboardController(options, std::make_shared<SystemClipboardService>());
    // Initial properties are in place before the dialog's creation completes, so its completion
    // handlers find the controller set.
    QObject *dialog = component.createWithInitialProperties(
        {{QStringLiteral("parent"), QVariant::fromValue<QObject *>(window->contentItem())},
         {QStringLiteral("controller"), QVariant::fromValue(controller)},
         {QStringLiteral("title"), request.title},
         {QStringLiteral("hintText"), request.hintText},
         {QStringLiteral("obscureText"), request.obscureText},
         {QStringLiteral("doneLabel"), request.doneLabel},
         {QStringLiteral("cancelLabel"), request.cancelLabel}});
    if (!dialog) {
        qWarning().noquote() << component.errorString();
        delete controller;
        return nullptr;
    }
    // Keeps the JavaScript garbage collector from deleting a dialog whose lifetime is managed
    // here.
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
    controller->setParent(dialog);
    // The dialog goes with its window, or once it has closed.
    dialog->setParent(window->contentItem());
    // The deletion is deferred so that the dialog's own closed emission can finish. It takes the
    // controller along, so a caller's pointer to it is not valid after that.
    QObject::connect(dialog, SIGNAL(closed()), dialog, SLOT(deleteLater()));
    // Focus goes back where it was, unless the caller moved it elsewhere meanwhile.
    QPointer<QQuickItem> before = window->activeFocusItem();
    QPointer<QQuickItem> content = dialog->property("contentItem").value<QQuickItem *>();
    // Queued, so direct handlers of finished run first and may move focus. The window is the
    // context object: if it goes, the pending call is dropped and the plain pointer is not used.
    QObject::connect(
        controller, &TvKeyboardController::finished, window,
        [before, content, window] { TvDirectionalFocus::restoreFocusAfterPopup(window, before, content); },
        Qt::QueuedConnection);
    // Opened last, because the popup may take focus, and the item to return to has to be noted
    // before that.
    QMetaObject::invokeMethod(dialog, "open");
    return controller;
}

namespace {

// Settles once: with the controller's result, or with none when it is destroyed first.
class DialogWaiter : public QObject {
    Q_OBJECT
public:
    explicit DialogWaiter(TvKeyboardController *controller)
    {
        connect(controller, &TvKeyboardController::finished, this, [this](const QString &text, bool submitted) {
            settle(TvKeyboardEditResult{text, submitted});
        });
        // A normal close can lead here too, when the dialog takes the controller with it; settle
        // drops that second call.
        connect(controller, &QObject::destroyed, this, [this] { settle(std::nullopt); });
    }
    std::optional<TvKeyboardEditResult> result;
    bool settled = false;

signals:
    void done();

private:
    void settle(std::optional<TvKeyboardEditResult> value)
    {
        if (settled)
            return;
        settled = true;
        // Stored before done is emitted, because the waiting coroutine resumes inside that
        // emission and reads it.
        result = std::move(value);
        emit done();
    }
};

} // namespace

QCoro::Task<std::optional<TvKeyboardEditResult>> showTvKeyboardDialog(QQuickItem *context,
                                                                      TvKeyboardDialogRequest request)
{
    TvKeyboardController *controller = openTvKeyboardDialog(context, request);
    if (!controller)
        co_return std::nullopt;
    auto waiter = std::make_unique<DialogWaiter>(controller);
    auto waiting = qCoro(waiter.get(), &DialogWaiter::done);
    co_await std::move(waiting);
    // Copied into the coroutine's frame, since the waiter is given up before the return.
    std::optional<TvKeyboardEditResult> result = waiter->result;
    // Resumed from inside the waiter's own signal: it goes once that emission has returned.
    waiter.release()->deleteLater();
    co_return result;
}

// Every option may be left out: a missing key gives an invalid QVariant, which reads as an empty
// string or false, so the language falls back to English.
TvKeyboardController *TvKeyboardOpener::open(QQuickItem *context, const QVariantMap &options)
{
    TvKeyboardDialogRequest request;
    request.title = options.value(QStringLiteral("title")).toString();
    request.initialText = options.value(QStringLiteral("initialText")).toString();
    request.hintText = options.value(QStringLiteral("hintText")).toString();
    request.language =
        options.value(QStringLiteral("arabic")).toBool() ? TvKeyboardLanguage::Arabic : TvKeyboardLanguage::English;
    request.doneLabel = options.value(QStringLiteral("doneLabel")).toString();
    request.cancelLabel = options.value(QStringLiteral("cancelLabel")).toString();
    request.obscureText = options.value(QStringLiteral("obscureText")).toBool();
    request.startUppercase = options.value(QStringLiteral("startUppercase")).toBool();
    TvKeyboardController *controller = openTvKeyboardDialog(context, request);
    if (controller)
        QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    return controller;
}

#include "tv_keyboard_dialog.moc"

#include "moc_tv_keyboard_dialog.cpp"
