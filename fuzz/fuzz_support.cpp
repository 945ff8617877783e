#include "fuzz_support.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace {

// Qt still aborts after a fatal message, which libFuzzer reports as a finding.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

void ensureFuzzApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "orvane_fuzz";
    static char *argv[] = {name, nullptr};
    // Debug lines of the readers would drown libFuzzer's own output.
    qInstallMessageHandler(quiet);
    new QCoreApplication(argc, argv);
}
