/*
 * Runs a piece of QML in a real window and lets a test find its items, send keys and take
 * pictures. The constructor prepares the engine, creates the root item, hands it to the view and
 * waits for the window to be exposed, so the lookups and key calls work on a shown scene. When the
 * QML fails to load, the window stays hidden and root() is null. The destructor takes the scene
 * down in a fixed order, since view and root item are owned separately.
 */
#include "support/quick_test_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QQmlIncubationController>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTest>

QuickTestHost::QuickTestHost(const QByteArray &qml, QSize size)
    : QuickTestHost(qml, size, {})
{}

QuickTestHost::QuickTestHost(const QByteArray &qml, QSize size, const std::function<void(QQmlEngine &)> &prepare)
    : m_view(std::make_unique<QQuickView>())
{
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->resize(size);
    m_view->engine()->addImportPath(QStringLiteral("qrc:/"));
    if (prepare)
        prepare(*m_view->engine());
    QQmlComponent component(m_view->engine());
    // The URL is only the base for relative paths and the name in error messages; the source comes
    // from `qml`.
    component.setData(qml, QUrl(QStringLiteral("qrc:/test/Host.qml")));
    if (component.isError()) {
        qWarning().noquote() << component.errorString();
        return;
    }
    auto *item = qobject_cast<QQuickItem *>(component.create());
    if (!item) {
        qWarning().noquote() << component.errorString();
        return;
    }
    m_view->setContent(QUrl(), nullptr, item);
    m_view->show();
    m_view->requestActivate();
    (void)QTest::qWaitForWindowExposed(m_view.get());
    QCoreApplication::processEvents();
}

QuickTestHost::~QuickTestHost()
{
    // Objects still being created asynchronously (loaders, list delegates) when the engine goes
    // leave Qt's incubation in a state that can crash this process later: let them finish first.
    if (QQmlIncubationController *incubation = m_view->engine()->incubationController()) {
        QElapsedTimer waited;
        waited.start();
        // Incubation advances through the event loop; the limit of 5 seconds keeps an object that
        // does not finish from hanging the test run.
        while (incubation->incubatingObjectCount() > 0 && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The view does not own a root item handed to setContent().
    QPointer<QQuickItem> rootItem = root();
    m_view.reset();
    delete rootItem.data();
}

QQuickItem *QuickTestHost::root() const { return m_view->rootObject(); }

QString QuickTestHost::errors() const
{
    QStringList lines;
    for (const auto &error : m_view->errors())
        lines << error.toString();
    return lines.join(u'\n');
}

namespace {
// Depth first: for each child its own name, then its QObject descendants, then its visual ones,
// because the two trees can differ. The first match wins when names repeat.
QQuickItem *findVisualChild(QQuickItem *parent, const QString &objectName)
{
    for (QQuickItem *child : parent->childItems()) {
        if (child->objectName() == objectName)
            return child;
        if (auto *found = child->findChild<QQuickItem *>(objectName))
            return found;
        if (auto *found = findVisualChild(child, objectName))
            return found;
    }
    return nullptr;
}
} // namespace

QQuickItem *QuickTestHost::item(const QString &objectName) const
{
    if (!root())
        return nullptr;
    if (root()->objectName() == objectName)
        return root();
    if (auto *found = root()->findChild<QQuickItem *>(objectName))
        return found;
    // Popups live under the window's overlay, outside the root item; a popup's item is no
    // QObject child of anything, so the visual tree is searched too.
    if (auto *found = m_view->contentItem()->findChild<QQuickItem *>(objectName))
        return found;
    return findVisualChild(m_view->contentItem(), objectName);
}

QQuickItem *QuickTestHost::focused() const { return m_view->activeFocusItem(); }

QString QuickTestHost::focusedName() const
{
    // Focus often sits on an unnamed inner item, so the nearest named ancestor answers: an unnamed
    // input inside an item called "search" gives "search".
    for (QQuickItem *it = focused(); it; it = it->parentItem()) {
        if (!it->objectName().isEmpty())
            return it->objectName();
    }
    return {};
}

void QuickTestHost::press(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, const QString &text)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text, autoRepeat);
    // sendEvent() delivers before it returns, so a test can check the direct effects of the key on
    // its next line.
    QCoreApplication::sendEvent(m_view.get(), &event);
}

void QuickTestHost::release(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    QKeyEvent event(QEvent::KeyRelease, key, modifiers, QString(), autoRepeat);
    QCoreApplication::sendEvent(m_view.get(), &event);
}

void QuickTestHost::key(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    press(key, modifiers, false, text);
    release(key, modifiers, false);
}

QImage QuickTestHost::screenshot(const QString &name) const
{
    QImage picture = m_view->grabWindow();
    const QString dir = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
    if (!dir.isEmpty() && QDir().mkpath(dir))
        picture.save(QDir(dir).filePath(name + QStringLiteral(".png")));
    return picture;
}
