#pragma once

// The whole application over a root scope whose stores live in memory (or in files of a profile
// folder, as the application keeps them) and whose Xtream provider is a scripted local server;
// virtual time for every delay.

#include "platform/async/clock.h"
#include "platform/state/provider_container.h"
#include "platform/store/encrypted_file_secure_storage.h"
#include "platform/store/memory_preferences_store.h"
#include "platform/store/memory_secure_storage.h"
#include "platform/store/secure_key_backend.h"
#include "platform/store/settings_preferences_store.h"
#include "presentation/screens/app_root/app_shell.h"
#include "support/scripted_http_server.h"

#include "domain/usecases/authenticate_user.h"
#include "presentation/controllers/app_ui_mode_providers.h"
#include "presentation/controllers/preferences_store_provider.h"
#include "presentation/controllers/providers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QImage>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QTest>

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <functional>
#include <memory>

namespace AppWalk {

inline const QString kUser = QStringLiteral("demo");
inline const QString kPassword = QStringLiteral("s3cret");

// The provider's player API: login, two movie categories with movies, one series category.

class Fixture {
public:
    Fixture();
    // The stores are files in `profileFolder`: each start opens them anew, as a new run of the
    // application would (preferences() is then not to be used).
    explicit Fixture(const QString &profileFolder);
    ~Fixture();

    // Signs the account in once through a scope of its own, so the application finds it saved.
    // Signs in once on `baseUrl` (the fixture's server when empty), which saves the account.
    void seedAccount(const QString &baseUrl = {});
    void seedMode(const QString &code);
    void seedLanguage(const QString &code);

    // Starts the application: a new root scope over the same stores, the views, the window.
    bool start(QSize size);
    void stop();

    [[nodiscard]] QQuickWindow *window() const { return m_shell ? m_shell->window() : nullptr; }
    [[nodiscard]] ProviderContainer *container() const { return m_container.get(); }
    [[nodiscard]] QQuickItem *item(const QString &objectName) const;
    // The item is there, visible with its ancestors, and not empty.
    [[nodiscard]] bool shows(const QString &objectName) const;
    [[nodiscard]] QString focusedName() const;

    // Runs the event loop and virtual time (50 ms a step) until `done` or the budget ends.
    bool runUntil(const std::function<bool()> &done, std::chrono::milliseconds budget = std::chrono::seconds(60));
    void run(std::chrono::milliseconds duration);
    // Lets a long stretch pass in one-second steps, for where no reply or key is on its way
    // (each step still fires the timers due within it in order).
    void runIdle(std::chrono::milliseconds duration);
    // While video plays: libmpv runs in real time, so virtual time follows the real one (in
    // 20 ms turns) until `done` or `budget` of real time ends.
    bool runRealTime(const std::function<bool()> &done, std::chrono::milliseconds budget = std::chrono::seconds(30));

    void key(int key);
    // An arrow that only moves focus: one turn of the loop is enough for it to land.
    void arrow(int key);
    void click(QQuickItem *item);
    // The window shows a picture (not one flat colour) without running virtual time.
    bool firstFrameDrawn();
    // Saves the window's picture under ORVANE_SCREENSHOT_DIR (when set); false for a black frame.
    bool screenshot(const QString &name);

    [[nodiscard]] TestSupport::ScriptedHttpServer &server() { return m_server; }
    [[nodiscard]] MemoryPreferencesStore &preferences() { return *m_memoryPreferences; }
    [[nodiscard]] VirtualClock &clock() { return m_clock; }

private:
    void openProfile();

    VirtualClock m_clock;
    std::unique_ptr<ClockOverride> m_useClock;
    TestSupport::ScriptedHttpServer m_server;
    QString m_profileFolder;
    std::shared_ptr<SecureStorage> m_secure;
    std::shared_ptr<PreferencesStore> m_preferences;
    std::shared_ptr<MemoryPreferencesStore> m_memoryPreferences;
    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<AppShell> m_shell;
};

inline std::optional<TestSupport::ScriptedResponse> answerPlayerApi(const TestSupport::RecordedRequest &request)
{
    using TestSupport::ScriptedResponse;
    if (request.path != QLatin1String("/player_api.php"))
        return std::nullopt;
    if (request.query.queryItemValue(QStringLiteral("username")) != kUser
        || request.query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded) != kPassword)
        return ScriptedResponse::json("{\"user_info\":{\"auth\":0}}");
    const QString action = request.query.queryItemValue(QStringLiteral("action"));
    if (action.isEmpty())
        return ScriptedResponse::json("{\"user_info\":{\"auth\":1,\"status\":\"Active\",\"exp_date\":\"1900000000\","
                                      "\"max_connections\":\"2\",\"is_trial\":\"0\"},\"server_info\":{}}");
    if (action == QLatin1String("get_vod_categories"))
        return ScriptedResponse::json("[{\"category_id\":\"1\",\"category_name\":\"Action\"},"
                                      "{\"category_id\":\"2\",\"category_name\":\"Drama\"}]");
    if (action == QLatin1String("get_vod_streams"))
        return ScriptedResponse::json(
            "[{\"stream_id\":11,\"name\":\"First\",\"container_extension\":\"mkv\",\"category_id\":\"1\"},"
            "{\"stream_id\":12,\"name\":\"Second\",\"container_extension\":\"mp4\",\"category_id\":\"2\"}]");
    if (action == QLatin1String("get_series_categories"))
        return ScriptedResponse::json("[{\"category_id\":\"7\",\"category_name\":\"Kids\"}]");
    if (action == QLatin1String("get_series"))
        return ScriptedResponse::json("[{\"series_id\":5,\"name\":\"Show\",\"category_id\":\"7\"}]");
    return ScriptedResponse::json("[]");
}

