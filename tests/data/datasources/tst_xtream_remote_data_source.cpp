#include "core/errors/app_exception.h"
#include "data/datasources/xtream_remote_data_source_impl.h"
#include "support/scripted_http_server.h"
#include "support/movie_entity_text.h"

#include <QCoroTask>
#include <QTest>
#include <QTimeZone>

#include <stdexcept>

// A small Xtream server: the scripted fixture answers /player_api.php by its "action".
namespace {

struct Reply {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
};

Reply json(const char *body) { return Reply{200, "application/json", QByteArray(body)}; }

const QByteArray kAccepted = R"j({"user_info":{"username":"viewer","auth":1,"status":"Active","is_trial":"0",
    "exp_date":"1767225600","active_cons":"1","max_connections":"2"},
    "server_info":{"url":"127.0.0.1","port":"80","timezone":"UTC"}})j";

const char *const kHtmlPage = "<html><head><title>Player API</title></head><body>Access denied</body></html>";

// The kind of a failure, as the tests name it.
QString kindOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const InvalidCredentialsException &) {
        return QStringLiteral("invalid");
    } catch (const ExpiredAccountException &) {
        return QStringLiteral("expired");
    } catch (const ParsingException &) {
        return QStringLiteral("parsing");
    } catch (const NetworkException &) {
        return QStringLiteral("network");
    } catch (const TimeoutException &) {
        return QStringLiteral("timeout");
    } catch (const AppException &) {
        return QStringLiteral("app");
    } catch (const std::exception &) {
        return QStringLiteral("general");
    }
}

template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> value,
                      std::shared_ptr<std::exception_ptr> error, std::shared_ptr<bool> done)
{
    try {
        *value = co_await task;
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

// Runs the call on the event loop (the server answers on the same thread) and returns its
// value, or throws its failure.
template <typename T>
T await(QCoro::Task<T> task)
{
    auto value = std::make_shared<std::optional<T>>();
    auto error = std::make_shared<std::exception_ptr>();
    auto done = std::make_shared<bool>(false);
    capture(std::move(task), value, error, done);
    if (!QTest::qWaitFor([&] { return *done; }, 10000))
        throw std::runtime_error("the call did not finish");
    if (*error)
        std::rethrow_exception(*error);
    return std::move(**value);
}

template <typename T>
QString outcomeOf(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
        return QStringLiteral("ok");
    } catch (...) {
        return kindOf(std::current_exception());
    }
}

// A "get_vod_streams" list of `count` titles. `distinct` gives every title texts of its own
// (more than the decoder shares); otherwise durations, ratings, genres, category names and
// people repeat.
QByteArray movieList(int count, bool distinct)
{
    QByteArray body = "[";
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(distinct ? i : i % 7);
        if (i)
            body += ',';
        body += "{\"stream_id\":" + QByteArray::number(i + 1) + ",\"name\":\"Film " + QByteArray::number(i)
                + (i % 3 ? QByteArray(" (19") + QByteArray::number(50 + i % 40) + ")" : QByteArray()) + "\""
                + ",\"duration\":\"01:" + n + ":00\",\"rating\":" + (i % 2 ? "\"" + n + "/10\"" : n + ".25")
                + ",\"genre\":\"G" + n + ", Drama\",\"category_name\":\"C" + n + "\",\"director\":\"D" + n
                + "\",\"cast\":\"A" + n + ", B\",\"container_extension\":\"" + (i % 2 ? "mkv" : " .TS ") + "\""
                + ",\"category_id\":\"" + n + "\",\"plot\":\"Plot " + QByteArray::number(i) + "\"}";
        if (i % 50 == 3)
            body += ",\"skip\",{\"name\":\"No id\"}";
    }
    return body + ']';
}

// A long list whose items look alike where a reader that cuts the reply between items could be
// fooled: nested objects that open like an item, "},{" inside strings, items that begin with
// different keys, blanks and line breaks between items, and now and then an item far larger
// than the rest.
QByteArray trickyMovieList(int count, bool hugeItem)
{
    QByteArray body = "[\n";
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        if (i)
            body += i % 5 ? ",\n  " : " ,\t";
        QByteArray plot = "Plot " + n + " },{ \\\"stream_id\\\":7 }, {\\\"name\\\" [ ] } , {";
        if (hugeItem && i == count / 2)
            plot += QByteArray(400 * 1024, 'x');
        const QByteArray genre =
            i % 4 == 0 ? "[{\"stream_id\":" + n + ",\"name\":\"Drama\"},{\"stream_id\":1,\"name\":\"War\"}]"
                       : "\"Drama, War\"";
        const QByteArray fields = "\"name\":\"Film " + n + " },{\",\"rating\":\"" + QByteArray::number(i % 10) + "/10\""
                                  + ",\"genre\":" + genre + ",\"plot\":\"" + plot
                                  + "\",\"container_extension\":\"mkv\"";
        if (i % 7 == 3)
            body += "{" + fields + ",\"stream_id\":" + QByteArray::number(i + 1) + "}";
        else
            body += "{\"stream_id\":" + QByteArray::number(i + 1) + "," + fields + "}";
    }
    return body + "\n]\n";
}

} // namespace

