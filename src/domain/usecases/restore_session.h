/*
 * Asks the shared repository to bring back an earlier session.
 */
#pragma once

#include "domain/repositories/xtream_repository.h"

#include <memory>

class RestoreSessionUseCase {
public:
    explicit RestoreSessionUseCase(std::shared_ptr<XtreamRepository> repository)
        : m_repository(std::move(repository))
    {}

    /* An empty optional is a normal answer meaning no session, separate from a failure, which is
       thrown through the task. */
    [[nodiscard]] QCoro::Task<std::optional<AuthSession>> call() const { return m_repository->restoreSession(); }
    [[nodiscard]] const std::shared_ptr<XtreamRepository> &repository() const { return m_repository; }

private:
    std::shared_ptr<XtreamRepository> m_repository;
};
