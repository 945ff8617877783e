/*
 * Switches accounts by signing in with the given credentials through the shared repository; there
 * is no separate logout step here.
 */
#pragma once

#include "domain/repositories/xtream_repository.h"

#include <memory>

class SwitchAccountUseCase {
public:
    explicit SwitchAccountUseCase(std::shared_ptr<XtreamRepository> repository)
        : m_repository(std::move(repository))
    {}

    /* A caller that leaves out `cancel` keeps no token to abandon the sign-in with, so pass one
       where the user may back out. */
    [[nodiscard]] QCoro::Task<AuthSession> call(AuthCredentials credentials,
                                                HttpCancelToken cancel = HttpCancelToken()) const
    {
        return m_repository->authenticate(std::move(credentials), std::move(cancel));
    }
    [[nodiscard]] const std::shared_ptr<XtreamRepository> &repository() const { return m_repository; }

private:
    std::shared_ptr<XtreamRepository> m_repository;
};
