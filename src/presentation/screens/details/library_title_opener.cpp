#include "presentation/screens/details/library_title_opener.h"

#include "core/errors/app_exception.h"
#include "platform/async/start_detached.h"
#include "presentation/controllers/language_providers.h"
#include "presentation/controllers/recent_watch_controller.h"
#include "presentation/controllers/series_controller.h"
#include "presentation/navigation/app_navigator.h"
#include "presentation/screens/details/detail_widget_rules.h"

namespace {

QVariant optionalText(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

MovieTitleOpener::MovieTitleOpener(QObject *parent)
    : QObject(parent)
    , m_container(ProviderContainer::root())
{}

MovieTitleOpener::MovieTitleOpener(ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(&container)
{}

QVariantMap MovieTitleOpener::recentPlayerArguments(qint64 movieId) const
{
    if (!m_container)
        return {};
    const AsyncValue<QList<RecentMovieWatch>> recent = m_container->read(recentMoviesProvider);
    if (!recent.value())
        return {};
    for (const RecentMovieWatch &entry : *recent.value()) {
        if (entry.movieId != movieId)
            continue;
        return {{QStringLiteral("title"), entry.title},
                {QStringLiteral("streamUrl"), entry.streamUrl},
                {QStringLiteral("movieId"), entry.movieId},
                {QStringLiteral("poster"), entry.poster},
                {QStringLiteral("description"), entry.description},
                {QStringLiteral("durationLabel"), entry.durationLabel},
                {QStringLiteral("rating"), optionalText(entry.rating)},
                {QStringLiteral("year"), optionalText(entry.year)},
                {QStringLiteral("genre"), optionalText(entry.genre)}};
    }
    return {};
}

SeriesTitleOpener::SeriesTitleOpener(QObject *parent)
    : QObject(parent)
    , m_container(ProviderContainer::root())
{}

SeriesTitleOpener::SeriesTitleOpener(ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(&container)
{}

void SeriesTitleOpener::setOpening(bool opening)
{
    if (m_isOpeningRecent == opening)
        return;
    m_isOpeningRecent = opening;
    emit isOpeningRecentChanged();
}

void SeriesTitleOpener::openRecent(qint64 seriesId)
{
    if (m_isOpeningRecent || !m_container)
        return;
    setOpening(true);
    startDetached(open(QPointer<SeriesTitleOpener>(this), m_container, m_container->aliveToken(), seriesId),
                  u"SeriesScreen", u"open recent");
}

void SeriesTitleOpener::watchPlayerRoute(AppRoute *route)
{
    if (!route || route->isFinished()) {
        setOpening(false);
        return;
    }
    connect(route, &AppRoute::finished, this, [this] { setOpening(false); });
    connect(route, &QObject::destroyed, this, [this] { setOpening(false); });
}

// `container` is used only while `alive` holds.
QCoro::Task<> SeriesTitleOpener::open(QPointer<SeriesTitleOpener> self, ProviderContainer *container,
                                      std::weak_ptr<const bool> alive, qint64 seriesId)
{
    try {
        const AsyncValue<QList<RecentSeriesWatch>> recent = container->read(recentSeriesProvider);
        std::optional<RecentSeriesWatch> entry;
        if (recent.value()) {
            for (const RecentSeriesWatch &candidate : *recent.value()) {
                if (candidate.seriesId == seriesId) {
                    entry = candidate;
                    break;
                }
            }
        }
        QCoro::Task<SeriesDetail> loading = container->future(seriesDetailProvider(seriesId));
        const SeriesDetail detail = co_await std::move(loading);
        if (!self || alive.expired())
            co_return;
        QList<PlayerEpisode> episodes;
        for (const Season &season : detail.seasons)
            episodes.append(DetailWidgetRules::playerEpisodes(season.episodes));
        if (episodes.isEmpty()) {
            const TranslationMap map = container->read(translationsProvider);
            if (self->m_snackBars)
                self->m_snackBars->show(lookupTranslation(map, QStringLiteral("no_episodes_for_series"),
                                                          QStringLiteral("No episodes available for this series.")));
            self->setOpening(false);
            co_return;
        }
        const int index = entry ? DetailWidgetRules::recentEpisodeIndex(episodes, entry->episodeId,
                                                                         entry->episodeStreamUrl)
                                : 0;
        delete self->m_episodeList;
        self->m_episodeList = new PlayerEpisodeListModel(self);
        self->m_episodeList->setItems(episodes);
        emit self->playerRequested({{QStringLiteral("seriesTitle"), detail.name},
                                    {QStringLiteral("episodeList"), QVariant::fromValue(self->m_episodeList)},
                                    {QStringLiteral("initialEpisodeIndex"), index},
                                    {QStringLiteral("seriesId"), detail.seriesId},
                                    {QStringLiteral("poster"), detail.cover},
                                    {QStringLiteral("plot"), detail.plot},
                                    {QStringLiteral("resumeSavedEpisode"), true},
                                    {QStringLiteral("rating"), optionalText(detail.rating)},
                                    {QStringLiteral("year"), optionalText(detail.releaseDate)},
                                    {QStringLiteral("genre"), optionalText(detail.genre)}});
    } catch (...) {
        if (!self || alive.expired())
            co_return;
        if (self->m_snackBars)
            self->m_snackBars->show(userMessageFor(std::current_exception()));
        self->setOpening(false);
    }
}

#include "moc_library_title_opener.cpp"
