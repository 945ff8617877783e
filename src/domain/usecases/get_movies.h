/*
 * Lists movies through the shared repository, optionally narrowed by category and search text.
 */
#pragma once

#include "domain/repositories/xtream_repository.h"

#include <memory>

class GetMoviesUseCase {
public:
    explicit GetMoviesUseCase(std::shared_ptr<XtreamRepository> repository)
        : m_repository(std::move(repository))
    {}

    /* Both filters default to none and are passed on as given; an empty search string is not
       turned into none here. */
    [[nodiscard]] QCoro::Task<QList<MovieItem>> call(std::optional<qint64> categoryId = std::nullopt,
                                                     std::optional<QString> searchQuery = std::nullopt) const
    {
        /* The query is this call's own copy, so it can be moved on. */
        return m_repository->getMovies(categoryId, std::move(searchQuery));
    }
    [[nodiscard]] const std::shared_ptr<XtreamRepository> &repository() const { return m_repository; }

private:
    std::shared_ptr<XtreamRepository> m_repository;
};