class TestXtreamRemoteDataSource : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loginAccepted();
    void loginFailures_data();
    void loginFailures();
    void accountTestOnListReplies_data();
    void accountTestOnListReplies();
    void categoriesWithMessyItems();
    void listReplyThatIsNoList_data();
    void listReplyThatIsNoList();
    void itemsWithoutUsableIdSkipped();
    void loginWithJsonAsHtml();
    void moviesRequestAndMessyItems();
    void searchOfSpacesSendsNoSearch();
    void longMovieListKeepsOrder();
    void movieEntitiesMatchTheModels_data();
    void movieEntitiesMatchTheModels();
    void movieDetailVariants_data();
    void movieDetailVariants();
    void movieDetailNotAnObject();
    void seriesWithMessyItems();
    void seriesDetailSeasonsAndEpisodes();
    void seriesDetailInfoVariants_data();
    void seriesDetailInfoVariants();

private:
    void answer(const QString &action, const Reply &reply) { m_replies.insert(action, reply); }
    [[nodiscard]] AuthCredentials credentials() const
    {
        // No scheme, blanks and a trailing slash: the data source normalises them.
        return AuthCredentials{QStringLiteral("  127.0.0.1:%1/ ").arg(m_server->port()), QStringLiteral(" viewer "),
                               QStringLiteral(" pa ss ")};
    }
    [[nodiscard]] QUrlQuery lastQuery() const { return m_server->requests().constLast().query; }

    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<XtreamRemoteDataSourceImpl> m_source;
    QHash<QString, Reply> m_replies; // by action; "" is the login
};

void TestXtreamRemoteDataSource::init()
{
    m_replies.clear();
    m_server = std::make_unique<ScriptedHttpServer>();
    QVERIFY(m_server->isListening());
    m_server->setHandler([this](const RecordedRequest &request) -> std::optional<ScriptedResponse> {
        if (request.path != QLatin1String("/player_api.php"))
            return std::nullopt;
        const auto it = m_replies.constFind(request.query.queryItemValue(QStringLiteral("action")));
        if (it == m_replies.constEnd())
            return std::nullopt;
        return ScriptedResponse::bytes(it->body, it->contentType, it->status);
    });
    XtreamRemoteDataSourceImpl::Options options;
    options.currentYear = [] { return 2026; };
    options.timeZone = QTimeZone::utc();
    m_source = std::make_unique<XtreamRemoteDataSourceImpl>(std::make_shared<XtreamHttpClient>(), options);
}

void TestXtreamRemoteDataSource::cleanup()
{
    m_source.reset();
    m_server.reset();
}

void TestXtreamRemoteDataSource::loginAccepted()
{
    answer(QString(), Reply{200, "application/json", kAccepted});
    const AuthResponseModel model = await(m_source->authenticate(credentials(), HttpCancelToken()));
    QVERIFY(model.auth);
    QCOMPARE(model.status, QStringLiteral("Active"));
    QCOMPARE(model.isTrial, false);
    QCOMPARE(model.expDate, std::optional<QDateTime>(QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc())));
    QCOMPARE(model.activeConnections, std::optional<int>(1));
    QCOMPARE(model.maxConnections, std::optional<int>(2));

    const RecordedRequest request = m_server->requests().constLast();
    QCOMPARE(request.path, QStringLiteral("/player_api.php"));
    // Trimmed user name and password, in this order, and no action for a login.
    QCOMPARE(request.target, QByteArray("/player_api.php?username=viewer&password=pa+ss"));

    const AuthSession session = model.toEntity(credentials().normalized());
    QCOMPARE(session.status, QStringLiteral("Active"));
    QCOMPARE(session.maxConnections, std::optional<int>(2));
}

