/*
 * Loads the details of one series, seasons and episodes included, through the shared repository.
 */
#pragma once

#include "domain/repositories/xtream_repository.h"

#include <memory>

class GetSeriesDetailUseCase {
public:
    explicit GetSeriesDetailUseCase(std::shared_ptr<XtreamRepository> repository)
        : m_repository(std::move(repository))
    {}

    /* Expects a series id, not an episode's; both are plain qint64, so the compiler cannot catch a
       mix-up. */
    [[nodiscard]] QCoro::Task<SeriesDetail> call(qint64 seriesId) const
    {
        return m_repository->getSeriesDetail(seriesId);
    }
    [[nodiscard]] const std::shared_ptr<XtreamRepository> &repository() const { return m_repository; }

private:
    std::shared_ptr<XtreamRepository> m_repository;
};
