/*
 * Gives QML the layout direction, a way to hide the on-screen keyboard, and deferred calls.
 * callLater collects functions in m_pending, and one queued runPending empties it.
 */
#include "presentation/utils/ui_support.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QtGlobal>

#include <algorithm>
#include <utility>

UiSupport::UiSupport(QObject *parent)
    : QObject(parent)
{
    connect(qGuiApp, &QGuiApplication::layoutDirectionChanged, this, &UiSupport::rightToLeftChanged);
}

bool UiSupport::rightToLeft() const { return QGuiApplication::layoutDirection() == Qt::RightToLeft; }

void UiSupport::hideInputMethod() const
{
    if (QInputMethod *method = QGuiApplication::inputMethod())
        method->hide();
}

void UiSupport::callLater(const QJSValue &function, const QJSValue &argument)
{
    if (!function.isCallable())
        return;
    // Strict equality compares function identity, so two closures with the same text are separate
    // entries.
    const auto asked = std::find_if(m_pending.begin(), m_pending.end(),
                                    [&](const Pending &p) { return p.function.strictlyEquals(function); });
    if (asked != m_pending.end()) {
        asked->argument = argument;
        return;
    }
    m_pending.append({function, argument});
    // Only the first entry queues a run; later ones join it.
    if (m_pending.size() == 1)
        QMetaObject::invokeMethod(this, &UiSupport::runPending, Qt::QueuedConnection);
}

void UiSupport::runPending()
{
    // Emptied before the calls, so a function that calls callLater again starts a new list and a
    // new run.
    const QList<Pending> pending = std::exchange(m_pending, {});
    for (const Pending &p : pending) {
        const QJSValue result = p.argument.isUndefined() ? p.function.call() : p.function.call({p.argument});
        if (result.isError())
            qWarning("UiSupport.callLater: %s", qPrintable(result.toString()));
    }
}

#include "moc_ui_support.cpp"
