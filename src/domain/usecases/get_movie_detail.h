/*
 * Looks up one movie by id through the shared repository.
 */
#pragma once

#include "domain/repositories/xtream_repository.h"

#include <memory>

class GetMovieDetailUseCase {
public:
    explicit GetMovieDetailUseCase(std::shared_ptr<XtreamRepository> repository)
        : m_repository(std::move(repository))
    {}

    /* The result is a plain MovieItem with no "none" case, so a failed lookup can only show as an
       exception from the task. */
    [[nodiscard]] QCoro::Task<MovieItem> call(qint64 movieId) const { return m_repository->getMovieDetail(movieId); }
    [[nodiscard]] const std::shared_ptr<XtreamRepository> &repository() const { return m_repository; }

private:
    std::shared_ptr<XtreamRepository> m_repository;
};