void TestXtreamRemoteDataSource::loginFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("outcome");

    const QByteArray js = "application/json";
    QTest::newRow("auth 0") << 200 << js << QByteArray(R"j({"user_info":{"auth":0,"status":"Active"}})j") << "invalid";
    QTest::newRow("auth missing") << 200 << js << QByteArray(R"j({"user_info":{"status":"Active"}})j") << "invalid";
    QTest::newRow("auth as boolean") << 200 << js << QByteArray(R"j({"user_info":{"auth":true}})j") << "invalid";
    QTest::newRow("auth text 1, status Expired")
        << 200 << js << QByteArray(R"j({"user_info":{"auth":"1","status":"Expired"}})j") << "expired";
    QTest::newRow("status with blanks") << 200 << js << QByteArray(R"j({"user_info":{"auth":1,"status":" Expired "}})j")
                                        << "expired";
    QTest::newRow("disabled") << 200 << js << QByteArray(R"j({"user_info":{"auth":1,"status":"DISABLED"}})j")
                              << "expired";
    QTest::newRow("banned") << 200 << js << QByteArray(R"j({"user_info":{"auth":1,"status":"banned"}})j") << "expired";
    QTest::newRow("HTTP 401") << 401 << js << QByteArray(R"j({"error":"unauthorized"})j") << "invalid";
    QTest::newRow("HTTP 403") << 403 << QByteArray("text/html") << QByteArray(kHtmlPage) << "invalid";
    QTest::newRow("HTTP 500") << 500 << QByteArray("text/html") << QByteArray(kHtmlPage) << "network";
    QTest::newRow("list reply") << 200 << js << QByteArray("[]") << "parsing";
    QTest::newRow("HTML page") << 200 << QByteArray("text/html") << QByteArray(kHtmlPage) << "parsing";
    QTest::newRow("user_info of another kind") << 200 << js << QByteArray(R"j({"user_info":"x"})j") << "general";
    QTest::newRow("no user_info") << 200 << js << QByteArray(R"j({"server_info":{}})j") << "ok";
    QTest::newRow("user_info null") << 200 << js << QByteArray(R"j({"user_info":null})j") << "ok";
}

void TestXtreamRemoteDataSource::loginFailures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, outcome);
    answer(QString(), Reply{status, contentType, body});
    QCOMPARE(outcomeOf(m_source->authenticate(credentials(), HttpCancelToken())), outcome);
    // Refused logins are not retried.
    QCOMPARE(m_server->requestCount(), 1);
}

void TestXtreamRemoteDataSource::accountTestOnListReplies_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("outcome");
    const QByteArray refused = R"j({"user_info":{"auth":0}})j";
    const QByteArray expired = R"j({"user_info":{"auth":1,"status":"Expired"}})j";
    QTest::newRow("series refused") << "get_series" << refused << "invalid";
    QTest::newRow("movies expired") << "get_vod_streams" << expired << "expired";
    QTest::newRow("movie entities refused") << "get_vod_streams items" << refused << "invalid";
    QTest::newRow("vod categories refused") << "get_vod_categories" << refused << "invalid";
    QTest::newRow("series categories expired") << "get_series_categories" << expired << "expired";
    QTest::newRow("vod info refused") << "get_vod_info" << refused << "invalid";
    QTest::newRow("series info expired") << "get_series_info" << expired << "expired";
}

void TestXtreamRemoteDataSource::accountTestOnListReplies()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, body);
    QFETCH(QString, outcome);
    answer(call.section(QLatin1Char(' '), 0, 0), Reply{200, "application/json", body});
    const AuthCredentials c = credentials();
    QString result;
    if (call == QLatin1String("get_vod_streams items"))
        result = outcomeOf(m_source->getMovieItems(c));
    else if (call == QLatin1String("get_series"))
        result = outcomeOf(m_source->getSeries(c));
    else if (call == QLatin1String("get_vod_streams"))
        result = outcomeOf(m_source->getMovies(c));
    else if (call == QLatin1String("get_vod_categories"))
        result = outcomeOf(m_source->getMovieCategories(c));
    else if (call == QLatin1String("get_series_categories"))
        result = outcomeOf(m_source->getSeriesCategories(c));
    else if (call == QLatin1String("get_vod_info"))
        result = outcomeOf(m_source->getMovieDetail(c, 1));
    else
        result = outcomeOf(m_source->getSeriesDetail(c, 1));
    QCOMPARE(result, outcome);
}

void TestXtreamRemoteDataSource::categoriesWithMessyItems()
{
    answer(QStringLiteral("get_vod_categories"), json(R"j([{"category_id":"3","category_name":"Action","parent_id":0},
                   {"category_id":7.9,"category_name":null},
                   "junk", 5, null, [],
                   {"category_id":"x","category_name":"null"},
                   {"category_id":"12","category_name":""},
                   {"category_id":" 44 ","category_name":12}])j"));
    const QList<CategoryModel> categories = await(m_source->getMovieCategories(credentials()));
    QCOMPARE(lastQuery().queryItemValue(QStringLiteral("action")), QStringLiteral("get_vod_categories"));
    QCOMPARE(categories.size(), 5);
    const QList<qint64> ids = {3, 7, 0, 12, 44};
    const QStringList names = {QStringLiteral("Action"), QStringLiteral("Uncategorized"),
                               QStringLiteral("Uncategorized"), QString(), QStringLiteral("12")};
    for (qsizetype i = 0; i < categories.size(); ++i) {
        QCOMPARE(categories[i].toEntity().id, ids[i]);
        QCOMPARE(categories[i].toEntity().name, names[i]);
    }

    answer(QStringLiteral("get_series_categories"), json(R"j([{"category_id":1,"category_name":"Kids"}])j"));
    const QList<CategoryModel> series = await(m_source->getSeriesCategories(credentials()));
    QCOMPARE(lastQuery().queryItemValue(QStringLiteral("action")), QStringLiteral("get_series_categories"));
    QCOMPARE(series.size(), 1);
    QCOMPARE(series[0].name, QStringLiteral("Kids"));
}

