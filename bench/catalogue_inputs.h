/*
 * Builds benchmark input in memory: each generator appends text to one buffer reserved ahead by a
 * per-entry estimate and returns it as a byte array. The playlist generator depends on a file read
 * through the test data helper and repeats its entries, while the two JSON generators need no file
 * and draw their fields from a random engine with a fixed seed. Each draw moves that engine on, so
 * adding, removing or reordering one changes the bytes of everything after it, and figures
 * measured before and after such a change no longer compare the same input.
 */
#pragma once

// Catalogue inputs the benchmarks share: the real playlists of the test data, a large playlist
// made from one of them, a large "get_live_streams" reply and a large "get_series" reply.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace BenchInputs {

// A file of the test data's m3u folder; empty when it is missing.
inline QByteArray m3uTestData(const char *name)
{
    // The directory macro must be a string literal, since it is joined to the folder name at
    // compile time.
    QFile file(QStringLiteral(ORVANE_TESTDATA_DIR "/m3u/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A playlist of `entries` entries made by repeating the real one, each copy with distinct names
// and URLs; with `distinctGroups` every entry's group title is its own ("Albania 17").
inline QByteArray generatePlaylist(int entries, bool distinctGroups = false)
{
    const QByteArray source = m3uTestData("free-tv-playlist-newest.m3u8");
    const QList<QByteArray> lines = source.split('\n');
    std::vector<std::pair<QByteArray, QByteArray>> pattern;
    // Stopping one line early keeps the look at the following line in range.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        // An entry counts only when its address comes directly after it; one followed by another #
        // line is dropped.
        if (lines[i].startsWith("#EXTINF") && !lines[i + 1].startsWith('#')) {
            pattern.emplace_back(lines[i], lines[i + 1]);
            // The address line is already used, so step over it as well.
            ++i;
        }
    }
    QByteArray out = "#EXTM3U x-tvg-url=\"https://epg.example/guide.xml.gz\"\n";
    // Without this return, an empty pattern would make the modulo and the division below divide by
    // zero.
    if (pattern.empty())
        return out;
    out.reserve(qsizetype(entries) * 300);
    for (int n = 0; n < entries; ++n) {
        const auto &[info, url] = pattern[size_t(n) % pattern.size()];
        // How many times the pattern has been used up: with 1000 pairs, entry 2500 takes pair 500
        // and copy number 2.
        const QByteArray copy = QByteArray::number(n / qsizetype(pattern.size()));
        if (distinctGroups) {
            static const QByteArray key = "group-title=\"";
            const qsizetype at = info.indexOf(key);
            // A missing key and an unclosed quote both end as -1, so one test below covers them.
            // Such an entry gets a whole group-title attribute after its first space; others get
            // the number before the closing quote. The insertion works on a copy because the
            // pattern line is used again.
            const qsizetype close = at < 0 ? -1 : info.indexOf('"', at + key.size());
            if (close < 0)
                out += QByteArray(info).insert(info.indexOf(' '), " group-title=\"Group " + QByteArray::number(n) + '"');
            else
                out += QByteArray(info).insert(close, " " + QByteArray::number(n));
            out += " " + copy + '\n';
        } else {
            out += info + " " + copy + '\n';
        }
        // The copy number joins an existing query with & or starts one with ?. An address that
        // does not begin with http is repeated unchanged.
        out += url.startsWith("http") ? url + (url.contains('?') ? "&copy=" : "?copy=") + copy : url;
        out += '\n';
    }
    return out;
}

// A "get_live_streams" reply of `streams` streams in 300 categories, as a large provider sends
// it; the same bytes on every call.
inline QByteArray generateLiveStreamsReply(int streams)
{
    static const char *const words[] = {"News", "Sport", "Cinema", "Kids",  "Music", "Docu",  "Arena", "Max",  "One",
                                        "Plus", "HD",    "FHD",    "Prime", "Live",  "World", "Star",  "Gold", "Nova"};
    std::mt19937 rng(20261215);
    std::string out;
    out.reserve(size_t(streams) * 340);
    out += '[';
    for (int i = 0; i < streams; ++i) {
        if (i)
            out += ',';
        const int id = 10000 + i;
        std::string name = std::string(words[rng() % std::size(words)]) + " " + words[rng() % std::size(words)];
        if (rng() % 4 == 0)
            name = "UK: " + name;
        // The doubled backslash puts a JSON escape in the reply, so the parser has to decode it.
        if (rng() % 10 == 0)
            name += " \\u00e9";
        out += "{\"num\":" + std::to_string(i + 1) + ",\"name\":\"" + name + " " + std::to_string(i % 500) + "\"";
        out += ",\"stream_type\":\"live\",\"stream_id\":" + std::to_string(id);
        out += ",\"stream_icon\":\"http:\\/\\/logos.example\\/" + std::to_string(rng() % 100000) + ".png\"";
        // About two in three streams have a quoted id, the rest a bare null.
        out += ",\"epg_channel_id\":" + (rng() % 3 ? "\"ch" + std::to_string(id) + ".example\"" : std::string("null"));
        out += ",\"added\":\"" + std::to_string(1600000000 + rng() % 100000000) + "\"";
        out += ",\"is_adult\":\"0\",\"category_id\":\"" + std::to_string(1 + rng() % 300) + "\"";
        // A draw of its own, so this list usually names a different category from category_id.
        out += ",\"category_ids\":[" + std::to_string(1 + rng() % 300) + "]";
        out += ",\"custom_sid\":\"\",\"tv_archive\":" + std::to_string(rng() % 2);
        out += ",\"direct_source\":\""
               + (rng() % 8 == 0 ? "http:\\/\\/cdn.example\\/" + std::to_string(id) + ".m3u8" : "") + "\"";
        out += ",\"tv_archive_duration\":0,\"thumbnail\":\"\"}";
    }
    out += ']';
    return QByteArray(out.data(), qsizetype(out.size()));
}

// A "get_series" reply of `series` series in 60 categories, with the fields a large provider
// sends; the same bytes on every call.
inline QByteArray generateSeriesReply(int series)
{
    static const char *const words[] = {"Silent", "Harbor", "Midnight", "River", "Broken", "Empire", "Last", "Summer",
                                        "Shadow", "Code",   "Golden",   "Road",  "Iron",   "Garden", "Lost", "Signal"};
    static const char *const genres[] = {"Drama", "Comedy", "Crime", "Sci-Fi & Fantasy", "Action & Adventure",
                                         "Mystery", "Animation", "Documentary", "Family", "Reality"};
    static const char *const names[] = {"Anna Berg", "Karim Haddad", "Luc\\u00eda Ortega", "Tom Price", "Mei Lin",
                                        "Jonas Keller", "Sofia Rossi", "David Cohen"};
    std::mt19937 rng(20261218);
    // Captured by reference, so words advance the same sequence as the other fields.
    const auto word = [&rng] { return std::string(words[rng() % std::size(words)]); };
    std::string out;
    out.reserve(size_t(series) * 900);
    out += '[';
    for (int i = 0; i < series; ++i) {
        if (i)
            out += ',';
        const int id = 5000 + i;
        const int year = 1990 + int(rng() % 36);
        std::string title = word() + " " + word();
        if (rng() % 3 == 0)
            title += " (" + std::to_string(year) + ")";
        std::string plot = word();
        // The count is drawn once, 8 to 17, giving plots of 9 to 18 words.
        for (int w = 0, n = 8 + int(rng() % 10); w < n; ++w)
            plot += " " + word();
        out += "{\"num\":" + std::to_string(i + 1) + ",\"name\":\"" + title + "\"";
        // Half the ids are numbers and half are quoted strings, so a reader has to take both.
        out += ",\"series_id\":" + (rng() % 2 ? std::to_string(id) : "\"" + std::to_string(id) + "\"");
        out += ",\"cover\":\"https:\\/\\/image.tmdb.org\\/t\\/p\\/w600_and_h900_bestv2\\/" + std::to_string(rng())
               + ".jpg\"";
        out += ",\"plot\":" + (rng() % 10 ? "\"" + plot + ".\"" : std::string("null"));
        out += ",\"cast\":\"" + std::string(names[rng() % std::size(names)]) + ", " + names[rng() % std::size(names)]
               + "\"";
        out += ",\"director\":\"" + std::string(names[rng() % std::size(names)]) + "\"";
        out += ",\"genre\":\"" + std::string(genres[rng() % std::size(genres)]) + " \\/ "
               + genres[rng() % std::size(genres)] + "\"";
        // The fixed digits keep the date valid: months 01 to 09, days 10 to 18.
        out += ",\"releaseDate\":\"" + std::to_string(year) + "-0" + std::to_string(1 + rng() % 9) + "-1"
               + std::to_string(rng() % 9) + "\"";
        out += ",\"last_modified\":\"" + std::to_string(1600000000 + rng() % 100000000) + "\"";
        const unsigned tenths = rng() % 100;
        out += ",\"rating\":\"" + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "\"";
        // Half the rating, cut to one decimal: 87 tenths give "8.7" above and 4.3 here, from 87 /
        // 20 = 4 and 7 / 2 = 3.
        out += ",\"rating_5based\":" + std::to_string(tenths / 20) + "." + std::to_string((tenths % 20) / 2) + "";
        out += ",\"backdrop_path\":[\"https:\\/\\/image.tmdb.org\\/t\\/p\\/w1280\\/" + std::to_string(rng())
               + ".jpg\"]";
        out += ",\"youtube_trailer\":\"\",\"episode_run_time\":\"" + std::to_string(20 + rng() % 40) + "\"";
        // Drawn once, so both category fields agree.
        const int category = 1 + int(rng() % 60);
        out += ",\"category_id\":\"" + std::to_string(category) + "\",\"category_ids\":[" + std::to_string(category)
               + "]}";
    }
    out += ']';
    return QByteArray(out.data(), qsizetype(out.size()));
}

} // namespace BenchInputs
