/*
 * Checks that a live channel gives back its texts as they were written, whichever way they came
 * in. A load object keeps the folder parts of addresses, which its channels share, and each
 * channel keeps the remaining text in one block, alone or cut from an arena. Addresses are first
 * folded by the load and then handed to the channel together with that load. The tests compare
 * channels filled from QString, from raw UTF-8 bytes, in one call and in steps, and then drop the
 * arena, the lists and the load to show that a channel left over still reads.
 */
#include "presentation/live_tv/models/live_tv_models.h"

#include <QtTest>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// A view without a copy: the byte array has to outlive what reads it, and malformed bytes pass
// through as they are.
std::string_view view(const QByteArray &bytes) { return std::string_view(bytes.constData(), size_t(bytes.size())); }

void compareVariants(const QList<LiveStreamVariant> &a, const QList<LiveStreamVariant> &b)
{
    // Sizes first: when they differ, QCOMPARE leaves this helper before the loop could read past
    // the end of b. It leaves only the helper, so the calling test goes on, marked as failed.
    QCOMPARE(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        QCOMPARE(a[i].id, b[i].id);
        QCOMPARE(a[i].url, b[i].url);
        QCOMPARE(a[i].label, b[i].label);
        QCOMPARE(a[i].qualityLabel, b[i].qualityLabel);
        QCOMPARE(a[i].codecLabel, b[i].codecLabel);
        QCOMPARE(a[i].formatHint, b[i].formatHint);
        QVERIFY(a[i].headers == b[i].headers);
        QCOMPARE(a[i].isDefault, b[i].isDefault);
        QCOMPARE(a[i].isFallback, b[i].isFallback);
        QVERIFY(a[i].metadata == b[i].metadata);
    }
}

// Every reader of the two channels gives the same.
void compareChannels(const LiveChannel &a, const LiveChannel &b)
{
    QCOMPARE(a.id().toString(), b.id().toString());
    QCOMPARE(a.name().toString(), b.name().toString());
    QCOMPARE(a.logo().toString(), b.logo().toString());
    QCOMPARE(a.streamUrl().toString(), b.streamUrl().toString());
    QCOMPARE(a.id().toUtf8(), b.id().toUtf8());
    QCOMPARE(a.name().toUtf8(), b.name().toUtf8());
    QCOMPARE(a.logo().toUtf8(), b.logo().toUtf8());
    QCOMPARE(a.streamUrl().toUtf8(), b.streamUrl().toUtf8());
    QVERIFY(a.name() == b.name());
    QVERIFY(a.streamUrl() == b.streamUrl());
    QCOMPARE(a.epgChannelId().toOptional(), b.epgChannelId().toOptional());
    QCOMPARE(a.categoryId().toString(), b.categoryId().toString());
    QCOMPARE(a.categoryName().toString(), b.categoryName().toString());
    QCOMPARE(a.streamId(), b.streamId());
    QCOMPARE(a.sourceType(), b.sourceType());
    QVERIFY(a.headers() == b.headers());
    QVERIFY(a.metadata() == b.metadata());
    QCOMPARE(a.streamVariantCount(), b.streamVariantCount());
    compareVariants(a.streamVariants(), b.streamVariants());
    compareVariants(a.playbackVariants(), b.playbackVariants());
}

} // namespace

