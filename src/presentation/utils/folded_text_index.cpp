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
    qsizetype from = 0;
    while (true) {
        const qsizetype hit = findBytes(pool, from, needle);
        if (hit < 0)
            return;
        const auto next = std::upper_bound(m_rowStarts.begin(), m_rowStarts.end(), quint32(hit));
        const auto row = qsizetype(next - m_rowStarts.begin()) - 1;
        const qsizetype rowEnd = qsizetype(*next) - 1; // the row's '\n'
        // A hit that runs into the next row is no match, and no later hit in this row can be.
        if (hit + needle.size() <= rowEnd)
            onRow(row);
        from = qsizetype(*next);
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
