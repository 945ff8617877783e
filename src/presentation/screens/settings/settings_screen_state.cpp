/*
 * Holds what the settings screen shows and runs its actions. Provider subscriptions feed
 * followAuth() and followAccounts(), which copy the session and the saved accounts into members
 * and emit change signals. Actions go the other way: a plain method checks its arguments and
 * starts a coroutine detached, which may first ask the user something and then hands its steps to
 * runBusy(). That method raises the action's flag, awaits the steps, shows the message they return
 * and lowers the flag. A coroutine may outlive the screen, so after an await members are touched
 * only while the LifetimeToken is still current.
 */
#include "presentation/screens/settings/settings_screen_state.h"

#include "core/errors/app_exception.h"
#include "domain/usecases/clear_cache.h"
#include "domain/usecases/get_saved_accounts.h"
#include "performance/image_cache_policy.h"
#include "platform/async/start_detached.h"
#include "platform/async/when_all.h"
#include "presentation/controllers/app_ui_mode_providers.h"
#include "presentation/controllers/auth_providers.h"
#include "presentation/controllers/language_providers.h"
#include "presentation/controllers/library_providers.h"
#include "presentation/controllers/live_tv_controller.h"
#include "presentation/controllers/providers.h"
#include "presentation/screens/settings/add_account_dialog_state.h"
#include "presentation/services/recent_watch_storage.h"
#include "presentation/utils/account_texts.h"

#include <QPixmapCache>
#include <QQuickItem>

#include <algorithm>
#include <array>
#include <exception>

namespace {
// Labels, current index and choice all work with positions in this array, so its order is the
// order on screen. A language added here appears in all three; the size in the type must grow with
// it.
constexpr std::array<AppLanguage, 7> settingsLanguages{AppLanguage::en, AppLanguage::fr, AppLanguage::ar,
                                                       AppLanguage::de, AppLanguage::es, AppLanguage::it,
                                                       AppLanguage::pt};

QString settingsText(const TranslationMap &map, const char *key, const char *fallback)
{
    return lookupTranslation(map, QString::fromUtf8(key), QString::fromUtf8(fallback));
}

QCoro::Task<bool> confirmOver(QPointer<QQuickItem> context, ConfirmDialogRequest request)
{
    // An item destroyed before the question could be shown counts as a refusal, so nothing is
    // cleared or removed without an answer.
    if (!context)
        co_return false;
    QCoro::Task<bool> asking = showConfirmDialog(context.data(), std::move(request));
    co_return co_await std::move(asking);
}
} // namespace

namespace SettingsLayout {
// Needs a landscape TV viewport at least 900 wide: 1280 by 720 gives two columns, 720 by 1280
// gives one, and so does 899 by 500.
bool useTwoColumns(bool tv, double width, double height) { return tv && width > height && width >= 900; }

double pagePadding(bool tv, bool twoColumns)
{
    if (twoColumns)
        return 22;
    return tv ? 20 : 16;
}

// A width of 1000 gives 956. Below 364 the floor takes over: 300 gives 320, which is wider than
// the page itself.
double contentWidth(double width) { return std::max(320.0, width - 44); }

double gridChildWidth(double totalWidth, int columns, double spacing)
{
    if (columns <= 1)
        return totalWidth;
    // There is one gap fewer than there are columns: 1000 wide with 3 columns and a spacing of 20
    // leaves 960, so each child gets 320. The early return above also keeps a column count of zero
    // out of the division.
    return (totalWidth - spacing * (columns - 1)) / columns;
}

double actionWidth(bool tv, int count, double width)
{
    // Two buttons share a row with 10 between them: a width of 500 gives 245 each, while 1000
    // would give 495 and is capped at 420. A single action, a narrow page or a non-TV layout gets
    // the full width.
    if (tv && count >= 2 && width >= 360)
        return std::clamp((width - 10) / 2, 150.0, 420.0);
    return width;
}

// Scrolls down just far enough to show the item's bottom edge, and never up. With the item at 700
// and 100 high, content at 200, a viewport of 500 and content 1000 high, the bottom is 800, past
// the visible 700, so the new offset is 300.
double revealBottomOffset(double itemY, double itemHeight, double contentY, double viewportHeight, double contentHeight)
{
    const double bottom = itemY + itemHeight;
    if (bottom <= contentY + viewportHeight)
        return contentY;
    // The inner max keeps the upper bound from dropping below contentY, which happens when the
    // content is shorter than the viewport. std::clamp has undefined behaviour when its bounds are
    // reversed.
    return std::clamp(bottom - viewportHeight, contentY, std::max(contentY, contentHeight - viewportHeight));
}
} // namespace SettingsLayout

