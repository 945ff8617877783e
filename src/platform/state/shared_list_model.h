#pragma once

#include "platform/async/off_thread.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaProperty>
#include <QVariant>

#include <utility>

// Lists of at least this many rows that a model lets go are freed off the UI thread.
inline constexpr qsizetype kReleaseListOffThreadFrom = 1000;

// QObject side of the list-model adapters: the row count for QML.
class SharedListModelBase : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    [[nodiscard]] int count() const { return rowCount(); }
    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;

signals:
    void countChanged();

protected:
    explicit SharedListModelBase(QObject *parent = nullptr);
    [[nodiscard]] virtual int itemCount() const = 0;
};

// A list model over an implicitly shared QList<T> taken from a view state. setItems() resets the
// model only when it is handed a different list object; the same shared list again (the state
// changed elsewhere) costs nothing, and no list is ever copied item by item. Subclasses give
// roleNames() and data(); itemAt() reads a row.
//
//     class ChannelListModel : public SharedListModel<LiveChannel> {
//         Q_OBJECT
//     public:
//         QHash<int, QByteArray> roleNames() const override { return {{NameRole, "name"}}; }
//         QVariant data(const QModelIndex &index, int role) const override { ... itemAt(index.row()) ... }
//     };
//     connect(controller, &NotifierObject::stateChanged, model, [=] { model->setItems(controller->state().channels); });
template <typename T>
class SharedListModel : public SharedListModelBase {
public:
    using SharedListModelBase::SharedListModelBase;

    // True when the model was reset.
    bool setItems(const QList<T> &items)
    {
        if (sameList(items, m_items))
            return false;
        const auto before = m_items.size();
        beginResetModel();
        QList<T> previous = std::exchange(m_items, items);
        endResetModel();
        if (before != m_items.size())
            emit countChanged();
        // A big list whose last holder is this model is freed on a worker.
        if (previous.size() >= kReleaseListOffThreadFrom)
            releaseOffThread(std::move(previous));
        return true;
    }

    [[nodiscard]] const QList<T> &items() const { return m_items; }
    [[nodiscard]] const T &itemAt(int row) const { return m_items.at(row); }

protected:
    [[nodiscard]] int itemCount() const override { return int(m_items.size()); }

private:
    // The same list object: both share one buffer at the same offset (or both are empty).
    static bool sameList(const QList<T> &a, const QList<T> &b)
    {
        return a.size() == b.size() && (a.isEmpty() || a.constData() == b.constData());
    }

    QList<T> m_items;
};

// A SharedListModel over a Q_GADGET type: one role per property of the gadget, named like the
// property, plus "modelData" holding the whole item.
template <typename T>
class GadgetListModel : public SharedListModel<T> {
public:
    using SharedListModel<T>::SharedListModel;

    static constexpr int ModelDataRole = Qt::UserRole;

    [[nodiscard]] QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names;
        names.insert(ModelDataRole, "modelData");
        const QMetaObject &meta = T::staticMetaObject;
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
            names.insert(ModelDataRole + 1 + i - meta.propertyOffset(), meta.property(i).name());
        return names;
    }

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.parent().isValid() || index.row() >= this->itemCount())
            return {};
        const T &item = this->itemAt(index.row());
        if (role == ModelDataRole)
            return QVariant::fromValue(item);
        const QMetaObject &meta = T::staticMetaObject;
        const int property = role - ModelDataRole - 1 + meta.propertyOffset();
        if (property < meta.propertyOffset() || property >= meta.propertyCount())
            return {};
        return meta.property(property).readOnGadget(&item);
    }
};
