/*
 * Fetches the movie categories through the shared repository, adding no caching or filtering.
 */
#pragma once

#include "domain/repositories/xtream_repository.h"

#include <memory>

class GetMovieCategoriesUseCase {
public:
    explicit GetMovieCategoriesUseCase(std::shared_ptr<XtreamRepository> repository)
        : m_repository(std::move(repository))
    {}

    /* The repository's task is handed on as it is, so its exceptions surface where the caller
       awaits it. */
    [[nodiscard]] QCoro::Task<QList<MediaCategory>> call() const { return m_repository->getMovieCategories(); }
    [[nodiscard]] const std::shared_ptr<XtreamRepository> &repository() const { return m_repository; }

private:
    std::shared_ptr<XtreamRepository> m_repository;
};