// Valid JSON that is no list is an empty list; a body that is no JSON at all fails, so that
// nobody caches it as an empty catalogue. JSON under another content type, or after a
// byte-order mark, is JSON.
void TestXtreamRemoteDataSource::listReplyThatIsNoList_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("count");
    // Panels that answer a list as an object keyed "0", "1", ...: the values are the list.
    QTest::newRow("list as an object keyed by position")
        << QByteArray("application/json")
        << QByteArray(R"j({"0":{"stream_id":5,"series_id":5,"category_id":5,"name":"A"},
                          "1":{"stream_id":6,"series_id":6,"category_id":6,"name":"B"}})j")
        << "ok" << 2;
    QTest::newRow("object with other keys")
        << QByteArray("application/json")
        << QByteArray(R"j({"a":{"stream_id":5,"series_id":5,"category_id":5,"name":"A"}})j") << "ok" << 0;
    QTest::newRow("empty object") << QByteArray("application/json") << QByteArray("{}") << "ok" << 0;
    QTest::newRow("accepted account block") << QByteArray("application/json") << kAccepted << "ok" << 0;
    QTest::newRow("JSON null") << QByteArray("application/json") << QByteArray("null") << "ok" << 0;
    QTest::newRow("empty JSON list") << QByteArray("application/json") << QByteArray("[]") << "ok" << 0;
    QTest::newRow("HTML page") << QByteArray("text/html; charset=UTF-8") << QByteArray(kHtmlPage) << "parsing" << 0;
    QTest::newRow("error text") << QByteArray("text/plain") << QByteArray("Invalid action") << "parsing" << 0;
    QTest::newRow("empty JSON body") << QByteArray("application/json") << QByteArray() << "parsing" << 0;
    QTest::newRow("empty HTML body") << QByteArray("text/html") << QByteArray() << "parsing" << 0;
    QTest::newRow("JSON as text/html") << QByteArray("text/html; charset=UTF-8")
                                       << QByteArray(R"j( [{"stream_id":5,"series_id":5,"category_id":5,"name":"A"}])j")
                                       << "ok" << 1;
    QTest::newRow("JSON as text/plain") << QByteArray("text/plain")
                                        << QByteArray(R"j([{"stream_id":5,"series_id":5,"category_id":5,"name":"A"}])j")
                                        << "ok" << 1;
    QTest::newRow("byte-order mark") << QByteArray("application/json")
                                     << QByteArray("\xEF\xBB\xBF[{\"stream_id\":5,\"series_id\":5,\"category_id\":5}]")
                                     << "ok" << 1;
    QTest::newRow("byte-order mark, text/html")
        << QByteArray("text/html") << QByteArray("\xEF\xBB\xBF[{\"stream_id\":5,\"series_id\":5,\"category_id\":5}]")
        << "ok" << 1;
    // Long enough to be read in slices: a fault anywhere fails the whole reply.
    const QByteArray longList = trickyMovieList(4000, false);
    QTest::newRow("long list cut short") << QByteArray("application/json") << longList.left(longList.size() - 40)
                                         << "parsing" << 0;
    QTest::newRow("long list, then more text") << QByteArray("application/json") << longList + "[1]"
                                               << "parsing" << 0;
    QTest::newRow("long list with a broken item")
        << QByteArray("application/json") << QByteArray(longList).replace("\"Film 2500 },{\"", "\"Film\" 2500")
        << "parsing" << 0;
}

void TestXtreamRemoteDataSource::listReplyThatIsNoList()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, outcome);
    QFETCH(int, count);
    for (const char *action : {"get_vod_streams", "get_series", "get_vod_categories"})
        answer(QString::fromLatin1(action), Reply{200, contentType, body});
    QCOMPARE(outcomeOf(m_source->getMovies(credentials())), outcome);
    QCOMPARE(outcomeOf(m_source->getMovieItems(credentials())), outcome);
    QCOMPARE(outcomeOf(m_source->getSeries(credentials())), outcome);
    QCOMPARE(outcomeOf(m_source->getMovieCategories(credentials())), outcome);
    if (outcome == QLatin1String("ok")) {
        QCOMPARE(await(m_source->getMovies(credentials())).size(), count);
        QCOMPARE(await(m_source->getMovieItems(credentials())).size(), count);
        QCOMPARE(await(m_source->getSeries(credentials())).size(), count);
        QCOMPARE(await(m_source->getMovieCategories(credentials())).size(), count);
    }
}