// The channel keeps its own texts in one block with the load's folders shared: every text reads
// back as written, whatever its length or script, and setters change only their own text.
class TestLiveTvModels : public QObject {
    Q_OBJECT

private slots:
    void textsReadBackAsWritten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("ascii") << QStringLiteral("News HD") << QStringLiteral("http://cdn.example/live/1.m3u8");
        // The lengths cross the limits of a length written seven bits to a byte: 200 is above 127
        // and needs two bytes, 20000 and 70019 are above 16383 and need three.
        QTest::newRow("two length bytes")
            << QString(200, QLatin1Char('n')) << QStringLiteral("http://cdn.example/") + QString(300, QLatin1Char('u'));
        QTest::newRow("three length bytes") << QString(20000, QLatin1Char('n'))
                                            << QStringLiteral("http://cdn.example/") + QString(70000, QLatin1Char('u'));
        // This name has 12 UTF-16 units and 19 UTF-8 bytes, the last character being two units and
        // four bytes, so a mix-up of the two counts shows.
        QTest::newRow("non-ascii") << QStringLiteral("Çanal ★ \u212A 🎬")
                                   << QStringLiteral("http://cdn.example/chaîne/é.m3u8");
        QTest::newRow("non-ascii folder") << QStringLiteral("x") << QStringLiteral("http://cdn.exämple/live/1.m3u8");
        // A UTF-8 decoder such as QString::fromUtf8 drops a leading mark. The second mark stands
        // right after the folder, where the channel's own part of the address begins, so it would
        // get lost if that part were decoded by itself that way.
        QTest::newRow("leading byte-order mark")
            << QStringLiteral("\uFEFFNews") << QStringLiteral("http://cdn.example/live/\uFEFF1.m3u8");
    }

    void textsReadBackAsWritten()
    {
        QFETCH(QString, name);
        QFETCH(QString, url);
        auto load = std::make_shared<LiveLoadParts>();
        const QString id = QStringLiteral("m3u:1:") + name;
        const QString logo = QStringLiteral("http://img.example/logos/") + name + QStringLiteral(".png");
        const QString epg = name + QStringLiteral(".guide");
        LiveChannelTexts texts;
        texts.id = id;
        texts.name = name;
        // The load takes the folder of the address, the channel keeps the rest; the same load goes
        // to setTexts() below, as the channel reads the folder from it.
        texts.logo = load->folded(logo);
        texts.streamUrl = load->folded(url);
        texts.epgChannelId = LiveTextInput(epg);
        LiveChannel channel;
        channel.setTexts(load, texts);

        QCOMPARE(channel.id().toString(), id);
        QCOMPARE(channel.name().toString(), name);
        QCOMPARE(channel.logo().toString(), logo);
        QCOMPARE(channel.streamUrl().toString(), url);
        QCOMPARE(channel.epgChannelId().toOptional(), std::optional<QString>(epg));
        QVERIFY(channel.name() == name);
        QVERIFY(channel.streamUrl() == url);
        QVERIFY(channel.logo() == logo);
        QCOMPARE(channel.name().utf8Size(), name.toUtf8().size());
        // fromStdString() drops a leading byte-order mark; this holds for each row because no
        // address starts with one.
        QCOMPARE(QString::fromStdString(channel.streamUrl().toUtf8()), url);
        // A text that differs in its last unit, or is one unit longer, is not equal.
        if (!url.isEmpty()) {
            // The last unit goes up by one, so "1.m3u8" becomes "1.m3u9": same length, same
            // folder, and a comparison that stops early would call them equal. An empty text has
            // no last unit.
            QString other = url;
            other.back() = QChar(other.back().unicode() + 1);
            QVERIFY(channel.streamUrl() != other);
        }
        QVERIFY(channel.name() != name + QLatin1Char('x'));

        // A setter writes its own text; the others stay, after their folders.
        LiveChannel renamed = channel;
        // The copy must not write through to the channel it came from, whose old name is checked
        // below.
        renamed.setName(QStringLiteral("Renamed"));
        QCOMPARE(renamed.name().toString(), QStringLiteral("Renamed"));
        QCOMPARE(renamed.streamUrl().toString(), url);
        QCOMPARE(renamed.logo().toString(), logo);
        QCOMPARE(renamed.id().toString(), id);
        QCOMPARE(channel.name().toString(), name);
        renamed.setEpgChannelId(std::nullopt);
        QVERIFY(!renamed.epgChannelId());
        QCOMPARE(renamed.id().toString(), id);
    }

    // A playlist entry set from its UTF-8 bytes is the channel the same entry makes from the
    // texts QString reads from those bytes.
    void playlistEntryFromBytesEqualsFromText_data()
    {
        QTest::addColumn<QByteArray>("rawName");
        QTest::addColumn<bool>("hasTvgId");
        QTest::addColumn<QByteArray>("tvgId");
        QTest::addColumn<QByteArray>("tvgName");
        QTest::addColumn<QByteArray>("logo");
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<bool>("ownHeaders");

        const QByteArray longText(70000, 'n');
        QTest::newRow("ascii") << QByteArray("News HD") << true << QByteArray("news.hd") << QByteArray("News HD Guide")
                               << QByteArray("http://img.example/logos/news.png")
                               << QByteArray("http://cdn.example/live/news/index.m3u8") << false;
        QTest::newRow("two-byte") << QByteArray(
            "Cha\xC3\xAEne \xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9")
                                  << true << QByteArray("cha\xC3\xAEne") << QByteArray("Cha\xC3\xAEne")
                                  << QByteArray("http://img.example/logos/\xC3\xA9.png")
                                  << QByteArray("http://cdn.example/ch\xC3\xA2/1.ts") << true;
        QTest::newRow("three-byte") << QByteArray("\xE2\x98\x85 \xE4\xB8\xAD\xE6\x96\x87 1080p") << false
                                    << QByteArray() << QByteArray("\xE4\xB8\xAD\xE6\x96\x87")
                                    << QByteArray("http://img.example/\xE2\x98\x85/logo.png")
                                    << QByteArray("http://cdn.ex\xC3\xA4mple/live/\xE2\x98\x85.mpd") << false;
        QTest::newRow("four-byte") << QByteArray("Films \xF0\x9F\x8E\xAC HEVC") << true << QByteArray("")
                                   << QByteArray("Films \xF0\x9F\x8E\xAC HEVC")
                                   << QByteArray("http://img.example/logos/\xF0\x9F\x8E\xAC.png")
                                   << QByteArray("rtmp://cdn.example/live/\xF0\x9F\x8E\xAC") << false;
        QTest::newRow("empty") << QByteArray() << false << QByteArray() << QByteArray() << QByteArray() << QByteArray()
                               << false;
        QTest::newRow("very long") << longText << true << QByteArray("42") << QByteArray(300, 'g')
                                   << QByteArray("http://img.example/") + QByteArray(400, 'd') + QByteArray("/x.png")
                                   << QByteArray("http://cdn.example/live/") + longText << true;
        // Bytes that UTF-8 forbids: 0xFF, overlong forms, an encoded surrogate, a value above
        // U+10FFFF and sequences cut off at the end. They must be read with the same replacement
        // characters that QString::fromUtf8 puts in.
        QTest::newRow("malformed") << QByteArray("bad \xFF \xC0\x80 \xED\xA0\x80 end \xE2\x82") << true
                                   << QByteArray("id\xF4\x90\x80\x80") << QByteArray("bad \xFE")
                                   << QByteArray("http://img.example/logos/\xE0\x80\xAF.png")
                                   << QByteArray("http://cdn.example/live/\xC3") << false;
        // 0xFF and 0xFE differ as bytes but both read as U+FFFD, so the names are equal as texts
        // and no guide name may be stored. Comparing the raw bytes would find a difference.
        QTest::newRow("malformed guide name equal to the name once read")
            << QByteArray("x\xFF") << true << QByteArray("1") << QByteArray("x\xFE") << QByteArray()
            << QByteArray("http://a/1") << false;
        // The literals are split because a hex escape takes in every hex digit that follows:
        // "\xBF7" would be one escape. The leading marks vanish in decoding; those inside a text,
        // as after "live/" or after the "m3u:7:" of the id, stay.
        QTest::newRow("byte-order marks") << QByteArray("\xEF\xBB\xBFNews") << true
                                          << QByteArray("\xEF\xBB\xBF"
                                                        "7")
                                          << QByteArray("\xEF\xBB\xBFNews")
                                          << QByteArray("http://img.example/logos/\xEF\xBB\xBF"
                                                        "a.png")
                                          << QByteArray("\xEF\xBB\xBFhttp://cdn.example/live/\xEF\xBB\xBF"
                                                        "1.ts")
                                          << false;
    }

    void playlistEntryFromBytesEqualsFromText()
    {
        QFETCH(QByteArray, rawName);
        QFETCH(bool, hasTvgId);
        QFETCH(QByteArray, tvgId);
        QFETCH(QByteArray, tvgName);
        QFETCH(QByteArray, logo);
        QFETCH(QByteArray, url);
        QFETCH(bool, ownHeaders);

        auto load = std::make_shared<LiveLoadParts>();
        load->m3uSource = QStringLiteral("http://lists.example/tv.m3u");
        const qint64 number = 7;
        const QByteArray name = rawName.isEmpty() ? QByteArray("Channel 7") : rawName;
        const QByteArray id = QByteArray("m3u:7:") + rawName;
        const CompactText categoryId(QStringLiteral("news"));
        const CompactText categoryName(QStringLiteral("News"));
        const LiveHeaders headers =
            ownHeaders ? LiveHeaders{{QStringLiteral("Referer"), QStringLiteral("http://ref.example/")}}
                       : LiveHeaders();

        // As the texts reach the channel through QString.
        const QString idText = QString::fromUtf8(id);
        const QString nameText = QString::fromUtf8(name);
        const QString rawText = QString::fromUtf8(rawName);
        const QString tvgIdText = QString::fromUtf8(tvgId);
        const QString tvgNameText = QString::fromUtf8(tvgName);
        const QString logoText = QString::fromUtf8(logo);
        const QString urlText = QString::fromUtf8(url);
        LiveChannelTexts texts;
        texts.id = idText;
        texts.name = nameText;
        texts.logo = load->folded(logoText);
        texts.streamUrl = load->folded(urlText);
        // The guide id is the tvg-id when the entry has that attribute, even an empty one, which
        // gives none; otherwise it is the tvg-name. Emptiness is judged after decoding, since a
        // lone byte-order mark decodes to nothing.
        if (hasTvgId ? !tvgIdText.isEmpty() : !tvgNameText.isEmpty())
            texts.epgChannelId = LiveTextInput(hasTvgId ? tvgIdText : tvgNameText);
        // The guide name is stored apart only where it differs from the raw name and a tvg-id is
        // present.
        if (hasTvgId && tvgNameText != rawText)
            texts.guideName = tvgNameText;
        LiveChannel fromText;
        fromText.setTexts(load, texts);
        fromText.setCategoryId(categoryId);
        fromText.setCategoryName(categoryName);
        fromText.setSourceType(LiveSourceType::m3u);
        if (ownHeaders)
            fromText.setHeaders(headers);
        fromText.setM3uEntry(number, hasTvgId, tvgNameText, rawText);

        // Straight from the bytes, in one call.
        const bool hasEpg = hasTvgId ? !tvgIdText.isEmpty() : !tvgNameText.isEmpty();
        LivePlaylistEntry entry;
        entry.number = number;
        entry.id = LiveTextInput::fromUtf8(view(id));
        entry.name = LiveTextInput::fromUtf8(view(name));
        entry.logo = load->foldedUtf8(view(logo));
        entry.streamUrl = load->foldedUtf8(view(url));
        if (hasEpg)
            entry.epgChannelId = LiveTextInput::fromUtf8(view(hasTvgId ? tvgId : tvgName));
        entry.hasTvgId = hasTvgId;
        // Plain views into the byte arrays above, which have to last until setPlaylistEntry() has
        // returned.
        entry.tvgName = view(tvgName);
        entry.rawName = view(rawName);
        entry.categoryId = categoryId;
        entry.categoryName = categoryName;
        entry.headers = headers;
        LiveChannel fromBytes;
        fromBytes.setPlaylistEntry(load, entry);
        compareChannels(fromBytes, fromText);

        // Texts from the bytes with the guide name set after.
        LiveChannelTexts byteTexts;
        byteTexts.id = entry.id;
        byteTexts.name = entry.name;
        byteTexts.logo = entry.logo;
        byteTexts.streamUrl = entry.streamUrl;
        byteTexts.epgChannelId = entry.epgChannelId;
        if (hasTvgId && tvgNameText != rawText)
            byteTexts.guideName = LiveTextInput::fromUtf8(view(tvgName));
        LiveChannel inSteps;
        inSteps.setTexts(load, byteTexts);
        inSteps.setCategoryId(categoryId);
        inSteps.setCategoryName(categoryName);
        inSteps.setSourceType(LiveSourceType::m3u);
        if (ownHeaders)
            inSteps.setHeaders(headers);
        // Measured before setM3uEntry(), so that text written by that call would show as growth.
        const size_t blockBytes = inSteps.ownTextBytes();
        inSteps.setM3uEntry(number, hasTvgId, view(tvgName), view(rawName));
        compareChannels(inSteps, fromText);
        // The guide name was in the block already: nothing written again.
        QCOMPARE(inSteps.ownTextBytes(), blockBytes);
        QCOMPARE(fromBytes.ownTextBytes(), blockBytes);

        // Well-formed bytes are kept as they are.
        if (QString::fromUtf8(name).toUtf8() == name)
            QCOMPARE(QByteArray::fromStdString(fromBytes.name().toUtf8()), name);
    }

    // Blocks cut from an arena read as blocks of their own do, across many chunks and with
    // some too large to cut; they live on after the arena and after the blocks beside them,
    // whichever thread releases those.
    // Folders of every length are told apart and found again, a load keeps only its first
    // kMaxFolders, and a folder found again after others keeps its number.
    void foldersAreFoundAgain()
    {
        LiveLoadParts load;
        std::vector<std::string> folders;
        // Lengths 1 to 39 with one letter each: "/", "c/", "dd/" and so on up to 38 times n before
        // the slash. The lengths all differ, although letters come back after 26.
        for (size_t size = 1; size < 40; ++size)
            folders.push_back(std::string(size - 1, char('a' + size % 26)) + '/');
        std::vector<quint8> numbers;
        for (const std::string &folder : folders) {
            // Bytes of their own, so that a read outside them is seen.
            const auto bytes = std::make_unique<char[]>(folder.size());
            // The copy is freed right after the call, so the load has to keep the text itself.
            std::memcpy(bytes.get(), folder.data(), folder.size());
            numbers.push_back(load.addFolder(std::string_view(bytes.get(), folder.size())));
        }
        for (size_t i = 0; i < folders.size(); ++i) {
            // Numbers start at 1, as 0 means that the folder was not kept: folder i gets i + 1
            // until the load is full.
            if (i < LiveLoadParts::kMaxFolders) {
                QCOMPARE(numbers[i], quint8(i + 1));
                QCOMPARE(load.folders[i], folders[i]);
            } else {
                QCOMPARE(numbers[i], quint8(0));
            }
        }
        QCOMPARE(load.folders.size(), LiveLoadParts::kMaxFolders);
        // Backwards, so that the lookups do not repeat the order in which the folders were added.
        // The test i-- > 0 compares before it counts down, which keeps the unsigned index from
        // wrapping inside the loop.
        for (size_t i = folders.size(); i-- > 0;)
            QCOMPARE(load.addFolder(folders[i]), numbers[i]);
        // The load is full by now, and neither text is in it, so both get 0.
        QCOMPARE(load.addFolder("h\xC3\xA9/"), quint8(0));
        QCOMPARE(load.addFolder(""), quint8(0));
    }

    void arenaBlocksOutliveTheirArena()
    {
        auto load = std::make_shared<LiveLoadParts>();
        QList<LiveChannel> own;
        QList<LiveChannel> cut;
        {
            // The inner scope ends the arena before anything is compared, so the blocks have to
            // live without it.
            LiveTextArena arena;
            for (int i = 0; i < 3000; ++i) {
                // Lengths vary so that the blocks meet the chunk ends at different places. Each
                // 500th name, six in all, is over 3000 units long and stands for a block too large
                // to cut.
                QString name = QStringLiteral("Channel %1 ").arg(i) + QString(i % 97, QLatin1Char('x'));
                if (i % 500 == 0)
                    name += QString(3000, QLatin1Char('y'));
                const QString url = QStringLiteral("http://cdn.example/live/%1.m3u8").arg(i);
                const QString id = QString::number(i);
                LiveChannelTexts texts;
                texts.id = id;
                texts.name = name;
                texts.streamUrl = load->folded(url);
                own.emplace_back().setTexts(load, texts);
                cut.emplace_back().setTexts(load, texts, &arena);
            }
        }
        for (qsizetype i = 0; i < own.size(); ++i) {
            compareChannels(cut[i], own[i]);
            QCOMPARE(cut[i].ownTextBytes(), own[i].ownTextBytes());
        }

        QList<LiveChannel> kept;
        // Thirty channels, 0, 100 and so on up to 2900, so kept[i] belongs to own[i * 100].
        for (qsizetype i = 0; i < cut.size(); i += 100)
            kept.append(cut[i]);
        // The list moves into the lambda, which must be mutable to clear it, so its references are
        // released on the second thread. The join makes the release complete before the kept
        // channels are read.
        std::thread releasing([list = std::move(cut)]() mutable { list.clear(); });
        releasing.join();
        for (qsizetype i = 0; i < kept.size(); ++i)
            compareChannels(kept[i], own[i * 100]);
        // A rewritten text gets a block of its own; the others read on.
        LiveChannel renamed = kept[1];
        // kept[1] is channel 100, hence the address below. The new block has to carry over the
        // address, since kept is cleared before it is read.
        renamed.setName(QStringLiteral("Renamed"));
        kept.clear();
        QCOMPARE(renamed.name().toString(), QStringLiteral("Renamed"));
        QCOMPARE(renamed.streamUrl().toString(), QStringLiteral("http://cdn.example/live/100.m3u8"));
    }

    void loadFoldersAreShared()
    {
        auto load = std::make_shared<LiveLoadParts>();
        QList<LiveChannel> channels;
        for (int i = 0; i < 3; ++i) {
            const QString url = QStringLiteral("http://provider.example:8080/live/u/p/%1.m3u8").arg(i);
            const QString id = QString::number(i);
            LiveChannelTexts texts;
            texts.id = id;
            // The folder up to "p/" is the same 38 characters each time, so the load ends with one
            // folder and each channel keeps six characters, such as "2.m3u8".
            texts.streamUrl = load->folded(url);
            LiveChannel &channel = channels.emplace_back();
            channel.setTexts(load, texts);
        }
        QCOMPARE(load->folders.size(), size_t(1));
        QCOMPARE(channels[2].streamUrl().toString(), QStringLiteral("http://provider.example:8080/live/u/p/2.m3u8"));
        QCOMPARE(channels[0].streamUrl().prefix().data(), channels[2].streamUrl().prefix().data());
        QVERIFY(channels[0].streamUrl() != channels[1].streamUrl());
        // Equal texts compare equal whether or not they share a folder.
        LiveChannel plain;
        // Set without a load, so plain holds all 44 characters of the address itself, while
        // channels[1] has its id and the six after the folder.
        plain.setStreamUrl(channels[1].streamUrl());
        QVERIFY(plain.streamUrl() == channels[1].streamUrl());
        QVERIFY(channels[1].streamUrl() == plain.streamUrl());
        QVERIFY(plain.ownTextBytes() > channels[1].ownTextBytes());

        // Copies outlive the list and the load they came from.
        LiveChannel kept = channels[1];
        // With the list and the test's pointer gone, kept alone has to keep the load's folders
        // alive.
        channels.clear();
        load.reset();
        QCOMPARE(kept.streamUrl().toString(), QStringLiteral("http://provider.example:8080/live/u/p/1.m3u8"));
    }
};

QTEST_GUILESS_MAIN(TestLiveTvModels)
#include "tst_live_tv_models.moc"
