// The translation tables, the language choice and the application translator, over the real
// secure store in a temporary folder where storing matters.

#include "platform/async/clock.h"
#include "platform/state/provider_container.h"
#include "platform/store/encrypted_file_secure_storage.h"
#include "platform/store/memory_secure_storage.h"
#include "platform/store/secure_key_backend.h"
#include "presentation/controllers/language_providers.h"
#include "presentation/localization/key_translator.h"
#include "presentation/localization/translation_installer.h"
#include "presentation/localization/translation_tables.h"
#include "support/temp_folder.h"
#include "../playback/task_probe.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSet>
#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// The keys of each group, as the tables are specified.
const char *const kInAllSeven[] = {
    "live_tv",
    "movies",
    "series",
    "settings",
    "search_movies",
    "search_series",
    "play_movie",
    "play",
    "cast",
    "description",
    "director",
    "genre",
    "year",
    "rating",
    "duration",
    "logout",
    "exit_app",
    "exit_confirm",
    "cancel",
    "exit",
    "reload_data",
    "clear_cache",
    "add_account",
    "active_account",
    "saved_accounts",
    "app_ui_mode",
    "app_ui_mode_hint",
    "app_ui_mode_tv",
    "app_ui_mode_mobile",
    "app_language",
    "no_description",
    "recently_watched",
    "all_movies",
    "all_series",
    "all_channels",
    "categories",
    "channels",
    "favorites",
    "no_categories",
    "search_results",
    "no_recent_movies",
    "no_recent_series",
    "sign_in_xtream",
    "server_url",
    "username",
    "password",
    "login",
    "startup_select_watch",
    "press_hold_add_favorites_hint",
    "update_app",
    "update_app_hint",
    "update_app_title",
    "update_app_prompt",
    "download",
    "update_download_started",
    "update_link_open_failed",
    "select_language",
    "live_startup_mode",
    "live_startup_mode_hint",
    "live_startup_normal",
    "live_startup_favorites_last",
};
// These four texts exist in three tables only. German, Spanish, Italian and Portuguese show the
// English text for them, so "status" reads "Statut" in French but "Status" in German.
const char *const kInEnglishFrenchArabic[] = {
    "status",
    "end_at",
    "active",
    "inactive",
};
// French has no text of its own for these 40 keys and falls through to English, as the other
// Latin-script languages do. Moving a key to another group also changes the entry counts in
// tablesHoldExactlyTheirKeys_data.
const char *const kInEnglishArabic[] = {
    "m3u_parse_hint",
    "invalid_m3u_url",
    "server_url_autofill_hint",
    "fill_all_account_fields",
    "loading",
    "unavailable",
    "device_mac",
    "copy_mac",
    "mac_copied",
    "no_active_account",
    "xtream_data_reloaded",
    "cache_cleared",
    "unable_switch_account",
    "switched_to_account",
    "remove_account",
    "remove_account_prompt",
    "remove_active_account_warning",
    "remove_active_account_effect",
    "from_server",
    "unable_remove_account",
    "account_removed",
    "unable_add_account",
    "account_added_activated",
    "clear_recently_watched",
    "clear_recently_watched_confirm",
    "recently_watched_cleared",
    "clear_favorites",
    "clear_favorites_confirm",
    "favorites_cleared",
    "library_folders",
    "library_folders_hint",
    "no_active_session",
    "not_provided",
    "expiry",
    "connections",
    "data",
    "data_hint",
    "no_saved_accounts_yet",
    "add_xtream_account",
    "add_and_switch",
};
// A key listed here is shown in English whatever language is chosen. Once another table gains a
// text for one of them, the key has to leave this list, or that table's test reports it as extra.
const char *const kOnlyEnglish[] = {
    "default",
    "search_channels",
    "pause",
    "back",
    "app_ui_mode_tv_hint",
    "app_ui_mode_mobile_hint",
    "app_ui_mode_pick_title",
    "boot_wait_provisioning",
    "auth_wait_device_account",
    "auth_wait_saved_account",
    "auth_wait_sign_in",
    "app_ui_mode_pick_subtitle",
    "app_ui_mode_tv_default_hint",
    "app_ui_mode_mobile_default_hint",
    "retry",
    "search",
    "close_search",
    "filters",
    "apply_filters",
    "done",
    "clear",
    "remove",
    "xtream",
    "m3u_url",
    "stream_unavailable_retry",
    "video_not_available",
    "retry_stream",
    "exit_playback",
    "exit_movie_confirm",
    "exit_series_confirm",
    "only_one_audio_track",
    "audio_tracks",
    "default_audio_track",
    "no_subtitle_track",
    "fullscreen",
    "exit_fullscreen",
    "fit_cover",
    "fit_contain",
    "seek_left_right",
    "audio",
    "cc",
    "episodes_button",
    "previous",
    "next",
    "season",
    "episode",
    "live_badge",
    "startup_prepare_sync",
    "startup_clearing_cache",
    "startup_refresh_live",
    "startup_refresh_movies",
    "startup_refresh_series",
    "startup_data_updated",
    "startup_sync_failed",
    "retry_startup_sync",
    "updating_xtream_data",
    "tap_section_open_home",
    "press_back_again_to_exit",
    "loading_live_message",
    "no_live_categories",
    "no_favorite_channels",
    "no_channels_in_category",
    "no_channels_search_match",
    "no_epg_linked",
    "epg_prefix",
    "no_stream_url_channel",
    "live_preview_ok_hint",
    "remove_from_favorites",
    "add_to_favorites",
    "unable_update_favorites",
    "failed_load_movie_details",
    "unknown_duration",
    "loading_series_details",
    "no_seasons_found",
    "episodes",
    "no_episodes_for_series",
    "language",
    "all_languages",
    "all_years",
    "all_genres",
    "all_ratings",
    "rating_4_plus",
    "rating_6_plus",
    "rating_8_plus",
    "movie_filters",
    "series_filters",
    "loading_movies_for_filters",
    "loading_series_for_filters",
    "loading_movies_message",
    "loading_series_message",
    "loading_all_movies",
    "loading_all_series",
    "no_movies_found",
    "no_favorite_movies",
    "no_movies_match_filters",
    "no_movies_in_category",
    "no_movies_search_match",
    "no_series_found",
    "no_favorite_series",
    "no_series_match_filters",
    "no_series_in_category",
    "no_series_search_match",
    "diagnostics",
    "diagnostics_unavailable_release",
    "reset_metrics",
    "performance_overlay",
    "open_performance_diagnostics",
    "performance_diagnostics_subtitle",
    "show_performance_overlay",
    "overlay_debug_only",
    "image_cache",
    "maximum_size",
    "current_size",
    "maximum_size_bytes",
    "current_size_bytes",
    "last_50_frame_timings",
    "samples",
    "build_avg_p95",
    "raster_avg_p95",
    "jank_window_total",
    "dropped_window_total",
    "last_20_live_switch_timings",
    "avg_p95",
    "failures",
    "recent_image_decode_timings",
    "no_image_decode_samples",
};