// Titles without a usable id (missing, 0, negative, not a number) cannot be played: skipped.
void TestXtreamRemoteDataSource::itemsWithoutUsableIdSkipped()
{
    answer(QStringLiteral("get_vod_streams"), json(R"j([
        {"name":"No id"}, {"name":"Zero","stream_id":0}, {"name":"Negative","stream_id":"-4"},
        {"name":"Text","stream_id":"abc"}, {"name":"Null","stream_id":null}, {"name":"Good","stream_id":"9"}
    ])j"));
    const QList<MovieModel> movies = await(m_source->getMovies(credentials()));
    QCOMPARE(movies.size(), 1);
    QCOMPARE(movies[0].streamId, 9);
    answer(QStringLiteral("get_series"), json(R"j([
        {"name":"No id"}, {"name":"Zero","series_id":"0"}, {"name":"Good","series_id":3}, {"name":"Bad","series_id":[]}
    ])j"));
    const QList<SeriesModel> series = await(m_source->getSeries(credentials()));
    QCOMPARE(series.size(), 1);
    QCOMPARE(series[0].id, 3);
}

// Login against a panel that serves its JSON as an HTML page.
void TestXtreamRemoteDataSource::loginWithJsonAsHtml()
{
    answer(QString(), Reply{200, "text/html; charset=UTF-8", QByteArray("\xEF\xBB\xBF") + kAccepted});
    const AuthResponseModel reply = await(m_source->authenticate(credentials(), HttpCancelToken()));
    QVERIFY(reply.auth);
}

void TestXtreamRemoteDataSource::moviesRequestAndMessyItems()
{
    answer(QStringLiteral("get_vod_streams"), json(R"j([
        {"num":1,"name":"Heat (1995)","stream_id":"311","stream_icon":"http://img/heat.jpg","rating":"8.27",
         "category_id":"5","category_name":"Crime","container_extension":"mkv","genre":"Crime, Drama"},
        {"num":2,"name":"null","stream_id":312.0,"stream_icon":null,"rating":"null","category_id":5,
         "plot":"null","genre":"null"},
        "not a movie", 42, null,
        {"name":"Arrival","stream_id":313,"rating_5based":4.1,"year":"2016","category_name":"5"}
    ])j"));
    const QList<MovieModel> movies = await(m_source->getMovies(credentials(), qint64(5), QStringLiteral("  heat  ")));

    const RecordedRequest request = m_server->requests().constLast();
    QCOMPARE(request.target, QByteArray("/player_api.php?username=viewer&password=pa+ss&category_id=5&search=heat"
                                        "&action=get_vod_streams"));

    QCOMPARE(movies.size(), 3);
    QCOMPARE(movies[0].streamId, 311);
    QCOMPARE(movies[0].title, QStringLiteral("Heat (1995)"));
    QCOMPARE(movies[0].rating, QStringLiteral("8.3"));
    QCOMPARE(movies[0].year, QStringLiteral("1995"));
    QCOMPARE(movies[0].categoryName, std::optional<QString>(QStringLiteral("Crime")));
    // One piece repeats the category, the other does not: the genre stays whole.
    QCOMPARE(movies[0].genre, QStringLiteral("Crime, Drama"));

    QCOMPARE(movies[1].streamId, 312);
    QCOMPARE(movies[1].title, QStringLiteral("Untitled Movie"));
    QCOMPARE(movies[1].poster, QString());
    QCOMPARE(movies[1].rating, QString());
    QCOMPARE(movies[1].description, QStringLiteral("No description available."));
    QCOMPARE(movies[1].genre, QString());
    QCOMPARE(movies[1].containerExtension, QStringLiteral("mp4"));

    QCOMPARE(movies[2].streamId, 313);
    QCOMPARE(movies[2].rating, QStringLiteral("8.2"));
    QCOMPARE(movies[2].year, QStringLiteral("2016"));
    QCOMPARE(movies[2].categoryName, std::nullopt);
    QCOMPARE(movies[2].categoryId, std::nullopt);

    // Entities carry the stream URL of the account.
    const MovieItem item = movies[0].toEntity(credentials().normalized());
    QCOMPARE(item.streamUrl, QStringLiteral("http://127.0.0.1:%1/movie/viewer/pa%20ss/311.mkv").arg(m_server->port()));
}

void TestXtreamRemoteDataSource::searchOfSpacesSendsNoSearch()
{
    answer(QStringLiteral("get_vod_streams"), json("[]"));
    await(m_source->getMovies(credentials(), std::nullopt, QStringLiteral("   ")));
    QCOMPARE(m_server->requests().constLast().target,
             QByteArray("/player_api.php?username=viewer&password=pa+ss&action=get_vod_streams"));
    QVERIFY(!lastQuery().hasQueryItem(QStringLiteral("search")));
    QVERIFY(!lastQuery().hasQueryItem(QStringLiteral("category_id")));

    answer(QStringLiteral("get_series"), json("[]"));
    await(m_source->getSeries(credentials(), qint64(9)));
    QCOMPARE(m_server->requests().constLast().target,
             QByteArray("/player_api.php?username=viewer&password=pa+ss&category_id=9&action=get_series"));
}

