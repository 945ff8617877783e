#pragma once

// Genre enrichment from titles' details: the candidates are fetched in groups of `inFlight`
// (all of a group at once, the next when the group has finished); no group starts once
// `keepGoing` says no (the menu closed). Each answer goes to `record` as it arrives (none for a
// failure); the result is true when some record gained genres. Failures are silent.

#include "platform/async/when_all.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

template <typename Fetch, typename Record, typename KeepGoing>
QCoro::Task<bool> primeGenresFromDetails(QList<qint64> ids, Fetch fetch, Record record, KeepGoing keepGoing,
                                         int inFlight = 8)
{
    bool gained = false;
    for (qsizetype start = 0; start < ids.size(); start += inFlight) {
        if (!keepGoing())
            break;
        std::vector<QCoro::Task<bool>> group;
        for (qsizetype i = start; i < std::min(ids.size(), start + inFlight); ++i) {
            group.push_back([](qint64 id, Fetch *f, Record *r) -> QCoro::Task<bool> {
                std::optional<QString> genre;
                try {
                    genre = co_await (*f)(id);
                } catch (...) {
                    genre.reset();
                }
                co_return (*r)(id, std::move(genre));
            }(ids.at(i), &fetch, &record));
        }
        const QList<bool> results = co_await whenAll(std::move(group));
        for (bool one : results)
            gained = gained || one;
    }
    co_return gained;
}
