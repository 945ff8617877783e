#pragma once

// The saved accounts as rows for a list view: login's saved-accounts section and Settings' account
// list. A row's label is its user name, with the server's host (and port) when another row has the
// same user name, so two "demo" rows can be told apart.

#include "domain/entities/auth_credentials.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class SavedAccountListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a screen state")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { UsernameRole = Qt::UserRole + 1, ServerRole, ActiveRole, LabelRole, SubtitleRole };
    using QAbstractListModel::QAbstractListModel;

    // `active` and `subtitles` are by row; missing entries read as not active and empty.
    void setAccounts(QList<AuthCredentials> accounts, QList<bool> active, QStringList subtitles = {});
    [[nodiscard]] const QList<AuthCredentials> &accounts() const { return m_accounts; }
    [[nodiscard]] bool isActive(int row) const;
    [[nodiscard]] QString label(int row) const;
    // The label for a sentence: a name with its host is isolated, so it keeps its order inside an
    // Arabic sentence.
    [[nodiscard]] QString sentenceLabel(int row) const;
    // The row of the same account, or -1.
    [[nodiscard]] int rowOf(const AuthCredentials &account) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<AuthCredentials> m_accounts;
    QList<bool> m_active;
    QStringList m_labels;
    QStringList m_subtitles;
};