void TestXtreamRemoteDataSource::longMovieListKeepsOrder()
{
    // Long enough to be decoded and modelled on a worker thread.
    QByteArray body = "[";
    const int count = 3000;
    for (int i = 0; i < count; ++i) {
        if (i)
            body += ',';
        body += i % 100 == 7 ? QByteArray("\"skip\",") : QByteArray();
        body += "{\"stream_id\":" + QByteArray::number(i + 1) + ",\"name\":\"Movie_" + QByteArray::number(i + 1)
                + " (2001)\",\"plot\":\"" + QByteArray(30, 'x') + "\"}";
    }
    body += ']';
    QVERIFY(body.size() >= 51200);
    answer(QStringLiteral("get_vod_streams"), json(body.constData()));
    const QList<MovieModel> movies = await(m_source->getMovies(credentials()));
    QCOMPARE(movies.size(), count);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(movies[i].streamId, qint64(i + 1));
        QCOMPARE(movies[i].year, QStringLiteral("2001"));
    }
}

// The entities decoded straight from the reply are those of the models, field by field, on
// the calling thread (short lists) and on a worker (long ones), with texts shared or not.
void TestXtreamRemoteDataSource::movieEntitiesMatchTheModels_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("count");
    const QByteArray messy = R"j([
        {"num":1,"name":"Heat (1995)","stream_id":"311","stream_icon":"http://img/heat.jpg","rating":"8.27",
         "category_id":"5","category_name":"Crime","container_extension":"mkv","genre":"Crime, Drama"},
        {"num":2,"name":"null","stream_id":312.0,"stream_icon":null,"rating":"null","category_id":5,
         "plot":"null","genre":"null","duration":null},
        "not a movie", 42, null, {"name":"Zero","stream_id":0},
        {"name":"Arrival","stream_id":313,"rating_5based":4.1,"year":"2016","category_name":"5",
         "info":{"genre":[{"name":"Sci-Fi"},"Drama"],"cast":"Amy Adams","director":null}}
    ])j";
    QTest::newRow("short messy list") << QByteArray("application/json") << messy << 3;
    QTest::newRow("long list, texts repeat") << QByteArray("application/json") << movieList(3000, false) << 3000;
    QTest::newRow("long list, every text its own") << QByteArray("application/json") << movieList(6000, true) << 6000;
    QTest::newRow("long list as text/html after a byte-order mark")
        << QByteArray("text/html") << QByteArray("\xEF\xBB\xBF") + movieList(2500, false) << 2500;
    QTest::newRow("long list with look-alike cuts")
        << QByteArray("application/json") << trickyMovieList(6000, false) << 6000;
    QTest::newRow("long list with one item larger than the rest")
        << QByteArray("application/json") << trickyMovieList(3000, true) << 3000;
}

void TestXtreamRemoteDataSource::movieEntitiesMatchTheModels()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(int, count);
    answer(QStringLiteral("get_vod_streams"), Reply{200, contentType, body});
    const AuthCredentials account = credentials();
    const QList<MovieItem> expected =
        MovieModel::toEntities(await(m_source->getMovies(account, qint64(5), QStringLiteral(" x "))), account);
    const QList<MovieItem> movies = await(m_source->getMovieItems(account, qint64(5), QStringLiteral(" x ")));
    QCOMPARE(
        m_server->requests().constLast().target,
        QByteArray("/player_api.php?username=viewer&password=pa+ss&category_id=5&search=x&action=get_vod_streams"));
    QCOMPARE(movies.size(), count);
    QCOMPARE(expected.size(), count);
    for (qsizetype i = 0; i < movies.size(); ++i)
        QCOMPARE(TestSupport::movieEntityText(movies[i]), TestSupport::movieEntityText(expected[i]));
}

void TestXtreamRemoteDataSource::movieDetailVariants_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("poster");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("director");

    QTest::newRow("info and movie_data") << QByteArray(
        R"j({"info":{"name":"Heat","movie_image":"http://i/h.jpg","director":"Mann"},
                          "movie_data":{"stream_id":999,"container_extension":"mkv"}})j")
                                         << "Heat"
                                         << "http://i/h.jpg"
                                         << "mkv"
                                         << "Mann";
    QTest::newRow("info as a list, movie_data object")
        << QByteArray(R"j({"info":[],"movie_data":{"stream_id":5,"name":"Other","container_extension":"avi",
                          "director":"Villeneuve"}})j")
        << "Untitled Movie"
        << ""
        << "avi"
        << "Villeneuve";
    QTest::newRow("movie_data only") << QByteArray(R"j({"movie_data":{"name":"Arrival","cover":"http://i/a.jpg"}})j")
                                     << "Arrival"
                                     << "http://i/a.jpg"
                                     << "mp4"
                                     << "";
    QTest::newRow("info null, movie_data object")
        << QByteArray(R"j({"info":null,"movie_data":{"title":"Dune"}})j") << "Dune"
        << ""
        << "mp4"
        << "";
}

