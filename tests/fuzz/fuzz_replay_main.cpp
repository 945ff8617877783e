// Runs the entry function of the fuzz target named first once on every file of the folders given,
// without libFuzzer: the normal suite replays the checked-in seed corpora this way (also under the
// sanitizers). Fails on an unknown target or an unreadable or empty folder; a finding aborts as it
// would while fuzzing.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz_replay_targets.h"

int main(int argc, char **argv)
{
    int (*entry)(const uint8_t *, size_t) = nullptr;
    for (size_t t = 0; argc >= 3 && t < kFuzzReplayTargetCount; ++t) {
        if (std::strcmp(kFuzzReplayTargets[t].name, argv[1]) == 0)
            entry = kFuzzReplayTargets[t].entry;
    }
    if (entry == nullptr) {
        std::fprintf(stderr, "usage: %s <fuzz target> <corpus folder>...; targets:\n", argv[0]);
        for (size_t t = 0; t < kFuzzReplayTargetCount; ++t)
            std::fprintf(stderr, "  %s\n", kFuzzReplayTargets[t].name);
        return 2;
    }
    int replayed = 0;
    for (int i = 2; i < argc; ++i) {
        const QDir folder(QString::fromLocal8Bit(argv[i]));
        const QFileInfoList files = folder.entryInfoList(QDir::Files, QDir::Name);
        if (files.isEmpty()) {
            std::fprintf(stderr, "no inputs in %s\n", argv[i]);
            return 1;
        }
        for (const QFileInfo &info : files) {
            QFile file(info.filePath());
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(info.filePath()));
                return 1;
            }
            const QByteArray bytes = file.readAll();
            std::fprintf(stderr, "%s (%lld bytes)\n", qPrintable(info.fileName()),
                         static_cast<long long>(bytes.size()));
            // The entry functions take no null pointer, as libFuzzer never hands one.
            static const uint8_t kNothing = 0;
            const auto *data = bytes.isEmpty() ? &kNothing : reinterpret_cast<const uint8_t *>(bytes.constData());
            entry(data, static_cast<size_t>(bytes.size()));
            ++replayed;
        }
    }
    std::fprintf(stderr, "%d inputs replayed\n", replayed);
    return 0;
}
