// An Xtream "get_live_streams" reply read into live channels: every field of every channel is
// read back, and the channels must come in the order of their lower-cased names.

#include "fuzz_support.h"

#include "core/utils/text_utils.h"
#include "platform/json/json_document.h"
#include "presentation/live_tv/services/xtream_live_service.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

void readBack(const LiveChannel &channel)
{
    (void)channel.id().toString();
    (void)channel.logo().toString();
    (void)channel.streamUrl().toString();
    (void)channel.epgChannelId().toOptional();
    (void)channel.categoryId().toString();
    (void)channel.categoryName().toString();
    (void)channel.metadata();
    for (const LiveStreamVariant &variant : channel.playbackVariants())
        (void)inferLiveStreamFormatHint(variant.url);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureFuzzApplication();
    static const XtreamLiveSourceConfig config{QStringLiteral("Xtream Codes"),
                                               QStringLiteral("http://h.example:8080"),
                                               QStringLiteral("u"),
                                               QStringLiteral("p"),
                                               {}};
    static const QHash<QString, QString> names{{QStringLiteral("1"), QStringLiteral("News")},
                                               {QStringLiteral("2"), QStringLiteral(" Sport ")}};
    try {
        const JsonDocument document = JsonDocument::parse(QByteArrayView(fuzzBytes(data, size)));
        simdjson::dom::array items;
        if (document.isNull() || document.root().get(items) != simdjson::SUCCESS)
            return 0;
        const QList<LiveChannel> channels = xtreamLiveChannelsFromJson(items, config, names);
        QString previous;
        for (const LiveChannel &channel : channels) {
            readBack(channel);
            const QString name = lowerText(channel.name().toString());
            if (name < previous) {
                std::fprintf(stderr, "channels out of name order: \"%s\" after \"%s\"\n", qPrintable(name),
                             qPrintable(previous));
                std::abort();
            }
            previous = name;
        }
    } catch (const std::exception &) {
        // Invalid JSON is refused with an exception: fine.
    }
    return 0;
}