// Pages made by a navigator have no object parent: search the visual tree.
// With `visibleOnly`, hidden items and their children are passed over.
inline QQuickItem *findItemNamed(QQuickItem *item, const QString &name, bool visibleOnly = false)
{
    if (!item || (visibleOnly && !item->isVisible()))
        return nullptr;
    if (item->objectName() == name)
        return item;
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItemNamed(child, name, visibleOnly))
            return found;
    }
    return nullptr;
}

inline Fixture::Fixture()
    : m_secure(std::make_shared<MemorySecureStorage>())
    , m_memoryPreferences(std::make_shared<MemoryPreferencesStore>())
{
    m_preferences = m_memoryPreferences;
    QStandardPaths::setTestModeEnabled(true);
    m_server.setHandler(answerPlayerApi);
    m_useClock = std::make_unique<ClockOverride>(m_clock);
    m_server.setClock(&m_clock);
}

inline Fixture::Fixture(const QString &profileFolder)
    : m_profileFolder(profileFolder)
{
    QStandardPaths::setTestModeEnabled(true);
    m_server.setHandler(answerPlayerApi);
    m_useClock = std::make_unique<ClockOverride>(m_clock);
    m_server.setClock(&m_clock);
    openProfile();
}

inline void Fixture::openProfile()
{
    if (m_profileFolder.isEmpty())
        return;
    const QDir folder(m_profileFolder);
    m_secure = std::make_shared<EncryptedFileSecureStorage>(
        m_profileFolder, nullptr,
        std::make_shared<FileSecureKeyBackend>(folder.filePath(EncryptedFileSecureStorage::keyFileName())));
    m_preferences = std::make_shared<SettingsPreferencesStore>(folder.filePath(QStringLiteral("preferences.ini")));
}

inline Fixture::~Fixture()
{
    stop();
    m_useClock.reset();
}

inline void Fixture::seedAccount(const QString &baseUrl)
{
    ProviderContainer seeding;
    seeding.overrideWithValue(secureStorageProvider, std::shared_ptr<SecureStorage>(m_secure));
    seeding.overrideWithValue(preferencesStoreProvider, std::shared_ptr<PreferencesStore>(m_preferences));
    const AuthCredentials credentials{baseUrl.isEmpty() ? m_server.baseUrl() : baseUrl, kUser, kPassword};
    auto login = seeding.read(authenticateUserUseCaseProvider)->call(credentials);
    bool done = false;
    auto finish = [](QCoro::Task<AuthSession> task, bool *flag) -> QCoro::Task<> {
        (void)co_await std::move(task);
        *flag = true;
    };
    QCoro::Task<> waiting = finish(std::move(login), &done);
    runUntil([&] { return done; }, std::chrono::seconds(30));
}

inline void Fixture::seedMode(const QString &code)
{
    QVariantMap values = m_memoryPreferences->values();
    values.insert(QStringLiteral("app_ui_mode_v1"), code);
    m_memoryPreferences->setValues(values);
}

inline void Fixture::seedLanguage(const QString &code)
{
    bool done = false;
    auto finish = [](QCoro::Task<> task, bool *flag) -> QCoro::Task<> {
        co_await std::move(task);
        *flag = true;
    };
    QCoro::Task<> waiting = finish(m_secure->write(QStringLiteral("app_language"), code), &done);
    runUntil([&] { return done; }, std::chrono::seconds(5));
}

