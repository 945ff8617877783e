/*
 * Reads the list of saved accounts through the shared repository.
 */
#pragma once

#include "domain/repositories/xtream_repository.h"

#include <memory>

class GetSavedAccountsUseCase {
public:
    explicit GetSavedAccountsUseCase(std::shared_ptr<XtreamRepository> repository)
        : m_repository(std::move(repository))
    {}

    /* The entries are full AuthCredentials, the same type SwitchAccountUseCase takes, so one can
       be passed on to sign in. */
    [[nodiscard]] QCoro::Task<QList<AuthCredentials>> call() const { return m_repository->getSavedAccounts(); }
    [[nodiscard]] const std::shared_ptr<XtreamRepository> &repository() const { return m_repository; }

private:
    std::shared_ptr<XtreamRepository> m_repository;
};
