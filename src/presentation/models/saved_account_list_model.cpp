/*
 * Turns a list of saved accounts into view rows and works out the row labels once, when the list
 * is set. Accounts, active flags, labels and subtitles are parallel lists replaced inside one
 * model reset, and the readers index them by row, so their lengths must stay equal. A label
 * depends on the other accounts too, so changing one account means setting the whole list again.
 */
#include "presentation/models/saved_account_list_model.h"

#include <QUrl>

#include <algorithm>

namespace {

QString accountRowLabel(const QList<AuthCredentials> &accounts, const AuthCredentials &account)
{
    // The count includes the account itself, so more than 1 means another row has the name. Case
    // is ignored: "Demo" and "demo" both get their host shown.
    const bool shared = std::count_if(accounts.cbegin(), accounts.cend(), [&account](const AuthCredentials &a) {
                            return a.username.compare(account.username, Qt::CaseInsensitive) == 0;
                        }) > 1;
    if (!shared)
        return account.username;
    // fromUserInput also accepts an address typed without a scheme, which a plain QUrl would not
    // split into host and port. port() is -1 when none was given; with port 8080, "demo" becomes
    // "demo (host:8080)".
    const QUrl url = QUrl::fromUserInput(account.baseUrl.trimmed());
    QString host = url.host();
    if (url.port() != -1)
        host += QLatin1Char(':') + QString::number(url.port());
    return host.isEmpty() ? account.username : account.username + QStringLiteral(" (") + host + QLatin1Char(')');
}

} // namespace

void SavedAccountListModel::setAccounts(QList<AuthCredentials> accounts, QList<bool> active, QStringList subtitles)
{
    const int before = int(m_accounts.size());
    beginResetModel();
    m_accounts = std::move(accounts);
    m_active = std::move(active);
    m_subtitles = std::move(subtitles);
    // Pads or cuts to one entry per account: three accounts with one flag leave rows 1 and 2
    // false. data() reads these lists without checking their own lengths.
    m_active.resize(m_accounts.size(), false);
    m_subtitles.resize(m_accounts.size());
    m_labels.clear();
    m_labels.reserve(m_accounts.size());
    // Runs after m_accounts is filled, because each label is compared against the complete new
    // list.
    for (const AuthCredentials &account : std::as_const(m_accounts))
        m_labels.append(accountRowLabel(m_accounts, account));
    endResetModel();
    if (before != int(m_accounts.size()))
        emit countChanged();
}

bool SavedAccountListModel::isActive(int row) const
{
    return row >= 0 && row < int(m_active.size()) && m_active.at(row);
}

QString SavedAccountListModel::label(int row) const
{
    return row >= 0 && row < int(m_labels.size()) ? m_labels.at(row) : QString();
}

QString SavedAccountListModel::sentenceLabel(int row) const
{
    if (row < 0 || row >= int(m_labels.size()))
        return {};
    const QString &shown = m_labels.at(row);
    // A label equal to the user name had no host added. Otherwise U+2068 and U+2069 isolate it
    // from the direction of the text around it.
    return shown == m_accounts.at(row).username ? shown : QChar(0x2068) + shown + QChar(0x2069);
}

int SavedAccountListModel::rowOf(const AuthCredentials &account) const
{
    const auto found = std::find_if(m_accounts.cbegin(), m_accounts.cend(),
                                    [&account](const AuthCredentials &a) { return a.isSameAccount(account); });
    return found == m_accounts.cend() ? -1 : int(found - m_accounts.cbegin());
}

int SavedAccountListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_accounts.size());
}

QVariant SavedAccountListModel::data(const QModelIndex &index, int role) const
{
    // A valid index has no negative row, so only the upper bound needs a test.
    if (!index.isValid() || index.row() >= int(m_accounts.size()))
        return {};
    const int row = index.row();
    switch (role) {
    case UsernameRole: return m_accounts.at(row).username;
    case ServerRole: return m_accounts.at(row).baseUrl;
    case ActiveRole: return m_active.at(row);
    case LabelRole: return m_labels.at(row);
    case SubtitleRole: return m_subtitles.at(row);
    default: return {};
    }
}

QHash<int, QByteArray> SavedAccountListModel::roleNames() const
{
    return {{UsernameRole, "username"},
            {ServerRole, "server"},
            {ActiveRole, "active"},
            {LabelRole, "label"},
            {SubtitleRole, "subtitle"}};
}

#include "moc_saved_account_list_model.cpp"
