#include "presentation/utils/app_ui_mode_scope.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// Announces that some installed scope changed, so views below it read their mode again.
class ScopeHub final : public QObject {
    Q_OBJECT
public:
    static ScopeHub &instance()
    {
        static ScopeHub hub;
        return hub;
    }
signals:
    void scopesChanged();
};

// The next object up the view tree: the parent item, the window of a top item, else the parent.
const QObject *parentInTree(const QObject *object)
{
    if (const auto *item = qobject_cast<const QQuickItem *>(object)) {
        if (item->parentItem())
            return item->parentItem();
        return item->window();
    }
    return object->parent();
}

} // namespace

AppUiModeScope::AppUiModeScope(QObject *attachee)
    : QObject(attachee)
    , m_attachee(attachee)
{
    connect(&ScopeHub::instance(), &ScopeHub::scopesChanged, this, &AppUiModeScope::refresh);
    if (auto *item = qobject_cast<QQuickItem *>(attachee)) {
        connect(item, &QQuickItem::parentChanged, this, &AppUiModeScope::refresh);
        connect(item, &QQuickItem::windowChanged, this, &AppUiModeScope::refresh);
    }
    m_current = currentAppUiMode(attachee);
}

AppUiModeScope *AppUiModeScope::qmlAttachedProperties(QObject *object) { return new AppUiModeScope(object); }

void AppUiModeScope::setMode(AppUiMode mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    emit modeChanged();
    // A different mode reaches every view below; the same mode rebuilds nothing.
    emit ScopeHub::instance().scopesChanged();
}

void AppUiModeScope::refresh()
{
    const AppUiMode next = currentAppUiMode(m_attachee);
    if (next == m_current)
        return;
    m_current = next;
    emit currentChanged();
}

std::optional<AppUiMode> AppUiModeScope::maybeOf(const QObject *object)
{
    for (const QObject *at = object; at; at = parentInTree(at)) {
        const auto *scope = qobject_cast<const AppUiModeScope *>(
            qmlAttachedPropertiesObject<AppUiModeScope>(const_cast<QObject *>(at), /*create=*/false));
        if (scope && scope->isInstalled())
            return scope->m_mode;
    }
    return std::nullopt;
}

AppUiMode currentAppUiMode(const QObject *object)
{
    return AppUiModeScope::maybeOf(object).value_or(AppUiMode::Mobile);
}

bool isTvUiMode(const QObject *object) { return currentAppUiMode(object) == AppUiMode::Tv; }

#include "app_ui_mode_scope.moc"

#include "moc_app_ui_mode_scope.cpp"
