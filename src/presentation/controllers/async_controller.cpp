/*
 * Turns the error held by an async controller into text for QML.
 */
#include "presentation/controllers/async_controller.h"

#include "core/errors/app_exception.h"

QString AsyncControllerObject::errorMessage() const
{
    const std::exception_ptr failure = error();
    return failure ? userMessageFor(failure) : QString();
}

#include "moc_async_controller.cpp"