void TestXtreamRemoteDataSource::movieDetailVariants()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, title);
    QFETCH(QString, poster);
    QFETCH(QString, extension);
    QFETCH(QString, director);
    answer(QStringLiteral("get_vod_info"), json(body.constData()));
    const MovieModel movie = await(m_source->getMovieDetail(credentials(), 77));
    QCOMPARE(lastQuery().queryItemValue(QStringLiteral("vod_id")), QStringLiteral("77"));
    QCOMPARE(lastQuery().queryItemValue(QStringLiteral("action")), QStringLiteral("get_vod_info"));
    QCOMPARE(movie.streamId, 77); // the asked id, whatever the reply says
    QCOMPARE(movie.title, title);
    QCOMPARE(movie.poster, poster);
    QCOMPARE(movie.containerExtension, extension);
    QCOMPARE(movie.director, director);
}

void TestXtreamRemoteDataSource::movieDetailNotAnObject()
{
    answer(QStringLiteral("get_vod_info"), json("[]"));
    QCOMPARE(outcomeOf(m_source->getMovieDetail(credentials(), 1)), QStringLiteral("parsing"));
    answer(QStringLiteral("get_vod_info"), Reply{200, "text/html", kHtmlPage});
    QCOMPARE(outcomeOf(m_source->getMovieDetail(credentials(), 1)), QStringLiteral("parsing"));
    answer(QStringLiteral("get_series_info"), json("\"no\""));
    QCOMPARE(outcomeOf(m_source->getSeriesDetail(credentials(), 1)), QStringLiteral("parsing"));
}

void TestXtreamRemoteDataSource::seriesWithMessyItems()
{
    answer(QStringLiteral("get_series"), json(R"j([
        {"series_id":"21","name":"Dark","cover":"http://i/d.jpg","plot":"Time.","category_id":"4",
         "category_name":" 12 ","category":" Mystery ","rating_5based":null,"rating":"8.7","releaseDate":"2017"},
        {"series_id":22.7,"name":null,"plot":"null","category_id":"0","category_name":"null","rating_5based":4.5,
         "year":null,"release_date":"2019-01-01","genre":"Drama"},
        "junk", false
    ])j"));
    const QList<SeriesModel> series = await(m_source->getSeries(credentials()));
    QCOMPARE(series.size(), 2);
    const SeriesItem dark = series[0].toEntity();
    QCOMPARE(dark.id, 21);
    QCOMPARE(dark.title, QStringLiteral("Dark"));
    QCOMPARE(dark.categoryId, std::optional<qint64>(4));
    QCOMPARE(dark.categoryName, std::optional<QString>(QStringLiteral("Mystery")));
    QCOMPARE(dark.rating, std::optional<QString>(QStringLiteral("8.7")));
    QCOMPARE(dark.year, std::optional<QString>(QStringLiteral("2017")));
    const SeriesItem second = series[1].toEntity();
    QCOMPARE(second.id, 22);
    QCOMPARE(second.title, QStringLiteral("Untitled Series"));
    QCOMPARE(second.plot, QStringLiteral("No description available."));
    QCOMPARE(second.categoryId, std::nullopt);
    QCOMPARE(second.categoryName, std::nullopt);
    QCOMPARE(second.rating, std::optional<QString>(QStringLiteral("4.5"))); // 5-based, as sent
    QCOMPARE(second.year, std::optional<QString>(QStringLiteral("2019-01-01")));
    QCOMPARE(second.genre, std::optional<QString>(QStringLiteral("Drama")));
}