inline bool Fixture::start(QSize size)
{
    openProfile();
    m_container = std::make_unique<ProviderContainer>();
    m_container->overrideWithValue(secureStorageProvider, std::shared_ptr<SecureStorage>(m_secure));
    m_container->overrideWithValue(preferencesStoreProvider, std::shared_ptr<PreferencesStore>(m_preferences));
    const std::shared_ptr<PreferencesStore> preferences = m_preferences;
    m_container->overrideWithValue(appUiModeStorageProvider,
                                   std::make_shared<const AppUiModeStorage>(
                                       [preferences]() -> std::shared_ptr<PreferencesStore> { return preferences; }));
    ProviderContainer::setRoot(m_container.get());
    m_shell = std::make_unique<AppShell>(*m_container);
    if (!m_shell->load())
        return false;
    QQuickWindow *w = window();
    w->resize(size);
    w->show();
    w->requestActivate();
    return QTest::qWaitForWindowExposed(w);
}

inline void Fixture::stop()
{
    m_shell.reset();
    ProviderContainer::setRoot(nullptr);
    m_container.reset();
}

inline QQuickItem *Fixture::item(const QString &objectName) const
{
    QQuickWindow *w = window();
    if (!w)
        return nullptr;
    // A list keeps hidden delegates for reuse under the same names: the visible one first.
    QQuickItem *visible = findItemNamed(w->contentItem(), objectName, true);
    return visible ? visible : findItemNamed(w->contentItem(), objectName);
}

inline bool Fixture::shows(const QString &objectName) const
{
    QQuickItem *it = item(objectName);
    return it && it->isVisible() && it->width() > 0 && it->height() > 0;
}

inline QString Fixture::focusedName() const
{
    QQuickWindow *w = window();
    for (QQuickItem *it = w ? w->activeFocusItem() : nullptr; it; it = it->parentItem()) {
        if (!it->objectName().isEmpty())
            return it->objectName();
    }
    return {};
}

inline bool Fixture::runUntil(const std::function<bool()> &done, std::chrono::milliseconds budget)
{
    for (std::chrono::milliseconds spent{0}; spent <= budget; spent += std::chrono::milliseconds(50)) {
        // Real sockets need real event-loop turns (10 ms for every 50 virtual ones, so a
        // local reply always beats the virtual time-outs); timers run on virtual time.
        // Between turns the thread sleeps briefly instead of spinning, so that idle stretches
        // of virtual time cost next to no CPU.
        QElapsedTimer turn;
        turn.start();
        while (turn.elapsed() < 10) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(500);
        }
        if (done())
            return true;
        m_clock.advance(std::chrono::milliseconds(50));
    }
    return done();
}

inline void Fixture::run(std::chrono::milliseconds duration)
{
    (void)runUntil([] { return false; }, duration);
}

inline void Fixture::runIdle(std::chrono::milliseconds duration)
{
    for (std::chrono::milliseconds spent{0}; spent < duration; spent += std::chrono::seconds(1)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        m_clock.advance(std::chrono::seconds(1));
    }
    run(std::chrono::milliseconds(100));
}

inline bool Fixture::runRealTime(const std::function<bool()> &done, std::chrono::milliseconds budget)
{
    QElapsedTimer real;
    real.start();
    QElapsedTimer turn;
    turn.start();
    while (!done()) {
        if (real.elapsed() > budget.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(2000);
        if (turn.elapsed() >= 20) {
            m_clock.advance(std::chrono::milliseconds(turn.restart()));
        }
    }
    return true;
}

namespace detail {
// A press and a release. Remote keys without a character (Back, Info, the media keys) go to the
// window as plain key events: QTest's key clicks take only keys it can spell.
inline void click(QQuickWindow *window, int key)
{
    if (key < Qt::Key_Back || key > Qt::Key_unknown) {
        QTest::keyClick(window, Qt::Key(key));
        return;
    }
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
}
} // namespace detail

inline void Fixture::key(int key)
{
    detail::click(window(), key);
    run(std::chrono::milliseconds(300));
}

inline void Fixture::arrow(int key)
{
    detail::click(window(), key);
    run(std::chrono::milliseconds(50));
}

inline void Fixture::click(QQuickItem *target)
{
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    run(std::chrono::milliseconds(300));
}

namespace detail {
inline bool isPicture(const QImage &picture)
{
    const QRgb first = picture.pixel(0, 0);
    for (int y = 0; y < picture.height(); y += 7) {
        for (int x = 0; x < picture.width(); x += 7) {
            if (picture.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}
} // namespace detail

inline bool Fixture::firstFrameDrawn() { return detail::isPicture(window()->grabWindow()); }

inline bool Fixture::screenshot(const QString &name)
{
    run(std::chrono::milliseconds(400));
    const QImage picture = window()->grabWindow();
    const QString folder = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        picture.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
    return detail::isPicture(picture);
}

} // namespace AppWalk