// Taking the array by reference keeps its length N, so the loop covers the whole list without a
// separate count or an end marker. A key listed twice collapses into one entry of the set.
template <std::size_t N>
QSet<QString> keySet(const char *const (&keys)[N])
{
    QSet<QString> set;
    for (const char *key : keys)
        set.insert(QString::fromUtf8(key));
    return set;
}

// Builds the expected key set by adding groups from the most shared to the least shared. English
// passes all three conditions, Arabic the first two, French only the first, and the other four
// languages keep just the common group. Each larger set therefore contains the smaller ones, which
// is why laying any table over English adds no new key.
QSet<QString> expectedKeys(AppLanguage language)
{
    QSet<QString> keys = keySet(kInAllSeven);
    if (language == AppLanguage::en || language == AppLanguage::fr || language == AppLanguage::ar)
        keys += keySet(kInEnglishFrenchArabic);
    if (language == AppLanguage::en || language == AppLanguage::ar)
        keys += keySet(kInEnglishArabic);
    if (language == AppLanguage::en)
        keys += keySet(kOnlyEnglish);
    return keys;
}

} // namespace

// Qt Test runs the private slots in order and pairs a slot with its data function through the
// "_data" suffix. init() and cleanup() run around each data row as well as each plain test, so no
// row sees the clock or the pending work of another. Containers and stores are locals of each test
// for the same reason.
class TestTranslations : public QObject {
    Q_OBJECT

private:
    // Owned by hand: created in init() and deleted in cleanup(). Tests move time forward only
    // through this pointer, so a latency of 50ms costs no real waiting.
    VirtualClock *m_clock = nullptr;
    // Refers to the object behind m_clock, so it must be gone before that clock is deleted.
    std::unique_ptr<ClockOverride> m_useClock;

