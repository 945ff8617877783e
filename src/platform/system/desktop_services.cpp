/*
 * Answers clipboard, locale, keyboard and quit requests by asking Qt at the moment of each call,
 * with nothing cached between calls.
 */
#include "platform/system/desktop_services.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QMetaObject>

QCoro::Task<std::optional<QString>> SystemClipboardService::readText()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        co_return std::nullopt;
    }
    const QString text = clipboard->text(QClipboard::Clipboard);
    // Null means no text and becomes none; a string that is empty but not null is returned as
    // text.
    if (text.isNull()) {
        co_return std::nullopt;
    }
    co_return text;
}

QCoro::Task<std::optional<QString>> FakeClipboardService::readText()
{
    // A copy: QCoro's co_return of an lvalue member would move it out.
    std::optional<QString> text = m_text;
    co_return text;
}

QStringList SystemLocaleService::preferredLocales() const
{
    QStringList locales = QLocale::system().uiLanguages();
    // Keeps the list from being empty when the system reports no languages, by falling back to the
    // system locale's own name.
    if (locales.isEmpty()) {
        locales << QLocale::system().bcp47Name();
    }
    return locales;
}

Qt::KeyboardModifiers SystemModifierKeyState::modifiers() const { return QGuiApplication::queryKeyboardModifiers(); }

void SystemApplicationCloser::closeApplication()
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}