bool isActiveAccountStatus(const QString &status)
{
    const QString text = status.trimmed().toLower();
    if (text.isEmpty())
        return false;
    // The refusing words must be tested before the accepting ones, because "inactive" contains
    // "active". So " Active " passes, "Inactive" does not, and a status with none of these words
    // counts as not active.
    for (const char *word : {"inactive", "expired", "disabled", "banned", "denied"}) {
        if (text.contains(QLatin1String(word)))
            return false;
    }
    return text.contains(QLatin1String("active")) || text.contains(QLatin1String("actif"));
}

SettingsScreenState::SettingsScreenState(QObject *parent)
    : SettingsScreenState(ProviderContainer::root(), parent)
{}

SettingsScreenState::SettingsScreenState(ProviderContainer *container, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_accounts(this)
{
    // Without a container the object stays inert: no subscriptions are made, and the methods that
    // need one return early or give a default.
    if (!m_container)
        return;
    // The callbacks ignore the value they are given and read the provider again, so a notification
    // and the first fill below take the same path.
    m_authSubscription = m_container->listen(authControllerProvider,
                                             [this](const AsyncValue<std::optional<AuthSession>> &) { followAuth(); });
    m_accountsSubscription = m_container->listen(
        savedAccountsProvider, [this](const AsyncValue<QList<AuthCredentials>> &) { followAccounts(); });
    // Account subtitles contain translated words, so a new language means building the rows again
    // as well as announcing the changed preference.
    m_languageSubscription = m_container->listen(languageProvider, [this](const AppLanguage &) {
        followAccounts();
        emit preferencesChanged();
    });
    m_modeSubscription =
        m_container->listen(appUiModeProvider, [this](const AppUiModeState &) { emit preferencesChanged(); });
    // One call fills both halves of the screen, since followAuth() ends by running
    // followAccounts().
    followAuth();
}

// Coroutines started from here may still be suspended. Disposing the guard makes their tokens
// stale, which is how they know to leave the members alone.
SettingsScreenState::~SettingsScreenState() { m_guard.dispose(); }

void SettingsScreenState::setTvMode(bool tv)
{
    if (tv == m_tvMode)
        return;
    m_tvMode = tv;
    // Leaving TV mode arms the focus bootstrap again, so the next entry into TV mode can take it
    // once more.
    if (!tv)
        m_focusBootstrapped = false;
    emit layoutChanged();
}

void SettingsScreenState::setViewportSize(QSizeF size)
{
    if (size == m_viewport)
        return;
    m_viewport = size;
    emit layoutChanged();
}

bool SettingsScreenState::twoColumns() const
{
    return SettingsLayout::useTwoColumns(m_tvMode, m_viewport.width(), m_viewport.height());
}

double SettingsScreenState::pagePadding() const { return SettingsLayout::pagePadding(m_tvMode, twoColumns()); }

// Answers true once per stay in TV mode, and asking uses it up: the caller that gets true has to
// place the initial focus, and later calls get false until TV mode has been left.
bool SettingsScreenState::takeFocusBootstrap()
{
    if (!m_tvMode) {
        m_focusBootstrapped = false;
        return false;
    }
    if (m_focusBootstrapped)
        return false;
    m_focusBootstrapped = true;
    return true;
}

bool SettingsScreenState::isAuthLoading() const
{
    return m_container && m_container->read(authControllerProvider).isLoading();
}

bool SettingsScreenState::isBusy() const
{
    // Switching, adding or removing an account and the two confirmed clears refuse to start while
    // this holds. Reloading and clearing the cache look only at their own flag.
    return m_reloadingData || m_clearingCache || m_clearingRecentlyWatched || m_clearingFavorites || m_switchingAccount
           || m_removingAccount || m_addingAccount || isAuthLoading();
}

// Returns a reference so that setFlag() can compare and write through one lookup. The last case
// leaves the switch and is served by the final return, which gives every path a reference to
// return.
bool &SettingsScreenState::flag(Flag which)
{
    switch (which) {
    case Flag::ReloadingData: return m_reloadingData;
    case Flag::ClearingCache: return m_clearingCache;
    case Flag::ClearingRecentlyWatched: return m_clearingRecentlyWatched;
    case Flag::ClearingFavorites: return m_clearingFavorites;
    case Flag::SwitchingAccount: return m_switchingAccount;
    case Flag::RemovingAccount: return m_removingAccount;
    case Flag::AddingAccount: break;
    }
    return m_addingAccount;
}

void SettingsScreenState::setFlag(Flag which, bool on)
{
    bool &value = flag(which);
    // Listeners hear of real changes only. The flags are plain booleans and do not count, so an
    // action must not be started twice; the run methods check for that.
    if (value == on)
        return;
    value = on;
    emit busyChanged();
}

// Actions take this map when they start and keep it through their awaits, so the closing message
// uses the texts fetched at the beginning. As in the dialog, a failing provider gives a null map
// instead of an exception.
TranslationMap SettingsScreenState::translations() const
{
    if (!m_container)
        return nullptr;
    try {
        return m_container->read(translationsProvider);
    } catch (...) {
        return nullptr;
    }
}

void SettingsScreenState::showMessage(const QString &text) { m_snackBars.show(text); }

std::optional<AuthCredentials> SettingsScreenState::signedInAccount() const
{
    if (!m_session)
        return std::nullopt;
    return m_session->credentials;
}

bool SettingsScreenState::isSignedIn(const AuthCredentials &account) const
{
    const std::optional<AuthCredentials> active = signedInAccount();
    return active && account.isSameAccount(*active);
}

void SettingsScreenState::followAuth()
{
    if (!m_container)
        return;
    const auto value = m_container->read(authControllerProvider);
    // While loading the previous session stays on screen.
    if (!value.isLoading()) {
        // There are two levels of absence: no value at all gives a null pointer, and a value can
        // itself be an empty optional for nobody signed in. Both end as no session, and so does an
        // error.
        const std::optional<AuthSession> *session = value.hasError() ? nullptr : value.value();
        m_session = session ? *session : std::nullopt;
    }
    emit sessionChanged();
    // isBusy() includes the loading state of authentication, so it may have changed here although
    // no flag was touched.
    emit busyChanged();
    // Which row is active and which expiry date it shows both depend on the session, so the rows
    // are rebuilt after it.
    followAccounts();
}

void SettingsScreenState::followAccounts()
{
    if (!m_container)
        return;
    const auto value = m_container->read(savedAccountsProvider);
    // The error is tested first, so a failed load shows as failed whatever value might come with
    // it. With neither error nor value the list is still loading.
    if (value.hasError()) {
        m_accountsStatus = AccountsStatus::Failed;
        m_accountsError = userMessageFor(value.error());
    } else if (const QList<AuthCredentials> *list = value.value()) {
        const TranslationMap map = translations();
        const QString label = settingsText(map, "end_at", "End Date") + QStringLiteral(": ");
        const QString none = settingsText(map, "not_provided", "Not provided");
        // These two lists run parallel to the account list, one entry per account in the same
        // order, because the model receives all three together.
        QList<bool> active;
        QStringList subtitles;
        for (const AuthCredentials &account : *list) {
            // True only when a session exists, which is what makes the dereferences of m_session
            // below valid. The expiry date comes from that session, so the other accounts get the
            // "Not provided" text.
            const bool signedIn = isSignedIn(account);
            active.append(signedIn);
            // The date in an isolate keeps its order inside right-to-left text.
            subtitles.append(label
                             + (signedIn && m_session->expDate
                                    ? QChar(0x2066) + formatCompactDateTime(*m_session->expDate) + QChar(0x2069)
                                    : none));
        }
        m_accounts.setAccounts(*list, std::move(active), std::move(subtitles));
        // An empty list that has loaded gets its own status, so the screen can tell having no
        // accounts from still waiting for them.
        m_accountsStatus = list->isEmpty() ? AccountsStatus::Empty : AccountsStatus::Accounts;
        m_accountsError.clear();
    } else {
        m_accountsStatus = AccountsStatus::Loading;
        m_accountsError.clear();
    }
    emit accountsChanged();
}

QString SettingsScreenState::sessionUsername() const { return m_session ? m_session->credentials.username : QString(); }

QString SettingsScreenState::sessionStatus() const { return m_session ? m_session->status : QString(); }

bool SettingsScreenState::isSessionActive() const { return m_session && isActiveAccountStatus(m_session->status); }

QString SettingsScreenState::sessionExpiry() const
{
    // A missing session and a session without a date both fall through to the same text.
    if (m_session && m_session->expDate)
        return formatCompactDateTime(*m_session->expDate);
    return settingsText(translations(), "not_provided", "Not provided");
}

QString SettingsScreenState::sessionConnections() const
{
    if (!m_session)
        return {};
    // Either count may be unknown on its own: 1 of 3 reads "1 / 3", and an unknown current count
    // reads "- / 3". Without a session the whole text is empty.
    const auto part = [](const std::optional<int> &count) {
        return count ? QString::number(*count) : QStringLiteral("-");
    };
    return part(m_session->activeConnections) + QStringLiteral(" / ") + part(m_session->maxConnections);
}

QStringList SettingsScreenState::languageLabels() const
{
    QStringList labels;
    for (const AppLanguage language : settingsLanguages)
        labels.append(appLanguageLabel(language));
    return labels;
}

int SettingsScreenState::languageIndex() const
{
    if (!m_container)
        return 0;
    const AppLanguage current = m_container->read(languageProvider);
    const auto *it = std::find(settingsLanguages.begin(), settingsLanguages.end(), current);
    // A current language that is not in the offered list is shown as the first entry; the language
    // itself is not changed.
    return it == settingsLanguages.end() ? 0 : int(it - settingsLanguages.begin());
}

int SettingsScreenState::modeIndex() const
{
    if (!m_container)
        return 0;
    // Position 0 stands for TV and 1 for mobile, and chooseMode() maps them back the same way, so
    // the two must change together.
    return m_container->read(appUiModeProvider).effectiveMode() == AppUiMode::Mobile ? 1 : 0;
}

void SettingsScreenState::chooseLanguage(int index)
{
    // An index of -1, as a list without a selection may give, is ignored. The check also keeps
    // at() below from throwing.
    if (!m_container || index < 0 || index >= int(settingsLanguages.size()))
        return;
    LanguageController *languages = m_container->notifier(languageProvider);
    // The choice is not stored here. It comes back through the language subscription, which
    // rebuilds the account rows and emits preferencesChanged().
    startDetached(languages->setLanguage(settingsLanguages.at(std::size_t(index))), u"SettingsScreen", u"setLanguage");
}

void SettingsScreenState::chooseMode(int index)
{
    if (!m_container || index < 0 || index > 1)
        return;
    AppUiModeController *modes = m_container->notifier(appUiModeProvider);
    startDetached(modes->setMode(index == 1 ? AppUiMode::Mobile : AppUiMode::Tv), u"SettingsScreen", u"setMode");
}

// The context is replaced on each call, but the two hooks are installed only when empty, so hooks
// set beforehand stay in place. The lambdas read m_context when they run and therefore open over
// the latest item.
void SettingsScreenState::useContext(QQuickItem *context)
{
    m_context = context;
    if (!m_confirm) {
        m_confirm = [this](ConfirmDialogRequest request) { return confirmOver(m_context, std::move(request)); };
    }
    if (!m_askAccount) {
        m_askAccount = [this]() { return askForAccount(m_context); };
    }
}

void SettingsScreenState::reloadData() { startDetached(runReloadData(), u"SettingsScreen", u"reload"); }

void SettingsScreenState::clearCache() { startDetached(runClearCache(), u"SettingsScreen", u"clear cache"); }

void SettingsScreenState::clearRecentlyWatched(QQuickItem *context)
{
    useContext(context);
    startDetached(runClearRecentlyWatched(), u"SettingsScreen", u"clear history");
}

void SettingsScreenState::clearFavorites(QQuickItem *context)
{
    useContext(context);
    startDetached(runClearFavorites(), u"SettingsScreen", u"clear favorites");
}

void SettingsScreenState::switchAccount(int row)
{
    // The account already in use is refused too, since there is nothing to switch to.
    if (row < 0 || row >= m_accounts.rowCount() || m_accounts.isActive(row) || isBusy())
        return;
    // The row is turned into credentials now and passed by value, so a list that changes later
    // cannot redirect the action to another account.
    startDetached(runSwitchAccount(m_accounts.accounts().at(row)), u"SettingsScreen", u"switch account");
}

void SettingsScreenState::removeAccount(int row, QQuickItem *context)
{
    // Unlike switching, this accepts the active account; removalPrompt() then words the question
    // as a warning.
    if (row < 0 || row >= m_accounts.rowCount() || isBusy())
        return;
    useContext(context);
    startDetached(runRemoveAccount(m_accounts.accounts().at(row)), u"SettingsScreen", u"remove account");
}

void SettingsScreenState::addAccount(QQuickItem *context)
{
    if (isBusy())
        return;
    useContext(context);
    startDetached(runAddAccount(), u"SettingsScreen", u"add account");
}

void SettingsScreenState::logout()
{
    if (!m_container || !canLogout())
        return;
    AuthController *auth = m_container->notifier(authControllerProvider);
    startDetached(auth->logout(), u"SettingsScreen", u"logout");
}

// The steps return a message to show, or nothing to end silently, and an exception they throw
// becomes a message too. The container must not be null, as it is dereferenced here; the callers
// check that first.
QCoro::Task<> SettingsScreenState::runBusy(Flag which, BusySteps steps)
{
    const LifetimeToken alive = m_guard.token();
    setFlag(which, true);
    std::optional<QString> message;
    try {
        // The steps may be a lambda that is itself a coroutine, and such a lambda reads its
        // captures through the closure object. Holding steps in this coroutine's frame until the
        // await ends keeps those captures alive, as well as the token passed by reference.
        QCoro::Task<std::optional<QString>> running = steps(*m_container, alive);
        message = co_await std::move(running);
    } catch (...) {
        message = userMessageFor(std::current_exception());
    }
    // Placed after the catch so that it covers a failure as well as a normal end: in both cases
    // the screen may have gone while the steps ran.
    if (!alive.isCurrent())
        co_return;
    if (message)
        showMessage(*message);
    setFlag(which, false);
}

namespace {

// What a switch to another account says: done, the controller's error, or the fallback.
QString switchOutcome(ProviderContainer &container, bool switched, QString done, QString fallback)
{
    if (switched)
        return done;
    // switchAccount() reports only success or not, so the reason for a failure is read from the
    // controller's state.
    if (const auto value = container.read(authControllerProvider); value.hasError())
        return userMessageFor(value.error());
    return fallback;
}

} // namespace

QCoro::Task<> SettingsScreenState::runReloadData()
{
    if (!m_container || m_reloadingData)
        co_return;
    QCoro::Task<> running = runBusy(
        Flag::ReloadingData,
        [map = translations()](ProviderContainer &container,
                               const LifetimeToken &alive) -> QCoro::Task<std::optional<QString>> {
            const auto auth = container.read(authControllerProvider);
            const std::optional<AuthSession> *session = auth.value();
            // Checks the pointer and then the optional behind it. Without a session there is
            // nothing to reload, and the cache is left as it is.
            if (!session || !*session)
                co_return settingsText(map, "no_active_account", "No active account.");
            QCoro::Task<> clearing = container.read(clearCacheUseCaseProvider)->call();
            // The clearing is awaited before anything is invalidated, so the new loads do not run
            // alongside it.
            co_await std::move(clearing);
            if (!alive.isCurrent())
                co_return std::nullopt;
            // Invalidated before the futures are requested below, so those wait for a new load
            // rather than a finished one. The two detail providers are dropped here without being
            // awaited.
            container.invalidate(allMoviesProvider);
            container.invalidate(movieDetailProvider);
            container.invalidate(allSeriesProvider);
            container.invalidate(seriesDetailProvider);
            // Held by a QPointer because the controller is looked at again after the await and may
            // have been destroyed by then.
            QPointer<LiveTvController> live = container.notifier(liveTvControllerProvider);
            // QCoro tasks begin running when they are called, so the five loads overlap and
            // whenAll() waits for the group.
            QCoro::Task<> liveLoad = live->loadCatalog(false);
            QCoro::Task<> moviesRefresh = container.notifier(moviesControllerProvider)->refresh();
            QCoro::Task<QList<MovieItem>> allMovies = container.future(allMoviesProvider);
            QCoro::Task<> seriesRefresh = container.notifier(seriesControllerProvider)->refresh();
            QCoro::Task<QList<SeriesItem>> allSeries = container.future(allSeriesProvider);
            auto all = whenAll(std::move(liveLoad), std::move(moviesRefresh), std::move(allMovies),
                               std::move(seriesRefresh), std::move(allSeries));
            (void)co_await std::move(all);
            if (!alive.isCurrent())
                co_return std::nullopt;
            // The live load and the two refreshes publish their failures as their own state:
            // read them back, so a failed reload never reads as a success.
            if (live && live->state().catalogErrorMessage && !live->state().catalogErrorMessage->isEmpty())
                co_return *live->state().catalogErrorMessage;
            // Only one message is shown, so the first failure in the order live, movies, series is
            // the one reported.
            if (const auto movies = container.read(moviesControllerProvider); movies.hasError())
                co_return userMessageFor(movies.error());
            if (const auto series = container.read(seriesControllerProvider); series.hasError())
                co_return userMessageFor(series.error());
            co_return settingsText(map, "xtream_data_reloaded", "Xtream data reloaded.");
        });
    co_await std::move(running);
}

// Works without a signed-in account and starts no loads itself. Where runReloadData() refreshes
// the movie and series controllers and waits, this one only invalidates them.
QCoro::Task<> SettingsScreenState::runClearCache()
{
    if (!m_container || m_clearingCache)
        co_return;
    QCoro::Task<> running = runBusy(
        Flag::ClearingCache,
        [map = translations()](ProviderContainer &container,
                               const LifetimeToken &alive) -> QCoro::Task<std::optional<QString>> {
            QCoro::Task<> clearing = container.read(clearCacheUseCaseProvider)->call();
            co_await std::move(clearing);
            if (!alive.isCurrent())
                co_return std::nullopt;
            // Pictures are kept outside the providers, in two caches shared by the whole
            // application. They are emptied before the invalidation, so a view that rebuilds
            // because of it does not find the old pictures.
            NetworkImageCache::instance().clear();
            QPixmapCache::clear();
            container.invalidate(moviesControllerProvider);
            container.invalidate(allMoviesProvider);
            container.invalidate(movieDetailProvider);
            container.invalidate(seriesControllerProvider);
            container.invalidate(allSeriesProvider);
            container.invalidate(seriesDetailProvider);
            co_return settingsText(map, "cache_cleared", "Cache cleared.");
        });
    co_await std::move(running);
}

QCoro::Task<> SettingsScreenState::runConfirmedClear(ConfirmDialogRequest request, Flag which, ClearSteps steps)
{
    // Tested before the dialog opens, so no question is asked that could not be acted on. The
    // action's flag goes up only after a yes, in runBusy(), and the screen is not marked busy by
    // the open question.
    if (!m_container || isBusy() || !m_confirm)
        co_return;
    const LifetimeToken alive = m_guard.token();
    QCoro::Task<bool> asking = m_confirm(std::move(request));
    const bool confirmed = co_await std::move(asking);
    if (!alive.isCurrent() || !confirmed)
        co_return;
    // Adapts the clearing steps, which always end with a message, to the form runBusy() expects,
    // where the message is optional. The steps are copied into the lambda, since it is the lambda
    // that runBusy() keeps.
    QCoro::Task<> running =
        runBusy(which, [steps, map = translations()](ProviderContainer &container,
                                                     const LifetimeToken &) -> QCoro::Task<std::optional<QString>> {
            QCoro::Task<QString> clearing = steps(container, map);
            co_return co_await std::move(clearing);
        });
    co_await std::move(running);
}

QCoro::Task<> SettingsScreenState::runClearRecentlyWatched()
{
    const TranslationMap map = translations();
    ConfirmDialogRequest request{
        settingsText(map, "clear_recently_watched", "Clear Recently Watched"),
        settingsText(map, "clear_recently_watched_confirm", "Remove all watched history from Movies and Series?"),
        settingsText(map, "clear", "Clear"), settingsText(map, "cancel", "Cancel")};
    QCoro::Task<> running = runConfirmedClear(
        std::move(request), Flag::ClearingRecentlyWatched,
        [](ProviderContainer &container, TranslationMap texts) -> QCoro::Task<QString> {
            // The history is cleared directly in its storage, so the two providers that show it
            // are invalidated by hand. runClearFavorites() goes through the favorites controller
            // and invalidates nothing itself.
            QCoro::Task<> clearing = container.read(recentWatchStorageProvider)->clearAll();
            co_await std::move(clearing);
            container.invalidate(recentMoviesProvider);
            container.invalidate(recentSeriesProvider);
            co_return settingsText(texts, "recently_watched_cleared", "Recently watched was cleared.");
        });
    co_await std::move(running);
}

QCoro::Task<> SettingsScreenState::runClearFavorites()
{
    const TranslationMap map = translations();
    // Live channel favourites go too: the question names them.
    ConfirmDialogRequest request{
        settingsText(map, "clear_favorites", "Clear Favorites"),
        settingsText(map, "clear_favorites_confirm", "Remove all favorites from Live TV, Movies and Series?"),
        settingsText(map, "clear", "Clear"), settingsText(map, "cancel", "Cancel")};
    QCoro::Task<> running = runConfirmedClear(
        std::move(request), Flag::ClearingFavorites,
        [](ProviderContainer &container, TranslationMap texts) -> QCoro::Task<QString> {
            QCoro::Task<> clearing = container.notifier(favoritesControllerProvider)->clearAll();
            co_await std::move(clearing);
            co_return settingsText(texts, "favorites_cleared", "Favorites were cleared.");
        });
    co_await std::move(running);
}

QCoro::Task<> SettingsScreenState::runSwitchAccount(AuthCredentials account)
{
    // The public method already checks isBusy(); this narrower check covers callers that start the
    // coroutine directly.
    if (!m_container || m_switchingAccount)
        co_return;
    QCoro::Task<> running = runBusy(
        Flag::SwitchingAccount,
        [map = translations(), account](ProviderContainer &container,
                                        const LifetimeToken &alive) -> QCoro::Task<std::optional<QString>> {
            QCoro::Task<bool> switching = container.notifier(authControllerProvider)->switchAccount(account);
            const bool switched = co_await std::move(switching);
            if (!alive.isCurrent())
                co_return std::nullopt;
            // The user name is needed after the await, which is why the account is captured by
            // value. A successful switch reads like "Switched to user1.", and otherwise
            // switchOutcome() picks the controller's error or the general text.
            co_return switchOutcome(container, switched,
                                    settingsText(map, "switched_to_account", "Switched to") + QLatin1Char(' ')
                                        + account.username + QLatin1Char('.'),
                                    settingsText(map, "unable_switch_account", "Unable to switch account."));
        });
    co_await std::move(running);
}

QString SettingsScreenState::removalPrompt(const AuthCredentials &account) const
{
    const TranslationMap map = translations();
    // The row can be negative when the list does not hold the account; the plain user name then
    // stands in for the model's label, giving for example "Remove user1?".
    const int row = m_accounts.rowOf(account);
    const QString label = row >= 0 ? m_accounts.sentenceLabel(row) : account.username;
    if (isSignedIn(account))
        return settingsText(map, "remove_active_account_warning", "You are removing the active account:")
               + QStringLiteral("\n\n") + label + QStringLiteral("\n\n")
               + settingsText(map, "remove_active_account_effect",
                              "The app will switch to another saved account if available, or return to login.");
    return settingsText(map, "remove_account_prompt", "Remove") + QLatin1Char(' ') + label + QLatin1Char('?');
}

QCoro::Task<> SettingsScreenState::runRemoveAccount(AuthCredentials account)
{
    if (!m_container || m_removingAccount || !m_confirm)
        co_return;
    // Two tokens are in play: this one guards the time the question is open, and the one that
    // runBusy() passes to the steps guards the removal itself.
    const LifetimeToken alive = m_guard.token();
    const TranslationMap map = translations();
    ConfirmDialogRequest request{settingsText(map, "remove_account", "Remove account"), removalPrompt(account),
                                 settingsText(map, "remove", "Remove"), settingsText(map, "cancel", "Cancel")};
    QCoro::Task<bool> asking = m_confirm(std::move(request));
    const bool confirmed = co_await std::move(asking);
    if (!alive.isCurrent() || !confirmed)
        co_return;
    QCoro::Task<> running = runBusy(
        Flag::RemovingAccount,
        [map, account](ProviderContainer &container,
                       const LifetimeToken &alive) -> QCoro::Task<std::optional<QString>> {
            // removeAccount() returns no result, so success is established below by listing the
            // accounts again and looking for this one.
            QCoro::Task<> removing = container.notifier(authControllerProvider)->removeAccount(account);
            co_await std::move(removing);
            if (!alive.isCurrent())
                co_return std::nullopt;
            // Asks the use case directly, because savedAccountsProvider has not been invalidated
            // yet and may still hold the list from before the removal.
            QCoro::Task<QList<AuthCredentials>> listing = container.read(getSavedAccountsUseCaseProvider)->call();
            const QList<AuthCredentials> remaining = co_await std::move(listing);
            if (!alive.isCurrent())
                co_return std::nullopt;
            // Done before the outcome is judged, so the list on screen is read again whether or
            // not the removal worked.
            container.invalidate(savedAccountsProvider);
            const bool stillThere = std::any_of(remaining.begin(), remaining.end(), [&account](const AuthCredentials &a) {
                return a.isSameAccount(account);
            });
            if (stillThere)
                co_return settingsText(map, "unable_remove_account", "Unable to remove account. Please try again.");
            // The last account gone, the app returns to login: nothing to say here.
            if (remaining.isEmpty())
                co_return std::nullopt;
            co_return settingsText(map, "account_removed", "Account removed.");
        });
    co_await std::move(running);
}

QCoro::Task<> SettingsScreenState::runAddAccount()
{
    if (!m_container || m_addingAccount || !m_askAccount)
        co_return;
    const LifetimeToken alive = m_guard.token();
    QCoro::Task<std::optional<AuthCredentials>> asking = m_askAccount();
    const std::optional<AuthCredentials> credentials = co_await std::move(asking);
    // A dismissed dialog gives no credentials and ends quietly, before any flag is raised.
    if (!alive.isCurrent() || !credentials)
        co_return;
    QCoro::Task<> running = runBusy(
        Flag::AddingAccount,
        [map = translations(), account = *credentials](
            ProviderContainer &container, const LifetimeToken &alive) -> QCoro::Task<std::optional<QString>> {
            // Adding is the same controller call as switching, so a new account becomes the active
            // one at once; only the messages differ from runSwitchAccount().
            QCoro::Task<bool> switching = container.notifier(authControllerProvider)->switchAccount(account);
            const bool switched = co_await std::move(switching);
            if (!alive.isCurrent())
                co_return std::nullopt;
            co_return switchOutcome(container, switched,
                                    settingsText(map, "account_added_activated", "Account added and activated."),
                                    settingsText(map, "unable_add_account", "Unable to add account."));
        });
    co_await std::move(running);
}

#include "moc_settings_screen_state.cpp"
