/*
 * Forwards a request to clear the catalogue caches to the shared repository.
 */
#pragma once

#include "domain/repositories/xtream_repository.h"

#include <memory>

class ClearCacheUseCase {
public:
    explicit ClearCacheUseCase(std::shared_ptr<XtreamRepository> repository)
        : m_repository(std::move(repository))
    {}

    /* Returns the repository's own task, so completion and failure reach the caller unchanged; the
       pointer must not be null. */
    [[nodiscard]] QCoro::Task<> call() const { return m_repository->clearCache(); }
    [[nodiscard]] const std::shared_ptr<XtreamRepository> &repository() const { return m_repository; }

private:
    std::shared_ptr<XtreamRepository> m_repository;
};