    // A container whose language controller sees `locales` and `storage`.
    static std::unique_ptr<ProviderContainer> containerWith(QStringList locales, std::shared_ptr<SecureStorage> storage)
    {
        // Both overrides are set before the container is handed out, so the first read of
        // languageProvider already sees them. Without them the result would depend on the locales
        // and the stored settings of the machine that runs the test.
        auto container = std::make_unique<ProviderContainer>();
        container->overrideWithValue(preferredLocalesProvider, std::move(locales));
        container->overrideWithValue(secureStorageProvider, std::move(storage));
        return container;
    }

private slots:
    void init()
    {
        m_clock = new VirtualClock();
        m_useClock = std::make_unique<ClockOverride>(*m_clock);
    }
    void cleanup()
    {
        // The override goes first because it holds a reference to the clock; deleting the clock
        // first would leave that reference dangling.
        m_useClock.reset();
        delete m_clock;
        m_clock = nullptr;
    }

    // The counts follow from the group sizes: 61 common keys, 61 + 4 = 65 for French, 65 + 40 =
    // 105 for Arabic and 105 + 126 = 231 for English. Adding a key means changing both its group
    // and the count of each language that holds it.
    void tablesHoldExactlyTheirKeys_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<int>("entries");
        QTest::newRow("en") << AppLanguage::en << 231;
        QTest::newRow("fr") << AppLanguage::fr << 65;
        QTest::newRow("ar") << AppLanguage::ar << 105;
        QTest::newRow("de") << AppLanguage::de << 61;
        QTest::newRow("es") << AppLanguage::es << 61;
        QTest::newRow("it") << AppLanguage::it << 61;
        QTest::newRow("pt") << AppLanguage::pt << 61;
    }
    void tablesHoldExactlyTheirKeys()
    {
        QFETCH(AppLanguage, language);
        QFETCH(int, entries);
        const TranslationTable &table = translationTable(language);
        const QSet<QString> expected = expectedKeys(language);
        // Checks the lists in this test before the table itself. A key repeated within a list or
        // across two lists makes the set smaller than the stated count and stops here, before it
        // can hide a gap.
        QCOMPARE(expected.size(), entries);
        const QStringList keys = table.keys();
        const QSet<QString> actual(keys.cbegin(), keys.cend());
        // The difference is taken both ways, so a failure tells a key the table lacks from one it
        // should not have. Comparing sizes alone would pass if one key were swapped for another.
        QStringList missing = (expected - actual).values();
        QStringList extra = (actual - expected).values();
        // A QSet has no fixed order; sorting keeps the reported keys in the same order from run to
        // run.
        missing.sort();
        extra.sort();
        QCOMPARE(missing, QStringList());
        QCOMPARE(extra, QStringList());
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            // A blank text would count as a present key and hide the English one beneath it, so it
            // is rejected here. The next check also refuses blanks at either end of a text.
            QVERIFY2(!it.value().trimmed().isEmpty(), qPrintable(it.key()));
            QCOMPARE(it.value(), it.value().trimmed());
        }
    }

    // Latin-script tables carry no accents; Arabic texts are in Arabic script.
    void scriptsOfTheTables_data()
    {
        QTest::addColumn<AppLanguage>("language");
        // Rows come from allAppLanguages(), so a newly added language is checked without touching
        // this test. It falls under the ASCII rule unless it is given a branch of its own below.
        for (const AppLanguage language : allAppLanguages())
            QTest::newRow(qPrintable(appLanguageCode(language))) << language;
    }
    void scriptsOfTheTables()
    {
        QFETCH(AppLanguage, language);
        const TranslationTable &table = translationTable(language);
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            const QString &text = it.value();
            if (language == AppLanguage::ar) {
                // One Arabic character is enough, so a text that mixes in Latin words or digits
                // passes, while one left wholly in English fails.
                const bool hasArabic =
                    std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.script() == QChar::Script_Arabic; });
                QVERIFY2(hasArabic, qPrintable(it.key()));
            } else {
                // Each UTF-16 unit must be below 0x80. That refuses accented letters and also
                // typographic quotes or a single-character ellipsis, so "Parametres" and
                // "Loading..." are the accepted spellings.
                for (const QChar c : text)
                    QVERIFY2(c.unicode() < 0x80, qPrintable(it.key() + QStringLiteral(": ") + text));
            }
        }
    }

    // Each row holds seven texts in the order of allAppLanguages(), matched by position alone. A
    // new language, or a change of that order, needs the same change in every row.
    void tellingRows_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("texts"); // en fr ar de es it pt
        // German uses the same text as English here, so this row could not show a missing German
        // entry; the key comparison in tablesHoldExactlyTheirKeys does that.
        QTest::newRow("live_tv") << QStringLiteral("live_tv")
                                 << QStringList{QStringLiteral("Live TV"),     QStringLiteral("TV en direct"),
                                                QString::fromUtf8("بث مباشر"), QStringLiteral("Live TV"),
                                                QStringLiteral("TV en vivo"),  QStringLiteral("TV in diretta"),
                                                QStringLiteral("TV ao vivo")};
        // The apostrophes in the French and Italian texts are the plain ASCII character, as the
        // script test requires.
        QTest::newRow("exit_app") << QStringLiteral("exit_app") << QStringList{QStringLiteral("Exit App"),
                                                                               QStringLiteral("Quitter l'application"),
                                                                               QString::fromUtf8("الخروج من التطبيق"),
                                                                               QStringLiteral("App beenden"),
                                                                               QStringLiteral("Salir de la app"),
                                                                               QStringLiteral("Esci dall'app"),
                                                                               QStringLiteral("Sair do app")};
        QTest::newRow("app_language") << QStringLiteral("app_language")
                                      << QStringList{QStringLiteral("App Language"),
                                                     QStringLiteral("Langue de l'application"),
                                                     QString::fromUtf8("لغة التطبيق"),
                                                     QStringLiteral("App-Sprache"),
                                                     QStringLiteral("Idioma de la app"),
                                                     QStringLiteral("Lingua app"),
                                                     QStringLiteral("Idioma do app")};
        QTest::newRow("select_language") << QStringLiteral(
            "select_language") << QStringList{QStringLiteral("Select language"),    QStringLiteral("Choisir la langue"),
                                              QString::fromUtf8("اختر اللغة"),      QStringLiteral("Sprache auswahlen"),
                                              QStringLiteral("Seleccionar idioma"), QStringLiteral("Seleziona lingua"),
                                              QStringLiteral("Selecionar idioma")};
    }
    void tellingRows()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, texts);
        for (int i = 0; i < allAppLanguages().size(); ++i) {
            const AppLanguage language = allAppLanguages().at(i);
            // The "?" fallback matches none of the expected texts, so a key that is absent from
            // the whole map shows up as a mismatch.
            QCOMPARE(lookupTranslation(buildTranslationMap(language), key, QStringLiteral("?")), texts.at(i));
        }
    }

    // The current table laid over English, and the fallback beside the lookup for keys in no
    // table.
    void overlayAndFallbacks_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("shown");
        // The fallback "Try Again" differs from the table's "Retry" on purpose. It shows that the
        // English table is asked before the text given at the call, even when the current language
        // lacks the key.
        QTest::newRow("fr retry from English") << AppLanguage::fr << u"retry"_s << u"Try Again"_s << u"Retry"_s;
        QTest::newRow("fr own text") << AppLanguage::fr << u"settings"_s << u"Settings"_s << u"Parametres"_s;
        QTest::newRow("fr status") << AppLanguage::fr << u"status"_s << u"Status"_s << u"Statut"_s;
        QTest::newRow("de status from English") << AppLanguage::de << u"status"_s << u"Status"_s << u"Status"_s;
        QTest::newRow("ar loading") << AppLanguage::ar << u"loading"_s << u"Loading..."_s
                                    << QString::fromUtf8("جارٍ التحميل...");
        // With "x" as the fallback, only the English table can supply "Loading...".
        QTest::newRow("es loading from English") << AppLanguage::es << u"loading"_s << u"x"_s << u"Loading..."_s;
        QTest::newRow("en table beats fallback") << AppLanguage::en << u"end_at"_s << u"End Date"_s << u"End At"_s;
        // This key and those of the next two rows are in none of the groups above, so the caller's
        // fallback is shown unchanged. Note that "season" is a table key while "seasons" is not.
        QTest::newRow("en details") << AppLanguage::en << u"details"_s << u"Details"_s << u"Details"_s;
        QTest::newRow("it seasons") << AppLanguage::it << u"seasons"_s << u"Seasons"_s << u"Seasons"_s;
        QTest::newRow("ar no_live_channels")
            << AppLanguage::ar << u"no_live_channels"_s << u"No live channels found in this source."_s
            << u"No live channels found in this source."_s;
    }
    void overlayAndFallbacks()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QString, key);
        QFETCH(QString, fallback);
        QFETCH(QString, shown);
        const TranslationMap map = buildTranslationMap(language);
        // The merged map has the English size for every language, because the other tables hold
        // only keys that English has too. For German, 61 texts replace English ones and 170 stay
        // English.
        QCOMPARE(map->size(), 231);
        QCOMPARE(lookupTranslation(map, key, fallback), shown);

        // The same row goes through the Qt translator as well, so both ways of looking up a text
        // must agree. The key travels as the translation context and the fallback as the source
        // text, which is the convention the QML calls in the installer test use.
        KeyTranslator translator;
        translator.setTranslations(map);
        QCOMPARE(translator.translate(key.toUtf8().constData(), fallback.toUtf8().constData()), shown);
    }

    void englishMapIsTheEnglishTable()
    {
        // Compares addresses, not contents: two calls for English must return the same shared map
        // instead of building a copy each time. The second check then compares the contents with
        // the table.
        QCOMPARE(buildTranslationMap(AppLanguage::en).get(), buildTranslationMap(AppLanguage::en).get());
        QCOMPARE(*buildTranslationMap(AppLanguage::en), translationTable(AppLanguage::en));
    }

    // A code is trimmed, lowered and cut at the first "-" or "_", and what remains must be a known
    // code. "  AR " gives "ar" and "pt_BR" gives "pt", while "-fr" leaves nothing before the
    // separator and gives none.
    void codeRule_data()
    {
        QTest::addColumn<QString>("text");
        // A separate flag is needed because a missing value and an empty string are different
        // inputs, although both end in no language.
        QTest::addColumn<bool>("absent");
        QTest::addColumn<QString>("language"); // empty: none
        QTest::newRow("absent") << QString() << true << QString();
        QTest::newRow("empty") << QString() << false << QString();
        QTest::newRow("blank") << u"   "_s << false << QString();
        QTest::newRow("blanks and capitals") << u"  AR "_s << false << u"ar"_s;
        QTest::newRow("region by hyphen") << u"en-GB"_s << false << u"en"_s;
        QTest::newRow("region by underscore") << u"pt_BR"_s << false << u"pt"_s;
        QTest::newRow("script and region") << u"zh-Hant-TW"_s << false << QString();
        QTest::newRow("no language") << u"xx"_s << false << QString();
        QTest::newRow("name not code") << u"french"_s << false << QString();
        QTest::newRow("leading separator") << u"-fr"_s << false << QString();
    }
    void codeRule()
    {
        QFETCH(QString, text);
        QFETCH(bool, absent);
        QFETCH(QString, language);
        const auto result = appLanguageFromCode(absent ? std::nullopt : std::optional<QString>(text));
        // No language is written as an empty string, so a single text column can hold both
        // outcomes.
        QCOMPARE(result ? appLanguageCode(*result) : QString(), language);
    }

    // The first language from the device's locales, then the stored one over it.
    void firstLanguage_data()
    {
        // Locales are tried in order and unknown ones are skipped: "zh-CN" then "ar-EG" starts in
        // Arabic. When none is known, or the list is empty, the start is in English.
        QTest::addColumn<QStringList>("locales");
        QTest::addColumn<QString>("stored"); // "-": nothing stored
        QTest::addColumn<QString>("before"); // before the store answers
        QTest::addColumn<QString>("after");
        QTest::newRow("French Canada then English")
            << QStringList{u"fr-CA"_s, u"en-US"_s} << u"-"_s << u"fr"_s << u"fr"_s;
        QTest::newRow("Portuguese Brazil underscore") << QStringList{u"pt_BR"_s} << u"-"_s << u"pt"_s << u"pt"_s;
        QTest::newRow("Portuguese Brazil hyphen") << QStringList{u"pt-BR"_s} << u"-"_s << u"pt"_s << u"pt"_s;
        QTest::newRow("Chinese then Arabic") << QStringList{u"zh-CN"_s, u"ar-EG"_s} << u"-"_s << u"ar"_s << u"ar"_s;
        QTest::newRow("Japanese only") << QStringList{u"ja-JP"_s} << u"-"_s << u"en"_s << u"en"_s;
        QTest::newRow("no locales") << QStringList() << u"-"_s << u"en"_s << u"en"_s;
        // "before" and "after" differ only when the store holds a usable code. Here the screen
        // starts in German from "de-DE" and turns to Arabic once " AR " has been read and cleaned
        // up.
        QTest::newRow("stored AR with blanks") << QStringList{u"de-DE"_s} << u" AR "_s << u"de"_s << u"ar"_s;
        QTest::newRow("stored en-GB") << QStringList{u"it-IT"_s} << u"en-GB"_s << u"it"_s << u"en"_s;
        // An unknown or empty stored value counts as no choice and keeps the device's language; it
        // does not reset the app to English.
        QTest::newRow("stored xx keeps device") << QStringList{u"es-ES"_s} << u"xx"_s << u"es"_s << u"es"_s;
        QTest::newRow("stored empty keeps device") << QStringList{u"es-ES"_s} << QString() << u"es"_s << u"es"_s;
    }
    void firstLanguage()
    {
        QFETCH(QStringList, locales);
        QFETCH(QString, stored);
        QFETCH(QString, before);
        QFETCH(QString, after);
        auto storage = std::make_shared<MemorySecureStorage>();
        // "-" marks a row with nothing stored, since an empty string is itself a stored value that
        // is tested.
        if (stored != QLatin1String("-"))
            storage->setValues({{u"app_language"_s, stored}});
        // The delay opens a gap between the first answer and the stored one. Without it the
        // "before" column could not be observed.
        storage->setLatency(50ms);
        auto container = containerWith(locales, storage);
        // This first read creates the controller and starts the store read, so it must come before
        // the clock is advanced.
        QCOMPARE(appLanguageCode(container->read(languageProvider)), before);
        m_clock->advance(50ms);
        QCOMPARE(appLanguageCode(container->read(languageProvider)), after);
        // One read and nothing else: the second look at the provider does not go back to the
        // store, and a language taken from the device is not written there as if the user had
        // chosen it.
        QCOMPARE(storage->log(), QStringList{u"read:app_language"_s});
    }

    void unreadableStoreKeepsDeviceLanguage()
    {
        auto storage = std::make_shared<MemorySecureStorage>(QMap<QString, QString>{{u"app_language"_s, u"ar"_s}});
        // The store does hold "ar", so seeing French at the end proves that the failed read was
        // ignored, not that there was nothing to find.
        storage->failOn(MemorySecureStorage::Operation::Read);
        auto container = containerWith({u"fr-FR"_s}, storage);
        QCOMPARE(container->read(languageProvider), AppLanguage::fr);
        // Lets time pass so that a late effect of the failed read would show. The first check
        // alone would pass before the failure had arrived.
        m_clock->advance(1s);
        QCOMPARE(container->read(languageProvider), AppLanguage::fr);
    }

    // The user's choice made before the store answers wins over the late read.
    void choiceBeforeTheReadWins()
    {
        // Three different languages are in play, German stored, English from the device and
        // Italian chosen, so the final value tells which source won.
        auto storage = std::make_shared<MemorySecureStorage>(QMap<QString, QString>{{u"app_language"_s, u"de"_s}});
        storage->setLatency(100ms);
        auto container = containerWith({u"en-US"_s}, storage);
        LanguageController *controller = container->notifier(languageProvider);
        // Getting the notifier starts the read of "de", and the choice follows while that read is
        // still waiting.
        auto chosen = probe(controller->setLanguage(AppLanguage::it));
        QCOMPARE(container->read(languageProvider), AppLanguage::it); // published at once
        // The returned task stands for the write, not for the change of language, so it is still
        // open while the new language is already visible.
        QVERIFY(!chosen->done);
        // Passes the point where the old "de" would arrive. If the controller applied it, the next
        // language check would see German.
        m_clock->advance(100ms);
        QVERIFY(chosen->succeeded());
        QCOMPARE(container->read(languageProvider), AppLanguage::it);
        QCOMPARE(storage->values().value(u"app_language"_s), u"it"_s);
    }

    void failedWriteReachesCallerAndKeepsLanguage()
    {
        auto storage = std::make_shared<MemorySecureStorage>();
        // Only writes of this key fail, so the initial read still works and the failure can come
        // from nowhere but setLanguage.
        storage->failOn(MemorySecureStorage::Operation::Write, u"app_language"_s);
        auto container = containerWith({u"en-US"_s}, storage);
        m_clock->runPending();
        auto chosen = probe(container->notifier(languageProvider)->setLanguage(AppLanguage::pt));
        m_clock->runPending();
        QVERIFY(chosen->failed());
        // The new language is not rolled back when saving fails. The caller learns of the failure
        // from the task, and the choice holds for the running session.
        QCOMPARE(container->read(languageProvider), AppLanguage::pt);
    }

    // The choice persists in the real store and wins at the next start.
    void storedChoiceWinsNextStart()
    {
        TestSupport::TempFolder folder;
        // Both stores below share this key backend, so the second can decrypt what the first
        // wrote. The folder is declared before them and is therefore destroyed after them.
        auto keys = std::make_shared<FileSecureKeyBackend>(folder.filePath(u"key"_s));
        {
            auto storage = std::make_shared<EncryptedFileSecureStorage>(folder.path(), nullptr, keys);
            auto container = containerWith({u"en-US"_s}, storage);
            auto chosen = probe(container->notifier(languageProvider)->setLanguage(AppLanguage::ar));
            // The virtual clock is not advanced in this test. QTRY_VERIFY runs the event loop in
            // real time until the write is done, up to its default limit of five seconds.
            QTRY_VERIFY(chosen->done);
            QVERIFY(chosen->succeeded());
        }
        // The block above has ended, so the first container and its store are gone. Nothing held
        // in memory by them can supply the language; it has to come from the folder.
        auto storage = std::make_shared<EncryptedFileSecureStorage>(folder.path(), nullptr, keys);
        auto container = containerWith({u"fr-FR"_s}, storage);
        // Polls because the first answer may still be the device's French; Arabic appears once the
        // real read completes. French and English both differ from it, so neither locale could
        // produce this result.
        QTRY_COMPARE(container->read(languageProvider), AppLanguage::ar);
    }

    void translationsFollowTheLanguage()
    {
        auto container = containerWith({u"en-US"_s}, std::make_shared<MemorySecureStorage>());
        m_clock->runPending();
        QCOMPARE(lookupTranslation(container->read(translationsProvider), u"settings"_s, u"?"_s), u"Settings"_s);
        auto chosen = probe(container->notifier(languageProvider)->setLanguage(AppLanguage::de));
        m_clock->runPending();
        // The provider is read again rather than kept from before: the change of language gives it
        // a new map. "settings" now comes from the German table, while "retry" on the next line
        // still comes from English.
        QCOMPARE(lookupTranslation(container->read(translationsProvider), u"settings"_s, u"?"_s), u"Einstellungen"_s);
        QCOMPARE(lookupTranslation(container->read(translationsProvider), u"retry"_s, u"?"_s), u"Retry"_s);
    }

    // Installed on the application: QML and C++ lookups, retranslation and the layout direction.
    void installerDrivesQmlAndLayoutDirection()
    {
        auto container = containerWith({u"en-US"_s}, std::make_shared<MemorySecureStorage>());
        m_clock->runPending();
        QQmlEngine engine;
        // Declared after the container and the engine, which it works with, so it is destroyed
        // before both even when a check ends the test early.
        auto installer = std::make_unique<TranslationInstaller>(*container);
        installer->registerEngine(&engine);
        QQmlComponent component(&engine);
        // The two bindings cover both cases: a key that is in the tables and one that is in none.
        // Each qsTranslate call passes the key as the context and the English text as the source.
        component.setData("import QtQml\nQtObject { property string label: qsTranslate(\"settings\", \"Settings\")\n"
                          "property string missing: qsTranslate(\"details\", \"Details\") }",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        // create() returns null when the QML does not compile or load; the component's error text
        // then explains why.
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("label").toString(), u"Settings"_s);
        QCOMPARE(trKey("retry", "Try Again"), u"Retry"_s);
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);

        auto chosen = probe(container->notifier(languageProvider)->setLanguage(AppLanguage::ar));
        m_clock->runPending();
        QCOMPARE(installer->language(), AppLanguage::ar);
        // The same object is read again without being recreated, so its binding must have been
        // evaluated anew after the change. A text fetched only at creation would still say
        // "Settings".
        QCOMPARE(object->property("label").toString(), QString::fromUtf8("الإعدادات"));
        QCOMPARE(object->property("missing").toString(), u"Details"_s);
        QCOMPARE(trKey("settings", "Settings"), QString::fromUtf8("الإعدادات"));
        QCOMPARE(trKey("retry", "Try Again"), u"Retry"_s);
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);

        // Going back to a left-to-right language shows that the direction is set on every change,
        // and not only turned on for Arabic.
        auto back = probe(container->notifier(languageProvider)->setLanguage(AppLanguage::fr));
        m_clock->runPending();
        QCOMPARE(object->property("label").toString(), u"Parametres"_s);
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);

        // Destroying the installer takes its translator off the application. The last language was
        // French, so getting "Settings" instead of "Parametres" shows that the lookup has returned
        // to the source text.
        installer.reset();
        QCOMPARE(trKey("settings", "Settings"), u"Settings"_s);
    }
};

// In a build with Qt GUI this creates the application object that translators and
// layoutDirection() need. The .moc include after it is required because the Q_OBJECT class is
// defined in a source file and not in a header.
QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