void TestXtreamRemoteDataSource::seriesDetailSeasonsAndEpisodes()
{
    answer(QStringLiteral("get_series_info"), json(R"j({
        "seasons":[{"season_number":1,"name":"First"},{"season_number":"2","name":null},
                   {"season_number":3,"name":"Unlisted"},{"season_number":1.9,"name":"Pilot season"},
                   "junk",{"season_number":0,"name":"Specials"}],
        "info":{"name":"Dark","cover":"http://i/d.jpg","plot":"Time.","rating":"8.7","genre":"Mystery",
                "releaseDate":"2017-12-01","actors":"Louis","director":"Baran"},
        "episodes":{
            "2":[{"id":"201","episode_num":1,"title":"Ghosts","container_extension":"mkv",
                  "info":{"plot":"Info plot","duration":"00:45:00"}}],
            "01":[{"id":"101","episode_num":"3","plot":null,"still_path":"http://i/s.jpg"},
                  "junk",
                  {"id":102,"title":"Lies","direct_source":"http://cdn.example/e102.m3u8","movie_image":"",
                   "still_path":"http://i/unused.jpg","duration":""},
                  {"id":103,"direct_source":"/vod/e103.mp4"}],
            "0":[{"id":1}],
            "x":[{"id":2}],
            "4":{"id":3},
            "5":[],
            "6":["junk"]
        }})j"));
    const SeriesDetailModel model = await(m_source->getSeriesDetail(credentials(), 21));
    QCOMPARE(lastQuery().queryItemValue(QStringLiteral("series_id")), QStringLiteral("21"));
    QCOMPARE(lastQuery().queryItemValue(QStringLiteral("action")), QStringLiteral("get_series_info"));

    const AuthCredentials account = credentials().normalized();
    const SeriesDetail detail = model.toEntity(account);
    QCOMPARE(detail.seriesId, 21);
    QCOMPARE(detail.name, QStringLiteral("Dark"));
    QCOMPARE(detail.cast, std::optional<QString>(QStringLiteral("Louis")));
    QCOMPARE(detail.releaseDate, std::optional<QString>(QStringLiteral("2017-12-01")));
    // "01" is season 1 and sorts before "2"; "0", "x" and a non-list are dropped, and so are
    // seasons without episodes (listed only in "seasons", or with no episode objects).
    QCOMPARE(detail.seasons.size(), 2);
    QCOMPARE(detail.seasons[0].name, QStringLiteral("Pilot season"));
    QCOMPARE(detail.seasons[1].name, QStringLiteral("Season 2"));

    const QList<Episode> first = detail.seasons[0].episodes;
    QCOMPARE(first.size(), 3);
    QCOMPARE(first[0].id, 101);
    QCOMPARE(first[0].title, QStringLiteral("Episode 3"));
    QCOMPARE(first[0].seasonNumber, 1);
    QCOMPARE(first[0].episodeNumber, 3);
    QCOMPARE(first[0].image, QStringLiteral("http://i/s.jpg"));
    QCOMPARE(first[0].streamUrl,
             QStringLiteral("http://127.0.0.1:%1/series/viewer/pa%20ss/101.mp4").arg(m_server->port()));
    QCOMPARE(first[1].title, QStringLiteral("Lies"));
    QCOMPARE(first[1].image, QString()); // an empty text is a value: no fallback
    QCOMPARE(first[1].streamUrl, QStringLiteral("http://cdn.example/e102.m3u8"));
    QCOMPARE(first[2].title, QStringLiteral("Episode 103"));
    QCOMPARE(first[2].streamUrl, QStringLiteral("http://127.0.0.1:%1/vod/e103.mp4").arg(m_server->port()));

    const Episode ghosts = detail.seasons[1].episodes.at(0);
    QCOMPARE(ghosts.seasonNumber, 2);
    QCOMPARE(ghosts.plot, QStringLiteral("Info plot"));
    QCOMPARE(ghosts.duration, QStringLiteral("00:45:00"));
    QCOMPARE(ghosts.streamUrl,
             QStringLiteral("http://127.0.0.1:%1/series/viewer/pa%20ss/201.mkv").arg(m_server->port()));
}

void TestXtreamRemoteDataSource::seriesDetailInfoVariants_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cover");
    QTest::addColumn<QString>("plot");
    QTest::addColumn<int>("seasons");

    QTest::newRow("movie_data instead of info")
        << QByteArray(R"j({"movie_data":{"name":"Md","stream_icon":"http://i/m.jpg"},"episodes":{"1":[{"id":1}]}})j")
        << "Md"
        << "http://i/m.jpg"
        << "No description available." << 1;
    QTest::newRow("info as a list") << QByteArray(R"j({"info":[],"movie_data":{"name":"Md"},"episodes":{}})j")
                                    << "Series #8"
                                    << ""
                                    << "No description available." << 0;
    QTest::newRow("episodes as a list") << QByteArray(R"j({"info":{"name":"L","plot":"P"},"episodes":[[{"id":1}]]})j")
                                        << "L"
                                        << ""
                                        << "P" << 0;
    QTest::newRow("nothing") << QByteArray("{}") << "Series #8"
                             << ""
                             << "No description available." << 0;
}

void TestXtreamRemoteDataSource::seriesDetailInfoVariants()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, name);
    QFETCH(QString, cover);
    QFETCH(QString, plot);
    QFETCH(int, seasons);
    answer(QStringLiteral("get_series_info"), json(body.constData()));
    const SeriesDetailModel model = await(m_source->getSeriesDetail(credentials(), 8));
    QCOMPARE(model.name, name);
    QCOMPARE(model.cover, cover);
    QCOMPARE(model.plot, plot);
    QCOMPARE(model.seasons.size(), seasons);
}

QTEST_GUILESS_MAIN(TestXtreamRemoteDataSource)
#include "tst_xtream_remote_data_source.moc"
