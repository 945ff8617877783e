#pragma once

// Base of the asynchronous controllers QML binds to: an AsyncNotifier whose QML side also has the
// user message of its error.
//
//     class FavoritesController : public AsyncController<FavoritesViewState> {
//         Q_OBJECT
//         QML_ELEMENT
//         QML_UNCREATABLE("Reached through FavoritesControllerHandle")
//     ...
//
// QML reads `loading`, `hasError`, `hasValue` and `errorMessage` (empty unless the state is an
// error), all notified by stateChanged().

#include "platform/state/provider_container.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

class AsyncControllerObject : public AsyncNotifierObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
public:
    // The failure's user message (userMessageFor), or "" when the state is not an error.
    [[nodiscard]] QString errorMessage() const;

protected:
    using AsyncNotifierObject::AsyncNotifierObject;
};

template <typename S>
using AsyncController = AsyncNotifier<S, AsyncControllerObject>;
