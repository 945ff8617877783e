#include "presentation/utils/folded_text_index.h"

#include "core/utils/text_utils.h"
#include "platform/text/byte_search.h"

#include <algorithm>

QString foldForSearch(const QString &text) { return lowerText(text); }

void FoldedTextIndex::append(const QString &text)
{
    m_rowStarts.push_back(quint32(m_pool.size()));
    m_pool.append(foldForSearch(text).toUtf8());
    m_pool.append('\n');
}

template <typename F>
void FoldedTextIndex::forEachHit(const QByteArray &needle, F &&onRow) const
{
    const qsizetype rows = rowCount();
    if (rows == 0)
        return;
    if (needle.isEmpty()) {
        for (qsizetype row = 0; row < rows; ++row)
            onRow(row);
        return;
    }
    const QByteArrayView pool(m_pool);
    const quint32 *starts = m_rowStarts.data();
    qsizetype row = 0;
    while (true) {
        const qsizetype hit = findBytes(pool, qsizetype(starts[row]), needle);
        if (hit < 0)
            return;
        // Hits only move forward: the hit's row is found by galloping from the current row,
        // a step or two for the common near hit instead of a search over every row.
        qsizetype step = 1;
        qsizetype low = row;
        while (low + step < rows && starts[low + step] <= quint32(hit)) {
            low += step;
            step *= 2;
        }
        const quint32 *next = std::upper_bound(starts + low + 1, starts + std::min(low + step, rows) + 1, quint32(hit));
        row = qsizetype(next - starts) - 1;
        const qsizetype rowEnd = qsizetype(*next) - 1; // the row's '\n'
        // A hit that runs into the next row is no match, and no later hit in this row can be.
        if (hit + needle.size() <= rowEnd)
            onRow(row);
        if (++row >= rows)
            return;
    }
}

std::vector<qsizetype> FoldedTextIndex::rowsContaining(const QString &foldedNeedle) const
{
    std::vector<qsizetype> rows;
    forEachHit(foldedNeedle.toUtf8(), [&](qsizetype row) { rows.push_back(row); });
    return rows;
}

void FoldedTextIndex::markRowsContaining(const QString &foldedNeedle, std::vector<bool> &hits) const
{
    hits.resize(size_t(rowCount()), false);
    forEachHit(foldedNeedle.toUtf8(), [&](qsizetype row) { hits[size_t(row)] = true; });
}
