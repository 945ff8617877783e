/*
 * Lists series through the shared repository, for one category or for all.
 */
#pragma once

#include "domain/repositories/xtream_repository.h"

#include <memory>

class GetSeriesUseCase {
public:
    explicit GetSeriesUseCase(std::shared_ptr<XtreamRepository> repository)
        : m_repository(std::move(repository))
    {}

    /* Leaving out the category asks for every series; an id of 0 is still a category id, not a way
       to say "all". */
    [[nodiscard]] QCoro::Task<QList<SeriesItem>> call(std::optional<qint64> categoryId = std::nullopt) const
    {
        return m_repository->getSeries(categoryId);
    }
    [[nodiscard]] const std::shared_ptr<XtreamRepository> &repository() const { return m_repository; }

private:
    std::shared_ptr<XtreamRepository> m_repository;
};
