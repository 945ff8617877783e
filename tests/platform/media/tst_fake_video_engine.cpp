// The test engine settles its waits the way the libmpv backend does: disposal and destruction
// end every pending initialisation with "Player disposed".

#include "platform/async/clock.h"
#include "support/fake_video_engine.h"

#include "presentation/playback/task_probe.h"

#include <QTest>

#include <memory>

using namespace std::chrono_literals;

class TestFakeVideoEngine : public QObject {
    Q_OBJECT

private slots:
    void endingAnEngineSettlesItsPendingInitialisations_data()
    {
        QTest::addColumn<FakeVideoEngine::InitializeMode>("mode");
        QTest::addColumn<bool>("destroy");
        QTest::newRow("held, disposed") << FakeVideoEngine::InitializeMode::hold << false;
        QTest::newRow("held, destroyed") << FakeVideoEngine::InitializeMode::hold << true;
        QTest::newRow("delayed, disposed") << FakeVideoEngine::InitializeMode::succeed << false;
        QTest::newRow("delayed, destroyed") << FakeVideoEngine::InitializeMode::succeed << true;
    }

    void endingAnEngineSettlesItsPendingInitialisations()
    {
        QFETCH(FakeVideoEngine::InitializeMode, mode);
        QFETCH(bool, destroy);
        VirtualClock clock;
        ClockOverride useClock(clock);
        FakeVideoEngine::Behaviour behaviour;
        behaviour.initializeMode = mode;
        behaviour.initializeDelay = 1s;
        auto engine = std::make_unique<FakeVideoEngine>(VideoPlayerSource{}, behaviour);
        auto first = probe(engine->initialize());
        auto second = probe(engine->initialize());
        clock.advance(500ms);
        QVERIFY(!first->done && !second->done);
        if (destroy)
            engine.reset();
        else
            QVERIFY(probe(engine->dispose())->succeeded());
        clock.advance(1s);
        for (const auto &outcome : {first, second}) {
            QVERIFY(outcome->failed());
            QCOMPARE(errorText(outcome->error), QStringLiteral("Player disposed"));
        }
        if (engine)
            QVERIFY(!engine->value().isInitialized);
    }

    void aHeldInitialisationStillEndsAsTheTestSays()
    {
        VirtualClock clock;
        ClockOverride useClock(clock);
        FakeVideoEngine::Behaviour behaviour;
        behaviour.initializeMode = FakeVideoEngine::InitializeMode::hold;
        FakeVideoEngine engine(VideoPlayerSource{}, behaviour);
        auto ok = probe(engine.initialize());
        QVERIFY(engine.isInitializePending());
        engine.completeInitialize();
        QVERIFY(ok->succeeded());
        QVERIFY(!engine.isInitializePending());
        QVERIFY(engine.value().isInitialized);

        // A later attempt is held again, and may fail.
        auto failing = probe(engine.initialize());
        QVERIFY(!failing->done);
        engine.failInitialize(QStringLiteral("gone"));
        QVERIFY(failing->failed());
        QCOMPARE(errorText(failing->error), QStringLiteral("gone"));
    }
};

QTEST_GUILESS_MAIN(TestFakeVideoEngine)
#include "tst_fake_video_engine.moc"
