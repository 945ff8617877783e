#include "presentation/live_tv/models/live_tv_models.h"

#include <QtTest>

#include <memory>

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
        QTest::newRow("two length bytes")
            << QString(200, QLatin1Char('n')) << QStringLiteral("http://cdn.example/") + QString(300, QLatin1Char('u'));
        QTest::newRow("three length bytes") << QString(20000, QLatin1Char('n'))
                                            << QStringLiteral("http://cdn.example/") + QString(70000, QLatin1Char('u'));
        QTest::newRow("non-ascii") << QStringLiteral("Çanal ★ \u212A 🎬")
                                   << QStringLiteral("http://cdn.example/chaîne/é.m3u8");
        QTest::newRow("non-ascii folder") << QStringLiteral("x") << QStringLiteral("http://cdn.exämple/live/1.m3u8");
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
        QCOMPARE(QString::fromStdString(channel.streamUrl().toUtf8()), url);
        // A text that differs in its last unit, or is one unit longer, is not equal.
        if (!url.isEmpty()) {
            QString other = url;
            other.back() = QChar(other.back().unicode() + 1);
            QVERIFY(channel.streamUrl() != other);
        }
        QVERIFY(channel.name() != name + QLatin1Char('x'));

        // A setter writes its own text; the others stay, after their folders.
        LiveChannel renamed = channel;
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

    void loadFoldersAreShared()
    {
        auto load = std::make_shared<LiveLoadParts>();
        QList<LiveChannel> channels;
        for (int i = 0; i < 3; ++i) {
            const QString url = QStringLiteral("http://provider.example:8080/live/u/p/%1.m3u8").arg(i);
            const QString id = QString::number(i);
            LiveChannelTexts texts;
            texts.id = id;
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
        plain.setStreamUrl(channels[1].streamUrl());
        QVERIFY(plain.streamUrl() == channels[1].streamUrl());
        QVERIFY(channels[1].streamUrl() == plain.streamUrl());
        QVERIFY(plain.ownTextBytes() > channels[1].ownTextBytes());

        // Copies outlive the list and the load they came from.
        LiveChannel kept = channels[1];
        channels.clear();
        load.reset();
        QCOMPARE(kept.streamUrl().toString(), QStringLiteral("http://provider.example:8080/live/u/p/1.m3u8"));
    }
};

QTEST_GUILESS_MAIN(TestLiveTvModels)
#include "tst_live_tv_models.moc"
