#include "platform/async/start_detached.h"

#include "platform/log/debug_log.h"
#include "platform/state/provider_element.h"

namespace async_detail {

void logDetachedFailure(const QString &tag, const QString &what, std::exception_ptr error)
{
    try {
        std::rethrow_exception(std::move(error));
    } catch (const ProviderDisposedException &) {
        // The owner's container shut down while the task waited: nothing was lost.
    } catch (const std::exception &e) {
        logDebug(tag, what + QStringLiteral(" failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        logDebug(tag, what + QStringLiteral(" failed: unknown exception"));
    }
}

} // namespace async_detail
