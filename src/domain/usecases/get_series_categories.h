/*
 * Fetches the series categories through the shared repository, apart from the movie ones.
 */
#pragma once

#include "domain/repositories/xtream_repository.h"

#include <memory>

class GetSeriesCategoriesUseCase {
public:
    explicit GetSeriesCategoriesUseCase(std::shared_ptr<XtreamRepository> repository)
        : m_repository(std::move(repository))
    {}

    /* Shares the MediaCategory type with movies, so the type alone does not tell which library an
       id belongs to. */
    [[nodiscard]] QCoro::Task<QList<MediaCategory>> call() const { return m_repository->getSeriesCategories(); }
    [[nodiscard]] const std::shared_ptr<XtreamRepository> &repository() const { return m_repository; }

private:
    std::shared_ptr<XtreamRepository> m_repository;
};
