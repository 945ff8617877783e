// An Xtream "get_live_streams" reply read into live channels: every field of every channel is
// read back, and the channels must come in the order of their lower-cased names. The reply read
// in small slices must give the same channels, or none; never channels of a text that does not parse.

#include "fuzz_support.h"

#include "core/utils/text_utils.h"
#include "platform/json/json_document.h"
#include "presentation/live_tv/services/xtream_live_service.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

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
    const QByteArray bytes = fuzzBytes(data, size);
    const std::optional<QList<LiveChannel>> sliced = xtreamLiveChannelsFromReply(bytes, config, names, 256);
    const auto sameAsSliced = [&sliced](const QList<LiveChannel> &channels) {
        if (!sliced)
            return;
        bool same = sliced->size() == channels.size();
        for (qsizetype i = 0; same && i < channels.size(); ++i)
            same = (*sliced)[i].id() == channels[i].id() && (*sliced)[i].name() == channels[i].name()
                   && (*sliced)[i].streamUrl() == channels[i].streamUrl();
        if (!same) {
            std::fprintf(stderr, "the reply read in slices gives other channels\n");
            std::abort();
        }
    };
    try {
        // A byte-order mark is skipped by the sliced reader only.
        const QByteArray text = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
        const JsonDocument document = JsonDocument::parse(QByteArrayView(text));
        simdjson::dom::array items;
        if (document.isNull() || document.root().get(items) != simdjson::SUCCESS) {
            sameAsSliced({});
            return 0;
        }
        const QList<LiveChannel> channels = xtreamLiveChannelsFromJson(items, config, names);
        sameAsSliced(channels);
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
        // Invalid JSON is refused with an exception: fine, when the slices refuse it too.
        if (sliced) {
            std::fprintf(stderr, "the reply read in slices gives channels of a text that does not parse\n");
            std::abort();
        }
    }
    return 0;
}
